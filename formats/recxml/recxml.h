/* The record converter libyvrecxml: application records exchanged as XML,
   one element per record field, described by a field table (RECXML_CAMPO).
   It fills a record from the child elements of a node, writes a record as
   child elements through a libxml2 text writer, and reads, writes or
   extends whole XML files that carry one record under a root element and a
   path of elements. Texts inside records are single-byte ISO-8859-1; the
   converter translates them to and from the UTF-8 that libxml2 keeps.
   It also offers the counted texts of field type 31 and a small append-only
   text log. The converter holds no state between calls except the log name;
   nothing is locked.

   Files read here are untrusted input: they are parsed without entity
   substitution, DTD loading or network access, and a document that declares
   entities (internal or external subset) is refused as a parse failure. */
#ifndef YV_RECXML_H
#define YV_RECXML_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* libxml2's records, passed through without this header needing libxml2's. */
struct _xmlDoc;
struct _xmlNs;
struct _xmlNode;
struct _xmlTextWriter;

/* One row of a field table. Natural C layout (24 bytes on x86-64), so that
   tables written as plain initialisers by any caller match. */
typedef struct RECXML_CAMPO {
  const char* nome;   /* element name carrying the field */
  int8_t tipo;        /* type code, RECXML_T_* */
  uint8_t reserva;    /* not used by the converter */
  int16_t offset;     /* byte offset of the field in the record */
  uint8_t largura;    /* width; its meaning depends on the type */
  uint32_t parametro; /* decimals, mask, bit field or digit count */
} RECXML_CAMPO;

/* Type codes of RECXML_CAMPO.tipo ("w" the width, "p" the parameter). */
#define RECXML_T_INTEIRO 0        /* unsigned integer, w bytes, p decimals */
#define RECXML_T_TEXTO 1          /* w characters and a NUL (w + 1 bytes) */
#define RECXML_T_TEXTO_FIXO 2     /* w characters without NUL */
#define RECXML_T_COMPACTO 3       /* w characters packed 6 bits each */
#define RECXML_T_FLAG 4           /* the bits of mask p; "1" when all are set */
#define RECXML_T_MASCARA 5        /* the bits of mask p where they stand */
#define RECXML_T_FIXVAL 6         /* FIXVAL; p bit 0: text with 2 decimals */
#define RECXML_T_BITS 7           /* p bits 0-15 bits, p bits 16-23 marker */
#define RECXML_T_CAMPO_BITS 8     /* p bits 0-7 count, 8-15 shift */
#define RECXML_T_COM_SINAL 9      /* signed integer, w bytes, p decimals */
#define RECXML_T_DIGITOS 10       /* unsigned integer written as p digits */
#define RECXML_T_LETRABIN 11      /* letter codes in a bit field, 11 to 14 */
#define RECXML_T_LETR0BIN 12
#define RECXML_T_LETRNBIN 13
#define RECXML_T_LETR0NBIN 14
#define RECXML_T_FIXVAL4 15       /* FIXVAL4; p bit 0: text with 4 decimals */
#define RECXML_T_DDMM 20          /* integer dates from year-first texts */
#define RECXML_T_DDMMAA 21
#define RECXML_T_DDMMAAAA 22
#define RECXML_T_MMAA 23
#define RECXML_T_MMAAAA 24
#define RECXML_T_HHMM 25          /* integer HHMM from HHMMSS texts */
#define RECXML_T_HHMMSS 26        /* three bytes hour, minute, second */
#define RECXML_T_DD_MM_AA 27      /* integer dates from day-first texts */
#define RECXML_T_DD_MM_AAAA 28
#define RECXML_T_HHMM3 29         /* three bytes, written as HHMM */
#define RECXML_T_SS3 30           /* three bytes, only the seconds written */
#define RECXML_T_STRING 31        /* pointer to a counted text, or null; reading
                                     releases the text it held before */
