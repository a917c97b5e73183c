// Large decimals BINQ9 .. BINQ21 in words of base 10^19, and the dispatcher
// that serves every unsigned binary size from 1 to 21 bytes.
#include "binq.h"

#include <cstddef>
#include <cstring>

#include "bin.h"
#include "binq_internal.hpp"
#include "le_bytes.hpp"

namespace {

using yv::binq::kTextMax;

// 10^19 is the largest power of ten that fits in 64 bits, so any 19-digit group fits in one
// uint64_t.
constexpr std::size_t kWordDigits = 19;

// Leading digits that the high word of each size always holds (the column
// of leading digits): the same figure for BIN1 .. BIN8 of that many bytes.
constexpr int kLead[9] = {0, 2, 4, 7, 9, 12, 14, 16, 19};

// Unpacked form of a number. The two-word sizes leave mid at 0, which lets compare and plain treat
// both layouts alike.
struct Words {
  uint64_t lo = 0, mid = 0, hi = 0;
};

bool three_words(int n) { return n >= 17; }
// Bytes left for the leading word: 1 to 8 for sizes 9 to 16, then 1 to 5 for sizes 17 to 21. The
// result indexes kLead, so n must lie between 9 and 21.
int high_bytes(int n) { return three_words(n) ? n - 16 : n - 8; }
int lead_digits(int n) { return kLead[high_bytes(n)]; }

// The number of digits the fixed-point reader copies at most.
std::size_t fixed_limit(int n) {
  // Each limit is the capacity plus 19, for example 40 + 19 = 59 for 17 bytes. Longer input
  // therefore still reaches atob, which drops the surplus from the front.
  static constexpr std::size_t kLimit[5] = {59, 61, 64, 66, 69};
  return three_words(n) ? kLimit[n - 17] : 49;
}

Words load(const unsigned char* p, int n) {
  Words w;
  w.lo = yv::le::get(p, 8);
  if (three_words(n)) {
    w.mid = yv::le::get(p + 8, 8);
    w.hi = yv::le::get(p + 16, static_cast<std::size_t>(n - 16));
  } else {
    w.hi = yv::le::get(p + 8, static_cast<std::size_t>(n - 8));
  }
  return w;
}

// The high word is stored in fewer than 8 bytes for most sizes. It fits because atob never reads
// more than lead_digits(n) digits into it: two digits are at most 99, which fits one byte.
void save(unsigned char* p, int n, const Words& w) {
  yv::le::put(p, 8, w.lo);
  if (three_words(n)) {
    yv::le::put(p + 8, 8, w.mid);
    yv::le::put(p + 16, static_cast<std::size_t>(n - 16), w.hi);
  } else {
    yv::le::put(p + 8, static_cast<std::size_t>(n - 8), w.hi);
  }
}

// At most 19 characters of s read as a 64-bit decimal.
uint64_t read_part(const char* s, std::size_t len) {
  // The copy is needed because a group inside a longer text has no terminator of its own. The
  // caller must keep len at 19 or less, or the buffer overflows.
  char part[kWordDigits + 1];
  std::memcpy(part, s, len);
  part[len] = '\0';
  BIN8 v;
  _ato8(&v, part);
  return yv::le::of(v);
}

// Appends the plain decimal text of v, or exactly 19 digits with leading
// zeros when it follows a higher word.
std::size_t put_word(char* out, uint64_t v, bool full) {
  // The padding keeps the place value of lower words: high 1 and low 5 must read as 1, eighteen
  // zeros and 5, not as 15.
  BIN8 b = yv::le::bin8(v);
  if (full) {
    _8btoa(&b, out, kWordDigits);
    return kWordDigits;
  }
  _8toa(out, &b);
  return std::strlen(out);
}

// Signed 32-bit decimal of the digits, wrapping as a 32-bit int would.
int32_t read_int32(const char* s) {
  // The sum is unsigned because signed overflow would be undefined. For example, 4294967297 comes
  // out as 1.
  uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<uint32_t>(*s - '0');
  return static_cast<int32_t>(v);
}

bool is_zero(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The BIN1 .. BIN8 operations behind one signature each.
struct BinOps {
  // The void pointers hide the eight distinct BIN types, so one table can be indexed by a size
  // known only at run time.
  int (*read)(void*, const char*);
  char* (*write)(char*, const void*);
  void (*read_fixed)(void*, const char*, int32_t);
  char* (*write_fixed)(char*, const void*, uint32_t);
  int (*compare)(const void*, const void*);
};

// The size is pasted into the function names, so 3 binds _ato3, _3toa, _ato3fixo, _3toafixo and
// BIN3_compara. The lambdas capture nothing and so convert to plain function pointers.
#define YV_BIN_OPS(N)                                                                                        \
  BinOps {                                                                                                   \
    [](void* d, const char* t) { return _ato##N(static_cast<BIN##N*>(d), t); },                              \
        [](char* t, const void* v) { return _##N##toa(t, static_cast<const BIN##N*>(v)); },                  \
        [](void* d, const char* t, int32_t k) { _ato##N##fixo(static_cast<BIN##N*>(d), t, k); },             \
        [](char* t, const void* v, uint32_t k) { return _##N##toafixo(t, static_cast<const BIN##N*>(v), k); }, \
        [](const void* a, const void* b) {                                                                   \
          return BIN##N##_compara(static_cast<const BIN##N*>(a), static_cast<const BIN##N*>(b));             \
        }                                                                                                    \
  }

// Entry 0 holds null pointers and only aligns the index with the byte size. Callers check is_bin
// first, so it is never called.
const BinOps kBin[9] = {BinOps{},        YV_BIN_OPS(1), YV_BIN_OPS(2), YV_BIN_OPS(3), YV_BIN_OPS(4),
                        YV_BIN_OPS(5), YV_BIN_OPS(6), YV_BIN_OPS(7), YV_BIN_OPS(8)};

#undef YV_BIN_OPS

// This also accepts 1 to 8, so the dispatchers must test is_bin first: the yv::binq functions
// would compute a high word of zero or negative length for those sizes.
bool good_size(int size) { return size >= 1 && size <= 21; }
bool is_bin(int size) { return size >= 1 && size <= 8; }

}  // namespace

namespace yv::binq {

// Full words give 19 digits each and the high word adds its own: 19 + 2 = 21 for 9 bytes, 38 + 12
// = 50 for 21 bytes.
int capacity(int n) { return (three_words(n) ? 38 : 19) + lead_digits(n); }

int atob(unsigned char* p, int n, const char* text) {
  std::size_t len = std::strlen(text);
  Words w;
  // A short text fits the low word, and saving the zero upper words clears whatever the
  // destination held.
  if (len <= kWordDigits) {
    w.lo = read_part(text, len);
    save(p, n, w);
    return w.lo != 0 ? 1 : 0;
  }
  // Cut by position from the end: the text is taken to be digits only.
  const char* end = text + len;
  std::size_t rest = len - kWordDigits;
  std::size_t lead = static_cast<std::size_t>(lead_digits(n));
  w.lo = read_part(end - kWordDigits, kWordDigits);
  if (!three_words(n)) {
    // Only the digits next to the low word are kept. A 25-digit text for 9 bytes has 6 digits
    // before the last 19; the high word takes the nearest 2 and the first 4 are dropped.
    std::size_t take = rest > lead ? lead : rest;
    w.hi = read_part(end - kWordDigits - take, take);
  } else if (rest <= kWordDigits) {
    w.mid = read_part(text, rest);
  } else {
    w.mid = read_part(end - 2 * kWordDigits, kWordDigits);
    // The same cut one word higher: 45 digits for 17 bytes leave 7 beyond the two full words, of
    // which the last 2 are kept.
    std::size_t take = rest - kWordDigits > lead ? lead : rest - kWordDigits;
    w.hi = read_part(end - 2 * kWordDigits - take, take);
  }
  save(p, n, w);
  return is_zero(p, n) ? 0 : 1;
}

// Builds a digit text without the point and lets atob cut it into words. With two decimals,
// "12.345" becomes 1234 and "12.3" becomes 1230.
int atob_fixed(unsigned char* p, int n, const char* text, int decimals) {
  if (decimals < 0) decimals = 0;
  const std::size_t limit = fixed_limit(n);
  // The buffer must hold the digit limit, the padding zeros and the terminator: 69 + 50 + 1 = 120
  // characters for 21 bytes.
  char digits[kTextMax];
  std::size_t len = 0;
  int taken = 0;
  bool fraction = false;
  const char* s = text;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  for (;; ++s) {
    if (*s >= '0' && *s <= '9') {
      // Digits past the wanted decimals end the reading, so they are cut and never rounded.
      // Leading zeros count towards the limit as well.
      if ((fraction && taken == decimals) || len == limit) break;
      digits[len++] = *s;
      if (fraction) ++taken;
    } else if (*s == '.' && !fraction) {
      fraction = true;
    } else {
      break;
    }
  }
  // The zeros for missing decimals stop at the work buffer's end: beyond
  // capacity zeros the value kept (modulo 10^capacity) is 0 either way.
  std::size_t zeros = static_cast<std::size_t>(decimals - taken);
  std::size_t room = static_cast<std::size_t>(capacity(n));
  if (zeros > room) zeros = room;
  std::memset(digits + len, '0', zeros);
  digits[len + zeros] = '\0';
  return atob(p, n, digits);
}

// Starts at the highest word that is not zero and pads every word below it, including a zero
// middle word. The returned length excludes the terminator, which the callers copy or overwrite.
std::size_t plain(char* out, const unsigned char* p, int n) {
  Words w = load(p, n);
  std::size_t len = 0;
  if (w.hi != 0) {
    len += put_word(out, w.hi, false);
    if (three_words(n)) len += put_word(out + len, w.mid, true);
    len += put_word(out + len, w.lo, true);
  } else if (w.mid != 0) {
    len += put_word(out, w.mid, false);
    len += put_word(out + len, w.lo, true);
  } else {
    len += put_word(out, w.lo, false);
  }
  return len;
}

char* btoa_fixed(char* dst, const unsigned char* p, int n, int decimals) {
  char t[kTextMax];
  std::size_t len = plain(t, p, n);
  std::size_t dec = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
  if (dec == 0) {
    std::memcpy(dst, t, len + 1);
    return dst;
  }
  char* o = dst;
  // Too few digits for an integer part: 5 with two decimals has one zero to fill and becomes 0.05.
  // When the lengths are equal nothing is filled, so 12 becomes 0.12.
  if (len <= dec) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', dec - len);
    o += dec - len;
    std::memcpy(o, t, len + 1);
  } else {
    // With more digits than decimals the text is split: 12345 with two decimals gives 123, the
    // point and 45. The last copy takes one byte more for the terminator.
    std::memcpy(o, t, len - dec);
    o += len - dec;
    *o++ = '.';
    std::memcpy(o, t + len - dec, dec + 1);
  }
  return dst;
}

// Comparing from the most significant word down gives the numeric order, because each word stays
// below 10^19.
int compare(const unsigned char* a, const unsigned char* b, int n) {
  Words x = load(a, n), y = load(b, n);
  if (x.hi != y.hi) return x.hi < y.hi ? -1 : 1;
  if (x.mid != y.mid) return x.mid < y.mid ? -1 : 1;
  if (x.lo != y.lo) return x.lo < y.lo ? -1 : 1;
  return 0;
}

// Divides by cutting the decimal text: 12345 with k = 2 leaves 123 and answers 45. The source is
// turned into text before dst is written, so both may be the same object.
int32_t div_pow10(unsigned char* dst, const unsigned char* src, int n, unsigned k) {
  char t[kTextMax];
  std::size_t len = plain(t, src, n);
  if (k == 0) {
    std::memmove(dst, src, static_cast<std::size_t>(n));
    return 0;
  }
  if (len > k) {
    // The remainder must be read before the terminator goes in, since that overwrites its first
    // digit.
    int32_t rest = read_int32(t + len - k);
    t[len - k] = '\0';
    atob(dst, n, t);
    return rest;
  }
  // With k digits or fewer the quotient is 0 and the whole value is the remainder.
  std::memset(dst, 0, static_cast<std::size_t>(n));
  return read_int32(t);
}

void mul_pow10(unsigned char* dst, const unsigned char* src, int n, unsigned k) {
  // Sized for the largest number, 21 bytes. Working on a copy lets dst and src be the same object.
  unsigned char work[21];
  std::memcpy(work, src, static_cast<std::size_t>(n));
  const std::size_t cap = static_cast<std::size_t>(capacity(n));
  // Once the value is 0 further rounds change nothing: a huge k ends early.
  while (k > 0 && !is_zero(work, n)) {
    // Appending at most 10 zeros per round bounds the text in t whatever k is; k = 12 takes rounds
    // of 10 and 2. Five rounds are enough to push out all 50 digits of the largest size.
    unsigned step = k <= 10 ? k : 10;
    char t[kTextMax];
    std::size_t len = plain(t, work, n);
    std::memset(t + len, '0', step);
    len += step;
    t[len] = '\0';
    // Keeps the last cap digits, which is the modulo: for 16 bytes, 35 digits plus 10 zeros make
    // 45 characters, and the first 7 are dropped.
    const char* keep = len > cap ? t + len - cap : t;
    atob(work, n, keep);
    k -= step;
  }
  std::memcpy(dst, work, static_cast<std::size_t>(n));
}

}  // namespace yv::binq

// Each exported function only forwards the raw bytes and the size. The assertion matters because
// the shared code reads and writes exactly N bytes, so the struct must have no padding.
#define YV_BINQ_BASIC(N)                                                                                        \
  int BINQ##N##_atob(BINQ##N* v, const char* texto) { return yv::binq::atob(v->b, N, texto); }                  \
  int BINQ##N##_atob_fixo(BINQ##N* v, const char* texto, int decimais) {                                        \
    return yv::binq::atob_fixed(v->b, N, texto, decimais);                                                      \
  }                                                                                                             \
  char* BINQ##N##_btoa(char* dst, const BINQ##N* v) { return yv::binq::btoa_fixed(dst, v->b, N, 0); }           \
  char* BINQ##N##_btoafixo(char* dst, const BINQ##N* v, int decimais) {                                         \
    return yv::binq::btoa_fixed(dst, v->b, N, decimais);                                                        \
  }                                                                                                             \
  int BINQ##N##_compara(const BINQ##N* a, const BINQ##N* b) { return yv::binq::compare(a->b, b->b, N); }        \
  static_assert(sizeof(BINQ##N) == N);

#define YV_BINQ_POW10(N)                                                                                        \
  int32_t BINQ##N##_div_por_potencia_de_dez(BINQ##N* dst, const BINQ##N* src, unsigned int k) {                 \
    return yv::binq::div_pow10(dst->b, src->b, N, k);                                                           \
  }                                                                                                             \
  int32_t BINQ##N##_div_por_10(BINQ##N* dst, const BINQ##N* src) { return yv::binq::div_pow10(dst->b, src->b, N, 1); } \
  int32_t BINQ##N##_div_por_100(BINQ##N* dst, const BINQ##N* src) { return yv::binq::div_pow10(dst->b, src->b, N, 2); } \
  void BINQ##N##_mul_por_potencia_de_dez(BINQ##N* dst, const BINQ##N* src, unsigned int k) {                    \
    yv::binq::mul_pow10(dst->b, src->b, N, k);                                                                  \
  }                                                                                                             \
  void BINQ##N##_mul_por_10(BINQ##N* dst, const BINQ##N* src) { yv::binq::mul_pow10(dst->b, src->b, N, 1); }    \
  void BINQ##N##_mul_por_100(BINQ##N* dst, const BINQ##N* src) { yv::binq::mul_pow10(dst->b, src->b, N, 2); }

extern "C" {

YV_BINQ_BASIC(9)
YV_BINQ_BASIC(10)
YV_BINQ_BASIC(11)
YV_BINQ_BASIC(12)
YV_BINQ_BASIC(13)
YV_BINQ_BASIC(14)
YV_BINQ_BASIC(15)
YV_BINQ_BASIC(16)
YV_BINQ_BASIC(17)
YV_BINQ_BASIC(18)
YV_BINQ_BASIC(19)
YV_BINQ_BASIC(20)
YV_BINQ_BASIC(21)
YV_BINQ_POW10(16)
YV_BINQ_POW10(17)
YV_BINQ_POW10(18)
YV_BINQ_POW10(19)
YV_BINQ_POW10(20)
YV_BINQ_POW10(21)

int YBINARIO_max_digitos_decimais(int tamanho) {
  // Up to 8 bytes the number is a single word, so the leading-digit table is already its capacity.
  if (is_bin(tamanho)) return kLead[tamanho];
  return good_size(tamanho) ? yv::binq::capacity(tamanho) : 1;
}

int YBINARIO_compara(int tamanho, const void* a, const void* b) {
  if (is_bin(tamanho)) return kBin[tamanho].compare(a, b);
  if (!good_size(tamanho)) return -1;
  return yv::binq::compare(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b), tamanho);
}

int YBINARIO_converteu_para_binario(void* dst, int tamanho, const char* texto) {
  if (is_bin(tamanho)) {
    // The reader's own answer is ignored, as is the one from atob below: a text that reads as zero
    // still answers 1.
    kBin[tamanho].read(dst, texto);
  } else if (good_size(tamanho)) {
    yv::binq::atob(static_cast<unsigned char*>(dst), tamanho, texto);
  } else {
    return 0;
  }
  return 1;
}

int YBINARIO_converteu_de_binario(char* dst, const void* valor, int tamanho) {
  if (is_bin(tamanho)) {
    kBin[tamanho].write(dst, valor);
  } else if (good_size(tamanho)) {
    yv::binq::btoa_fixed(dst, static_cast<const unsigned char*>(valor), tamanho, 0);
  } else {
    return 0;
  }
  return 1;
}

int YBINARIO_converteu_n_de_binario(char* dst, const void* valor, int tamanho, int largura) {
  char t[kTextMax];
  if (!YBINARIO_converteu_de_binario(t, valor, tamanho)) return 0;
  std::size_t len = std::strlen(t);
  std::size_t width = largura > 0 ? static_cast<std::size_t>(largura) : 0;
  // With width 3, 12345 becomes 345; with width 5, 45 becomes 00045. A width of zero or less
  // copies only the terminator. dst therefore needs width + 1 bytes.
  if (len >= width) {
    std::memcpy(dst, t + len - width, width + 1);
  } else {
    std::memset(dst, '0', width - len);
    std::memcpy(dst + width - len, t, len + 1);
  }
  return 1;
}

int YBINARIO_move_para_de(void* dst, int tamanho_dst, const void* src, int tamanho_src) {
  char t[kTextMax];
  // The source is fully converted before dst is touched, so the two may overlap.
  if (!YBINARIO_converteu_de_binario(t, src, tamanho_src)) return 0;
  return YBINARIO_converteu_para_binario(dst, tamanho_dst, t);
}

void YBINARIO_atobfixo(int tamanho, void* dst, const char* texto, int decimais) {
  if (is_bin(tamanho)) {
    kBin[tamanho].read_fixed(dst, texto, decimais);
  } else if (good_size(tamanho)) {
    yv::binq::atob_fixed(static_cast<unsigned char*>(dst), tamanho, texto, decimais);
  } else if (tamanho > 21) {
    // A negative size, taken as unsigned, would wipe gigabytes: only a
    // positive one is a length to clear.
    std::memset(dst, 0, static_cast<std::size_t>(tamanho));
  }
}

char* YBINARIO_btoafixo(int tamanho, char* dst, const void* valor, int decimais) {
  if (is_bin(tamanho)) {
    // The table entry takes an unsigned count, so a negative one is set to 0 first; -1 would
    // otherwise turn into 4294967295 decimals.
    kBin[tamanho].write_fixed(dst, valor, decimais > 0 ? static_cast<uint32_t>(decimais) : 0);
  } else if (good_size(tamanho)) {
    yv::binq::btoa_fixed(dst, static_cast<const unsigned char*>(valor), tamanho, decimais);
  } else {
    dst[0] = '\0';
  }
  return dst;
}

}  // extern "C"
