// The remote-operation model: entities, variables, buttons and peripherals, the eight value types and the operation with its request, response and condition.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bin.h"
#include "binq.h"
#include "datac.h"
#include "dict.h"
#include "soapsrv_interno.hpp"
#include "soapsrv_orba.h"
#include "yv_number.hpp"

// Moves values between a program's memory and the fields of a remote request or response held in
// YNo nodes. An operation owns its variables and buttons; each variable joins a name to an
// address, a size and a type object, whose class record supplies the functions that parse and
// format the value. Variables must exist before a request is loaded, since fields are matched to
// them by name, and only those marked as used go into the response. Type objects and peripherals
// are made once per process and shared by the operations, while a counted condition lets one
// thread wait for another.
struct Yorba_Condicao {
  // Guards sinais, and is the mutex handed to pthread_cond_wait, so a waiter cannot miss an
  // increment between its test and its sleep.
  pthread_mutex_t mutex;
  pthread_cond_t condicao;
  uint64_t sinais;  // counts the signals, so that a wait ends only on one
};

namespace {

// Lets the readers run strlen and strchr on a field that has no value: it is treated as an empty
// text.
const char* ou_vazio(const char* t) { return t != nullptr ? t : ""; }

// ---- Entities ----

void destroi_entidade(void* eu) {
  // Frees only the two strings that the entity level declares; the destroyers of variables and
  // buttons below leave these to it.
  auto* e = static_cast<Yorba_Entidade*>(eu);
  YOB_LIBERA(e->nome);
  YOB_LIBERA(e->modulo);
  e->nome = e->modulo = nullptr;
}

// The memory at endereco is not freed here: it is either a slice of the operation's area or memory
// the caller supplied. The peripheral in use and the type are shared objects, so they are left
// alone too.
void destroi_variavel(void* eu) {
  auto* v = static_cast<Yorba_Variavel*>(eu);
  YOB_LIBERA(v->titulo);
  YOB_LIBERA(v->descricao);
  YOB_LIBERA(v->opcaoEscolhida);
  v->titulo = v->descricao = v->opcaoEscolhida = nullptr;
  YOB_SOLTA(v->perifericos);
  v->perifericos = nullptr;
  // Options are plain allocations rather than runtime objects, so each one and its two strings
  // must be freed by hand before the vector that lists them is released.
  if (v->opcoes != nullptr) {
    for (uint64_t i = 0; i < v->opcoes->tam; ++i) {
      auto* o = static_cast<Yorba_Opcao*>(v->opcoes->itens[i]);
      YOB_LIBERA(o->chave);
      YOB_LIBERA(o->texto);
      YOB_LIBERA(o);
    }
    YOB_SOLTA(v->opcoes);
    v->opcoes = nullptr;
  }
}

void destroi_botao(void* eu) {
  auto* b = static_cast<Yorba_Botao*>(eu);
  YOB_LIBERA(b->titulo);
  YOB_LIBERA(b->extra);
  b->titulo = b->extra = nullptr;
}

// The fields are parent class, name, size, constructor and destroyer. No entity has a constructor,
// so code such as incluiPeriferico counts on a new object's pointers starting out null.
definicaoRtti g_Entidade = {YOb_rtti, "Yorba_Entidade", sizeof(Yorba_Entidade), nullptr, destroi_entidade};
definicaoRtti g_Variavel = {Yorba_Entidade_rtti, "Yorba_Variavel", sizeof(Yorba_Variavel), nullptr,
                            destroi_variavel};
definicaoRtti g_Botao = {Yorba_Entidade_rtti, "Yorba_Botao", sizeof(Yorba_Botao), nullptr, destroi_botao};
definicaoRtti g_Periferico = {Yorba_Entidade_rtti, "Yorba_Periferico", sizeof(Yorba_Periferico), nullptr, nullptr};

// ---- Process-wide objects ----

// Made on first use, which may come from two SOAP threads at once.
pthread_mutex_t g_unicos = PTHREAD_MUTEX_INITIALIZER;

// Returns the object at lugar, making it on the first call. The acquire load pairs with the
// release store, so a thread that sees the pointer also sees the finished object. prepara runs
// with g_unicos held and must not call unico itself, or it would wait on its own lock.
template <typename T, typename F>
T* unico(T** lugar, F prepara) {
  T* pronto = __atomic_load_n(lugar, __ATOMIC_ACQUIRE);
  if (pronto != nullptr) return pronto;
  pthread_mutex_lock(&g_unicos);
  YContextoTry t;
  YOB_TRY(t) {
    // Two threads can both find null before taking the lock; this second look keeps the later one
    // from building another object over the first.
    if (__atomic_load_n(lugar, __ATOMIC_RELAXED) == nullptr) {
      T* novo = prepara();
      __atomic_store_n(lugar, novo, __ATOMIC_RELEASE);
    }
  }
  // The unlock stands after the try block so that it is reached when prepara throws as well. In
  // that case lugar is still null and a later call tries again.
  YContextoTry_voltaContexto(&t);
  pthread_mutex_unlock(&g_unicos);
  YContextoTry_finaliza(&t);
  return __atomic_load_n(lugar, __ATOMIC_ACQUIRE);
}

struct Periferico {
  const char* nome;
  int codigo;
};
// The order matters: the getters and getPeriferico pass a position in this table to periferico,
// which uses the same position in the array of objects. Each code is a different power of two.
constexpr Periferico k_perifericos[6] = {{"TECLADO", 1}, {"CMC7", 2},  {"MAGNETICO", 4},
                                         {"OPTICO", 8},  {"PIN", 16}, {"TOUCH", 32}};

struct Perifericos {
  Yorba_Periferico* p[6];
};
Perifericos* g_perifericos = nullptr;

// The six are made together; the one given fails alone only for memory.
Perifericos* cria_perifericos() {
  // Volatile because the pointer is used again in the catch branch, after control has jumped back
  // out of the try block.
  Perifericos* volatile todos = static_cast<Perifericos*>(YOB_ALOCA(sizeof(Perifericos)));
  // Entries not yet made stay null, so the cleanup loop can go over all six even when the failure
  // came at the third, say, without reading uninitialised pointers.
  std::memset(todos, 0, sizeof(Perifericos));
  YContextoTry t;
  YOB_TRY(t) {
    for (int i = 0; i < 6; ++i) {
      YOB_NOVO(&todos->p[i], Yorba_Periferico_rtti);
      Yorba_Entidade_setNome(&todos->p[i]->entidade, k_perifericos[i].nome);
      todos->p[i]->codigo = k_perifericos[i].codigo;
    }
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    for (int i = 0; i < 6; ++i) YOB_SOLTA(todos->p[i]);
    YOB_LIBERA(todos);
    YContextoTry_rethrow();
  }
  YContextoTry_finaliza(&t);
  return todos;
}

// The index is not checked here; callers pass 0 to 5, either as a constant or from the search in
// getPeriferico.
Yorba_Periferico* periferico(int i) { return unico(&g_perifericos, cria_perifericos)->p[i]; }

// ---- Numeric converters by size ----

struct Conversor {
  // Reads text into, or writes text from, a number whose width is fixed by its place in
  // k_conversores. Neither function is told the size of its buffers, so lengths must be checked
  // beforehand.
  int (*le)(void* valor, const char* texto);
  void (*escreve)(char* texto, const void* valor);
};

// This and the two templates below wrap typed library functions in one void* signature, so that
// numbers of different widths can share a single table.
template <typename T, int (*F)(T*, const char*)>
int le_bin(void* valor, const char* texto) {
  return F(static_cast<T*>(valor), texto);
}
template <typename T, char* (*F)(char*, const T*, uint32_t)>
void escreve_bin(char* texto, const void* valor) {
  F(texto, static_cast<const T*>(valor), 0);
}
template <typename T, char* (*F)(char*, const T*)>
void escreve_binq(char* texto, const void* valor) {
  F(texto, static_cast<const T*>(valor));
}

#define YORBA_BIN(n) {le_bin<BIN##n, _ato##n>, escreve_bin<BIN##n, _##n##toafixo>}
#define YORBA_BINQ(n) {le_bin<BINQ##n, BINQ##n##_atob>, escreve_binq<BINQ##n, BINQ##n##_btoa>}

// Indexed by tamanho - 1. Sizes 1 to 8 use the BIN family and 9 to 18 the BINQ family: a variable
// of size 9 takes entry 8, which is BINQ9. Inserting or reordering an entry would shift the sizes
// of those after it.
constexpr Conversor k_conversores[18] = {
    YORBA_BIN(1),   YORBA_BIN(2),   YORBA_BIN(3),   YORBA_BIN(4),   YORBA_BIN(5),   YORBA_BIN(6),
    YORBA_BIN(7),   YORBA_BIN(8),   YORBA_BINQ(9),  YORBA_BINQ(10), YORBA_BINQ(11), YORBA_BINQ(12),
    YORBA_BINQ(13), YORBA_BINQ(14), YORBA_BINQ(15), YORBA_BINQ(16), YORBA_BINQ(17), YORBA_BINQ(18)};

// Room for the longest value text (BINQ18: 42 digits) and for a request
// text of YORBA_MAX_NUMERO characters.
constexpr size_t k_texto_numero = YORBA_MAX_NUMERO + 1;
// Stops the build if YORBA_MAX_NUMERO falls below 45, since the writers fill a buffer of this
// length without being told where it ends.
static_assert(k_texto_numero > 45);

// Variables may be created or changed without a check on the address, so the readers and writers
// fetch it through here and get an exception instead of writing through null.
void* endereco_de(Yorba_Variavel* v) {
  if (v->endereco == nullptr) YOB_THROW(YExc_rtti, "Vari\xE1vel sem endere\xE7o.");
  return v->endereco;
}

// For numeric types tamanho picks the number format, from 1 to 18. Zero, negative and larger sizes
// throw before they can index the table.
const Conversor& conversor(Yorba_Variavel* v) {
  if (v->tamanho < 1 || v->tamanho > 18) YOB_THROW(YExc_rtti, "Tamanho n\xE3o suportado.");
  return k_conversores[v->tamanho - 1];
}

// The limit on length is applied before any conversion, so a text that is too long leaves the
// variable's memory untouched.
void le_numero(Yorba_Variavel* v, const char* texto) {
  if (std::strlen(texto) > YORBA_MAX_NUMERO) YSOAP_THROW("Conte\xFA" "do num\xE9rico longo demais.");
  conversor(v).le(endereco_de(v), texto);
}

// The array parameter is really a pointer, so the compiler does not check its length: callers must
// supply at least k_texto_numero characters.
void escreve_numero(Yorba_Variavel* v, char texto[k_texto_numero]) { conversor(v).escreve(texto, endereco_de(v)); }

const char* texto_do_campo(YNo* campo) { return ou_vazio(YNo_getValor(campo)); }

// The text goes in under "valor", while the type name becomes an attribute of the field itself.
void grava_valor(YNo* campo, const char* tipo, const char* texto) {
  YNo_setString(campo, "valor", texto);
  YNo_setAtributo(campo, "tipo", tipo);
}

// Only a lower bound: a variable larger than the value is accepted, and the bytes beyond it are
// left as they were.
void exige_tamanho(Yorba_Variavel* v, int64_t minimo) {
  if (v->tamanho < minimo) YOB_THROW(YExc_rtti, "Tamanho n\xE3o suportado.");
}

// ---- Value types ----

void le_abstrato(Yorba_Tipo*, Yorba_Variavel*, YNo*) { YchamouFuncaoVirtualPura(); }
void grava_abstrato(Yorba_Tipo*, Yorba_Variavel*, YNo*) { YchamouFuncaoVirtualPura(); }

// Besides storing the number, remembers how it was typed. "123.45" gives 3 characters before the
// point and 2 after; a minus sign counts as a character, so "-1.5" gives 2 and 1.
void le_bin_campo(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  const char* texto = texto_do_campo(campo);
  // le_numero checks this limit again, but testing it here keeps an overlong text from changing
  // the character counts before the error is raised.
  if (std::strlen(texto) > YORBA_MAX_NUMERO) YSOAP_THROW("Conte\xFA" "do num\xE9rico longo demais.");
  const char* ponto = std::strchr(texto, '.');
  if (ponto != nullptr) {
    v->caracteresAntesDaVirgula = ponto - texto;
    v->caracteresDepoisDaVirgula = static_cast<int64_t>(std::strlen(ponto + 1));
  } else {
    v->caracteresAntesDaVirgula = static_cast<int64_t>(std::strlen(texto));
  }
  le_numero(v, texto);
}

// One writer serves the BIN, Id and Senha types, which differ only in the type name they put on
// the field.
template <const char* Tipo>
void grava_numero_campo(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  char texto[k_texto_numero];
  escreve_numero(v, texto);
  grava_valor(campo, Tipo, texto);
}

void le_numero_campo(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) { le_numero(v, texto_do_campo(campo)); }

// The date travels as a day number between the node and the DATAC record. The size is checked
// first because the conversion writes a whole DATAC at the address.
void le_datac(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  exige_tamanho(v, static_cast<int64_t>(sizeof(DATAC)));
  long dia = YNo_getDateZVal(campo);
  DATAC_de_yuliano(static_cast<DATAC*>(endereco_de(v)), dia);
}

void grava_datac(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  exige_tamanho(v, static_cast<int64_t>(sizeof(DATAC)));
  long dia = DATAC_yuliano(static_cast<const DATAC*>(endereco_de(v)));
  YNo_setDateZVal(YNo_criaDescendente(campo, "valor"), dia);
  YNo_setAtributo(campo, "tipo", "data");
}

// The time is kept as hours * 100 + minutes in two bytes, low byte first: "14:30" becomes 1430, or
// 0x0596, stored as 0x96 then 0x05.
void le_horac(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  exige_tamanho(v, 2);
  // Hours and minutes read exactly: minutes of two digits at most (100 would
  // carry into the hours) and a value the 16 bits hold, never cut into
  // another time.
  const std::string_view texto = texto_do_campo(campo);
  // 655 is the largest hour count that can fit, as 655 * 100 is 65500. The sum is tested again
  // below because 655:35 gives 65535 and fits, while 655:36 does not.
  const auto horas = yv::leading_decimal(texto, 655);
  // The length is compared before the character is read, so a text that ends right after the
  // hours, such as "14", is refused without indexing past its end.
  if (!horas || horas->used >= texto.size() || texto[horas->used] != ':')
    YSOAP_THROW("Conte\xFA" "do de hora mal formado.");
  const auto minutos = yv::leading_decimal(texto.substr(horas->used + 1), 99);
  if (!minutos || horas->value * 100 + minutos->value > 0xFFFF) YSOAP_THROW("Conte\xFA" "do de hora mal formado.");
  auto valor = static_cast<uint16_t>(horas->value * 100 + minutos->value);
  auto* b = static_cast<unsigned char*>(endereco_de(v));
  // Writing byte by byte fixes the order whatever the machine's own, and needs no alignment of the
  // variable's address.
  b[0] = static_cast<unsigned char>(valor & 0xFF);
  b[1] = static_cast<unsigned char>(valor >> 8);
}

void grava_horac(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  exige_tamanho(v, 2);
  const auto* b = static_cast<const unsigned char*>(endereco_de(v));
  // Rebuilds the number from the two bytes le_horac wrote, then splits it by 100: 905 comes out as
  // "09:05". Even the largest value, "655:35", fits the buffer.
  unsigned valor = b[0] | (static_cast<unsigned>(b[1]) << 8);
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02u:%02u", valor / 100, valor % 100);
  grava_valor(campo, "hora", texto);
}

// Accepts grouped digits by dropping each point: "1.234.567" is read as 1234567.
void le_qtde3(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  const char* texto = texto_do_campo(campo);
  char sem_pontos[k_texto_numero];
  size_t n = 0;
  for (const char* p = texto; *p != '\0'; ++p) {
    if (*p == '.') continue;
    // The limit counts only the characters kept, not the points, and leaves the last place of
    // sem_pontos free for the terminator.
    if (n >= YORBA_MAX_NUMERO) YSOAP_THROW("Conte\xFA" "do num\xE9rico longo demais.");
    sem_pontos[n++] = *p;
  }
  sem_pontos[n] = '\0';
  le_numero(v, sem_pontos);
}

void grava_qtde3(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  // One character more than a number needs, to make room for the point inserted below.
  char texto[k_texto_numero + 1];
  escreve_numero(v, texto);
  size_t n = std::strlen(texto);
  if (n > 3) {
    // Shifts the last three digits and the terminator one place right, then puts the point in the
    // gap. For "12345", n is 5: "345" moves from position 2 to 3 and position 2 becomes the point,
    // giving "12.345". Texts of up to three characters stay as they are.
    std::memmove(texto + n - 2, texto + n - 3, 4);
    texto[n - 3] = '.';
  }
  grava_valor(campo, "qtde3", texto);
}

// Fills the variable as a fixed-length field. With tamanho 5, "abc" is stored followed by two zero
// bytes, while "abcdefg" is cut to "abcde" with no terminator. A size of zero or less stores
// nothing and does not even ask for an address.
void le_texto(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  if (v->tamanho <= 0) return;
  auto* destino = static_cast<char*>(endereco_de(v));
  const char* texto = texto_do_campo(campo);
  size_t tam = static_cast<size_t>(v->tamanho);
  size_t n = strnlen(texto, tam);
  std::memcpy(destino, texto, n);
  std::memset(destino + n, 0, tam - n);
}

// A text that fills the variable has no terminator: it is read only as far
// as the variable goes.
template <const char* Tipo>
void grava_texto(Yorba_Tipo*, Yorba_Variavel* v, YNo* campo) {
  // Volatile because it is assigned inside the try block and freed after it, also when the block
  // was left by an exception.
  char* volatile texto = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    size_t tam = v->tamanho > 0 ? static_cast<size_t>(v->tamanho) : 0;
    // With no size the address is not fetched, so an empty variable without one is written as an
    // empty text instead of throwing.
    texto = YduplicaStringTam(tam > 0 ? static_cast<const char*>(endereco_de(v)) : "", tam);
    grava_valor(campo, Tipo, texto);
  }
  YContextoTry_voltaContexto(&t);
  YOB_LIBERA(texto);
  YContextoTry_finaliza(&t);
}

