/* The remote presentation link of the console windows: up to four remote
   screens (presentations) over TCP that mirror and extend the checkout's
   windows and send keys, selections and commands back.

   Each of the four slots is reached either by the checkout connecting to the
   presentation's address (client role, flags bit 0) or by the presentation
   connecting to the checkout's listening port (server role: port
   KIGY_servidor_port_base + own number, on every interface). Every link
   opens with the greeting 05 00 'L' 01 and bytes 1-3 of KIGY_flags_aplic,
   then the start-up block; both go again at the first send after 300 s. A
   failed client connect is tried again no sooner than 20 s later.

   Outgoing frame: payload length (u16 little-endian), then the payload: the
   command byte (old code), or in situation mode (bit 1 of the console mode)
   the new command byte and the situation word (u16 LE), then at most 350
   data bytes. A frame is sent to every usable presentation, or kept in the
   start-up block (send mode bit 0) that each presentation receives after its
   greeting.

   Incoming stream: a non-zero byte is a key; a zero byte opens a block
   (length u16 LE, then the bytes) carrying capabilities, a key, a command or
   a selection.

   Everything runs on the POS thread by polling; waits run the scheduler step
   KIGY_pf_escalador (KIGY_escalador when null). Instants are whole seconds
   of the clock library. Nothing is logged. What a peer sends becomes operator
   keys, commands and selections, and no peer is checked: the checkout's
   network must be trusted. */
#ifndef YV_KIGY_H
#define YV_KIGY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define KIGY_OK 0
#define KIGY_INUTILIZAVEL 1          /* slot not usable; listening failed to start */
#define KIGY_ERR_DADOS_LONGOS 5      /* data longer than 350 bytes (or a negative length) */
#define KIGY_ERR_SEM_DADOS 6         /* data missing */
#define KIGY_ERR_SEM_PORTA_BASE 10   /* no listening port base */
#define KIGY_ERR_TAM_ENDER 11        /* address size not available */
#define KIGY_ERR_MEM_ENDER 12        /* no memory for an address */
#define KIGY_ERR_TAM_CTRL 13         /* socket record size not available */
#define KIGY_ERR_CTRL 14             /* socket record not allocated or not initialised */
#define KIGY_ERR_DISPARO 52          /* connect failed to start */
#define KIGY_ERR_CONEXAO 53          /* connect failed */
#define KIGY_ERR_PRAZO_CONEXAO 54    /* connect deadline passed */
#define KIGY_ERR_CONEXAO_OUTRA 55    /* connect: other answer */
#define KIGY_ESPERA_RECONEXAO 56     /* reconnect not yet due; the slot stays */
#define KIGY_ERR_PRAZO_ENVIO 131     /* send deadline passed */
#define KIGY_ERR_PERDIDA 132         /* connection lost while sending */
#define KIGY_NAO_CLIENTE 160         /* slot not enabled for client connects */
#define KIGY_ERR_SEM_IP 161          /* own address not available */
#define KIGY_ERR_IP_APRESENTACAO 162 /* presentation address refused */
#define KIGY_ERR_IP_LOCAL 163        /* own address or port refused */
#define KIGY_ERR_NUMERO_ZERO 165     /* own number is 0 */
#define KIGY_ERR_BLOCO_CHEIO 181     /* start-up block full */

/* Send modes of the buffering operations. */
#define KIGY_MODO_BUFFER 1 /* add the frame to the start-up block instead */
#define KIGY_MODO_SINCRO 2 /* send only to presentations needing synchronisation */

/* Slot flags. */
#define KIGY_FLAG_CLIENTE 1        /* connect to this presentation as a client */
#define KIGY_FLAG_INTERATIVA 2     /* keys are read from it; counted by the interaction queries */
#define KIGY_FLAG_LIMPA_AO_FECHAR 4 /* clear the client flag when the link closes */

/* Bit 1 of a console mode: situation mode. */
#define KIGY_MODO_SITUACAO 2

#define KIGY_MAX_DADOS 350
#define KIGY_MAX_TEXTO 200
#define KIGY_TAM_BLOCO_MONTAGEM 139

/* Where a presentation listens: dotted IPv4 text (at most 29 characters;
   "#" means this machine's own address) and port. */
typedef struct {
  char endereco[30];
  uint16_t porta;
} KIGY_apresentacao;

