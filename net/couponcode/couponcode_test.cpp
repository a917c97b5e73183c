// Tests of the coupon codes and of the coupon engine's code routines they are built on.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "codigo_pin.h"
#include "pincy.h"

namespace {

// Odd parity in every byte, not weak.
const char kChave[] = "17428856458888819731";
const char kOutra[] = "17279655951921914625";
const char kNumero[] = "1234567890123456789";

std::string gera(const char* numero, int flags, const char* chave = kChave, int esperado = 0) {
  char saida[16] = {};
  EXPECT_EQ(PINCY_EXTR_gera(saida, numero, chave, flags), esperado);
  return saida;
}

}  // namespace

// Luhn's digit: known numbers check, the digit is written in place, refused texts stay as given.
TEST(CouponRoutines, CheckDigit) {
  char valido[] = "79927398713";
  EXPECT_EQ(verifica_digito_pin(valido, 0), 1);
  char errado[] = "79927398710";
  EXPECT_EQ(verifica_digito_pin(errado, 0), 0);
  EXPECT_EQ(verifica_digito_pin(errado, 1), 1);
  EXPECT_STREQ(errado, "79927398713");
  for (const char* recusado : {"12345678901234567890123", "1234 5678", "1", "", "00000"}) {
    SCOPED_TRACE(recusado);
    char t[32];
    std::strcpy(t, recusado);
    EXPECT_EQ(verifica_digito_pin(t, 1), 0);
    EXPECT_STREQ(t, recusado);
  }
  PIN_regra_dv regra = PIN_regra_cupom;
  regra.modulo = 17;
  EXPECT_EQ(calcula_digito_verificador(valido, &regra, 0), 0);
  regra = PIN_regra_cupom;
  regra.posicao = 11;
  EXPECT_EQ(calcula_digito_verificador(valido, &regra, 0), 0);
}

// Base 26 from 'A': zero is fourteen A, the largest value HLHXCZMXSYUMQP.
TEST(CouponRoutines, BaseN) {
  char t[15];
  converte_base_n(t, 0, 14, 26, 'A');
  EXPECT_STREQ(t, "AAAAAAAAAAAAAA");
  converte_base_n(t, UINT64_MAX, 14, 26, 'A');
  EXPECT_STREQ(t, "HLHXCZMXSYUMQP");
  converte_base_n(t, 255, 4, 10, '0');
  EXPECT_STREQ(t, "0255");
  converte_base_n(t, 12345, 3, 10, '0');
  EXPECT_STREQ(t, "345");  // only the low digits fit
}

// A code reads back with any two-character prefix, in lower case, with and without the length letter.
TEST(CouponCode, RoundTrip) {
  char esperado[] = "1234567890123456789";
  verifica_digito_pin(esperado, 1);
  for (const int flags : {0, PINCY_FLAG_LETRA_TAMANHO}) {
    SCOPED_TRACE(flags);
    const std::string codigo = gera(kNumero, flags);
    ASSERT_EQ(codigo.size(), flags != 0 ? 15u : 14u);
    if (flags != 0) {
      EXPECT_EQ(codigo[0], 'O');
    }
    for (const char* prefixo : {"XY", "9-", "  "}) {
      std::string lido = prefixo + codigo;
      for (int minuscula = 0; minuscula < 2; ++minuscula) {
        char saida[20] = {};
        ASSERT_EQ(PINCY_EXTR_extrai(saida, lido.c_str(), 0, kChave, flags), 0) << lido;
        EXPECT_STREQ(saida, esperado);
        for (auto& c : lido) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
  }
}

// Refusals of the generator: lengths, non-digits, keys of even parity and weak keys.
TEST(CouponCode, GeneratorRefusals) {
  gera("123456789012345678", 0, kChave, 34);
  gera("12345678901234567890", 0, kChave, 34);
  gera("12345678901234567a9", 0, kChave, 34);
  EXPECT_EQ(PINCY_EXTR_gera(nullptr, kNumero, kChave, 0), 34);
  gera(kNumero, 0, "17428856458888819730", 1);
  EXPECT_EQ(gera(kNumero, PINCY_FLAG_LETRA_TAMANHO, "17428856458888819730", 1), "O");
  gera(kNumero, 0, "72340172838076673", 2);
}

// Refusals of the reader: length letter, letters, keys, another key.
TEST(CouponCode, ReaderRefusals) {
  const std::string codigo = gera(kNumero, 0);
  char saida[20] = "intacta";
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XYN" + codigo).c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), 22);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XY1" + codigo).c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), 21);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XYO" + codigo.substr(1)).c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), 22);
  std::string ruim = "XY" + codigo;
  ruim[5] = '5';
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ruim.c_str(), 0, kChave, 0), 10);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XY" + codigo).c_str(), 0, "17428856458888819730", 0), 1);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XY" + codigo).c_str(), 0, "72340172838076673", 0), 2);
  const int outra = PINCY_EXTR_extrai(saida, ("XY" + codigo).c_str(), 0, kOutra, 0);
  EXPECT_TRUE(outra == 23 || outra == 24) << outra;
  EXPECT_EQ(PINCY_EXTR_extrai(saida, nullptr, 0, kChave, 0), 10);
  EXPECT_STREQ(saida, "intacta");
}

