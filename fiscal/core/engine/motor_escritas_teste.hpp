// The writes of a crash test's process: every write (stdio, write, pwrite)
// passes through the interposers defined here, including those of a library
// the test loads. While armed, write number `morre` kills the process with
// SIGKILL (after writing part of it when `metade` is set) and write number
// `falha` fails with EIO, writing nothing. While a recorder of
// motor_disco_teste.hpp is set (motor_disco::g_gravador), the opens, writes,
// syncs, truncations, renames and removals of its folder are recorded, and
// fail where it says, as its reads and looks (stat, access) do; the folders made and synced can be
// noted too (anota_pastas). Defines the interposers: include it in one file of a
// test program only.
#ifndef YV_MOTOR_ESCRITAS_TESTE_HPP
#define YV_MOTOR_ESCRITAS_TESTE_HPP

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "motor_disco_teste.hpp"

namespace motor_escritas {

// The count of writes since it was last cleared; a test that forks points it
// at shared memory to read the child's count.
inline long contagem_propria = 0;
inline long* contagem = &contagem_propria;
inline long morre = -1;
inline long falha = -1;
inline bool metade = false;
inline bool armado = false;
// How many bytes of write number k (of n bytes) are written before the kill.
inline size_t (*parte)(size_t n, long k) = [](size_t n, long) { return n / 2; };

constexpr size_t kFalha = static_cast<size_t>(-1);

template <typename F>
F proxima(const char* nome) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

// How many bytes to write now; kFalha for a failed write; or dies.
template <typename F>
size_t na_escrita(size_t n, F&& escreve_parte) {
  if (!armado) return n;
  const long k = ++*contagem;
  if (k == falha) {
    errno = EIO;
    return kFalha;
  }
  if (k != morre) return n;
  if (metade && n > 1) escreve_parte(parte(n, k));
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

// While set, every folder made (mkdir) and every folder synced (fsync or
// fdatasync on a folder's descriptor) is noted here in order, by its
// absolute path: 'm' made, 's' synced.
inline bool anota_pastas = false;
inline std::vector<std::pair<char, std::string>> pastas;

inline void anota_sincronia(int fd) {
  if (!anota_pastas) return;
  struct stat st;
  char alvo[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || n <= 0) return;
  pastas.emplace_back('s', std::string(alvo, static_cast<size_t>(n)));
}

}  // namespace motor_escritas

namespace motor_escritas {

inline motor_disco::Gravador* gravador() {
  motor_disco::Gravador* g = motor_disco::g_gravador;
  return g != nullptr && g->ativo() ? g : nullptr;
}

// Every open of a path, whatever its form: a creation in the recorded folder
// is recorded (or fails) before it is made.
template <typename F>
int na_abertura(const char* caminho, int flags, F&& abre) {
  motor_disco::Gravador* g = gravador();
  const std::string nome = g != nullptr ? g->nome_em(caminho) : std::string();
  if (g != nullptr && !g->antes_de_abrir(nome, flags)) return -1;
  const int fd = abre();
  if (g != nullptr) g->abriu(fd, nome);
  return fd;
}

inline mode_t modo(int flags, va_list a) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(a, mode_t) : 0; }

}  // namespace motor_escritas

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  n = motor_escritas::na_escrita(n, [&](size_t k) { real(fd, buf, k, off); });
  if (n == motor_escritas::kFalha) return -1;
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->escreve(fd, buf, n, off)) return -1;
  return real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, const void*, size_t)>("write");
  n = motor_escritas::na_escrita(n, [&](size_t k) { real(fd, buf, k); });
  if (n == motor_escritas::kFalha) return -1;
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->escreve(fd, buf, n, -1)) return -1;
  return real(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buf, size_t n) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, void*, size_t)>("read");
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) int open(const char* caminho, int flags, ...) {
  static auto real = motor_escritas::proxima<int (*)(const char*, int, ...)>("open");
  va_list a;
  va_start(a, flags);
  const mode_t m = motor_escritas::modo(flags, a);
  va_end(a);
  return motor_escritas::na_abertura(caminho, flags, [&] { return real(caminho, flags, m); });
}

