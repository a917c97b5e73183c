// Barcodes, QR codes, command strings, the CMC-7 line and the clock
// correction over the scripted transport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakeclock.hpp"
#include "frontend.h"
#include "frontend_teste.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;

// A configuration already read, with the capabilities and version code given.
void configura(uint8_t capacidades, uint16_t versao = 0x0200) {
  // The or with 1 keeps this byte nonzero, which ECFIF_pega_configuracao takes as already read, so
  // no version request is sent. 0x0200 gives 2 | 1 = 3, while codigo_versao keeps the exact code.
  ECFIF_cfg.firmware_maior = static_cast<uint8_t>(versao >> 8 | 1);
  ECFIF_cfg.codigo_versao = versao;
  ECFIF_cfg.capacidades = capacidades;
}

// Keeps the argument texts in sending order and drops the command codes, which the tests check
// apart.
std::vector<std::string> textos(const std::vector<frontend_teste::Envio>& v) {
  std::vector<std::string> s;
  for (const auto& e : v) s.push_back(e.texto);
  return s;
}

TEST_F(Frontend, QrCodeGoesInPiecesThenPrints) {
  configura(0x40);
  std::string dados;
  // 120 bytes make two full pieces of 55 and one of 10, each behind its four-digit offset: 0000,
  // 0055, 0110. The text 9999 closes the sequence.
  for (int i = 0; i < 120; ++i) dados += static_cast<char>('A' + i % 26);
  EXPECT_EQ(ECFIF_imprime_qrcode(dados.c_str()), ECFIF_OK);
  EXPECT_EQ(textos(t.enviados), (std::vector<std::string>{"0000" + dados.substr(0, 55), "0055" + dados.substr(55, 55),
                                                          "0110" + dados.substr(110), "9999"}));
  EXPECT_EQ(t.de(0x79).size(), 4u);
}

TEST_F(Frontend, QrCodeStopsAtTheFirstFailingPieceOrWhenNotOffered) {
  // 0x08 lets barcodes through and 0x40 QR codes, so under 0x08 the call is refused before
  // anything is sent.
  configura(0x08);
  EXPECT_EQ(ECFIF_imprime_qrcode("X"), ECFIF_NAO_SUPORTADO);
  EXPECT_TRUE(t.enviados.empty());
  configura(0x40);
  // The second of two pieces is scripted to fail with 7: that code reaches the caller and the
  // closing 9999 is not sent, which leaves two requests.
  t.roteiro(0x79, "0055" + std::string(5, 'b'), {Resposta(7)});
  EXPECT_EQ(ECFIF_imprime_qrcode((std::string(55, 'a') + std::string(5, 'b')).c_str()), 7);
  EXPECT_EQ(t.enviados.size(), 2u);
}

TEST_F(Frontend, BarcodeThenLine) {
  configura(0x08);
  // The type goes out as two digits, 7 as "07", with all 60 data bytes behind it in one command;
  // the text line follows as a separate 0x21.
  EXPECT_EQ(ECFIF_imprime_barscanras(7, std::string(60, '1').c_str(), "linha"), ECFIF_OK);
  ASSERT_EQ(t.enviados.size(), 2u);
  EXPECT_EQ(t.enviados[0].codigo, 0x77);
  EXPECT_EQ(t.enviados[0].texto, "07" + std::string(60, '1'));
  EXPECT_EQ(t.enviados[1].codigo, 0x21);
  EXPECT_EQ(t.enviados[1].texto, "linha");

  // Empty data prints only the line; a failing barcode no line.
  t.enviados.clear();
  // Type 123 has three digits, yet the result is OK because empty data sends no barcode command.
  EXPECT_EQ(ECFIF_imprime_barscanras(123, "", "so a linha"), ECFIF_OK);
  ASSERT_EQ(t.enviados.size(), 1u);
  EXPECT_EQ(t.enviados[0].codigo, 0x21);
  t.enviados.clear();
  t.roteiro(0x77, "*", {Resposta(9)});
  EXPECT_EQ(ECFIF_imprime_barscanras(23, "789", "linha"), 9);
  ASSERT_EQ(t.enviados.size(), 1u);
  EXPECT_EQ(t.enviados[0].texto, "23789");

  configura(0x40);
  // The permission query and the print call must agree on the refusal.
  EXPECT_EQ(ECFIF_permite_imprimir_barscanras(), ECFIF_NAO_SUPORTADO);
  EXPECT_EQ(ECFIF_imprime_barscanras(1, "1", "x"), ECFIF_NAO_SUPORTADO);
}

TEST_F(Frontend, PermissionAnswersTheConfigurationFailure) {
  // Without configura the permission question has to read the configuration first, and the 39 of
  // the version request comes back instead of ECFIF_NAO_SUPORTADO.
  t.roteiro(0x30, "*", {Resposta(39)});
  EXPECT_EQ(ECFIF_permite_imprimir_qrcode(), 39);
}

