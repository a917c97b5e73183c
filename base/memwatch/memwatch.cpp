// The memory watcher: compares readings of /proc/self/statm.
#include "memwatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kReading = 41;

// The last two readings and the one to write next.
char g_readings[2][kReading];
int g_next = 0;
bool g_any = false;

void read_statm(char (&out)[kReading]) {
  out[0] = '\0';
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t n = ::read(fd, out, kReading - 1);
  ::close(fd);
  out[n > 0 ? n : 0] = '\0';
}

}  // namespace

extern "C" {

int YDEPUMEM_statm_alterou(char* destino, int n) {
  char now[kReading];
  read_statm(now);
  const char* last = g_readings[1 - g_next];
  if (g_any && std::strcmp(now, last) == 0) return 0;
  std::memcpy(g_readings[g_next], now, sizeof now);
  g_next = 1 - g_next;
  g_any = true;
  if (destino != nullptr && n >= 0) {
    int i = 0;
    while (i < n && now[i] != '\0' && now[i] != '\n' && now[i] != '\r') {
      destino[i] = now[i];
      ++i;
    }
    destino[i] = '\0';
  }
  return 1;
}

}  // extern "C"
