/* The runtime's containers of untyped pointers: a growable vector (YVetor),
   a set kept in ascending pointer order (YSet), a map from text keys to
   pointers kept in key order with optional deferred sorting (YMapa) and a
   first-in first-out queue (YFila). Each has a subclass ending in QueDestroi
   that owns its elements: releasing it (clearing, for the set) releases
   every element with YliberaObjeto. On the map: the class factory YFabrica
   (class name to getter) and the directory listing YListaDeArquivos
   (relative path to size and modification time) with its HTML index.
   Containers are made with YalocaObjeto and start empty; nothing here locks,
   the owner serialises access. Iterators are addresses of element slots (of
   entries, for the map); <Class>_fim is the slot after the last. */
#ifndef YV_OBJ_COLECOES_H
#define YV_OBJ_COLECOES_H

#include <stdint.h>

#include "obj.h"
#include "obj_stream.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Vector ---- */

typedef struct YVetor {
  YOb ob;
  void** itens;
  uint64_t capacidade;
  uint64_t tam;
} YVetor;

typedef struct YVetorQueDestroi {
  YVetor vetor;
} YVetorQueDestroi;

extern definicaoRtti YVetor_definicaoRtti;
extern definicaoRtti YVetorQueDestroi_definicaoRtti;
const definicaoRtti* YVetor_rtti(void);
const definicaoRtti* YVetorQueDestroi_rtti(void);

void YVetor_poe(YVetor* v, void* p);
/* Removes the first element equal to p: 1, or 0 not found or no vector. */
int YVetor_remove(YVetor* v, void* p);
uint64_t YVetor_tam(YVetor* v);
void** YVetor_inicio(YVetor* v);
void** YVetor_fim(YVetor* v);
void YVetorIt_anda(void*** it);
void YVetorIt_andaParaTras(void*** it);

/* ---- Set ---- */

typedef struct YSet {
  YOb ob;
  void** itens; /* ascending as unsigned numbers, no duplicates */
  uint64_t capacidade;
  uint64_t tam;
} YSet;

typedef struct YSetQueDestroi {
  YSet set;
} YSetQueDestroi;

typedef struct {
  definicaoRtti rtti;
  void (*clear)(YSet* eu);
} YSetRtti;

extern YSetRtti YSet_definicaoRtti;
extern YSetRtti YSetQueDestroi_definicaoRtti;
const definicaoRtti* YSet_rtti(void);
const definicaoRtti* YSetQueDestroi_rtti(void);

void YSet_poe(YSet* s, void* p);
void YSet_poeTudo(YSet* s, YSet* outro);
int YSet_tem(YSet* s, void* p);
/* 1 removed, 0 not present or no set. */
int YSet_remove(YSet* s, void* p);
/* The clear slot: empties the set (YSetQueDestroi first releases the
   elements, first to last). */
void YSet_clear(YSet* s);
uint64_t YSet_tam(YSet* s);
void** YSet_inicio(YSet* s);
void** YSet_fim(YSet* s);
void YSetIt_anda(void*** it);

/* ---- Map ----
   Keys are private copies compared in C byte order; a null key sorts
   before every text and equals another null key. While sorting is deferred
   look-ups find nothing and every store appends (so a key may be held
   twice); clearing the flag sorts. */

typedef struct {
  char* chave;
  void* valor;
} YMapaEntrada;

typedef struct YMapa {
  YOb ob;
  YMapaEntrada* entradas;
  uint64_t capacidade;
  uint64_t tam;
  int32_t protelarOrdenacao;
} YMapa;

typedef struct YMapaQueDestroi {
  YMapa mapa;
} YMapaQueDestroi;

extern definicaoRtti YMapa_definicaoRtti;
extern definicaoRtti YMapaQueDestroi_definicaoRtti;
const definicaoRtti* YMapa_rtti(void);
const definicaoRtti* YMapaQueDestroi_rtti(void);

/* Stores the value under the key; a key already there gets the new value
   and the old one is neither released nor returned. */
