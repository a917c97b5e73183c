// The Bematech driver's readings and clock, loaded by file name over the
// stand-in on the rig's virtual clock: the Z reduction with its paper wait,
// COO-initial file and clock correction, the deferred reduction, the last
// reduction's data by kind of model, the clock answer and daylight saving.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "bin.h"
#include "fpbematech2.h"
#include "yvtest.hpp"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

class Leituras : public Bematech {
 protected:
  // The computer's (virtual) time, just past the start of a second so that
  // the driver reads the same second.
  std::time_t agora() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    relogio.advance_us(1'000'000 - t.tv_nsec / 1000 + 1000);
    return std::time(nullptr);
  }
  // DDMMYY and hhmmss of a time.
  static std::pair<std::string, std::string> data_hora(std::time_t t) {
    std::tm tm;
    localtime_r(&t, &tm);
    char d[8], h[8];
    std::strftime(d, sizeof d, "%d%m%y", &tm);
    std::strftime(h, sizeof h, "%H%M%S", &tm);
    return {d, h};
  }
  void impressora_em(std::time_t t) {
    auto [d, h] = data_hora(t);
    bema.define("DataHoraImpressora.saida", d + "|" + h);
  }
  std::string reducao(std::time_t t) {
    auto [d, h] = data_hora(t);
    return "ReducaoZ(\"" + d + "\",\"" + h + "\")";
  }
  int le_info(int codigo, std::string& saida) {
    char b[FPBEMATECH2_TAM_INFO] = "x";
    int r = f<int (*)(char*, int)>("ECFIF_le_info")(b, codigo);
    saida = b;
    return r;
  }
  int le_rz(BIN8* t) { return f<int (*)(BIN8*, int)>("ECFIF_le_rz")(t, 0); }
};

uint64_t v(const BIN8& b) {
  uint64_t x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// A paper failure delays the reduction 15 s; the COO-initial file names
// the next day's first document; 18 is success; the day ends.
TEST_F(Leituras, ZReduction) {
  modelo("MP20FI");
  bema.define("VerificaEstadoImpressora.saida", "6|0x80|0");
  bema.define("NumeroCupom.saida", "000100");
  bema.define("ReducaoZ.status", "6|0x20|0|0");
  bloco()[kDocAberto] = 1;
  bloco()[kNPagamentos] = 3;
  const int64_t antes = relogio.elapsed_us();
  ASSERT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_GE(relogio.elapsed_us() - antes, 15'000'000);
  EXPECT_LT(relogio.elapsed_us() - antes, 20'000'000);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}), Textos({"ReducaoZ(\"\",\"\")"}));
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "102");
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  // A failure keeps its repetition code; the MFD models with the master
  // report option close the day with FechamentoDoDia.
  carrega();
  modelo("MP4000FI");
  bema.define("ReducaoZ.status", "6|0|0|1");
  EXPECT_EQ(op("ECFIF_reducao_z"), 2);
  bema.define("ReducaoZ.status", "6|0|0|0");
  EXPECT_EQ(repete(), 0);
  ASSERT_EQ(opcao("ECFBEMATECH_EMITE_RELAT_TIPO_60_MESTRE"), 1);
  bema.limpa();
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ", "FechamentoDoDia"}), Textos({"FechamentoDoDia()"}));
}

// The clock correction: a printer ahead waits and is set back, one behind
// is set forward, at most 293 s each time.
TEST_F(Leituras, ClockCorrection) {
  struct Caso {
    int adiantado;       // seconds the printer is ahead of the computer
    int espera;          // seconds waited before the reduction
    int correcao;        // seconds added to the printer's time
    bool aviso;
  };
  const Caso casos[] = {
      {45, 0, 0, false},    {-45, 0, 0, false},   {120, 60, -120, true},
      {600, 293, -293, true}, {-600, 0, 293, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.adiantado);
    carrega();
    std::vector<std::string>& a = avisos();
    a.clear();
    modelo("MP4000FI");
    ASSERT_EQ(opcao("ECFBEMATECH_ACERTA_RELOGIO"), 1);
    bema.limpa();
    const std::time_t cpu = agora();
    impressora_em(cpu + c.adiantado);
    const int64_t antes = relogio.elapsed_us();
    ASSERT_EQ(op("ECFIF_reducao_z"), 0);
    const int64_t esperou = relogio.elapsed_us() - antes;
    EXPECT_GE(esperou, c.espera * 1'000'000LL);
    EXPECT_LT(esperou, c.espera * 1'000'000LL + 2'000'000);
    EXPECT_EQ(chamadas_de({"ReducaoZ"}), Textos({reducao(cpu + c.adiantado + c.correcao)}));
    if (c.aviso)
      EXPECT_EQ(a, Textos({"3AjustandoRelogio", "0"}));
    else
      EXPECT_EQ(a, Textos());
  }
  // The CV0909 models send the transmission flag; a clock that cannot be
  // read stops the reduction before it is sent.
  carrega();
  modelo("MP4200FI");
  bema.limpa();
  ASSERT_EQ(opcao("ECFBEMATECH_ATIVA_TRANSMISSAO_SEFAZ"), 1);
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}), Textos({"ReducaoZCV0909(\"\",\"\",\"1\")"}));
  ASSERT_EQ(opcao("ECFBEMATECH_ACERTA_RELOGIO"), 1);
  bema.limpa();
  bema.define("DataHoraImpressora.status", "6|0|0|1");
  EXPECT_NE(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}), Textos());
}

