// What the files of the Bematech MFD serial driver share: the protocol
// engine's interface, the command layer's tables, the log bits and the
// helpers of the queries.
#ifndef YV_BMTC_INTERNO_HPP
#define YV_BMTC_INTERNO_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "fpbematechmfd.h"
#include "quadro_serial.hpp"
#include "rotinas.hpp"

namespace bmtc {

using rotinas::despeja;
using rotinas::log_ligado;
using rotinas::loga;

inline constexpr unsigned char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kLf = 0x0A, kEsc = 0x1B, kFs = 0x1C,
                               kNak = 0x15;

// Bits of FPLOG_modo in this driver; both of the first two make the wire log.
inline constexpr uint8_t kLogResultado = 1;  // results, errors, command tags
inline constexpr uint8_t kLogEntrada = 2;    // entries, tries, waits
inline constexpr uint8_t kLogAto = 16;       // Ato COTEPE lines

// Flag byte of a command (ECFBMTC_FLAG_*).
inline constexpr uint8_t kRetorna = ECFBMTC_FLAG_RETORNA;
inline constexpr uint8_t kDadosAntes = ECFBMTC_FLAG_DADOS_ANTES;
inline constexpr uint8_t kArgsCrus = ECFBMTC_FLAG_ARGS_CRUS;
inline constexpr uint8_t kLonga = ECFBMTC_FLAG_LONGA;
inline constexpr uint8_t kCapturaMf = ECFBMTC_FLAG_CAPTURA_MF;
inline constexpr uint8_t kCapturaLx = ECFBMTC_FLAG_CAPTURA_LX;

// The normalized reply: ACK, ST1, ST2, data from byte 3.
inline constexpr int kSt1 = 1, kSt2 = 2, kDados = 3;

bool framing_fs();

// A caller's text as it goes into an argument (null: empty): control bytes
// as blanks, since the printer obeys them (ESC m cuts, SO widens the line)
// and the driver puts its own there; the engine's character filter runs
// over the whole argument later.
std::string texto_impresso(const char* texto);

// ---- protocol engine ----

// Prepares and sends one command: 0 or the engine's failure.
int bmtc_prepara_comando(int comando, const unsigned char* argumentos, int tamanho, int tam_resposta, uint8_t flags);
// Sends the saved command again (44 without buffers).
int bmtc_envia_comando_salvo();
// The frame of the command into buffer (tamanho + 8 bytes): its length.
int bmtc_monta_quadro(unsigned char* buffer, int comando, const unsigned char* argumentos, int tamanho);
// Frees the three protocol buffers and the payment-form table.
void bmtc_libera_buffers();
// The serial-configured flag, cleared when the protocol ends and after a
// reply or drain time-out.
extern uint8_t porta_configurada;
// The disk-mode consumer of the long reply's lines (BMTCLOCAL_exec_funcoes):
// nonzero stops the reading with 45. Null until the readings to disk exist.
extern int (*bmtc_linha_em_disco)(const char* linha);

// The current second of RTCLOCK_tempo_sistema; an idle turn of a wait.
int64_t agora();
void pausa();

// ---- command layer ----

// The payment-form table entry i (17 bytes), the table allocated.
char* forma_pagto(int i);
// The 16-character name of the printer's payment form by its number (1 on),
// the table read from the printer first when it does not hold its names:
// 0, the read's failure, or 19 for a number the printer has no form for.
int nome_da_forma(int indice, const char** nome);

// ---- options and block ----

// Marks BMTCLOCAL_d changed.
using ecfaux::ecfaux_marca_alterado;
// Sets estado_doc, marking the block only when it changes.
void define_estado_doc(uint8_t estado);
// The number of payment forms of the printer: 20 on the MFD protocol, 50.
int numero_de_formas();
bool protocolo_mfd();

// ---- queries ----

// The data bytes of the last reply (after ACK ST1 ST2) and their count.
const unsigned char* dados();
int tam_dados();
// The sensor answer for the selection bits (the frame's role).
int le_sensores(int selecao);
// The multiplication mode (the frame's role), and the forced option as the
// frame logs it: the mode reader copies ECFBMTCAUX_forca_multiplicacao there.
int le_modo_multiplicacao();
extern long multiplicacao_forcada;
// The COO (variable 6) as six digits (the frame's role).
int le_coo(char* coo, std::size_t tamanho);
// The 16-character form of a payment-form name: a leading blank shows as
// '.' followed by the name's second character; blanks fill.
void formata_forma(char* destino, const char* nome);


// ---- sale ----

// The frame's roles of item cancellation and application identity.
int papel_canc_item(unsigned posicao);
int papel_id_aplicacao(const char* texto);
// The summer-time switch of the frame: 1 on, 0 off.
int papel_verao(int liga);
// ECFBMTC_fecha_cupom with the stored promotional lines.
int fecha_com_publicit();

// ---- the document station ----

// ST1 bits of the station's status (command 6248): waiting for a document,
// the document out.
inline constexpr uint8_t kEstacaoEspera = 0x02, kEstacaoLivre = 0x04;
// A notice to the POS (no text: null).
void aviso(int motivo, const char* texto = nullptr);
// "ImpressoraFalhou" shown for 5 s.
void falhou_impressora();
// While the station answers with the ST1 bit as given, shows the notice;
// then clears it and pauses a second.
void espera_estacao(uint8_t bit, bool ligado, int motivo);

// ---- information and memories ----

// Frees the information cache.
void libera_itens();
// The frame's roles of the fiscal-memory readings and the detail-memory
// download (into the target, signed).
int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int completa);
int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int completa);
int memorias_mf_le_por_data(const char* faixa, int completa);
int memorias_mfd_em_arq(const char* caminho, const char* faixa, int tipo);

}  // namespace bmtc

#endif
