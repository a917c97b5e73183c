/* Serial ports 1 to 6 ("/dev/ttyS0" to "/dev/ttyS5"): open with a speed code
   and framing, queue bytes for sending, take received bytes one by one, drive
   and read the modem lines, close. Nothing blocks: bytes move between the
   per-port rings (1024 bytes received, 512 to send) and the devices only in an
   I/O pass run inside this library's calls, in SERPORT_escalador or inside the
   application's select loop (SERPORT_monta_select / SERPORT_tratou_select).
   Received bytes of a port with special handling go to the receive hooks
   instead of the ring; a library defining the hook names earlier in the
   process replaces them through the dynamic linker.
   "Guarded" below: unless SERPORT_flags_select bit 1 is set, the I/O pass
   runs first; then a port outside 1-6 or a port that is not open gives the
   result in brackets. One process-wide lock covers every port; it is
   released while a byte is handed to the receive hooks, so a hook may call
   this library. Nothing is logged. */
#ifndef YV_SERPORT_H
#define YV_SERPORT_H

#include <stdint.h>
#include <sys/select.h>
#include <termios.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* One entry of the port table. */
typedef struct {
  unsigned char proibida;            /* 1: the port may not be opened */
  unsigned char aberta;              /* 1 while the device is open */
  unsigned char irq_gravada;         /* an IRQ number was recorded */
  unsigned char controle_fluxo;      /* SERPORT_FLUXO_RTS | SERPORT_FLUXO_DTR */
  unsigned char atributos_lidos;     /* 1 once the terminal settings were read */
  unsigned char tratamento_especial; /* non-zero: received bytes go to the hooks */
  unsigned char velocidade;          /* speed code 0-12 */
  unsigned char stop;                /* 3: two stop bits, else one */
  unsigned char paridade;            /* 0 none, 1 odd, 2 even */
  unsigned char bits_dados;          /* 5-8; any other value gives 5 */
  unsigned char erro_linha;          /* read by nSERIALerro; nothing sets it */
  uint32_t status_modem;             /* last modem-line bits read (TIOCM_*) */
  uint16_t endereco_io;              /* recorded only */
  unsigned char irq;                 /* recorded only */
  int descritor;                     /* open device */
  char dispositivo[32];              /* "/dev/ttyS%d" of the port number - 1 */
  struct termios salvo;              /* settings before opening, restored at close */
} SERPORT_porta;

/* Receive flow-control bits of SERPORT_controla_fluxo. */
#define SERPORT_FLUXO_RTS 1
#define SERPORT_FLUXO_DTR 2

/* Bits of SERPORT_flags_select. */
#define SERPORT_SEL_UM_SELECT 1 /* the I/O pass polls all open ports at once */
#define SERPORT_SEL_APLICACAO 2 /* the library never runs the pass by itself */

/* Speed codes: 0 75, 1 150, 2 300, 3 600, 4 1200, 5 2400, 6 4800, 7 9600,
   8 19200, 9 38400, 10 57600, 11 115200, 12 230400 baud (above 12: 230400). */
#define SERPORT_VELOC_9600 7

/* Entries 1-6 are the ports; entry 0 is never used (forbidden). */
extern SERPORT_porta SERPORT_tab_portas[7];
extern const int SERPORT_max_portas; /* 6 */
extern int SERPORT_flags_select;     /* 0 at load; SERPORT_SEL_* bits */

/* One descriptor set of the select record: the highest descriptor in it
   (-1 when empty) and the set. */
typedef struct {
  int maior;
  fd_set conjunto;
} SERPORT_conj_select;

/* The select record shared with the application: it empties the sets, lets
   SERPORT_monta_select (and its other sources) add descriptors, calls select
   itself on maior + 1 and stores select's result in prontos before calling
   SERPORT_tratou_select. */
typedef struct {
  SERPORT_conj_select leitura;
  SERPORT_conj_select escrita;
  SERPORT_conj_select excecao;
  int prontos;
} SERPORT_sel_ctrl;

/* Results of the transmit calls. */
#define SERPORT_OK 0
#define SERPORT_CHEIO 1      /* transmit ring full; a send was tried */
#define SERPORT_NAO_ABERTA 2 /* port outside 1-6 or not open */

/* Stores the framing and opens the port when it is not forbidden and not
   open yet (an open port keeps its device settings until nSERIALreset).
   -1 in any of the four values keeps the stored one. A port above 6 or a stop
   code of 0 or 4 changes nothing. The sixth argument is ignored. Runs the I/O
   pass first. A device that cannot be opened or set up leaves the port closed. */
void nSERIALconf(int porta, int velocidade, int stop, int paridade, int bits, int reservado);

/* Guarded. Restores the saved settings (after pending output was sent,
   unread input discarded) and closes the port. */
void nSERIALencerra(int porta);

/* Guarded. Closes and reopens with the stored values; DTR raised, RTS dropped. */
void nSERIALreset(int porta);

/* Guarded (2). Queues one byte: 0 queued; 1 the ring was full, a send was
   tried and the byte was not queued. */
int nSERIALtransm(int porta, int byte);

