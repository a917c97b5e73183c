// The text rules every partner shares: the split of the entered text and the accent folding of partner texts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "posttxn_interno.hpp"
#include "yv_text.hpp"

namespace posttxn {

Itens divide_entrada(const char* entrada) {
  Itens r{};
  char texto[kMaxEntrada + 1];
  yv::copy_text(texto, sizeof texto, entrada);
  const unsigned char primeiro = static_cast<unsigned char>(texto[0]);
  if (primeiro >= '0' && primeiro <= '9') {
    std::memcpy(r.item[0], texto, sizeof texto);
    return r;
  }
  if (primeiro == '\0') return r;
  const char separador = texto[0];
  int n = 0;
  std::size_t inicio = 1;
  for (std::size_t i = 1; n < kItens; ++i) {
    if (texto[i] == separador || texto[i] == '\0') {
      std::memcpy(r.item[n], texto + inicio, i - inicio);
      r.item[n][i - inicio] = '\0';
      ++n;
      if (texto[i] == '\0') break;
      inicio = i + 1;
    }
  }
  return r;
}

bool le_dinheiro(const char* texto, FIXVAL& v) {
  _VALOR_atr_long(&v, 0);
  if (texto == nullptr) return true;
  // A FIXVAL holds 48 bits of two's complement; the text reader reaches
  // -(2^47 - 1) at the most, so the range is taken as symmetric.
  constexpr uint64_t kMaximo = (uint64_t{1} << 47) - 1;
  const int escala = _VALOR_fixo < 0 ? 0 : (_VALOR_fixo > 15 ? 15 : _VALOR_fixo);
  const char* c = texto;
  while (*c == ' ' || (*c >= 9 && *c <= 13)) ++c;
  if (*c == '-' || *c == '+') ++c;
  uint64_t n = 0;
  bool ponto = false;
  int decimais = 0;
  auto acumula = [&n](unsigned digito) {
    if (n > (kMaximo - digito) / 10) return false;
    n = n * 10 + digito;
    return true;
  };
  for (;; ++c) {
    if (*c == '.' && !ponto) {
      ponto = true;
      continue;
    }
    if (*c < '0' || *c > '9' || (ponto && decimais >= escala)) break;
    if (!acumula(static_cast<unsigned>(*c - '0'))) return false;
    if (ponto) ++decimais;
  }
  for (; decimais < escala; ++decimais)
    if (!acumula(0)) return false;
  _VALOR_atov(&v, texto);
  return true;
}

namespace {

// The fold of the bytes 0x80..0xFF: letters to their plain form, 0xA8 (the
// diaeresis) to a double quote, the soft hyphen to "-", the rest blank.
constexpr std::array<char, 128> tabela_dobra() {
  std::array<char, 128> t{};
  for (auto& c : t) c = ' ';
  auto faixa = [&t](int de, int ate, char c) {
    for (int i = de; i <= ate; ++i) t[static_cast<std::size_t>(i - 0x80)] = c;
  };
  faixa(0xC0, 0xC5, 'A');
  faixa(0xC7, 0xC7, 'C');
  faixa(0xC8, 0xCB, 'E');
  faixa(0xCC, 0xCF, 'I');
  faixa(0xD1, 0xD1, 'N');
  faixa(0xD2, 0xD6, 'O');
  faixa(0xD9, 0xDC, 'U');
  faixa(0xDD, 0xDD, 'Y');
  faixa(0xE0, 0xE5, 'a');
  faixa(0xE7, 0xE7, 'c');
  faixa(0xE8, 0xEB, 'e');
  faixa(0xEC, 0xEF, 'i');
  faixa(0xF1, 0xF1, 'n');
  faixa(0xF2, 0xF6, 'o');
  faixa(0xF9, 0xFC, 'u');
  faixa(0xFD, 0xFD, 'y');
  faixa(0xFF, 0xFF, 'y');
  faixa(0xA8, 0xA8, '"');
  faixa(0xAD, 0xAD, '-');
  return t;
}
constexpr std::array<char, 128> kDobra = tabela_dobra();

}  // namespace

void dobra_acentos(char* texto) {
  for (char* p = texto; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) *p = kDobra[c - 0x80u];
  }
}

void copia_dobrada(char (&campo)[512], const char* texto, std::size_t max) {
  yv::copy_text(campo, sizeof campo, std::string_view(texto, yv::bounded_len(texto, max)));
  dobra_acentos(campo);
}

unsigned proximo_arquivo_resposta(unsigned contador) { return (contador + 1) % 1000; }

}  // namespace posttxn
