/* A single-session TCP file server: it listens on a configured port, serves
   one client at a time, stores every file the client sends as a numbered
   file of a working directory with an event for the POS to poll, and sends
   the POS's files back. On the wire a file is its length in two bytes, low
   byte first (0 to 65533), then its data; nothing else. An event stands for
   a file on disk whole: a received file that cannot be created or written
   whole (a full or failing disk) is removed, its bytes are read and
   dropped, it gets no event, and the session goes on.
   A worker thread per server accepts and receives; sending runs on the
   caller's thread. One mutex per server guards its state; the scheduler hook
   is always called with it released and only on the caller's thread.
   File names: diretorio + "/" (when needed) + "SRVR" (received) or "SRVT"
   (to send) + the number in four upper-case hex digits + "." + extensao
   modulo 1000 in three digits. Log channel "LGFILESRV". */
#ifndef YV_FILESRV_H
#define YV_FILESRV_H

#include <stdarg.h>
#include <stdint.h>

#include "genlog.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct FILESRV_estado FILESRV_estado;

/* The caller's handle: estado is null before FILESRV_cria and after
   FILESRV_encerra; every operation on a null state does nothing. */
typedef struct {
  FILESRV_estado* estado;
  int32_t tamanho;
} FILESRV_ctrl;

#pragma pack(push, 1)
typedef struct {
  uint16_t canal;    /* number of the received file */
  uint16_t tamanho;  /* bytes received */
  int16_t resultado; /* 0 */
} FILESRV_evento;
#pragma pack(pop)

#define FILESRV_OK 0
#define FILESRV_FALHA_ARQUIVO 101
#define FILESRV_MUITO_GRANDE 102
#define FILESRV_SEM_SESSAO 103
#define FILESRV_SEM_MEMORIA 104
#define FILESRV_SEM_ESTADO 105

/* The largest file either side may send. */
#define FILESRV_MAIOR_ARQUIVO 65533
/* Events kept waiting; with all of them waiting, the server reads no further
   file until the POS takes one (the client's bytes wait in the connection). */
#define FILESRV_EVENTOS 32

extern const char FILESRV_texto_id_versao[];

typedef void (*FILESRV_escalador)(void);

/* 0, or 104 when the state cannot be allocated; nothing listens yet. The
   extension of every file name is extensao modulo 1000. */
int FILESRV_cria(FILESRV_ctrl* h, int extensao);
/* FILESRV_desativa, then frees the state and nulls h->estado. */
void FILESRV_encerra(FILESRV_ctrl* h);
/* Listens on porta_base + (numero_fixo, or porta_relativa when it is 0),
   on nothing when that sum passes 65535, and starts the worker (also when
   the listen did not start; a running worker is kept). Failures are logged
   only. */
void FILESRV_ativa(FILESRV_ctrl* h);
/* Stops the worker (it no longer runs when this returns), ends the listen
   and drops the session; a partly received file is deleted. */
void FILESRV_desativa(FILESRV_ctrl* h);
/* One worker step, then 1 when a client is connected, else 0. */
int FILESRV_disponivel(FILESRV_ctrl* h);
/* Sends the file to the connected client: 0 sent; 101 the file cannot be
   opened or read, or is no regular file (a folder, a FIFO, a device:
   nothing waits on it); 102 larger than 65533 bytes; 103 no session took
   the data (the session is dropped after a failed or late send; the whole
   file must go within 5 seconds); 105 null state. The file is read whole
   before its length goes out, so what the client gets is the file as read,
   whatever it does meanwhile; on 101 and 102 nothing is sent. */
int FILESRV_envia_arquivo(FILESRV_ctrl* h, const char* caminho);
/* One worker step, then the oldest event into *ev: 1 taken, 0 none. */
int FILESRV_ha_evento(FILESRV_ctrl* h, FILESRV_evento* ev);
/* A different, non-null directory (at most 255 characters) ends the listen. */
void FILESRV_muda_diretorio(FILESRV_ctrl* h, const char* diretorio);
/* A value of 1 to 65535 that differs from the current one ends the listen;
   any other value leaves the setting as it was. */
