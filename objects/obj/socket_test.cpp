// YSocket against loopback peers: lines, blocks, deadlines, sends, connecting, listening and accepting.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <thread>

#include "obj_stream.h"
#include "obj_teste.hpp"
#include "obj_threads.h"

using objteste::captura;

namespace {

// A plain listening socket of the test on a free loopback port.
struct Servidor {
  int fd = -1;
  int porta = 0;
  // Binds to port 0 and reads the chosen port back with getsockname. Once it listens, the kernel
  // completes connections by itself, so a client can connect before the test calls accept.
  Servidor() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 5);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    porta = ntohs(a.sin_port);
  }
  ~Servidor() { ::close(fd); }
  std::string endereco() const { return "127.0.0.1:" + std::to_string(porta); }
};

// Returns a plain descriptor that the test must close itself. The peer need not have accepted yet.
int conecta_cru(int porta) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

void envia_cru(int fd, const std::string& texto) {
  // MSG_NOSIGNAL turns a send to a closed peer into a failed check instead of a SIGPIPE that would
  // end the test program.
  ASSERT_EQ(::send(fd, texto.data(), texto.size(), MSG_NOSIGNAL), static_cast<ssize_t>(texto.size()));
}

// At most n bytes; gives up after 5 s without any.
std::string recebe_cru(int fd, size_t n) {
  timeval limite = {5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
  std::string r;
  char buf[256];
  while (r.size() < n) {
    ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    // Covers a closed peer, an error and the time-out alike; the caller sees them as a text
    // shorter than expected.
    if (k <= 0) break;
    r.append(buf, static_cast<size_t>(k));
  }
  return r;
}

// A YSocket connected to a plain peer the test holds.
class Socket : public ::testing::Test {
 protected:
  // Connecting before accepting works in one thread because the connection waits in the listener's
  // queue. The connect goes through the "host:port" form, so that parsing runs in each test of the
  // fixture.
  void SetUp() override {
    YalocaObjeto(&s, YSocket_rtti);
    YalocaObjeto(&stream, YStream_rtti);
    ASSERT_EQ(YSocket_conectaEm(s, servidor.endereco().c_str()), 1);
    par = ::accept(servidor.fd, nullptr, nullptr);
    ASSERT_GE(par, 0);
  }
  // A test that closes the peer sets par to -1, and one that releases s sets it to null, so that
  // nothing is closed or released twice here.
  void TearDown() override {
    YliberaObjeto(s);
    YliberaObjeto(stream);
    if (par >= 0) ::close(par);
  }

  Servidor servidor;
  YSocket* s = nullptr;
  YStream* stream = nullptr;
  int par = -1;
};

}  // namespace

TEST_F(Socket, ALineEndsAtLineFeedWithoutItsCarriageReturn) {
  // The first call stops at the line feed and leaves "de" in the socket. The second has a deadline
  // already past, yet still takes both bytes before it finds nothing more and answers 0.
  envia_cru(par, "abc\r\nde");
  EXPECT_EQ(YSocket_recebeLinha(s, stream, ::time(nullptr) + 5), 1);
  EXPECT_STREQ(YStream_str(stream), "abc");
  // The rest of a line that never ends stays in the stream.
  EXPECT_EQ(YSocket_recebeLinha(s, stream, ::time(nullptr) - 1), 0);
  EXPECT_STREQ(YStream_str(stream), "de");
}

TEST_F(Socket, ALineWithNothingToReadEndsOnceTheDeadlinePassed) {
  time_t prazo = ::time(nullptr);  // passes with the next second
  EXPECT_EQ(YSocket_recebeLinha(s, stream, prazo), 0);
  EXPECT_GT(::time(nullptr), prazo);
  // No exception left pending and no frame left open, which a missing YContextoTry_finaliza would
  // show.
  EXPECT_EQ(controleGeral.pendente, 0);  // the time-out ended inside the call
  EXPECT_EQ(controleGeral.atual, nullptr);
}

TEST_F(Socket, ABlockIsExactlyNBytesOrAnException) {
  // Thirteen bytes for a block of ten, so "ABC" stays in the socket.
  envia_cru(par, "0123456789ABC");
  YSocket_recebeBloco(s, stream, 10, ::time(nullptr) + 5);
  EXPECT_STREQ(YStream_str(stream), "0123456789");

  // The three bytes left over do not make ten, and the deadline is past, so the call throws.
  auto r = captura([this] { YSocket_recebeBloco(s, stream, 10, ::time(nullptr) - 1); });
  EXPECT_EQ(r.nome(), "YExcRede");
  EXPECT_STREQ(r.mensagem, "time-out na recep\xE7\xE3o");

  ::close(par);
  par = -1;
  // With the peer closed the library reports a lost connection, so the failure comes with its own
  // message and not as a time-out after five seconds.
  r = captura([this] { YSocket_recebeBloco(s, stream, 10, ::time(nullptr) + 5); });
  EXPECT_EQ(r.nome(), "YExcRede");
  EXPECT_STREQ(r.mensagem, "falha na leitura do socket. Caiu a conex\xE3o?");
}

