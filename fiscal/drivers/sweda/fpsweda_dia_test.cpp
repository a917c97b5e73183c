// The fiscal day on the simulated Sweda printer: opening, readiness, X and Z
// of each firmware generation with the COO-initial file, the end of a 1.15
// reduction, the clock-adjusting Z, the Z data, clock, summer time, drawer
// and sensors.
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bin.h"
#include "fpsweda_teste.hpp"
#include "serport.h"

namespace {

class FpswedaDia : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    capta_avisos();
  }
  void TearDown() override {
    SWLOCAL_acerta_relogio = 0;
    ECFIF_inicio_dia_com_lx = 0;
    ECFIF_modo_reducao = 0;
    Fpsweda::TearDown();
  }
  // Moves the virtual clock to 100 ms past a second whose remainder by 60 is resto.
  void alinha(int resto) {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    relogio.advance_ms(1000 - ts.tv_nsec / 1000000 + 100);
    const int s = static_cast<int>(::time(nullptr) % 60);
    relogio.advance_ms(static_cast<int64_t>((resto - s + 120) % 60) * 1000);
  }
};

// "%c" then six BCD bytes as digits: the instant, in local time.
time_t instante_do_z(const std::string& arg) {
  struct tm tm = {};
  auto d = [&](int i) { return std::stoi(arg.substr(1 + 2 * i, 2)); };
  tm.tm_mday = d(0);
  tm.tm_mon = d(1) - 1;
  tm.tm_year = d(2) + 100;
  tm.tm_hour = d(3);
  tm.tm_min = d(4);
  tm.tm_sec = d(5);
  tm.tm_isdst = -1;
  return ::mktime(&tm);
}

TEST_F(FpswedaDia, AbreComDiaFechadoOuAberto) {
  ecf->day_flag = 'S';
  EXPECT_EQ(ECFIF_abre(), 18);
  EXPECT_EQ(ecf->x_count, 0);
  ecf->day_flag = 'N';
  ECFIF_inicio_dia_com_lx = 1;
  EXPECT_EQ(ECFIF_abre(), 0);
  EXPECT_EQ(textos(13), std::vector<std::string>{"N"});
}

// Stat '5' answers 11 before the state is asked; the end-of-day flag 16.
TEST_F(FpswedaDia, Verifica) {
  configurada();
  ecf->paper = '5';
  EXPECT_EQ(ECFIF_verifica(), 11);
  EXPECT_EQ(ecf->count(28), 0u);
  ecf->paper = '0';
  ecf->end_of_day = 'F';
  EXPECT_EQ(ECFIF_verifica(), 16);
  ecf->end_of_day = 'N';
  EXPECT_EQ(ECFIF_verifica(), 0);
}

// No printer is no ready printer: one that never answers, or a port that
// cannot be opened, is the check's failure.
TEST_F(FpswedaDia, VerificaSemImpressora) {
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> {
    Resposta r;
    r.silent = true;
    return r;
  };
  EXPECT_EQ(ECFIF_verifica(), ECFSW_TEMPO_ESGOTADO);
}

TEST_F(FpswedaDia, VerificaSemPorta) {
  SERPORT_proibe_porta(3);
  ECFIF_porta_serial = 3;
  EXPECT_EQ(ECFIF_verifica(), ECFSW_TEMPO_ESGOTADO);
  EXPECT_TRUE(ecf->requests.empty());
}

