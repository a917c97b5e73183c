// The fiscal and detail memories on the simulated Sweda printer: the first
// request by range and mode, the blocks into the callbacks and where a
// reading stops, the detail memory's end by timeout and its signed file, and
// the last reduction's gross sales.
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"

namespace {

class FpswedaMemorias : public Fpsweda {
 protected:
  static std::string& lido() {
    static std::string s;
    return s;
  }
  static int guarda(int c) {
    lido() += static_cast<char>(c);
    return 0;
  }
  void SetUp() override {
    Fpsweda::SetUp();
    lido().clear();
  }
  static Resposta mudo() {
    Resposta r;
    r.silent = true;
    return r;
  }
};

TEST_F(FpswedaMemorias, FaixaEModo) {
  configurada();
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(guarda, nullptr, "01012401122", 1), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(guarda, nullptr, "000100020", 1), 2);
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(guarda, nullptr, "00001"), 2);
  EXPECT_TRUE(ecf->requests.empty());

  ecf->rz_blocks = {"0001REDUCAO 1", "0002REDUCAO 2"};
  std::vector<std::string> progresso;
  static std::vector<std::string>* p;
  p = &progresso;
  ASSERT_EQ(ECFIF_mf_em_disco_por_reducao(guarda, [](const char* t) {
              p->push_back(t);
              return 0;
            }, "00010002", 1), 0);
  // The accepted first request counts as an answer of its own.
  EXPECT_EQ(lido(), "\nREDUCAO 1\nREDUCAO 2\n");
  EXPECT_EQ(textos(15), std::vector<std::string>{"00010002#"});
  EXPECT_EQ(progresso.front(), "Linhas:        0");
  EXPECT_EQ(progresso.back(), "Linhas:        2");
  ASSERT_EQ(ECFIF_mf_em_disco_por_reducao(nullptr, nullptr, "00010002", 0), 0);
  EXPECT_EQ(textos(15).back(), "00010002#S");
}

// With the configuration unread, a reading reads it once before its first
// request and hands every answer over as the printer sent it; a
// configuration that cannot be read fails the reading with nothing asked.
TEST_F(FpswedaMemorias, ConfiguracaoLidaAntesDaLeitura) {
  ecf->rz_blocks = {"0001CABECALHO MF", "0002REDUCAO 1", "0003REDUCAO 2", "0004FIM"};
  ASSERT_EQ(ECFIF_mf_em_disco_por_reducao(guarda, nullptr, "00010004", 1), 0);
  EXPECT_EQ(lido(), "\nCABECALHO MF\nREDUCAO 1\nREDUCAO 2\nFIM\n");
  std::size_t primeira = ecf->requests.size();
  for (std::size_t i = 0; i < ecf->requests.size(); ++i) {
    if (ecf->requests[i].command == 15 && primeira == ecf->requests.size()) primeira = i;
    if (i > primeira) {
      EXPECT_NE(ecf->requests[i].command, 27) << i;
    }
  }
  EXPECT_LT(primeira, ecf->requests.size());

  impressora(Firmware::k1_15, 'I');
  ecf->queued[27].assign(10, resposta(Impressora::error("E-COMANDO")));
  EXPECT_NE(ECFIF_mf_em_disco_por_reducao(guarda, nullptr, "00010004", 1), 0);
  EXPECT_TRUE(textos(15).empty());
}

TEST_F(FpswedaMemorias, ParadaPeloPosEContinuacoesFalhas) {
  configurada();
  ecf->rz_blocks = {"0001ABC"};
  EXPECT_EQ(ECFIF_mf_em_disco_por_data([](int) { return 1; }, nullptr, "010124311224", 1), -1);
  EXPECT_EQ(ecf->count(41, "N"), 1u);

  ecf->queued[-1].assign(10, resposta(Impressora::error("**EQUIPAMENTO VI")));
  const int r = ECFIF_mf_em_disco_por_data(guarda, nullptr, "010124311224", 1);
  EXPECT_NE(r, 0);
  EXPECT_NE(r, -1);
  EXPECT_EQ(ecf->count(-1), 10u);
  EXPECT_EQ(ecf->count(41, "N"), 2u);
}

