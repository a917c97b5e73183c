// Texts of the fiscal-printer core: a text handed to a reading's character
// sink, zero-filled copies, two digits and the cheque layout file lookup.
#include <cstdio>
#include <cstring>

#include "rotinas.hpp"

namespace rotinas {

// Stops at the first character for which the sink returns nonzero and answers -1; characters
// already handed over stay delivered. A null text or sink counts as nothing to write and gives 0.
int escreve_texto_pela_funcao(const char* texto, FuncaoCaracter funcao) {
  if (texto == nullptr || funcao == nullptr) return 0;
  // The cast makes bytes from 128 up reach the sink as positive values even where plain char is
  // signed.
  for (const char* p = texto; *p != '\0'; ++p)
    if (funcao(static_cast<unsigned char>(*p)) != 0) return -1;
  return 0;
}

// destino needs n + 1 bytes. Zeros already leading the text are dropped before it is measured, so
// "000341" fits a field of 4 and becomes "0341".
bool copia_com_zeros_a_esquerda(char* destino, const char* texto, int n) {
  if (destino == nullptr) return false;
  if (n < 0) n = 0;
  if (texto == nullptr) texto = "";
  while (*texto == '0') ++texto;
  const std::size_t tam = std::strlen(texto), campo = static_cast<std::size_t>(n);
  // Only significant characters count here: "12345" for a field of 4 leaves the empty text and
  // false, never a cut number.
  if (tam > campo) {
    destino[0] = '\0';
    return false;
  }
  std::memset(destino, '0', campo - tam);
  std::memcpy(destino + campo - tam, texto, tam);
  destino[campo] = '\0';
  return true;
}

std::optional<std::string> com_zeros_a_esquerda(const char* texto, int n) {
  // One character more than the field, because the copy writes its NUL there; pop_back drops it on
  // success.
  std::string campo(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
  if (!copia_com_zeros_a_esquerda(campo.data(), texto, n)) return std::nullopt;
  campo.pop_back();
  return campo;
}

std::optional<int> le_dois_digitos(const char* digitos) {
  auto digito = [](char c) { return c >= '0' && c <= '9'; };
  // The checks run in order, so the second character is read only after the first proved to be a
  // digit, and an empty text is not read past its NUL.
  if (digitos == nullptr || !digito(digitos[0]) || !digito(digitos[1])) return std::nullopt;
  return (digitos[0] - '0') * 10 + (digitos[1] - '0');
}

// Returns 1 with the bank's line in linha, 0 with just the four-digit number when the file gives
// no match or does not open, and -1 with the empty text when the bank does not fit four digits.
int le_definchq(const char* arquivo, char* linha, int tamanho, const char* banco) {
  constexpr int kDigitosBanco = 4;
  if (linha == nullptr || tamanho < 1) return 0;
  char numero[kDigitosBanco + 1];
  if (!copia_com_zeros_a_esquerda(numero, banco, kDigitosBanco)) {
    linha[0] = '\0';
    return -1;
  }
  std::FILE* f = arquivo != nullptr ? std::fopen(arquivo, "r") : nullptr;
  if (f != nullptr) {
    for (;;) {
      // One line cut to tamanho - 1 characters; the rest of a longer line is skipped.
      int n = 0;
      // An int, so that EOF stays distinct from a byte of value 255.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (n < tamanho - 1) linha[n++] = static_cast<char>(c);
      if (n > 0 && linha[n - 1] == '\r') --n;
      linha[n] = '\0';
      // Bank "1" is compared as "0001". With tamanho below 5 fewer than four characters are kept,
      // so no line can match.
      if (n >= kDigitosBanco && std::memcmp(linha, numero, kDigitosBanco) == 0) {
        std::fclose(f);
        return 1;
      }
      // Tested only after the comparison, so a last line without a newline is still considered.
      if (c == EOF) break;
    }
    std::fclose(f);
  }
  // Overwrites whatever the last line read left in linha.
  std::snprintf(linha, static_cast<std::size_t>(tamanho), "%s", numero);
  return 0;
}

}  // namespace rotinas
