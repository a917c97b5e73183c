// The SFTP folder listing read into entries: the long-listing lines, matched against the pattern and sorted.
#include <fnmatch.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "ftpcli_interno.hpp"
#include "yv_number.hpp"

namespace {

// One line of a long listing, as the SFTP server writes it for each entry:
// mode, links, owner, group, size, month, day, time or year, name (a link
// followed by " -> " and its target). False for a line of another shape.
bool le_linha(const std::string& linha, yvftp::Entrada& e) {
  size_t p = 0;
  size_t inicio[8], fim[8];
  for (int i = 0; i < 8; ++i) {
    p = linha.find_first_not_of(' ', p);
    if (p == std::string::npos) return false;
    inicio[i] = p;
    p = linha.find(' ', p);
    if (p == std::string::npos) return false;
    fim[i] = p;
  }
  if (p + 1 >= linha.size()) return false;
  const std::string modo = linha.substr(inicio[0], fim[0] - inicio[0]);
  const std::string tamanho = linha.substr(inicio[4], fim[4] - inicio[4]);
  // A size past 64 bits is no size: the line names no entry.
  const auto n = yv::decimal_value(tamanho, std::numeric_limits<decltype(e.tamanho)>::max());
  if (tamanho.find_first_not_of("0123456789") != std::string::npos || !n) return false;
  e.tipo = modo[0] == '-' ? yvftp::Entrada::arquivo : modo[0] == 'd' ? yvftp::Entrada::diretorio : yvftp::Entrada::outro;
  e.tamanho = *n;
  e.hora = linha.substr(inicio[5], fim[7] - inicio[5]);
  e.nome = linha.substr(p + 1);
  if (modo[0] == 'l') {
    size_t seta = e.nome.find(" -> ");
    if (seta != std::string::npos) e.nome.resize(seta);
  }
  // A link line with nothing before its arrow names no entry: an empty name
  // would stand for the folder itself.
  return !e.nome.empty();
}

}  // namespace

namespace yvftp {

std::vector<Entrada> entradas_sftp(const std::string& texto, const std::string& padrao) {
  std::vector<Entrada> entradas;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    std::string linha = texto.substr(inicio, fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    inicio = fim + 1;
    Entrada en;
    if (!le_linha(linha, en) || en.nome == "." || en.nome == "..") continue;
    if (::fnmatch(padrao.c_str(), en.nome.c_str(), 0) == 0) entradas.push_back(std::move(en));
  }
  std::sort(entradas.begin(), entradas.end(), [](const Entrada& a, const Entrada& b) { return a.nome < b.nome; });
  return entradas;
}

}  // namespace yvftp