// Fourteen letters reach past 64 bits: a code past the largest block
// (HLHXCZMXSYUMQP) is refused with 10, where it wrapped to the block of
// another code, which then read back as that code's number.
TEST(CouponCode, LetrasAlemDe64Bits) {
  const std::string codigo = gera(kNumero, 0);
  // The same block plus 2^64, written in letters: the alias of the code.
  unsigned __int128 v = 0;
  for (char c : codigo) v = v * 26 + static_cast<unsigned>(c - 'A');
  v += static_cast<unsigned __int128>(1) << 64;
  std::string alias(14, 'A');
  for (int i = 13; i >= 0; --i, v /= 26) alias[static_cast<std::size_t>(i)] = static_cast<char>('A' + v % 26);
  char saida[20] = "intacta";
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XY" + alias).c_str(), 0, kChave, 0), 10);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, "XYZZZZZZZZZZZZZZ", 0, kChave, 0), 10);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, "XYOHLHXCZMXSYUMQQ", 0, kChave, PINCY_FLAG_LETRA_TAMANHO), 10);
  EXPECT_STREQ(saida, "intacta");
  // The largest block itself is a block: it deciphers, whatever it reads as.
  const int maior = PINCY_EXTR_extrai(saida, "XYHLHXCZMXSYUMQP", 0, kChave, 0);
  EXPECT_NE(maior, 10);
  EXPECT_EQ(PINCY_EXTR_extrai(saida, ("XY" + codigo).c_str(), 0, kChave, 0), 0);
}

// Every number the generator issues a code for reads back: the numbers whose
// first 18 digits are all zero (a check sum of 0, which the rule refuses)
// are refused with 34 and nothing written; numbers with one digit set in any
// place, the smallest sums, read back with their check digit.
TEST(CouponCode, GeneratorIssuesOnlyWhatTheReaderTakes) {
  std::vector<std::string> numeros;
  for (char ultimo = '0'; ultimo <= '9'; ++ultimo) numeros.push_back(std::string(18, '0') + ultimo);
  for (int lugar = 0; lugar < 18; ++lugar)
    for (char d = '1'; d <= '9'; ++d) {
      std::string n(19, '0');
      n[static_cast<std::size_t>(lugar)] = d;
      numeros.push_back(n);
    }
  for (const auto& numero : numeros) {
    SCOPED_TRACE(numero);
    const bool soma_zero = numero.compare(0, 18, std::string(18, '0')) == 0;
    for (const int flags : {0, PINCY_FLAG_LETRA_TAMANHO}) {
      char saida[16] = "intacta";
      const int r = PINCY_EXTR_gera(saida, numero.c_str(), kChave, flags);
      if (soma_zero) {
        EXPECT_EQ(r, PINCY_ERR_NUMERO);
        EXPECT_STREQ(saida, "intacta");
        continue;
      }
      ASSERT_EQ(r, PINCY_OK);
      char esperado[20];
      std::strcpy(esperado, numero.c_str());
      ASSERT_EQ(verifica_digito_pin(esperado, 1), 1);
      char lido[20] = {};
      ASSERT_EQ(PINCY_EXTR_extrai(lido, (std::string("XY") + saida).c_str(), 0, kChave, flags), PINCY_OK);
      EXPECT_STREQ(lido, esperado);
    }
  }
}

// A key text is its own number or refused: one past 2^64 - 1 is not taken as
// the key it wraps to, and text that is no number is not taken as 0.
TEST(CouponCode, KeyTextThatIsNoNumberOrTooLargeIsRefused) {
  const std::string codigo = "XY" + gera(kNumero, 0);
  for (const char* chave : {"35875600532598371347", "17428856458888819731x", "", "-1",
                            static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(chave != nullptr ? chave : "(null)");
    gera(kNumero, 0, chave, PINCY_ERR_CHAVE);
    EXPECT_EQ(gera(kNumero, PINCY_FLAG_LETRA_TAMANHO, chave, PINCY_ERR_CHAVE), "O");
    char saida[20] = "intacta";
    EXPECT_EQ(PINCY_EXTR_extrai(saida, codigo.c_str(), 0, chave, 0), PINCY_ERR_CHAVE);
    EXPECT_STREQ(saida, "intacta");
  }
  // Blanks around the digits are still the same key.
  EXPECT_EQ(gera(kNumero, 0, " 17428856458888819731 "), gera(kNumero, 0));
}
