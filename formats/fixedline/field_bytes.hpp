// Fields of application records, shared by the record converters: fields
// lie unaligned inside packed records, so they are read and written byte by
// byte, and moving a number between widths must never drop a non-zero byte
// silently. The readers below store a text into a field only when the field
// then holds that very value: the value libraries keep the low bytes, the
// last digits or the rightmost characters of what does not fit, and a
// record filled that way carries another number or names another code.
#ifndef YV_FIELD_BYTES_HPP
#define YV_FIELD_BYTES_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apptypes0.h"

namespace yv::field {

// The unsigned value of the first n (at most 8) bytes.
inline uint64_t get(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  uint64_t v = 0;
  for (std::size_t i = n < 8 ? n : 8; i-- > 0;) v = v << 8 | b[i];
  return v;
}

// Stores the low n (at most 8) bytes of v.
inline void put(void* p, std::size_t n, uint64_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < n && i < 8; ++i, v >>= 8) b[i] = static_cast<unsigned char>(v);
}

// Copies a little-endian unsigned number of sw bytes into dw bytes: widening
// fills with zeros, narrowing only when every dropped byte is zero. false
// (dst untouched) when the number does not fit.
inline bool transfer(void* dst, std::size_t dw, const void* src, std::size_t sw) {
  const auto* s = static_cast<const unsigned char*>(src);
  for (std::size_t i = dw; i < sw; ++i)
    if (s[i] != 0) return false;
  auto* d = static_cast<unsigned char*>(dst);
  std::size_t n = dw < sw ? dw : sw;
  std::memmove(d, s, n);
  if (dw > n) std::memset(d + n, 0, dw - n);
  return true;
}

// The number at the start of a text as the large-decimal readers take it
// (BINQ<n>_atob_fixo): blanks skipped, digits with one '.', surplus decimals
// cut and missing ones filled with zeros, up to the first other character
// (so "-5" and "abc" are 0). Its digits without leading zeros, "0" for none.
inline std::string decimal_digits(const char* s, int decimals) {
  if (decimals < 0) decimals = 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  std::string d;
  int taken = 0;
  bool point = false;
  for (;; ++s) {
    if (*s >= '0' && *s <= '9') {
      if (point && taken == decimals) break;
      if (!d.empty() || *s != '0') d += *s;
      if (point) ++taken;
    } else if (*s == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (d.empty()) return "0";
  return d.append(static_cast<std::size_t>(decimals - taken), '0');
}

// A decimal text (as decimal_digits reads it) into an unsigned field of
// `bytes` bytes (1 to 21) laid out as the binary-size dispatcher lays them
// out: BIN1 .. BIN8, then BINQ9 .. BINQ21. false, the field untouched, when
// the field cannot hold the value: the value is read and written back, and
// a reader that kept its low bytes or last digits gives other digits.
inline bool read_decimal(void* field, int bytes, const char* text, int decimals) {
  if (bytes < 1 || bytes > 21 || text == nullptr) return false;
  const std::string digits = decimal_digits(text, decimals);
  // BINQ21 writes at most 51 digits; anything longer cannot be its value.
  if (digits.size() > 60) return false;
  unsigned char v[21] = {};
  char back[128];
  if (!YBINARIO_converteu_para_binario(v, bytes, digits.c_str()) || !YBINARIO_converteu_de_binario(back, v, bytes) ||
      digits != back)
    return false;
  std::memcpy(field, v, static_cast<std::size_t>(bytes));
  return true;
}

// Packs a text as an n-character code with options 6 (zero fill on the
// left, rightmost characters kept) only when the code holds that text: every
// character of the code's alphabet, and of a longer text only leading zeros
// left out, which the fill puts back as they were. false, the code
// untouched, otherwise: the packing passes over a character it lacks and
// drops the front of a longer text, and the code then names another thing.
inline bool pack_code(unsigned char* code, const char* text, int n) {
  if (n <= 0 || text == nullptr) return false;
  std::vector<unsigned char> packed((static_cast<std::size_t>(n) * 6 + 7) / 8);
  if (CODALFA_opc_salvou(packed.data(), text, n, CODALF_ZEROS_A_ESQUERDA | CODALF_MANTEM_DIREITA) != 1) return false;
  std::string back(static_cast<std::size_t>(n) + 1, '\0');
  CODALFA_opc_extrai(back.data(), packed.data(), n, CODALF_ZEROS_A_ESQUERDA | CODALF_MANTEM_DIREITA, 0);
  back.resize(std::strlen(back.c_str()));
  // The text as the code keeps it: upper case, no trailing blanks, no
  // leading zeros (the unpacking drops them as the fill adds them).
  std::string own(text);
  for (char& c : own)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  own.erase(own.find_last_not_of(' ') + 1);
  own.erase(0, own.find_first_not_of('0') == std::string::npos ? own.size() : own.find_first_not_of('0'));
  if (own != back) return false;
  std::memcpy(code, packed.data(), packed.size());
  return true;
}

// Whether a digit string's text keeps all its digits in a string of up to
// n: the readers take the digits at the start and drop those after the n-th.
inline bool digit_string_fits(const char* text, std::size_t n) {
  std::size_t k = 0;
  while (text[k] >= '0' && text[k] <= '9') ++k;
  return k <= n;
}

// The code of a letter code's text: its one character, when the family has
// a code that reads back as that letter (lower case as upper case). The
// families read an unknown character as code 0, another letter, and keep
// only the first character of a longer text. An empty text is code 0, as
// the readers take it.
inline std::optional<int> letter_code(const char* text, int (*code)(int), int (*letter)(int)) {
  if (text[0] == '\0') return code(0);
  if (text[1] != '\0') return std::nullopt;
  int c = static_cast<unsigned char>(text[0]);
  const int k = code(c);
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (letter(k) != c) return std::nullopt;
  return k;
}

// Whether a value fits a bit field of `count` bits moved up by `shift`
// inside the first `bytes` bytes (at most 8): bits past either would be
// dropped when the field is stored.
inline bool fits_bits(uint64_t value, unsigned count, unsigned shift, std::size_t bytes) {
  if (count < 64 && (value >> count) != 0) return false;
  if (value == 0) return true;
  const unsigned room = static_cast<unsigned>(8 * (bytes < 8 ? bytes : 8));
  return shift < room && (value >> (room - shift)) == 0;
}

// A bit sequence's text into w bytes (bit i is bit i % 8 of byte i / 8):
// bit i set for each of the first n characters other than `clear`, the
// others clear. false, the field untouched, when a character past the bits
// the field holds would set one: its bit would be lost.
inline bool read_bits(unsigned char* f, std::size_t w, uint64_t n, char clear, const char* text) {
  const uint64_t bits = n < 8 * static_cast<uint64_t>(w) ? n : 8 * static_cast<uint64_t>(w);
  for (uint64_t i = 0; text[i] != '\0'; ++i)
    if (i >= bits && text[i] != clear) return false;
  std::memset(f, 0, w);
  for (uint64_t i = 0; i < bits && text[i] != '\0'; ++i)
    if (text[i] != clear) f[i / 8] = static_cast<unsigned char>(f[i / 8] | (1u << (i % 8)));
  return true;
}

}  // namespace yv::field

#endif
