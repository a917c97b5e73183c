// Object model and exceptions: construction order, try frames, handlers, messages, codes and the masked log.
#include <gtest/gtest.h>
#include <setjmp.h>

#include <cstring>
#include <string>

#include "obj.h"
#include "obj_colecoes.h"
#include "obj_stream.h"
#include "obj_teste.hpp"

using objteste::captura;
using objteste::conta;
using objteste::log_do_runtime;

namespace {

// Three levels: A (constructor, destructor) <- B (destructor only) <- C (both).
char g_ordem[64];
void anota(const char* s) { std::strncat(g_ordem, s, sizeof g_ordem - std::strlen(g_ordem) - 1); }

struct A {
  YOb ob;
  int a;
};
struct B {
  A pai;
  int b;
};
struct C {
  B pai;
  int c;
};

const definicaoRtti* A_rtti();
const definicaoRtti* B_rtti();
const definicaoRtti* C_rtti();
definicaoRtti g_A = {YOb_rtti, "A", sizeof(A), [](void*) { anota("cA "); }, [](void*) { anota("dA "); }};
definicaoRtti g_B = {A_rtti, "B", sizeof(B), nullptr, [](void*) { anota("dB "); }};
definicaoRtti g_C = {B_rtti, "C", sizeof(C), [](void* eu) {
                       anota("cC ");
                       static_cast<C*>(eu)->c = 7;
                     },
                     [](void*) { anota("dC "); }};
const definicaoRtti* A_rtti() { return &g_A; }
const definicaoRtti* B_rtti() { return &g_B; }
const definicaoRtti* C_rtti() { return &g_C; }

// A class whose destructor throws, under one whose destructor must still run.
const definicaoRtti* Falha_rtti();
definicaoRtti g_Falha = {A_rtti, "Falha", sizeof(B), nullptr, [](void*) {
                           YContextoTry_throw(YExcIOError_rtti, "destrutor", __FILE__, __LINE__);
                         }};
const definicaoRtti* Falha_rtti() { return &g_Falha; }

class Obj : public ::testing::Test {
 protected:
  void SetUp() override { g_ordem[0] = '\0'; }
  void TearDown() override { YObLOG_muda_opcoes(0); }
};

}  // namespace

TEST_F(Obj, ThreeLevelsConstructRootFirstAndDestroyLeafFirst) {
  C* c = nullptr;
  YalocaObjeto(&c, C_rtti);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->pai.pai.ob.classe, C_rtti());
  EXPECT_EQ(c->c, 7);
  EXPECT_EQ(c->pai.pai.a, 0);  // zero-filled
  EXPECT_STREQ(g_ordem, "cA cC ");
  g_ordem[0] = '\0';
  YliberaObjeto(c);
  EXPECT_STREQ(g_ordem, "dC dB dA ");
}

TEST_F(Obj, CreatingIntoAFilledOrMissingPointerDoesNothing) {
  C* c = nullptr;
  YalocaObjeto(&c, C_rtti);
  C* antes = c;
  g_ordem[0] = '\0';
  YalocaObjeto(&c, A_rtti);
  EXPECT_EQ(c, antes);
  EXPECT_EQ(c->pai.pai.ob.classe, C_rtti());
  EXPECT_STREQ(g_ordem, "");
  YalocaObjeto(nullptr, A_rtti);
  YliberaObjeto(c);
  YliberaObjeto(nullptr);
  YliberaMemoria(nullptr);
  EXPECT_EQ(YduplicaString(nullptr), nullptr);
  EXPECT_EQ(YduplicaStringTam(nullptr, 3), nullptr);
  char* d = YduplicaStringTam("abcdef", 3);
  EXPECT_STREQ(d, "abc");
  YliberaMemoria(d);
  d = YduplicaStringTam("ab", 5);  // the text ends first: nothing read past it
  EXPECT_STREQ(d, "ab");
  YliberaMemoria(d);
}

// Every destructor runs and the block is freed when one throws (the sanitizer
// would report the block otherwise); the exception reaches the caller.
TEST_F(Obj, ADestructorThatThrowsStillReleasesTheObject) {
  YOb* f = nullptr;
  YalocaObjeto(&f, Falha_rtti);
  g_ordem[0] = '\0';
  auto r = captura([f] { YliberaObjeto(f); });
  EXPECT_TRUE(r.lancou);
  EXPECT_EQ(r.nome(), "YExcIOError");
  EXPECT_STREQ(g_ordem, "dA ");
}

namespace {

// One frame with a handler for YExcRede, then one for YExc: which ran.
int trata(YRtti lancar) {
  volatile int quem = 0;
  YContextoTry t;
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) {
    YContextoTry_throw(lancar, "x", __FILE__, __LINE__);
  } else if (YContextoTry_catch(&t, YExcRede_rtti)) {
    quem = quem * 10 + 1;
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    quem = quem * 10 + 2;
  }
  YContextoTry_finaliza(&t);
  return quem;
}

}  // namespace

