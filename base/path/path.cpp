// Path split and join in drive/directory/name/extension parts, and disk flushes.
#include "path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "yv_text.hpp"

// Splits paths into directory, name and extension, joins parts back into a path, and flushes files
// to disk. The exported pairs differ only in the limits they hand to one shared split and one
// shared join, so a change to either affects both the short and the long form. Parts over a limit
// are cut silently, not reported.
char YntTabUnidDisco[80] = "/mnt/floppy";

namespace {

constexpr std::size_t kDirMax = 65;
constexpr std::size_t kJoinDriveMax = 3;
constexpr std::size_t kJoinDirMax = 66;

// The limits exclude the NUL. Flags come from the parts and not from the out buffers, so they are
// right even when every out is null.
int split(const char* path, char* drive, char* dir, char* name, char* ext, std::size_t name_max,
          std::size_t ext_max) {
  std::string_view p = path != nullptr ? path : "";
  std::size_t name_at = p.rfind('/');
  name_at = name_at == std::string_view::npos ? 0 : name_at + 1;
  std::string_view base = p.substr(name_at);
  // "." and ".." name directories, never files.
  if (base == "." || base == "..") {
    // Moves the name's start to the end of the path, so "a/.." becomes all directory.
    name_at = p.size();
    base = p.substr(name_at);
  }
  std::string_view directory = p.substr(0, name_at);
  std::size_t dot = base.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? base : base.substr(0, dot);
  std::string_view extension = base.substr(dot == std::string_view::npos ? base.size() : dot);
  directory = directory.substr(0, kDirMax);
  stem = stem.substr(0, name_max);
  extension = extension.substr(0, ext_max);
  yv::copy_text(drive, YNT_TAM_DRIVE, "");
  yv::copy_text(dir, kDirMax + 1, directory);
  yv::copy_text(name, name_max + 1, stem);
  yv::copy_text(ext, ext_max + 1, extension);
  return (directory.empty() ? 0 : YNT_TEM_DIRETORIO) | (stem.empty() ? 0 : YNT_TEM_NOME) |
         (extension.empty() ? 0 : YNT_TEM_EXTENSAO);
}

std::string_view cut(const char* s, std::size_t max) {
  return std::string_view(s != nullptr ? s : "", yv::bounded_len(s, max));
}

void join(char* out, const char* drive, const char* dir, const char* name, const char* ext, std::size_t name_max,
          std::size_t ext_max, std::size_t out_size) {
  if (out == nullptr) return;
  // The path is built apart from out, so out may be the same buffer as one of the parts.
  std::string p;
  p += cut(drive, kJoinDriveMax);
  std::string_view d = cut(dir, kJoinDirMax);
  if (!d.empty()) {
    p += d;
    // Tested after the cut, so a directory cut in mid-name still gets its separator.
    if (d.back() != '/') p += '/';
  }
  p += cut(name, name_max);
  if (ext != nullptr && ext[0] != '\0') {
    if (ext[0] == '.') {
      p += cut(ext, ext_max);
    } else {
      p += '.';
      // One character fewer leaves room for the added dot: with a limit of 5, "extension" becomes
      // ".exte".
      p += cut(ext, ext_max - 1);
    }
  }
  yv::copy_text(out, out_size, p);
}

}  // namespace

extern "C" {

int YntSplitPath(const char* caminho, char* drive, char* diretorio, char* nome, char* extensao) {
  return split(caminho, drive, diretorio, nome, extensao, YNT_TAM_NOME - 1, YNT_TAM_EXTENSAO - 1);
}

int YntSplitPath_x(const char* caminho, char* drive, char* diretorio, char* nome, char* extensao) {
  return split(caminho, drive, diretorio, nome, extensao, YNT_TAM_NOME_X - 1, YNT_TAM_EXTENSAO_X - 1);
}

void YntMakePath(char* caminho, const char* drive, const char* diretorio, const char* nome, const char* extensao) {
  // The longest result is 3 + 66 + 1 + 14 + 5 = 89 characters, which with the NUL fills
  // YNT_TAM_CAMINHO; raising a limit means raising that size too.
  join(caminho, drive, diretorio, nome, extensao, 14, 5, YNT_TAM_CAMINHO);
}

void YntMakePath_x(char* caminho, const char* drive, const char* diretorio, const char* nome, const char* extensao) {
  join(caminho, drive, diretorio, nome, extensao, 40, 20, YNT_TAM_CAMINHO_X);
}

int YntFlushEmArquivo(FILE* arquivo) {
  // The stream's own buffer must reach the system first, because fdatasync sees only data already
  // written to the descriptor.
  if (arquivo == nullptr || std::fflush(arquivo) != 0) return -1;
  if (::fdatasync(::fileno(arquivo)) != 0 && errno != EINVAL) return -1;
  return 0;
}

// EINVAL is not forgiven here, so a pipe answers -1.
int YntFlushEmHandle(int fd) { return ::fdatasync(fd); }

}  // extern "C"
