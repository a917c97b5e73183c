// The Daruma driver loaded by file name over the stand-in of the framework:
// exported data, options, the framework session, the mapping of its
// results, the model identification with its keys and the application
// identity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daruma2_teste.hpp"

namespace {

using daruma2_teste::Daruma;

TEST_F(Daruma, DataAndDescriptor) {
  ECFIF_nvmem_desc* d = f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(d->tamanho, 2602);
  EXPECT_EQ(d->id, 2);
  EXPECT_STREQ(f<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFIF 1.1.15");
  EXPECT_EQ(*f<char** (*)()>("ECFIF_aponta_buffer_protocolo")(), nullptr);
  EXPECT_EQ(dado("ECFIF_maxtam_resposta"), 512);
  EXPECT_EQ(*f<int32_t* (*)()>("FPDARUMA2_aponta_tipo_relger")(), 1);
  EXPECT_STREQ(f<char* (*)()>("FPDARUMA2_aponta_unidade_do_item")(), "UN");
  EXPECT_EQ(dado("FPDARUMA2_modelo_ecf"), 0);
  EXPECT_EQ(op("ECFIF_envelope_suportado"), 0);
  // Entries the Daruma driver does not have.
  void* h = dlopen((yvtest::libdir() + "/libyvfpdaruma2.so.u64").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  for (const char* nome : {"ECFIF_binMF_por_crz", "ECFIF_binMF_por_data", "ECFIF_c85_mfd_em_disco",
                           "ECFIF_c85_mfd_le_por_coo", "ECFIF_c85_mfd_le_por_data", "ECFIF_pode_arredondar",
                           "ECFIF_veloc_serial"}) {
    // Found, if at all, in a library the driver links, never in itself.
    Dl_info onde{};
    void* p = dlsym(h, nome);
    if (p != nullptr && dladdr(p, &onde) != 0) {
      EXPECT_EQ(std::string(onde.dli_fname).find("libyvfpdaruma2"), std::string::npos) << nome;
    }
  }
  dlclose(h);
}

TEST_F(Daruma, Options) {
  auto shared = f<int (*)(const char*)>("FPSHARED_tratou_argumento");
  EXPECT_EQ(opcao("fpdaruma1_papel=1"), 1);
  EXPECT_EQ(opcao("FPDARUMA1_ACERTA_RELOGIO=1"), 1);  // a flag is the whole rest: no effect
  EXPECT_EQ(opcao("FPDARUMA1_NADA"), 1);
  EXPECT_EQ(opcao("ECF_VELOC=9600"), shared("ECF_VELOC=9600"));
  EXPECT_EQ(opcao(nullptr), 0);
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 999);
  EXPECT_EQ(opcao("FPDARUMA1_MAXIMO_DE_ITENS=0"), 1);
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 999);
  EXPECT_EQ(opcao("FPDARUMA1_MAXIMO_DE_ITENS=50"), 1);
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 50);
  EXPECT_EQ(op("ECFIF_max_itens_anteriores"), 50);

  // PAPEL=1: low paper stops like paper out.
  drm.define("status", "000000100000000000");
  EXPECT_EQ(op("ECFIF_verifica"), 11);
}

TEST_F(Daruma, SessionSetUpOnce) {
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
  EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 1);
  EXPECT_EQ(drm.chave("START\\LocalArquivos"), "./");
  EXPECT_EQ(drm.chave("START\\LocalArquivosRelatorios"), "./");
  EXPECT_EQ(drm.chave("ECF\\ControleAutomatico"), "1");
  EXPECT_EQ(drm.chamadas("eDefinirProduto_Daruma"), std::vector<std::string>{"eDefinirProduto_Daruma(\"ECF\")"});
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(drm.conta("eFecharSerial_Daruma"), 1);
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(drm.conta("eFecharSerial_Daruma"), 1);
  // Closed: the next operation sets the framework up again.
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
  EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 2);
}

