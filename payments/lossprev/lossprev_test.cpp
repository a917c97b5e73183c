// Loss-prevention forwarder with its back-ends against loopback receivers and the stand-in plug-in.
#include "ypperdas.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lossprev_teste.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

using lossprev_teste::j;
using lossprev_teste::liga;
using lossprev_teste::porta_de;
using lossprev_teste::ReceptorUdp;

// A TCP receiver on 127.0.0.1 that keeps what each connection sent.
class ReceptorTcp {
 public:
  // The thread starts in the body, once every member is initialised: serve() uses the flags, the
  // mutex and dados_ from its first turn.
  ReceptorTcp() : fd_(liga(SOCK_STREAM)) {
    ::listen(fd_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: serve() sees fim_ within one poll timeout (10 ms), closes its own
  // connection and returns. The listening socket is closed only after the join, so the thread
  // never polls a closed descriptor.
  ~ReceptorTcp() {
    fim_ = true;
    thread_.join();
    ::close(fd_);
  }
  int porta() const { return porta_de(fd_); }
  // A copy taken under the lock, since serve() may add to dados_ while the caller looks at the
  // result.
  std::vector<std::string> conexoes() {
    std::lock_guard<std::mutex> l(m_);
    return dados_;
  }
  // Waits until the connections together hold n bytes.
  std::vector<std::string> espera(std::size_t n) {
    // At least 2 seconds of waiting, then it gives up without an error and returns what there is:
    // the caller's comparison is what fails. n counts the bytes since the receiver began, not
    // those of the last line.
    for (int i = 0; i < 2000; ++i) {
      std::size_t total = 0;
      for (const auto& c : conexoes()) total += c.size();
      if (total >= n) break;
      ::usleep(1000);
    }
    return conexoes();
  }
  // Ends the current connection, with a reset when asked (the close goes
  // first either way); fechadas() counts the connections it ended.
  void fecha_atual(bool reset = false) {
    // Stored before fechar_, which serve() tests first: the other way round it could end the
    // connection in the manner of the previous request.
    reset_ = reset;
    fechar_ = true;
  }
  int fechadas() const { return fechadas_.load(); }
  // Waits until it has ended n connections.
  bool espera_fechadas(int n) {
    // Up to 20000 sleeps of 1 ms, so 20 seconds or more before it answers false.
    for (int i = 0; i < 20000 && fechadas_.load() < n; ++i) ::usleep(1000);
    return fechadas_.load() >= n;
  }
  // Each connection is greeted with bytes the client never asked for.
  void responde_lixo() { lixo_ = true; }

 private:
  // Runs in thread_ and serves one connection at a time, c, which is -1 when there is none. Each
  // turn handles a requested close, then a new connection, then data.
  void serve() {
    int c = -1;
    while (!fim_) {
      // With no connection the request stays pending and ends the next one accepted. Bytes not yet
      // read are lost with the close, so the tests call espera() before fecha_atual().
      if (fechar_ && c >= 0) {
        if (reset_) {
          // Linger on with a time of 0 makes close() send a reset instead of the ordinary end of
          // the connection.
          const linger l{1, 0};
          ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(c);
        c = -1;
        fechar_ = false;
        // Counted after the close, so a caller that sees the new count knows the socket is already
        // closed on this side.
        ++fechadas_;
      }
      // The second entry is passed to poll() only while there is a connection. The 10 ms timeout
      // is what lets the loop look at fim_ and fechar_ when nothing arrives.
      pollfd p[2] = {{fd_, POLLIN, 0}, {c, POLLIN, 0}};
      if (::poll(p, c >= 0 ? 2 : 1, 10) <= 0) continue;
      if ((p[0].revents & POLLIN) != 0) {
        // A new connection replaces the current one, and this close is not counted in fechadas_.
        if (c >= 0) ::close(c);
        c = ::accept(fd_, nullptr, nullptr);
        // The length is written out because the text begins with a zero byte: 2 bytes, "lixo" and
        // the line end make 8. MSG_NOSIGNAL keeps a client that has already gone from killing the
        // test with SIGPIPE.
        if (lixo_ && c >= 0) ::send(c, "\x00\xFFlixo\r\n", 8, MSG_NOSIGNAL);
        std::lock_guard<std::mutex> l(m_);
        // An entry is added at the accept, even if nothing is ever sent on it, so the size of
        // conexoes() counts connections. It also guarantees that dados_.back() exists when data
        // comes.
        dados_.emplace_back();
        // Back to poll(): p[1] still describes the connection that was just replaced.
        continue;
      }
      char buf[512];
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // 0 is the client's own close and a negative value an error. Neither counts in fechadas_,
      // which holds only the ends asked for by fecha_atual().
      if (n <= 0) {
        ::close(c);
        c = -1;
        continue;
      }
      std::lock_guard<std::mutex> l(m_);
      // Only the newest connection is read, so the last entry is its own. A message split over
      // several reads is joined here.
      dados_.back().append(buf, static_cast<std::size_t>(n));
    }
    if (c >= 0) ::close(c);
  }

  int fd_;
  // The flags are atomic because the test's thread sets them while serve() reads them.
  std::atomic<bool> fim_{false};
  std::atomic<bool> fechar_{false};
  std::atomic<bool> reset_{false};
  std::atomic<bool> lixo_{false};
  std::atomic<int> fechadas_{0};
  std::mutex m_;
  std::vector<std::string> dados_;
  std::thread thread_;
};

// The header most tests send. Its values can be followed into the results: NumPDV 7 is "000007" in
// a datagram and the last argument of GATECASH_InicializaEx, and NumOperacao 345 is the receipt
// number.
const char* const kCabecalho = R"({"NumPDV":7,"Operador":12,"NomeOperador":"ANA","NumOperacao":"345"})";

// The forwarder keeps its state in the library, not in the fixture, so TearDown() ends it even
// after a failed ASSERT. The receivers held as members are destroyed after that and are still
// there when the back-ends finish.
class Perdas : public ::testing::Test {
 protected:
  void SetUp() override { yvtest::log_base_here(); }
  void TearDown() override { YPPERDAS_termina(); }
  // Both log bits are on (3), as several tests read the log. linhas has to end with a line break,
  // or OPCOES_LOG would join its last line.
  void tipos(const std::string& linhas) { yvtest::write_file("YPPERD00.CFG", linhas + "OPCOES_LOG=3\n"); }
  void udp_em(int porta) {
    yvtest::write_file("YPPERD01.CFG", "endereco=127.0.0.1\nporta=" + std::to_string(porta) + "\n");
  }
  // The UDP back-end alone, sending to udp.
  void so_udp() {
    udp_em(udp.porta());
    tipos("TIPO01=1\n");
    ASSERT_EQ(YPPERDAS_inicia(), 0);
  }
  // j() builds new trees for each call because the forwarder frees both, whatever it answers; they
  // can't be kept and sent again.
  int acao(int a, const char* argumento, const char* cabecalho = kCabecalho, int valor = 0) {
    return YPPERDAS_trata_e_envia_acao(j(cabecalho), a, valor, j(argumento));
  }

  ReceptorUdp udp;
};

// --- The forwarder ---

TEST_F(Perdas, SameBackEndListedTwiceRunsTwice) {
  ReceptorUdp rx;
  udp_em(rx.porta());
  tipos("TIPO01=1\nTIPO02=1\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  // One datagram for each time the type is listed; the third, short wait shows there is no other.
  EXPECT_EQ(rx.recebe().size(), 140u);
  EXPECT_EQ(rx.recebe().size(), 140u);
  EXPECT_EQ(rx.recebe(100), "");
}

TEST_F(Perdas, BadTypesListNothing) {
  ReceptorUdp rx;
  udp_em(rx.porta());
  // One past the last type, text before the digit, nothing, and one below the first type. With no
  // back-end listed YPPERDAS_inicia answers an error, yet an action still answers 0, as nothing
  // failed.
  for (const char* tipo : {"4", "x1", "", "0"}) {
    SCOPED_TRACE(tipo);
    tipos(std::string("TIPO01=") + tipo + "\n");
    EXPECT_EQ(YPPERDAS_inicia(), YPPERDAS_NAO_ENVIADA);
    EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
    EXPECT_EQ(rx.recebe(50), "");
  }
}

TEST_F(Perdas, FirstFailureWinsAndEveryBackEndRuns) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  plugin.define("GATECASH_FechaPdv", "12");
  yvtest::write_file("YPPERD02.CFG", "endereco=10.0.0.1\n");
  ReceptorUdp rx;
  udp_em(rx.porta());
  // The failing back-end comes first on purpose: if the last result won, the UDP back-end's 0
  // would hide the 12.
  tipos("TIPO01=2\nTIPO02=1\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 12);
  EXPECT_EQ(rx.recebe().size(), 140u);
}

TEST_F(Perdas, NullObjectAnswers9AndTheOtherIsFreed) {
  so_udp();
  // Under the leak checker a tree left unfreed fails the test.
  EXPECT_EQ(YPPERDAS_trata_e_envia_acao(nullptr, 2, 0, j(R"({"a":[1,2,{"b":"c"}]})")), YPPERDAS_SEM_JSON);
  EXPECT_EQ(YPPERDAS_trata_e_envia_acao(j(kCabecalho), 2, 0, nullptr), YPPERDAS_SEM_JSON);
  EXPECT_EQ(YPPERDAS_trata_e_envia_acao(nullptr, 2, 0, nullptr), YPPERDAS_SEM_JSON);
  EXPECT_EQ(udp.recebe(50), "");
  // The action is logged by its name even though it was refused for a null object.
  const std::string log = yvtest::read_folder("base/LGPERDAS");
  EXPECT_NE(log.find("trata_e_envia_acao(\"YPPERDAS_ACAO_FECHA_CAIXA\")"), std::string::npos) << log;
}

// --- UDP datagrams ---

TEST_F(Perdas, UdpTillCloseExample) {
  so_udp();
  ASSERT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  // The fields in order are 6, 6, 13, 25, 8, 2, 10, 10, 13 and 47 characters wide, 140 in all.
  // Numbers are filled with zeros on the left and text with blanks on the right. The offsets used
  // in UdpFields come from these widths: the quantity starts at 6+6+13+25 = 50.
  const std::string esperado = "000007" "001002" "0000000000012" "ANA" + std::string(22, ' ') + "00000000" "  " +
                               "0000000000" "0000000000" "0000000000345" + std::string(3 + 44, ' ');
  EXPECT_EQ(udp.recebe(), esperado);
}

TEST_F(Perdas, UdpFields) {
  so_udp();
  struct Caso {
    int acao;
    const char* cabecalho;
    const char* argumento;
    // Only this slice of the datagram is compared.
    std::size_t offset, largura;
    std::string campo;
  };
  // What the rows fix: the decimal point is dropped without scaling ("12345.78" gives 01234578),
  // and an amount loses its sign (-350 gives 0000000350). ClassePagto 0 and 13 both become 99, 13
  // with its Descricao, while 11 becomes 6 and leaves the description blank.
  const Caso casos[] = {
      {17, kCabecalho, R"({"Quantidade":"1.500","ModoCodigo":3})", 50, 8, "00001500"},
      {17, kCabecalho, R"({"ModoCodigo":3})", 93, 47, "099SELECAO EM LISTA" + std::string(28, ' ')},
      {18, kCabecalho, R"({})", 93, 3, "003"},
      {10, kCabecalho, R"({"ValorTotal":"-350"})", 70, 10, "0000000350"},
      {10, kCabecalho, R"({"ValorTotal":-350})", 70, 10, "0000000350"},
      {21, kCabecalho, R"({"ClassePagto":13,"Descricao":"VALE"})", 12, 38, "0000000000099VALE" + std::string(21, ' ')},
      {21, kCabecalho, R"({"ClassePagto":0})", 12, 13, "0000000000099"},
      {21, kCabecalho, R"({"ClassePagto":11,"Descricao":"X"})", 12, 38, "0000000000006" + std::string(25, ' ')},
      {2, R"({"NumPDV":999999})", "{}", 0, 6, "999999"},
      {17, kCabecalho, R"({"Codigo":"7891234567895"})", 12, 13, "7891234567895"},
      {17, kCabecalho, R"({"Quantidade":"12345.78"})", 50, 8, "01234578"},
      {2, kCabecalho, R"({"ValorTotal":"9999999999"})", 70, 10, "9999999999"},
      {2, R"({"Operador":"9999999999999"})", "{}", 12, 13, "9999999999999"},
      {5, kCabecalho, "{}", 12, 13, "0000000000042"},
      {22, kCabecalho, R"({"ValorTotal":"150"})", 12, 68,
       "0000000000099TROCO TOTAL" + std::string(14, ' ') + "00000000  00000000000000000150"},
      {3, kCabecalho, R"({"Complemento":"abc"})", 93, 47, "   abc" + std::string(41, ' ')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.acao) + " " + c.argumento);
    // The value 42 shows up only in the row of action 5, which puts it in the 13-digit field at
    // offset 12.
    ASSERT_EQ(YPPERDAS_trata_e_envia_acao(j(c.cabecalho), c.acao, 42, j(c.argumento)), 0);
    const std::string d = udp.recebe();
    // Must stop here on a short datagram: substr() throws when the offset is past the end.
    ASSERT_EQ(d.size(), 140u);
    EXPECT_EQ(d.substr(c.offset, c.largura), c.campo);
  }
}

// A number or code longer than its field, or a member read as a number that
// holds none, sends nothing: its last characters (or the digits atoi would
// take) are another number. The others still go.
TEST_F(Perdas, UdpFieldPastItsWidthSendsNothing) {
  so_udp();
  struct Caso {
    int acao;
    const char* cabecalho;
    const char* argumento;
  };
  // Most rows are one character too long for their field: 1234567 for 6 digits, "123456.789" for 8
  // once the point is gone. 4294967297 is 2^32 + 1, which would become a believable 1 if cut to 32
  // bits.
  const Caso casos[] = {
      {2, R"({"NumPDV":1234567})", "{}"},
      {2, R"({"NumPDV":4294967297})", "{}"},
      {2, R"({"NumPDV":"12x"})", "{}"},
      {17, kCabecalho, R"({"Codigo":"78912345678951"})"},
      {17, kCabecalho, R"({"Quantidade":"123456.789"})"},
      {17, kCabecalho, R"({"ModoCodigo":"3a"})"},
      {2, kCabecalho, R"({"ValorTotal":"12345678901"})"},
      {9, R"({"NumOperacao":"12345678901234"})", "{}"},
      {2, R"({"Operador":"10000000000000"})", "{}"},
      {2, R"({"Operador":"99999999999999999999"})", "{}"},
      {21, kCabecalho, R"({"ClassePagto":4294967297})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.cabecalho) + " " + c.argumento);
    EXPECT_EQ(YPPERDAS_trata_e_envia_acao(j(c.cabecalho), c.acao, 0, j(c.argumento)), YPPERDAS_CAMPO_INVALIDO);
    EXPECT_EQ(udp.recebe(20), "");
  }
  // A refused action leaves the back-end working: the next good one is sent in full.
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  EXPECT_EQ(udp.recebe().size(), 140u);
}

// Settings that are no number of their field: a type past int that atoi
// wrapped to 1, a port past 16 bits that went to another port.
TEST_F(Perdas, SettingsPastTheirFieldAreRefused) {
  // A port past 16 bits went to the port cut from it; log bits that atoi
  // read as 1 logged: neither is a number of its field.
  yvtest::write_file("YPPERD01.CFG", "endereco=127.0.0.1\nporta=" + std::to_string(65536 + udp.porta()) + "\n");
  yvtest::write_file("YPPERD00.CFG", "TIPO01=1\nOPCOES_LOG=4294967297\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), YPPERDAS_CONFIGURACAO);
  // 65536 plus the port, cut to 16 bits, is this receiver's own port, so a wrongly accepted
  // setting would be seen here.
  EXPECT_EQ(udp.recebe(50), "");
  EXPECT_EQ(yvtest::read_folder("base/LGPERDAS"), "");
  // A type past int that atoi wrapped to 1.
  tipos("TIPO01=4294967297\n");
  EXPECT_EQ(YPPERDAS_inicia(), YPPERDAS_NAO_ENVIADA);
  tipos("TIPO01=1\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  // The destination is corrected after YPPERDAS_inicia and the next action uses it: a refused
  // destination is read again when an action needs it.
  udp_em(udp.porta());
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  EXPECT_EQ(udp.recebe().size(), 140u);
}

TEST_F(Perdas, UdpActionsNotSent) {
  so_udp();
  struct Caso {
    int acao;
    const char* argumento;
    int resultado;
  };
  // The two refusals differ: 21 without a ClassePagto answers 6, but with 14, one past the highest
  // class UdpFields sends, it answers 7. Numbers outside the actions, 24 and -1, answer 7 as well.
  const Caso casos[] = {{0, "{}", 6},  {15, "{}", 6}, {20, "{}", 6},  {21, "{}", 6},
                        {21, R"({"ClassePagto":14})", 7}, {24, "{}", 7}, {-1, "{}", 7}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.acao);
    EXPECT_EQ(acao(c.acao, c.argumento), c.resultado);
  }
  EXPECT_EQ(udp.recebe(50), "");
  // An action without a name is logged by its number.
  const std::string log = yvtest::read_folder("base/LGPERDAS");
  EXPECT_NE(log.find("trata_e_envia_acao(24)"), std::string::npos) << log;
  EXPECT_NE(log.find("trata_e_envia_acao(\"YPPERDAS_ACAO_IDENT_AUTORIZ\")"), std::string::npos);
}

TEST_F(Perdas, UdpAddressMustBeDottedIpv4) {
  tipos("TIPO01=1\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  struct Caso {
    std::string cfg;
    int resultado;
  };
  const Caso casos[] = {{"endereco=localhost\n", 5}, {"endereco=10.0.0\n", 5}, {"porta=80\n", 5},
                        {"endereco=127.0.0.1\nporta=8x\n", 5}, {"endereco=" + std::string(40, '1') + "\n", 5}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cfg);
    // Rewritten without another YPPERDAS_inicia: each action reads the file anew as long as no
    // destination has been accepted.
    yvtest::write_file("YPPERD01.CFG", c.cfg);
    EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), c.resultado);
  }
}

// --- The plug-in ---

TEST_F(Perdas, PluginCalls) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  yvtest::write_file("YPPERD02.CFG", "endereco=10.0.0.1\n");
  tipos("TIPO01=2\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  struct Caso {
    int acao;
    const char* cabecalho;
    const char* argumento;
    std::string chamada;
  };
  // Positions go from 0-based to 1-based (PosItem 4 cancels item 5) and amounts from cents to
  // units ("450" is 4.5), but quantities go unscaled. Actions 13 and 22 make the same call with
  // opposite signs, and action 7 passes only the first 4 characters of its Complemento. Numbers
  // given as text or as JSON numbers give the same call.
  const Caso casos[] = {
      {17, kCabecalho,
       R"({"PosItem":0,"Codigo":"789","Descricao":"LEITE","Quantidade":"2","ValorUnitario":"450"})",
       R"(GATECASH_VendeItem(1,"789","LEITE",2,4.5,345))"},
      {17, R"({"NumPDV":7,"NumOperacao":12})",
       R"({"PosItem":0,"Codigo":789,"Descricao":"LEITE","Quantidade":2,"ValorUnitario":450})",
       R"(GATECASH_VendeItem(1,"789","LEITE",2,4.5,12))"},
      {13, kCabecalho, R"({"ValorTotal":"150"})", "GATECASH_DiferencaCupom(-1.5)"},
      {22, kCabecalho, R"({"ValorTotal":"150"})", "GATECASH_DiferencaCupom(1.5)"},
      {7, kCabecalho, R"({"Complemento":"ABCDEF"})", R"(GATECASH_Operacao("ABCD","",0))"},
      {1, R"({"NumPDV":7,"NomeOperador":"ANA"})", "{}", R"(GATECASH_AbrePdv("-ANA"))"},
      {1, kCabecalho, "{}", R"(GATECASH_AbrePdv("12-ANA"))"},
      {16, kCabecalho, R"({"PosItem":4})", "GATECASH_CancelaItem(5)"},
      {19, kCabecalho, R"({"PosItem":1,"ValorDesconto":"25"})", "GATECASH_DiferencaItem(2,-0.25)"},
      {4, kCabecalho, R"({"ValorTotal":"1000"})", R"(GATECASH_Sangria("",10))"},
      {11, kCabecalho, "{}", "GATECASH_CancelaCupomEx(345)"},
      {23, kCabecalho, "{}", "GATECASH_Gaveta(1)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.chamada);
    plugin.limpa();
    EXPECT_EQ(YPPERDAS_trata_e_envia_acao(j(c.cabecalho), c.acao, 0, j(c.argumento)), 0);
    const auto chamadas = plugin.chamadas();
    ASSERT_FALSE(chamadas.empty());
    // The last call, not the only one: the first action also starts the plug-in, so
    // GATECASH_InicializaEx comes before its call.
    EXPECT_EQ(chamadas.back(), c.chamada);
  }
  plugin.limpa();
  // An action with nothing to tell the plug-in answers 0, while one it does not support answers 6;
  // neither makes a call.
  EXPECT_EQ(acao(YPPERDAS_ACAO_TIPO_CAIXA, "{}"), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_DEPTO_ITEM, "{}"), 6);
  EXPECT_TRUE(plugin.chamadas().empty());
  EXPECT_EQ(YPPERDAS_termina(), 0);
  EXPECT_EQ(plugin.texto(), "GATECASH_Finaliza()\n");
}

// The mapped calls take numbers read whole: a receipt number atoi would
// read as another (12x as 12, 4294967296 as 0), an amount that is no
// number, a code longer than its 12 characters, a position past int: no
// call, and the action answers 2. At the limits the call goes.
TEST_F(Perdas, PluginCallsTakeNoNumberCutOrWrapped) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  yvtest::write_file("YPPERD02.CFG", "endereco=10.0.0.1\n");
  tipos("TIPO01=2\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  // Uses up the plug-in's start, so that below a refused row records no call at all and an
  // accepted one exactly one.
  ASSERT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  struct Caso {
    int acao;
    const char* cabecalho;
    const char* argumento;
    const char* chamada;  // null: refused
  };
  // Some rows sit at a limit: PosItem 2147483646 becomes 2147483647, the largest int, and one more
  // has no next position. The 13-character code refused here is one the UDP datagram accepts, as
  // its field is 13 wide. "1e999" is past the range of a double.
  const Caso casos[] = {
      {8, R"({"NumOperacao":"12x"})", "{}", nullptr},
      {8, R"({"NumOperacao":"4294967296"})", "{}", nullptr},
      {8, R"({"NumOperacao":"2147483647"})", "{}", "GATECASH_AbreCupom(2147483647)"},
      {11, R"({"NumOperacao":"-5"})", "{}", "GATECASH_CancelaCupomEx(-5)"},
      {4, kCabecalho, R"({"ValorTotal":"abc"})", nullptr},
      {4, kCabecalho, R"({"ValorTotal":"10x"})", nullptr},
      {21, kCabecalho, R"({"ValorTotal":"1e999"})", nullptr},
      {17, kCabecalho, R"({"Codigo":"7891234567895"})", nullptr},
      {17, kCabecalho, R"({"Quantidade":"2,5"})", nullptr},
      {17, kCabecalho, R"({"Codigo":"789123456789","Quantidade":"2","ValorUnitario":"450"})",
       R"(GATECASH_VendeItem(1,"789123456789","",2,4.5,345))"},
      {16, kCabecalho, R"({"PosItem":2147483647})", nullptr},
      {16, kCabecalho, R"({"PosItem":2147483646})", "GATECASH_CancelaItem(2147483647)"},
      {1, R"({"Operador":"abc"})", "{}", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.cabecalho) + " " + c.argumento);
    plugin.limpa();
    EXPECT_EQ(YPPERDAS_trata_e_envia_acao(j(c.cabecalho), c.acao, 0, j(c.argumento)),
              c.chamada != nullptr ? 0 : YPPERDAS_CAMPO_INVALIDO);
    const auto chamadas = plugin.chamadas();
    if (c.chamada == nullptr) {
      EXPECT_TRUE(chamadas.empty());
    } else {
      ASSERT_EQ(chamadas.size(), 1u);
      EXPECT_EQ(chamadas.back(), c.chamada);
    }
  }
}

