// The fiscal day on a Sweda printer: the opening and readiness check, the X
// reading, the Z reduction with its clock adjustment and its deferred form,
// the Z data of a reduction, the printer clock and summer time, the drawer
// and the sensor summary. The firmware generation picks commands and waits.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bin.h"
#include "rtclock.h"
#include "rtclock0.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace sweda {
namespace {

constexpr int kFalha = ECFSW_TEMPO_ESGOTADO;
constexpr int kStatus = 23, kEstado = 28, kInfo = 27, kLeituraX = 13, kReducaoZ = 14, kRelatorio = 19;
constexpr int kGaveta21 = 21, kGaveta42 = 42, kSensor22 = 22, kSensor43 = 43, kVerao = 36;
constexpr int kDadosRz = 59, kContinua = -1, kFimLeitura = 41;
constexpr int kRepeteRelogio = 8;
constexpr int kTamRelogio = 8, kMinRelogio = 7;
// Rounds of 5 s a 1.15 printer is given to finish a reduction.
constexpr int kRodadasFimZ = 1560, kSucessosFimZ = 3;
// Thirty-nine entries of 23 characters are 897, so 900 holds every entry totalizadores will look
// at.
constexpr int kTamTextoRz = 900, kTamEntrada = 23, kMaxEntradas = 39, kMaxPorLetra = 20;

bool v115() { return sw_eh(ECFSW_FIRMWARE_1_15); }
bool v1() { return ECFSW_versao_a_partir_de(ECFSW_FIRMWARE_1_0) != 0; }

void marca_alterado() { ecfaux::ecfaux_marca_alterado(); }

// Past the end of the reply this gives '\0', so a test for a letter fails on a short answer and no
// byte left by an earlier reply is read.
char no_retornado(int p) { return ECFIF_tam_retorno > p ? static_cast<char>(ECFIF_retornado[p]) : '\0'; }

// Replaces the reply in ECFIF_retornado with eight bytes: day, month, 0x20, year, hour, minute, a
// zero for the seconds and 1 or 0 for summer time, the numbers in BCD. Any failure leaves
// kRepeteRelogio in ECFSWAUX_o_que_repetir.
int le_relogio() {
  loga(kLogEntrada, "le_relogio()...");
  ECFSWAUX_o_que_repetir = 0;
  int r = ECFSW_exec(kEstado);
  if (r != 0) {
    ECFSWAUX_o_que_repetir = kRepeteRelogio;
    return r;
  }
  // Older firmware puts the same fields three positions earlier, so the day at 45 is read at 42.
  const int d = sw_antigo() ? 3 : 0;
  unsigned char c[kTamRelogio] = {ECFSW_le_bcd2(45 - d), ECFSW_le_bcd2(47 - d), 0x20, ECFSW_le_bcd2(49 - d),
                                  ECFSW_le_bcd2(51 - d), ECFSW_le_bcd2(53 - d), 0,
                                  static_cast<unsigned char>(no_retornado(55 - d) == 'S' ? 1 : 0)};
  // Packed from their low bits, a letter or a day past the calendar would be another clock.
  const unsigned char lido[6] = {c[0], c[1], c[3], c[4], c[5], 0};
  // Ten digits are needed, positions 45 to 54 less the shift; a reply that ends before the last
  // one is refused before any calendar check.
  bool digitos = ECFIF_tam_retorno > 54 - d;
  for (int i = 45 - d; digitos && i <= 54 - d; ++i) digitos = no_retornado(i) >= '0' && no_retornado(i) <= '9';
  if (!digitos || !rotinas::data_hora_bcd_valida(lido)) {
    ECFSWAUX_o_que_repetir = kRepeteRelogio;
    return ECFSW_RESPOSTA_INVALIDA;
  }
  // The bytes were all taken from the reply into c first, because this copy overwrites the
  // positions they came from.
  std::memcpy(ECFIF_retornado, c, sizeof c);
  ECFIF_retornado[kTamRelogio] = '\0';
  ECFIF_tam_retorno = kTamRelogio;
  loga(kLogEntrada, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", c[0], c[1], c[2], c[3], c[4], c[5], c[6],
       c[7]);
  return 0;
}

// After document kinds printed on older firmware, the report that follows.
int relatorio_antigo() {
  // The report counts as open only when the command succeeds; marca_alterado follows the change to
  // SWLOCAL_d.
  int r = ECFSW_exec_espera1(kRelatorio, nullptr, 3);
  if (r == 0) {
    SWLOCAL_d.documento_antigo = 1;
    marca_alterado();
  }
  return r;
}

// From 1.0 on, one command prints the reading and its S or N says whether the report follows.
// Older firmware needs a second command for the report, sent only when the reading went well.
int leitura_x(int relat) {
  if (v1()) {
    // 1.15 prints the reading at once; the others need a while before the next command.
    const int pausa = v115() ? 0 : 5;
    return ECFSW_exec_retardo_espera(kLeituraX, relat != 0 ? "S" : "N", pausa);
  }
  int r = ECFSW_exec_espera1(kLeituraX, nullptr, 6);
  if (r != 0 || relat == 0) return r;
  return relatorio_antigo();
}

// Sends the reduction with a full date and time instead of the date alone. Six BCD bytes 05 03 24
// 18 30 00 with no report become "N050324183000", 13 characters that fit the 16 of arg.
int acerta_relogio_rz(int relat, int tipo, int segundos) {
  unsigned char ecf[6];
  int r = quadro_serial::hora_da_reducao(ecf, kLogResultado);
  if (r != 0) return r;
  char arg[16];
  std::snprintf(arg, sizeof arg, "%c%02X%02X%02X%02X%02X%02X", relat != 0 ? 'S' : 'N', ecf[0], ecf[1], ecf[2],
                ecf[3], ecf[4], ecf[5]);
  return ECFSW_exec_espera2(kReducaoZ, arg, tipo, segundos);
}

// A 1.15 printer answers no information query while it finishes a reduction.
int espera_fim_reducao() {
  // Counts answers in a row: one failed query sets it back to zero, so a single lucky reply does
  // not end the wait.
  int seguidos = 0;
  // 1560 rounds of 5 s are 7800 s, or 2 h 10 min of sleep before giving up, not counting the time
  // the queries take. At best the wait is three rounds and the closing 20 s, 35 s in all.
  for (int i = 0; i < kRodadasFimZ; ++i) {
    seguidos = sw_pagina(kInfo, '1') == 0 ? seguidos + 1 : 0;
    ECFSW_dorme(5);
    if (seguidos == kSucessosFimZ) {
      ECFSW_dorme(20);
      return 0;
    }
  }
  return ECFSW_TEMPO_ESGOTADO;
}

// Only a timeout is tried again, up to three times with 5 s after each. Any other result, good or
// bad, goes straight back to the caller.
int z_antigo(const char* arg) {
  int r = 0;
  for (int i = 0; i < 3; ++i) {
    r = ECFSW_exec_espera1(kReducaoZ, arg, 6);
    if (r != ECFSW_TEMPO_ESGOTADO) break;
    ECFSW_dorme(5);
  }
  return r;
}

// Dates the reduction by the printer's own clock, so a clock that cannot be read stops it before
// anything is sent. Only a 1.15 printer is then polled until it answers again.
int reducao_z(int relat) {
  ECFSW_dorme(1);
  int r = ECFIF_le_relogio();
  if (r != 0) return r;
  if (ECFIF_tam_retorno < kMinRelogio) return ECFIF_RESPOSTA_CURTA;
  // Copied out now because the commands below reuse ECFIF_retornado. Byte 2 is the fixed 0x20,
  // which is why the year is taken from byte 3.
  const unsigned char dia = ECFIF_retornado[0], mes = ECFIF_retornado[1], ano = ECFIF_retornado[3];
  if (v1()) {
    char arg[8];
    // BCD bytes printed in hex show their own digits: 0x05, 0x03, 0x24 give "N050324", seven
    // characters and the terminator, which fill arg exactly.
    std::snprintf(arg, sizeof arg, "%c%02X%02X%02X", relat != 0 ? 'S' : 'N', dia, mes, ano);
    ECFSWAUX_grava_coo_inicial(2);
    if (!v115()) {
      ECFSW_dorme(1);
      r = ECFSW_exec_espera2(kReducaoZ, arg, ECFSW_deve_esperar, 11);
      // The pause is taken whether or not the reduction succeeded, and r still carries the
      // command's result.
      ECFSW_dorme(30);
      return r;
    }
    // With SWLOCAL_acerta_relogio set the same command also carries the time; otherwise it carries
    // the date alone.
    r = SWLOCAL_acerta_relogio != 0 ? acerta_relogio_rz(relat, ECFSW_deve_esperar, 20)
                                    : ECFSW_exec_espera2(kReducaoZ, arg, ECFSW_deve_esperar, 20);
    // A refused reduction returns here; polling after it would wait for the end of something that
    // never began.
    if (r != 0) return r;
    return espera_fim_reducao();
  }
  ECFSW_dorme(1);
  // Firmware 0.2 gets the command with no date at all.
  if (sw_eh(ECFSW_FIRMWARE_0_2)) {
    ECFSWAUX_grava_coo_inicial(2);
    r = z_antigo(nullptr);
  } else {
    // No S or N here: on this firmware the report is a separate command, sent below once the
    // reduction has succeeded.
    char arg[8];
    std::snprintf(arg, sizeof arg, "%02X%02X%02X", dia, mes, ano);
    ECFSWAUX_grava_coo_inicial(2);
    r = z_antigo(arg);
  }
  if (r == 0 && relat != 0) r = relatorio_antigo();
  return r;
}

// The record is 120 slots of 8 bytes, so the caller's buffer must hold 960 bytes. Slots 0 to 19
// take single values, then come four runs of twenty from 40, 60, 80 and 100.
constexpr int kSlotsRz = 120;

void grava_slot(void* registro, int slot, const std::string& digitos) {
  _ato8(static_cast<BIN8*>(registro) + slot, digitos.c_str());
}

// Reply positions [de, de + n) as text, cut at what arrived.
std::string trecho(int de, int n) {
  std::string s;
  // A cut shows only as a shorter string, which is why digitos_rz compares the size with the one
  // expected.
  for (int i = de; i < de + n && i < ECFIF_tam_retorno; ++i) s += static_cast<char>(ECFIF_retornado[i]);
  return s;
}

std::string apos(int de) { return de < ECFIF_tam_retorno ? trecho(de, ECFIF_tam_retorno - de) : std::string(); }

// A Z-data number of n digits (18 for an amount): its digits whole. Anything
// else (a blank, a letter, an answer cut short) is the printer's failure,
// never the digits it holds.
bool g_valor_invalido = false;
// The flag stays raised until le_rz_em clears it for the next reading. Returning "0" lets the
// remaining fields be parsed, and the flag is looked at once at the end.
std::string digitos_rz(const std::string& s, std::size_t n) {
  if (s.size() != n || s.find_first_not_of("0123456789") != std::string::npos) {
    g_valor_invalido = true;
    return "0";
  }
  return s;
}
std::string valor_rz(const std::string& s) { return digitos_rz(s, 18); }
// Eighteen digits stay below the limit of a 64-bit integer, so neither the value nor a difference
// of two of them can overflow.
long long numero(const std::string& s) { return static_cast<long long>(yv::decimal_value(valor_rz(s)).value_or(0)); }

void bloco_1(void* registro) {
  const std::string data = trecho(82, 11);
  std::string d;
  // Keeps the first eight digits and drops the separators: "05/03/2024" is stored as 05032024.
  for (char c : data)
    if (c >= '0' && c <= '9' && d.size() < 8) d += c;
  grava_slot(registro, 0, d);
  // COO, CRZ and CRO: read up to a letter they would be another counter.
  grava_slot(registro, 1, digitos_rz(trecho(76, 6), 6));
  grava_slot(registro, 2, digitos_rz(trecho(51, 4), 4));
  grava_slot(registro, 3, digitos_rz(trecho(99, 4), 4));
}

// Slot 6 gets the amount at position 8 and slot 5 that amount less the one at 31: 150000 and
// 120000 store 150000 and 30000. An unreadable amount counts as 0 here, but its flag rejects the
// reading.
void bloco_3(void* registro) {
  const std::string bruto = trecho(8, 18);
  grava_slot(registro, 5, std::to_string(numero(bruto) - numero(trecho(31, 18))));
  grava_slot(registro, 6, valor_rz(bruto));
}

// Each entry is a 5-character key and an 18-digit amount. Fixed keys go to slots 7 to 18; other
// keys starting with T or S are stored in order of arrival. A first "T1800" with an amount of
// 12345 puts 12345 in slot 40 and 1800 in slot 60.
void totalizadores(void* registro, const std::string& texto) {
  static const std::map<std::string, int> kChaves = {
      {"AT   ", 7},  {"AS   ", 8},  {"CT   ", 9},  {"CS   ", 10}, {"DT   ", 11}, {"DS   ", 12},
      {"F1   ", 13}, {"I1   ", 14}, {"N1   ", 15}, {"FS1  ", 16}, {"IS1  ", 17}, {"NS1  ", 18}};
  // One counter serves both runs of a letter, so the amount at 40 + t and the number at 60 + t
  // belong together. The limit of twenty keeps one run from reaching the next.
  int t = 0, s = 0;
  for (int i = 0; i < kMaxEntradas; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kTamEntrada;
    // An incomplete last entry ends the walk, as does a blank one or one that starts with '\0'.
    if (at + kTamEntrada > texto.size()) break;
    const std::string e = texto.substr(at, kTamEntrada);
    if (e[0] == '\0' || e.find_first_not_of(' ') == std::string::npos) break;
    const std::string chave = e.substr(0, 5), valor = e.substr(5, 18);
    if (auto k = kChaves.find(chave); k != kChaves.end()) {
      grava_slot(registro, k->second, valor_rz(valor));
    } else if (e[0] == 'T' && t < kMaxPorLetra) {
      grava_slot(registro, 40 + t, valor_rz(valor));
      grava_slot(registro, 60 + t, digitos_rz(e.substr(1, 4), 4));
      ++t;
    } else if (e[0] == 'S' && s < kMaxPorLetra) {
      grava_slot(registro, 80 + s, valor_rz(valor));
      grava_slot(registro, 100 + s, digitos_rz(e.substr(1, 4), 4));
      ++s;
    }
  }
}

int le_rz_em(void* registro, int n);

int le_rz(void* destino, int n) {
  if (!v115()) return ECFSW_NAO_SUPORTADO;
  // Four digits: another number would read another reduction.
  if (destino == nullptr || n < 0 || n > 9999) return ECFSW_ERRO_ARGUMENTO;
  // Filled apart: a value that is not its digits leaves the caller's record
  // as it was; a command that fails leaves what arrived, as it always has.
  uint64_t registro[kSlotsRz];
  // Starting from the caller's contents keeps the slots this reading does not fill, so destino
  // must be readable as well as writable over its full size.
  std::memcpy(registro, destino, sizeof registro);
  const int r = le_rz_em(registro, n);
  if (r != ECFSW_RESPOSTA_INVALIDA) std::memcpy(destino, registro, sizeof registro);
  return r;
}

// Asks for the reduction, then fetches its blocks one by one until a lone ']' or an error. Block 1
// gives the date and counters, block 3 the amounts and the start of the totals, later blocks more
// totals; block 2 is fetched but not used.
int le_rz_em(void* registro, int n) {
  g_valor_invalido = false;
  std::string texto;
  // The day's first COO whole, 0 without one (the flag keeps no file).
  const uint64_t coo = (ECFSW_flags & ECFSW_FLAG_SEM_COO_INICIAL) != 0 ? 0 : quadro_serial::ecfaux_coo_inicial_lido();
  grava_slot(registro, 19, std::to_string(coo));
  char arg[32];
  // The number goes twice, each padded to ten characters: 42 gives "0042      0042      ".
  std::snprintf(arg, sizeof arg, "%04d      %04d      ", n, n);
  int r = ECFSW_exec_argum(kDadosRz, arg);
  if (r != 0) return r;
  for (int k = 1;; ++k) {
    r = ECFSW_exec(kContinua);
    loga(kLogResultado, "Cmd++[%d]:r%d.", k, r);
    // The result of the closing command is dropped so that r keeps the code of the block that
    // failed.
    if (r != 0) {
      ECFSW_exec_argum(kFimLeitura, "N");
      break;
    }
    if (ECFIF_tam_retorno == 1 && ECFIF_retornado[0] == ']') {
      ECFSW_dorme(2);
      break;
    }
    if (k == 1) bloco_1(registro);
    if (k == 3) {
      bloco_3(registro);
      // Totals begin at position 72 of block 3 and at position 5 of the later ones. They are
      // joined before being split, since an entry may run over from one block into the next.
      texto = apos(72);
    }
    if (k > 3) texto += apos(5);
    if (texto.size() > kTamTextoRz) texto.resize(kTamTextoRz);
  }
  totalizadores(registro, texto);
  // Tested after everything is parsed, so one bad number anywhere rejects the whole reduction.
  if (g_valor_invalido) return ECFSW_RESPOSTA_INVALIDA;
  ECFSWAUX_grava_coo_inicial(2);
  return r;
}

// Lack of paper is reported first; a pending reduction shows only once the paper test has passed.
// The 'F' that marks it sits three positions earlier on older firmware.
int verifica() {
  loga(kLogEntrada, "verifica()");
  int r = ECFSW_exec(kStatus);
  if (r != 0) return r;
  if (no_retornado(4) == '5') return ECFSW_SEM_PAPEL;
  r = ECFSW_exec(kEstado);
  if (r != 0) return r;
  return no_retornado(sw_antigo() ? 16 : 19) == 'F' ? ECFSW_REDUCAO_PENDENTE : 0;
}

// The X reading is printed only when ECFIF_inicio_dia_com_lx is set, and its result then becomes
// the result of the opening.
int abre() {
  loga(kLogEntrada, "abre()");
  int r = ECFSWAUX_pode_abrir();
  if (r != 0) return r;
  ECFSW_le_arquivo_CFG(nullptr);
  return ECFIF_inicio_dia_com_lx != 0 ? ECFIF_leitura_x() : 0;
}

// A flag decides the command without asking the printer, and the one for 21 wins if both are set.
// With neither, the configuration is fetched before the model letter is used.
int abre_gaveta() {
  loga(kLogEntrada, "abre_gaveta()");
  int c;
  if ((ECFSW_flags & ECFSW_FLAG_GAVETA_21) != 0) {
    c = kGaveta21;
  } else if ((ECFSW_flags & ECFSW_FLAG_GAVETA_42) != 0) {
    c = kGaveta42;
  } else {
    int r = ECFIF_pega_configuracao();
    if (r != 0) return r;
    c = sw_letra_modelo() == 'B' ? kGaveta21 : kGaveta42;
  }
  return ECFSW_exec_espera(c, nullptr);
}

// Builds five bytes of 0 or 1 and leaves them as the reply. Bit 1 of the mask fills byte 3, bit 2
// fills byte 0, and 4, 8 or 16 fill bytes 1, 2 and 4; what was not asked for stays 0.
int le_sensores(int mascara) {
  unsigned char s[5] = {};
  // Running out of paper is a state these queries can report, so it does not stop the reading.
  auto aceita = [](int r) { return r == 0 || r == ECFSW_SEM_PAPEL; };
  if ((mascara & 1) != 0) {
    int r = ECFSW_exec(kEstado);
    if (!aceita(r)) return r;
    s[3] = no_retornado(sw_antigo() ? 124 : 122) == 'S' ? 1 : 0;
  }
  if ((mascara & 2) != 0) {
    int r = ECFIF_pega_configuracao();
    if (r != 0) return r;
    int c = (ECFSW_flags & ECFSW_FLAG_SENSOR_22) != 0   ? kSensor22
            : (ECFSW_flags & ECFSW_FLAG_SENSOR_43) != 0 ? kSensor43
            : sw_letra_modelo() == 'B'                  ? kSensor22
                                                        : kSensor43;
    r = ECFSW_exec(c);
    if (!aceita(r)) return r;
    const bool zero = no_retornado(4) == '0';
    s[0] = ((ECFSW_flags & ECFSW_FLAG_SENSOR_INVERTIDO) != 0 ? !zero : zero) ? 1 : 0;
  }
  // The three bits share one status query, so asking for any of them fills all three bytes.
  if ((mascara & (4 | 8 | 16)) != 0) {
    int r = ECFSW_exec(kStatus);
    if (!aceita(r)) return r;
    const char aut = no_retornado(2), slip = no_retornado(3), stat = no_retornado(4);
    bool pronta = false;
    if (stat == '2') return ECFSW_TEMPO_ESGOTADO;
    if (stat == '0') {
      pronta = aut == '1' && slip == '1';
    } else if (stat == '1') {
      // Status '1' also takes the pairs 5/5 and 1/5, but not 5/1; status '0' takes 1/1 alone.
      pronta = (aut == '1' && slip == '1') || (aut == '5' && slip == '5') || (aut == '1' && slip == '5');
    } else if (stat != '6') {
      s[1] = 1;
    }
    s[4] = pronta ? 1 : 0;
    s[2] = aut != '0' ? 1 : 0;
  }
  // Written only after the last query, because each command puts its own reply in this buffer.
  std::memcpy(ECFIF_retornado, s, sizeof s);
  ECFIF_retornado[sizeof s] = '\0';
  ECFIF_tam_retorno = sizeof s;
  return 0;
}

int verao(int liga) { return ECFSW_exec_argum(kVerao, liga != 0 ? "S" : "N"); }

// Both halves of the deferred reduction ask this same question, so one that was put off is done
// later and one already done is not repeated.
bool reducao_adiavel() { return v115() && ECFIF_modo_reducao == 1; }

// The frame's ECFIF_rz_sem_esperar reaches the reduction through this role.
int rz_sem_esperar() {
  loga(kLogEntrada, "ECFIF_rz_sem_esperar()");
  if (reducao_adiavel()) {
    // Nothing is printed here: the 0 means the reduction was put off, and espera_terminar_reducao
    // must be called to carry it out.
    ECFSWAUX_incrementa_crz = 1;
    return 0;
  }
  return ECFIF_reducao_z();
}

int espera_terminar_reducao() {
  loga(kLogEntrada, "espera_terminar_reducao()");
  if (!reducao_adiavel()) return 0;
  // Cleared before the reduction runs, so it stays cleared even if the reduction fails.
  ECFSWAUX_incrementa_crz = 0;
  return ECFIF_reducao_z();
}

int pode_reduzir() {
  loga(kLogResultado, "pode_reduzir()");
  return 1;
}

}  // namespace

