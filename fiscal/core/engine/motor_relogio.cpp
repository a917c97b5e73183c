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

int dias_no_mes(int mes, int ano2) {
  static const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes < 1 || mes > 12) return 0;
  return mes == 2 && ano2 % 4 == 0 ? 29 : dias[mes - 1];
}

int compara(int a, int b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

int motor_le_relogio(motor_relogio* r) {
  // The wall clock is read where every library of the system reads it, so a
  // test that sets that clock sets the engine's too.
  unsigned char l[6];
  RTCLOCK_le(l);
  struct tm tm = {};
  tm.tm_mday = motor_bcd_para_int(l[0]);
  tm.tm_mon = motor_bcd_para_int(l[1]) - 1;
  tm.tm_year = RTCLOCK_ano_com_quatro(motor_bcd_para_int(l[2])) - 1900;
  tm.tm_hour = motor_bcd_para_int(l[3]);
  tm.tm_min = motor_bcd_para_int(l[4]);
  tm.tm_sec = motor_bcd_para_int(l[5]);
  bool verao = motor_arq_existe(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO) != 0;
  if (verao) tm.tm_hour += 1;
  // The reading is local time already: normalise it as a plain calendar.
  time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  int ano = tm.tm_year + 1900;
  r->seculo = motor_int_para_bcd((ano - 1) / 100 + 1);
  r->ano = motor_int_para_bcd(ano % 100);
  r->mes = motor_int_para_bcd(tm.tm_mon + 1);
  r->dia = motor_int_para_bcd(tm.tm_mday);
  r->hora = motor_int_para_bcd(tm.tm_hour);
  r->minuto = motor_int_para_bcd(tm.tm_min);
  r->segundo = motor_int_para_bcd(tm.tm_sec);
  r->zero = 0;
  r->verao = verao ? 1 : 0;
  return 0;
}

namespace {

int ano_do_registro(const motor_relogio* r) {
  int seculo = motor_bcd_para_int(r->seculo);
  int yy = motor_bcd_para_int(r->ano);
  return yy != 0 ? (seculo - 1) * 100 + yy : seculo * 100;
}

}  // namespace

uint32_t motor_tempo_em_unidades(const motor_relogio* r) {
  static const int antes_do_mes[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int ano = ano_do_registro(r);
  int d = ano - 1996;
  if (d < 0) return 0;
  int mes = motor_bcd_para_int(r->mes);
  int64_t dias = static_cast<int64_t>(d) * 365 + motor_bcd_para_int(r->dia);
  if (mes >= 1 && mes <= 12) dias += antes_do_mes[mes - 1];
  if (ano > 1996) dias += (ano - 1997) / 4 + 1;
  if (d % 4 == 0 && mes > 2) dias += 1;
  int64_t u = dias * 43200 + motor_bcd_para_int(r->hora) * 1800 + motor_bcd_para_int(r->minuto) * 30 +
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
  if (motor_papel.ano_virada == 0) return RTCLOCK_ano_com_quatro(ano2);
  return ano2 < motor_papel.ano_virada ? 2000 + ano2 : 1900 + ano2;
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
  const unsigned char* campos = &r->ano;
  if (motor_bcd_invalido(campos, 6)) return 0;
  int mes = motor_bcd_para_int(r->mes);
  int dia = motor_bcd_para_int(r->dia);
  if (mes < 1 || mes > 12) return 0;
  if (dia < 1 || dia > dias_no_mes(mes, motor_bcd_para_int(r->ano))) return 0;
  return motor_bcd_para_int(r->hora) < 24 && motor_bcd_para_int(r->minuto) < 60 && motor_bcd_para_int(r->segundo) < 60;
}

int motor_entra_horario_verao() { return motor_arq_cria_sinalizador(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO); }

int motor_sai_horario_verao() { return motor_arq_apaga(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO); }

uint32_t motor_ticks() { return static_cast<uint32_t>(RTCLOCK_ticks() - motor_ctx.origem_ticks); }

void motor_reinicia_ticks() { motor_ctx.origem_ticks = RTCLOCK_ticks(); }
