// The vendor keyboard layers over the stand-ins of the makers' libraries: call pattern, start-up, card and key texts, and the hub's step that types their keys.
#include "tecvendor.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "magcard.h"
#include "posdevices.h"
#include "posdevices_teste.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"
#include "visor.h"

namespace {

using pdteste::palavras;
using Linhas = std::vector<std::string>;

class Vendor : public pdteste::Hub {
 protected:
  void SetUp() override {
    for (auto* r : {&g44u, &i55u, &gtec, &smak}) {
      ASSERT_TRUE(r->carregado());
      r->limpa();
    }
  }
  void TearDown() override {
    YVISL_gtec44usb_encerra();
    YVISL_itec55usb_encerra();
    YVISL_gertec_tec_encerra(YVIS_TIPO_GTEC55);
    YVISL_smaktec_encerra();
    Hub::TearDown();
  }

  yvrig::Clock relogio;  // the layers' pauses pass at once
  tecladosusb::Roteiro g44u{"libTecMgertec.so.1"}, i55u{"libMopGertec.so.2"}, gtec{"libTecEGertec.so.1"},
      smak{"libsk_access.so"};
};

}  // namespace

// A keyboard that fails its beep is closed and opened again for the next
// try; after three the display is cleared all the same.
TEST_F(Vendor, G44uStartUpBeepsThreeTimesThenClears) {
  for (int com_close : {0, 1}) {
    SCOPED_TRACE(com_close);
    YVIS_com_close = com_close;
    g44u.limpa();
    g44u.define("Beep", "0");
    EXPECT_EQ(ECF9L_gtec44usb_inicia_teclado(), 1);
    EXPECT_EQ(g44u.chamadas(), (Linhas{"OpenTecM()", "Beep(0)", "CloseTecM()", "OpenTecM()", "Beep(0)",
                                       "CloseTecM()", "OpenTecM()", "Beep(0)", "CloseTecM()", "OpenTecM()",
                                       "ClearDisplay()"}));
    YVISL_gtec44usb_encerra();
  }
  EXPECT_EQ(linhas_com("gtec44usb_beep_teclado(0)=0.").size(), 6u);

  g44u.limpa();
  g44u.define("Beep", "1");
  YVISL_gtec44usb_inicia();
  YVISL_gtec44usb_inicia();  // already open: nothing
  EXPECT_EQ(g44u.chamadas(), (Linhas{"OpenTecM()", "Beep(0)", "ClearDisplay()"}));
}

// A failed call is logged with its arguments; with YVIS_com_close 1 it also
// closes the keyboard, which the next call opens again.
TEST_F(Vendor, G44uFailedCallsAndClosing) {
  g44u.define("CharToDisplay", "0");
  EXPECT_EQ(YVISL_gtec44usb_escreve_caracter('X'), 0);
  EXPECT_EQ(YVISL_gtec44usb_posic_cursor(3, 2), 1);
  EXPECT_EQ(g44u.chamadas(), (Linhas{"OpenTecM()", "CharToDisplay(X)", "GoToXY(3,2)"}));
  EXPECT_EQ(linhas_com("gtec44usb_escreve_caracter(X)=0.").size(), 1u);

  g44u.limpa();
  YVIS_com_close = 1;
  g44u.define("StringToDisplay", "5|1");
  EXPECT_EQ(YVISL_gtec44usb_escreve_texto("Total"), 5);
  EXPECT_EQ(YVISL_gtec44usb_escreve_texto(nullptr), 1);
  EXPECT_EQ(g44u.chamadas(),
            (Linhas{"StringToDisplay(\"Total\")", "CloseTecM()", "OpenTecM()", "StringToDisplay(\"\")"}));
  EXPECT_EQ(linhas_com("gtec44usb_escreve_texto(Total)=5.").size(), 1u);

  YVISL_gtec44usb_encerra();
  g44u.limpa();
  g44u.define("OpenTecM", "0");
  EXPECT_EQ(YVISL_gtec44usb_limpa(), TECV_G44U_SEM_TECLADO);
  EXPECT_EQ(ECF9MAGL_gtec44usb_le_cartao(1), TECV_G44U_SEM_TECLADO);
  EXPECT_EQ(g44u.chamadas(), (Linhas{"OpenTecM()", "OpenTecM()"}));
  EXPECT_EQ(linhas_com("gtec44usb_inicia_teclado()=0.").size(), 2u);
}

