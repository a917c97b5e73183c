// Binary integers BIN1..BIN8: every width goes through one 64-bit core, so
// reading, writing and comparing behave the same whatever the record's width.
#include "bin.h"

#include <cstddef>
#include <cstring>

// Treats each BINn as a little-endian number that get widens to uint64_t and put cuts back to the
// destination's size. The exported number functions are thin shells around those two and the text
// helpers read_fixed, write_fixed and write_width; two macros generate the set for each width. The
// 6-bit text routines stand apart and share one alphabet, coded by pack_code and decoded by
// unpack. Ydescomp's static area is the only state kept between calls. These assertions pin the
// layout the byte loops rely on, without padding or alignment.
static_assert(sizeof(BIN1) == 1 && sizeof(BIN2) == 2 && sizeof(BIN3) == 3 && sizeof(BIN4) == 4);
static_assert(sizeof(BIN5) == 5 && sizeof(BIN6) == 6 && sizeof(BIN7) == 7 && sizeof(BIN8) == 8);
static_assert(alignof(BIN8) == 1 && offsetof(BIN8, b) == 0);

namespace {

// The writers' work area holds 30 characters: 28 decimals, the separator and
// one integer digit.
constexpr uint32_t kMaxDecimals = 28;
constexpr int kDescompMax = 60;

// Goes from the highest byte down, so b[0] ends lowest whatever the host's byte order: bytes 34 12
// in hex give 0x1234.
template <typename B>
uint64_t get(const B* x) {
  if (x == nullptr) return 0;
  uint64_t v = 0;
  for (std::size_t i = sizeof x->b; i-- > 0;) v = (v << 8) | x->b[i];
  return v;
}

template <typename B>
void put(B* x, uint64_t v) {
  if (x == nullptr) return;
  for (std::size_t i = 0; i < sizeof x->b; ++i, v >>= 8) x->b[i] = static_cast<unsigned char>(v);
}

template <typename B>
uint64_t low_bytes(uint64_t v) {
  // Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined.
  return sizeof(B) == 8 ? v : v & ((uint64_t{1} << (8 * sizeof(B))) - 1);
}

int compare(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gathers the digits as if the point were absent and counts those after it, then multiplies by 10
// for each missing one: "7.5" with 3 decimals goes 7, 75, then 7500. Values past 64 bits wrap.
uint64_t read_fixed(const char* text, int32_t decimals) {
  if (text == nullptr) return 0;
  uint64_t want = decimals > 0 ? static_cast<uint64_t>(decimals) : 0;
  const char* p = text;
  while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
  uint64_t v = 0;
  bool point = false;
  uint64_t taken = 0;
  for (;; ++p) {
    if (is_digit(*p)) {
      if (point && taken == want) break;
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      if (point) ++taken;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // 10^64 is a multiple of 2^64: past 64 fills the value is 0 anyway.
  for (uint64_t i = taken; i < want && i < taken + 64; ++i) v *= 10;
  return v;
}

char* write_fixed(char* text, uint64_t v, uint32_t decimals, char separator) {
  if (text == nullptr) return nullptr;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  char work[32];
  std::size_t n = 0;
  uint32_t digits = 0;
  // Digits come out lowest first and are reversed below: 1234 with 3 decimals fills work with 4,
  // 3, 2, the separator and 1. The loop runs until decimals + 1 digits exist even when v is
  // already 0, so zero still prints a digit.
  do {
    work[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
    ++digits;
    if (decimals != 0 && digits == decimals) work[n++] = separator;
  } while (v != 0 || digits < decimals + 1);
  for (std::size_t i = 0; i < n; ++i) text[i] = work[n - 1 - i];
  text[n] = '\0';
  return text;
}

void write_width(uint64_t v, char* text, uint32_t width) {
  if (text == nullptr) return;
  std::size_t pos = 0;
  if (width > 20) {
    std::memset(text, '0', width - 20);
    pos = width - 20;
    width = 20;
  }
  for (uint32_t i = width; i-- > 0; v /= 10) text[pos + i] = static_cast<char>('0' + v % 10);
  text[pos + width] = '\0';
}

// Code of one character in the 64-character alphabet from blank to "_".
unsigned pack_code(unsigned char c) {
  if (c >= 32 && c <= 95) return c - 32u;
  // Subtracting 64 folds lower case onto upper: "a" is 97 and gives 33, as "A" does with 65 - 32.
  if (c >= 96 && c <= 122) return c - 64u;
  return 0;
}

void unpack(char* text, const unsigned char* packed, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t bit = uint64_t{i} * 6;
    // Two bytes always cover one 6-bit code; the second is read only when
    // the code reaches into it, so nothing past (6n + 7) / 8 is touched.
    unsigned hi = packed[bit / 8];
    unsigned lo = (bit % 8 > 2) ? packed[bit / 8 + 1] : 0;
    // hi and lo form a 16-bit window, and the shift drops what lies below the code. Character 1
    // starts at bit 6, so it takes 2 bits from byte 0 and 4 from byte 1, and shifts by 10 - 6 = 4.
    unsigned code = (((hi << 8) | lo) >> (10 - bit % 8)) & 0x3F;
    text[i] = static_cast<char>(code + 32);
  }
  text[n] = '\0';
}

}  // namespace

extern "C" {

// Defines the whole set for one width; names are pasted, so a search for _ato3 does not lead here.
// The _ato functions mask the value before testing it because put stores just the low bytes: "256"
// into a BIN1 stores 0 and must answer 0.
#define YV_BIN_WIDTH(n)                                                                        \
  int BIN##n##_compara(const BIN##n* a, const BIN##n* b) { return compare(get(a), get(b)); }  \
  int _ato##n(BIN##n* dst, const char* text) {                                                 \
    uint64_t v = low_bytes<BIN##n>(read_fixed(text, 0));                                       \
    put(dst, v);                                                                               \
    return v != 0;                                                                             \
  }                                                                                            \
  void _ato##n##fixo(BIN##n* dst, const char* text, int32_t decimals) {                       \
    put(dst, read_fixed(text, decimals));                                                      \
  }                                                                                            \
  char* _##n##toa(char* text, const BIN##n* value) { return write_fixed(text, get(value), 0, '.'); } \
  char* _##n##toafixo(char* text, const BIN##n* value, uint32_t decimals) {                   \
    return write_fixed(text, get(value), decimals, '.');                                       \
  }                                                                                            \
  char* _##n##toafixV(char* text, const BIN##n* value, uint32_t decimals) {                   \
    return write_fixed(text, get(value), decimals, ',');                                       \
  }

