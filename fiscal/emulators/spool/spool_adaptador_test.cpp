// The spool-file adapter over real numbered files of the working directory: lines, feeds and text blocks in the spool, the paper and drawer flags, the authentication text and its handshake with a printing program played between the waits on the virtual clock.
#include "spool_adaptador.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "emul_espera.hpp"
#include "motor_estado.h"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

std::string nome(int n) {
  char c[64];
  EXPECT_EQ(motor_arq_nome(c, sizeof c, "", n), 0);
  return c;
}
std::string le(int n) { return yvtest::read_file(nome(n)); }
bool existe(int n) { return motor_arq_existe("", n) == 1; }

// The outside printing program: once the job is submitted (file 13) it
// answers after some turns with file 14 or 15 and makes file 12 again.
struct Programa {
  int resposta = spool::kImpressa;  // 0: never answers
  int turnos = 0;
  int passos = 0;
};
Programa g_programa;

void passo_programa() {
  if (g_programa.resposta == 0 || !existe(spool::kEnviada) || ++g_programa.passos < g_programa.turnos) return;
  (void)motor_arq_apaga("", spool::kEnviada);
  (void)motor_arq_cria_sinalizador("", g_programa.resposta);
  (void)motor_arq_cria_sinalizador("", spool::kPronta);
}

class Spool : public ::testing::Test {
 protected:
  yvrig::Clock relogio;
  spool::adaptador a;

  void SetUp() override {
    g_programa = {};
    emul::passo_espera = passo_programa;
  }
  void TearDown() override { emul::passo_espera = nullptr; }
};

TEST_F(Spool, FixedAnswers) {
  EXPECT_EQ(a.colunas(), 56);
  EXPECT_EQ(a.modelo(), 91);
  EXPECT_EQ(a.capacidades(), 3);
  EXPECT_EQ(a.linhas_avanco(), 8);
  EXPECT_EQ(a.tem_guilhotina(), 0);
  EXPECT_EQ(a.tem_cmc7(), 0);
  EXPECT_EQ(a.numero_info(), 22);
  EXPECT_EQ(a.logotipo(), 0);
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(1, &largura, &linhas), 0);
  EXPECT_EQ(largura, 79);
  EXPECT_EQ(linhas, 13);
  EXPECT_EQ(a.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(a.imprime_xml(9900, ""), 2);
  EXPECT_EQ(a.imprime_xml(9930, "ZA"), 1);
  EXPECT_FALSE(existe(spool::kSpool));
}

TEST_F(Spool, LinesAndFeeds) {
  EXPECT_EQ(a.imprime_linha("ABC\n", 0), 0);
  EXPECT_EQ(a.imprime_linha("AB\n", 1), 0);
  EXPECT_EQ(a.imprime_linha("\n", 0), 0);
  EXPECT_EQ(a.imprime_linha(std::string(200, 'x').c_str(), 0), 0);
  EXPECT_EQ(le(spool::kSpool), "ABC\r\n A B\r\n\n" + std::string(56, 'x') + "\r\n");
  (void)motor_arq_apaga("", spool::kSpool);
  a.avanca_papel(0);
  EXPECT_EQ(le(spool::kSpool), " \r\n \r\n \r\n \r\n \r\n \r\n");
  (void)motor_arq_apaga("", spool::kSpool);
  a.avanca_papel(3);
  EXPECT_EQ(le(spool::kSpool), " \r\n \r\n \r\n");
}

// A spool file that cannot take the line (here a folder in its place):
// the line is not printed and says so; a feed is the command's failure.
TEST_F(Spool, LineTheSpoolDoesNotTakeAnswers22) {
  ASSERT_EQ(::mkdir(nome(spool::kSpool).c_str(), 0755), 0);
  EXPECT_EQ(a.imprime_linha("ABC", 0), MOTOR_PORTA_FALHOU);
  motor_porta_inicia_comando();
  a.avanca_papel(2);
  EXPECT_EQ(motor_porta_falha(), MOTOR_PORTA_FALHOU);
  motor_instala_porta(nullptr);
}

