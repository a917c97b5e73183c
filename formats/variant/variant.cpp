// Variant value converter: tagged 16-byte values of front ends stored into
// record fields of every value type, one field at a time.
#include "variant.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "apptypes0.h"
#include "b64.h"
#include "field_bytes.hpp"
#include "fixval0.h"
#include "fixval4.h"
#include "fixval_texto.hpp"
#include "yv_textlog.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

static_assert(sizeof(CNVDELPH_VARIANTE) == 16);
static_assert(sizeof(CNVDELPH_DESCRITOR) == 16);
static_assert(offsetof(CNVDELPH_DESCRITOR, tipo) == 0 && offsetof(CNVDELPH_DESCRITOR, deslocamento) == 4 &&
              offsetof(CNVDELPH_DESCRITOR, largura) == 8 && offsetof(CNVDELPH_DESCRITOR, parametro) == 12);
static_assert(sizeof(CNVDELPH_CAMPO) == 20 && offsetof(CNVDELPH_CAMPO, descritor) == 4);

const char* YDELPH_nome_do_log = "LOG_YDEL.TXT";

namespace {

// Digits a 21-byte number holds.
constexpr std::size_t kMaxDigits = 50;
constexpr uint64_t kMaxRaw = yv::fixval::kTextMax;
// Digits of a packed decimal that are looked at.
constexpr int kPackedMax = 32;

const unsigned char* slot(const void* v) { return static_cast<const unsigned char*>(v) + 8; }
template <typename T>
T slot_as(const void* v) {
  T x;
  std::memcpy(&x, slot(v), sizeof x);
  return x;
}
uint32_t slot_u32(const void* v) { return slot_as<uint32_t>(v); }
uint64_t slot_u64(const void* v) { return slot_as<uint64_t>(v); }

// The text a text kind holds: the pointed-to text, or the argument itself.
const char* kind_text(const void* v, int kind) {
  return kind == CNVDELPH_TEXTO_DIRETO ? static_cast<const char*>(v) : slot_as<const char*>(v);
}

// The digits of a packed decimal, high half of each byte first: its integer
// digits, or all of them.
std::string packed_digits(const unsigned char* rec, bool integer_only, int max) {
  int total = rec[4], places = rec[5];
  int count = integer_only ? (total > places ? total - places : 0) : total;
  if (count > max) count = max;
  std::string s;
  for (int i = 0; i < count; ++i) {
    int b = rec[6 + i / 2];
    s += static_cast<char>('0' + (i % 2 == 0 ? b >> 4 : b & 15) % 10);
  }
  return s;
}

std::string printed(const char* fmt, int decimals, double x) {
  int n = std::snprintf(nullptr, 0, fmt, decimals, x);
  if (n < 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, fmt, decimals, x);
  return s;
}

std::string u64_text(uint64_t v) {
  BIN8 b = {};
  yv::field::put(b.b, 8, v);
  char t[24];
  return _8toa(t, &b);
}

enum class Use { Text, Date, Time };

// The value's text for the text, packed-text, date and time conversions;
// false when the kind is not one of theirs. `none` tells a missing text.
bool value_text(const void* v, int kind, Use use, std::string& out, bool& none) {
  none = false;
  if (v == nullptr) return false;
  switch (kind) {
    case CNVDELPH_TEXTO:
    case CNVDELPH_TEXTO_B:
    case CNVDELPH_TEXTO_DIRETO: {
      const char* t = kind_text(v, kind);
      none = t == nullptr;
      out = t != nullptr ? t : "";
      return true;
    }
    case CNVDELPH_INTEIRO:
      out = u64_text(slot_u32(v));
      return true;
    case CNVDELPH_REAL:
      // Measured first: a huge number prints hundreds of digits.
      out = printed("%.*f", 6, slot_as<double>(v));
      return true;
    case CNVDELPH_MOEDA: {
      if (use != Use::Text) {
        out = u64_text(slot_u64(v));
        return true;
      }
      BIN8 b = {};
      yv::field::put(b.b, 8, slot_u64(v));
      char t[32];
      out = _8toafixo(t, &b, 4);
      return true;
    }
    case CNVDELPH_DECIMAL: {
      const auto* rec = slot_as<const unsigned char*>(v);
      none = rec == nullptr;
      out = rec == nullptr ? "" : packed_digits(rec, true, use == Use::Date ? 8 : use == Use::Time ? 6 : kPackedMax);
      return true;
    }
    default:
      return false;
  }
}

// The decimal digits as a 21-byte number; false when they are more than it holds.
bool digits_to_binq(std::string digits, BINQ21& q) {
  std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  if (digits.size() > kMaxDigits) return false;
  BINQ21_atob(&q, digits.c_str());
  return true;
}

// v followed by d zeros, as a 21-byte number.
bool scaled_to_binq(const std::string& v, int d, BINQ21& q) {
  if (v.find_first_not_of('0') == std::string::npos) return digits_to_binq("0", q);
  if (static_cast<std::size_t>(d) > kMaxDigits) return false;
  return digits_to_binq(v + std::string(static_cast<std::size_t>(d), '0'), q);
}

int mod(int x, int m) { return (x % m + m) % m; }

int atoi_part(const std::string& s, std::size_t at, std::size_t len) {
  return at < s.size() ? std::atoi(s.substr(at, len).c_str()) : 0;
}

void set_part(int* p, int v) {
  if (p != nullptr) *p = v;
}

// Raw units of a money value from the kinds that give them directly; false
// when the amount does not fit the 6-byte value.
template <typename V, typename Atov, typename AtrLong>
int money(V* out, const void* v, int kind, int decimals, uint64_t currency_divisor, Atov atov, AtrLong atr_long) {
  if (out == nullptr) return 0;
  std::memset(out, 0, sizeof *out);
  if (v == nullptr) return 0;
  auto store_raw = [&](uint64_t raw) {
    if (raw > kMaxRaw) return 0;
    atr_long(out, static_cast<int64_t>(raw));
    return 1;
  };
  switch (kind) {
    case CNVDELPH_TEXTO:
    case CNVDELPH_TEXTO_DIRETO: {
      // The reader wraps an amount past the value into another one.
      const char* t = kind_text(v, kind);
      if (!yv::magnitude_fits(t, decimals, kMaxRaw)) return 0;
      if (t != nullptr) atov(out, t);
      return 1;
    }
    case CNVDELPH_INTEIRO:
      return store_raw(slot_u32(v));
    case CNVDELPH_REAL: {
      double x = slot_as<double>(v);
      double scale = std::pow(10.0, decimals);
      if (!std::isfinite(x) || std::fabs(x) * scale > static_cast<double>(kMaxRaw)) return 0;
      // Printed with its decimals the number may round up past the value.
      const std::string t = printed("%.*f", decimals, x);
      if (!yv::magnitude_fits(t.c_str(), decimals, kMaxRaw)) return 0;
      atov(out, t.c_str());
      return 1;
    }
    case CNVDELPH_MOEDA:
      return store_raw(slot_u64(v) / currency_divisor);
    case CNVDELPH_DECIMAL: {
      const auto* rec = slot_as<const unsigned char*>(v);
      if (rec == nullptr) return 1;
      uint64_t raw = 0;
      for (char c : packed_digits(rec, false, kPackedMax)) {
        raw = raw * 10 + static_cast<uint64_t>(c - '0');
        if (raw > kMaxRaw) return 0;
      }
      return store_raw(raw);
    }
    default:
      return 0;
  }
}

int fixval_decimals() { return yv::fixval::text_decimals(); }

int binary(void* f, int w, int d, const void* v, int kind) {
  if (f == nullptr || w < 0) return 0;
  if (d < 0) d = 0;
  BINQ21 q = {};
  bool ok = v != nullptr;
  if (ok) {
    switch (kind) {
      case CNVDELPH_TEXTO:
      case CNVDELPH_TEXTO_DIRETO: {
        const char* t = kind_text(v, kind);
        if (t != nullptr && static_cast<std::size_t>(d) > kMaxDigits) return 0;
        // The large-decimal reader keeps the last digits of a longer number.
        if (t != nullptr && !yv::field::read_decimal(q.b, sizeof q.b, t, d)) return 0;
        break;
      }
      case CNVDELPH_INTEIRO:
        ok = scaled_to_binq(u64_text(slot_u32(v)), d, q);
        break;
      case CNVDELPH_REAL: {
        double x = slot_as<double>(v);
        if (!(x > 0)) break;  // negative, zero or not a number: 0
        if (static_cast<std::size_t>(d) > kMaxDigits || !std::isfinite(x) || x * std::pow(10.0, d) >= 1e50) return 0;
        BINQ21_atob_fixo(&q, printed("%.*f", d, x).c_str(), d);
        break;
      }
      case CNVDELPH_MOEDA: {
        uint64_t c = slot_u64(v);
        if (d >= 4) {
          ok = scaled_to_binq(u64_text(c), d - 4, q);
        } else {
          for (int i = d; i < 4; ++i) c /= 10;
          ok = digits_to_binq(u64_text(c), q);
        }
        break;
      }
      case CNVDELPH_DECIMAL: {
        const auto* rec = slot_as<const unsigned char*>(v);
        if (rec != nullptr) ok = scaled_to_binq(packed_digits(rec, true, kPackedMax), d, q);
        break;
      }
      default:
        ok = false;
        std::memset(f, 0, static_cast<std::size_t>(w));
        return 0;
    }
  }
  if (!ok) {
    if (v == nullptr) std::memset(f, 0, static_cast<std::size_t>(w));
    return 0;
  }
  return yv::field::transfer(f, static_cast<std::size_t>(w), q.b, sizeof q.b) ? 1 : 0;
}

int date_parts(int* dd, int* mm, int* yy, const void* v, int kind, bool separated) {
  if (separated && kind != CNVDELPH_TEXTO && kind != CNVDELPH_TEXTO_B && kind != CNVDELPH_TEXTO_DIRETO) return 0;
  std::string t;
  bool none;
  if (!value_text(v, kind, Use::Date, t, none)) return 0;
  std::size_t need = separated ? 10 : 8;
  if (kind == CNVDELPH_TEXTO_DIRETO && t.size() < need) return 0;
  if (separated) {
    set_part(dd, atoi_part(t, 0, 2));
    set_part(mm, atoi_part(t, 3, 2));
    set_part(yy, atoi_part(t, 6, 4));
  } else {
    set_part(yy, atoi_part(t, 0, 4));
    set_part(mm, atoi_part(t, 4, 2));
    set_part(dd, atoi_part(t, 6, 2));
  }
  return 1;
}

int time_parts(int* hh, int* mi, int* ss, const void* v, int kind) {
  std::string t;
  bool none;
  if (!value_text(v, kind, Use::Time, t, none)) return 0;
  set_part(hh, atoi_part(t, 0, 2));
  set_part(mi, atoi_part(t, 2, 2));
  set_part(ss, atoi_part(t, 4, 2));
  return 1;
}

// The value as a 4-byte unsigned integer, for the flag and bit types.
bool u32_value(const void* v, int kind, uint32_t& out) {
  unsigned char b[4];
  if (!binary(b, 4, 0, v, kind)) return false;
  out = static_cast<uint32_t>(yv::field::get(b, 4));
  return true;
}

// Replaces the bits under the mask in the first min(w, 4) bytes.
int put_bits(unsigned char* f, int w, uint32_t mask, uint32_t bits) {
  std::size_t n = w < 4 ? static_cast<std::size_t>(w) : 4;
  uint64_t cur = yv::field::get(f, n);
  yv::field::put(f, n, (cur & ~uint64_t(mask)) | (bits & mask));
  return 1;
}

// A masked value: its bits outside the mask, or past the field's bytes,
// would be lost, and the field would hold another value (0, field as it was).
int masked_value(unsigned char* f, int w, uint32_t mask, uint32_t value) {
  if ((value & ~mask) != 0 || !yv::field::fits_bits(value, 32, 0, w < 4 ? static_cast<std::size_t>(w) : 4)) return 0;
  return put_bits(f, w, mask, value);
}

// A value past the field's bits, its 32 bits or the field's bytes is not
// stored (0, the field as it was): its high bits would be dropped.
int bit_field(unsigned char* f, int w, uint32_t p, uint32_t value) {
  unsigned count = p & 0xFF, shift = (p >> 8) & 0xFF;
  if (count == 0 || count > 31) return 0;
  if (!yv::field::fits_bits(value, count, shift, w < 4 ? static_cast<std::size_t>(w) : 4)) return 0;
  if (shift >= 32) return 1;  // the mask lies outside the 4 bytes: only 0 fits, nothing to change
  uint32_t mask = static_cast<uint32_t>(((uint64_t(1) << count) - 1) << shift);
  return put_bits(f, w, mask, static_cast<uint32_t>(uint64_t(value) << shift));
}

// The code of a letter text in the family of the type; none for a text of
// more than one character or a letter the family lacks.
std::optional<int> letter_code(int type, const char* text) {
  switch (type) {
    case 9: return yv::field::letter_code(text, LETRABIN_para_binario, LETRABIN_para_letra);
    case 10: return yv::field::letter_code(text, LETR0BIN_para_binario, LETR0BIN_para_letra);
    case 11: return yv::field::letter_code(text, LETRNBIN_para_binario, LETRNBIN_para_letra);
    default: return yv::field::letter_code(text, LETR0NBIN_para_binario, LETR0NBIN_para_letra);
  }
}

// Types 20 to 26: the parts printed as digits and stored as a number.
int digits_field(unsigned char* f, int w, int type, const void* v, int kind) {
  int a = 0, b = 0, c = 0;
  char t[32];
  if (type <= 24) {
    if (!date_parts(&a, &b, &c, v, kind, false)) return 0;  // day, month, year
    // A part read with a sign has no digits of a date: its modulo would
    // print another number.
    if (a < 0 || b < 0 || c < 0) return 0;
    switch (type) {
      case 20: std::snprintf(t, sizeof t, "%02d%02d", mod(a, 100), mod(b, 100)); break;
      case 21: std::snprintf(t, sizeof t, "%02d%02d%02d", mod(a, 100), mod(b, 100), mod(c, 100)); break;
      case 22: std::snprintf(t, sizeof t, "%02d%02d%04d", mod(a, 100), mod(b, 100), mod(c, 10000)); break;
      case 23: std::snprintf(t, sizeof t, "%02d%02d", mod(b, 100), mod(c, 100)); break;
      default: std::snprintf(t, sizeof t, "%02d%04d", mod(b, 100), mod(c, 10000)); break;
    }
  } else {
    if (!time_parts(&a, &b, &c, v, kind) || a < 0 || b < 0 || c < 0) return 0;
    if (type == 25) std::snprintf(t, sizeof t, "%02d%02d", mod(a, 100), mod(b, 100));
    else std::snprintf(t, sizeof t, "%02d%02d%02d", mod(a, 100), mod(b, 100), mod(c, 100));
  }
  BINQ21 q;
  BINQ21_atob(&q, t);
  std::memset(f, 0, static_cast<std::size_t>(w));
  return yv::field::transfer(f, static_cast<std::size_t>(w), q.b, sizeof q.b) ? 1 : 0;
}

int convert_one(const CNVDELPH_DESCRITOR* d, const void* v, int kind, void* rec, int size) {
  if (d == nullptr || rec == nullptr) return 0;
  // Only the offset is compared with the size, as tables expect; one below
  // zero would reach memory in front of the record.
  if (size > 0 && (d->deslocamento >= size || d->deslocamento < 0)) return 0;
  auto* f = static_cast<unsigned char*>(rec) + d->deslocamento;
  int w = d->largura;
  uint32_t p = d->parametro;
  switch (d->tipo) {
    case 0: return YDELPH_pegou_binario(f, w, p > 1000 ? 1000 : static_cast<int>(p), v, kind);
    case 1: return YDELPH_pegou_string(reinterpret_cast<char*>(f), w, 0, v, kind);
    case 2: return YDELPH_pegou_string(reinterpret_cast<char*>(f), w, 1, v, kind);
    case 3: return YDELPH_pegou_compacto(f, w, v, kind);
    case 4:
    case 5:
    case 8: {
      uint32_t x;
      if (!u32_value(v, kind, x)) return 0;
      if (d->tipo == 4) return put_bits(f, w, p, x != 0 ? p : 0);
      if (d->tipo == 5) return masked_value(f, w, p, x);
      return bit_field(f, w, p, x);
    }
    case 6: return YDELPH_pegou_valor(reinterpret_cast<FIXVAL*>(f), v, kind);
    case 7: return YDELPH_pegou_sequencia_de_bits(f, w, static_cast<int>(p & 0xFFFF), static_cast<int>((p >> 16) & 0xFF), v, kind);
    case 9:
    case 10:
    case 11:
    case 12: {
      std::string t;
      bool none;
      if ((p & 0xFF) == 0 || !value_text(v, kind, Use::Text, t, none)) return 0;
      const auto code = letter_code(d->tipo, t.c_str());
      return code ? bit_field(f, w, p, static_cast<uint32_t>(*code)) : 0;
    }
    case 13: return YDELPH_pegou_val4casas(reinterpret_cast<FIXVAL4*>(f), v, kind);
    case 14: return YDELPH_pegou_base64(f, w, v, kind);
    case 20: case 21: case 22: case 23: case 24: case 25: case 26:
      return digits_field(f, w, d->tipo, v, kind);
    case 27: {
      int dd = 0, mm = 0, yy = 0;
      if (!date_parts(&dd, &mm, &yy, v, kind, (p & 1) != 0)) return 0;
      DATAC_fmt_monta(reinterpret_cast<DATAC*>(f), DATAC_EMPACOTADA, dd, mm, yy);
      return 1;
    }
    case 28: case 29: case 30: case 31:
      return YDELPH_pegou_string(reinterpret_cast<char*>(f), w << (d->tipo - 27), 0, v, kind);
    case 40: return YDELPH_pegou_codalfa(f, w, p > 1000 ? 1000 : static_cast<int>(p), v, kind);
    default: return 0;
  }
}

}  // namespace

