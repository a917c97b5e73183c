// What the files of the Epson serial driver share: the frame layer, the
// command layer's internals, the start options and the persistent block.
#ifndef YV_EPSON1_INTERNO_HPP
#define YV_EPSON1_INTERNO_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "fpepson1.h"
#include "quadro_serial.hpp"
#include "rotinas.hpp"

namespace epson1 {

using rotinas::despeja;
using rotinas::loga;

inline constexpr unsigned char kStx = 0x02;
inline constexpr unsigned char kEtx = 0x03;
inline constexpr unsigned char kAck = 0x06;
inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kFs = 0x1C;

// Bits of FPLOG_modo in this driver.
inline constexpr uint8_t kLogErro = 1;         // errors and tolerated failures
inline constexpr uint8_t kLogDetalhe = 2;      // predicates, waits, outgoing fields
inline constexpr uint8_t kLogCampos = 4;       // answer fields
inline constexpr uint8_t kLogQuadro = 8;       // raw frames
inline constexpr uint8_t kLogResultado = 16;   // operation results
inline constexpr uint8_t kLogEntrada = 32;     // operation entries

// The receive buffer: no field of an answer is longer.
inline constexpr int kTamRecepcao = 4096;

// ---- frame layer ---------------------------------------------------------

// Situations of the exchange (epson_situacao_quadro).
enum Situacao { kCompleta = 0, kTempoDeclarado = 1, kEmCurso = 2, kErroProtocolo = 3 };

// Building: 0 done; the field builders answer 2 when the field does not fit.
int epson_inicia_comando(unsigned comando, unsigned extensao);
int AddF(const void* bytes, int tamanho);  // 9 when the message would pass its limits
int epson_campo_texto(const void* bytes, int tamanho);
int epson_campo_numerico(const char* texto, int largura);
int epson_campo_2digitos(int n);
int epson_campo_3digitos(int n);
int epson_campo_byte(unsigned char b);
int epson_campo_vazio();

// Sending: 0 sent, 6 transmit time-out, 7 transmit error, 9 frame too long.
int SendSerialMessage();
int ResendSerialMessage();
// 0 sent, 2 time-out, 1 any other failure.
int EnviaComando();
// 0 or 1.
int ReenviaComando();

// Receiving.
void epson_recebe_byte(int byte);
int epson_situacao_quadro();
void epson_declara_timeout();
int epson_conta_campos();
// Field n (1-based) of the last answer, unescaped and NUL-terminated, cut to
// capacidade - 1 bytes: 0; 11 no answer or no such field (length 0); 14 null
// destination or length.
int GetF(char* destino, std::size_t capacidade, int* tamanho, int n);
// GetF, logging a failure: 0 or 1.
int epson_pega_campo(char* destino, std::size_t capacidade, int* tamanho, int n);
// The fields of the last answer under log bit 4.
void epson_loga_campos();

// The deadline of the exchange, in whole seconds of RTCLOCK_tempo_sistema.
int64_t agora();
void epson_define_prazo(int segundos);  // now + segundos
void epson_limpa_prazo();
bool epson_prazo_passou();
// One idle turn of a wait loop.
void pausa();

// ---- command layer -------------------------------------------------------

// Sizes the reply buffer for the command and runs it: 44 when the buffer
// cannot be had, else the result of executa_comando.
int epson_executa(int comando);
// The exchange of the message built (reenvio 0) or of the saved copy (1).
int executa_comando(int reenvio);
// What ECFIF_repete runs; 0 = nothing recorded.
extern int epson_o_que_repetir;

// The tables of the command layer.
struct FormatoCampo {
  uint8_t largura;  // 0: the field is skipped
  char alinhamento; // 'z' zeros on the left, 'L' left and blanks, 'R' right and blanks
};
inline constexpr int kCamposFormato = 21;
struct FormatoResposta {
  uint32_t comando;
  uint8_t minimo;  // the least number of own fields
  FormatoCampo campos[kCamposFormato];
};
const FormatoResposta* epson_formato_resposta(uint32_t comando);
// The interface result of a printer return code; false when the code is not listed.
bool epson_resultado_do_erro(uint16_t codigo, int* resultado);
// The reply buffer the command needs, its NUL included: the size row + 11
// (or 11), what its answer format or own decoder can produce, at least 50.
int epson_buffer_necessario(uint32_t comando);

// ---- options, settings and persistent block -----------------------------

struct Opcoes {
  int32_t acerta_relogio = 0;
  int32_t autent_por_cima = 0;
  int32_t autent_vertical = 0;
  int32_t gaveta_fechada = 0;
  int32_t tratamento_lmfc = 0;
  int32_t regitem_1linha = 0;
  long multiplic = 0;
  int32_t papel = 0;
  long veloc = 0;
  int32_t tipo_barscan = 0;
  int32_t altura_barscan = 0;
  int32_t largura_barscan = 2;
  int32_t proibe_barscan = 0;
};
extern Opcoes opcoes;

// One line of the line tables.
struct __attribute__((packed)) epson_linha {
  uint8_t usada;
  char texto[51];
};

struct __attribute__((packed)) Vinculavel {
  uint32_t indice;
  char valor[14];
  char coo[6];
  char nul;
};

struct __attribute__((packed)) ArgsItem {
  char codigo[15];
  char descricao[234];
  char quantidade[8];
  char unidade[4];
  char preco[14];
  char tributo[4];
};

struct __attribute__((packed)) ArgsPagamento {
  uint32_t indice;
  char valor[14];
  char texto1[51];
  char texto2[51];
};

// The stored form of the persistent block; blocks saved by the POS are read
// back byte for byte, so the layout never changes.
struct __attribute__((packed)) BlocoEpson {
  epson_linha mensagens[8];
  epson_linha descritivas[4];
  uint8_t qtd_vinculaveis;
  uint8_t pedido_verao;
  Vinculavel vinculaveis[30];
  ArgsItem ecfaux_args_item;
  ArgsPagamento ecfaux_args_pagamento;
  char consumidor_cpf[21];
  char consumidor_nome[31];
  char consumidor_endereco[80];
  char linhas[751];
  uint8_t nao_usados[2];
  uint32_t tipo_relatorio;
  uint32_t indice_cnf;
  char valor_cnf[14];
  uint8_t doc_aberto;
  uint8_t dia_aberto;
};
static_assert(sizeof(epson_linha) == 52);
static_assert(sizeof(Vinculavel) == 25);
static_assert(sizeof(ArgsItem) == 279);
static_assert(offsetof(ArgsItem, descricao) == 15);
static_assert(offsetof(ArgsItem, quantidade) == 249);
static_assert(offsetof(ArgsItem, unidade) == 257);
static_assert(offsetof(ArgsItem, preco) == 261);
static_assert(offsetof(ArgsItem, tributo) == 275);
static_assert(sizeof(ArgsPagamento) == 120);
static_assert(offsetof(ArgsPagamento, valor) == 4);
static_assert(offsetof(ArgsPagamento, texto1) == 18);
static_assert(offsetof(ArgsPagamento, texto2) == 69);
static_assert(sizeof(BlocoEpson) == FPEPSON1_TAM_NVMEM);
static_assert(offsetof(BlocoEpson, descritivas) == 416);
static_assert(offsetof(BlocoEpson, qtd_vinculaveis) == 624);
static_assert(offsetof(BlocoEpson, pedido_verao) == 625);
static_assert(offsetof(BlocoEpson, vinculaveis) == 626);
static_assert(offsetof(BlocoEpson, ecfaux_args_item) == 1376);
static_assert(offsetof(BlocoEpson, ecfaux_args_pagamento) == 1655);
static_assert(offsetof(BlocoEpson, consumidor_cpf) == 1775);
static_assert(offsetof(BlocoEpson, consumidor_nome) == 1796);
static_assert(offsetof(BlocoEpson, consumidor_endereco) == 1827);
static_assert(offsetof(BlocoEpson, linhas) == 1907);
static_assert(offsetof(BlocoEpson, nao_usados) == 2658);
static_assert(offsetof(BlocoEpson, tipo_relatorio) == 2660);
static_assert(offsetof(BlocoEpson, indice_cnf) == 2664);
static_assert(offsetof(BlocoEpson, valor_cnf) == 2668);
static_assert(offsetof(BlocoEpson, doc_aberto) == 2682);
static_assert(offsetof(BlocoEpson, dia_aberto) == 2683);
extern BlocoEpson bloco;

// Sets the changed bit of ECFIF_nvmem; every writer of the block calls it.
using ecfaux::ecfaux_marca_alterado;
// The frame's waits, which keep the POS running.
using ecfaux::ecfaux_ms_retardo;
using ecfaux::ecfaux_retardo;

// Stores text k of a line table (cut to FPEPSON1_colunas_ecf, at most 50);
// k = 0 with an empty text clears the table. Nothing while the column count
// is 0 or k is outside 0..quantas-1. The frame's line tables.
inline void epson_guarda_linha(epson_linha* tabela, int quantas, int k, const char* texto) {
  ecfaux::ecfaux_guarda_linha(reinterpret_cast<unsigned char*>(tabela), quantas, k, texto);
}
inline void epson_limpa_linhas(epson_linha* tabela, int quantas) {
  ecfaux::ecfaux_limpa_linhas(reinterpret_cast<unsigned char*>(tabela), quantas);
}

// A print text of exactly `largura` characters in dst (largura + 1 bytes):
// a leading '!' gives ESC 0x05 (expanded) and largura - 2 characters. Answers
// the field length.
// With filtro the line filter runs on the characters (dst then needs
// largura + 2 bytes: the filter may lengthen the text by one).
int epson_monta_linha(char* dst, const char* texto, int largura, int filtro = 0);
// The same without the ESC pair: a leading '!' is only skipped.
int epson_monta_linha_simples(char* dst, const char* texto, int largura, int filtro);
// One text field built by epson_monta_linha, or an empty field for an empty
// text; nonzero when it cannot be added.
int epson_campo_linha(char* dst, const char* texto, int largura);
// Sends the application identity (command 0x0A23): 2 for a null text or
// fields that cannot be built, else the command's result.
int epson_id_aplicacao(const char* texto);

// The printer-safe form of one character of a caller's text: the printer
// filter, and a blank for a control byte.
int ajusta_carac(int c);
// At most n characters of a caller's text (up to its end), each through
// ajusta_carac.
std::string ajustado(const char* p, int n);

// ---- information queries -------------------------------------------------

// The driver's values and routines for the older frame.
int epson_le_coo(char* coo, std::size_t tamanho);
// A date DDMMYYYY of a record as three BCD bytes (day, month, two-digit
// year); false, dst untouched, for a letter or a day the calendar lacks.
bool epson_data_bcd(unsigned char dst[3], const char* ddmmaaaa);
int epson_le_modo_multiplicacao();

// Record `registro` of `tamanho` bytes of the command's answer (extension 0)
// into dst, zero-filled past the answer: 0, the command's failure, or -1 when
// the record lies past the answer.
int epson_le_registro(void* dst, int tamanho, int comando, int registro);
// FPEPSON1_exec_argum up to max(tentativas, 1) times: 0 at the first
// success, else the last failure.
int epson_repete_comando(int comando, int extensao, int tentativas);
// The status query (0x0001): printer status in bytes 0-1, fiscal status in
// bytes 2-3 of the reply buffer.
int epson_le_status();
// The open receipt's record (0x0A0A, 52 bytes).
inline constexpr int kTamCupom = 52;
int epson_le_cupom(unsigned char* dst);

// The fiscal-memory transfer to the POS (character sink, progress texts,
// range, extensions of the first and of every later request); the gross
// sales of the last Z are read through it. The pointer is the tests' seam.
int epson_le_mf_em_disco(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto texto, const char* faixa,
                         int primeira, int seguintes);
extern int (*epson_leitura_mf_por_reducoes)(int (*caracter)(int), int (*texto)(const char*), const char* faixa,
                                            int primeira, int seguintes);
// The gross sales in a reading file: the digits of the amount on the line of
// "Venda Bruta(R$)" from its 21st character. 0, 2 file not opened, 3 text
// not found or line not read.
int epson_valor_da_venda_bruta(const char* caminho, char* valor);

// The detail-memory readings the MFD-to-file entries run (the pointers are
// the tests' seams; null answers 15): into a character sink by COO or date
// range (quadro_serial::kMfdPorCoo or kMfdPorData), and the maker's outside
// reader (target, mode 2 by COO or 0 by date, first, last): the serial port
// closed, the reader's file signed into the target; 2 for limits that are
// not digits, 81 when the shell could not run it, 83 when it failed.
int epson_mfd_por_tipo(int tipo, rotinas::FuncaoCaracter caracter, const char* faixa);
int epson_executa_leitor(const char* caminho, int modo, const char* primeiro, const char* ultimo);
extern int (*epson_mfd_em_disco)(int tipo, int (*caracter)(int), const char* faixa);
extern int (*epson_executa_leitor_mfd)(const char* caminho, int modo, const char* primeiro, const char* ultimo);
// How the outside reader's command line runs: roda_no_shell, through the
// system shell (the pointer is the tests' seam).
int roda_no_shell(const char* linha);
extern int (*epson_roda_comando)(const char* linha);
// The frame's memory roles.
int epson_le_mf_por_data(const char* faixa, int completa);
int epson_mf_em_disco_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa, int modo);
int epson_mf_em_disco_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa,
                                  int modo);
