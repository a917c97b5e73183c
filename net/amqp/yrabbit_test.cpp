// The AMQP wrapper against the tests' RabbitMQ broker: publish and consume, time-outs, refused logins, nothing listening, calls out of order.
#include "yrabbit.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rabbitmq_teste.hpp"
#include "sock_testutil.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::Broker;

// A context that is freed when the test ends.
struct Contexto {
  YRABBIT_CTX* c = nullptr;
  Contexto() { EXPECT_EQ(YRABBIT_cria(&c), 0); }
  ~Contexto() { YRABBIT_destroi(&c); }
  int conecta(const Broker& b, const std::string& senha) const {
    return YRABBIT_conecta(c, 5, "127.0.0.1", b.porta, b.usuario.c_str(), senha.c_str());
  }
};

}  // namespace

// A message published to an exchange reaches the queue bound with its key,
// and only that one.
TEST(Yrabbit, PublishedTextReachesTheBoundQueue) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Contexto pub, sub;
  ASSERT_EQ(pub.conecta(b, b.senha), 0);
  ASSERT_EQ(sub.conecta(b, b.senha), 0);
  const std::string chave = Broker::chave();
  ASSERT_EQ(YRABBIT_cria_fila_msg(sub.c, "amq.direct", chave.c_str()), 0);
  EXPECT_EQ(YRABBIT_envia_msg(pub.c, "amq.direct", (chave + ".outra").c_str(), "perdida"), 0);
  EXPECT_EQ(YRABBIT_envia_msg(pub.c, "amq.direct", chave.c_str(), "abc"), 0);
  char* texto = nullptr;
  int tam = -1;
  ASSERT_EQ(YRABBIT_recebe_msg(sub.c, 5, &texto, &tam), 0);
  ASSERT_NE(texto, nullptr);
  EXPECT_STREQ(texto, "abc");
  EXPECT_EQ(tam, 3);
  YRABBIT_free(&texto);
  EXPECT_EQ(texto, nullptr);

  // A body larger than a frame arrives whole; bytes above 127 unchanged.
  std::string grande(300000, 'x');
  grande[0] = '\xE7';
  grande.back() = 'z';
  EXPECT_EQ(YRABBIT_envia_msg(pub.c, "amq.direct", chave.c_str(), grande.c_str()), 0);
  ASSERT_EQ(YRABBIT_recebe_msg(sub.c, 5, &texto, &tam), 0);
  EXPECT_EQ(tam, static_cast<int>(grande.size()));
  EXPECT_EQ(std::string(texto, static_cast<size_t>(tam)), grande);
  YRABBIT_free(&texto);

  EXPECT_EQ(YRABBIT_desconecta(pub.c), 0);
  EXPECT_EQ(YRABBIT_desconecta(sub.c), 0);
}