TEST_F(Obj, TheFirstHandlerOfAnAncestorClassIsTheOnlyOneThatRuns) {
  EXPECT_EQ(trata(YExcRede_rtti), 1);
  EXPECT_EQ(trata(YExcIOError_rtti), 2);
  EXPECT_EQ(trata(YExc_rtti), 2);  // a child's handler does not catch its parent
  EXPECT_EQ(controleGeral.pendente, 0);
  EXPECT_EQ(controleGeral.atual, nullptr);
}

namespace {

// An inner frame with a YExcRede handler and a clean-up inside an outer frame
// catching YExc; the order of what ran is written into g_ordem.
void aninhado(YRtti lancar, bool relancar) {
  YContextoTry fora;
  fora.estado = 0;
  YContextoTry_inicia(&fora);
  if (setjmp(fora.contexto) == 0) {
    YContextoTry dentro;
    dentro.estado = 0;
    YContextoTry_inicia(&dentro);
    if (setjmp(dentro.contexto) == 0) {
      YContextoTry_throw(lancar, nullptr, __FILE__, __LINE__);
    } else if (YContextoTry_catch(&dentro, YExcRede_rtti)) {
      anota("trata-dentro ");
      if (relancar) YContextoTry_rethrow();
    }
    YContextoTry_voltaContexto(&dentro);
    anota("limpa-dentro ");
    YContextoTry_finaliza(&dentro);
    anota("depois-dentro ");
  } else if (YContextoTry_catch(&fora, YExc_rtti)) {
    anota("trata-fora ");
  }
  YContextoTry_finaliza(&fora);
}

}  // namespace

TEST_F(Obj, AnUncaughtExceptionRunsTheCleanUpThenTheEnclosingHandler) {
  struct Caso {
    YRtti lancar;
    bool relancar;
    const char* ordem;
  };
  const Caso casos[] = {
      {YExcIOError_rtti, false, "limpa-dentro trata-fora "},
      {YExcRede_rtti, false, "trata-dentro limpa-dentro depois-dentro "},
      {YExcRede_rtti, true, "trata-dentro limpa-dentro trata-fora "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ordem);
    g_ordem[0] = '\0';
    aninhado(c.lancar, c.relancar);
    EXPECT_STREQ(g_ordem, c.ordem);
    EXPECT_EQ(controleGeral.atual, nullptr);
  }
}

// Clean-up code that runs its own protected blocks (releasing a file stream,
// reading a socket) while an exception is on its way out: those blocks close
// normally without taking the exception with them, and it reaches the
// enclosing handler after the whole clean-up ran.
TEST_F(Obj, ACleanUpWithProtectedBlocksOfItsOwnRunsToItsEnd) {
  auto r = captura([] {
    YContextoTry t;
    t.estado = 0;
    YContextoTry_inicia(&t);
    if (setjmp(t.contexto) == 0) YContextoTry_throw(YExcRede_rtti, "original", "o.cpp", 1);
    YContextoTry_voltaContexto(&t);
    YFileStream* f = nullptr;
    YalocaObjeto(&f, YFileStream_rtti);
    YFileStream_abreArquivo(f, "x.txt", "w");
    YStream_puts(&f->stream, "gravado");
    YliberaObjeto(f);  // its close runs a protected flush
    auto dentro = captura([] { YContextoTry_throw(YExcIOError_rtti, nullptr, "d.cpp", 2); });
    EXPECT_TRUE(dentro.lancou);  // caught inside the clean-up, which goes on
    anota("fim-da-limpeza ");
    YContextoTry_finaliza(&t);
    anota("depois ");
  });
  EXPECT_STREQ(g_ordem, "fim-da-limpeza ");
  EXPECT_EQ(r.nome(), "YExcRede");  // the exception that was on its way, as it was
  EXPECT_EQ(std::string(r.mensagem).rfind("original", 0), 0u);
  EXPECT_EQ(yvtest::read_file("x.txt"), "gravado");
  EXPECT_EQ(controleGeral.atual, nullptr);
}

namespace {

const definicaoRtti* Automatico_rtti();
definicaoRtti g_Automatico = {YOb_rtti, "Automatico", sizeof(YOb), nullptr, [](void*) { anota("solto "); }};
const definicaoRtti* Automatico_rtti() { return &g_Automatico; }

}  // namespace

