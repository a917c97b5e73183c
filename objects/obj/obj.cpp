// The object model: root and exception class records, the traced allocator, try frames, throws and the masked log.
#include <errno.h>
#include <execinfo.h>
#include <malloc.h>
#include <netdb.h>
#include <pthread.h>
#include <setjmp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "obj.h"
#include "obj_colecoes.h"
#include "obj_interno.hpp"
#include "obj_stream.h"

__thread YControleExcecoes controleGeral;

namespace {

definicaoRtti g_YOb = {nullptr, "YOb", sizeof(YOb), nullptr, nullptr};
definicaoRtti g_YExc = {YOb_rtti, "YExc", 0, nullptr, nullptr};
definicaoRtti g_YExcChamouVirtualPura = {YExc_rtti, "YExcChamouVirtualPura", 0, nullptr, nullptr};
definicaoRtti g_YExcCodigo = {YExc_rtti, "YExcCodigo", 0, nullptr, nullptr};
definicaoRtti g_YExcRede = {YExc_rtti, "YExcRede", 0, nullptr, nullptr};
definicaoRtti g_YExcNaoImplementado = {YExc_rtti, "YExcNaoImplementado", 0, nullptr, nullptr};
definicaoRtti g_YExcIOError = {YExc_rtti, "YExcIOError", 0, nullptr, nullptr};

std::atomic<unsigned int> g_mascara{0};
// The log front-end installs its channel on the first line without a lock;
// the runtime writes from several threads, so its lines take this one.
pthread_mutex_t g_log = PTHREAD_MUTEX_INITIALIZER;

const char* ou(const char* texto, const char* senao) { return texto != nullptr ? texto : senao; }

// The first 32-bit word of a block for the trace, never reading past a
// block smaller than a word.
unsigned int primeira_palavra(const void* bloco) {
  uint32_t w = 0;
  size_t n = malloc_usable_size(const_cast<void*>(bloco));
  std::memcpy(&w, bloco, n < sizeof w ? n : sizeof w);
  return w;
}

// The address is written out as text first: the trace never hands a freed
// (or not yet written) block to the formatter.
void rastro_texto(const char* bloco, unsigned int numero, const char* marca, const char* arquivo, int linha) {
  YObLOG_masc_print(YOB_LOG_ALOCACAO, "%s[%u]:%s %s(%d)", bloco, numero, marca, ou(arquivo, "?"), linha);
}

struct Endereco {
  char texto[24];
};

Endereco endereco(void* p) {
  Endereco e;
  std::snprintf(e.texto, sizeof e.texto, "%p", p);
  return e;
}

void rastro(void* bloco, unsigned int numero, const char* marca, const char* arquivo, int linha) {
  if (yvobj::log_ligado(YOB_LOG_ALOCACAO)) rastro_texto(endereco(bloco).texto, numero, marca, arquivo, linha);
}

void constroi(const definicaoRtti* r, void* objeto) {
  if (r->pai != nullptr) constroi(r->pai(), objeto);
  if (r->construtor != nullptr) r->construtor(objeto);
}

bool ligado(const YContextoTry* t) {
  for (const YContextoTry* f = controleGeral.atual; f != nullptr; f = f->anterior)
    if (f == t) return true;
  return false;
}

// Unlinks first, so that a destructor of an automatic object that throws
// reaches the enclosing frame.
void deixa(YContextoTry* t) {
  if (t == nullptr || !ligado(t)) return;
  controleGeral.atual = t->anterior;
  YVetorQueDestroi* automaticos = t->automaticos;
  t->anterior = nullptr;
  t->automaticos = nullptr;
  if (automaticos != nullptr) YOB_SOLTA(automaticos);
}

[[noreturn]] void salta();

void descreve_sempre() {
  const YControleExcecoes& c = controleGeral;
  yvobj::log_sempre("Excecao %s em %s(%d):%s (errno=%d,erroRede=%d).", c.classe != nullptr ? c.classe->nome : "?",
                    ou(c.arquivo, "?"), c.linha, c.mensagem, c.erroSistema, c.erroRede);
  std::fprintf(stderr, "Excecao %s em %s(%d):%s sem tratador; abortando.\n",
               c.classe != nullptr ? c.classe->nome : "?", ou(c.arquivo, "?"), c.linha, c.mensagem);
  backtrace_symbols_fd(c.pilha, c.profundidade, 2);
}

// Frames opened while an exception is on its way out (by clean-up code, by
// the release of a frame's automatic objects) set that exception aside until
// they close, so that their own normal close does not jump with it and cut
// the clean-up short. Strictly nested, like the frames.
constexpr int k_max_guardados = 64;
struct Guardado {
  const YContextoTry* frame;
  const definicaoRtti* classe;
  const char* arquivo;
  int32_t linha, erroSistema, erroRede;
};
__thread Guardado g_guardados[k_max_guardados];
__thread int g_n_guardados;

void guarda_pendente(const YContextoTry* t) {
  const YControleExcecoes& c = controleGeral;
  g_guardados[g_n_guardados++] = {t, c.classe, c.arquivo, c.linha, c.erroSistema, c.erroRede};
  controleGeral.pendente = 0;
}

// Closes the frame: its own pending exception jumps outwards; otherwise the
// exception it had set aside, if any, is pending again as it was. True when
// there was nothing at all to pass on.
bool fecha(YContextoTry* t) {
  deixa(t);
  bool guardado = g_n_guardados > 0 && g_guardados[g_n_guardados - 1].frame == t;
  if (guardado) --g_n_guardados;
  if (controleGeral.pendente) salta();
  if (!guardado) return true;
  const Guardado& g = g_guardados[g_n_guardados];
  YControleExcecoes& c = controleGeral;
  c.classe = g.classe;
  c.arquivo = g.arquivo;
  c.linha = g.linha;
  c.erroSistema = g.erroSistema;
  c.erroRede = g.erroRede;
  c.pendente = 1;
  return false;
}

// Jumps to the innermost frame; with none the exception has nowhere to go.
[[noreturn]] void salta() {
  // Frames left by the jump (a throw from a handler or a clean-up) never
  // reach their close: forget what they had set aside.
  while (g_n_guardados > 0 && !ligado(g_guardados[g_n_guardados - 1].frame)) --g_n_guardados;
  if (controleGeral.atual == nullptr) {
    descreve_sempre();
    std::abort();
  }
  longjmp(controleGeral.atual->contexto, 1);
}

}  // namespace

