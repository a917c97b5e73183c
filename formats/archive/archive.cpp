// The archive library: typed records in one gzip stream, and single-file gzip.
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "yv_file.hpp"

namespace {

constexpr unsigned char kMarker = 0x5A;
constexpr unsigned char kLabel = 0, kName = 1, kSubdir = 2, kContents = 3;
constexpr std::size_t kHeader = 6;
constexpr std::size_t kPiece = 16384;
constexpr std::size_t kLabelMax = 30;   // label bodies must be shorter
constexpr std::size_t kTextMax = 256;   // name and sub-directory bodies must be shorter
constexpr std::size_t kOutPathMax = 264;  // unpacked paths must be shorter
constexpr uint64_t kContentsMax = 0xFFFFFFFFull;

using Buffer = std::unique_ptr<char[]>;
Buffer piece_buffer() { return Buffer(new (std::nothrow) char[kPiece]); }

gzFile stream_of(YZIP_sessao* s) { return static_cast<gzFile>(s->gz); }

int mapped_close(gzFile gz) {
  switch (gzclose(gz)) {
    case Z_OK: return YZIP_OK;
    case Z_BUF_ERROR: return YZIP_ERR_FECHAR_BUFFER;
    case Z_STREAM_ERROR: return YZIP_ERR_SEM_ARQUIVO;
    case Z_ERRNO: return YZIP_ERR_FECHAR_SISTEMA;
    default: return YZIP_ERR_FECHAR;
  }
}

bool empty(const char* s) { return s == nullptr || s[0] == '\0'; }

using Replacement = yv::FileReplacement;

// A gzip stream over the replacement's descriptor (zlib closes its own copy).
gzFile compress_into(const Replacement& out) {
  const int fd = out.open() ? ::dup(out.fd()) : -1;
  gzFile gz = fd >= 0 ? gzdopen(fd, "wb9") : nullptr;
  if (gz == nullptr && fd >= 0) ::close(fd);
  return gz;
}

// The file's data on the disk: what a rename that puts it in place needs
// first.
bool sync_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

std::string_view base_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool write_all(gzFile gz, const void* data, std::size_t n) {
  return n == 0 || gzwrite(gz, data, static_cast<unsigned>(n)) == static_cast<int>(n);
}

bool write_header(gzFile gz, unsigned char type, uint32_t length) {
  const unsigned char h[kHeader] = {kMarker,
                                    type,
                                    static_cast<unsigned char>(length),
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length >> 16),
                                    static_cast<unsigned char>(length >> 24)};
  return write_all(gz, h, kHeader);
}

bool write_text_record(gzFile gz, unsigned char type, std::string_view body) {
  return write_header(gz, type, static_cast<uint32_t>(body.size())) && write_all(gz, body.data(), body.size());
}

// A read that ended because the compressed data stopped short (no gzip
// trailer) is a failure, not the end of the archive.
bool stream_failed(gzFile gz) {
  int err = Z_OK;
  gzerror(gz, &err);
  return err != Z_OK && err != Z_STREAM_END;
}

// Reads exactly n bytes; false on a short or failed read.
bool read_exact(gzFile gz, void* out, std::size_t n) {
  return n == 0 || gzread(gz, out, static_cast<unsigned>(n)) == static_cast<int>(n);
}

void abandon(YZIP_sessao* s) {
  gzclose(stream_of(s));
  s->gz = nullptr;
  std::remove(s->caminho_temp);
}

// Copies exactly `size` bytes of the input into the archive: a file that
// grows meanwhile (a live log) must not spill past the size announced in
// its header, and one that shrinks is a read error.
int copy_contents(std::FILE* in, gzFile gz, uint64_t size, char* buf) {
  while (size > 0) {
    std::size_t want = size < kPiece ? static_cast<std::size_t>(size) : kPiece;
    std::size_t got = std::fread(buf, 1, want, in);
    if (got == 0) return YZIP_ERR_LEITURA;
    if (!write_all(gz, buf, got)) return YZIP_ERR_ESCRITA;
    size -= got;
  }
  return YZIP_OK;
}

bool exists_with_retries(const std::string& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    if (errno != EACCES) return false;
  }
  return false;
}

