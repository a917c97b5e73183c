// The facade when the binder fails: this program defines the binder's two
// set-up calls itself, so the facade's calls reach these first.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "dynbind.h"
#include "msgqueue.h"

namespace {
bool g_falha_cria = false;
bool g_falha_registra = false;
}  // namespace

extern "C" DYNBIND_ctrl* DYNBIND_cria(int n_bibliotecas, int n_funcoes) {
  if (g_falha_cria) return nullptr;
  using F = DYNBIND_ctrl* (*)(int, int);
  static F real = reinterpret_cast<F>(dlsym(RTLD_NEXT, "DYNBIND_cria"));
  return real(n_bibliotecas, n_funcoes);
}

extern "C" int DYNBIND_registra_biblioteca(DYNBIND_ctrl* set, const char* tag, const char* arquivo) {
  if (g_falha_registra) return DYNBIND_ERR_MEM_BIBLIOTECA;
  using F = int (*)(DYNBIND_ctrl*, const char*, const char*);
  static F real = reinterpret_cast<F>(dlsym(RTLD_NEXT, "DYNBIND_registra_biblioteca"));
  return real(set, tag, arquivo);
}

// A failed first try is remembered until YFILAMSG_termina.
TEST(MsgqueueBinder, FailedSetUpIsRemembered) {
  g_falha_cria = true;
  EXPECT_EQ(YFILAMSG_inicializa(), YFILAMSG_ERR_CONJUNTO);
  g_falha_cria = false;
  EXPECT_EQ(YFILAMSG_inicializa(), YFILAMSG_ERR_INICIALIZACAO);
  void* h = nullptr;
  int st = 0;
  EXPECT_EQ(YFILAMSG_cria(&st, &h), YFILAMSG_ERR_INICIALIZACAO);
  YFILAMSG_termina();

  g_falha_registra = true;
  EXPECT_EQ(YFILAMSG_cria(&st, &h), YFILAMSG_ERR_BIBLIOTECA);
  g_falha_registra = false;
  EXPECT_EQ(YFILAMSG_cria(&st, &h), YFILAMSG_ERR_INICIALIZACAO);
  YFILAMSG_termina();

  EXPECT_EQ(YFILAMSG_cria(&st, &h), 0);
  EXPECT_EQ(YFILAMSG_destroi(&h), 0);
  YFILAMSG_termina();
}
