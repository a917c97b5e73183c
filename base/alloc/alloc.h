/* Allocation registry: a block is allocated once into a caller's pointer
   variable and the variable's address is recorded in a process-wide table of
   YALLOC_maximo slots, so that a repeated call finds the block already there.

   The registry keeps the addresses of the callers' variables and reads them
   again when its table is full (to reuse the slot of a variable whose block
   was released some other way). A recorded variable must therefore outlive
   the registry, that is the process: use static or global variables, never a
   local or a member of a record that is freed, unless YALLOC_libera was
   called on it first. Not thread-safe: use it from one thread. */
#ifndef YV_ALLOC_H
#define YV_ALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The number of slots, 200. An application may define its own
   YALLOC_maximo, which then takes its place; read at the first allocation. */
extern const int YALLOC_maximo;

/* Allocates size zeroed bytes into *variavel unless it already holds a
   block, and records the variable. 1 the variable holds a block (already
   before, or newly allocated and recorded); 0 null address, registry size
   0 or less, no memory, or all slots in use. The block is freed by
   YALLOC_libera. */
int YALLOC_alocou(void** variavel, size_t tamanho);

/* Frees the block of *variavel, sets the variable to null and frees its
   slot. A null address does nothing. */
void YALLOC_libera(void** variavel);

/* The address of YALLOC_maximo in force. */
const int* YALLOC_aponta_maximo(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