// 32 contexts on 32 threads at once, each publishing to its own key and to
// a neighbour's and consuming what reaches its queue: every message arrives
// whole at the queue its key names, in the order its publisher sent it.
TEST(Yrabbit, ThirtyTwoContextsOnThreadsAtOnce) {
  Broker b;
  YV_PRECISA_BROKER(b);
  constexpr int kContextos = 32, kMensagens = 20;
  std::vector<std::string> chaves;
  for (int i = 0; i < kContextos; ++i) chaves.push_back(Broker::chave() + "." + std::to_string(i));
  std::mutex m;
  std::vector<std::string> falhas;
  std::atomic<int> prontos{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < kContextos; ++i) {
    ts.emplace_back([&, i] {
      auto falha = [&](const std::string& t) {
        std::lock_guard<std::mutex> g(m);
        falhas.push_back(std::to_string(i) + ": " + t);
      };
      Contexto c;
      if (c.conecta(b, b.senha) != 0 || YRABBIT_cria_fila_msg(c.c, "amq.direct", chaves[i].c_str()) != 0) {
        falha("conecta");
        ++prontos;
        return;
      }
      // Every queue exists before anyone publishes.
      ++prontos;
      while (prontos.load() < kContextos) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string& vizinha = chaves[(i + 1) % kContextos];
      for (int k = 0; k < kMensagens; ++k) {
        const std::string msg = std::to_string(i) + ":" + std::to_string(k) + ":" + std::string(k * 100, 'm');
        if (YRABBIT_envia_msg(c.c, "amq.direct", chaves[i].c_str(), msg.c_str()) != 0 ||
            YRABBIT_envia_msg(c.c, "amq.direct", vizinha.c_str(), msg.c_str()) != 0)
          falha("publica " + std::to_string(k));
      }
      // Its own messages and its neighbour's, each in the order sent.
      std::map<std::string, int> proxima;
      for (int k = 0; k < 2 * kMensagens; ++k) {
        char* texto = nullptr;
        int tam = 0;
        if (YRABBIT_recebe_msg(c.c, 20, &texto, &tam) != 0 || texto == nullptr) {
          falha("recebe " + std::to_string(k));
          break;
        }
        const std::string t(texto, static_cast<size_t>(tam));
        YRABBIT_free(&texto);
        const std::string de = t.substr(0, t.find(':'));
        const int n = proxima[de]++;
        const std::string esperado = de + ":" + std::to_string(n) + ":" + std::string(n * 100, 'm');
        if (t != esperado || (de != std::to_string(i) && de != std::to_string((i + kContextos - 1) % kContextos)))
          falha("recebeu " + t.substr(0, 20));
      }
      if (YRABBIT_desconecta(c.c) != 0) falha("desconecta");
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(falhas, std::vector<std::string>{});
}

// Nothing queued: the time-out code after the seconds given, the pointer
// untouched.
TEST(Yrabbit, ReceiveTimesOut) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Contexto sub;
  ASSERT_EQ(sub.conecta(b, b.senha), 0);
  ASSERT_EQ(YRABBIT_cria_fila_msg(sub.c, "amq.direct", Broker::chave().c_str()), 0);
  char marca = 0;
  char* texto = &marca;
  int tam = 77;
  EXPECT_EQ(YRABBIT_recebe_msg(sub.c, 1, &texto, &tam), YRABBIT_ERR_TEMPO);
  EXPECT_EQ(texto, &marca);
  EXPECT_EQ(tam, 77);
  // Still usable afterwards.
  EXPECT_EQ(YRABBIT_desvincula_fila(sub.c, "amq.direct", Broker::chave().c_str()), 0);
  EXPECT_EQ(YRABBIT_desconecta(sub.c), 0);
}

TEST(Yrabbit, ConnectFailures) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Contexto c;
  EXPECT_EQ(c.conecta(b, b.senha + "x"), YRABBIT_ERR_LOGIN);
  EXPECT_EQ(YRABBIT_conecta(c.c, 2, "127.0.0.1", yvtest::refused_port(), "u", "p"), YRABBIT_ERR_ABRE);
  EXPECT_EQ(YRABBIT_conecta(c.c, 2, "", b.porta, "u", "p"), YRABBIT_ERR_ABRE);
  EXPECT_EQ(YRABBIT_conecta(c.c, 2, nullptr, b.porta, "u", "p"), YRABBIT_ERR_ABRE);
  EXPECT_EQ(YRABBIT_conecta(c.c, 2, "127.0.0.1", b.porta, nullptr, nullptr), YRABBIT_ERR_LOGIN);
  // A failed connect leaves the context not connected, and it can connect.
  EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", "k", "m"), YRABBIT_ERR_PUBLICA);
  EXPECT_EQ(c.conecta(b, b.senha), 0);
  EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", "k", "m"), 0);
  // Connecting again drops the open connection first.
  EXPECT_EQ(c.conecta(b, b.senha), 0);
  EXPECT_EQ(YRABBIT_desconecta(c.c), 0);
  EXPECT_EQ(YRABBIT_desconecta(c.c), YRABBIT_ERR_FECHA_CANAL);
  EXPECT_EQ(c.conecta(b, b.senha), 0);
}

// A port goes into 16 bits: one past them is refused before anything
// connects (the client library cut 65536 + p to p).
TEST(Yrabbit, PortPastSixteenBitsIsRefused) {
  socktest::Server ouvinte;
  Contexto c;
  for (int porta : {65536 + ouvinte.port, 0, -1, 65535 + 65536}) {
    SCOPED_TRACE(porta);
    EXPECT_EQ(YRABBIT_conecta(c.c, 1, "127.0.0.1", porta, "u", "p"), YRABBIT_ERR_ABRE);
    pollfd p = {ouvinte.fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0);
  }
  EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", "k", "m"), YRABBIT_ERR_PUBLICA);
}

// A broker that goes silent in the middle of the login (half of its first
// method, or of its tuning after the client's answer) holds the connect no
// longer than the connect's seconds, not the client library's own time of
// 12 s: the time-out code, and the context is not connected.
TEST(Yrabbit, ABrokerSilentMidLoginHoldsTheConnectOnlyItsSeconds) {
  constexpr long kSegundos = 2;
  yvtest::Programa mudo({"python3", YV_BROKER_MUDO, "start", "tune"});
  const int porta = std::atoi(mudo.linha().c_str());
  ASSERT_GT(porta, 0) << "the silent broker did not start";
  Contexto c;
  for (const char* passo : {"start", "tune"}) {
    SCOPED_TRACE(passo);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(YRABBIT_conecta(c.c, kSegundos, "127.0.0.1", porta, "u", "p"), YRABBIT_ERR_TEMPO);
    const auto passou = std::chrono::steady_clock::now() - inicio;
    // It waited for the broker, and gave up well before the library would.
    EXPECT_GE(passou, std::chrono::milliseconds(1500));
    EXPECT_LT(passou, std::chrono::seconds(8));
    EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", "k", "m"), YRABBIT_ERR_PUBLICA);
  }
}

// Calls without a context or on one that is not connected answer the code
// of their step and touch nothing.
TEST(Yrabbit, CallsWithoutAConnection) {
  char* texto = nullptr;
  int tam = 0;
  EXPECT_EQ(YRABBIT_conecta(nullptr, 1, "127.0.0.1", 5672, "u", "p"), YRABBIT_ERR_CONECTA_NULO);
  EXPECT_EQ(YRABBIT_desconecta(nullptr), YRABBIT_ERR_DESCONECTA_NULO);
  Contexto c;
  for (YRABBIT_CTX* ctx : {static_cast<YRABBIT_CTX*>(nullptr), c.c}) {
    SCOPED_TRACE(ctx == nullptr ? "null" : "not connected");
    EXPECT_EQ(YRABBIT_envia_msg(ctx, "amq.direct", "k", "m"), YRABBIT_ERR_PUBLICA);
    EXPECT_EQ(YRABBIT_cria_fila_msg(ctx, "amq.direct", "k"), YRABBIT_ERR_FILA_DECLARA);
    EXPECT_EQ(YRABBIT_desvincula_fila(ctx, "amq.direct", "k"), YRABBIT_ERR_DESVINCULA_DECLARA);
    EXPECT_EQ(YRABBIT_recebe_msg(ctx, 1, &texto, &tam), YRABBIT_ERR_RECEBE);
  }
  EXPECT_EQ(YRABBIT_desconecta(c.c), YRABBIT_ERR_FECHA_CANAL);
  EXPECT_EQ(texto, nullptr);

  Broker b;
  if (b.ok()) {
    ASSERT_EQ(c.conecta(b, b.senha), 0);
    EXPECT_EQ(YRABBIT_envia_msg(c.c, nullptr, "k", "m"), YRABBIT_ERR_PUBLICA);
    EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", "k", nullptr), YRABBIT_ERR_PUBLICA);
    EXPECT_EQ(YRABBIT_cria_fila_msg(c.c, "amq.direct", nullptr), YRABBIT_ERR_FILA_DECLARA);
    EXPECT_EQ(YRABBIT_recebe_msg(c.c, 1, nullptr, &tam), YRABBIT_ERR_RECEBE);
  }

  // Empty pointers are left alone.
  YRABBIT_free(&texto);
  YRABBIT_free(nullptr);
  YRABBIT_CTX* vazio = nullptr;
  YRABBIT_destroi(&vazio);
  YRABBIT_destroi(nullptr);
  EXPECT_EQ(vazio, nullptr);
  EXPECT_EQ(YRABBIT_cria(nullptr), YRABBIT_ERR_MEMORIA);
}

// The broker closes the channel on a message to an exchange it does not
// have, and on a binding to one: the publish it dropped fails, the call gets
// the broker's exception, and the channel is open again for the next calls,
// whose messages arrive. A connected context destroyed without
// disconnecting leaks nothing.
TEST(Yrabbit, BrokerClosesTheChannel) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Contexto c;
  ASSERT_EQ(c.conecta(b, b.senha), 0);
  const std::string chave = Broker::chave();
  auto chega = [&](const char* mensagem) {
    ASSERT_EQ(YRABBIT_cria_fila_msg(c.c, "amq.direct", chave.c_str()), 0);
    ASSERT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", chave.c_str(), mensagem), 0);
    char* texto = nullptr;
    int tam = 0;
    ASSERT_EQ(YRABBIT_recebe_msg(c.c, 5, &texto, &tam), 0);
    EXPECT_STREQ(texto, mensagem);
    YRABBIT_free(&texto);
  };
  EXPECT_EQ(YRABBIT_envia_msg(c.c, "yv.nao.existe", "k", "m"), YRABBIT_ERR_PUBLICA);
  chega("depois da mensagem perdida");
  EXPECT_EQ(YRABBIT_cria_fila_msg(c.c, "yv.nao.existe", chave.c_str()), YRABBIT_ERR_EXCECAO);
  chega("depois da excecao");
}