int epson_mfd_em_disco_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa);
int epson_mfd_em_disco_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa);
// The frame's MFD-to-file entries in this driver's form.
int epson_mfd_em_arq(const char* caminho, const char* faixa, int tipo);

// ---- documents, the sale and the day ----

// The paper-end test on the low printer status byte.
bool epson_sem_papel(unsigned char status_baixo);
// The status query and the document nibble of the fiscal status: 0 or the
// query's failure; epson_documento_lido tells whether the last one answered.
int epson_documento(int* nibble);
bool epson_documento_lido();
// The interface state code (FPEPSON1_le_estado_do_ecf), which waits for the
// printer until it answers.
int epson_estado();
// Sends the application identity when the POS gave one; a failure is only logged.
void epson_envia_identidade();
// Sends the buffered lines: 0, or the failure with the buffer kept.
int dispara_impressao_linhas();
// Records a payment that may take a linked voucher.
void epson_guarda_vinculavel(unsigned indice, const char* valor);
// The slip-station waits.
int aguarda_insercao_papel(int* resultado, int segundos);
int epson_aguarda_cheque(int* resultado);
int epson_aguarda_endosso(int* resultado);
void epson_aguarda_retirada();
void epson_aguarda_pronta();
// Ejects the document of the slip station (0xEE12).
int epson_libera_documento();
// The item count (0x0903), four tries.
int epson_le_num_itens(int* n);
// The operations ECFIF_repete runs with the arguments saved in the block.
int epson_registra_item_salvo(int tres_casas);
int epson_pagamento_salvo();
int epson_registra_em_cnf_salvo();
// The driver's routines the older frame runs by role.
int epson_canc_item(unsigned numero);
int epson_verao(int liga);
int epson_leitura_x();
int epson_reducao_z();
int epson_le_relogio();
int epson_pode_reduzir();
int epson_espera_terminar_reducao();
int epson_le_sensores(int selecao);

// Frees the information cache (also at unload).
void epson_libera_cache();

}  // namespace epson1

#endif
