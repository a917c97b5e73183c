/* The XML handle YXML of libyvxml: one libxml2 document with its root
   element, six cursors over its nodes, a save buffer and an optional text
   writer. Documents are loaded from texts, string buffers and files, walked
   with the cursors, changed, saved to files, texts and string buffers, read
   (texts, attributes, amounts, dates, numbers, base64 into files) and built
   element by element with the writer, which declares ISO-8859-1.

   The caller keeps one YXML* variable per handle, empty (null) before the
   first load or writer and after YXML_descarta, and passes its address to
   every operation. Cursor numbers: a target cursor is 0 to 5; a source
   cursor is -1 (the root element) to 5. Child lookup by name takes the
   first child, in document order, whose name is equal byte for byte, blank
   text nodes skipped, node kind and namespace not tested.

   Loaded XML is untrusted (SAT modules, servers): it is parsed without
   entity substitution, DTD loading or network access, and a document that
   declares entities or exceeds the limits below is refused with
   YXML_ERRO_PARSE; a file is read as it stands (a compressed file is not
   expanded). Nothing of libxml2 is printed: neither parser messages nor
   the failures of a save (a missing folder), which the codes report. The
   texts given to the node operations are Latin-1, as every text of the
   system; libxml2 keeps UTF-8, and the UTF8 reading forms give them back
   as given. When a document is saved, a namespace URI holding "<", a tab
   or a line break is written escaped, so that the saved document loads
   again with the same URI. A handle is used by one thread at a time;
   nothing is locked or logged. This library calls neither
   libxml2's initialisation nor its clean-up (see RECXML_inicia). */
#ifndef YV_YXML_H
#define YV_YXML_H

#include <stdint.h>

#include "bin.h"
#include "dynstr.h"
#include "fixval.h"
#include "recxml.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

struct _xmlBuffer;

/* The handle record; the handle owns the document, the save buffer and the
   writer. Nodes reached through cursors die with the document. */
typedef struct YXML {
  struct _xmlDoc* documento;      /* null when none was loaded or written */
  struct _xmlNode* raiz;          /* root element; null while a writer builds */
  struct _xmlBuffer* buffer;      /* text of YXML_grava_opc_xml_em_string */
  struct _xmlTextWriter* escritor; /* open while a document is being written */
  struct _xmlNode* cursor[6];
} YXML;

/* Loading limits, those of the record converter (recxml.h): document bytes,
   attributes of one start tag, namespace declarations in scope; a document
   with an attribute-list declaration is not loaded either. */
#define YXML_LIMITE_DOCUMENTO RECXML_LIMITE_DOCUMENTO
#define YXML_LIMITE_ATRIBUTOS RECXML_LIMITE_ATRIBUTOS
#define YXML_LIMITE_NAMESPACES RECXML_LIMITE_NAMESPACES