void FILESRV_muda_porta_base(FILESRV_ctrl* h, int porta);
void FILESRV_muda_relativo(FILESRV_ctrl* h, int relativo);
void FILESRV_muda_fixo(FILESRV_ctrl* h, int fixo);
int FILESRV_pega_porta_base(FILESRV_ctrl* h);
int FILESRV_pega_porta_relativa(FILESRV_ctrl* h);
int FILESRV_pega_numero_fixo(FILESRV_ctrl* h);
/* The file name of that number into nome (256 bytes), which is returned.
   Empty for a null state, for a number outside 0-65535, and when the
   directory leaves no room for a whole name (more than 242 characters). */
char* FILESRV_nome_arq_rx(FILESRV_ctrl* h, char* nome, int numero);
char* FILESRV_nome_arq_tx(FILESRV_ctrl* h, char* nome, int numero);
char* FILESRV_nome_ev(FILESRV_ctrl* h, char* nome, const FILESRV_evento* ev);
/* The next send name for which no file exists, with its number; the file is
   not created. Empty text and number 0 when none is free. */
char* FILESRV_gera_nome_arq_tx(FILESRV_ctrl* h, char* nome, uint16_t* numero);
/* 1 when the option was taken: "PATH=" (at most 242 characters, what a
   file name can hold),
   "SERVIDOR.PORTA=", "SERVIDOR.FIXO=", "SERVIDOR.MODO=" (16-bit decimals),
   keys in any case. A running listen is not ended. */
int FILESRV_tratou_argumento(FILESRV_ctrl* h, const char* opcao);
/* The hook called while a send or a disconnection on the caller's thread
   waits; null removes it. */
void FILESRV_programa_escalador(FILESRV_ctrl* h, FILESRV_escalador escalador);
/* Bits: 0x01 messages, 0x04 dump of every block sent, 0x08 dump of every
   received file. */
int FILESRV_log_pega_opcoes(FILESRV_ctrl* h);
/* opcoes >= 0 replaces the bits; the label (up to 13 characters) goes in
   braces in front of the messages, an empty or null one removes it. */
void FILESRV_log_muda_opcoes(FILESRV_ctrl* h, const char* rotulo, int opcoes);
const char* FILESRV_versao_da_biblioteca(void);

/* The "LGFILESRV" channel, process-wide. FILESRV_log_instalou answers 1
   when this call installed it, else 0. */
int FILESRV_log_instalou(void);
void FILESRV_log_vprint(const char* formato, va_list args);
void FILESRV_log_p_vprint(const char* formato, va_list args);
void FILESRV_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void FILESRV_log_dump(const char* rotulo, const char* titulo, const void* dados, int tamanho);
void FILESRV_log_zipa(YZIP_holder* sessao);

/* The file server's log helpers, which the signature libraries carry over
   their own channels too (YAD_log_*, YRFD_log_*).
   FILESRV_log_buf_print(texto, max, formato, ...): the values formatted by
   formato (at most 138 characters); when texto is not empty that line is
   followed by texto as FILESRV_log_string writes it with max, else it
   stands alone.
   FILESRV_log_arqdump(titulo, subtitulo, arquivo): a hex and ASCII dump of
   the whole file under the titles, for regular files shorter than 65534
   bytes; a file that cannot be opened or read, a longer one and anything
   but a regular file (a FIFO, a device) are skipped without a word.
   FILESRV_log_string(rotulo, rotulo2, texto, max): one line
   "<rotulo><rotulo2>[<texto>]" (a null label is empty) with TAB, LF, CR,
   ESC and backslash in texto written \t, \n, \r, \e and \\, cut with "..."
   once max (at most 120) characters were written.
   None reports a failure. */
void FILESRV_log_buf_print(const char* texto, int max, const char* formato, ...)
    __attribute__((format(printf, 3, 4)));
void FILESRV_log_arqdump(const char* titulo, const char* subtitulo, const char* arquivo);
void FILESRV_log_string(const char* rotulo, const char* rotulo2, const char* texto, int max);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
