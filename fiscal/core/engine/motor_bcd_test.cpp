#include "motor_bcd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "motor_estado.h"

namespace {

std::string hex(const unsigned char* b, int n) {
  std::string s(2 * n, ' ');
  motor_bcd_para_texto(s.data(), b, n);
  return s;
}

// An 8-byte amount from its 16 digits.
struct valor {
  unsigned char b[8];
  explicit valor(const char* digitos16) { motor_texto_para_bcd(b, digitos16, 8); }
};

class MotorBcd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_mt.decimais = 2;
  }
};

}  // namespace

TEST_F(MotorBcd, DigitCharacters) {
  EXPECT_EQ(motor_bcd_caractere(9), '9');
  EXPECT_EQ(motor_bcd_caractere(10), 'A');
  EXPECT_EQ(motor_bcd_de_caractere('F'), 15);
  EXPECT_EQ(motor_bcd_de_caractere('7'), 7);
  EXPECT_EQ(motor_bcd_de_caractere('x'), 15);
  EXPECT_EQ(motor_texto_nao_numerico("1234", 4), 0);
  EXPECT_EQ(motor_texto_nao_numerico("12a4", 4), 1);
  const unsigned char ok[] = {0x99, 0x05}, baixo[] = {0x1A}, alto[] = {0xA0};
  EXPECT_EQ(motor_bcd_invalido(ok, 2), 0);
  EXPECT_EQ(motor_bcd_invalido(baixo, 1), 1);
  EXPECT_EQ(motor_bcd_invalido(alto, 1), 1);
  unsigned char d[2];
  motor_bcd_de_int(d, 12345);
  EXPECT_EQ(hex(d, 2), "2345");
  EXPECT_EQ(motor_bcd2_para_int(d), 2345);
}

