// Grouped mode of the table files: streams in eight slots per context,
// shared round robin by every table that is not in direct mode.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "path.h"
#include "rectable_impl.hpp"

namespace yv::rectable {
namespace {

constexpr int kOpenAttempts = 3;

// Grouped records are read and written at their place on the stream's
// descriptor, never through its buffer: a write reaches the kernel as one
// call, and no read is served from a buffer older than it.
ssize_t write_at(const RECTABLE_slot& s, const void* data, std::size_t n, off_t at) {
  return pwrite_full(::fileno(s.arquivo), data, n, at);
}

ssize_t read_at(const RECTABLE_slot& s, void* buffer, std::size_t n, off_t at) {
  return pread_full(::fileno(s.arquivo), buffer, n, at);
}

int32_t records_in(off_t bytes, int size) {
  off_t n = bytes / size;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

void close_first_open(Ctx* c) {
  for (int i = 0; i < RECTABLE_SLOTS; ++i) {
    if (c->slots[i].aberto) {
      close_slot(c, i);
      return;
    }
  }
}

// Opens the slot's file, creating it when missing; a process out of
// descriptors gives up one slot of this context and tries again.
int open_slot(Ctx* c, int index) {
  RECTABLE_slot& slot = c->slots[index];
  const int table = slot.tabela;
  const int size = slot.tam_registro;
  const std::string name = file_name(c, table, size);
  for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
    if (::access(name.c_str(), F_OK) == 0) {
      FILE* f = std::fopen(name.c_str(), "r+be");
      if (f == nullptr) {
        int err = errno;
        fail(c, "agrup_abre", table, 0, format("em fopen(r+),tent=%d,%s", attempt, errno_text(err).c_str()));
        if (err != EMFILE && err != ENFILE) return RECTABLE_ERRO;
        close_first_open(c);
        continue;
      }
      // A record a power cut left torn is finished before anything is read.
      if (!intent_replay(name, ::fileno(f))) {
        fail(c, "agrup_abre", table, 0, "no anuncio," + errno_text(errno));
        std::fclose(f);
        return RECTABLE_ERRO;
      }
      if (::fseeko(f, 0, SEEK_END) != 0) {
        fail(c, "agrup_abre", table, 0, "em fseek," + errno_text(errno));
        std::fclose(f);
        return RECTABLE_ERRO_POSICAO;
      }
      slot.arquivo = f;
      slot.aberto = 1;
      slot.registros = records_in(::ftello(f), size);
      return RECTABLE_OK;
    }
    int err = errno;
    if (err == ENOENT) {
      FILE* f = std::fopen(name.c_str(), "w+be");
      if (f == nullptr) {
        fail(c, "agrup_abre", table, 0, "em fopen(w+)," + errno_text(errno));
        return RECTABLE_ERRO;
      }
      if (std::fclose(f) != 0) {
        fail(c, "agrup_abre", table, 0, "em fclose apos criacao," + errno_text(errno));
        return RECTABLE_ERRO_CRIACAO;
      }
      notify(c, table,
             format("%s(\"%s\",%d,\"%s\"):arquivo criado", "agrup_abre", prefix_of(c).c_str(), table,
                    suffix_of(c).c_str()));
      continue;
    }
    fail(c, "agrup_abre", table, 0, format("em access(),tent=%d,%s", attempt, errno_text(err).c_str()));
    if (err != EACCES) return RECTABLE_ERRO;
  }
  notify(c, table,
         format("%s(\"%s\",%d,\"%s\"):atingiu limite de tentativas", "agrup_abre", prefix_of(c).c_str(), table,
                suffix_of(c).c_str()));
  return RECTABLE_ERRO;
}

// The open slot of this table and size, or a free one, or the one after the
// slot evicted last; answers 0 and the slot, or the open's failure.
int acquire(Ctx* c, int table, int size, int* out) {
  int free_slot = -1;
  for (int i = 0; i < RECTABLE_SLOTS; ++i) {
    const RECTABLE_slot& s = c->slots[i];
    if (s.aberto) {
      if (s.tabela == table && s.tam_registro == size) {
        *out = i;
        return RECTABLE_OK;
      }
      if (s.tabela == table)
        notify(c, table,
               format("%s(\"%s\",\"%s\"):p%d=%d;%db (!= %d!)", "agrup_aloca", prefix_of(c).c_str(),
                      suffix_of(c).c_str(), i, table, static_cast<int>(s.tam_registro), size));
    } else if (free_slot < 0) {
      free_slot = i;
    }
  }
  int use = free_slot;
  if (use >= 0) {
    if (detailed(c))
      notify(c, table,
             format("%s(\"%s\",\"%s\"):ocupando [%d] com %d;%db", "agrup_aloca", prefix_of(c).c_str(),
                    suffix_of(c).c_str(), use, table, size));
  } else {
    // Every slot is open here, so the one after the last eviction is taken.
    int last = c->ultimo_liberado;
    use = ((last % RECTABLE_SLOTS) + RECTABLE_SLOTS + 1) % RECTABLE_SLOTS;
    c->ultimo_liberado = use;
    int old = c->slots[use].tabela;
    close_slot(c, use);
    if (detailed(c))
      notify(c, table,
             format("%s(%d,%u,\"%s\",\"%s\"):liberando para %d;%db", "agrup_aloca", old, static_cast<unsigned>(use),
                    prefix_of(c).c_str(), suffix_of(c).c_str(), table, size));
  }
  RECTABLE_slot& s = c->slots[use];
  s.tabela = table;
  s.tam_registro = size;
  s.registros = 0;
  int r = open_slot(c, use);
  if (r != RECTABLE_OK) return r;
  *out = use;
  return RECTABLE_OK;
}

// After a write: the stream flush, and the data sync unless flag 0x02.
int flush_slot(Ctx* c, RECTABLE_slot& s, int table, unsigned index) {
  if (c->flags & RECTABLE_FLAG_SEM_SYNC) {
    if (std::fflush(s.arquivo) != 0) {
      fail(c, "local_grava", table, index, "em fflush," + errno_text(errno));
      return RECTABLE_ERRO_FLUSH;
    }
    return RECTABLE_OK;
  }
  // The stream flush and the descriptor sync apart, so that a failed sync is
  // not taken for success.
  if (std::fflush(s.arquivo) != 0 || YntFlushEmHandle(::fileno(s.arquivo)) != 0) {
    fail(c, "local_grava", table, index, "no flush," + errno_text(errno));
    return RECTABLE_ERRO_FLUSH;
  }
  return RECTABLE_OK;
}

int write_in_slot(Ctx* c, int table, int index, const void* data, int size) {
  int si = 0;
  if (int r = acquire(c, table, size, &si); r != RECTABLE_OK) return r;
  RECTABLE_slot& s = c->slots[si];
  const unsigned ix = static_cast<unsigned>(index);
  bool close_after = (c->flags & RECTABLE_FLAG_FECHA) != 0;
  while (s.registros < index) {
    static const std::string zeros(4096, '\0');
    for (int b = 0; b < size;) {
      const int n = size - b < static_cast<int>(zeros.size()) ? size - b : static_cast<int>(zeros.size());
      const ssize_t w = write_at(s, zeros.data(), static_cast<std::size_t>(n),
                                 static_cast<off_t>(s.registros) * size + b);
      if (w != n) {
        fail(c, "local_grava", table, ix,
             w < 0 ? "ao escrever filler," + errno_text(errno) : std::string("ao escrever filler,retorno diferente de 1"));
        return RECTABLE_ERRO_GRAVACAO;
      }
      b += n;
    }
    s.registros = s.registros + 1;
    close_after = true;
  }
  // A record across sectors is announced first (unless flag 0x02 gives up
  // the sync that makes it worth it): a cut in the middle of it leaves it
  // for the next open to finish, never half old, half new.
  const std::string name = file_name(c, table, size);
  const off_t at = static_cast<off_t>(index) * size;
  const bool announced =
      intent_needed(name, at, static_cast<std::size_t>(size), (c->flags & RECTABLE_FLAG_SEM_SYNC) == 0);
  if (announced && !intent_announce(name, at, data, static_cast<std::size_t>(size))) {
    fail(c, "local_grava", table, ix, "no anuncio," + errno_text(errno));
    close_slot(c, si);
    return RECTABLE_ERRO_GRAVACAO;
  }
  const ssize_t n = write_at(s, data, static_cast<std::size_t>(size), at);
  if (n != size) {
    fail(c, "local_grava", table, ix,
         n < 0 ? "ao escrever," + errno_text(errno) : format("gravou %db, esperava %db", static_cast<int>(n), size));
    close_slot(c, si);
    return RECTABLE_ERRO;
  }
  if (index == s.registros) {
    s.registros = s.registros + 1;
    close_after = true;
  }
  // A file that grew is synced like a write in place before it is closed, so
  // the new records reach the disk too.
  int r = flush_slot(c, s, table, ix);
  if (r == RECTABLE_OK && announced) (void)intent_done(name);
  if (r != RECTABLE_OK || close_after) close_slot(c, si);
  return r;
}

}  // namespace

void close_slot(Ctx* c, int slot) {
  RECTABLE_slot& s = c->slots[slot];
  if (s.aberto && s.arquivo != nullptr) std::fclose(s.arquivo);
  s.arquivo = nullptr;
  s.aberto = 0;
}

void close_all_slots(Ctx* c) {
  for (int i = 0; i < RECTABLE_SLOTS; ++i) close_slot(c, i);
}

void grouped_close(Ctx* c, int table, int size) {
  for (int i = 0; i < RECTABLE_SLOTS; ++i) {
    const RECTABLE_slot& s = c->slots[i];
    if (s.aberto && s.tabela == table && s.tam_registro == size) close_slot(c, i);
  }
}

int grouped_read(Ctx* c, int table, int index, void* buffer, int size) {
  int si = 0;
  if (int r = acquire(c, table, size, &si); r != RECTABLE_OK) return r;
  RECTABLE_slot& s = c->slots[si];
  if (index >= s.registros) return RECTABLE_FIM;
  const unsigned ix = static_cast<unsigned>(index);
  const ssize_t n = read_at(s, buffer, static_cast<std::size_t>(size), static_cast<off_t>(index) * size);
  if (n != size) {
    fail(c, "RECTABLE_le", table, ix,
         n < 0 ? format("ao ler(%d),%s", size, errno_text(errno).c_str())
               : format("leu %db, esperava %db", static_cast<int>(n), size));
    return RECTABLE_ERRO;
  }
  return RECTABLE_OK;
}

int grouped_write(Ctx* c, int table, int index, const void* data, int size) {
  int r = write_in_slot(c, table, index, data, size);
  result_line(c, "local_grava", table, r);
  return r;
}

}  // namespace yv::rectable