// A printer that is off (no port found): the reads that wait for it ask 15
// times and answer 40, and so does the closing that reads the state first.
// Refused far longer than that, so that a read that never gives up ends
// with a 0 instead of hanging the test.
TEST_F(Daruma, ReadsGiveUpOnAPrinterThatIsOff) {
  std::string recusas;
  for (int i = 0; i < 100; ++i) recusas += "0;";
  drm.define("eBuscarPortaVelocidade_ECF_Daruma", recusas + "1");
  unsigned char e = 0;
  char info[128] = {};
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 40);
  EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 15);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_le_selec_sensores")(31), 40);
  EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 30);
  EXPECT_EQ(f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(info, 51, 1), 40);
  EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 45);
  EXPECT_EQ(op("ECFIF_fim_venda"), 40);
  EXPECT_LT(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), 100);
}

TEST_F(Daruma, NoPortFound) {
  drm.define("eBuscarPortaVelocidade_ECF_Daruma", "0;1");
  EXPECT_EQ(op("ECFIF_leitura_x"), 40);
  EXPECT_EQ(drm.conta("rStatusUltimoCmd_ECF_Daruma"), 0);
  EXPECT_EQ(drm.conta("regAlterarValor_Daruma"), 0);
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
}

TEST_F(Daruma, AutomaticControlRefusedStillOpens) {
  drm.define("regAlterarValor_Daruma", "1;1;0;1");
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
  EXPECT_EQ(drm.conta("iLeituraX_ECF_Daruma"), 1);
  EXPECT_NE(log().find("regAlterarValor_Daruma(ECF\\ControleAutomatico,1), falhou."), std::string::npos);
}

TEST_F(Daruma, ProductRefusedFailsTheSetUp) {
  drm.define("eDefinirProduto_Daruma", "0;1");
  EXPECT_EQ(op("ECFIF_leitura_x"), 33);
  EXPECT_EQ(drm.conta("iLeituraX_ECF_Daruma"), 0);
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);
}

// The framework's result, then the error number of the status of its last
// command, as the X reading answers them.
TEST_F(Daruma, ResultMapping) {
  struct Caso {
    int valor, erro, esperado;
    bool fecha;  // the session is set up again for the next call
  };
  const Caso casos[] = {
      {1, 0, 0, false},     {1, 87, 0, false},    {1, 189, 0, false},   {1, 14, 15, false},
      {1, 304, 2, false},   {1, 144, 39, false},  {1, 24, 40, true},    {1, 186, 40, true},
      {-28, 0, 37, true},   {-1, 0, 43, true},    {0, 0, 41, true},     {-5, 0, 40, true},
      {-90, 0, 40, true},   {-107, 0, 40, true},  {-118, 0, 40, true},  {7, 0, 0, false},
  };
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.valor) + "/" + std::to_string(c.erro));
    drm.define("iLeituraX_ECF_Daruma", std::to_string(c.valor));
    drm.define("iLeituraX_ECF_Daruma.erro", std::to_string(c.erro));
    const int sessoes = drm.conta("eBuscarPortaVelocidade_ECF_Daruma");
    EXPECT_EQ(op("ECFIF_leitura_x"), c.esperado);
    EXPECT_EQ(dado("FPDARUMA2_ultima_falha"), c.esperado);
    drm.define("iLeituraX_ECF_Daruma", "1");
    drm.define("iLeituraX_ECF_Daruma.erro", "0");
    EXPECT_EQ(op("ECFIF_leitura_x"), 0);
    EXPECT_EQ(drm.conta("eBuscarPortaVelocidade_ECF_Daruma"), sessoes + (c.fecha ? 1 : 0));
  }
}

