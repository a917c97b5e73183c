// Serial ports over the rig's pseudo-terminals: framing, both directions in
// every I/O mode, flow control, full rings, options, high descriptors.
#include "serport.h"

#include <gtest/gtest.h>
#include <sys/select.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rig.hpp"
#include "rtclock.h"

namespace {

void open_9600(int port) { nSERIALconf(port, 7, 1, 0, 8, 0); }

std::string take_all(int port) {
  std::string s;
  for (int b; (b = nSERIALleRX(port)) != -1;) s += static_cast<char>(b);
  return s;
}

void queue(int port, const std::string& s) {
  ASSERT_EQ(nSERIALblocoapl(port, reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size())), 0);
}

// What the library applied (a pseudo-terminal keeps no parity or size).
struct termios settings_of(const yvrig::Line& line) {
  struct termios t = {};
  line.host_settings(&t);
  return t;
}

}  // namespace

// conf (1, 7, 1, 0, 8, 0): /dev/ttyS0 at 9600 baud 8N1, RTS and DTR raised.
TEST(Serport, OpensWithTheFraming) {
  yvrig::Line line(1);
  open_9600(1);
  ASSERT_EQ(SERPORT_nao_pode(1), 0);
  EXPECT_EQ(line.opens(), 1);
  EXPECT_STREQ(SERPORT_tab_portas[1].dispositivo, "/dev/ttyS0");
  struct termios t = settings_of(line);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(line.rts());
  EXPECT_TRUE(line.dtr());
}

// Stop codes 0 and 4 change nothing; -1 keeps the stored values and opens a
// closed port with them; an open port keeps its settings; speed 13 is 230400;
// framing codes map to parity and two stop bits.
TEST(Serport, ConfValues) {
  yvrig::Line line(2);
  nSERIALconf(2, 13, 0, 0, 8, 0);
  nSERIALconf(2, 13, 4, 0, 8, 0);
  EXPECT_EQ(SERPORT_nao_pode(2), 1);
  EXPECT_EQ(SERPORT_tab_portas[2].velocidade, 7);
  nSERIALconf(2, 13, 3, 2, 7, 0);
  ASSERT_EQ(SERPORT_nao_pode(2), 0);
  struct termios t = settings_of(line);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B230400));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & PARODD);
  EXPECT_TRUE(t.c_iflag & INPCK);
  EXPECT_TRUE(t.c_iflag & ISTRIP);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  nSERIALconf(2, 5, -1, -1, -1, 0);  // stored, but the open port keeps 230400
  t = settings_of(line);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B230400));
  EXPECT_EQ(line.opens(), 1);
  nSERIALencerra(2);
  nSERIALconf(2, -1, -1, -1, -1, 0);
  ASSERT_EQ(SERPORT_nao_pode(2), 0);
  t = settings_of(line);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(line.opens(), 2);
}

// Bytes both ways through the library's own pass, in loop and in poll mode.
TEST(Serport, BytesBothWaysThroughTheScheduler) {
  yvrig::Line line(1);
  open_9600(1);
  for (int flags : {0, SERPORT_SEL_UM_SELECT}) {
    SCOPED_TRACE(flags);
    SERPORT_flags_select = flags;
    queue(1, "hello");
    SERPORT_escalador();
    EXPECT_EQ(nSERIALstatusTX(1), 0);
    EXPECT_EQ(line.receive(), "hello");
    line.send(std::string("w\0rld\xff", 6));
    SERPORT_escalador();
    EXPECT_EQ(take_all(1), std::string("w\0rld\xff", 6));
  }
  EXPECT_EQ(nSERIALleRX(1), -1);
}

