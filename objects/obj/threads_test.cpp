// Threads, thread objects, traced mutexes, resource groups, holders and handle strings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "obj_teste.hpp"
#include "obj_threads.h"

using objteste::captura;
using objteste::conta;
using objteste::log_do_runtime;

namespace {

// Waits (real time, at most 5 s) until the condition holds.
template <typename F>
bool espera(F condicao) {
  for (int i = 0; i < 5000; ++i) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look after the final sleep, so a condition that came true during it still counts.
  return condicao();
}

// Atomic because the started threads raise it while the test thread reads it.
std::atomic<int> g_feitos{0};

class Threads : public ::testing::Test {
 protected:
  void SetUp() override { g_feitos = 0; }
  // Runs after a failed ASSERT too, so log options switched on by one test do not carry over into
  // the next.
  void TearDown() override { YObLOG_muda_opcoes(0); }
};

}  // namespace

TEST_F(Threads, AThreadRunsItsFunctionAndLogsWhatEscapesIt) {
  YObLOG_muda_opcoes(YOB_LOG_EXCECAO);
  // Static, so the pointer handed to the thread stays valid even if an ASSERT leaves the test
  // while the thread still runs.
  static int argumento = 0;
  YexecutaThread([](void* a) { *static_cast<int*>(a) = 5, ++g_feitos; }, &argumento);
  YexecutaThread([](void*) {
    ++g_feitos;
    YContextoTry_throw(YExcRede_rtti, "no thread", "t.cpp", 1);
  }, nullptr);
  YexecutaThread([](void*) {
    ++g_feitos;
    throw std::runtime_error("c++");
  }, nullptr);
  // Waits for the closing log lines and not for g_feitos, which goes up before the throws: at a
  // count of 3 the exception lines checked below might not be written yet.
  ASSERT_TRUE(espera([] { return conta(log_do_runtime(), "Terminando thread") == 3; }));
  EXPECT_EQ(argumento, 5);
  EXPECT_EQ(g_feitos, 3);
  const std::string log = log_do_runtime();
  EXPECT_EQ(conta(log, "Iniciando thread(args="), 3);
  EXPECT_EQ(conta(log, "YTHREAD_disparado."), 3);
  EXPECT_EQ(conta(log, "Thread filho copiou!"), 3);
  EXPECT_EQ(conta(log, "Excecao YExcRede em t.cpp(1):no thread"), 1);
  EXPECT_EQ(conta(log, "Excecao C++ escapou de YexecutaThread."), 1);
}

namespace {

// A thread object that counts its runs and passes, and may refuse to loop.
struct Contador {
  // Must stay the first member: run_contador gets a YObThread* and casts it back to Contador*,
  // which works only while both share one address.
  YObThread thread;
  // Raised on entry to the run function, so a second loop on the same object shows as 2. The tests
  // do not set the counters themselves; they count on YalocaObjeto handing them over as zero.
  std::atomic<int> corridas;
  std::atomic<int> voltas;
  // Nonzero makes the run throw before its loop. It is a plain int, so it has to be set before the
  // object is started.
  int lanca;
};

void run_contador(YObThread* eu) {
  auto* c = reinterpret_cast<Contador*>(eu);
  ++c->corridas;
  if (c->lanca) YContextoTry_throw(YExcIOError_rtti, "run", __FILE__, __LINE__);
  // The loop has no end of its own: it leaves only once the object no longer counts as alive,
  // which is what a stop from another thread brings about.
  while (YObThread_isAlive(eu)) {
    ++c->voltas;
    Yyield();
  }
}

const definicaoRtti* Contador_rtti();
// The class record: YObThread_rtti as base and the full size of Contador, so that the counters
// behind the thread part get memory too. Only the run slot is its own; start and stop are the
// stock implementations.
YObThreadRtti g_Contador = {{YObThread_rtti, "Contador", sizeof(Contador), nullptr, nullptr},
                            run_contador,
                            YObThread_startImpl,
                            YObThread_stopImpl};
const definicaoRtti* Contador_rtti() { return &g_Contador.rtti; }

}  // namespace

TEST_F(Threads, AThreadObjectStartsOnceAndStopsWhenAsked) {
  Contador* c = nullptr;
  YalocaObjeto(&c, Contador_rtti);
  EXPECT_EQ(YObThread_isAlive(&c->thread), 0);
  YObThread_stop(&c->thread);  // stopped: returns at once
  YObThread_start(&c->thread);
  EXPECT_EQ(YObThread_isAlive(&c->thread), 1);  // running before start returns
  YObThread_start(&c->thread);
  // More than three passes also give a second loop, had the repeated start made one, time to show
  // in corridas.
  ASSERT_TRUE(espera([c] { return c->voltas > 3; }));
  EXPECT_EQ(c->corridas, 1);
  YObThread_stop(&c->thread);
  EXPECT_EQ(c->thread.estado, YOBTHREAD_PARADO);
  // Taken after stop returned. If stop came back before the loop had ended, the count would still
  // grow during the sleep.
  int voltas = c->voltas;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(c->voltas, voltas);
  YObThread_start(&c->thread);  // stopped objects start again
  ASSERT_TRUE(espera([c] { return c->corridas == 2; }));
  YliberaObjeto(c);  // the destructor stops it
}

