// The Daruma driver's fiscal day over the stand-in: the opening with the
// pending daylight-saving change, the Z reduction with its clock correction
// and its tolerated failures, the COO-initial file, the last reduction's
// data and the clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bin.h"
#include "daruma2_teste.hpp"

namespace {

using daruma2_teste::Daruma;

TEST_F(Daruma, OpeningCreatesTheCooInitialFile) {
  drm.define("modelo.coo", "000345");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "346");
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  // Kept while it exists.
  drm.define("modelo.coo", "000400");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "346");
  // With the X reading at the opening.
  dado("ECFIF_inicio_dia_com_lx") = 1;
  drm.define("iLeituraX_ECF_Daruma", "-28");
  EXPECT_EQ(op("ECFIF_abre"), 37);
  drm.define("iLeituraX_ECF_Daruma", "1");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(drm.conta("iLeituraX_ECF_Daruma"), 2);
}

// The readings followed by the management report, of the type in
// "YRELATG.TMP" when it holds one; the report's refusal counts as success
// after the opening, the X reading and the Z reduction.
// With ECFIF_modo_reducao 1 one noted Z is made once: the POS calls
// ECFIF_espera_terminar_reducao from its loop, and the calls after it make
// no Z while none waits.
TEST_F(Daruma, DeferredZMadeOnceForOneNotedZ) {
  drm.define("modelo.nome", "FS600");
  *f<int32_t*>("ECFIF_modo_reducao") = 1;
  EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  EXPECT_EQ(drm.conta("iReducaoZ_ECF_Daruma"), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(op("ECFIF_espera_terminar_reducao"), 0);
  EXPECT_EQ(drm.conta("iReducaoZ_ECF_Daruma"), 1);
}

TEST_F(Daruma, ReadingsWithAReport) {
  drm.define("modelo.nome", "FS600");
  EXPECT_EQ(op("ECFIF_abre_com_relat"), 0);
  EXPECT_EQ(ultima("iRGAbrirIndice_ECF_Daruma"), "iRGAbrirIndice_ECF_Daruma(1)");
  yvtest::write_file("YRELATG.TMP", "7\n");
  EXPECT_EQ(op("ECFIF_leitura_x_com_relat"), 0);
  EXPECT_EQ(ultima("iRGAbrirIndice_ECF_Daruma"), "iRGAbrirIndice_ECF_Daruma(7)");
  drm.define("iRGAbrirIndice_ECF_Daruma.erro", "14");
  EXPECT_EQ(op("ECFIF_leitura_x_com_relat"), 0);
  EXPECT_EQ(drm.conta("iLeituraX_ECF_Daruma"), 2);
  EXPECT_EQ(op("ECFIF_abre_com_relat"), 0);
  drm.define("status", "000100000000000000");
  EXPECT_EQ(op("ECFIF_reducao_z_com_relat"), 0);
  EXPECT_EQ(drm.conta("iReducaoZ_ECF_Daruma"), 1);
}

TEST_F(Daruma, DaylightSavingDeferredToTheOpening) {
  drm.define("modelo.verao", "0");
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(bloco()[kVeraoPendente], 1);
  EXPECT_EQ(drm.conta("confHabilitarHorarioVerao_ECF_Daruma"), 0);
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(drm.conta("confHabilitarHorarioVerao_ECF_Daruma"), 1);
  EXPECT_EQ(bloco()[kVeraoPendente], 0);
  // In force already: nothing to do.
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(bloco()[kVeraoPendente], 0);
  // Asked twice: made at once.
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(drm.conta("confDesabilitarHorarioVerao_ECF_Daruma"), 1);
  EXPECT_EQ(bloco()[kVeraoPendente], 0);
}

TEST_F(Daruma, Clock) {
  drm.define("modelo.relogio", "31122023235958");
  drm.define("modelo.verao", "1");
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(retornado(8), (std::vector<int>{0x31, 0x12, 0x20, 0x23, 0x23, 0x59, 0x58, 1}));
  uint64_t lido = 0;
  EXPECT_EQ(f<int (*)(uint64_t*)>("ECFIF_le_datalida")(&lido), 0);
  drm.define("modelo.relogio", "3112");
  EXPECT_EQ(op("ECFIF_le_relogio"), 30);
}

// The computer's clock starts on a whole second, so that the reduction
// reads it within the second the test set the printer's from.
class DarumaZ : public Daruma {
 protected:
  std::time_t inicio_utc() const override { return inicio; }

  // The computer's time now plus `delta` seconds, as the printer gives it.
  std::string hora_do_computador(int delta) {
    unsigned char b[6];
    f<void (*)(unsigned char*)>("RTCLOCK_le")(b);
    auto d = [&](int i) { return (b[i] >> 4) * 10 + (b[i] & 15); };
    std::tm t{};
    t.tm_mday = d(0);
    t.tm_mon = d(1) - 1;
    t.tm_year = d(2) + 100;
    t.tm_hour = d(3);
    t.tm_min = d(4);
    t.tm_sec = d(5);
    std::time_t s = timegm(&t) + delta;
    std::tm* u = gmtime(&s);
    char texto[16];
    std::strftime(texto, sizeof texto, "%d%m%Y%H%M%S", u);
    return texto;
  }

  // The date and time the reduction sent.
  std::string enviado() {
    auto z = drm.chamadas("iReducaoZ_ECF_Daruma");
    return z.empty() ? "" : z.back();
  }

  std::time_t inicio = 1710498600;  // 15/03/2024 10:30:00
};

TEST_F(DarumaZ, PrinterAheadIsWaitedFor) {
  opcao("FPDARUMA1_ACERTA_RELOGIO");
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  drm.define("modelo.relogio", hora_do_computador(61));
  auto& v = avisos();
  double s = segundos([&] { EXPECT_EQ(op("ECFIF_reducao_z"), 0); });
  EXPECT_GE(s, 60.0);
  EXPECT_LT(s, 70.0);
  EXPECT_NE(std::find(v.begin(), v.end(), "3AjustandoRelogio"), v.end());
  EXPECT_EQ(enviado(), "iReducaoZ_ECF_Daruma(\"150324\",\"103005\")");
  EXPECT_EQ(drm.leituras(66), 2);
}

TEST_F(DarumaZ, PrinterBehindIsMovedOn) {
  opcao("FPDARUMA1_ACERTA_RELOGIO");
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  drm.define("modelo.relogio", hora_do_computador(-400));
  EXPECT_LT(segundos([&] { EXPECT_EQ(op("ECFIF_reducao_z"), 0); }), 5.0);
  // 10:23:25 + 293 s.
  EXPECT_EQ(enviado(), "iReducaoZ_ECF_Daruma(\"150324\",\"102818\")");
  drm.define("modelo.relogio", hora_do_computador(-60));
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(enviado(), "iReducaoZ_ECF_Daruma(\"150324\",\"102905\")");
}

TEST_F(DarumaZ, WithoutTheOptionThePrinterTimeGoes) {
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  drm.define("modelo.relogio", hora_do_computador(-400));
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(enviado(), "iReducaoZ_ECF_Daruma(\"150324\",\"102325\")");
}

class DarumaZAnoNovo : public DarumaZ {
 protected:
  DarumaZAnoNovo() { inicio = 1704067255; }  // 01/01/2024 00:00:55
};

TEST_F(DarumaZAnoNovo, CorrectionAcrossMidnightOfTheYear) {
  opcao("FPDARUMA1_ACERTA_RELOGIO");
  ASSERT_EQ(op("ECFIF_leitura_x"), 0);
  drm.define("modelo.relogio", hora_do_computador(-120));
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(enviado(), "iReducaoZ_ECF_Daruma(\"010124\",\"000100\")");
}

TEST_F(Daruma, ReductionCountersAndFile) {
  drm.define("modelo.coo", "000100");
  drm.define("status", "000100000000000000");
  bloco()[kNPagamentos] = 3;
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "102");
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

// A reduction the framework calls failed, made all the same.
TEST_F(Daruma, ToleratedReductionFailures) {
  drm.define("status", "000100000000000000");
  drm.define("info.56", "0");
  struct Caso {
    const char* resultado;
    const char* erro;
    const char* efeito;
    int esperado;
  };
  const Caso casos[] = {
      {"-28", "0", "1", 0},   // lost answer, the CRZ moved
      {"1", "19", "0", 0},    // 18
      {"1", "14", "0", 15},   // refused, the day still open
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.erro);
    drm.define("iReducaoZ_ECF_Daruma", c.resultado);
    drm.define("iReducaoZ_ECF_Daruma.erro", c.erro);
    drm.define("iReducaoZ_ECF_Daruma.efeito", c.efeito);
    EXPECT_EQ(op("ECFIF_reducao_z"), c.esperado);
  }
  // The printer shows no fiscal day after the failure.
  drm.define("status", "000100000000000000;000000000000000000");
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  // A bad argument: once more without the clock correction.
  drm.define("status", "000100000000000000");
  drm.define("iReducaoZ_ECF_Daruma.erro", "21;0");
  drm.limpa();
  EXPECT_EQ(op("ECFIF_reducao_z"), 0);
  EXPECT_EQ(drm.conta("iReducaoZ_ECF_Daruma"), 2);
}

