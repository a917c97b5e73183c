// Tests of the coupon engine: handle and product lists, count rules and receipt text, coupon code, suggestions.
#include <dirent.h>

#include <cstring>

#include "coupon_teste.hpp"
#include "pincy.h"

namespace {

using namespace coupon_teste;
using yvtest::write_file;

int descritores_abertos() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

class Lista : public Promocao {
 protected:
  int entra(const char* codigo) { return COUPON_item_entra(&h, 0, 0, codigo, nullptr, nullptr); }
};

// Lookups over a sorted file: both ends, the middle, the gaps and beyond.
TEST_F(Lista, BinarySearchOverTheFile) {
  lista("PINCY00P.CFG", {0, 3, 10, 11, 50, 70, 71, 100, 7891000100103ull});
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  for (const char* sim : {"0", "3", "10", "11", "50", "70", "71", "100", "7891000100103", "  50", "050"})
    EXPECT_EQ(entra(sim), 1) << sim;
  // A code that is no number is no product: "50x" is not product 50, "x"
  // not product 0, and digits past 64 bits not the code they wrap to.
  for (const char* nao : {"1", "4", "12", "69", "72", "99", "101", "7891000100104", "18446744073709551615", "50x",
                          "x", "", "5 0", "18446744073709551616", "18446744073709551666"})
    EXPECT_EQ(entra(nao), 0) << nao;
  EXPECT_EQ(entra(nullptr), 0);
}

// The marker admits every code in P and, in E, excludes every item; P and E
// together leave an item out and uncounted as special even when M holds it.
TEST_F(Lista, MarkerAndExclusions) {
  lista("PINCY00P.CFG", {kTodos});
  lista("PINCY00E.CFG", {7});
  lista("PINCY00M.CFG", {5, 7});
  parametros(0, "QTDE_DIVISOR=1\nFIXO_ESPECIAL=10\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(entra("123456789"), 1);
  EXPECT_EQ(entra("7"), 0);
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  EXPECT_EQ(total(), 1);  // item 7 was not special
  EXPECT_EQ(entra("5"), 1);
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  EXPECT_EQ(total(), 11);

  lista("PINCY00E.CFG", {kTodos});
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(entra("123456789"), 0);
  EXPECT_EQ(entra("0"), 0);
}

// A list of fewer than 8 bytes is absent: P refuses the preparation, E
// excludes nothing.
TEST_F(Lista, ShortFileIsAbsent) {
  write_file("PINCY00E.CFG", "1234567");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(entra("1"), 1);
  write_file("PINCY00P.CFG", "1234567");
  EXPECT_EQ(COUPON_inicializou(&h, 10), 0);
  EXPECT_EQ(entra("1"), 0);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 0);
}

// Preparing again closes the earlier files and starts from a zeroed state;
// an unsupported type empties the handle.
TEST_F(Lista, PreparingAgainAndUnsupportedTypes) {
  lista("PINCY00E.CFG", {1});
  lista("PINCY00M.CFG", {1});
  lista("PINCY01P.CFG", {kTodos});
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  const int abertos = descritores_abertos();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    COUPON_guarda_cliente(&h, "cliente");
  }
  ASSERT_EQ(COUPON_inicializou(&h, 11), 1);
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(descritores_abertos(), abertos);
  EXPECT_EQ(COUPON_tipo_suportado(3), 1);
  for (int t : {2, 4, 9, 20, -1}) EXPECT_EQ(COUPON_tipo_suportado(t), 0) << t;
  EXPECT_EQ(COUPON_tipo_suportado(10) + COUPON_tipo_suportado(19), 2);
  EXPECT_EQ(COUPON_inicializou(&h, 9), 0);
  EXPECT_EQ(h.estado, nullptr);
  EXPECT_EQ(h.tamanho, 0);
  EXPECT_EQ(COUPON_aponta_texto(&h), nullptr);
  EXPECT_EQ(COUPON_item_entra(&h, 0, 0, "1", nullptr, nullptr), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), 0);
}