// Two threads starting one stopped object at the same moment start one run
// loop between them; many objects at once, to meet the moment.
TEST_F(Threads, TwoStartsAtOnceStartOneRunLoop) {
  constexpr int kObjetos = 20;
  for (int rodada = 0; rodada < 5; ++rodada) {
    SCOPED_TRACE(rodada);
    Contador* c[kObjetos] = {};
    for (auto*& x : c) YalocaObjeto(&x, Contador_rtti);
    // Holds all 40 threads until the last has arrived, so that the two starts of each object fall
    // as close together as possible.
    std::barrier largada(2 * kObjetos);
    std::vector<std::thread> ts;
    for (int i = 0; i < 2 * kObjetos; ++i)
      ts.emplace_back([&, i] {
        largada.arrive_and_wait();
        // Integer division pairs the threads: 6 and 7 both start object 3. The index i is captured
        // by value because the loop changes it while earlier threads are already running.
        YObThread_start(&c[i / 2]->thread);
      });
    for (auto& t : ts) t.join();
    // Drops the joined threads before the vector is used again; joining one of them a second time
    // would throw.
    ts.clear();
    // Each loop passes a few times; then every object stopped at once.
    for (auto* x : c) ASSERT_TRUE(espera([x] { return x->voltas > 3; }));
    for (auto* x : c) ts.emplace_back([x] { YObThread_stop(&x->thread); });
    for (auto& t : ts) t.join();
    for (int i = 0; i < kObjetos; ++i) {
      EXPECT_EQ(c[i]->corridas, 1) << "object " << i;
      YliberaObjeto(c[i]);
    }
  }
}

// A run that throws leaves the object stopped, so stopping or releasing it
// does not wait for ever.
TEST_F(Threads, ARunThatThrowsLeavesTheObjectStopped) {
  Contador* c = nullptr;
  YalocaObjeto(&c, Contador_rtti);
  c->lanca = 1;
  YObThread_start(&c->thread);
  // The state is a plain field that the object's own thread changes, hence the atomic load for
  // polling it from here.
  ASSERT_TRUE(espera([c] { return __atomic_load_n(&c->thread.estado, __ATOMIC_ACQUIRE) == YOBTHREAD_PARADO; }));
  YObThread_stop(&c->thread);
  YliberaObjeto(c);

  YObThread* abstrato = nullptr;
  YalocaObjeto(&abstrato, YObThread_rtti);
  // Calls the run slot straight from the class record, without a thread, so the exception is
  // thrown where captura can catch it. The base class has no run of its own to offer.
  auto r = captura([abstrato] { reinterpret_cast<const YObThreadRtti*>(abstrato->ob.classe)->run(abstrato); });
  EXPECT_EQ(r.nome(), "YExcChamouVirtualPura");
  YliberaObjeto(abstrato);
}

TEST_F(Threads, AMutexTakenThreeTimesNeedsThreeReleases) {
  YObLOG_muda_opcoes(YOB_LOG_MUTEX | YOB_LOG_ESPERA);
  YObMutex* m = nullptr;
  YalocaObjeto(&m, YObMutex_rtti);
  YObMutex_setId(m, 21);
  for (int i = 0; i < 3; ++i) YObMutex_requisita0(m, "dono.cpp", 10 + i);
  std::atomic<bool> pegou{false};
  std::thread outro([m, &pegou] {
    YObMutex_requisita0(m, "outro.cpp", 1);
    pegou = true;
    YObMutex_libera(m);
  });
  // The log line shows that the other thread is really blocked; without this wait the releases
  // below could be over before it ever asked.
  ASSERT_TRUE(espera([] { return conta(log_do_runtime(), "esperando mutex 21") == 1; }));
  // Two of three releases bring the count from 3 to 1, so the mutex is still held. The sleep gives
  // a waiter let in too early time to set pegou.
  for (int i = 0; i < 2; ++i) {
    YObMutex_libera(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pegou);
  }
  YObMutex_libera(m);
  outro.join();
  EXPECT_TRUE(pegou);
  YObMutex_libera(m);  // free: nothing

  const std::string eu = "Thread " + std::to_string(YObThread_getCurrentThreadId());
  const std::string log = log_do_runtime();
  EXPECT_EQ(conta(log, eu + " requisitou mutex 21."), 1) << log;
  EXPECT_EQ(conta(log, eu + " liberou mutex 21."), 1);
  EXPECT_EQ(conta(log, "requisitado por thread " + std::to_string(YObThread_getCurrentThreadId()) +
                           " em dono.cpp:10."),
            1);
  YliberaObjeto(m);
}