// With bit 1 the library moves nothing itself; the application's select loop
// moves the bytes through monta_select / tratou_select.
TEST(Serport, ApplicationSelectMode) {
  yvrig::Line line(4);
  nSERIALconf(4, 7, 1, 0, 8, 0);
  EXPECT_EQ(SERPORT_tratou_argumento("SERPORT_FLAGS=2"), 1);
  EXPECT_EQ(SERPORT_flags_select, 2);
  ASSERT_EQ(nSERIALtransm(4, 'A'), 0);
  line.send("zy");
  SERPORT_escalador();
  EXPECT_EQ(line.receive(), "");
  EXPECT_EQ(nSERIALleRX(4), -1);

  for (int round = 0; round < 2; ++round) {
    if (round == 1) line.send("x");
    SERPORT_sel_ctrl sel;
    for (SERPORT_conj_select* s : {&sel.leitura, &sel.escrita, &sel.excecao}) {
      s->maior = -1;
      FD_ZERO(&s->conjunto);
    }
    SERPORT_monta_select(&sel);
    int fd = SERPORT_tab_portas[4].descritor;
    EXPECT_EQ(sel.leitura.maior, fd);
    EXPECT_TRUE(FD_ISSET(fd, &sel.leitura.conjunto));
    EXPECT_EQ(sel.escrita.maior, round == 0 ? fd : -1);
    struct timeval tv = {0, 0};
    sel.prontos = select(sel.leitura.maior > sel.escrita.maior ? sel.leitura.maior + 1 : sel.escrita.maior + 1,
                         &sel.leitura.conjunto, &sel.escrita.conjunto, nullptr, &tv);
    EXPECT_NE(SERPORT_tratou_select(&sel), 0);
  }
  EXPECT_EQ(line.receive(), "A");
  EXPECT_EQ(take_all(4), "zyx");
}

// Flow control on RTS: dropped when the 819th unread byte arrives, raised
// again when a read leaves 204.
TEST(Serport, FlowControlOnRts) {
  yvrig::Line line(1);
  SERPORT_controla_fluxo(1, SERPORT_FLUXO_RTS);
  open_9600(1);
  line.send(std::string(818, 'a'));
  SERPORT_escalador();
  EXPECT_TRUE(line.rts());
  line.clear_changes();
  line.send("b");
  SERPORT_escalador();
  EXPECT_FALSE(line.rts());
  for (int i = 0; i < 614; ++i) ASSERT_EQ(nSERIALleRX(1), 'a');
  EXPECT_FALSE(line.rts());
  EXPECT_EQ(nSERIALleRX(1), 'a');  // 204 left
  EXPECT_TRUE(line.rts());
  std::vector<yvrig::Line::Change> want = {{"RTS", false}, {"RTS", true}};
  EXPECT_EQ(line.changes(), want);
  EXPECT_TRUE(line.dtr());
}

// A full receive ring stops reading; the device's further bytes wait.
TEST(Serport, FullReceiveRingWaits) {
  yvrig::Line line(1);
  open_9600(1);
  line.send(std::string(1024, 'x') + "tail");
  SERPORT_escalador();
  EXPECT_EQ(take_all(1), std::string(1024, 'x') + "tail");
}

// While the device accepts nothing the 513th queued byte answers 1; the
// queued 512 go out once it accepts again.
TEST(Serport, TransmitRingFull) {
  yvrig::Line line(1);
  open_9600(1);
  line.stall(true);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(nSERIALtransm(1, 'a' + i % 26), 0) << i;
  EXPECT_EQ(nSERIALtransm(1, 'Z'), 1);
  EXPECT_EQ(nSERIALstatusTX(1), 512);
  const unsigned char more[] = "more";
  const unsigned char* p = more;
  int left = 4;
  EXPECT_EQ(nSERIALbloco(1, &p, &left), 1);
  EXPECT_EQ(left, 4);
  line.stall(false);
  SERPORT_escalador();
  std::string got = line.receive();
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got.substr(0, 3), "abc");
  EXPECT_EQ(nSERIALbloco(1, &p, &left), 0);
  EXPECT_EQ(left, 0);
  SERPORT_escalador();
  EXPECT_EQ(line.receive(), "more");
}

// Results on ports that are closed, out of range or forbidden.
TEST(Serport, ClosedAndForbiddenPorts) {
  yvrig::Line line2(2);
  EXPECT_EQ(nSERIALleRX(1), -1);
  EXPECT_EQ(nSERIALtransm(1, 'a'), 2);
  EXPECT_EQ(nSERIALtransm(7, 'a'), 2);
  EXPECT_EQ(nSERIALtransm(-3, 'a'), 2);
  EXPECT_EQ(nSERIALstatusTX(9), 0);
  EXPECT_EQ(SERPORT_nao_pode(0), 1);
  EXPECT_EQ(SERPORT_tratamento_especial(7, 1), 1);
  EXPECT_EQ(SERPORT_mudou_irq(7, 1), 0);
  nSERIALconf(7, 7, 1, 0, 8, 0);
  nSERIALconf(-1, 7, 1, 0, 8, 0);
  SERPORT_proibe_porta(2);
  nSERIALconf(2, 7, 1, 0, 8, 0);
  EXPECT_EQ(SERPORT_nao_pode(2), 1);
  EXPECT_EQ(line2.opens(), 0);
}