void YMapa_guarda(YMapa* m, const char* chave, void* valor);
YMapaEntrada* YMapa_busca(YMapa* m, const char* chave);
/* The value of the key, or null. */
void* YMapa_recupera(YMapa* m, const char* chave);
/* Removes the key's entry (the value is not released). */
void YMapa_remove(YMapa* m, const char* chave);
void YMapa_protelarOrdenacao(YMapa* m, int protelar);
void YMapa_ordena(YMapa* m);
int YMapa_estaVazio(YMapa* m);
uint64_t YMapa_tam(YMapa* m);
YMapaEntrada* YMapa_inicio(YMapa* m);
YMapaEntrada* YMapa_fim(YMapa* m);
void YMapaIt_anda(YMapaEntrada** it);
const char* YMapaIt_getChave(YMapaEntrada* it);
void* YMapaIt_getValor(YMapaEntrada* it);

/* ---- Queue ---- */

typedef struct YFila {
  YOb ob;
  void** buffer;        /* circular */
  uint64_t capacidade;
  uint64_t tam;
  void** cabeca;        /* the slot taken next */
  void** cauda;         /* the slot written next */
} YFila;

typedef struct YFilaQueDestroi {
  YFila fila;
} YFilaQueDestroi;

extern definicaoRtti YFila_definicaoRtti;
extern definicaoRtti YFilaQueDestroi_definicaoRtti;
const definicaoRtti* YFila_rtti(void);
const definicaoRtti* YFilaQueDestroi_rtti(void);

void YFila_poe(YFila* f, void* p);
/* The element at the head, or null when the queue is empty. */
void* YFila_tira(YFila* f);
int YFila_vazia(YFila* f);

/* ---- Class factory ---- */

typedef struct YFabrica {
  YMapa mapa;
} YFabrica;

const definicaoRtti* YFabrica_rtti(void);

void YFabrica_registraClasse(YFabrica* f, const char* nome, YRtti classe);
/* Creates an object of the named class into *ponteiro (YalocaObjeto); an
   unregistered name throws YExcNaoImplementado
   "Classe não foi registrada na fábrica.". */
void YFabrica_produz(YFabrica* f, const char* nome, void* ponteiro);

/* ---- Directory listing ---- */

typedef struct {
  int64_t tamanho;      /* bytes */
  int64_t modificacao;  /* seconds since 1970 UTC */
} YListaDeArquivos_entrada;

typedef struct YListaDeArquivos {
  YMapa mapa;           /* relative path to a YListaDeArquivos_entrada */
  uint64_t tamBase;     /* characters cut from the front of every path */
} YListaDeArquivos;

extern definicaoRtti YListaDeArquivos_definicaoRtti;
const definicaoRtti* YListaDeArquivos_rtti(void);

/* Names longer than this in an HTML index are refused. */
#define YLISTA_MAX_NOME 263

/* The base length: 0 for null or empty, else the text's length plus 1
   when it does not end with "/" or "\". */
void YListaDeArquivos_setDiretorioBase(YListaDeArquivos* l, const char* diretorio);
/* Adds every regular file below the directory, recursively: 1, or 0 when
   it cannot be opened. A status that cannot be read throws YExcIOError
   "stat() retornou falha" (entries added before it stay). */
int YListaDeArquivos_carregaSoArquivos(YListaDeArquivos* l, const char* diretorio);
/* "<pre>\n", one line per entry in key order, "</pre>\n". */
void YListaDeArquivos_gravaEmStreamHtml(YListaDeArquivos* l, YStream* s);
/* Adds the entries of an index from the stream's unread text (nothing
   without "<pre>\n"); lines without "<!--" or "href=" are skipped; a name
   longer than YLISTA_MAX_NOME, or a size or time that is no number or does
   not fit 64 bits, throws YExcIOError (entries before it stay). */
void YListaDeArquivos_carregaDeStreamHtml(YListaDeArquivos* l, YStream* s);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
