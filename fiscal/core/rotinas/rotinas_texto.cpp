// Texts of the fiscal-printer core: a text handed to a reading's character
// sink, zero-filled copies, two digits and the cheque layout file lookup.
#include <cstdio>
#include <cstring>

#include "rotinas.hpp"

namespace rotinas {

int escreve_texto_pela_funcao(const char* texto, FuncaoCaracter funcao) {
  if (texto == nullptr || funcao == nullptr) return 0;
  for (const char* p = texto; *p != '\0'; ++p)
    if (funcao(static_cast<unsigned char>(*p)) != 0) return -1;
  return 0;
}

void copia_com_zeros_a_esquerda(char* destino, const char* texto, int n) {
  if (destino == nullptr) return;
  if (n < 0) n = 0;
  std::size_t tam = texto != nullptr ? std::strlen(texto) : 0;
  std::size_t campo = static_cast<std::size_t>(n);
  std::size_t usados = tam < campo ? tam : campo;
  std::memset(destino, '0', campo - usados);
  if (usados > 0) std::memcpy(destino + campo - usados, texto + tam - usados, usados);
  destino[campo] = '\0';
}

int le_dois_digitos(const char* digitos) {
  if (digitos == nullptr) return 0;
  return (digitos[0] & 15) * 10 + (digitos[1] & 15);
}

int le_definchq(const char* arquivo, char* linha, int tamanho, const char* banco) {
  constexpr int kDigitosBanco = 4;
  if (linha == nullptr || tamanho < 1) return 0;
  char numero[kDigitosBanco + 1];
  copia_com_zeros_a_esquerda(numero, banco, kDigitosBanco);
  std::FILE* f = arquivo != nullptr ? std::fopen(arquivo, "r") : nullptr;
  if (f != nullptr) {
    for (;;) {
      // One line cut to tamanho - 1 characters; the rest of a longer line is skipped.
      int n = 0;
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (n < tamanho - 1) linha[n++] = static_cast<char>(c);
      if (n > 0 && linha[n - 1] == '\r') --n;
      linha[n] = '\0';
      if (n >= kDigitosBanco && std::memcmp(linha, numero, kDigitosBanco) == 0) {
        std::fclose(f);
        return 1;
      }
      if (c == EOF) break;
    }
    std::fclose(f);
  }
  std::snprintf(linha, static_cast<std::size_t>(tamanho), "%s", numero);
  return 0;
}

}  // namespace rotinas