TEST_F(Frontend, CommandStrings) {
  // "0000" and "0012" are the support question; then the text goes out behind offset 0000 and the
  // command number closes it.
  EXPECT_EQ(ECFIF_cmd_string(12, "ABC"), ECFIF_OK);
  EXPECT_EQ(textos(t.enviados), (std::vector<std::string>{"0000", "0012", "0000ABC", "0012"}));
  t.enviados.clear();
  // The number fails within the support question, so the text "ABC" is never sent.
  t.roteiro(0x79, "0034", {Resposta(15)});
  EXPECT_EQ(ECFIF_cmd_string(34, "ABC"), 15);
  EXPECT_EQ(textos(t.enviados), (std::vector<std::string>{"0000", "0034"}));
  t.enviados.clear();
  // A failure of the opening "0000" ends the question before the number 34 is sent.
  t.roteiro(0x79, "0000", {Resposta(3)});
  EXPECT_EQ(ECFIF_suporta_cmd_string(34), 3);
  EXPECT_EQ(t.enviados.size(), 1u);
}

// The version answer with or without a CMC-7 reader in byte 22.
std::string versao_cmc7(bool tem) {
  // Byte 22 is overwritten in an otherwise complete answer, so the reader flag is the one thing
  // that differs between the two forms.
  std::string v = frontend_teste::versao(3, 0);
  v[22] = tem ? 1 : 0;
  return v;
}

TEST_F(Frontend, Cmc7IsTranslatedAndBounded) {
  t.roteiro(0x30, "*", {Resposta(0, versao_cmc7(true))});
  // The request is capped at 61 bytes, the leading 'A' and 60 of the line, although the caller
  // allows 75. In the result '/' becomes ':', '=' becomes '<', '^' becomes '>' and '<' stays.
  std::string linha = "A" + std::string("<1 2/3=4^5") + std::string(60, '9');
  t.roteiro(0x50, "0000A61", {Resposta(0, linha.substr(0, 61))});
  char buf[80] = {};
  EXPECT_EQ(ECFIF_le_cmc7(buf, 75), ECFIF_OK);
  ASSERT_EQ(t.de(0x76).size(), 1u);
  // Blanks left out: the 60 source bytes give 59 characters.
  EXPECT_EQ(std::string(buf), "<12:3<4>5" + std::string(50, '9'));

  // A maximum of 5 asks for 6 bytes, the 'A' included. The blank uses up one of the five source
  // bytes, so four characters come out.
  t.roteiro(0x50, "0000A06", {Resposta(0, "A1 2/3")});
  char curto[8] = {};
  EXPECT_EQ(ECFIF_le_cmc7(curto, 5), ECFIF_OK);
  EXPECT_EQ(std::string(curto), "12:3");

  // A negative maximum asks for one byte and writes nothing.
  t.roteiro(0x50, "0000A01", {Resposta(0, "A")});
  char nada[4] = {};
  EXPECT_EQ(ECFIF_le_cmc7(nada, -3), ECFIF_OK);
  EXPECT_EQ(nada[0], '\0');
}

TEST_F(Frontend, Cmc7Failures) {
  char buf[64] = {};
  EXPECT_EQ(ECFIF_le_cmc7(nullptr, 10), ECFIF_ERRO_ARGUMENTO);
  t.roteiro(0x30, "*", {Resposta(0, versao_cmc7(false))});
  EXPECT_EQ(ECFIF_le_cmc7(buf, 10), ECFIF_SEM_CMC7);
  // Cut to 22 bytes the answer ends at byte 21; a missing reader flag counts as no reader.
  t.roteiro(0x30, "*", {Resposta(0, versao_cmc7(true).substr(0, 22))});
  EXPECT_EQ(ECFIF_le_cmc7(buf, 10), ECFIF_SEM_CMC7);
  EXPECT_TRUE(t.de(0x76).empty());

  t.roteiro(0x30, "*", {Resposta(0, versao_cmc7(true))});
  // From here the reader is present and each step fails in turn: the 0x76 command, a reply of 4
  // bytes where 11 were asked, and a full reply that does not begin with 'A'.
  t.roteiro(0x76, "", {Resposta(12)});
  EXPECT_EQ(ECFIF_le_cmc7(buf, 10), 12);
  t.roteiro(0x76, "", {Resposta(0)});
  t.roteiro(0x50, "0000A11", {Resposta(0, "A123")});
  EXPECT_EQ(ECFIF_le_cmc7(buf, 10), ECFIF_RESPOSTA_CURTA);
  t.roteiro(0x50, "0000A11", {Resposta(0, "B1234567890")});
  EXPECT_EQ(ECFIF_le_cmc7(buf, 10), ECFIF_CMC7_MUDO);
  // None of the failures above may leave text in the caller's buffer.
  EXPECT_EQ(buf[0], '\0');
}

// A clock answer: day, month, century, year, hour, minute, second, summer.
std::string relogio(int d, int m, int a, int h, int mi, int s) {
  // Packs two decimal digits into a byte, 59 as 0x59. The year is split in two, 2024 as 0x20 and
  // 0x24, and the closing 0 leaves summer time off.
  auto bcd = [](int v) { return static_cast<char>((v / 10) << 4 | v % 10); };
  return {bcd(d), bcd(m), bcd(a / 100), bcd(a % 100), bcd(h), bcd(mi), bcd(s), 0};
}