TEST_F(Perdas, PluginInitialisedOnceFromItsSettings) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  tipos("TIPO01=2\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), YPPERDAS_SEM_JSON);  // no YPPERD02.CFG
  // The settings file is still absent, yet the answer differs: a header without NumPDV is refused
  // before the file is looked at.
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}", R"({"Operador":1})"), YPPERDAS_CONFIGURACAO);
  yvtest::write_file("YPPERD02.CFG", "endereco=10.0.0.1\n");
  // The answers are used in turn: the first start fails with 3 and the second succeeds with 0.
  plugin.define("GATECASH_InicializaEx", "3|0");
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), YPPERDAS_NAO_CONECTOU);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  // Two starts and two actions: the failed start is tried again by the next action, and after the
  // good one the third action starts nothing. The action whose start failed never reached
  // GATECASH_FechaPdv.
  EXPECT_EQ(plugin.texto(),
            "GATECASH_InicializaEx(\".\",\"10.0.0.1\",7)\n"
            "GATECASH_InicializaEx(\".\",\"10.0.0.1\",7)\n"
            "GATECASH_FechaPdv()\nGATECASH_FechaPdv()\n");
}

// The plug-in starts at the first action, not in YPPERDAS_inicia, so ending before that has
// nothing to finish.
TEST_F(Perdas, FinishOfAnUnboundPluginCallsNothing) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  tipos("TIPO01=2\n");
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(YPPERDAS_termina(), 0);
  // Initialisation failed: still nothing to finish.
  ASSERT_EQ(YPPERDAS_inicia(), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), YPPERDAS_SEM_JSON);
  EXPECT_EQ(YPPERDAS_termina(), 0);
  EXPECT_EQ(plugin.texto(), "");
}