extern "C" {

int CNVDELPH_trata_tabela(const CNVDELPH_CAMPO* tabela, int linhas, int flags, int32_t identificador,
                          const void* valor, int tipo_valor, void* registro, int tamanho_registro) {
  if (tabela == nullptr || linhas <= 0) return 0;
  const CNVDELPH_CAMPO* row = nullptr;
  if (flags & CNVDELPH_BUSCA_BINARIA) {
    int lo = 0, hi = linhas - 1;
    while (lo <= hi && row == nullptr) {
      int mid = lo + (hi - lo) / 2;
      if (tabela[mid].identificador == identificador) row = &tabela[mid];
      else if (tabela[mid].identificador < identificador) lo = mid + 1;
      else hi = mid - 1;
    }
  } else {
    for (int i = 0; i < linhas && row == nullptr; ++i)
      if (tabela[i].identificador == identificador) row = &tabela[i];
  }
  return row != nullptr ? CNVDELPH_converte_um(&row->descritor, valor, tipo_valor, registro, tamanho_registro) : 0;
}

int CNVDELPH_converte_um(const CNVDELPH_DESCRITOR* descritor, const void* valor, int tipo_valor, void* registro,
                         int tamanho_registro) {
  return yv::guard(0, [&] { return convert_one(descritor, valor, tipo_valor, registro, tamanho_registro); });
}

int YDELPH_pegou_binario(void* campo, int largura, int decimais, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] { return binary(campo, largura, decimais, valor, tipo_valor); });
}