// X with "S"/"N" and a 5 s sleep except on 1.15; older firmware without text,
// the report after it marking the document kind.
TEST_F(FpswedaDia, LeituraXPorFirmware) {
  struct Caso {
    Firmware f;
    int relat;
    const char* texto;
    bool pausa;
  };
  const Caso casos[] = {{Firmware::k1_15, 0, "N", false}, {Firmware::k1_15, 1, "S", false},
                        {Firmware::k1_14, 1, "S", true},  {Firmware::k0_3, 1, "", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    impressora(c.f, c.f == Firmware::k1_15 ? 'I' : 'F');
    configurada();
    SWLOCAL_d.documento_antigo = 0;
    const double antes = segundos();
    ASSERT_EQ(ECFSW_leitura_x(c.relat), 0);
    EXPECT_EQ(textos(13), std::vector<std::string>{c.texto});
    if (c.pausa) EXPECT_GE(segundos() - antes, 5.0);
    else EXPECT_LT(segundos() - antes, 5.0);
    const bool antigo = c.f == Firmware::k0_3;
    EXPECT_EQ(ecf->count(19), antigo ? 1u : 0u);
    EXPECT_EQ(SWLOCAL_d.documento_antigo, antigo ? 1 : 0);
  }
}

// The argument of each firmware, the COO-initial file advanced by 2 before
// the command, and on 1.15 the end awaited through refused queries.
TEST_F(FpswedaDia, ReducaoZPorFirmware) {
  struct Caso {
    Firmware f;
    std::vector<std::string> z;
  };
  const Caso casos[] = {{Firmware::k1_15, {"N150325"}},
                        {Firmware::k1_14, {"N150325"}},
                        {Firmware::k0_3, {"150325"}},
                        {Firmware::k0_2, {""}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.f));
    auto& e = impressora(c.f, c.f == Firmware::k1_15 ? 'I' : 'F');
    configurada();
    e.busy_after_z = 4;
    std::string coo_no_z;
    e.script = [&](const Impressora::Request& r) -> std::optional<Resposta> {
      if (r.command == 14) coo_no_z = yvtest::read_file("SWECOOIN.TXT");
      return std::nullopt;
    };
    const int coo = e.coo;
    ASSERT_EQ(ECFIF_reducao_z(), 0);
    EXPECT_EQ(textos(14), c.z);
    EXPECT_EQ(std::stoi(coo_no_z), coo + 2);
    EXPECT_EQ(e.day_flag, 'S');
  }
  EXPECT_EQ(ECFIF_pode_reduzir(), 1);
}

// Three answered queries in a row end the wait; never three in 1560 rounds: 37.
TEST_F(FpswedaDia, FimDaReducaoEm115) {
  configurada();
  int n = 0;
  ecf->script = [&](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.command != 27 || !ecf->z_count) return std::nullopt;
    // ok, ok, refused, then always ok: the count starts again.
    if (++n == 3) return resposta(Impressora::error("ECF OCUPADO"));
    return std::nullopt;
  };
  ASSERT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_EQ(n, 6);
  ecf->script = nullptr;
  ecf->busy_after_z = 1000000;
  ecf->requests.clear();
  // Two hours of waiting: every turn of the POS scheduler moves the clock 1 s.
  static yvrig::Clock* c = &relogio;
  FPSHARED_pfunc_escalador = [] {
    c->advance_ms(1000);
    yvrig::step();
  };
  const double antes = segundos();
  EXPECT_EQ(ECFIF_reducao_z(), 37);
  EXPECT_GE(segundos() - antes, 1560 * 5.0);
  EXPECT_EQ(ecf->count(27, "1"), 1560u);
}

// The printer's clock moved toward the computer's at the Z: ahead, the time
// passes first and the correction applies to the clock read after the wait.
TEST_F(FpswedaDia, ZAcertaRelogio) {
  SWLOCAL_acerta_relogio = 1;
  configurada();
  struct Caso {
    int64_t adiantado;  // printer minus computer
    int64_t z;          // the Z's time minus the computer's at the clock read
    bool aviso;
  };
  // 100 ahead: read again 100 s later, at 40 s past its minute, minus 100.
  const Caso casos[] = {{100, 60, true}, {-400, -107, false}, {60, 60, false}, {-60, -60, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.adiantado);
    ecf->clock_offset_s = c.adiantado;
    // The clock is read 1 s after the call, then its minute starts.
    alinha(static_cast<int>((((-c.adiantado - 1) % 60) + 60) % 60));
    const time_t t = ::time(nullptr) + 1;
    avisos().clear();
    ecf->requests.clear();
    ASSERT_EQ(ECFSW_reducao_z(0), 0);
    const auto z = textos(14);
    ASSERT_EQ(z.size(), 1u);
    ASSERT_EQ(z[0].size(), 13u);
    EXPECT_EQ(z[0][0], 'N');
    EXPECT_EQ(instante_do_z(z[0]) - t, c.z);
    EXPECT_EQ(avisos(), c.aviso ? (std::vector<std::string>{"3AjustandoRelogio", "0"}) : std::vector<std::string>{});
  }
}