TEST_F(Daruma, UnknownErrorNumber) {
  drm.define("iLeituraX_ECF_Daruma.erro", "999;0");
  EXPECT_EQ(op("ECFIF_leitura_x"), 1177);
  EXPECT_EQ(dado("FPDARUMA2_ultima_falha"), 177);
  EXPECT_NE(log().find("err=1:1177"), std::string::npos);
  // The status of the last command could not be read.
  drm.define("rStatusUltimoCmd_ECF_Daruma", "0;1");
  EXPECT_EQ(op("ECFIF_leitura_x"), 34);
}

// -6: with the session open the binding is destroyed after a 5 s pause and
// built again by the next call; with it closed only 39 comes back.
TEST_F(Daruma, PrinterGone) {
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  drm.define("iLeituraX_ECF_Daruma", "-6;1");
  EXPECT_GE(segundos([&] { EXPECT_EQ(op("ECFIF_leitura_x"), 39); }), 5.0);
  auto terminos = [&] {
    const std::string l = log();
    int n = 0;
    for (std::size_t p = l.find("termina()..."); p != std::string::npos; p = l.find("termina()...", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(terminos(), 1);
  EXPECT_EQ(op("ECFIF_leitura_x"), 0);

  f<void (*)()>("ECFIF_fim_protocolo")();
  drm.define("eDefinirProduto_Daruma", "-6;1");
  EXPECT_LT(segundos([&] { EXPECT_EQ(op("ECFIF_leitura_x"), 33); }), 5.0);
  EXPECT_EQ(terminos(), 1);
}

TEST_F(Daruma, ModelsByExactName) {
  struct Caso {
    const char* nome;
    int numero;
  };
  const Caso casos[] = {{"FS2100T", 1}, {"FS600", 2},  {"FS600 USB", 3}, {"FS700 L", 4}, {"FS700 M", 5},
                        {"FS700 H", 6}, {"MACH 1", 7}, {"MACH 2", 8},    {"MACH 3", 9},  {"FS800i", 10}};
  auto& vfw = dado("ECFIF_versao_firmware");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    vfw = 0;
    modelo(c.nome);
    EXPECT_EQ(dado("FPDARUMA2_modelo_ecf"), c.numero);
    EXPECT_EQ(dado("FPDARUMA2_colunas_ecf"), 48);
  }
  for (const char* nome : {"fs600", "FS700  L", "FS 600", "XYZ"}) {
    SCOPED_TRACE(nome);
    vfw = 0;
    drm.define("modelo.nome", nome);
    EXPECT_EQ(op("ECFIF_versao"), 39);
    EXPECT_EQ(dado("FPDARUMA2_modelo_ecf"), 10);
    EXPECT_EQ(dado("FPDARUMA2_colunas_ecf"), 48);
  }
}

TEST_F(Daruma, ModelKeys) {
  modelo("FS800i");
  EXPECT_EQ(drm.chave("ECF\\REDUCAOZ\\TimeOutReducaoZ"), "120");
  EXPECT_FALSE(drm.tem_chave("ECF\\AguardarBitmapRZ"));
  EXPECT_FALSE(drm.tem_chave("ECF\\AguardarImpressao"));
  dado("ECFIF_versao_firmware") = 0;
  modelo("MACH 2");
  EXPECT_EQ(drm.chave("ECF\\REDUCAOZ\\TimeOutReducaoZ"), "7200");
  EXPECT_EQ(drm.chave("ECF\\AguardarBitmapRZ"), "1");
  EXPECT_EQ(drm.chave("ECF\\AguardarImpressao"), "1");
}

TEST_F(Daruma, ApplicationIdentity) {
  // The column count is not known yet.
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")("POS"), 2);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")(nullptr), 2);
  modelo("FS700 H");
  const std::string longo(50, 'x');
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")(longo.c_str()), 0);
  EXPECT_EQ(drm.chave("ECF\\MensagemApl1"), std::string(42, 'x'));
  // Once per process.
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")("outro"), 0);
  EXPECT_EQ(drm.chave("ECF\\MensagemApl1"), std::string(42, 'x'));
}

}  // namespace
