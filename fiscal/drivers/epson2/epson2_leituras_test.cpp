// The Epson driver's fiscal readings over the stand-in: the X reading in
// both generations, its repeat code, the frame's entries over it and the
// day's opening with a reading; the clock bytes and the daylight-saving
// switch; the Z reduction with its counter rule, retry, daylight-saving
// change and clock correction on the rig's virtual clock; the last
// reduction's data in both generations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "bin.h"

#include "epson2_teste.hpp"

namespace {

using epson2_teste::Epson;

TEST_F(Epson, XReading) {
  struct Caso {
    const char* modelo;
    const char* funcao;
  };
  for (const Caso& c : {Caso{"TM-T88 FBIII", "RelatorioFiscal_LeituraX"},
                        Caso{"TM-T900F", "SCU_RelatorioFiscal_LeituraX"}}) {
    SCOPED_TRACE(c.modelo);
    // The model is identified again.
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    eps.limpa();
    EXPECT_EQ(op("ECFIF_leitura_x"), 0);
    EXPECT_EQ(eps.conta(c.funcao), 1);
    // A refused reading is repeated by its code.
    eps.define(std::string(c.funcao) + ".erro", "0E14;0000");
    EXPECT_EQ(op("ECFIF_leitura_x"), 19);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    EXPECT_EQ(eps.conta(c.funcao), 3);
  }
}

TEST_F(Epson, XReadingEntriesOfTheFrame) {
  modelo("TM-T88 FBIII");
  // With a report after it.
  EXPECT_EQ(op("ECFIF_leitura_x_com_relat"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_LeituraX"), 1);
  EXPECT_EQ(eps.conta("NaoFiscal_Abrir_Relatorio_Gerencial"), 1);
  EXPECT_EQ(op("ECFIF_leit_x_troca1"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_LeituraX"), 2);
  // The day opened with a reading first; its failure does not stop it.
  *f<int32_t*>("ECFIF_inicio_dia_com_lx") = 1;
  eps.define("RelatorioFiscal_LeituraX.erro", "0E14");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_abre"), 0);
  std::vector<std::string> v = eps.chamadas("RelatorioFiscal_");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "RelatorioFiscal_LeituraX()");
  EXPECT_EQ(v[1], "RelatorioFiscal_Abrir_Jornada()");
}

TEST_F(Epson, ClockDigits) {
  const std::vector<int> esperado = {0x31, 0x12, 0x20, 0x23, 0x23, 0x59, 0x59, 0x01};
  // First generation: the time and the daylight-saving state apart.
  eps.define("modelo.relogio", "31122023235959");
  eps.define("modelo.verao", "1");
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(*f<int32_t*>("ECFIF_tam_retorno"), 8);
  EXPECT_EQ(retornado(8), esperado);
  uint64_t lida = 0;
  ASSERT_EQ(f<int (*)(uint64_t*)>("ECFIF_le_datalida")(&lida), 0);
  EXPECT_EQ(std::memcmp(&lida, retornado(), 8), 0);
  // SCU: one reply with the flag after the digits.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(retornado(8), esperado);
  // A failed read is repeated by its code; a reply cut short is no clock:
  // its failure, the last clock left as it was.
  eps.define("SCU_Obter_Dados.erro", "0E14;0000");
  EXPECT_EQ(op("ECFIF_le_relogio"), 19);
  eps.define("SCU_Obter_Dados.9.0", "3112");
  EXPECT_EQ(op("ECFIF_repete"), 30);
  EXPECT_EQ(retornado(8), esperado);
  eps.define("SCU_Obter_Dados.9.0", "31122023235959 ");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(retornado(8)[7], 0);
}

TEST_F(Epson, DaylightSaving) {
  modelo("TM-T88 FBIII");
  constexpr int kVeraoPendente = 2319;
  auto pendente = [&] {
    int32_t v;
    std::memcpy(&v, bloco() + kVeraoPendente, 4);
    return v;
  };
  // First generation: recorded for the next Z, switched when asked again.
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(pendente(), 1);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 0);
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 1);
  EXPECT_EQ(pendente(), 0);
  // In force now: entering again does nothing; leaving is recorded.
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(pendente(), 2);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 1);
  // SCU (the printer still in force): at once, and only when it changes
  // anything.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  const std::vector<std::string> esperado = {"SCU_Config_Horario_Verao(\"0\")", "SCU_Config_Horario_Verao(\"1\")"};
  EXPECT_EQ(eps.chamadas("SCU_Config_Horario_Verao("), esperado);
}

TEST_F(Epson, MayReduce) {
  struct Caso {
    const char* modelo;
    const char* chave;
    std::string resposta;
    int esperado;
  };
  const std::string jornada(64, '0');
  const Caso casos[] = {
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "10", 1},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "01", 1},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "00", 0},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada, 0},  // cut short: blanks
      {"TM-T900F", "SCU_Obter_Dados.8.0", "0|2", 1},
      {"TM-T900F", "SCU_Obter_Dados.8.0", "0|0", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo + std::string(" ") + c.resposta);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    eps.define(c.chave, c.resposta);
    EXPECT_EQ(op("ECFIF_pode_reduzir"), c.esperado);
  }
  // A failed read: 1.
  eps.define("SCU_Obter_Dados.erro", "0E14");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
}