// --- TCP text lines ---

class PerdasTcp : public Perdas {
 protected:
  // Leaves the TCP back-end without an address: each test hands one over with
  // YPPERDAS_salva_configuracao before its first action.
  void SetUp() override {
    Perdas::SetUp();
    tipos("TIPO01=3\n");
    ASSERT_EQ(YPPERDAS_inicia(), 0);
  }
  std::string configuracao(const std::string& d = "|") {
    // The client binds this local port for its TCP connection.
    return d + "127.0.0.1" + d + std::to_string(rx.porta()) + d + "127.0.0.1" + d + std::to_string(yvtest::port());
  }
  ReceptorTcp rx;
};

TEST_F(PerdasTcp, MessagesShareOneConnection) {
  ASSERT_EQ(YPPERDAS_salva_configuracao(configuracao().c_str()), 1);
  EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_CANC_ITEM, R"({"PosItem":4})"), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_TIPO_CAIXA, "{}"), 0);
  EXPECT_EQ(acao(YPPERDAS_ACAO_DEPTO_ITEM, "{}"), 6);
  // The delimiter also ends each message. TIPO_CAIXA and DEPTO_ITEM add nothing, though the first
  // answers 0 and the second 6.
  const std::string esperado = "FechaPdv|CancelaItem: 00005|";
  const auto c = rx.espera(esperado.size());
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], esperado);
}

