/* The version registry in JSON: entries and lists written as JSON trees or
   texts, official version lists read from JSON text or files and checked
   against the process-wide list, and one-line summaries of that list.
   This part registers itself in the process-wide list as "yvers" version
   "1.1.1" the first time one of its process-wide functions runs.

   JSON form of a list: {"versoes": [entry, ...]}; an entry object holds, in
   this order and only when not empty (texts) or not zero (numbers): "n"
   name, "v" version, "ofi" official version (outdated entries only),
   "descri" description, "inst" and "flg" (the long's 8 bytes taken as an
   unsigned integer). Nothing is logged. */
#ifndef YV_VERSJSON_H
#define YV_VERSJSON_H

#include "json.h"
#include "versions.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Receives the summary text in pieces. */
typedef void (*YVERS_funcao_resumo)(const char* texto, void* usuario);

/* A new JSON object for the entry; null on no memory or a null entry. The
   caller frees it with YJSON_destroi. */
YJSON* YVERS_modulo_gera_json(const YVERSMOD* m);

/* A new entry from the members "n", "v", "descri", "inst" and "flg" of a
   JSON object (found without regard to case; strings, fixed-point texts,
   integers, false as "0" and true as "1"; other kinds count as absent;
   values cut to 255 characters; "inst" and "flg" read as decimal numbers: a long, or
   the unsigned form of a negative one; past 64 bits or no number, absent).
   Null without "n" or on no memory; freed with YVERSMOD_destroi. */
YVERSMOD* YVERS_modulo_extrai_de_json(YJSON* objeto);

/* The {"versoes": [...]} object of a list, null on no memory. Building stops
   at the first entry whose object cannot be made; the entries before it are
   in the result. */
YJSON* YVERS_lista_gera_json(YVERSLIST* l);

/* The list's JSON printed (compact when formatado is 0), freed with
   YVERS_libera_texto_json; null on failure. */
char* YVERS_lista_gera_texto_json(YVERSLIST* l, int formatado);

/* Writes the printed text into the file (replaced whole, no NUL). */
void YVERS_lista_grava_json_em_arquivo(YVERSLIST* l, const char* caminho, int formatado);

/* The same for the process-wide list. */
char* YVERS_gera_texto_json(int formatado);
void YVERS_grava_json_em_arquivo(const char* caminho, int formatado);

/* A JSON array of the process-wide list's entries (without the "versoes"
   object); null on no memory. */
YJSON* YVERS_gera_json(void);

/* Frees a text of the functions above; null is ignored. */
void YVERS_libera_texto_json(char* texto);

/* Checks each element of a JSON array of official entries against the
   process-wide list (without instance numbers): a module older than its
   official version is marked outdated. Elements without "n" are skipped;
   anything but an array changes nothing. */
void YVERS_trata_json_oficial(YJSON* lista);

/* Parses the text (white space before the array is allowed) and checks it
   as above; a text that does not parse changes nothing. */
void YVERS_trata_lista_oficial(const char* texto);

/* Reads the file's first JSON value and checks it as above; a missing
   file, or one whose value is not complete, changes nothing. */
void YVERS_le_arquivo_com_lista_oficial(const char* caminho);

/* Builds the summary of the process-wide list: the prefix, then per entry
   " name version", " [official]" when outdated, and ";", then the suffix.
   Whenever the text holds at least `limite` characters after an entry it is
   handed to f and emptied; what remains at the end is handed over when not
   empty. f runs with the list's mutex held and must not call back into the
   list. prefixo and sufixo may be null. */
void YVERS_varre_resumos(YVERS_funcao_resumo f, void* usuario, int limite, const char* prefixo,
                         const char* sufixo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