// Failure texts: with "NIVEL_LOG" 10 nothing waits, with 11 the promotion
// and the code; a later success keeps the flag, so the receipt text is then
// what waits.
TEST_F(Promocao, PendingFailureText) {
  parametros(0, "NIVEL_LOG=10\n");
  EXPECT_EQ(aplica("1", "1.00"), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_SEM_REGRA);
  char linha[64];
  std::memset(linha, 'x', sizeof linha);
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha, 40), 0);
  EXPECT_STREQ(linha, "");

  parametros(0, "NIVEL_LOG=11\n");
  EXPECT_EQ(aplica("1", "1.00"), 0);
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha, 40), 1);
  EXPECT_STREQ(linha, "PINCY(0)=32.");
  std::memset(linha, 'x', sizeof linha);
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha, 5), 1);
  EXPECT_STREQ(linha, "PINCY");
  // A negative count leaves the destination untouched.
  std::memset(linha, 'x', sizeof linha);
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha + 1, -1), 0);
  EXPECT_EQ(linha[0], 'x');
  EXPECT_EQ(linha[1], 'x');
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, nullptr, 10), 0);

  parametros(0, "QTDE_DIVISOR=1\n");
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 1, 2, 3, "2", &v), 1);
  EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_SEM_REGRA);
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha, 60), 1);
  EXPECT_EQ(std::string(linha), texto());

  // Without the key record: 6, whatever "NIVEL_LOG" says.
  std::remove("PINCY00CHAVE.CFG");
  EXPECT_EQ(aplica("1", "1.00"), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_SEM_CHAVE);
  EXPECT_EQ(texto(), "PINCY(0)=6.");
  chave(0, "", "   ");
  EXPECT_EQ(aplica("1", "1.00"), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_SEM_CHAVE);
}

// Parameters of the handle: the sale type, the numeric codes, the QR record
// read by the application, the 28-character movement record.
TEST_F(Promocao, ParametersQrAndMovementRecord) {
  parametros(0,
             "qtde_divisor=1\nOPCOES=64\nIDENTIF=23\nV01_PROIBICAO=1\nQRCODE_PREFIXO=http://x/?c=\n"
             "QRCODE_SUFIXO=&f\nQRCODE_TEXTO_ANTES=antes\nQRCODE_TEXTO_DEPOIS=depois\n"
             "QRCODE_TEXTO_CONFIRMACAO_EXIBICAO=ok?\nQRCODE_TIMEOUT=30\nQRCODE_ATIVA_IMPRESSAO=4\n"
             "QRCODE_ATIVA_EXIBICAO=5\nQRCODE_DESATIVA_EXIBICAO_TEXTO=6\nQRCODE_EXIBE_CONFIRMACAO_NO_PDV=7\n"
             "QRCODE_EXIBE_CONFIRMACAO_NO_SELF=8\nQRCODE_EXIBE_CONFIRMACAO_NO_GPOS=9\n"
             "QRCODE_PODE_REINICIAR_TIMEOUT=10\nQRCODE_EXIBE_BOTAO_CONTINUAR=11\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(COUPON_pega_parametro(&h, 3), 0);
  EXPECT_EQ(COUPON_tipo_venda(&h, -3), 1);
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 1, 2, 3, "7", &v), 1);
  const std::string codigo = COUPON_aponta_especifico(&h);
  EXPECT_EQ(codigo.size(), 14u);
  char esperado[64];
  std::snprintf(esperado, sizeof esperado, "%-20s00000723", codigo.c_str());
  EXPECT_STREQ(COUPON_aponta_regmov(&h), esperado);
  EXPECT_EQ(std::strlen(COUPON_aponta_regmov(&h)), 28u);
  EXPECT_EQ(std::string(COUPON_qr_aponta_qrcode(&h)), "http://x/?c=" + codigo + "&f");
  EXPECT_STREQ(COUPON_qr_aponta_texto_antes(&h), "antes");
  EXPECT_STREQ(COUPON_qr_aponta_texto_depois(&h), "depois");
  EXPECT_STREQ(COUPON_qr_aponta_texto_confirmacao(&h), "ok?");
  const int esperados[] = {0, 1, 1, 30, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0};
  for (unsigned c = 0; c < 14; ++c) EXPECT_EQ(COUPON_pega_parametro(&h, c), esperados[c]) << c;
  EXPECT_EQ(COUPON_pega_parametro(&h, 0xffffffffu), 0);
  COUPON_tipo_venda(&h, 1);
  EXPECT_EQ(COUPON_aplicou(&h, 1, 2, 3, "7", &v), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_TIPO_VENDA);
  // Without bit 6 the record's code part is blank.
  parametros(0, "QTDE_DIVISOR=1\n");
  ASSERT_EQ(aplica("2", "1.00"), 1);
  EXPECT_STREQ(COUPON_aponta_regmov(&h), "                    00000200");
}

