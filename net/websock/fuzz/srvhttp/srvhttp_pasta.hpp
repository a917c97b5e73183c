// The folder the HTTP file server's fuzz target serves and what lies around it: files inside, a secret outside, a settings file, and links inside, out of it and to it. Its seeds ask for these names, and the file server's load test serves the same folder.
#ifndef YV_SRVHTTP_PASTA_HPP
#define YV_SRVHTTP_PASTA_HPP

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace srvhttp_pasta {

constexpr const char* kA = "conteudo a";
constexpr const char* kB = "conteudo b";
constexpr const char* kSegredo = "SEGREDO de fora";
constexpr const char* kCodigo = "codigo de ativacao";

// "base" (the folder served) and "fora" in the working directory;
// escreve(path, bytes) writes a file.
template <class Escreve>
void planta(Escreve escreve) {
  ::mkdir("base", 0755);
  ::mkdir("base/sub", 0755);
  ::mkdir("fora", 0755);
  escreve("base/a.txt", std::string_view(kA));
  escreve("base/sub/b.txt", std::string_view(kB));
  escreve("base/X.CFG", std::string_view(kCodigo));
  escreve("fora/segredo.txt", std::string_view(kSegredo));
  ::symlink("../fora/segredo.txt", "base/link.txt");
  ::symlink("../fora", "base/pasta");
  ::symlink("../fora/nada.txt", "base/solto");
  ::symlink("sub/b.txt", "base/atalho.txt");
  ::symlink("X.CFG", "base/cfg.txt");
  ::symlink("/etc/passwd", "base/abs");
}

}  // namespace srvhttp_pasta

#endif