int YDELPH_pegou_string(char* campo, int largura, int opcoes, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] {
    std::string t;
    bool none;
    if (campo == nullptr || largura < 0 || !value_text(valor, tipo_valor, Use::Text, t, none)) return 0;
    // A longer text would be cut: a key or a code that names another thing,
    // an amount with digits missing.
    std::size_t w = static_cast<std::size_t>(largura), n = t.size();
    if (n > w) return 0;
    std::memcpy(campo, t.data(), n);
    std::memset(campo + n, 0, w - n);
    if (!(opcoes & 1)) campo[w] = '\0';
    return 1;
  });
}

int YDELPH_pegou_compacto(unsigned char* campo, int largura, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] {
    std::string t;
    bool none;
    if (campo == nullptr || largura < 0 || !value_text(valor, tipo_valor, Use::Text, t, none)) return 0;
    if (t.size() > static_cast<std::size_t>(largura)) return 0;
    Yalfapack(campo, t.c_str(), static_cast<uint32_t>(largura));
    return 1;
  });
}

int YDELPH_pegou_valor(FIXVAL* v, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] {
    // Not _VALOR_atr_long: it keeps only 32 bits of the raw value.
    auto raw = [](FIXVAL* o, int64_t n) { FIXVALi_conv_de_operando(o, &n); };
    return money(v, valor, tipo_valor, fixval_decimals(), 100, _VALOR_atov, raw);
  });
}

