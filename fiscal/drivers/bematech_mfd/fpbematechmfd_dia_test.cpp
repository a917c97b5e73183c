// The fiscal day's readings of the Bematech MFD driver on the virtual clock:
// the clock, the X reading, the Z reduction with its clock correction and
// its wait for the printed image, the check and the summer-time switch.
#include <cstdio>
#include <cstring>
#include <string>

#include "fpbematechmfd_teste.hpp"
#include "fpshared.h"
#include "quadro_serial.h"
#include "rotinas.hpp"
#include "bin.h"
#include "rtclock.h"
#include "serport.h"

namespace {

std::vector<std::pair<int, std::string>> g_avisos;
int aviso(int motivo, const char* texto) {
  g_avisos.emplace_back(motivo, texto != nullptr ? texto : "");
  return 0;
}

class Dia : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    pronta_para_documentos();
    ECFIF_pfunc_aviso = aviso;
  }
  void TearDown() override {
    ECFIF_pfunc_aviso = nullptr;
    Bmtc::TearDown();
  }
  // The printer's clock runs with the computer's, offset seconds apart;
  // every reading is kept.
  void relogio_da_impressora(int offset) {
    ecf.script = [this, offset](const Pedido& p) -> std::optional<Resposta> {
      if (p.variable() != 23) return std::nullopt;
      unsigned char t[6];
      RTCLOCK_le(t);
      if (offset >= 0) rotinas::soma_segundos_bcd(t, static_cast<unsigned>(offset));
      else rotinas::subtrai_segundos_bcd(t, static_cast<unsigned>(-offset));
      leituras.emplace_back(reinterpret_cast<char*>(t), 6);
      Resposta r;
      r.data = leituras.back();
      return r;
    };
  }
  static std::string hexa(const std::string& bcd, bool branco) {
    char s[14];
    const auto* b = reinterpret_cast<const unsigned char*>(bcd.data());
    std::snprintf(s, sizeof s, branco ? "%02X%02X%02X %02X%02X%02X" : "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2],
                  b[3], b[4], b[5]);
    return s;
  }
  std::vector<std::string> leituras;
};

TEST_F(Dia, Relogio) {
  ecf.variables[23] = bytes({0x15, 0x12, 0x26, 0x13, 0x45, 0x07});
  ecf.variables[17] = "\x04";
  EXPECT_EQ(ECFIF_le_relogio(), 0);
  EXPECT_EQ(retornado(), bytes({0x15, 0x12, 0x20, 0x26, 0x13, 0x45, 0x07, 1}));
  unsigned char lida[8];
  EXPECT_EQ(ECFIF_le_datalida(lida), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(lida), 8), bytes({0x15, 0x12, 0x20, 0x26, 0x13, 0x45, 0x07, 1}));
  // Summer time: switched only when it is not already as asked.
  EXPECT_EQ(ECFIF_entra_verao(), 0);
  EXPECT_EQ(ecf.commands(18), 0);
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(ecf.commands(18), 1);
  EXPECT_EQ(ecf.variables[17][0] & 4, 0);
  ecf.answers[35] = com_status(0x00, 0x01);
  EXPECT_NE(ECFIF_le_relogio(), 0);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 2);
}

// The corrected reduction: within a minute the printer's time as it is, in
// the model's form; ten minutes ahead a notice, the 293 s wait, and the time
// read after the wait less 293 s (never before what the printer printed).
TEST_F(Dia, ReducaoComAcertoDoRelogio) {
  relogio_rapido();
  ECFBMTCAUX_acerta_relogio = 1;
  struct Caso {
    int modelo, modo, offset;
    bool branco;
  };
  const Caso casos[] = {{5, 0, 30, true}, {12, 0, -30, false}, {5, 1, 30, false}, {7, 0, 600, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.offset);
    ECFBMTC_modelo_ecf = c.modelo;
    ECFBMTCAUX_modo_acerta_relogio = c.modo;
    leituras.clear();
    g_avisos.clear();
    ecf.requests.clear();
    relogio_da_impressora(c.offset);
    const double antes = segundos();
    EXPECT_EQ(ECFIF_reducao_z(), 0);
    ASSERT_EQ(args(5).size(), 1u);
    ASSERT_FALSE(leituras.empty());
    if (c.offset < 60) {
      EXPECT_EQ(args(5)[0], hexa(leituras.back(), c.branco));
      EXPECT_TRUE(g_avisos.empty());
    } else {
      ASSERT_EQ(leituras.size(), 2u);
      std::string esperado = leituras.back();
      rotinas::subtrai_segundos_bcd(reinterpret_cast<unsigned char*>(esperado.data()), 293);
      EXPECT_EQ(args(5)[0], hexa(esperado, false));
      ASSERT_FALSE(g_avisos.empty());
      EXPECT_EQ(g_avisos.front(), std::make_pair(3, std::string("AjustandoRelogio")));
      EXPECT_GE(segundos() - antes, 293.0);
    }
    EXPECT_EQ(BMTCLOCAL_d.situacao_dia, 5);
  }
}

