// A block save beside the earlier version's (the header and the bytes
// written in place by one writev, synced as the same setting asks), timed
// in turns, at the durability setting of the NVBLOCK0.CFG of the folder the
// program runs from (none: the default 3).
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dict.h"
#include "nvblock.h"
#include "yv_number.hpp"
#include "yvbench.hpp"

namespace {

constexpr int kNoSyncWrites = 0x01;
constexpr int kNoDataSync = 0x02;

// The setting as the library reads it.
int g_opcoes = 3;

// The earlier version's save: one writev of the header and the bytes over
// the file, opened without truncation.
bool in_place(const char* name, const std::vector<uint8_t>& bytes, uint8_t id) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | ((g_opcoes & kNoSyncWrites) ? 0 : O_SYNC), 0777);
  if (fd < 0) return false;
  unsigned char h[12] = {0x4E, 0x56, 0x4D, 0x1A, static_cast<unsigned char>(bytes.size() & 0xFF),
                         static_cast<unsigned char>(bytes.size() >> 8), id, 0, 0, 0, 0, 0};
  struct iovec iov[2] = {{h, sizeof h}, {const_cast<uint8_t*>(bytes.data()), bytes.size()}};
  bool ok = ::writev(fd, iov, 2) == static_cast<ssize_t>(sizeof h + bytes.size());
  if (ok && !(g_opcoes & kNoDataSync)) ok = ::fdatasync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

// A save of a block of `range(0)` bytes that changed, ours and the earlier
// way, in turns.
void BM_SaveVsInPlace(benchmark::State& st) {
  const auto n = static_cast<uint16_t>(st.range(0));
  std::vector<uint8_t> ours(n), peer(n);
  NVBLOCK_bloco b{ours.data(), n, 2, 0};
  NVBLOCK_grava(&b);
  NVBLOCK_grava(&b);  // both slots there, as after a day of saves
  in_place("OLD002.NVL", peer, 2);
  yvbench::Turns t;
  uint8_t k = 0;
  for (auto _ : st) {
    ++k;
    ours[k % n] = peer[k % n] = k;
    t.alternate([&] { benchmark::DoNotOptimize(NVBLOCK_grava(&b)); },
                [&] { benchmark::DoNotOptimize(in_place("OLD002.NVL", peer, 2)); });
  }
  t.count(st);
}
BENCHMARK(BM_SaveVsInPlace)->Arg(971)->Arg(3967);

}  // namespace

int main(int argc, char** argv) {
  // The block files go into a fresh folder beside the working directory's
  // setting, which both sides follow.
  yvbench::Folder pasta;
  if (std::filesystem::exists("NVBLOCK0.CFG")) std::filesystem::copy_file("NVBLOCK0.CFG", pasta / "NVBLOCK0.CFG");
  if (YDIC* d = YDIC_constroi()) {
    YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
    YDIC_le_de_arquivo(d, "NVBLOCK0.CFG");
    if (const auto v = yv::number_as<int>(YDIC_recupera(d, "opcoes"))) g_opcoes = *v;
    YDIC_destroi(d);
  }
  std::filesystem::current_path(pasta.path());
  std::printf("opcoes=%d\n", g_opcoes);
  return yvbench::run(argc, argv,
                      {{"block save 971 B vs in place, in turns", "BM_SaveVsInPlace/971", "", 1.1},
                       {"block save 3967 B vs in place, in turns", "BM_SaveVsInPlace/3967", "", 1.1}});
}