/* Result codes of the whole family. */
#define YXML_OK 0
#define YXML_ERRO_HANDLE 1           /* the handle pointer is null */
#define YXML_ERRO_MEMORIA 2          /* allocating the record failed */
#define YXML_ERRO_PARSE 3            /* parsing the text or file failed, or beyond the limits */
#define YXML_ERRO_GRAVA_ARQUIVO 4    /* saving to a file failed */
#define YXML_ERRO_CURSOR 5           /* target cursor out of 0-5, or the cursor needed is empty */
#define YXML_ERRO_ORIGEM 6           /* source cursor out of -1 to 5 */
#define YXML_ERRO_TAG 7              /* the child was not found, or the cursor to update is empty */
#define YXML_ERRO_DIFERENTE 9        /* the node's text differs */
#define YXML_ERRO_TAMANHO 10         /* the text does not fit and a failure was asked for */
#define YXML_ERRO_SUBNIVEL 11        /* a level of a child-name path is missing */
#define YXML_ERRO_LARGURA 12         /* an integer width above 8 bytes */
#define YXML_ERRO_DATA 13            /* a date text is not exactly 19 characters */
#define YXML_ERRO_FIM_FILHOS 14      /* no child to scan, or past the last child */
#define YXML_ERRO_ATRIBUTO 15        /* the attribute is missing */
#define YXML_ERRO_NOME 16            /* the node is blank or has another name */
#define YXML_ERRO_CRIA_BUFFER 17     /* creating the save buffer failed */
#define YXML_ERRO_VAZIO 18           /* the handle is empty */
#define YXML_ERRO_CONTEXTO 19        /* creating the serialisation context failed */
#define YXML_ERRO_SERIALIZA 20       /* serialising failed */
#define YXML_ERRO_SEM_DOCUMENTO 21   /* the handle holds no document */
#define YXML_ERRO_TEM_DOCUMENTO 22   /* a writer was asked for on a handle with a document */
#define YXML_ERRO_CRIA_ESCRITOR 23
#define YXML_ERRO_INICIA_DOC 24
#define YXML_ERRO_INICIA_RAIZ 25
#define YXML_ERRO_FIM_DOC 26
#define YXML_ERRO_TABELA 27          /* converting a record table into elements failed */
#define YXML_ERRO_ABRE_ELEMENTO 28
#define YXML_ERRO_FECHA_ELEMENTO 29
#define YXML_ERRO_SEM_NOME_RAIZ 30
#define YXML_ERRO_SEM_RAIZ 31        /* the document has no root element */
#define YXML_ERRO_OUTRA_RAIZ 32      /* the root element has another name */
#define YXML_ERRO_SEM_ESCRITOR 33    /* no open writer */
#define YXML_ERRO_ESCREVE_ATRIBUTO 34 /* writing the attribute failed, or a value the document cannot hold */
#define YXML_ERRO_ESCREVE_ELEMENTO 35 /* writing the element failed, or a text the document cannot hold */
#define YXML_ERRO_ORIGEM_NULA 36     /* the source handle pointer is null */
#define YXML_ERRO_COPIA 37
#define YXML_ERRO_NOVO_DOC 38
#define YXML_ERRO_ADICIONA 39        /* adding a child failed, or a node text XML cannot hold */
#define YXML_ERRO_ABRE_SAIDA 40      /* opening the output file failed */
#define YXML_ERRO_ESCREVE_SAIDA 41   /* writing the output file failed */
#define YXML_ERRO_CRIA_DYNSTR 42     /* creating the result string buffer failed */
#define YXML_ERRO_DYNSTR_NULO 43     /* the string buffer argument is null */
#define YXML_ERRO_CAMINHO_TABELA 44  /* a level of a table read's path is missing */

/* Load options: bit 0 drops white-space-only text between elements. */
#define YXML_CARGA_SEM_BRANCOS 1
/* Encoding codes of the loads (any other: the document's own). */
#define YXML_COD_UTF16 1
#define YXML_COD_LATIN1 2
#define YXML_COD_ASCII 3
#define YXML_COD_HTML 4
/* Save options: bit 0 writes no XML declaration. */
#define YXML_GRAVA_SEM_DECLARACAO 1

/* ---- Lifecycle ---- */

/* Sets the variable to empty (null argument ignored). */
void YXML_inicializa(YXML** h);
/* Releases save buffer, writer, document and record; the variable becomes
   empty. Null or empty ignored. */
void YXML_descarta(YXML** h);
/* 1 when the handle's root element is named nome, else 0. */
int YXML_root_igual(YXML** h, const char* nome);

/* ---- Loading: on success root and all cursors are at the root element
   (a writer or document still held is released first); on failure the
   whole handle is discarded (the variable empty). 0; 1; 2; 3 not well
   formed, unreadable, or declaring entities. ---- */