// The wait after the reduction: two answers in a row end it (an answer, a
// time-out and an answer count as one); a printer that never answers ends
// it at 7800 s with "RZ:timeout."; neither changes the result.
TEST_F(Dia, EsperaDoBitmap) {
  relogio_rapido();
  Resposta calada;
  calada.silent = true;
  ecf.after_z = {Resposta{}, calada, Resposta{}, Resposta{}};
  BMTCLOCAL_d.estado_doc = 1;
  BMTCLOCAL_d.num_pagtos_vinc = 2;
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  int leituras17 = 0;
  for (const auto& r : ecf.requests) leituras17 += r.variable() == 17 ? 1 : 0;
  EXPECT_EQ(leituras17, 4);
  EXPECT_TRUE(ecf.after_z.empty());
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  EXPECT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 0);
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);  // the buffers are freed
  EXPECT_NE(log().find("RZ:fim do bitmap."), std::string::npos);

  ecf.after_z.assign(8000, calada);
  relogio.auto_step_us(2000000);  // 130 minutes in few turns
  const double antes = segundos();
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_GE(segundos() - antes, 7800.0);
  EXPECT_NE(log().find("RZ:timeout."), std::string::npos);
  // A refused reduction is the answer; ECFIF_repete runs it again.
  ecf.answers[5] = com_status(0x20, 0x01);
  EXPECT_EQ(ECFIF_reducao_z(), 1);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 12);
}