// With ECFIF_modo_reducao 1 the reduction waits for
// ECFIF_espera_terminar_reducao; the reduction counter counts it meanwhile.
TEST_F(Leituras, DeferredReduction) {
  modelo("MP4000FI");
  bema.define("NumeroReducoes.saida", "0041");
  int32_t* modo = f<int32_t*>("ECFIF_modo_reducao");
  *modo = 1;
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}), Textos());
  std::string s;
  ASSERT_EQ(le_info(53, s), 0);
  EXPECT_EQ(s, "42");
  ASSERT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}).size(), 1u);
  ASSERT_EQ(le_info(53, s), 0);
  EXPECT_EQ(s, "0041");
  // Called again from the POS's loop: no Z waits, none is made.
  EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}).size(), 1u);
  // Another mode: the first reduces, the second answers 0.
  *modo = 0;
  bema.limpa();
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  ASSERT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(chamadas_de({"ReducaoZ"}).size(), 1u);
}

// The readings with a report after them: the report's failure is success
// after a reduction, a failure after an X reading.
TEST_F(Leituras, ReadingsWithReport) {
  modelo("MP4000FI");
  bema.define("AbreRelatorioGerencialMFD.status", "6|0|0|1");
  EXPECT_EQ(op("ECFIF_reducao_z_com_relat"), 0);
  EXPECT_EQ(op("ECFIF_leitura_x_com_relat"), 2);
  bema.define("AbreRelatorioGerencialMFD.status", "6|0|0|0");
  bema.limpa();
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(chamadas_de({"LeituraX", "AbreRelatorio"}),
            Textos({"LeituraX()", "AbreRelatorioGerencialMFD(\"01\")"}));
  bema.limpa();
  EXPECT_EQ(op("ECFIF_leit_x_troca1"), 0);
  EXPECT_EQ(op("FPBEMATECH2_leitura_x_pela_serial"), 0);
  EXPECT_EQ(chamadas_de({"LeituraX"}), Textos({"LeituraX()", "LeituraXSerial()"}));
}

// The last reduction's data, by kind of model.
TEST_F(Leituras, LastReductionOlderModels) {
  modelo("MP20FI");
  yvtest::write_file("BMTCOOIN.TXT", "000090");
  bema.define("NumeroCupom.saida", "000130");
  bema.define("DadosUltimaReducao.saida",
              "X,000000000000100000,00000000000100,00000000000200,18001200,"
              "0000000000100000000000002000000000000003000000000000040000000000000500,"
              "0,0,0,0,000123,0,02,150124,00000000000050,0");
  BIN8 t[120];
  std::memset(t, 0xFF, sizeof t);
  ASSERT_EQ(le_rz(t), 0);
  const std::pair<int, uint64_t> esperados[] = {{0, 15012024}, {1, 123},  {5, 95450}, {6, 100000}, {7, 50},
                                                {9, 100},      {11, 200}, {13, 500},  {14, 300},   {15, 400},
                                                {19, 90},      {40, 1000}, {41, 2000}, {60, 1800}, {61, 1200}};
  for (auto [i, x] : esperados) EXPECT_EQ(v(t[i]), x) << i;
  EXPECT_EQ(v(t[8]), UINT64_MAX);  // not written on these models
  EXPECT_EQ(v(t[42]), UINT64_MAX);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "132");
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  // A count of tax positions or a value with other characters is no data of
  // the reduction: 30, the day not taken for closed.
  for (const char* r : {"X,000000000000100000,00000000000100,00000000000200,18001200,0,0,0,0,0,000123,0,0X,150124,0,0",
                        "X,000000000000100000,00000000000100,0000000000O200,18001200,0,0,0,0,0,000123,0,02,150124,0,0"}) {
    SCOPED_TRACE(r);
    bloco()[kEstadoDia] = 16;
    bema.define("DadosUltimaReducao.saida", r);
    EXPECT_EQ(le_rz(t), 30);
    EXPECT_EQ(bloco()[kEstadoDia], 16);
  }
}

