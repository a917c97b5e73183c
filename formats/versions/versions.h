/* Version registry: which modules are loaded in the process and with which
   version. Module entries (YVERSMOD), lists of entries kept in case-blind
   name order (YVERSLIST), and the one process-wide list (YVERSGLOB) that
   modules register into. Entries are checked against official versions
   delivered from outside; an older module is marked outdated. Each list has
   its own mutex; entries and everything else have none. Nothing is logged.
   The registry registers itself in the process-wide list as "yvers0"
   version "1.0.0" when that list is first created. */
#ifndef YV_VERSIONS_H
#define YV_VERSIONS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Field types of YVERSMOD_guarda, YVERSMOD_pega_* and registration tables. */
#define YVERSMOD_NOME 1u      /* text; a null value clears it */
#define YVERSMOD_DESCRICAO 2u /* text */
#define YVERSMOD_VERSAO 3u    /* text */
#define YVERSMOD_INST 4u      /* pointer to a long; null stores 0 */
#define YVERSMOD_FLG 5u       /* pointer to a long; null stores 0 */
#define YVERSMOD_OFICIAL 6u   /* read only: the official version that found it older */

/* Results of YVERSMOD_guarda and YVERSMOD_salva_tabela. */
#define YVERSMOD_OK 0
#define YVERSMOD_ERR_MEMORIA 1 /* no memory for the text copy */
#define YVERSMOD_ERR_TIPO 2    /* type not recognised (or read only), or null entry */

/* Results of YVERSMOD_verifica_versao. */
#define YVERSMOD_OUTRO_NOME 0
#define YVERSMOD_NAO_MAIS_VELHO 1
#define YVERSMOD_MAIS_VELHO 2

/* A module entry. Heap record made by YVERSMOD_cria and freed by
   YVERSMOD_destroi, or by the list it was inserted into. All texts are owned
   copies, null while unset; callers read them through the accessors. */
typedef struct YVERSMOD {
  char* nome;
  char* descricao;
  char* versao;
  long inst;
  long flg;
  uint32_t desatualizado; /* 1 once found older than an official version */
  char* oficial;          /* copy of that official version text */
} YVERSMOD;

/* One pair of a registration table: a field type and its value, given as
   for YVERSMOD_guarda. */
typedef struct {
  uint32_t tipo;
  const void* valor;
} YVERSMOD_PAR;

/* A list of entries; opaque. */
typedef struct YVERSLIST YVERSLIST;

/* Function called for each entry of a walk; answers non-zero to stop. */
typedef int (*YVERSLIST_funcao)(YVERSMOD* modulo, void* usuario);

/* ---- Module entries ---- */

/* A new empty entry, or null when memory is short. */
YVERSMOD* YVERSMOD_cria(void);

/* Frees the entry and its texts; null is ignored. Never call it for an
   entry a list holds. */
void YVERSMOD_destroi(YVERSMOD* m);

/* Stores one field. Texts (types 1-3) are copied, a null text clears the
   field; longs (types 4, 5) are read through a pointer, null storing 0.
   0 stored; 1 no memory for the copy (the field keeps its old value);
   2 type not recognised, type 6, or a null entry. */
int YVERSMOD_guarda(YVERSMOD* m, uint32_t tipo, const void* valor);

/* Applies n pairs of the table in order; the first non-zero result of
   YVERSMOD_guarda (the pairs after it are not applied), else 0. */
int YVERSMOD_salva_tabela(YVERSMOD* m, const YVERSMOD_PAR* tabela, int n);

/* The text of type 1, 2, 3 or 6; the empty text when unset, for another
   type or a null entry. It belongs to the entry. */
const char* YVERSMOD_pega_string(const YVERSMOD* m, uint32_t tipo);

/* The long of type 4 or 5; 0 for another type or a null entry. */
long YVERSMOD_pega_longo(const YVERSMOD* m, uint32_t tipo);