// After a reduction an X reading leaves the document state alone.
TEST_F(Dia, LeituraXDepoisDaReducao) {
  BMTCLOCAL_d.situacao_dia = 5;
  BMTCLOCAL_d.estado_doc = 4;
  EXPECT_EQ(ECFIF_leitura_x(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 4);
  BMTCLOCAL_d.situacao_dia = 6;
  EXPECT_EQ(ECFIF_leit_x_troca1(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  EXPECT_EQ(comandos(), std::vector<int>({6, 6}));
}

// The check: ST1 bit 7 first (0x90 is out of paper), then bit 4.
TEST_F(Dia, Verifica) {
  ecf.st1 = 0x90;
  EXPECT_EQ(ECFIF_verifica(), ECFBMTC_SEM_PAPEL);
  ecf.st1 = 0x10;
  EXPECT_EQ(ECFIF_verifica(), ECFBMTC_TAMANHO_INESPERADO);
  EXPECT_EQ(ECFIF_pode_ler_rz(), 1);
}

// No printer is no ready printer: one that never answers, or a port that
// cannot be opened, is the status query's failure.
TEST_F(Bmtc, VerificaSemImpressora) {
  relogio_rapido();
  Resposta muda;
  muda.silent = true;
  ecf.script = [muda](const Pedido&) -> std::optional<Resposta> { return muda; };
  EXPECT_EQ(ECFIF_verifica(), ECFBMTC_TEMPO_ESGOTADO);
}

TEST_F(Bmtc, VerificaSemPorta) {
  relogio_rapido();
  SERPORT_proibe_porta(3);
  ECFIF_porta_serial = 3;
  EXPECT_EQ(ECFIF_verifica(), ECFBMTC_NAK);
  EXPECT_TRUE(ecf.requests.empty());
}

}  // namespace

namespace {

uint64_t slot(const BIN8* r, int i) {
  char t[24];
  _8toa(t, &r[i]);
  return std::strtoull(t, nullptr, 10);
}

// The last reduction: the registers of each kind in their slots, the
// remainder once every total is taken out, the date, the COO-initial.
TEST_F(Dia, DadosDaReducao) {
  std::string d(621, '\0');
  auto bcd_em = [&](int p, std::initializer_list<int> b) {
    for (int v : b) d[static_cast<size_t>(p++)] = static_cast<char>(v);
  };
  bcd_em(150, {0, 0, 0, 0, 0, 0, 0, 0x10, 0x00});  // gross 1000
  bcd_em(159, {0, 0, 0, 0, 0, 0x01, 0x00});        // register 0: 100
  bcd_em(166, {0, 0, 0, 0, 0, 0x02, 0x00});        // register 1: 200
  bcd_em(586, {0x18, 0x00, 0x07, 0x00});           // rates 18.00, 7.00
  bcd_em(271, {0, 0, 0, 0, 0, 0x00, 0x50});        // slot 14: 50
  bcd_em(348, {0, 0, 0, 0, 0, 0x00, 0x25});        // slot 10: 25
  bcd_em(618, {0x15, 0x12, 0x26});
  bcd_em(5, {0x00, 0x01, 0x23});
  Resposta r88;
  r88.data = d;
  ecf.answers[88] = r88;
  ecf.variables[29] = bytes({0x40, 0x00});  // register 1 of the second kind
  yvtest::write_file("BMTCOOIN.TXT", "77");
  ecf.variables[6] = bytes({0x00, 0x00, 0x99});
  BIN8 reg[120] = {};
  EXPECT_EQ(ECFIF_le_rz(reg, 0), 0);
  EXPECT_EQ(slot(reg, 19), 77u);
  EXPECT_EQ(slot(reg, 6), 1000u);
  EXPECT_EQ(slot(reg, 40), 100u);
  EXPECT_EQ(slot(reg, 60), 1800u);
  EXPECT_EQ(slot(reg, 80), 200u);
  EXPECT_EQ(slot(reg, 100), 700u);
  EXPECT_EQ(slot(reg, 14), 50u);
  EXPECT_EQ(slot(reg, 5), 1000u - 100 - 200 - 50 - 25);
  EXPECT_EQ(slot(reg, 0), 15122026u);
  EXPECT_EQ(slot(reg, 1), 123u);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "101");

  // A total or a date that is no BCD is the printer's failure: no total of
  // the record is written, none read up to its first letter.
  for (int p : {166 + 6, 618 + 1}) {
    SCOPED_TRACE(p);
    std::string ruim = d;
    ruim[static_cast<size_t>(p)] = static_cast<char>(0x2B);
    r88.data = ruim;
    ecf.answers[88] = r88;
    BIN8 outro[120];
    std::memset(outro, 0x5A, sizeof outro);
    EXPECT_EQ(ECFIF_le_rz(outro, 0), ECFBMTC_TAMANHO_INESPERADO);
    EXPECT_EQ(outro[6].b[0], 0x5A);
    EXPECT_EQ(outro[0].b[0], 0x5A);
  }

  BMTCLOCAL_flg_vers = 0;
  BIN8 intacto[120];
  std::memset(intacto, 0x5A, sizeof intacto);
  EXPECT_EQ(ECFIF_le_rz(intacto, 0), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(intacto[19].b[0], 0x5A);
}

// The COO-initial file is read whole into slot 19: a text that is no
// number is no COO (0, as for no file), never its digits up to a letter
// (77x was 77), and a number past 6 characters is its own value, never
// its first 6.
TEST_F(Dia, CooInicialLidoInteiro) {
  Resposta r88;
  r88.data = std::string(621, '\0');
  ecf.answers[88] = r88;
  struct Caso {
    const char* arquivo;  // null: no file
    uint64_t coo;
  };
  const Caso casos[] = {{"77x", 0}, {"x77", 0}, {"7 7", 0}, {nullptr, 0}, {"1234567", 1234567}, {" 77\n", 77}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "(no file)");
    std::remove("BMTCOOIN.TXT");
    if (c.arquivo != nullptr) yvtest::write_file("BMTCOOIN.TXT", c.arquivo);
    BIN8 reg[120] = {};
    ASSERT_EQ(ECFIF_le_rz(reg, 0), 0);
    EXPECT_EQ(slot(reg, 19), c.coo);
  }
  // A NUL byte after the digits ends no number: the file is read whole.
  yvtest::write_file("BMTCOOIN.TXT", std::string("12\0 3", 5));
  BIN8 reg[120] = {};
  ASSERT_EQ(ECFIF_le_rz(reg, 0), 0);
  EXPECT_EQ(slot(reg, 19), 0u);
}

// Opening and X reading with a report: the report state, or the repeat
// code of each when the report step fails.
TEST_F(Dia, ComRelatorio) {
  EXPECT_EQ(ECFIF_abre_com_relat(), 0);
  EXPECT_EQ(comandos().back(), 83);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 4);
  EXPECT_EQ(ECFIF_leitura_x_com_relat(), 0);
  EXPECT_EQ(BMTCLOCAL_d.situacao_dia, 6);
  ecf.answers[83] = com_status(0x20, 0x01);
  EXPECT_EQ(ECFIF_abre_com_relat(), 1);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 1);
  EXPECT_EQ(ECFIF_leitura_x_com_relat(), 1);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 11);
  ecf.answers.erase(83);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 4);
}

}  // namespace
