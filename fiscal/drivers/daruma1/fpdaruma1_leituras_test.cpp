// X readings, the Z reduction with the clock adjusted and its wait, the RZ
// data, the clock, spacing and cutter, sensors and the drawer against the
// simulated printer.
#include <time.h>

#include <cstdio>
#include <fstream>

#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

class Daruma1Leitura : public Daruma1 {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
    drm_acerta_relogio = 0;
  }
  void TearDown() override {
    drm_acerta_relogio = 0;
    Daruma1::TearDown();
  }
  // The computer's local time moved by s seconds, as register 066 shows it.
  static std::string agora_mais(long s) {
    time_t t = ::time(nullptr) + s;
    struct tm tm;
    ::localtime_r(&t, &tm);
    char b[16];
    std::strftime(b, sizeof b, "%d%m%Y%H%M%S", &tm);
    return b;
  }
  // Seconds from the register-066 form to the DDMMYYhhmmss form.
  static long diferenca(const std::string& de, const std::string& para) {
    auto instante = [](int d, int m, int y, int hh, int mm, int ss) {
      struct tm tm = {};
      tm.tm_mday = d, tm.tm_mon = m - 1, tm.tm_year = y - 1900, tm.tm_hour = hh, tm.tm_min = mm, tm.tm_sec = ss;
      return static_cast<long>(::timegm(&tm));
    };
    auto n = [](const std::string& s, size_t p, size_t k) { return std::stoi(s.substr(p, k)); };
    return instante(n(para, 0, 2), n(para, 2, 2), 2000 + n(para, 4, 2), n(para, 6, 2), n(para, 8, 2), n(para, 10, 2)) -
           instante(n(de, 0, 2), n(de, 2, 2), n(de, 4, 4), n(de, 8, 2), n(de, 10, 2), n(de, 12, 2));
  }
};

TEST_F(Daruma1Leitura, LeiturasX) {
  EXPECT_EQ(ECFIF_leitura_x(), 0);
  EXPECT_EQ(ECFIF_leit_x_troca1(), 0);
  EXPECT_EQ(ECFIF_leit_x_troca2(), 0);
  Resposta pela_serial = resposta_com("F000000");
  pela_serial.lines = {"LEITURA X\n"};
  ecf.queued[{'F', 235}].push_back(pela_serial);
  EXPECT_EQ(FPDARUMA1_leitura_x_pela_serial(), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), "LEITURA X\n");
  EXPECT_EQ(args('F', 235), (std::vector<std::string>{"0", "0", "0", "1"}));
  EXPECT_EQ(ECFIF_leitura_x_com_relat(), 0);
  EXPECT_EQ(ecf.count('F', 230), 1u);
}

TEST_F(Daruma1Leitura, ReducaoSemAcertarORelogio) {
  drm_nvbloco.n_pagamentos = 3;
  drm_nvbloco.dia = 2;
  drm_nvbloco.verao_pendente = 1;
  ecf.registers["108"] = "0";
  const double antes = segundos();
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_EQ(args('F', 234), (std::vector<std::string>{"150325093000"}));
  EXPECT_EQ(drm_nvbloco.n_pagamentos, 0);
  EXPECT_EQ(drm_nvbloco.dia, 0);
  EXPECT_GE(segundos() - antes, 16.0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "125");
  // The summer-time change, after the day was closed.
  EXPECT_EQ(args('C', 200), (std::vector<std::string>{"1"}));
  EXPECT_EQ(drm_nvbloco.verao_pendente, 0);
}

// Results 11, 18 and 37 are reductions made; another is repeated.
TEST_F(Daruma1Leitura, ResultadosDaReducao) {
  struct Caso {
    const char* erro;
    bool silencio;
    int resultado, repete;
  };
  const Caso casos[] = {{"072", false, 0, 0}, {"019", false, 0, 0}, {"000", true, 0, 0}, {"017", false, 1, 8}};
  relogio.auto_step_us(20000);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.erro);
    drm_nvbloco.n_pagamentos = 2;
    Resposta a = resposta_com(std::string("F0") + c.erro + "00");
    a.silent = c.silencio;
    ecf.queued[{'F', 234}].push_back(a);
    EXPECT_EQ(ECFIF_reducao_z(), c.resultado);
    EXPECT_EQ(drm_o_que_repetir, c.repete);
    EXPECT_EQ(drm_nvbloco.n_pagamentos, c.repete == 0 ? 0 : 2);
  }
}