std::string pagina(std::size_t n, std::vector<std::pair<int, std::string>> campos) {
  std::string s(n, '0');
  for (auto& [pos, v] : campos) s.replace(static_cast<std::size_t>(pos - 1), v.size(), v);
  return s;
}

std::string entrada(const std::string& chave, long long valor) {
  char b[32];
  std::snprintf(b, sizeof b, "%-5s%018lld", chave.c_str(), valor);
  return b;
}

uint64_t slot(const BIN8* r, int i) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v * 256 + r[i].b[k];
  return v;
}

// The COO-initial file is read whole into slot 19: a text that is no
// number is no COO (0, as for no file), never its digits up to a letter
// (140x was 140), and a number past 6 characters is its own value, never
// its first 6; the flag that keeps no file gives 0.
TEST_F(FpswedaDia, CooInicialLidoInteiro) {
  configurada();
  struct Caso {
    const char* arquivo;  // null: no file
    uint64_t coo;
  };
  const Caso casos[] = {{"140x", 0}, {"x140", 0}, {"1 40", 0}, {"", 0}, {nullptr, 0},
                        {"12345678", 12345678}, {" 140\r\n", 140}, {"000140", 140}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "(no file)");
    std::remove("SWECOOIN.TXT");
    if (c.arquivo != nullptr) yvtest::write_file("SWECOOIN.TXT", c.arquivo);
    BIN8 r[120];
    std::memset(r, 0xAB, sizeof r);
    ASSERT_EQ(ECFIF_le_rz(r, 12), 0);
    EXPECT_EQ(slot(r, 19), c.coo);
  }
  yvtest::write_file("SWECOOIN.TXT", "140");
  ECFSW_flags |= ECFSW_FLAG_SEM_COO_INICIAL;
  BIN8 r[120];
  ASSERT_EQ(ECFIF_le_rz(r, 12), 0);
  ECFSW_flags &= ~ECFSW_FLAG_SEM_COO_INICIAL;
  EXPECT_EQ(slot(r, 19), 0u);
}

