// The notice service: the text form, and reporters that exchange notices with another process, listeners and raw peers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "obj_noticias.h"
#include "obj_teste.hpp"

using objteste::captura;
using objteste::conta;

namespace {

template <typename F>
bool espera(F condicao, int ms = 5000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condicao();
}

YNoticia* noticia() {
  YNoticia* n = nullptr;
  YalocaObjeto(&n, YNoticia_rtti);
  return n;
}

std::string forma(YNoticia* n) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YNoticia_gravaEmStream(n, s);
  uint64_t k = 0;
  const char* p = YStream_strTam(s, &k);
  std::string r(p, k);
  YliberaObjeto(s);
  return r;
}

// Reads a text form into a new notice; what it threw, if anything.
objteste::Lancado le(const std::string& texto, YNoticia** saida) {
  static YStream* s;
  s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YStream_vaiLer(s, texto.data(), texto.size());
  *saida = noticia();
  YNoticia* n = *saida;
  auto r = captura([n] { YNoticia_leDeStream(n, s); });
  YliberaObjeto(s);
  return r;
}

}  // namespace

TEST(Noticia, TheTextFormByteForByteAndBack) {
  YNoticia* n = noticia();
  YNoticia_setQuando(n, 1000);
  YNoticia_setOnde(n, "caixa:7000");
  YNoticia_marcaComoDivulgada(n, "loja:7001");
  YNoticia_setTexto(n, "oi");
  const std::string esperado = "quando=1000;onde=caixa:7000;canal=(null);cientes=loja:7001,;;oi\n\r\n";
  EXPECT_EQ(forma(n), esperado);
  EXPECT_EQ(YNoticia_foiDivulgadaPara(n, "caixa:7000"), 1);
  EXPECT_EQ(YNoticia_foiDivulgadaPara(n, "loja:7001"), 1);
  EXPECT_EQ(YNoticia_foiDivulgadaPara(n, "loja:7002"), 0);
  YliberaObjeto(n);

  YNoticia* lida = nullptr;
  auto r = le(esperado, &lida);
  EXPECT_FALSE(r.lancou);
  EXPECT_EQ(YNoticia_getQuando(lida), 1000);
  EXPECT_STREQ(YNoticia_getOnde(lida), "caixa:7000");
  EXPECT_EQ(YNoticia_getCanal(lida), nullptr);
  EXPECT_STREQ(YNoticia_getTexto(lida), "oi");
  EXPECT_EQ(YNoticia_foiDivulgadaPara(lida, "loja:7001"), 1);
  EXPECT_EQ(forma(lida), esperado);
  YliberaObjeto(lida);
}

TEST(Noticia, AnOriginWithoutColonGetsTheWritersThreadId) {
  YNoticia* n = noticia();
  YNoticia_setOnde(n, "caixa");
  YNoticia_setCanal(n, "precos");
  YNoticia_printf(n, "%d itens", 3);
  const std::string id = std::to_string(YObThread_getCurrentThreadId());
  EXPECT_EQ(forma(n), "quando=0;onde=caixa:" + id + ";canal=precos;cientes=;;3 itens\n\r\n");
  EXPECT_EQ(std::string(YNoticia_getOnde(n)), "caixa:" + id);
  YliberaObjeto(n);
}

TEST(Noticia, ReadingRefusesMalformedAndOverlongFields) {
  struct Caso {
    std::string texto, erro;
  };
  const Caso casos[] = {
      {"quando=1;sem igual;;x\n\r\n", "Noticia mal formada."},
      {"quando=1;onde=a:1", "Noticia mal formada."},  // the header never ends
      {"canal=" + std::string(YNOTICIA_MAX_CAMPO, 'c') + ";;x\n\r\n", "Campo de noticia longo demais."},
      // A time past 64 bits (saturated before) or that is no number.
      {"quando=99999999999999999999;;x\n\r\n", "Noticia mal formada."},
      {"quando=12abc;;x\n\r\n", "Noticia mal formada."},
      {"quando=;;x\n\r\n", "Noticia mal formada."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.erro);
    YNoticia* n = nullptr;
    auto r = le(c.texto, &n);
    EXPECT_EQ(r.nome(), "YExc");
    EXPECT_STREQ(r.mensagem, c.erro.c_str());
    YliberaObjeto(n);
  }
  // Unknown fields are skipped; what follows the last comma of the told list is not a key.
  YNoticia* n = nullptr;
  auto r = le("novo=1;cientes=a,b,c;canal=" + std::string(YNOTICIA_MAX_CAMPO - 6, 'c') + ";;t", &n);
  EXPECT_FALSE(r.lancou);
  EXPECT_EQ(YNoticia_foiDivulgadaPara(n, "b"), 1);
  EXPECT_EQ(YNoticia_foiDivulgadaPara(n, "c"), 0);
  EXPECT_EQ(YNoticia_getOnde(n), nullptr);
  EXPECT_STREQ(YNoticia_getTexto(n), "");
  YliberaObjeto(n);
}