extern "C" __attribute__((visibility("default"))) int open64(const char* caminho, int flags, ...) {
  static auto real = motor_escritas::proxima<int (*)(const char*, int, ...)>("open64");
  va_list a;
  va_start(a, flags);
  const mode_t m = motor_escritas::modo(flags, a);
  va_end(a);
  return motor_escritas::na_abertura(caminho, flags, [&] { return real(caminho, flags, m); });
}

// Only paths from the working directory or absolute ones are in a folder
// the recorder can name.
extern "C" __attribute__((visibility("default"))) int openat(int dir, const char* caminho, int flags, ...) {
  static auto real = motor_escritas::proxima<int (*)(int, const char*, int, ...)>("openat");
  va_list a;
  va_start(a, flags);
  const mode_t m = motor_escritas::modo(flags, a);
  va_end(a);
  if (dir != AT_FDCWD && (caminho == nullptr || caminho[0] != '/')) return real(dir, caminho, flags, m);
  return motor_escritas::na_abertura(caminho, flags, [&] { return real(dir, caminho, flags, m); });
}

extern "C" __attribute__((visibility("default"))) int stat(const char* caminho, struct stat* st) {
  static auto real = motor_escritas::proxima<int (*)(const char*, struct stat*)>("stat");
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->olha(caminho)) return -1;
  return real(caminho, st);
}

extern "C" __attribute__((visibility("default"))) int access(const char* caminho, int modo) {
  static auto real = motor_escritas::proxima<int (*)(const char*, int)>("access");
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->olha(caminho)) return -1;
  return real(caminho, modo);
}

extern "C" __attribute__((visibility("default"))) int close(int fd) {
  static auto real = motor_escritas::proxima<int (*)(int)>("close");
  if (auto* g = motor_escritas::gravador()) g->fechou(fd);
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int mkdir(const char* caminho, mode_t modo) {
  static auto real = motor_escritas::proxima<int (*)(const char*, mode_t)>("mkdir");
  const int r = real(caminho, modo);
  if (r == 0 && motor_escritas::anota_pastas)
    motor_escritas::pastas.emplace_back(
        'm', std::filesystem::absolute(caminho).lexically_normal().string());
  return r;
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  static auto real = motor_escritas::proxima<int (*)(int)>("fdatasync");
  motor_escritas::anota_sincronia(fd);
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->sincroniza(fd)) return -1;
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  static auto real = motor_escritas::proxima<int (*)(int)>("fsync");
  motor_escritas::anota_sincronia(fd);
  if (auto* g = motor_escritas::gravador(); g != nullptr && !g->sincroniza(fd)) return -1;
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t tam) {
  static auto real = motor_escritas::proxima<int (*)(int, off_t)>("ftruncate");
  const int r = real(fd, tam);
  if (auto* g = motor_escritas::gravador(); g != nullptr && r == 0) g->trunca(fd, tam);
  return r;
}

extern "C" __attribute__((visibility("default"))) int rename(const char* de, const char* para) {
  static auto real = motor_escritas::proxima<int (*)(const char*, const char*)>("rename");
  const int r = real(de, para);
  if (auto* g = motor_escritas::gravador(); g != nullptr && r == 0) g->renomeia(g->nome_em(de), g->nome_em(para));
  return r;
}

extern "C" __attribute__((visibility("default"))) int unlink(const char* caminho) {
  static auto real = motor_escritas::proxima<int (*)(const char*)>("unlink");
  const int r = real(caminho);
  if (auto* g = motor_escritas::gravador(); g != nullptr && r == 0) g->apaga(g->nome_em(caminho));
  return r;
}

extern "C" __attribute__((visibility("default"))) size_t fwrite(const void* buf, size_t tam, size_t n, FILE* f) {
  static auto real = motor_escritas::proxima<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  // Counted in bytes: part of a one-item write is part of its bytes.
  const size_t bytes = motor_escritas::na_escrita(tam * n, [&](size_t k) {
    real(buf, 1, k, f);
    std::fflush(f);
  });
  return bytes == motor_escritas::kFalha ? 0 : real(buf, 1, bytes, f) / (tam == 0 ? 1 : tam);
}

#endif