int YDELPH_pegou_val4casas(FIXVAL4* v, const void* valor, int tipo_valor) {
  // The currency already counts ten-thousandths, as a FIXVAL4 does.
  return yv::guard(0, [&] { return money(v, valor, tipo_valor, 4, 1, FIXVAL4_atov, FIXVAL4_atr_long); });
}

int YDELPH_pegou_data(int* dia, int* mes, int* ano, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] { return date_parts(dia, mes, ano, valor, tipo_valor, false); });
}

int YDELPH_pegou_sep_data(int* dia, int* mes, int* ano, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] { return date_parts(dia, mes, ano, valor, tipo_valor, true); });
}

int YDELPH_pegou_horario(int* hora, int* minuto, int* segundo, const void* valor, int tipo_valor) {
  return yv::guard(0, [&] { return time_parts(hora, minuto, segundo, valor, tipo_valor); });
}

int YDELPH_pegou_sequencia_de_bits(unsigned char* campo, int largura, int n, int marcador, const void* valor,
                                   int tipo_valor) {
  if (campo == nullptr || largura < 0) return 0;
  std::memset(campo, 0, static_cast<std::size_t>(largura));
  if (valor == nullptr || (tipo_valor != CNVDELPH_TEXTO && tipo_valor != CNVDELPH_TEXTO_DIRETO)) return 0;
  const char* t = kind_text(valor, tipo_valor);
  if (t == nullptr) return 1;
  const char clear = static_cast<char>((marcador & 0xFF) != 0 ? (marcador & 0xFF) : '-');
  // A bit set past the field would be lost: the field stays cleared, 0.
  return yv::field::read_bits(campo, static_cast<std::size_t>(largura), n < 0 ? 0 : static_cast<uint64_t>(n), clear, t)
             ? 1
             : 0;
}

