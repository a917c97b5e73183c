// The date texts of the fiscal reports' periods as local midnights, through packed BCD as the printers keep dates.
#include <cstring>

#include "rotinas_bcd.hpp"

namespace rotinas {

namespace {

// Two-digit years below it are 20yy, as the clock library reads them.
constexpr int kAnoDaVirada = 41;

}  // namespace

bool data_bcd_para_time(const unsigned char data[4], std::time_t& t) {
  t = 0;
  if (data == nullptr) return false;
  std::tm tm{};
  tm.tm_mday = bcd_para_inteiro(data[0]);
  tm.tm_mon = bcd_para_inteiro(data[1]) - 1;
  tm.tm_year = bcd_para_inteiro(static_cast<uint16_t>(data[2] << 8 | data[3])) - 1900;
  tm.tm_isdst = 0;
  // -1 is a time too: only a failed conversion leaves the weekday unset.
  tm.tm_wday = -1;
  const std::time_t r = std::mktime(&tm);
  if (r == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return false;
  t = r;
  return true;
}

bool texto_data_para_time(const char* texto, std::time_t& t) {
  t = 0;
  if (texto == nullptr) return false;
  const std::size_t n = std::strlen(texto);
  int separadores = 0;
  char digitos[10];
  std::size_t d = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = texto[i];
    if (c == '/' && (i == 2 || i == 5)) {
      ++separadores;
    } else if (c >= '0' && c <= '9' && d < sizeof digitos) {
      digitos[d++] = c;
    } else {
      return false;
    }
  }
  if (!(n == 8 || n == 10 || (n == 6 && separadores == 0))) return false;
  // ddmmyy, dd/mm/yy, ddmmyyyy or dd/mm/yyyy: 6 or 8 digits.
  if (d != 6 && d != 8) return false;
  unsigned char bcd[4] = {};
  for (std::size_t i = 0; i + 1 < d; i += 2)
    bcd[i / 2] = static_cast<unsigned char>((digitos[i] - '0') << 4 | (digitos[i + 1] - '0'));
  if (d == 6) {
    const int aa = bcd_para_int(bcd[2]);
    bcd[3] = bcd[2];
    bcd[2] = aa < kAnoDaVirada ? 0x20 : 0x19;
  }
  return data_bcd_para_time(bcd, t);
}

}  // namespace rotinas
