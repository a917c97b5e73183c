/* The XML event server: small event records exchanged with a peer program
   as XML files ("evento" root, ISO-8859-1) over two file servers (filesrv.h):
   a on the configured ports, b on a base port 256 higher, file extensions
   000 and 001. Events the POS sends go through a; both receive, and an
   event whose tipo has bit 0 set is acknowledged at once on the server that
   received it. Logs through the file server's "LGFILESRV" channel. */
#ifndef YV_XMLEVSRV_H
#define YV_XMLEVSRV_H

#include <stdarg.h>
#include <stdint.h>

#include "filesrv.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct XMLEVSRV_estado XMLEVSRV_estado;

/* The caller's handle; estado is null before XMLEVSRV_cria and after
   XMLEVSRV_encerra. */
typedef struct {
  XMLEVSRV_estado* estado;
  int32_t tamanho;
} XMLEVSRV_ctrl;

#pragma pack(push, 1)
typedef struct {
  uint16_t tipo;         /* bit 0 asks the receiver for an acknowledgement */
  uint16_t resultado;
  char chave[20];        /* at most 19 characters */
  char mensagem[32];     /* at most 31 characters */
  uint8_t servidor;      /* on receipt: 0 server a, 1 server b */
  uint16_t canal;        /* on receipt: number of the received file */
  uint16_t tamanho;      /* on receipt: its length */
  int16_t resultado_rx;  /* on receipt: the file server's event result */
} XMLEVSRV_evento;
#pragma pack(pop)

#define XMLEVSRV_OK 0
#define XMLEVSRV_SEM_MEMORIA 104
#define XMLEVSRV_SEM_ESTADO 105    /* also: a file server could not be made */
#define XMLEVSRV_FALHA_GRAVACAO 1001

extern const char XMLEVSRV_texto_id_versao[];

/* 0; 104 without memory; 105 when a file server cannot be created. */
int XMLEVSRV_cria(XMLEVSRV_ctrl* h);
/* Closes both servers and frees the state, then cleans up libxml2 for the
   whole process (also for a null state): call it when done with XML. */
void XMLEVSRV_encerra(XMLEVSRV_ctrl* h);
void XMLEVSRV_ativa(XMLEVSRV_ctrl* h);
void XMLEVSRV_desativa(XMLEVSRV_ctrl* h);
void XMLEVSRV_muda_diretorio(XMLEVSRV_ctrl* h, const char* diretorio);
void XMLEVSRV_muda_relativo(XMLEVSRV_ctrl* h, int relativo);
/* a gets porta, b porta + 256 (0 stays 0, which the servers ignore); a
   porta below 0 or above 65279 changes neither. */
void XMLEVSRV_muda_porta_base(XMLEVSRV_ctrl* h, int porta);
int XMLEVSRV_pega_porta_base(XMLEVSRV_ctrl* h);
int XMLEVSRV_pega_porta_relativa(XMLEVSRV_ctrl* h);
int XMLEVSRV_pega_numero_fixo(XMLEVSRV_ctrl* h);
/* 1 when server a took the option (b is then given it too, and b's base
   port follows a's + 256), else 0; also 0, with neither changed, for a
   "SERVIDOR.PORTA=" above 65279. */
int XMLEVSRV_tratou_argumento(XMLEVSRV_ctrl* h, const char* opcao);
void XMLEVSRV_programa_escalador(XMLEVSRV_ctrl* h, FILESRV_escalador escalador);
/* Server a's client is connected: 1, else 0. */
int XMLEVSRV_disponivel(XMLEVSRV_ctrl* h);
/* FILESRV_envia_arquivo on a; 105 for a null state. */
int XMLEVSRV_envia_arquivo(XMLEVSRV_ctrl* h, const char* caminho);
/* The next received event (a first, then b) into *ev: 1, else 0. A file
   that is no event record is deleted without an event. */
int XMLEVSRV_ha_evento(XMLEVSRV_ctrl* h, XMLEVSRV_evento* ev);
/* Writes the record as an event file under the next send name of a, whose
   path goes to caminho (256 bytes): 0; 1001 when it cannot be written;
   105 for a null state. */
int XMLEVSRV_prepara_cab_evento(XMLEVSRV_ctrl* h, char* caminho, const XMLEVSRV_evento* ev);
/* Prepares and sends the event through a; the file is deleted in every
   case. 0, 1001, or the codes of FILESRV_envia_arquivo. */
int XMLEVSRV_envia_evento_simples(XMLEVSRV_ctrl* h, const XMLEVSRV_evento* ev);
/* File names of server 0 (a) or 1 (b) into nome (256 bytes), returned;
   empty for another server or a null state. */
char* XMLEVSRV_nome_ev(XMLEVSRV_ctrl* h, char* nome, const XMLEVSRV_evento* ev);
char* XMLEVSRV_nome_arq_rx(XMLEVSRV_ctrl* h, char* nome, int numero, int servidor);
char* XMLEVSRV_nome_arq_tx(XMLEVSRV_ctrl* h, char* nome, int numero, int servidor);
char* XMLEVSRV_gera_nome_arq_tx(XMLEVSRV_ctrl* h, char* nome, uint16_t* numero, int servidor);
/* "evento" and "dados" (a name offered to callers, not used here). */
const char* XMLEVSRV_node_root(void);
const char* XMLEVSRV_node_dados(void);
int XMLEVSRV_log_pega_opcoes(XMLEVSRV_ctrl* h);
/* The file servers' option bits, with the labels XML_a and XML_b. */
void XMLEVSRV_log_muda_opcoes(XMLEVSRV_ctrl* h, int opcoes);
/* The FILESRV_log_* operations, with this library's version line first
   after every installation of the channel. */
void XMLEVSRV_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void XMLEVSRV_log_buf_print(const char* texto, int max, const char* formato, ...)
    __attribute__((format(printf, 3, 4)));
void XMLEVSRV_log_dump(const char* rotulo, const char* titulo, const void* dados, int tamanho);
void XMLEVSRV_log_string(const char* rotulo, const char* rotulo2, const char* texto, int max);
void XMLEVSRV_log_zipa(YZIP_holder* sessao);
const char* XMLEVSRV_versao_da_biblioteca(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
