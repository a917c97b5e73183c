// Fixed-width line converter: a line table turns a record into one text line
// of fixed columns and back, each field through its value library.
#include "fixedline.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "apptypes0.h"
#include "b64.h"
#include "field_bytes.hpp"
#include "fixval0.h"
#include "fixval4.h"
#include "fixval_texto.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

static_assert(sizeof(YSDF_CAMPO) == 16);
static_assert(offsetof(YSDF_CAMPO, tipo) == 0 && offsetof(YSDF_CAMPO, largura) == 1 &&
              offsetof(YSDF_CAMPO, campo) == 8);

extern "C" const char YSDF_texto_id_versao[] = "YSDF 1.2.13";

namespace {

// A field's text is built here; 1020 Base64 characters (w = 255) is the longest.
constexpr std::size_t kWork = 1024;
// Characters of a row converted when reading.
constexpr std::size_t kReadMax = 1020;

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

bool known_type(int t) { return (t >= 2 && t <= 7) || t == 10 || t == 11 || (t >= 14 && t <= 62); }
bool constant_type(int t) { return t == 11 || t == 26; }
bool uses_field(int t) { return known_type(t) && !constant_type(t) && t != 24 && t != 25; }

// Code lengths of the packed-code types 39 to 45; 57 is CODALF20.
int codalf_length(int t) {
  static constexpr int kLen[] = {17, 14, 32, 12, 5, 36, 40};
  return t == 57 ? 20 : kLen[t - 39];
}

using BstrWrite = char* (*)(char*, const void*);
using BstrRead = void (*)(void*, const char*);
#define YV_BSTR_ROW(N)                                                                        \
  {[](char* d, const void* f) { return BSTR##N##_btoa(d, static_cast<const BSTR##N*>(f)); }, \
   [](void* f, const char* s) { BSTR##N##_atob(static_cast<BSTR##N*>(f), s); }}
// Types 31 to 38, in that order.
const struct {
  BstrWrite write;
  BstrRead read;
} kBstr[] = {YV_BSTR_ROW(38), YV_BSTR_ROW(35), YV_BSTR_ROW(33), YV_BSTR_ROW(31),
             YV_BSTR_ROW(28), YV_BSTR_ROW(26), YV_BSTR_ROW(23), YV_BSTR_ROW(21)};
#undef YV_BSTR_ROW

// Where a row's field lies: with a record, the template's layout moved onto
// it. The offset must fit a signed 32-bit number, as stored tables were
// built to; anything farther is refused rather than written elsewhere.
struct Relocation {
  bool on = false;
  uintptr_t record = 0;
  uintptr_t model = 0;

  bool reaches(const YSDF_CAMPO& row) const {
    if (!on || !uses_field(row.tipo) || row.campo == nullptr) return true;
    auto d = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(row.campo) - model);
    return d >= INT32_MIN && d <= INT32_MAX;
  }
  void* field(const YSDF_CAMPO& row) const {
    if (!on || !uses_field(row.tipo) || row.campo == nullptr) return row.campo;
    return reinterpret_cast<void*>(record + (reinterpret_cast<uintptr_t>(row.campo) - model));
  }
};

bool table_reachable(const YSDF_CAMPO* t, const Relocation& r) {
  for (; t->tipo != 0; ++t)
    if (!r.reaches(*t)) return false;
  return true;
}

// Characters a row takes in the line.
std::size_t contribution(const YSDF_CAMPO& row) {
  std::size_t w = row.largura;
  if (constant_type(row.tipo)) {
    std::size_t len = row.campo != nullptr ? std::strlen(static_cast<const char*>(row.campo)) : 0;
    return row.tipo == 11 ? len : w * len;
  }
  return row.tipo == 56 ? 4 * w : w;
}

// The last `count` decimal digits of v, '0'-filled.
void last_digits(char* out, uint64_t v, std::size_t count) {
  for (std::size_t i = count; i-- > 0; v /= 10) out[i] = static_cast<char>('0' + v % 10);
  out[count] = '\0';
}

// Digits with blanks counted as 0, after an optional '-' where allowed, up to
// the first other character, as the two's complement of a negative one.
// Nothing when the magnitude passes `max` (`max` + 1 for a negative one):
// the field would keep its low bytes, another number.
std::optional<uint64_t> read_number(const char* s, bool with_sign, uint64_t max = ~uint64_t{0}) {
  bool negative = with_sign && *s == '-';
  if (negative) ++s;
  const unsigned __int128 limit = static_cast<unsigned __int128>(max) + (negative ? 1 : 0);
  unsigned __int128 v = 0;
  for (; (*s >= '0' && *s <= '9') || *s == ' '; ++s) {
    v = v * 10 + static_cast<unsigned>(*s == ' ' ? 0 : *s - '0');
    if (v > limit) return std::nullopt;
  }
  const auto u = static_cast<uint64_t>(v);
  return negative ? ~u + 1 : u;
}

// Whether _ato8 reads the text exactly: its leading number (after blanks)
// within 64 bits, or no number. One past them would wrap into another.
bool ato8_exact(const char* s) { return yv::reader_fits(s, 0, false, ~uint64_t{0}); }

int integer_bytes(int t) { return t <= 3 ? 1 : t <= 5 ? 2 : 4; }

// The raw integer of a 6-byte money value (FIXVAL, FIXVAL4), sign extended.
int64_t raw48(const void* f) {
  const uint64_t v = yv::field::get(f, 6);
  return static_cast<int64_t>(v & 0x800000000000ULL ? v | 0xFFFF000000000000ULL : v);
}

// Whether a number takes at most w characters, its '-' counted; a zero in
// a field of no width writes nothing and reads back as itself.
bool number_fits(uint64_t magnitude, bool negative, std::size_t w) {
  if (!negative && magnitude == 0) return true;
  return negative ? w >= 1 && yv::fits_digits(magnitude, w - 1) : yv::fits_digits(magnitude, w);
}

bool raw_fits(int64_t v, std::size_t w) {
  return number_fits(v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0, w);
}

enum class Fill { Zeros, Blanks };
Fill build_text(int t, std::size_t w, const void* f, char* work);

// Whether the field's value takes at most its width. The line would keep
// the last characters of a longer text (the first, for digit strings): a
// number or a code that is another one. Packed codes keep their own rules.
bool fits(int t, std::size_t w, const void* f) {
  const auto* fb = static_cast<const unsigned char*>(f);
  if (t >= 2 && t <= 7) {
    const int n = integer_bytes(t);
    uint64_t v = yv::field::get(f, static_cast<std::size_t>(n));
    const bool negative = (t % 2 == 0) && (fb[n - 1] & 0x80);
    if (negative) v = (~v + 1) & ((1ULL << (8 * n)) - 1);
    return number_fits(v, negative, w);
  }
  if (t == 15 || t == 59) return raw_fits(raw48(f), w);
  if (t == 58) {
    // Multiplied by 100 it must still be a money value, or it wraps.
    const int64_t v = raw48(f) * 100;
    return v >= -(int64_t{1} << 47) && v < (int64_t{1} << 47) && raw_fits(v, w);
  }
  if (t == 60) return raw_fits(raw48(f) / 100, w);
  if (t >= 16 && t <= 23) return number_fits(yv::field::get(f, static_cast<std::size_t>(t - 15)), false, w);
  if (t >= 46 && t <= 55) {
    char digits[64];
    YBINARIO_converteu_de_binario(digits, f, t - 37);
    return (digits[0] == '0' && digits[1] == '\0') || std::strlen(digits) <= w;
  }
  if ((t >= 27 && t <= 38) || t == 61 || t == 62) {
    char work[kWork];
    build_text(t, w, f, work);
    return std::strlen(work) <= w;
  }
  return true;
}

bool line_fits(const YSDF_CAMPO* t, const Relocation& r) {
  for (; t->tipo != 0; ++t) {
    const void* f = r.field(*t);
    if (uses_field(t->tipo) && f != nullptr && !fits(t->tipo, t->largura, f)) return false;
  }
  return true;
}

// Builds the text of a field-using row into work; a text shorter than the
// width is filled as `fill` says.
Fill build_text(int t, std::size_t w, const void* f, char* work) {
  work[0] = '\0';
  const auto* fb = static_cast<const unsigned char*>(f);
  if (t >= 2 && t <= 7) {
    int n = integer_bytes(t);
    uint64_t v = yv::field::get(f, static_cast<std::size_t>(n));
    bool negative = (t % 2 == 0) && (fb[n - 1] & 0x80);
    if (negative) {
      v = (~v + 1) & (n == 8 ? ~0ULL : (1ULL << (8 * n)) - 1);
      if (w > 0) {
        work[0] = '-';
        last_digits(work + 1, v, w - 1);
      }
    } else {
      last_digits(work, v, w);
    }
  } else if (t == 10) {
    yv::copy_text(work, w + 1, std::string_view(static_cast<const char*>(f), yv::bounded_len(static_cast<const char*>(f), w)));
    return Fill::Blanks;
  } else if (t == 14) {
    Yalfaunpack(work, fb, static_cast<uint32_t>(w));
  } else if (t == 15) {
    _VALOR_btoa(static_cast<const FIXVAL*>(f), work, static_cast<int32_t>(w));
  } else if (t >= 16 && t <= 23) {
    BIN8 v{};
    std::memcpy(v.b, f, static_cast<std::size_t>(t - 15));
    _8btoa(&v, work, static_cast<uint32_t>(w));
  } else if (t >= 27 && t <= 30) {
    const auto* d = static_cast<const DATAC*>(f);
    int day = DATAC_dia(d), month = DATAC_mes(d), yy = DATAC_ano(d), yyyy = DATAC_ano1(d);
    if (t == 27) {
      if (w == 4) std::snprintf(work, kWork, "%02d%02d", day, month);
      else if (w == 8) DATAC_dtoa_DDMMAAAA(work, d);
      else std::snprintf(work, kWork, "%02d%02d%02d", day, month, yy);
    } else if (t == 28) {
      if (w == 4) std::snprintf(work, kWork, "%02d%02d", month, day);
      else if (w == 8) std::snprintf(work, kWork, "%04d%02d%02d", yyyy, month, day);
      else std::snprintf(work, kWork, "%02d%02d%02d", yy, month, day);
    } else if (t == 29) {
      if (w == 4) std::snprintf(work, kWork, "%02d%02d", month, yy);
      else if (w == 6) std::snprintf(work, kWork, "%02d%04d", month, yyyy);
    } else {
      if (w == 4) std::snprintf(work, kWork, "%02d%02d", yy, month);
      else if (w == 6) std::snprintf(work, kWork, "%04d%02d", yyyy, month);
    }
  } else if (t >= 31 && t <= 38) {
    kBstr[t - 31].write(work, f);
    return Fill::Blanks;
  } else if ((t >= 39 && t <= 45) || t == 57) {
    std::size_t n = static_cast<std::size_t>(codalf_length(t));
    if (w > n) {
      std::memset(work, '0', w - n);
      CODALFA_opc_extrai(work + (w - n), fb, static_cast<int>(n), 6, static_cast<int>(n));
    } else {
      CODALFA_opc_extrai(work, fb, static_cast<int>(n), 6, static_cast<int>(w));
    }
  } else if (t >= 46 && t <= 55) {
    YBINARIO_btoafixo(t - 37, work, f, static_cast<int>(w));
  } else if (t == 56) {
    if (YBASE64_codifica(work, kReadMax + 1, f, static_cast<long>(3 * w), 0) != YB64_OK) work[0] = '\0';
    return Fill::Blanks;
  } else if (t == 58) {
    FIXVAL v;
    _VALOR_mul_byte(&v, static_cast<const FIXVAL*>(f), 100);
    _VALOR_btoa(&v, work, static_cast<int32_t>(w));
  } else if (t == 59) {
    FIXVAL4_btoa(static_cast<const FIXVAL4*>(f), work, static_cast<int32_t>(w));
  } else if (t == 60) {
    FIXVAL4 v;
    FIXVAL4_div_byte(&v, static_cast<const FIXVAL4*>(f), 100);
    FIXVAL4_btoa(&v, work, static_cast<int32_t>(w));
  } else if (t == 61) {
    CODSTR50_btoa(work, static_cast<const CODSTR50*>(f));
    return Fill::Blanks;
  } else if (t == 62) {
    CODSTR52_btoa(work, static_cast<const CODSTR52*>(f));
    return Fill::Blanks;
  }
  return Fill::Zeros;
}

// The line being written: every character is admitted only while room for
// CR, LF and the NUL remains behind it.
class Line {
 public:
  Line(char* buf, std::size_t size) : buf_(buf), size_(size) {}
  bool put(char c) {
    if (size_ - n_ - 1 <= 3) {
      buf_[n_] = '\0';
      return false;
    }
    buf_[n_++] = c;
    return true;
  }
  bool put(const char* s, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i)
      if (!put(s[i])) return false;
    return true;
  }
  bool repeat(char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!put(c)) return false;
    return true;
  }
  // CR LF when asked, and the NUL; false (line cut) when a buffer smaller
  // than that tail has no room left for it.
  bool finish(bool crlf) {
    std::size_t tail = crlf ? 3 : 1;
    if (size_ - n_ < tail) {
      buf_[n_] = '\0';
      return false;
    }
    if (crlf) {
      buf_[n_++] = '\r';
      buf_[n_++] = '\n';
    }
    buf_[n_] = '\0';
    return true;
  }

 private:
  char* buf_;
  std::size_t size_;
  std::size_t n_ = 0;
};

bool write_row(Line& line, const YSDF_CAMPO& row, void* f) {
  int t = row.tipo;
  std::size_t w = row.largura;
  if (constant_type(t)) {
    const char* c = row.campo != nullptr ? static_cast<const char*>(row.campo) : "";
    std::size_t len = std::strlen(c), times = t == 11 ? 1 : w;
    for (std::size_t i = 0; i < times; ++i)
      if (!line.put(c, len)) return false;
    return true;
  }
  if (t == 24) return line.repeat('0', w);
  if (!uses_field(t) || f == nullptr) return line.repeat(' ', contribution(row));
  char work[kWork];
  Fill fill = build_text(t, w, f, work);
  std::size_t len = std::strlen(work), want = contribution(row);
  if (len >= want) return line.put(work + (len - want), want);
  if (fill == Fill::Zeros) return line.repeat('0', want - len) && line.put(work, len);
  return line.put(work, len) && line.repeat(' ', want - len);
}

int write_line(const Relocation& r, char* linha, int tamanho, const YSDF_CAMPO* tabela) {
  if (linha == nullptr || tabela == nullptr) return YSDF_ARGUMENTO_INVALIDO;
  if (tamanho <= 0) return YSDF_NAO_CABE;
  if (!table_reachable(tabela, r)) {
    linha[0] = '\0';
    return YSDF_FORA_DO_ALCANCE;
  }
  // Every field is checked before the first is written: a value wider than
  // its field writes no line at all, never one with another value in it.
  if (!line_fits(tabela, r)) {
    linha[0] = '\0';
    return YSDF_ARGUMENTO_INVALIDO;
  }
  Line line(linha, static_cast<std::size_t>(tamanho));
  const YSDF_CAMPO* row = tabela;
  for (; row->tipo != 0; ++row)
    if (!write_row(line, *row, r.field(*row))) return YSDF_NAO_CABE;
  return line.finish(row->largura != 0) ? YSDF_OK : YSDF_NAO_CABE;
}

// A number with more digits than its form would lose its leading ones to
// the parts' modulo: another date. The form's digits are all it may have.
bool read_date(int t, std::size_t w, DATAC* d, const char* s) {
  const auto number = read_number(s, false);
  if (!number) return false;
  const unsigned long long v = *number;
  if (w != 4 && w != 8 && t <= 28 && v > 999999) return false;
  auto part = [v](unsigned long long div, unsigned long long mod) { return static_cast<int>(v / div % mod); };
  if (t == 27) {
    if (w == 4) DATAC_monta(d, part(100, 100), part(1, 100), 2000);
    else if (w == 8) DATAC_fmt_atod(d, DATAC_EMPACOTADA, 1, s);
    else DATAC_monta(d, part(10000, 100), part(100, 100), part(1, 100));
  } else if (t == 28) {
    if (w == 4) DATAC_monta(d, part(1, 100), part(100, 100), 2000);
    else if (w == 8) DATAC_monta(d, part(1, 100), part(100, 100), part(10000, 10000));
    else DATAC_monta(d, part(1, 100), part(100, 100), part(10000, 100));
  } else if (t == 29) {
    if (w == 4) DATAC_monta(d, 1, part(100, 100), part(1, 100));
    else if (w == 6) DATAC_monta(d, 1, part(10000, 100), part(1, 10000));
  } else {
    if (w == 4) DATAC_monta(d, 1, part(1, 100), part(100, 100));
    else if (w == 6) DATAC_monta(d, 1, part(1, 100), part(100, 10000));
  }
  return true;
}

constexpr uint64_t kMaxRaw = yv::fixval::kTextMax;

// Converts the row's characters into its field; false, the field as it was,
// when the field cannot hold the value they give: a number past its bytes
// or the money value, a digit string or packed code longer than its type or
// with a character the code lacks.
bool read_field(int t, std::size_t w, void* f, const char* s) {
  auto* fb = static_cast<unsigned char*>(f);
  if (t >= 2 && t <= 7) {
    const std::size_t n = static_cast<std::size_t>(integer_bytes(t));
    const uint64_t max = t % 2 == 0 ? (1ULL << (8 * n - 1)) - 1 : (1ULL << (8 * n)) - 1;
    const auto v = read_number(s, t % 2 == 0, max);
    if (!v) return false;
    yv::field::put(f, n, *v);
  } else if (t == 10) {
    std::memcpy(f, s, w);
    fb[w] = '\0';
  } else if (t == 14) {
    Yalfapack(fb, s, static_cast<uint32_t>(w));
  } else if (t == 15 || t == 58 || t == 59) {
    // Raw integers; four implied decimals into a FIXVAL lose the two it
    // has no room for, as the form says, but the text must be a value.
    if (!yv::magnitude_fits(s, 0, kMaxRaw)) return false;
    if (t == 59) {
      FIXVAL4_atob(static_cast<FIXVAL4*>(f), s);
    } else {
      _VALOR_atob(static_cast<FIXVAL*>(f), s);
      if (t == 58) _VALOR_div_byte(static_cast<FIXVAL*>(f), static_cast<FIXVAL*>(f), 100);
    }
  } else if (t >= 16 && t <= 22) {
    BIN8 v;
    _ato8(&v, s);
    std::size_t n = static_cast<std::size_t>(t - 15);
    if (!ato8_exact(s)) return false;
    return yv::field::transfer(f, n, v.b, 8);
  } else if (t == 23) {
    if (!ato8_exact(s)) return false;
    _ato8(static_cast<BIN8*>(f), s);
  } else if (t >= 27 && t <= 30) {
    return read_date(t, w, static_cast<DATAC*>(f), s);
  } else if (t >= 31 && t <= 38) {
    static constexpr std::size_t kDigits[] = {38, 35, 33, 31, 28, 26, 23, 21};
    if (!yv::field::digit_string_fits(s, kDigits[t - 31])) return false;
    kBstr[t - 31].read(f, s);
  } else if ((t >= 39 && t <= 45) || t == 57) {
    // The whole field: the zeros written in front of a code longer than
    // its field go again, anything else there would be cut off.
    return yv::field::pack_code(fb, s, codalf_length(t));
  } else if (t >= 46 && t <= 55) {
    return yv::field::read_decimal(f, t - 37, s, 0);
  } else if (t == 56) {
    if (YBASE64_decodifica(f, static_cast<long>(3 * w), nullptr, s) != YB64_OK) std::memset(f, 0, 3 * w);
  } else if (t == 60) {
    // Multiplied by 100 into four decimals: that, too, must be a value.
    if (!yv::magnitude_fits(s, 0, kMaxRaw / 100)) return false;
    FIXVAL4_atob(static_cast<FIXVAL4*>(f), s);
    FIXVAL4_mul_byte(static_cast<FIXVAL4*>(f), static_cast<FIXVAL4*>(f), 100);
  } else if (t == 61 || t == 62) {
    // A field wider than the code holds its blanks past it; a character
    // there would be cut off the code.
    const std::size_t n = t == 61 ? sizeof(CODSTR50) : sizeof(CODSTR52);
    if (std::strlen(s) > n && std::strspn(s + n, " ") != std::strlen(s + n)) return false;
    if (t == 61)
      CODSTR50_atob(static_cast<CODSTR50*>(f), s);
    else
      CODSTR52_atob(static_cast<CODSTR52*>(f), s);
  }
  return true;
}

int read_line(const Relocation& r, const char* linha, const YSDF_CAMPO* tabela) {
  if (linha == nullptr || tabela == nullptr) return YSDF_ARGUMENTO_INVALIDO;
  if (!table_reachable(tabela, r)) return YSDF_FORA_DO_ALCANCE;
  const char* pos = linha;
  bool all_fit = true;
  for (const YSDF_CAMPO* row = tabela; row->tipo != 0; ++row) {
    // The whole contribution must lie inside the line, even the part beyond
    // what is converted, or the position would run past its end.
    std::size_t want = contribution(*row), have = 0;
    while (have < want && !is_line_end(pos[have])) ++have;
    if (have < want) break;  // this row and every later one keep their values
    void* f = r.field(*row);
    if (uses_field(row->tipo) && f != nullptr) {
      char work[kReadMax + 1];
      std::size_t n = want < kReadMax ? want : kReadMax;
      std::memcpy(work, pos, n);
      work[n] = '\0';
      if (!read_field(row->tipo, row->largura, f, work)) all_fit = false;
    }
    pos += want;
  }
  // A field that cannot hold its value keeps it and the others are read; the
  // line is no record of this table.
  return all_fit ? YSDF_OK : YSDF_ARGUMENTO_INVALIDO;
}

Relocation relocation(void* registro, const void* modelo) {
  Relocation r;
  r.on = registro != nullptr;
  r.record = reinterpret_cast<uintptr_t>(registro);
  r.model = reinterpret_cast<uintptr_t>(modelo);
  return r;
}

}  // namespace

extern "C" {

int YSDF_escreve(void* registro, char* linha, int tamanho, const YSDF_CAMPO* tabela, const void* modelo) {
  return write_line(relocation(registro, modelo), linha, tamanho, tabela);
}

int sdffar_escreve(char* linha, const YSDF_CAMPO* tabela, int tamanho) {
  return write_line(Relocation{}, linha, tamanho, tabela);
}

int YSDF_le(void* registro, const char* linha, const YSDF_CAMPO* tabela, const void* modelo) {
  return read_line(relocation(registro, modelo), linha, tabela);
}

int sdffar_le(const char* linha, const YSDF_CAMPO* tabela) { return read_line(Relocation{}, linha, tabela); }

const char* YSDF_versao_da_biblioteca(void) { return YSDF_texto_id_versao; }

}  // extern "C"
