/* Dictionaries of text keys and text values: the key=value configuration
   files every library reads (by convention <NAME>.CFG in the working
   directory), series of layered configuration files read in a fixed order,
   and a scrambled form for values that should not stand in plain text.
   The scrambled form (method A) only hides a value from a casual look: it is
   reversible without any key, so a file holding such entries is written
   readable by its owner only. Nothing is logged. A dictionary has no lock. */
#ifndef YV_DICT_H
#define YV_DICT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Option bits of YDIC_muda_opcoes. */
#define YDIC_OPC_IGNORA_CAIXA 1u  /* keys compared without regard to case */
#define YDIC_OPC_APAGA_MEMORIA 2u /* texts overwritten with zeros before they are freed */
#define YDIC_OPC_CHAVE_EXATA 4u   /* looked-up keys used as given, not trimmed */

/* The one scrambling method, the letter A. */
#define YDIC_METODO_A 65u

/* Flag bit of YDIC_le_arquivos_3cfg: skip the (0, 0) layer. */
#define YDIC_CFG_SEM_00 1u

typedef struct YDIC YDIC;

/* An entry, and the iterator over the table (the address of an entry).
   All three texts belong to the dictionary. */
typedef struct {
  char* chave;
  char* valor;
  char* decript; /* plain text made by the latest YDIC_cript_recupera, or null */
} YDIC_IT;

/* A new empty dictionary (options 0, method A), or null when memory fails.
   Free it with YDIC_destroi. */
YDIC* YDIC_constroi(void);

/* Frees every entry (wiping the texts under YDIC_OPC_APAGA_MEMORIA) and the
   dictionary; null is allowed. */
void YDIC_destroi(YDIC* d);

/* Replaces the option bits. Set them right after creation: changing
   YDIC_OPC_IGNORA_CAIXA later does not re-sort the table. */
void YDIC_muda_opcoes(YDIC* d, unsigned int opcoes);

/* 1 and the method set (with a copy of parametro, may be null) when metodo
   is 65; 0 and no change otherwise. */
int YDIC_mudou_criptografia(YDIC* d, unsigned int metodo, const char* parametro);

/* Stores a copy of valor under chave: an existing entry keeps its key
   spelling and gets the value; otherwise a new entry (key as given). A null
   valor removes the key. When memory fails nothing changes. Any text is
   kept (the dictionary also holds form fields, attributes and texts of
   several lines); a file is written only of entries its lines can hold
   (YDIC_salva_em_arquivo). */
void YDIC_guarda(YDIC* d, const char* chave, const char* valor);

/* The value stored under chave (trimmed first unless YDIC_OPC_CHAVE_EXATA),
   or null. The text belongs to the dictionary and lives until the entry is
   changed or removed. */
const char* YDIC_recupera(YDIC* d, const char* chave);

/* Removes the entry of chave when present. */
void YDIC_remove(YDIC* d, const char* chave);

/* Stores valor scrambled under chave + "_cript"; a null valor removes that
   entry. Nothing happens when chave has more than 93 characters or the
   scrambled text would not fit in 399 bytes (twice the length of valor plus
   the suffix above 297). */
void YDIC_cript_guarda(YDIC* d, const char* chave, const char* valor);

/* The plain value of chave + "_cript" when that entry exists (null when it
   fails the checks of the scrambled form); otherwise the value stored under
   chave itself, or null. The text belongs to the dictionary. */
const char* YDIC_cript_recupera(YDIC* d, const char* chave);

/* Removes the entry chave + "_cript". */
void YDIC_cript_remove(YDIC* d, const char* chave);

/* Number of entries; 1 when there is none, else 0. */
unsigned long YDIC_tam(const YDIC* d);
int YDIC_estaVazio(const YDIC* d);

/* Iteration in key order: from YDIC_inicio (sorts when needed) to YDIC_fim,
   moved by YDIC_IT_anda. Iterators live until the next addition or removal. */
YDIC_IT* YDIC_inicio(YDIC* d);
YDIC_IT* YDIC_fim(YDIC* d);
void YDIC_IT_anda(YDIC_IT** it);
const char* YDIC_IT_getChave(const YDIC_IT* it);
const char* YDIC_IT_getValor(const YDIC_IT* it);
const char* YDIC_IT_getDecript(const YDIC_IT* it);

/* Parses one file line with separador in place of "="; 1 when an entry was
   stored, else 0 (comment, no separator, no memory). */
int YDIC_trata_linha(YDIC* d, const char* linha, int separador);

/* Reads a dictionary file; the number of lines stored (0 when the file
   cannot be opened). */
int YDIC_le_de_arquivo(YDIC* d, const char* caminho);

/* Writes every entry in key order as key=value lines (a key beginning with
   "#" indented by one blank, so that it does not read back as a comment).
   The file is replaced atomically (a crash, a power cut or a failed write
   leaves the old or the new file, never a part), keeps the permission bits
   of the file it replaces, and is readable by its owner only when it holds
   a scrambled entry. The number of entries written; 0 when the file cannot
   be written, or, with nothing written, when an entry would not read back
   as itself: a key holding "=" or a line feed, a value holding a line
   feed, blanks (white space, CR included) at either end of a key or a
   value (the reader trims them), or a line longer than 1023 characters
   (the reader cuts it). */
int YDIC_salva_em_arquivo(YDIC* d, const char* caminho);

/* Reads the layered series of files "%s%02d%02d%s" (prefixo, x, y, nome):
   (0, 0) unless flag YDIC_CFG_SEM_00, (a, 0), (a, c), (a, b), a layer with a
   negative second number skipped; then, when segundo_prefixo is not empty,
   the same again with the name part made of the first 20 characters of
   segundo_prefixo and of nome. Later layers override earlier ones. Answers
   the sum of the lines stored. */
int YDIC_le_arquivos_cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c);
int YDIC_le_arquivos_2cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c,
                          const char* segundo_prefixo);
int YDIC_le_arquivos_3cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c,
                          const char* segundo_prefixo, unsigned int flags);

/* Create a dictionary with the options and read the series as above; null
   only when the dictionary cannot be created. */
YDIC* YDIC_cria_lendo_cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c);
YDIC* YDIC_cria_lendo_2cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c,
                           const char* segundo_prefixo);
YDIC* YDIC_cria_lendo_3cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c,
                           const char* segundo_prefixo, unsigned int flags);

/* Does nothing. */
void YDIC_dump(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
