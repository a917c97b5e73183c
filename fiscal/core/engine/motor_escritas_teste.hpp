// The writes of a crash test's process: every write (stdio, write, pwrite)
// passes through the interposers defined here, including those of a library
// the test loads. While armed, write number `morre` kills the process with
// SIGKILL (after writing part of it when `metade` is set) and write number
// `falha` fails with EIO, writing nothing. Defines the interposers: include
// it in one file of a test program only.
#ifndef YV_MOTOR_ESCRITAS_TESTE_HPP
#define YV_MOTOR_ESCRITAS_TESTE_HPP

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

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

}  // namespace motor_escritas

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  n = motor_escritas::na_escrita(n, [&](size_t k) { real(fd, buf, k, off); });
  return n == motor_escritas::kFalha ? -1 : real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = motor_escritas::proxima<ssize_t (*)(int, const void*, size_t)>("write");
  n = motor_escritas::na_escrita(n, [&](size_t k) { real(fd, buf, k); });
  return n == motor_escritas::kFalha ? -1 : real(fd, buf, n);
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