class Reducao : public Epson {
 protected:
  static constexpr int kVeraoPendente = 2319;
  int32_t pendente() {
    int32_t v;
    std::memcpy(&v, bloco() + kVeraoPendente, 4);
    return v;
  }
  // The printer's day open in the status, so that a failed reduction is not
  // taken for a day already closed.
  void dia_aberto() { eps.define("Obter_Estado_ImpressoraEX.saida2", "0000000010000000"); }
  // The computer's (virtual) time, just past the start of a second so that
  // the driver reads the same second.
  std::time_t agora() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    relogio.advance_us(1'000'000 - t.tv_nsec / 1000 + 1000);
    return std::time(nullptr);
  }
  static std::string formata(std::time_t t, const char* formato) {
    std::tm tm;
    localtime_r(&t, &tm);
    char b[16];
    std::strftime(b, sizeof b, formato, &tm);
    return b;
  }
  static std::string rz(std::time_t t, int verao) {
    return "RelatorioFiscal_RZ(\"" + formata(t, "%d%m%Y") + "\",\"" + formata(t, "%H%M%S") + "\"," +
           std::to_string(verao) + ")";
  }
};

// With ECFIF_modo_reducao 1 one noted Z is made once: the POS calls
// ECFIF_espera_terminar_reducao from its loop, and the calls after it make
// no Z while none waits.
TEST_F(Reducao, DeferredZMadeOnceForOneNotedZ) {
  modelo("TM-T88 FBIII");
  dia_aberto();
  *f<int32_t*>("ECFIF_modo_reducao") = 1;
  EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_RZ"), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_RZ"), 1);
}

// The day ends: the COO-initial file names the next day's first document,
// the pending daylight-saving change goes with the reduction, the receipt
// state is reset and the tax-rate file is applied.
TEST_F(Reducao, ZReduction) {
  modelo("TM-T88 FBIII");
  eps.define("modelo.coo", "100");
  yvtest::write_file("EPSALIQ.CFG", "[ALIQUOTAS]\n01=T0700\n");
  struct Caso {
    int32_t pendente;
    int verao;
  };
  for (const Caso& c : {Caso{1, 1}, Caso{2, 0}, Caso{0, 2}}) {
    SCOPED_TRACE(c.pendente);
    grava_int(kVeraoPendente, c.pendente);
    bloco()[kDocAberto] = 1;
    bloco()[kNPagamentos] = 3;
    bloco()[kNPagamentosCupom] = 2;
    eps.limpa();
    ASSERT_EQ(op("ECFIF_reducao_z"), 0);
    EXPECT_EQ(eps.chamadas("RelatorioFiscal_RZ"),
              std::vector<std::string>({"RelatorioFiscal_RZ(\"\",\"\"," + std::to_string(c.verao) + ")"}));
    EXPECT_EQ(pendente(), 0);
    EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "102");
    EXPECT_EQ(bloco()[kDocAberto], 0);
    EXPECT_EQ(bloco()[kNPagamentos], 0);
    EXPECT_EQ(bloco()[kNPagamentosCupom], 0);
    EXPECT_EQ(bloco()[kEstadoDia], 32);
  }
  EXPECT_EQ(eps.conta("Config_Aliquota"), 0);  // applied by the first one
  // A refused reduction keeps the change pending and is repeated by its code.
  dia_aberto();
  grava_int(kVeraoPendente, 1);
  eps.define("RelatorioFiscal_RZ.erro", "0E14;0000");
  EXPECT_EQ(op("ECFIF_reducao_z"), 19);
  EXPECT_EQ(pendente(), 1);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(pendente(), 0);
}