int YXML_opc_carrega_string(YXML** h, const char* texto, int codificacao, int opcoes);
int YXML_carrega_string(YXML** h, const char* texto);
/* The buffer's text from its read position; a null buffer fails with 3. */
int YXML_opc_carrega_DYNSTR(YXML** h, DYNSTR* b, int codificacao, int opcoes);
int YXML_carrega_DYNSTR(YXML** h, DYNSTR* b);
int YXML_opc_carrega_arquivo(YXML** h, const char* caminho, int codificacao, int opcoes);
int YXML_carrega_arquivo(YXML** h, const char* caminho);

/* ---- Saving the document ---- */

/* Options 0: the bytes of libxml2's file save (4 when it fails or there is
   no document); other options: through a string buffer (its codes), then 4
   when writing the file fails. 1; 2. The file is replaced whole (written
   beside it, synced, renamed over it, its folder synced): after a failure or
   a power cut it holds the document it held before or the whole new one. */
int YXML_grava_opc_xml_em_arquivo(YXML** h, const char* caminho, int opcoes);
int YXML_grava_xml_em_arquivo(YXML** h, const char* caminho);
/* Appends the serialisation to the handle's save buffer and points *texto at
   the buffer's whole content, valid until the buffer is released (by
   YXML_libera_string_gravado, a DYNSTR save, a failure here or
   YXML_descarta); saving twice without releasing gives both texts. 0; 1;
   18; 21; 17; 19 or 20 (the buffer is then released). */
int YXML_grava_opc_xml_em_string(YXML** h, char** texto, int opcoes);
int YXML_grava_xml_em_string(YXML** h, char** texto);
void YXML_libera_string_gravado(YXML** h);
/* A new string buffer (the caller frees it with DYNSTR_destroi) holding the
   serialisation; the save buffer is always released. 0; 1; 18; 21; 17; 19;
   20; 42. */
int YXML_grava_opc_xml_em_DYNSTR(YXML** h, DYNSTR** out, int opcoes);
int YXML_grava_xml_em_DYNSTR(YXML** h, DYNSTR** out);

/* ---- Navigation ---- */

/* Target cursor = the named child of the source node. 0; 1; 18; 5; 6;
   7 (no source node or no such child; the target is unchanged). */
int YXML_posiciona_em_tag(YXML** h, int alvo, int origem, const char* nome);
/* Descends one level per name (list ended by a null pointer) and sets the
   target to the last node reached; an empty list gives the source node.
   0; 1; 18; 5; 6; 11 (a level or the source missing; the target unchanged). */
int YXML_procura_subnivel(YXML** h, int alvo, int origem, ...);
/* Target = the first child of the source of any kind (a blank text
   included). 0; 1; 18; 5; 6; 14 (no source or no children). */
int YXML_inicia_varredura(YXML** h, int alvo, int origem);
/* Moves the cursor to the next sibling that is not blank; 14 when the cursor
   is empty or none follows (the cursor is then empty). 0; 1; 18; 5; 14. */
int YXML_proximo_filho(YXML** h, int cursor);
/* 0 when the node's name equals nome; 16 blank node or another name; 5. */
int YXML_compara_tag(YXML** h, int cursor, const char* nome);

/* ---- Node operations ---- */

/* Replaces the node's content with the text as it stands, taken as Latin-1
   ("&" and "<" are characters of it, as for YXML_adiciona_tag). Cursors
   below the node move to the node, whose old children are freed. 0; 1; 18;
   5; 7 empty cursor; 39 the text holds a control byte other than tab, line
   feed and carriage return, which XML cannot hold (nothing changed). */
int YXML_atualiza_conteudo(YXML** h, int cursor, const char* texto);
/* Appends a child element holding the text (Latin-1, escaped; null is
   empty) to the node at the cursor; -1 is the root member, else the
   document's root element (31 when none, or while a writer is open). A null
   name does nothing. 0; 1; 5; 31; 39 adding failed, or the text holds a
   control byte other than tab, line feed and carriage return, which XML
   cannot hold (nothing added). */
