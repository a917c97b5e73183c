// Serial keyboards on the rig's pseudo-terminals: programming, frames, and received bytes through the serial library's receive hooks into keys, the key lock and the card reader.
#include "tecserial.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "conkbd.h"
#include "magcard.h"
#include "posdevices.h"
#include "posdevices_teste.hpp"
#include "rig.hpp"
#include "serport.h"

namespace {

using pdteste::palavras;

class TecSerial : public pdteste::Hub {
 protected:
  // Installs the keyboard on port 1 and forgets the programming bytes.
  void instala(int protocolo) {
    ASSERT_EQ(TECSERI_instala(1, protocolo), TECSERI_OK);
    SERPORT_escalador();
    linha.receive();
  }
  // Delivers bytes from the keyboard through the serial library's pass.
  void recebe(const std::string& bytes) {
    linha.send(bytes);
    SERPORT_escalador();
  }
  std::string enviado() {
    SERPORT_escalador();
    return linha.receive();
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
};

}  // namespace

// Each protocol sets its handler and flow control, opens the port at 9600
// baud with both lines raised and sends its programming frames.
TEST_F(TecSerial, EachProtocolIsProgrammedAsItsTableSays) {
  relogio.auto_step_us(1000);
  struct Caso {
    int protocolo, tratador, fluxo;
    std::string programa;
    int64_t espera_ms;  // at least this much virtual time passes
  };
  const Caso casos[] = {
      {1, 1, SERPORT_FLUXO_RTS, "\x1B" "A", 0},
      {2, 2, SERPORT_FLUXO_RTS, "\x1B" "A\x1B" "L\x1B" "M\x1B" "S", 2000},
      {3, 1, 0, "\x02\x5A\x35\x30\x30\x14\x79\x02\x5A\x32\x10\x30\x14\x5E", 2 * (7 * 5 + 7)},
      {4, 3, 0, "\xA0\x01", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.protocolo);
    SERPORT_tab_portas[1].controle_fluxo = 0;
    const int64_t antes = relogio.elapsed_us();
    ASSERT_EQ(TECSERI_instala(1, c.protocolo), TECSERI_OK);
    EXPECT_GE(relogio.elapsed_us() - antes, c.espera_ms * 1000);
    EXPECT_EQ(enviado(), c.programa);
    EXPECT_EQ(SERPORT_tab_portas[1].tratamento_especial, c.tratador);
    EXPECT_EQ(SERPORT_tab_portas[1].controle_fluxo, c.fluxo);
    struct termios t;
    ASSERT_TRUE(linha.host_settings(&t));
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_TRUE(linha.rts());
    EXPECT_TRUE(linha.dtr());
  }
}

TEST_F(TecSerial, UnknownProtocolOrPortSendsNothing) {
  for (int protocolo : {0, 5, -1}) EXPECT_EQ(TECSERI_instala(1, protocolo), TECSERI_RECUSADO) << protocolo;
  EXPECT_EQ(TECSERI_instala(7, 1), TECSERI_RECUSADO);
  EXPECT_EQ(linha.opens(), 0);
  EXPECT_EQ(SERPORT_tab_portas[1].tratamento_especial, 0);
}

// The check byte is written into the sequence; the keyboard then gets
// 5 ms a byte and 7 more.
TEST_F(TecSerial, FourthFrameCarriesItsCheckByteAndItsWait) {
  relogio.auto_step_us(100);
  nSERIALconf(1, SERPORT_VELOC_9600, 1, 0, 8, 0);
  unsigned char z2_limpa[] = {6, 0x02, 0x5A, 0x32, 0x01, 0x14, 0};
  const int64_t antes = relogio.elapsed_us();
  FourthSerial_envia_sequencia(1, z2_limpa);
  const int64_t passou = relogio.elapsed_us() - antes;
  EXPECT_EQ(z2_limpa[6], 0x7F);
  EXPECT_EQ(enviado(), "\x02\x5A\x32\x01\x14\x7F");
  EXPECT_GT(passou, 37000);
  EXPECT_LT(passou, 40000);

  unsigned char curta[] = {1, 0x02, 0};
  FourthSerial_envia_sequencia(1, curta);
  FourthSerial_envia_sequencia(1, nullptr);
  EXPECT_EQ(enviado(), "");
}

TEST_F(TecSerial, FrameSenders) {
  nSERIALconf(1, SERPORT_VELOC_9600, 1, 0, 8, 0);
  EXPECT_EQ(GertecSerial_env_esc_byte(1, 'O'), 1);
  EXPECT_EQ(GertecSerial_env_com_simples(1, 0x80 + 0x40 + 3), 1);
  EXPECT_EQ(KT44Serial_env_um_byte(1, 0xA7), 1);
  EXPECT_EQ(KT44Serial_env_com_simples(1, 0x0C), 1);
  EXPECT_EQ(enviado(), "\x1BO\x1B" "F\xC3\xA7\xA0\x0C");
  EXPECT_EQ(GertecSerial_env_esc_byte(2, 'O'), 0);  // port not open
  EXPECT_EQ(TecSerial_enviou_bloco(1, nullptr, 2, 3), 0);
  EXPECT_EQ(TecSerial_enviou_bloco(1, reinterpret_cast<const unsigned char*>("x"), -1, 3), 0);
}

// The command byte is one byte: 255 goes out, 256 and -1 are refused with
// nothing sent, never sent as 0x00 or 0xFF.
TEST_F(TecSerial, FrameSendersRefuseAValuePastAByte) {
  nSERIALconf(1, SERPORT_VELOC_9600, 1, 0, 8, 0);
  using Envia = int (*)(int, int);
  struct Caso {
    Envia envia;
    std::string quadro_de_ff;
  };
  const Caso casos[] = {{GertecSerial_env_esc_byte, "\x1B\xFF"},
                        {GertecSerial_env_com_simples, "\x1B" "F\xFF"},
                        {KT44Serial_env_um_byte, "\xFF"},
                        {KT44Serial_env_com_simples, "\xA0\xFF"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quadro_de_ff);
    EXPECT_EQ(c.envia(1, 0xFF), 1);
    EXPECT_EQ(enviado(), c.quadro_de_ff);
    for (int fora : {0x100, 0x141, -1}) EXPECT_EQ(c.envia(1, fora), 0) << fora;
    EXPECT_EQ(enviado(), "");
  }
}

// A keyboard that takes nothing: the block is given up once its time-out
// passed.
TEST_F(TecSerial, BlockIsDroppedAfterItsTimeOut) {
  relogio.auto_step_us(2000);
  nSERIALconf(1, SERPORT_VELOC_9600, 1, 0, 8, 0);
  linha.stall(true);
  const std::vector<unsigned char> grande(4096, 'x');
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(TecSerial_enviou_bloco(1, grande.data(), static_cast<int>(grande.size()), 1), 0);
  EXPECT_GE(relogio.elapsed_us() - antes, 1000000);
  linha.stall(false);
}

// The hub's hook replaces the serial library's: bytes of a port with special
// handling become key words by the handler's table.
TEST_F(TecSerial, ReceivedBytesBecomeKeyWords) {
  relogio.auto_step_us(1000);
  struct Caso {
    int protocolo;
    std::string bytes;
    std::vector<int> palavras;
  };
  const Caso casos[] = {
      {1, "A\t 0a", {0x1E41, 0x1709, 0x3920, 0x0B30, 0x1E61}},
      {1, "\x80\x89\x8B\x90\xC0\xCB\xD0\xDD", {0x7100, 0x7000, 0x8C00, 0x7100, 0x48E0, 0x8600, 0x3B00, 0x5B00}},
      {1, std::string("\x00\x08\x0D\x1B\x7F", 5), {0x0300, 0x0E08, 0x1C0D, 0x011B, 0x0E7F}},
      {1, "\x8C\xBF\xCC\xCF\xDE\xFA\xFF", {}},
      {2, "17H!(", {0x0837, 0x0231, 0x2348, 0x0837, 0x0433}},
      {2, "\xC2\xDD\xDE", {0x075E, 0x0B29}},
      {4, "1DEHPh", {0x0837, 0x2368}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bytes);
    instala(c.protocolo);
    recebe(c.bytes);
    EXPECT_EQ(palavras(), c.palavras);
    EXPECT_EQ(nSERIALleRX(1), -1);
  }
  ASSERT_EQ(SERPORT_tratamento_especial(1, 4), 0);
  recebe("A");
  EXPECT_TRUE(palavras().empty());
}

// Handler 2 offers each byte to the key lock and the card reader first; a
// byte neither takes is a key.
TEST_F(TecSerial, GertecWithKeyLockFeedsTheLockAndTheCardReader) {
  relogio.auto_step_us(1000);
  instala(TECSERI_GERTEC_CHAVE);
  ECF9CHAV_tipo = 1;
  recebe("\x21" "2");
  EXPECT_EQ(nivelchave(), 2);
  EXPECT_TRUE(palavras().empty());

  ECF9MAG_tipo = ECF9MAG_GERTEC_SERIAL;
  ECF9MAG_porta = 1;
  unsigned char cartao[2 + 40] = {};
  ASSERT_EQ(MAGbuff(cartao, 40), MAG_OK);
  EXPECT_EQ(enviado(), "\x1BO");  // reader enabled
  recebe("\x01" "45=6\x02\r" "x");
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cartao + 2), cartao[1]), "A45D6\r");
  EXPECT_EQ(enviado(), "\x1BP");  // and disabled once complete
  EXPECT_EQ(palavras(), std::vector<int>{0x2D78});
  EXPECT_EQ(ECF9_tratou_magnetico(0x01), 0);  // a serial reader takes no keys
}