struct CasoContagem {
  const char* nome;
  const char* parametros;
  const char* montante;
  const char* quantidade;
  const char* cliente;
  int tipo_venda;
  int resultado;  // 0: applied
  int total;
};

// The count rules through whole applications.
TEST_F(Promocao, CountRules) {
  const CasoContagem casos[] = {
      {"by amount", "VALOR_DIVISOR=50.00\n", "149.99", "1", "", 0, 0, 2},
      {"amount lowered by quantity", "VALOR_DIVISOR=50.00\nQTDE_DIVISOR=3\n", "149.99", "4", "", 0, 0, 1},
      {"by quantity", "QTDE_DIVISOR=3\n", "0", "10", "", 0, 0, 3},
      {"negative amount", "VALOR_DIVISOR=50.00\n", "-100.00", "1", "", 0, 0, 0},
      {"below the divisor", "VALOR_DIVISOR=50.00\nVALOR_MINIMO=10.00\n", "20.00", "1", "", 0, 0, 0},
      {"below the minimum", "VALOR_DIVISOR=50.00\nVALOR_MINIMO=10.00\n", "9.99", "1", "", 0, 31, 0},
      {"below QTDE", "QTDE_DIVISOR=1\nQTDE=3\n", "0", " +2", "", 0, 30, 0},
      {"no rule", "QTDE=1\n", "100.00", "5", "", 0, 32, 0},
      {"fixed number", "OPCOES=1\nNUMERO_FIXO=4\n", "0", "0", "", 0, 0, 4},
      {"fixed number below 1", "OPCOES=1\nNUMERO_FIXO=-2\n", "0", "0", "", 0, 0, 1},
      {"forbidden sale type", "QTDE_DIVISOR=1\nV02_PROIBICAO=1\n", "0", "1", "", 2, 33, 0},
      {"sale type 6", "QTDE_DIVISOR=1\nV01_PROIBICAO=1\nV01_FIXO=5\n", "0", "1", "", 6, 0, 1},
      {"sale type 0", "QTDE_DIVISOR=1\nV01_PROIBICAO=1\nV01_FIXO=5\n", "0", "1", "", 0, 0, 1},
      {"customer then sale type", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=2\nV01_FIXO=1\nORDEM_CONDICIONAIS=1\n", "0",
       "2", "c", 1, 0, 5},
      {"sale type then customer", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=2\nV01_FIXO=1\nORDEM_CONDICIONAIS=2\n", "0",
       "2", "c", 1, 0, 6},
      {"customer needs a customer", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=2\n", "0", "2", "", 0, 0, 2},
      {"multiplier 1", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=1\nMULTIPLIC_CLIENTE_B=1\n", "0", "2", "c", 0, 0, 2},
      {"multiplier 0", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=0\n", "0", "2", "c", 0, 0, 2},
      {"multiplier of the basic count", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE_B=3\nFIXO_CLIENTE=1\n", "0", "2", "c", 0,
       0, 7},
      {"sale type multipliers", "QTDE_DIVISOR=1\nV03_MULTIPLICADOR=2\nV03_MULTIPLICADOR_B=2\n", "0", "3", "", 3, 0,
       9},
      {"maximum", "OPCOES=1\nNUMERO_FIXO=8\nMAXIMO_DE_CUPONS=5\n", "0", "0", "", 0, 0, 5},
      {"huge multiplier", "QTDE_DIVISOR=1\nMULTIPLIC_CLIENTE=2147483647\nMAXIMO_DE_CUPONS=999999\n", "0",
       "9223372036854775807", "c", 0, 0, 999999},
      // The movement record holds six digits of the total: past them no code.
      {"total past the record", "QTDE_DIVISOR=1\n", "0", "1000000", "", 0, 36, 0},
      {"total at the record's limit", "QTDE_DIVISOR=1\n", "0", "999999", "", 0, 0, 999999},
      // Nor below 0: a negative rule value made it "-00001".
      {"total below the record", "QTDE_DIVISOR=1\nFIXO_CLIENTE=-3\n", "0", "2", "c", 0, 36, 0},
      {"total far below the record", "QTDE_DIVISOR=1\nFIXO_CLIENTE=-2000000\n", "0", "2", "c", 0, 36, 0},
      {"total at the record's low limit", "QTDE_DIVISOR=1\nFIXO_CLIENTE=-2\n", "0", "2", "c", 0, 0, 0},
      // A quantity that is no count of items.
      {"quantity with decimals", "QTDE_DIVISOR=1\n", "0", "2.5", "", 0, 36, 0},
      {"quantity with zeros after the point", "QTDE_DIVISOR=1\n", "0", "2,000", "", 0, 0, 2},
      {"quantity with letters", "QTDE_DIVISOR=1\n", "0", "2x", "", 0, 36, 0},
      {"empty quantity", "QTDE_DIVISOR=1\n", "0", "", "", 0, 36, 0},
      {"quantity past 64 bits", "QTDE_DIVISOR=1\n", "0", "9223372036854775808", "", 0, 36, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    parametros(0, c.parametros);
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    COUPON_guarda_cliente(&h, c.cliente);
    COUPON_tipo_venda(&h, c.tipo_venda);
    const FIXVAL v = valor(c.montante);
    EXPECT_EQ(COUPON_aplicou(&h, 1, 2, 3, c.quantidade, &v), c.resultado == 0 ? 1 : 0);
    EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(total(), c.total);
    }
  }
}

// Special items: the special rule and its divisor.
TEST_F(Promocao, SpecialItems) {
  lista("PINCY00M.CFG", {1, 2, 3});
  parametros(0, "QTDE_DIVISOR=1\nDIVISOR_ESPECIAL=2\nFIXO_ESPECIAL=1\n");
  ASSERT_EQ(aplica("1", "0", {"1", "2", "3", "4"}), 1);
  EXPECT_EQ(total(), 1 + 1 + 3 / 2);
  ASSERT_EQ(aplica("1", "0", {"4"}), 1);
  EXPECT_EQ(total(), 1);
}

// The receipt text: head, code, after-text and count lines by the option bits.
TEST_F(Promocao, ReceiptText) {
  struct Caso {
    const char* parametros;
    const char* esperado;  // '#' stands for the code
  };
  const Caso casos[] = {
      {"OPCOES=1\n", "Promo\xE7\xE3o: #"},
      {"OPCOES=1\nTEXTO_ANTES=Sorteio\nTEXTO_DEPOIS=boa sorte\n", "Sorteio # boa sorte"},
      {"OPCOES=3\nTEXTO_DEPOIS=fim\n", "Promo\xE7\xE3o:\n#\nfim"},
      {"OPCOES=5\n", "Promo\xE7\xE3o:\n\x06#\n"},
      {"OPCOES=33\nTEXTO_DEPOIS=fim\n", "Promo\xE7\xE3o:\n#\x04" "fim"},
      {"OPCOES=25\nTEXTO_DEPOIS=depois\n", "Promo\xE7\xE3o: # depois"},
      {"OPCOES=9\nNUMERO_FIXO=2\nTEXTO_CUP_DEPOIS=cupons\n", "Promo\xE7\xE3o: #\nCupons:          2 cupons\n"},
      {"OPCOES=11\nNUMERO_FIXO=2\n", "Promo\xE7\xE3o:\n#\nCupons:          2\n"},
      {"OPCOES=9\nNUMERO_FIXO=2\nTEXTO_CUP_ANTES=Total de cupons ganhos\n", "Promo\xE7\xE3o: #\nTotal de cupons  2\n"},
      {"OPCOES=137\nNUMERO_FIXO=8\nMAXIMO_DE_CUPONS=5\nCOLUNAS_DETALHE=0\n",
       "Promo\xE7\xE3o: #\nPela opera\xE7\xE3o:   8\nAcima do limite  3\nCupons:          5\n"},
      {"OPCOES=137\nNUMERO_FIXO=8\nMAXIMO_DE_CUPONS=5\nTEXTO_CUP_ANTES=Total de cupons ganhos\n"
       "TEXTO_BASICO_ANTES=B\nCOLUNAS_DETALHE=4\n",
       "Promo\xE7\xE3o: #\nB     8\nAcim  3\nTota  5\n"},
      {"OPCOES=137\nNUMERO_FIXO=1\nFIXO_CLIENTE=2\nV01_FIXO=3\nFIXO_ESPECIAL=4\nORDEM_CONDICIONAIS=5\n",
       "Promo\xE7\xE3o: #\nPela opera\xE7\xE3o:   1\nEspeciais        4\nTipo de venda    3\n"
       "Pelo cliente     2\nCupons:         10\n"},
  };
  lista("PINCY00M.CFG", {7});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parametros);
    parametros(0, c.parametros);
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    COUPON_guarda_cliente(&h, "cliente");
    COUPON_tipo_venda(&h, 1);
    COUPON_item_entra(&h, 0, 0, "7", nullptr, nullptr);
    const FIXVAL v = valor("1.00");
    ASSERT_EQ(COUPON_aplicou(&h, 1, 2, 3, "1", &v), 1);
    std::string esperado = c.esperado;
    esperado.replace(esperado.find('#'), 1, COUPON_aponta_especifico(&h));
    EXPECT_EQ(texto(), esperado);
  }
}

// A long receipt text stays whole here (the light build cuts it at 511).
TEST_F(Promocao, LongReceiptTextWhole) {
  parametros(0, "OPCOES=137\nNUMERO_FIXO=8\nMAXIMO_DE_CUPONS=5\nCOLUNAS_DETALHE=200\nFIXO_CLIENTE=1\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  COUPON_guarda_cliente(&h, "c");
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  EXPECT_EQ(texto().size(), 10 + 14 + 1 + 4 * 204u);
}

// Wrapping at a column count, in place: blanks become line ends.
TEST_F(Promocao, TextWrap) {
  parametros(0, "OPCOES=1\nTEXTO_ANTES=um dois tres quatro\nTEXTO_DEPOIS=cinco\n");
  ASSERT_EQ(aplica("1", "1.00"), 1);
  const std::string codigo = COUPON_aponta_especifico(&h);
  EXPECT_EQ(COUPON_ajusta_texto(&h, 10), 5);
  // The code has no blank: its line is counted as broken, the text kept.
  EXPECT_EQ(texto(), "um dois\ntres\nquatro\n" + codigo + " cinco");
  EXPECT_EQ(COUPON_ajusta_texto(&h, 80), 4);
  EXPECT_EQ(COUPON_ajusta_texto(&h, 20), 4);
  EXPECT_EQ(texto(), "um dois\ntres\nquatro\n" + codigo + " cinco");
}

// The coupon code: the key record's prefix and letter, the record's digits
// read back by the coupon-code reader, the key failures.
TEST_F(Promocao, CouponCode) {
  parametros(0, "OPCOES=1\nNUMERO_FIXO=1500\nIDENTIF=42\n");
  chave(0, "PREFIXO=AB\nOPCOES=1\n");
  EXPECT_EQ(COUPON_inicializou(&h, 10), 1);
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 1234, 567, 345678, "1", &v), 1);
  const std::string codigo = COUPON_aponta_especifico(&h);
  ASSERT_EQ(codigo.size(), 17u);
  EXPECT_EQ(codigo.substr(0, 3), "ABO");
  for (char c : codigo.substr(3)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << codigo;
  char digitos[20];
  ASSERT_EQ(PINCY_EXTR_extrai(digitos, codigo.c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), PINCY_OK);
  EXPECT_EQ(std::string(digitos).substr(0, 18), "123456734567899942");
  // The same numbers under the promotion number when "IDENTIF" is absent.
  parametros(0, "OPCOES=1\nNUMERO_FIXO=3\n");
  chave(0, "OPCOES=1\n");
  ASSERT_EQ(aplica("1", "1.00", {}, 0), 1);
  const std::string sem_prefixo = COUPON_aponta_especifico(&h);
  ASSERT_EQ(sem_prefixo.size(), 15u);
  EXPECT_EQ(sem_prefixo[0], 'O');
  ASSERT_EQ(PINCY_EXTR_extrai(digitos, ("XX" + sem_prefixo).c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), 0);
  EXPECT_EQ(std::string(digitos).substr(0, 18), "000100200000000300");

  struct Caso {
    const char* chave;
    int resultado;
  };
  const Caso falhas[] = {{"17428856458888819730", 1}, {"72340172838076673", 2}, {"0", 1}};
  for (const auto& c : falhas) {
    SCOPED_TRACE(c.chave);
    chave(0, "PREFIXO=AB\n", c.chave);
    EXPECT_EQ(aplica("1", "1.00"), 0);
    EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
    EXPECT_EQ(texto(), "PINCODEY(0)=" + std::to_string(c.resultado) + ".");
  }
}

// Every code an application issues reads back: a record whose first 18
// digits come out all zero (the numbers' places, no coupon, identifier 0)
// has no check digit, and the application fails with 35 instead; a record
// with one place set beside it is issued and reads back. A number past its
// digits, or negative, fails it with 36: its last digits (or 0) would read
// back as another store, checkout, receipt or promotion.
TEST_F(Promocao, NoCodeTheReaderRefuses) {
  struct Caso {
    const char* parametros;
    int numero_1, numero_2;
    long numero_3;
    const char* digitos;  // the first 18 read back; null: refused
    int codigo = COUPON_ERR_REGISTRO;
  };
  const Caso casos[] = {
      {"VALOR_DIVISOR=50.00\n", 0, 0, 0, nullptr},
      {"VALOR_DIVISOR=50.00\n", 10000, 2000, 3000000, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\n", -1, -5, -7, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\nIDENTIF=0\n", 0, 0, 0, nullptr},
      {"VALOR_DIVISOR=50.00\nIDENTIF=100\n", 0, 0, 0, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\nIDENTIF=1\n", 0, 0, 0, "000000000000000001"},
      {"VALOR_DIVISOR=50.00\nIDENTIF=99\n", 9999, 999, 999999, "999999999999900099"},
      {"VALOR_DIVISOR=5.00\n", 0, 0, 0, "000000000000000200"},
      {"VALOR_DIVISOR=50.00\n", 0, 0, 1000000, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\n", 0, 1000, 0, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\n", 10000, 0, 0, nullptr, COUPON_ERR_CAMPO},
      {"VALOR_DIVISOR=50.00\n", 0, 0, -1, nullptr, COUPON_ERR_CAMPO},
  };
  chave(0, "OPCOES=1\n");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.parametros) + std::to_string(c.numero_1));
    parametros(0, c.parametros);
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    const FIXVAL v = valor("10.00");
    const int r = COUPON_aplicou(&h, c.numero_1, c.numero_2, c.numero_3, "1", &v);
    if (c.digitos == nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(COUPON_pega_resultado(&h), c.codigo);
      EXPECT_EQ(texto(), "PINCODEY(0)=" + std::to_string(c.codigo) + ".");
      EXPECT_STREQ(COUPON_aponta_especifico(&h), "");
      EXPECT_STREQ(COUPON_aponta_regmov(&h), "");
      continue;
    }
    ASSERT_EQ(r, 1);
    const std::string codigo = COUPON_aponta_especifico(&h);
    char lidos[20] = {};
    ASSERT_EQ(PINCY_EXTR_extrai(lidos, ("XX" + codigo).c_str(), 0, kChave, PINCY_FLAG_LETRA_TAMANHO), PINCY_OK);
    EXPECT_EQ(std::string(lidos).substr(0, 18), c.digitos);
  }
}

