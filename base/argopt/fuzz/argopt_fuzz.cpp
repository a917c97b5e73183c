// libFuzzer target: an option file written by hand (any bytes), read token by
// token under every file flag, and each token matched and converted as the
// fiscal libraries do with their keys.
#include <cstdint>
#include <cstring>
#include <string>

#include "argopt.h"
#include "yvfuzz.hpp"

namespace {

struct Seen {
  std::string file;
  int flags = 0;
  int tokens = 0;
};

bool separator(unsigned char c, int flags) {
  return (c >= 9 && c <= 13) || (c == ' ' && (flags & ARGOPT_COM_BRANCOS) == 0);
}

void converte(const char* token) {
  static const char* const keys[] = {"ECF_PARID=", "PORT_COM", "REM", "", "DATA="};
  for (const char* key : keys) {
    for (unsigned int mf = 0; mf < 4; ++mf) {
      const char* v = ARGOPT_compara(token, key, mf);
      if (v != nullptr) YVFUZZ_CHECK(v >= token && v <= token + std::strlen(token));
      // Destinations are exact: any write past them is a sanitizer report.
      for (int size : {1, 4, 40}) {
        std::string dst(static_cast<std::size_t>(size), '#');
        if (ARGOPT_pegou_string(dst.data(), size, token, key, mf) == 1) {
          YVFUZZ_CHECK(v != nullptr && std::strcmp(dst.c_str(), v) == 0);
        } else {
          YVFUZZ_CHECK(dst == std::string(static_cast<std::size_t>(size), '#'));
        }
      }
      int i = 0;
      long l = 0;
      // Taken only where the key matched, and then only a number of the type.
      if (ARGOPT_pegou_int(&i, token, key, mf) == 1) YVFUZZ_CHECK(v != nullptr);
      else YVFUZZ_CHECK(i == 0);
      if (ARGOPT_pegou_long(&l, token, key, mf) == 1) YVFUZZ_CHECK(v != nullptr);
      else YVFUZZ_CHECK(l == 0);
      for (int n = 0; n <= 9; ++n) {
        unsigned char out[10];
        std::memset(out, 0xA5, sizeof out);
        int r = ARGOPT_pegou_binario(out, n, token, key, mf);
        if (n < 1 || n > 8) YVFUZZ_CHECK(r == 0);
        for (int k = r == 1 ? n : 0; k < 10; ++k) YVFUZZ_CHECK(out[k] == 0xA5);
      }
    }
  }
}

void recebe(char* token, void* ctx, int valor) {
  auto* s = static_cast<Seen*>(ctx);
  YVFUZZ_CHECK(valor == 77);
  const std::size_t n = std::strlen(token);
  YVFUZZ_CHECK(n > 0 && n <= ARGOPT_TAM_LINHA);
  for (std::size_t k = 0; k < n; ++k) YVFUZZ_CHECK(!separator(static_cast<unsigned char>(token[k]), s->flags));
  YVFUZZ_CHECK(s->file.find(std::string(token, n)) != std::string::npos);
  // Conversions of the first tokens of one reading keep an input quick.
  if (++s->tokens <= 8 && s->flags == 0) converte(token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
  if (n > 4096) return 0;
  yvfuzz::Scratch scratch;
  Seen s;
  s.file.assign(reinterpret_cast<const char*>(d), n);
  yvfuzz::write_file("OPCOES.CFG", s.file);
  for (int flags = 0; flags < 4; ++flags) {
    s.flags = flags;
    s.tokens = 0;
    ARGOPT_le_arquivo(flags, "OPCOES.CFG", "REM", recebe, &s, 77);
    // A line holds at most one token per two bytes.
    YVFUZZ_CHECK(static_cast<std::size_t>(s.tokens) <= n / 2 + 1);
  }
  ARGOPT_le_arquivo(0, "OPCOES.CFG", nullptr, recebe, &s, 77);
  return 0;
}
