// The raw ESC/POS adapter byte for byte on the device rig: the USB printer's device file and a serial port, the start and set-up sequences, lines, cut, drawer and its status byte, barcodes by model with "BARSCAN47.CFG", QR codes and their positions, and the bounded waits (CTS, the send, the drain) on the virtual clock.
#include "escpos_adaptador.hpp"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "emul_entrada.hpp"
#include "motor_estado.h"
#include "rig.hpp"
#include "serport.h"
#include "yvtest.hpp"

namespace {

std::string b(std::initializer_list<unsigned char> l) { return std::string(l.begin(), l.end()); }

// The set-up sequence with ESC 3 n.
std::string configuracao(unsigned char n) { return b({0x1B, 0x40, 0x1B, 0x74, 0x02, 0x1B, 0x33, n}); }
// A line as sent: ESC 3 n, ESC ! m, the characters, LF.
std::string linha(unsigned char n, unsigned char m, const std::string& t) {
  return b({0x1B, 0x33, n, 0x1B, 0x21, m}) + t + "\n";
}
const std::string kVazia = linha(40, 0x01, "");

// What the serial port sent once its I/O passes ran (the POS's scheduler
// runs them between commands).
std::string recebe(yvrig::Line& l) {
  std::string r;
  for (int i = 0; i < 20; ++i) {
    SERPORT_escalador();
    r += l.receive();
  }
  return r;
}

class EscposUsb : public ::testing::Test {
 protected:
  yvrig::Clock relogio;
  yvrig::Line impressora{ESCPOS_DISPOSITIVO};
  escpos::adaptador a;

  // USB, the model given, started; what the start sent is dropped.
  void inicia(const char* modelo = "0") {
    a.trata_argumento("FW_PORTA_USB");
    a.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + modelo).c_str());
    a.inicia();
    (void)impressora.receive();
  }
};

TEST_F(EscposUsb, StartLinesCutAndDrawer) {
  a.trata_argumento("fw_porta_usb");
  const int64_t antes = relogio.elapsed_us();
  a.inicia();
  EXPECT_EQ(impressora.receive(), configuracao(40));
  EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, 2400);
  EXPECT_EQ(a.colunas(), 56);
  EXPECT_EQ(a.imprime_linha("ABC\xE7  \n", 0), 0);
  EXPECT_EQ(a.imprime_linha("TOTAL", 1), 0);
  EXPECT_EQ(a.imprime_linha(std::string(70, 'x').c_str(), 0), 0);
  EXPECT_EQ(impressora.receive(),
            linha(40, 0x01, "ABCc") + linha(40, 0x21, "TOTAL") + linha(40, 0x01, std::string(58, 'x')));
  a.avanca_papel(0);
  a.avanca_papel(2);
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x64, 6, 0x1D, 0x56, 0x01, 0x1B, 0x64, 2}));
  a.abre_gaveta();
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x70, 0x00, 0x0A, 0x32, 0x1B, 0x70, 0x01, 0x0A, 0x32}));
  EXPECT_EQ(a.sensores(), 0x7C);  // no status byte over USB
  EXPECT_EQ(a.modelo(), 91);
  // The authentication prints nothing, and only once prepared.
  EXPECT_EQ(a.autentica("X"), 1);
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(largura, 79);
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(a.autentica("X"), 0);
  EXPECT_EQ(impressora.receive(), "");
}

// Model 2 prints in font A at its normal columns; the Tanca filters its
// characters and cuts without feeding.
TEST_F(EscposUsb, ModelsFontsAndColumns) {
  inicia("2");
  EXPECT_EQ(a.colunas(), 48);
  EXPECT_EQ(a.imprime_linha("AB", 1), 0);
  EXPECT_EQ(impressora.receive(), linha(56, 0x20, "AB"));
  escpos::adaptador t;
  t.trata_argumento("FW_PORTA_USB");
  t.trata_argumento("FW_MODELO_IMPRESSORA=3");
  t.inicia();
  EXPECT_EQ(impressora.receive(), configuracao(40));
  EXPECT_EQ(t.colunas(), 58);
  t.avanca_papel(0);
  EXPECT_EQ(impressora.receive(), b({0x1D, 0x56, 0x01}));
  escpos::adaptador d;
  d.trata_argumento("FW_MODELO_IMPRESSORA=4");
  EXPECT_FALSE(d.modelo_conhecido());
  EXPECT_EQ(d.colunas(), 40);  // before the start hook: normal columns
}

