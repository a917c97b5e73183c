// The fiscal-memory report of the simulated printer, loaded by path as a POS
// loads it, after a fiscal day: its Z reduction is in the event list.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <string>

#include "yvtest.hpp"

namespace {

std::string& saida() {
  static std::string s;
  return s;
}

class FrontendVirtual : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A MARCA=YELVANE > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    lib = std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
  }
  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  int op(const char* nome) { return f<int (*)()>(nome)(); }
  std::unique_ptr<yvtest::Library> lib;
};

using Put = int (*)(int);
using Progresso = int (*)(const char*);
using Dump = int (*)(Put, Progresso);

TEST_F(FrontendVirtual, ReportOfTheFiscalDayListsItsReduction) {
  ASSERT_EQ(f<int (*)(int, const char*)>("ECFIF_exec_argum")(27, "%1"), 0);
  ASSERT_EQ(op("ECFIF_abre"), 0);
  ASSERT_EQ(op("ECFIF_reducao_z"), 0);
  Put guarda = [](int c) {
    saida() += static_cast<char>(c);
    return 0;
  };
  ASSERT_EQ(f<Dump>("ECFIF_mf_em_disco")(guarda, nullptr), 0);
  const std::string s = saida();
  EXPECT_NE(s.find("    Marca                       : YELVANE"), std::string::npos) << s;
  std::size_t titulo = s.find("\nPosicao   Data     Hora   CRO   CRZ");
  ASSERT_NE(titulo, std::string::npos) << s;
  EXPECT_NE(s.find("Venda Bruta", titulo), std::string::npos) << s;
  EXPECT_NE(s.find("\nFim da leitura da Memoria Fiscal.\n"), std::string::npos);

  // The spreadsheet has the reduction's row; a stop asked by the output ends
  // the report with -1.
  saida().clear();
  ASSERT_EQ(f<Dump>("ECFIF_mf_em_planilha")(guarda, nullptr), 0);
  std::size_t reducao = saida().find("\"Reducao\"");
  ASSERT_NE(reducao, std::string::npos) << saida();
  EXPECT_EQ(saida().compare(reducao, 13, "\"Reducao\"\t\t1\t"), 0) << saida();
  EXPECT_EQ(f<Dump>("ECFIF_mf_em_disco")([](int) { return 1; }, nullptr), -1);
}

// The simulated printer takes a QR code in pieces.
TEST_F(FrontendVirtual, QrCodeReachesTheEngine) {
  ASSERT_EQ(f<int (*)(int, const char*)>("ECFIF_exec_argum")(27, "%1"), 0);
  ASSERT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_qrcode")(std::string(120, 'Q').c_str()), 0);
}

}  // namespace
