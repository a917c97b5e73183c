// Non-volatile blocks: one file per block, two slots of a 12-byte header,
// the bytes and a trailer, the older replaced by each save with the
// durability that "NVBLOCK0.CFG" asks for.
#include "nvblock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "alloc.h"
#include "dict.h"
#include "path.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_hash.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

char NVBLOCK_prefixo[9] = "MEM";
char NVBLOCK_sufixo[5] = ".NVL";
NVBLOCK_pf_aviso NVBLOCK_pf_notifica = nullptr;

namespace {

struct __attribute__((packed)) FileHeader {
  uint8_t magic[4];
  uint16_t tamanho;
  uint8_t id;
  uint8_t reservado;
  uint32_t soma;
};
static_assert(sizeof(FileHeader) == 12, "block file header size");
static_assert(offsetof(FileHeader, tamanho) == 4 && offsetof(FileHeader, id) == 6, "block file header fields");
static_assert(offsetof(FileHeader, soma) == 8, "block file header sum");

constexpr uint8_t kMagic[4] = {0x4E, 0x56, 0x4D, 0x1A};

// A block is saved whole or not at all: the file holds two slots, each the
// header, the bytes and a trailer with a sequence number and a hash of all
// before it, and a save writes the slot that does not hold the newest
// whole block. A power cut, a kill or a failed write tears at most the slot
// being written, and the reader takes the newest whole one. The first slot
// stands at offset 0 in the layout of the earlier version, whose files
// (no trailer, reserved byte 0) still read; the second starts on the next
// page, so that writing one never touches the other.
struct __attribute__((packed)) Trailer {
  uint8_t magic[4];
  uint32_t sequencia;
  uint64_t hash;  // of the header, the bytes, the magic and the sequence
};
static_assert(sizeof(Trailer) == 16, "block slot trailer size");
static_assert(offsetof(Trailer, sequencia) == 4 && offsetof(Trailer, hash) == 8, "block slot trailer fields");

constexpr uint8_t kTrailerMagic[4] = {0x4E, 0x56, 0x53, 0x1A};  // "NVS" 0x1A
constexpr uint8_t kSlotMark = 1;  // the reserved byte of a header that a trailer follows
constexpr uint64_t kHashSeed = 0x4E564D32;
constexpr std::size_t kPage = 4096;

std::size_t slot_size(uint16_t length) { return sizeof(FileHeader) + length + sizeof(Trailer); }
off_t slot_offset(uint16_t length, int slot) {
  return slot == 0 ? 0 : static_cast<off_t>((slot_size(length) + kPage - 1) / kPage * kPage);
}

constexpr int kOptionNoSyncWrites = 0x01;
constexpr int kOptionNoDataSync = 0x02;
constexpr int kOptionsUnreadable = -2;

// "opcoes" of NVBLOCK0.CFG, read once per process; -1 until then,
// kOptionsUnreadable when its value is no number.
int g_options = -1;

int options() {
  if (g_options != -1) return g_options;
  g_options = 3;
  if (YDIC* d = YDIC_constroi()) {
    YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
    YDIC_le_de_arquivo(d, "NVBLOCK0.CFG");
    if (const char* v = YDIC_recupera(d, "opcoes")) {
      const auto n = yv::decimal_value(v, 0xFFFF);
      g_options = n ? static_cast<int>(*n) : kOptionsUnreadable;
    }
    YDIC_destroi(d);
  }
  return g_options;
}

void notify(NVBLOCK_bloco* b, int code) {
  if (NVBLOCK_pf_notifica != nullptr)
    NVBLOCK_pf_notifica(b, code);
  else
    NVBLOCK_notifica(b, code);  // through the dynamic symbol: the program may own it
}

// "%s%03d%s" of the name parts (at most 8 and 4 characters) and the id,
// built by hand: every save builds it, and a formatted print would cost a
// tenth of the save.
void build_name(char* out, const NVBLOCK_bloco* b) {
  static_assert(8 + 3 + 4 < NVBLOCK_TAM_NOME, "block file name size");
  const std::size_t np = yv::bounded_len(NVBLOCK_prefixo, 8), ns = yv::bounded_len(NVBLOCK_sufixo, 4);
  std::memcpy(out, NVBLOCK_prefixo, np);
  out[np] = static_cast<char>('0' + b->id / 100);
  out[np + 1] = static_cast<char>('0' + b->id / 10 % 10);
  out[np + 2] = static_cast<char>('0' + b->id % 10);
  std::memcpy(out + np + 3, NVBLOCK_sufixo, ns);
  out[np + 3 + ns] = '\0';
}

uint32_t byte_sum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// One read call of exactly n bytes at offset: false when it fails or comes
// short where the file holds them.
bool read_exactly(int fd, void* buffer, std::size_t n, off_t offset) {
  ssize_t got;
  do {
    got = ::pread(fd, buffer, n, offset);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(n);
}

// What one slot of a block file holds for a descriptor.
struct Slot {
  std::size_t bytes = 0;  // read of it (the file may end before)
  bool whole = false;     // a slot of this version, hash and all
  bool earlier = false;   // the first slot as the earlier version wrote it, header matching
  uint32_t sequencia = 0;
  const uint8_t* at = nullptr;
  const FileHeader& header() const { return *reinterpret_cast<const FileHeader*>(at); }
};

bool header_matches(const FileHeader& h, const NVBLOCK_bloco* b) {
  return std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.tamanho == b->tamanho && h.id == b->id;
}

// The hash of a slot: its header, the bytes, and the trailer's magic and
// sequence, each part over the hash of those before.
uint64_t slot_hash(const void* header, const void* data, std::size_t n, const void* trailer) {
  return yv::hash64(trailer, offsetof(Trailer, hash),
                    yv::hash64(data, n, yv::hash64(header, sizeof(FileHeader), kHashSeed)));
}

// Both slots of the open file, read into `buffer` in one call: 0, or the
// notice of a read that failed or came short (the slot not read may be the
// newest).
int read_slots(int fd, const NVBLOCK_bloco* b, std::vector<uint8_t>& buffer, Slot (&slots)[2]) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return NVBLOCK_AVISO_LE_CABECALHO;
  const std::size_t size = slot_size(b->tamanho);
  const std::size_t second = static_cast<std::size_t>(slot_offset(b->tamanho, 1));
  buffer.resize(second + size);
  const std::size_t file = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  const std::size_t want = std::min(file, buffer.size());
  if (want > 0 && !read_exactly(fd, buffer.data(), want, 0)) return NVBLOCK_AVISO_LE_CABECALHO;
  for (int i = 0; i < 2; ++i) {
    Slot& s = slots[i];
    const std::size_t from = i == 0 ? 0 : second;
    s = Slot{};
    s.at = buffer.data() + from;
    s.bytes = want > from ? std::min(size, want - from) : 0;
    if (s.bytes < sizeof(FileHeader) || !header_matches(s.header(), b)) continue;
    if (s.header().reservado == 0) {
      s.earlier = i == 0 && s.bytes >= sizeof(FileHeader) + b->tamanho;
      continue;
    }
    if (s.bytes < size) continue;
    Trailer t;
    std::memcpy(&t, s.at + size - sizeof t, sizeof t);
    s.whole = s.header().reservado == kSlotMark && std::memcmp(t.magic, kTrailerMagic, sizeof t.magic) == 0 &&
              t.hash == slot_hash(s.at, s.at + sizeof(FileHeader), b->tamanho, &t);
    s.sequencia = t.sequencia;
  }
  return 0;
}

// The newest whole slot, or -1.
int newest(const Slot (&slots)[2]) {
  if (slots[0].whole && slots[1].whole) return slots[1].sequencia > slots[0].sequencia ? 1 : 0;
  return slots[0].whole ? 0 : slots[1].whole ? 1 : -1;
}

// Writes the parts one after the other from offset, in one call where the
// file takes them whole: 0, or the notice of what failed (the header while
// its 12 bytes were not all out, else the data).
int write_slot(int fd, const struct iovec (&parts)[3], off_t offset) {
  std::size_t total = 0;
  for (const struct iovec& p : parts) total += p.iov_len;
  std::size_t done = 0;
  while (done < total) {
    struct iovec iov[3];
    int count = 0;
    std::size_t skip = done;
    for (const struct iovec& p : parts) {
      if (skip >= p.iov_len) {
        skip -= p.iov_len;
        continue;
      }
      iov[count++] = {static_cast<char*>(p.iov_base) + skip, p.iov_len - skip};
      skip = 0;
    }
    ssize_t put = ::pwritev(fd, iov, count, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return done < sizeof(FileHeader) ? NVBLOCK_AVISO_GRAVA_CABECALHO : NVBLOCK_AVISO_GRAVA_DADOS;
    if (put == 0) return done < sizeof(FileHeader) ? NVBLOCK_AVISO_CABECALHO_PARCIAL : NVBLOCK_AVISO_DADOS_PARCIAIS;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Where the last save of a block file left it: the file kept open, what
// stat said of it then, and the slot that holds the newest block. A save
// that finds that file still named and unchanged since writes the other
// slot without opening or reading it again, which keeps a save as cheap as
// the earlier write in place; a file removed, replaced by a rename or
// changed by another program is opened by its name and read afresh.
// Guarded by kept_mutex, as the save's buffers.
struct Kept {
  std::string name;
  int fd = -1;
  struct stat st {};
  uint16_t tamanho = 0;  // of the block saved: another length finds no slot of its own there
  int newest = -1;       // -1: not known
  uint32_t sequencia = 0;
  void forget() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    newest = -1;
  }
};

std::mutex& kept_mutex() {
  static std::mutex m;
  return m;
}

// Never destroyed: a library's exit code may still save a block.
std::vector<Kept>& kept() {
  static auto* k = new std::vector<Kept>;
  return *k;
}

Kept& kept_for(const char* name) {
  for (Kept& k : kept())
    if (k.name == name) return k;
  kept().push_back(Kept{name});
  return kept().back();
}

bool unchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Writes the block into the slot that does not hold the newest whole one
// and syncs it as the settings ask: 0, or the notice of what failed. A
// file with no block of this descriptor is emptied first, so that nothing
// of it is ever read as part of the new one. Under kept_mutex.
int save(const NVBLOCK_bloco* b, int opts, const char* name) {
  static std::vector<uint8_t> buffer;
  // Files whose folder sync failed after their block was written: their
  // name may still be lost, so the next save syncs the folder again.
  static std::set<std::string> folder_owed;
  Kept& k = kept_for(name);
  struct stat now;
  if (k.newest < 0 || k.tamanho != b->tamanho || ::fstat(k.fd, &now) != 0 || now.st_nlink == 0 ||
      !unchanged(now, k.st)) {
    k.forget();
    k.fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC | ((opts & kOptionNoSyncWrites) ? 0 : O_SYNC), 0777);
    if (k.fd < 0) return NVBLOCK_AVISO_GRAVA_ABRIR;
  }
  const int fd = k.fd;
  int target = 0;
  uint32_t sequencia = 1;
  bool no_block = false;
  if (k.newest >= 0) {
    target = 1 - k.newest;
    sequencia = k.sequencia + 1;
  } else {
    Slot slots[2];
    if (read_slots(fd, b, buffer, slots) != 0) return NVBLOCK_AVISO_GRAVA_DADOS;
    if (const int n = newest(slots); n >= 0) {
      target = 1 - n;
      sequencia = slots[n].sequencia + 1;
    } else if (slots[0].earlier) {
      target = 1;
    } else {
      no_block = true;
      if (slots[0].bytes > 0 && ::ftruncate(fd, 0) != 0) return NVBLOCK_AVISO_GRAVA_DADOS;
    }
  }
  const uint8_t* data = static_cast<const uint8_t*>(b->dados);
  FileHeader h;
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.tamanho = b->tamanho;
  h.id = b->id;
  h.reservado = kSlotMark;
  h.soma = (b->flags & NVBLOCK_COM_SOMA) ? byte_sum(data, b->tamanho) : 0;
  Trailer t;
  std::memcpy(t.magic, kTrailerMagic, sizeof kTrailerMagic);
  t.sequencia = sequencia;
  t.hash = slot_hash(&h, data, b->tamanho, &t);
  const off_t at = slot_offset(b->tamanho, target);
  const struct iovec slot[3] = {{&h, sizeof h}, {const_cast<uint8_t*>(data), b->tamanho}, {&t, sizeof t}};
  int failure = write_slot(fd, slot, at);
  // A sync that fails means the block may not be on the disk: not saved.
  if (failure == 0 && !(opts & kOptionNoDataSync) && YntFlushEmHandle(fd) != 0) failure = NVBLOCK_AVISO_GRAVA_DADOS;
  if (failure != 0) {
    // What did reach the file may read whole from the page cache; cleared,
    // the next save writes this slot again and never the one that holds the
    // block on the disk.
    FileHeader none{};
    const struct iovec clear[3] = {{&none, sizeof none}, {nullptr, 0}, {nullptr, 0}};
    (void)write_slot(fd, clear, at);
    k.forget();
    return failure;
  }
  // A new file's name survives a power cut only with its folder synced: the
  // file this save made, or one an earlier save made and could not fill.
  const bool durable = (opts & (kOptionNoSyncWrites | kOptionNoDataSync)) != (kOptionNoSyncWrites | kOptionNoDataSync);
  if (durable && (no_block || folder_owed.count(name) != 0)) {
    if (!yv::sync_parent_dir(name)) {
      folder_owed.insert(name);
      k.forget();
      return NVBLOCK_AVISO_GRAVA_DADOS;
    }
    folder_owed.erase(name);
  }
  if (::fstat(fd, &k.st) != 0) {
    k.forget();
  } else {
    k.tamanho = b->tamanho;
    k.newest = target;
    k.sequencia = sequencia;
  }
  return 0;
}

// A failed restore leaves a zeroed block marked changed, so that the next
// save writes a fresh file.
int restore_failed(NVBLOCK_bloco* b, int code, int result) {
  notify(b, code);
  std::memset(b->dados, 0, b->tamanho);
  b->flags |= NVBLOCK_ALTERADO;
  return result;
}

}  // namespace

extern "C" {

void NVBLOCK_notifica(NVBLOCK_bloco*, int) {}

void* NVBLOCK_aponta(NVBLOCK_bloco* bloco) {
  if (bloco == nullptr || bloco->tamanho == 0) return nullptr;
  if (bloco->dados == nullptr && (bloco->flags & NVBLOCK_ALOCA)) {
    if (YALLOC_alocou(&bloco->dados, bloco->tamanho) != 1 || bloco->dados == nullptr) {
      bloco->dados = nullptr;
      notify(bloco, NVBLOCK_AVISO_MEMORIA);
      return nullptr;
    }
    std::memset(bloco->dados, 0, bloco->tamanho);
    bloco->flags |= NVBLOCK_ALTERADO;
  }
  return bloco->dados;
}

int NVBLOCK_le(NVBLOCK_bloco* bloco) {
  if (NVBLOCK_aponta(bloco) == nullptr) return NVBLOCK_OK;
  char name[NVBLOCK_TAM_NOME];
  build_name(name, bloco);
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return restore_failed(bloco, NVBLOCK_AVISO_LE_ABRIR, NVBLOCK_NAO_ABRIU);
  thread_local std::vector<uint8_t> buffer;
  Slot slots[2];
  const int unread = yv::guard(static_cast<int>(NVBLOCK_AVISO_MEMORIA), [&] { return read_slots(fd, bloco, buffer, slots); });
  ::close(fd);
  if (unread != 0) return restore_failed(bloco, unread, NVBLOCK_ERRO_LE);
  const Slot* s = nullptr;
  if (const int n = newest(slots); n >= 0) {
    s = &slots[n];
  } else {
    // No whole slot: the file of the earlier version, or what is wrong with it.
    const Slot& first = slots[0];
    if (first.bytes < sizeof(FileHeader)) return restore_failed(bloco, NVBLOCK_AVISO_CABECALHO_CURTO, NVBLOCK_ERRO_LE);
    if (!header_matches(first.header(), bloco)) return restore_failed(bloco, NVBLOCK_AVISO_CABECALHO, NVBLOCK_INVALIDO);
    if (first.header().reservado != 0)  // a slot of this version, cut short or torn
      return first.bytes < slot_size(bloco->tamanho)
                 ? restore_failed(bloco, NVBLOCK_AVISO_DADOS_CURTOS, NVBLOCK_ERRO_LE)
                 : restore_failed(bloco, NVBLOCK_AVISO_SOMA, NVBLOCK_INVALIDO);
    if (!first.earlier) return restore_failed(bloco, NVBLOCK_AVISO_DADOS_CURTOS, NVBLOCK_ERRO_LE);
    s = &first;
  }
  const uint8_t* data = s->at + sizeof(FileHeader);
  const uint32_t sum = s->header().soma;
  if (bloco->flags & NVBLOCK_COM_SOMA) {
    if (sum != byte_sum(data, bloco->tamanho)) return restore_failed(bloco, NVBLOCK_AVISO_SOMA, NVBLOCK_INVALIDO);
  } else if (sum != 0) {
    return restore_failed(bloco, NVBLOCK_AVISO_SOMA_INESPERADA, NVBLOCK_INVALIDO);
  }
  std::memcpy(bloco->dados, data, bloco->tamanho);
  bloco->flags &= static_cast<uint8_t>(~NVBLOCK_ALTERADO);
  return NVBLOCK_OK;
}

int NVBLOCK_grava(NVBLOCK_bloco* bloco) {
  if (NVBLOCK_aponta(bloco) == nullptr) return NVBLOCK_OK;
  const int opts = options();
  int failure = NVBLOCK_AVISO_GRAVA_DADOS;  // a setting that is no number: nothing written
  if (opts != kOptionsUnreadable) {
    char name[NVBLOCK_TAM_NOME];
    build_name(name, bloco);
    failure = yv::guard(static_cast<int>(NVBLOCK_AVISO_MEMORIA), [&] {
      std::lock_guard<std::mutex> l(kept_mutex());
      return save(bloco, opts, name);
    });
  }
  if (failure != 0) {
    notify(bloco, failure);
    return failure == NVBLOCK_AVISO_GRAVA_ABRIR ? NVBLOCK_NAO_ABRIU : NVBLOCK_ERRO_GRAVA;
  }
  bloco->flags &= static_cast<uint8_t>(~NVBLOCK_ALTERADO);
  return NVBLOCK_OK;
}

int NVBLOCK_salva_se_alterado(NVBLOCK_bloco* bloco) {
  if (bloco == nullptr || !(bloco->flags & NVBLOCK_ALTERADO)) return NVBLOCK_OK;
  return NVBLOCK_grava(bloco);
}

void NVBLOCK_remove(NVBLOCK_bloco* bloco) {
  if (bloco == nullptr) return;
  char name[NVBLOCK_TAM_NOME];
  build_name(name, bloco);
  yv::guard_void([&] {
    std::lock_guard<std::mutex> l(kept_mutex());
    kept_for(name).forget();
  });
  ::unlink(name);
  if (bloco->dados != nullptr && bloco->tamanho > 0) std::memset(bloco->dados, 0, bloco->tamanho);
  bloco->flags |= NVBLOCK_ALTERADO;
  notify(bloco, NVBLOCK_AVISO_REMOVIDO);
}

char* NVBLOCK_monta_nome(char* texto, const NVBLOCK_bloco* bloco) {
  if (texto == nullptr) return texto;
  if (bloco == nullptr)
    texto[0] = '\0';
  else
    build_name(texto, bloco);
  return texto;
}

char* NVBLOCK_descreve(char* texto, const NVBLOCK_bloco* bloco) {
  if (texto == nullptr) return texto;
  if (bloco == nullptr) {
    texto[0] = '\0';
    return texto;
  }
  char name[NVBLOCK_TAM_NOME];
  build_name(name, bloco);
  std::snprintf(texto, NVBLOCK_TAM_DESCRICAO, "%s:%6db 0x%02X%s%s%s%s", name, static_cast<int>(bloco->tamanho),
                static_cast<unsigned>(bloco->flags), (bloco->flags & NVBLOCK_ALTERADO) ? "+" : " ",
                (bloco->flags & NVBLOCK_COM_SOMA) ? "c" : "_", (bloco->flags & NVBLOCK_ALOCA) ? "d" : "_",
                bloco->dados == nullptr ? "<NULL>" : "");
  return texto;
}

}  // extern "C"