TEST_F(Obj, AutomaticObjectsAreReleasedAtTheFirstCatchTest) {
  YContextoTry t;
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) {
    void* o = YContextoTry_alocaObjetoAutomatico(&t, Automatico_rtti);
    EXPECT_NE(o, nullptr);
    YContextoTry_alocaObjetoAutomatico(&t, Automatico_rtti);
    anota("corpo ");
    YContextoTry_throw(YExcIOError_rtti, nullptr, __FILE__, __LINE__);
  } else if (YContextoTry_catch(&t, YExcRede_rtti)) {
    anota("errado ");
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    anota("trata ");
  }
  YContextoTry_finaliza(&t);
  EXPECT_STREQ(g_ordem, "corpo solto solto trata ");

  // A frame left normally releases them too.
  g_ordem[0] = '\0';
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) YContextoTry_alocaObjetoAutomatico(&t, Automatico_rtti);
  YContextoTry_voltaContexto(&t);
  anota("limpa ");
  YContextoTry_finaliza(&t);
  EXPECT_STREQ(g_ordem, "solto limpa ");
}

// The throw from the handler skips the rest of the handler and the frame's own
// clean-up; its text follows the first one's.
TEST_F(Obj, AThrowInsideAHandlerGoesToTheEnclosingFrame) {
  auto r = captura([] {
    YContextoTry t;
    t.estado = 0;
    YContextoTry_inicia(&t);
    if (setjmp(t.contexto) == 0) {
      YContextoTry_throw(YExcRede_rtti, "primeiro;", __FILE__, __LINE__);
    } else if (YContextoTry_catch(&t, YExc_rtti)) {
      anota("trata ");
      YContextoTry_throw(YExcIOError_rtti, "segundo", __FILE__, __LINE__);
      anota("resto ");
    }
    YContextoTry_voltaContexto(&t);
    anota("limpa ");
    YContextoTry_finaliza(&t);
  });
  EXPECT_STREQ(g_ordem, "trata ");
  EXPECT_EQ(r.nome(), "YExcIOError");
  EXPECT_STREQ(r.mensagem, "primeiro;segundo");
}

TEST_F(Obj, TheMessageCollectsPrintfsAndThrowsWithinItsBuffer) {
  auto r = captura([] {
    YContextoTry_printf("Falha abrindo \"%s\".", "x");
    YContextoTry_throw(YExcIOError_rtti, nullptr, "f.cpp", 12);
  });
  EXPECT_STREQ(r.mensagem, "Falha abrindo \"x\".");

  const std::string longo(3000, 'a');
  const char* texto = longo.c_str();
  r = captura([texto] {
    YContextoTry_printf("%s", texto);
    EXPECT_EQ(std::strlen(controleGeral.mensagem), 2046u);
    YContextoTry_throw(YExc_rtti, "bcd", __FILE__, __LINE__);
  });
  EXPECT_EQ(std::strlen(r.mensagem), 2047u);
  EXPECT_EQ(r.mensagem[2046], 'b');

  r = captura([texto] { YContextoTry_throw(YExc_rtti, texto, __FILE__, __LINE__); });
  EXPECT_EQ(std::strlen(r.mensagem), 2047u);
}

TEST_F(Obj, ANormalCloseEmptiesTheMessageAndKeepsTheCode) {
  YContextoTry_setCodigo(5);
  auto r = captura([] { YContextoTry_throwCodigo(7, "sete", "c.cpp", 3); });
  EXPECT_EQ(r.nome(), "YExcCodigo");
  EXPECT_EQ(r.codigo, 7);
  EXPECT_STREQ(r.mensagem, "sete");
  EXPECT_EQ(YContextoTry_getCodigo(), 7);
  EXPECT_STREQ(controleGeral.mensagem, "");  // closed with nothing pending
  EXPECT_STREQ(controleGeral.arquivo, "c.cpp");
  EXPECT_EQ(controleGeral.linha, 3);
  EXPECT_GT(controleGeral.profundidade, 0);

  r = captura([] { YchamouFuncaoVirtualPura(); });
  EXPECT_EQ(r.nome(), "YExcChamouVirtualPura");
  EXPECT_STREQ(r.mensagem, "tentou executar fun\xE7\xE3o virtual pura em classe abstrata.");
}

