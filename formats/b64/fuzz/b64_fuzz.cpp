// libFuzzer target: any text decoded (whole, measured, too small a
// destination, one character at a time), the bytes encoded again at a width
// and decoded back; and any bytes encoded into a destination of the exact
// size the Part gives, one byte less, and back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "b64.h"
#include "yvfuzz.hpp"

namespace {

constexpr int kOk = 0, kNaoCabeDecod = 25820, kCortado = 25802, kAposPad = 25804, kNaoCabeCod = 25830;

// Exactly sized heap copies, so that a write past the end is a report.
std::unique_ptr<unsigned char[]> exact(std::size_t n) { return std::unique_ptr<unsigned char[]>(new unsigned char[n ? n : 1]); }

int store(long pos, int byte, void* dst, long size) {
  if (pos >= size) return kNaoCabeDecod;
  static_cast<unsigned char*>(dst)[pos] = static_cast<unsigned char>(byte);
  return 0;
}

// Streaming decoder, character by character, as the whole-buffer form does.
int stream_decode(const char* text, std::vector<unsigned char>& out) {
  YB64DECOD* dec = nullptr;
  if (YB64DECOD_cria(&dec) != 0) return -1;
  out.assign(std::strlen(text) + 1, 0);
  int r = 0;
  for (const char* c = text;; ++c) {
    r = YB64DECOD_trata_um_caracter(dec, static_cast<unsigned char>(*c));
    if (r == 25822) r = YB64DECOD_salva_bloco(dec, store, out.data(), static_cast<long>(out.size()));
    if (r == 25821) continue;
    if (r != 0 || *c == '\0') break;
  }
  out.resize(static_cast<std::size_t>(YB64DECOD_tot_decodificados(dec)));
  YB64DECOD_destroi(dec);
  return r;
}

std::size_t encoded_size(std::size_t n, int width) {
  std::size_t groups = (n + 2) / 3, chars = 4 * groups;
  if (width > 0 && groups > 0) {
    std::size_t per_line = static_cast<std::size_t>((width + 3) / 4);
    chars += (groups + per_line - 1) / per_line;
  }
  return chars + 1;
}

std::string encode(const unsigned char* b, std::size_t n, int width) {
  const std::size_t need = encoded_size(n, width);
  auto buf = exact(need);
  YVFUZZ_CHECK(YBASE64_codifica(reinterpret_cast<char*>(buf.get()), static_cast<long>(need), b, static_cast<long>(n),
                                width) == kOk);
  YVFUZZ_CHECK(buf[need - 1] == '\0' && std::strlen(reinterpret_cast<char*>(buf.get())) == need - 1);
  if (need > 1) {
    auto small = exact(need - 1);
    YVFUZZ_CHECK(YBASE64_codifica(reinterpret_cast<char*>(small.get()), static_cast<long>(need - 1), b,
                                  static_cast<long>(n), width) == kNaoCabeCod);
  }
  return reinterpret_cast<char*>(buf.get());
}

std::vector<unsigned char> decode_exact(const std::string& text) {
  long len = -1;
  YVFUZZ_CHECK(YBASE64_decodifica(nullptr, 0, &len, text.c_str()) == kOk && len >= 0);
  auto buf = exact(static_cast<std::size_t>(len));
  long got = -1;
  YVFUZZ_CHECK(YBASE64_decodifica(buf.get(), len, &got, text.c_str()) == kOk && got == len);
  return std::vector<unsigned char>(buf.get(), buf.get() + len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
  if (n < 1 || n > 8192) return 0;
  const int width = d[0] % 100;
  ++d, --n;

  // Any text.
  std::string text(reinterpret_cast<const char*>(d), n);
  text = text.substr(0, std::strlen(text.c_str()));
  long len = -1;
  int r = YBASE64_decodifica(nullptr, 0, &len, text.c_str());
  std::vector<unsigned char> streamed;
  int rs = stream_decode(text.c_str(), streamed);
  YVFUZZ_CHECK(r == rs);
  if (r == kOk) {
    std::vector<unsigned char> bytes = decode_exact(text);
    YVFUZZ_CHECK(bytes == streamed);
    if (!bytes.empty()) {
      auto small = exact(bytes.size() - 1);
      YVFUZZ_CHECK(YBASE64_decodifica(small.get(), static_cast<long>(bytes.size() - 1), nullptr, text.c_str()) ==
                   kNaoCabeDecod);
    }
    YVFUZZ_CHECK(decode_exact(encode(bytes.data(), bytes.size(), width)) == bytes);
  } else {
    YVFUZZ_CHECK(r == kCortado || r == kAposPad);
  }

  // Any bytes.
  std::string again = encode(d, n, width);
  YVFUZZ_CHECK(decode_exact(again) == std::vector<unsigned char>(d, d + n));
  return 0;
}
