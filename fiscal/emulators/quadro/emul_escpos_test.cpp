// The ESC/POS barcode table and command: symbologies, length and digit refusals, the data forms of each symbology and Code 128 of odd length counted as sent.
#include "emul_escpos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// GS w, GS h, GS H, GS f, GS k m as every code begins.
bytes inicio(int largura, int altura, int m, int posicao = 0, int fonte = 1) {
  return {0x1D, 'w', static_cast<uint8_t>(largura), 0x1D, 'h', static_cast<uint8_t>(altura), 0x1D, 'H',
          static_cast<uint8_t>(posicao), 0x1D, 'f', static_cast<uint8_t>(fonte), 0x1D, 'k', static_cast<uint8_t>(m)};
}

bytes mais(bytes b, const bytes& c) {
  b.insert(b.end(), c.begin(), c.end());
  return b;
}

TEST(EmulEscpos, SymbologyAndRefusals) {
  const std::string longo(29, 'A');
  struct Caso {
    int tipo;
    const char* texto;
    int m;
  };
  const Caso casos[] = {
      {1, "1234567", 3},  {1, "12345678", 3}, {1, "123456", -1},  {1, "123456A", -1},
      {2, "123456789012", 2}, {2, "12345678901234", -1}, {3, "A", 4}, {3, longo.c_str(), -1},
      {4, "1", -1},      {4, "12", 73},       {5, "A1", 6},       {6, "12", 5},
      {6, "1A", -1},     {0, "12", -1},       {7, "12", -1},      {4, nullptr, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tipo) + (c.texto != nullptr ? c.texto : "(null)"));
    EXPECT_EQ(emul::pega_tipo_barscan_escpos(c.tipo, c.texto), c.m);
    EXPECT_EQ(emul::monta_barscan_escpos(c.tipo, c.texto, 50, 2).empty(), c.m < 0);
  }
}

TEST(EmulEscpos, DataForms) {
  // Data ended by NUL; an odd ITF gets a "0" in front.
  EXPECT_EQ(emul::monta_barscan_escpos(1, "1234567", 48, 3), mais(inicio(3, 48, 3), {'1', '2', '3', '4', '5', '6', '7', 0}));
  EXPECT_EQ(emul::monta_barscan_escpos(6, "123", 48, 3), mais(inicio(3, 48, 5), {'0', '1', '2', '3', 0}));
  EXPECT_EQ(emul::monta_barscan_escpos(6, "1234", 48, 3, {2, 0}), mais(inicio(3, 48, 5, 2, 0), {'1', '2', '3', '4', 0}));
  // A control byte would end the code and be obeyed (ESC p 0 opens the
  // drawer): it goes as a blank.
  EXPECT_EQ(emul::monta_barscan_escpos(3, "A\x1Bp0\x0A", 48, 3), mais(inicio(3, 48, 4), {'A', ' ', 'p', '0', ' ', 0}));
  // Code 128: the count, "{C" and two digits a byte.
  EXPECT_EQ(emul::monta_barscan_escpos(4, "1234", 80, 2), mais(inicio(2, 80, 73), {4, '{', 'C', 12, 34}));
  // Each character counts by its low four bits modulo 10.
  EXPECT_EQ(emul::monta_barscan_escpos(4, "A:", 80, 2), mais(inicio(2, 80, 73), {3, '{', 'C', 10 * 1 + 0}));
}

// An odd Code 128 sends its last digit in code set B, and the count byte
// covers every byte sent (announcing length / 2 + 2 would leave the last
// byte outside the code, read by the printer as a command).
TEST(EmulEscpos, OddCode128CountsEveryByte) {
  const bytes c = emul::monta_barscan_escpos(4, "12345", 80, 2);
  EXPECT_EQ(c, mais(inicio(2, 80, 73), {7, '{', 'C', 12, 34, '{', 'B', '5'}));
  EXPECT_EQ(static_cast<size_t>(c[15]), c.size() - 16);
  const std::string longo(49, '7');
  const bytes l = emul::monta_barscan_escpos(4, longo.c_str(), 80, 2);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(static_cast<size_t>(l[15]), l.size() - 16);
  EXPECT_EQ(l[15], 2 + 24 + 3);
}

}  // namespace
