/* The TCP connection module: preparing a YTAMTCP_CNX record, its deadlines,
   the change of address and port, connect and disconnect, and the sends and
   receives bounded by the record's deadline. One source that
   each library needing such connections compiles in (the framed TCP client,
   the payment terminal and pharmacy clients): link the object library
   yvcnxtcp (target_link_libraries(<target> PRIVATE yvcnxtcp)). Its functions
   stay inside each library; every wait calls the step the library passes,
   so each keeps its own scheduler hook. Result codes are the YTAMTCP_ codes
   of tcpframe.h. Not installed: it is no interface of any deliverable. */
#ifndef YV_CNXTCP_H
#define YV_CNXTCP_H

#include <stddef.h>

#include "tcpframe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The wait step of the library that compiles the module. */
typedef void (*CNXTCP_espera)(void);

/* Clears the record (address text, port, flags, deadline, blocks); with a
   local port of 1 or more, prepares the local address of the host's IPv4
   address and that port (none when it cannot be formed). */
void cnxtcp_inicializa(YTAMTCP_CNX* c, int porta_local);

/* While not connected: a valid dotted IPv4 text is taken (at most 29
   characters); a port of 0-65535 is taken. Otherwise nothing. */
void cnxtcp_muda_ip(YTAMTCP_CNX* c, const char* texto);
void cnxtcp_muda_port(YTAMTCP_CNX* c, int porta);

/* Deadline = now + seconds (0 to 2000000; fewer is 0, more is 2000000), on
   the monotonic clock in milliseconds: it waits at least that long. */
void cnxtcp_inicia_prazo(YTAMTCP_CNX* c, int segundos);
/* 1 when the deadline has been reached, else 0. */
int cnxtcp_prazo_esgotado(const YTAMTCP_CNX* c);

/* Connects as YTAMTCP_conecta tells, calling `espera` between polls. */
int cnxtcp_conecta(YTAMTCP_CNX* c, CNXTCP_espera espera);

/* Disconnects when connected, calling `espera` between polls, and frees the
   remote address and the control block; 0. */
int cnxtcp_desconecta(YTAMTCP_CNX* c, CNXTCP_espera espera);

/* Disconnects, then frees the local address; 0. */
int cnxtcp_destroi(YTAMTCP_CNX* c, CNXTCP_espera espera);

/* The transfers below run until done or until the record's deadline (set
   by the caller with cnxtcp_inicia_prazo) has passed, calling `espera`
   whenever the socket has nothing to give or take. The record must be
   connected. */

/* Offers the n bytes until all went: 0; 13 the deadline passed; 14 the
   connection was lost. */
int cnxtcp_envia(YTAMTCP_CNX* c, const void* dados, size_t n, CNXTCP_espera espera);

/* Waits until what was sent has left: 0; 6 the deadline passed; 14 the
   connection was lost. */
int cnxtcp_espera_saida(YTAMTCP_CNX* c, CNXTCP_espera espera);

/* Reads exactly n bytes (cnxtcp_recebe_byte: one): 0; 8 the deadline
   passed; 4 the connection was lost, and the record is now disconnected. */
int cnxtcp_recebe(YTAMTCP_CNX* c, void* buffer, size_t n, CNXTCP_espera espera);
int cnxtcp_recebe_byte(YTAMTCP_CNX* c, unsigned char* byte, CNXTCP_espera espera);

#ifdef __cplusplus
}
#endif
#endif