namespace yvobj {

bool log_ligado(unsigned int bits) { return (bits & g_mascara.load(std::memory_order_relaxed)) != 0; }

void log_vprint(unsigned int bits, const char* formato, va_list args) {
  if (!log_ligado(bits)) return;
  pthread_mutex_lock(&g_log);
  YObLOG_p_lista_print(nullptr, formato, args);
  pthread_mutex_unlock(&g_log);
}

void log_sempre(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  pthread_mutex_lock(&g_log);
  YObLOG_p_lista_print(nullptr, formato, args);
  pthread_mutex_unlock(&g_log);
  va_end(args);
}

void log_excecao_cpp(const char* onde) { log_sempre("Excecao C++ escapou de %s.", ou(onde, "?")); }

char* formata(const char* formato, va_list args) {
  va_list copia;
  va_copy(copia, args);
  int n = std::vsnprintf(nullptr, 0, ou(formato, ""), copia);
  va_end(copia);
  if (n < 0) YOB_THROW(YExc_rtti, "Falha formatando texto.");
  char* texto = static_cast<char*>(YOB_ALOCA(static_cast<size_t>(n) + 1));
  va_copy(copia, args);
  std::vsnprintf(texto, static_cast<size_t>(n) + 1, ou(formato, ""), copia);
  va_end(copia);
  return texto;
}

char* formataf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  char* texto = formata(formato, args);
  va_end(args);
  return texto;
}

void troca_texto(char** campo, const char* texto) {
  char* novo = YduplicaString(texto);
  YOB_LIBERA(*campo);
  *campo = novo;
}

void finaliza_interno(YContextoTry* t) { fecha(t); }

void engole(YContextoTry* t) {
  deixa(t);
  controleGeral.pendente = 0;
}

void relanca() {
  controleGeral.pendente = 1;
  salta();
}

}  // namespace yvobj