// Named arrays because a string literal cannot be a template argument; the two writer templates
// need objects with a fixed address.
constexpr char k_bin[] = "bin";
constexpr char k_id[] = "id";
constexpr char k_senha[] = "senha";
constexpr char k_autorizacao[] = "autorizacao";
constexpr char k_escolha[] = "escolhaMultipla";

// The common class record must remain the first member: Yorba_Tipo_leDeYNo and gravaEmYNo cast the
// object's class pointer back to Yorba_TipoRtti to reach the two functions. The base type's own
// pair only reports a call to a pure virtual function.
Yorba_TipoRtti g_Tipo = {{YOb_rtti, "Yorba_Tipo", sizeof(Yorba_Tipo), nullptr, nullptr}, le_abstrato, grava_abstrato};

// The subclasses name YOb as their parent, as the model's records always have.
#define YORBA_TIPO(nome, le, grava) \
  Yorba_TipoRtti g_##nome = {{YOb_rtti, #nome, sizeof(Yorba_Tipo), nullptr, nullptr}, le, grava};
// A type is no more than a reader paired with a writer. Id and Senha hold numbers as BIN does, but
// their reader leaves the variable's character counts alone; Autorizacao and EscolhaMultipla hold
// fixed-length text.
YORBA_TIPO(Yorba_TipoBIN, le_bin_campo, grava_numero_campo<k_bin>)
YORBA_TIPO(Yorba_TipoDATAC, le_datac, grava_datac)
YORBA_TIPO(Yorba_TipoHORAC, le_horac, grava_horac)
YORBA_TIPO(Yorba_TipoQTDE3, le_qtde3, grava_qtde3)
YORBA_TIPO(Yorba_TipoId, le_numero_campo, grava_numero_campo<k_id>)
YORBA_TIPO(Yorba_TipoSenha, le_numero_campo, grava_numero_campo<k_senha>)
YORBA_TIPO(Yorba_TipoAutorizacao, le_texto, grava_texto<k_autorizacao>)
YORBA_TIPO(Yorba_TipoEscolhaMultipla, le_texto, grava_texto<k_escolha>)

