// The device hub's frame: start options, key glue, key lock, keyboard start-up by type, binding of the makers' libraries, the wait and the log channel.
#include "posdevices.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "conkbd.h"
#include "magcard.h"
#include "posdevices_teste.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"
#include "tecvendor.h"
#include "visor.h"

namespace {

using pdteste::Hub;

struct Visor {
  int32_t tipo, com_close, proibe;
  int64_t escrcarac, poscursor;
  bool operator==(const Visor&) const = default;
};
Visor visor_agora() {
  return {YVIS_tipo, YVIS_com_close, YVIS_proibe_serial, YVIS_tespera_escrcarac, YVIS_tespera_poscursor};
}

}  // namespace

// Keys match with the option's letters upper-cased; the first key that the
// option begins with wins, and TRM7100_ATIVO is taken without effect.
TEST_F(Hub, StartOptions) {
  EXPECT_EQ(visor_agora(), (Visor{0, 0, 0, 0, 0}));
  struct Caso {
    const char* opcao;
    int tomada;
    Visor depois;
  };
  const Caso casos[] = {
      {"TRM7100_ATIVO=1", 1, {0, 0, 0, 0, 0}},
      {"visor_op_com_close=1", 1, {0, 1, 0, 0, 0}},
      {"VISOR_OP_PROIBE_SERIAL=qualquer", 1, {0, 1, 1, 0, 0}},
      {"Visor_Op_Espera_Ms_EscrCarac=25", 1, {0, 1, 1, 25, 0}},
      {"VISOR_OP_ESPERA_MS_POSCURSOR=-3", 1, {0, 1, 1, 25, -3}},
      {"VISOR_OP_COM_CLOSE", 0, {0, 1, 1, 25, -3}},
      {"TRM7100", 0, {0, 1, 1, 25, -3}},
      {"PORTA=3", 0, {0, 1, 1, 25, -3}},
      // A value past its variable, or no number, is not taken.
      {"VISOR_OP_COM_CLOSE=4294967296", 0, {0, 1, 1, 25, -3}},
      {"VISOR_OP_COM_CLOSE=x", 0, {0, 1, 1, 25, -3}},
      {"VISOR_OP_ESPERA_MS_ESCRCARAC=9223372036854775808", 0, {0, 1, 1, 25, -3}},
      {"VISOR_OP_ESPERA_MS_POSCURSOR=12ms", 0, {0, 1, 1, 25, -3}},
      {"VISOR_OP_ESPERA_MS_ESCRCARAC=9223372036854775807", 1, {0, 1, 1, 9223372036854775807, -3}},
      {"VISOR_OP_COM_CLOSE=-2147483648", 1, {0, -2147483647 - 1, 1, 9223372036854775807, -3}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcao);
    EXPECT_EQ(ECF9GERAL_tratou_arg_de_partida(c.opcao), c.tomada);
    EXPECT_EQ(visor_agora(), c.depois);
  }
  EXPECT_EQ(ECF9TRM7100_ativo, 0);
  EXPECT_EQ(ECF9GERAL_tratou_arg_de_partida(nullptr), 0);
  EXPECT_EQ(ECF9GERAL_tratou_argumento("VISOR_OP_COM_CLOSE=1"), 0);
}

// Extended keys become their scan code with bit 7; letec takes, vetec peeks.
TEST_F(Hub, KeyWordsBecomeKeyCodes) {
  struct Caso {
    int palavra;
    unsigned char codigo;
  };
  const Caso casos[] = {{0x3B00, 0xBB}, {0x48E0, 0xC8}, {0x1C0D, 0x0D}, {0x0300, 0}, {0x1E61, 'a'}, {0x5300, 0xD3}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.palavra);
    ASSERT_EQ(CONKBD_poe_no_buffer(c.palavra), CONKBD_OK);
    unsigned char visto = 0x55, lido = 0x55;
    EXPECT_EQ(vetec(&visto), 1);
    EXPECT_EQ(visto, c.codigo);
    EXPECT_EQ(letec(&lido), 1);
    EXPECT_EQ(lido, c.codigo);
  }
  unsigned char nada = 0x55;
  EXPECT_EQ(letec(&nada), 0);
  EXPECT_EQ(vetec(&nada), 0);
  EXPECT_EQ(nada, 0x55);
  ASSERT_EQ(CONKBD_poe_no_buffer(0x1E41), CONKBD_OK);
  EXPECT_EQ(letec(nullptr), 0);  // nothing taken
  EXPECT_EQ(pdteste::palavras(), std::vector<int>{0x1E41});
}