TEST_F(EscposUsb, OtherDeviceFileAndMissingDevice) {
  yvrig::Line outra("/dev/usb/lp1");
  a.trata_argumento("FW_PORTA_USB");
  a.trata_argumento("FW_LINUX_DEVICE=/dev/usb/lp1");
  a.inicia();
  EXPECT_EQ(outra.receive(), configuracao(40));
  EXPECT_EQ(impressora.receive(), "");
  // A device file that does not open drops the bytes and says so (22), and
  // the printer is not ready; nothing hangs.
  escpos::adaptador m;
  m.trata_argumento("FW_PORTA_USB");
  m.trata_argumento("FW_LINUX_DEVICE=./nao_existe/lp0");
  m.inicia();
  EXPECT_EQ(m.imprime_linha("X", 0), MOTOR_PORTA_FALHOU);
  EXPECT_EQ(m.pronta(), 0);
  EXPECT_FALSE(m.aberta());
}

TEST_F(EscposUsb, BarcodesWithSettingsFile) {
  inicia("0");
  const std::string cabeca = b({0x1D, 0x77, 3, 0x1D, 0x68, 48, 0x1D, 0x48, 0, 0x1D, 0x66, 1, 0x1D, 0x6B});
  EXPECT_EQ(a.codigo_barras(4, "1234"), 1);
  EXPECT_EQ(impressora.receive(), cabeca + b({73, 4, '{', 'C', 12, 34}) + kVazia);
  // Odd Code 128: the count byte equals the bytes that follow it.
  EXPECT_EQ(a.codigo_barras(4, "12345"), 1);
  EXPECT_EQ(impressora.receive(), cabeca + b({73, 7, '{', 'C', 12, 34, '{', 'B', '5'}) + kVazia);
  EXPECT_EQ(a.codigo_barras(6, "123"), 1);
  EXPECT_EQ(impressora.receive(), cabeca + b({5}) + "0123" + std::string(1, '\0') + kVazia);
  yvtest::write_file(ESCPOS_ARQ_BARSCAN,
                     "ALTURA_BARSCAN=100\nREM BARRA_BARSCAN=5\nBARRA_BARSCAN=9 POSTXT_BARSCAN=2\nFONTE_BARSCAN=0\n");
  EXPECT_EQ(a.codigo_barras(1, "12345678"), 1);
  EXPECT_EQ(impressora.receive(), b({0x1D, 0x77, 3, 0x1D, 0x68, 100, 0x1D, 0x48, 2, 0x1D, 0x66, 0, 0x1D, 0x6B, 3}) +
                                      "12345678" + std::string(1, '\0') + kVazia);
  // Each key is reset before the file is read again.
  yvtest::write_file(ESCPOS_ARQ_BARSCAN, "POSTXT_BARSCAN=1\n");
  EXPECT_EQ(a.codigo_barras(1, "12345678"), 1);
  EXPECT_EQ(impressora.receive().substr(0, 9), b({0x1D, 0x77, 3, 0x1D, 0x68, 48, 0x1D, 0x48, 1}));
  // Refusals: nothing sent.
  EXPECT_EQ(a.codigo_barras(0, "1234"), 0);
  EXPECT_EQ(a.codigo_barras(1, "1234567A"), 0);
  EXPECT_EQ(a.codigo_barras(1, ""), 1);
  EXPECT_EQ(impressora.receive(), "");
}