extern "C" {

const definicaoRtti* YOb_rtti(void) { return &g_YOb; }
const definicaoRtti* YExc_rtti(void) { return &g_YExc; }
const definicaoRtti* YExcChamouVirtualPura_rtti(void) { return &g_YExcChamouVirtualPura; }
const definicaoRtti* YExcCodigo_rtti(void) { return &g_YExcCodigo; }
const definicaoRtti* YExcRede_rtti(void) { return &g_YExcRede; }
const definicaoRtti* YExcNaoImplementado_rtti(void) { return &g_YExcNaoImplementado; }
const definicaoRtti* YExcIOError_rtti(void) { return &g_YExcIOError; }

// ---- Allocation ----

void* YalocaMemoria_debug(size_t tamanho, const char* arquivo, int linha) {
  void* bloco = std::malloc(tamanho != 0 ? tamanho : 1);
  if (bloco == nullptr) {
    YObLOG_masc_print(YOB_LOG_ALOCACAO, "Falha ALOC %ldb %s(%d)", static_cast<long>(tamanho), ou(arquivo, "?"),
                      linha);
    YOB_THROW(YExc_rtti, "Falha alocando mem\xF3ria.");
  }
  rastro(bloco, static_cast<unsigned int>(tamanho), "ALOC", arquivo, linha);
  return bloco;
}

void* YalocaMemoria(size_t tamanho) { return YalocaMemoria_debug(tamanho, __FILE_NAME__, __LINE__); }

void* YrealocaMemoria_debug(void* bloco, size_t tamanho, const char* arquivo, int linha) {
  const bool rastrear = bloco != nullptr && yvobj::log_ligado(YOB_LOG_ALOCACAO);
  unsigned int antes = 0;
  Endereco velho = {};
  if (rastrear) {  // read before the block may move
    antes = primeira_palavra(bloco);
    velho = endereco(bloco);
  }
  void* novo = std::realloc(bloco, tamanho != 0 ? tamanho : 1);
  if (novo == nullptr) {
    YObLOG_masc_print(YOB_LOG_ALOCACAO, "Falha REALOC prev=%p %ldb %s(%d)", bloco, static_cast<long>(tamanho),
                      ou(arquivo, "?"), linha);
    YOB_THROW(YExc_rtti, "Falha realocando mem\xF3ria.");
  }
  if (rastrear) rastro_texto(velho.texto, antes, "FREE-realloc", arquivo, linha);
  rastro(novo, static_cast<unsigned int>(tamanho), "REALOC", arquivo, linha);
  return novo;
}

void* YrealocaMemoria(void* bloco, size_t tamanho) {
  return YrealocaMemoria_debug(bloco, tamanho, __FILE_NAME__, __LINE__);
}

void YliberaMemoria_debug(void* bloco, const char* arquivo, int linha) {
  if (bloco == nullptr) return;
  if (yvobj::log_ligado(YOB_LOG_ALOCACAO)) rastro(bloco, primeira_palavra(bloco), "FREE", arquivo, linha);
  std::free(bloco);
}

void YliberaMemoria(void* bloco) { YliberaMemoria_debug(bloco, __FILE_NAME__, __LINE__); }

char* YduplicaString(const char* texto) {
  if (texto == nullptr) return nullptr;
  size_t n = std::strlen(texto);
  char* copia = static_cast<char*>(YOB_ALOCA(n + 1));
  std::memcpy(copia, texto, n + 1);
  return copia;
}

char* YduplicaStringTam(const char* texto, size_t n) {
  if (texto == nullptr) return nullptr;
  char* copia = static_cast<char*>(YOB_ALOCA(n + 1));
  size_t k = strnlen(texto, n);
  std::memcpy(copia, texto, k);
  std::memset(copia + k, 0, n + 1 - k);
  return copia;
}

void YalocaObjeto_debug(void* ponteiro, YRtti classe, const char* arquivo, int linha) {
  void** destino = static_cast<void**>(ponteiro);
  if (destino == nullptr || *destino != nullptr || classe == nullptr) return;
  const definicaoRtti* r = classe();
  // Exception records carry size 0 and are never meant to be instantiated;
  // the class word still needs its room.
  size_t tamanho = r->tamanho > sizeof(YOb) ? r->tamanho : sizeof(YOb);
  void* objeto = std::calloc(1, tamanho);
  if (objeto == nullptr) {
    YObLOG_masc_print(YOB_LOG_ALOCACAO, "Falha ALOC-Obj rtti=%p %ldb %s(%d)", reinterpret_cast<void*>(classe),
                      static_cast<long>(r->tamanho), ou(arquivo, "?"), linha);
    YOB_THROW(YExc_rtti, "Falha alocando objeto.");
  }
  rastro(objeto, static_cast<unsigned int>(r->tamanho), "ALOC-Obj", arquivo, linha);
  static_cast<YOb*>(objeto)->classe = r;
  *destino = objeto;
  constroi(r, objeto);
}

void YalocaObjeto(void* ponteiro, YRtti classe) { YalocaObjeto_debug(ponteiro, classe, __FILE_NAME__, __LINE__); }

void YliberaObjeto_debug(void* objeto, const char* arquivo, int linha) {
  if (objeto == nullptr) return;
  YOb* ob = static_cast<YOb*>(objeto);
  if (ob->classe == nullptr) {
    YliberaMemoria_debug(objeto, arquivo, linha);
    return;
  }
  // Every destructor runs and the block is freed even when one throws; the
  // last exception then goes on.
  const definicaoRtti* volatile r = ob->classe;
  volatile int falhou = 0;
  while (r != nullptr) {
    const definicaoRtti* atual = r;
    r = atual->pai != nullptr ? atual->pai() : nullptr;
    if (atual->destrutor == nullptr) continue;
    YContextoTry t;
    YOB_TRY(t) { atual->destrutor(objeto); }
    else {
      yvobj::engole(&t);
      falhou = 1;
    }
    yvobj::finaliza_interno(&t);
  }
  ob->classe = nullptr;
  rastro(objeto, 0, "FREE", arquivo, linha);
  std::free(objeto);
  if (falhou) yvobj::relanca();
}

void YliberaObjeto(void* objeto) { YliberaObjeto_debug(objeto, __FILE_NAME__, __LINE__); }

void YchamouFuncaoVirtualPura(void) {
  YOB_THROW(YExcChamouVirtualPura_rtti, "tentou executar fun\xE7\xE3o virtual pura em classe abstrata.");
}

// ---- Frames and exceptions ----

void YContextoTry_inicia(YContextoTry* t) {
  t->anterior = controleGeral.atual;
  t->automaticos = nullptr;
  controleGeral.atual = t;
  if (controleGeral.pendente && g_n_guardados < k_max_guardados) guarda_pendente(t);
}

void YContextoTry_voltaContexto(YContextoTry* t) { deixa(t); }

int YContextoTry_catch(YContextoTry* t, YRtti classe) {
  deixa(t);
  if (!controleGeral.pendente || classe == nullptr) return 0;
  const definicaoRtti* alvo = classe();
  for (const definicaoRtti* r = controleGeral.classe; r != nullptr; r = r->pai != nullptr ? r->pai() : nullptr) {
    if (r == alvo) {
      controleGeral.pendente = 0;
      return 1;
    }
  }
  return 0;
}

void YContextoTry_finaliza(YContextoTry* t) {
  // A frame that had set an exception aside leaves that exception's message.
  if (fecha(t)) controleGeral.mensagem[0] = '\0';
}

void YContextoTry_rethrow(void) { controleGeral.pendente = 1; }

void YContextoTry_throw(YRtti classe, const char* texto, const char* arquivo, int linha) {
  int erro = errno;
  YControleExcecoes& c = controleGeral;
  c.classe = classe != nullptr ? classe() : YExc_rtti();
  c.arquivo = arquivo;
  c.linha = linha;
  c.pendente = 1;
  c.erroSistema = erro;
  if (texto != nullptr) {
    size_t n = strnlen(c.mensagem, YOB_TAM_MENSAGEM - 1);
    size_t k = strnlen(texto, YOB_TAM_MENSAGEM - 1 - n);
    std::memcpy(c.mensagem + n, texto, k);
    c.mensagem[n + k] = '\0';
  }
  c.erroRede = h_errno;
  c.profundidade = backtrace(c.pilha, YOB_TAM_PILHA);
  salta();
}

void YContextoTry_throwCodigo(int codigo, const char* texto, const char* arquivo, int linha) {
  controleGeral.codigo = codigo;
  YContextoTry_throw(YExcCodigo_rtti, texto, arquivo, linha);
}

void YContextoTry_setCodigo(int codigo) { controleGeral.codigo = codigo; }
int YContextoTry_getCodigo(void) { return controleGeral.codigo; }

void YContextoTry_printf(const char* formato, ...) {
  // 2046 characters at most, one short of the buffer's last character.
  const size_t limite = YOB_TAM_MENSAGEM - 2;
  char* m = controleGeral.mensagem;
  size_t n = strnlen(m, YOB_TAM_MENSAGEM - 1);
  if (n >= limite || formato == nullptr) return;
  va_list args;
  va_start(args, formato);
  std::vsnprintf(m + n, limite - n + 1, formato, args);
  va_end(args);
}

void* YContextoTry_alocaObjetoAutomatico(YContextoTry* t, YRtti classe) {
  if (t == nullptr) return nullptr;
  if (t->automaticos == nullptr) YOB_NOVO(&t->automaticos, YVetorQueDestroi_rtti);
  // The slot exists before the object, so an object whose constructor
  // throws is already the frame's to release.
  YVetor* v = &t->automaticos->vetor;
  YVetor_poe(v, nullptr);
  void** lugar = &v->itens[v->tam - 1];
  YOB_NOVO(lugar, classe);
  return *lugar;
}

void YExc_descreve_no_log(void) {
  const YControleExcecoes& c = controleGeral;
  YObLOG_masc_print(YOB_LOG_EXCECAO, "Excecao %s em %s(%d):%s (errno=%d,erroRede=%d).",
                    c.classe != nullptr ? c.classe->nome : "?", ou(c.arquivo, "?"), c.linha, c.mensagem,
                    c.erroSistema, c.erroRede);
  if (!yvobj::log_ligado(YOB_LOG_PILHA) || c.profundidade <= 0) return;
  char** simbolos = backtrace_symbols(c.pilha, c.profundidade);
  if (simbolos == nullptr) return;
  for (int i = 0; i < c.profundidade; ++i) YObLOG_masc_print(YOB_LOG_PILHA, "\t%s", simbolos[i]);
  std::free(simbolos);
}

void YExc_descreveEmStream(YStream* stream) {
  const YControleExcecoes& c = controleGeral;
  char** volatile simbolos = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YStream_printf(stream, "Exce\xE7\xE3o %s em %s:%d (errno = %d):%s\n", c.classe != nullptr ? c.classe->nome : "?",
                   ou(c.arquivo, "?"), c.linha, c.erroSistema, c.mensagem);
    if (c.profundidade > 0) simbolos = backtrace_symbols(c.pilha, c.profundidade);
    if (simbolos != nullptr)
      for (int i = 0; i < c.profundidade; ++i) YStream_printf(stream, "%s\n", simbolos[i]);
  }
  YContextoTry_voltaContexto(&t);
  std::free(simbolos);
  yvobj::finaliza_interno(&t);
}

void YExc_descreveEmGenLog(GENLOG_def* log) {
  if (log == nullptr) return;
  YStream* volatile s = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YStream**>(&s), YStream_rtti);
    YExc_descreveEmStream(s);
    const char* texto = YStream_str(s);
    GENLOG_puts(log, texto != nullptr ? texto : "");
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(s);
  yvobj::finaliza_interno(&t);
}

// ---- Log ----

void YObLOG_muda_opcoes(unsigned int mascara) { g_mascara.store(mascara, std::memory_order_relaxed); }

void YObLOG_masc_print(unsigned int bits, const char* formato, ...) {
  if (!yvobj::log_ligado(bits)) return;
  va_list args;
  va_start(args, formato);
  yvobj::log_vprint(bits, formato, args);
  va_end(args);
}

void YObLOG_masc_dump(unsigned int bits, const char* titulo, const void* dados, int tamanho) {
  if (!yvobj::log_ligado(bits)) return;
  pthread_mutex_lock(&g_log);
  YObLOG_dump(nullptr, titulo, dados, tamanho);
  pthread_mutex_unlock(&g_log);
}

}  // extern "C"
