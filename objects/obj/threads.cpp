// Threads, traced recursive mutexes, resource groups, holders and handle strings of the object runtime.
#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "obj_interno.hpp"
#include "obj_threads.h"
#include "thread.h"
#include "yv_number.hpp"

namespace {

// The starter's block: the new thread copies both words and then clears the
// function word, which lets the starter return.
struct Partida {
  void (*fn)(void*);
  void* arg;
};

// A thread object's block: the runner clears the object word once the
// object counts as running.
struct PartidaObjeto {
  void (*run)(YObThread*);
  YObThread* objeto;
};

template <typename T>
T carrega(T* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
template <typename T>
void grava(T* p, T v) {
  __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

void dorme_ms(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

void corpo_thread(YTHREAD_ctrl*, void* usuario, int) {
  auto* partida = static_cast<Partida*>(usuario);
  void* volatile arg = carrega(&partida->arg);
  YObLOG_masc_print(YOB_LOG_EXCECAO, "========== Iniciando thread(args=%p).", arg);
  YiniciaExcecoes();
  YContextoTry t;
  YOB_TRY(t) {
    void (*fn)(void*) = carrega(&partida->fn);
    arg = partida->arg;
    grava(&partida->fn, static_cast<void (*)(void*)>(nullptr));
    void* a = arg;
    yvobj::chama_usuario([fn, a] { fn(a); }, "YexecutaThread");
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    YExc_descreve_no_log();
  }
  YContextoTry_finaliza(&t);
  YfinalizaExcecoes();
  YObLOG_masc_print(YOB_LOG_EXCECAO, "========== Terminando thread(args=%p).", arg);
}

// Runs a thread object's run slot (the start marked the object running);
// the object is stopped again when run ends, also by an exception (a stop
// would otherwise wait for ever).
void corredor(void* bloco) {
  auto* partida = static_cast<PartidaObjeto*>(bloco);
  void (*run)(YObThread*) = partida->run;
  YObThread* volatile objeto = partida->objeto;
  grava(&partida->objeto, static_cast<YObThread*>(nullptr));
  YContextoTry t;
  YOB_TRY(t) {
    YObThread* o = objeto;
    yvobj::chama_usuario([run, o] { run(o); }, "YObThread.run");
  }
  YContextoTry_voltaContexto(&t);
  grava(&objeto->estado, static_cast<int32_t>(YOBTHREAD_PARADO));
  yvobj::finaliza_interno(&t);
}

void run_abstrato(YObThread*) { YchamouFuncaoVirtualPura(); }

void destroi_thread(void* eu) { YObThread_stop(static_cast<YObThread*>(eu)); }

void constroi_mutex(void* eu) { ::pthread_mutex_init(&static_cast<YObMutex*>(eu)->mutex, nullptr); }

void destroi_mutex(void* eu) {
  auto* m = static_cast<YObMutex*>(eu);
  YObMutex_libera(m);
  ::pthread_mutex_destroy(&m->mutex);
}

void destroi_retentor(void* eu) { YRetentor_libera(static_cast<YRetentor*>(eu)); }

// The process-wide group and its count of users.
pthread_mutex_t g_processo = PTHREAD_MUTEX_INITIALIZER;
int g_usuarios = 0;
YGrupoDeRecursos* g_grupo = nullptr;

// Look-up and creation of a group's mutexes change the group's map; two
// threads asking for one new number must find one mutex.
pthread_mutex_t g_grupos = PTHREAD_MUTEX_INITIALIZER;

YObMutex* mutex_do_recurso(YGrupoDeRecursos* g, int recurso) {
  char chave[16];
  std::snprintf(chave, sizeof chave, "%d", recurso);
  YObMutex* volatile m = nullptr;
  YObMutex* volatile novo = nullptr;
  pthread_mutex_lock(&g_grupos);
  YContextoTry t;
  YOB_TRY(t) {
    m = static_cast<YObMutex*>(YMapa_recupera(&g->mapa.mapa, chave));
    if (m == nullptr) {
      YOB_NOVO(const_cast<YObMutex**>(&novo), YObMutex_rtti);
      YObMutex_setId(novo, recurso);
      YMapa_guarda(&g->mapa.mapa, chave, novo);
      m = novo;
      novo = nullptr;
    }
  }
  YContextoTry_voltaContexto(&t);
  pthread_mutex_unlock(&g_grupos);
  YOB_SOLTA(novo);
  yvobj::finaliza_interno(&t);
  return m;
}

YGrupoDeRecursos* grupo_ou_processo(YGrupoDeRecursos* g) {
  if (g != nullptr) return g;
  pthread_mutex_lock(&g_processo);
  YGrupoDeRecursos* p = g_grupo;
  pthread_mutex_unlock(&g_processo);
  if (p == nullptr) YOB_THROW(YExc_rtti, "Grupo de recursos do processo inexistente.");
  return p;
}

// The check number of a handle string: over the characters before its third
// blank, each one's signed value XOR the previous number shifted left by one.
uint32_t verificador(const char* texto) {
  uint32_t v = 0;
  int brancos = 0;
  for (const char* p = texto; *p != '\0'; ++p) {
    if (*p == ' ' && ++brancos == 3) break;
    v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))) ^ (v << 1);
  }
  return v;
}

// The next blank-separated field of a handle string: its start and length.
const char* proximo_campo(const char* p, size_t* n) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const char* inicio = p;
  while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  *n = static_cast<size_t>(p - inicio);
  return inicio;
}