// The card comes in segments: a leading byte dropped, the data, an 'F'.
TEST_F(Vendor, I55uCardText) {
  struct Caso {
    const char* dados;
    int tamanho_saida;
    int resposta;
    std::string texto;
  };
  const Caso casos[] = {
      {"x12Fy", 240, 1, "[12F[F]\r"},
      {"x12Fy", 4, 1, "[12"},
      {"x12Fy", 1, 1, ""},
      {";4011=25F", 240, 1, "[4011=25F]\r"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dados);
    i55u.define("MopLeCartao.saida", c.dados);
    char saida[240];
    std::memset(saida, '#', sizeof saida);
    EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(saida, c.tamanho_saida), c.resposta);
    EXPECT_EQ(std::string(saida), c.texto);
  }
  char saida[20] = "intacto";
  i55u.define("MopLeCartao.saida", "");
  EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(saida, sizeof saida), 0);  // nothing read
  EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(nullptr, 20), 0);
  EXPECT_STREQ(saida, "intacto");
}

// A failed read is logged with the length of what came, never the track.
TEST_F(Vendor, I55uFailuresLogLengthsNotCardsOrKeys) {
  i55u.define("MopLeCartao.saida", "x5555F");
  i55u.define("MopLeCartao", "3");
  char saida[40];
  EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(saida, sizeof saida), 0);
  EXPECT_EQ(linhas_com("itec55usb_le_cartao(6 caracteres,6)=3.").size(), 1u);

  i55u.define("MopLeTecla.saida", "1234");
  i55u.define("MopLeTecla", "7");
  char teclas[TECV_TAM_CARTAO] = {};
  int n = -1;
  EXPECT_EQ(ECF9L_itec55usb_le_tecla(teclas, &n), 7);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(linhas_com("itec55usb_le_tecla(4 caracteres,4)=7.").size(), 1u);
  EXPECT_EQ(log().find("5555"), std::string::npos);
  EXPECT_EQ(log().find("1234"), std::string::npos);

  i55u.define("MopVerifCartao", "1|2");
  EXPECT_EQ(ECF9MAGL_itec55usb_verificou(), 1);
  EXPECT_EQ(ECF9MAGL_itec55usb_verificou(), 2);
  EXPECT_EQ(linhas_com("itec55usb_verifica_cartao()").size(), 1u);
  EXPECT_EQ(linhas_com("itec55usb_verifica_cartao()=2.").size(), 1u);
}

// The hub polls the I55U keys without opening the keyboard and types each
// byte as it came.
TEST_F(Vendor, HubTypesTheI55uKeys) {
  YVIS_tipo = YVIS_TIPO_I55U;
  ECF9GERAL_escalador();
  i55u.define("MopLeTecla.saida", "ab\\xC8");
  ECF9GERAL_escalador();
  EXPECT_EQ(palavras(), (std::vector<int>{'a', 'b', 0xC8}));
  EXPECT_EQ(i55u.conta("MopOpen"), 0);
  EXPECT_EQ(i55u.chamadas(), (Linhas{"MopVerifTecla()", "MopVerifTecla()", "MopLeTecla()"}));

  YVIS_tipo = 0;
  ECF9MAG_tipo = ECF9MAG_I55U;  // the reader type also has the keys polled
  i55u.define("MopLeTecla.saida", "z");
  ECF9GERAL_escalador();
  EXPECT_EQ(palavras(), (std::vector<int>{'z'}));
}

// A key read never claims more than the length the POS gave, whatever count
// the library reports within its buffer, and writes nothing past it.
TEST_F(Vendor, I55uKeyReadKeepsToTheCallersLength) {
  for (int dado : {16, 4}) {
    SCOPED_TRACE(dado);
    i55u.define("MopLeTecla.saida", "12");
    i55u.define("MopLeTecla.tamanho", "256");
    char teclas[32];
    std::memset(teclas, '#', sizeof teclas);
    int n = dado;
    EXPECT_EQ(ECF9L_itec55usb_le_tecla(teclas, &n), 0);
    EXPECT_EQ(n, dado);
    EXPECT_EQ(std::string(teclas, 2), "12");
    EXPECT_EQ(std::string(teclas + dado, sizeof teclas - dado), std::string(sizeof teclas - dado, '#'));
  }
}

