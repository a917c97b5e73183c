// The Ato COTEPE register lines of the Daruma serial driver against the
// simulated printer: each register's lines byte for byte, the area read once,
// the ends of the tables and the failures.
#include <fstream>

#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

// Each test works on one open context: SetUp loads the simulated printer with the identification
// and counters before ECFIF_atocotepe_inicia, and a test adds only the tables and totals its own
// register needs. googletest runs TearDown even when the ASSERT in SetUp fails, so the context is
// closed either way.
class Daruma1Ato : public Daruma1 {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    ecf.registers["090"] = "12.345.678/0001-90  ";
    ecf.registers["094"] = "03";
    // Eleven counters of six digits, all different, so that a field taken from the wrong position
    // shows in the expected line. Counting from zero, positions 54 to 59 hold 000053, the value
    // E10 and E11 print.
    ecf.registers["021"] = "000123000045000046000047000048000049000050000051000052000053000054";
    ecf.registers["022"] = "000000001111000000000000";
    ASSERT_EQ(ECFIF_atocotepe_inicia(&ctx, 1), 0);
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&ctx);
    Daruma1::TearDown();
  }
  int gera(const char* tipo) { return ECFIF_atocotepe_gera(&ctx, const_cast<char*>(tipo), const_cast<char*>("REG.TXT"), 0); }
  static std::string arquivo() { return yvtest::read_file("REG.TXT"); }
  // The 44 characters that open every expected line: 3 of type, 20 of serial number, a space, and
  // the model filled with 13 blanks to 20.
  static std::string prefixo(const char* tipo) {
    return std::string(tipo) + "DR000000000012345678" + " " + "FS700 H" + std::string(13, ' ');
  }

  FPDARUMA1_contexto_atocotepe ctx{};
};

TEST_F(Daruma1Ato, TipoNaoSuportado) {
  EXPECT_EQ(ctx.tamanho, 1278);
  for (const char* t : {"E09", "E03", "E04", "E99"}) {
    SCOPED_TRACE(t);
    // The old text is written again for each type, so a refusal that emptied the file would show
    // at once.
    yvtest::write_file("REG.TXT", "velho");
    EXPECT_EQ(gera(t), 15);
    EXPECT_EQ(arquivo(), "velho") << "a register not made leaves the caller's file";
  }
  EXPECT_EQ(ECFIF_atocotepe_inicia(nullptr, 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_gera(&ctx, nullptr, const_cast<char*>("REG.TXT"), 0), 2);
}

TEST_F(Daruma1Ato, E05ComCnpjEDatas) {
  // An element is ten characters, a ddmmyy date and a time. The line puts the date first and
  // widens it, 150325 becoming 20250315, and the ten characters go last. The request's last two
  // digits are the element number, and the list stops at the first blank element.
  ecf.tables["01901"] = "ABCDEFGHIJ150325123456";
  ecf.tables["01902"] = "KLMNOPQRST160325654321";
  ASSERT_EQ(gera("E05"), 0);
  EXPECT_EQ(arquivo(), prefixo("E05") + "12345678000190" "20250315" "123456" "ABCDEFGHIJ\n" + prefixo("E05") +
                           "12345678000190" "20250316" "654321" "KLMNOPQRST\n");
  // A first element already blank: an empty file.
  ecf.tables.clear();
  // The file must also open, since the text reads as empty when there is no file at all.
  ASSERT_EQ(gera("E05"), 0);
  EXPECT_TRUE(std::ifstream("REG.TXT").good());
  EXPECT_EQ(arquivo(), "");
}

TEST_F(Daruma1Ato, E06E07E08) {
  // The first six characters hold a number set to the right; its blanks are dropped and it is
  // written to the left in four, so "    42" gives "42  ".
  ecf.tables["01801"] = "    42150325654321";
  // The six version digits are split in pairs, 010203 becoming 01.02.03 with two blanks to fill
  // ten.
  ecf.tables["01701"] = "010203150325";
  ecf.tables["02001"] = "USUARIO PRIMEIRO    ";
  ASSERT_EQ(gera("E06"), 0);
  EXPECT_EQ(arquivo(), prefixo("E06") + "12345678000190" "20250315" "654321" "42  \n");
  ASSERT_EQ(gera("E07"), 0);
  EXPECT_EQ(arquivo(), prefixo("E07") + "01.02.03  " "20250315\n");
  ASSERT_EQ(gera("E08"), 0);
  EXPECT_EQ(arquivo(), prefixo("E08") + "12345678000190" "USUARIO PRIMEIRO    \n");
}

TEST_F(Daruma1Ato, E10E11) {
  ecf.registers["001"] = "000000000001234567";
  ecf.registers["066"] = "15032025093012";
  ASSERT_EQ(gera("E10"), 0);
  EXPECT_EQ(arquivo(), prefixo("E10") + "000053" + std::string(8, ' ') + "000000000000" "12345678000190\n");
  ASSERT_EQ(gera("E11"), 0);
  // The 000043 is the reduction count of register 020 plus one, in six digits. The counters of 021
  // come out in the register's order, not the printer's: the eleventh, 000054, goes before the
  // eighth, 000051.
  EXPECT_EQ(arquivo(), prefixo("E11") + "000043" "000" "003" "000123" "000046" "000048" "000050" "000054" "000051" "00" "0000"
                           "000053" "000000000001234567" "20250315" "093012\n");
}

TEST_F(Daruma1Ato, E17E18) {
  ecf.registers["008"] = "0000000001500";
  // Names take 15 characters each and a 0xFF where a name would start ends the table. The first
  // total comes from 008 and the later ones, 13 digits each, from 009, so the 200 has no name and
  // makes no line.
  ecf.registers["127"] = std::string("SANGRIA        SUPRIMENTO     ") + "\xFF" + std::string(14, ' ');
  ecf.registers["009"] = "0000000000100" "0000000000200";
  ASSERT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), prefixo("E17") + "03" "000043" "Sangria        " "0000000001500\n" + prefixo("E17") + "03" "000043"
                           "SUPRIMENTO     " "0000000000100\n");
  // With the mark right after the first name, 009 still holds totals but only the 008 line is
  // written.
  ecf.registers["127"] = std::string("SANGRIA        ") + "\xFF" + std::string(14, ' ');
  ASSERT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), prefixo("E17") + "03" "000043" "Sangria        " "0000000001500\n");
  ecf.registers["126"] = std::string("DINHEIRO       CARTAO         ") + "\xFF";
  ecf.registers["006"] = "0000000005000" "0000000007000";
  // The change total has no name in table 126; it is written as TROCO after the last payment form.
  ecf.registers["007"] = "0000000000050";
  ASSERT_EQ(gera("E18"), 0);
  EXPECT_EQ(arquivo(), prefixo("E18") + "03000043" "DINHEIRO       " "0000000005000\n" + prefixo("E18") +
                           "03000043" "CARTAO         " "0000000007000\n" + prefixo("E18") + "03000043" "TROCO          "
                           "0000000000050\n");
}

