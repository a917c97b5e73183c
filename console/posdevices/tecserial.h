/* POS keyboards on a serial port (Gertec, Fourth, KT44): installation and
   programming of the keyboard, the frame senders that the display, PIN
   keypad and card reader use, and the serial library's receive hooks, which
   turn every received byte into a BIOS key word for the keyboard buffer
   (after the key lock and the card reader had their say).

   The senders only queue bytes (the serial library moves them) and report
   0 when a block could not be queued in time; nothing is retried or logged.
   The hooks run inside SERPORT_escalador on the POS thread. */
#ifndef YV_TECSERIAL_H
#define YV_TECSERIAL_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Protocols of TECSERI_instala and TecSerial_programa_porta. */
#define TECSERI_GERTEC 1       /* handler 1, RTS flow control, ESC 'A' */
#define TECSERI_GERTEC_CHAVE 2 /* handler 2 (key lock, card reader), RTS; ESC 'A' 'L' 'M' 'S' */
#define TECSERI_FOURTH 3       /* handler 1; frames Z5 "00" and Z2 0x10 '0' */
#define TECSERI_KT44 4         /* handler 3 (card reader); simple command 0x01 */

/* TECSERI_instala. */
#define TECSERI_OK 0
#define TECSERI_RECUSADO 1 /* protocol outside 1..4 or a port above 6 */

/* Sets the port's receive handler and flow control for the protocol and
   programs the keyboard (TecSerial_programa_porta). 0, or 1 with nothing
   sent for a protocol outside 1..4 or a port the serial library refuses. */
int TECSERI_instala(int porta, int protocolo);

/* Opens the port at 9600 baud 8N1, resets it, raises DTR and RTS, empties
   both rings and sends the protocol's programming frames (protocol 2 waits
   2 s between ESC 'A' and ESC 'L'). Any other protocol only opens the port. */
void TecSerial_programa_porta(int porta, int protocolo);

/* Queues n bytes, retrying a byte while the transmit ring is full. 1 when
   every byte was queued; 0 when the serial library refused one, when more
   than `segundos` passed, or for a null block or negative n. */
int TecSerial_enviou_bloco(int porta, const unsigned char* bytes, int n, int segundos);

/* Waits the seconds, running SERPORT_escalador. */
void TecSerial_dorme(int segundos);

/* Gertec: ESC b; ESC 'F' b. KT44: b; 0xA0 b. Each with a 3 s time-out; the
   answer of TecSerial_enviou_bloco. A byte outside 0..255 answers 0 with
   nothing sent. */
int GertecSerial_env_esc_byte(int porta, int byte);
int GertecSerial_env_com_simples(int porta, int byte);
int KT44Serial_env_um_byte(int porta, int byte);
int KT44Serial_env_com_simples(int porta, int byte);

/* A Fourth frame: sequencia[0] is the count n of the frame's bytes that
   follow (STX ... DC4 and the check byte, n at least 2). The check byte (XOR
   of bytes 1..n-1) is written into sequencia[n], the n bytes are sent with
   a 3 s time-out and then the keyboard is given n * 5 + 7 ms, running
   SERPORT_escalador. Nothing for a null sequence or n below 2. */
void FourthSerial_envia_sequencia(int porta, unsigned char* sequencia);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
