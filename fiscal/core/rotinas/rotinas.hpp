// The small routines of the fiscal-printer core that every driver builds in:
// the log line under a bit of FPLOG_modo, packed-BCD digits and clock steps,
// text handed to a character function, zero-filled copies and the cheque
// layout lookup. They keep no state; each driver links them into itself.
#ifndef YV_ROTINAS_HPP
#define YV_ROTINAS_HPP

#include <cstdint>
#include <optional>
#include <string>

#include "fplog.h"
#include "rotinas_bcd.hpp"

namespace rotinas {

// ---- The fiscal-printer log ----

inline bool log_ligado(uint8_t bit) { return (FPLOG_modo & bit) != 0; }

// One printf-style line when the bit is set (cut at the channel's 499 characters).
void loga(uint8_t bit, const char* formato, ...) __attribute__((format(printf, 2, 3)));

// A hex and character dump of n bytes under the title when the bit is set.
inline void despeja(uint8_t bit, const char* titulo, const void* dados, int n) {
  if (log_ligado(bit)) FPLOG_dump(titulo, dados, n);
}

// The command-log text a driver built for a command, followed by ">", when
// FPLOG_modo has both bits 1 and 2 (the wire log).
void loga_comando(int comando, const char* texto);

// ---- Texts ----

// A reading's character sink: nonzero asks the reading to stop.
using FuncaoCaracter = int (*)(int caracter);

// Hands each character of the text to the function: -1 as soon as it answers
// nonzero, 0 at the end, or at once for a null text or function.
int escreve_texto_pela_funcao(const char* texto, FuncaoCaracter funcao);

// The text right-aligned in n characters with '0' in front, and a NUL
// (destino holds n + 1 bytes); a null text gives zeros. False, with
// destino empty, when the text is longer than n once its own leading zeros
// are dropped: its last n characters would be another number or code.
bool copia_com_zeros_a_esquerda(char* destino, const char* texto, int n);
// The same field as a string; nothing where the copy refuses the text.
std::optional<std::string> com_zeros_a_esquerda(const char* texto, int n);

// The value 0-99 of two decimal digits; nothing when either is not a digit
// (or is the end of the text): read by their low bits, "0:" would be 10 and
// "A1" 11.
std::optional<int> le_dois_digitos(const char* digitos);

// The bank's line of a cheque layout file: each line cut to tamanho - 1
// characters (its line end dropped) whose first 4 characters equal the bank
// number zero-filled to 4 digits. 1 with that line in `linha`; 0 with the
// 4-digit bank number there instead (also when the file cannot be opened);
// -1 with an empty line for a bank of more than 4 characters past its
// leading zeros, which no 4-digit key names.
int le_definchq(const char* arquivo, char* linha, int tamanho, const char* banco);

}  // namespace rotinas

#endif