// The printer's clock behind the computer's is moved forward, at most 293 s;
// one ahead is moved back.
TEST_F(Daruma1Leitura, ReducaoAcertandoORelogio) {
  ASSERT_EQ(ECFIF_tratou_argumento("FPDARUMA1_ACERTA_RELOGIO"), 1);
  ecf.registers["108"] = "0";  // the clock read takes the summer-time flag as well
  struct Caso {
    long atraso;
    long minimo, maximo;
  };
  const Caso casos[] = {{100, 100, 102}, {400, 293, 293}, {-200, -200, -198}, {30, 0, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.atraso);
    const std::string ecf_hora = agora_mais(-c.atraso);
    ecf.registers["066"] = ecf_hora;
    ASSERT_EQ(ECFIF_reducao_z(), 0);
    const long d = diferenca(ecf_hora, args('F', 234).back());
    EXPECT_GE(d, c.minimo);
    EXPECT_LE(d, c.maximo);
  }
}

TEST_F(Daruma1Leitura, PodeReduzir) {
  struct Caso {
    const char* status;
    uint8_t dia;
    int esperado;
  };
  const Caso casos[] = {{"0000000000", 0, 0}, {"0020000000", 0, 0}, {"0010000000", 0, 1},
                        {"0018000000", 0, 0}, {"0010000000", 2, 1}, {"0000000000", 2, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.status) + std::to_string(c.dia));
    ecf.status = c.status;
    drm_nvbloco.dia = c.dia;
    EXPECT_EQ(ECFIF_pode_reduzir(), c.esperado);
  }
  EXPECT_EQ(ECFIF_pode_ler_rz(), 1);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 0);
}

// The slots of register 140 as one table; without "DRMCOOIN.TXT" slot 19 is
// 0 and the file is written after.
TEST_F(Daruma1Leitura, DadosDaReducao) {
  std::string r(1000, '0');
  auto poe = [&](int pos, const std::string& v) { r.replace(static_cast<size_t>(pos - 5), v.size(), v); };
  poe(5, "15032025");
  poe(13, "000000000000900000");
  poe(31, "000000000000100000");
  poe(49, "00000000000011");
  poe(63, "00000000000012");
  poe(77, "00000000000009");
  poe(91, "00000000000010");
  poe(105, "00000000000007");
  poe(119, "00000000000008");
  poe(133, "00000000001000");  // totaliser 0
  poe(147, "00000000002000");  // totaliser 1
  poe(161, "00000000003000");  // totaliser 2
  poe(357, "00000000000100");
  poe(371, "00000000000023");
  poe(847, "11800" "20500" "31200" "10700");
  poe(927, "0042");
  poe(931, "0003");
  poe(939, "000123");
  poe(989, "0045");
  ecf.registers["140"] = r;
  BIN8 rz[120] = {};
  std::memset(rz, 0xAA, sizeof rz);
  ASSERT_EQ(ECFIF_le_rz(rz, 0), 0);
  auto v = [&](int k) {
    unsigned long long n = 0;
    for (int i = 7; i >= 0; --i) n = (n << 8) | rz[k].b[i];
    return n;
  };
  struct Caso {
    int slot;
    unsigned long long valor;
  };
  const Caso casos[] = {{0, 15032025}, {1, 123},  {2, 3},    {3, 42},   {4, 45},    {5, 100000}, {6, 900000},
                        {7, 7},        {8, 8},    {9, 9},    {10, 10},  {11, 11},   {12, 12},    {13, 123},
                        {14, 0},       {19, 0},   {40, 1000}, {60, 1800}, {80, 2000}, {100, 500}, {41, 0},
                        {61, 700}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(v(c.slot), c.valor);
  }
  // Totaliser 3 is the second ICMS one, totaliser 2 neither.
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "125");
  yvtest::write_file("DRMCOOIN.TXT", "000777");
  ASSERT_EQ(ECFIF_le_rz(rz, 0), 0);
  EXPECT_EQ(v(19), 777u);
  EXPECT_EQ(ECFIF_le_rz(nullptr, 0), 2);
  // A number of the register that is not all digits is the printer's
  // failure: no total of the record written, none read up to a letter.
  for (int pos : {13 + 17, 133 + 3, 371, 848 + 5, 5}) {
    SCOPED_TRACE(pos);
    std::string ruim = r;
    ruim[static_cast<size_t>(pos - 5)] = 'x';
    ecf.registers["140"] = ruim;
    std::memset(rz, 0xAA, sizeof rz);
    EXPECT_EQ(ECFIF_le_rz(rz, 0), FPDARUMA1_RESPOSTA_CURTA);
    EXPECT_EQ(rz[6].b[0], 0xAA);
    EXPECT_EQ(rz[40].b[0], 0xAA);
  }
}