#define YV_BIN_NARROW(n)                                                        \
  void _##n##to8(BIN8* dst, const BIN##n* value) { put(dst, get(value)); }    \
  void BIN8_8to##n(BIN##n* dst, const BIN8* value) { put(dst, get(value)); }

YV_BIN_WIDTH(1)
YV_BIN_WIDTH(2)
YV_BIN_WIDTH(3)
YV_BIN_WIDTH(4)
YV_BIN_WIDTH(5)
YV_BIN_WIDTH(6)
YV_BIN_WIDTH(7)
YV_BIN_WIDTH(8)
YV_BIN_NARROW(1)
YV_BIN_NARROW(2)
YV_BIN_NARROW(3)
YV_BIN_NARROW(4)
YV_BIN_NARROW(5)
YV_BIN_NARROW(6)
YV_BIN_NARROW(7)

#undef YV_BIN_WIDTH
#undef YV_BIN_NARROW

int _8compara(const BIN8* a, const BIN8* b) { return compare(get(a), get(b)); }

char* _8toafixo_carac(char* text, const BIN8* value, uint32_t decimals, char separador) {
  return write_fixed(text, get(value), decimals, separador);
}

void _8btoa(const BIN8* value, char* text, uint32_t width) { write_width(get(value), text, width); }

unsigned long _3ulong(const BIN3* value) { return get(value); }

void _8soma(BIN8* dst, const BIN8* a, const BIN8* b) { put(dst, get(a) + get(b)); }

void _8subtrai(BIN8* dst, const BIN8* a, const BIN8* b) { put(dst, get(a) - get(b)); }

void _8byte_mul_byte(BIN8* dst, const BIN8* src, int k) { put(dst, get(src) * (k & 0xFF)); }

void _8byte_som_byte(BIN8* dst, const BIN8* src, int k) { put(dst, get(src) + (k & 0xFF)); }

int _8byte_div_byte(BIN8* dst, const BIN8* src, int k) {
  unsigned divisor = static_cast<unsigned>(k) & 0xFF;
  // A zero divisor would trap; it is taken as the value type's usual
  // division by zero, giving 0.
  if (divisor == 0) {
    put(dst, 0);
    return 0;
  }
  // Copied before put, as dst may be src and the remainder still needs the old value: 1000 by 7
  // stores 142 and answers 6.
  uint64_t v = get(src);
  put(dst, v / divisor);
  return static_cast<int>(v % divisor);
}

uint32_t Yalfapack(unsigned char* dst, const char* text, uint32_t n) {
  uint64_t bytes = (uint64_t{n} * 6 + 7) / 8;
  if (dst == nullptr) return static_cast<uint32_t>(bytes);
  bool ended = text == nullptr;
  uint64_t written = 0;
  unsigned acc = 0;
  int bits = 0;
  // Runs until the bytes are full, not for n characters, so unless n is a multiple of 4 it also
  // reads text[n] when no NUL came earlier: n = 1 fills its byte with 6 bits of text[0] and 2 of
  // text[1].
  for (uint64_t i = 0; written < bytes; ++i) {
    unsigned code = 0;
    if (!ended) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\0') ended = true; else code = pack_code(c);
    }
    acc = (acc << 6) | code;
    bits += 6;
    while (bits >= 8 && written < bytes) {
      bits -= 8;
      dst[written++] = static_cast<unsigned char>(acc >> bits);
    }
    // Keeps just the bits not yet stored, at most 6, so acc stays small however long the text. For
    // "AB" (codes 33 and 34) the first byte is 0x86 and the bits 0010 wait.
    acc &= (1u << bits) - 1;
  }
  return static_cast<uint32_t>(bytes);
}

uint32_t Yalfaunpack(char* text, const unsigned char* packed, uint32_t n) {
  if (text == nullptr) return n;
  if (packed == nullptr) {
    std::memset(text, ' ', n);
    text[n] = '\0';
    return n;
  }
  unpack(text, packed, n);
  return n;
}

char* Ydescomp(const unsigned char* packed, int32_t n) {
  static char area[64];
  uint32_t count = n <= 0 ? 0 : (n > kDescompMax ? kDescompMax : static_cast<uint32_t>(n));
  // With a count of 0 unpack writes the NUL without reading packed, so a null pointer gives the
  // empty text.
  if (packed == nullptr) count = 0;
  unpack(area, packed, count);
  return area;
}

}  // extern "C"
