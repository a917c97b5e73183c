/* The fiscal-printer interface entries that every serial driver (libyvfpepson1,
   libyvfpbematechmfd, libyvfpsweda, libyvfpdaruma1) carries from one frame:
   fiscal and detail memory read into a file and signed, the configuration
   record cache, consumer identification, entries that forward to the
   driver's own operation, entries with a fixed answer, and the frame's
   helpers that some drivers export under their own names. Each driver
   exports the subset its interface has (see its header).
   Everything runs on the POS thread; every wait calls FPSHARED_escalador.
   Texts are NUL-terminated and owned by the caller. */
#ifndef YV_QUADRO_SERIAL_H
#define YV_QUADRO_SERIAL_H

#include <stdint.h>

#include "fpshared.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of the frame besides those of fpshared.h. */
enum {
  QUADRO_SERIAL_ASSINATURA_RECUSADA = 4, /* the POS signing hook refused a legal file */
  QUADRO_SERIAL_ERRO_GRAVACAO = 82,      /* a file cannot be written, renamed or moved */
  QUADRO_SERIAL_ERRO_LEITURA = 83        /* a file cannot be read */
};

/* The working file of the readings to file. */
#define QUADRO_SERIAL_ARQUIVO_LEITURA "GER_LEIT.TXT"

/* A reading's character sink and progress texts: nonzero stops the reading. */
typedef int (*QUADRO_SERIAL_funcao_caracter)(int caracter);

/* The fiscal memory by date (DDMMYYDDMMYY) or by reduction range (first and
   last CRZ, 4 digits each) into caminho: the reading runs into a new file
   that takes the target's name only once the reading ended well (synced,
   renamed, its folder synced); with the POS's signing hook it runs so into
   "GER_LEIT.TXT", which the hook then signs into the target. modo 1
   complete, 0 simplified. *quantos, when given, is set to 0. 0, the
   reading's failure, 2 for a null or empty path or a range that is not its
   digits or ends before it starts (nothing sent), 15 where the driver has
   no such reading, 81 when the file cannot be made (nothing read), 82 when
   a write, sync or rename fails, or the signing's result. After any
   failure the target is as it was. */
int ECFIF_mf_em_arq_por_data(const char* caminho, int* quantos, const char* faixa, int modo);
int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa, int modo);

/* The detail memory by COO range (first and last COO, 6 digits each) or by
   date range (DDMMYYDDMMYY) into caminho, written and signed the same way
   (or in the driver's own manner, see its header; 81 then for a target
   folder that is not there, before anything runs). _com_refer takes a
   reference text that is only logged. */