// A field of a handle string: decimal, or hexadecimal as "%p" writes it
// ("0x" in front, "(nil)" for null). Digits only, within 64 bits.
bool numero_sem_sinal(const char* p, size_t n, int base, unsigned long long* valor) {
  std::string_view campo(p, n);
  if (base == 16 && campo == "(nil)") {
    *valor = 0;
    return true;
  }
  if (base == 16 && (campo.substr(0, 2) == "0x" || campo.substr(0, 2) == "0X")) campo.remove_prefix(2);
  const auto v = base == 16 ? yv::hex_value(campo) : yv::decimal_value(campo);
  if (!v) return false;
  *valor = *v;
  return true;
}

}  // namespace

extern "C" {

YObThreadRtti YObThread_definicaoRtti = {{YOb_rtti, "YObThread", sizeof(YObThread), nullptr, destroi_thread},
                                         run_abstrato,
                                         YObThread_startImpl,
                                         YObThread_stopImpl};
definicaoRtti YObMutex_definicaoRtti = {YOb_rtti, "YObMutex", sizeof(YObMutex), constroi_mutex, destroi_mutex};
definicaoRtti YGrupoDeRecursos_definicaoRtti = {YMapaQueDestroi_rtti, "YGrupoDeRecursos", sizeof(YGrupoDeRecursos),
                                                nullptr, nullptr};
definicaoRtti YRetentor_definicaoRtti = {YOb_rtti, "YRetentor", sizeof(YRetentor), nullptr, destroi_retentor};

const definicaoRtti* YObThread_rtti(void) { return &YObThread_definicaoRtti.rtti; }
const definicaoRtti* YObMutex_rtti(void) { return &YObMutex_definicaoRtti; }
const definicaoRtti* YGrupoDeRecursos_rtti(void) { return &YGrupoDeRecursos_definicaoRtti; }
const definicaoRtti* YRetentor_rtti(void) { return &YRetentor_definicaoRtti; }

void YiniciaExcecoes(void) {
  pthread_mutex_lock(&g_processo);
  YContextoTry t;
  YOB_TRY(t) {
    if (g_usuarios == 0 && g_grupo == nullptr) YOB_NOVO(&g_grupo, YGrupoDeRecursos_rtti);
    ++g_usuarios;
  }
  YContextoTry_voltaContexto(&t);
  pthread_mutex_unlock(&g_processo);
  yvobj::finaliza_interno(&t);
}

void YfinalizaExcecoes(void) {
  pthread_mutex_lock(&g_processo);
  YGrupoDeRecursos* soltar = nullptr;
  if (g_usuarios > 0 && --g_usuarios == 0) {
    soltar = g_grupo;
    g_grupo = nullptr;
  }
  pthread_mutex_unlock(&g_processo);
  YOB_SOLTA(soltar);
}

void YexecutaThread(void (*fn)(void* arg), void* arg) {
  YTHREAD_ctrl* thread = YTHREAD_cria();
  if (thread == nullptr) {
    YObLOG_masc_print(YOB_LOG_EXCECAO, "YTHREAD_cria() falhou.");
    YOB_THROW(YExc_rtti, "falha criando thread.");
  }
  Partida partida = {fn, arg};
  int r = YTHREAD_dispara(thread, corpo_thread, &partida, 0, YTHREAD_FLAG_DESTACADO);
  if (r != 0) {
    YTHREAD_destroi(thread);
    YObLOG_masc_print(YOB_LOG_EXCECAO, "YTHREAD_dispara()=%d.", r);
    YOB_THROW(YExc_rtti, "falha disparando thread.");
  }
  YObLOG_masc_print(YOB_LOG_EXCECAO, "YTHREAD_disparado.");
  while (carrega(&partida.fn) != nullptr) dorme_ms(1);
  YObLOG_masc_print(YOB_LOG_EXCECAO, "Thread filho copiou!");
}

void Yyield(void) { dorme_ms(1); }

// ---- Thread object ----

void YObThread_start(YObThread* t) {
  if (t != nullptr) reinterpret_cast<const YObThreadRtti*>(t->ob.classe)->startImpl(t);
}

void YObThread_stop(YObThread* t) {
  if (t != nullptr) reinterpret_cast<const YObThreadRtti*>(t->ob.classe)->stopImpl(t);
}

void YObThread_startImpl(YObThread* t) {
  if (t == nullptr) return;
  // Claimed before its thread exists, so that of two starts at once one
  // starts it and the other finds it running. A stop in the meantime
  // holds: the loop then finds the object stopping and returns.
  int32_t parado = YOBTHREAD_PARADO;
  if (!__atomic_compare_exchange_n(&t->estado, &parado, YOBTHREAD_RODANDO, false, __ATOMIC_ACQ_REL,
                                   __ATOMIC_ACQUIRE))
    return;
  PartidaObjeto partida = {reinterpret_cast<const YObThreadRtti*>(t->ob.classe)->run, t};
  YContextoTry c;
  YOB_TRY(c) { YexecutaThread(corredor, &partida); }
  YContextoTry_voltaContexto(&c);
  // No thread: the object is stopped again, and the failure goes on out.
  if (controleGeral.pendente) grava(&t->estado, static_cast<int32_t>(YOBTHREAD_PARADO));
  YContextoTry_finaliza(&c);
  while (carrega(&partida.objeto) != nullptr) dorme_ms(1);
}

void YObThread_stopImpl(YObThread* t) {
  if (t == nullptr) return;
  int32_t rodando = YOBTHREAD_RODANDO;
  if (!__atomic_compare_exchange_n(&t->estado, &rodando, YOBTHREAD_PARANDO, false, __ATOMIC_ACQ_REL,
                                   __ATOMIC_ACQUIRE))
    return;
  while (carrega(&t->estado) != YOBTHREAD_PARADO) dorme_ms(100);
}

int YObThread_isAlive(YObThread* t) { return t != nullptr && carrega(&t->estado) == YOBTHREAD_RODANDO ? 1 : 0; }

unsigned int YObThread_getCurrentThreadId(void) { return static_cast<unsigned int>(::syscall(SYS_gettid)); }

// ---- Mutex ----

void YObMutex_setId(YObMutex* m, int id) {
  if (m != nullptr) m->id = id;
}

void YObMutex_requisita0(YObMutex* m, const char* arquivo, int linha) {
  if (m == nullptr) return;
  uint32_t eu = YObThread_getCurrentThreadId();
  uint32_t dono = carrega(&m->dono);
  if (dono == eu) {
    grava(&m->contagem, carrega(&m->contagem) + 1);
    return;
  }
  if (dono != 0)
    YObLOG_masc_print(YOB_LOG_ESPERA, "YObMutex: Thread %u esperando mutex %d, requisitado por thread %u em %s:%d.",
                      eu, m->id, dono, carrega(&m->arquivo) != nullptr ? carrega(&m->arquivo) : "?",
                      carrega(&m->linha));
  ::pthread_mutex_lock(&m->mutex);
  grava(&m->dono, eu);
  grava(&m->contagem, 1);
  YObLOG_masc_print(YOB_LOG_MUTEX, "YObMutex: Thread %u requisitou mutex %d.", eu, m->id);
  grava(&m->arquivo, arquivo);
  grava(&m->linha, static_cast<int32_t>(linha));
}

void YObMutex_libera(YObMutex* m) {
  if (m == nullptr) return;
  uint32_t dono = carrega(&m->dono);
  if (dono == 0) return;
  uint32_t eu = YObThread_getCurrentThreadId();
  if (dono != eu) YOB_THROW(YExc_rtti, "eu->thread != estaThread");
  int32_t resta = carrega(&m->contagem) - 1;
  grava(&m->contagem, resta);
  if (resta > 0) return;
  YObLOG_masc_print(YOB_LOG_MUTEX, "YObMutex: Thread %u liberou mutex %d.", eu, m->id);
  grava(&m->dono, 0u);
  ::pthread_mutex_unlock(&m->mutex);
}

// ---- Resource groups and holders ----

void YGrupoDeRecursos_requisita0(YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha) {
  if (g != nullptr) YObMutex_requisita0(mutex_do_recurso(g, recurso), arquivo, linha);
}

void YGrupoDeRecursos_libera(YGrupoDeRecursos* g, int recurso) {
  if (g != nullptr) YObMutex_libera(mutex_do_recurso(g, recurso));
}

void YrequisitaRecurso0(YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha) {
  YGrupoDeRecursos_requisita0(grupo_ou_processo(g), recurso, arquivo, linha);
}

void YliberaRecurso(YGrupoDeRecursos* g, int recurso) { YGrupoDeRecursos_libera(grupo_ou_processo(g), recurso); }

void YRetentor_requisita0(YRetentor* r, YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha) {
  if (r == nullptr) return;
  YRetentor_libera(r);
  // Remembered once taken, so a failed request leaves an empty holder that
  // gives nothing back.
  YrequisitaRecurso0(g, recurso, arquivo, linha);
  r->grupo = g;
  r->recurso = recurso;
}

void YRetentor_libera(YRetentor* r) {
  if (r == nullptr || r->recurso == 0) return;
  int recurso = r->recurso;
  YGrupoDeRecursos* g = r->grupo;
  r->recurso = 0;
  r->grupo = nullptr;
  YliberaRecurso(g, recurso);
}

// ---- Handle strings ----

void YObPtrToStr(char* buffer, size_t tamanho, const void* ponteiro) {
  char host[32] = "";
  ::gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  char texto[128];
  int n = std::snprintf(texto, sizeof texto, "%s %u %p ", host, static_cast<unsigned>(::getpid()), ponteiro);
  std::snprintf(texto + n, sizeof texto - static_cast<size_t>(n), "%u", verificador(texto));
  if (buffer == nullptr || std::strlen(texto) >= tamanho)
    YOB_THROW(YExc_rtti, "Estouro de buffer tentando converter ponteiro em string.");
  std::memcpy(buffer, texto, std::strlen(texto) + 1);
}

void* YObStrToPtr(const char* texto) {
  if (texto == nullptr || *texto == '\0') return nullptr;
  size_t n[4];
  const char* campo[4];
  const char* p = texto;
  int lidos = 0;
  unsigned long long pid = 0, ponteiro = 0, verif = 0;
  for (; lidos < 4; ++lidos) {
    campo[lidos] = proximo_campo(p, &n[lidos]);
    if (n[lidos] == 0) break;
    p = campo[lidos] + n[lidos];
    if (lidos == 1 && !numero_sem_sinal(campo[1], n[1], 10, &pid)) break;
    if (lidos == 2 && !numero_sem_sinal(campo[2], n[2], 16, &ponteiro)) break;
    if (lidos == 3 && !numero_sem_sinal(campo[3], n[3], 10, &verif)) break;
  }
  if (lidos < 4) YOB_THROW(YExc_rtti, "Faltam componentes no handle string.");
  // Handle strings reach the runtime from the network: a host field longer
  // than any host name is not ours, whatever its check number.
  if (n[0] > YOB_HANDLE_MAX_HOST || verif > UINT32_MAX || verificador(texto) != verif)
    YOB_THROW(YExc_rtti, "Handle string corrompido.");
  char local[32] = "";
  ::gethostname(local, sizeof local - 1);
  local[sizeof local - 1] = '\0';
  if (std::strlen(local) != n[0] || std::strncmp(local, campo[0], n[0]) != 0)
    YOB_THROW(YExc_rtti, "Handle string de outro host.");
  if (pid != static_cast<unsigned long long>(::getpid())) YOB_THROW(YExc_rtti, "Handle de outro processo.");
  return reinterpret_cast<void*>(static_cast<uintptr_t>(ponteiro));
}

}  // extern "C"