int YXML_adiciona_tag(YXML** h, int cursor, const char* nome, const char* texto);
/* Copies the node at the source cursor (-1 the source root) into the target
   document as the last child of the target node (chosen as by
   YXML_adiciona_tag), or as its root element when it has none. modo 1: with
   attributes, namespaces and descendants; 2: with attributes and
   namespaces; other: the node alone. 0; 1; 36; 5 (also for a target with
   an open writer, and for a node that is no element where it would become
   the root); 37; 39. */
int YXML_copia_no(YXML** alvo, int cursor_alvo, YXML** origem, int cursor_origem, int modo);
/* The node (cursor -1: the root) as a document of its own in a new string
   buffer (freed by the caller with DYNSTR_destroi). 0; 1; 5 (also for a node
   that is no element: it cannot be a document's root); 38; 37; 17; 19;
   20; 42. */
int YXML_grava_opc_no_em_DYNSTR(YXML** h, int cursor, DYNSTR** out, int opcoes);
/* The same written to a file; 4 when writing fails. */
int YXML_grava_opc_no_em_arquivo(YXML** h, int cursor, const char* caminho, int opcoes);
int YXML_grava_no_em_arquivo(YXML** h, int cursor, const char* caminho);
/* Loads a file and copies its root element with all its content under the
   node at the cursor. The load's or the copy's code; 1. */
int YXML_carrega_no_de_arquivo(YXML** h, int cursor, const char* caminho);

/* ---- Content reading. The plain forms give the bytes as libxml2 keeps
   them (UTF-8); the UTF8 forms convert to single bytes: code points below
   256 become that byte, others a blank, and malformed UTF-8 counts as no
   text. A node without text reads as the empty text. Buffers of n bytes get
   at most n - 1 bytes and a NUL; with flags bit 0 a longer text answers 10
   and leaves the buffer untouched, otherwise it is cut. Common results: 1
   null handle, 18 empty handle; 5 cursor out of 0-5 or empty; 6 source out
   of -1 to 5; 7 no source node or no such child. ---- */

/* 0 equal, 9 different. */
int YXML_compara_conteudo(YXML** h, int cursor, const char* texto);
int YXML_compara_UTF8_conteudo(YXML** h, int cursor, const char* texto);
int YXML_compara_DYNSTR_conteudo(YXML** h, int cursor, DYNSTR* b);
int YXML_compara_DYNSTR_UTF8_conteudo(YXML** h, int cursor, DYNSTR* b);

int YXML_extrai_conteudo(YXML** h, int cursor, char* buf, int n, int flags);
int YXML_extrai_UTF8_conteudo(YXML** h, int cursor, char* buf, int n, int flags);
/* New string buffers (DYNSTR_destroi by the caller); 42 when creating fails. */
int YXML_extrai_DYNSTR_conteudo(YXML** h, int cursor, DYNSTR** out);
int YXML_extrai_DYNSTR_UTF8_conteudo(YXML** h, int cursor, DYNSTR** out);
/* The attribute's value, not converted; 15 missing (or empty cursor). */
int YXML_extrai_propriedade(YXML** h, int cursor, char* buf, int n, int flags, const char* atributo);
int YXML_extrai_DYNSTR_propriedade(YXML** h, int cursor, DYNSTR** out, int nao_usado, const char* atributo);

int YXML_extrai_texto_de_tag(YXML** h, int origem, const char* nome, char* buf, int n, int flags);
int YXML_extrai_UTF8_texto_de_tag(YXML** h, int origem, const char* nome, char* buf, int n, int flags);
int YXML_extrai_DYNSTR_de_tag(YXML** h, int origem, const char* nome, DYNSTR** out);
int YXML_extrai_DYNSTR_UTF8_de_tag(YXML** h, int origem, const char* nome, DYNSTR** out);
/* The child's whole text through _VALOR_atov (never cut, so leading zeros
   or blanks cost no digit); 10, the value untouched, for an amount past the
   money value (2^47 - 1 units either way from 0), which _VALOR_atov would
   wrap. */