TEST_F(Daruma, LastReductionData) {
  std::string i(2176, '0');
  auto poe = [&](int pos, const std::string& t) { i.replace(static_cast<std::size_t>(pos), t.size(), t); };
  poe(0, "15032024");
  poe(922, "0042");
  poe(842, "11700" "20500" "11200");
  poe(128, "00000000001111");
  poe(142, "00000000002222");
  poe(156, "00000000003333");
  drm.define("info.140", i);
  drm.define("modelo.coo", "000200");
  yvtest::write_file("DRMCOOIN.TXT", "150");
  BIN8 t[120] = {};
  ASSERT_EQ(f<int (*)(BIN8*, int)>("ECFIF_le_rz")(t, 0), 0);
  auto texto = [&](int k) {
    char s[32];
    return std::string(f<char* (*)(char*, const BIN8*)>("_8toa")(s, &t[k]));
  };
  EXPECT_EQ(texto(0), "15032024");
  EXPECT_EQ(texto(3), "42");
  EXPECT_EQ(texto(19), "150");
  EXPECT_EQ(texto(60), "1700");
  EXPECT_EQ(texto(40), "1111");
  EXPECT_EQ(texto(101), "500");
  EXPECT_EQ(texto(81), "2222");
  EXPECT_EQ(texto(62), "1200");
  EXPECT_EQ(texto(42), "3333");
  EXPECT_EQ(texto(61), "0");
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "202");
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  EXPECT_EQ(f<int (*)(BIN8*, int)>("ECFIF_le_rz")(nullptr, 0), 2);
  // A value with other characters is no value of the table: 30, where the
  // table held the number of its first digits.
  poe(128, "0000000001A111");
  drm.define("info.140", i);
  EXPECT_EQ(f<int (*)(BIN8*, int)>("ECFIF_le_rz")(t, 0), 30);
}