// "CHAVE" is its own number or refused: digits past 2^64 - 1 are not the key
// they wrap to (the first wraps to the test key itself), digits followed by
// other text are not the key of their leading digits; both fail the
// application with 3 at the code, like any key the code cannot be made
// with. Text that does not begin with a digit is still no key (6), and
// blanks around the digits are still the same key.
TEST_F(Promocao, KeyTextThatIsNoNumberOrTooLarge) {
  struct Caso {
    const char* chave;
    int resultado;
    const char* texto;
  };
  const Caso casos[] = {
      {"35875600532598371347", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"18446744073709551616", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"99999999999999999999999", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"17428856458888819731x", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"17428856458888819731 1", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"17428856458888819731.0", COUPON_ERR_CHAVE, "PINCODEY(0)=3."},
      {"x17428856458888819731", COUPON_ERR_SEM_CHAVE, "PINCY(0)=6."},
      {"-1", COUPON_ERR_SEM_CHAVE, "PINCY(0)=6."},
  };
  parametros(0, "QTDE_DIVISOR=1\n");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.chave);
    chave(0, "PREFIXO=AB\n", c.chave);
    EXPECT_EQ(aplica("1", "1.00"), 0);
    EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
    EXPECT_EQ(texto(), c.texto);
  }
  for (const char* mesma : {"  17428856458888819731", "17428856458888819731  ", "017428856458888819731"}) {
    SCOPED_TRACE(mesma);
    chave(0, "", mesma);
    ASSERT_EQ(aplica("1", "1.00"), 1);
    char lidos[20] = {};
    EXPECT_EQ(PINCY_EXTR_extrai(lidos, ("XX" + std::string(COUPON_aponta_especifico(&h))).c_str(), 0, kChave, 0),
              PINCY_OK);
  }
}

