// A partner's amount text and the entered text of the POS: an amount is the exact value of its digits while the whole text is a number that fits a FIXVAL and refused otherwise (never wrapped, never cut at its decimals, never read up to a stray character), and reads back the same from its own text; the entered text splits into bounded items holding no separator.
#include <cstring>
#include <string>

#include "posttxn_interno.hpp"
#include "yvfuzz.hpp"

namespace {

constexpr __int128 kMaximo = (__int128{1} << 47) - 1;

bool branco(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The amount a text holds in units of 10^-_VALOR_fixo, by the reading rule
// of le_dinheiro, with no limit but a flag once beyond a FIXVAL; a text
// that is not a number as a whole (anything after its digits), or has a
// decimal other than 0 past _VALOR_fixo, does not fit either. A blank text
// is zero.
__int128 exato(const char* c, bool& cabe) {
  cabe = true;
  while (branco(*c)) ++c;
  if (*c == '\0') return 0;
  const bool negativo = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  __int128 n = 0;
  bool ponto = false, digito = false;
  int decimais = 0;
  for (;; ++c) {
    if (*c == '.' && !ponto) {
      ponto = true;
      continue;
    }
    if (*c < '0' || *c > '9') break;
    digito = true;
    if (ponto && decimais >= _VALOR_fixo) {
      if (*c != '0') cabe = false;
      continue;
    }
    n = n * 10 + (*c - '0');
    if (n > kMaximo) cabe = false;
    if (!cabe) n = kMaximo + 1;
    if (ponto) ++decimais;
  }
  while (branco(*c)) ++c;
  if (!digito || *c != '\0') cabe = false;
  for (; decimais < _VALOR_fixo && cabe; ++decimais) {
    n *= 10;
    if (n > kMaximo) cabe = false;
  }
  return negativo ? -n : n;
}

int64_t unidades(const FIXVAL& v) {
  int64_t n = 0;
  FIXVALi_conv_para_operando(&n, &v);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bruto(reinterpret_cast<const char*>(data), size);
  const std::string texto = bruto.substr(0, bruto.find('\0'));

  FIXVAL v;
  bool cabe = false;
  const __int128 esperado = exato(texto.c_str(), cabe);
  const bool leu = posttxn::le_dinheiro(texto.c_str(), v);
  YVFUZZ_CHECK(leu == cabe);
  if (leu) {
    YVFUZZ_CHECK(unidades(v) == static_cast<int64_t>(esperado));
    char proprio[40];
    _VALOR_vtoa(&v, proprio, _VALOR_fixo);
    FIXVAL de_novo;
    YVFUZZ_CHECK(posttxn::le_dinheiro(proprio, de_novo) && unidades(de_novo) == unidades(v));
  } else {
    YVFUZZ_CHECK(unidades(v) == 0);
  }

  const posttxn::Itens itens = posttxn::divide_entrada(texto.c_str());
  const char primeiro = texto.empty() ? '\0' : texto[0];
  const bool separado = primeiro != '\0' && (primeiro < '0' || primeiro > '9');
  for (const auto& item : itens.item) {
    const std::size_t n = strnlen(item, sizeof item);
    YVFUZZ_CHECK(n <= static_cast<std::size_t>(posttxn::kMaxEntrada));
    if (separado) YVFUZZ_CHECK(std::memchr(item, primeiro, n) == nullptr);
    YVFUZZ_CHECK(texto.find(std::string(item, n)) != std::string::npos);
  }
  return 0;
}
