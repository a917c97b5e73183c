// The Ato COTEPE registers: each line from the printer's records, the
// records read once per session, and the failures that answer 15.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

class Fpepson1AtoCotepe : public Fpepson1Registros {
 protected:
  void SetUp() override {
    Fpepson1Registros::SetUp();
    reg().fields[0x0502] = {"15062026", "103000"};
    ASSERT_EQ(ECFIF_atocotepe_inicia(&sessao, 0), 0);
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&sessao);
    Fpepson1Registros::TearDown();
  }
  int gera(const char* tipo, const char* arquivo = "reg.txt") {
    return ECFIF_atocotepe_gera(&sessao, const_cast<char*>(tipo), const_cast<char*>(arquivo), 0);
  }
  static std::vector<std::string> linhas(const std::string& arquivo = "reg.txt") {
    std::vector<std::string> v;
    const std::string t = yvtest::read_file(arquivo);
    for (std::size_t p = 0, q; (q = t.find('\n', p)) != std::string::npos; p = q + 1) v.push_back(t.substr(p, q - p));
    return v;
  }
  static std::string pad(const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); }
  static std::string cabeca(const char* tipo) { return std::string(tipo) + "EP031000000000012345 " + pad("TM-T88 FBII", 20); }

  FPEPSON1_sessao_atocotepe sessao{};
};

const std::string kCnpj = "12345678000190";