TEST_F(Threads, OnlyTheHolderGivesAMutexBack) {
  YObMutex* m = nullptr;
  YalocaObjeto(&m, YObMutex_rtti);
  YObMutex_requisita0(m, __FILE__, __LINE__);
  std::string mensagem;
  std::thread outro([m, &mensagem] {
    // Caught inside the thread that throws, since an exception cannot leave a std::thread. The
    // text is copied to a string of the test and read only after the join.
    auto r = captura([m] { YObMutex_libera(m); });
    mensagem = r.mensagem;
  });
  outro.join();
  EXPECT_EQ(mensagem, "eu->thread != estaThread");
  // The refused release changed nothing: the mutex still belongs to this thread, which can give it
  // back.
  YObMutex_libera(m);
  YliberaObjeto(m);
}

TEST_F(Threads, GroupsHoldersAndTheProcessWideGroup) {
  // A null group means the process-wide one, which does not exist until YiniciaExcecoes has been
  // called.
  auto r = captura([] { YrequisitaRecurso0(nullptr, 3, __FILE__, __LINE__); });
  EXPECT_STREQ(r.mensagem, "Grupo de recursos do processo inexistente.");

  YGrupoDeRecursos* g = nullptr;
  YalocaObjeto(&g, YGrupoDeRecursos_rtti);
  YGrupoDeRecursos_libera(g, 8);  // made by the release, nothing given back
  // The map's key is the number in decimal text, sign included: 8 is found under "8" and -4 under
  // "-4".
  auto* m8 = static_cast<YObMutex*>(YMapa_recupera(&g->mapa.mapa, "8"));
  ASSERT_NE(m8, nullptr);
  EXPECT_EQ(m8->id, 8);
  EXPECT_EQ(m8->dono, 0u);

  YRetentor* h = nullptr;
  YalocaObjeto(&h, YRetentor_rtti);
  YRetentor_requisita0(h, g, 8, __FILE__, __LINE__);
  EXPECT_EQ(m8->contagem, 1);
  YRetentor_requisita0(h, g, -4, __FILE__, __LINE__);  // gives 8 back first
  EXPECT_EQ(m8->dono, 0u);
  auto* m4 = static_cast<YObMutex*>(YMapa_recupera(&g->mapa.mapa, "-4"));
  ASSERT_NE(m4, nullptr);
  EXPECT_EQ(m4->contagem, 1);
  YliberaObjeto(h);  // releasing the holder gives -4 back
  EXPECT_EQ(m4->dono, 0u);

  // Two calls make two users. The first YfinalizaExcecoes leaves one, so the group still serves
  // requests; the second removes it, and the release after that throws.
  YiniciaExcecoes();
  YiniciaExcecoes();
  YrequisitaRecurso0(nullptr, 3, __FILE__, __LINE__);
  YliberaRecurso(nullptr, 3);
  YfinalizaExcecoes();
  YrequisitaRecurso0(nullptr, 3, __FILE__, __LINE__);  // still one user
  YliberaRecurso(nullptr, 3);
  YfinalizaExcecoes();
  r = captura([] { YliberaRecurso(nullptr, 3); });
  EXPECT_TRUE(r.lancou);
  YliberaObjeto(g);
}

// Both threads ask for each new number at once; one mutex must serve both,
// so the plain counter it guards never loses a step.
TEST_F(Threads, TwoThreadsAskingForOneNewNumberGetOneMutex) {
  YGrupoDeRecursos* g = nullptr;
  YalocaObjeto(&g, YGrupoDeRecursos_rtti);
  constexpr int numeros = 50;
  constexpr int passos = 200;
  // Plain ints on purpose: if two mutexes were made for one number, both threads could add at once
  // and the total would fall short of 2 * 200 = 400.
  static int contador[numeros];
  std::atomic<int> largada{0};
  auto corre = [g, &largada](int eu) {
    for (int n = 0; n < numeros; ++n) {
      // Each thread adds one per number and waits for 2 * (n + 1): 2 for number 0, 4 for number 1.
      // Neither can run ahead, so both meet at every number that has no mutex yet.
      ++largada;
      while (largada < 2 * (n + 1)) std::this_thread::yield();
      for (int p = 0; p < passos; ++p) {
        YGrupoDeRecursos_requisita0(g, n, "grupo", eu);
        contador[n] = contador[n] + 1;
        YGrupoDeRecursos_libera(g, n);
      }
    }
  };
  std::thread a(corre, 1), b(corre, 2);
  a.join();
  b.join();
  // One entry per number: a mutex made twice must not leave a second entry.
  EXPECT_EQ(YMapa_tam(&g->mapa.mapa), static_cast<uint64_t>(numeros));
  for (int n = 0; n < numeros; ++n) EXPECT_EQ(contador[n], 2 * passos);
  YliberaObjeto(g);
}