// Suggestions by quantity and by amount, centred at the column count.
TEST_F(Promocao, Suggestions) {
  const auto centra = [](std::initializer_list<std::string> linhas, size_t w = 40) {
    std::string s;
    for (const auto& l : linhas) s += "\n" + std::string(l.size() < w ? (w - l.size()) / 2 : 0, ' ') + l + "\n";
    return s;
  };
  const auto sugere = [&](const char* quantidade, const char* montante, int colunas = 40) {
    EXPECT_EQ(COUPON_inicializou(&h, 10), 1);
    const FIXVAL v = valor(montante);
    return COUPON_col_tem_sugestao(&h, colunas, quantidade, &v);
  };
  parametros(0, "QTDE_DIVISOR=3\n");
  ASSERT_EQ(sugere("5", "0"), 1);
  EXPECT_EQ(texto(), centra({"Voc\xEA j\xE1 ganhou um cupom.", "Compre mais um item", "para ganhar mais um cupom"}));
  FIXVAL v = valor("0");
  ASSERT_EQ(COUPON_tem_sugestao(&h, "5", &v), 1);
  EXPECT_EQ(COUPON_pega_resultado(&h), 0);
  char linha[8];
  EXPECT_EQ(COUPON_pega_linha_a_logar(&h, linha, 7), 0);

  parametros(0, "QTDE_DIVISOR=3\nQTDE=3\nSUGESTAO_CUPONS=vales\nSUGESTAO_COMPRE_MAIS=Leve\n");
  ASSERT_EQ(sugere("1", "0"), 1);
  EXPECT_EQ(texto(), centra({"Leve 2 itens", "para ganhar um cupom"}));
  ASSERT_EQ(sugere("7", "0", 10), 1);
  EXPECT_EQ(texto(), centra({"Voc\xEA j\xE1 ganhou 2 vales.", "Leve 2 itens", "para ganhar mais um cupom"}, 25));

  parametros(0, "QTDE_DIVISOR=3\nQTDE=3\nSUGESTAO_QT_MAX=1\n");
  EXPECT_EQ(sugere("1", "0"), 0);

  parametros(0, "VALOR_DIVISOR=50.00\n");
  char editado[32];
  const FIXVAL um = valor("0.01"), quarenta = valor("40.00");
  ASSERT_EQ(sugere("1", "49.99"), 1);
  EXPECT_EQ(texto(), centra({std::string("Compre mais ") + _VALOR_edita(editado, &um), "para ganhar um cupom"}));
  ASSERT_EQ(sugere("1", "10.00"), 1);
  EXPECT_EQ(texto(), centra({std::string("Compre mais ") + _VALOR_edita(editado, &quarenta), "para ganhar um cupom"}));
  // Below the minimum the extras start at the difference.
  parametros(0, "VALOR_DIVISOR=5.00\nVALOR_MINIMO=30.00\nSUGESTAO_VLR_MAX=100.00\n");
  ASSERT_EQ(sugere("1", "10.00"), 1);
  const FIXVAL vinte = valor("20.00");
  EXPECT_NE(texto().find(std::string("Compre mais ") + _VALOR_edita(editado, &vinte)), std::string::npos);

  for (const char* nunca : {"OPCOES=1\nNUMERO_FIXO=2\n", "QTDE_DIVISOR=1\nMAXIMO_DE_CUPONS=5\n", "QTDE=1\n",
                            "QTDE_DIVISOR=1\nVALOR_MINIMO=10.00\n", "VALOR_DIVISOR=1.00\nV01_PROIBICAO=1\n"}) {
    SCOPED_TRACE(nunca);
    parametros(0, nunca);
    EXPECT_EQ(COUPON_inicializou(&h, 10), 1);
    COUPON_tipo_venda(&h, 1);
    v = valor("5.00");
    EXPECT_EQ(COUPON_tem_sugestao(&h, "5", &v), 0);
  }
  std::remove("PINCY00CHAVE.CFG");
  parametros(0, "QTDE_DIVISOR=3\n");
  EXPECT_EQ(sugere("5", "0"), 0);
}