// Every register's line as the printer's records give it.
TEST_F(Fpepson1AtoCotepe, LinhasDosRegistros) {
  EXPECT_EQ(sessao.tamanho, 1102);
  struct Caso {
    const char* tipo;
    std::vector<std::string> linhas;
  };
  const std::string seguinte = "03000046";
  const Caso casos[] = {
      {"E05", {cabeca("E05") + kCnpj + std::string(14, ' ') + "EP03100001"}},
      {"E06", {cabeca("E06") + kCnpj + std::string(14, ' ') + "0107"}},
      {"E07", {cabeca("E07") + "01.05.00" + "  " + "20200315"}},
      {"E08", {cabeca("E08") + kCnpj + pad("EPSON", 20)}},
      {"E10", {cabeca("E10") + "000000" + std::string(8, ' ') + "000000000000" + kCnpj}},
      {"E11",
       {cabeca("E11") + "000045000002000123000010000020" + "000000000000" + "000004" + "000000" + "000000" +
        "000000000000123456" + "20260615" + "103000"}},
      {"E17",
       {cabeca("E17") + seguinte + pad("SANGRIA", 15) + "0000000000000",
        cabeca("E17") + seguinte + pad("SUPRIMENTO", 15) + "0000000000000"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(gera(c.tipo), 0);
    EXPECT_EQ(linhas(), c.linhas);
  }
  EXPECT_EQ(linhas()[0].size(), 80u);
  // Three payment forms: three lines and the change.
  reg().payment_forms.push_back({"CHEQUE", "N"});
  reg().fields[0x0906][14] = "0000000000150";
  ASSERT_EQ(ECFIF_atocotepe_termina(&sessao), 0);
  EXPECT_EQ(sessao.area, nullptr);
  EXPECT_EQ(gera("E18"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2], cabeca("E18") + seguinte + pad("CHEQUE", 15) + "0000000000000");
  EXPECT_EQ(l[3], cabeca("E18") + seguinte + pad("TROCO", 15) + "0000000000150");
}

// The four records once per session, again in a new one; the commands of
// the day's data each time.
TEST_F(Fpepson1AtoCotepe, RegistrosLidosUmaVez) {
  for (const char* t : {"E05", "E06", "E07", "E08", "E10", "E11", "E17", "E18", "E11"}) ASSERT_EQ(gera(t), 0) << t;
  for (uint16_t c : {0x0402, 0x0907, 0x0906, 0x0507}) EXPECT_EQ(pedidos(c), 1) << c;
  EXPECT_EQ(pedidos(0x0502), 2);
  EXPECT_EQ(pedidos(0x0561), 1);
  ASSERT_EQ(ECFIF_atocotepe_termina(&sessao), 0);
  ASSERT_EQ(ECFIF_atocotepe_inicia(&sessao, 0), 0);
  ASSERT_EQ(gera("E11"), 0);
  for (uint16_t c : {0x0402, 0x0907, 0x0906}) EXPECT_EQ(pedidos(c), 2) << c;
  // A session the POS never began gets its area at the first register.
  FPEPSON1_sessao_atocotepe outra{};
  EXPECT_EQ(ECFIF_atocotepe_gera(&outra, const_cast<char*>("E08"), const_cast<char*>("b.txt"), 0), 0);
  EXPECT_NE(outra.area, nullptr);
  EXPECT_EQ(ECFIF_atocotepe_termina(&outra), 0);
}

// A counter, total or date of the printer goes whole into its field or
// fails the register (15), never cut or copied as it came: the grand
// total's 18 digits whole (its first 17 behind a '0' were a tenth of it).
TEST_F(Fpepson1AtoCotepe, NumeroQueNaoCabe) {
  reg().fields[0x0906][0] = "123456789012345678";
  ASSERT_EQ(gera("E11"), 0);
  EXPECT_EQ(linhas()[0].substr(44 + 60, 18), "123456789012345678");
  struct Caso {
    uint16_t comando;
    std::size_t campo;
    const char* valor;
    const char* tipo;
  };
  const Caso casos[] = {{0x0907, 1, "0000 5", "E11"}, {0x0906, 0, "12345678901234567x", "E11"},
                        {0x0502, 0, "1506202x", "E11"}, {0x0907, 9, "00000A", "E10"},
                        {0x0507, 11, "3a", "E18"},     {0x0402, 8, "15/32020", "E07"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.valor);
    ASSERT_EQ(ECFIF_atocotepe_termina(&sessao), 0);
    ASSERT_EQ(ECFIF_atocotepe_inicia(&sessao, 0), 0);
    const std::string antes = reg().fields[c.comando][c.campo];
    reg().fields[c.comando][c.campo] = c.valor;
    const std::string arquivo = yvtest::read_file("reg.txt");
    EXPECT_EQ(gera(c.tipo), 15);
    EXPECT_EQ(yvtest::read_file("reg.txt"), arquivo) << "the file of the register before";
    reg().fields[c.comando][c.campo] = antes;
  }
}

// The tax id keeps only what is not a separator, reading on into the next
// field when the first has too little.
TEST_F(Fpepson1AtoCotepe, Cnpj) {
  reg().fields[0x0507][5] = " 12.345/6-7";
  ASSERT_EQ(gera("E08"), 0);
  EXPECT_EQ(linhas()[0].substr(44, 14), "12345671234567");
}

// Another type, a record that cannot be read, a file that does not take a
// line: 15, and the caller's file as it was.
TEST_F(Fpepson1AtoCotepe, Falhas) {
  yvtest::write_file("reg.txt", "antigo\n");
  for (const char* t : {"E09", "E03", "E04", "e05", ""}) {
    EXPECT_EQ(gera(t), 15) << t;
    EXPECT_EQ(yvtest::read_file("reg.txt"), "antigo\n");
  }
  ecf.answers[0x0561].code = 0x0301;
  EXPECT_EQ(gera("E05"), 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "antigo\n");
  EXPECT_EQ(gera("E06"), 0);
  EXPECT_EQ(gera("E05", "falta/reg.txt"), 15);
  EXPECT_EQ(ECFIF_atocotepe_gera(&sessao, nullptr, const_cast<char*>("reg.txt"), 0), 15);
  EXPECT_EQ(ECFIF_atocotepe_gera(nullptr, const_cast<char*>("E05"), const_cast<char*>("reg.txt"), 0), 15);
  EXPECT_EQ(ECFIF_atocotepe_inicia(nullptr, 0), 2);

  // Room for one line of the payments and no more.
  ASSERT_EQ(gera("E06"), 0);  // the records of the session are read
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  struct rlimit limite = antes;
  limite.rlim_cur = 120;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  const std::string e06 = yvtest::read_file("reg.txt");
  const int r = gera("E18");
  ::setrlimit(RLIMIT_FSIZE, &antes);
  EXPECT_EQ(r, 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), e06) << "none of E18's lines in the file";
  EXPECT_EQ(gera("E18"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], cabeca("E18") + "03000046" + pad("DINHEIRO", 15) + "0000000000000");
}

}  // namespace
