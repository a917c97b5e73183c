// Field formatting, edit masks and date and time checks of the operator
// display, over the process-wide edit format and the double conversions.
#include "forms0.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "editfmt_internal.hpp"
#include "yvfloat.h"
#include "rtclock.h"
#include "yv_text.hpp"

namespace {

constexpr std::size_t kDisplay = sizeof(FORMS_janela::texto_display);
constexpr std::size_t kShown = 40;
constexpr std::size_t kFixedSlot = 24;
constexpr std::size_t kEditSlot = 32;
constexpr std::size_t kShortSlot = 16;

const formato_edicao& fmt() { return yv::fixval::active_format(); }

int format_decimals() { return std::max<int>(0, fmt().casas_decimais); }

// Fixed text of v with n decimals, whatever its length (a large double in
// fixed notation runs to hundreds of characters).
// Decimals beyond kMaxDecimals are zeros for every double anyway.
constexpr int kMaxDecimals = 400;

std::string fixed(double v, int n) {
  n = std::clamp(n, 0, kMaxDecimals);
  std::string out(static_cast<std::size_t>(n) + 330, '\0');
  _dy_ftoa(&v, out.data(), n, 1);
  out.resize(std::strlen(out.c_str()));
  return out;
}

char* put(char* out, std::size_t cap, const char* text) {
  if (out != nullptr) yv::copy_text(out, cap, text);
  return out;
}

char* edit_money(char* out, std::size_t cap, const char* text) {
  if (out != nullptr) yv::fixval::edit_text(out, cap, text);
  return out;
}

// The slots' rule for a number: the whole text or an empty slot. An amount,
// a date or a code cut to its slot would show another one (1e25 as its
// first 23 digits, a check digit dropped).
char* empty(char* out, std::size_t cap) {
  if (out != nullptr && cap > 0) out[0] = '\0';
  return out;
}
char* whole(char* out, std::size_t cap, const std::string& text) {
  if (text.size() >= cap) return empty(out, cap);
  return put(out, cap, text.c_str());
}

// The money edit of a number text, whole or empty. The edit reads at most
// kEditSource characters of its source, and this work area holds the
// longest result it makes of them.
constexpr std::size_t kEditSource = 255;
char* edit_money_whole(char* out, std::size_t cap, const std::string& text) {
  if (text.size() > kEditSource) return empty(out, cap);
  char wide[2 * kEditSource];
  const std::size_t n = yv::fixval::edit_text(wide, sizeof wide, text.c_str());
  return whole(out, cap, std::string(wide, n));
}

std::string check_text(const char* text) {
  std::string s = text != nullptr ? text : "";
  const int n = fmt().casas_dv;
  if (n >= 0 && s.size() > static_cast<std::size_t>(n)) s.insert(s.size() - n, 1, fmt().sep_dv);
  return s;
}

char* check(char* out, std::size_t cap, const char* text) {
  if (out != nullptr) yv::copy_text(out, cap, check_text(text));
  return out;
}

char* protect(char* out, std::size_t cap, const char* text) {
  if (out == nullptr || cap < 2) return put(out, cap, "");
  out[0] = fmt().carac_protecao;
  edit_money(out + 1, cap - 1, text);
  return out;
}

// Mask text: '@' takes the next character of the text, a blank once it is
// used up; at most cap - 1 characters.
char* mask_into(char* out, std::size_t cap, const char* text, const char* mask) {
  if (out == nullptr || cap == 0) return out;
  if (text == nullptr) text = "";
  std::size_t i = 0;
  for (; mask != nullptr && mask[i] != '\0' && i + 1 < cap; ++i) {
    if (mask[i] == '@') {
      out[i] = *text != '\0' ? *text++ : ' ';
    } else {
      out[i] = mask[i];
    }
  }
  out[i] = '\0';
  return out;
}

char* date_into(char* out, std::size_t cap, const char* text) {
  char mask[9];
  _cria_masc(mask, '@');
  mask[2] = mask[5] = fmt().sep_data;
  return mask_into(out, cap, text, mask);
}

char* time_into(char* out, std::size_t cap, const char* text) {
  char mask[9];
  _cria_masc(mask, '@');
  mask[2] = fmt().sep_hora;
  if (fmt().com_segundos != 0) {
    mask[5] = fmt().sep_hora;
  } else {
    mask[5] = '\0';
  }
  return mask_into(out, cap, text, mask);
}

std::string edmasc_text(const double* valor) {
  const int n = format_decimals();
  std::string s = valor != nullptr ? fixed(*valor, n) : "";
  if (n == 0 && valor != nullptr) s += '.';
  return s;
}

// The fixed text within its 23 characters, then the money edit within the
// slot's 31; either past its room leaves the slot empty.
char* yedmasc(char (&slot)[kEditSlot], const double* valor) {
  const std::string plain = edmasc_text(valor);
  if (plain.size() >= kFixedSlot) return empty(slot, sizeof slot);
  return edit_money_whole(slot, sizeof slot, plain);
}

char g_masc[10][kEditSlot];
char g_prot[kEditSlot];
char g_digit[kShortSlot];
char g_data[kShortSlot];
char g_hora[kShortSlot];

constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

extern "C" {

void _form_inti(FORMS_janela* j, long valor) {
  if (j == nullptr) return;
  std::snprintf(j->texto_display, kDisplay, "%ld", valor);
}

void _form_doubi(FORMS_janela* j, const double* valor, int decimais) {
  if (j == nullptr) return;
  const std::string s = valor != nullptr ? fixed(*valor, decimais) : "";
  edit_money_whole(j->texto_display, kDisplay, s);
}

void _form_chari(FORMS_janela* j, const char* texto) {
  if (j == nullptr) return;
  if (texto == nullptr) texto = "";
  std::size_t n = std::strlen(texto);
  yv::copy_text(j->texto_display, kDisplay, texto + (n > kShown ? n - kShown : 0));
}

char* Yformint(char* out, const char* texto) { return put(out, FORMS_TAM_FORMATADO, texto); }
char* Yformchar(char* out, const char* texto) { return put(out, FORMS_TAM_FORMATADO, texto); }
char* Yformdoub(char* out, const char* texto) { return edit_money(out, FORMS_TAM_FORMATADO, texto); }
char* Yformcheck(char* out, const char* texto) { return check(out, FORMS_TAM_FORMATADO, texto); }
char* Yformprot(char* out, const char* texto) { return protect(out, FORMS_TAM_FORMATADO, texto); }
char* Yformdata(char* out, const char* texto) { return date_into(out, FORMS_TAM_FORMATADO, texto); }
char* Yformhora(char* out, const char* texto) { return time_into(out, FORMS_TAM_FORMATADO, texto); }

char* Yformmasc(char* out, const char* texto, const char* mask) {
  return mask_into(out, (mask != nullptr ? std::strlen(mask) : 0) + 1, texto, mask);
}

void _cria_masc(char* buffer, int carac) {
  if (buffer == nullptr) return;
  std::memset(buffer, carac, 8);
  buffer[8] = '\0';
}

char* _edmasc(char* out, const double* valor) { return whole(out, kFixedSlot, edmasc_text(valor)); }

char* _Yedmasc(const double* valor) { return yedmasc(g_masc[0], valor); }
char* _Yedmasc1(const double* valor) { return yedmasc(g_masc[1], valor); }
char* _Yedmasc2(const double* valor) { return yedmasc(g_masc[2], valor); }
char* _Yedmasc3(const double* valor) { return yedmasc(g_masc[3], valor); }
char* _Yedmasc4(const double* valor) { return yedmasc(g_masc[4], valor); }
char* _Yedmasc5(const double* valor) { return yedmasc(g_masc[5], valor); }
char* _Yedmasc6(const double* valor) { return yedmasc(g_masc[6], valor); }
char* _Yedmasc7(const double* valor) { return yedmasc(g_masc[7], valor); }
char* _Yedmasc8(const double* valor) { return yedmasc(g_masc[8], valor); }
char* _Yedmasc9(const double* valor) { return yedmasc(g_masc[9], valor); }

char* _Yedprot(const double* valor) {
  const std::string s = valor != nullptr ? fixed(*valor, format_decimals()) : "";
  // The protection character takes the slot's first place; an amount whose
  // edit does not fit the rest leaves the whole slot empty.
  const char* resto = edit_money_whole(g_prot + 1, sizeof g_prot - 1, s);
  if (resto[0] == '\0' && !s.empty()) return empty(g_prot, sizeof g_prot);
  g_prot[0] = fmt().carac_protecao;
  return g_prot;
}

char* Yeddigit(unsigned long numero) {
  char text[24];
  std::snprintf(text, sizeof text, "%lu", numero);
  return whole(g_digit, sizeof g_digit, check_text(text));
}

char* Yeddata(long data) {
  // Six digits: a longer date would show its first six, another date.
  if (data < 0 || data > 999999) return empty(g_data, sizeof g_data);
  char text[24];
  std::snprintf(text, sizeof text, "%06ld", data);
  return date_into(g_data, sizeof g_data, text);
}

char* Yedhora(void) {
  struct tm t {};
  RTCLOCK_agora_localtime(&t);
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", t.tm_hour % 100, t.tm_min % 100);
  return time_into(g_hora, sizeof g_hora, text);
}

int Ydata_valida(long data) {
  const long day = data / 10000;
  const long month = (data % 10000) / 100;
  const long year = data % 100;
  if (day <= 0 || month < 1 || month > 12 || day > kMonthLength[month - 1]) return 0;
  return !(month == 2 && day == 29 && year % 4 != 0);
}

long Ydias(long data) {
  const long yy = data % 100;
  const long month = (data % 10000) / 100;
  if (yy < 0 || month < 1 || month > 12) return 0;
  // Two-digit years below 41 are 2000-2040, as the clock reads them.
  const long y = yy < 41 ? yy + 20 : yy - 80;
  if (y < 0) return 0;
  long days = 365 * y;
  if (y > 0) days += (y - 1) / 4 + 1;
  days += data / 10000 + kDaysBefore[month - 1];
  if (y % 4 == 0 && month > 2) ++days;
  return days;
}

long Ydifdata(long primeira, long segunda) { return Ydias(segunda) - Ydias(primeira); }

int Yhora_valida(int hhmm) { return hhmm >= 0 && hhmm <= 2399 && hhmm % 100 <= 59; }

void Ytrunca_c(double* valor, int decimais) {
  if (valor == nullptr || !std::isfinite(*valor)) return;
  std::string s = fixed(*valor, std::clamp(decimais, 0, kMaxDecimals) + 3);
  for (std::size_t k = 0, i = s.size(); k < 3 && i > 0; ++k) s[--i] = '0';
  _dy_atof(valor, s.c_str());
}

void _Ytrunca(double* valor) { Ytrunca_c(valor, format_decimals()); }

}  // extern "C"
