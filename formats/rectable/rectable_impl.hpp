// What the three parts of the table-file library share: notices, file names,
// grouped mode (streams in eight slots) and direct mode (descriptors, caches
// and the memory account).
#ifndef YV_RECTABLE_IMPL_HPP
#define YV_RECTABLE_IMPL_HPP

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "rectable.h"

namespace yv::rectable {

using Ctx = RECTABLE_contexto;

// ---- notices (rectable.cpp) ----

// printf-style text into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "errno=%d[%s]" with the system's text cut to 49 characters and at its
// first line break.
std::string errno_text(int err);

// Sends a text to the context's callback, or else to RECTABLE_notifica.
void notify(Ctx* c, int table, const std::string& text);

// "<label>(<table>,<index>,"<prefix>","<suffix>"):falha <detail>", always sent.
void fail(Ctx* c, const char* label, int table, unsigned index, const std::string& detail);

// "<label>("<prefix>",<table>,"<suffix>")=<result>", sent when the detail
// level is at least 10 and the result is not 0 or the level is above 50.
void result_line(Ctx* c, const char* label, int table, int result);

// Detail logging is on from level 10.
inline bool detailed(const Ctx* c) { return c->detalhe >= 10; }

// The context's prefix and suffix, bounded to 3 and 4 characters.
std::string prefix_of(const Ctx* c);
std::string suffix_of(const Ctx* c);

// The table's file name: directory, prefix, table mod 1000, size tag, suffix.
std::string file_name(const Ctx* c, int table, int size);

// ---- the intent file of a table (intent.cpp) ----
// Bytes written or read at a place of a descriptor, stopping early only at
// the end of the file (a read) or when nothing moves; -1 on an error.
ssize_t pwrite_full(int fd, const void* data, std::size_t n, off_t at);
ssize_t pread_full(int fd, void* buffer, std::size_t n, off_t at);
// A record write that spans 512-byte sectors could be torn by a power cut
// into old and new bytes: it is announced whole in the table's intent file
// first ("<table file>.int", synced), made in place and synced, then the
// announcement cleared. An open finishes an announced write a cut stopped.
// Whether a write of n bytes at offset goes through the intent file: it
// spans sectors (a write that gives up its sync gives up that too), or an
// announcement of the table is not yet cleared, whatever the write.
bool intent_needed(const std::string& table_file, off_t offset, std::size_t n, bool synced = true);
// Announces the write (synced); false when it cannot be: the table is then
// not to be touched.
bool intent_announce(const std::string& table_file, off_t offset, const void* data, std::size_t n);
// Clears the announcement once the write is synced in place.
bool intent_done(const std::string& table_file);
// At an open of the table (its descriptor, read-write): a whole
// announcement is written in place, synced and cleared; false when that
// fails (the table may hold a torn record).
bool intent_replay(const std::string& table_file, int table_fd);
// When the table file is deleted.
void intent_remove(const std::string& table_file);

// ---- grouped mode (grouped.cpp) ----

int grouped_read(Ctx* c, int table, int index, void* buffer, int size);
int grouped_write(Ctx* c, int table, int index, const void* data, int size);
// Closes the slot holding this table and record size, if any.
void grouped_close(Ctx* c, int table, int size);
void close_slot(Ctx* c, int slot);
void close_all_slots(Ctx* c);

// ---- direct mode (direct.cpp) ----

struct DirectTable {
  uint32_t tabela;
  int32_t tam;
  uint8_t aberto;
  int fd;
  uint32_t registros;
  uint8_t conhecido;  // set at open, cleared when the cache is dropped
  int32_t capacidade;
  uint8_t** cache;    // capacidade entries, made on first use
  uint64_t cache_bytes;
  uint8_t* validos;   // bit i & 7 of byte i / 8: cache[i] holds record i
  uint64_t validos_bytes;
};

struct DirectArea {
  DirectTable* tabelas[RECTABLE_TABELAS_DIRETAS + 1];  // the last slot is never used
  uint64_t em_uso;
  uint64_t maximo;
  uint64_t limite;  // 0: none
};
// The area is charged to its own account: this figure is what the statistics
// show for a context that has nothing else in direct mode.
static_assert(sizeof(DirectArea) == 1632, "direct area size");

// The context's area, made on first need; null when it cannot be.
DirectArea* area_of(Ctx* c);

// The table's direct record when direct mode applies (flag 0x20 clear, table
// 0 to 199, memory granted), creating it with this size and capacity;
// otherwise null and the call runs in grouped mode.
DirectTable* direct_for(Ctx* c, int table, int size, int ncache);

int direct_read(Ctx* c, DirectTable* t, int index, void* buffer);
int direct_write(Ctx* c, DirectTable* t, int index, const void* data);
void direct_close(Ctx* c, DirectTable* t);
// Closes every direct file, frees caches, records and the area.
void free_area(Ctx* c);
// Direct-table files open now.
int open_direct_files(const Ctx* c);
// Sets the memory limit (KB_LIMITE=), creating the area if needed.
void set_limit(Ctx* c, long kib);
// The statistics texts and file.
void statistics(Ctx* c, char* out, int size, int kind);

}  // namespace yv::rectable

#endif
