// What the files of the Sweda driver share: the log bits, the protocol layer
// under the exec family, the firmware and model of the printer, and the
// information cache.
#ifndef YV_SWEDA_INTERNO_HPP
#define YV_SWEDA_INTERNO_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "fpsweda.h"
#include "quadro_serial.hpp"
#include "rotinas.hpp"

namespace sweda {

using rotinas::loga;

// Bits of FPLOG_modo in this driver.
inline constexpr uint8_t kLogResultado = 1;  // results, errors, command tags
inline constexpr uint8_t kLogEntrada = 2;    // entries, tries, waits
inline constexpr uint8_t kLogInfo = 4;       // ECFIF_le_info_modo entries
inline constexpr uint8_t kLogTextoAberto = 32;  // the printed text of command 8 unmasked

// Both bits 1 and 2: the wire log.
inline bool log_fio() { return (FPLOG_modo & (kLogResultado | kLogEntrada)) == (kLogResultado | kLogEntrada); }
template <typename... Args>
void loga_fio(const char* formato, Args... args) {
  if (log_fio()) loga(kLogResultado, formato, args...);
}

// ---- protocol ----

inline constexpr int kTamResposta = 644;

// The frame of the last command, ESC to '}', kept for ECFIF_repete.
struct Quadro {
  uint32_t tamanho = 0;
  unsigned char bytes[ECFSW_MAX_ARGUMENTO + 5] = {};
};
extern Quadro sw_quadro;
// Set once the line is configured; cleared when the transmit ring did not
// drain, so the next command configures it again.
extern uint8_t sw_serial_configurada;

// Whole seconds of RTCLOCK_tempo_sistema; a deadline has passed when the
// current second is greater than it.
int64_t agora();
// One idle turn of a wait loop (1 ms, so a wait on the line does not spin).
void pausa();
// Waits ms milliseconds on the 1 ms timer, calling the scheduler steps.
void sw_espera_ms(int ms);

// The frame of a command: 0 or 32 (the last frame then stays as it was).
int sw_monta_quadro(int comando, const char* texto);
// Sends sw_quadro and decides its answer: an interface result.
int sw_troca_quadro();
// One attempt of the exchange, logged on failure under the wire log.
int sw_uma_tentativa(int tentativa);
// One command without the envelope: logged, framed, exchanged.
int sw_exec_registrando(int comando, const char* texto);
// The answer line of the last exchange.
void sw_loga_resposta(int comando, int resultado);
// Sends the frame still in sw_quadro once more (0 when none was built).
int sw_reenvia_quadro();

// ---- firmware and model ----

// The firmware code of the configuration record (false when it cannot be
// read). While a configuration record is being read, the code being
// identified (ECFIF_versao_firmware) stands in, so no test reads it again.
bool sw_firmware(uint16_t* codigo);
bool sw_eh(uint16_t codigo);
// 0.2 or 0.3.
bool sw_antigo();
// The model letter of the configuration record (byte 74).
char sw_letra_modelo();
// Counts the configuration reads in progress.
extern int sw_lendo_configuracao;

// ---- queries ----

// Command 27 or 29 with one page character.
int sw_pagina(int comando, char pagina);
// Reply positions [de, ate] as text.
std::string sw_trecho(int de, int ate);
void sw_libera_cache();

// What the information codes and the register files read alike, each into
// the caller's text of `tamanho` bytes (cut, NUL-terminated): the
// identification page (27 "H") from reply position 6; the owner text of the
// last owner page holding one (29 "L" to "H", reply position 16 not blank)
// from position 6, with the owner count "01" to "05"; the model's code and
// name by the letter of page 27 "1".
int sw_le_identificacao(char* saida, std::size_t tamanho);
int sw_le_proprietario(char* saida, std::size_t tamanho, char donos[3]);
int sw_le_modelo(char* codigo, std::size_t n_codigo, char* nome, std::size_t n_nome);
// Reply positions [de, ate] of a text kept from reply position 6, never past its end.
std::string sw_do_texto(const char* texto, int de, int ate);

// ---- the day's routines the frame reaches by role ----

int dia_le_sensores(int mascara);
int dia_verao(int liga);
int dia_rz_sem_esperar();
int dia_espera_terminar_reducao();
int dia_pode_reduzir();
int venda_canc_item(unsigned n);
// The closing of a receipt or voucher with the used promotional lines.
int sw_fecha_com_promocionais();
// ECFIF_repete's opening of the voucher the block names.
int documentos_repete_inicia_cnf();

// ---- the memories the frame reads by role ----

int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int modo);
int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int modo);
int memorias_mfd_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa);
int memorias_mfd_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa);
int memorias_mf_le_por_data(const char* faixa, int completa);
int memorias_mf_le_reducoes(const char* faixa, int completa);
int memorias_procura_texto(const char* argumento, const char* chave, char* saida, std::size_t tamanho);
int memorias_ult_rz_vb(char* saida);
// Command 18, the fiscal memory's state.
int memorias_mf_estat();

// ---- the document station ----

// Status queries (23) until AUT and SLIP read a and b, the POS told motivo
// between tries (and the notice cleared after); 11, and 37 with aceita_37,
// count as not yet. At most limite tries when limite > 0. The last query's
// result: 0 also when the limit ran out without the pair.
int sw_espera_par(char a, char b, int motivo, bool aceita_37, int limite = 0);

}  // namespace sweda

#endif
