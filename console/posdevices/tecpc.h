/* The PC keyboard controller (data port 0x60, command and status port 0x64)
   and the PS/2 keyboard displays behind it: the controller-prefix protocol
   of display types 1, 2, 3 and 15 and the Gertec PS/2 protocol of types 4,
   5, 16 and 17 (mode bytes 0xFB/0xFC on type 4, 0xE7/0xE8 on the others).

   Port access needs the I/O-port permission of Linux for the five ports
   from 0x60; it is asked on the first operation and again after a refusal,
   and without it every operation is a no-op with the answers given below.
   A controller that stays busy (65534 polls, then one second) sets
   TECPC_houve_timeout and the byte is lost; the Gertec primitives notice it
   at their next check, re-enable the keyboard (0xF4) and retry. POS thread
   only; nothing else in the process may talk to the controller meanwhile. */
#ifndef YV_TECPC_H
#define YV_TECPC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define TECPC_PORTA_DADOS 0x60
#define TECPC_PORTA_COMANDO 0x64

/* The last status byte read from port 0x64. */
extern uint8_t TECPC_ultimo_status;
/* Non-zero: TECPC_habilita and TECPC_desabilita send nothing. */
extern uint8_t TECPC_ignora_controlador;
/* Set when the controller did not become ready; cleared by the Gertec
   primitives' check. */
extern uint8_t TECPC_houve_timeout;
extern uint8_t TECPC_ultimo_comando;
extern uint8_t TECPC_ultimo_dado;

/* The port access: the permission call and the byte read and write, with
   the signatures of Linux's ioperm, inb and outb. */
typedef struct TECPC_portas {
  int (*permissao)(unsigned long primeira, unsigned long quantas, int liga);
  unsigned char (*le)(unsigned short porta);
  void (*escreve)(unsigned char valor, unsigned short porta);
} TECPC_portas;
/* Takes the given access in place of the machine's (a simulated controller);
   null goes back to the machine's. Permission is asked again. */
void TECPC_usa_portas(const TECPC_portas* portas);

/* Writes the byte to port 0x60 once the controller is ready; a value
   outside 0..255 writes nothing (TECPC_ultimo_dado unchanged). */
void TECPC_outbyte(int byte);
/* Writes the command to port 0x64 once ready; 1 when the controller became
   ready again afterwards, else 0 (0 without access, and 0 with nothing
   written for a command outside 0..255). */
int TECPC_comando(int comando);
/* Writes 0xF4 (keyboard enable) to port 0x60 without waiting. */
void TECPC_enable(void);
/* Reads port 0x64 into TECPC_ultimo_status and answers it; 0 without access. */
int TECPC_status(void);
/* The byte waiting at port 0x60 (0..255); -1 when none waits (status bit 0
   clear) or without access. */
int TECPC_inbyte(void);
/* Unless TECPC_ignora_controlador: command 0xAE (keyboard on) / 0xAD (off). */
void TECPC_habilita(void);
void TECPC_desabilita(void);
/* Resets the keyboard (0xFF) and waits up to 54 ticks of the PC timer
   (about 3 s) for its answer: 0 self-test passed (0xAA, after a further 16
   ticks, about 0.9 s), 1 failed (0xFC), 2 no answer. */
int TECPC_reset(void);

/* One byte of the controller-prefix display: prefixado non-zero sends it as
   a display command (keyboard off, 0xA0, the byte, keyboard on); then waits
   espera_ms when above 0. A byte outside 0..255 sends nothing. */
void YVISL_pc_envia_byte(int byte, int prefixado, int64_t espera_ms);

/* Gertec PS/2. Each byte is followed by a check that waits espera_ms (when
   above 0) and fails when the controller timed out. 1 on success, else 0. */
int YVISL_gtec_ps2_habilita_display(int tipo, int64_t espera_ms);
int YVISL_gtec_ps2_desabilita_display(int tipo, int64_t espera_ms);
/* Modes: 1 leave display mode, 0xDB, the byte, enter it again; 2 the byte
   alone; other modes: enter display mode, the byte, leave it. Up to 10
   attempts. A byte outside 0..255: 0, nothing written. */
int YVISL_gtec_ps2_envia_comando_simples(int tipo, int byte, int modo, int64_t espera_ms);
/* Column and row from 1; `sai` non-zero leaves display mode afterwards
   (type 17 and modes other than 1). Up to 5 attempts. Type 17 sends one
   display address, 0x80 (row 2: 0xC0) + column - 1, so its column is at
   most 64; the other types send the column and the row as a byte each
   (0..255). A cursor outside them: 0, nothing written. */
int YVISL_gtec_ps2_posic_cursor(int tipo, int coluna, int linha, int modo, int64_t espera_ms, int sai);
/* Start: display mode taken as off, then entered. End: taken as on, then
   left. */
int YVISL_gtec_ps2_inicia(int tipo, int64_t espera_ms);
int YVISL_gtec_ps2_encerra(int tipo, int64_t espera_ms);
/* Simple command 0xD4 in mode 1, else 0x0C, in that mode. */
int YVISL_gtec_ps2_limpa_display(int tipo, int modo, int64_t espera_ms);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