// A line the disk takes only part of (the file size limit falls inside
// it) is not printed: the spool is cut back to the lines before, byte for
// byte, and the next line that fits follows them whole.
TEST_F(Spool, ALineTheDiskTakesOnlyPartOfLeavesTheSpoolAsItWas) {
  EXPECT_EQ(a.imprime_linha("ANTES", 0), 0);
  {
    yvtest::FileSizeLimit disco(le(spool::kSpool).size() + 4);
    EXPECT_EQ(a.imprime_linha("LINHA LONGA DEMAIS", 0), MOTOR_PORTA_FALHOU);
  }
  EXPECT_EQ(le(spool::kSpool), "ANTES\r\n");
  EXPECT_EQ(a.imprime_linha("DEPOIS", 0), 0);
  EXPECT_EQ(le(spool::kSpool), "ANTES\r\nDEPOIS\r\n");
}

TEST_F(Spool, PaperAndDrawerFlags) {
  EXPECT_EQ(a.estado_papel(), 1);
  EXPECT_EQ(a.estado(), 1);
  EXPECT_EQ(a.sensores(), 0x7E);
  (void)motor_arq_cria_sinalizador("", spool::kPapel);
  EXPECT_EQ(a.estado_papel(), 0);
  EXPECT_EQ(a.sensores(), 0x7C);
  a.abre_gaveta();
  EXPECT_EQ(le(spool::kGaveta), "\n");
  EXPECT_EQ(a.sensores(), 0x7D);
  a.abre_gaveta();
  EXPECT_EQ(le(spool::kGaveta), "\n");
}

TEST_F(Spool, AuthenticationText) {
  EXPECT_EQ(spool::adaptador::converte_autenticacao("\xEC" "AB\xED" "C"), " A BC");
  EXPECT_EQ(spool::adaptador::converte_autenticacao("\xEE" "x\xEFy\nz"), " xy\r\nz");
  EXPECT_EQ(spool::adaptador::converte_autenticacao(nullptr), "");
  // The POS's control bytes are blanks: the printing program would send
  // them to the printer as commands.
  EXPECT_EQ(spool::adaptador::converte_autenticacao("AUT\x1Bp\x01\r" "X\x7F"), "AUT p  X ");
  // No printer ready: the text is written at once.
  EXPECT_EQ(a.autentica("L1\nL2"), 0);
  EXPECT_EQ(le(spool::kAutenticacao), "L1\r\nL2");
  EXPECT_EQ(relogio.elapsed_us(), 0);
  EXPECT_FALSE(existe(spool::kEnviada));
}

TEST_F(Spool, AuthenticationHandshake) {
  struct Caso {
    int resposta;
    int turnos;
    int esperado;
    int64_t espera_ms;
  };
  // Each wait of 2 s turns the program 200 times (10 ms steps).
  const Caso casos[] = {{spool::kImpressa, 300, 0, 4000},
                        {spool::kFalhou, 1, 1, 2000},
                        {0, 0, 0, 24000}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    g_programa = {c.resposta, c.turnos, 0};
    (void)motor_arq_cria_sinalizador("", spool::kPronta);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.autentica("AUT"), c.esperado);
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, c.espera_ms);
    EXPECT_EQ(le(spool::kAutenticacao), "AUT");
    EXPECT_FALSE(existe(spool::kImpressa));
    EXPECT_FALSE(existe(spool::kFalhou));
    (void)motor_arq_apaga("", spool::kEnviada);
    (void)motor_arq_apaga("", spool::kPronta);
  }
}

TEST_F(Spool, TextBlocks) {
  EXPECT_EQ(a.codigo_barras(3, "ABC123"), 1);
  EXPECT_EQ(le(spool::kSpool), "\n---- C\xF3" "digo de barras[03] --------------\r\nABC123\r\n"
                               "----------------------------------------\r\n\n");
  (void)motor_arq_apaga("", spool::kSpool);
  const std::string d(70, 'q');
  EXPECT_EQ(a.qrcode(d.c_str()), 1);
  EXPECT_EQ(le(spool::kSpool), "\n---- QR Code ---------------------------\r\n" + std::string(56, 'q') + "\r\n" +
                                   std::string(14, 'q') + "\r\n----------------------------------------\r\n\n");
  (void)motor_arq_apaga("", spool::kSpool);
  EXPECT_EQ(a.qrcode_texto(nullptr, "T"), 0);
  EXPECT_FALSE(existe(spool::kSpool));
  EXPECT_EQ(a.qrcode_texto("DADOS", "L1\nL2"), 1);
  EXPECT_EQ(le(spool::kSpool), "\n---- QR Code com texto------------------\r\nDADOS\r\n"
                               "---- Texto -----------------------------\r\nL1\r\nL2\r\n"
                               "----------------------------------------\r\n\n");
}

}  // namespace
