// Helpers shared by the front end's sources (hidden from the drivers' users).
#ifndef YV_FRONTEND_INTERNO_HPP
#define YV_FRONTEND_INTERNO_HPP

#include "frontend_transporte.hpp"

namespace frontend {

// ECFIF_tam_retorno bounded by the reply buffer: what a reader may take.
int tamanho_retorno();

// A transport's reply room starts as the reply buffer and goes back into it
// bounded by its 128 bytes.
void prepara(Resposta& r);
void entrega(const Resposta& r);

template <typename F>
int com_resposta(F&& chamada) {
  Resposta r;
  prepara(r);
  int resultado = chamada(r);
  entrega(r);
  return resultado;
}

// Firmware whose sensors are not checked after a document (the version is
// asked instead).
bool sem_sensor_apos_documento(int versao);

// Writes the last k decimal digits of the magnitude of v, most significant
// first, and a NUL; answers the position after the digits. Callers check
// cabe_em_digitos first: a number cut to its last digits would reach
// another line, item or address of the printer.
char* digitos(char* dst, int v, int k);

// Whether v goes out whole as k decimal digits: 0 <= v < 10^k.
bool cabe_em_digitos(long long v, int k);

// The printer's clock of a 0x52 reply in ECFIF_retornado (day, month,
// century, year, hour, minute, second, packed BCD, then the summer-time
// flag) as day, month, year, hour, minute, second: false, data_hora
// untouched, when the reply is not those 8 bytes or a part is no digit, out
// of its range or no day of the calendar.
constexpr int kTamRelogio = 8;
bool relogio_do_retorno(unsigned char data_hora[6]);

}  // namespace frontend

#endif
