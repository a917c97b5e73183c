/* A TCP echo probe: does a peer at an IPv4 address and port accept a
   connection and answer the echo probe correctly? The probe runs on the
   caller's thread, waiting through the caller's scheduler hook, and leaves
   nothing open behind it.
   The probe is 6 bytes: the marker, a challenge byte (the low 8 bits of the
   clock's instant) and the trailer. The peer answers the same 6 bytes with
   the challenge XOR-ed with the mask. An echo peer includes this header. */
#ifndef YV_ECOYELT_H
#define YV_ECOYELT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define ECOYELT_MARCADOR "YEco" /* four bytes */
#define ECOYELT_TERMINADOR 0x04
#define ECOYELT_MASCARA 0xA5
#define ECOYELT_TAM_SONDA 6

#define ECOYELT_PORTA_PADRAO 29999
/* A port served by a peer that never echoes: connection test only. */
#define ECOYELT_PORTA_SO_CONEXAO 139
/* Flags bit 0: connection test only. */
#define ECOYELT_SO_CONEXAO 0x01

#define ECOYELT_OK 0
#define ECOYELT_ENDERECO_INVALIDO 1
#define ECOYELT_SEM_MEMORIA 2
#define ECOYELT_CONEXAO_NAO_INICIOU 3
#define ECOYELT_CONEXAO_FALHOU 4
#define ECOYELT_CONEXAO_PRAZO 5
#define ECOYELT_CONEXAO_OUTRO 6
#define ECOYELT_RESPOSTA_ERRADA 7
#define ECOYELT_SEM_TAMANHOS 8
#define ECOYELT_FALHA_PREPARO 9
#define ECOYELT_ENVIO_PRAZO 11
#define ECOYELT_ENVIO_FALHOU 12
#define ECOYELT_RECEPCAO_FALHOU 13
#define ECOYELT_RESPOSTA_PRAZO 14

typedef void (*ECOYELT_escalador)(void);

/* Probes the peer at endereco (dotted IPv4) and porta (0: 29999), calling
   escalador (may be null) from every wait. Flags bit 0, or port 139, only
   connects. Waits: 3 s to connect, 5 s to send, 5 s for the reply. The
   result is one of the ECOYELT_ codes above; 1 (ECOYELT_ENDERECO_INVALIDO),
   nothing sent, for a port outside 0-65535. */
int ECOYELT_flag_testa(const char* endereco, int porta, ECOYELT_escalador escalador, int flags);

/* ECOYELT_flag_testa with flags 0. */
int ECOYELT_testa(const char* endereco, int porta, ECOYELT_escalador escalador);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
