// The Sweda information codes against the simulated printer of each
// firmware, and the cache of their answers.
#include <string>

#include "fpsweda_teste.hpp"

namespace {

struct Codigo {
  int codigo;
  const char* texto;
  int resultado;
};

void confere(const std::vector<Codigo>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    char t[ECFSW_TAM_INFO] = "lixo";
    EXPECT_EQ(ECFIF_le_info_modo(t, c.codigo, 0), c.resultado);
    if (c.resultado == 0) {
      EXPECT_STREQ(t, c.texto);
    }
  }
}

TEST_F(Fpsweda, CodigosNoFirmware115) {
  configurada();
  confere({{0, "", 0},
           {22, "00000012345678", 0},
           {30, "0", 0},
           {31, "007", 0},
           {32, "SW0000000000000ABCDE", 0},
           {33, "SWEDA", 0},
           {34, "IF ST200", 0},
           {35, "1", 0},
           {36, "SW", 0},
           {37, "_", 0},
           {38, "IF ST200", 0},
           {39, "A", 0},
           {40, "01.00.05    ", 0},
           {41, "20070101090807", 0},
           {42, "01", 0},
           {43, "12.345.678/0001-90    ", 0},
           {44, "123.456.789.012      ", 0},
           {47, "20200101083000", 0},
           {48, "0001", 0},
           {49, "2500", 0},
           {51, "000123", 0},
           {53, "0012", 0},
           {55, "0003", 0},
           {56, "000100", 0},
           {57, "000005", 0},
           {58, "000002", 0},
           {59, "0001", 0},
           {61, "38", 0},
           {62, "19", 0},
           {63, "02", 0},
           {70, "", 15},
           {23, "", 15},
           {52, "", 15},
           {100, "", 15},
           {-1, "", 15}});
  ecf->page_f_89 = 'S';
  SWLOCAL_modo_vb = 1;
  confere({{30, "1", 0}, {70, "00000000000123456", 0}});
}

// Before 1.15 the codes of 1.15 answer 15 without a command; the others come
// from page 27 "1" at its own positions.
TEST_F(Fpsweda, CodigosAntesDo115) {
  impressora(Firmware::k1_14, 'F');
  configurada();
  confere({{22, "", 15}, {32, "", 15}, {39, "", 15}, {40, "", 15}, {42, "", 15}, {43, "", 15},
           {44, "", 15}, {47, "", 15}, {49, "", 15}, {55, "", 15}, {57, "", 15}, {58, "", 15},
           {59, "", 15}, {35, "0", 0}});
  EXPECT_TRUE(ecf->requests.empty());
  SWLOCAL_modo_vb = 1;
  confere({{22, "000012345678", 0}, {30, "0", 0}, {51, "0123", 0}, {53, "0012", 0}, {56, "0100", 0},
           {62, "15", 0}, {63, "02", 0}, {70, "00000000000123456", 0}, {34, "IF S-9000IIIE", 0}, {37, "9", 0}});

  // Older firmware: the maker without a command, the day's total from page 1.
  impressora(Firmware::k0_3, 'C');
  configurada();
  confere({{33, "SWEDA", 0}, {30, "0", 0}, {62, "09", 0}, {63, "06", 0}, {70, "00000000000123456", 0}});
  EXPECT_EQ(ecf->count(27, "3"), 0u);
  EXPECT_EQ(ecf->count(29), 0u);
}

// The firmware code of the ST family comes from the firmware version text.
TEST_F(Fpsweda, CodigoDoFirmwarePelaVersao) {
  struct Caso {
    char modelo;
    const char* versao;
    const char* codigo;
  };
  const Caso casos[] = {{'G', "02.00.01    ", "04"}, {'H', "01.00.03    ", "01"}, {'K', "02.00.02    ", "02"},
                        {'L', "01.00.05    ", "01"}, {'G', "09.09.09    ", "00"}, {'L', "01.00.01    ", "00"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(1, c.modelo) + c.versao);
    impressora(Firmware::k1_15, c.modelo).firmware_text = c.versao;
    configurada();
    char t[ECFSW_TAM_INFO];
    EXPECT_EQ(ECFIF_le_info(t, 63), 0);
    EXPECT_STREQ(t, c.codigo);
  }
}

// A deferred reduction counts in the CRZ of 1.15, written without zeros.
TEST_F(Fpsweda, CrzComReducaoAdiada) {
  configurada();
  ECFSWAUX_incrementa_crz = 1;
  confere({{53, "13", 0}});
  ecf->crz = 99;
  char t[ECFSW_TAM_INFO];
  EXPECT_EQ(ECFIF_le_info(t, 53), 0);
  EXPECT_STREQ(t, "100");
}

// The detail memory used, in hundredths of a percent; none left gives "0".
TEST_F(Fpsweda, UsoDaMfd) {
  configurada();
  struct Caso {
    const char* total;
    const char* usado;
    const char* texto;
  };
  for (const auto& c : {Caso{"000100000", "000025000", "2500"}, Caso{"000100000", "000100000", "0"},
                        Caso{"000000000", "000000000", "0"}, Caso{"000300000", "000100000", "3333"},
                        Caso{"000100000", "000000000", "0000"}}) {
    SCOPED_TRACE(c.texto);
    ecf->mfd_total = c.total;
    ecf->mfd_used = c.usado;
    confere({{49, c.texto, 0}});
  }
  EXPECT_EQ(ecf->count(27, "M"), 5u);  // read on every use
  // A size that is not nine digits is no size the printer gave: its failure.
  for (const auto& c : {Caso{"0001A0000", "000025000", ""}, Caso{"000100000", "00002500 ", ""},
                        Caso{"000100000", "-00025000", ""}}) {
    SCOPED_TRACE(std::string(c.total) + "/" + c.usado);
    ecf->mfd_total = c.total;
    ecf->mfd_used = c.usado;
    char t[ECFSW_TAM_INFO];
    EXPECT_EQ(ECFIF_le_info(t, 49), ECFSW_RESPOSTA_INVALIDA);
  }
}

// Mode 0 keeps the answers it read; le_info (mode 1) reads them again.
TEST_F(Fpsweda, CacheDasRespostas) {
  configurada();
  char t[ECFSW_TAM_INFO];
  EXPECT_EQ(ECFIF_le_info_modo(t, 33, 0), 0);
  EXPECT_EQ(ECFIF_le_info_modo(t, 33, 0), 0);
  EXPECT_EQ(ecf->count(27, "3"), 1u);
  EXPECT_EQ(ECFIF_le_info_modo(t, 32, 0), 0);
  EXPECT_EQ(ECFIF_le_info_modo(t, 51, 0), 0);
  EXPECT_EQ(ecf->count(27, "H"), 1u);
  EXPECT_EQ(ECFIF_le_info(t, 33), 0);
  EXPECT_EQ(ECFIF_le_info(t, 33), 0);
  EXPECT_EQ(ecf->count(27, "3"), 3u);
}

// Missing buffer, no owner, a failed page.
TEST_F(Fpsweda, FalhasDasInformacoes) {
  configurada();
  EXPECT_EQ(ECFIF_le_info_modo(nullptr, 0, 0), 0);
  EXPECT_EQ(ECFIF_le_info_modo(nullptr, 31, 0), ECFSW_ERRO_ARGUMENTO);
  ecf->owners.clear();
  char t[ECFSW_TAM_INFO];
  EXPECT_EQ(ECFIF_le_info(t, 42), ECFSW_RECUSADO);
  EXPECT_EQ(ecf->count(29), 5u);
  ecf->queued[27].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFIF_le_info(t, 31), 1);
}

}  // namespace