// The day's first COO is the COO-initial file's number whole (a 9-digit
// COO of the CV0909 models is no 6-digit one); a file that holds no number
// (other characters, past 64 bits) is no data of the reduction: 30. The
// day's first COO of the information reader is the same whole number.
TEST_F(Leituras, CooInitialFileReadWhole) {
  modelo("MP20FI");
  bema.define("NumeroCupom.saida", "000130");
  bema.define("DadosUltimaReducao.saida",
              "X,000000000000100000,00000000000100,00000000000200,18001200,"
              "0000000000100000000000002000000000000003000000000000040000000000000500,"
              "0,0,0,0,000123,0,02,150124,00000000000050,0");
  BIN8 t[120] = {};
  struct Caso {
    const char* arquivo;
    int resultado;
    uint64_t coo;
  };
  const Caso casos[] = {{"1000090", 0, 1000090},
                        {"123456789", 0, 123456789},
                        {"000090", 0, 90},
                        {"1234567x", 30, 0},
                        {"18446744073709551616", 30, 0},
                        {"123456789012345678901234567890123", 30, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    yvtest::write_file("BMTCOOIN.TXT", c.arquivo);
    EXPECT_EQ(le_rz(t), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(v(t[19]), c.coo);
    }
  }
  std::string s;
  yvtest::write_file("BMTCOOIN.TXT", "1000090");
  ASSERT_EQ(le_info(52, s), 0);
  EXPECT_EQ(s, "1000090");
  // One that holds no number is no COO: the printer's, as with no file.
  yvtest::write_file("BMTCOOIN.TXT", "12x");
  ASSERT_EQ(le_info(52, s), 0);
  EXPECT_EQ(s, "000130");
  // Nor does one whose digits a NUL byte follows: what comes after it is
  // the file's too, and "12\0 3" is no 12.
  yvtest::write_file("BMTCOOIN.TXT", std::string("12\0 3", 5));
  ASSERT_EQ(le_info(52, s), 0);
  EXPECT_EQ(s, "000130");
  EXPECT_EQ(le_rz(t), 30);
}

TEST_F(Leituras, LastReductionMfd) {
  modelo("MP4000FI");
  const std::vector<std::string> campo = bematech2_teste::campos_rz_mfd();
  std::string resposta;
  for (const auto& c : campo) resposta += c + ",";
  bema.define("DadosUltimaReducaoMFD.saida", resposta);
  BIN8 t[120] = {};
  ASSERT_EQ(le_rz(t), 0);
  EXPECT_EQ(v(t[0]), 31122024u);
  EXPECT_EQ(v(t[1]), 555u);
  EXPECT_EQ(v(t[2]), 8u);
  EXPECT_EQ(v(t[3]), 7u);
  EXPECT_EQ(v(t[4]), 9u);
  EXPECT_EQ(v(t[6]), 1000000u);
  EXPECT_EQ(v(t[5]), 1000000u - 3000 - 270);  // less every tax total and the fields 17-28
  EXPECT_EQ(v(t[7]), 25u);
  EXPECT_EQ(v(t[16]), 22u);
  EXPECT_EQ(v(t[40]), 1000u);
  EXPECT_EQ(v(t[41]), 2000u);
  EXPECT_EQ(v(t[42]), 0u);
  EXPECT_EQ(v(t[60]), 1800u);
  EXPECT_EQ(v(t[61]), 700u);
}

// The CV0909 entries T, S, T: ICMS positions 0 and 2, the ISS one 1.
TEST_F(Leituras, LastReductionCv0909) {
  modelo("MP4200FI");
  bema.define("GrandeTotal.saida", "000000000000050000");
  bema.define("DadosUltimaReducaoCV0909.saida",
              "0011,01022025,x,0012,000000321,000000400,x,000000000000001000,1,2,3,4,5,6,x,03,"
              "T,1800,000000000000000100,S,0500,000000000000000200,T,1200,000000000000000300");
  BIN8 t[120] = {};
  ASSERT_EQ(le_rz(t), 0);
  const std::pair<int, uint64_t> esperados[] = {
      {0, 1022025}, {1, 400}, {2, 11},  {3, 12},   {5, 49000}, {6, 50000}, {7, 2},   {8, 5},  {9, 3},
      {10, 6},      {11, 1},  {12, 4},  {19, 321}, {40, 100},  {60, 1800}, {81, 200}, {101, 500}, {42, 300},
      {62, 1200}};
  for (auto [i, x] : esperados) EXPECT_EQ(v(t[i]), x) << i;
  EXPECT_EQ(v(t[41]), 0u);
  EXPECT_EQ(v(t[80]), 0u);
  // A grand total past 18 digits is still the total, never its first 18.
  bema.define("GrandeTotal.saida", "1234567890123456789");
  ASSERT_EQ(le_rz(t), 0);
  EXPECT_EQ(v(t[6]), 1234567890123456789u);
  // A failing answer is the result; the COO-initial file is written all the same.
  std::filesystem::remove("BMTCOOIN.TXT");
  bema.define("DadosUltimaReducaoCV0909.status", "6|0|0|1");
  EXPECT_EQ(le_rz(t), 2);
  EXPECT_TRUE(std::filesystem::exists("BMTCOOIN.TXT"));
  EXPECT_EQ(le_rz(nullptr), 2);
}

// The clock answer in packed BCD with the daylight-saving flag.
TEST_F(Leituras, Clock) {
  modelo("MP4000FI");
  bema.define("DataHoraImpressora.saida", "290224|235907");
  bema.define("FlagsFiscais.saida", "4");
  uint64_t lido = 0;
  ASSERT_EQ(f<int (*)(uint64_t*)>("ECFIF_le_datalida")(&lido), 0);
  const unsigned char esperado[8] = {0x29, 0x02, 0x20, 0x24, 0x23, 0x59, 0x07, 1};
  EXPECT_EQ(std::memcmp(&lido, esperado, 8), 0);
  EXPECT_EQ(f<int (*)(uint64_t*)>("ECFIF_le_datalida")(nullptr), 2);
  // Three tries, then the failure with its repetition code.
  bema.define("DataHoraImpressora.status", "6|0|0|1");
  bema.limpa();
  EXPECT_EQ(op("ECFIF_le_relogio"), 2);
  EXPECT_EQ(bema.conta("DataHoraImpressora"), 3);
}

// Daylight saving: nothing sent when the printer is in the wished state.
TEST_F(Leituras, DaylightSaving) {
  modelo("MP4000FI");
  bema.define("FlagsFiscais.saida", "4");
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(chamadas_de({"ProgramaHorario"}), Textos());
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(chamadas_de({"ProgramaHorario"}), Textos({"ProgramaHorarioVerao()"}));
  carrega();
  modelo("MP4200FI");
  bema.define("FlagsFiscais.saida", "0");
  bema.limpa();
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(chamadas_de({"ProgramaHorario"}), Textos({"ProgramaHorarioVeraoCV0909(\"1\")"}));
}

// Whether a reduction may be made: 1 also when the printer cannot be asked.
TEST_F(Leituras, MayReduce) {
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
  bema.define("FlagsFiscais.saida", "8");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 0);
  carrega();
  bema.define("AbrePortaSerial", "0");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
  bema.define("AbrePortaSerial", "1");
  EXPECT_EQ(op("ECFIF_pode_ler_rz"), 1);
  EXPECT_EQ(op("ECFIF_sensores_ok"), 0);
}

}  // namespace

namespace {

// The day's opening prints an X reading when the POS asks for one, and the
// opening with a report opens it after.
TEST_F(Leituras, OpeningWithXReadingAndReport) {
  modelo("MP4000FI");
  *f<int32_t*>("ECFIF_inicio_dia_com_lx") = 1;
  ASSERT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(chamadas_de({"LeituraX", "AbreRelatorio"}), Textos({"LeituraX()"}));
  bema.limpa();
  ASSERT_EQ(op("ECFIF_abre_com_relat"), 0);
  EXPECT_EQ(chamadas_de({"LeituraX", "AbreRelatorio"}), Textos({"LeituraX()", "AbreRelatorioGerencialMFD(\"01\")"}));
  // A failing X reading fails the opening.
  bema.define("LeituraX.status", "6|0|0|1");
  EXPECT_EQ(op("ECFIF_abre"), 2);
}

}  // namespace