/* Guarded (2). Queues as much of the block as fits, advancing *dados and
   decreasing *resta: 0 all queued; 1 the ring filled, a send was tried, the
   rest stays for a new call. */
int nSERIALbloco(int porta, const unsigned char** dados, int* resta);

/* Repeats nSERIALbloco until it answers 0 or 2; answers that. */
int nSERIALblocoapl(int porta, const unsigned char* dados, int tamanho);

/* Guarded (0). Bytes waiting in the transmit ring. */
int nSERIALstatusTX(int porta);

/* Guarded. Empties the transmit ring. */
void nSERIALiniciaTX(int porta);

/* Guarded. Empties the receive ring, calls SERPORT_limpa_aux_rx (porta) and
   raises the flow-control lines. */
void nSERIALiniciaRX(int porta);

/* Guarded (-1). The next received byte 0-255, or -1 when the ring is empty. */
int nSERIALleRX_real(int porta);
int nSERIALleRX(int porta);

/* Guarded (0). The line-error byte (always 0); cleared when limpa is non-zero. */
int nSERIALerro(int porta, int limpa);

/* Guarded (0). 1 when CTS is active, else 0. */
int nSERIAL_CTSativo(int porta);

/* Guarded (0). 256 when DSR is active, else 0. */
int nSERIAL_DSRativo(int porta);

/* Guarded. Raise or drop RTS and DTR. n_ativaSERIAL raises DTR. */
void nSERIALativaRTS(int porta);
void nSERIALdesativaRTS(int porta);
void nSERIALativaDTR(int porta);
void nSERIALdesativaDTR(int porta);
void n_ativaSERIAL(int porta);

/* Do nothing; kept for old callers. */
void nSERIALmodoRTS(int porta, int modo);
void SERPORT_ativa_break(int porta, int ativa);

/* 1: there is always a usable UART. */
int SERPORT_testa_uart(void);

/* 0; nothing to prepare. */
int SERPORT_inicia_serial(void);

/* Closes every open port. */
void SERPORT_encerra_serial(void);

/* Guarded. 1 when the port cannot be used (above 6 or not open), else 0. */
int SERPORT_nao_pode(int porta);

/* Ports 0-6: closes the port and forbids it for the life of the process. */
void SERPORT_proibe_porta(int porta);

/* Ports 0-6: stores the receive flow-control bits (SERPORT_FLUXO_*). */
void SERPORT_controla_fluxo(int porta, int bits);

/* Stores the handler number (non-zero sends received bytes to the hooks):
   0, or 1 for a port above 6. */
int SERPORT_tratamento_especial(int porta, int tratador);

/* Stores the I/O address when the port is not open (recorded only); an
   address outside 0 to 0xFFFF, which the record cannot hold, is ignored. */
void SERPORT_muda_io(int porta, int endereco);

/* Stores the IRQ number and marks it recorded: 1, or 0 for a port above 6
   or an IRQ outside 0 to 255 (nothing stored). */
int SERPORT_mudou_irq(int porta, int irq);

/* The I/O pass (unless SERPORT_flags_select bit 1). */
void SERPORT_escalador(void);

/* Adds the open ports' descriptors to the application's sets: the read set
   when the port has special handling or room in its receive ring, the write
   set when bytes wait to be sent. Descriptors that an fd_set cannot hold
   (FD_SETSIZE and above) are left out; such ports are served by the
   library's own pass. */
void SERPORT_monta_select(SERPORT_sel_ctrl* sel);

/* Serves the ports that the application's select found ready; non-zero when
   bytes were received or a send was served. */
int SERPORT_tratou_select(SERPORT_sel_ctrl* sel);

/* Start options, keys in any case: "PROIBE_COMd" forbids port d;
   "IRQ_COMd=n" records IRQ n; "PORT_COMd=hex" records the I/O address;
   "SERPORT_FLAGS=n" sets SERPORT_flags_select. 1 when taken, else 0; also
   0, with nothing changed, for a value that is not a number of its field:
   decimal 0 to 255 for the IRQ, hexadecimal 0 to FFFF for the address, a
   decimal int for the flags. */
int SERPORT_tratou_argumento(const char* opcao);

/* Receive hooks, called through the dynamic linker. For a port with special
   handling each received byte goes, with the port lock released, to
   SERPORT_tratou_byte_rec1 (handler, byte) and, when it answers 0 (not
   consumed), to SERPORT_trata_byte_recebido. SERPORT_limpa_aux_rx (port) is
   called, with the lock held, whenever a port's receive ring is emptied (it
   must not call this library). The defaults do nothing (answer 0).
   rec2-rec4 and SERPORT_buffer_enchendo are not called here; a device
   library answers through SERPORT_buffer_enchendo (handler) whether the
   keyboard buffer behind that handler is filling up. */
int SERPORT_tratou_byte_rec1(int tratador, int byte);
void SERPORT_trata_byte_recebido(int tratador, int byte);
void SERPORT_limpa_aux_rx(int porta);
int SERPORT_tratou_byte_rec2(int tratador, int byte);
int SERPORT_tratou_byte_rec3(int tratador, int byte);
int SERPORT_tratou_byte_rec4(int tratador, int byte);
int SERPORT_buffer_enchendo(int tratador);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