// A quantity at either end of 64 bits, where one more item or the items
// still missing pass the range: no suggestion, the text as it was.
TEST_F(Promocao, AQuantityAtTheEndOfTheRangeSuggestsNothing) {
  struct Caso {
    const char* parametros;
    const char* quantidade;
  };
  const Caso casos[] = {
      {"VALOR_DIVISOR=50.00\n", "9223372036854775807"},
      {"VALOR_DIVISOR=50.00\nQTDE_DIVISOR=3\n", "9223372036854775807"},
      {"QTDE_DIVISOR=3\nQTDE=3\n", "-9223372036854775808"},
      {"QTDE_DIVISOR=3\nQTDE=3\n", "-9223372036854775806"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.parametros << c.quantidade);
    parametros(0, c.parametros);
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    const std::string antes = texto();
    const FIXVAL v = valor("10.00");
    EXPECT_EQ(COUPON_col_tem_sugestao(&h, 40, c.quantidade, &v), 0);
    EXPECT_EQ(texto(), antes);
  }
  // Short of the end, the same promotions still suggest.
  parametros(0, "VALOR_DIVISOR=50.00\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  const FIXVAL v = valor("10.00");
  EXPECT_EQ(COUPON_col_tem_sugestao(&h, 40, "9223372036854775806", &v), 1);
}

// A column count far beyond the text buffer: the text is cut to the buffer.
TEST_F(Promocao, SuggestionBoundedByItsBuffer) {
  parametros(0, "QTDE_DIVISOR=3\n");
  for (int colunas : {1400, 2790, 100000, 2147483647}) {
    SCOPED_TRACE(colunas);
    ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
    const FIXVAL v = valor("0");
    ASSERT_EQ(COUPON_col_tem_sugestao(&h, colunas, "5", &v), 1);
    EXPECT_LE(texto().size(), 2799u);
  }
}

}  // namespace