TEST_F(FpswedaDia, LeRz) {
  configurada();
  ASSERT_EQ(ECFSWAUX_grava_em_arquivo("SWECOOIN.TXT", "140", 3), 0);
  BIN8 r[120];
  std::memset(r, 0xAB, sizeof r);
  const BIN8 antes = r[0];
  // A first answer "]": only the COO-initial slot.
  ASSERT_EQ(ECFIF_le_rz(r, 12), 0);
  EXPECT_EQ(textos(59), std::vector<std::string>{"0012      0012      "});
  EXPECT_EQ(slot(r, 19), 140u);
  EXPECT_EQ(std::memcmp(&r[0], &antes, sizeof antes), 0);
  EXPECT_EQ(std::memcmp(&r[7], &antes, sizeof antes), 0);

  const std::string t3 = entrada("AT", 500) + entrada("T1800", 1000) + entrada("S0500", 300);
  const std::string t4 = entrada("T1200", 2000) + entrada("AT", 700) + entrada("F1", 40);
  ecf->rz_blocks = {
      pagina(110, {{51, "0013"}, {76, "000321"}, {82, "14/03/2025"}, {99, "0042"}}),
      "IGNORADO",
      pagina(71, {{8, "000000000000100000"}, {31, "000000000000001500"}}) + t3,
      "0000" + t4,
  };
  ASSERT_EQ(ECFIF_le_rz(r, 13), 0);
  // {slot, value}: for a key given twice (AT) the later entry wins.
  const std::pair<int, uint64_t> esperados[] = {{0, 14032025}, {1, 321},   {2, 13},    {3, 42},   {5, 98500},
                                                {6, 100000},   {7, 700},   {13, 40},   {40, 1000}, {60, 1800},
                                                {41, 2000},    {61, 1200}, {80, 300},  {100, 500}};
  for (const auto& [i, v] : esperados) EXPECT_EQ(slot(r, i), v) << "slot " << i;
  EXPECT_EQ(std::stoi(yvtest::read_file("SWECOOIN.TXT")), ecf->coo + 2);

  // An amount that is not its 18 digits is the printer's failure (38), read
  // to the end of the blocks but never taken up to a letter; the COO-initial
  // file stays as it was.
  const std::string coo_antes = yvtest::read_file("SWECOOIN.TXT");
  for (const std::string& ruim : {std::string("00000000000010000x"), std::string("00000000000 100000")}) {
    SCOPED_TRACE(ruim);
    ecf->rz_blocks = {
        pagina(110, {{51, "0013"}, {76, "000321"}, {82, "14/03/2025"}, {99, "0042"}}),
        "IGNORADO",
        pagina(71, {{8, ruim}, {31, "000000000000001500"}}) + t3,
    };
    // The caller's record stays as it was, the reduction's other values too.
    BIN8 guardado[120];
    std::memcpy(guardado, r, sizeof guardado);
    EXPECT_EQ(ECFIF_le_rz(r, 13), ECFSW_RESPOSTA_INVALIDA);
    EXPECT_EQ(std::memcmp(guardado, r, sizeof guardado), 0);
  }
  ecf->rz_blocks = {pagina(110, {{51, "0013"}}), "IGNORADO",
                    pagina(71, {{8, "000000000000100000"}, {31, "000000000000001500"}}) +
                        entrada("AT", 5).substr(0, 22) + "x"};
  EXPECT_EQ(ECFIF_le_rz(r, 13), ECFSW_RESPOSTA_INVALIDA);
  EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), coo_antes);
  // The COO, CRZ and CRO of the first block and the rate codes are read as
  // their digits whole too (38), never up to a letter or to where the
  // answer stopped.
  struct Contador {
    std::string primeiro, taxas;
  };
  const std::string z_data = "14/03/2025";
  const Contador contadores[] = {
      {pagina(110, {{51, "0013"}, {76, "00032x"}, {82, z_data}, {99, "0042"}}), t3},
      {pagina(110, {{51, "0 13"}, {76, "000321"}, {82, z_data}, {99, "0042"}}), t3},
      {pagina(110, {{51, "0013"}, {76, "000321"}, {82, z_data}, {99, "004A"}}), t3},
      {pagina(101, {{51, "0013"}, {76, "000321"}, {82, z_data}, {99, "00"}}), t3},
      {pagina(110, {{51, "0013"}, {76, "000321"}, {82, z_data}, {99, "0042"}}),
       entrada("AT", 500) + entrada("T18x0", 1000)},
      {pagina(110, {{51, "0013"}, {76, "000321"}, {82, z_data}, {99, "0042"}}), entrada("S 500", 300)},
  };
  for (const Contador& c : contadores) {
    SCOPED_TRACE(c.primeiro + "|" + c.taxas);
    ecf->rz_blocks = {c.primeiro, "IGNORADO", pagina(71, {{8, "000000000000100000"}, {31, "000000000000001500"}}) +
                                                  c.taxas};
    EXPECT_EQ(ECFIF_le_rz(r, 13), ECFSW_RESPOSTA_INVALIDA);
  }
  EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), coo_antes);
  // A reduction number past its four digits asks for nothing.
  ecf->requests.clear();
  EXPECT_EQ(ECFIF_le_rz(r, 10000), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFIF_le_rz(r, -1), ECFSW_ERRO_ARGUMENTO);
  EXPECT_TRUE(ecf->requests.empty());

  // A continuation that fails ends the reading with its failure after 41 "N".
  ecf->requests.clear();
  ecf->queued[-1].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_NE(ECFIF_le_rz(r, 14), 0);
  EXPECT_EQ(textos(41), std::vector<std::string>{"N"});

  impressora(Firmware::k1_14, 'F');
  configurada();
  EXPECT_EQ(ECFIF_le_rz(r, 1), 15);
  EXPECT_EQ(ECFIF_pode_ler_rz(), 0);
}