// An open port that gets forbidden is closed and stays closed.
TEST(Serport, ForbiddingClosesAndEndClosesAll) {
  yvrig::Line l1(1), l3(3);
  open_9600(1);
  open_9600(3);
  SERPORT_proibe_porta(3);
  EXPECT_EQ(SERPORT_nao_pode(3), 1);
  open_9600(3);
  EXPECT_EQ(l3.opens(), 1);
  SERPORT_encerra_serial();
  EXPECT_EQ(SERPORT_nao_pode(1), 1);
  EXPECT_EQ(nSERIALtransm(1, 'a'), 2);
}

// The start options, keys in any case.
// A value that is not a number of its field is refused, and nothing is
// recorded: the IRQ and address fields keep 8 and 16 bits, and a wider or
// wrapped value, or the leading digits of "12x", would be another one.
TEST(Serport, OptionValuesPastTheirFieldAreRefused) {
  struct Case {
    const char* opt;
    int taken;
  };
  const Case cases[] = {{"IRQ_COM2=255", 1},          {"IRQ_COM2=256", 0},    {"IRQ_COM2=4294967305", 0},
                        {"IRQ_COM2=9x", 0},           {"IRQ_COM2=", 0},       {"IRQ_COM2=-1", 0},
                        {"PORT_COM2=ffff", 1},        {"PORT_COM2=10000", 0}, {"PORT_COM2=1000000002f8", 0},
                        {"PORT_COM2=2fz", 0},         {"PORT_COM2=", 0},      {"SERPORT_FLAGS=2147483647", 1},
                        {"SERPORT_FLAGS=4294967298", 0}, {"SERPORT_FLAGS=2x", 0}, {"SERPORT_FLAGS=", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opt);
    SERPORT_tab_portas[2].irq = 7;
    SERPORT_tab_portas[2].endereco_io = 0x123;
    SERPORT_flags_select = 5;
    EXPECT_EQ(SERPORT_tratou_argumento(c.opt), c.taken);
    if (c.taken == 0) {
      EXPECT_EQ(SERPORT_tab_portas[2].irq, 7);
      EXPECT_EQ(SERPORT_tab_portas[2].endereco_io, 0x123);
      EXPECT_EQ(SERPORT_flags_select, 5);
    }
  }
  EXPECT_EQ(SERPORT_tab_portas[2].endereco_io, 0x123);
  SERPORT_tratou_argumento("PORT_COM2=ffff");
  EXPECT_EQ(SERPORT_tab_portas[2].endereco_io, 0xFFFF);
  EXPECT_EQ(SERPORT_mudou_irq(2, 256), 0);
  EXPECT_EQ(SERPORT_mudou_irq(2, -1), 0);
  EXPECT_EQ(SERPORT_tab_portas[2].irq, 7);
  SERPORT_muda_io(2, 0x10000);
  EXPECT_EQ(SERPORT_tab_portas[2].endereco_io, 0xFFFF);
  SERPORT_flags_select = 0;
}

TEST(Serport, Options) {
  yvrig::Line l3(3), l5(5);
  struct Case {
    const char* opt;
    int taken;
  };
  const Case cases[] = {{"proibe_com3", 1}, {"PROIBE_COM12", 0}, {"PROIBE_COM", 0}, {"Irq_Com4=9", 1},
                        {"IRQ_COM5=x", 0},  {"IRQ_COM5", 0},     {"PORT_COM5=2f0", 1}, {"OUTRA=1", 0},
                        {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opt);
    EXPECT_EQ(SERPORT_tratou_argumento(c.opt), c.taken);
  }
  EXPECT_EQ(SERPORT_tratou_argumento(nullptr), 0);
  EXPECT_EQ(SERPORT_tab_portas[3].proibida, 1);
  EXPECT_EQ(SERPORT_tab_portas[4].irq, 9);
  EXPECT_EQ(SERPORT_tab_portas[5].irq, 0);
  EXPECT_EQ(SERPORT_tab_portas[5].endereco_io, 0x2F0);
  open_9600(3);
  open_9600(5);
  EXPECT_EQ(l3.opens(), 0);
  EXPECT_EQ(l5.opens(), 1);
  SERPORT_muda_io(5, 0x100);  // ignored while open
  EXPECT_EQ(SERPORT_tab_portas[5].endereco_io, 0x2F0);
}