TEST_F(FpswedaMemorias, MemoriaDeFitaDetalhe) {
  impressora(Firmware::k1_15, 'F');
  configurada();
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(guarda, nullptr, "010124311224"), 15);
  EXPECT_TRUE(ecf->requests.empty());

  impressora(Firmware::k1_15, 'I');
  configurada();
  ecf->rz_blocks = {"0001CUPOM"};
  ecf->queued[-1] = {resposta(Impressora::ok("0001CUPOM")), mudo()};
  ASSERT_EQ(ECFIF_mfd_em_arq_por_coo("mfd.txt", nullptr, "000001000010"), 0);
  EXPECT_EQ(textos(55), std::vector<std::string>{"000001000010#"});
  EXPECT_EQ(ecf->count(41, "N"), 1u);
  EXPECT_EQ(yvtest::read_file("mfd.txt"), "\nCUPOM\n");
}

TEST_F(FpswedaMemorias, VendaBrutaDaUltimaReducao) {
  configurada();
  char vb[64] = "x";
  ecf->crz = 0;
  ASSERT_EQ(ECFSW_le_ultRZ_vb(vb), 0);
  EXPECT_STREQ(vb, "0");
  EXPECT_EQ(ecf->count(15), 0u);

  ecf->crz = 12;
  ecf->rz_blocks = {"0001CRZ 0012", "0002Venda Bruta Diaria:   R$ 1.234,56\nOUTRO", "0003FIM"};
  ASSERT_EQ(ECFSW_le_ultRZ_vb(vb), 0);
  EXPECT_STREQ(vb, "123456");
  EXPECT_EQ(textos(15), std::vector<std::string>{"00120012#"});
  EXPECT_EQ(ecf->count(41, "N"), 1u);

  ecf->rz_blocks = {"0001NADA"};
  EXPECT_EQ(ECFSW_le_ultRZ_vb(vb), 19);
}

TEST_F(FpswedaMemorias, LeiturasImpressas) {
  configurada();
  ASSERT_EQ(ECFIF_mf_le_simpl_por_reducoes("00010002"), 0);
  ASSERT_EQ(ECFIF_mf_le_por_data("010124311224"), 0);
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("0001"), 2);
  // A range is its digits whole: a longer one was cut to its first digits.
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("000100025"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_data("0101243112245"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_data("01012431122x"), 2);
  EXPECT_EQ(textos(15), std::vector<std::string>{"00010002 S"});
  EXPECT_EQ(textos(16), std::vector<std::string>{"010124311224 "});
  impressora(Firmware::k1_14, 'C');
  configurada();
  ASSERT_EQ(ECFIF_mf_le_simpl_por_reducoes("00010002"), 0);
  EXPECT_EQ(textos(15), std::vector<std::string>{"00010002 "});
}

}  // namespace

namespace {

// The whole fiscal memory is the reading by dates over the range of the
// firmware's generation, complete.
TEST_F(FpswedaMemorias, MemoriaInteiraPorFirmware) {
  struct Caso {
    Firmware firmware;
    char modelo;
    const char* pedido;
  };
  const Caso casos[] = {{Firmware::k1_A, 'C', "010198311230#"},
                        {Firmware::k1_15, 'I', "010104311230#"},
                        {Firmware::k1_14, 'F', "010195311230#"},
                        {Firmware::k0_3, 'C', "010195311230#"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pedido);
    impressora(c.firmware, c.modelo);
    configurada();
    ASSERT_EQ(ECFIF_mf_em_disco(guarda, nullptr), 0);
    EXPECT_EQ(textos(16), std::vector<std::string>{c.pedido});
  }
}

}  // namespace
