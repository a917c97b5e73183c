// The text rules every partner shares: the split of the entered text and the accent folding of partner texts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fixval_texto.hpp"
#include "posttxn_interno.hpp"
#include "yv_number.hpp"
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

namespace {

bool branco(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

bool le_numero(const char* texto, int decimais, bool com_ponto, int64_t& unidades) {
  unidades = 0;
  if (texto == nullptr) return false;
  // The text reader reaches -(2^47 - 1) at the most, so the range is taken
  // as symmetric.
  constexpr uint64_t kMaximo = yv::fixval::kTextMax;
  const char* c = texto;
  while (branco(*c)) ++c;
  const bool negativo = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  uint64_t n = 0;
  bool ponto = false, digito = false;
  int lidos = 0;
  auto acumula = [&n](unsigned d) {
    if (n > (kMaximo - d) / 10) return false;
    n = n * 10 + d;
    return true;
  };
  for (;; ++c) {
    if (*c == '.' && com_ponto && !ponto) {
      ponto = true;
      continue;
    }
    if (*c < '0' || *c > '9') break;
    digito = true;
    // A decimal beyond the scale is a part no unit holds: dropped, "1.005"
    // would be another amount, 1.00. Zeros there change nothing.
    if (ponto && lidos >= decimais) {
      if (*c != '0') return false;
      continue;
    }
    if (!acumula(static_cast<unsigned>(*c - '0'))) return false;
    if (ponto) ++lidos;
  }
  while (branco(*c)) ++c;
  // Whatever follows the digits ("12abc", "1e3", "0x10", "12,50") makes
  // the text no number: read up to it, it would be another amount.
  if (!digito || *c != '\0') return false;
  for (; lidos < decimais; ++lidos)
    if (!acumula(0)) return false;
  unidades = negativo ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
  return true;
}

bool le_inteiro(const char* texto, int64_t minimo, int64_t maximo, int64_t& valor) {
  valor = 0;
  if (texto == nullptr) return false;
  const char* c = texto;
  while (branco(*c)) ++c;
  const bool negativo = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  // A blank after the sign would be skipped by the digits' reader.
  if (*c < '0' || *c > '9') return false;
  const uint64_t limite = negativo ? uint64_t{0} - static_cast<uint64_t>(minimo) : static_cast<uint64_t>(maximo);
  const auto n = yv::decimal_value(c, limite);
  if (!n) return false;
  valor = static_cast<int64_t>(negativo ? uint64_t{0} - *n : *n);
  return true;
}

bool le_valor(const char* texto, FIXVAL& v) {
  int64_t unidades = 0;
  const bool leu = le_numero(texto, yv::fixval::text_decimals(), true, unidades);
  FIXVALi_conv_de_operando(&v, &unidades);
  return leu;
}

bool le_dinheiro(const char* texto, FIXVAL& v) {
  _VALOR_atr_long(&v, 0);
  if (texto == nullptr) return true;
  const char* c = texto;
  while (branco(*c)) ++c;
  if (*c == '\0') return true;
  return le_valor(texto, v);
}

bool le_centavos(const char* texto, int64_t& centavos) {
  if (le_numero(texto, 0, false, centavos) && centavos >= 0) return true;
  centavos = 0;
  return false;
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
