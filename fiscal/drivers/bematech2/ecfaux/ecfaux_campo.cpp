// The frames' fixed-width field insertion, in a file of its own for the libraries that compile only it.
#include "ecfaux_campo.hpp"

#include <cstring>

namespace ecfaux {

void ecfaux_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo) {
  if (cursor == nullptr || *cursor == nullptr) return;
  char* p = *cursor;
  const char pad = (flags & kZeros) != 0 ? '0' : ' ';
  if (largura < 0) largura = 0;
  int pos = 0;
  if (texto == nullptr) {
    if ((flags & kCompleto) != 0)
      for (; pos < largura; ++pos) *p++ = pad;
  } else {
    int tam = static_cast<int>(std::strlen(texto));
    if ((flags & kDireita) != 0) {
      if (tam < largura)
        for (; pos < largura - tam; ++pos) *p++ = pad;
      else
        texto += tam - largura;
    }
    for (; pos < largura && *texto != '\0'; ++pos) *p++ = *texto++;
    if ((flags & kCompleto) == 0 && passo >= 1) {
      // The field ends at the next step boundary, never past its width.
      for (; pos < largura && pos % passo != 0; ++pos) *p++ = pad;
    } else {
      for (; pos < largura; ++pos) *p++ = pad;
    }
  }
  *p = '\0';
  *cursor = p;
}

}  // namespace ecfaux
