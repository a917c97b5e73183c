// The Daruma information readers against the simulated printer: the codes
// over registers and constants, the cache of mode 0, the rate lookup, the
// last reduction's gross sales, the retries and the summer-time switch.
#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

class Daruma1Info : public Daruma1 {
 protected:
  std::string info(int codigo, int modo = 1) {
    char t[128];
    std::memset(t, 'Z', sizeof t);
    resultado = ECFIF_le_info_modo(t, codigo, modo);
    return t;
  }
  static std::string treze(long v) {
    char b[16];
    std::snprintf(b, sizeof b, "%013ld", v);
    return b;
  }
  int resultado = -1;
};

TEST_F(Daruma1Info, CodigosDeRegistros) {
  identificada();
  ecf.registers["001"] = "000000000000150000";
  ecf.registers["002"] = "000000000000100000";
  ecf.registers["103"] = "02500";
  ecf.registers["085"] = "15032025093012";
  ecf.registers["087"] = std::string(40, ' ');
  ecf.registers["089"] = "   LOJA   DO   CENTRO";
  ecf.registers["094"] = "03";
  struct Caso {
    int codigo;
    std::string esperado;
  };
  const Caso casos[] = {
      {20, "000000000000100000"}, {21, "000000000000150000"}, {22, "50000"}, {49, "7500"},
      {34, "FS700 H"},            {40, "01.05.00"},           {41, "20250315093012"},
      {45, ""},                   {46, "LOJA   DO   CENTRO"}, {42, "03"}, {35, "1"}, {36, "DR"}, {37, "_"},
      {39, " "},                  {61, "08"},                 {62, "12"}, {63, "05"}, {31, "007"},
      {32, "DR000000000012345678"}, {53, "0042"},           {55, "003"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(info(c.codigo), c.esperado);
    EXPECT_EQ(resultado, 0);
  }
  ecf.registers["103"] = "10001";
  EXPECT_EQ(info(49), "0");
  // A total that went backwards is no sale.
  ecf.registers["002"] = "000000000000200000";
  EXPECT_EQ(info(22), "0");
}

// A number the printer answers short of its digits or with anything else
// is its failure (30, after the reader's tries), never the number up to
// its first letter or a smaller one.
TEST_F(Daruma1Info, NumeroCurtoOuSemDigitos) {
  identificada();
  ecf.registers["001"] = "000000000000150000";
  ecf.registers["002"] = "00000000000010000x";
  EXPECT_EQ(info(22), "");
  EXPECT_EQ(resultado, FPDARUMA1_RESPOSTA_CURTA);
  ecf.registers["002"] = "000000000000100000";
  ecf.registers["001"] = "00000000000015000";
  info(22);
  EXPECT_EQ(resultado, FPDARUMA1_RESPOSTA_CURTA);
  for (const char* uso : {"025A0", "0250", "-2500"}) {
    SCOPED_TRACE(uso);
    ecf.registers["103"] = uso;
    info(49);
    EXPECT_EQ(resultado, FPDARUMA1_RESPOSTA_CURTA);
  }
  ecf.registers["021"] = "000123000045" + std::string(54, '0');
  ecf.registers["021"][4] = ' ';
  info(51);
  EXPECT_EQ(resultado, FPDARUMA1_RESPOSTA_CURTA);
}

TEST_F(Daruma1Info, CodigosSemResposta) {
  for (int codigo : {500, 549, 361, 999, 216, 229, 65}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(info(codigo), "");
    EXPECT_EQ(resultado, 15);
  }
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(ECFIF_le_info(nullptr, 21), 2);
  char t[4] = "x";
  EXPECT_EQ(ECFIF_le_info(t, 0), 0);
  EXPECT_STREQ(t, "");
  EXPECT_TRUE(ecf.requests.empty());
}

// Code 51 is the COO, one more while a voucher of index 1 or 2 is open;
// mode 0 takes the counters from the cache.
TEST_F(Daruma1Info, CooEOCache) {
  ecf.registers["021"] = "000123000045" + std::string(54, '0');
  EXPECT_EQ(info(51), "123");
  EXPECT_EQ(info(52), "46");
  drm_nvbloco.cnf_aberto = 1;
  drm_nvbloco.indice_cnf = 1;
  EXPECT_EQ(info(51), "124");
  drm_nvbloco.indice_cnf = 3;
  EXPECT_EQ(info(51), "123");
  ecf.requests.clear();
  EXPECT_EQ(info(51, 0), "123");
  ecf.registers["021"] = "000200" + std::string(60, '0');
  EXPECT_EQ(info(51, 0), "123");
  EXPECT_TRUE(ecf.registers_read().empty());
  EXPECT_EQ(info(51, 1), "200");
}

TEST_F(Daruma1Info, Aliquotas) {
  ecf.registers["125"] = std::string("01800" "10000" "10500" "00700" "\xFF" "0000" "11000") + std::string(50, '0');
  std::string valores;
  for (int k = 0; k < 28; ++k) valores += treze(k * 100);
  ecf.registers["003"] = valores;
  struct Caso {
    int codigo, resultado;
    std::string esperado;
  };
  const Caso casos[] = {{200, 0, treze(0)},   {203, 0, treze(300)}, {201, 15, ""}, {205, 15, ""},
                        {204, 15, ""},        {250, 0, treze(200)}, {251, 0, treze(500)},
                        {252, 15, ""},        {100, 0, treze(1600)}, {120, 0, treze(2000)}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(info(c.codigo), c.esperado);
    EXPECT_EQ(resultado, c.resultado);
  }
}

TEST_F(Daruma1Info, Totalizadores) {
  ecf.registers["004"] = treze(100) + treze(200) + treze(300);
  ecf.registers["005"] = treze(1) + treze(2) + treze(3);
  EXPECT_EQ(info(330), "101");
  EXPECT_EQ(info(360), "202");
  EXPECT_EQ(info(300), "303");
}

TEST_F(Daruma1Info, VendaBrutaDaUltimaReducao) {
  // The difference form: 18 digits at 13 less 18 digits at 31.
  ecf.registers["140"] = std::string(8, '0') + "000000000000009000" + "000000000000001000";
  ecf.registers["002"] = "000000000000777777";
  drm_gti = 1;
  EXPECT_EQ(info(70), "8000");
  ecf.registers["140"] = std::string(8, '0') + "000000000000001000" + "000000000000009000";
  EXPECT_EQ(info(70), "0");
  // The sum form: the 14-digit amounts from 31 on, but the 5th and 6th.
  std::string r140(26, '0');
  for (int i = 0; i < 34; ++i) r140 += i == 4 || i == 5 ? "99999999999999" : "00000000000010";
  ecf.registers["140"] = r140;
  drm_vb = 2;
  EXPECT_EQ(info(70), "320");
  drm_modo_vb = 1;
  EXPECT_EQ(info(70), "000000000000777777");
  drm_modo_vb = 0;
}

TEST_F(Daruma1Info, FiltroDoTexto) {
  ecf.registers["080"] = "MA\x87\x83   ";
  EXPECT_EQ(info(33), "MA\x87\x83");
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_FILTRA_CARACTER=1"), 1);
  EXPECT_EQ(info(33), "MAca");
}

TEST_F(Daruma1Info, LeituraQueFalhaCincoVezes) {
  ecf.script = [](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.type != 'R' || r.args != "048") return std::nullopt;
    Resposta a = Impressora::with("R048x");
    a.bad_bcc = true;
    return a;
  };
  const double antes = segundos();
  EXPECT_EQ(info(2), "");
  EXPECT_EQ(resultado, 41);
  EXPECT_EQ(ecf.count('R', 200), 25u);
  EXPECT_GE(segundos() - antes, 20.0);
}