// The modem lines: CTS 1, DSR 256 as the device sets them; RTS/DTR follow the
// calls; reset reopens with DTR raised and RTS dropped.
TEST(Serport, ModemLines) {
  yvrig::Line line(6);
  open_9600(6);
  EXPECT_EQ(nSERIAL_CTSativo(6), 1);
  EXPECT_EQ(nSERIAL_DSRativo(6), 256);
  line.set_cts(false);
  line.set_dsr(false);
  EXPECT_EQ(nSERIAL_CTSativo(6), 0);
  EXPECT_EQ(nSERIAL_DSRativo(6), 0);
  nSERIALdesativaDTR(6);
  EXPECT_FALSE(line.dtr());
  n_ativaSERIAL(6);
  EXPECT_TRUE(line.dtr());
  nSERIALdesativaRTS(6);
  EXPECT_FALSE(line.rts());
  nSERIALativaRTS(6);
  EXPECT_TRUE(line.rts());
  nSERIALreset(6);
  EXPECT_EQ(line.opens(), 2);
  EXPECT_TRUE(line.dtr());
  EXPECT_FALSE(line.rts());
  EXPECT_EQ(nSERIALerro(6, 1), 0);
  EXPECT_EQ(nSERIAL_CTSativo(5), 0);
}

// Special handling without a device library: the default hooks take the
// bytes, the ring stays empty.
TEST(Serport, DefaultHooksDropSpecialBytes) {
  yvrig::Line line(1);
  open_9600(1);
  EXPECT_EQ(SERPORT_tratamento_especial(1, 3), 0);
  line.send("abc");
  SERPORT_escalador();
  EXPECT_EQ(nSERIALleRX(1), -1);
  EXPECT_EQ(line.receive(), "");
}

// A port whose descriptor is 1024 or above works in every mode; monta_select
// leaves it out of the application's fd_sets instead of writing past them.
TEST(Serport, DescriptorAboveFdSetSize) {
  yvrig::HighDescriptors high;
  if (!high.ok()) GTEST_SKIP() << "descriptor limit too low";
  yvrig::Line line(1);
  open_9600(1);
  ASSERT_GE(SERPORT_tab_portas[1].descritor, FD_SETSIZE);
  for (int flags : {0, SERPORT_SEL_UM_SELECT}) {
    SERPORT_flags_select = flags;
    queue(1, "up");
    line.send("down");
    SERPORT_escalador();
    EXPECT_EQ(line.receive(), "up");
    EXPECT_EQ(take_all(1), "down");
  }
  SERPORT_flags_select = SERPORT_SEL_APLICACAO;
  queue(1, "x");
  SERPORT_sel_ctrl sel;
  for (SERPORT_conj_select* s : {&sel.leitura, &sel.escrita, &sel.excecao}) {
    s->maior = -1;
    FD_ZERO(&s->conjunto);
  }
  SERPORT_monta_select(&sel);
  EXPECT_EQ(sel.leitura.maior, -1);
  EXPECT_EQ(sel.escrita.maior, -1);
  sel.prontos = 1;
  EXPECT_EQ(SERPORT_tratou_select(&sel), 0);
}

// A driver-style wait on the clock library: poll the port until an answer or
// a 10-minute deadline, calling the scheduler step each turn. The device
// answers 3 virtual minutes after the question, and only while the host holds
// DTR; the whole wait runs at once on the rig's clock.
TEST(Serport, DeviceAnswersDuringAVirtualWait) {
  yvrig::Line line(1);
  open_9600(1);
  yvrig::Clock clock;
  clock.auto_step_us(10000);  // every clock reading moves 10 ms
  int64_t asked = -1;
  line.on_step([&](yvrig::Line& l, std::string_view in) {
    if (in == "ENQ") asked = clock.elapsed_us();
    if (asked >= 0 && l.dtr() && clock.elapsed_us() - asked >= 180000000) {
      l.send("ACK");
      asked = -1;
    }
  });
  queue(1, "ENQ");
  RTCLOCK_momento start = RTCLOCK_tempo_sistema(nullptr);
  std::string got;
  while (got.size() < 3 && RTCLOCK_tempo_sistema(nullptr) < start + 600) {
    SERPORT_escalador();
    yvrig::step();
    got += take_all(1);
  }
  EXPECT_EQ(got, "ACK");
  RTCLOCK_momento waited = RTCLOCK_tempo_sistema(nullptr) - start;
  EXPECT_GE(waited, 180);
  EXPECT_LE(waited, 181);
}
