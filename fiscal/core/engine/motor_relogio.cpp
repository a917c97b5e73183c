// The engine clock and its date helpers.
#include "motor_relogio.h"

#include <ctime>

#include "motor_papeis.h"
#include "rtclock.h"
#include "rtclock0.h"

// The emulator libraries carry the engine but do not link the date library
// themselves (their lines name only the clock library): the clock library
// needs it, so it is in every process that runs the engine and the
// reference binds to it at load.
extern "C" int RTCLOCK_ano_com_quatro(int ano) __attribute__((weak));

namespace {

// The last year the clock units hold: 2 s units from 1996 in 32 bits, with
// a Z deadline 26 hours past the day's midnight, last through 2267.
constexpr long long kUltimoAno = 2267;

bool bissexto(long long ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

int dias_no_mes(int mes, long long ano) {
  static const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes < 1 || mes > 12) return 0;
  return mes == 2 && bissexto(ano) ? 29 : dias[mes - 1];
}

int compara(int a, int b) { return a > b ? 1 : (a < b ? -1 : 0); }

int ano_do_registro(const motor_relogio* r) {
  int seculo = motor_bcd_para_int(r->seculo);
  int yy = motor_bcd_para_int(r->ano);
  return yy != 0 ? (seculo - 1) * 100 + yy : seculo * 100;
}

// Leap days of the years 1996 to ano - 1.
long long bissextos_desde_1996(long long ano) {
  auto ate = [](long long n) { return n / 4 - n / 100 + n / 400; };
  return ate(ano - 1) - ate(1995);
}

}  // namespace

int motor_relogio_poe_ano(motor_relogio* r, long long ano) {
  if (ano < 1 || ano > kUltimoAno) return 0;
  r->seculo = motor_int_para_bcd(static_cast<int>((ano - 1) / 100 + 1));
  r->ano = motor_int_para_bcd(static_cast<int>(ano % 100));
  return 1;
}

int motor_le_relogio(motor_relogio* r) {
  // The whole local time, year and all, where every library of the system
  // reads it (a test that sets that clock sets the engine's too): a
  // two-digit year and a pivot would read 2041 as 1941.
  struct tm tm = {};
  const bool lida = RTCLOCK_agora_localtime(&tm) != nullptr;
  bool verao = motor_arq_existe(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO) != 0;
  if (lida && verao) {
    // The reading is local time already: moved on as a plain calendar.
    tm.tm_hour += 1;
    time_t t = timegm(&tm);
    gmtime_r(&t, &tm);
  }
  *r = {};
  if (!lida || !motor_relogio_poe_ano(r, tm.tm_year + 1900LL)) return 1;
  r->mes = motor_int_para_bcd(tm.tm_mon + 1);
  r->dia = motor_int_para_bcd(tm.tm_mday);
  r->hora = motor_int_para_bcd(tm.tm_hour);
  r->minuto = motor_int_para_bcd(tm.tm_min);
  r->segundo = motor_int_para_bcd(tm.tm_sec);
  r->verao = verao ? 1 : 0;
  return 0;
}

int motor_relogio_legivel() {
  motor_relogio r;
  return motor_le_relogio(&r) == 0 ? 1 : 0;
}

uint32_t motor_tempo_em_unidades(const motor_relogio* r) {
  static const int antes_do_mes[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const long long ano = ano_do_registro(r);
  if (ano < 1996) return 0;
  int mes = motor_bcd_para_int(r->mes);
  // Days from 31 December 1995, the Gregorian calendar's: 2100 has no 29 February.
  long long dias = (ano - 1996) * 365 + bissextos_desde_1996(ano) + motor_bcd_para_int(r->dia);
  if (mes >= 1 && mes <= 12) dias += antes_do_mes[mes - 1];
  if (bissexto(ano) && mes > 2) dias += 1;
  long long u = dias * 43200 + motor_bcd_para_int(r->hora) * 1800 + motor_bcd_para_int(r->minuto) * 30 +
                motor_bcd_para_int(r->segundo) / 2;
  return static_cast<uint32_t>(u);
}

uint32_t motor_agora() {
  motor_relogio r;
  motor_le_relogio(&r);
  return motor_tempo_em_unidades(&r);
}

unsigned char motor_seculo_do_ano(const motor_relogio* r) { return motor_int_para_bcd(ano_do_registro(r) / 100 % 100); }

void motor_pega_data(unsigned char* dest, const motor_relogio* r) {
  dest[0] = r->dia;
  dest[1] = r->mes;
  dest[2] = r->ano;
}

int motor_ano_completo(int ano2) {
  if (motor_papel.ano_virada != 0) return ano2 < motor_papel.ano_virada ? 2000 + ano2 : 1900 + ano2;
  // The two digits in the hundred years around the clock's whole year (50
  // back, 49 ahead): a fixed pivot would read the dates of 2041 as 1941.
  motor_relogio r;
  if (ano2 < 0 || ano2 > 99 || motor_le_relogio(&r) != 0) return RTCLOCK_ano_com_quatro(ano2);
  const int agora = ano_do_registro(&r);
  const int ano = agora - ((agora - ano2) % 100 + 100) % 100;
  return agora - ano > 50 ? ano + 100 : ano;
}

int motor_compara_data(const unsigned char* a, const unsigned char* b) { return motor_papel.compara_data(a, b); }

int motor_compara_data_base(const unsigned char* a, const unsigned char* b) {
  int c = compara(motor_ano_completo(motor_bcd_para_int(a[2])), motor_ano_completo(motor_bcd_para_int(b[2])));
  if (c == 0) c = compara(a[1], b[1]);
  if (c == 0) c = compara(a[0], b[0]);
  return c;
}

int motor_compara_hora(const unsigned char* a, const unsigned char* b) {
  int c = compara(a[0], b[0]);
  return c != 0 ? c : compara(a[1], b[1]);
}

int motor_data_hora_valida(const motor_relogio* r) {
  if (motor_bcd_invalido(&r->seculo, 7)) return 0;
  int mes = motor_bcd_para_int(r->mes);
  int dia = motor_bcd_para_int(r->dia);
  if (mes < 1 || mes > 12) return 0;
  if (dia < 1 || dia > dias_no_mes(mes, ano_do_registro(r))) return 0;
  return motor_bcd_para_int(r->hora) < 24 && motor_bcd_para_int(r->minuto) < 60 && motor_bcd_para_int(r->segundo) < 60;
}

int motor_entra_horario_verao() { return motor_arq_cria_sinalizador(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO); }

int motor_sai_horario_verao() { return motor_arq_apaga(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO); }

uint32_t motor_ticks() { return static_cast<uint32_t>(RTCLOCK_ticks() - motor_ctx.origem_ticks); }

void motor_reinicia_ticks() { motor_ctx.origem_ticks = RTCLOCK_ticks(); }
