/* The customer display: a two-line text display in or beside the POS
   keyboard, its type (YVIS_tipo, 0..21) and up to three windows written by
   the POS. The library keeps an 80-position image of the display (position
   = line * 40 + column); window writes only change the image, and the
   refresh step YVIS_escalador, called from the POS main loop, sends the
   changed positions to the device a burst at a time in the form the type
   needs. When nothing changed for YVIS_max_repouso seconds the whole
   display is written again, so a device that lost its content recovers.
   The settings are set by the POS (or the hub's start options) before
   ECF9GERAL_inicializa; process-global, POS thread only. */
#ifndef YV_VISOR_H
#define YV_VISOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A persistent-block descriptor as the POS saves and restores it, in the
   16-byte layout of nvblock.h's NVBLOCK_bloco: block, size, block id, flags
   (bit 0 set when the block changed). */
typedef struct POSDEVICES_nvmem {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
} POSDEVICES_nvmem;

/* Display types that start a vendor keyboard (posdevices.h). */
#define YVIS_TIPO_G44U 13
#define YVIS_TIPO_SMAK 18
#define YVIS_TIPO_I55U 19
#define YVIS_TIPO_GTEC65 20
#define YVIS_TIPO_GTEC55 21

/* Display type 0..21 (0 by default: none). */
extern int32_t YVIS_tipo;
/* Milliseconds to wait after each character / cursor positioning sent to a
   PS/2 display (0; negative counts as 0). */
extern int64_t YVIS_tespera_escrcarac;
extern int64_t YVIS_tespera_poscursor;
/* 1: a vendor keyboard is closed after any failed library call (0). */
extern int32_t YVIS_com_close;
/* 1: the SMAK keyboard's serial channel is not taken (0). */
extern int32_t YVIS_proibe_serial;

/* Serial port 1..6 of the serial display types 6, 7, 8 and 11 (0). */
extern int32_t YVIS_porta;
/* Idle seconds before the whole display is written again (120; below 1
   counts as 120). */
extern int64_t YVIS_max_repouso;
/* Kept for the POS; not read by the library (1000, 0, a one-byte block 1). */
extern int64_t YVIS_max_nao_atualizar;
extern uint8_t YVIS_sem_marcar_nv;
extern POSDEVICES_nvmem YVIS_nvmem;

/* Selects and starts a type: 3 is stored as 2; -1 keeps the type; both
   blank the image. 0, or 1 (type kept) for 9, 10, 12, 14 and anything
   outside -1..21, which take effect only when stored in YVIS_tipo. */
int YVIS_muda_tipo(int tipo);
/* -1: nothing, 0; above 3: 1; else sets the window count, 0. */
int YVIS_configura(int janelas);
/* Defines window `janela`: 1 when it is not below the count, the origin is
   negative or 80 and up, or the width is negative; else stores the origin
   and the width cut to the 80 positions (80 - origin), 0. */
int YVIS_janela(int janela, int origem, int largura);

/* Window operations; on an invalid window (not below the count, width 0)
   they do nothing or answer the value given. In physical mode they change
   the window's text only. */
void YVIS_cldsp(int janela);         /* blanks the text, cursor 0 */
void YVIS_inidsp(void);              /* clears every window, then YVIS_flush */
void YVIS_poscur(int janela, unsigned posicao); /* cursor = position mod width */
void YVIS_poedisp(int janela, int caracter);    /* at the cursor, which advances */
void YVIS_mensa(int janela, const char* texto); /* at most width characters */
void YVIS_melim(int janela, const char* texto); /* YVIS_cldsp, then YVIS_mensa */
int YVIS_ledisp(int janela);  /* the character at the cursor; -1 */
int YVIS_lecur(int janela);   /* the cursor; -1 */
int YVIS_largura(int janela); /* the width; 16 */
void YVIS_refvisor(int janela);
void YVIS_refvisores(void);
/* Shift the text one place left / right (a blank comes in); rotate it left
   for a non-zero direction (the first character goes to the end), else
   right. */
void YVIS_dspesq(int janela);
void YVIS_dspdir(int janela);
void YVIS_rotvisor(int janela, int direcao);

/* Display on / off on the device, with the invisible flag (reported only). */
void YVIS_dispon(void);
void YVIS_dispoff(void);
int YVIS_invisivel(void);
/* Clears the device (the windows' texts stay), then YVIS_flush. */
void YVIS_limpdisp(void);
/* Shifts what the device shows, left for non-zero; the image stays. */
void YVIS_rotdisp(int direcao);
/* The type's row as one value: byte 0 lines, 1 columns, 2 flag, 3 burst;
   returns the pointer (nothing written for null). */
uint32_t* YVIS_ledspfisico(uint32_t* linha);

/* Physical mode: the POS writes whole display lines and the windows are
   hidden until it is left. Both end with YVIS_flush. */
void YVIS_fisico_ativa(void);
void YVIS_fisico_desativa(void);
void YVIS_fisico_limpa(void);
/* In physical mode, line n (below the type's line count) shows the text
   (cut at 40, blanks after its end). */
void YVIS_fisico_linha(int linha, const char* texto);
/* YVIS_flush, then closes the type's vendor keyboard. */
void YVIS_encerra(void);

/* One refresh step (nothing while a card is being read). */
void YVIS_escalador(void);
/* Steps until the image was gone through once or 30 s passed, then lets a
   serial display's transmit queue drain. */
void YVIS_flush(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