TEST_F(Obj, ATraceLineForEveryAllocationUnderMaskBit1) {
  YObLOG_muda_opcoes(YOB_LOG_ALOCACAO);
  YVetor* v = nullptr;
  YalocaObjeto_debug(&v, YVetor_rtti, "meu.cpp", 42);
  YliberaObjeto_debug(v, "meu.cpp", 43);
  char* m = static_cast<char*>(YalocaMemoria_debug(2, "m.c", 1));
  std::memcpy(m, "\x05", 2);
  m = static_cast<char*>(YrealocaMemoria_debug(m, 64, "m.c", 2));
  YliberaMemoria_debug(m, "m.c", 3);
  YObLOG_masc_dump(YOB_LOG_ALOCACAO | YOB_LOG_PILHA, "bloco", "AB", 2);
  YObLOG_masc_dump(YOB_LOG_PILHA, "calado", "AB", 2);
  YObLOG_muda_opcoes(0);
  void* calado = YalocaMemoria_debug(4, "calado.c", 1);
  YliberaMemoria(calado);

  const std::string log = log_do_runtime();
  EXPECT_EQ(conta(log, "[32]:ALOC-Obj meu.cpp(42)"), 1) << log;
  EXPECT_EQ(conta(log, "[0]:FREE meu.cpp(43)"), 1);
  EXPECT_EQ(conta(log, "[2]:ALOC m.c(1)"), 1);
  // The old block's first word: a 2-byte block holds only its low half
  // (the allocator may keep more bytes behind it, never written).
  const std::size_t fim = log.find("]:FREE-realloc m.c(2)");
  ASSERT_NE(fim, std::string::npos) << log;
  const std::size_t ini = log.rfind('[', fim);
  ASSERT_NE(ini, std::string::npos);
  EXPECT_EQ(std::stoul(log.substr(ini + 1, fim - ini - 1)) & 0xFFFFu, 5u) << log;
  EXPECT_EQ(conta(log, "]:FREE-realloc m.c(2)"), 1);
  EXPECT_EQ(conta(log, "[64]:REALOC m.c(2)"), 1);
  EXPECT_EQ(conta(log, ":FREE m.c(3)"), 1);
  EXPECT_EQ(conta(log, "calado"), 0);
  EXPECT_EQ(conta(log, "bloco[2]4142"), 1);
}

TEST_F(Obj, MaskBitsChooseTraceExceptionAndBacktraceLines) {
  struct Caso {
    unsigned mascara;
    int trace, excecao;
    bool pilha;
  };
  const Caso casos[] = {{0, 0, 0, false}, {3, 1, 1, false}, {2 | 4, 0, 1, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mascara);
    const size_t antes = log_do_runtime().size();
    YObLOG_muda_opcoes(c.mascara);
    YOb* o = nullptr;
    YalocaObjeto(&o, YOb_rtti);
    YliberaObjeto(o);
    YContextoTry t;
    t.estado = 0;
    YContextoTry_inicia(&t);
    if (setjmp(t.contexto) == 0) {
      errno = 4;
      YContextoTry_throw(YExcRede_rtti, "caiu", "rede.cpp", 9);
    } else if (YContextoTry_catch(&t, YExc_rtti)) {
      YExc_descreve_no_log();  // the message lasts until the frame closes
    }
    YContextoTry_finaliza(&t);
    YObLOG_muda_opcoes(0);
    const std::string log = log_do_runtime().substr(antes);
    EXPECT_EQ(conta(log, ":ALOC-Obj "), c.trace) << log;
    EXPECT_EQ(conta(log, "Excecao YExcRede em rede.cpp(9):caiu (errno=4,erroRede="), c.excecao);
    EXPECT_EQ(log.find(" \t") != std::string::npos, c.pilha);
  }
}

TEST_F(Obj, TheDescriptionGoesIntoAStreamOrAnyLogChannel) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  GENLOG_def canal = {"TESTE", "TESTE", nullptr, 0x42, 0, 0x0D, 0, 102400, 26, 12, 10};
  GENLOG_instala(&canal, 0);
  captura(
      [] {
        errno = 2;
        YContextoTry_throw(YExcIOError_rtti, "sem arquivo", "io.cpp", 77);
      },
      [s, &canal] {
        YExc_descreveEmStream(s);
        YExc_descreveEmGenLog(&canal);
      });
  GENLOG_desinstala(&canal);
  const std::string texto = YStream_str(s);
  EXPECT_EQ(texto.rfind("Exce\xE7\xE3o YExcIOError em io.cpp:77 (errno = 2):sem arquivo\n", 0), 0u) << texto;
  EXPECT_GT(conta(texto, "\n"), 1);  // the backtrace lines follow
  YliberaObjeto(s);
  std::string gravado;
  for (const auto& e : std::filesystem::directory_iterator("TESTE")) gravado += yvtest::read_file(e.path().string());
  EXPECT_EQ(conta(gravado, "Exce\xE7\xE3o YExcIOError em io.cpp:77 (errno = 2):sem arquivo"), 1) << gravado;
}

// With no frame to go to, the exception is logged and the process ends.
TEST(ObjDeathTest, AThrowWithNoOpenFrameAborts) {
  EXPECT_DEATH(YContextoTry_throw(YExcRede_rtti, "ninguem", "solto.cpp", 1), "YExcRede em solto.cpp\\(1\\):ninguem");
  EXPECT_DEATH(
      {
        YContextoTry t;
        t.estado = 0;
        YContextoTry_inicia(&t);
        if (setjmp(t.contexto) == 0) YContextoTry_throw(YExcRede_rtti, "fora", "f.cpp", 2);
        YContextoTry_finaliza(&t);
      },
      "fora");
}
