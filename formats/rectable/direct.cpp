// Direct mode of the table files: one descriptor per table 0-199, a cache of
// each table's first records, writes of only the changed bytes, and the
// memory account that caps all of it; also the statistics of that memory.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bin.h"
#include "path.h"
#include "rectable_impl.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace yv::rectable {
namespace {

// Every allocation of direct mode goes through the account: refused when a
// limit is set and would be passed.
void* charge(DirectArea* a, uint64_t n) {
  if (a->limite != 0 && a->em_uso + n > a->limite) return nullptr;
  void* p = std::calloc(1, n);
  if (p == nullptr) return nullptr;
  a->em_uso += n;
  if (a->em_uso > a->maximo) a->maximo = a->em_uso;
  return p;
}

void release(DirectArea* a, void* p, uint64_t n) {
  if (p == nullptr) return;
  std::free(p);
  a->em_uso -= n;
}

DirectArea* area(const Ctx* c) { return static_cast<DirectArea*>(c->direto); }

bool is_cached(const DirectTable* t, uint32_t i) {
  return t->cache != nullptr && i < static_cast<uint32_t>(t->capacidade) && ((t->validos[i / 8] >> (i & 7)) & 1) != 0;
}

// The cache buffer of record i, made on its first use; null when the record
// lies beyond the capacity or the account refuses.
uint8_t* cache_slot(DirectArea* a, DirectTable* t, uint32_t i) {
  if (i >= static_cast<uint32_t>(t->capacidade)) return nullptr;
  if (t->cache == nullptr) {
    const uint64_t pointers = static_cast<uint64_t>(t->capacidade) * sizeof(uint8_t*);
    const uint64_t bits = (static_cast<uint64_t>(t->capacidade) + 7) / 8;
    auto* p = static_cast<uint8_t**>(charge(a, pointers));
    if (p == nullptr) return nullptr;
    auto* v = static_cast<uint8_t*>(charge(a, bits));
    if (v == nullptr) {
      release(a, p, pointers);
      return nullptr;
    }
    t->cache = p;
    t->cache_bytes = pointers;
    t->validos = v;
    t->validos_bytes = bits;
  }
  if (t->cache[i] == nullptr) t->cache[i] = static_cast<uint8_t*>(charge(a, static_cast<uint64_t>(t->tam)));
  return t->cache[i];
}

void mark_cached(DirectTable* t, uint32_t i) { t->validos[i / 8] = static_cast<uint8_t>(t->validos[i / 8] | (1u << (i & 7))); }

// Dropping the cache also forgets the record count, so the next access
// reopens the file and counts again.
void drop_cache(DirectArea* a, DirectTable* t) {
  if (t->cache != nullptr) {
    for (int32_t i = 0; i < t->capacidade; ++i) release(a, t->cache[i], static_cast<uint64_t>(t->tam));
    release(a, t->cache, t->cache_bytes);
  }
  release(a, t->validos, t->validos_bytes);
  t->cache = nullptr;
  t->cache_bytes = 0;
  t->validos = nullptr;
  t->validos_bytes = 0;
  t->conhecido = 0;
}

void close_fd(DirectTable* t) {
  if (t->aberto) ::close(t->fd);
  t->aberto = 0;
  t->fd = -1;
}

void close_and_forget(DirectArea* a, DirectTable* t) {
  close_fd(t);
  drop_cache(a, t);
}

int open_table(Ctx* c, DirectTable* t) {
  if (t->aberto) return RECTABLE_OK;
  const int table = static_cast<int>(t->tabela);
  int r = RECTABLE_OK;
  if (t->tam <= 0) {
    fail(c, "Nc_abre (tam)", table, 0, format("tamanho %d", static_cast<int>(t->tam)));
    r = RECTABLE_ERRO;
  } else {
    const std::string name = file_name(c, table, t->tam);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0777);
    if (fd < 0) {
      int err = errno;
      fail(c, "Nc_abre", table, 0, "em open()," + errno_text(err));
      r = (err == EMFILE || err == ENFILE) ? RECTABLE_ERRO_ABERTOS : RECTABLE_ERRO;
    } else if (!intent_replay(name, fd)) {
      // A record a power cut left torn is finished before anything is read.
      fail(c, "Nc_abre", table, 0, "no anuncio," + errno_text(errno));
      ::close(fd);
      r = RECTABLE_ERRO;
    } else {
      off_t end = ::lseek(fd, 0, SEEK_END);
      if (end < 0) {
        fail(c, "Nc_abre", table, 0, "em lseek," + errno_text(errno));
        ::close(fd);
        r = RECTABLE_ERRO_POSICAO;
      } else {
        off_t n = end / t->tam;
        t->fd = fd;
        t->aberto = 1;
        t->registros = n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
        t->conhecido = 1;
      }
    }
  }
  result_line(c, "Nc_abre", table, r);
  return r;
}

