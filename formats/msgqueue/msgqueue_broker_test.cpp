// Message-queue facade over the AMQP wrapper, loaded by name, against the tests' broker: forwarding, the wrapper's codes through the status.
#include "msgqueue.h"

#include <gtest/gtest.h>

#include <string>

#include "rabbitmq_teste.hpp"
#include "sock_testutil.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::Broker;

// A handle of the wrapper, made and freed through the facade.
struct Handle {
  void* h = nullptr;
  Handle() {
    int st = -1;
    EXPECT_EQ(YFILAMSG_cria(&st, &h), 0);
    EXPECT_EQ(st, 0);
    EXPECT_NE(h, nullptr);
  }
  ~Handle() { EXPECT_EQ(YFILAMSG_destroi(&h), 0); }
  int conecta(const Broker& b, int* st, const std::string& senha) const {
    return YFILAMSG_conecta(st, h, 5, "127.0.0.1", b.porta, b.usuario.c_str(), senha.c_str());
  }
};

}  // namespace

TEST(Msgqueue, PublishAndConsumeThroughTheWrapper) {
  Broker b;
  YV_PRECISA_BROKER(b);
  ASSERT_EQ(YFILAMSG_inicializa(), 0);
  const std::string chave = Broker::chave();
  {
    Handle pub, sub;
    int st = -1;
    ASSERT_EQ(pub.conecta(b, &st, b.senha), 0);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(sub.conecta(b, nullptr, b.senha), 0);
    EXPECT_EQ(YFILAMSG_cria_fila_msg(&st, sub.h, "amq.direct", chave.c_str()), 0);
    EXPECT_EQ(YFILAMSG_envia_msg(&st, pub.h, "amq.direct", (chave + ".outra").c_str(), "perdida"), 0);
    EXPECT_EQ(YFILAMSG_envia_msg(&st, pub.h, "amq.direct", chave.c_str(), "venda 123"), 0);
    char* texto = nullptr;
    int tam = -1;
    EXPECT_EQ(YFILAMSG_recebe_msg(&st, sub.h, 5, &texto, &tam), 0);
    EXPECT_EQ(st, 0);
    ASSERT_NE(texto, nullptr);
    EXPECT_STREQ(texto, "venda 123");
    EXPECT_EQ(tam, 9);
    EXPECT_EQ(YFILAMSG_libera(&texto), 0);
    EXPECT_EQ(texto, nullptr);
    // The message to the other key reached no queue of ours.
    EXPECT_EQ(YFILAMSG_recebe_msg(&st, sub.h, 1, &texto, &tam), 0);
    EXPECT_EQ(st, YFILAMSG_WRAPPER_TEMPO);
    EXPECT_EQ(YFILAMSG_desvincula_fila(&st, sub.h, "amq.direct", chave.c_str()), 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(YFILAMSG_desconecta(&st, pub.h), 0);
    EXPECT_EQ(YFILAMSG_desconecta(&st, sub.h), 0);
  }
  YFILAMSG_termina();
}

// A time limit that passes without a message is success with length 0.
TEST(Msgqueue, TimeOutIsAnEmptySuccess) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Handle h;
  int st = 0;
  ASSERT_EQ(h.conecta(b, &st, b.senha), 0);
  ASSERT_EQ(YFILAMSG_cria_fila_msg(&st, h.h, "amq.direct", Broker::chave().c_str()), 0);
  char* texto = nullptr;
  int tam = 77;
  EXPECT_EQ(YFILAMSG_recebe_msg(&st, h.h, 1, &texto, &tam), 0);
  EXPECT_EQ(st, YFILAMSG_WRAPPER_TEMPO);
  EXPECT_EQ(tam, 0);
  EXPECT_EQ(texto, nullptr);
}

// The wrapper's code reaches the caller through the status; the facade
// answers the function's own code. Failures made by real means: a refused
// login, nothing listening, calls on a handle that is not connected.
TEST(Msgqueue, WrapperFailuresTable) {
  Broker b;
  YV_PRECISA_BROKER(b);
  Handle h;
  struct Case {
    const char* nome;
    int esperado;
    int wrapper;
  };
  const Case cases[] = {{"wrong password", YFILAMSG_ERR_CONECTA, 29109},
                        {"nothing listening", YFILAMSG_ERR_CONECTA, 29108},
                        {"publish", YFILAMSG_ERR_ENVIA, 29115},
                        {"queue", YFILAMSG_ERR_CRIA_FILA, 29119},
                        {"unbind", YFILAMSG_ERR_DESVINCULA, 29116},
                        {"receive", YFILAMSG_ERR_RECEBE, 29102},
                        {"disconnect", YFILAMSG_ERR_DESCONECTA, 29112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nome);
    const std::string nome = c.nome;
    int st = 0;
    int got = -1;
    char* texto = nullptr;
    int tam = 0;
    if (nome == "wrong password") got = h.conecta(b, &st, b.senha + "x");
    if (nome == "nothing listening")
      got = YFILAMSG_conecta(&st, h.h, 2, "127.0.0.1", yvtest::refused_port(), "u", "p");
    if (nome == "publish") got = YFILAMSG_envia_msg(&st, h.h, "amq.direct", "k", "m");
    if (nome == "queue") got = YFILAMSG_cria_fila_msg(&st, h.h, "amq.direct", "k");
    if (nome == "unbind") got = YFILAMSG_desvincula_fila(&st, h.h, "amq.direct", "k");
    if (nome == "receive") got = YFILAMSG_recebe_msg(&st, h.h, 1, &texto, &tam);
    if (nome == "disconnect") got = YFILAMSG_desconecta(&st, h.h);
    EXPECT_EQ(got, c.esperado);
    EXPECT_EQ(st, c.wrapper);
  }
}

// The wrapper has no YRABBIT_ultimo_status: its slot never binds.
TEST(Msgqueue, LastStatusNeverBinds) {
  Broker b;
  YV_PRECISA_BROKER(b);
  {
    Handle h;
    int st = 0;
    int ultimo = 4242;
    EXPECT_EQ(YFILAMSG_ultimo_status(&ultimo, h.h), YFILAMSG_ERR_STATUS_FUNC);
    EXPECT_EQ(YFILAMSG_x_conecta(&st, &ultimo, h.h, 5, "127.0.0.1", b.porta, b.usuario.c_str(), b.senha.c_str()),
              0);
    EXPECT_EQ(ultimo, 4242);
    EXPECT_EQ(YFILAMSG_ultimo_status(&ultimo, h.h), YFILAMSG_ERR_STATUS_FUNC);
  }
  YFILAMSG_termina();
  EXPECT_EQ(YFILAMSG_inicializa(), 0);
  EXPECT_EQ(YFILAMSG_inicializa(), 0);
}
