// The SAT answer parser over any module answer: the fields joined again give the answer back, none holds a bar, and the numbers read are those of the whole field or -1 where it is no number or does not fit an int.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yelsatresp.h"
#include "yvfuzz.hpp"

namespace {

// The number of a field as the header says it reads: the whole field a
// number (blanks around it), -1 for anything else and beyond an int.
int numero(const char* c) {
  errno = 0;
  char* fim = nullptr;
  const long long v = std::strtoll(c, &fim, 10);
  if (fim == c || errno == ERANGE || v < INT_MIN || v > INT_MAX) return -1;
  while (*fim == ' ' || (*fim >= 9 && *fim <= 13)) ++fim;
  return *fim == '\0' ? static_cast<int>(v) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A module answer is a C text: it ends at its first NUL.
  const std::string bruto(reinterpret_cast<const char*>(data), size);
  const std::string texto = bruto.substr(0, bruto.find('\0'));
  YELSATRESP* r = nullptr;
  YVFUZZ_CHECK(YELSATRESP_cria(&r, texto.c_str()) == YELSATRESP_OK && r != nullptr);
  const int n = YELSATRESP_contador(r);
  YVFUZZ_CHECK(n >= 0 && n <= YELSATRESP_MAX_CAMPOS);
  YVFUZZ_CHECK((n == 0) == texto.empty());
  std::string junto;
  for (int i = 0; i < n; ++i) {
    const char* c = YELSATRESP_campo(r, i);
    YVFUZZ_CHECK(c != nullptr && std::strchr(c, '|') == nullptr);
    if (i > 0) junto += '|';
    junto += c;
  }
  YVFUZZ_CHECK(YELSATRESP_campo(r, -1) == nullptr && YELSATRESP_campo(r, n) == nullptr);
  // Below the field limit the fields are the whole text (a last bar ends the
  // last field); at it, they are its beginning, cut at a bar.
  if (n < YELSATRESP_MAX_CAMPOS) {
    YVFUZZ_CHECK(junto == texto || junto + "|" == texto);
  } else {
    YVFUZZ_CHECK(texto.compare(0, junto.size(), junto) == 0);
    YVFUZZ_CHECK(texto.size() == junto.size() || texto[junto.size()] == '|');
  }
  const int sessao = n > 0 ? numero(YELSATRESP_campo(r, 0)) : 0;
  const int eeeee = n > 1 ? numero(YELSATRESP_campo(r, 1)) : -1;
  const int cccc = n > 2 ? numero(YELSATRESP_campo(r, 2)) : -1;
  YVFUZZ_CHECK(YELSATRESP_sessao(r) == sessao);
  YVFUZZ_CHECK(YELSATRESP_pega_EEEEE(r) == eeeee);
  YVFUZZ_CHECK(YELSATRESP_pega_CCCC(r) == cccc);
  YELSATRESP_BASICO b;
  YELSATRESP_extrai_basico(r, &b, 0);
  YVFUZZ_CHECK(b.sessao == (n > 0 ? sessao : -1) && b.EEEEE == eeeee && b.CCCC == -1);
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  YVFUZZ_CHECK(b.CCCC == cccc);
  YELSATRESP_destroi(r);
  return 0;
}