#define RECXML_T_BSTR38 32        /* digit strings BSTR38 .. BSTR21, 32 to 39 */
#define RECXML_T_BSTR21 39
#define RECXML_T_DATAC 40         /* DATAC from and to a year-first text */
#define RECXML_T_DATAC_DMA 41     /* DATAC from and to DD-MM-YYYY */
#define RECXML_T_CODALF17 42      /* packed codes CODALF17, 14, 32, 12, 05, */
#define RECXML_T_CODALF20 49      /*   36, 40, 20: codes 42 to 49 */

/* Flags of every table operation. */
#define RECXML_F_BUSCA_BINARIA 1  /* reading: binary search over rows sorted by name */
#define RECXML_F_SEM_ZEROS 2      /* writing: leave out zero numbers, dates, times */
#define RECXML_F_TEXTO_VAZIO 4    /* writing: also write empty texts */
#define RECXML_F_SEM_BRANCOS 8    /* writing: leave out empty or all-blank texts */
#define RECXML_F_ATRIBUTO_T 16    /* writing: attribute "T" with the kind number */
#define RECXML_F_T_SEM_ZERO 32    /* with 16: no attribute where the kind is 0 */

/* Limits of every document read (RECXML_le_arquivo, RECXML_modifica_arquivo
   and the loading forms of libyvxml): a longer file or text, a start tag
   with more attributes (namespace declarations included), more namespace
   declarations in scope at once, or any attribute-list declaration, and the
   document is not loaded. libxml2 spends time that grows with the square of
   the last three; documents exchanged by the system stay far below them. */
#define RECXML_LIMITE_DOCUMENTO (16 * 1024 * 1024) /* bytes */
#define RECXML_LIMITE_ATRIBUTOS 256
#define RECXML_LIMITE_NAMESPACES 64

/* Result codes. */
#define RECXML_OK 0
#define RECXML_ERRO_LEITURA 1     /* reading or parsing the file failed */
#define RECXML_ERRO_SEM_RAIZ 2    /* the document has no root element */
#define RECXML_ERRO_NAMESPACE 3   /* the namespace URI is not declared at the root */
#define RECXML_ERRO_RAIZ 4        /* the root element has another name */
#define RECXML_ERRO_CAMINHO 5     /* a path level is missing / could not be created */
#define RECXML_ERRO_ESCRITOR 9    /* creating the text writer failed */
#define RECXML_ERRO_DOCUMENTO 10  /* starting the document failed */
#define RECXML_ERRO_ELEMENTO 11   /* starting the root or a path element failed */
#define RECXML_ERRO_GRAVACAO 13   /* writing or adding an element failed */
#define RECXML_ERRO_FECHA 14      /* ending a path element failed */
#define RECXML_ERRO_SALVA 15      /* ending the document or saving the file failed */
#define RECXML_ERRO_CODIFICACAO 16 /* libxml2 has no ISO-8859-1 encoding handler */

/* The log file's name, "LOG_RECX.TXT" by default, relative to the working
   directory; a caller may point it at another name. */
extern const char* RECXML_nome_do_log;

/* "RECXML 1.5.12". */
extern const char RECXML_texto_id_versao[];

/* libxml2's process-wide initialisation (xmlInitParser). */
void RECXML_inicia(void);

/* libxml2's process-wide clean-up (xmlCleanupParser). CAUTION: this frees
   libxml2's global state for the whole process; any other libxml2 user that
   is still active (an XML handle, another library) breaks. Call it only when
   the process has finished with XML altogether. */
void RECXML_termina(void);

/* Fills the record from the child elements of node, in document order.
   With a namespace (not null) only children bound to exactly it count;
   blank text nodes are skipped. Each child's row is found by name (binary
   search with flags bit 0, else the first row of that name); a child
   without text, without a row, or whose text holds a character outside
   ISO-8859-1 is skipped and its field keeps its value. So is a child whose
   value the field cannot hold, never stored as another value: a number
   past the field's bytes (or, for type 9, its sign), a text longer than
   the field (types 1, 2, 3), a digit string or packed code longer than its
   type or with a character the code lacks (of a code only leading zeros
   may go), a letter code of more than one character or one the family
   lacks, a flag or bit value past 32 bits, its mask or its bit field, a
   bit sequence with a bit set past the field, an amount past the money
   value, a date or time part with a sign. A record size of 1 or
   more skips rows whose field does not lie inside it. A type-31 field must
   hold null or a counted text (RECXML_aloca_string): a new text releases the
   one it replaces, so an element that appears twice leaks nothing; the
   caller releases the last one. doc is not used. Never fails. */