template <YRtti Classe>
Yorba_Tipo* tipo_unico() {
  // Each class given to the template gets its own static pointer, hence one shared object per
  // type.
  static Yorba_Tipo* lugar = nullptr;
  return unico(&lugar, [] {
    Yorba_Tipo* t = nullptr;
    YOB_NOVO(&t, Classe);
    return t;
  });
}

// ---- Operation ----

void trata_campos_abstrato(Yorba_Operacao*) { YchamouFuncaoVirtualPura(); }

// Variables and buttons go into vectors that own their objects, which is why neither
// destroi_operacao nor clear goes through the items to release them.
void constroi_operacao(void* eu) {
  auto* o = static_cast<Yorba_Operacao*>(eu);
  YOB_NOVO(&o->variaveis, YVetorQueDestroi_rtti);
  YOB_NOVO(&o->botoes, YVetorQueDestroi_rtti);
  YOB_NOVO(&o->mensagens, YMapa_rtti);
  YOB_NOVO(&o->perifericos, YSet_rtti);
  o->respostasDoPopup = soapsrv::novo_dicionario(0);
  // Made with the operation rather than by the first wait: a signal from
  // another thread then never meets a condition being made.
  auto* c = static_cast<Yorba_Condicao*>(YOB_ALOCA(sizeof(Yorba_Condicao)));
  pthread_mutex_init(&c->mutex, nullptr);
  pthread_cond_init(&c->condicao, nullptr);
  c->sinais = 0;
  o->condicao = c;
}

