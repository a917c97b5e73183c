/* Table files: numbered tables of fixed-size records, one plain file per
   table, read and written one record at a time by index.

   A file has no header: record i of size s lies at byte i * s, and the record
   count is the file size divided by the record size (a trailing partial
   record is not counted). Its name is the context's directory (prepended
   unchanged, so it ends in "/"), the 3-character prefix, the table number
   as three digits, an optional record-size tag in base 36 and the
   4-character suffix: prefix TAG, suffix .RFI, table 1, 40-byte records and
   flags 0x48 give TAG001014.RFI. A table past 999, or a record size past
   its tag's digits (1295 in two, 46655 in three), has no file of its own
   (its name would be another's): reads and writes answer RECTABLE_ERRO,
   closing and clearing do nothing.

   Tables 0 to 199 are reached in direct mode (one descriptor per table, a
   cache of the first records, only changed bytes written, an accounted memory
   budget); other tables, and all of them when direct mode is off or out of
   memory, go through at most eight buffered streams per context (grouped
   mode), the ninth table evicting one round robin. Every write is synced to
   disk before the call returns, and a file that grew is then closed; in
   grouped mode flag 0x02 asks for the stream flush alone.

   The settings file "RECTABLE.CFG" in the working directory is applied once
   to each context, at the start of its first read, write, close or clear:
   FLAGS=n, FLAGS_SETA=n, FLAGS_RESETA=n, VERIFICANDO (flag 0x04), DIRETO_NAO
   (flag 0x20), DETALHE=n, KB_LIMITE=n (direct-mode memory limit n KiB, at
   least 200). The flags and the detail level are bytes: a value that is no
   number from 0 to 255 leaves them as they were.

   Nothing is printed or logged: every failure is a text line sent to the
   context's callback or, when it has none, to RECTABLE_notifica, which a
   program may define itself to receive them.

   No locking: a context (the default one included) is used from one thread
   at a time. */
#ifndef YV_RECTABLE_H
#define YV_RECTABLE_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A layout check at compile time that holds in C99 as in C11 and C++ (a
   false condition makes an array of negative size); nvblock.h uses it too. */
#define RECTABLE_VERIFICA(nome, condicao) typedef char nome[(condicao) ? 1 : -1]

/* Result codes. */
enum {
  RECTABLE_OK = 0,
  /* No grouped slot could be opened, a stream read or write failed, a direct
     open failed for another reason than too many open files, the record size
     was not above 0, an argument was out of range (null context or buffer,
     negative table or index, a table past 999, a record size other than the one the table's
     direct record was made with), or, with flag 0x04, the record read back
     still differed after three writes. */
  RECTABLE_ERRO = 1,
  RECTABLE_FIM = 2,              /* read of an index at or beyond the record count */
  RECTABLE_ERRO_POSICAO = 4,     /* a seek failed */
  RECTABLE_ERRO_FLUSH = 6,       /* grouped: the flush or sync after a write failed */
  RECTABLE_ERRO_CRIACAO = 7,     /* grouped: closing a newly created file failed */
  RECTABLE_ERRO_MEMORIA = 9,     /* grouped: no memory for the verification buffer */
  RECTABLE_ERRO_ABERTOS = 20,    /* direct: the process has too many open files */
  RECTABLE_ERRO_LEITURA = 35,    /* direct: a read failed or was short */
  RECTABLE_ERRO_GRAVACAO = 36    /* a zero-record fill or a direct write or sync failed */
};

/* Context flags. */
enum {
  RECTABLE_FLAG_SEM_SYNC = 0x02,     /* grouped: flush the stream only, no data sync */
  RECTABLE_FLAG_VERIFICA = 0x04,     /* grouped: read every write back and compare */
  RECTABLE_FLAG_TAM_NO_NOME = 0x08,  /* record-size tag in file names */
  RECTABLE_FLAG_FECHA = 0x10,        /* close after every write and every direct read */
  RECTABLE_FLAG_SEM_DIRETO = 0x20,   /* never use direct mode */
  RECTABLE_FLAG_TAG_3 = 0x40         /* record-size tag of three digits instead of two */
};

/* Open files per context in grouped mode, and the tables of direct mode. */
#define RECTABLE_SLOTS 8
#define RECTABLE_TABELAS_DIRETAS 200

struct RECTABLE_contexto;

/* Receives every notice: the context, the table concerned, the text (valid
   during the call only). */
typedef void (*RECTABLE_pf_notifica)(struct RECTABLE_contexto* contexto, int tabela, const char* texto);

/* One grouped-mode open file; owned by the library. */
typedef struct {
  int32_t tabela;
  int32_t tam_registro;
  uint8_t aberto;
  FILE* arquivo;
  int32_t registros;
} __attribute__((packed)) RECTABLE_slot;

/* The context record: zero-filled by its owner before first use; the owner
   fills flags, diretorio, prefixo, sufixo and notifica, the library owns the
   rest. The directory text is not copied and must outlive the context's use.
   Release the open files and memory with RECTABLE_c_encerra. */
typedef struct RECTABLE_contexto {
  uint8_t flags;
  char* diretorio;          /* null: no directory */
  char prefixo[4];          /* three characters and a NUL */
  char sufixo[5];           /* four characters and a NUL */
  RECTABLE_pf_notifica notifica; /* null: RECTABLE_notifica */
  uint8_t reservado[8];     /* not used by the library */
  uint8_t cfg_lido;         /* set once "RECTABLE.CFG" was applied */
  uint8_t detalhe;          /* detail level (DETALHE=) */
  RECTABLE_slot slots[RECTABLE_SLOTS];
  int32_t ultimo_liberado;  /* slot evicted last */
  void* direto;             /* direct-mode area, null until needed */
} __attribute__((packed)) RECTABLE_contexto;