// Type 1: 0x21 then a position byte within one second.
TEST_F(Hub, KeyLockTakesAPositionWithinOneSecond) {
  yvrig::Clock relogio;
  ECF9CHAV_tipo = 1;
  EXPECT_EQ(nivelchave(), ECF9CHAV_SEM_POSICAO);
  EXPECT_EQ(ECF9CHAV_tratou('2'), 0);  // no prefix yet: an ordinary key

  EXPECT_EQ(ECF9CHAV_tratou(0x21), 1);
  relogio.advance_ms(900);
  EXPECT_EQ(ECF9CHAV_tratou('2'), 1);
  EXPECT_EQ(nivelchave(), 2);
  EXPECT_EQ(ECF9CHAV_chave_mudou, 1);
  ECF9CHAV_chave_mudou = 0;

  EXPECT_EQ(ECF9CHAV_tratou(0x21), 1);
  relogio.advance_ms(1500);
  EXPECT_EQ(ECF9CHAV_tratou('0'), 0);  // too late
  EXPECT_EQ(ECF9CHAV_tratou('0'), 0);  // and the lock waits for a new prefix
  EXPECT_EQ(ECF9CHAV_tratou(0x21), 1);
  EXPECT_EQ(ECF9CHAV_tratou('5'), 0);
  EXPECT_EQ(nivelchave(), 2);
  EXPECT_EQ(ECF9CHAV_chave_mudou, 0);

  struct Caso {
    char byte;
    int nivel;
  };
  for (const Caso c : {Caso{'0', 4}, {'1', 3}, {'2', 2}, {'3', 1}, {'4', 0}, {'6', 0}}) {
    SCOPED_TRACE(c.byte);
    ASSERT_EQ(ECF9CHAV_tratou(0x21), 1);
    EXPECT_EQ(ECF9CHAV_tratou(c.byte), 1);
    EXPECT_EQ(nivelchave(), c.nivel);
  }
}

// Type 2 has its own prefix; any other type leaves every byte alone.
TEST_F(Hub, KeyLockTypes) {
  ECF9CHAV_tipo = 2;
  EXPECT_EQ(ECF9CHAV_tratou(0x21), 0);
  EXPECT_EQ(ECF9CHAV_tratou(0xCC), 1);
  EXPECT_EQ(ECF9CHAV_tratou('1'), 1);
  EXPECT_EQ(nivelchave(), 3);
  ECF9CHAV_tipo = 3;
  EXPECT_EQ(ECF9CHAV_tratou(0xCC), 0);
  EXPECT_EQ(ECF9CHAV_tratou(0x21), 0);
  EXPECT_EQ(nivelchave(), 0);
}

// The display type decides; only a display without a vendor keyboard lets
// the card-reader type choose.
TEST_F(Hub, StartsTheKeyboardOfTheConfiguredType) {
  struct Fabricante {
    const char* arquivo;
    const char* abertura;
  };
  const Fabricante fabricantes[] = {{"libTecMgertec.so.1", "OpenTecM"},
                                    {"libMopGertec.so.2", "MopOpen"},
                                    {"libTecEGertec.so.1", "TEC_Open_USB_65"},
                                    {"libTecEGertec.so.1", "TEC_Open_USB_55"},
                                    {"libsk_access.so", "Redirect"}};
  struct Caso {
    int visor, leitor;
    int aberto;  // index above, -1 none
  };
  const Caso casos[] = {{13, 11, 0}, {18, 0, 4}, {19, 0, 1}, {20, 12, 2}, {21, 0, 3},
                        {0, 11, 1},  {0, 12, 3}, {7, 8, 0},  {0, 3, -1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.visor << "/" << c.leitor);
    tecladosusb::Roteiro g44u("libTecMgertec.so.1"), i55u("libMopGertec.so.2"), gtec("libTecEGertec.so.1"),
        smak("libsk_access.so");
    const tecladosusb::Roteiro* r[] = {&g44u, &i55u, &gtec, &gtec, &smak};
    for (auto* x : r) x->limpa();
    YVIS_tipo = c.visor;
    ECF9MAG_tipo = c.leitor;
    EXPECT_EQ(ECF9GERAL_inicializa(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i]->conta(fabricantes[i].abertura), i == c.aberto ? 1 : 0) << i;
    YVISL_gtec44usb_encerra();
    YVISL_itec55usb_encerra();
    YVISL_gertec_tec_encerra(c.visor);
    YVISL_smaktec_encerra();
  }
}

