// SGTIN-96 EPC decoding: the product code (GTIN-13 with its check digit) and serial number of a tag.
#include <cstdio>
#include <cstring>
#include <string>

#include "digits.h"
#include "rfid_interno.hpp"

namespace {

struct Particao {
  int bits_prefixo;
  int bits_item;
  int largura_item;  // digits the item reference is printed with
};
constexpr Particao kParticoes[7] = {{40, 4, 0}, {37, 7, 1}, {34, 10, 2}, {30, 14, 3},
                                    {27, 17, 4}, {24, 20, 5}, {20, 24, 6}};

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

struct Bits {
  uint8_t b[12] = {};
  explicit Bits(const char* texto) {
    bool fim = false;
    for (int i = 0; i < 24; ++i) {
      fim = fim || texto[i] == '\0';
      const int v = fim ? 0 : nibble(texto[i]);
      b[i / 2] = static_cast<uint8_t>(b[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
  }
  uint64_t campo(int inicio, int n) const {
    uint64_t v = 0;
    for (int i = inicio; i < inicio + n; ++i) v = (v << 1) | ((b[i / 8] >> (7 - i % 8)) & 1u);
    return v;
  }
};

// The GS1 check digit: weights 3, 1, 3 ... from the right of the digit's
// place, which weighs 0.
YALGORITM_def gs1() {
  YALGORITM_def d{};
  d.posicao = 0;
  d.modulo = 10;
  for (int i = 1; i < 50; ++i) d.pesos[i] = i % 2 == 1 ? 3 : 1;
  for (int r = 0; r < 10; ++r) d.resultados[r] = static_cast<unsigned char>((10 - r) % 10);
  return d;
}

}  // namespace

namespace rfid {

bool decodifica(YELRFID_tag& tag) {
  char epc[25] = {};
  std::memcpy(epc, tag.epc, 24);
  const Bits bits(epc);
  if (bits.campo(0, 8) != 0x30 || bits.campo(8, 3) != 1) return false;
  const uint64_t particao = bits.campo(11, 3);
  if (particao == 7) return false;
  const Particao& p = kParticoes[particao];
  const uint64_t prefixo = bits.campo(14, p.bits_prefixo);
  const uint64_t item = bits.campo(14 + p.bits_prefixo, p.bits_item);
  const uint64_t serie = bits.campo(58, 38);

  char texto[48];
  int n = std::snprintf(texto, sizeof texto, "%llu", static_cast<unsigned long long>(prefixo));
  if (p.largura_item > 0)
    n += std::snprintf(texto + n, sizeof texto - n, "%0*llu", p.largura_item, static_cast<unsigned long long>(item));
  std::snprintf(texto + n, sizeof texto - n, "0");
  // A GTIN of 13 digits or none: an indicator digit other than 0, or a
  // prefix or item past its digits, makes a longer text, whose lowest 13
  // digits are another product's code.
  if (std::strlen(texto) > 13) return false;
  const YALGORITM_def d = gs1();
  YALGORITM_trata(texto, &d, 1);
  BIN8 produto{};
  _ato8(&produto, texto);
  BIN5 ns{};
  for (int i = 0; i < 5; ++i) ns.b[i] = static_cast<unsigned char>(serie >> (8 * i));

  std::memset(tag.merc, 0, sizeof tag.merc);
  _8btoa(&produto, tag.merc, 13);
  std::memset(tag.ns, 0, sizeof tag.ns);
  _5toa(tag.ns, &ns);
  log_traco("extraiu_tag EPC:%s MERC:%s NS:%s", epc, tag.merc, tag.ns);
  return true;
}

}  // namespace rfid
