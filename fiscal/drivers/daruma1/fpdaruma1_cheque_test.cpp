// Cheques, the back of a cheque and the CMC-7 line against the simulated
// printer: the field commands, the wait while the cheque stays in the
// station, a failed print and the models without the station.
#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

class Daruma1Cheque : public Daruma1 {
 protected:
  // An FS2100T whose configuration was read; the requests so far forgotten.
  void fs2100t() {
    ecf.registers["081"] = "FS2100T             ";
    ASSERT_EQ(ECFIF_pega_configuracao(), 0);
    ecf.requests.clear();
  }
};

TEST_F(Daruma1Cheque, CamposDoCheque) {
  fs2100t();
  capta_avisos();
  // Two status answers with the cheque still in the station, then free.
  ecf.statuses = {"0000000100", "0000000300", "0000000000"};
  const double antes = segundos();
  ASSERT_EQ(ECFCHQ_imprime_cheque("FULANO", "SAO PAULO", "150325", "1", "000012345", nullptr, "VERSO", "X"), 0);
  EXPECT_EQ(pedidos(), (std::vector<std::string>{
                           "98,0,001",
                           "99,0,SAO PAULO" + std::string(16, ' ') + "\xFF",
                           "100,0,15032025",
                           "102,0,FULANO" + std::string(59, ' ') + "\xFF",
                           "86,0,000000012345",
                           "116,0,VERSO" + std::string(35, ' ') + "\xFF",
                           "6,0,", "6,0,", "6,0,",
                       }));
  EXPECT_EQ(retornado(), std::string("\0\x01\0", 3));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"1", "1", "0"}));
  EXPECT_GE(segundos() - antes, 7.0 + 3 + 3);
}

TEST_F(Daruma1Cheque, DataDeOitoEBancoLongo) {
  fs2100t();
  ASSERT_EQ(ECFCHQ_imprime_cheque("F", "C", "15032025", "0123", "1", "A", "B", nullptr), 0);
  EXPECT_EQ(ecf.requests[0].args, "123");
  EXPECT_EQ(ecf.requests[2].args, "15032025");
  EXPECT_EQ(ecf.requests[5].args, "A" + std::string(39, ' ') + "B" + std::string(39, ' ') + "\xFF");
  EXPECT_EQ(retornado(), std::string("\x01\x01\0", 3));
  ecf.requests.clear();
  EXPECT_EQ(ECFCHQ_imprime_cheque("F", "C", "1503", "1", "1", nullptr, nullptr, nullptr), 2);
  EXPECT_TRUE(ecf.requests.empty());
}

// The bank, the value and the date are the cheque's values: one that is
// none, is not digits or does not fit its field prints nothing, never its
// first digits or zeros; leading zeros and blanks do not count.
TEST_F(Daruma1Cheque, CamposForaDaLargura) {
  fs2100t();
  struct Caso {
    const char* banco;
    const char* valor;
    const char* data;
  };
  const Caso recusados[] = {{"1234", "1", "150325"}, {nullptr, "1", "150325"},   {"3a1", "1", "150325"},
                            {"1", "1234567890123", "150325"}, {"1", nullptr, "150325"}, {"1", "", "150325"},
                            {"1", "12a4", "150325"}, {"1", "1", "1503202"},    {"1", "1", "15a325"}};
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(texto_log(c.banco)) + " " + texto_log(c.valor) + " " + c.data);
    EXPECT_EQ(ECFCHQ_imprime_cheque("F", "C", c.data, c.banco, c.valor, nullptr, nullptr, nullptr), 2);
  }
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(ECFCHQ_imprime_cheque("F", "C", "150325", "341", "00123456789012", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ecf.requests[0].args, "341");
  EXPECT_EQ(ecf.requests[4].args, "123456789012");
}

TEST_F(Daruma1Cheque, ModeloSemCheque) {
  ASSERT_EQ(ECFIF_pega_configuracao(), 0);  // an FS700 H
  ecf.requests.clear();
  EXPECT_EQ(ECFCHQ_imprime_cheque("F", "C", "150325", "1", "1", nullptr, nullptr, nullptr), 61);
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque("x", "A", nullptr), 61);
  char linha[40];
  EXPECT_EQ(ECFIF_le_cmc7(linha, sizeof linha), 69);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(ECFCHQ_usa_verso_cheque("a", "b"), 61);
}

// A print that fails: "ImpressoraFalhou" for 5 s, the document cancelled, 0.
TEST_F(Daruma1Cheque, ImpressaoQueFalha) {
  fs2100t();
  capta_avisos();
  relogio.auto_step_us(20000);
  Resposta mudo;
  mudo.silent = true;
  ecf.queued[{'V', 0}].push_back(mudo);
  EXPECT_EQ(ECFCHQ_imprime_cheque("F", "C", "150325", "1", "1", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"3ImpressoraFalhou", "0"}));
  EXPECT_EQ(ecf.count(0, 24), 1u);
  EXPECT_EQ(ecf.requests.back().frame, bytes({0x1B, 0x18, 0x1B ^ 0x18}));
}

TEST_F(Daruma1Cheque, Verso) {
  fs2100t();
  ASSERT_EQ(ECFCHQ_imprime_verso_cheque("so no log", "ENDOSSO", nullptr), 0);
  EXPECT_EQ(pedidos(), (std::vector<std::string>{"116,0,ENDOSSO" + std::string(33, ' ') + "\xFF"}));
}

TEST_F(Daruma1Cheque, Cmc7) {
  fs2100t();
  ecf.queued[{'N', 200}].push_back(resposta_com("<12345678<0123456789>123456789012:"));
  char linha[64];
  ASSERT_EQ(ECFIF_le_cmc7(linha, sizeof linha), 0);
  EXPECT_STREQ(linha, "<12345678<0123456789>123456789012:");
  EXPECT_EQ(pedidos(), (std::vector<std::string>{"114,0,", "6,0,", "78,200,"}));
  ecf.queued[{'N', 200}].push_back(resposta_com("<12345678<0123456789>123456789012:"));
  EXPECT_EQ(ECFIF_le_cmc7(linha, 34), 2);
  EXPECT_EQ(ECFIF_le_cmc7(nullptr, 10), 2);
  EXPECT_EQ(ECFIF_le_cmc7(linha, 0), 2);
}

}  // namespace