// Binder codes come back as 20900 + code, each failure in one log line.
TEST_F(Hub, BindingFailuresAnswer20900PlusTheBindersCode) {
  DYNBIND_ctrl* conjunto = nullptr;
  void* f = reinterpret_cast<void*>(1);
  EXPECT_EQ(POSDEVICES_pega_funcao(&f, &conjunto, 3, "XX", "libNaoHa.so.1", 0, "Abre"), 20901);
  EXPECT_EQ(f, nullptr);
  ASSERT_NE(conjunto, nullptr);
  EXPECT_EQ(linhas_com("pega_funcao(,,3,XX,libNaoHa.so.1,0,Abre)=20901.").size(), 1u);
  EXPECT_EQ(POSDEVICES_pega_funcao(&f, &conjunto, 3, "XX", "libNaoHa.so.1", 0, "Abre"), 20917);
  EXPECT_EQ(POSDEVICES_pega_funcao(&f, &conjunto, 3, "XX", "libNaoHa.so.1", 3, "Fora"), 20911);
  POSDEVICES_funcao_para_terminar(&conjunto);
  EXPECT_EQ(conjunto, nullptr);
  POSDEVICES_funcao_para_terminar(&conjunto);  // nothing left: nothing done

  EXPECT_EQ(POSDEVICES_pega_funcao(&f, &conjunto, 9, "G44U", "libTecMgertec.so.1", 0, "NaoExiste"), 20902);
  EXPECT_EQ(POSDEVICES_pega_funcao(&f, &conjunto, 9, "G44U", "libTecMgertec.so.1", 1, "Beep"), POSDEVICES_OK);
  EXPECT_NE(f, nullptr);
  POSDEVICES_funcao_para_terminar(&conjunto);
  EXPECT_EQ(POSDEVICES_pega_funcao(nullptr, &conjunto, 9, "G44U", "libTecMgertec.so.1", 1, "Beep"), 20900);
  EXPECT_EQ(POSDEVICES_pega_funcao(&f, nullptr, 9, "G44U", "libTecMgertec.so.1", 1, "Beep"), 20900);
  EXPECT_EQ(linhas_com("pega_funcao(").size(), 6u);
}

// Waits above the 16-bit timer's reach are whole, and nothing is waited for
// 0 or less.
TEST_F(Hub, MillisecondWait) {
  yvrig::Clock relogio;
  for (int64_t ms : {int64_t{0}, int64_t{-5}}) {
    const int64_t antes = relogio.elapsed_us();
    POSDEVICES_espera_em_milisegundos(ms);
    EXPECT_EQ(relogio.elapsed_us(), antes) << ms;
  }
  for (int64_t ms : {int64_t{10}, int64_t{40000}, int64_t{70000}}) {
    const int64_t antes = relogio.elapsed_us();
    POSDEVICES_espera_em_milisegundos(ms);
    const int64_t passou = relogio.elapsed_us() - antes;
    EXPECT_GE(passou, (ms - 1) * 1000) << ms;
    EXPECT_LE(passou, ms * 1000 + 1000) << ms;
  }
}

// The channel's file in "LOGPERIF" with its own settings; nothing uninstalls
// it at exit, POSDEVICESLOG_termina does.
TEST_F(Hub, LogChannelIsUninstalledByThePosOnly) {
  pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    POSDEVICESLOG_print("linha %d.", 1);
    std::exit(0);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(filho, &st, 0), filho);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_NE(log().find("~$|POSDEVICES|66|0|13|0|307200|26|6|5|"), std::string::npos) << log();
  EXPECT_EQ(linhas_com("linha 1.").size(), 1u);
  EXPECT_TRUE(linhas_com("desinstalado").empty());

  EXPECT_EQ(POSDEVICESLOG_instalado(), 1);
  POSDEVICESLOG_termina();
  EXPECT_EQ(linhas_com("POSDEVICES desinstalado").size(), 1u);
  POSDEVICESLOG_termina();  // already out: nothing more
  EXPECT_EQ(linhas_com("desinstalado").size(), 1u);
}