// The COO-initial file is read whole into slot 19: a text that is no
// number is no COO (0, as for no file), never its digits up to a letter
// (777x was 777), and a number past 6 characters is its own value, never
// its first 6.
TEST_F(Daruma1Leitura, CooInicialLidoInteiro) {
  ecf.registers["140"] = std::string(1000, '0');
  struct Caso {
    const char* arquivo;  // null: no file
    unsigned long long coo;
  };
  const Caso casos[] = {{"777x", 0}, {"x777", 0}, {"7 77", 0}, {nullptr, 0}, {"1234567", 1234567}, {"777\r\n", 777}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "(no file)");
    std::remove("DRMCOOIN.TXT");
    if (c.arquivo != nullptr) yvtest::write_file("DRMCOOIN.TXT", c.arquivo);
    BIN8 rz[120] = {};
    ASSERT_EQ(ECFIF_le_rz(rz, 0), 0);
    unsigned long long n = 0;
    for (int i = 7; i >= 0; --i) n = (n << 8) | rz[19].b[i];
    EXPECT_EQ(n, c.coo);
  }
}

TEST_F(Daruma1Leitura, Relogio) {
  ecf.registers["066"] = "15032025093012";
  ecf.registers["108"] = "1";
  ASSERT_EQ(ECFIF_le_relogio(), 0);
  EXPECT_EQ(retornado(), bytes({0x15, 0x03, 0x20, 0x25, 0x09, 0x30, 0x12, 1}));
  unsigned char d[8] = {};
  ASSERT_EQ(ECFIF_le_datalida(d), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 8), retornado());
  ecf.silent = true;
  relogio.auto_step_us(20000);
  EXPECT_NE(ECFIF_le_relogio(), 0);
  EXPECT_EQ(drm_o_que_repetir, 7);
}

TEST_F(Daruma1Leitura, Espacamento) {
  EXPECT_EQ(ECFIF_espaceja(3), 0);  // no report open
  EXPECT_EQ(drm_nvbloco.linhas[0], '\0');
  ecf.registers["056"] = "4";
  drm_guilhotina = 1;
  EXPECT_EQ(ECFIF_espaceja(2), 0);
  EXPECT_EQ(std::string(drm_nvbloco.linhas), "\x14\n\x14\n");
  EXPECT_EQ(ecf.count('N', 202), 0u);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  EXPECT_EQ(ecf.count('F', 231), 1u);
  EXPECT_EQ(args('F', 231)[0].size(), 10u * 2 + 1);
  EXPECT_EQ(args('N', 202), (std::vector<std::string>{"1"}));
  FPDARUMA1_modelo_ecf = 1;
  ecf.queued[{'N', 202}].push_back(resposta_com("F002100"));
  EXPECT_EQ(ECFIF_espaceja(-1), 0);  // a cutter that fails is no failure
  EXPECT_EQ(args('N', 202).back(), "");
}

TEST_F(Daruma1Leitura, Sensores) {
  ecf.status = "D0009A0050";
  ASSERT_EQ(ECFIF_le_sensores(), 0);
  EXPECT_EQ(retornado(), bytes({1, 0, 1, 1, 1}));
  ASSERT_EQ(ECFIF_le_selec_sensores(2), 0);
  EXPECT_EQ(retornado(), bytes({1, 0, 0, 0, 0}));
  drm_gaveta_invertida = 1;
  ecf.status = "0000000401";
  ASSERT_EQ(ECFIF_le_sensores(), 0);
  drm_gaveta_invertida = 0;
  EXPECT_EQ(retornado(), bytes({1, 0, 0, 0, 0}));
  EXPECT_EQ(ECFIF_abre_gaveta(), 0);
  EXPECT_EQ(args('p', 0), (std::vector<std::string>{"000"}));
  EXPECT_EQ(ECFIF_canc_anterior(), 0);
  EXPECT_EQ(ecf.count('F', 211), 1u);
  EXPECT_EQ(ECFIF_inicio_nao_icms(), 15);
  EXPECT_EQ(ECFIF_sensores_ok(), 0);
}

}  // namespace