TEST_F(EscposUsb, BarcodesOnTancaAndSelfCheckout) {
  inicia("3");
  EXPECT_EQ(a.codigo_barras(2, "7891234567895"), 1);
  const std::string r = impressora.receive();
  EXPECT_EQ(r.substr(0, 3), b({0x1B, 0x61, 0x01}));
  EXPECT_EQ(r.substr(r.size() - 3), b({0x1B, 0x61, 0x00}));

  escpos::adaptador p;
  p.trata_argumento("FW_PORTA_USB");
  p.trata_argumento("FW_MODELO_IMPRESSORA=2");
  p.trata_argumento("FW_ALTURA_BARSCAN=11");  // outside 1..10: 8
  p.trata_argumento("FW_LARGURA_BARSCAN=4");
  p.inicia();
  (void)impressora.receive();
  const std::string vazia = linha(56, 0x00, "");
  EXPECT_EQ(p.codigo_barras(1, "12345678"), 1);  // EAN-8 as ITF
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x7C, 0x31, 8, 8, 0x30}) + "12345678" + vazia);
  EXPECT_EQ(p.codigo_barras(6, "123"), 1);
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x7C, 0x31, 8, 4, 0x30}) + "0123" + vazia);
  EXPECT_EQ(p.codigo_barras(2, "7891234567895"), 1);
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x7C, 0x30, 8, 4, 0x30}) + "7891234567895" + vazia);
  EXPECT_EQ(p.codigo_barras(3, "AB"), 0);  // no digits for its ITF: refused, nothing printed
  EXPECT_EQ(impressora.receive(), "");
  EXPECT_EQ(p.codigo_barras(9, "12"), 0);
  EXPECT_EQ(p.codigo_barras(2, "78912345678951"), 0);  // EAN-13 of 14
  EXPECT_EQ(p.codigo_barras(6, std::string(31, '1').c_str()), 0);  // ITF of 31: not cut to 30
  EXPECT_EQ(impressora.receive(), "");
  EXPECT_EQ(p.codigo_barras(6, std::string(30, '1').c_str()), 1);
  EXPECT_EQ(impressora.receive(), b({0x1B, 0x7C, 0x31, 8, 30, 0x30}) + std::string(30, '1') + vazia);
}

TEST_F(EscposUsb, QrCodes) {
  const std::string d(190, 'q');
  const std::string meio = b({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00, 0x1D, 0x28, 0x6B, 0x03, 0x00,
                              0x31, 0x43, 0x04, 0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x30, 0x1B, 0x24, 170, 0,
                              0x1D, 0x28, 0x6B, 193, 0, 0x31, 0x50, 0x30}) +
                           d + b({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
  inicia("0");
  EXPECT_EQ(a.qrcode(d.c_str()), 1);
  EXPECT_EQ(impressora.receive(), meio);
  EXPECT_EQ(a.qrcode_texto(nullptr, "T"), 15);
  EXPECT_EQ(a.qrcode(""), 1);
  EXPECT_EQ(impressora.receive(), "");
  // Past the table: position 0.
  EXPECT_EQ(a.qrcode(std::string(1056, 'q').c_str()), 1);
  EXPECT_EQ(impressora.receive().substr(25, 4), b({0x1B, 0x24, 0, 0}));
  struct Caso {
    const char* modelo;
    std::string inicio, fim;
  };
  for (const Caso& c : {Caso{"2", b({0x1D, 0x61, 0x01}), b({0x1D, 0x61, 0x00})},
                        Caso{"3", b({0x1B, 0x61, 0x01}), b({0x1B, 0x61, 0x00}) + kVazia}}) {
    escpos::adaptador m;
    m.trata_argumento("FW_PORTA_USB");
    m.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + c.modelo).c_str());
    m.inicia();
    (void)impressora.receive();
    EXPECT_EQ(m.qrcode(d.c_str()), 1);
    EXPECT_EQ(impressora.receive(), c.inicio + meio + c.fim) << c.modelo;
  }
}

