// The card reader's recogniser by reader type: tracks from keys, errors and time-outs on the rig's clock, and the readers polled from the makers' stand-ins.
#include "magcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posdevices_teste.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"
#include "tecvendor.h"
#include "visor.h"

namespace {

using Linhas = std::vector<std::string>;

class Cartao : public pdteste::Hub {
 protected:
  void TearDown() override {
    MAGbuff(nullptr, 0);
    YVISL_gtec44usb_encerra();
    YVISL_itec55usb_encerra();
    YVISL_gertec_tec_encerra(YVIS_TIPO_GTEC55);
    Hub::TearDown();
  }
  // Starts a read of the type into the buffer.
  void prepara(int tipo, int capacidade = 80) {
    ECF9MAG_tipo = tipo;
    ASSERT_EQ(MAGbuff(buffer, capacidade), MAG_OK);
  }
  // What each key answered, in order.
  std::vector<int> teclas(const std::string& bytes) {
    std::vector<int> r;
    for (unsigned char b : bytes) r.push_back(ECF9_tratou_magnetico(b));
    return r;
  }
  std::string dados() const { return std::string(reinterpret_cast<const char*>(buffer + 2), buffer[1]); }

  yvrig::Clock relogio;
  unsigned char buffer[2 + 300] = {};
};

}  // namespace

// Track 1, its carriage return, track 2 and the final carriage return: the
// letters upper-cased and ':'..'?' of track 2 as 'A'..'F'.
TEST_F(Cartao, TracksFromKeys) {
  prepara(ECF9MAG_TECLAS_CHAVES);
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  const std::string cartao = "{b1}\r[2;]";
  EXPECT_EQ(teclas(cartao), std::vector<int>(cartao.size(), 1));
  EXPECT_EQ(ECF9MAG_em_andamento(), 1);
  EXPECT_EQ(teclas("\r"), std::vector<int>{1});
  EXPECT_EQ(dados(), "IB1\rA2B\r");
  EXPECT_EQ(buffer[1], 8);
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(buffer[0], MAG_COMPLETO);
  EXPECT_EQ(ECF9MAG_em_andamento(), 0);
  EXPECT_EQ(teclas("x"), std::vector<int>{0});  // a key after the card is a key

  struct Caso {
    int tipo;
    std::string bytes;
    std::string dados;
  };
  const Caso casos[] = {
      {ECF9MAG_TECLAS_CHAVES, "{E}\r[5]\r", "I\rA5\r"},  // a lone 'E' is an empty track
      {ECF9MAG_TECLAS_CHAVES, "[5]\r", "A5\r"},
      {ECF9MAG_TECLAS, "\x04z\x05\x01?\x02\r", "IZ\rAF\r"},
      {10, "\x01" "1>:F\x02\x02\r", "A1A\r"},
      {ECF9MAG_INICIO_COLCHETE, "[1x][29]\r", "IX\rA9\r"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bytes);
    prepara(c.tipo);
    EXPECT_EQ(teclas(c.bytes), std::vector<int>(c.bytes.size(), 1));
    EXPECT_EQ(dados(), c.dados);
    EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  }
}