// A parameter that is no whole number of its field (or no amount) keeps its
// default, as an absent key: "IDENTIF=7x" was promotion 7, "NUMERO_FIXO=3x"
// three coupons, "VALOR_DIVISOR=50.00x" 50.00; a number past an int was
// saturated into another one.
TEST_F(Promocao, ParametrosQueNaoSaoNumeros) {
  struct Caso {
    const char* parametros;
    int resultado;
    int total;
  };
  const Caso casos[] = {
      {"OPCOES=1\nNUMERO_FIXO=3\n", 0, 3},
      {"OPCOES=1\nNUMERO_FIXO=3x\n", 0, 1},  // fixed, below 1: one coupon
      {"OPCOES=1x\nNUMERO_FIXO=3\n", 32, 0},
      {"OPCOES=1\nNUMERO_FIXO=2147483648\n", 0, 1},
      {"VALOR_DIVISOR=50.00\n", 0, 2},
      {"VALOR_DIVISOR=50,00\n", 0, 2},
      {"VALOR_DIVISOR=50.00x\n", 32, 0},
      {"VALOR_DIVISOR=50.001\n", 32, 0},
      {"VALOR_DIVISOR=50.00\nVALOR_MINIMO=200.00x\n", 0, 2},
      {"QTDE_DIVISOR=1x\n", 32, 0},
      {"QTDE_DIVISOR=9223372036854775808\n", 32, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parametros);
    parametros(0, c.parametros);
    EXPECT_EQ(aplica("5", "100.00"), c.resultado == 0 ? 1 : 0);
    EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(total(), c.total);
    }
  }
  // The identifier: past two digits no code, "7x" the promotion number.
  chave(0, "OPCOES=1\n");
  for (const char* identif : {"7x", "100"}) {
    SCOPED_TRACE(identif);
    parametros(0, std::string("OPCOES=1\nNUMERO_FIXO=1\nIDENTIF=") + identif + "\n");
    const int r = aplica("1", "1.00");
    if (std::string(identif) == "100") {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(COUPON_pega_resultado(&h), COUPON_ERR_CAMPO);
      continue;
    }
    ASSERT_EQ(r, 1);
    char digitos[20];
    ASSERT_EQ(PINCY_EXTR_extrai(digitos, ("XX" + std::string(COUPON_aponta_especifico(&h))).c_str(), 0, kChave,
                                PINCY_FLAG_LETRA_TAMANHO),
              PINCY_OK);
    EXPECT_EQ(std::string(digitos).substr(16, 2), "00");  // the promotion number, 0
  }
}
