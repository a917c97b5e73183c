// Option tokens: key matching, value conversion and the option-file reader.
#include "argopt.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bin.h"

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

bool is_control(unsigned char c) { return c >= 9 && c <= 13; }

bool ends_token(unsigned char c, int flags) {
  return is_control(c) || (c == ' ' && !(flags & ARGOPT_COM_BRANCOS));
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// One piece of a line: up to the line feed (kept) or ARGOPT_TAM_LINHA bytes.
// Answers the byte count, or 0 at the end of the file; a piece that the end
// of the file cut short is a last line without its line feed and counts as
// the end.
std::size_t read_piece(FILE* f, char (&buf)[ARGOPT_TAM_LINHA + 1]) {
  std::size_t n = 0;
  bool line_feed = false;
  while (n < ARGOPT_TAM_LINHA) {
    int c = std::getc(f);
    if (c == EOF) break;
    buf[n++] = static_cast<char>(c);
    if (c == '\n') {
      line_feed = true;
      break;
    }
  }
  buf[n] = '\0';
  if (!line_feed && n < ARGOPT_TAM_LINHA) return 0;
  return n;
}

void hand_over_tokens(char* line, std::size_t n, int flags, const char* comment,
                      ARGOPT_trata_token callback, void* context, int value) {
  std::size_t i = 0;
  bool first = true;
  for (;;) {
    while (i < n && (line[i] == ' ' || is_control(static_cast<unsigned char>(line[i])))) ++i;
    if (i >= n || line[i] == '\0') return;
    char* token = line + i;
    while (i < n && line[i] != '\0' && !ends_token(static_cast<unsigned char>(line[i]), flags)) ++i;
    bool more = i < n && line[i] != '\0';
    line[i] = '\0';
    if (first && comment != nullptr && match(token, comment, ARGOPT_EXATO) != nullptr) return;
    first = false;
    callback(token, context, value);
    if ((flags & ARGOPT_SO_PRIMEIRO) || !more) return;
    ++i;
  }
}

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
  const char* v = match(token, key, flags);
  if (v == nullptr || out == nullptr) return 0;
  *out = std::atoi(v);
  return 1;
}

int ARGOPT_pegou_long(long* out, const char* token, const char* key, unsigned int flags) {
  const char* v = match(token, key, flags);
  if (v == nullptr || out == nullptr) return 0;
  *out = std::atol(v);
  return 1;
}

int ARGOPT_pegou_binario(void* dst, int n, const char* token, const char* key,
                         unsigned int flags) {
  const char* v = match(token, key, flags);
  if (v == nullptr || dst == nullptr || n < 1 || n > 8) return 0;
  BIN8 value;
  _ato8(&value, v);
  for (int i = n; i < 8; ++i) {
    if (value.b[i] != 0) return 0;
  }
  std::memcpy(dst, value.b, static_cast<std::size_t>(n));
  return 1;
}

void ARGOPT_le_arquivo(int flags, const char* path, const char* comentario,
                       ARGOPT_trata_token callback, void* contexto, int valor) {
  if (path == nullptr || callback == nullptr || ::access(path, F_OK) != 0) return;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "re"));
  if (!f) return;
  char line[ARGOPT_TAM_LINHA + 1];
  for (std::size_t n; (n = read_piece(f.get(), line)) != 0;) {
    hand_over_tokens(line, n, flags, comentario, callback, contexto, valor);
  }
}

}  // extern "C"
