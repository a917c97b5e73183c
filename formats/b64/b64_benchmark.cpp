// Base64 of 1 MB, whole-buffer forms against OpenSSL's block functions.
#include <openssl/evp.h>

#include <string>

#include "b64.h"
#include "yvbench.hpp"

namespace {

// Times 1 MB (1048576 bytes) of Base64 in both directions. The raw input and its encoded form are
// each built once, on first use, and shared by the benchmarks. Each direction is timed against
// OpenSSL twice: as two separate benchmarks, and in one loop that switches between the two codecs.
// The main function hands these pairings to the runner with their limits.
constexpr long kBytes = 1 << 20;

const std::string& bytes() {
  static const std::string b = [] {
    std::string s(kBytes, '\0');
    unsigned x = 1;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // The fixed start value gives the same data on each run.
    for (char& c : s) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    return s;
  }();
  return b;
}

const std::string& text() {
  static const std::string t = [] {
    // 4 * 1048578 / 3 is 1398104 characters, and the added one is for the NUL, so the room is
    // exact. For a size where the division is uneven, the result is larger than needed, not
    // smaller: 3 bytes would get 7 where 5 suffice.
    std::string s(4 * (kBytes + 2) / 3 + 1, '\0');
    YBASE64_codifica(s.data(), static_cast<long>(s.size()), bytes().data(), kBytes, 0);
    // Cuts the terminator off, so that size() is the plain character count, a multiple of 4 as
    // EVP_DecodeBlock requires.
    s.resize(s.find('\0'));
    return s;
  }();
  return t;
}

void BM_Encode(benchmark::State& st) {
  // Asking for the text here builds both shared strings before the timed loop starts.
  std::string out(text().size() + 1, '\0');
  for (auto _ : st) {
    int rc = YBASE64_codifica(out.data(), static_cast<long>(out.size()), bytes().data(), kBytes, 0);
    benchmark::DoNotOptimize(rc);
  }
  st.SetBytesProcessed(st.iterations() * kBytes);
}
BENCHMARK(BM_Encode);

void BM_EncodeOpenSSL(benchmark::State& st) {
  std::string out(text().size() + 1, '\0');
  for (auto _ : st) {
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes().data()), kBytes);
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(st.iterations() * kBytes);
}
BENCHMARK(BM_EncodeOpenSSL);

void BM_Decode(benchmark::State& st) {
  std::string out(kBytes, '\0');
  for (auto _ : st) {
    long n = 0;
    int rc = YBASE64_decodifica(out.data(), kBytes, &n, text().c_str());
    benchmark::DoNotOptimize(rc);
  }
  // Counts decoded bytes, as the encoders count their input, so the rates of both directions can
  // be compared.
  st.SetBytesProcessed(st.iterations() * kBytes);
}
BENCHMARK(BM_Decode);

void BM_DecodeOpenSSL(benchmark::State& st) {
  // EVP_DecodeBlock writes three bytes for a padded group too: 349526 groups give 1048578 bytes,
  // two more than kBytes.
  std::string out(kBytes + 3, '\0');
  for (auto _ : st) {
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text().data()), static_cast<int>(text().size()));
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(st.iterations() * kBytes);
}
BENCHMARK(BM_DecodeOpenSSL);

// Both sides in turns in one loop, as a program timing them side by side
// would see them.
void BM_EncodeTurns(benchmark::State& st) {
  std::string a(text().size() + 1, '\0'), b(a);
  yvbench::Turns t;
  for (auto _ : st) {
    t.alternate([&] { benchmark::DoNotOptimize(YBASE64_codifica(a.data(), static_cast<long>(a.size()), bytes().data(), kBytes, 0)); },
                [&] {
                  benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b.data()),
                                                           reinterpret_cast<const unsigned char*>(bytes().data()), kBytes));
                });
  }
  t.count(st);
}
BENCHMARK(BM_EncodeTurns);

void BM_DecodeTurns(benchmark::State& st) {
  std::string a(kBytes, '\0'), b(kBytes + 3, '\0');
  yvbench::Turns t;
  for (auto _ : st) {
    t.alternate(
        [&] {
          long n = 0;
          benchmark::DoNotOptimize(YBASE64_decodifica(a.data(), kBytes, &n, text().c_str()));
        },
        [&] {
          benchmark::DoNotOptimize(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(b.data()),
                                                   reinterpret_cast<const unsigned char*>(text().data()),
                                                   static_cast<int>(text().size())));
        });
  }
  t.count(st);
}
BENCHMARK(BM_DecodeTurns);

}  // namespace

// The strings repeat the names of the registered functions, so renaming a benchmark means changing
// them here too.
int main(int argc, char** argv) {
  // At least half of OpenSSL's speed: at most twice its time.
  return yvbench::run(argc, argv,
                      {{"base64 encode 1 MB vs EVP_EncodeBlock", "BM_Encode", "BM_EncodeOpenSSL", 2.0},
                       {"base64 decode 1 MB vs EVP_DecodeBlock", "BM_Decode", "BM_DecodeOpenSSL", 2.0},
                       {"base64 encode 1 MB vs EVP_EncodeBlock, in turns", "BM_EncodeTurns", "", 2.0},
                       {"base64 decode 1 MB vs EVP_DecodeBlock, in turns", "BM_DecodeTurns", "", 2.0}});
}
