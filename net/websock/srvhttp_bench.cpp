// A POS serving files with the HTTP file server, for timing it from outside
// the way a user would (srvhttp_bench.py): it serves as "YSRVHTTP.CFG" in the
// working directory says, on the port given (else the configured one),
// prints "pronto" once listening and stops when its standard input ends.
// Usage: srvhttp_bench [PORT].
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "srvhttp.h"

int main(int argc, char** argv) {
  YSRVHTTP_SRV* srv = YSRVHTTP_cria_com_porta_servidor(argc > 1 ? std::atoi(argv[1]) : -1, nullptr);
  if (srv == nullptr) {
    std::fprintf(stderr, "srvhttp_bench: the server could not be made\n");
    return 1;
  }
  std::printf("pronto\n");
  std::fflush(stdout);
  for (;;) {
    pollfd entrada{STDIN_FILENO, POLLIN, 0};
    if (::poll(&entrada, 1, 0) > 0) {
      char b[256];
      if (::read(STDIN_FILENO, b, sizeof b) <= 0) break;
    }
    YSRVHTTP_escala(srv);
  }
  YSRVHTTP_destroi(srv);
  return 0;
}