// When the maker's answer is lost, the Z counter, then the printer's state
// tell whether the reduction was made; an answer 2 is tried once more
// without the clock.
TEST_F(Reducao, SuccessJudgedByCounterAndState) {
  modelo("TM-T88 FBIII");
  eps.define("modelo.crz", "41");
  dia_aberto();
  eps.define("RelatorioFiscal_RZ.erro", "0E14");
  eps.define("RelatorioFiscal_RZ.perdida", "1;0");
  bloco()[kDocAberto] = 1;
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);  // 41 before, 42 after
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(op("ECFIF_reducao_z"), 19);  // the counter did not move
  // The printer has no fiscal day open afterwards: made.
  eps.define("Obter_Estado_ImpressoraEX.saida2", "0000000000000000");
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  // 2 with the clock: once more with empty date and time.
  dia_aberto();
  ASSERT_EQ(opcao("FPEPSON1_ACERTA_RELOGIO"), 1);
  eps.define("RelatorioFiscal_RZ.erro", "0201;0000");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  const std::vector<std::string> v = eps.chamadas("RelatorioFiscal_RZ");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0], "RelatorioFiscal_RZ(\"\",\"\",2)");
  EXPECT_EQ(v[1], "RelatorioFiscal_RZ(\"\",\"\",2)");
  // The SCU generation: the transmission flag, the counter from its query;
  // its clock (15/03/2024 10:30:00) is far behind and moves 293 s.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  ASSERT_EQ(opcao("FPEPSON1_ATIVA_TRANSMISSAO_SEFAZ"), 1);
  eps.define("SCU_RelatorioFiscal_RZEX.erro", "0E14");
  eps.define("SCU_RelatorioFiscal_RZEX.perdida", "1");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(eps.chamadas("SCU_RelatorioFiscal_RZEX"),
            std::vector<std::string>({"SCU_RelatorioFiscal_RZEX(\"15032024\",\"103453\",\"1\")"}));
}

// The clock correction moves the printer toward the computer by at most
// 293 s; a printer ahead is waited for and read again; the date goes as
// DDMM20YY.
TEST_F(Reducao, ClockCorrection) {
  struct Caso {
    int adiantado;  // seconds the printer is ahead of the computer
    int espera;     // seconds waited before the reduction
    int correcao;   // seconds added to the printer's time read last
    bool aviso;
  };
  const Caso casos[] = {
      {30, 0, 0, false},    {-30, 0, 0, false},       {-100, 0, 100, false},
      {-400, 0, 293, false}, {200, 60, -200, true}, {1000, 293, -293, true},
  };
  modelo("TM-T88 FBIII");
  ASSERT_EQ(opcao("FPEPSON1_ACERTA_RELOGIO"), 1);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.adiantado);
    std::vector<std::string>& a = avisos();
    a.clear();
    const std::time_t cpu = agora();
    const std::time_t ecf = cpu + c.adiantado;
    // After a wait the printer's clock has moved on with it.
    const std::time_t ecf_depois = ecf + c.espera;
    eps.define("Obter_Hora_Relogio.saida",
               formata(ecf, "%d%m%Y%H%M%S") + ";" + formata(ecf_depois, "%d%m%Y%H%M%S"));
    eps.limpa();
    const int64_t antes = relogio.elapsed_us();
    ASSERT_EQ(op("ECFIF_reducao_z"), 0);
    const int64_t esperou = relogio.elapsed_us() - antes;
    EXPECT_GE(esperou, c.espera * 1'000'000LL);
    EXPECT_LT(esperou, c.espera * 1'000'000LL + 2'000'000);
    EXPECT_EQ(eps.chamadas("RelatorioFiscal_RZ"),
              std::vector<std::string>({rz((c.aviso ? ecf_depois : ecf) + c.correcao, 2)}));
    EXPECT_EQ(eps.conta("Obter_Hora_Relogio"), c.aviso ? 2 : 1);
    if (c.aviso)
      EXPECT_EQ(a, std::vector<std::string>({"3AjustandoRelogio", "0"}));
    else
      EXPECT_TRUE(a.empty());
  }
}

