/* RFID tags at the checkout: a reader on a serial port sends one line per tag
   it sees (the EPC in hexadecimal); the library collects the SGTIN-96 tags it
   has not dealt with yet, hands them to the POS one by one with the product
   code and serial number decoded, remembers the tags the POS registered (sold)
   in the table file "TAG001014.RFI" so they are not reported again, and
   reports a reader that stopped sending as the tag "RFID_fora". Settings come
   from "YELRFID.CFG"; lines go to the log channel "LGRFID". The POS calls
   YELRFID_escalador from its main loop; everything runs on the POS thread.
   Reader type 1 is the only type: an export taking a type acts only for 1. */
#ifndef YV_RFID_H
#define YV_RFID_H

#include <stdint.h>

#include "bin.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

#define YELRFID_TIPO_LEITOR 1

/* Serial settings for YELRFID_configura; the codes of nSERIALconf. */
typedef struct YELRFID_serial {
  uint8_t velocidade;
  int16_t stop;
  uint8_t paridade;
  uint8_t bits;
} __attribute__((packed)) YELRFID_serial;

/* Filled by YELRFID_pega_config. */
typedef struct YELRFID_loja {
  char id_eas[10];
  char id_loja[10];
  uint8_t flag;
} __attribute__((packed)) YELRFID_loja;

/* A tag as the POS receives it. */
typedef struct YELRFID_tag {
  char epc[25];  /* 24 hexadecimal digits, or "RFID_fora" */
  char merc[14]; /* product code (GTIN), 13 digits */
  char ns[13];   /* serial number, decimal without leading zeros */
} __attribute__((packed)) YELRFID_tag;

/* Serial port 1-6 of the reader, set before YELRFID_configura (0). */
extern int YELRFID_canal;
/* 1 while the reader is stopped or out of reach; 0 after the configuration
   and after a successful start. */
extern int YELRFID_reporta_erro;
/* Kept for the POS; not used by the library. */
extern uint8_t YELRFID_tecla_fim;
extern int (*YELRFID_pf_pode)(void);

int* YELRFID_aponta_canal(void);
int* YELRFID_aponta_reporta_erro(void);
uint8_t* YELRFID_aponta_tecla_fim(void);
int (**YELRFID_aponta_pf_pode(void))(void);

/* Reads "YELRFID.CFG", keeps the serial settings (null: all zero) and, for
   type 1, opens the link on port YELRFID_canal with tag events disabled and
   runs the start handshake. 1 when the link was opened, else 0. */
int YELRFID_configura(int tipo, const YELRFID_serial* serial);
/* Start handshake ("0", a line end within 1 s, then "1"). 1 on success; on
   failure the port is reopened, tag events are enabled and
   YELRFID_reporta_erro is set; 0. */
int YELRFID_iniciou_leitura(int tipo);
/* Sends the stop command and sets YELRFID_reporta_erro. */
void YELRFID_parou_leitura(int tipo);
/* Tag lines are collected only while events are enabled. */
void YELRFID_habilita_evento(int tipo);
void YELRFID_desabilita_evento(int tipo);
/* One scheduler step: 1 when something new waits for YELRFID_transfere. */
int YELRFID_escalador(int tipo);
/* The marker text that stands for a reader out of reach: "RFID_fora". */
const char* YELRFID_SemConexaoComRFID(void);

/* "serv_ip" into buffer, at most size - 1 characters and a NUL (a size of 0
   or less writes nothing); answers buffer. */
char* YELRFID_pega_ip_serv_segura(char* buffer, int size);
/* "serv_porta". */
int YELRFID_pega_porta_serv_segura(void);
/* Zeroes the record and copies id_eas, id_loja and flag. */
void YELRFID_pega_config(YELRFID_loja* loja);
/* Reads "carga" again; loading the reader does nothing in this system. */
void YELRFID_copia_carga_para_leitor(int tipo);
/* No effect. */
void YELRFID_compor_tag(void);

/* Hands over the last tag line received into ultimo (decoded; the slot is
   emptied) and the oldest-listed new tag into proximo (marked handed over);
   either may be null. With proximo filled: 1 for the marker or a decoded tag,
   0 for a tag that does not decode; otherwise 1 when the last line decoded,
   else 0. */
int YELRFID_transfere(YELRFID_tag* proximo, YELRFID_tag* ultimo);
/* Type 1: enables tag events and takes the last tag line; when it decodes,
   the tag list is discarded and the product code and serial are copied (each
   at most size - 1 characters and a NUL; a size of 0 or less writes nothing)
   and the answer is 1, else 0. */
int YELRFID_le(int tipo, char* merc, int tam_merc, char* ns, int tam_ns);
/* Frees the tag list (the last-line slot stays). */
void YELRFID_descarta(void);
/* The POS sold the tag: the handed-over entry becomes registered and a table
   record remembers it for "tempo_remover_tag" hours. */
void YELRFID_tag_foi_registrado(const char* epc);
/* The POS did not take the tag: its entry leaves the list. */
void YELRFID_tag_nao_foi_registrado(const char* epc);
/* Frees the tag's table record and removes its list entry. */
void YELRFID_remove_tag(const char* epc);
/* Type 1: 1 when a listed tag decodes to that product code and serial. */
int YELRFID_merc_ja_registrado(int tipo, const char* merc, const BIN5* ns);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif
