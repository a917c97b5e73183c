// The Epson driver's registers of the electronic fiscal file over the
// stand-in: every line byte for byte in both call generations, the GT word
// by model, the fixed date when the version call fails, the SCU entries
// whose queries fail skipped and the counters' places.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "epson2_teste.hpp"
#include "fpepson2.h"
#include "yvtest.hpp"

namespace {

struct Sessao {
  void* area = nullptr;
  int32_t tamanho = 0;
};

std::string T(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
}
std::string N(const std::string& t, std::size_t n) { return std::string(n - t.size(), '0') + t; }

class EpsonRegistros : public epson2_teste::Epson {
 protected:
  void TearDown() override {
    f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
    Epson::TearDown();
  }
  void impressora(const char* m) {
    f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    eps.define("modelo.nome", m);
    eps.define("modelo.serie", "EP0123456789");
    eps.define("modelo.firmware", "01.02.0345");
    eps.define("Obter_Dados_Usuario.saida", "12.345.678/0001-90");
    eps.define("SCU_Obter_Dados.15.8", "12.345.678/0001-90");
    eps.define("Obter_Numero_Usuario.saida", "03");
    *f<int32_t*>("FPEPSON2_modelo_ecf") = 0;
    ASSERT_EQ(f<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&s, 0), 0);
  }
  int gera(const char* registro, const char* arquivo = "reg.txt") {
    return f<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(&s, const_cast<char*>(registro),
                                                                        const_cast<char*>(arquivo), 0);
  }
  std::string arquivo() {
    return std::filesystem::exists("reg.txt") ? yvtest::read_file("reg.txt") : std::string("(nenhum)");
  }
  std::string cabeca(const char* registro, const char* modelo) {
    return std::string(registro) + T("EP0123456789", 20) + " " + T(modelo, 20);
  }
  static constexpr const char* kCnpj = "12345678000190";
  Sessao s;
};

TEST_F(EpsonRegistros, LinesOfTheFirstGeneration) {
  impressora("TM-T88 FBIII");
  // COO, CRZ, CRO, GNF, ..., GRG, CCF, ..., detail tape at their places.
  eps.define("Obter_Contadores.saida", std::string("000123") + "000041" + "000002" + "000045" + "999999999999" +
                                           "000008" + "000067" + "999999" + "000007");
  eps.define("Obter_GT.saida", "000000000001234567");
  eps.define("modelo.relogio", "25122024103000");
  eps.define("Obter_Versao_SWBasicoEX.saida2", "21102009");
  const char* m = "TM-T88 FBIII";
  struct Caso {
    const char* registro;
    std::string linha;
    std::size_t largura;
  };
  const Caso casos[] = {
      {"E05", cabeca("E05", m) + kCnpj + "20091021" + "090807" + "EPSONFB3GT", 82},
      {"E06", cabeca("E06", m) + kCnpj + "20091021" + "090807" + T("R$", 4), 76},
      {"E07", cabeca("E07", m) + "01.02.0345" + "20091021", 62},
      {"E08", cabeca("E08", m) + kCnpj + T("", 20), 78},
      {"E10", cabeca("E10", m) + "000007" + T("", 8) + "000000000000" + kCnpj, 84},
      {"E11", cabeca("E11", m) + "000042" + "000002" + "000123" + "000045" + "000067" + "000000000000" + "000008" +
                  "000000" + "000007" + "000000000001234567" + "20241225" + "103000",
       136},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.registro);
    EXPECT_EQ(gera(c.registro), 0);
    EXPECT_EQ(arquivo(), c.linha + "\n");
    EXPECT_EQ(c.linha.size(), c.largura);
  }
  // E17 and E18 with the next CRZ; a name blank at its 3rd or 4th character
  // is no totaliser; E18 ends with the change.
  auto total = [&](const char* registro, const char* nome, const std::string& valor) {
    return cabeca(registro, m) + "03" + "000042" + T(nome, 15) + N(valor, 13) + "\n";
  };
  eps.define("Obter_Tabela_NaoFiscais.saida", T("01SANGRIA", 17) + N("1500", 13) + "    " + T("02 X", 34) +
                                                  T("03FUNDO", 17) + N("7", 13) + "    ");
  EXPECT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), total("E17", "SANGRIA", "1500") + total("E17", "FUNDO", "7"));
  EXPECT_EQ(total("E17", "x", "").size(), 81u);
  eps.define("Obter_Total_Troco.saida", "0000000000250");
  eps.define("Obter_Tabela_Pagamentos.saida", T("01Dinheiro", 17) + N("100", 13) + T("", 14) + T("02 X", 44) +
                                                  T("03Cartao", 17) + N("0", 13) + T("", 14));
  EXPECT_EQ(gera("E18"), 0);
  EXPECT_EQ(arquivo(), total("E18", "Dinheiro", "100") + total("E18", "Cartao", "") + total("E18", "TROCO", "250"));
  // The version call failing leaves the software date.
  eps.define("Obter_Versao_SWBasicoEX.erro", "0E14");
  EXPECT_EQ(gera("E07"), 0);
  EXPECT_EQ(arquivo(), cabeca("E07", m) + "01.02.0345" + "20091021\n");
  // Read once per session.
  EXPECT_EQ(eps.conta("Obter_Contadores"), 1);
  EXPECT_EQ(eps.conta("Obter_Numero_Usuario"), 1);
  // Refused types leave the earlier register's file as it was; the other GT word.
  const std::string e07 = arquivo();
  for (const char* t : {"E03", "E04", "E09", "E12"}) EXPECT_EQ(gera(t), 15) << t;
  EXPECT_EQ(arquivo(), e07);
  impressora("TM-T88 FBII");
  EXPECT_EQ(gera("E05"), 0);
  EXPECT_NE(arquivo().find("EPSONFB1GT"), std::string::npos);
}

// A counter, total, date or user number the printer answers short, with
// other characters or past its field is no number of the line: the
// register answers 15 and writes nothing, where the line held its last
// digits or zeros. At the field's limit the line is written.
TEST_F(EpsonRegistros, NumbersThatDoNotFitRefuseTheLine) {
  const std::string contadores = std::string("000123") + "000041" + "000002" + "000045" + "999999999999" + "000008" +
                                 "000067" + "999999" + "000007";
  struct Caso {
    const char* modelo;
    const char* registro;
    const char* chave;
    std::string valor;
    int resultado;
  };
  const Caso casos[] = {
      {"TM-T88 FBIII", "E11", "Obter_Contadores.saida", "000123" "0000A1" + contadores.substr(12), 15},
      {"TM-T88 FBIII", "E10", "Obter_Contadores.saida", contadores.substr(0, 59), 15},
      {"TM-T88 FBIII", "E10", "Obter_Contadores.saida", contadores, 0},
      {"TM-T88 FBIII", "E11", "Obter_GT.saida", std::string(18, '9'), 0},
      {"TM-T88 FBIII", "E11", "Obter_GT.saida", "1" + std::string(18, '0'), 15},
      {"TM-T88 FBIII", "E11", "Obter_GT.saida", "12A4", 15},
      {"TM-T88 FBIII", "E11", "Obter_GT.saida", "", 15},
      {"TM-T88 FBIII", "E11", "modelo.relogio", "2512202410300", 15},
      {"TM-T88 FBIII", "E11", "modelo.relogio", "25122024103O00", 15},
      {"TM-T88 FBIII", "E05", "Obter_Numero_Usuario.saida", "123", 15},
      {"TM-T88 FBIII", "E05", "Obter_Numero_Usuario.saida", "X", 15},
      {"TM-T88 FBIII", "E05", "Obter_Numero_Usuario.saida", "99", 0},
      {"TM-T88 FBIII", "E18", "Obter_Total_Troco.saida", "9999999999999", 0},
      {"TM-T88 FBIII", "E18", "Obter_Total_Troco.saida", "19999999999999", 15},
      {"TM-T900F", "E11", "SCU_Obter_Dados.1.0", "x|000999999|x|0|x|0|x|0|x|0|x|x|x|0|x|x|x|0", 0},
      {"TM-T900F", "E11", "SCU_Obter_Dados.1.0", "x|001000000|x|0|x|0|x|0|x|0|x|x|x|0|x|x|x|0", 15},
      {"TM-T900F", "E11", "SCU_Obter_Dados.1.0", "x|0|x|0|x|0|x|1234567890|x|0|x|x|x|0|x|x|x|0", 15},
      {"TM-T900F", "E11", "SCU_Obter_Dados.4.0", "x|1234567890123456789", 15},
      // A counters reply cut short has no counters past its end, not zeros.
      {"TM-T900F", "E10", "SCU_Obter_Dados.1.0", "x|0|x|0", 15},
      {"TM-T900F", "E11", "SCU_Obter_Dados.1.0", "x|0|x|0", 15},
      {"TM-T900F", "E11", "SCU_Obter_Dados.1.0", "x|0|x|0|x|0|x|0|x|0|x|x|x|   |x|x|x|0", 15},
      {"TM-T88 FBIII", "E11", "Obter_GT.saida", "   ", 15},
      {"TM-T900F", "E18", "SCU_Obter_Dados.7.21", "x|12345678901234", 15},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.registro + " " + c.chave + "=\"" + c.valor + "\"");
    impressora(c.modelo);
    eps.define("Obter_Contadores.saida", contadores);
    eps.define("Obter_GT.saida", "000000000001234567");
    eps.define("modelo.relogio", "25122024103000");
    eps.define("Obter_Total_Troco.saida", "0000000000250");
    eps.define("Obter_Tabela_Pagamentos.saida", "");
    eps.define("SCU_Obter_Dados.1.0", "x|0|x|0|x|0|x|0|x|0|x|x|x|0|x|x|x|0");
    eps.define("SCU_Obter_Dados.4.0", "x|0");
    eps.define("SCU_Obter_Dados.9.0", "25122024103000V");
    eps.define("SCU_Obter_Dados.7.21", "x|0");
    eps.define(c.chave, c.valor);
    std::filesystem::remove("reg.txt");
    EXPECT_EQ(gera(c.registro), c.resultado);
    // A refused line fails the whole register: no line of it is in a file.
    const bool troco = std::string(c.registro) == "E18";
    if (c.resultado == 0) {
      EXPECT_NE(arquivo().find(troco ? "TROCO" : c.registro), std::string::npos);
    } else {
      EXPECT_EQ(arquivo(), "(nenhum)");
    }
  }
}