TEST_F(Socket, SendsTheWholeStreamAndFormattedTextAndBytes) {
  // Large enough that the send may well have to wait for the reader, hence the thread: reading
  // after the send in the same thread could block both.
  std::string grande(300000, 'g');
  YStream_puts(stream, grande.c_str());
  YStream_get(stream);  // a send takes everything held, read or not
  std::string recebido;
  // The five extra bytes are "n=42" and "!".
  std::thread leitor([&] { recebido = recebe_cru(par, grande.size() + 5); });
  YSocket_envia(s, stream);
  YSocket_printf(s, "%s=%d", "n", 42);
  YSocket_putchar(s, '!');
  leitor.join();
  EXPECT_EQ(recebido, grande + "n=42!");
  EXPECT_EQ(YSocket_conectou(s), 1);
  EXPECT_EQ(YSocket_temLeituraPendente(s), 0);
  envia_cru(par, "x");
  // Loopback delivery is quick but not immediate; this waits at most about 200 ms.
  for (int i = 0; i < 200 && !YSocket_temLeituraPendente(s); ++i) Yyield();
  EXPECT_EQ(YSocket_temLeituraPendente(s), 1);
}

TEST_F(Socket, ASendToAPeerThatWentAwayThrows) {
  ::close(par);
  par = -1;
  YStream_puts(stream, "x");
  bool lancou = false;
  // The first send after the close may succeed, because the peer's reset arrives only in answer to
  // it. The stream keeps its text after a send, so each turn sends the same byte again.
  for (int i = 0; i < 50 && !lancou; ++i) {
    auto r = captura([this] { YSocket_envia(s, stream); });
    lancou = r.lancou;
    if (lancou) {
      EXPECT_EQ(r.nome(), "YExcRede");
    }
    Yyield();
  }
  EXPECT_TRUE(lancou);
}

// The socket library closes a lost connection itself; releasing the object
// afterwards must not close the number that another file got meanwhile.
TEST_F(Socket, ReleasingALostSocketLeavesAReusedDescriptorAlone) {
  ::close(par);
  par = -1;
  // Waits until the end of the connection has arrived, which counts as something to read.
  for (int i = 0; i < 200 && YSocket_temLeituraPendente(s) == 0; ++i) Yyield();
  EXPECT_EQ(YSocket_recebeLinha(s, stream, ::time(nullptr) + 5), 0);
  // open takes the lowest free number, so it can get the one the library has just closed.
  int outro = ::open("/dev/null", O_RDONLY);
  YliberaObjeto(s);
  s = nullptr;
  // F_GETFD fails with -1 on a closed descriptor, so this tells whether the release above closed
  // the file's number.
  EXPECT_NE(::fcntl(outro, F_GETFD), -1);
  ::close(outro);
}

TEST(SocketConecta, AddressesWithoutPortUnknownHostsAndClosedPorts) {
  YSocket* s = nullptr;
  YalocaObjeto(&s, YSocket_rtti);
  auto r = captura([s] { YSocket_conectaEm(s, "localhost"); });
  EXPECT_EQ(r.nome(), "YExc");
  EXPECT_STREQ(r.mensagem, "Faltou a porta.");
  // Names under .invalid are reserved and do not resolve.
  EXPECT_EQ(YSocket_conectaEm(s, "nao-existe.invalid:80"), 0);
  EXPECT_EQ(YSocket_conectaEmHostPorta(s, "127.0.0.1", yvtest::refused_port()), 0);
  EXPECT_EQ(s->descritor, -1);
  // 300 characters do not fit the host buffer, so no lookup is tried.
  EXPECT_EQ(YSocket_conectaEm(s, (std::string(300, 'h') + ":80").c_str()), 0);
  YliberaObjeto(s);

  Servidor aberto;
  // A port past 16 bits would reach the open port once cut to its field;
  // one with letters after it is no port.
  s = nullptr;
  YalocaObjeto(&s, YSocket_rtti);
  // Adding 65536 leaves the low 16 bits unchanged: 40000 becomes 105536, which cut to 16 bits is
  // 40000 again. Without the range check these calls would reach the open port.
  const std::string alem = "127.0.0.1:" + std::to_string(aberto.porta + 65536);
  EXPECT_EQ(YSocket_conectaEm(s, alem.c_str()), 0);
  EXPECT_EQ(YSocket_conectaEmHostPorta(s, "127.0.0.1", aberto.porta + 65536), 0);
  EXPECT_EQ(YSocket_conectaEmHostPorta(s, "127.0.0.1", aberto.porta - 65536), 0);
  EXPECT_EQ(YSocket_conectaEm(s, ("127.0.0.1:" + std::to_string(aberto.porta) + "x").c_str()), 0);
  // The same address written properly does connect, so the refusals above came from the port text
  // and not from the server.
  EXPECT_EQ(YSocket_conectaEm(s, ("127.0.0.1:" + std::to_string(aberto.porta)).c_str()), 1);
  YliberaObjeto(s);
  EXPECT_EQ(YSocket_servidorAceitaConexoes("localhost", aberto.porta), 1);
  EXPECT_EQ(YSocket_servidorAceitaConexoes("127.0.0.1", yvtest::refused_port()), 0);
}