// No thread may still be in esperaCondicao at this point: destroying a condition variable that has
// waiters is undefined. focado is merely cleared, as it points at a variable the vector owned.
void destroi_operacao(void* eu) {
  auto* o = static_cast<Yorba_Operacao*>(eu);
  YOB_SOLTA(o->variaveis);
  YOB_SOLTA(o->botoes);
  YOB_SOLTA(o->mensagens);
  YOB_SOLTA(o->perifericos);
  o->variaveis = o->botoes = nullptr;
  o->mensagens = nullptr;
  o->perifericos = nullptr;
  o->focado = nullptr;
  YDIC_destroi(o->respostasDoPopup);
  o->respostasDoPopup = nullptr;
  YOB_LIBERA(o->titulo);
  YOB_LIBERA(o->area);
  o->titulo = nullptr;
  o->area = nullptr;
  if (o->condicao != nullptr) {
    pthread_cond_destroy(&o->condicao->condicao);
    pthread_mutex_destroy(&o->condicao->mutex);
    YOB_LIBERA(o->condicao);
    o->condicao = nullptr;
  }
}

// A concrete operation needs a class record of this same layout with its own trataCampos, because
// Yorba_Operacao_trataCampos casts the class pointer to it.
Yorba_OperacaoRtti g_Operacao = {
    {YOb_rtti, "Yorba_Operacao", sizeof(Yorba_Operacao), constroi_operacao, destroi_operacao},
    trata_campos_abstrato};

// A new object of the class as the vector's last element.
void* anexa_novo(YVetor* v, YRtti classe) {
  // The place is reserved before the object is made, so a failure to grow the vector cannot lose a
  // finished object. lugar points into the vector's storage and holds only until the next
  // insertion.
  YVetor_poe(v, nullptr);
  void** lugar = &v->itens[v->tam - 1];
  YContextoTry t;
  YOB_TRY(t) { YOB_NOVO(lugar, classe); }
  else if (YContextoTry_catch(&t, YExc_rtti)) {
    // Takes the empty place out again: loops such as the one in recuperaVariavel use each item
    // without testing it for null.
    YVetor_remove(v, nullptr);
    YContextoTry_rethrow();
  }
  YContextoTry_finaliza(&t);
  return v->itens[v->tam - 1];
}