/* A selection a presentation made. */
typedef struct {
  int16_t primeiro;
  int16_t segundo;
  uint8_t extra;
  uint8_t reservado[11];
} KIGYSELEC_selecao;

typedef void (*KIGY_func_escalador)(void);

/* Slot 0 "#", every port 11011. */
extern KIGY_apresentacao KIGY_apresent[4];
/* The port KIGY_muda_porta gives for an absent or negative value (11011). */
extern uint16_t KIGY_default_para_port_base;
/* This machine's IPv4 text, filled on first need from the host name. */
extern char KIGY_meu_ip[30];
/* This checkout's number; 0 disables every link. A client link binds the
   local port KIGY_meu_numero + the slot's port. */
extern uint32_t KIGY_meu_numero;
/* Non-zero: used instead of KIGY_meu_numero for the listening port. */
extern int32_t KIGY_numero_fixo;
/* Base of the listening port; 0: no listening server. */
extern uint16_t KIGY_servidor_port_base;
/* Handed unchanged to the accept poll as its per-connection value. */
extern uint16_t KIGY_servidor_modo_handshake;
/* Bytes 1-3 go in every greeting. */
extern uint8_t KIGY_flags_aplic[4];
/* The scheduler step of every wait; null runs KIGY_escalador. */
extern KIGY_func_escalador KIGY_pf_escalador;

/* ---- Links ---- */

/* Takes "SERVIDOR.PORTA=", "SERVIDOR.FIXO=" and "SERVIDOR.MODO=" options
   (letters of the option compared as upper case): 1 taken, else 0. */
int KIGY_tratou_argumento(const char* opcao);

/* Server step, then prepares every slot (connect when needed, greeting when
   due): the last non-zero code of a usable slot, else 0. */
int KIGY_conecta(void);

/* Stops the listening server and disconnects every client slot; 0. */
int KIGY_desconecta(void);

/* Slot 0-3 (1 for another): disconnects the slot, then sets its port (the
   number; KIGY_default_para_port_base for a null, negative or non-numeric
   text, one with anything but digits and blanks around them, or one above
   65535); 0. */
int KIGY_muda_porta(int slot, const char* texto);

/* Slot 0-3 (1 for another): disconnects the slot; null or a text starting
   with '#' sets "#", another text is stored only when it is a dotted IPv4
   address; 0. */
int KIGY_muda_ip(int slot, const char* texto);

/* Slot 0-3 (1 for another): flags = (flags AND manter) OR ligar; 0. */
int KIGY_altera_flags(int slot, uint32_t manter, uint32_t ligar);

/* The slot's flags; 0 for a slot outside 0-3. Defaults: slot 0 has 3. */
uint32_t KIGY_le_flags(int slot);

/* When different: stops the server and sets KIGY_meu_numero; 0. */
int KIGY_muda_meu_numero(uint32_t numero);

/* 1 with the key (0-255) in *tecla when a presentation sent one, else 0.
   Reads at most one byte of each interactive slot per call; a call made
   while another is running (from a scheduler step) answers 0. */
int KIGY_ha_tecla(int* tecla);

/* Handles one incoming block: 0 only for a key block (its key stored in
   *tecla); 1 for any other block, including those ignored (unknown, shorter
   than their minimum, null). */
int KIGY_tratou_bloco_especial(const unsigned char* bloco, int tamanho, int ignorado, unsigned char* tecla);

/* Queues of four selections and four commands: put answers 1 (dropped)
   when four are held, else 0; take answers 1 with the oldest, 0 when empty. */
int KIGYSELEC_poe_na_fila(const KIGYSELEC_selecao* s);
int KIGYSELEC_veio(KIGYSELEC_selecao* s);
void KIGYSELEC_limpa_fila(void);
int KIGY_poe_na_fila_comandos(int16_t comando);
int KIGY_veio_comando(int16_t* comando);
void KIGY_limpa_fila_comandos(void);

/* Clears the synchronisation mark of every slot / 1 when a slot has it. */
void KIGY_fim_sincro(void);
int KIGY_precisa_sincronizar(void);

/* Whether connected presentations support a feature: 1 interactive slot,
   2 interaction, 3 function menu, 4 error-message handling, 5-9 the further
   bits of capability byte 1 (6: character blocks). With todas 0: 1 when any
   connected slot does; else 1 when every connected slot does and there is
   one. */
