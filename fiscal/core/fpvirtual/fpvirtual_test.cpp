// The simulated-printer driver loaded by path, as a POS loads it, over a
// state directory prepared by the set-up tool: the engine answers nothing
// before it is enabled, then runs the day start and the read-backs, and its
// state reaches the disk.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "yvtest.hpp"

namespace {

class Fpvirtual : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::write_file("REDIREC.CFG", "REM state directory of the simulated printer\nLINUX.PATH_SIMULADOR=ecf\n");
    std::string cmd = std::string(FPSETUP_EXE) +
                      " ecf ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" MARCA=YELVANE > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    lib = std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    retornado = f<unsigned char*>("ECFIF_retornado");
    tam = f<int32_t*>("ECFIF_tam_retorno");
  }
  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  int op(const char* nome) { return f<int (*)()>(nome)(); }
  int le_dados(int endereco, int n) { return f<int (*)(int, int)>("ECFIF_le_dados")(endereco, n); }
  int servico(const char* texto) { return f<int (*)(int, const char*)>("ECFIF_exec_argum")(27, texto); }

  std::unique_ptr<yvtest::Library> lib;
  unsigned char* retornado = nullptr;
  int32_t* tam = nullptr;
};

TEST_F(Fpvirtual, DayStartAndReadBackThroughTheEngine) {
  using Texto = const char* (*)();
  EXPECT_STREQ(f<Texto>("ECFIF_versao_da_biblioteca")(), "ECFIY 1.13.15");
  EXPECT_EQ(op("ECFIF_versao"), 39);

  ASSERT_EQ(servico("%1"), 0);
  std::string relatorio = yvtest::read_file("IY9X_CONFIG.TXT");
  EXPECT_NE(relatorio.find("Marca               : YELVANE"), std::string::npos) << relatorio;

  ASSERT_EQ(op("ECFIF_versao"), 0);
  ASSERT_EQ(*tam, 24);
  EXPECT_EQ(retornado[0], 4);
  EXPECT_EQ(retornado[1], 0);

  ASSERT_EQ(op("ECFIF_abre"), 0);
  ASSERT_EQ(le_dados(1176, 1), 0);
  ASSERT_EQ(*tam, 1);
  EXPECT_EQ(retornado[0], 2);  // idle, day started
  ASSERT_EQ(le_dados(1, 2), 0);
  ASSERT_EQ(*tam, 2);
  EXPECT_EQ(retornado[0], 0x00);
  EXPECT_EQ(retornado[1], 0x01);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(*tam, 8);
  ASSERT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(*tam, 4);

  ASSERT_EQ(servico("%4estado.txt"), 0);
  relatorio = yvtest::read_file("estado.txt");
  EXPECT_NE(relatorio.find("ECF em repouso (com dia j\xE1 iniciado).\n"), std::string::npos) << relatorio;
  EXPECT_NE(relatorio.find("\nAl\xEDquotas de ICMS (10):\n"), std::string::npos);

  // The day start reached the working memory on disk.
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_GT(mt.size(), 1176u);
  EXPECT_EQ(mt[1176], 2);
}

// Port options of the engine's option files reach the serial-port library
// the driver links.
TEST_F(Fpvirtual, PortOptionsGoToTheSerialPortLibrary) {
  yvtest::write_file("EMUL.INI", "SERPORT_FLAGS=5\n");
  auto* flags = f<int*>("SERPORT_flags_select");
  ASSERT_NE(flags, nullptr);
  *flags = 0;
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(*flags, 5);
  *flags = 0;
}

}  // namespace

namespace {

// With the fiscal memory's day records used up (a state folder set to CRZ
// 2156), the last two records still take their whole day; then every day
// start is refused with 5 before anything changes, however often it is
// asked for, so no sale is made that no Z could record, and the state
// report and the configuration record show the memory full.
TEST_F(Fpvirtual, FullFiscalMemoryRefusesTheDayStart) {
  yvtest::write_file("prog.txt", "P01=|DINHEIRO\n0400_CRZ=2156\n");
  const std::string cmd = std::string(FPSETUP_EXE) + " ecf PROGRAMACAO=prog.txt CONTADORES > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
  ASSERT_EQ(servico("%1"), 0);
  auto exec = [&](int codigo, const std::string& texto = "") {
    return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto.c_str());
  };
  auto crz = [&] {
    EXPECT_EQ(exec(0x51), 0);
    return *tam >= 8 ? (retornado[6] >> 4) * 1000 + (retornado[6] & 15) * 100 + (retornado[7] >> 4) * 10 +
                           (retornado[7] & 15)
                     : -1;
  };
  for (int esperado : {2157, 2158}) {
    ASSERT_EQ(op("ECFIF_abre"), 0);
    ASSERT_EQ(op("ECFIF_reducao_z"), 0);
    EXPECT_EQ(crz(), esperado);
  }
  auto linha = [](const char* texto, const char* valor, char codigo, char fim) {
    char b[64];
    std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
    return std::string(b);
  };
  const std::string mf = yvtest::read_file("ecf/Q47Q0006.XXX");
  const std::string totais = yvtest::read_file("ecf/Q47Q0008.XXX").substr(1176, 1076);
  for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(op("ECFIF_abre"), 5) << vez;
  EXPECT_EQ(exec(0x38), 1);  // no day, no sale
  EXPECT_EQ(exec(0x3B, linha("PAO", "2,50", 'F', '#')), 1);
  EXPECT_EQ(op("ECFIF_reducao_z"), 1);
  EXPECT_EQ(crz(), 2158);
  // Nothing changed: the fiscal memory, and the working memory's totals
  // block (state, COO, GT, the day's totals and counters).
  EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0006.XXX") == mf);
  EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0008.XXX").substr(1176, 1076) == totais);
  ASSERT_EQ(servico("%4estado.txt"), 0);
  const std::string relatorio = yvtest::read_file("estado.txt");
  EXPECT_NE(relatorio.find("Contador de Redu\xE7\xF5" "es Z (CRZ): 2158   (Total: 2158)"), std::string::npos)
      << relatorio;
  unsigned char cfg[100] = {};
  ASSERT_EQ(f<int (*)(void*)>("ECFIF_le_configuracao")(cfg), 0);
  EXPECT_EQ(cfg[32], 0x21);  // CRZ
  EXPECT_EQ(cfg[33], 0x58);
  EXPECT_EQ(cfg[42], 0x21);  // of the Z reductions the fiscal memory takes
  EXPECT_EQ(cfg[43], 0x58);
  EXPECT_EQ(cfg[46], 1);  // at rest before a day start
}

}  // namespace

// The state folder named in "REDIREC.CFG" is missing: every call answers 39,
// and the fiscal log says once which folder could not be opened, with the
// log bits all clear.
TEST_F(Fpvirtual, MissingStateFolderIsLoggedOnce) {
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=sumida\n");
  yvtest::log_base_here();
  *f<uint8_t*>("FPLOG_modo") = 0;
  (void)servico("%1");
  for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(op("ECFIF_versao"), 39) << vez;
  EXPECT_EQ(op("ECFIF_abre"), 39);
  f<void (*)()>("FPLOG_fecha")();
  const std::string log = yvtest::read_folder("base/LOG_ECF");
  const std::string dito = "Diretorio de estado \"sumida\": nao foi possivel abrir o diretorio";
  size_t vezes = 0;
  for (size_t p = log.find(dito); p != std::string::npos; p = log.find(dito, p + 1)) ++vezes;
  EXPECT_EQ(vezes, 1u) << log;
}