TEST_F(Frontend, ClockCorrection) {
  struct Caso {
    const char* nome;
    int sistema[6];  // day month year hour minute second
    int impressora[6];
    const char* enviado;  // nullptr: nothing sent
  };
  // Differences up to 60 s are left alone. A larger one is corrected by at most 293 s: from
  // 11:40:00 the printer goes to 11:44:53, and from 12:20:00 back to 12:15:07. Smaller corrections
  // land on the system time, and the calendar cases check the carry over day, month and year.
  const Caso casos[] = {
      {"60 s behind left alone", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 11, 59, 0}, nullptr},
      {"60 s ahead left alone", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 12, 1, 0}, nullptr},
      {"30 s ahead left alone", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 12, 0, 30}, nullptr},
      {"61 s behind", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 11, 58, 59}, "10052024120000"},
      {"61 s ahead", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 12, 1, 1}, "10052024120000"},
      {"20 minutes behind", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 11, 40, 0}, "10052024114453"},
      {"20 minutes ahead", {10, 5, 2024, 12, 0, 0}, {10, 5, 2024, 12, 20, 0}, "10052024121507"},
      {"back across a leap day", {29, 2, 2024, 23, 59, 55}, {1, 3, 2024, 0, 0, 5}, nullptr},
      {"back across a year", {31, 12, 2023, 23, 58, 0}, {1, 1, 2024, 0, 0, 30}, "31122023235800"},
      {"forward across a month", {1, 5, 2023, 0, 1, 0}, {30, 4, 2023, 23, 59, 0}, "01052023000100"},
      {"forward across February", {1, 3, 2023, 0, 2, 0}, {28, 2, 2023, 23, 59, 0}, "01032023000200"},
      {"forward into a leap day", {29, 2, 2024, 0, 2, 0}, {28, 2, 2024, 23, 59, 0}, "29022024000200"},
      {"forward across a year, century 19", {1, 1, 1990, 0, 1, 0}, {31, 12, 1989, 23, 59, 30}, "01011990000100"},
  };
  // 336 is the lowest version code whose clock is corrected; the last test shows 335 sending
  // nothing.
  configura(0, 336);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    t.enviados.clear();
    yvtest::fakeclock_set(c.sistema[0], c.sistema[1], c.sistema[2], c.sistema[3], c.sistema[4], c.sistema[5]);
    const int* p = c.impressora;
    t.roteiro(0x52, "", {Resposta(0, relogio(p[0], p[1], p[2], p[3], p[4], p[5]))});
    EXPECT_EQ(ECFIF_corrige_relogio(), ECFIF_OK);
    auto acertos = t.de(0x63);
    if (c.enviado == nullptr) {
      EXPECT_TRUE(acertos.empty());
    } else {
      ASSERT_EQ(acertos.size(), 1u);
      EXPECT_EQ(acertos[0].texto, c.enviado);
    }
  }
  yvtest::fakeclock_clear();
}

// Setting back 10 seconds from 1 March 00:00:05 of a leap year.
TEST_F(Frontend, ClockCorrectionBackIntoTheLeapDay) {
  configura(0, 400);
  // From 23:58:55 to 00:00:05 are 65 + 5 = 70 s, past the tolerance of 60 and below the step
  // limit, so the system time itself is sent, back on 29 February.
  yvtest::fakeclock_set(29, 2, 2024, 23, 58, 55);  // printer 70 s ahead
  t.roteiro(0x52, "", {Resposta(0, relogio(1, 3, 2024, 0, 0, 5))});
  EXPECT_EQ(ECFIF_corrige_relogio(), ECFIF_OK);
  ASSERT_EQ(t.de(0x63).size(), 1u);
  EXPECT_EQ(t.de(0x63)[0].texto, "29022024235855");
  yvtest::fakeclock_clear();
}

TEST_F(Frontend, ClockCorrectionFailuresAndOldFirmware) {
  configura(0, 335);
  EXPECT_EQ(ECFIF_corrige_relogio(), ECFIF_OK);
  EXPECT_TRUE(t.enviados.empty());
  configura(0, 336);
  // Six bytes are fewer than the eight of a clock answer, so no correction may be computed from
  // them.
  t.roteiro(0x52, "", {Resposta(0, std::string(6, '\1'))});
  EXPECT_EQ(ECFIF_corrige_relogio(), ECFIF_RESPOSTA_CURTA);
  t.roteiro(0x52, "", {Resposta(8)});
  EXPECT_EQ(ECFIF_corrige_relogio(), 8);
  EXPECT_TRUE(t.de(0x63).empty());
  yvtest::fakeclock_set(1, 1, 2024, 0, 0, 0);
  // One hour ahead forces a correction, so that the failure 11 of the 0x63 command is reached and
  // returned.
  t.roteiro(0x52, "", {Resposta(0, relogio(1, 1, 2024, 1, 0, 0))});
  t.roteiro(0x63, "*", {Resposta(11)});
  EXPECT_EQ(ECFIF_corrige_relogio(), 11);
  yvtest::fakeclock_clear();
}

}  // namespace
