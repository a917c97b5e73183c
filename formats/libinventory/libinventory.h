/* Inventory of the shared libraries installed in a folder: the folder's
   entries as a JSON array, an identity object that wraps it with the
   platform, that object written to a file, and a text report of libraries
   present in several versions. Library file names are base name, ".so.",
   version (may be missing) and a platform suffix, as in
   libyvrectable.so.1.4.8.u64. Hidden entries (a leading ".") are skipped.
   No state is kept between calls; nothing is logged. */
#ifndef YV_LIBINVENTORY_H
#define YV_LIBINVENTORY_H

#include "json.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Listing modes: 2 and 4 describe each entry ("n" full name, "v" version
   and "x" base name when not empty, "t" platform suffix, always); 3 lists
   "n" only; any other mode lists nothing. */
#define LIBINVENTORY_MODO_DESCRITO 2
#define LIBINVENTORY_MODO_NOMES 3
#define LIBINVENTORY_MODO_DESCRITO_4 4

/* Platform types of the identity's "ambiente" (modes 2 and 4). */
#define LIBINVENTORY_PLAT_L32 1
#define LIBINVENTORY_PLAT_L64 2
#define LIBINVENTORY_PLAT_U22 3

/* 1 and the inventory array in *lista when at least one entry was listed;
   0 otherwise (*lista is then null). The caller frees the array with
   YJSON_destroi. */
int LIBINVENTORY_montou_lista(int modo, YJSON** lista, const char* pasta);

/* 1 and in *ident the identity object: "ambiente" ("L32", "L64", "U22" by
   the platform type, empty for another type; "W32" in mode 3), then
   chave1: valor1 and chave2: valor2 (each only when both key and value are
   given), then the inventory array under chave_lista. 0 when nothing was
   listed, chave_lista is null, or on no memory (*ident null). Freed by the
   caller with YJSON_destroi. */
int LIBINVENTORY_gerou_ident(int modo, int plataforma, YJSON** ident, const char* pasta, const char* chave1,
                             const char* valor1, const char* chave2, const char* valor2,
                             const char* chave_lista);

/* Builds the identity as above, prints it compactly and writes the text
   into the file (replaced whole, no NUL). 1 when written; 0 when the
   identity could not be built or printed, or the file not written. */
int LIBINVENTORY_gerou_arq_ident(int modo, int plataforma, const char* arquivo, const char* pasta,
                                 const char* chave1, const char* valor1, const char* chave2, const char* valor2,
                                 const char* chave_lista);

/* Writes the report of libraries found more than once in the folder (same
   base name and platform suffix) into the report file, and the number of
   duplicate files into *duplicatas when not null. 1 done; 0 when the report
   cannot be written. */
int LIBINVENTORY_analisou_pasta(const char* pasta, const char* relatorio, int* duplicatas);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
