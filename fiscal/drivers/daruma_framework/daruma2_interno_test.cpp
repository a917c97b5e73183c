// The Daruma driver's internal routines called directly over the stand-in:
// the repeated information read and its pauses, the model's switch of the
// one-line item option, the payment-form reader and the paper check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daruma2.hpp"
#include "darumaframework_teste.hpp"
#include "rig.hpp"

namespace {

class DarumaInterno : public ::testing::Test {
 protected:
  void SetUp() override {
    relogio.auto_step_us(1000);
    ASSERT_TRUE(drm.carregado());
    ASSERT_EQ(daruma2::drm_garante_sessao(), 0);
    drm.limpa();
  }

  yvrig::Clock relogio;
  darumaframework::Roteiro drm;
};

// The same answer n times in a row, at most 8 n reads, the pauses on the
// virtual clock (the frame's wait, which keeps the POS running).
TEST_F(DarumaInterno, RepeatedRead) {
  char b[16];
  drm.define("info.20", "A;A;A");
  EXPECT_EQ(daruma2::le_info_com_repeticao(b, sizeof b, 20, -1, 1, 110), 0);
  EXPECT_EQ(drm.leituras(20), 1);
  EXPECT_STREQ(b, "A");

  drm.limpa();
  drm.define("info.20", "A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B;A;B");
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(daruma2::le_info_com_repeticao(b, sizeof b, 20, 127, 3, 110), 0);
  EXPECT_EQ(drm.leituras(20), 25);
  EXPECT_GE(relogio.elapsed_us() - antes, 24 * 110'000);

  drm.limpa();
  drm.define("info.20", "X;Y;Y");
  EXPECT_EQ(daruma2::le_info_com_repeticao(b, sizeof b, 20, -1, 2, 0), 0);
  EXPECT_EQ(drm.leituras(20), 3);
  EXPECT_STREQ(b, "Y");

  drm.define("info.20.r", "-28");
  EXPECT_EQ(daruma2::le_info_com_repeticao(b, sizeof b, 20, -1, 2, 0), 37);
}

TEST_F(DarumaInterno, OneLineItemsOffWhenThePrinterLacksThem) {
  daruma2::opcoes.regitem_1linha = 1;
  drm.define("info.110", "1");
  ASSERT_EQ(daruma2::drm_identifica_modelo(nullptr), 0);
  EXPECT_EQ(daruma2::opcoes.regitem_1linha, 1);
  drm.define("info.110", "0");
  drm.define("info.113", "2");
  ASSERT_EQ(daruma2::drm_identifica_modelo(nullptr), 0);
  EXPECT_EQ(daruma2::opcoes.regitem_1linha, 0);
  EXPECT_EQ(daruma2::drm_guilhotina, 1);
}

TEST_F(DarumaInterno, RegisteredPaymentForm) {
  char f[16] = {};
  EXPECT_EQ(daruma2::drm_le_forma_pagamento_cadastrada(20, f), 19);
  EXPECT_EQ(daruma2::drm_le_forma_pagamento_cadastrada(-1, f), 19);
  EXPECT_EQ(daruma2::drm_le_forma_pagamento_cadastrada(0, nullptr), 2);
  drm.define("info.126", "Dinheiro       Cartao");
  EXPECT_EQ(daruma2::drm_le_forma_pagamento_cadastrada(1, f), 0);
  EXPECT_EQ(std::string(f, 6), "Cartao");
  // Past the end of the answer: nothing beyond it is read.
  EXPECT_EQ(daruma2::drm_le_forma_pagamento_cadastrada(5, f), 0);
  EXPECT_EQ(f[0], '\0');
}

TEST_F(DarumaInterno, PaperCheck) {
  drm.define("status", "000000100000000000");
  EXPECT_EQ(daruma2::drm_verifica_papel(0), 0);
  EXPECT_EQ(daruma2::drm_verifica_papel(1), 11);
  drm.define("status", "000000010000000000");
  EXPECT_EQ(daruma2::drm_verifica_papel(0), 11);
  // A short status is no status: never paper present on the flags it lacks.
  drm.define("status", "0000");
  EXPECT_EQ(daruma2::drm_verifica_papel(1), 30);
}

TEST_F(DarumaInterno, AccentsOfCodePage850) {
  char d[16];
  daruma2::opcoes.filtra_caracter = 1;
  daruma2::ecfaux_copia_texto_info(d, "\x80\x87\xA4\xC6  ", 10);
  EXPECT_STREQ(d, "Ccna");
  daruma2::opcoes.filtra_caracter = 2;
  daruma2::ecfaux_copia_texto_info(d, "\x80" "ABC   ", 3);
  EXPECT_STREQ(d, "\x80" "AB");
  daruma2::opcoes.filtra_caracter = 0;
}

}  // namespace
