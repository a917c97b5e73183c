// Packed-BCD digits and the clock steps of the printers' BCD date-time.
#include "rotinas_bcd.hpp"

#include <initializer_list>

namespace rotinas {

namespace {

// Converts packed BCD to and from binary, checks dates and moves a six-byte date-time by seconds;
// these indexes are its byte order. Arithmetic runs on binary values, and int_para_bcd packs most
// results again. The checks build on each other: data_texto_valida hands digits to
// digitos_data_hora_bcd, which relies on data_hora_bcd_valida, then data_bcd_valida and
// dias_no_mes. The two second-stepping functions test only for null and n = 0, so their bytes must
// already be a valid date-time.
enum { kDia, kMes, kAno, kHora, kMinuto, kSegundo };

}  // namespace

// A negative value packs as 0 and only the last two decimal digits are kept: 123 gives 0x23.
unsigned char int_para_bcd(int valor) {
  if (valor < 0) valor = 0;
  valor %= 100;
  return static_cast<unsigned char>((valor / 10) << 4 | (valor % 10));
}

int bcd_para_int(unsigned char bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

unsigned char incrementa_bcd(unsigned char bcd) { return int_para_bcd((bcd_para_int(bcd) + 1) % 100); }

// Adding 99 modulo 100 takes one away without going negative: 0x10 gives 109 % 100 = 9, packed as
// 0x09.
unsigned char decrementa_bcd(unsigned char bcd) { return int_para_bcd((bcd_para_int(bcd) + 99) % 100); }

int bcd_para_inteiro(uint16_t bcd) {
  return ((bcd >> 12) & 0x0F) * 1000 + ((bcd >> 8) & 0x0F) * 100 + ((bcd >> 4) & 0x0F) * 10 + (bcd & 0x0F);
}

int dias_no_mes(int mes, int ano2) {
  static constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes == 2 && ano2 % 4 == 0) return 29;
  return mes >= 1 && mes <= 12 ? kDias[mes - 1] : 31;
}

namespace {

bool digitos_bcd(unsigned char b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

}  // namespace

bool bcd_valido(const unsigned char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (!digitos_bcd(b[i])) return false;
  return true;
}

bool data_bcd_valida(const unsigned char d[3]) {
  // Nibbles are checked before the ranges because 0x1A would convert to 20 and pass as a day.
  if (d == nullptr || !digitos_bcd(d[kDia]) || !digitos_bcd(d[kMes]) || !digitos_bcd(d[kAno])) return false;
  const int mes = bcd_para_int(d[kMes]), dia = bcd_para_int(d[kDia]);
  return mes >= 1 && mes <= 12 && dia >= 1 && dia <= dias_no_mes(mes, bcd_para_int(d[kAno]));
}

bool data_hora_bcd_valida(const unsigned char t[6]) {
  if (!data_bcd_valida(t)) return false;
  for (int i : {kHora, kMinuto, kSegundo})
    if (!digitos_bcd(t[i])) return false;
  return bcd_para_int(t[kHora]) <= 23 && bcd_para_int(t[kMinuto]) <= 59 && bcd_para_int(t[kSegundo]) <= 59;
}

bool digitos_data_hora_bcd(unsigned char destino[6], std::string_view ddmmaa, std::string_view hhmmss) {
  if (ddmmaa.size() != 6 || hhmmss.size() != 6) return false;
  unsigned char t[6];
  for (int i = 0; i < 6; ++i) {
    // Pairs 0 to 2 come from the date and 3 to 5 from the time: i = 4 takes characters 2 and 3 of
    // hhmmss, the minute.
    const std::string_view par = (i < 3 ? ddmmaa : hhmmss).substr(2 * (i % 3), 2);
    if (par[0] < '0' || par[0] > '9' || par[1] < '0' || par[1] > '9') return false;
    t[i] = static_cast<unsigned char>((par[0] - '0') << 4 | (par[1] - '0'));
  }
  if (!data_hora_bcd_valida(t)) return false;
  // Copied only after the whole moment has passed, so a refusal leaves destino untouched.
  for (int i = 0; i < 6; ++i) destino[i] = t[i];
  return true;
}

bool data_texto_valida(std::string_view texto) {
  if (texto.size() != 8 && texto.size() != 14) return false;
  for (char c : texto.substr(4, 2))
    if (c < '0' || c > '9') return false;
  unsigned char t[6];
  // Skips the century at positions 4 and 5: "29022028" becomes "290228".
  const char ddmmaa[6] = {texto[0], texto[1], texto[2], texto[3], texto[6], texto[7]};
  return digitos_data_hora_bcd(t, {ddmmaa, 6}, texto.size() == 14 ? texto.substr(8) : "000000");
}

void soma_segundos_bcd(unsigned char t[6], unsigned n) {
  if (t == nullptr || n == 0) return;
  unsigned s = static_cast<unsigned>(bcd_para_int(t[kSegundo])) + n;
  t[kSegundo] = int_para_bcd(static_cast<int>(s % 60));
  unsigned carry = s / 60;
  if (carry == 0) return;
  unsigned m = static_cast<unsigned>(bcd_para_int(t[kMinuto])) + carry;
  t[kMinuto] = int_para_bcd(static_cast<int>(m % 60));
  if (m < 60) return;
  if (bcd_para_int(t[kHora]) != 23) {
    t[kHora] = incrementa_bcd(t[kHora]);
    return;
  }
  t[kHora] = 0;
  if (bcd_para_int(t[kDia]) < dias_no_mes(bcd_para_int(t[kMes]), bcd_para_int(t[kAno]))) {
    t[kDia] = incrementa_bcd(t[kDia]);
    return;
  }
  t[kDia] = 0x01;
  if (bcd_para_int(t[kMes]) >= 12) {
    t[kMes] = 0x01;
    t[kAno] = incrementa_bcd(t[kAno]);
  } else {
    t[kMes] = incrementa_bcd(t[kMes]);
  }
}

void subtrai_segundos_bcd(unsigned char t[6], unsigned n) {
  if (t == nullptr || n == 0) return;
  long s = bcd_para_int(t[kSegundo]) - static_cast<long>(n);
  long emprestimo = 0;
  if (s < 0) {
    // Rounds the borrowed minutes up: 53 - 293 = -240 borrows 299 / 60 = 4 and leaves second 0.
    emprestimo = (-s + 59) / 60;
    s += emprestimo * 60;
  }
  t[kSegundo] = int_para_bcd(static_cast<int>(s));
  if (emprestimo == 0) return;
  long m = bcd_para_int(t[kMinuto]) - emprestimo;
  bool hora = m < 0;
  // The remainder keeps the sign in C++, so 60 is added: -2 becomes 58.
  if (hora) m = ((m % 60) + 60) % 60;
  t[kMinuto] = int_para_bcd(static_cast<int>(m));
  if (!hora) return;
  if (bcd_para_int(t[kHora]) != 0) {
    t[kHora] = decrementa_bcd(t[kHora]);
    return;
  }
  t[kHora] = 0x23;
  if (bcd_para_int(t[kDia]) > 1) {
    t[kDia] = decrementa_bcd(t[kDia]);
    return;
  }
  if (bcd_para_int(t[kMes]) <= 1) {
    t[kMes] = 0x12;
    t[kAno] = decrementa_bcd(t[kAno]);
  } else {
    t[kMes] = decrementa_bcd(t[kMes]);
  }
  // The day comes last, since its value depends on the month and year just stepped back.
  t[kDia] = int_para_bcd(dias_no_mes(bcd_para_int(t[kMes]), bcd_para_int(t[kAno])));
}

}  // namespace rotinas