TEST_F(MotorBcd, DigitsWithoutLeadingZeros) {
  struct Case { unsigned char b[4]; int count; const char* texto; };
  const Case cases[] = {
      {{0x00, 0x00, 0x12, 0x05}, 4, "1205"},
      {{0x00, 0x00, 0x12, 0x05}, 104, "    1205"},
      {{0x00, 0x00, 0x02, 0x05}, 104, "     205"},
      {{0x00, 0x00, 0x00, 0x00}, 4, "0"},
      {{0x00, 0x00, 0x00, 0x00}, 104, "       0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    char buf[16];
    char* p = buf;
    motor_bcd_para_texto_sem_zeros(&p, c.b, c.count);
    EXPECT_EQ(std::string(buf, p), c.texto);
  }
}

TEST_F(MotorBcd, AddSubtractCompare) {
  valor a("0000000000009999"), b("0000000000000001"), r("0000000000000000");
  motor_valor_soma(r.b, a.b, b.b);
  EXPECT_EQ(hex(r.b, 8), "0000000000010000");
  motor_valor_subtrai(r.b, b.b, a.b);  // wraps to the complement
  EXPECT_EQ(hex(r.b, 8), "9999999999990002");
  EXPECT_EQ(motor_valor_compara(a.b, b.b), 1);
  EXPECT_EQ(motor_valor_compara(b.b, a.b), -1);
  EXPECT_EQ(motor_valor_compara(a.b, a.b), 0);
  motor_valor_acumula(a.b, b.b);
  EXPECT_EQ(hex(a.b, 8), "0000000000010000");
  motor_valor_deduz(a.b, b.b);
  EXPECT_EQ(hex(a.b, 8), "0000000000009999");
  valor top("9999999999999999");
  motor_valor_acumula(top.b, b.b);  // carry out of the top is lost
  EXPECT_EQ(motor_valor_nao_zero(top.b), 0);
}

// A sum that loses its carry is noted for the command path; the fit test
// and the counters, which wrap by design, note nothing.
TEST_F(MotorBcd, SumPastTheTopIsNoted) {
  valor top("9999999999999999"), um("0000000000000001"), r("0000000000000000");
  motor_bcd_limpa_transbordo();
  EXPECT_EQ(motor_valor_cabe_soma(top.b, um.b), 0);
  EXPECT_EQ(motor_valor_cabe_soma(top.b, r.b), 1);
  EXPECT_EQ(motor_valor_cabe_soma(um.b, um.b), 1);
  motor_valor_soma(r.b, um.b, um.b);
  unsigned char c[3] = {0x99, 0x99, 0x99};
  motor_bcd_incrementa_contador(c, 3);
  motor_bcd_incrementa(c, top.b, 3);
  EXPECT_EQ(motor_bcd_transbordou(), 0);
  motor_valor_soma(r.b, top.b, um.b);
  EXPECT_EQ(hex(r.b, 8), "0000000000000000");  // the result stays what it was
  EXPECT_EQ(motor_bcd_transbordou(), 1);
  motor_bcd_limpa_transbordo();
  EXPECT_EQ(motor_bcd_transbordou(), 0);
}

TEST_F(MotorBcd, CountersSkipZero) {
  unsigned char c2[2] = {0x99, 0x99};
  motor_bcd_incrementa_contador(c2, 2);
  EXPECT_EQ(hex(c2, 2), "0001");
  unsigned char c3[3] = {0x99, 0x99, 0x99};
  motor_bcd_incrementa_contador(c3, 3);
  EXPECT_EQ(hex(c3, 3), "000001");
  unsigned char c[3] = {0x00, 0x00, 0x09};
  motor_bcd_incrementa_contador(c, 3);
  EXPECT_EQ(hex(c, 3), "000010");
  unsigned char plain[2] = {0x99, 0x99}, out[2];
  motor_bcd_incrementa(out, plain, 2);  // the plain increment does wrap to zero
  EXPECT_EQ(hex(out, 2), "0000");
}

TEST_F(MotorBcd, MultiplyRoundsHalfToEven) {
  struct Case { const char* a; int modo; const char* r; };
  const char* metade = "0000000000500000";  // ratio 0.500000
  const Case cases[] = {
      {"0000000000010000", 1, "0000000000005000"},  // 100.00 -> 50.00
      {"0000000000000003", 1, "0000000000000002"},  // 1.5 cents, kept digit odd: up
      {"0000000000000005", 1, "0000000000000002"},  // 2.5 cents, kept digit even: stays
      {"0000000000000003", 0, "0000000000000001"},
      {"0000000000000005", 0, "0000000000000002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " mode " + std::to_string(c.modo));
    valor a(c.a), b(metade), r("0000000000000000");
    motor_bcd_multiplica(r.b, a.b, b.b, c.modo);
    EXPECT_EQ(hex(r.b, 8), c.r);
  }
  // Just above half rounds up even with an even kept digit.
  valor a("0000000000000005"), b("0000000000500001"), r("0000000000000000");
  motor_bcd_multiplica(r.b, a.b, b.b, 1);
  EXPECT_EQ(hex(r.b, 8), "0000000000000003");
}

TEST_F(MotorBcd, DivideGivesRatio) {
  struct Case { const char* a; const char* b; const char* r; };
  const Case cases[] = {
      {"0000000000001000", "0000000000003000", "0000000000333333"},  // 10.00 / 30.00
      {"0000000000005000", "0000000000010000", "0000000000500000"},  // 50.00 / 100.00
      {"0000000000010000", "0000000000001000", "0000000010000000"},  // 100.00 / 10.00
      {"0000000012345678", "0000000000000001", "0012345678000000"},  // integer part of 10 digits
      {"0000000000000000", "0000000000003000", "0000000000000000"},
      {"0000000000001000", "0000000000000000", "0000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "/" + c.b);
    valor a(c.a), b(c.b), r("1111111111111111");
    motor_bcd_divide(r.b, a.b, b.b);
    EXPECT_EQ(hex(r.b, 8), c.r);
  }
}

TEST_F(MotorBcd, ShiftsAndLeadingZeros) {
  unsigned char b[4] = {0x12, 0x34, 0x56, 0x78};
  motor_bcd_desloca_direita(b, 4);
  EXPECT_EQ(hex(b, 4), "00123456");
  EXPECT_EQ(motor_bcd_zeros_esquerda(b, 4), 1);
  motor_bcd_desloca_esquerda(b, 4);
  EXPECT_EQ(hex(b, 4), "12345600");
}

TEST_F(MotorBcd, NumberParserKinds) {
  struct Case { const char* texto; int tipo; int n; const char* r; };  // r null = fails
  const Case cases[] = {
      {"1.234,56", MOTOR_NUM_VALOR, 8, "0000000000123456"},
      {"1234,56", MOTOR_NUM_VALOR, 8, "0000000000123456"},
      {"12,5", MOTOR_NUM_VALOR, 8, "0000000000001250"},
      {"125", MOTOR_NUM_VALOR, 8, "0000000000012500"},
      {"1.234.567,89", MOTOR_NUM_VALOR, 8, "0000000123456789"},
      {"12,345", MOTOR_NUM_VALOR, 8, nullptr},
      {"1,2.3", MOTOR_NUM_VALOR, 8, nullptr},
      {"12.34", MOTOR_NUM_VALOR, 8, nullptr},
      {"", MOTOR_NUM_VALOR, 8, nullptr},
      {"12345678901", MOTOR_NUM_VALOR, 8, "0001234567890100"},
      {"123456789012", MOTOR_NUM_VALOR, 8, nullptr},
      {"18.00", MOTOR_NUM_ALIQUOTA, 2, "1800"},
      {"7.5", MOTOR_NUM_ALIQUOTA, 2, "0750"},
      {"18", MOTOR_NUM_ALIQUOTA, 2, "1800"},
      {"18,00", MOTOR_NUM_ALIQUOTA, 2, nullptr},
      {"123", MOTOR_NUM_ALIQUOTA, 2, nullptr},
      {"12345678901234,56", MOTOR_NUM_VALOR_LONGO, 8, "1234567890123456"},
      {"123456789012345", MOTOR_NUM_VALOR_LONGO, 8, nullptr},
      {"5", 1, 8, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    unsigned char d[8] = {};
    int pos = static_cast<int>(std::strlen(c.texto)) - 1;
    int ok = motor_le_numero(c.texto, &pos, d, c.n, c.tipo);
    if (c.r == nullptr) {
      EXPECT_EQ(ok, 0);
      continue;
    }
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(hex(d, c.n), std::string(c.r).substr(0, 2 * c.n));
    EXPECT_EQ(pos, -1);
  }
}

// The number is read backwards from the end of a right-aligned field and the
// position is left on the character before it.
TEST_F(MotorBcd, ParserStopsBeforeTheNumber) {
  const char* linha = "ITEM X  1.234,56";
  int pos = static_cast<int>(std::strlen(linha)) - 1;
  unsigned char d[8];
  ASSERT_EQ(motor_le_numero(linha, &pos, d, 8, MOTOR_NUM_VALOR), 1);
  EXPECT_EQ(hex(d, 8), "0000000000123456");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(motor_pula_brancos_atras(linha, &pos), 1);
  EXPECT_EQ(pos, 5);
  int brancos = 2;
  EXPECT_EQ(motor_pula_brancos_atras("   ", &brancos), 0);
}

TEST_F(MotorBcd, FillAndCopy) {
  char b[6];
  motor_preenche_brancos(b, 5);
  b[5] = 0;
  EXPECT_STREQ(b, "     ");
  motor_copia_imprimivel(b, "a\tb\nc", 5);
  EXPECT_STREQ(b, "a b c");
}
