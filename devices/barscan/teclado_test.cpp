// The keyboard wedge: keys handed over by the POS become codes of the wedge and direct-keyboard channels.
#include <string>
#include <vector>

#include "barscan.h"
#include "yvtest.hpp"

namespace {

void instala(int canal, int tipo, uint8_t prefixo, uint8_t sufixo) {
  BARSCAN_config c{};
  c.fim1 = prefixo;
  c.fim2 = sufixo;
  BARSCAN_canal = tipo;
  nBARSCAN_instala(canal, &c);
  nBARSCAN_habilita(canal);
}

// The keys' answers as a text of '1' and '0'.
std::string teclas(const std::vector<int>& ks) {
  std::string r;
  for (int k : ks) r += BARSCAN_consumiu_tecla(k) ? '1' : '0';
  return r;
}

std::string codigo(int* r) {
  uint8_t t = 0;
  if (BARSCAN_escalador(&t) != 1) return "-";
  char b[80];
  *r = BARSCAN_transfere(b, sizeof b);
  return b;
}

TEST(BarscanWedge, FirstForm) {
  instala(0, BARSCAN_CANAL_TECLADO, 0x02, 0x0D);
  BARSCAN_reporta_erro = 1;
  struct Caso {
    std::vector<int> teclas;
    std::string tomadas;
    std::string codigo;
    int r;
  };
  const Caso casos[] = {
      {{0x02, '1', '2', ',', '3', 0x0D}, "111111", "123", 0},
      {{'L', '4', '5', 0x0D}, "1111", "45", 0},
      {{'N', 'R', 0x0D}, "111", "", BARSCAN_TRANSF_ERRO},
      {{0x02, '7', '?', '8', 0x0D}, "11111", "", BARSCAN_TRANSF_ERRO},
      {{'A', 0x02, '9', 0x0D}, "0111", "9", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tomadas);
    EXPECT_EQ(teclas(c.teclas), c.tomadas);
    int r = -1;
    EXPECT_EQ(codigo(&r), c.codigo);
    EXPECT_EQ(r, c.r);
  }
}

TEST(BarscanWedge, FirstChannelOfAWedgeKindDecides) {
  BARSCAN_canal = 1;  // a serial kind is passed over
  nBARSCAN_instala(0, nullptr);
  instala(1, BARSCAN_CANAL_TECLADO, 0x02, 0x0D);
  EXPECT_EQ(teclas({0x02, '5', 0x0D}), "111");
  nBARSCAN_desinstala(0);
  instala(0, BARSCAN_CANAL_TECLADO, 0x02, 0x0D);
  instala(1, BARSCAN_CANAL_TECLADO_2, 'A', 0x0D);
  EXPECT_EQ(teclas({'A'}), "0");  // channel 1 would have taken it
  nBARSCAN_desinstala(0);
  nBARSCAN_desinstala(1);
  EXPECT_EQ(teclas({0x02}), "0");
}

TEST(BarscanWedge, SecondForm) {
  instala(0, BARSCAN_CANAL_TECLADO_2, 0x02, 0x0D);
  BARSCAN_reporta_erro = 1;
  int r = -1;
  EXPECT_EQ(teclas({'5', 0x02, '1', ',', '2', 0x0D}), "011111");
  EXPECT_EQ(codigo(&r), "1,2");
  // A code that wraps the 64-byte ring loses its prefix: a read error.
  std::vector<int> longo = {0x02};
  for (int i = 0; i < 70; ++i) longo.push_back('0' + i % 10);
  longo.push_back(0x0D);
  EXPECT_EQ(teclas(longo), std::string(72, '1'));
  EXPECT_EQ(codigo(&r), "");
  EXPECT_EQ(r, BARSCAN_TRANSF_ERRO);
  // A new text clears the channel: the later code is the one fetched.
  EXPECT_EQ(teclas({0x02, '3', 0x0D, 0x02, '4', 0x0D}), "111111");
  EXPECT_EQ(codigo(&r), "4");
  EXPECT_EQ(codigo(&r), "-");
}

TEST(BarscanWedge, DirectKeyboard) {
  instala(0, BARSCAN_CANAL_TECLADO_DIRETO, 0x02, 0x0D);
  EXPECT_EQ(teclas({'A'}), "0");  // stays disabled under habilita
  BARSCAN_habilita();
  EXPECT_EQ(teclas({'A'}), "0");
  BARSCAN_habilita_teclado_direto();
  int r = -1;
  EXPECT_EQ(teclas({'Z', 27}), "10");  // Esc abandons the code and reaches the POS
  EXPECT_EQ(codigo(&r), "-");
  EXPECT_EQ(teclas({'A', 'B', 0x0D}), "111");
  EXPECT_EQ(codigo(&r), "AB");
  EXPECT_EQ(teclas({0x02, 'C', 0x0D}), "111");
  EXPECT_EQ(codigo(&r), "C");
  EXPECT_EQ(teclas({8, 32}), "00");
  BARSCAN_salva_tecla_ignorada(-1);
  BARSCAN_salva_tecla_ignorada('Q');
  BARSCAN_salva_tecla_ignorada('Q');
  EXPECT_EQ(teclas({27, 'Q'}), "10");
  EXPECT_EQ(teclas({0x0D, 0x0D}), "11");  // Esc's text was abandoned by Q; any key starts one
  EXPECT_EQ(codigo(&r), "\r");
}

// The ring holds a text of 63 characters and its NUL: one more overwrote
// its beginning and the rest went out as the code; now it is a read error.
TEST(BarscanWedge, DirectKeyboardTextPastTheRingIsAReadError) {
  instala(0, BARSCAN_CANAL_TECLADO_DIRETO, 0x02, 0x0D);
  BARSCAN_habilita_teclado_direto();
  BARSCAN_reporta_erro = 1;
  for (int n : {63, 64, 70}) {
    SCOPED_TRACE(n);
    std::vector<int> ks;
    std::string texto;
    for (int i = 0; i < n; ++i) {
      ks.push_back('A' + i % 26);
      texto += static_cast<char>('A' + i % 26);
    }
    ks.push_back(0x0D);
    EXPECT_EQ(teclas(ks), std::string(ks.size(), '1'));
    int r = -1;
    EXPECT_EQ(codigo(&r), n <= 63 ? texto : "");
    EXPECT_EQ(r, n <= 63 ? BARSCAN_TRANSF_OK : BARSCAN_TRANSF_ERRO);
  }
}

// The channel keeps its kind in a byte: 256 + 13 is no keyboard wedge, and
// nothing is installed.
TEST(BarscanWedge, KindPastItsByteInstallsNothing) {
  for (int tipo : {BARSCAN_CANAL_TECLADO + 256, -1}) {
    SCOPED_TRACE(tipo);
    BARSCAN_tecla_fim = 7;
    instala(0, tipo, 0x02, 0x0D);
    EXPECT_EQ(nBARSCAN_habilita(0), 0);
    EXPECT_EQ(BARSCAN_tecla_fim, 7);
    EXPECT_EQ(teclas({0x02, '5', 0x0D}), "000");
  }
  instala(0, 255, 0x02, 0x0D);  // a serial kind, port 255, is still installed
  EXPECT_EQ(nBARSCAN_habilita(0), 1);
  EXPECT_EQ(BARSCAN_tecla_fim, BARSCAN_TECLA_FIM_PADRAO);
}

}  // namespace