TEST_F(PerdasTcp, OtherDelimiterAndItemLine) {
  ASSERT_EQ(YPPERDAS_salva_configuracao(configuracao(";").c_str()), 1);
  EXPECT_EQ(acao(YPPERDAS_ACAO_INCLUSAO_ITEM,
                 R"({"PosItem":0,"Codigo":"789","Descricao":"LEITE","Quantidade":"2","ValorUnitario":"450"})"),
            0);
  // The quantity has three decimals and the price two, from 450 cents. Unlike in CancelaItem, the
  // position is not filled with zeros.
  const std::string esperado = "Item: 1 - 789 - LEITE qtd:2.000 valor:4.50;";
  EXPECT_EQ(rx.espera(esperado.size()).at(0), esperado);
}

TEST_F(PerdasTcp, MissingSettingsAnswerWithoutConnecting) {
  struct Caso {
    std::string texto;
    int resultado;
  };
  // 14 stands for a remote address that is absent or not numeric, 15 for a port that is 0 or
  // absent, on either side. The address is checked first: "|" lacks everything and answers 14.
  const Caso casos[] = {{"|", 14}, {"", 14}, {"|127.0.0.1|0|127.0.0.1|1", 15}, {"|127.0.0.1|1|127.0.0.1", 15},
                        {"||1|127.0.0.1|1", 14}, {"|nome|1|127.0.0.1|1", 14}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    YPPERDAS_salva_configuracao(c.texto.c_str());
    EXPECT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), c.resultado);
  }
  EXPECT_TRUE(rx.conexoes().empty());
}