namespace {

std::string handle(const void* p) {
  char buf[128];
  YObPtrToStr(buf, sizeof buf, p);
  return buf;
}

// The check number of a text, as the handle string computes it.
unsigned verificador(const std::string& texto) {
  uint32_t v = 0;
  int brancos = 0;
  for (char c : texto) {
    // Stops at the third blank without counting it, so the host, process and pointer parts are
    // covered but not the check number behind them.
    if (c == ' ' && ++brancos == 3) break;
    // Doubles the value so far and XORs in the character, modulo 2^32: "ab" gives 97, then 194 ^
    // 98 = 160. The casts sign-extend bytes above 127, whether or not plain char is signed.
    v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))) ^ (v << 1);
  }
  return v;
}

// The start must end in its third blank, as the number is appended directly to it.
std::string com_verificador(const std::string& inicio) { return inicio + std::to_string(verificador(inicio)); }

std::string host_local() {
  // Zeroed, and its last byte is kept from gethostname, so the name stays terminated even when it
  // is cut.
  char h[64] = "";
  ::gethostname(h, sizeof h - 1);
  return h;
}

}  // namespace

TEST(HandleString, RoundTripsInTheSameProcess) {
  int alvo = 0;
  const std::string h = handle(&alvo);
  char esperado[128];
  std::snprintf(esperado, sizeof esperado, "%s %u %p ", host_local().c_str(), static_cast<unsigned>(::getpid()),
                static_cast<void*>(&alvo));
  EXPECT_EQ(h, com_verificador(esperado));
  EXPECT_EQ(YObStrToPtr(h.c_str()), &alvo);
  EXPECT_EQ(YObStrToPtr(handle(nullptr).c_str()), nullptr);
  EXPECT_EQ(YObStrToPtr(nullptr), nullptr);
  EXPECT_EQ(YObStrToPtr(""), nullptr);

  char curto[128];
  // The size passed is a pretended limit, while curto itself has 128 bytes. The text's length
  // alone is refused for want of the terminator; one byte more is enough.
  auto r = captura([&] { YObPtrToStr(curto, h.size(), &alvo); });
  EXPECT_STREQ(r.mensagem, "Estouro de buffer tentando converter ponteiro em string.");
  r = captura([&] { YObPtrToStr(curto, h.size() + 1, &alvo); });
  EXPECT_FALSE(r.lancou);
}

TEST(HandleString, RefusesChangedForeignAndMalformedStrings) {
  int alvo = 0;
  const std::string h = handle(&alvo);
  const std::string pid = std::to_string(::getpid());
  const std::string corrompido = "Handle string corrompido.";
  struct Caso {
    std::string texto, erro;
  };
  // The foreign host and process cases carry a correct check number; without it they would be
  // refused as corrupted before showing the error meant here.
  std::vector<Caso> casos = {
      {"so dois", "Faltam componentes no handle string."},
      {host_local() + " " + pid + " 0x10", "Faltam componentes no handle string."},
      {com_verificador("outro-host " + pid + " 0x10 "), "Handle string de outro host."},
      {com_verificador(host_local() + " 1 0x10 "), "Handle de outro processo."},
      // Longer than any host name, with its right check number all the same.
      {com_verificador(std::string(48, 'h') + " " + pid + " 0x10 "), corrompido},
  };
  // Any character changed before the third blank, or in the check number.
  const size_t primeiro_branco = h.find(' ');
  // In "h 12 0x1 9" the blanks stand at 1, 4 and 8, so the loop changes positions 0, 2, 7 and 9:
  // host, process, pointer and check number.
  const size_t terceiro_branco = h.find(' ', h.find(' ', primeiro_branco + 1) + 1);
  for (size_t i : {size_t{0}, primeiro_branco + 1, terceiro_branco - 1, h.size() - 1}) {
    std::string t = h;
    // A '1' turns into '2' and anything else into '1', so the character is sure to differ.
    t[i] = t[i] == '1' ? '2' : '1';
    casos.push_back({t, corrompido});
  }
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const char* texto = c.texto.c_str();
    auto r = captura([texto] { YObStrToPtr(texto); });
    EXPECT_EQ(r.nome(), "YExc");
    EXPECT_STREQ(r.mensagem, c.erro.c_str());
  }
}