RECTABLE_VERIFICA(RECTABLE_verifica_slot, sizeof(RECTABLE_slot) == 21);
RECTABLE_VERIFICA(RECTABLE_verifica_contexto, sizeof(RECTABLE_contexto) == 216);

/* Settings of the default context, copied into it once at its first use
   (later changes do not reach it): flags 0, no directory, prefix "TBA",
   suffix ".1VN". */
extern uint8_t RECTABLE_flags;
extern char* RECTABLE_diretorio;
extern char RECTABLE_prefixo[4];
extern char RECTABLE_sufixo[5];

uint8_t* RECTABLE_aponta_flags(void);
char** RECTABLE_aponta_diretorio(void);
char* RECTABLE_aponta_prefixo(void);
char* RECTABLE_aponta_sufixo(void);

/* Stores the address of the default context (made on first use, closed at
   process exit) in *contexto. 0, or RECTABLE_ERRO for a null pointer. */
int RECTABLE_pega_contexto(RECTABLE_contexto** contexto);

/* Reads record `indice` of table `tabela` into buffer (tam bytes). ncache is
   the cache capacity (records) for the table's first direct use; 0 or below:
   8192 / tam, kept between 1 and 100. The c form passes -1, the plain form
   uses the default context. A missing table file is created empty.
   0 read; RECTABLE_FIM index at or beyond the end; 1, 4, 6, 7, 9, 20, 35 as
   listed above. The buffer is zero-filled on every result but 0. */
int RECTABLE_Nc_le(RECTABLE_contexto* contexto, int tabela, int indice, void* buffer, int tam, int ncache);
int RECTABLE_c_le(RECTABLE_contexto* contexto, int tabela, int indice, void* buffer, int tam);
int RECTABLE_le(int tabela, int indice, void* buffer, int tam);

/* Writes record `indice` of the table from dados (tam bytes), filling any
   missing records before it with zero bytes. 0 written; codes above. */
int RECTABLE_Nc_grava(RECTABLE_contexto* contexto, int tabela, int indice, const void* dados, int tam, int ncache);
int RECTABLE_c_grava(RECTABLE_contexto* contexto, int tabela, int indice, const void* dados, int tam);
int RECTABLE_grava(int tabela, int indice, const void* dados, int tam);

/* Copies records 0 to quantidade - 1 of table `origem` to the same indexes of
   `destino` through buffer (tam bytes); failures of single records are
   ignored. Always 0. */
int RECTABLE_Nc_copia(RECTABLE_contexto* contexto, int origem, int destino, int quantidade, void* buffer, int tam,
                      int ncache);
int RECTABLE_c_copia(RECTABLE_contexto* contexto, int origem, int destino, int quantidade, void* buffer, int tam);
int RECTABLE_copia(int origem, int destino, int quantidade, void* buffer, int tam);

/* Exchanges records 0 to quantidade - 1 of tables a and b through the two
   buffers (tam bytes each); failures of single records are ignored.
   Always 0. */
int RECTABLE_Nc_swap(RECTABLE_contexto* contexto, int tabela_a, int tabela_b, int quantidade, void* buffer_a,
                     void* buffer_b, int tam, int ncache);
int RECTABLE_c_swap(RECTABLE_contexto* contexto, int tabela_a, int tabela_b, int quantidade, void* buffer_a,
                    void* buffer_b, int tam);
int RECTABLE_swap(int tabela_a, int tabela_b, int quantidade, void* buffer_a, void* buffer_b, int tam);

/* Closes the table's file (in direct mode also dropping its cache). 0, also
   for a null context. */
int RECTABLE_Nc_fecha(RECTABLE_contexto* contexto, int tabela, int tam, int ncache);
int RECTABLE_c_fecha(RECTABLE_contexto* contexto, int tabela, int tam);
int RECTABLE_fecha(int tabela, int tam);

/* Closes and deletes the table's file. 0. */
int RECTABLE_Nc_zera(RECTABLE_contexto* contexto, int tabela, int tam, int ncache);
int RECTABLE_c_zera(RECTABLE_contexto* contexto, int tabela, int tam);
int RECTABLE_zera(int tabela, int tam);

/* Sets the table up for direct mode now, as its first read or write would,
   without applying "RECTABLE.CFG". */
void RECTABLE_Nc_ativa(RECTABLE_contexto* contexto, int tabela, int tam, int ncache);

/* Closes every file of the context and frees its direct-mode memory; the
   context may be used again afterwards. */
void RECTABLE_c_encerra(RECTABLE_contexto* contexto);

/* Direct-mode memory statistics into texto (at most tam_texto - 1 characters
   and a NUL), by tipo: 1 "RECTABLE:<in use>(max=<highest>).", 2
   "<in use>/<highest>" (figures as 1632b, 20K or 12M, rounded up), 3 writes
   the file "RECTABLE_<prefix>_<suffix>_ESTATIS.TXT" in the working directory
   and answers its name. Answers texto. */
char* RECTABLE_Nc_estatis(RECTABLE_contexto* contexto, char* texto, int tam_texto, int tipo);

/* The default notice sink, for contexts without a callback: does nothing.
   The library calls it through the dynamic linker, so a function of this
   name in the program receives the texts instead. */
void RECTABLE_notifica(int tabela, const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
