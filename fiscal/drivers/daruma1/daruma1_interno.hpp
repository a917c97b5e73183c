// What the files of the Daruma serial driver share: the log bits, the
// transport's state and internal entries (register reads, the status query,
// block downloads, the line mode), the options and the persistent block.
#ifndef YV_DARUMA1_INTERNO_HPP
#define YV_DARUMA1_INTERNO_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fpdaruma1.h"
#include "quadro_serial.hpp"
#include "rotinas.hpp"

namespace daruma1 {

using ecfaux::texto_log;
using rotinas::despeja;
using rotinas::log_ligado;
using rotinas::loga;

// Bits of FPLOG_modo, named by their value as everywhere in the driver.
inline constexpr uint8_t kLog1 = 1, kLog2 = 2, kLog4 = 4, kLog16 = 16, kLog32 = 32;

inline constexpr int kRegistro = 200;

// ---- transport ----

// Set once the port is configured; cleared by the time-outs that call for a
// new configuration.
extern uint8_t drm_serial_configurada;
// The repeat code of the last failed operation (ECFIF_repete).
extern int32_t drm_o_que_repetir;
// The printer's last error number (0 to 255).
extern int32_t drm_ultimo_erro;
// Set around a fiscal-memory reading: every answer line goes to
// drm_consumidor_linhas (nonzero stops the reading with 45).
extern uint8_t drm_modo_linhas;
extern int (*drm_consumidor_linhas)(const char* linha);

// The answer of the last exchange: its length and the byte at a position
// counted from the ':' ('\0' outside it).
int tam_resposta();
char resposta_em(int pos);
// n answer characters from pos (fewer where the answer ends).
std::string trecho(int pos, int n);
// The answer's characters before the CR that ends its text (the CR and the
// check byte after it are the frame's, not the printer's data).
int tam_texto();

// The register named by a three-digit text, checked to be that register:
// 0 or a code (30 after five answers of another register).
int executa_leitura(const char* registro);
// Element `indice` (of `tamanho` bytes, the first at position 5) of a
// register into destino: 0, 19 past the answer, 30 for an answer longer
// than one element that is not whole elements (its fields would stand
// shifted), or a code.
int drm_le_registro(void* destino, int tamanho, const char* registro, int indice);
// The value of the register just read (from position 5 to the CR) when it
// is exactly n decimal digits: cut, or read up to a letter, it would be
// another number.
std::optional<std::string> drm_numero_lido(int n);
// The status query; its hexadecimal digits stay for drm_status_em.
int drm_consulta_estado();
char drm_status_em(int pos);
// 1 when the last status answer reports the paper end.
int drm_papel_acabou();
// 1 when the printer's firmware is of the newer command generation.
int vers_sup_140();
// Its answer once worked out: -1 unknown, 0 or 1.
extern int drm_vers_sup_140;
// A command whose answer is an MFD block download into the file (null: none),
// the progress told to the callback under the label (default "MFD").
int drm_executa_blocos(int tipo, int comando, const char* argumentos, int bloco, const char* caminho,
                       int (*progresso)(const char*), const char* rotulo);
// The COO-initial file rewritten with the printer's COO + incremento.
int drm_grava_coo_inicial(int incremento);
// The COO of register 026 as six digits (the frame's role).
int le_coo(char* coo, std::size_t tamanho);

// ---- small helpers ----

inline bool dentro(char c, const char* conjunto) { return c != '\0' && std::strchr(conjunto, c) != nullptr; }
// A character of a caller's text as it goes into an argument: through the
// printer filter, and a blank for a control byte. The frame passes 0xFF
// unchanged as its field separator, so a caller's text must never hold it
// (the filter makes it a letter).
char drm_carac_texto(char c);
// A caller's text so made (null: empty).
std::string drm_texto(const char* texto);

// ---- options and block ----

extern uint8_t drm_filtra_caracter;
extern uint8_t drm_gaveta_invertida;
extern uint8_t drm_vb;
extern int32_t drm_papel;
extern uint8_t drm_multiplicacao;
extern int32_t drm_modo_vb;
extern uint8_t drm_acerta_relogio;
// Learned by ECFIF_versao.
extern int32_t drm_guilhotina;
extern uint8_t drm_gti;

extern FPDARUMA1_bloco drm_nvbloco;
inline constexpr uint8_t kDiaAberto = 2;
void marca_alterado();

// The consumer fields of the open commands: tax id (20), 0xFF, name (30),
// 0xFF, address (75), 0xFF, each padded with blanks (null: blanks); saida
// holds kTamCamposConsumidor + 1 bytes.
inline constexpr int kTamCamposConsumidor = 20 + 1 + 30 + 1 + 75 + 1;
void drm_campos_consumidor(char* saida, const char* cpf, const char* nome, const char* endereco);
// Sends the waiting lines to the open report or linked voucher.
int dispara_impressao_linhas();
// The code page 850 filter and the accent filter over a text in place.
int drm_filtra_carac850(int c);
void drm_traduz_texto(char* texto);

// A pending summer-time change applied (kept when the printer refuses it).
void aplica_verao_pendente();
// The document state read again says no document is open (1 or 2): a
// closing whose answer was lost was done.
bool drm_ocioso();

// ---- information ----

// The summer-time switch (the frame's role): a first request is only kept
// in the block; the next one, with the change still pending, sends it.
int drm_muda_verao(int entra);

// ---- sale ----

// The closing lines of the texts (null ones skipped): each cut to the
// columns with LF when shorter; '!' first prints it expanded at half width.
std::string drm_linhas_de_fecho(const char* const textos[], int n);
// The multiplication mode (the frame's role) and the item cancellation.
int drm_modo_multiplicacao();
int venda_canc_item(unsigned item);

// ---- readings ----

// The 5-byte sensor answer for the mask (the frame's role) and the test of
// whether a reduction may be made.
int drm_le_sensores(int mascara);
int drm_pode_reduzir();

// ---- memories (the frame's roles) ----

int memorias_mf_le_por_data(const char* faixa, int completa);
int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa, int modo);
int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa, int modo);
int memorias_mfd_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa);
int memorias_mfd_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa);

}  // namespace daruma1

#endif
