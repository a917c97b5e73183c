// Option tokens: key matching, value conversion and the option-file reader.
#include "argopt.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "argopt_linhas.hpp"
#include "yv_number.hpp"

namespace {

const char* match(const char* token, const char* key, unsigned flags) {
  if (token == nullptr || key == nullptr) return nullptr;
  for (; *key != '\0'; ++key, ++token) {
    char c = *token;
    if (c == '\0') return nullptr;
    if ((flags & ARGOPT_MAIUSCULAS) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != *key) return nullptr;
  }
  if ((flags & ARGOPT_EXATO) && *token != '\0') return nullptr;
  return token;
}

// A value read exactly into its type, or refused with out untouched: atoi
// and atol wrap a value past the type into another one and read "abc" as 0.
template <class T>
int took_number(T* out, const char* value) {
  if (value == nullptr || out == nullptr) return 0;
  const auto v = yv::number_as<T>(value);
  if (!v) return 0;
  *out = *v;
  return 1;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

extern "C" {

char* ARGOPT_compara(const char* token, const char* key, unsigned int flags) {
  return const_cast<char*>(match(token, key, flags));
}

int ARGOPT_pegou_string(char* dst, int size, const char* token, const char* key,
                        unsigned int flags) {
  const char* v = match(token, key, flags);
  if (v == nullptr || dst == nullptr || size <= 0) return 0;
  std::size_t len = std::strlen(v);
  if (len >= static_cast<std::size_t>(size)) return 0;
  std::memcpy(dst, v, len + 1);
  return 1;
}

int ARGOPT_pegou_int(int* out, const char* token, const char* key, unsigned int flags) {
  return took_number(out, match(token, key, flags));
}

int ARGOPT_pegou_long(long* out, const char* token, const char* key, unsigned int flags) {
  return took_number(out, match(token, key, flags));
}

int ARGOPT_pegou_binario(void* dst, int n, const char* token, const char* key,
                         unsigned int flags) {
  const char* v = match(token, key, flags);
  if (v == nullptr || dst == nullptr || n < 1 || n > 8) return 0;
  // Read exactly: a value past 2^64 - 1 would wrap into one that fits, and
  // text that is no number would be taken as 0.
  const auto value = yv::decimal_value(v, yv::unsigned_max(n));
  if (!value) return 0;
  auto* out = static_cast<unsigned char*>(dst);
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(*value >> (8 * i));
  return 1;
}

void ARGOPT_le_arquivo(int flags, const char* path, const char* comentario,
                       ARGOPT_trata_token callback, void* contexto, int valor) {
  if (path == nullptr || callback == nullptr || ::access(path, F_OK) != 0) return;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "re"));
  if (!f) return;
  argopt::le_tokens([&f]() { return std::getc(f.get()); }, flags, comentario, callback, contexto, valor);
}

}  // extern "C"
