// Stand-in of the maker's detail-memory reader "EpsonLeMFD_s" (first, last,
// mode, base name). It appends its arguments, one line per run, to
// "EpsonLeMFD_s.chamadas", leaves "EpsonMFD_ESP.txt" naming them, and exits
// with the status written in "EpsonLeMFD_s.saida" (0 when that file is
// missing), all in the working directory.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string argumentos;
  for (int i = 1; i < argc; ++i) argumentos += (i > 1 ? " " : "") + std::string(argv[i]);
  std::ofstream("EpsonLeMFD_s.chamadas", std::ios::app) << argumentos << '\n';
  std::ofstream("EpsonMFD_ESP.txt") << "MFD " << argumentos << '\n';
  int saida = 0;
  std::ifstream("EpsonLeMFD_s.saida") >> saida;
  return saida;
}
