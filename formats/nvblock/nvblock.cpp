// Non-volatile blocks: one file per block, a 12-byte header and the bytes,
// saved in place with the durability that "NVBLOCK0.CFG" asks for.
#include "nvblock.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "dict.h"
#include "path.h"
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

constexpr int kOptionNoSyncWrites = 0x01;
constexpr int kOptionNoDataSync = 0x02;

// "opcoes" of NVBLOCK0.CFG, read once per process; -1 until then.
int g_options = -1;

int options() {
  if (g_options >= 0) return g_options;
  g_options = 3;
  if (YDIC* d = YDIC_constroi()) {
    YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
    YDIC_le_de_arquivo(d, "NVBLOCK0.CFG");
    if (const char* v = YDIC_recupera(d, "opcoes")) {
      char* end = nullptr;
      long n = std::strtol(v, &end, 10);
      if (end != v && n >= 0) g_options = static_cast<int>(n & 0xFFFF);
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

void build_name(char* out, const NVBLOCK_bloco* b) {
  std::snprintf(out, NVBLOCK_TAM_NOME, "%.*s%03d%.*s", static_cast<int>(yv::bounded_len(NVBLOCK_prefixo, 8)),
                NVBLOCK_prefixo, static_cast<int>(b->id), static_cast<int>(yv::bounded_len(NVBLOCK_sufixo, 4)),
                NVBLOCK_sufixo);
}

uint32_t byte_sum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// One read call: a regular file answers short only at its end.
ssize_t read_once(int fd, void* buffer, std::size_t n) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Header and bytes go out in one call, so that a process killed meanwhile
// leaves the old block or the new one, not a new header over old bytes.
// Answers 0 or the notice code of what failed.
int write_block(int fd, const FileHeader& h, const uint8_t* data, std::size_t n) {
  const std::size_t total = sizeof h + n;
  std::size_t done = 0;
  while (done < total) {
    struct iovec iov[2];
    int count = 0;
    if (done < sizeof h) {
      iov[count].iov_base = const_cast<char*>(reinterpret_cast<const char*>(&h) + done);
      iov[count].iov_len = sizeof h - done;
      ++count;
    }
    std::size_t from = done > sizeof h ? done - sizeof h : 0;
    if (from < n) {
      iov[count].iov_base = const_cast<uint8_t*>(data + from);
      iov[count].iov_len = n - from;
      ++count;
    }
    ssize_t put = ::writev(fd, iov, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return done < sizeof h ? NVBLOCK_AVISO_GRAVA_CABECALHO : NVBLOCK_AVISO_GRAVA_DADOS;
    if (put == 0) return done < sizeof h ? NVBLOCK_AVISO_CABECALHO_PARCIAL : NVBLOCK_AVISO_DADOS_PARCIAIS;
    done += static_cast<std::size_t>(put);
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
  FileHeader h;
  ssize_t got = read_once(fd, &h, sizeof h);
  if (got != static_cast<ssize_t>(sizeof h)) {
    ::close(fd);
    return restore_failed(bloco, got < 0 ? NVBLOCK_AVISO_LE_CABECALHO : NVBLOCK_AVISO_CABECALHO_CURTO,
                          NVBLOCK_ERRO_LE);
  }
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.tamanho != bloco->tamanho || h.id != bloco->id) {
    ::close(fd);
    return restore_failed(bloco, NVBLOCK_AVISO_CABECALHO, NVBLOCK_INVALIDO);
  }
  uint8_t* data = static_cast<uint8_t*>(bloco->dados);
  got = read_once(fd, data, bloco->tamanho);
  ::close(fd);
  if (got != static_cast<ssize_t>(bloco->tamanho))
    return restore_failed(bloco, got < 0 ? NVBLOCK_AVISO_LE_DADOS : NVBLOCK_AVISO_DADOS_CURTOS, NVBLOCK_ERRO_LE);
  if (bloco->flags & NVBLOCK_COM_SOMA) {
    if (h.soma != byte_sum(data, bloco->tamanho)) return restore_failed(bloco, NVBLOCK_AVISO_SOMA, NVBLOCK_INVALIDO);
  } else if (h.soma != 0) {
    return restore_failed(bloco, NVBLOCK_AVISO_SOMA_INESPERADA, NVBLOCK_INVALIDO);
  }
  bloco->flags &= static_cast<uint8_t>(~NVBLOCK_ALTERADO);
  return NVBLOCK_OK;
}

int NVBLOCK_grava(NVBLOCK_bloco* bloco) {
  if (NVBLOCK_aponta(bloco) == nullptr) return NVBLOCK_OK;
  const int opts = options();
  char name[NVBLOCK_TAM_NOME];
  build_name(name, bloco);
  int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | ((opts & kOptionNoSyncWrites) ? 0 : O_SYNC), 0777);
  if (fd < 0) {
    notify(bloco, NVBLOCK_AVISO_GRAVA_ABRIR);
    return NVBLOCK_NAO_ABRIU;
  }
  const uint8_t* data = static_cast<const uint8_t*>(bloco->dados);
  FileHeader h;
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.tamanho = bloco->tamanho;
  h.id = bloco->id;
  h.reservado = 0;
  h.soma = (bloco->flags & NVBLOCK_COM_SOMA) ? byte_sum(data, bloco->tamanho) : 0;
  int failure = write_block(fd, h, data, bloco->tamanho);
  // A sync that fails means the block may not be on the disk: not saved.
  if (failure == 0 && !(opts & kOptionNoDataSync) && YntFlushEmHandle(fd) != 0) failure = NVBLOCK_AVISO_GRAVA_DADOS;
  ::close(fd);
  if (failure != 0) {
    notify(bloco, failure);
    return NVBLOCK_ERRO_GRAVA;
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
