// The containers of untyped pointers (vector, set, map, queue, their owning forms) and the class factory.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "obj_colecoes.h"
#include "obj_interno.hpp"

namespace {

// ---- Vector and set: an array with room for capacity + 1 pointers ----

void cresce_se_cheio(void*** itens, uint64_t* capacidade, uint64_t tam) {
  // Growth doubles, starting at 4: the fifth element finds 4 >= 5 false and the capacity becomes
  // 8. The array may move here, so pointers taken earlier from the begin and end functions no
  // longer hold.
  if (*capacidade >= tam + 1) return;
  uint64_t nova = *capacidade != 0 ? *capacidade * 2 : 4;
  *itens = static_cast<void**>(YOB_REALOCA(*itens, (nova + 1) * sizeof(void*)));
  *capacidade = nova;
}

void destroi_vetor(void* eu) {
  auto* v = static_cast<YVetor*>(eu);
  YOB_LIBERA(v->itens);
  v->itens = nullptr;
  v->capacidade = v->tam = 0;
}

// Releases the elements first to last and leaves the array itself alone; freeing that is the work
// of destroi_vetor, the destructor in the parent class's table.
void destroi_vetor_que_destroi(void* eu) {
  auto* v = static_cast<YVetor*>(eu);
  for (uint64_t i = 0; i < v->tam; ++i) {
    void* elemento = v->itens[i];
    // The slot is emptied before the release, so if a destructor throws, the vector no longer
    // holds a pointer to that element.
    v->itens[i] = nullptr;
    YOB_SOLTA(elemento);
  }
}

// The position of p in the set, or where it would go.
uint64_t posicao_no_set(const YSet* s, const void* p, bool* achou) {
  // The search compares addresses as integers, because C++ gives no dependable order to < between
  // pointers into unrelated objects.
  auto alvo = reinterpret_cast<uintptr_t>(p);
  uint64_t baixo = 0, alto = s->tam;
  while (baixo < alto) {
    // Halving the distance instead of the sum keeps the midpoint from overflowing. With addresses
    // 10, 20, 30 and target 25, meio is 1 (20 is below, baixo becomes 2), then 2 (30 is not, alto
    // becomes 2), so the result is 2 with achou false.
    uint64_t meio = baixo + (alto - baixo) / 2;
    auto v = reinterpret_cast<uintptr_t>(s->itens[meio]);
    if (v < alvo)
      baixo = meio + 1;
    else
      alto = meio;
  }
  *achou = baixo < s->tam && reinterpret_cast<uintptr_t>(s->itens[baixo]) == alvo;
  return baixo;
}

// Forgets the elements without releasing them and keeps the array for reuse.
void limpa_set(YSet* s) { s->tam = 0; }

void limpa_set_que_destroi(YSet* s) {
  while (s->tam > 0) {
    // First to last; each element leaves the set before it is released, so a
    // destructor that throws leaves no released pointer behind.
    void* elemento = s->itens[0];
    std::memmove(s->itens, s->itens + 1, (s->tam - 1) * sizeof(void*));
    --s->tam;
    YOB_SOLTA(elemento);
  }
}

void destroi_set(void* eu) {
  auto* s = static_cast<YSet*>(eu);
  YOB_LIBERA(s->itens);
  s->itens = nullptr;
  s->capacidade = s->tam = 0;
}

// Goes through the clear in the class's table, which for YSetQueDestroi is limpa_set_que_destroi;
// the array is left to destroi_set.
void destroi_set_que_destroi(void* eu) { YSet_clear(static_cast<YSet*>(eu)); }

// ---- Map ----

int compara_chaves(const char* a, const char* b) {
  // A null key is a legal key: it equals another null and sorts before any string, so strcmp is
  // reached only with two real strings.
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return std::strcmp(a, b);
}

int compara_entradas(const void* a, const void* b) {
  return compara_chaves(static_cast<const YMapaEntrada*>(a)->chave, static_cast<const YMapaEntrada*>(b)->chave);
}

// The first position whose key is not below the key.
uint64_t posicao_no_mapa(const YMapa* m, const char* chave) {
  // Valid only while the entries are sorted. The result may equal tam, when each key is below the
  // one sought, so callers must check it before reading an entry. With keys "a", "c" and the
  // search for "b" the result is 1, the place to insert it.
  uint64_t baixo = 0, alto = m->tam;
  while (baixo < alto) {
    uint64_t meio = baixo + (alto - baixo) / 2;
    if (compara_chaves(m->entradas[meio].chave, chave) < 0)
      baixo = meio + 1;
    else
      alto = meio;
  }
  return baixo;
}

void destroi_mapa(void* eu) {
  auto* m = static_cast<YMapa*>(eu);
  // The map owns its copies of the keys, so they are freed one by one before the array that holds
  // them. The values belong to someone else in a plain map and are left alone.
  for (uint64_t i = 0; i < m->tam; ++i) YOB_LIBERA(m->entradas[i].chave);
  YOB_LIBERA(m->entradas);
  m->entradas = nullptr;
  m->capacidade = m->tam = 0;
}

void destroi_mapa_que_destroi(void* eu) {
  auto* m = static_cast<YMapa*>(eu);
  for (uint64_t i = 0; i < m->tam; ++i) {
    void* valor = m->entradas[i].valor;
    // As in the owning vector, the value leaves its entry before the release. Keys and array stay
    // for destroi_mapa.
    m->entradas[i].valor = nullptr;
    YOB_SOLTA(valor);
  }
}

// ---- Queue ----

void destroi_fila(void* eu) {
  auto* f = static_cast<YFila*>(eu);
  YOB_LIBERA(f->buffer);
  f->buffer = f->cabeca = f->cauda = nullptr;
  f->capacidade = f->tam = 0;
}

void destroi_fila_que_destroi(void* eu) {
  // Taking through YFila_tira gives queue order even when the contents wrap around, and each
  // element is out of the queue before it is released.
  auto* f = static_cast<YFila*>(eu);
  while (void* elemento = YFila_tira(f)) YOB_SOLTA(elemento);
}

// The factory is a plain map by descent, not an owning one: its values are class functions cast to
// void*, which must not be released as objects.
definicaoRtti g_YFabrica = {YMapa_rtti, "YFabrica", sizeof(YFabrica), nullptr, nullptr};

}  // namespace