int YXML_extrai_valor(YXML** h, int origem, const char* nome, FIXVAL* valor);
int YXML_extrai_UTF8_valor(YXML** h, int origem, const char* nome, FIXVAL* valor);
/* The child's text (first 199 characters) packed by Yalfapack as n 6-bit
   characters into destino. */
int YXML_extrai_compacto(YXML** h, int origem, const char* nome, unsigned char* destino, int n);
int YXML_extrai_UTF8_compacto(YXML** h, int origem, const char* nome, unsigned char* destino, int n);
/* A 19-character date and time, day first (DD?MM?YYYY?hh?mm?ss) or year
   first (YYYY?MM?DD?hh?mm?ss); separators are not examined; each value is
   stored when its pointer is not null. 10 text above 49 characters; 13 not
   exactly 19. YXML_extrai_data_DD_MM_AAAA is YXML_extrai_data. */
int YXML_extrai_data(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano, int* hora, int* minuto,
                     int* segundo);
int YXML_extrai_UTF8_data(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano, int* hora,
                          int* minuto, int* segundo);
int YXML_extrai_data_DD_MM_AAAA(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano, int* hora,
                                int* minuto, int* segundo);
int YXML_extrai_UTF8_data_DD_MM_AAAA(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano,
                                     int* hora, int* minuto, int* segundo);
int YXML_extrai_data_AAAA_MM_DD(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano, int* hora,
                                int* minuto, int* segundo);
int YXML_extrai_UTF8_data_AAAA_MM_DD(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano,
                                     int* hora, int* minuto, int* segundo);
/* 12 when n is above 8 (unsigned); else the child's whole decimal text
   (_ato8, never cut) stored in n bytes, little-endian; 10, the destination
   untouched, for a value past them (65537 in 2 bytes), never its low bytes. */
int YXML_extrai_binario(YXML** h, int origem, const char* nome, void* destino, int n);
int YXML_extrai_UTF8_binario(YXML** h, int origem, const char* nome, void* destino, int n);
/* Decodes the child's base64 text (characters outside the alphabet skipped,
   '=' ends it) into the file, which is replaced whole: after a failure or a
   power cut it holds what it held before (or is not there) or all of the
   decoded bytes. 0; 6; 7; 40 cannot be created; 41 a write, sync or rename
   failed (the file is as it was). */
int YXML_extrai_base64_para_arquivo(YXML** h, int origem, const char* nome, const char* caminho);

/* ---- Writer. Text modes of element texts: 0 unchanged; 1 bytes that the
   locale does not class as printable become blanks; 2 converted from
   Latin-1 to UTF-8; other values as 0. A null text is empty. Common results:
   1 null handle; 18 empty handle; 33 no open writer; a null name (or null
   attribute value) writes nothing and answers 0. A text the document cannot
   hold, as the mode hands it over (a control byte other than tab, line feed
   and carriage return; in mode 0, bytes that are not UTF-8 of XML
   characters, a Latin-1 accent among them), is refused by the call that
   carries it: 35 for an element text, 34 for an attribute value; nothing is
   written and the writer stays open with what was answered 0 before. So is
   a name that is no XML name of ISO-8859-1 characters ("", "a b", "1x", a
   Latin-1 byte that is not UTF-8, a character beyond U+00FF, which the
   document could only write as a reference), a colon anywhere but between
   a prefix and a local name (":a", "a:", "x:y:z", a name with a colon
   beside a prefix given apart), a prefix that is no such name (an empty one
   would write ":name"), a prefix given with an empty URI, or a namespace
   URI the document cannot hold; and a prefix out of scope: one that neither
   the element's own URI (a prefix given with a URI), nor an open element,
   nor a namespace declaration on the element (prefix "xmlns", or the name
   "xmlns:p", with a URI that is not empty) declared ("xml" always is).
   Such a name answers 25 for the root, 28 for an element opened, 35 for a
   whole element, 34 for an attribute, 28 for a table's path element and 27
   for a table's row name or text. The root alone may be opened with a
   prefix its own attributes declare next; when the first call that writes
   anything else into it (or ends it, or the writer) finds none declared, it
   answers 25 and the writer and the document go, as on a libxml2 failure. Any libxml2 failure while writing releases the writer
   and the document (the record stays) and answers the step's code. ---- */

