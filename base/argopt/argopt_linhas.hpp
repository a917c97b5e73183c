// The option-file rules of ARGOPT_le_arquivo over any source of bytes, so
// that a caller who must know whether the whole file was read (a printer's
// identity on a failing disk) reads it once and hands the same bytes over.
#ifndef YV_ARGOPT_LINHAS_HPP
#define YV_ARGOPT_LINHAS_HPP

#include <cstdio>
#include <cstring>
#include <string_view>

#include "argopt.h"

namespace argopt {

inline bool controle(unsigned char c) { return c >= 9 && c <= 13; }

// One piece of a line: up to the line feed (kept) or ARGOPT_TAM_LINHA bytes.
// Answers the byte count, or 0 at the end; a piece that the end cut short
// is a last line without its line feed and counts as the end.
template <typename Proximo>
std::size_t le_pedaco(Proximo& proximo, char (&buf)[ARGOPT_TAM_LINHA + 1]) {
  std::size_t n = 0;
  bool fim_de_linha = false;
  while (n < ARGOPT_TAM_LINHA) {
    const int c = proximo();
    if (c == EOF) break;
    buf[n++] = static_cast<char>(c);
    if (c == '\n') {
      fim_de_linha = true;
      break;
    }
  }
  buf[n] = '\0';
  if (!fim_de_linha && n < ARGOPT_TAM_LINHA) return 0;
  return n;
}

inline void entrega_tokens(char* linha, std::size_t n, int flags, const char* comentario,
                           ARGOPT_trata_token callback, void* contexto, int valor) {
  const auto termina = [flags](unsigned char c) { return controle(c) || (c == ' ' && !(flags & ARGOPT_COM_BRANCOS)); };
  std::size_t i = 0;
  bool primeiro = true;
  for (;;) {
    while (i < n && (linha[i] == ' ' || controle(static_cast<unsigned char>(linha[i])))) ++i;
    if (i >= n || linha[i] == '\0') return;
    char* token = linha + i;
    while (i < n && linha[i] != '\0' && !termina(static_cast<unsigned char>(linha[i]))) ++i;
    const bool mais = i < n && linha[i] != '\0';
    linha[i] = '\0';
    if (primeiro && comentario != nullptr && std::strcmp(token, comentario) == 0) return;
    primeiro = false;
    callback(token, contexto, valor);
    if ((flags & ARGOPT_SO_PRIMEIRO) || !mais) return;
    ++i;
  }
}

// Every token of the bytes `proximo` gives (an int, EOF at the end), as
// ARGOPT_le_arquivo hands over a file's.
template <typename Proximo>
void le_tokens(Proximo proximo, int flags, const char* comentario, ARGOPT_trata_token callback, void* contexto,
               int valor) {
  char linha[ARGOPT_TAM_LINHA + 1];
  for (std::size_t n; (n = le_pedaco(proximo, linha)) != 0;)
    entrega_tokens(linha, n, flags, comentario, callback, contexto, valor);
}

// The same over bytes already read.
inline void le_tokens_de(std::string_view texto, int flags, const char* comentario, ARGOPT_trata_token callback,
                         void* contexto, int valor) {
  std::size_t i = 0;
  le_tokens([&]() { return i < texto.size() ? static_cast<unsigned char>(texto[i++]) : EOF; }, flags, comentario,
            callback, contexto, valor);
}

}  // namespace argopt

#endif
