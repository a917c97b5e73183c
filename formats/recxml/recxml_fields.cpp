// Field rules of the record converter: every type code's element text in and
// out, the flags that leave elements out, and where a field lies in a record.
#include "recxml_fields.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apptypes0.h"
#include "field_bytes.hpp"
#include "fixval0.h"
#include "fixval4.h"
#include "fixval_texto.hpp"
#include "yv_number.hpp"

namespace yv::recxml {
namespace {

uint64_t le_get(const unsigned char* p, std::size_t n) {
  uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

void le_put(unsigned char* p, std::size_t n, uint64_t v) {
  for (std::size_t i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

bool all_zero(const unsigned char* p, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (p[i] != 0) return false;
  return true;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[64];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return std::string(buf, n < 0 ? 0 : (n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

// The digit-string and packed-code families, in the order of their codes.
// Reading answers false, the field untouched, for a text the field would
// keep only part of.
struct Family {
  std::size_t bytes;
  bool (*read)(unsigned char* field, const char* text);
  void (*write)(char* dst, const unsigned char* field);
};

#define YV_BSTR(n)                                                                                   \
  Family {                                                                                           \
    sizeof(BSTR##n),                                                                                 \
        [](unsigned char* f, const char* t) {                                                        \
          if (!yv::field::digit_string_fits(t, n)) return false;                                     \
          BSTR##n##_atob(reinterpret_cast<BSTR##n*>(f), t);                                          \
          return true;                                                                               \
        },                                                                                           \
        [](char* d, const unsigned char* f) { BSTR##n##_btoa(d, reinterpret_cast<const BSTR##n*>(f)); } \
  }
// Options 6: zero fill on the left and keep the rightmost characters when
// reading (of a longer code only leading zeros go); leading zeros dropped
// when writing.
#define YV_CODALF(n)                                                                                 \
  Family {                                                                                           \
    sizeof(CODALF##n), [](unsigned char* f, const char* t) { return yv::field::pack_code(f, t, n); }, \
        [](char* d, const unsigned char* f) { CODALF##n##_opc_btoa(d, reinterpret_cast<const CODALF##n*>(f), 6, 0); } \
  }

const Family kDigitStrings[8] = {YV_BSTR(38), YV_BSTR(35), YV_BSTR(33), YV_BSTR(31),
                                 YV_BSTR(28), YV_BSTR(26), YV_BSTR(23), YV_BSTR(21)};
const Family kCodes[8] = {YV_CODALF(17), YV_CODALF(14), YV_CODALF(32), YV_CODALF(12),
                          YV_CODALF(05), YV_CODALF(36), YV_CODALF(40), YV_CODALF(20)};
#undef YV_BSTR
#undef YV_CODALF

// Every text these families write fits: 38 digits, 40 characters.
constexpr std::size_t kFamilyText = 48;

const Family* family_of(int type) {
  if (type >= 32 && type <= 39) return &kDigitStrings[type - 32];
  if (type >= 42 && type <= 49) return &kCodes[type - 42];
  return nullptr;
}

using LetterIn = int (*)(int);
LetterIn letter_in(int type) {
  switch (type) {
    case 11: return LETRABIN_para_binario;
    case 12: return LETR0BIN_para_binario;
    case 13: return LETRNBIN_para_binario;
    default: return LETR0NBIN_para_binario;
  }
}
LetterIn letter_out(int type) {
  switch (type) {
    case 11: return LETRABIN_para_letra;
    case 12: return LETR0BIN_para_letra;
    case 13: return LETRNBIN_para_letra;
    default: return LETR0NBIN_para_letra;
  }
}

// Tables keep decimals and digit counts within the text buffers (type 0 at
// most 37 decimals, type 9 36, type 10 39 digits); a table that does not is
// held to those limits rather than writing past them.
int decimals_of(uint32_t p, uint32_t max) { return static_cast<int>(p < max ? p : max); }

bool is_numeric_type(int t) {
  return t == 0 || t == 6 || t == 9 || t == 10 || t == 15 || (t >= 20 && t <= 30) || t == 40 || t == 41;
}

// The bytes a field of the row occupies.
std::size_t footprint(const RECXML_CAMPO& r) {
  const std::size_t w = r.largura;
  const int t = r.tipo;
  if (const Family* f = family_of(t)) return f->bytes;
  switch (t) {
    case 1: return w + 1;
    case 3: return (6 * w + 7) / 8;
    case 6:
    case 15: return 6;
    case 26:
    case 29:
    case 30:
    case 40:
    case 41: return 3;
    case 31: return sizeof(char*);
    case 0: case 2: case 4: case 5: case 7: case 8: case 9: case 10:
    case 11: case 12: case 13: case 14:
    case 20: case 21: case 22: case 23: case 24: case 25: case 27: case 28: return w;
    default: return 0;
  }
}

// ---- integer fields ----

// The field's value widened to `size` bytes, or nothing when bytes beyond
// that size are set (such a field is not written).
std::optional<uint64_t> widened(const unsigned char* f, std::size_t w, std::size_t size) {
  if (w > size && !all_zero(f, size, w)) return std::nullopt;
  return le_get(f, w < size ? w : size);
}

// Bits of types 4, 5, 8 and 11 to 14 live in the first min(w, 4) bytes.
uint32_t low_word(const unsigned char* f, std::size_t w) { return static_cast<uint32_t>(le_get(f, w < 4 ? w : 4)); }
void set_low_word(unsigned char* f, std::size_t w, uint32_t v) { le_put(f, w < 4 ? w : 4, v); }

// A decimal integer as the standard atoi reads it, without sign; nothing when
// it does not fit in 32 bits.
std::optional<uint32_t> read_u32(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  if (*s == '+') ++s;
  const auto n = yv::leading_decimal(s, 0xFFFFFFFFu);
  if (n) return static_cast<uint32_t>(n->value);
  if (*s >= '0' && *s <= '9') return std::nullopt;
  return 0;
}

// Bit field parameter: count in bits 0-7 (0: inert), shift in bits 8-15.
struct BitField {
  uint32_t mask;
  unsigned shift;
  bool inert;
};
BitField bit_field(uint32_t p) {
  unsigned count = p & 0xFF, shift = (p >> 8) & 0xFF;
  uint64_t m = count >= 64 ? ~0ull : ((1ull << count) - 1);
  m = shift >= 64 ? 0 : m << shift;
  return {static_cast<uint32_t>(m), shift, count == 0};
}

// A decimal text with p implied decimals (or a plain digit text) read as a
// BINQ18 and narrowed into a field of w bytes (the bytes past 18 cleared);
// false, the field untouched, when the value does not fit it.
bool store_binq(unsigned char* f, std::size_t w, const char* text, int decimals) {
  BINQ18 v;
  if (!yv::field::read_decimal(v.b, sizeof v.b, text, decimals)) return false;
  if (w < sizeof v && !all_zero(v.b, w, sizeof v)) return false;
  std::memset(f, 0, w);
  std::memcpy(f, v.b, w < sizeof v ? w : sizeof v);
  return true;
}

std::optional<BINQ18> binq_of(const unsigned char* f, std::size_t w) {
  BINQ18 v;
  std::memset(&v, 0, sizeof v);
  if (w > sizeof v && !all_zero(f, sizeof v, w)) return std::nullopt;
  std::memcpy(v.b, f, w < sizeof v ? w : sizeof v);
  return v;
}

bool binq_zero(const BINQ18& v) { return all_zero(v.b, 0, sizeof v.b); }

// The signed value of a type-9 field: w bytes sign-extended to 8.
std::optional<int64_t> signed_of(const unsigned char* f, std::size_t w) {
  if (w > 8) {
    if (!all_zero(f, 8, w)) return std::nullopt;
    return static_cast<int64_t>(le_get(f, 8));
  }
  if (w == 0) return 0;
  uint64_t v = le_get(f, w);
  if (w < 8 && (v >> (8 * w - 1)) & 1) v |= ~0ull << (8 * w);
  return static_cast<int64_t>(v);
}

// A text into a type-9 field. The field is written sign-extended from at
// most its first 8 bytes, so it takes, as two's complement, the values those
// bytes hold with a sign: 65535 in two bytes would come back as -1. A value
// that does not fit leaves the field unchanged (false).
bool store_signed(unsigned char* f, std::size_t w, const char* text, int decimals) {
  const bool negative = text[0] == '-';
  unsigned char b[8];
  if (!yv::field::read_decimal(b, sizeof b, negative ? text + 1 : text, decimals)) return false;
  const uint64_t mag = le_get(b, 8);
  if (w == 0) return mag == 0;  // a field of no bytes holds 0 alone
  const unsigned bits = static_cast<unsigned>(8 * (w < 8 ? w : 8));
  const uint64_t top = uint64_t{1} << (bits - 1);
  if (negative ? mag > top : mag >= top) return false;
  std::memset(f, 0, w);
  le_put(f, w < 8 ? w : 8, negative ? 0 - mag : mag);
  return true;
}

// Sign and magnitude text of a 6-byte money value (FIXVAL or FIXVAL4).
template <typename V>
std::optional<std::string> money_text(const unsigned char* f, int flags, bool with_point, int decimals,
                                      int (*sign)(const V*), void (*negate)(V*)) {
  V v;
  std::memcpy(&v, f, sizeof v);
  int s = sign(&v);
  if (s == 0 && (flags & RECXML_F_SEM_ZEROS)) return std::nullopt;
  if (s < 0) negate(&v);
  BIN8 mag;
  std::memset(&mag, 0, sizeof mag);
  std::memcpy(mag.b, &v, sizeof v);
  char buf[40];
  if (with_point)
    _8toafixo(buf, &mag, static_cast<uint32_t>(decimals));
  else
    _8toa(buf, &mag);
  return (s < 0 ? std::string("-") : std::string()) + buf;
}

// ---- dates and times ----

int part(const std::string& t, std::size_t at, std::size_t n) {
  if (at >= t.size()) return 0;
  return std::atoi(t.substr(at, n).c_str());
}

struct Date {
  int day, month, year;
};
// Year first: YYYYMMDD in the first 8 characters.
std::optional<Date> year_first(const std::string& t) {
  if (t.size() < 8) return std::nullopt;
  return Date{part(t, 6, 2), part(t, 4, 2), part(t, 0, 4)};
}
// Day first: DD?MM?YYYY in the first 10 characters.
std::optional<Date> day_first(const std::string& t) {
  if (t.size() < 10) return std::nullopt;
  return Date{part(t, 0, 2), part(t, 3, 2), part(t, 6, 4)};
}
struct Time {
  int hour, minute, second;
};
Time time_of(const std::string& t) { return {part(t, 0, 2), part(t, 2, 2), part(t, 4, 2)}; }

// A part read with a sign ("-1") has no digits of a date: printed into the
// form it would make a text that reads as another number.
bool store_date_integer(unsigned char* f, std::size_t w, int type, const Date& d) {
  if (d.day < 0 || d.month < 0 || d.year < 0) return false;
  std::string digits;
  switch (type) {
    case 20: digits = format("%02d%02d", d.day % 100, d.month % 100); break;
    case 21:
    case 27: digits = format("%02d%02d%02d", d.day % 100, d.month % 100, d.year % 100); break;
    case 22:
    case 28: digits = format("%02d%02d%04d", d.day % 100, d.month % 100, d.year % 10000); break;
    case 23: digits = format("%02d%02d", d.month % 100, d.year % 100); break;
    case 24: digits = format("%02d%04d", d.month % 100, d.year % 10000); break;
  }
  return store_binq(f, w, digits.c_str(), 0);
}

std::string date_integer_text(int type, uint64_t v) {
  const int a = static_cast<int>(v % 100), b = static_cast<int>(v / 100 % 100);
  const int c = static_cast<int>(v / 10000 % 100);
  switch (type) {
    case 20: return format("%04d%02d%02d", 0, a, b);
    case 21: return format("%04d%02d%02d", a + 2000, b, c);
    case 22: return format("%04d%02d%02d", static_cast<int>(v % 10000), c, static_cast<int>(v / 1000000 % 100));
    case 23: return format("%04d%02d%02d", a + 2000, b, 0);
    case 24: return format("%04d%02d%02d", static_cast<int>(v % 10000), c, 0);
    case 25: return format("%02d%02d%02d", b, a, 0);
    case 27: return format("%02d-%02d-%04d", c, b, a + 2000);
    default: /* 28 */
      return format("%02d-%02d-%04d", static_cast<int>(v / 1000000 % 100), c, static_cast<int>(v % 10000));
  }
}

// ---- texts ----

std::optional<std::string> text_rule(std::string s, int flags) {
  if (flags & RECXML_F_SEM_BRANCOS) {
    if (s.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  }
  if (s.empty() && !(flags & RECXML_F_TEXTO_VAZIO)) return std::nullopt;
  return s;
}

std::optional<std::string> bits_text(const unsigned char* f, std::size_t w, uint32_t p) {
  const uint32_t n = p & 0xFFFF;
  const int marker = static_cast<int>((p >> 16) & 0xFF);
  std::string s;
  for (uint32_t i = 0; i < n && i / 8 < w; ++i) {
    bool set = (f[i / 8] >> (i % 8)) & 1;
    if (marker == 0)
      s += set ? '1' : '-';
    else
      s += set ? (marker == '1' ? 'X' : '1') : static_cast<char>(marker);
  }
  return s;
}

bool store_bits(unsigned char* f, std::size_t w, uint32_t p, const std::string& t) {
  const char clear = static_cast<char>((p >> 16) & 0xFF) != 0 ? static_cast<char>((p >> 16) & 0xFF) : '-';
  return yv::field::read_bits(f, w, p & 0xFFFF, clear, t.c_str());
}

}  // namespace

bool row_fits(const RECXML_CAMPO& row, int size) {
  if (row.offset < 0) return false;
  if (size < 1) return true;
  return row.offset < size && static_cast<std::size_t>(row.offset) + footprint(row) <= static_cast<std::size_t>(size);
}

int kind_of(const RECXML_CAMPO& row) {
  const int t = row.tipo;
  const uint32_t p = row.parametro;
  switch (t) {
    case 0:
    case 9: return p != 0 ? 3 : 0;
    case 6:
    case 15: return (p & 1) ? 3 : 0;
    case 10: return p > 9 ? 2 : 0;
    case 27:
    case 28:
    case 41: return 1;
    case 1: case 2: case 3: case 7: case 11: case 12: case 13: case 14: return 2;
    default: return (t >= 31 && t <= 39) || (t >= 42 && t <= 49) ? 2 : 0;
  }
}

bool field_writes_whole(const RECXML_CAMPO& row, const unsigned char* record) {
  if (row.tipo != 10 || row.parametro == 0) return true;
  auto v = binq_of(record + row.offset, row.largura);
  if (!v) return true;
  char buf[64];
  return std::strlen(BINQ18_btoa(buf, &*v)) <= static_cast<std::size_t>(decimals_of(row.parametro, 39));
}

std::optional<std::string> field_text(const RECXML_CAMPO& row, const unsigned char* record, int flags) {
  const unsigned char* f = record + row.offset;
  const std::size_t w = row.largura;
  const uint32_t p = row.parametro;
  const int t = row.tipo;
  const bool skip_zero = (flags & RECXML_F_SEM_ZEROS) != 0 && is_numeric_type(t);

  if (const Family* fam = family_of(t)) {
    char buf[kFamilyText];
    fam->write(buf, f);
    return text_rule(buf, flags);
  }
  switch (t) {
    case 0:
    case 10: {
      auto v = binq_of(f, w);
      if (!v || (skip_zero && binq_zero(*v))) return std::nullopt;
      char buf[64];
      if (t == 0) return std::string(BINQ18_btoafixo(buf, &*v, decimals_of(p, 37)));
      std::string digits = BINQ18_btoa(buf, &*v);
      // A count of 0 writes the digits as they are rather than nothing.
      if (p == 0) return digits;
      const std::size_t width = static_cast<std::size_t>(decimals_of(p, 39));
      // More digits than the count never reach here (field_writes_whole).
      if (digits.size() > width) return std::nullopt;
      return std::string(width - digits.size(), '0') + digits;
    }
    case 1:
    case 2: return text_rule(std::string(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f), w)), flags);
    case 3: {
      std::string buf(w + 1, '\0');
      Yalfaunpack(buf.data(), f, static_cast<uint32_t>(w));
      buf.resize(w);
      return text_rule(buf, flags);
    }
    case 4: return std::string((low_word(f, w) & p) == p ? "1" : "0");
    case 5: {
      auto v = widened(f, w, 4);
      if (!v) return std::nullopt;
      return format("%u", static_cast<uint32_t>(*v) & p);
    }
    case 6: return money_text<FIXVAL>(f, flags, p & 1, 2, _VALOR_se_zero, _VALOR_inverte_sinal);
    case 15: return money_text<FIXVAL4>(f, flags, p & 1, 4, FIXVAL4_se_zero, FIXVAL4_inverte_sinal);
    case 7: return bits_text(f, w, p);
    case 8:
    case 11:
    case 12:
    case 13:
    case 14: {
      BitField bf = bit_field(p);
      if (bf.inert) return std::nullopt;
      auto v = widened(f, w, 4);
      if (!v) return std::nullopt;
      // A shift past the 32 bits leaves an empty mask: no bits.
      uint32_t bits = bf.shift >= 32 ? 0 : (static_cast<uint32_t>(*v) & bf.mask) >> bf.shift;
      if (t == 8) return format("%u", bits);
      return std::string(1, static_cast<char>(letter_out(t)(static_cast<int>(bits))));
    }
    case 9: {
      auto v = signed_of(f, w);
      if (!v || (skip_zero && *v == 0)) return std::nullopt;
      uint64_t mag = *v < 0 ? 0 - static_cast<uint64_t>(*v) : static_cast<uint64_t>(*v);
      BIN8 b;
      le_put(b.b, 8, mag);
      char buf[48];
      _8toafixo(buf, &b, static_cast<uint32_t>(decimals_of(p, 36)));
      return (*v < 0 ? std::string("-") : std::string()) + buf;
    }
    case 20: case 21: case 22: case 23: case 24: case 25: case 27: case 28: {
      auto v = widened(f, w, 4);
      if (!v || (skip_zero && *v == 0)) return std::nullopt;
      return date_integer_text(t, *v);
    }
    // The time text is read back two digits a value: a byte above 99 would
    // be read as other values, so such a field is left out.
    case 26:
      if (skip_zero && f[0] == 0 && f[1] == 0 && f[2] == 0) return std::nullopt;
      if (f[0] > 99 || f[1] > 99 || f[2] > 99) return std::nullopt;
      return format("%02d%02d%02d", f[0], f[1], f[2]);
    case 29:
      if (skip_zero && f[0] == 0 && f[1] == 0) return std::nullopt;
      if (f[0] > 99 || f[1] > 99) return std::nullopt;
      return format("%02d%02d", f[0], f[1]);
    case 30:
      if (skip_zero && f[2] == 0) return std::nullopt;
      return format("%02d", f[2]);
    case 31: {
      const char* s;
      std::memcpy(&s, f, sizeof s);
      if (s == nullptr) return std::nullopt;
      return text_rule(std::string(s, static_cast<std::size_t>(RECXML_tamanho_da_string(s))), flags);
    }
    case 40:
    case 41: {
      const DATAC* d = reinterpret_cast<const DATAC*>(f);
      if (skip_zero && DATAC_nao_zero(d) == 0) return std::nullopt;
      if (t == 40) return format("%04d%02d%02d", DATAC_ano1(d), DATAC_mes(d), DATAC_dia(d));
      return format("%02d-%02d-%04d", DATAC_dia(d), DATAC_mes(d), DATAC_ano1(d));
    }
    default: return std::nullopt;
  }
}

bool store_text(const RECXML_CAMPO& row, unsigned char* record, const std::string& text) {
  unsigned char* f = record + row.offset;
  const std::size_t w = row.largura;
  const uint32_t p = row.parametro;
  const int t = row.tipo;
  const char* s = text.c_str();

  if (const Family* fam = family_of(t)) return fam->read(f, s);
  switch (t) {
    case 0:
    case 10: return store_binq(f, w, s, t == 0 ? decimals_of(p, 37) : 0);
    // A text longer than its field would be cut: a key or a code that
    // names another thing.
    case 1:
    case 2:
      if (text.size() > w) return false;
      std::memset(f, 0, t == 1 ? w + 1 : w);
      std::memcpy(f, text.data(), text.size());
      return true;
    case 3:
      if (text.size() > w) return false;
      Yalfapack(f, s, static_cast<uint32_t>(w));
      return true;
    case 4: {
      auto n = read_u32(s);
      if (!n) return false;
      uint32_t v = low_word(f, w);
      set_low_word(f, w, *n != 0 ? (v | p) : (v & ~p));
      return true;
    }
    case 5: {
      // Bits outside the mask, or past the bytes the field has, would be lost.
      auto n = read_u32(s);
      if (!n || (*n & ~p) != 0 || !yv::field::fits_bits(*n, 32, 0, w < 4 ? w : 4)) return false;
      set_low_word(f, w, (low_word(f, w) & ~p) | *n);
      return true;
    }
    case 6:
    case 15: {
      // The text is read with the value's decimals, then (without p bit 0)
      // divided down to the raw integer: the whole of it must be a value.
      const bool four = t == 15;
      const int decimals = four ? 4 : yv::fixval::text_decimals();
      if (!yv::magnitude_fits(s, decimals, yv::fixval::kTextMax)) return false;
      if (four) {
        FIXVAL4 v;
        FIXVAL4_atov(&v, s);
        if (!(p & 1)) {
          FIXVAL4_div_long(&v, nullptr, &v, 100);
          FIXVAL4_div_long(&v, nullptr, &v, 100);
        }
        std::memcpy(f, &v, sizeof v);
      } else {
        FIXVAL v;
        _VALOR_atov(&v, s);
        if (!(p & 1)) _VALOR_div_long(&v, nullptr, &v, 100);
        std::memcpy(f, &v, sizeof v);
      }
      return true;
    }
    case 7: return store_bits(f, w, p, text);
    case 8:
    case 11:
    case 12:
    case 13:
    case 14: {
      BitField bf = bit_field(p);
      if (bf.inert) return true;
      std::optional<uint32_t> n;
      if (t == 8) {
        n = read_u32(s);
      } else if (auto code = yv::field::letter_code(s, letter_in(t), letter_out(t))) {
        n = static_cast<uint32_t>(*code);
      }
      if (!n || !yv::field::fits_bits(*n, p & 0xFF, bf.shift, w < 4 ? w : 4)) return false;
      uint32_t moved = bf.shift >= 32 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(*n) << bf.shift);
      set_low_word(f, w, (low_word(f, w) & ~bf.mask) | (moved & bf.mask));
      return true;
    }
    case 9: return store_signed(f, w, s, decimals_of(p, 36));
    case 20: case 21: case 22: case 23: case 24: {
      auto d = year_first(text);
      return !d || store_date_integer(f, w, t, *d);
    }
    case 27:
    case 28: {
      auto d = day_first(text);
      return !d || store_date_integer(f, w, t, *d);
    }
    case 25: {
      Time tm = time_of(text);
      if (tm.hour < 0 || tm.minute < 0) return false;
      return store_binq(f, w, format("%02d%02d", tm.hour % 100, tm.minute % 100).c_str(), 0);
    }
    case 26:
    case 29: {
      // A signed value ("-1") would be stored as a byte the time text cannot
      // carry back: such a text leaves the field unchanged.
      Time tm = time_of(text);
      if (tm.hour < 0 || tm.minute < 0 || tm.second < 0) return false;
      f[0] = static_cast<unsigned char>(tm.hour);
      f[1] = static_cast<unsigned char>(tm.minute);
      f[2] = static_cast<unsigned char>(tm.second);
      return true;
    }
    case 31: {
      char* c = RECXML_aloca_string(static_cast<int>(text.size()));
      if (c == nullptr) return false;
      std::memcpy(c, text.data(), text.size());
      c[text.size()] = '\0';
      // An element that appears twice (files extended by
      // RECXML_modifica_arquivo) replaces the text stored before it.
      char* old = nullptr;
      std::memcpy(&old, f, sizeof old);
      RECXML_libera_string(old);
      std::memcpy(f, &c, sizeof c);
      return true;
    }
    case 40: {
      if (auto d = year_first(text)) DATAC_fmt_monta(reinterpret_cast<DATAC*>(f), DATAC_EMPACOTADA, d->day, d->month, d->year);
      return true;
    }
    case 41: {
      if (auto d = day_first(text)) DATAC_fmt_monta(reinterpret_cast<DATAC*>(f), DATAC_EMPACOTADA, d->day, d->month, d->year);
      return true;
    }
    default: return true;
  }
}

}  // namespace yv::recxml
