// Dates and times of records: DATAC in its two encodings, HORAC and HHMMSS.
#include "datac.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bin.h"
#include "le_bytes.hpp"
#include "rtclock.h"
#include "yv_number.hpp"

int32_t DATAC_formato = 0;

const char* DATAC_txt_semana[7] = {"S\xE1" "bado",      "Domingo",       "Segunda-feira",
                                   "Ter\xE7" "a-feira", "Quarta-feira", "Quinta-feira",
                                   "Sexta-feira"};

namespace {

constexpr uint32_t kPacked = 1u << 23;
constexpr uint32_t kMarker = 1u << 21;
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Far enough for the next 29 February; a search that has not ended by then
// never will (a day no month has, or a decimal year wrapping at the pivot).
constexpr int kMaxYearsSearched = 8;
constexpr int kMaxYear = 9999;

// A missing date reads as the null date and a missing destination takes
// nothing, so no operation dereferences a null pointer.
uint32_t value_of(const DATAC* d) {
  if (d == nullptr) return 0;
  return static_cast<uint32_t>(d->b[0]) | static_cast<uint32_t>(d->b[1]) << 8 |
         static_cast<uint32_t>(d->b[2]) << 16;
}

void store(DATAC* d, uint32_t v) {
  if (d == nullptr) return;
  d->b[0] = static_cast<unsigned char>(v);
  d->b[1] = static_cast<unsigned char>(v >> 8);
  d->b[2] = static_cast<unsigned char>(v >> 16);
}

bool month_ok(int m) { return m >= 1 && m <= 12; }

int days_before(int m, int y) {
  // Dates decoded from files carry any month: one outside 1-12 counts no
  // days before it rather than reading outside the table.
  if (!month_ok(m)) return 0;
  return kDaysBeforeMonth[m - 1] + (y % 4 == 0 && m > 2 ? 1 : 0);
}

struct Ymd {
  int y, m, d;
};

Ymd parts(const DATAC* dt) { return {DATAC_ano1(dt), DATAC_mes(dt), DATAC_dia(dt)}; }

bool valid(const Ymd& p) { return month_ok(p.m) && p.d >= 1 && p.d <= DATAC_dias_no_mes(p.m, p.y); }

// Days since 1 January of year 0 (day 0), on the system's calendar where every
// fourth year is leap.
int64_t serial(const Ymd& p) {
  int64_t y = p.y;
  int64_t leaps = y > 0 ? (y - 1) / 4 + 1 : 0;
  return y * 365 + leaps + days_before(p.m, p.y) + p.d - 1;
}

Ymd from_serial(int64_t n) {
  int64_t cycles = n / 1461;  // 4-year cycles, each starting with a leap year
  int64_t rest = n % 1461;
  int64_t y = cycles * 4;
  if (rest >= 366) {
    rest -= 366;
    y += 1 + rest / 365;
    rest %= 365;
  }
  int yy = static_cast<int>(y);
  int m = 12;
  while (m > 1 && days_before(m, yy) > rest) --m;
  return {yy, m, static_cast<int>(rest - days_before(m, yy) + 1)};
}

// Moves by months and fixes a day beyond the new month's end: to the 1st of
// the month after, or to the month's last day.
void move_months(DATAC* dt, int n, bool inside) {
  Ymd p = parts(dt);
  if (!valid(p)) return;
  int months = p.m - 1 + n % 12;
  int64_t y = static_cast<int64_t>(p.y) + n / 12;
  if (months < 0) {
    months += 12;
    --y;
  } else if (months > 11) {
    months -= 12;
    ++y;
  }
  if (y < 0 || y > kMaxYear) return;
  Ymd r{static_cast<int>(y), months + 1, p.d};
  int last = DATAC_dias_no_mes(r.m, r.y);
  if (r.d > last) {
    if (inside) {
      r.d = last;
    } else {
      r.d = 1;
      ++r.m;  // never past December: December has 31 days
    }
  }
  DATAC_monta(dt, r.d, r.m, r.y);
}

unsigned horac_value(const HORAC* h) {
  if (h == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(h);
  return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

unsigned two(int v) { return static_cast<unsigned>(v) % 100; }
unsigned four(int v) { return static_cast<unsigned>(v) % 10000; }

// Searches year by year from the reference's year (step 1 forward, -1
// backward) while the built date lies on the wrong side of the reference.
int search_ddmm(DATAC* dst, const DATAC* ref, int ddmm, int step) {
  if (dst == nullptr || ref == nullptr) return 0;
  int y = DATAC_ano1(ref);
  int c = 0;
  for (int i = 0; i <= kMaxYearsSearched; ++i, y += step) {
    DATAC_monta(dst, ddmm / 100, ddmm % 100, y);
    c = DATAC_compara(dst, ref);
    if (c != -step) break;
  }
  return c;
}

}  // namespace

extern "C" {

DATAC* DATAC_fmt_monta(DATAC* dst, int formato, int dia, int mes, int ano) {
  uint32_t v;
  if (formato == DATAC_EMPACOTADA) {
    if (valid({ano, mes, dia})) {
      v = (static_cast<uint32_t>(dia) & 31) + (static_cast<uint32_t>(mes) & 15) * 32 +
          (static_cast<uint32_t>(ano) & 4095) * 512;
    } else if (dia == mes && mes == ano && dia >= 22 && dia <= 99 && dia % 11 == 0) {
      v = static_cast<uint32_t>(dia % 10) | kMarker;
    } else {
      v = 0;
    }
    v |= kPacked;
  } else {
    int64_t n = static_cast<int64_t>(dia) * 10000 + static_cast<int64_t>(mes) * 100 + ano % 100;
    v = static_cast<uint32_t>(n);
  }
  store(dst, v);
  return dst;
}

DATAC* DATAC_monta(DATAC* dst, int dia, int mes, int ano) {
  return DATAC_fmt_monta(dst, DATAC_formato, dia, mes, ano);
}

int DATAC_dia(const DATAC* d) {
  uint32_t v = value_of(d);
  if (!(v & kPacked)) return static_cast<int>(v / 10000);
  if (v & kMarker) return static_cast<int>((v & 31) % 10 * 11);
  return static_cast<int>(v & 31);
}

int DATAC_mes(const DATAC* d) {
  uint32_t v = value_of(d);
  if (!(v & kPacked)) return static_cast<int>(v / 100 % 100);
  if (v & kMarker) return static_cast<int>((v & 31) % 10 * 11);
  return static_cast<int>(v >> 5 & 15);
}

int DATAC_ano1(const DATAC* d) {
  uint32_t v = value_of(d);
  if (!(v & kPacked)) return v / 10000 == 0 ? 0 : RTCLOCK_ano_com_quatro(static_cast<int>(v % 100));
  if (v & kMarker) return static_cast<int>((v & 31) % 10 * 1111);
  return static_cast<int>(v >> 9 & 4095);
}

int DATAC_ano(const DATAC* d) { return DATAC_ano1(d) % 100; }

int DATAC_nao_zero(const DATAC* d) { return (value_of(d) & ~kPacked) != 0 ? 1 : 0; }

int DATAC_valida(const DATAC* d) { return valid(parts(d)) ? 1 : 0; }

int DATAC_compara(const DATAC* a, const DATAC* b) {
  Ymd x = parts(a), y = parts(b);
  if (x.y != y.y) return x.y < y.y ? -1 : 1;
  if (x.m != y.m) return x.m < y.m ? -1 : 1;
  if (x.d != y.d) return x.d < y.d ? -1 : 1;
  return 0;
}

int DATAC_igual(const DATAC* a, const DATAC* b) { return DATAC_compara(a, b) == 0 ? 1 : 0; }

unsigned long DATAC_ulong(const DATAC* d) {
  uint32_t v = value_of(d);
  if (!(v & kPacked)) return v;
  return static_cast<unsigned long>(DATAC_dia(d)) * 10000 + static_cast<unsigned long>(DATAC_mes(d)) * 100 +
         static_cast<unsigned long>(DATAC_ano1(d) % 100);
}

int DATAC_ddmmaa_igual(const DATAC* d, long n) {
  return n >= 0 && DATAC_ulong(d) == static_cast<unsigned long>(n) ? 1 : 0;
}

char* DATAC_edita_1sep(char* texto, const DATAC* d, char sep, int flags) {
  if (texto == nullptr) return texto;
  Ymd p = parts(d);
  if (flags & 1) {
    std::snprintf(texto, 11, "%02u%c%02u%c%04u", two(p.d), sep, two(p.m), sep, four(p.y));
  } else {
    std::snprintf(texto, 9, "%02u%c%02u%c%02u", two(p.d), sep, two(p.m), sep, two(p.y));
  }
  return texto;
}

char* DATAC_edita_sep(char* texto, const DATAC* d, char sep) { return DATAC_edita_1sep(texto, d, sep, 0); }
char* DATAC_edita(char* texto, const DATAC* d) { return DATAC_edita_sep(texto, d, '/'); }
char* DATAC_edita4(char* texto, const DATAC* d) { return DATAC_edita_1sep(texto, d, '/', 1); }

char* DATAC_dtoa(char* texto, const DATAC* d) {
  if (texto == nullptr) return texto;
  uint32_t v = value_of(d);
  if (!(v & kPacked)) {
    BIN8 b{};
    yv::le::put(b.b, 3, v);
    _8btoa(&b, texto, 6);
  } else {
    Ymd p = parts(d);
    std::snprintf(texto, 7, "%02u%02u%02u", two(p.d), two(p.m), two(p.y));
  }
  return texto;
}

char* DATAC_dtoa_DDMMAAAA(char* texto, const DATAC* d) {
  if (texto == nullptr) return texto;
  Ymd p = parts(d);
  std::snprintf(texto, 9, "%02u%02u%04u", two(p.d), two(p.m), four(p.y));
  return texto;
}

DATAC* DATAC_fmt_atod(DATAC* dst, int formato, int quatro, const char* texto) {
  // The leading number as atol reads it; one past 64 bits (which atol
  // saturates into a date of its own) reads as no number.
  int64_t n = texto != nullptr ? yv::leading_signed(texto).value_or(0) : 0;
  // A date has no sign: "-" is no digit, so the text holds no number. Taken
  // as one, its parts came out negative and built a value whose bit 23
  // claimed the other encoding.
  if (n < 0) n = 0;
  // More digits than DDMMAA (DDMMAAAA) would lose the leading ones to the
  // parts' modulo, or to the 23 bits of a decimal date: another date. Such
  // a number is no date either.
  if (n > (quatro ? 99999999 : 999999)) n = 0;
  if (formato == DATAC_DECIMAL && !quatro) {
    store(dst, static_cast<uint32_t>(n) & ~kPacked);
    return dst;
  }
  int ano;
  if (quatro) {
    ano = static_cast<int>(n % 10000);
    n /= 10000;
  } else {
    ano = RTCLOCK_ano_com_quatro(static_cast<int>(n % 100));
    n /= 100;
  }
  return DATAC_fmt_monta(dst, formato, static_cast<int>(n / 100 % 100), static_cast<int>(n % 100), ano);
}

DATAC* DATAC_atod(DATAC* dst, const char* texto) { return DATAC_fmt_atod(dst, DATAC_formato, 0, texto); }

DATAC* DATAC_atod_DDMMAAAA(DATAC* dst, const char* texto) {
  return DATAC_fmt_atod(dst, DATAC_formato, 1, texto);
}

int DATAC_converteu_formato(DATAC* d, int alvo) {
  if (d == nullptr) return 0;
  bool packed = (value_of(d) & kPacked) != 0;
  if ((alvo != DATAC_DECIMAL && alvo != DATAC_EMPACOTADA) || packed == (alvo == DATAC_EMPACOTADA)) return 0;
  Ymd p = parts(d);
  DATAC_fmt_monta(d, alvo, p.d, p.m, p.y);
  return 1;
}

int DATAC_dias_no_mes(int mes, int ano) {
  if (!month_ok(mes)) return 0;
  return kDaysInMonth[mes - 1] + (mes == 2 && ano % 4 == 0 ? 1 : 0);
}

long DATAC_yuliano(const DATAC* d) {
  Ymd p = parts(d);
  return static_cast<long>(RTCLOCK_yuliano(p.d, p.m, p.y));
}

long DATAC_yuliano_desde(const DATAC* d, int ano_base) {
  Ymd p = parts(d);
  int64_t y = static_cast<int64_t>(p.y) - ano_base;
  if (y < 0) return 0;
  int64_t n = 365 * y + (y > 0 ? (y - 1) / 4 + 1 : 0) + p.d;
  if (month_ok(p.m)) n += kDaysBeforeMonth[p.m - 1] + (y % 4 == 0 && p.m > 2 ? 1 : 0);
  return static_cast<long>(n);
}

DATAC* DATAC_de_yuliano_desde(DATAC* dst, long dia, int ano_base) {
  if (dia < 1 || dia > static_cast<long>(kMaxYear + 1) * 366 || ano_base < 0 || ano_base > kMaxYear) return DATAC_monta(dst, 0, 0, 0);
  Ymd r = from_serial(serial({ano_base, 1, 1}) + dia - 1);
  if (r.y > kMaxYear) return DATAC_monta(dst, 0, 0, 0);
  return DATAC_monta(dst, r.d, r.m, r.y);
}

DATAC* DATAC_de_yuliano(DATAC* dst, long dia) { return DATAC_de_yuliano_desde(dst, dia, 1980); }

int DATAC_dia_da_semana(const DATAC* d) { return static_cast<int>((DATAC_yuliano(d) + 2) % 7); }

void DATAC_avanca_dias(DATAC* d, int n) {
  Ymd p = parts(d);
  if (!valid(p)) return;
  int64_t s = serial(p) + n;
  if (s < 0) return;
  Ymd r = from_serial(s);
  if (r.y > kMaxYear) return;
  DATAC_monta(d, r.d, r.m, r.y);
}

void DATAC_avanca_meses(DATAC* d, int n) { move_months(d, n, false); }
void DATAC_avanca_meses_dentro(DATAC* d, int n) { move_months(d, n, true); }

int DATAC_proximo_ddmm(DATAC* dst, const DATAC* ref, int ddmm) { return search_ddmm(dst, ref, ddmm, 1); }
int DATAC_ultimo_ddmm(DATAC* dst, const DATAC* ref, int ddmm) { return search_ddmm(dst, ref, ddmm, -1); }

time_t DATAC_para_time_t(const DATAC* d) {
  Ymd p = parts(d);
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  tm.tm_mday = p.d;
  tm.tm_mon = p.m - 1;
  tm.tm_year = p.y - 1900;
  tm.tm_hour = 12;
  return std::mktime(&tm);
}

DATAC* DATAC_de_time_t(DATAC* dst, time_t t) {
  struct tm tm;
  if (RTCLOCK_localtime(&t, &tm) == nullptr) return DATAC_monta(dst, 0, 0, 0);
  return DATAC_monta(dst, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
}

int HORAC_valida(const HORAC* h) {
  unsigned v = horac_value(h);
  return v <= 2399 && v % 100 < 60 ? 1 : 0;
}

char* HORAC_edita_sep(char* texto, const HORAC* h, int sep) {
  if (texto == nullptr) return texto;
  unsigned v = horac_value(h);
  std::snprintf(texto, 6, "%2u%c%02u", v / 100 % 100, static_cast<char>(sep), v % 100);
  return texto;
}

char* HORAC_edita(char* texto, const HORAC* h) { return HORAC_edita_sep(texto, h, ':'); }

int HHMMSS_valida(const HHMMSS* h) { return h != nullptr && h->hora < 24 && h->minuto < 60 && h->segundo < 60 ? 1 : 0; }

char* HHMMSS_edita_sep(char* texto, const HHMMSS* h, int sep, int flags) {
  if (texto == nullptr) return texto;
  const HHMMSS zero{};
  if (h == nullptr) h = &zero;
  if (flags & 1) {
    std::snprintf(texto, 6, "%2u%c%02u", two(h->hora), static_cast<char>(sep), two(h->minuto));
  } else {
    std::snprintf(texto, 9, "%2u%c%02u%c%02u", two(h->hora), static_cast<char>(sep), two(h->minuto),
                  static_cast<char>(sep), two(h->segundo));
  }
  return texto;
}

char* HHMMSS_edita(char* texto, const HHMMSS* h) { return HHMMSS_edita_sep(texto, h, ':', 0); }
char* HHMMSS_edita_hhmm(char* texto, const HHMMSS* h) { return HHMMSS_edita_sep(texto, h, ':', 1); }

}  // extern "C"

static_assert(sizeof(DATAC) == 3);
static_assert(sizeof(HORAC) == 2);
static_assert(sizeof(HHMMSS) == 3);
static_assert(offsetof(HHMMSS, minuto) == 1 && offsetof(HHMMSS, segundo) == 2);