namespace {

// The broker's queues that have no consumer.
std::set<std::string> filas_sem_consumidor(const Broker& b) {
  std::set<std::string> filas;
  std::istringstream linhas(b.ctl("list_queues name consumers"));
  for (std::string nome, consumidores; linhas >> nome >> consumidores;)
    if (consumidores == "0") filas.insert(nome);
  return filas;
}

}  // namespace

// Unbinding declares a queue of its own for the call: it goes again, and the
// consumer queue keeps receiving.
TEST(Yrabbit, UnbindingLeavesNoQueueBehind) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Contexto c;
  ASSERT_EQ(c.conecta(b, b.senha), 0);
  const std::string chave = Broker::chave();
  ASSERT_EQ(YRABBIT_cria_fila_msg(c.c, "amq.direct", chave.c_str()), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(YRABBIT_desvincula_fila(c.c, "amq.direct", chave.c_str()), 0);
  EXPECT_EQ(YRABBIT_envia_msg(c.c, "amq.direct", chave.c_str(), "ainda"), 0);
  char* texto = nullptr;
  int tam = 0;
  ASSERT_EQ(YRABBIT_recebe_msg(c.c, 5, &texto, &tam), 0);
  EXPECT_STREQ(texto, "ainda");
  YRABBIT_free(&texto);
  // Other tests' queues lack a consumer only for a moment after they are
  // declared, a moment as long as the machine is loaded: a queue left
  // behind is one still without a consumer after a minute (a run that
  // passes looks again only until none of those seen first is left).
  std::set<std::string> ficaram = filas_sem_consumidor(b);
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ficaram.empty() && std::chrono::steady_clock::now() < fim) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::set<std::string> agora = filas_sem_consumidor(b);
    for (auto it = ficaram.begin(); it != ficaram.end();) it = agora.count(*it) != 0 ? std::next(it) : ficaram.erase(it);
  }
  EXPECT_TRUE(ficaram.empty()) << *ficaram.begin();
}