// Bytes read, stopping early only at the end of the file; -1 on an error.
ssize_t read_full(int fd, void* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Bytes written, stopping early when the system writes nothing; -1 on an error.
ssize_t write_full(int fd, const void* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd, static_cast<const char*>(data) + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return -1;
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int read_open(Ctx* c, DirectTable* t, uint32_t i, void* buffer) {
  if (int r = open_table(c, t); r != RECTABLE_OK) return r;
  if (i >= t->registros) return RECTABLE_FIM;
  const std::size_t size = static_cast<std::size_t>(t->tam);
  if (is_cached(t, i)) {
    std::memcpy(buffer, t->cache[i], size);
    return RECTABLE_OK;
  }
  const int table = static_cast<int>(t->tabela);
  if (::lseek(t->fd, static_cast<off_t>(i) * t->tam, SEEK_SET) < 0) {
    fail(c, "Nc_le", table, i, format("ao posicionar(%d),%s", t->tam, errno_text(errno).c_str()));
    return RECTABLE_ERRO_POSICAO;
  }
  ssize_t n = read_full(t->fd, buffer, size);
  if (n < 0) {
    fail(c, "Nc_le", table, i, format("ao ler(%d),%s", t->tam, errno_text(errno).c_str()));
    return RECTABLE_ERRO_LEITURA;
  }
  if (static_cast<std::size_t>(n) < size) {
    fail(c, "Nc_le", table, i, format("leu %db, esperava %db", static_cast<int>(n), t->tam));
    return RECTABLE_ERRO_LEITURA;
  }
  if (uint8_t* slot = cache_slot(area(c), t, i)) {
    std::memcpy(slot, buffer, size);
    mark_cached(t, i);
  }
  return RECTABLE_OK;
}

// The span [lo, hi) of the record that differs from its cached copy; false
// when the record is cached and identical (nothing to write).
bool changed_span(const DirectTable* t, uint32_t i, const uint8_t* data, std::size_t* lo, std::size_t* hi) {
  const std::size_t size = static_cast<std::size_t>(t->tam);
  *lo = 0;
  *hi = size;
  if (i >= t->registros || !is_cached(t, i)) return true;
  const uint8_t* old = t->cache[i];
  std::size_t first = 0;
  while (first < size && old[first] == data[first]) ++first;
  if (first == size) return false;
  std::size_t last = size;
  while (old[last - 1] == data[last - 1]) --last;
  *lo = first;
  *hi = last;
  return true;
}

int write_open(Ctx* c, DirectTable* t, uint32_t i, const uint8_t* data) {
  DirectArea* a = area(c);
  const int table = static_cast<int>(t->tabela);
  const std::size_t size = static_cast<std::size_t>(t->tam);
  std::size_t lo = 0, hi = size;
  bool decided = false;
  if (t->conhecido && i < t->registros) {
    if (!changed_span(t, i, data, &lo, &hi)) return RECTABLE_OK;
    decided = true;
  }
  if (int r = open_table(c, t); r != RECTABLE_OK) return r;
  bool close_after = (c->flags & RECTABLE_FLAG_FECHA) != 0;
  while (t->registros < i) {
    if (::lseek(t->fd, static_cast<off_t>(t->registros) * t->tam, SEEK_SET) < 0) {
      fail(c, "Nc_grava", table, i, "em lseek," + errno_text(errno));
      return RECTABLE_ERRO_POSICAO;
    }
    static const uint8_t zeros[4096] = {};
    for (std::size_t left = size; left > 0;) {
      std::size_t chunk = left < sizeof zeros ? left : sizeof zeros;
      ssize_t put = write_full(t->fd, zeros, chunk);
      if (put < 0 || static_cast<std::size_t>(put) != chunk) {
        fail(c, "Nc_grava", table, i,
             put < 0 ? "ao escrever filler," + errno_text(errno)
                     : std::string("ao escrever filler,retorno diferente de 1"));
        close_and_forget(a, t);
        return RECTABLE_ERRO_GRAVACAO;
      }
      left -= chunk;
    }
    t->registros = t->registros + 1;
    close_after = true;
  }
  if (!decided && !changed_span(t, i, data, &lo, &hi)) {
    if (close_after) close_fd(t);
    return RECTABLE_OK;
  }
  // A range across sectors is announced first: a cut in the middle of it
  // leaves the record for the next open to finish, never half old, half new.
  const std::string name = file_name(c, table, t->tam);
  const off_t at = static_cast<off_t>(i) * t->tam + static_cast<off_t>(lo);
  const bool announced = intent_needed(name, at, hi - lo);
  if (announced && !intent_announce(name, at, data + lo, hi - lo)) {
    fail(c, "Nc_grava", table, i, "no anuncio," + errno_text(errno));
    if (close_after) close_fd(t);
    return RECTABLE_ERRO_GRAVACAO;
  }
  if (::lseek(t->fd, at, SEEK_SET) < 0) {
    fail(c, "Nc_grava", table, i, "em lseek," + errno_text(errno));
    close_and_forget(a, t);
    return RECTABLE_ERRO_POSICAO;
  }
  ssize_t put = write_full(t->fd, data + lo, hi - lo);
  if (put < 0 || static_cast<std::size_t>(put) != hi - lo) {
    fail(c, "Nc_grava", table, i,
         put < 0 ? "ao escrever," + errno_text(errno)
                 : format("gravou %db, esperava %db", static_cast<int>(put), static_cast<int>(hi - lo)));
    // What reached the file is unknown now: forget the cache and recount.
    close_and_forget(a, t);
    return RECTABLE_ERRO_GRAVACAO;
  }
  uint8_t* slot = is_cached(t, i) ? t->cache[i] : (lo == 0 && hi == size ? cache_slot(a, t, i) : nullptr);
  if (slot != nullptr) {
    std::memcpy(slot + lo, data + lo, hi - lo);
    mark_cached(t, i);
  }
  if (i == t->registros) {
    t->registros = t->registros + 1;
    close_after = true;
  }
  // Synced before a close too: a file that grew must reach the disk as well.
  if (YntFlushEmHandle(t->fd) != 0) {
    fail(c, "Nc_grava", table, i, "no flush," + errno_text(errno));
    close_and_forget(a, t);
    return RECTABLE_ERRO_GRAVACAO;
  }
  // Not cleared, the announcement holds these same bytes: the next open
  // writes them again, and until then every write goes through it.
  if (announced) (void)intent_done(name);
  if (close_after) close_fd(t);
  return RECTABLE_OK;
}

// Figures of the statistics: bytes below 10240, KiB below 10 MiB, else MiB,
// rounded up.
std::string figure(uint64_t n) {
  const char* unit = "b";
  if (n >= 10485760) {
    n = (n + 1048575) / 1048576;
    unit = "M";
  } else if (n >= 10240) {
    n = (n + 1023) / 1024;
    unit = "K";
  }
  BIN8 v;
  std::memcpy(v.b, &n, sizeof v.b);  // BIN8 is little-endian, as is the machine
  char text[32];
  _8toa(text, &v);
  return std::string(text) + unit;
}

std::string statistics_file(Ctx* c) {
  std::string suffix = suffix_of(c);
  suffix.erase(0, suffix.find_first_not_of('.') == std::string::npos ? suffix.size() : suffix.find_first_not_of('.'));
  const std::string name = "RECTABLE_" + prefix_of(c) + "_" + suffix + "_ESTATIS.TXT";
  time_t now = std::time(nullptr);
  char when[64] = "";
  ::ctime_r(&now, when);
  std::string text = format("\n============================\n%s\n[%s][%s][%s]\nFlags: 0x%04X\n", when,
                            c->diretorio != nullptr ? c->diretorio : "", prefix_of(c).c_str(),
                            suffix_of(c).c_str(), static_cast<unsigned>(c->flags));
  if (const DirectArea* a = area(c)) {
    text += format("Memoria: %lub (max=%lub)\n", static_cast<unsigned long>(a->em_uso),
                   static_cast<unsigned long>(a->maximo));
    int count = 0;
    for (int i = 0; i < RECTABLE_TABELAS_DIRETAS; ++i) {
      const DirectTable* t = a->tabelas[i];
      if (t == nullptr) continue;
      if (count++ == 0) text += "\nCom acesso direto:\n";
      text += format("[%3d] id=%3d %6db max=%4d    Memoria de controle:%5lu =%5lu +%5lu\n", i,
                     static_cast<int>(t->tabela), static_cast<int>(t->tam), static_cast<int>(t->capacidade),
                     static_cast<unsigned long>(t->cache_bytes + t->validos_bytes),
                     static_cast<unsigned long>(t->cache_bytes), static_cast<unsigned long>(t->validos_bytes));
    }
    text += count > 0 ? format("Total=%d\n", count) : std::string("\nNenhum acesso direto.\n");
  } else {
    text += "Sem expansao criada!\n";
  }
  text += "============================\n\n";
  // Replaced whole: an earlier report stays until the new one is complete.
  // A file that cannot be written is skipped silently, as before.
  (void)yv::write_file_atomic(name, text);
  return name;
}

}  // namespace

DirectArea* area_of(Ctx* c) {
  if (c->direto == nullptr) {
    auto* a = static_cast<DirectArea*>(std::calloc(1, sizeof(DirectArea)));
    if (a == nullptr) return nullptr;
    a->em_uso = a->maximo = sizeof(DirectArea);
    c->direto = a;
  }
  return area(c);
}

DirectTable* direct_for(Ctx* c, int table, int size, int ncache) {
  if ((c->flags & RECTABLE_FLAG_SEM_DIRETO) || table < 0 || table >= RECTABLE_TABELAS_DIRETAS) return nullptr;
  DirectArea* a = area_of(c);
  if (a == nullptr) return nullptr;
  if (DirectTable* t = a->tabelas[table]) return t;
  if (size <= 0) return nullptr;
  auto* t = static_cast<DirectTable*>(charge(a, sizeof(DirectTable)));
  if (t == nullptr) return nullptr;
  int capacity = ncache > 0 ? ncache : 8192 / size;
  if (ncache <= 0) capacity = capacity < 1 ? 1 : (capacity > 100 ? 100 : capacity);
  t->tabela = static_cast<uint32_t>(table);
  t->tam = size;
  t->fd = -1;
  t->capacidade = capacity;
  // The table leaves grouped mode: its stream must not outlive the switch.
  grouped_close(c, table, size);
  a->tabelas[table] = t;
  return t;
}

int direct_read(Ctx* c, DirectTable* t, int index, void* buffer) {
  const uint32_t i = static_cast<uint32_t>(index);
  int r;
  if (t->conhecido && i >= t->registros) {
    r = RECTABLE_FIM;
  } else if (t->conhecido && is_cached(t, i)) {
    std::memcpy(buffer, t->cache[i], static_cast<std::size_t>(t->tam));
    r = RECTABLE_OK;
  } else {
    r = read_open(c, t, i, buffer);
    if (c->flags & RECTABLE_FLAG_FECHA) close_fd(t);
  }
  result_line(c, "Nc_le", static_cast<int>(t->tabela), r);
  return r;
}

int direct_write(Ctx* c, DirectTable* t, int index, const void* data) {
  return write_open(c, t, static_cast<uint32_t>(index), static_cast<const uint8_t*>(data));
}

void direct_close(Ctx* c, DirectTable* t) { close_and_forget(area(c), t); }

void free_area(Ctx* c) {
  DirectArea* a = area(c);
  if (a == nullptr) return;
  for (DirectTable*& t : a->tabelas) {
    if (t == nullptr) continue;
    close_and_forget(a, t);
    release(a, t, sizeof(DirectTable));
    t = nullptr;
  }
  std::free(a);
  c->direto = nullptr;
}

int open_direct_files(const Ctx* c) {
  const DirectArea* a = area(c);
  if (a == nullptr) return 0;
  int n = 0;
  for (const DirectTable* t : a->tabelas) n += (t != nullptr && t->aberto) ? 1 : 0;
  return n;
}

void set_limit(Ctx* c, long kib) {
  if (kib < 200) kib = 200;
  if (DirectArea* a = area_of(c)) a->limite = static_cast<uint64_t>(kib) * 1024;
}

void statistics(Ctx* c, char* out, int size, int kind) {
  std::string text;
  const DirectArea* a = c != nullptr ? area(c) : nullptr;
  if (kind == 1 || kind == 2) {
    if (a == nullptr)
      text = "RECTABLE:sem expans\xE3o!";
    else if (kind == 1)
      text = "RECTABLE:" + figure(a->em_uso) + "(max=" + figure(a->maximo) + ").";
    else
      text = figure(a->em_uso) + "/" + figure(a->maximo);
  } else if (kind == 3) {
    if (c != nullptr) text = statistics_file(c);
  } else {
    text = format("RECTABLE: tipo %d?", kind);
  }
  yv::copy_text(out, static_cast<std::size_t>(size), std::string_view(text));
}

}  // namespace yv::rectable