// The KT44 reader (handler 3) marks track 2 with 0x02 and 0x03.
TEST_F(TecSerial, Kt44FeedsTheCardReader) {
  instala(TECSERI_KT44);
  ECF9MAG_tipo = ECF9MAG_KT44;
  ECF9MAG_porta = 1;
  unsigned char cartao[2 + 20] = {};
  ASSERT_EQ(MAGbuff(cartao, 20), MAG_OK);
  EXPECT_EQ(enviado(), "\xA7");
  recebe("\x02" "9\x03\r");
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cartao + 2), cartao[1]), "A9\r");
  EXPECT_EQ(enviado(), "\xA6");
  EXPECT_TRUE(palavras().empty());
}

// Handlers 1 and 2 report the keyboard buffer filling up.
TEST_F(TecSerial, BufferFillingUpByHandler) {
  for (int i = 0; i < 102; ++i) ASSERT_EQ(CONKBD_poe_no_buffer(0x1E61), CONKBD_OK);
  EXPECT_EQ(SERPORT_buffer_enchendo(3), 0);
  EXPECT_EQ(SERPORT_buffer_enchendo(1), 2);
  EXPECT_EQ(palavras().size(), 102u);
  EXPECT_EQ(SERPORT_buffer_enchendo(2), 1);  // the countdown still runs
}
