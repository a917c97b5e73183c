// The interposers of the power-loss layer (powerloss.hpp): the calls that
// reach a folder, defined in the test program so that they also catch the
// libraries it links or loads.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "powerloss.hpp"

namespace {

namespace escritas = powerloss::escritas;

constexpr size_t kFalha = static_cast<size_t>(-1);

template <typename F>
F proxima(const char* nome) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

// Whether a write on the descriptor counts: every write, or only those
// reaching a file of the folder the test named.
bool conta(int fd) {
  if (escritas::so_pasta.empty()) return true;
  char alvo[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
  return n > 0 && std::filesystem::path(std::string(alvo, static_cast<size_t>(n))).parent_path() == escritas::so_pasta;
}

// How many bytes to write now; kFalha for a failed write; or dies.
template <typename F>
size_t na_escrita(int fd, size_t n, F&& escreve_parte) {
  if (!escritas::armado || !conta(fd)) return n;
  const long k = ++*escritas::contagem;
  if (k == escritas::falha) {
    errno = EIO;
    return kFalha;
  }
  if (k != escritas::morre) return n;
  if (escritas::metade && n > 1) escreve_parte(escritas::parte(n, k));
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

void anota_sincronia(int fd) {
  if (!escritas::anota_pastas) return;
  struct stat st;
  char alvo[PATH_MAX];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || n <= 0) return;
  escritas::pastas.emplace_back('s', std::string(alvo, static_cast<size_t>(n)));
}

powerloss::Gravador* gravador() {
  powerloss::Gravador* g = powerloss::g_gravador;
  return g != nullptr && g->ativo() ? g : nullptr;
}

}  // namespace

// The device rig's redirect of a Line's path, when the program links the rig
// too (its own open then gives way to this layer's).
extern "C" int yvrig_abre_linha(const char* caminho, int flags, unsigned modo) __attribute__((weak));

namespace {

// Every open of a path, whatever its form: a creation in a recorded folder
// is recorded (or fails) before it is made; a device rig's Line is its
// terminal.
template <typename F>
int na_abertura(const char* caminho, int flags, mode_t m, F&& abre) {
  if (yvrig_abre_linha != nullptr) {
    const int fd = yvrig_abre_linha(caminho, flags, m);
    if (fd != -2) return fd;
  }
  powerloss::Gravador* g = gravador();
  const std::string nome = g != nullptr ? g->nome_em(caminho) : std::string();
  if (g != nullptr && !g->antes_de_abrir(nome, flags)) return -1;
  const int fd = abre();
  if (g != nullptr) g->abriu(fd, nome, flags);
  return fd;
}

mode_t modo(int flags, va_list a) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(a, mode_t) : 0; }

// A write of n bytes (at `off`, or at the descriptor's position for -1)
// through the counter and the recorder; `real` writes k bytes of it.
template <typename F>
ssize_t na_gravacao(int fd, const void* buf, size_t n, off_t off, F&& real) {
  n = na_escrita(fd, n, [&](size_t k) { real(k); });
  if (n == kFalha) return -1;
  powerloss::Gravador* g = gravador();
  const powerloss::Escrita e = g != nullptr ? g->escreve(fd, buf, n, off) : powerloss::Escrita::Segue;
  if (e == powerloss::Escrita::Falha) return -1;
  const int erro = errno;
  const ssize_t r = real(n);
  if (e == powerloss::Escrita::FalhaDepois) {
    errno = erro;
    return -1;
  }
  return r;
}

// A vectored write is counted and recorded as one write of its bytes.
std::string junta(const struct iovec* iov, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
  return r;
}

bool vigiado() { return escritas::armado || gravador() != nullptr; }

// glibc declares the path of openat never null; a caller may still pass one.
bool relativo(const char* caminho) { return caminho == nullptr || caminho[0] != '/'; }

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static auto real = proxima<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return na_gravacao(fd, buf, n, off, [&](size_t k) { return real(fd, buf, k, off); });
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
  static auto real = proxima<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return na_gravacao(fd, buf, n, off, [&](size_t k) { return real(fd, buf, k, off); });
}

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = proxima<ssize_t (*)(int, const void*, size_t)>("write");
  return na_gravacao(fd, buf, n, -1, [&](size_t k) { return real(fd, buf, k); });
}

extern "C" __attribute__((visibility("default"))) ssize_t writev(int fd, const struct iovec* iov, int n) {
  static auto real = proxima<ssize_t (*)(int, const struct iovec*, int)>("writev");
  static auto real_write = proxima<ssize_t (*)(int, const void*, size_t)>("write");
  if (!vigiado()) return real(fd, iov, n);
  const std::string b = junta(iov, n);
  return na_gravacao(fd, b.data(), b.size(), -1, [&](size_t k) { return real_write(fd, b.data(), k); });
}