class UltimaRz : public Epson {
 protected:
  int le_rz(BIN8* t, int n = 0) { return f<int (*)(BIN8*, int)>("ECFIF_le_rz")(t, n); }
  static uint64_t v(const BIN8& b) {
    uint64_t x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  }
  // A table whose every value is 777, so that what is not written shows.
  static std::vector<BIN8> tabela() {
    std::vector<BIN8> t(120);
    for (BIN8& b : t) _ato8(&b, "777");
    return t;
  }
  static std::string numero(uint64_t n, std::size_t largura) {
    std::string s = std::to_string(n);
    return std::string(largura - s.size(), '0') + s;
  }
};

// The first generation's record: fixed offsets, '?' for a value it lacks,
// the tax-rate positions T, S, T at 60, 101 and 62, the derived total.
TEST_F(UltimaRz, FirstGenerationRecord) {
  modelo("TM-T88 FBIII");
  std::string r(1280, '0');
  auto poe = [&](std::size_t pos, const std::string& t) { r.replace(pos, t.size(), t); };
  poe(0, "31122023");
  poe(14, "??????");
  poe(20, "000123");
  poe(26, "000041");
  poe(68, "?");
  poe(86, numero(10000, 18));
  poe(104, numero(100, 17));  // cancellations on ICMS
  poe(1157, "03");
  poe(257, "T1800S0500X0000");
  poe(383, numero(1000, 17) + numero(2000, 17) + numero(3000, 17) + numero(100, 17) + numero(200, 17) +
               numero(300, 17));
  r.replace(257 + 10, 1, "T");  // the third entry: T again
  eps.define("Obter_Dados_Ultima_RZ.saida", r);
  eps.define("modelo.coo", "500");
  bloco()[kDocAberto] = 1;
  std::vector<BIN8> t = tabela();
  ASSERT_EQ(le_rz(t.data()), 0);
  EXPECT_EQ(v(t[19]), 0u);  // '?' and no COO-initial file
  EXPECT_EQ(v(t[0]), 31122023u);
  EXPECT_EQ(v(t[1]), 123u);
  EXPECT_EQ(v(t[2]), 41u);
  EXPECT_EQ(v(t[4]), 777u);
  EXPECT_EQ(v(t[6]), 10000u);
  EXPECT_EQ(v(t[9]), 100u);
  EXPECT_EQ(v(t[60]), 1800u);
  EXPECT_EQ(v(t[40]), 1000u);
  EXPECT_EQ(v(t[101]), 500u);
  EXPECT_EQ(v(t[81]), 2000u);
  EXPECT_EQ(v(t[62]), 0u);
  EXPECT_EQ(v(t[42]), 3000u);
  EXPECT_EQ(v(t[80]), 777u);
  EXPECT_EQ(v(t[13]), 100u);
  EXPECT_EQ(v(t[15]), 300u);
  EXPECT_EQ(v(t[5]), 10000u - 100 - 6000 - 600);
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  // The COO-initial file was rewritten for the next reading; a record with
  // the first COO takes it over.
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "502");
  t = tabela();
  ASSERT_EQ(le_rz(t.data()), 0);
  EXPECT_EQ(v(t[19]), 502u);
  poe(14, "000400");
  eps.define("Obter_Dados_Ultima_RZ.saida", r);
  ASSERT_EQ(le_rz(t.data()), 0);
  EXPECT_EQ(v(t[19]), 400u);
  // A failed read keeps the state; a null table is refused.
  bloco()[kDocAberto] = 1;
  eps.define("Obter_Dados_Ultima_RZ.erro", "0E14");
  EXPECT_EQ(le_rz(t.data()), 19);
  EXPECT_EQ(bloco()[kDocAberto], 1);
  EXPECT_EQ(le_rz(nullptr), 2);
}