int dia_le_sensores(int mascara) { return le_sensores(mascara); }
int dia_verao(int liga) { return verao(liga); }
int dia_rz_sem_esperar() { return rz_sem_esperar(); }
int dia_espera_terminar_reducao() { return espera_terminar_reducao(); }
int dia_pode_reduzir() { return pode_reduzir(); }

}  // namespace sweda

using namespace sweda;

int ECFIF_abre(void) { return yv::guard(kFalha, abre); }

int ECFIF_verifica(void) { return yv::guard(kFalha, verifica); }

int ECFIF_leitura_x(void) {
  loga(kLogEntrada, "leitura_x()");
  return ECFSW_leitura_x(0);
}

int ECFIF_leit_x_troca2(void) {
  loga(kLogEntrada, "leit_x_troca2()");
  return ECFIF_leitura_x();
}

int ECFSW_leitura_x(int relat) { return yv::guard(kFalha, [&] { return leitura_x(relat); }); }

int ECFIF_reducao_z(void) {
  loga(kLogEntrada, "ECFIF_reducao_z()");
  return ECFSW_reducao_z(0);
}

int ECFIF_reducao_z_com_relat(void) {
  int r = ECFSW_reducao_z(1);
  loga(kLogEntrada, "reducao_z_com_relat()=%d.", r);
  return r;
}

int ECFSW_reducao_z(int relat) { return yv::guard(kFalha, [&] { return reducao_z(relat); }); }

int ECFIF_le_rz(void* registro, int numero) {
  return yv::guard(kFalha, [&] { return le_rz(registro, numero); });
}

// The guard gets 0 instead of kFalha because this call answers yes or no, and a nonzero failure
// code would read as yes.
int ECFIF_pode_ler_rz(void) {
  return yv::guard(0, [] {
    loga(kLogEntrada, "pode_ler_rz()");
    return v115() ? 1 : 0;
  });
}

// reducao_z depends on the converted bytes being in ECFIF_retornado when this returns 0.
int ECFIF_le_relogio(void) {
  return yv::guard(kFalha, [] {
    quadro_serial::RetornadoGuardado guardado(ECFIF_retornado, sizeof ECFIF_retornado, &ECFIF_tam_retorno);
    return guardado.feito(le_relogio());
  });
}

int ECFIF_abre_gaveta(void) { return yv::guard(kFalha, abre_gaveta); }
