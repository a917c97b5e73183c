// The AMQP wrapper against a broker that stops answering (its node stopped with SIGSTOP, a node of this program's own): every round trip gives up within the seconds of the connect, and the context connects again once the broker goes on.
#include "yrabbit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "rabbitmq_teste.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::Broker;

constexpr long kSegundos = 2;

struct Contexto {
  YRABBIT_CTX* c = nullptr;
  Contexto() { EXPECT_EQ(YRABBIT_cria(&c), 0); }
  ~Contexto() { YRABBIT_destroi(&c); }
  Contexto(const Contexto&) = delete;
  Contexto& operator=(const Contexto&) = delete;
  int conecta(const Broker& b, long segundos = kSegundos) const {
    return YRABBIT_conecta(c, segundos, "127.0.0.1", b.porta, b.usuario.c_str(), b.senha.c_str());
  }
};

}  // namespace

// With the broker stopped, a publish (its check that the broker took it,
// or, for a large message, its wait for room to send), a consumer queue, an
// unbinding and a disconnect each answer the connection failure no earlier
// than the connect's seconds and well within a minute, and leave their
// context not connected; a receive only times out and keeps its connection.
// Once the broker goes on, the contexts connect again and messages flow.
TEST(YrabbitCongelado, RoundTripsGiveUpWithinTheConnectTime) {
  Broker b("rabbitmq_congelado");
  YV_PRECISA_BROKER(b);
  const std::string chave = Broker::chave();
  const char* ex = "amq.direct";
  struct Case {
    const char* nome;
    std::function<int(YRABBIT_CTX*)> chamada;
  };
  // The message sent to the stopped broker may still be taken once it goes
  // on: its key reaches no queue.
  const std::string perdida = chave + ".perdida";
  // More than the socket buffers hold: the publish waits for room to send.
  const std::string grande(16 << 20, 'g');
  const Case cases[] = {
      {"envia", [&](YRABBIT_CTX* c) { return YRABBIT_envia_msg(c, ex, perdida.c_str(), "parado"); }},
      {"envia grande", [&](YRABBIT_CTX* c) { return YRABBIT_envia_msg(c, ex, perdida.c_str(), grande.c_str()); }},
      {"cria_fila", [&](YRABBIT_CTX* c) { return YRABBIT_cria_fila_msg(c, ex, chave.c_str()); }},
      {"desvincula", [&](YRABBIT_CTX* c) { return YRABBIT_desvincula_fila(c, ex, chave.c_str()); }},
      {"desconecta", [](YRABBIT_CTX* c) { return YRABBIT_desconecta(c); }},
  };
  std::vector<Contexto> contextos(std::size(cases));
  for (const auto& c : contextos) ASSERT_EQ(c.conecta(b), 0);
  Contexto ouvinte;
  ASSERT_EQ(ouvinte.conecta(b), 0);
  ASSERT_EQ(YRABBIT_cria_fila_msg(ouvinte.c, ex, chave.c_str()), 0);
  ASSERT_EQ(YRABBIT_envia_msg(contextos[0].c, ex, chave.c_str(), "antes"), 0);
  char* texto = nullptr;
  int tam = 0;
  ASSERT_EQ(YRABBIT_recebe_msg(ouvinte.c, 60, &texto, &tam), 0);
  EXPECT_STREQ(texto, "antes");
  YRABBIT_free(&texto);

  {
    Broker::Congelado parado(b);
    ASSERT_TRUE(parado.ok()) << "the node's processes did not stop";
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].nome);
      YRABBIT_CTX* c = contextos[i].c;
      const auto inicio = std::chrono::steady_clock::now();
      // A call that never returned would hold the test until the broker
      // goes on: it runs aside and is waited for a minute at most.
      auto fim = std::async(std::launch::async, [&] { return cases[i].chamada(c); });
      if (fim.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within 60 s of a broker that stopped answering";
        parado.solta();
        fim.wait();
        continue;
      }
      EXPECT_EQ(fim.get(), YRABBIT_ERR_ABRE);
      // librabbitmq's waits count whole milliseconds of its own clock: a
      // wait may end a few microseconds short of this one's reading.
      EXPECT_GE(std::chrono::steady_clock::now() - inicio,
                std::chrono::seconds(kSegundos) - std::chrono::milliseconds(10));
      // Not connected: each call answers as on a context never connected.
      EXPECT_EQ(YRABBIT_envia_msg(c, ex, chave.c_str(), "m"), YRABBIT_ERR_PUBLICA);
      EXPECT_EQ(YRABBIT_cria_fila_msg(c, ex, chave.c_str()), YRABBIT_ERR_FILA_DECLARA);
      EXPECT_EQ(YRABBIT_recebe_msg(c, 1, &texto, &tam), YRABBIT_ERR_RECEBE);
      YRABBIT_free(&texto);
      EXPECT_EQ(YRABBIT_desconecta(c), YRABBIT_ERR_FECHA_CANAL);
    }
    // Waiting for a delivery is no round trip: nothing came, the connection
    // stays.
    char marca = 0;
    texto = &marca;
    EXPECT_EQ(YRABBIT_recebe_msg(ouvinte.c, 1, &texto, &tam), YRABBIT_ERR_TEMPO);
    EXPECT_EQ(texto, &marca);
    if (texto != &marca) YRABBIT_free(&texto);
    texto = nullptr;
  }

  // The broker goes on: each context connects again and its message
  // reaches the listener, which kept its connection.
  for (const auto& c : contextos) {
    // Generous: the node may take a while to catch up after the stop.
    ASSERT_EQ(c.conecta(b, 60), 0);
    ASSERT_EQ(YRABBIT_envia_msg(c.c, ex, chave.c_str(), "depois"), 0);
    ASSERT_EQ(YRABBIT_recebe_msg(ouvinte.c, 60, &texto, &tam), 0);
    EXPECT_STREQ(texto, "depois");
    YRABBIT_free(&texto);
    EXPECT_EQ(YRABBIT_desconecta(c.c), 0);
  }
  EXPECT_EQ(YRABBIT_desconecta(ouvinte.c), 0);
}
