// A disk that syncs slowly, for the benchmarks: preloaded into a program
// (LD_PRELOAD), it makes every fsync and fdatasync wait a fixed time after
// the real one, as a disk whose cache flush takes that long would. The wait
// is YV_ATRASO_SYNC_US microseconds (default 3000); the caller sleeps, so
// the processor is free meanwhile, as it is while a real disk syncs.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

long atraso_ns() {
  static const long ns = [] {
    const char* t = std::getenv("YV_ATRASO_SYNC_US");
    const long us = t != nullptr ? std::atol(t) : 3000;
    return us > 0 ? us * 1000 : 0;
  }();
  return ns;
}

void espera() {
  timespec t{atraso_ns() / 1000000000, atraso_ns() % 1000000000};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
  }
}

using sync_t = int (*)(int);

// The real call, then the wait; errno is the real call's.
int sincroniza(const char* nome, sync_t& real, int fd) {
  if (real == nullptr) real = reinterpret_cast<sync_t>(::dlsym(RTLD_NEXT, nome));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int r = real(fd);
  const int e = errno;
  espera();
  errno = e;
  return r;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  static sync_t real = nullptr;
  return sincroniza("fdatasync", real, fd);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  static sync_t real = nullptr;
  return sincroniza("fsync", real, fd);
}