// A byte out of place ends the read (17) and disables the reader; a new
// card start begins again.
TEST_F(Cartao, UnexpectedByte) {
  prepara(ECF9MAG_TECLAS);
  EXPECT_EQ(teclas("\x04" "a\x7B"), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(MAGleit(), MAG_INESPERADO);
  EXPECT_EQ(dados(), "IA");  // what came before stays
  EXPECT_EQ(teclas("\x01"), std::vector<int>{1});
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  EXPECT_EQ(dados(), "A");

  tecladosusb::Roteiro g44u("libTecMgertec.so.1");
  g44u.limpa();
  prepara(ECF9MAG_G44U);
  EXPECT_EQ(teclas("{~"), (std::vector<int>{1, 1}));
  EXPECT_EQ(MAGleit(), MAG_INESPERADO);
  EXPECT_EQ(g44u.chamadas(), (Linhas{"OpenTecM()", "MSR(1)", "MSR(0)"}));

  prepara(ECF9MAG_TECLAS_CHAVES);
  EXPECT_EQ(teclas("{a}x"), (std::vector<int>{1, 1, 1, 1}));  // no CR after track 1
  EXPECT_EQ(MAGleit(), MAG_INESPERADO);
}

// More than 30 s from the card start or the first stored character: the
// byte is refused and the read fails (1).
TEST_F(Cartao, TimeOut) {
  prepara(ECF9MAG_INICIO_COLCHETE);
  EXPECT_EQ(teclas("1"), std::vector<int>{0});  // no card started
  EXPECT_EQ(teclas("["), std::vector<int>{1});
  relogio.advance_ms(31000);
  EXPECT_EQ(teclas("1"), std::vector<int>{0});
  EXPECT_EQ(MAGleit(), MAG_FALHOU);

  prepara(ECF9MAG_TECLAS_CHAVES);
  EXPECT_EQ(teclas("{a"), (std::vector<int>{1, 1}));
  relogio.advance_ms(29000);
  EXPECT_EQ(teclas("b"), std::vector<int>{1});
  relogio.advance_ms(2000);
  EXPECT_EQ(teclas("c"), std::vector<int>{0});
  EXPECT_EQ(MAGleit(), MAG_FALHOU);
  EXPECT_EQ(dados(), "IAB");
}

TEST_F(Cartao, BufferCapacity) {
  unsigned char pequeno[2 + 10];
  EXPECT_EQ(MAGleit(), 0);  // no buffer yet
  EXPECT_EQ(MAGbuff(pequeno, 5), MAG_ERRO);
  EXPECT_EQ(MAGbuff(pequeno, 9), MAG_ERRO);
  EXPECT_EQ(MAGleit(), 0);  // still none

  prepara(ECF9MAG_TECLAS, 300);  // taken as 255
  EXPECT_EQ(teclas("\x01" + std::string(254, '7')), std::vector<int>(255, 1));
  EXPECT_EQ(buffer[1], 255);
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  EXPECT_EQ(teclas("7"), std::vector<int>{1});
  EXPECT_EQ(MAGleit(), MAG_FALHOU);
  EXPECT_EQ(buffer[1], 255);

  ECF9MAG_tipo = 20;
  ASSERT_EQ(MAGbuff(pequeno, 10), MAG_OK);
  EXPECT_EQ(ECF9MAG_tipo, 0);  // an unknown type became type 0
  ECF9MAG_tipo = 13;
  EXPECT_EQ(ECF9_tratou_magnetico(0x01), 0);
}

// A buffer withdrawn with a null one and freed is never written again: the
// read under way is dropped and the next card's keys land nowhere.
TEST_F(Cartao, WithdrawnBufferIsNotWritten) {
  ECF9MAG_tipo = ECF9MAG_TECLAS_CHAVES;
  auto* proprio = new unsigned char[2 + 80];
  ASSERT_EQ(MAGbuff(proprio, 80), MAG_OK);
  EXPECT_EQ(teclas("{b1"), std::vector<int>(3, 1));
  EXPECT_EQ(MAGbuff(nullptr, 80), MAG_OK);
  EXPECT_EQ(ECF9MAG_em_andamento(), 0);
  delete[] proprio;  // under AddressSanitizer any later write is reported
  teclas("}\r[2;]\r{b2}\r[3]\r");
  EXPECT_EQ(MAGleit(), 0);
  EXPECT_EQ(MAGbuff(nullptr, 0), MAG_OK);  // withdrawing twice is harmless

  prepara(ECF9MAG_TECLAS_CHAVES);
  EXPECT_EQ(teclas("{b1}\r[2]\r"), std::vector<int>(9, 1));
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(dados(), "IB1\rA2\r");
}

// Serial readers take their bytes from the port only.
TEST_F(Cartao, SerialTypesTakeNoKeys) {
  prepara(ECF9MAG_GERTEC_SERIAL);
  EXPECT_EQ(teclas("\x01" "12\x02\r"), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  EXPECT_EQ(dados(), "");
  ECF9MAG_tipo = ECF9MAG_TECLAS;
  EXPECT_EQ(ECF9_tratou_mag_serial(0x01), 0);
}

// Types 11 and 12 are polled from the makers' libraries in MAGleit; their
// text reads as one track 2.
TEST_F(Cartao, ReadersPolledFromTheMakersLibraries) {
  tecladosusb::Roteiro i55u("libMopGertec.so.2");
  i55u.limpa();
  prepara(ECF9MAG_I55U);
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  i55u.define("MopLeCartao.saida", "x4011=2512F");
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(dados(), "A4011D2512F\r");
  EXPECT_EQ(i55u.chamadas(), (Linhas{"MopOpen()", "MopLimpaCartao()", "MopSelecionaTrilha(10)", "MopVerifCartao()",
                                     "MopVerifCartao()", "MopLeCartao()", "MopLimpaCartao()"}));

  tecladosusb::Roteiro gtec("libTecEGertec.so.1");
  gtec.limpa();
  prepara(ECF9MAG_GTEC);
  EXPECT_EQ(MAGleit(), MAG_LENDO);
  gtec.define("LEC_Leitura.segundo", "6011=3");
  EXPECT_EQ(MAGleit(), MAG_COMPLETO);
  EXPECT_EQ(dados(), "A6011D3\r");
  EXPECT_EQ(gtec.chamadas(),
            (Linhas{"TEC_Open_USB_55()", "LEC_SetEnabled(0)", "LEC_Leitura(1)", "LEC_Leitura(1)"}));
}