/* The name, description, version and official version; empty when unset. */
const char* YVERSMOD_pega_nome(const YVERSMOD* m);
const char* YVERSMOD_pega_descricao(const YVERSMOD* m);
const char* YVERSMOD_pega_versao(const YVERSMOD* m);
const char* YVERSMOD_pega_oficial(const YVERSMOD* m);

/* 1 while the entry is not marked outdated, else 0 (0 for a null entry). */
int YVERSMOD_atualizado(const YVERSMOD* m);

/* 1 when the name is set and not empty, else 0. */
int YVERSMOD_tem_nome(const YVERSMOD* m);

/* 1 when both names are set and equal byte for byte, else 0. */
int YVERSMOD_mesmo_modulo(const YVERSMOD* a, const YVERSMOD* b);

/* Case-blind comparison of the names: negative, 0 or positive as a sorts
   before, with or after b. An unset name sorts before any set one. */
int YVERSMOD_compara_nome(const YVERSMOD* a, const YVERSMOD* b);

/* 1 when a's version is newer than b's, -1 when older, 0 when equal.
   Versions are compared component by component ("." separates them): the
   leading decimal number first, then the rest of the component letter by
   letter without regard to case (a shorter rest is older); a version with
   fewer components is older ("1.0" before "1.0.1"). An unset version is
   older than a set one. With com_inst not 0, equal versions are ordered by
   inst. */
int YVERSMOD_compara_versao(const YVERSMOD* a, const YVERSMOD* b, int com_inst);

/* Checks a module entry against an official entry: 0 the names differ
   (case-blind; also when either is unset); 1 same name and the module is
   not older; 2 older: the module is marked outdated and keeps a copy of the
   official version. */
int YVERSMOD_verifica_versao(YVERSMOD* modulo, const YVERSMOD* oficial, int com_inst);

/* ---- Lists ---- */

/* A new empty list, or null when memory is short. */
YVERSLIST* YVERSLIST_cria(void);

/* Frees every entry, the list and its mutex; null is ignored. */
void YVERSLIST_destroi(YVERSLIST* l);

/* Inserts the entry in case-blind name order; an entry of the same name
   (case-blind) is freed and replaced. 1 inserted: the list owns the entry;
   0 without a name (unset or empty), for a null list or on no memory: the
   caller keeps it. */
int YVERSLIST_inseriu_um(YVERSLIST* l, YVERSMOD* m);

/* The changed mark (1 after an insertion or an entry found outdated);
   cleared when reset is not 0. 0 for a null list. */
uint32_t YVERSLIST_mudou(YVERSLIST* l, int reset);

/* Calls f for each entry in order, with the list's mutex held, until f
   answers non-zero; answers the number of entries visited. f must not call
   back into the same list. */
int YVERSLIST_percorre(YVERSLIST* l, YVERSLIST_funcao f, void* usuario);

/* Checks the official entry against the module of the same name
   (case-blind) and sets the changed mark when that module is older.
   Answers the result of YVERSMOD_verifica_versao for that module, 0 when
   there is none. */
int YVERSLIST_verifica_versao_de_um(YVERSLIST* l, const YVERSMOD* oficial, int com_inst);

/* ---- The process-wide list: created at the first use of any of these (not
   under a lock: a process registering from several threads touches it once
   from one thread first). Each does what its list operation does and answers
   0 (null) when the list cannot be created. ---- */

YVERSLIST* YVERSGLOB_pega_lista(void);
int YVERSGLOB_inseriu_um(YVERSMOD* m);
uint32_t YVERSGLOB_mudou(int reset);
int YVERSGLOB_percorre(YVERSLIST_funcao f, void* usuario);
int YVERSGLOB_verifica_versao_de_um(const YVERSMOD* oficial, int com_inst);

/* Creates an entry, applies the n pairs of the table and inserts it.
   1 done; 0 on any failure (the entry is freed). */
int YVERSGLOB_registrou_versao(const YVERSMOD_PAR* tabela, int n);

/* Destroys the process-wide list; a later use creates a fresh one, without
   the registry's own entry. */
void YVERSGLOB_desinstala(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