template <typename T>
void renova(T** lugar, YRtti classe) {
  // The replacement is made before the old object is touched, so if creation throws, *lugar still
  // holds a usable one.
  T* novo = nullptr;
  YOB_NOVO(&novo, classe);
  T* velho = *lugar;
  *lugar = novo;
  YOB_SOLTA(velho);
}

}  // namespace

extern "C" {

// ---- Entities ----

const definicaoRtti* Yorba_Entidade_rtti(void) { return &g_Entidade; }
const definicaoRtti* Yorba_Variavel_rtti(void) { return &g_Variavel; }
const definicaoRtti* Yorba_Botao_rtti(void) { return &g_Botao; }
const definicaoRtti* Yorba_Periferico_rtti(void) { return &g_Periferico; }

void Yorba_Entidade_setNome(Yorba_Entidade* e, const char* nome) {
  if (e != nullptr) soapsrv::troca_texto(&e->nome, nome);
}
// The text still belongs to the entity, whose destroyer frees it; callers must not free it.
const char* Yorba_Entidade_getNome(Yorba_Entidade* e) { return e != nullptr ? e->nome : nullptr; }
void Yorba_Entidade_setModulo(Yorba_Entidade* e, const char* modulo) {
  if (e != nullptr) soapsrv::troca_texto(&e->modulo, modulo);
}
const char* Yorba_Entidade_getModulo(Yorba_Entidade* e) { return e != nullptr ? e->modulo : nullptr; }
void Yorba_Entidade_setNumeroDaLinha(Yorba_Entidade* e, int linha) {
  if (e != nullptr) e->numeroDaLinha = linha;
}
int Yorba_Entidade_getNumeroDaLinha(Yorba_Entidade* e) { return e != nullptr ? e->numeroDaLinha : 0; }

void Yorba_Botao_setTitulo(Yorba_Botao* b, const char* titulo) {
  if (b != nullptr) soapsrv::troca_texto(&b->titulo, titulo);
}
const char* Yorba_Botao_getTitulo(Yorba_Botao* b) { return b != nullptr ? b->titulo : nullptr; }

Yorba_Periferico* Yorba_Periferico_getTECLADO(void) { return periferico(0); }
Yorba_Periferico* Yorba_Periferico_getCMC7(void) { return periferico(1); }
Yorba_Periferico* Yorba_Periferico_getMAGNETICO(void) { return periferico(2); }
Yorba_Periferico* Yorba_Periferico_getOPTICO(void) { return periferico(3); }
Yorba_Periferico* Yorba_Periferico_getPIN(void) { return periferico(4); }
Yorba_Periferico* Yorba_Periferico_getTOUCH(void) { return periferico(5); }

// The match is exact, including case. Names are compared with the constant table, so an unknown
// one returns null without creating the shared peripherals.
Yorba_Periferico* Yorba_Periferico_getPeriferico(const char* nome) {
  if (nome == nullptr) return nullptr;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(k_perifericos[i].nome, nome) == 0) return periferico(i);
  return nullptr;
}

int Yorba_Periferico_getCodigo(Yorba_Periferico* p) { return p != nullptr ? p->codigo : 0; }
// Peripherals are shared by the whole process, so this one changeable setting is read and written
// atomically. Relaxed order is enough as long as no other data is published through it.
int Yorba_Periferico_getFinalizadora(Yorba_Periferico* p) {
  return p != nullptr ? __atomic_load_n(&p->finalizadora, __ATOMIC_RELAXED) : 0;
}
void Yorba_Periferico_setFinalizadora(Yorba_Periferico* p, int finalizadora) {
  if (p != nullptr) __atomic_store_n(&p->finalizadora, finalizadora, __ATOMIC_RELAXED);
}

// ---- Variables ----

void Yorba_Variavel_setTipo(Yorba_Variavel* v, Yorba_Tipo* tipo) {
  if (v != nullptr) v->tipo = tipo;
}
Yorba_Tipo* Yorba_Variavel_getTipo(Yorba_Variavel* v) { return v != nullptr ? v->tipo : nullptr; }
// Only the pointer is kept: the memory must outlive its use by the variable and hold at least
// tamanho bytes.
void Yorba_Variavel_setEndereco(Yorba_Variavel* v, void* endereco) {
  if (v != nullptr) v->endereco = endereco;
}
void* Yorba_Variavel_getEndereco(Yorba_Variavel* v) { return v != nullptr ? v->endereco : nullptr; }
// Stored unchecked. The limits depend on the type and are applied when a value is read or written:
// 1 to 18 for numbers, at least 2 for a time, at least a whole DATAC for a date.
void Yorba_Variavel_setTamanho(Yorba_Variavel* v, int64_t tamanho) {
  if (v != nullptr) v->tamanho = tamanho;
}
int64_t Yorba_Variavel_getTamanho(Yorba_Variavel* v) { return v != nullptr ? v->tamanho : 0; }
void Yorba_Variavel_setSomenteLeitura(Yorba_Variavel* v, int sim) {
  if (v != nullptr) v->somenteLeitura = sim;
}
int Yorba_Variavel_getSomenteLeitura(Yorba_Variavel* v) { return v != nullptr ? v->somenteLeitura : 0; }
void Yorba_Variavel_setRequerValidacao(Yorba_Variavel* v, int sim) {
  if (v != nullptr) v->requerValidacao = sim;
}
int Yorba_Variavel_getRequerValidacao(Yorba_Variavel* v) { return v != nullptr ? v->requerValidacao : 0; }
void Yorba_Variavel_setTitulo(Yorba_Variavel* v, const char* titulo) {
  if (v != nullptr) soapsrv::troca_texto(&v->titulo, titulo);
}
const char* Yorba_Variavel_getTitulo(Yorba_Variavel* v) { return v != nullptr ? v->titulo : nullptr; }
void Yorba_Variavel_setDescricao(Yorba_Variavel* v, const char* descricao) {
  if (v != nullptr) soapsrv::troca_texto(&v->descricao, descricao);
}
const char* Yorba_Variavel_getDescricao(Yorba_Variavel* v) { return v != nullptr ? v->descricao : nullptr; }
void Yorba_Variavel_setPerifericoUtilizado(Yorba_Variavel* v, Yorba_Periferico* p) {
  if (v != nullptr) v->perifericoUtilizado = p;
}
Yorba_Periferico* Yorba_Variavel_getPerifericoUtilizado(Yorba_Variavel* v) {
  return v != nullptr ? v->perifericoUtilizado : nullptr;
}
void Yorba_Variavel_setCaracteresAntesDaVirgula(Yorba_Variavel* v, int64_t n) {
  if (v != nullptr) v->caracteresAntesDaVirgula = n;
}
int64_t Yorba_Variavel_getCaracteresAntesDaVirgula(Yorba_Variavel* v) {
  return v != nullptr ? v->caracteresAntesDaVirgula : 0;
}
void Yorba_Variavel_setCaracteresDepoisDaVirgula(Yorba_Variavel* v, int64_t n) {
  if (v != nullptr) v->caracteresDepoisDaVirgula = n;
}
int64_t Yorba_Variavel_getCaracteresDepoisDaVirgula(Yorba_Variavel* v) {
  return v != nullptr ? v->caracteresDepoisDaVirgula : 0;
}
void Yorba_Variavel_setOpcaoEscolhida(Yorba_Variavel* v, const char* chave) {
  if (v != nullptr) soapsrv::troca_texto(&v->opcaoEscolhida, chave);
}
const char* Yorba_Variavel_getOpcaoEscolhida(Yorba_Variavel* v) { return v != nullptr ? v->opcaoEscolhida : nullptr; }

