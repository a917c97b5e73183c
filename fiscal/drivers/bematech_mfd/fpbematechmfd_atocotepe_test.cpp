// The Ato COTEPE registers on the simulated printer: each register's exact
// lines from the printer's variables, the work area read once, what is read
// again for each register, and the refusals.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

namespace {

class AtoCotepeMfd : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 12;
    impressora_mfd();
    auto texto = [](std::string t, size_t n, char enche = '\0') {
      t.resize(n, enche);
      return t;
    };
    ecf.variables[40] = texto(" BE0123456789ABC", 20);
    ecf.variables[9] = bytes({0x00, 0x41});
    ecf.variables[10] = bytes({0x00, 0x03});
    ecf.variables[6] = bytes({0x00, 0x01, 0x23});
    ecf.variables[7] = bytes({0x00, 0x00, 0x05});
    ecf.variables[55] = bytes({0x00, 0x00, 0x99});
    ecf.variables[31] = bytes({0x00, 0x00, 0x07});
    ecf.variables[54] = bytes({0x00, 0x00, 0x02});
    ecf.variables[56] = bytes({0x00, 0x00, 0x11});
    ecf.variables[3] = bytes({0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56});
    ecf.variables[42] = texto("12.345.678/0001-90", 20, ' ');
    ecf.variables[58] = texto("MF 000000000000042", 20, ' ');
    ecf.variables[41] = bytes({0x01, 0x03, 0x02});
    ecf.variables[16] = "R$";
    ecf.variables[11] = bytes({0x00, 0x03});
    ecf.variables[23] = bytes({0x25, 0x12, 0x24, 0x10, 0x20, 0x30});
    std::string nf = texto("SANGRIA", 19, ' ') + texto("SUPRIMENTO", 19, ' ');
    nf.resize(570, '\0');
    nf += bytes({0, 0, 0, 0, 0, 0x12, 0x34});
    nf.resize(780, '\0');
    ecf.variables[50] = nf;
    std::string fp = texto("DINHEIRO", 16, ' ');
    fp.resize(320, '\0');
    fp += bytes({0, 0, 0, 0, 0x01, 0x00, 0x00});
    fp.resize(620, '\0');
    ecf.variables[49] = fp;
    ctx = {nullptr, 0};
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&ctx);
    Bmtc::TearDown();
  }
  int gera(const char* tipo) {
    return ECFIF_atocotepe_gera(&ctx, const_cast<char*>(tipo), const_cast<char*>("reg.txt"), 0);
  }
  static std::string arquivo() { return yvtest::read_file("reg.txt"); }
  static std::string cabecalho(const char* tipo) {
    return std::string(tipo) + "BE0123456789ABC     " + " " + "MP-4000 TH FI       ";
  }
  int lidas(int variavel) const {
    return static_cast<int>(std::count_if(ecf.requests.begin(), ecf.requests.end(),
                                          [&](const Pedido& p) { return p.variable() == variavel; }));
  }
  ECFBMTC_contexto_atocotepe ctx;
};

TEST_F(AtoCotepeMfd, LinhasDeCadaRegistro) {
  ASSERT_EQ(ECFIF_atocotepe_inicia(&ctx, 3), 0);
  EXPECT_EQ(ctx.tamanho, ECFBMTC_TAM_ATOCOTEPE);
  const std::string cnpj = "12345678000190";
  struct Caso {
    const char* tipo;
    std::string linha;
    size_t largura;
  };
  const Caso casos[] = {
      {"E06", cabecalho("E06") + cnpj + std::string(14, ' ') + "R$  ", 76},
      {"E07", cabecalho("E07") + "01.03.02  " + std::string(8, ' '), 62},
      {"E08", cabecalho("E08") + cnpj + "MF000000000000042   ", 78},
      {"E10", cabecalho("E10") + "000011" + std::string(8, ' ') + "000000000000" + cnpj, 84},
      {"E11",
       cabecalho("E11") + "000041000003000123000005000099000000000007000002000000000011" + "000000000000123456" +
           "20241225102030",
       136},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    ASSERT_EQ(gera(c.tipo), 0);
    EXPECT_EQ(arquivo(), c.linha + "\n");
    EXPECT_EQ(c.linha.size(), c.largura);
  }
  // Totalizers and payment forms: every entry a line, nameless ones blank.
  ASSERT_EQ(gera("E17"), 0);
  std::string f = arquivo();
  EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 30);
  EXPECT_EQ(f.substr(0, 81), cabecalho("E17") + "03000042SANGRIA        0000000001234\n");
  EXPECT_EQ(f.substr(81, 81), cabecalho("E17") + "03000042SUPRIMENTO     0000000000000\n");
  EXPECT_EQ(f.substr(162 + 52, 15), std::string(15, ' '));
  ASSERT_EQ(gera("E18"), 0);
  f = arquivo();
  EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 20);
  EXPECT_EQ(f.substr(0, 81), cabecalho("E18") + "03000042DINHEIRO       0000000010000\n");
  // The identification and the maker were read once for all of them.
  EXPECT_EQ(lidas(40), 1);
  EXPECT_EQ(lidas(60), 1);
}