// The day's first COO is the COO-initial file's number whole, never its
// first 6 digits; a file that holds no number is no data of the table (30).
TEST_F(Daruma, CooInitialFileReadWhole) {
  std::string i(2176, '0');
  i.replace(0, 8, "15032024");
  drm.define("info.140", i);
  drm.define("modelo.coo", "000200");
  BIN8 t[120] = {};
  auto le_rz = [&] { return f<int (*)(BIN8*, int)>("ECFIF_le_rz")(t, 0); };
  yvtest::write_file("DRMCOOIN.TXT", "1000150");
  ASSERT_EQ(le_rz(), 0);
  char s[32];
  EXPECT_STREQ(f<char* (*)(char*, const BIN8*)>("_8toa")(s, &t[19]), "1000150");
  for (const char* arquivo : {"1000150x", "18446744073709551616"}) {
    SCOPED_TRACE(arquivo);
    yvtest::write_file("DRMCOOIN.TXT", arquivo);
    EXPECT_EQ(le_rz(), 30);
  }
}

TEST_F(Daruma, MayReduce) {
  drm.define("status", "000000000000000000");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 0);
  drm.define("status", "000100000000000000");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
  EXPECT_EQ(op("ECFIF_pode_ler_rz"), 1);
}

// A status that is not its 18 flags says nothing of the day: the reading
// failed, and no Z is allowed on it (the characters 3 and 5 it lacks are
// not '0').
TEST_F(Daruma, MayReduceOnlyOnTheWholeStatus) {
  struct Caso {
    const char* status;
    int resultado;
  };
  const Caso casos[] = {
      {"", 1},
      {"0", 1},
      {"00000", 1},
      {"00000000000000000", 1},    // 17
      {"00000000000000000X", 1},   // 18, one no flag
      {"00 000000000000000", 1},
      {"000000000000000000", 0},
      {"0000000000000000000", 0},  // 19: the first 18 are read
      {"000001000000000000", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.status);
    drm.define("status", c.status);
    EXPECT_EQ(op("ECFIF_pode_reduzir"), c.resultado);
  }
}

}  // namespace