// A count past the library's 256-byte buffer counts keys it never wrote:
// the read passes none back, the hub types none (not 254 zero keys after
// the two real ones), and the line logs the lengths only.
TEST_F(Vendor, I55uCountsPastTheBufferBringNothing) {
  for (const char* conta : {"257", "9000"}) {
    SCOPED_TRACE(conta);
    i55u.define("MopLeTecla.saida", "12");
    i55u.define("MopLeTecla.tamanho", conta);
    char teclas[TECV_TAM_CARTAO];
    std::memset(teclas, '#', sizeof teclas);
    int n = 0;
    EXPECT_EQ(ECF9L_itec55usb_le_tecla(teclas, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(teclas[0], '#');
    EXPECT_EQ(linhas_com(std::string("itec55usb_le_tecla(2 caracteres,") + conta + ")=0.").size(), 1u);
  }
  YVIS_tipo = YVIS_TIPO_I55U;
  i55u.define("MopLeTecla.saida", "12");
  i55u.define("MopLeTecla.tamanho", "257");
  ECF9GERAL_escalador();
  EXPECT_TRUE(palavras().empty());
  YVIS_tipo = 0;

  // A card: 256 bytes are read, a length of 257 is no card.
  const std::string cheio = "x" + std::string(254, '1') + "F";
  i55u.define("MopLeCartao.saida", cheio);
  char saida[TECV_TAM_CARTAO + 8];
  EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(saida, sizeof saida), 1);
  EXPECT_EQ(std::string(saida), "[" + std::string(254, '1') + "F]\r");
  i55u.define("MopLeCartao.saida", cheio);
  i55u.define("MopLeCartao.tamanho", "257");
  std::strcpy(saida, "intacto");
  EXPECT_EQ(ECF9MAGL_itec55usb_leu_cartao(saida, sizeof saida), 0);
  EXPECT_STREQ(saida, "intacto");
}

// The library reads the length's characters of the text: the text's own
// length goes out, one past it or below 0 answers 2 with nothing called.
TEST_F(Vendor, I55uTextLengthStaysInsideTheText) {
  EXPECT_EQ(YVISL_itec55usb_escreve_texto(1, "abc", 3), 0);
  EXPECT_EQ(YVISL_itec55usb_escreve_texto(1, "abc", 2), 0);
  EXPECT_EQ(YVISL_itec55usb_escreve_texto(1, nullptr, 0), 0);
  i55u.limpa();
  for (int n : {4, 300, -1}) EXPECT_EQ(YVISL_itec55usb_escreve_texto(1, "abc", n), TECV_I55U_ARGUMENTO) << n;
  EXPECT_EQ(YVISL_itec55usb_escreve_texto(1, nullptr, 1), TECV_I55U_ARGUMENTO);
  EXPECT_TRUE(i55u.chamadas().empty());
}

// Enabling the reader selects its tracks after clearing it; a failed clear
// stops there.
TEST_F(Vendor, I55uReaderEnable) {
  EXPECT_EQ(ECF9MAGL_itec55usb_habilita(), 0);
  EXPECT_EQ(i55u.chamadas(), (Linhas{"MopOpen()", "MopLimpaCartao()", "MopSelecionaTrilha(10)"}));
  i55u.limpa();
  i55u.define("MopLimpaCartao", "4");
  EXPECT_EQ(ECF9MAGL_itec55usb_habilita(), 4);
  EXPECT_EQ(i55u.chamadas(), (Linhas{"MopLimpaCartao()"}));
  EXPECT_EQ(linhas_com("itec55usb_limpa_cartao()=4.").size(), 1u);
}

// An open answering -1 or -10 counts as done; on model 55 the keyboard is
// reset and cleared first.
TEST_F(Vendor, GtecOpenTakenAsDone) {
  struct Caso {
    int tipo;
    const char* resposta;
    int esperada;
    Linhas chamadas;
    const char* linha;
  };
  const Caso casos[] = {
      {21, "-10", 0, {"TEC_Open_USB_55()", "TEC_Reset()", "DIS_FormFeed()"}, "inicia_teclado(21)=-10, tratado como OK."},
      {20, "-1", 0, {"TEC_Open_USB_65()"}, "inicia_teclado(20)=-1, tratado como OK."},
      {20, "-3", -3, {"TEC_Open_USB_65()"}, "inicia_teclado(20)=-3."},
      {21, "0", 0, {"TEC_Open_USB_55()"}, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    gtec.limpa();
    gtec.define(c.tipo == 21 ? "TEC_Open_USB_55" : "TEC_Open_USB_65", c.resposta);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(ECF9L_gertec_tec_inicia_teclado(c.tipo), c.esperada);
    EXPECT_EQ(gtec.chamadas(), c.chamadas);
    if (c.linha != nullptr) {
      EXPECT_EQ(linhas_com(c.linha).size(), 1u);
    }
    if (c.chamadas.size() == 3) {
      EXPECT_GE(relogio.elapsed_us() - antes, 515000);  // 10 + 500 + 10 ms
    }
    YVISL_gertec_tec_encerra(c.tipo);
  }
}

// The reader is enabled once per opening, whatever the flag asks.
TEST_F(Vendor, GtecReaderEnabledOncePerOpening) {
  EXPECT_EQ(ECF9MAGL_gertec_tec_habilita_desabilita(21, 1), 0);
  EXPECT_EQ(ECF9MAGL_gertec_tec_habilita_desabilita(21, 0), 0);
  EXPECT_EQ(ECF9MAGL_gertec_tec_habilita_desabilita(21, 1), 0);
  EXPECT_EQ(gtec.chamadas(), (Linhas{"TEC_Open_USB_55()", "LEC_SetEnabled(0)"}));
  YVISL_gertec_tec_encerra(21);
  gtec.limpa();
  EXPECT_EQ(ECF9MAGL_gertec_tec_habilita_desabilita(21, 0), 0);
  EXPECT_EQ(gtec.chamadas(), (Linhas{"TEC_Open_USB_55()", "LEC_SetEnabled(0)"}));
}

// A failed display call forgets the opening: the next call opens again.
TEST_F(Vendor, GtecFailureReopens) {
  gtec.define("DIS_PrintStr", "2|0");
  EXPECT_EQ(YVISL_gertec_tec_escreve_texto(20, "Oi"), 2);
  EXPECT_EQ(YVISL_gertec_tec_escreve_texto(20, "Oi"), 0);
  EXPECT_EQ(gtec.chamadas(),
            (Linhas{"TEC_Open_USB_65()", "DIS_PrintStr(\"Oi\")", "TEC_Open_USB_65()", "DIS_PrintStr(\"Oi\")"}));
  EXPECT_EQ(linhas_com("escreve_texto(20,Oi)=2.").size(), 1u);
  EXPECT_EQ(YVISL_gertec_tec_modo_cursor(20, 1), 0);
  EXPECT_EQ(gtec.conta("TEC_Open_USB_65"), 2);
}

// Keys typed instead of a card are kept once and handed over once.
TEST_F(Vendor, GtecKeysKeptForTheHub) {
  gtec.define("LEC_Leitura", "-1|0");
  gtec.define("LEC_Leitura.primeiro", "abc");
  char saida[TECV_TAM_GTEC] = {};
  EXPECT_EQ(ECF9MAGL_gertec_tec_leu_cartao(21, 1, saida, sizeof saida), 0);
  char guardado[10] = {};
  EXPECT_EQ(ECF9L_gertec_tec_tratou_dados_armazenados(guardado, sizeof guardado), 1);
  EXPECT_STREQ(guardado, "abc");
  EXPECT_EQ(ECF9L_gertec_tec_tratou_dados_armazenados(guardado, sizeof guardado), 0);

  YVIS_tipo = YVIS_TIPO_GTEC55;
  ECF9MAG_tipo = ECF9MAG_GTEC;
  gtec.define("LEC_Leitura", "-1");
  gtec.define("LEC_Leitura.primeiro", "x\\xC9");
  EXPECT_EQ(ECF9MAGL_gertec_tec_leu_cartao(21, 1, saida, sizeof saida), 0);
  ECF9GERAL_escalador();
  unsigned char tecla = 0;
  EXPECT_EQ(letec(&tecla), 1);
  EXPECT_EQ(tecla, 'x');
  // Typed as a signed character: the key word carries scan code 0xFF.
  EXPECT_EQ(palavras(), (std::vector<int>{0xFFC9}));
  ECF9GERAL_escalador();
  EXPECT_TRUE(palavras().empty());
}

TEST_F(Vendor, GtecCardText) {
  struct Caso {
    int tamanho;
    std::string texto;
  };
  for (const Caso& c : {Caso{240, "[4011]\r"}, {3, "[4"}, {1, ""}}) {
    SCOPED_TRACE(c.tamanho);
    gtec.define("LEC_Leitura.segundo", "4011");
    char saida[240];
    std::memset(saida, '#', sizeof saida);
    EXPECT_EQ(ECF9MAGL_gertec_tec_leu_cartao(21, 1, saida, c.tamanho), 1);
    EXPECT_EQ(std::string(saida), c.texto);
  }
  char saida[20] = {};
  EXPECT_EQ(ECF9MAGL_gertec_tec_leu_cartao(21, 1, saida, sizeof saida), 0);  // no new card
  gtec.define("LEC_Leitura", "9");
  EXPECT_EQ(ECF9MAGL_gertec_tec_leu_cartao(21, 2, saida, sizeof saida), 0);
  EXPECT_EQ(linhas_com("le_cartao(21,2)=9.").size(), 1u);
}

// With the serial channel forbidden the open calls nothing and the hub
// reads no key data.
TEST_F(Vendor, SmakSerialChannelForbidden) {
  YVIS_tipo = YVIS_TIPO_SMAK;
  ASSERT_EQ(ECF9GERAL_tratou_arg_de_partida("VISOR_OP_PROIBE_SERIAL"), 1);
  smak.define("Get_Data_Rs.saida", "a\\x01");
  EXPECT_EQ(ECF9GERAL_inicializa(), 0);
  ECF9GERAL_escalador();
  EXPECT_EQ(smak.chamadas(), (Linhas{"Clear_Disp()"}));
  EXPECT_TRUE(palavras().empty());
  YVISL_smaktec_encerra();
  EXPECT_EQ(smak.chamadas(), (Linhas{"Clear_Disp()"}));
}

// The hub types the first byte of every two-byte unit of a block.
TEST_F(Vendor, HubTypesEveryOtherByteOfASmakBlock) {
  YVIS_tipo = YVIS_TIPO_SMAK;
  EXPECT_EQ(ECF9GERAL_inicializa(), 0);
  ECF9GERAL_escalador();  // nothing waits
  smak.define("Get_Data_Rs.saida", "a\\x01b\\x01\\xE7\\x01c");
  ECF9GERAL_escalador();
  EXPECT_EQ(palavras(), (std::vector<int>{'a', 'b', 0xFFE7, 'c'}));
  EXPECT_EQ(smak.chamadas(), (Linhas{"Redirect()", "Enable_Keyboard()", "Keyb_Reset()", "Clear_Disp()",
                                     "Buffer_In_Data()", "Buffer_In_Data()", "Get_Data_Rs(100)"}));
}

// The block holds at most the 100 bytes asked: a full block types its 50
// keys; a count past it types none (not 50 keys of whatever the buffer
// held) and is logged with the lengths only.
TEST_F(Vendor, SmakCountPastTheBlockTypesNothing) {
  YVIS_tipo = YVIS_TIPO_SMAK;
  EXPECT_EQ(ECF9GERAL_inicializa(), 0);
  std::string cheio;
  for (int i = 0; i < 50; ++i) cheio += "a\\x01";
  smak.define("Get_Data_Rs.saida", cheio);
  ECF9GERAL_escalador();
  EXPECT_EQ(palavras(), std::vector<int>(50, 'a'));
  smak.define("Get_Data_Rs.saida", "b\\x01");
  smak.define("Get_Data_Rs", "101");
  ECF9GERAL_escalador();
  EXPECT_TRUE(palavras().empty());
  EXPECT_EQ(linhas_com("smaktec_trata_dados_serial(2 caracteres,100)=101.").size(), 1u);
  char bloco[4] = {};
  smak.define("Get_Data_Rs.saida", "c\\x01");
  smak.define("Get_Data_Rs", "5");
  EXPECT_EQ(YVISL_smaktec_trata_dados_serial(bloco, sizeof bloco), 0);
}

// The maker's library reaches its own exports through the dynamic linker;
// the hub defines none of their names, so they land in the library.
TEST_F(Vendor, SmakLibraryCallsItsOwnExports) {
  for (const char* nome : {"Keyb_Reset", "Enable_Keyboard", "Clear_Disp", "Get_Data_Rs", "Get_Status"})
    EXPECT_EQ(dlsym(RTLD_DEFAULT, nome), nullptr) << nome;
  EXPECT_EQ(YVISL_smaktec_inicia(), 0);
  EXPECT_EQ(YVISL_smaktec_inicia(), 1);  // already open
  EXPECT_EQ(smak.chamadas(), (Linhas{"Redirect()", "Enable_Keyboard()", "Keyb_Reset()", "Clear_Disp()"}));
  EXPECT_EQ(YVISL_smaktec_modo_cursor(1), 0);
  EXPECT_EQ(YVISL_smaktec_modo_cursor(0), 0);
  EXPECT_EQ(YVISL_smaktec_posic_cursor(2, 1), 0);
  EXPECT_EQ(YVISL_smaktec_escreve_texto("Caixa"), 0);
  YVISL_smaktec_encerra();
  EXPECT_EQ(smak.chamadas(), (Linhas{"Redirect()", "Enable_Keyboard()", "Keyb_Reset()", "Clear_Disp()", "Cursor_On()",
                                     "Cursor_Off()", "Gotoxy(2,1)", "Disp(\"Caixa\")", "Disable_Keyboard()",
                                     "Free_Sk_Access()"}));
}
