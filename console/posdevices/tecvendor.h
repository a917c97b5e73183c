/* The USB POS keyboards driven through their makers' libraries, bound at run
   time by function name (POSDEVICES_pega_funcao of posdevices.h):
     G44U  "libTecMgertec.so.1" (display 13, reader 8); its functions answer 1
           for success;
     I55U  "libMopGertec.so.2"  (display 19, reader 11); they answer 0;
     GTEC  "libTecEGertec.so.1" (displays 20 and 21, reader 12); they answer 0;
     SMAK  "libsk_access.so"    (display 18); keys come over its serial channel.
   Each layer opens the keyboard on its first call, binds each function into
   a fixed slot and logs every failure in one line of the "POSDEVICES"
   channel; with YVIS_com_close 1 a failed call also closes the keyboard, so
   that the next call opens it again. The _encerra calls close the keyboard
   and unload the library. Card and key texts are never logged (only their
   lengths). POS thread only. */
#ifndef YV_TECVENDOR_H
#define YV_TECVENDOR_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Answers of the layers besides the libraries' own values. */
#define TECV_G44U_SEM_TECLADO (-1) /* G44U: the keyboard was closed and opening it failed */
#define TECV_G44U_SEM_FUNCAO (-2)  /* G44U: the function could not be bound */
#define TECV_SMAK_SEM_TECLADO (-1)
#define TECV_SMAK_SEM_FUNCAO (-2)
/* I55U and GTEC answer the binder's 20900 + code (posdevices.h). */
/* I55U: a text length past the text or below 0, nothing sent. */
#define TECV_I55U_ARGUMENTO 2

/* Texts produced for the card reader ('[' data ']' CR, NUL). */
#define TECV_TAM_CARTAO 256
#define TECV_TAM_GTEC 240

/* G44U. Each answers the library's value (1 success), -1 or -2. */
int YVISL_gtec44usb_limpa(void);
int YVISL_gtec44usb_modo_cursor(int modo);
int YVISL_gtec44usb_posic_cursor(int coluna, int linha); /* from 1 */
int YVISL_gtec44usb_escreve_caracter(char caracter);
int YVISL_gtec44usb_escreve_texto(const char* texto);
/* MSR: 1 card reading on, 0 off. */
int ECF9MAGL_gtec44usb_le_cartao(int ligado);
/* Opens the keyboard when it is closed, checks it with up to three beeps
   (closing and opening again after a failed one) and clears the display. */
void YVISL_gtec44usb_inicia(void);
/* The same from a closed state; the open's answer when it is not 1, else
   the clear's. */
int ECF9L_gtec44usb_inicia_teclado(void);
void YVISL_gtec44usb_encerra(void);

/* I55U. Each answers the library's value (0 success), the open's answer when
   opening failed, or 20900 + the binder's code. */
int YVISL_itec55usb_limpa(int n);
int YVISL_itec55usb_modo_cursor(int n);
int YVISL_itec55usb_posic_cursor(int a, int linha, int coluna);
/* Writes tamanho characters of the text; TECV_I55U_ARGUMENTO when the text
   has fewer or tamanho is below 0. */
int YVISL_itec55usb_escreve_texto(int n, const char* texto, int tamanho);
int ECF9MAGL_itec55usb_limpa(void);
/* 0 no card, 1 a card waits. */
int ECF9MAGL_itec55usb_verificou(void);
/* Clears the card and selects the tracks. */
int ECF9MAGL_itec55usb_habilita(void);
/* Reads a card into saida as '[' segment 'F' '[' segment 'F' ... ']' CR
   (the first byte of each segment dropped), at most tamanho - 1 bytes and a
   NUL: 1; 0 when no card was read (or saida is null, tamanho below 1), and
   when the library reports a length past its 256-byte buffer. */
int ECF9MAGL_itec55usb_leu_cartao(char* saida, int tamanho);
/* Without opening the keyboard: 0 no key, 1 a key waits; reads the keys
   into the buffer, whose length the caller gives in *tamanho (0 or less, or
   more than TECV_TAM_CARTAO: TECV_TAM_CARTAO bytes), and their count there,
   never above that length, whenever the library was called (20900 without
   a call for a null argument). A count past the library's 256-byte buffer
   passes back no key: count 0, logged. */
int ECF9L_itec55usb_verificou_tecla(void);
int ECF9L_itec55usb_le_tecla(char* buffer, int* tamanho);
void YVISL_itec55usb_inicia(int n);
int ECF9L_itec55usb_inicia_teclado(void);
void YVISL_itec55usb_encerra(void);

/* GTEC, with the display type t (21: model 55, short waits after the calls;
   else model 65). Each answers the library's value (0 success), a failed
   open's answer, or 20900 + the binder's code; an open answering -1 or -10
   counts as done. */
int YVISL_gertec_tec_limpa(int tipo);
/* 0; the library has no cursor modes. */
int YVISL_gertec_tec_modo_cursor(int tipo, int modo);
int YVISL_gertec_tec_posic_cursor(int tipo, int a, int b);
int YVISL_gertec_tec_reset(int tipo);
int YVISL_gertec_tec_escreve_caracter(int tipo, char caracter);
int YVISL_gertec_tec_escreve_texto(int tipo, const char* texto);
/* Reads the reader in the given mode: a card gives '[' data ']' CR and a NUL
   in saida (at most tamanho - 1 bytes) and answers 1; keys typed meanwhile
   are kept for ECF9L_gertec_tec_tratou_dados_armazenados; else 0. */
int ECF9MAGL_gertec_tec_leu_cartao(int tipo, int modo, char* saida, int tamanho);
/* Enables the reader once per opening (the flag value is not looked at): 0
   without a call when already done. */
int ECF9MAGL_gertec_tec_habilita_desabilita(int tipo, int liga);
/* The kept keys into saida (at most tamanho - 1 and a NUL), then forgets
   them: 1; 0 when none are kept. */
int ECF9L_gertec_tec_tratou_dados_armazenados(char* saida, int tamanho);
int ECF9L_gertec_tec_inicia_teclado(int tipo);
void YVISL_gertec_tec_inicia(int tipo);
void YVISL_gertec_tec_encerra(int tipo);

/* SMAK. The display calls answer 0, -1 (open failed) or -2 (binding
   failed); the two data calls the library's answer, or 0 on a failure.
   With YVIS_proibe_serial 1 the keyboard's serial channel is left alone. */
int YVISL_smaktec_limpa(void);
int YVISL_smaktec_modo_cursor(int modo); /* 1 cursor on, else off */
int YVISL_smaktec_posic_cursor(int coluna, int linha); /* from 1 */
int YVISL_smaktec_escreve_texto(const char* texto);
/* Non-zero when key data wait. */
int YVISL_smaktec_tem_dados_serial(void);
/* The key data into buffer (at most tamanho bytes): their count; 0, logged,
   when the library reports more than tamanho. */
int YVISL_smaktec_trata_dados_serial(char* buffer, int tamanho);
/* 1 when already open; else opens (a failed open's answer) and clears. */
int YVISL_smaktec_inicia(void);
int ECF9L_smaktec_inicia_teclado(void);
void YVISL_smaktec_encerra(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