class EscposSerial : public ::testing::Test {
 protected:
  yvrig::Clock relogio;
  yvrig::Line impressora{1};

  void TearDown() override { emul::define_porta_serial(0); }
  void SetUp() override { emul::define_porta_serial(1); }
};

TEST_F(EscposSerial, SpeedAndSetUpAfterEachOpening) {
  escpos::adaptador a;
  a.trata_argumento("FW_VELOC_SERIAL=14400");
  a.inicia();
  EXPECT_EQ(impressora.receive(), configuracao(40));
  struct termios t = {};
  ASSERT_TRUE(impressora.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B9600);
  // Another port number: opened again, the set-up before the first line.
  yvrig::Line outra(2);
  emul::define_porta_serial(2);
  EXPECT_EQ(a.imprime_linha("X", 0), 0);
  EXPECT_EQ(recebe(outra), configuracao(40) + linha(40, 0x01, "X"));
}

// An unplugged printer (CTS down) is given up after 10 s: the port is
// closed, the bytes dropped and the line answers 22; it opens again, with
// the set-up, once CTS is back.
TEST_F(EscposSerial, BoundedCtsWait) {
  escpos::adaptador a;
  a.inicia();
  (void)impressora.receive();
  impressora.set_cts(false);
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(a.imprime_linha("PERDIDA", 0), MOTOR_PORTA_FALHOU);
  EXPECT_EQ(recebe(impressora), "");
  const int64_t ms = (relogio.elapsed_us() - antes) / 1000;
  EXPECT_GE(ms, 10000);
  EXPECT_LT(ms, 10200);
  EXPECT_FALSE(a.aberta());
  EXPECT_EQ(impressora.receive(), "");
  impressora.set_cts(true);
  EXPECT_EQ(a.imprime_linha("Y", 0), 0);
  EXPECT_TRUE(a.aberta());
  EXPECT_EQ(recebe(impressora), configuracao(40) + linha(40, 0x01, "Y"));
  // Model 2 does not wait for CTS.
  impressora.set_cts(false);
  escpos::adaptador p;
  p.trata_argumento("FW_MODELO_IMPRESSORA=2");
  p.inicia();
  EXPECT_EQ(recebe(impressora), configuracao(56));
}

// A printer that takes nothing: the drain gives up after 30 s and closes.
TEST_F(EscposSerial, DrainBoundClosesThePort) {
  impressora.stall(true);
  escpos::adaptador a;
  const int64_t antes = relogio.elapsed_us();
  a.inicia();
  EXPECT_GE((relogio.elapsed_us() - antes) / 1000, 2400 + 30000);
  EXPECT_FALSE(a.aberta());
  impressora.stall(false);
}

TEST_F(EscposSerial, DrawerStatusByte) {
  struct Caso {
    const char* modelo;
    const char* opcao;
    int resposta;  // -1: none
    int sensores;
  };
  const Caso casos[] = {{"1", "", 0x12, 0x7D},  {"1", "", 0x16, 0x7C}, {"3", "FW_INVERTE_GAVETA", 0x12, 0x7C},
                        {"1", "", -1, 0x7C},    {"0", "", 0x12, 0x7C}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.resposta));
    escpos::adaptador a;
    a.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + c.modelo).c_str());
    a.trata_argumento(c.opcao);
    a.inicia();
    std::string pedido;
    impressora.on_step([&](yvrig::Line& l, std::string_view do_host) {
      pedido += do_host;
      if (c.resposta >= 0 && pedido.find(b({0x10, 0x04, 0x01})) != std::string::npos) {
        l.send(std::string(1, static_cast<char>(c.resposta)));
        pedido.clear();
      }
    });
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.sensores(), c.sensores);
    if (c.resposta < 0) {
      EXPECT_GE((relogio.elapsed_us() - antes) / 1000, 5000);
    }
    impressora.on_step(nullptr);
    (void)impressora.receive();
  }
}

}  // namespace