int KIGY_apresentacoes_suportam(int recurso, int todas);
int KIGY_interacao_possivel(void);
int KIGY_suporta_menu_funcao(void);
int KIGY_suporta_tratamento_mensagem_erro(void);

/* The default scheduler step: does nothing. */
void KIGY_escalador(void);

/* ---- Frames ---- */

/* Buffers or sends one command with n data bytes (head = comando): 5 when n
   is above 350, 6 when n > 0 and dados is null; else the send result. */
int KIGY_env_ou_buf_cmd(int modo_envio, int comando, const void* dados, int n);

/* The same with the head by the console mode given: the new code and the
   situation word in situation mode, else the old code. */
int KIGY_env_ou_buf_sit_cmd(int modo_envio, uint32_t modo_console, int antigo, int novo, const void* dados, int n);

/* For a payload the caller built with two free bytes before it and its data
   from KIGY_reserv_posic_montagem(modo_console) on: fills the head, writes
   the length into the two bytes before and buffers or sends the n payload
   bytes. */
int KIGY_reserv_env_ou_buf_sit_cmd(int modo_envio, uint32_t modo_console, int antigo, int novo,
                                   unsigned char* payload, int n);
/* 3 in situation mode, else 1. */
int KIGY_reserv_posic_montagem(uint32_t modo_console);
/* Writes the length into the two bytes before the payload and buffers or
   sends the n + 2 bytes. */
int KIGY_reserv_bufferiza_ou_envia(int modo_envio, unsigned char* payload, int n);
/* The same for a payload without room before it (n at most 65535). */
int KIGY_bufferiza_ou_envia(int modo_envio, const void* payload, int n);

/* Send mode 0 forms. */
int KIGY_envia(const void* payload, int n);
int KIGY_env_cmd(int comando, const void* dados, int n);
int KIGY_env_sit_cmd(int antigo, int novo, const void* dados, int n);
int KIGY_cmd_simples(int comando);
/* In situation mode the command as new code with the situation word; else
   nothing, 0. */
int KIGY_cmd_novo_simples(int comando);
/* The screen saver's situation while it is active and has one, else
   YIG_situacao. */
int KIGY_situacao_a_enviar(void);
/* Empties the start-up block. */
void KIGY_limpa_buffer(void);

/* ---- Commands ---- (each answers the send result unless said) */

int KIGY_inicializa(void);                                  /* '0' */
int KIGY_env_ou_buf_inicializa(int modo_envio);
/* Sends '1', waits 3 s, then disconnects (KIGY_desconecta and every
   accepted link); KIGY_desconecta's result. */
int KIGY_termina(void);
int KIGY_limpa(int janela);                                 /* '4' / 'D' */
int KIGY_desenha(int janela);                               /* '5' / 'E' */
/* '=' window, lines, columns (always the old code). */
int KIGY_define_janela(int janela, int linhas, int colunas);
int KIGY_env_ou_buf_def_janela(int modo_envio, int janela, int linhas, int colunas);
int KIGY_escreve_caracter(int janela, int posicao, int caracter); /* '2' / 'B' */
/* The character to presentations needing synchronisation; nothing (0) for
   a blank. */
int KIGY_escreve_sincro(int janela, int posicao, int caracter);
/* '3' / 'C': at most 200 characters and a NUL (null: only the NUL). */
int KIGY_escreve_texto(int janela, const char* texto);
/* '?' / 'P': window, position, n bytes. */
int KIGY_escreve_bloco_de_caracteres(int janela, int posicao, const void* bytes, int n);
int KIGY_msg_depuracao(const char* texto);                  /* '!' text and NUL */
/* 'O' '1' or '0', only when KIGY_suporta_menu_funcao is 1; else 0. */
int KIGY_controla_exibicao_menu(int ligado);
/* Only in situation mode (else nothing, 0): 'G' the caller's bytes; 'Q',
   'R', 'S', 'T' the text without its NUL. */
int KIGY_comando_especial(const void* bytes, int n);
int KIGY_exec_comando_via_interface(const char* texto);
int KIGY_acessa_URL(const char* texto);
int KIGY_processa_URL(const char* texto);
int KIGY_fecha_URL(const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