extern "C" {

// Each table names its parent by that class's accessor function, not by the table's address. A
// function address is a constant, so no table has to be initialised before another.
definicaoRtti YVetor_definicaoRtti = {YOb_rtti, "YVetor", sizeof(YVetor), nullptr, destroi_vetor};
definicaoRtti YVetorQueDestroi_definicaoRtti = {YVetor_rtti, "YVetorQueDestroi", sizeof(YVetorQueDestroi), nullptr,
                                                destroi_vetor_que_destroi};
// Set classes carry a longer table, with the clear function after the common part. A class derived
// from YSet must use this type too, since YSet_clear casts the class pointer to it.
YSetRtti YSet_definicaoRtti = {{YOb_rtti, "YSet", sizeof(YSet), nullptr, destroi_set}, limpa_set};
YSetRtti YSetQueDestroi_definicaoRtti = {
    {YSet_rtti, "YSetQueDestroi", sizeof(YSetQueDestroi), nullptr, destroi_set_que_destroi}, limpa_set_que_destroi};
definicaoRtti YMapa_definicaoRtti = {YOb_rtti, "YMapa", sizeof(YMapa), nullptr, destroi_mapa};
definicaoRtti YMapaQueDestroi_definicaoRtti = {YMapa_rtti, "YMapaQueDestroi", sizeof(YMapaQueDestroi), nullptr,
                                               destroi_mapa_que_destroi};
definicaoRtti YFila_definicaoRtti = {YOb_rtti, "YFila", sizeof(YFila), nullptr, destroi_fila};
definicaoRtti YFilaQueDestroi_definicaoRtti = {YFila_rtti, "YFilaQueDestroi", sizeof(YFilaQueDestroi), nullptr,
                                               destroi_fila_que_destroi};

const definicaoRtti* YVetor_rtti(void) { return &YVetor_definicaoRtti; }
const definicaoRtti* YVetorQueDestroi_rtti(void) { return &YVetorQueDestroi_definicaoRtti; }
const definicaoRtti* YSet_rtti(void) { return &YSet_definicaoRtti.rtti; }
const definicaoRtti* YSetQueDestroi_rtti(void) { return &YSetQueDestroi_definicaoRtti.rtti; }
const definicaoRtti* YMapa_rtti(void) { return &YMapa_definicaoRtti; }
const definicaoRtti* YMapaQueDestroi_rtti(void) { return &YMapaQueDestroi_definicaoRtti; }
const definicaoRtti* YFila_rtti(void) { return &YFila_definicaoRtti; }
const definicaoRtti* YFilaQueDestroi_rtti(void) { return &YFilaQueDestroi_definicaoRtti; }
const definicaoRtti* YFabrica_rtti(void) { return &g_YFabrica; }

// ---- Vector ----

void YVetor_poe(YVetor* v, void* p) {
  if (v == nullptr) return;
  cresce_se_cheio(&v->itens, &v->capacidade, v->tam);
  v->itens[v->tam++] = p;
}

int YVetor_remove(YVetor* v, void* p) {
  if (v == nullptr) return 0;
  for (uint64_t i = 0; i < v->tam; ++i) {
    if (v->itens[i] != p) continue;
    // Closes the gap so the order of the others is kept: removing index 0 of 5 moves 4 pointers.
    // The element is not released, even in the owning form; it is back in the caller's hands.
    std::memmove(v->itens + i, v->itens + i + 1, (v->tam - i - 1) * sizeof(void*));
    --v->tam;
    return 1;
  }
  return 0;
}

uint64_t YVetor_tam(YVetor* v) { return v != nullptr ? v->tam : 0; }
void** YVetor_inicio(YVetor* v) { return v != nullptr ? v->itens : nullptr; }
// A vector that has not yet allocated gives null for both ends, so a loop from begin to end runs
// zero times.
void** YVetor_fim(YVetor* v) { return v != nullptr && v->itens != nullptr ? v->itens + v->tam : nullptr; }
void YVetorIt_anda(void*** it) {
  if (it != nullptr) ++*it;
}
void YVetorIt_andaParaTras(void*** it) {
  if (it != nullptr) --*it;
}

// ---- Set ----

void YSet_poe(YSet* s, void* p) {
  if (s == nullptr) return;
  bool achou = false;
  uint64_t i = posicao_no_set(s, p, &achou);
  if (achou) return;
  // The position is an index, so it stays right when growing moves the array. It is also found
  // first, so a duplicate costs no growth.
  cresce_se_cheio(&s->itens, &s->capacidade, s->tam);
  // Opens a slot at i: adding address 25 to 10, 20, 30 has i = 2 and moves one pointer. The ranges
  // overlap, which memmove allows and memcpy does not.
  std::memmove(s->itens + i + 1, s->itens + i, (s->tam - i) * sizeof(void*));
  s->itens[i] = p;
  ++s->tam;
}

void YSet_poeTudo(YSet* s, YSet* outro) {
  if (s == nullptr || outro == nullptr || s == outro) return;
  for (uint64_t i = 0; i < outro->tam; ++i) YSet_poe(s, outro->itens[i]);
}

int YSet_tem(YSet* s, void* p) {
  if (s == nullptr) return 0;
  bool achou = false;
  posicao_no_set(s, p, &achou);
  return achou ? 1 : 0;
}

int YSet_remove(YSet* s, void* p) {
  if (s == nullptr) return 0;
  bool achou = false;
  uint64_t i = posicao_no_set(s, p, &achou);
  if (!achou) return 0;
  std::memmove(s->itens + i, s->itens + i + 1, (s->tam - i - 1) * sizeof(void*));
  --s->tam;
  return 1;
}

void YSet_clear(YSet* s) {
  // The object's class decides whether elements are released. The cast relies on the common table
  // being the first member of YSetRtti.
  if (s != nullptr) reinterpret_cast<const YSetRtti*>(s->ob.classe)->clear(s);
}

uint64_t YSet_tam(YSet* s) { return s != nullptr ? s->tam : 0; }
void** YSet_inicio(YSet* s) { return s != nullptr ? s->itens : nullptr; }
void** YSet_fim(YSet* s) { return s != nullptr && s->itens != nullptr ? s->itens + s->tam : nullptr; }
void YSetIt_anda(void*** it) {
  if (it != nullptr) ++*it;
}

// ---- Map ----

YMapaEntrada* YMapa_busca(YMapa* m, const char* chave) {
  // While sorting is deferred the entries may be out of order and a binary search would miss keys,
  // so each lookup reports nothing found. The entry returned points into the array and holds only
  // until the map is next changed.
  if (m == nullptr || m->protelarOrdenacao || m->tam == 0) return nullptr;
  uint64_t i = posicao_no_mapa(m, chave);
  return i < m->tam && compara_chaves(m->entradas[i].chave, chave) == 0 ? &m->entradas[i] : nullptr;
}

void YMapa_guarda(YMapa* m, const char* chave, void* valor) {
  if (m == nullptr) return;
  // For a key already there only the value changes; the stored key copy and its position stay.
  // While sorting is deferred the lookup finds nothing, so the same key can be appended twice.
  if (YMapaEntrada* e = YMapa_busca(m, chave)) {
    e->valor = valor;
    return;
  }
  if (m->tam >= m->capacidade) {
    uint64_t nova = m->capacidade != 0 ? m->capacidade * 2 : 4;
    m->entradas = static_cast<YMapaEntrada*>(YOB_REALOCA(m->entradas, nova * sizeof(YMapaEntrada)));
    m->capacidade = nova;
  }
  // The map keeps its own copy, so the caller's string need not outlive the call. It is made
  // before the entries shift, while the array is still consistent.
  char* copia = YduplicaString(chave);
  // Sorted insertion gives the order a full sort would; deferred, append.
  uint64_t i = m->protelarOrdenacao ? m->tam : posicao_no_mapa(m, chave);
  std::memmove(m->entradas + i + 1, m->entradas + i, (m->tam - i) * sizeof(YMapaEntrada));
  m->entradas[i].chave = copia;
  m->entradas[i].valor = valor;
  ++m->tam;
}

void* YMapa_recupera(YMapa* m, const char* chave) {
  YMapaEntrada* e = YMapa_busca(m, chave);
  // A missing key and a key stored with a null value both give null; YMapa_busca tells them apart.
  return e != nullptr ? e->valor : nullptr;
}

void YMapa_remove(YMapa* m, const char* chave) {
  YMapaEntrada* e = YMapa_busca(m, chave);
  if (e == nullptr) return;
  // The key must be freed before the entries slide down, because the move overwrites the only
  // pointer to it. The value is not released.
  YOB_LIBERA(e->chave);
  uint64_t i = static_cast<uint64_t>(e - m->entradas);
  std::memmove(m->entradas + i, m->entradas + i + 1, (m->tam - i - 1) * sizeof(YMapaEntrada));
  --m->tam;
}

void YMapa_ordena(YMapa* m) {
  // qsort is not stable and nothing here merges duplicates, so equal keys gathered during deferral
  // end up side by side in an unspecified order.
  if (m != nullptr && m->tam > 1) std::qsort(m->entradas, m->tam, sizeof(YMapaEntrada), compara_entradas);
}

void YMapa_protelarOrdenacao(YMapa* m, int protelar) {
  if (m == nullptr) return;
  m->protelarOrdenacao = protelar;
  // Ending the deferral must sort at once, since YMapa_busca trusts the order again as soon as the
  // flag is zero.
  if (!protelar) YMapa_ordena(m);
}

int YMapa_estaVazio(YMapa* m) { return m == nullptr || m->tam == 0 ? 1 : 0; }
uint64_t YMapa_tam(YMapa* m) { return m != nullptr ? m->tam : 0; }
YMapaEntrada* YMapa_inicio(YMapa* m) { return m != nullptr ? m->entradas : nullptr; }
YMapaEntrada* YMapa_fim(YMapa* m) { return m != nullptr && m->entradas != nullptr ? m->entradas + m->tam : nullptr; }
void YMapaIt_anda(YMapaEntrada** it) {
  if (it != nullptr) ++*it;
}
const char* YMapaIt_getChave(YMapaEntrada* it) { return it != nullptr ? it->chave : nullptr; }
void* YMapaIt_getValor(YMapaEntrada* it) { return it != nullptr ? it->valor : nullptr; }

// ---- Queue ----

void YFila_poe(YFila* f, void* p) {
  if (f == nullptr) return;
  // Head and tail can meet both when the ring is empty and when it is full, so fullness is judged
  // by the count.
  if (f->tam == f->capacidade) {
    uint64_t nova = f->capacidade != 0 ? f->capacidade * 2 : 4;
    // A new buffer is needed here, not a reallocation: that would keep the slots in place and
    // leave the wrapped contents split around the new room.
    auto* buffer = static_cast<void**>(YOB_ALOCA(nova * sizeof(void*)));
    // Queue order: from the head to the end of the old buffer, then from its
    // start up to the head.
    uint64_t copiados = 0;
    if (f->buffer != nullptr) {
      void** fim = f->buffer + f->capacidade;
      // With capacity 4 and the head at slot 2, this loop copies slots 2 and 3 and the next one
      // slots 0 and 1. If the head rests at the end of the buffer, this loop copies nothing and
      // the next one takes everything.
      for (void** q = f->cabeca; q < fim && copiados < f->tam; ++q) buffer[copiados++] = *q;
      for (void** q = f->buffer; copiados < f->tam; ++q) buffer[copiados++] = *q;
    }
    YOB_LIBERA(f->buffer);
    f->buffer = buffer;
    f->capacidade = nova;
    f->cabeca = buffer;
    f->cauda = buffer + f->tam;
  }
  // The tail may rest one past the last slot and wraps only when the next element arrives. Just
  // after growth it is at tam, inside the larger buffer.
  if (f->cauda == f->buffer + f->capacidade) f->cauda = f->buffer;
  *f->cauda++ = p;
  ++f->tam;
}

void* YFila_tira(YFila* f) {
  if (f == nullptr || f->tam == 0) return nullptr;
  // The head wraps as late as the tail does: it may rest one past the end after a take and is
  // brought back before the next read.
  if (f->cabeca == f->buffer + f->capacidade) f->cabeca = f->buffer;
  --f->tam;
  return *f->cabeca++;
}

int YFila_vazia(YFila* f) { return f == nullptr || f->tam == 0 ? 1 : 0; }

// ---- Factory ----

void YFabrica_registraClasse(YFabrica* f, const char* nome, YRtti classe) {
  // Registering a name again replaces its class, as YMapa_guarda does for an existing key.
  if (f != nullptr) YMapa_guarda(&f->mapa, nome, reinterpret_cast<void*>(classe));
}

void YFabrica_produz(YFabrica* f, const char* nome, void* ponteiro) {
  YMapaEntrada* e = f != nullptr ? YMapa_busca(&f->mapa, nome) : nullptr;
  // A null factory and an unknown name end the same way. The message is split in two literals
  // because a hex escape takes as many hex digits as follow, and the b of the next part would be
  // read as one.
  if (e == nullptr) YOB_THROW(YExcNaoImplementado_rtti, "Classe n\xE3o foi registrada na f\xE1" "brica.");
  YOB_NOVO(ponteiro, reinterpret_cast<YRtti>(e->valor));
}

}  // extern "C"