void Yorba_Variavel_incluiPeriferico(Yorba_Variavel* v, Yorba_Periferico* p) {
  if (v == nullptr || p == nullptr) return;
  // The set is made on first need, so a null one simply means that no peripheral was added.
  if (v->perifericos == nullptr) YOB_NOVO(&v->perifericos, YSet_rtti);
  YSet_poe(v->perifericos, p);
}

// The variable fills a set of its own instead of sharing the one passed in, so additions to either
// later do not show in the other.
void Yorba_Variavel_incluiPerifericos(Yorba_Variavel* v, YSet* perifericos) {
  if (v == nullptr || YSet_tam(perifericos) == 0) return;
  if (v->perifericos == nullptr) YOB_NOVO(&v->perifericos, YSet_rtti);
  YSet_poeTudo(v->perifericos, perifericos);
}

// The mark decides whether descarregaNaResposta sends the variable; loading a value from a request
// removes it.
void Yorba_Variavel_marcaUsada(Yorba_Variavel* v) {
  if (v != nullptr) v->usada = 1;
}
void Yorba_Variavel_desmarcaUsada(Yorba_Variavel* v) {
  if (v != nullptr) v->usada = 0;
}
int Yorba_Variavel_foiUsada(Yorba_Variavel* v) { return v != nullptr ? v->usada : 0; }

void Yorba_Variavel_acrescentaOpcao(Yorba_Variavel* v, const char* chave, const char* texto) {
  if (v == nullptr) return;
  if (v->opcoes == nullptr) YOB_NOVO(&v->opcoes, YVetor_rtti);
  auto* o = static_cast<Yorba_Opcao*>(YOB_ALOCA(sizeof(Yorba_Opcao)));
  // Both pointers are cleared and the option is listed before the texts are copied. If a copy
  // throws, destroi_variavel can still find the option and free whatever part of it was filled.
  o->chave = nullptr;
  o->texto = nullptr;
  YVetor_poe(v->opcoes, o);
  o->chave = YduplicaString(chave);
  o->texto = YduplicaString(texto);
}

void Yorba_Variavel_leDeYNo(Yorba_Variavel* v, YNo* campo) {
  if (v == nullptr) return;
  // A missing or unknown peripheral name replaces the earlier choice with null. This and the
  // option are set before the value is parsed, so they have already changed if the type's reader
  // throws.
  v->perifericoUtilizado = Yorba_Periferico_getPeriferico(YNo_getAtributo(campo, "periferico"));
  soapsrv::troca_texto(&v->opcaoEscolhida, YNo_getAtributo(campo, "opcao"));
  Yorba_Tipo_leDeYNo(v->tipo, v, campo);
}

void Yorba_Variavel_gravaEmYNo(Yorba_Variavel* v, YNo* campo) {
  if (v == nullptr || campo == nullptr) return;
  // The type writes the value and its type name; what follows describes the variable itself and is
  // the same for every type. With no type set, the field goes out without a value.
  Yorba_Tipo_gravaEmYNo(v->tipo, v, campo);
  YNo_setAtributo(campo, "somenteLeitura", v->somenteLeitura ? "true" : "false");
  YNo_setAtributo(campo, "requerValidacao", v->requerValidacao ? "true" : "false");
  if (v->titulo != nullptr) YNo_setAtributo(campo, "titulo", v->titulo);
  for (uint64_t i = 0; i < YSet_tam(v->perifericos); ++i)
    YNo_setString(campo, "periferico", static_cast<Yorba_Periferico*>(v->perifericos->itens[i])->entidade.nome);
  for (uint64_t i = 0; i < YVetor_tam(v->opcoes); ++i) {
    auto* o = static_cast<Yorba_Opcao*>(v->opcoes->itens[i]);
    YNo* opcao = YNo_criaDescendente(campo, "opcao");
    YNo_setString(opcao, "chave", o->chave);
    YNo_setString(opcao, "texto", o->texto);
  }
}

// ---- Types ----

const definicaoRtti* Yorba_Tipo_rtti(void) { return &g_Tipo.rtti; }
const definicaoRtti* Yorba_TipoBIN_rtti(void) { return &g_Yorba_TipoBIN.rtti; }
const definicaoRtti* Yorba_TipoDATAC_rtti(void) { return &g_Yorba_TipoDATAC.rtti; }
const definicaoRtti* Yorba_TipoHORAC_rtti(void) { return &g_Yorba_TipoHORAC.rtti; }
const definicaoRtti* Yorba_TipoQTDE3_rtti(void) { return &g_Yorba_TipoQTDE3.rtti; }
const definicaoRtti* Yorba_TipoId_rtti(void) { return &g_Yorba_TipoId.rtti; }
const definicaoRtti* Yorba_TipoSenha_rtti(void) { return &g_Yorba_TipoSenha.rtti; }
const definicaoRtti* Yorba_TipoAutorizacao_rtti(void) { return &g_Yorba_TipoAutorizacao.rtti; }
const definicaoRtti* Yorba_TipoEscolhaMultipla_rtti(void) { return &g_Yorba_TipoEscolhaMultipla.rtti; }