// Creates the directories of an output path: the text before every '/' but
// the first. The text before the first '/' is never created.
bool make_directories(const std::string& path) {
  std::size_t first = path.find('/');
  if (first == std::string::npos) return true;
  for (std::size_t at = path.find('/', first + 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string dir = path.substr(0, at);
    if (exists_with_retries(dir)) continue;
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Names stored in an archive come from outside: a name is one path part, a
// sub-directory a relative path that stays below the target.
bool safe_name(std::string_view name) { return name.find('/') == std::string_view::npos && name != "." && name != ".."; }

bool safe_subdir(std::string_view dir) {
  if (!dir.empty() && dir.front() == '/') return false;
  std::size_t start = 0;
  while (start <= dir.size()) {
    std::size_t end = dir.find('/', start);
    if (end == std::string_view::npos) end = dir.size();
    if (dir.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void append_part(std::string& path, std::string_view part) {
  if (part.empty()) return;
  if (!path.empty() && path.back() != '/') path += '/';
  path += part;
}

struct Unpacker {
  gzFile gz;
  uint32_t flags;
  YZIP_callback callback;
  void* user;
  std::string target;
  char label[kLabelMax] = "";
  char name[kTextMax] = "";
  char subdir[kTextMax] = "";
  Buffer buf = piece_buffer();

  int read_text(uint32_t length, std::size_t max, int too_long, int short_read, char* out) {
    if (length >= max) return too_long;
    if (!read_exact(gz, out, length)) return short_read;
    out[length] = '\0';
    return YZIP_OK;
  }

  int contents(uint32_t length) {
    std::unique_ptr<Replacement> out;
    if ((flags & YZIP_UNZIP_LISTA) == 0 && name[0] != '\0') {
      if (!safe_name(name) || !safe_subdir(subdir)) return YZIP_ERR_NOME_INSEGURO;
      std::string path = target;
      append_part(path, subdir);
      if (!path.empty() && path.back() != '/') path += '/';
      path += name;
      if (path.size() >= kOutPathMax) return YZIP_ERR_CAMINHO_LONGO;
      if (!make_directories(path)) return YZIP_ERR_DIRETORIO;
      // An unpacked file replaces one of its name only whole.
      out = std::make_unique<Replacement>(path);
      if (!out->open()) return YZIP_ERR_CRIAR_SAIDA;
    }
    int rc = YZIP_OK;
    while (length > 0 && rc == YZIP_OK) {
      unsigned want = length < kPiece ? length : static_cast<unsigned>(kPiece);
      int got = gzread(gz, buf.get(), want);
      if (got <= 0) {
        rc = YZIP_ERR_DADOS;
      } else if (out != nullptr && !out->write(buf.get(), static_cast<std::size_t>(got))) {
        rc = YZIP_ERR_ESCRITA;
      } else {
        length -= static_cast<uint32_t>(got);
      }
    }
    if (rc == YZIP_OK && out != nullptr && !out->commit()) rc = YZIP_ERR_ESCRITA;
    if (rc != YZIP_OK) return rc;
    if ((flags & YZIP_UNZIP_CALLBACK) != 0 && callback != nullptr) {
      YZIP_arquivo info{label, name, subdir, 0};
      callback(&info, user);
    }
    name[0] = '\0';
    return YZIP_OK;
  }

  int run() {
    if (!buf) return YZIP_ERR_MEMORIA;
    for (;;) {
      unsigned char h[kHeader];
      int got = gzread(gz, h, kHeader);
      if (got == 0 && !stream_failed(gz)) return YZIP_OK;
      if (got != static_cast<int>(kHeader)) return YZIP_ERR_CABECALHO;
      if (h[0] != kMarker) return YZIP_ERR_MARCA;
      uint32_t length = static_cast<uint32_t>(h[2]) | static_cast<uint32_t>(h[3]) << 8 |
                        static_cast<uint32_t>(h[4]) << 16 | static_cast<uint32_t>(h[5]) << 24;
      int rc = YZIP_OK;
      switch (h[1]) {
        case kLabel: rc = read_text(length, kLabelMax, YZIP_ERR_ROTULO_GRANDE, YZIP_ERR_ROTULO_CURTO, label); break;
        case kName: rc = read_text(length, kTextMax, YZIP_ERR_NOME_GRANDE, YZIP_ERR_NOME_CURTO, name); break;
        case kSubdir: rc = read_text(length, kTextMax, YZIP_ERR_SUBDIR_GRANDE, YZIP_ERR_NOME_CURTO, subdir); break;
        case kContents: rc = contents(length); break;
        default: rc = YZIP_ERR_TIPO;
      }
      if (rc != YZIP_OK) return rc;
    }
  }
};

// Builds directory + "/" (when needed) + name into a session path.
bool session_path(char (&out)[YZIP_TAM_CAMINHO], std::string_view dir, const char* name, const char* fallback) {
  std::string p(dir);
  if (!p.empty() && p.back() != '/') p += '/';
  p += empty(name) ? fallback : name;
  if (p.size() >= sizeof out) return false;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return true;
}

}  // namespace

extern "C" {

int YZIP_sessao_inicia(YZIP_holder* h) {
  if (h == nullptr) return YZIP_ERR_SEM_SESSAO;
  h->sessao = new (std::nothrow) YZIP_sessao{};
  if (h->sessao == nullptr) return YZIP_ERR_MEMORIA;
  h->tamanho = sizeof(YZIP_sessao);
  return YZIP_OK;
}

int YZIP_configura(YZIP_holder* h, const char* diretorio, const char* nome_temp, const char* nome_final,
                   uint32_t flags) {
  if (h == nullptr || h->sessao == nullptr) return YZIP_ERR_SEM_SESSAO;
  YZIP_sessao* s = h->sessao;
  std::string_view dir = diretorio != nullptr ? diretorio : "";
  if (dir.size() >= YZIP_TAM_CAMINHO) return YZIP_ERR_ARGUMENTO;
  YZIP_sessao paths{};
  if (!session_path(paths.caminho_temp, dir, nome_temp, "yziptmp.gz") ||
      !session_path(paths.caminho_final, dir, nome_final, "yzip.gz"))
    return YZIP_ERR_ARGUMENTO;
  if (s->gz != nullptr) {
    gzclose(stream_of(s));
    s->gz = nullptr;
  }
  std::memcpy(s->caminho_temp, paths.caminho_temp, sizeof s->caminho_temp);
  std::memcpy(s->caminho_final, paths.caminho_final, sizeof s->caminho_final);
  gzFile gz = gzopen(s->caminho_temp, "wb9");
  if (gz == nullptr) return YZIP_ERR_CRIAR_GZ;
  s->gz = gz;
  s->flags = flags;
  return YZIP_OK;
}

int YZIP_sessao_insere_arq(YZIP_holder* h, const char* arquivo, const char* nome, const char* subdir) {
  if (h == nullptr || h->sessao == nullptr) return YZIP_ERR_SEM_SESSAO;
  YZIP_sessao* s = h->sessao;
  if (s->gz == nullptr) return YZIP_ERR_SEM_ARQUIVO;
  if (empty(arquivo)) return YZIP_ERR_ARGUMENTO;
  if (!yv::file_exists(arquivo)) return (s->flags & YZIP_FLAG_EXIGE_ARQUIVO) != 0 ? YZIP_ERR_ABRIR : YZIP_OK;
  const char* stored = nome != nullptr ? nome : arquivo;
  std::string_view base = base_name(stored);
  std::string_view dir = subdir != nullptr ? subdir : "";
  // Refused before anything is written: the reader would not take them back.
  if (stored[0] == '\0' || base.size() >= kTextMax || dir.size() >= kTextMax) return YZIP_ERR_ARGUMENTO;
  Buffer buf = piece_buffer();
  if (!buf) return YZIP_ERR_MEMORIA;
  std::FILE* in = std::fopen(arquivo, "rb");
  if (in == nullptr) return YZIP_ERR_ABRIR;
  gzFile gz = stream_of(s);
  int rc = YZIP_OK;
  off_t size = -1;
  if (::fseeko(in, 0, SEEK_END) == 0) size = ::ftello(in);
  if (size < 0 || static_cast<uint64_t>(size) > kContentsMax || ::fseeko(in, 0, SEEK_SET) != 0) {
    rc = YZIP_ERR_LEITURA;
  } else if (!write_text_record(gz, kName, base) || (!dir.empty() && !write_text_record(gz, kSubdir, dir)) ||
             !write_header(gz, kContents, static_cast<uint32_t>(size))) {
    rc = YZIP_ERR_ESCRITA;
  } else {
    rc = copy_contents(in, gz, static_cast<uint64_t>(size), buf.get());
  }
  std::fclose(in);
  if (rc != YZIP_OK) abandon(s);
  return rc;
}

int YZIP_fecha_zip(YZIP_holder* h) {
  if (h == nullptr || h->sessao == nullptr) return YZIP_ERR_SEM_SESSAO;
  YZIP_sessao* s = h->sessao;
  if (s->gz == nullptr) return YZIP_ERR_SEM_ARQUIVO;
  int rc = mapped_close(stream_of(s));
  s->gz = nullptr;
  if (rc != YZIP_OK) return rc;
  // The archive replaces the final file whole: its data on the disk before
  // the rename (else a power cut could leave the final name on a torn
  // archive), rename replacing the old one in one step (removing it first
  // left neither at a cut), and the folder synced after it.
  if (!sync_file(s->caminho_temp)) return YZIP_ERR_FECHAR_SISTEMA;
  if (std::rename(s->caminho_temp, s->caminho_final) != 0) {
    // A final name that rename cannot replace (an empty folder) is removed
    // first, as before.
    if (!yv::file_exists(s->caminho_final) || std::remove(s->caminho_final) != 0 ||
        std::rename(s->caminho_temp, s->caminho_final) != 0)
      return YZIP_ERR_RENOMEAR;
  }
  return yv::sync_parent_dir(s->caminho_final) ? YZIP_OK : YZIP_ERR_RENOMEAR;
}

void YZIP_sessao_encerra(YZIP_holder* h) {
  if (h == nullptr || h->sessao == nullptr) return;
  if (h->sessao->gz != nullptr) gzclose(stream_of(h->sessao));
  delete h->sessao;
  h->sessao = nullptr;
}

int YZIP_unzip_arq(const char* arquivo, const char* diretorio, uint32_t flags, YZIP_callback callback,
                   void* usuario) {
  if (empty(arquivo)) return YZIP_ERR_ABRIR;
  gzFile gz = gzopen(arquivo, "rb");
  if (gz == nullptr) return YZIP_ERR_ABRIR;
  int rc = YZIP_ERR_MEMORIA;
  {
    auto u = std::unique_ptr<Unpacker>(new (std::nothrow) Unpacker{gz, flags, callback, usuario, {}});
    if (u) {
      u->target = diretorio != nullptr ? diretorio : "";
      rc = u->run();
    }
  }
  gzclose(gz);
  return rc;
}

int YZIP_puro_zip_arq(const char* entrada, const char* saida_gz) {
  if (empty(entrada) || empty(saida_gz)) return YZIP_ERR_ARGUMENTO;
  if (!yv::file_exists(entrada)) return YZIP_ERR_ABRIR;
  Buffer buf = piece_buffer();
  if (!buf) return YZIP_ERR_MEMORIA;
  // Written beside the gzip file and put in its place only whole: a failure
  // or a power cut leaves a file of that name as it was.
  Replacement out(saida_gz);
  gzFile gz = compress_into(out);
  if (gz == nullptr) return YZIP_ERR_CRIAR_GZ;
  int rc = YZIP_OK;
  std::FILE* in = std::fopen(entrada, "rb");
  if (in == nullptr) {
    rc = YZIP_ERR_ABRIR;
  } else {
    for (;;) {
      std::size_t got = std::fread(buf.get(), 1, kPiece, in);
      if (got == 0) {
        if (std::ferror(in)) rc = YZIP_ERR_LEITURA;
        break;
      }
      if (!write_all(gz, buf.get(), got)) {
        rc = YZIP_ERR_ESCRITA;
        break;
      }
    }
    std::fclose(in);
  }
  int closed = mapped_close(gz);
  if (rc == YZIP_OK) rc = closed;
  if (rc == YZIP_OK && !out.commit()) rc = YZIP_ERR_FECHAR_SISTEMA;
  return rc;
}

int YZIP_puro_unzip_arq(const char* entrada_gz, const char* saida) {
  if (empty(entrada_gz)) return YZIP_ERR_ABRIR;
  if (empty(saida)) return YZIP_ERR_CRIAR_SAIDA;
  Buffer buf = piece_buffer();
  if (!buf) return YZIP_ERR_MEMORIA;
  gzFile gz = gzopen(entrada_gz, "rb");
  if (gz == nullptr) return YZIP_ERR_ABRIR;
  // The expanded file replaces one of its name only whole.
  Replacement out(saida);
  if (!out.open()) {
    gzclose(gz);
    return YZIP_ERR_CRIAR_SAIDA;
  }
  int rc = YZIP_OK;
  for (;;) {
    int got = gzread(gz, buf.get(), static_cast<unsigned>(kPiece));
    if (got < 0 || (got == 0 && stream_failed(gz))) {
      rc = YZIP_ERR_DADOS;
      break;
    }
    if (got == 0) break;
    if (!out.write(buf.get(), static_cast<std::size_t>(got))) {
      rc = YZIP_ERR_ESCRITA;
      break;
    }
  }
  if (rc == YZIP_OK && !out.commit()) rc = YZIP_ERR_ESCRITA;
  gzclose(gz);
  return rc;
}

int YZIP_mini_beta_unzipa_um_arquivo(void* arg) { return arg != nullptr ? YZIP_ERR_RESERVADO : YZIP_ERR_ARGUMENTO; }

int YZIP_mini_beta_unzipa_com_subdirs(void* arg) { return arg != nullptr ? YZIP_ERR_RESERVADO : YZIP_ERR_ARGUMENTO; }

}  // extern "C"
