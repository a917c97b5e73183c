/*
 * Checks the print layer through its public functions with a capturing port in place of a printer,
 * comparing exact text, width and double-width flag of each line. The fixture clears the working
 * memory, the context, the roles and the header path and fixes the clock before each test, because
 * all of these are global and would carry over. Most tests fill fields of the working memory, call
 * one function and read the lines the port collected. The expected blanks follow from the port's
 * default of 56 columns unless a test sets another width. The last tests cover what the bare port
 * class answers and the replacement of a role.
 */
#include "motor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakeclock.hpp"
#include "motor_estado.h"
#include "motor_papeis.h"
#include "motor_porta_captura.hpp"
#include "motor_relogio.h"
#include "yvtest.hpp"

namespace {

using Linhas = std::vector<std::string>;

// Blanks are built by count so that an expected margin can be read as a number.
std::string brancos(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Pads a text to the width the line output gives it.
std::string largura(const std::string& s, int w) { return s + brancos(w - static_cast<int>(s.size())); }

// Clears the 44 bytes first, so a shorter text is followed by zeros and nothing of an earlier one
// remains. The text must not exceed 44 characters.
void texto44(char* campo, const char* s) {
  std::memset(campo, 0, 44);
  std::memcpy(campo, s, std::strlen(s));
}

// The port is declared before the object that installs it, so it is built first and destroyed
// last.
class MotorImpressao : public ::testing::Test {
 protected:
  motor_porta_captura porta;
  motor_porta_instalada instalada{&porta};

  void SetUp() override {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_papel = motor_papeis_base;
    // The path lives in a file-level variable that the resets above do not reach, so it has to be
    // cleared by its own function.
    motor_define_arquivo_cabecalho(nullptr);
    // Fixed at 15/12/2026 10:05:00, the date and time the expected lines below contain.
    yvtest::fakeclock_set(15, 12, 2026, 10, 5, 0);
  }
  void TearDown() override { yvtest::fakeclock_clear(); }
};

}  // namespace

TEST_F(MotorImpressao, LineWidthAndDoubleWidth) {
  EXPECT_EQ(motor_colunas(), 56);
  EXPECT_EQ(motor_imprime_linha("abc", 1), 0);
  motor_imprime_linha("!abc", 1);
  // Without permission for double width the "!" is ordinary text and takes a column.
  motor_imprime_linha("!abc", 0);
  // Longer than the line on purpose: 80 characters come out as 56, not as a second line.
  motor_imprime_linha(std::string(80, 'x').c_str(), 0);
  ASSERT_EQ(porta.linhas.size(), 4u);
  EXPECT_EQ(porta.linhas[0].texto, largura("abc", 56));
  EXPECT_FALSE(porta.linhas[0].dupla);
  EXPECT_EQ(porta.linhas[1].texto, largura("abc", 28));
  EXPECT_TRUE(porta.linhas[1].dupla);
  EXPECT_EQ(porta.linhas[2].texto, largura("!abc", 56));
  EXPECT_EQ(porta.linhas[3].texto, std::string(56, 'x'));
  // A wider port does not widen the layout beyond the cap of 58.
  porta.num_colunas = 80;
  EXPECT_EQ(motor_colunas(), 58);
}

// A busy port gets the same line again, up to the bound, then it is given up.
TEST_F(MotorImpressao, BusyPortRetriesWithBound) {
  // Busy twice, then free: three attempts with a pause after each of the two failed ones.
  porta.ocupada_por = 2;
  EXPECT_EQ(motor_imprime_linha("x", 0), 0);
  EXPECT_EQ(porta.tentativas, 3);
  EXPECT_EQ(porta.pausas, 2);
  EXPECT_EQ(porta.linhas.size(), 1u);
  porta.tentativas = porta.pausas = 0;
  // Far more busy answers than the bound allows, so the line is given up. No pause follows the
  // last attempt, hence one pause fewer than attempts, and the line count stays at the 1 from
  // before.
  porta.ocupada_por = 1000000;
  EXPECT_EQ(motor_imprime_linha("y", 0), MOTOR_PORTA_OCUPADA);
  EXPECT_EQ(porta.tentativas, MOTOR_PORTA_TENTATIVAS);
  EXPECT_EQ(porta.pausas, MOTOR_PORTA_TENTATIVAS - 1);
  EXPECT_EQ(porta.linhas.size(), 1u);
}

// A refused line, or one given up busy, ends the command's printing: no
// later line reaches the port until the next command starts.
TEST_F(MotorImpressao, RefusedLineEndsTheCommandsPrinting) {
  struct Caso {
    int ocupada_por, recusa_com, falha;
  };
  // A positive refusal, a negative one and a port that stays busy; each code must come back
  // unchanged.
  for (const Caso c : {Caso{0, 41, 41}, Caso{0, -7, -7}, Caso{1000000, 0, MOTOR_PORTA_OCUPADA}}) {
    SCOPED_TRACE(c.falha);
    // Clears the failure left by the previous case, which would otherwise stop this one's first
    // line.
    motor_porta_inicia_comando();
    porta.linhas.clear();
    porta.ocupada_por = c.ocupada_por;
    porta.recusa_com = c.recusa_com;
    EXPECT_EQ(motor_imprime_linha("a", 0), c.falha);
    EXPECT_EQ(motor_porta_falha(), c.falha);
    // The port would accept lines again from here, so the unchanged answer and the zero attempts
    // show that the failure is remembered by the engine and not asked of the port again.
    porta.ocupada_por = porta.recusa_com = 0;
    porta.tentativas = 0;
    EXPECT_EQ(motor_imprime_linha("b", 0), c.falha);
    // A title ends in the same line output, so it is held back too.
    motor_imprime_titulo("T");
    EXPECT_EQ(porta.tentativas, 0);
    EXPECT_TRUE(porta.linhas.empty());
    motor_porta_inicia_comando();
    EXPECT_EQ(motor_imprime_linha("c", 0), 0);
    EXPECT_EQ(porta.textos(), std::vector<std::string>{largura("c", 56)});
  }
}

TEST_F(MotorImpressao, CountedLinesRunInBlocksOfTen) {
  // The tenth line leaves the counter at 10; it goes back to 1 only when the eleventh is printed.
  for (int i = 0; i < 10; ++i) motor_imprime_linha_contada("a", 0);
  EXPECT_EQ(motor_mt.contador_linhas, 10);
  motor_imprime_linha_contada("a", 0);
  EXPECT_EQ(motor_mt.contador_linhas, 1);
  // A report line sets the counter to zero, so the next counted line opens a new block.
  motor_imprime_linha_relatorio("r");
  EXPECT_EQ(motor_mt.contador_linhas, 0);
  motor_mt.estado = 4;
  // In state 4 the line is counted and the "!" stays text. In state 3 the same function prints a
  // report line, which resets the counter.
  motor_imprime_linha_documento("!d");
  EXPECT_EQ(motor_mt.contador_linhas, 1);
  EXPECT_FALSE(porta.linhas.back().dupla);
  motor_mt.estado = 3;
  motor_imprime_linha_documento("d");
  EXPECT_EQ(motor_mt.contador_linhas, 0);
}

TEST_F(MotorImpressao, DateAndCooLineAt56Columns) {
  // BCD bytes 00 01 print as "0001", and the COO bytes 00 01 23 as "000123".
  motor_mt.numero_ecf[0] = 0x00;
  motor_mt.numero_ecf[1] = 0x01;
  motor_mt.coo[2] = 0x23;
  motor_mt.coo[1] = 0x01;
  motor_imprime_linha_coo();
  ASSERT_EQ(porta.linhas.size(), 1u);
  const std::string l = porta.linhas[0].texto;
  EXPECT_EQ(l.size(), 56u);
  // The blank after the time is the place of the summer mark. 17 + 9 + 10 + 10 + 10 characters
  // fill the 56 columns exactly.
  EXPECT_EQ(l, "15/12/2026 10:05 " + brancos(9) + "Caixa:0001" + brancos(10) + "COO:000123");
  EXPECT_EQ(motor_mt.relogio.dia, 0x15);  // the clock was read into the working memory
}

TEST_F(MotorImpressao, DateAndCooLineFollowsTheWidth) {
  struct Case { int w; int antes_caixa; int antes_coo; };
  // One width for each layout of the template choice. 40, 42, 48 and 50 are filled exactly; at 46
  // one blank is left over, and at 58 two.
  const Case cases[] = {{40, 2, 1}, {42, 2, 3}, {46, 4, 4}, {48, 6, 5}, {50, 6, 7}, {58, 9, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    porta.linhas.clear();
    porta.num_colunas = c.w;
    motor_imprime_linha_coo();
    ASSERT_EQ(porta.linhas.size(), 1u);
    std::string esperado = "15/12/2026 10:05 " + brancos(c.antes_caixa) + "Caixa:0000" + brancos(c.antes_coo) + "COO:000000";
    EXPECT_EQ(porta.linhas[0].texto, largura(esperado, c.w).substr(0, static_cast<size_t>(c.w)));
  }
}

TEST_F(MotorImpressao, SummerMarkInTheClockField) {
  // Entering summer time moves the engine's clock one hour on, from 10:05 to 11:05, and the mark
  // becomes "V".
  motor_entra_horario_verao();
  motor_imprime_linha_coo();
  EXPECT_EQ(porta.linhas[0].texto.substr(0, 17), "15/12/2026 11:05V");
  motor_sai_horario_verao();
}

TEST_F(MotorImpressao, TitleIsCentredDoubleWidth) {
  motor_imprime_titulo("CUPOM");
  ASSERT_EQ(porta.linhas.size(), 1u);
  EXPECT_TRUE(porta.linhas[0].dupla);
  // 28 double-width columns less 5 letters leave 23 blanks; the odd one goes to the right.
  EXPECT_EQ(porta.linhas[0].texto, brancos(11) + "CUPOM" + brancos(12));
  porta.linhas.clear();
  motor_imprime_cabecalho_titulo_arg("CUPOM", "RELATORIO");
  ASSERT_EQ(porta.linhas.size(), 2u);
  EXPECT_EQ(porta.linhas[1].texto, brancos(9) + "RELATORIO" + brancos(10));
  porta.linhas.clear();
  motor_imprime_cabecalho_titulo_arg("CUPOM", "");
  EXPECT_EQ(porta.linhas[1].texto, brancos(11) + "CUPOM" + brancos(12));
}

TEST_F(MotorImpressao, TemplateFields) {
  unsigned char valor[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
  // All 16 digits are used, so VALOR13 must lose its top four: 1234 is dropped and 5678901234,56
  // is printed.
  unsigned char longo[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56};
  unsigned char zero[8] = {};
  unsigned char conta[2] = {0x00, 0x42};
  // Two-digit years on both sides of the century: 26 and 40 become 2026 and 2040, 95 becomes 1995.
  unsigned char d26[3] = {0x01, 0x02, 0x26}, d95[3] = {0x01, 0x02, 0x95}, d40[3] = {0x31, 0x12, 0x40};
  // The tab must come out as a blank, and the field stops after five characters.
  const char texto[] = "AB\tCDEFG";
  // The entry 0x43 is an amount of three bytes, two integer and one decimal, with leading zeros
  // kept. The list runs on over the four lines of the template.
  const motor_campo_modelo campos[] = {
      {MOTOR_CAMPO_VALOR17, valor}, {MOTOR_CAMPO_VALOR13, longo}, {MOTOR_CAMPO_VALOR17, zero},
      {MOTOR_CAMPO_BCD2_SEM_ZEROS, conta}, {MOTOR_CAMPO_BCD2, conta}, {0x43, valor},
      {MOTOR_CAMPO_DATA, d26}, {MOTOR_CAMPO_DATA, d95}, {MOTOR_CAMPO_DATA, d40},
      {MOTOR_CAMPO_TEXTO5, texto}, {MOTOR_CAMPO_FIM, nullptr},
  };
  // The last "@" meets the end mark, and the text after the last carriage return is discarded.
  motor_imprime_modelo(campos, "@|@|@\r@|@|@\r@|@|@\r@\rnot printed @");
  EXPECT_EQ(porta.textos(), (Linhas{
      largura("          1234,56|5678901234,56|             0,00", 56),
      largura("  42|0042|1234,56", 56),
      largura("01/02/2026|01/02/1995|31/12/2040", 56),
      largura("AB CD", 56),
  }));
}

TEST_F(MotorImpressao, TemplateWithoutFieldsAndDoubleLines) {
  // Template lines are report lines, so a leading "!" gives double width there as well.
  motor_imprime_texto_modelo("!GRANDE\rnormal\r");
  ASSERT_EQ(porta.linhas.size(), 2u);
  EXPECT_TRUE(porta.linhas[0].dupla);
  EXPECT_EQ(porta.linhas[0].texto, largura("GRANDE", 28));
  EXPECT_EQ(porta.linhas[1].texto, largura("normal", 56));
}

TEST_F(MotorImpressao, SeparatorAndDashLines) {
  motor_imprime_separador();
  motor_imprime_traco_total();
  // 50 blanks, and the dashes end at column 53, which leaves three.
  motor_imprime_traco_valor(50);
  EXPECT_EQ(porta.textos(), (Linhas{
      std::string(56, '-'),
      brancos(39) + std::string(14, '-') + brancos(3),
      brancos(50) + "---" + brancos(3),
  }));
}

TEST_F(MotorImpressao, IdentificationLineAndFooter) {
  // The stored names are padded to 20 characters and the template takes the first 7 and 5 of them.
  std::memcpy(motor_mt.marca, "YELVANE TECNOLOGIA  ", 20);
  std::memcpy(motor_mt.modelo, "VIRTUAL             ", 20);
  const unsigned char fab[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(motor_mt.resumo_mf, fab, 4);
  // Set beforehand so that the footer's reset can be seen.
  motor_mt.cabecalho_impresso = 1;
  motor_imprime_rodape();
  ASSERT_EQ(porta.linhas.size(), 2u);
  EXPECT_EQ(porta.linhas[1].texto, largura("YELVANE  VIRTU  Fabr:12345678", 56));
  EXPECT_EQ(motor_mt.cabecalho_impresso, 0);
  porta.linhas.clear();
  // With a model name in the context, brand, model and number of the working memory are no longer
  // printed.
  motor_ctx.tem_nome_modelo = true;
  std::strcpy(motor_ctx.nome_modelo, "SUREMARK");
  motor_imprime_linha_identificacao();
  EXPECT_EQ(porta.linhas[0].texto, largura("Yelvane  IYRCB  SUREMARK", 56));
}

TEST_F(MotorImpressao, HeaderFromWorkingMemory) {
  texto44(motor_mt.cabecalho[0], "LOJA EXEMPLO");
  texto44(motor_mt.cabecalho[1], "!GRANDE");
  texto44(motor_mt.contribuinte[0], "CNPJ 00.000.000/0001-00");
  EXPECT_EQ(motor_imprime_cabecalho(), 3);
  EXPECT_EQ(motor_mt.cabecalho_impresso, 1);
  ASSERT_EQ(porta.linhas.size(), 3u);
  // The margin is that of the 44-column block, so the short name starts at the same column as the
  // longer taxpayer line.
  EXPECT_EQ(porta.linhas[0].texto, largura(brancos(6) + "LOJA EXEMPLO", 56));
  EXPECT_TRUE(porta.linhas[1].dupla);
  // (28 - 22) / 2 = 3 double-width blanks, with the "!" gone.
  EXPECT_EQ(porta.linhas[1].texto, largura(brancos(3) + "GRANDE", 28));
  EXPECT_EQ(porta.linhas[2].texto, largura(brancos(6) + "CNPJ 00.000.000/0001-00", 56));
}

TEST_F(MotorImpressao, HeaderRequestPrintsOncePerDocument) {
  texto44(motor_mt.cabecalho[0], "LOJA");
  motor_pede_cabecalho();
  // The second request finds the header already printed and adds nothing, until the footer clears
  // the flag.
  motor_pede_cabecalho();
  EXPECT_EQ(porta.linhas.size(), 1u);
  EXPECT_EQ(motor_mt.cabecalho_pedido, 1);
  motor_imprime_rodape();
  porta.linhas.clear();
  motor_pede_cabecalho();
  EXPECT_EQ(porta.linhas.size(), 1u);
}

TEST_F(MotorImpressao, HeaderFileOfTwelveLinesAnswersNine) {
  std::string f;
  // Lines end in a carriage return and a newline; the former must not reach the paper.
  for (int i = 1; i <= 12; ++i) f += "_Linha " + std::to_string(i) + "\r\n";
  yvtest::write_file("cab.txt", f);
  ASSERT_EQ(motor_define_arquivo_cabecalho("cab.txt"), 0);
  EXPECT_EQ(motor_imprime_cabecalho(), 9);
  ASSERT_EQ(porta.linhas.size(), 12u);
  EXPECT_EQ(porta.linhas[11].texto, largura("Linha 12", 56));
  // The flag stays 0 because only the header of the working memory sets it.
  EXPECT_EQ(motor_mt.cabecalho_impresso, 0);
}

TEST_F(MotorImpressao, HeaderFileLineKinds) {
  // One line of each kind. 40 characters in double width are cut to 28, 100 in single width to 56,
  // the "#" line and the unmarked one are skipped, and the last has no newline at its end.
  yvtest::write_file("cab.txt", "!" + std::string(40, 'D') + "\n# comment\n_" + std::string(100, 'n') + "\nplain\n_!x");
  motor_define_arquivo_cabecalho("cab.txt");
  EXPECT_EQ(motor_imprime_cabecalho(), 3);
  ASSERT_EQ(porta.linhas.size(), 3u);
  EXPECT_TRUE(porta.linhas[0].dupla);
  EXPECT_EQ(porta.linhas[0].texto, std::string(28, 'D'));
  EXPECT_EQ(porta.linhas[1].texto, std::string(56, 'n'));
  EXPECT_FALSE(porta.linhas[2].dupla);
  EXPECT_EQ(porta.linhas[2].texto, largura("!x", 56));
}

TEST_F(MotorImpressao, HeaderFileWithoutPrintableLinesFallsBack) {
  texto44(motor_mt.cabecalho[0], "LOJA");
  yvtest::write_file("cab.txt", "# one\n# two\n");
  motor_define_arquivo_cabecalho("cab.txt");
  // Comment lines count as nothing printed, so the working memory supplies the header. A file that
  // cannot be opened has the same effect below.
  EXPECT_EQ(motor_imprime_cabecalho(), 1);
  EXPECT_EQ(porta.linhas[0].texto, largura(brancos(6) + "LOJA", 56));
  porta.linhas.clear();
  motor_define_arquivo_cabecalho("missing.txt");
  EXPECT_EQ(motor_imprime_cabecalho(), 1);
  // 300 characters are one more than the longest path kept.
  EXPECT_EQ(motor_define_arquivo_cabecalho(std::string(300, 'p').c_str()), 1);
}

TEST_F(MotorImpressao, HeaderCommandReplies) {
  // The first and the last of the five lines: the three empty ones between them are neither
  // printed nor counted.
  texto44(motor_mt.cabecalho[0], "A");
  texto44(motor_mt.cabecalho[4], "B");
  EXPECT_EQ(motor_cmd_cabecalho(), 0);
  ASSERT_EQ(motor_ctx.tam_resposta, 1);
  EXPECT_EQ(motor_ctx.resposta[0], '2');
}

TEST_F(MotorImpressao, NullPrinterTextBlocks) {
  EXPECT_EQ(motor_impressora_codigo_barras(102, "789123"), 1);
  // The literal is split after \xF3 because the "d" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_EQ(porta.textos(), (Linhas{
      brancos(56),
      largura("---- C\xF3" "digo de barras[02] --------------", 56),
      largura("789123", 56),
      largura(std::string(40, '-'), 56),
      brancos(56),
  }));
  porta.linhas.clear();
  // On a narrow port the content is wrapped into pieces of 20 characters, while the heading and
  // the closing dashes are cut.
  porta.num_colunas = 20;
  EXPECT_EQ(motor_impressora_qrcode("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 1);
  EXPECT_EQ(porta.textos(), (Linhas{
      brancos(20),
      std::string("---- QR Code ---------------------------").substr(0, 20),
      "ABCDEFGHIJKLMNOPQRST",
      largura("UVWXYZ", 20),
      std::string(20, '-'),
      brancos(20),
  }));
}

TEST_F(MotorImpressao, NullPrinterAnswers) {
  // The base class itself, without overrides, so these are its default answers.
  motor_porta nula;
  motor_instala_porta(&nula);
  EXPECT_EQ(motor_impressora_colunas(), 56);
  EXPECT_EQ(motor_impressora_modelo(), 47);
  EXPECT_EQ(motor_impressora_trata_argumento("ANYTHING=1"), 1);
  EXPECT_EQ(motor_impressora_imprime_xml(9900, "<x/>"), 1);
  EXPECT_EQ(motor_impressora_imprime_xml(9900, ""), 2);
  EXPECT_EQ(motor_impressora_pega_numero_info(), 22);
  // Starts non-empty so that the empty string afterwards proves the call wrote to it.
  char info[8] = "x";
  motor_impressora_pega_texto_info(info, sizeof info);
  EXPECT_STREQ(info, "");
  EXPECT_EQ(nula.sensores(), 0x7C);
  EXPECT_EQ(nula.capacidades(), 3);
  EXPECT_EQ(nula.linhas_avanco(), 6);
  int w = 0, l = 0;
  EXPECT_EQ(nula.prepara_slip(1, &w, &l), 0);
  EXPECT_EQ(w, 79);
  EXPECT_EQ(l, 13);
  nula.prepara_slip(0, &w, &l);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(motor_imprime_linha("nothing", 0), 0);
  // The local port ends with this test, so the fixture's port must be back in place before that.
  motor_instala_porta(&porta);
}

// A variant replaces a role and still reaches the base body.
TEST_F(MotorImpressao, RoleReplacementExtendsTheBase) {
  // A static is reachable from the lambda without a capture. It is reset below because it outlives
  // a run of the test.
  static int chamadas = 0;
  chamadas = 0;
  motor_papel.imprime_cabecalho_titulo = [](const char* titulo) {
    ++chamadas;
    motor_imprime_titulo(titulo);  // this variant leaves the date line out
  };
  // The base version with an argument looks up the replaced role, so the count goes up although
  // only the plain title was replaced. The null argument selects the title.
  motor_imprime_cabecalho_titulo_arg("CUPOM", nullptr);
  EXPECT_EQ(chamadas, 1);
  // Only the title: the replacement prints no date line.
  ASSERT_EQ(porta.linhas.size(), 1u);
  EXPECT_TRUE(porta.linhas[0].dupla);
  motor_papel = motor_papeis_base;
}