TEST(SocketEscuta, AcceptsWithoutWaitingAndOnlyWhatIsWaiting) {
  YObLOG_muda_opcoes(YOB_LOG_SOCKET);
  YSocket* escuta = nullptr;
  YalocaObjeto(&escuta, YSocket_rtti);
  EXPECT_EQ(YSocket_aceitaConexao(escuta, 0), nullptr);  // listens, nothing waits
  int porta = YSocket_getPorta(escuta);
  EXPECT_GT(porta, 0);
  EXPECT_EQ(YSocket_temLeituraPendente(escuta), 0);

  int cliente = conecta_cru(porta);
  for (int i = 0; i < 200 && !YSocket_temLeituraPendente(escuta); ++i) Yyield();
  YSocket* novo = YSocket_aceitaConexao(escuta, 9999);  // the port is not read again
  ASSERT_NE(novo, nullptr);
  // An accepted connection keeps the listener's local port.
  EXPECT_EQ(YSocket_getPorta(novo), porta);
  EXPECT_EQ(YSocket_aceitaConexao(escuta, 0), nullptr);
  YSocket_printf(novo, "ola\n");
  EXPECT_EQ(recebe_cru(cliente, 4), "ola\n");
  ::close(cliente);
  YliberaObjeto(novo);

  // A second socket cannot take the same port.
  YSocket* outro = nullptr;
  YalocaObjeto(&outro, YSocket_rtti);
  // SO_REUSEADDR does not help here, as the first socket is still listening on the port.
  auto r = captura([outro, porta] { YSocket_aceitaConexao(outro, porta); });
  EXPECT_EQ(r.nome(), "YExcRede");
  EXPECT_STREQ(r.mensagem, "bind");
  YliberaObjeto(outro);
  YliberaObjeto(escuta);
  YObLOG_muda_opcoes(0);
  const std::string log = objteste::log_do_runtime();
  char linha[96];
  // The pointers serve only as text to find the log lines; the objects are already released. The
  // port logged is the 0 that was asked for, not the one the kernel chose.
  std::snprintf(linha, sizeof linha, "YSocket:listen(eu=%p,p=0):handle=", static_cast<void*>(escuta));
  EXPECT_EQ(objteste::conta(log, linha), 1) << log;
  std::snprintf(linha, sizeof linha, "YSocket(eu=%p):aceitou,novo=%p.", static_cast<void*>(escuta),
                static_cast<void*>(novo));
  EXPECT_EQ(objteste::conta(log, linha), 1);
  EXPECT_EQ(objteste::conta(log, "YSocket_constroi(eu="), 6);  // three objects, two lines each
  EXPECT_EQ(objteste::conta(log, "YSocket_destroi(eu="), 6);
}

TEST(SocketEscuta, APortOutside16BitsThrowsAndListensOnNothing) {
  // A port free a moment ago, so that a listen cut to 16 bits would take it.
  int livre = 0;
  {
    Servidor s;
    livre = s.porta;
  }
  // Cut to 16 bits, the first two give the free port itself, 65536 gives 0 and -1 gives 65535.
  for (int porta : {livre + 65536, livre - 65536, 65536, -1}) {
    SCOPED_TRACE(porta);
    YSocket* escuta = nullptr;
    YalocaObjeto(&escuta, YSocket_rtti);
    auto r = captura([escuta, porta] { YSocket_aceitaConexao(escuta, porta); });
    EXPECT_EQ(r.nome(), "YExcRede");
    EXPECT_STREQ(r.mensagem, "Porta fora de 0 a 65535.");
    // Probes the port that a cut number would have opened, while the object still exists; a
    // listener there would answer 1.
    EXPECT_EQ(YSocket_servidorAceitaConexoes("127.0.0.1", porta & 0xFFFF), 0);
    YliberaObjeto(escuta);
  }
}