Yorba_Tipo* Yorba_Tipo_getTipoBIN(void) { return tipo_unico<Yorba_TipoBIN_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoDATAC(void) { return tipo_unico<Yorba_TipoDATAC_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoHORAC(void) { return tipo_unico<Yorba_TipoHORAC_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoQTDE3(void) { return tipo_unico<Yorba_TipoQTDE3_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoId(void) { return tipo_unico<Yorba_TipoId_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoSenha(void) { return tipo_unico<Yorba_TipoSenha_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoAutorizacao(void) { return tipo_unico<Yorba_TipoAutorizacao_rtti>(); }
Yorba_Tipo* Yorba_Tipo_getTipoEscolhaMultipla(void) { return tipo_unico<Yorba_TipoEscolhaMultipla_rtti>(); }

// Calls the reader in the object's class record, which is how a variable is parsed without knowing
// its type here. A variable without a type is passed over silently.
void Yorba_Tipo_leDeYNo(Yorba_Tipo* t, Yorba_Variavel* v, YNo* campo) {
  if (t != nullptr) reinterpret_cast<const Yorba_TipoRtti*>(t->ob.classe)->leDeYNo(t, v, campo);
}

void Yorba_Tipo_gravaEmYNo(Yorba_Tipo* t, Yorba_Variavel* v, YNo* campo) {
  if (t != nullptr) reinterpret_cast<const Yorba_TipoRtti*>(t->ob.classe)->gravaEmYNo(t, v, campo);
}

// ---- Operation ----

const definicaoRtti* Yorba_Operacao_rtti(void) { return &g_Operacao.rtti; }

const char* Yorba_Operacao_getTitulo(Yorba_Operacao* o) { return o != nullptr ? o->titulo : nullptr; }
void Yorba_Operacao_setTitulo(Yorba_Operacao* o, const char* titulo) {
  if (o != nullptr) soapsrv::troca_texto(&o->titulo, titulo);
}

Yorba_Variavel* Yorba_Operacao_criaVariavel(Yorba_Operacao* o, const char* nome, Yorba_Tipo* tipo, void* endereco,
                                            int64_t tamanho) {
  if (o == nullptr) return nullptr;
  // A name already in use returns the existing variable as it is, ignoring the type, address and
  // size passed in. A null name matches nothing, so it creates a new variable each time.
  if (Yorba_Variavel* existe = Yorba_Operacao_recuperaVariavel(o, nome)) return existe;
  int64_t tomados = 0;
  if (endereco == nullptr) {
    // Comparing with the space left, rather than adding to usados, avoids overflow for a huge
    // size. If 100 bytes are in use, a request for 20 gets the address area + 100 and brings
    // usados to 120.
    if (tamanho < 0 || tamanho > YORBA_AREA - o->usados)
      YSOAP_THROW("Nova vari\xE1vel da opera\xE7\xE3o n\xE3o coube na \xE1rea pr\xE9-alocada.");
    if (o->area == nullptr) {
      // Allocated once at full size and never grown, because variables hold addresses inside it
      // that a move would break.
      o->area = static_cast<unsigned char*>(YOB_ALOCA(YORBA_AREA));
      std::memset(o->area, 0, YORBA_AREA);
    }
    endereco = o->area + o->usados;
    tomados = tamanho;
  }
  auto* v = static_cast<Yorba_Variavel*>(anexa_novo(&o->variaveis->vetor, Yorba_Variavel_rtti));
  // Counted only after the variable exists, so a failed creation takes no space from the area.
  o->usados += tomados;
  v->tipo = tipo;
  v->endereco = endereco;
  v->tamanho = tamanho;
  Yorba_Entidade_setNome(&v->entidade, nome);
  // Copies the peripherals enabled so far; a later habilitaPeriferico affects only variables
  // created after it.
  Yorba_Variavel_incluiPerifericos(v, o->perifericos);
  return v;
}

Yorba_Botao* Yorba_Operacao_criaBotao(Yorba_Operacao* o, const char* nome, const char* titulo) {
  if (o == nullptr) return nullptr;
  // Unlike variables, buttons are not looked up first: the same name twice makes two buttons.
  auto* b = static_cast<Yorba_Botao*>(anexa_novo(&o->botoes->vetor, Yorba_Botao_rtti));
  Yorba_Entidade_setNome(&b->entidade, nome);
  Yorba_Botao_setTitulo(b, titulo);
  return b;
}

Yorba_Variavel* Yorba_Operacao_recuperaVariavel(Yorba_Operacao* o, const char* nome) {
  if (o == nullptr || nome == nullptr) return nullptr;
  YVetor* v = &o->variaveis->vetor;
  for (uint64_t i = 0; i < v->tam; ++i) {
    auto* var = static_cast<Yorba_Variavel*>(v->itens[i]);
    if (soapsrv::iguais(var->entidade.nome, nome)) return var;
  }
  return nullptr;
}

// For callers that cannot go on without the variable: it throws where recuperaVariavel returns
// null.
Yorba_Variavel* Yorba_Operacao_getVariavel(Yorba_Operacao* o, const char* nome) {
  Yorba_Variavel* v = Yorba_Operacao_recuperaVariavel(o, nome);
  if (v == nullptr) YOB_THROW(YExc_rtti, "Vari\xE1vel desconhecida.");
  return v;
}

// Keeps a plain pointer that descarregaNaResposta compares by address, so it must be one of this
// operation's own variables to have an effect.
void Yorba_Operacao_focaEm(Yorba_Operacao* o, Yorba_Variavel* v) {
  if (o != nullptr) o->focado = v;
}

int Yorba_Operacao_temMensagem(Yorba_Operacao* o, const char* chave) {
  return o != nullptr && YMapa_busca(o->mensagens, chave) != nullptr ? 1 : 0;
}

void Yorba_Operacao_guardaMensagem(Yorba_Operacao* o, const char* chave) {
  // The map serves as a set of keys: the value is null and only the presence of the key counts.
  if (o != nullptr) YMapa_guarda(o->mensagens, chave, nullptr);
}

// A null peripheral is not ignored but means none: it empties the operation's set.
void Yorba_Operacao_habilitaPeriferico(Yorba_Operacao* o, Yorba_Periferico* p) {
  if (o == nullptr) return;
  if (p == nullptr)
    YSet_clear(o->perifericos);
  else
    YSet_poe(o->perifericos, p);
}

void Yorba_Operacao_clear(Yorba_Operacao* o) {
  if (o == nullptr) return;
  // The area itself is kept and handed out again from its start, so addresses of variables from
  // before the call must no longer be used. Title, enabled peripherals and popup answers also
  // survive.
  o->usados = 0;
  renova(&o->variaveis, YVetorQueDestroi_rtti);
  renova(&o->botoes, YVetorQueDestroi_rtti);
  renova(&o->mensagens, YMapa_rtti);
}

// Children other than "campo" are skipped, while a field without a name or with an unknown one
// throws. Fields are stored as they are met, so those before the faulty one have already changed
// their variables.
void Yorba_Operacao_carregaDaRequisicao(Yorba_Operacao* o, YNo* requisicao) {
  if (o == nullptr) return;
  YVetor* filhos = YNo_getFilhos(requisicao);
  for (uint64_t i = 0; i < YVetor_tam(filhos); ++i) {
    auto* campo = static_cast<YNo*>(filhos->itens[i]);
    if (!soapsrv::iguais(campo->nome, "campo")) continue;
    const char* nome = YNo_getAtributo(campo, "nome");
    if (nome == nullptr) YSOAP_THROW("Faltou atributo nome na tag campo.");
    Yorba_Variavel* v = Yorba_Operacao_recuperaVariavel(o, nome);
    if (v == nullptr) {
      // The message is formatted here because it includes the field's name; the throw that follows
      // adds no text of its own.
      YContextoTry_printf("N\xE3o existe o campo \"%s\".", nome);
      YSOAP_THROW(nullptr);
    }
    Yorba_Variavel_leDeYNo(v, campo);
    // A variable that was just received is not sent back unless the operation marks it as used
    // again.
    v->usada = 0;
  }
}

void Yorba_Operacao_descarregaNaResposta(Yorba_Operacao* o, YNo* resposta) {
  if (o == nullptr || resposta == nullptr) return;
  YVetor* vars = &o->variaveis->vetor;
  for (uint64_t i = 0; i < vars->tam; ++i) {
    auto* v = static_cast<Yorba_Variavel*>(vars->itens[i]);
    if (!v->usada) continue;
    YNo* campo = YNo_criaDescendente(resposta, "campo");
    if (v->descricao != nullptr) YNo_setString(campo, "descricao", v->descricao);
    YNo_setAtributo(campo, "nome", v->entidade.nome);
    YNo_setAtributo(campo, "estilo", "CampoSenha");
    Yorba_Variavel_gravaEmYNo(v, campo);
    // The focus is recorded on the response, not on the field, and only when the focused variable
    // is itself being sent.
    if (v == o->focado) YNo_setString(resposta, "focado", v->entidade.nome);
  }
  // Buttons have no used mark, so each one goes out in the order it was created.
  YVetor* botoes = &o->botoes->vetor;
  for (uint64_t i = 0; i < botoes->tam; ++i) {
    auto* b = static_cast<Yorba_Botao*>(botoes->itens[i]);
    YNo* botao = YNo_criaDescendente(resposta, "botao");
    YNo_setAtributo(botao, "nomeDaOperacao", b->entidade.nome);
    if (b->titulo != nullptr) YNo_setAtributo(botao, "titulo", b->titulo);
    YNo_setAtributo(botao, "estilo", "BotaoAbertura");
  }
  YNo_setString(resposta, "estilo", "DialogoPadrao");
}

void Yorba_Operacao_trataCampos(Yorba_Operacao* o) {
  if (o != nullptr) reinterpret_cast<const Yorba_OperacaoRtti*>(o->ob.classe)->trataCampos(o);
}

void Yorba_Operacao_esperaCondicao(Yorba_Operacao* o) {
  if (o == nullptr || o->condicao == nullptr) return;
  Yorba_Condicao* c = o->condicao;
  pthread_mutex_lock(&c->mutex);
  // Waits for a signal sent after this point; earlier ones are not remembered. If the count is 3
  // on entry, the loop ends once it differs from 3, so a wake-up without a signal just goes back
  // to sleep.
  const uint64_t antes = c->sinais;
  while (c->sinais == antes) pthread_cond_wait(&c->condicao, &c->mutex);
  pthread_mutex_unlock(&c->mutex);
}

void Yorba_Operacao_sinalizaCondicao(Yorba_Operacao* o) {
  if (o == nullptr || o->condicao == nullptr) return;
  Yorba_Condicao* c = o->condicao;
  pthread_mutex_lock(&c->mutex);
  // Raised under the mutex so that no waiter is between its test and its sleep. The broadcast
  // wakes all the waiters, and each sees a count different from the one it noted.
  ++c->sinais;
  pthread_cond_broadcast(&c->condicao);
  pthread_mutex_unlock(&c->mutex);
}

const char* Yorba_Operacao_getRespostaDoPopup(Yorba_Operacao* o, const char* chave) {
  if (o == nullptr || chave == nullptr) return nullptr;
  return YDIC_recupera(o->respostasDoPopup, chave);
}

// Answers stay until they are replaced or the operation is destroyed, as clear does not touch this
// dictionary.
void Yorba_Operacao_setRespostaDoPopup(Yorba_Operacao* o, const char* chave, const char* texto) {
  if (o != nullptr && chave != nullptr) YDIC_guarda(o->respostasDoPopup, chave, texto);
}

}  // extern "C"