void RECXML_varre_lendo(struct _xmlDoc* doc, struct _xmlNs* ns, struct _xmlNode* node,
                        const RECXML_CAMPO* tabela, int linhas, int flags, void* registro, int tamanho);

/* Writes one child element per row, in table order, into the writer's
   current element; fields left out by their type or the flags write
   nothing. doc and nao_usado are not used. 0; 16 no ISO-8859-1 handler;
   13 the first libxml2 call that failed (rows already written stay), or a
   row whose name is no XML name of ISO-8859-1 characters (or has a colon
   anywhere but between a prefix and a local name) or whose text
   holds a control byte other than tab, line feed and carriage return
   (libxml2's writer would take it and the document fail when it ends), or
   a digits field (type 10) holding a number of more digits than its
   count: such a row is refused before any row is written. */
int RECXML_varre_gravando(struct _xmlDoc* doc, struct _xmlTextWriter* escritor, const RECXML_CAMPO* tabela,
                          int linhas, int flags, const void* registro, int tamanho, void* nao_usado);

/* Reads the file into the record: root element raiz, then one child level
   per name of the list (ended by a null pointer), then the reading walk.
   With a namespace URI only elements of that namespace count. 0; 1 the
   file cannot be read or parsed (or declares entities, or is beyond the
   limits above), or an element's value does not fit its field (as the
   reading walk says: that field keeps its value, the others are read);
   2 no root element;
   3 the URI is not declared in scope of the root; 4 the root has another
   name; 5 a path level is missing. */
int RECXML_le_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags, void* registro,
                      int tamanho, const char* uri, const char* raiz, ...);

/* Writes a new file with an ISO-8859-1 declaration holding the record under
   raiz and the path elements, replacing any whole (written beside it,
   synced, renamed over it, its folder synced: after a failure or a power
   cut the file is the old one or the new one). 0; 9, 10, 11, 13, 14, 15 as
   the codes above say (13 also for a row the writing walk refuses, 15 also
   when the document would not load again, as a root or path name with a
   character ISO-8859-1 lacks: no file is written); 16 no ISO-8859-1
   handler. */
int RECXML_grava_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags,
                         const void* registro, int tamanho, void* nao_usado, const char* raiz, ...);

/* Appends the record's elements under the path of an existing file (path
   levels that are missing are created) and saves it in ISO-8859-1; elements
   already there stay, so a second call adds a second copy. Texts are
   escaped as by the writing form. The attribute "T" is never written here. 0; 16; 1; 2; 4; 5; 13; 15
   (also when the extended document would not load again, as a name with a
   character ISO-8859-1 lacks: the file is left as it was). */
int RECXML_modifica_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags,
                            const void* registro, int tamanho, void* nao_usado, const char* raiz, ...);

/* A counted text of n characters (one block of libxml2's allocator: a 4-byte
   length, the text, a NUL placed at n); null when n is negative or the
   allocation fails. Released with RECXML_libera_string. */
char* RECXML_aloca_string(int n);

/* The stored length; 0 for null. */
int RECXML_tamanho_da_string(const char* texto);

/* Releases a counted text; null is ignored. */
void RECXML_libera_string(char* texto);

/* Releases *texto and sets it to null; a null pointer is ignored. */
void RECXML_libera_ptrstring(char** texto);

/* Appends the formatted text to the log file (opened and closed each time);
   nothing when it cannot be opened. */
void RECXML_printlog(const char* formato, ...) __attribute__((format(printf, 1, 2)));

/* Logs "0x<address>, <n> bytes:" and the bytes in hex, 32 a line in groups
   of 8; "Ponteiro = NULL!" for a null address. */
void RECXML_dump(const void* endereco, int tamanho);

/* RECXML_texto_id_versao. */
const char* RECXML_versao_da_biblioteca(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
