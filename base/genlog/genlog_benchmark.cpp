// A log line, buffered and synced, beside fprintf and fflush (and fdatasync)
// on the same disk.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "genlog.h"
#include "yvbench.hpp"

namespace {

yvbench::Folder& pasta() {
  static yvbench::Folder f;
  return f;
}

void linha(GENLOG_def* d, unsigned flags, const char* formato, ...) {
  va_list a;
  va_start(a, formato);
  GENLOGLOCAL_formata(d, flags, formato, a);
  va_end(a);
}

// An append-mode channel with the web-service log's prefix (compact time and
// thread id).
struct Canal {
  std::string caminho;
  GENLOG_def d;
  explicit Canal(const char* nome) : caminho(pasta() / nome), d{"LGB", caminho.c_str(), nullptr, 0x42, 0, 0x01, 0, 0, 26, 0, 0} {
    GENLOG_instala(&d, 0);
  }
  ~Canal() { GENLOG_desinstala(&d); }
};

void BM_LineWithoutSync(benchmark::State& st) {
  Canal c("semsync.log");
  int i = 0;
  for (auto _ : st) {
    ++i;
    GENLOGLOCAL_requisita(&c.d);
    linha(&c.d, 0, "venda %d item %d valor %d,%02d", 1234, i, i % 1000, i % 100);
    GENLOGLOCAL_libera(&c.d);
  }
}
BENCHMARK(BM_LineWithoutSync);

// The peer's line: the same length and prefix with fprintf, handed to the
// kernel with fflush (and put on disk with fdatasync when `sync`).
void linha_par(std::FILE* f, long tid, int i, bool sync) {
  const time_t t = ::time(nullptr);
  struct tm tm;
  ::localtime_r(&t, &tm);
  std::fprintf(f, "%c%c%c %ld venda %d item %d valor %d,%02d\r\n", 'A' + tm.tm_hour % 26, 'A' + tm.tm_min % 26,
               'A' + tm.tm_sec % 26, tid, 1234, i, i % 1000, i % 100);
  std::fflush(f);
  if (sync) ::fdatasync(::fileno(f));
}

void peer(benchmark::State& st, const char* nome, bool sync) {
  std::FILE* f = std::fopen((pasta() / nome).c_str(), "ab");
  int i = 0;
  const long tid = ::gettid();
  for (auto _ : st) linha_par(f, tid, ++i, sync);
  std::fclose(f);
}

void BM_FprintfFflush(benchmark::State& st) { peer(st, "fprintf.log", false); }
BENCHMARK(BM_FprintfFflush);

// Every GENLOG_printf line is on disk when the call returns.
void BM_LineSynced(benchmark::State& st) {
  Canal c("sync.log");
  int i = 0;
  for (auto _ : st) {
    ++i;
    GENLOG_printf(&c.d, "venda %d item %d valor %d,%02d", 1234, i, i % 1000, i % 100);
  }
}
BENCHMARK(BM_LineSynced);

void BM_FprintfFflushFdatasync(benchmark::State& st) { peer(st, "fprintfsync.log", true); }
BENCHMARK(BM_FprintfFflushFdatasync);

// The two synced lines in turns, so that both meet the disk as it is at that
// moment.
void BM_LineSyncedTurns(benchmark::State& st) {
  Canal c("syncturns.log");
  std::FILE* f = std::fopen((pasta() / "fprintfturns.log").c_str(), "ab");
  const long tid = ::gettid();
  yvbench::Turns t;
  int i = 0;
  for (auto _ : st) {
    ++i;
    t.alternate([&] { GENLOG_printf(&c.d, "venda %d item %d valor %d,%02d", 1234, i, i % 1000, i % 100); },
                [&] { linha_par(f, tid, i, true); });
  }
  t.count(st);
  std::fclose(f);
}
BENCHMARK(BM_LineSyncedTurns);

}  // namespace

int main(int argc, char** argv) {
  return yvbench::run(argc, argv,
                      {{"log line without sync vs fprintf+fflush", "BM_LineWithoutSync", "BM_FprintfFflush", 1.5},
                       {"log line synced vs fprintf+fflush+fdatasync", "BM_LineSynced", "BM_FprintfFflushFdatasync",
                        1.5},
                       {"log line synced vs the same, in turns", "BM_LineSyncedTurns", "", 1.5}});
}