/* Starts a document declared version 1.0, encoding ISO-8859-1, with the root
   element open. 0 (also when a writer is already open); 1; 2; 22 the handle
   holds a document; 23; 24; 25 (a refused root name leaves the variable as
   it was). */
int YXML_cria_escritor(YXML** h, const char* raiz);
int YXML_escritorNS_cria(YXML** h, const char* prefixo, const char* raiz, const char* uri);
/* Ends the document (closing every open element), releases the writer and
   sets root and cursors to the root element. 0 (also with no writer); 1;
   18; 26. */
int YXML_fecha_escritor(YXML** h);

int YXML_escritor_abre_elemento(YXML** h, const char* nome);                 /* 28 */
int YXML_escritorNS_abre_elemento(YXML** h, const char* prefixo, const char* nome, const char* uri);
int YXML_escritor_fecha_elemento(YXML** h);                                  /* 29 */
/* Whole elements; 35 on failure, or a text the document cannot hold. */
int YXML_escritor_grava_tag(YXML** h, const char* nome, const char* texto);  /* mode 1 */
int YXML_escritor_grava_tag_sem_filtrar(YXML** h, const char* nome, const char* texto); /* mode 0 */
int YXML_escritor_grava_filtr_tag(YXML** h, const char* nome, const char* texto, int modo);
/* The buffer's text from its read position; 43 for a null buffer. */
int YXML_escritor_grava_DYNSTR_tag(YXML** h, const char* nome, DYNSTR* b, int modo);
int YXML_escritorNS_grava_tag(YXML** h, const char* prefixo, const char* nome, const char* uri, const char* texto);
int YXML_escritorNS_grava_tag_sem_filtrar(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                          const char* texto);
int YXML_escritorNS_grava_filtr_tag(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                    const char* texto, int modo);
/* The low n bytes of the little-endian value as decimal text; 12 when n is
   above 8 (unsigned), nothing written. */
int YXML_escritor_grava_binario(YXML** h, const char* nome, const void* valor, int n);
int YXML_escritorNS_grava_binario(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                  const void* valor, int n);
/* "%d" of the value. */
int YXML_escritor_grava_inteiro(YXML** h, const char* nome, int valor);
/* An attribute of the element just opened, its value passed unchanged
   (UTF-8); 34 on failure, or a value the document cannot hold. */
int YXML_escritor_escreve_atributo(YXML** h, const char* nome, const char* valor);
int YXML_escritorNS_escreve_atributo(YXML** h, const char* prefixo, const char* nome, const char* valor,
                                     const char* uri);

/* ---- Whole records (field tables of recxml.h) ---- */

/* Opens the path elements (names ended by a null pointer; 28), writes one
   element per row (27 when the record converter fails), closes the path
   (29). 0; 1; 18; 33 no open writer (the document is kept). A path name, a
   row name or a record text the document cannot hold (a text with a
   control byte other than tab, line feed and carriage return) is refused
   before anything is written: 28 for a path name, 27 otherwise; the writer
   stays open with what was answered 0 before. */
int YXML_grava_tabela(YXML** h, const RECXML_CAMPO* tabela, int linhas, int flags, const void* registro,
                      int tamanho, ...);
/* Fills the record from the children of raiz/path... 0; 1; 18; 30 null root
   name; 31 no root element; 32 another root name; 44 a path level missing.
   As RECXML_varre_lendo, an element whose value its field cannot hold is
   skipped, the field as it was, never another value. */
int YXML_le_tabela(YXML** h, const RECXML_CAMPO* tabela, int linhas, int flags, void* registro, int tamanho,
                   const char* raiz, ...);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