TEST_F(Daruma1Info, LeitoresDeRegistros) {
  char d[24] = {};
  ASSERT_EQ(FPDARUMA1_info_nfabr(d), 0);
  EXPECT_STREQ(d, "DR000000000012345678");
  ecf.registers["045"] = "1";
  EXPECT_EQ(FPDARUMA1_info_contador_debcred(d), 19);
  EXPECT_EQ(FPDARUMA1_info_verao(nullptr), 2);
}

// The first request only records the change; the next opening sends it.
TEST_F(Daruma1Info, HorarioDeVerao) {
  ecf.registers["108"] = "0";
  EXPECT_EQ(ECFIF_entra_verao(), 0);
  EXPECT_EQ(drm_nvbloco.verao_pendente, 1);
  EXPECT_EQ(ecf.count('C', 200), 0u);
  EXPECT_EQ(ECFIF_abre(), 0);
  EXPECT_EQ(drm_nvbloco.verao_pendente, 0);
  ASSERT_EQ(ecf.count('C', 200), 1u);
  for (const auto& r : ecf.requests)
    if (r.type == 'C') {
      EXPECT_EQ(r.args, "1");
    }
  // Leaving while the printer is not in summer time sends nothing.
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(drm_nvbloco.verao_pendente, 0);
  EXPECT_EQ(ecf.count('C', 200), 1u);
  // A refusal keeps the change pending.
  ecf.registers["108"] = "1";
  ecf.error = "017";
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(ECFIF_sai_verao(), 1);
  EXPECT_EQ(drm_nvbloco.verao_pendente, 2);
}

}  // namespace