int ECFIF_mfd_em_arq_por_coo(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mfd_em_arq_por_data(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mfd_em_arq_por_coo_com_refer(const char* caminho, int* quantos, const char* faixa,
                                       const char* referencia);

/* Makes the legal file produzido into final_: with the POS signing hook
   installed the hook does it (4 when it refuses, else 0); without one the
   file is renamed (82 when that fails, the old file then left where it was).
   2 for a null path. */
int ECFIF_assina_paf(const char* produzido, const char* final_);

/* Fills ECFIF_cfg through the driver's configuration reader unless byte 2 or
   3 is already nonzero (0 at once). A failed read leaves the record zeroed
   but for the driver's defaults in bytes 5 to 8 and answers the failure; the
   next call reads again. */
int ECFIF_pega_configuracao(void);

/* The driver's multiplication (rounding) mode; logged when it changes. */
int ECFIF_modo_multiplicacao(void);

/* Consumer data for the next fiscal receipt, kept in the persistent block:
   tipo 0 empties all three, 1 the tax id, 2 the name, 3 the address (each cut
   to its width; a null text empties it); other kinds change nothing. The
   block is marked changed in every case. Always 0. */
int ECFIF_identifica_consumidor(int tipo, const char* texto);

/* Forwarding entries: the driver's X reading, Z reduction (with
   ECFIF_modo_reducao 1 a driver may only note it, 0, and make it in
   ECFIF_espera_terminar_reducao), sensor reading (all, or the selection's
   bits; the 5-byte answer is in the driver's reply buffer), clock reading
   (ECFIF_le_datalida copies its first 8 answer bytes into data: 30 when
   fewer came), summer-time switch, printed fiscal-memory reading by date
   (complete or simplified) and item cancellation. 15 where the driver has
   none. */
int ECFIF_leit_x_troca1(void);
int ECFIF_rz_sem_esperar(void);
int ECFIF_le_sensores(void);
int ECFIF_le_selec_sensores(int selecao);
int ECFIF_le_datalida(unsigned char* data);
int ECFIF_entra_verao(void);
int ECFIF_sai_verao(void);
int ECFIF_mf_le_por_data(const char* faixa);
int ECFIF_mf_le_simpl_por_data(const char* faixa);
int ECFIF_canc_it_posic(int posicao);

/* Keeps the application identity (up to 84 characters) for the end of the
   next documents; 2 for a null text, which leaves it empty. */
int ECFIF_id_aplicacao(const char* texto);

/* Fixed answers: 1 for pode_ler_dados_antes_da_rz and pode_reduzir, 15 for
   mf_aborta_leitura, canc_desconto, inicio_nao_icms, final_nao_icms and
   cancela, 61 for ECFCHQ_usa_verso_cheque, 0 for the others (a driver may
   answer pode_reduzir and espera_terminar_reducao itself). */
int ECFIF_pode_ler_dados_antes_da_rz(void);
int ECFIF_pode_reduzir(void);
int ECFIF_tem_doc_autent(void);
int ECFIF_espera_terminar_reducao(void);
int ECFIF_mf_aborta_leitura(void);
int ECFIF_canc_desconto(const char* texto);
int ECFIF_linha_marcacao(int linhas);
int ECFIF_consiste_linha(const char* texto);
int ECFIF_mf_estat(void);
int ECFIF_cabecalho(void);
int ECFIF_sensores_ok(void);
int ECFIF_inicio_nao_icms(void);
int ECFIF_final_nao_icms(void);
int ECFIF_cancela(const char* texto);
int ECFCHQ_usa_verso_cheque(const char* texto1, const char* texto2);

/* The frame's helpers under the names some drivers export them by. */
/* The COO-initial file (the number of the day's first receipt, in decimal,
   in the working directory): rewritten with the printer's COO + n (0, the
   COO query's failure or 82); created with COO + 1 when missing; read into
   a buffer of 7 (0, or 83 with the empty text). */
int ECFBMTCAUX_grava_coo_inicial(int n);
void ECFBMTCAUX_garante_coo_inicial(void);
int ECFBMTCAUX_le_de_arquivo_coo_inicial(char* buffer);
int ECFSWAUX_grava_coo_inicial(int n);
void ECFSWAUX_garante_coo_inicial(void);
/* The whole file written (0 or 82) or read, up to n bytes and a NUL into a
   buffer of n + 1 (0, or 83 with the empty text). */
int ECFSWAUX_grava_em_arquivo(const char* caminho, const void* dados, int tamanho);
int ECFSWAUX_le_de_arquivo(const char* caminho, char* buffer, int n);
/* Waits that keep calling FPSHARED_escalador; nothing for 0 or less. */
void ECFBMTCAUX_ms_retardo(long ms);
void ECFBMTCAUX_retardo(int segundos);
void ECFSW_dorme_ms(long ms);
void ECFSW_dorme(int segundos);
/* n copies of the character and a NUL; the address of that NUL (null for a
   null destination). */
char* BMTCLOCAL_completa_campo(char* destino, int caracter, int n);
/* '0'..'9' 0..9, 'A'..'Z' and 'a'..'z' 10..35, anything else 0. */
int BMTCLOCAL_converte_ASCII_HEXA(int caracter);
/* Bit n of a byte array (byte n / 8, bit n % 8 from the least significant). */
void BMTCLOCAL_seta_bit(unsigned char* bytes, int n);
void BMTCLOCAL_reseta_bit(unsigned char* bytes, int n);
int BMTCLOCAL_testa_bit(const unsigned char* bytes, int n);
/* The four decimal digits of a 16-bit packed BCD (0x1234 is 1234). */
int BMTCLOCAL_converte_bcd_hexa(uint16_t bcd);
/* The driver's fiscal-memory reading to disk by date or by reduction range. */
int BMTCLOCAL_mf_em_disco_por_data(const char* faixa, int modo);
int BMTCLOCAL_mf_em_disco_por_reducao(const char* faixa, int modo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