// Where the record has no first COO, the COO-initial file's number whole
// (never its first 6 digits); a file that holds no number is no data of the
// reduction, in either generation (30, the day not taken for closed).
TEST_F(UltimaRz, CooInitialFileReadWhole) {
  modelo("TM-T88 FBIII");
  std::string r(1280, '0');
  r.replace(0, 8, "31122023");
  r.replace(14, 6, "??????");
  r.replace(1157, 2, "00");
  eps.define("Obter_Dados_Ultima_RZ.saida", r);
  eps.define("modelo.coo", "500");
  std::vector<BIN8> t = tabela();
  yvtest::write_file("EPSCOOIN.TXT", "1000090");
  ASSERT_EQ(le_rz(t.data()), 0);
  EXPECT_EQ(v(t[19]), 1000090u);
  for (const char* arquivo : {"1000090x", "18446744073709551616"}) {
    SCOPED_TRACE(arquivo);
    yvtest::write_file("EPSCOOIN.TXT", arquivo);
    bloco()[kEstadoDia] = 16;
    EXPECT_EQ(le_rz(t.data()), 30);
    EXPECT_EQ(bloco()[kEstadoDia], 16);
  }
  modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.4.1", "0|" + numero(9000, 18));
  eps.define("SCU_Obter_Dados.17.0", "0041|31122023|x|0042|000000400|000000123|x|0|0|0|0|0|0|0|0|0|00");
  yvtest::write_file("EPSCOOIN.TXT", "12x");
  EXPECT_EQ(le_rz(t.data()), 30);
}

// The SCU generation asks for reduction n and reads its fields and the
// rate entries of field 16.
TEST_F(UltimaRz, ScuQuery) {
  modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.4.1", "0|" + numero(9000, 18));
  std::string campos[17] = {"0041", "31122023", "x", "0042", "000000400", "000000123", "x", numero(1000, 18),
                            numero(50, 18), numero(10, 18), numero(20, 18), "0", "0", "0", "0", "03",
                            "T|1800|" + numero(500, 18) + "|S|0500|" + numero(600, 18) + "|T|0700|" + numero(700, 18)};
  std::string d;
  for (const std::string& c : campos) d += (d.empty() ? "" : "|") + c;
  eps.define("SCU_Obter_Dados.17.5", d);
  std::vector<BIN8> t = tabela();
  ASSERT_EQ(le_rz(t.data(), 5), 0);
  EXPECT_EQ(eps.chamadas("SCU_Obter_Dados(\"17\"").size(), 1u);
  EXPECT_EQ(v(t[0]), 31122023u);
  EXPECT_EQ(v(t[1]), 123u);
  EXPECT_EQ(v(t[2]), 41u);
  EXPECT_EQ(v(t[3]), 42u);
  EXPECT_EQ(v(t[19]), 400u);
  EXPECT_EQ(v(t[6]), 9000u);
  EXPECT_EQ(v(t[5]), 8000u);
  EXPECT_EQ(v(t[7]), 10u);  // surcharges on ICMS, field 9
  EXPECT_EQ(v(t[9]), 20u);  // cancellations on ICMS, field 10
  EXPECT_EQ(v(t[11]), 50u);
  EXPECT_EQ(v(t[4]), 777u);
  EXPECT_EQ(v(t[13]), 777u);
  EXPECT_EQ(v(t[60]), 1800u);
  EXPECT_EQ(v(t[40]), 500u);
  EXPECT_EQ(v(t[101]), 500u);
  EXPECT_EQ(v(t[81]), 600u);
  EXPECT_EQ(v(t[62]), 700u);
  EXPECT_EQ(v(t[42]), 700u);
}

}  // namespace