namespace {

// A raw peer of the test on loopback, from 127.0.0.1 or another loopback
// address (another host, as the reporter sees it).
struct Cru {
  int fd = -1;
  std::string lido;

  explicit Cru(int porta, const char* origem = "127.0.0.1") {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    sockaddr_in de = {};
    de.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem, &de.sin_addr);
    for (int i = 0; i < 200; ++i) {
      fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&de), sizeof de) == 0 &&
          ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        break;
      ::close(fd);
      fd = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    timeval t = {0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~Cru() { ::close(fd); }
  void envia(const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
  // Reads until the text holds the part, or the peer closed (false then).
  bool ate(const std::string& parte, int ms = 5000) {
    return espera(
        [this, &parte] {
          if (lido.find(parte) != std::string::npos) return true;
          char buf[512];
          ssize_t k = ::recv(fd, buf, sizeof buf, 0);
          if (k > 0) lido.append(buf, static_cast<size_t>(k));
          return lido.find(parte) != std::string::npos;
        },
        ms);
  }
  bool fechou(int ms = 3000) {
    return espera(
        [this] {
          char buf[512];
          ssize_t k = ::recv(fd, buf, sizeof buf, 0);
          if (k > 0) lido.append(buf, static_cast<size_t>(k));
          return k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        ms);
  }
};

// What the local callbacks of this process got, on the reporter's thread.
std::mutex g_trava;
std::vector<std::string> g_recebidas;
void recebe(YNoticia* n) {
  std::lock_guard<std::mutex> l(g_trava);
  g_recebidas.push_back(YNoticia_getTexto(n) != nullptr ? YNoticia_getTexto(n) : "");
}
std::vector<std::string> recebidas() {
  std::lock_guard<std::mutex> l(g_trava);
  return g_recebidas;
}
int quantas(const std::string& texto) {
  int n = 0;
  for (const auto& t : recebidas()) n += t == texto;
  return n;
}

YReporter* reporter(const char* nome, int porta) {
  YReporter* r = nullptr;
  YalocaObjeto(&r, YReporter_rtti);
  YReporter_setNome(r, nome);
  YReporter_setPorta(r, porta);
  return r;
}

std::string mensagem(const std::string& forma) { return std::to_string(forma.size()) + "\r\n" + forma; }

// The other process: reporter "loja" on its port, writing what reaches its
// callbacks into "loja.txt" and answering "responda" once, until "pare" exists.
std::atomic<bool> g_responder{false};
void recebe_loja(YNoticia* n) {
  const char* t = YNoticia_getTexto(n) != nullptr ? YNoticia_getTexto(n) : "";
  FILE* f = std::fopen("loja.txt", "a");
  std::fprintf(f, "%s\n", t);
  std::fclose(f);
  if (std::strcmp(t, "responda") == 0) g_responder = true;
}

[[noreturn]] void processo_loja(int porta) {
  YReporter* r = reporter("loja", porta);
  YReporter_registraAssinante(r, recebe_loja);
  YObThread_start(&r->thread);
  bool respondeu = false;
  while (::access("pare", F_OK) != 0) {
    if (g_responder && !respondeu) {
      YReporter_divulga(r, "resposta");
      respondeu = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  YliberaObjeto(r);
  ::_exit(0);
}

}  // namespace

TEST(Reporter, ANoticeReachesTheOtherProcessOnceAndIsDroppedWhenItComesBack) {
  const int porta_loja = yvtest::port();
  pid_t loja = ::fork();
  ASSERT_GE(loja, 0);
  if (loja == 0) processo_loja(porta_loja);

  const int porta_caixa = yvtest::port();
  YReporter* caixa = reporter("caixa", porta_caixa);
  EXPECT_EQ(YReporter_estaSozinho(caixa), 1);
  YReporter_assina(caixa, ("127.0.0.1:" + std::to_string(porta_loja)).c_str());
  EXPECT_EQ(YReporter_estaSozinho(caixa), 0);
  YReporter_registraAssinante(caixa, recebe);
  YObThread_start(&caixa->thread);

  // Until the subscription is connected, notices have nobody to go to.
  EXPECT_TRUE(espera([caixa] {
    YReporter_divulga(caixa, "ping");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return conta(yvtest::read_file("loja.txt"), "ping\n") > 0;
  }));
  YReporter_divulga(caixa, "oi");
  YReporter_divulga(caixa, "responda");
  EXPECT_TRUE(espera([] { return quantas("resposta") > 0; }));

  // A listener gets the greeting, answers an empty line, receives and is never read.
  Cru ouvinte(porta_caixa);
  ASSERT_TRUE(ouvinte.ate("Reporter v1 caixa:" + std::to_string(porta_caixa) + "\r\n"));
  ouvinte.envia("\r\n");
  ouvinte.envia(mensagem("quando=1;onde=x:1;canal=c;cientes=;;do ouvinte\n\r\n"));
  EXPECT_TRUE(espera([&] {
    YReporter_divulga(caixa, "ao ouvinte");
    return ouvinte.ate(";;ao ouvinte\n\r\n", 100);
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const std::string loja_recebeu = yvtest::read_file("loja.txt");
  EXPECT_EQ(conta(loja_recebeu, "\noi\n"), 1) << loja_recebeu;
  EXPECT_EQ(conta(loja_recebeu, "responda\n"), 1);
  EXPECT_EQ(conta(loja_recebeu, "do ouvinte"), 0);
  EXPECT_EQ(quantas("resposta"), 1);
  EXPECT_EQ(quantas("oi") + quantas("ping") + quantas("ao ouvinte"), 0);  // its own came back and were dropped
  EXPECT_EQ(quantas("do ouvinte"), 0);

  yvtest::write_file("pare", "");
  int estado = -1;
  ASSERT_EQ(::waitpid(loja, &estado, 0), loja);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  YObThread_stop(&caixa->thread);
  YliberaObjeto(caixa);
}

namespace {

// What the callbacks of each of the reporters of this process got.
std::vector<std::string> g_de[3];
template <int R>
void recebe_em(YNoticia* n) {
  std::lock_guard<std::mutex> l(g_trava);
  g_de[R].push_back(YNoticia_getTexto(n) != nullptr ? YNoticia_getTexto(n) : "");
}
int quantas_em(int r, const std::string& texto) {
  std::lock_guard<std::mutex> l(g_trava);
  int n = 0;
  for (const auto& t : g_de[r]) n += t == texto;
  return n;
}

}  // namespace

// Reporters in a row: a python reporter P connected to B, A subscribed to
// B, and a python reporter Q connected to A. A notice from P reaches the
// callbacks of B and of A once each (A does not hand it back to B), and so
// does one from Q (B does not hand it back to A, which it knows by the name
// of A's connection to it). A reporter's own notices reach the other once.
TEST(Reporter, ANoticeFromAThirdReporterReachesEachCallbackOnce) {
  const int porta_b = yvtest::port(), porta_a = yvtest::port();
  YReporter* b = reporter("b", porta_b);
  YReporter_registraAssinante(b, recebe_em<0>);
  YObThread_start(&b->thread);
  YReporter* a = reporter("a", porta_a);
  YReporter_assina(a, ("127.0.0.1:" + std::to_string(porta_b)).c_str());
  YReporter_registraAssinante(a, recebe_em<1>);
  YObThread_start(&a->thread);
  EXPECT_TRUE(espera([b] {
    YReporter_divulga(b, "ping");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return quantas_em(1, "ping") > 0;
  }));

  yvtest::Programa p({"python3", YV_REPORTER_PAR, std::to_string(porta_b), "p:1"});
  ASSERT_EQ(p.linha(), "Reporter v1 b:" + std::to_string(porta_b));
  ASSERT_TRUE(p.escreve("de p\n"));
  EXPECT_TRUE(espera([] { return quantas_em(1, "de p") > 0; }));
  // A's notices go to B in order on one connection: once B has this one,
  // B has whatever A passed on of P's before.
  YReporter_divulga(a, "marca de a");
  EXPECT_TRUE(espera([] { return quantas_em(0, "marca de a") > 0; }));
  EXPECT_EQ(quantas_em(0, "de p"), 1);
  EXPECT_EQ(quantas_em(1, "de p"), 1);
  EXPECT_EQ(quantas_em(0, "marca de a"), 1);

  yvtest::Programa q({"python3", YV_REPORTER_PAR, std::to_string(porta_a), "q:2"});
  ASSERT_EQ(q.linha(), "Reporter v1 a:" + std::to_string(porta_a));
  ASSERT_TRUE(q.escreve("de q\n"));
  EXPECT_TRUE(espera([] { return quantas_em(0, "de q") > 0; }));
  YReporter_divulga(b, "marca de b");
  EXPECT_TRUE(espera([] { return quantas_em(1, "marca de b") > 0; }));
  EXPECT_EQ(quantas_em(0, "de q"), 1);
  EXPECT_EQ(quantas_em(1, "de q"), 1);
  EXPECT_EQ(quantas_em(1, "marca de b"), 1);
  EXPECT_EQ(quantas_em(0, "ping") + quantas_em(1, "marca de a") + quantas_em(0, "marca de b"), 0);
  q.termina();
  p.termina();
  YliberaObjeto(a);
  YliberaObjeto(b);
}

// Reporters in a ring of three (each subscribed to the next), and two
// subscribed to each other: a notice reaches each callback once, whichever
// way it goes, as each reporter goes by one name (its identity) on the
// connections it accepts and on those it makes. A marker each publishes
// once it has every notice comes after what it passed on, so a second copy
// would be in by then.
TEST(Reporter, InARingOrBothWaysEachNoticeReachesEachCallbackOnce) {
  struct Rede {
    const char* nome;
    int n;
    std::vector<std::pair<int, int>> assinaturas;  // subscriber, server
  };
  const Rede redes[] = {{"ring", 3, {{0, 1}, {1, 2}, {2, 0}}}, {"both ways", 2, {{0, 1}, {1, 0}}}};
  const char* nomes[3] = {"a", "b", "c"};
  void (*recebe[3])(YNoticia*) = {recebe_em<0>, recebe_em<1>, recebe_em<2>};
  for (const Rede& rede : redes) {
    SCOPED_TRACE(rede.nome);
    {
      std::lock_guard<std::mutex> l(g_trava);
      for (auto& d : g_de) d.clear();
    }
    const int n = rede.n;
    std::vector<int> portas;
    std::vector<YReporter*> rs;
    for (int i = 0; i < n; ++i) {
      portas.push_back(yvtest::port());
      rs.push_back(reporter(nomes[i], portas[i]));
      YReporter_registraAssinante(rs[i], recebe[i]);
    }
    for (const auto& [de, para] : rede.assinaturas)
      YReporter_assina(rs[de], ("127.0.0.1:" + std::to_string(portas[para])).c_str());
    for (YReporter* r : rs) YObThread_start(&r->thread);
    auto todos_tem = [&](const std::string& prefixo) {
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (i != j && quantas_em(j, prefixo + nomes[i]) == 0) return false;
      return true;
    };
    // Every subscription connected: each one's pings reach all the others.
    for (int i = 0; i < n; ++i)
      EXPECT_TRUE(espera([&] {
        YReporter_divulga(rs[i], "ping de %s", nomes[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int j = 0; j < n; ++j)
          if (j != i && quantas_em(j, std::string("ping de ") + nomes[i]) == 0) return false;
        return true;
      }));
    for (int i = 0; i < n; ++i) YReporter_divulga(rs[i], "de %s", nomes[i]);
    EXPECT_TRUE(espera([&] { return todos_tem("de "); }));
    for (int i = 0; i < n; ++i) YReporter_divulga(rs[i], "marca de %s", nomes[i]);
    EXPECT_TRUE(espera([&] { return todos_tem("marca de "); }));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        SCOPED_TRACE(std::string(nomes[i]) + " to " + nomes[j]);
        EXPECT_EQ(quantas_em(j, std::string("de ") + nomes[i]), i != j ? 1 : 0);
        EXPECT_EQ(quantas_em(j, std::string("marca de ") + nomes[i]), i != j ? 1 : 0);
      }
    for (YReporter* r : rs) YliberaObjeto(r);
  }
}

namespace {

class ReporterCru : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> l(g_trava);
      g_recebidas.clear();
    }
    porta = yvtest::port();
    r = reporter("caixa", porta);
    YReporter_registraAssinante(r, recebe);
    YObThread_start(&r->thread);
  }
  void TearDown() override { YliberaObjeto(r); }

  YReporter* r = nullptr;
  int porta = 0;
};

}  // namespace

TEST_F(ReporterCru, APeerThatIntroducesItselfIsReadAndForwardedTo) {
  Cru par(porta);
  ASSERT_TRUE(par.ate("\r\n"));
  par.envia("Reporter v1 par:9\r\n");
  par.envia(mensagem("quando=5;onde=par:9;canal=c;cientes=;;de fora\n\r\n"));
  EXPECT_TRUE(espera([] { return quantas("de fora") == 1; }));
  // Told already (its origin): the notice is not sent back to it.
  YReporter_divulga(r, "daqui");
  ASSERT_TRUE(par.ate(";;daqui\n\r\n"));
  EXPECT_EQ(conta(par.lido, "de fora"), 0);
  EXPECT_EQ(conta(par.lido, "cientes=par:9,;"), 1) << par.lido;
  EXPECT_EQ(YReporter_cancelaAssinante(r, recebe), 1);
  EXPECT_EQ(YReporter_cancelaAssinante(r, recebe), 0);
}

// A length line that is not a number, or above the limit, would have the
// reader reserve what the peer says: the connection is let go instead.
TEST_F(ReporterCru, RefusesLengthsAboveTheLimitAndStrangeGreetings) {
  struct Caso {
    std::string saudacao, depois;
  };
  const Caso casos[] = {{"Reporter v1 a:1\r\n", std::to_string(YNOTICIA_MAX_TAMANHO + 1) + "\r\n"},
                        {"Reporter v1 b:1\r\n", "-5\r\n"},
                        {"Reporter v1 c:1\r\n", "x1\r\n"},
                        {"GET / HTTP/1.0\r\n", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.saudacao + c.depois);
    Cru par(porta);
    ASSERT_TRUE(par.ate("\r\n"));
    par.envia(c.saudacao + c.depois);
    EXPECT_TRUE(par.fechou());
  }
  // The loop goes on.
  Cru par(porta);
  ASSERT_TRUE(par.ate("\r\n"));
  par.envia("Reporter v1 d:1\r\n");
  par.envia(mensagem("quando=5;onde=d:1;cientes=;;depois\n\r\n"));
  EXPECT_TRUE(espera([] { return quantas("depois") == 1; }));
}

// A peer that connects again under its key replaces its old connection, which
// is closed rather than kept open for ever.
TEST_F(ReporterCru, AReconnectingPeerReplacesItsOldConnection) {
  Cru velho(porta);
  ASSERT_TRUE(velho.ate("\r\n"));
  velho.envia("Reporter v1 mesmo:1\r\n");
  EXPECT_TRUE(espera([this, &velho] {
    YReporter_divulga(r, "um");
    return velho.ate(";;um\n\r\n", 100);
  }));
  Cru novo(porta);
  ASSERT_TRUE(novo.ate("\r\n"));
  novo.envia("Reporter v1 mesmo:1\r\n");
  EXPECT_TRUE(velho.fechou());
  YReporter_divulga(r, "dois");
  EXPECT_TRUE(novo.ate(";;dois\n\r\n"));
}

// Two reporters of one identity from two hosts (settings copied from one
// checkout to another, the name never set): both stay connected, neither
// replaces the other, and each gets what the reporter publishes and what
// comes from a third peer, once; what each sends reaches the callbacks.
TEST_F(ReporterCru, OneIdentityFromTwoHostsKeepsBothConnections) {
  Cru um(porta, "127.0.0.1"), outro(porta, "127.0.0.2");
  for (Cru* c : {&um, &outro}) {
    ASSERT_TRUE(c->ate("\r\n"));
    c->envia("Reporter v1 (null):0\r\n");
  }
  EXPECT_TRUE(espera([this, &um, &outro] {
    YReporter_divulga(r, "um");
    return um.ate(";;um\n\r\n", 100) && outro.ate(";;um\n\r\n", 100);
  }));
  Cru terceiro(porta);
  ASSERT_TRUE(terceiro.ate("\r\n"));
  terceiro.envia("Reporter v1 p:9\r\n");
  terceiro.envia(mensagem("quando=5;onde=p:9;canal=c;cientes=;;de p\n\r\n"));
  EXPECT_TRUE(um.ate(";;de p\n\r\n"));
  EXPECT_TRUE(outro.ate(";;de p\n\r\n"));
  um.envia(mensagem("quando=5;onde=(null):0;canal=c;cientes=;;de um\n\r\n"));
  outro.envia(mensagem("quando=5;onde=(null):0;canal=c;cientes=;;de outro\n\r\n"));
  EXPECT_TRUE(espera([] { return quantas("de um") == 1 && quantas("de outro") == 1; }));
  YReporter_divulga(r, "marca");
  EXPECT_TRUE(um.ate(";;marca\n\r\n"));
  EXPECT_TRUE(outro.ate(";;marca\n\r\n"));
  EXPECT_EQ(conta(um.lido, ";;de p\n"), 1);
  EXPECT_EQ(conta(outro.lido, ";;de p\n"), 1);
  EXPECT_FALSE(um.fechou(100));
  EXPECT_FALSE(outro.fechou(100));
}

// 24 reporters of the test's own, 4 listeners and 4 clients that break off
// or send what the reader's fuzz target is fed, all at once: each notice of
// a reporter reaches the callbacks once and every other peer once (its
// sender never), the reporter's own reach every peer once; hostile
// connections are let go or their notice refused, and the reporter still
// takes notices at the end.
TEST_F(ReporterCru, ThirtyTwoPeersAtOnceWithBrokenAndHostileOnes) {
  constexpr int kPares = 24, kOuvintes = 4, kHostis = 4, kNoticias = 5;
  constexpr int kConectados = kPares + kOuvintes;
  auto texto = [](int p, int k) { return "de p" + std::to_string(p) + " #" + std::to_string(k); };
  auto daqui = [](int k) { return "daqui #" + std::to_string(k); };
  auto tem = [](const std::string& lido, const std::string& t) { return conta(lido, ";;" + t + "\n\r\n"); };
  std::atomic<int> prontos{0}, completos{0};
  std::atomic<bool> comeca{false}, para_hostis{false}, fim{false};
  std::vector<std::string> lidos(kConectados);
  std::vector<std::thread> ts;
  for (int i = 0; i < kConectados; ++i)
    ts.emplace_back([&, i] {
      const bool ouvinte = i >= kPares;
      const std::string nome = "p" + std::to_string(i) + ":" + std::to_string(i);
      // Its line goes at once: the reporter waits a second at most for it,
      // which a loaded machine may let pass before this thread runs again.
      Cru c(porta);
      c.envia(ouvinte ? std::string("\r\n") : "Reporter v1 " + nome + "\r\n");
      c.ate(";;marco\n\r\n", 30000);  // known to the reporter from here on
      ++prontos;
      while (!comeca) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (int k = 0; !ouvinte && k < kNoticias; ++k)
        c.envia(mensagem("quando=5;onde=" + nome + ";canal=c;cientes=;;" + texto(i, k) + "\n\r\n"));
      for (int p = 0; p < kPares; ++p)
        for (int k = 0; p != i && k < kNoticias; ++k) c.ate(";;" + texto(p, k) + "\n\r\n", 30000);
      for (int k = 0; k < kNoticias; ++k) c.ate(";;" + daqui(k) + "\n\r\n", 30000);
      ++completos;
      // The last notice published: a copy of any earlier one comes before it.
      while (!fim) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      c.ate(";;fim\n\r\n", 30000);
      lidos[static_cast<size_t>(i)] = c.lido;
    });
  EXPECT_TRUE(espera(
      [&] {
        YReporter_divulga(r, "marco");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return prontos == kConectados;
      },
      60000));

  std::atomic<int> recusas_esperadas{0}, recusas_vistas{0};
  std::vector<std::thread> hostis;
  for (int h = 0; h < kHostis; ++h)
    hostis.emplace_back([&, h] {
      for (int i = 0; i < 16 && !para_hostis; ++i) {
        const std::string saudacao = "Reporter v1 h" + std::to_string(h) + "x" + std::to_string(i) + ":0\r\n";
        Cru c(porta);
        switch ((h + i) % 8) {
          case 0:  // a notice broken off
            c.envia(saudacao + "100\r\nquando=5;");
            break;
          case 1:  // a length that is no number: let go
            c.envia(saudacao + "x1\r\n");
            ++recusas_esperadas;
            recusas_vistas += c.fechou(30000);
            break;
          case 2:  // a header field without "=": refused, logged
            c.envia(saudacao + mensagem("sem igual;;x\n\r\n"));
            break;
          case 3:  // no greeting: let go
            c.envia("GET / HTTP/1.0\r\n");
            ++recusas_esperadas;
            recusas_vistas += c.fechou(30000);
            break;
          case 4:  // the fuzz target's seed: a notice from elsewhere, taken
            c.envia(saudacao +
                    mensagem("quando=-5;onde=semporta;canal=vendas;cientes=a:1,b:2,,c:3,;x=y;;texto com ; e = dentro\n\r\n"));
            break;
          case 5:  // broken off inside its greeting
            c.envia("Reporter v1 me");
            break;
          case 6:  // a time past 64 bits: refused
            c.envia(saudacao + mensagem("quando=99999999999999999999;onde=z:1;;x\n\r\n"));
            break;
          default:  // a length past the limit: let go
            c.envia(saudacao + std::to_string(YNOTICIA_MAX_TAMANHO + 1) + "\r\n");
            ++recusas_esperadas;
            recusas_vistas += c.fechou(30000);
            break;
        }
      }
    });

  comeca = true;
  for (int k = 0; k < kNoticias; ++k) YReporter_divulga(r, "%s", daqui(k).c_str());
  EXPECT_TRUE(espera([&] { return completos == kConectados; }, 60000));
  para_hostis = true;
  for (auto& t : hostis) t.join();
  YReporter_divulga(r, "fim");
  fim = true;
  for (auto& t : ts) t.join();

  EXPECT_EQ(recusas_vistas.load(), recusas_esperadas.load());
  for (int p = 0; p < kPares; ++p)
    for (int k = 0; k < kNoticias; ++k) {
      SCOPED_TRACE(texto(p, k));
      EXPECT_EQ(quantas(texto(p, k)), 1);
      for (int i = 0; i < kConectados; ++i) EXPECT_EQ(tem(lidos[static_cast<size_t>(i)], texto(p, k)), p != i ? 1 : 0) << i;
    }
  for (int k = 0; k < kNoticias; ++k) {
    EXPECT_EQ(quantas(daqui(k)), 0);
    for (int i = 0; i < kConectados; ++i) EXPECT_EQ(tem(lidos[static_cast<size_t>(i)], daqui(k)), 1) << i;
  }
  EXPECT_EQ(quantas("x"), 0);

  Cru depois(porta);
  depois.envia("Reporter v1 depois:1\r\n" + mensagem("quando=5;onde=depois:1;cientes=;;ainda\n\r\n"));
  EXPECT_TRUE(espera([] { return quantas("ainda") == 1; }));
}