TEST_F(EpsonRegistros, LinesOfTheScuModels) {
  impressora("TM-T900F");
  EXPECT_EQ(s.tamanho, 550);
  eps.define("SCU_Obter_Dados.1.0", "x|000000123|x|000045|x|000002|x|000041|x|000067|x|x|x|000000007|x|x|x|000008");
  eps.define("SCU_Obter_Dados.4.0", "x|1234567");
  eps.define("SCU_Obter_Dados.9.0", "25122024103000V");
  eps.define("SCU_Obter_Dados.15.18", "GTSCU12345");
  eps.define("SCU_Obter_Dados.15.11", "R$");
  const char* m = "TM-T900F";
  EXPECT_EQ(gera("E05"), 0);
  EXPECT_EQ(arquivo(), cabeca("E05", m) + kCnpj + "20141224" + "090807" + "GTSCU12345\n");
  EXPECT_EQ(gera("E11"), 0);
  // The CRZ as read.
  EXPECT_EQ(arquivo(), cabeca("E11", m) + "000041" + "000002" + "000123" + "000045" + "000067" + "000000000000" +
                           "000008" + "000000" + "000007" + "000000000001234567" + "20241225" + "103000\n");
  // E17 and E18 one higher; the entries whose queries fail are skipped.
  eps.define("SCU_Obter_Dados.12.1", "1|SANGRIA");
  eps.define("SCU_Obter_Dados.3.1", "1|x|1500");
  eps.define("SCU_Obter_Dados.12.2", "2|SUPRIMENTO");
  eps.define("SCU_Obter_Dados.3.2", "2|x|700");
  eps.define("SCU_Obter_Dados.erro", "0000;0000;0000;0E14;0000");
  EXPECT_EQ(gera("E17"), 0);
  const std::string l = arquivo();
  EXPECT_EQ(l.substr(0, 80), cabeca("E17", m) + "03" + "000042" + T("SANGRIA", 15) + N("1500", 13));
  EXPECT_EQ(l.find("SUPRIMENTO"), std::string::npos);
  eps.define("SCU_Obter_Dados.erro", "0000");
  eps.define("SCU_Obter_Dados.7.21", "x|90");
  EXPECT_EQ(gera("E18"), 0);
  const std::string e18 = arquivo();
  EXPECT_EQ(e18.substr(e18.size() - 35), "000042" + T("TROCO", 15) + N("90", 13) + "\n");
  EXPECT_EQ(gera("E08"), 0);
  EXPECT_EQ(gera("E10"), 0);
  EXPECT_EQ(arquivo().size(), 85u);
}

}  // namespace