extern "C" __attribute__((visibility("default"))) ssize_t pwritev(int fd, const struct iovec* iov, int n, off_t off) {
  static auto real = proxima<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
  static auto real_pwrite = proxima<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (!vigiado()) return real(fd, iov, n, off);
  const std::string b = junta(iov, n);
  return na_gravacao(fd, b.data(), b.size(), off, [&](size_t k) { return real_pwrite(fd, b.data(), k, off); });
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buf, size_t n) {
  static auto real = proxima<ssize_t (*)(int, void*, size_t)>("read");
  if (auto* g = gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  static auto real = proxima<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (auto* g = gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
  static auto real = proxima<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (auto* g = gravador(); g != nullptr && !g->le(fd, n)) return -1;
  return n == 0 ? 0 : real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) int open(const char* caminho, int flags, ...) {
  static auto real = proxima<int (*)(const char*, int, ...)>("open");
  va_list a;
  va_start(a, flags);
  const mode_t m = modo(flags, a);
  va_end(a);
  return na_abertura(caminho, flags, m, [&] { return real(caminho, flags, m); });
}

extern "C" __attribute__((visibility("default"))) int open64(const char* caminho, int flags, ...) {
  static auto real = proxima<int (*)(const char*, int, ...)>("open64");
  va_list a;
  va_start(a, flags);
  const mode_t m = modo(flags, a);
  va_end(a);
  return na_abertura(caminho, flags, m, [&] { return real(caminho, flags, m); });
}

// Only paths from the working directory or absolute ones are in a folder
// the recorder can name.
extern "C" __attribute__((visibility("default"))) int openat(int dir, const char* caminho, int flags, ...) {
  static auto real = proxima<int (*)(int, const char*, int, ...)>("openat");
  va_list a;
  va_start(a, flags);
  const mode_t m = modo(flags, a);
  va_end(a);
  if (dir != AT_FDCWD && relativo(caminho)) return real(dir, caminho, flags, m);
  return na_abertura(caminho, flags, m, [&] { return real(dir, caminho, flags, m); });
}

extern "C" __attribute__((visibility("default"))) int stat(const char* caminho, struct stat* st) {
  static auto real = proxima<int (*)(const char*, struct stat*)>("stat");
  if (auto* g = gravador(); g != nullptr && !g->olha(caminho)) return -1;
  return real(caminho, st);
}

extern "C" __attribute__((visibility("default"))) int access(const char* caminho, int modo) {
  static auto real = proxima<int (*)(const char*, int)>("access");
  if (auto* g = gravador(); g != nullptr && !g->olha(caminho)) return -1;
  return real(caminho, modo);
}

extern "C" __attribute__((visibility("default"))) int close(int fd) {
  static auto real = proxima<int (*)(int)>("close");
  if (auto* g = gravador()) g->fechou(fd);
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int mkdir(const char* caminho, mode_t modo) {
  static auto real = proxima<int (*)(const char*, mode_t)>("mkdir");
  const int r = real(caminho, modo);
  if (r == 0 && escritas::anota_pastas)
    escritas::pastas.emplace_back('m', std::filesystem::absolute(caminho).lexically_normal().string());
  return r;
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  static auto real = proxima<int (*)(int)>("fdatasync");
  anota_sincronia(fd);
  if (auto* g = gravador(); g != nullptr && !g->sincroniza(fd)) return -1;
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  static auto real = proxima<int (*)(int)>("fsync");
  anota_sincronia(fd);
  if (auto* g = gravador(); g != nullptr && !g->sincroniza(fd)) return -1;
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t tam) {
  static auto real = proxima<int (*)(int, off_t)>("ftruncate");
  const int r = real(fd, tam);
  if (auto* g = gravador(); g != nullptr && r == 0) g->trunca(fd, tam);
  return r;
}

extern "C" __attribute__((visibility("default"))) int rename(const char* de, const char* para) {
  static auto real = proxima<int (*)(const char*, const char*)>("rename");
  const int r = real(de, para);
  if (auto* g = gravador(); g != nullptr && r == 0) g->renomeia(g->nome_em(de), g->nome_em(para));
  return r;
}

extern "C" __attribute__((visibility("default"))) int unlink(const char* caminho) {
  static auto real = proxima<int (*)(const char*)>("unlink");
  const int r = real(caminho);
  if (auto* g = gravador(); g != nullptr && r == 0) g->apaga(g->nome_em(caminho));
  return r;
}

extern "C" __attribute__((visibility("default"))) size_t fwrite(const void* buf, size_t tam, size_t n, FILE* f) {
  static auto real = proxima<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  // Counted in bytes: part of a one-item write is part of its bytes.
  const size_t bytes = na_escrita(f != nullptr ? ::fileno(f) : -1, tam * n, [&](size_t k) {
    real(buf, 1, k, f);
    std::fflush(f);
  });
  return bytes == kFalha ? 0 : real(buf, 1, bytes, f) / (tam == 0 ? 1 : tam);
}