int YDELPH_pegou_base64(void* campo, int largura, const void* valor, int tipo_valor) {
  if (campo == nullptr || largura < 0) return 0;
  std::memset(campo, 0, static_cast<std::size_t>(largura));
  if (valor == nullptr || (tipo_valor != CNVDELPH_TEXTO && tipo_valor != CNVDELPH_TEXTO_DIRETO)) return 0;
  const char* t = kind_text(valor, tipo_valor);
  if (t != nullptr && YBASE64_decodifica(campo, largura, nullptr, t) == YB64_OK) return 1;
  // The decoder leaves the bytes that fitted before it failed: cleared, as
  // the field of any failed decoding is.
  std::memset(campo, 0, static_cast<std::size_t>(largura));
  return 0;
}

int YDELPH_pegou_codalfa(unsigned char* campo, int largura, int n, const void* valor, int tipo_valor) {
  if (campo == nullptr || largura < 0) return 0;
  std::memset(campo, 0, static_cast<std::size_t>(largura));
  // The packed code must lie inside the field it is stored into.
  if (valor == nullptr || n < 0 || (static_cast<long>(n) * 6 + 7) / 8 > largura) return 0;
  char digits[48];
  const char* t;
  if (tipo_valor == CNVDELPH_TEXTO || tipo_valor == CNVDELPH_TEXTO_DIRETO) {
    t = kind_text(valor, tipo_valor);
    if (t == nullptr) t = "";
    // A character the code lacks, or more characters than it holds (but for
    // leading zeros), would make another code: the field stays cleared.
    if (n == 0) return 1;
    return yv::field::pack_code(campo, t, n) ? 1 : 0;
  } else if (tipo_valor == CNVDELPH_INTEIRO) {
    // Exactly n digits: a wider integer would keep its last n, another code.
    if (n > 40 || !yv::fits_digits(slot_u32(valor), static_cast<std::size_t>(n))) return 0;
    BIN8 b = {};
    yv::field::put(b.b, 8, slot_u32(valor));
    _8btoa(&b, digits, static_cast<uint32_t>(n));
    t = digits;
  } else {
    return 0;
  }
  CODALFA_opc_salva(campo, t, n, CODALF_ZEROS_A_ESQUERDA | CODALF_MANTEM_DIREITA);
  return 1;
}

int YDELPH_transferiu_binario(void* destino, int largura_destino, const void* origem, int largura_origem) {
  if (largura_destino < 0 || largura_origem < 0) return 0;
  if ((destino == nullptr && largura_destino > 0) || (origem == nullptr && largura_origem > 0)) return 0;
  return yv::field::transfer(destino, static_cast<std::size_t>(largura_destino), origem,
                             static_cast<std::size_t>(largura_origem))
             ? 1
             : 0;
}

const char* YDELPH_aponta_nome_do_log(void) { return YDELPH_nome_do_log; }

void YDELPH_printlog(const char* formato, ...) {
  va_list ap;
  va_start(ap, formato);
  yv::textlog::append(YDELPH_nome_do_log, formato, ap);
  va_end(ap);
}

void YDELPH_dump(const void* endereco, int tamanho) {
  yv::guard_void([&] { YDELPH_printlog("%s", yv::textlog::dump_text(endereco, tamanho).c_str()); });
}

}  // extern "C"