// A receiver that ended the connection between two lines, by a close or a
// reset: the next line goes on a new connection and arrives. Before, it went
// into the ended one, was answered 0 and was lost.
TEST_F(PerdasTcp, ReconnectsAfterTheReceiverEndedTheLink) {
  ASSERT_EQ(YPPERDAS_salva_configuracao(configuracao().c_str()), 1);
  ASSERT_EQ(acao(YPPERDAS_ACAO_FECHA_CAIXA, "{}"), 0);
  std::string esperado = "FechaPdv|";
  ASSERT_EQ(rx.espera(esperado.size()).at(0), esperado);
  int fechadas = 0;
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    rx.fecha_atual(reset);
    // Without this wait the next line could still go out on the live connection and be lost when
    // it ends.
    ASSERT_TRUE(rx.espera_fechadas(++fechadas));
    EXPECT_EQ(acao(YPPERDAS_ACAO_CANC_CUPOM, "{}"), 0);
    esperado += "CancelaCupom|";
    const auto c = rx.espera(esperado.size());
    // One connection more than the number ended: 2 after the close, 3 after the reset.
    ASSERT_EQ(c.size(), static_cast<std::size_t>(fechadas + 1));
    EXPECT_EQ(c.back(), "CancelaCupom|");
  }
}

// A long run of lines to a receiver that greets each connection with bytes
// nobody asked for and ends it, by a close or a reset, every few lines once
// it has read them: every line is answered 0 and every one arrives, in
// order, one connection per stretch.
TEST_F(PerdasTcp, EveryLineAnsweredZeroArrives) {
  // Set before the first action so that the first connection is greeted too. The unread greeting
  // lies ahead of the end of the link, so a client that finds something to read can't conclude
  // from it alone that the link is alive or ended.
  rx.responde_lixo();
  ASSERT_EQ(YPPERDAS_salva_configuracao(configuracao().c_str()), 1);
  constexpr int kLinhas = 120;
  constexpr int kPorConexao = 3;
  std::string esperado;
  int fechadas = 0;
  for (int i = 0; i < kLinhas; ++i) {
    SCOPED_TRACE(i);
    const std::string arg = R"({"PosItem":)" + std::to_string(i) + "}";
    ASSERT_EQ(acao(YPPERDAS_ACAO_CANC_ITEM, arg.c_str()), 0);
    char linha[32];
    // The line shows the position plus one: i = 0 gives "CancelaItem: 00001|", 19 characters, well
    // inside the buffer.
    std::snprintf(linha, sizeof linha, "CancelaItem: %05d|", i + 1);
    esperado += linha;
    // True at i = 2, 5, 8 and so on. The lines are checked before the link is ended, as the
    // receiver drops what it has not read.
    if (i % kPorConexao == kPorConexao - 1) {
      std::string tudo;
      for (const auto& c : rx.espera(esperado.size())) tudo += c;
      ASSERT_EQ(tudo, esperado);
      // Even counts end with a close and odd ones with a reset, read before the next line raises
      // the count.
      rx.fecha_atual(fechadas % 2 == 1);
      ASSERT_TRUE(rx.espera_fechadas(++fechadas));
    }
  }
  const auto conexoes = rx.conexoes();
  // 120 / 3 = 40. The last stretch is full and ended too, with nothing sent after it; a number of
  // lines that 3 does not divide would need one connection more.
  EXPECT_EQ(conexoes.size(), static_cast<std::size_t>(kLinhas / kPorConexao));
  std::string tudo;
  for (const auto& c : conexoes) tudo += c;
  EXPECT_EQ(tudo, esperado);
}

// An address past 29 characters is none: its first 29 would be another.
TEST_F(PerdasTcp, LongAddressIsNone) {
  // One character past the limit.
  const std::string longo(30, '1');
  YPPERDAS_salva_configuracao(("|" + longo + "|1234|127.0.0.1|99").c_str());
  const std::string log = yvtest::read_folder("base/LGPERDAS");
  // The remote address is empty in the log while the other three fields are kept: one bad field
  // does not discard the whole text.
  EXPECT_NE(log.find("Intelbras: [|] remoto :1234; local 127.0.0.1:99"), std::string::npos) << log;
}

}  // namespace
