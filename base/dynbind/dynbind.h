/* Run-time library binder: a set of candidate libraries registered under
   short variant tags and of function slots registered by symbol name. A
   lookup opens a slot's library only when a function of it is first needed,
   caches every address found (and every failure: a failed lookup is not
   tried again), and the set closes all its libraries when destroyed.

   This is the one place of the system that opens libraries at run time.
   A bare file name (no '/') is searched in the library folder of this
   binder (its own run path) and then as the dynamic linker searches.

   A tag matches a registered tag when either of them is null or both are
   equal, so a null tag is a wildcard on either side. The binder writes no
   log: callers map its codes into their own ranges. No locks: a set belongs
   to one thread at a time. */
#ifndef YV_DYNBIND_H
#define YV_DYNBIND_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define DYNBIND_OK 0
#define DYNBIND_ERR_ABRIR 1             /* the library cannot be opened */
#define DYNBIND_ERR_SIMBOLO 2           /* the symbol is not in the library */
#define DYNBIND_ERR_MEM_TAG 6           /* no memory for the variant's tag */
#define DYNBIND_ERR_SEM_BIBLIOTECAS 7   /* registra_biblioteca: no library table */
#define DYNBIND_ERR_MEM_BIBLIOTECA 8    /* no memory for the library entry */
#define DYNBIND_ERR_BIBLIOTECAS_CHEIAS 9
#define DYNBIND_ERR_SEM_FUNCOES 10      /* registra_funcao: no slot table */
#define DYNBIND_ERR_INDICE 11           /* registra_funcao: index outside 0..S-1 */
#define DYNBIND_ERR_MEM_FUNCAO 12       /* no memory for the slot */
#define DYNBIND_ERR_PEGA_SEM_FUNCOES 13 /* pega_funcao: no slot table */
#define DYNBIND_ERR_PEGA_INDICE 14      /* pega_funcao: index outside 0..S-1 */
#define DYNBIND_ERR_NAO_REGISTRADA 15   /* the slot was never registered */
#define DYNBIND_ERR_SEM_VARIANTES 16    /* the slot has no variant table */
#define DYNBIND_ERR_FALHOU_ANTES 17     /* an earlier lookup for a matching tag failed */
#define DYNBIND_ERR_VARIANTES_CHEIAS 18 /* all L variants taken by other tags */
#define DYNBIND_ERR_PEGA_SEM_BIBLIOTECAS 19
#define DYNBIND_ERR_ENDERECO_NULO 20    /* the symbol was found with a null address */
#define DYNBIND_ERR_SEM_BIBLIOTECA 21   /* no registered library matches the tag */

/* One registered library. */
typedef struct {
  char* tag;     /* copy of the variant tag, may be null */
  char* arquivo; /* copy of the file name or path */
  int modo;      /* RTLD_NOW, or RTLD_LAZY in lazy sets */
  void* handle;  /* null until a function of it is first needed */
  char* erro;    /* copy of the last dlopen error text, or null */
} DYNBIND_biblioteca;

/* The variant of a slot for one tag. */
typedef struct {
  int usado;      /* 1 once asked for */
  char* tag;      /* copy of the tag it was first asked for, may be null */
  void* endereco; /* cached address, null when the lookup failed */
} DYNBIND_variante;

/* One function slot: its symbol and one variant per library entry. */
typedef struct {
  char* simbolo;
  DYNBIND_variante* variantes; /* n_bibliotecas variants */
} DYNBIND_funcao;

/* The set. Made by DYNBIND_cria, freed by DYNBIND_destroi; callers do not
   change its fields. */
typedef struct {
  int n_bibliotecas;                /* L */
  DYNBIND_biblioteca** bibliotecas; /* L entries, null where free */
  int n_funcoes;                    /* S */
  DYNBIND_funcao** funcoes;         /* S slots, null where free */
  int lazy;                         /* 1 for DYNBIND_cria_lazy */
} DYNBIND_ctrl;

/* A new set of L library entries (4 when 0 or less) and S function slots
   (10 when 0 or less) whose libraries open with immediate binding, or null
   when memory is short. */
DYNBIND_ctrl* DYNBIND_cria(int n_bibliotecas, int n_funcoes);

/* The same with lazy binding. */
DYNBIND_ctrl* DYNBIND_cria_lazy(int n_bibliotecas, int n_funcoes);

/* Registers a library file under a tag (may be null). An entry whose tag
   matches is kept unchanged (0), so callers may repeat the call before every
   lookup. 0 done, 7 no library table (or null set), 8 no memory, 9 all
   entries in use. */
int DYNBIND_registra_biblioteca(DYNBIND_ctrl* set, const char* tag, const char* arquivo);

/* Registers the symbol of slot `indice`; a registered slot keeps its first
   symbol (0). 0 done, 10 no slot table (or null set), 11 index outside
   0..S-1, 12 no memory. */
int DYNBIND_registra_funcao(DYNBIND_ctrl* set, int indice, const char* simbolo);

/* Gets the address of slot `indice` for a tag (may be null) into *funcao
   (null on failure), opening the first library whose tag matches when
   needed. 0 done; 1 the library cannot be opened; 2 the symbol is not in
   it; 6 no memory; 13 no slot table (or null set); 14 index outside 0..S-1;
   15 slot not registered; 16 slot without variants; 17 an earlier lookup for
   a matching tag failed; 18 all variants taken by other tags; 19 no library
   table; 20 the symbol has a null address; 21 no library matches the tag. */
int DYNBIND_pega_funcao(DYNBIND_ctrl* set, int indice, const char* tag, void** funcao);

/* Closes every open library and frees the set; a null set does nothing. */
void DYNBIND_destroi(DYNBIND_ctrl* set);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