// On 1.15 in reduction mode 1 the Z waits for espera_terminar_reducao; on 1.14 it runs at once.
TEST_F(FpswedaDia, RzSemEsperar) {
  configurada();
  ECFIF_modo_reducao = 1;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  EXPECT_EQ(ecf->z_count, 0);
  EXPECT_EQ(ECFSWAUX_incrementa_crz, 1);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 0);
  EXPECT_EQ(ecf->z_count, 1);
  EXPECT_EQ(ECFSWAUX_incrementa_crz, 0);
  impressora(Firmware::k1_14, 'F');
  configurada();
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  EXPECT_EQ(ecf->z_count, 1);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 0);
  EXPECT_EQ(ecf->z_count, 1);
}

TEST_F(FpswedaDia, RelogioVeraoGaveta) {
  configurada();
  ecf->clock = "0102260745";
  ecf->summer = 'S';
  unsigned char d[8];
  ASSERT_EQ(ECFIF_le_datalida(d), 0);
  const unsigned char esperado[8] = {0x01, 0x02, 0x20, 0x26, 0x07, 0x45, 0, 1};
  EXPECT_EQ(std::memcmp(d, esperado, 8), 0);
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(ecf->summer, 'N');
  EXPECT_EQ(ECFIF_entra_verao(), 0);
  EXPECT_EQ(textos(36), (std::vector<std::string>{"N", "S"}));
  // A failed clock read is what ECFIF_repete reads again.
  ecf->queued[28].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_NE(ECFIF_le_relogio(), 0);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 8);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 8);
  // Model 'I' opens with 42, bit 1 with 21.
  EXPECT_EQ(ECFIF_abre_gaveta(), 0);
  ECFSW_flags = ECFSW_FLAG_GAVETA_21;
  EXPECT_EQ(ECFIF_abre_gaveta(), 0);
  ECFSW_flags = 0;
  EXPECT_EQ(ecf->count(42), 1u);
  EXPECT_EQ(ecf->count(21), 1u);
}

// The sensor bytes by the status characters: Stat '2' is 37, '0' ready only
// with both stations free, '1' also with the documents in place.
TEST_F(FpswedaDia, Sensores) {
  configurada();
  struct Caso {
    const char* status;  // AUT SLIP Stat
    int r;
    unsigned char inesperado, autent, pronta;
  };
  const Caso casos[] = {{"110", 0, 0, 1, 1}, {"010", 0, 0, 0, 0}, {"551", 0, 0, 1, 1},
                        {"151", 0, 0, 1, 1}, {"156", 0, 0, 1, 0}, {"119", 0, 1, 1, 0},
                        {"112", 37, 0, 0, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    ecf->queued[23].push_back(resposta(Impressora::ok(std::string("0") + c.status + "000")));
    ASSERT_EQ(ECFIF_le_selec_sensores(4), c.r);
    if (c.r != 0) continue;
    ASSERT_EQ(ECFIF_tam_retorno, 5);
    EXPECT_EQ(ECFIF_retornado[1], c.inesperado);
    EXPECT_EQ(ECFIF_retornado[2], c.autent);
    EXPECT_EQ(ECFIF_retornado[4], c.pronta);
  }
  ecf->drawer = 'S';
  ecf->queued[43].push_back(resposta(Impressora::ok("0000")));
  ASSERT_EQ(ECFIF_le_selec_sensores(3), 0);
  EXPECT_EQ(ECFIF_retornado[0], 1);
  EXPECT_EQ(ECFIF_retornado[3], 1);
}

}  // namespace