// A second E11 reads only the clock again; the reduction number wraps.
TEST_F(AtoCotepeMfd, LidoUmaVezEReducaoSeguinte) {
  ASSERT_EQ(gera("E11"), 0);
  const size_t antes = ecf.requests.size();
  ASSERT_EQ(gera("E11"), 0);
  ASSERT_EQ(ecf.requests.size(), antes + 1);
  EXPECT_EQ(ecf.requests.back().variable(), 23);
  for (const auto& [crz, seguinte] : {std::pair<int, const char*>{0x99, "000001"}, {0x00, "000001"}}) {
    ecf.variables[9] = bytes({crz, crz});
    ECFIF_atocotepe_termina(&ctx);
    ASSERT_EQ(gera("E17"), 0);
    EXPECT_EQ(arquivo().substr(46, 6), seguinte);
  }
}

// A line the file does not take answers 15; the caller's file stays as it
// was, none of the register's lines in it.
TEST_F(AtoCotepeMfd, LinhaQueOArquivoNaoRecebe) {
  yvtest::write_file("reg.txt", "anterior\n");
  int r = 0;
  {
    yvtest::FileSizeLimit limite(200);  // two lines of 81 bytes and part of the third
    r = gera("E18");
  }
  EXPECT_EQ(r, 15);
  EXPECT_EQ(arquivo(), "anterior\n");
  ASSERT_EQ(gera("E18"), 0);
  EXPECT_EQ(arquivo().substr(0, 81), cabecalho("E18") + "03000042DINHEIRO       0000000010000\n");
}

// A number of the printer goes whole into its field or fails the register
// (15), never cut to its last digits: a total of 14 digits in the 13 of
// E17, owner substitutions past 99 in the 2 of E17 and E18, a clock or a
// counter that is no BCD.
TEST_F(AtoCotepeMfd, NumeroQueNaoCabe) {
  std::string nf = ecf.variables[50];
  nf.replace(570, 7, bytes({0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}));
  ecf.variables[50] = nf;
  ASSERT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo().substr(44, 37), "03000042SANGRIA        9999999999999\n");
  nf.replace(570, 7, bytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34}));
  ecf.variables[50] = nf;
  const std::string antes = arquivo();
  EXPECT_EQ(gera("E17"), 15);
  EXPECT_EQ(arquivo(), antes) << "the register before, none of this one's lines";

  ECFIF_atocotepe_termina(&ctx);
  ecf.variables[11] = bytes({0x01, 0x00});
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(arquivo(), antes);
  ecf.variables[11] = bytes({0x00, 0x99});
  ECFIF_atocotepe_termina(&ctx);
  ASSERT_EQ(gera("E18"), 0);
  EXPECT_EQ(arquivo().substr(44, 2), "99");

  ecf.variables[23] = bytes({0x25, 0x12, 0x24, 0x1A, 0x20, 0x30});
  const std::string e18 = arquivo();
  EXPECT_EQ(gera("E11"), 15);
  EXPECT_EQ(arquivo(), e18);
  ecf.variables[6] = bytes({0x00, 0x01, 0x2B});
  ECFIF_atocotepe_termina(&ctx);
  EXPECT_EQ(gera("E06"), 15);
}

TEST_F(AtoCotepeMfd, Recusas) {
  for (const char* tipo : {"E03", "E05", "E09", "E12", ""}) {
    SCOPED_TRACE(tipo);
    yvtest::write_file("reg.txt", "velho\n");
    EXPECT_EQ(gera(tipo), 15);
    EXPECT_EQ(arquivo(), "velho\n") << "a register not made leaves the caller's file";
  }
  EXPECT_EQ(ECFIF_atocotepe_gera(&ctx, nullptr, const_cast<char*>("reg.txt"), 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_inicia(nullptr, 0), 2);
  // The older protocol lacks the variables of every register.
  BMTCLOCAL_flg_vers = 0;
  for (const char* tipo : {"E06", "E11", "E17"}) {
    SCOPED_TRACE(tipo);
    EXPECT_EQ(gera(tipo), 15);
    EXPECT_EQ(arquivo(), "velho\n");
  }
  // A failed variable read fails the register.
  BMTCLOCAL_flg_vers = 1;
  ECFIF_atocotepe_termina(&ctx);
  FPLOG_modo = 16;
  ecf.script = [](const Pedido& p) -> std::optional<Resposta> {
    if (p.variable() != 60) return std::nullopt;
    Resposta a;
    a.st2 = 0x01;
    return a;
  };
  EXPECT_EQ(gera("E07"), 15);
  EXPECT_EQ(ECFIF_atocotepe_termina(&ctx), 0);
  const std::string l = log();
  EXPECT_NE(l.find("AtoCOTEPE gera(E07)="), std::string::npos);
  EXPECT_NE(l.find("AtoCOTEPE termina."), std::string::npos);
}

}  // namespace
