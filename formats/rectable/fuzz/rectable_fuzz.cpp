// libFuzzer target: table files with any contents and a hand-written
// "RECTABLE.CFG", then reads, writes, copies, exchanges, closes and deletes in
// both modes, checked against a plain model of the files (record i at byte
// i * size, zero records filled in). At the end the files on disk are the
// model's, and nothing was written outside the table folder.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "rectable.h"
#include "yvfuzz.hpp"

namespace {

// Tables and their record sizes: direct-mode numbers, grouped numbers,
// enough grouped ones to evict slots, and 1234, which names no file (its
// name would be table 234's): every read and write of it fails, and the
// file under that name is never touched.
struct Tab {
  int number;
  int size;
};
constexpr Tab kTabs[] = {{0, 40},  {5, 7},   {199, 7},  {200, 40}, {207, 7},  {1234, 40}, {300, 13},
                         {301, 13}, {302, 13}, {303, 13}, {304, 13}, {305, 13}, {306, 13},  {307, 13}, {308, 13}};
constexpr int kNTabs = sizeof kTabs / sizeof kTabs[0];

std::string tag(int size, unsigned flags) {
  static const char d[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (!(flags & 0x08) || size <= 0) return "";
  std::string t;
  if (flags & 0x40) t += d[(size / 1296) % 36];
  t += d[(size / 36) % 36];
  t += d[size % 36];
  return t;
}

bool has_file(const Tab& t) { return t.number <= 999; }

// The name a table takes, or would take: the hostile files are written under
// table 1234's too, to show that it reaches none of them.
std::string file_of(const Tab& t, unsigned flags) {
  char n[64];
  std::snprintf(n, sizeof n, "t/TBA%03d%s.1VN", t.number % 1000, tag(t.size, flags).c_str());
  return n;
}

using Model = std::map<int, std::string>;  // table index -> file bytes; absent: no file

std::string record(const Model& m, int k, int idx) {
  auto it = m.find(k);
  const std::size_t s = static_cast<std::size_t>(kTabs[k].size);
  if (it == m.end() || it->second.size() / s <= static_cast<std::size_t>(idx)) return std::string(s, '\0');
  return it->second.substr(static_cast<std::size_t>(idx) * s, s);
}

void model_write(Model& m, int k, int idx, const std::string& rec) {
  if (!has_file(kTabs[k])) return;  // its writes fail
  std::string& f = m[k];
  const std::size_t s = static_cast<std::size_t>(kTabs[k].size), i = static_cast<std::size_t>(idx);
  const std::size_t count = f.size() / s;
  if (count < i) {
    f.resize(count * s);
    f.append((i - count) * s, '\0');
  }
  if (f.size() < (i + 1) * s) f.resize((i + 1) * s);
  f.replace(i * s, s, rec);
}

int notices = 0;
void notice(RECTABLE_contexto*, int, const char* text) {
  YVFUZZ_CHECK(text != nullptr && std::strlen(text) < 2048);
  ++notices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  ::mkdir("t", 0700);
  yvfuzz::write_file("RECTABLE.CFG", in.ConsumeRandomLengthString(200));
  // Hostile files under every name a table may take.
  std::map<std::string, std::string> initial;
  for (int k = in.ConsumeIntegralInRange(0, 6); k > 0; --k) {
    const Tab& t = kTabs[in.ConsumeIntegralInRange(0, kNTabs - 1)];
    const unsigned naming = in.ConsumeIntegralInRange(0, 2) * 0x08 + (in.ConsumeBool() ? 0x40 : 0);
    std::string name = file_of(t, naming), bytes = in.ConsumeRandomLengthString(600);
    yvfuzz::write_file(name, bytes);
    initial[name] = bytes;
  }
  auto ctx = std::make_unique<RECTABLE_contexto>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  char dir[] = "t/";
  ctx->flags = in.ConsumeIntegral<uint8_t>();
  ctx->diretorio = dir;
  std::memcpy(ctx->prefixo, "TBA", 4);
  std::memcpy(ctx->sufixo, ".1VN", 5);
  ctx->notifica = notice;
  RECTABLE_c_fecha(ctx.get(), 9999, 1);  // applies the settings file, touches no table

  Model m;
  for (int k = 0; k < kNTabs; ++k) {
    auto it = initial.find(file_of(kTabs[k], ctx->flags));
    if (it != initial.end() && has_file(kTabs[k])) m[k] = it->second;
  }
  const int ncache = in.ConsumeIntegralInRange(-1, 4);
  for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
    const int k = in.ConsumeIntegralInRange(0, kNTabs - 1);
    const Tab& t = kTabs[k];
    const int idx = in.ConsumeIntegralInRange(0, 40);
    auto buf = std::make_unique<char[]>(static_cast<std::size_t>(t.size));
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1: {
        if (!has_file(t)) {
          std::memset(buf.get(), 'x', static_cast<std::size_t>(t.size));
          YVFUZZ_CHECK(RECTABLE_Nc_le(ctx.get(), t.number, idx, buf.get(), t.size, ncache) == RECTABLE_ERRO);
          YVFUZZ_CHECK(std::string(buf.get(), static_cast<std::size_t>(t.size)) == std::string(static_cast<std::size_t>(t.size), '\0'));
          break;
        }
        if (m.find(k) == m.end()) m[k] = "";  // reading creates a missing table
        std::string want = record(m, k, idx);
        const bool inside = m[k].size() / static_cast<std::size_t>(t.size) > static_cast<std::size_t>(idx);
        int r = RECTABLE_Nc_le(ctx.get(), t.number, idx, buf.get(), t.size, ncache);
        YVFUZZ_CHECK(r == (inside ? 0 : 2));
        YVFUZZ_CHECK(std::string(buf.get(), static_cast<std::size_t>(t.size)) == want);
        break;
      }
      case 2:
      case 3: {
        std::string rec = in.ConsumeBytesAsString(static_cast<std::size_t>(t.size));
        rec.resize(static_cast<std::size_t>(t.size), '\0');
        std::memcpy(buf.get(), rec.data(), rec.size());
        YVFUZZ_CHECK(RECTABLE_Nc_grava(ctx.get(), t.number, idx, buf.get(), t.size, ncache) ==
                     (has_file(t) ? RECTABLE_OK : RECTABLE_ERRO));
        model_write(m, k, idx, rec);
        break;
      }
      case 4: {  // copy or exchange with a table of the same record size
        const int k2 = in.ConsumeIntegralInRange(0, kNTabs - 1);
        if (kTabs[k2].size != t.size || k2 == k) break;
        const int q = in.ConsumeIntegralInRange(0, 12);
        auto buf2 = std::make_unique<char[]>(static_cast<std::size_t>(t.size));
        // The reads create missing tables; one without a file reads as zeros.
        if (q > 0 && has_file(t) && m.find(k) == m.end()) m[k] = "";
        if (q > 0 && has_file(kTabs[k2]) && m.find(k2) == m.end()) m[k2] = "";
        if (in.ConsumeBool()) {
          RECTABLE_Nc_copia(ctx.get(), t.number, kTabs[k2].number, q, buf.get(), t.size, ncache);
          for (int i = 0; i < q; ++i) model_write(m, k2, i, record(m, k, i));
        } else {
          RECTABLE_Nc_swap(ctx.get(), t.number, kTabs[k2].number, q, buf.get(), buf2.get(), t.size, ncache);
          for (int i = 0; i < q; ++i) {
            std::string a = record(m, k, i), b = record(m, k2, i);
            model_write(m, k, i, b);
            model_write(m, k2, i, a);
          }
        }
        break;
      }
      case 5: RECTABLE_Nc_fecha(ctx.get(), t.number, t.size, ncache); break;
      case 6:
        RECTABLE_Nc_zera(ctx.get(), t.number, t.size, ncache);
        m.erase(k);
        break;
      default: {
        const int n = in.ConsumeIntegralInRange(1, 64);
        auto text = std::make_unique<char[]>(static_cast<std::size_t>(n));
        char* r = RECTABLE_Nc_estatis(ctx.get(), text.get(), n, in.ConsumeIntegralInRange(0, 4));
        YVFUZZ_CHECK(r == text.get() && std::strlen(r) < static_cast<std::size_t>(n));
        break;
      }
    }
  }
  RECTABLE_c_encerra(ctx.get());
  for (int k = 0; k < kNTabs; ++k) {
    const std::string name = file_of(kTabs[k], ctx->flags);
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (!has_file(kTabs[k])) {  // the file under its would-be name is as it was
      auto it = initial.find(name);
      YVFUZZ_CHECK(exists == (it != initial.end()));
      if (exists) YVFUZZ_CHECK(yvfuzz::read_file(name) == it->second);
      continue;
    }
    auto it = m.find(k);
    YVFUZZ_CHECK(exists == (it != m.end()));
    if (exists) YVFUZZ_CHECK(yvfuzz::read_file(name) == it->second);
  }
  for (const auto& p : yvfuzz::tree(scratch.path()))
    YVFUZZ_CHECK(p == "t" || p.rfind("t/TBA", 0) == 0 || p == "RECTABLE.CFG" || p == "RECTABLE_TBA_1VN_ESTATIS.TXT");
  return 0;
}