// A counter, total, date or time of the printer that is not all digits
// fails the register (15), never copied into it as it came.
TEST_F(Daruma1Ato, NumeroQueNaoEDigitos) {
  ecf.registers["001"] = "00000000000123456x";
  ecf.registers["066"] = "15032025093012";
  EXPECT_EQ(gera("E11"), 15);
  EXPECT_EQ(arquivo(), "");
  // The total is made good again before the time is broken, so each failure has a single cause.
  ecf.registers["001"] = "000000000001234567";
  ecf.registers["066"] = "15032025 93012";
  EXPECT_EQ(gera("E11"), 15);
  ecf.registers["008"] = "00000000015O0";
  EXPECT_EQ(gera("E17"), 15);
  EXPECT_EQ(arquivo(), "");
  ecf.tables["01701"] = "0102031503x5";
  EXPECT_EQ(gera("E07"), 15);
  EXPECT_EQ(arquivo(), "");
  // The counters are kept with the context once read, so it is closed here for 021 to be asked
  // again. Position 56 falls inside the tenth counter, the one E10 prints.
  ECFIF_atocotepe_termina(&ctx);
  ecf.registers["021"][56] = 'A';
  EXPECT_EQ(gera("E10"), 15);
  EXPECT_EQ(arquivo(), "");
}

// The reduction after 9999 is 1; the identification is read once per area.
TEST_F(Daruma1Ato, ReducaoSeguinteEAreaLidaUmaVez) {
  // After the first three digits come the four of the reduction count, here 9999.
  ecf.registers["020"] = "00399990003";
  ecf.registers["008"] = "0000000001500";
  ecf.registers["127"] = "SANGRIA        \xFF";
  ASSERT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), prefixo("E17") + "03" "000001" "Sangria        " "0000000001500\n");
  ASSERT_EQ(gera("E17"), 0);
  size_t n078 = 0;
  for (const auto& r : ecf.registers_read()) n078 += r == "078" ? 1 : 0;
  EXPECT_EQ(n078, 1u);
}

// A read that fails in the middle of a register leaves the caller's file as
// it was: the lines before it were never the register.
TEST_F(Daruma1Ato, LeituraQueFalhaDeixaOArquivoComoEstava) {
  yvtest::write_file("REG.TXT", "velho");
  ecf.tables["01901"] = "ABCDEFGHIJ150325123456";
  // Only the second element is answered with a wrong check byte; nullopt leaves the other requests
  // to the simulated printer. The first element is therefore already read when the register fails.
  ecf.script = [](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.args != "01902") return std::nullopt;
    Resposta a = Impressora::with("R019x");
    a.bad_bcc = true;
    return a;
  };
  EXPECT_EQ(gera("E05"), 15);
  EXPECT_EQ(arquivo(), "velho");
  // A file that takes no line.
  ecf.script = nullptr;
  EXPECT_EQ(ECFIF_atocotepe_gera(&ctx, const_cast<char*>("E10"), const_cast<char*>("sem/REG.TXT"), 0), 15);
}

}  // namespace
