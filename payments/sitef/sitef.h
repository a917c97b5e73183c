/* The POS's bridge to the SiTef client library (libclisitef.so): the
   connection parameters, the configuration, card functions driven through
   the library's interactive dialogue, the PIN pad, the pharmacy-benefit,
   fan-club and direct calls, and the bridge's log channel "LGCLISTF".

   Dialogue: a start call (or the configuration) whose library result is
   YCLISTF_CONTINUA enters the continue loop. The bridge answers commands 4
   (the text is saved in texto_salvo) and 14 (texto_salvo emptied) itself,
   calling the scheduler hook between those steps, and hands every other
   command back to the POS in the YCLISTF_info record; the POS writes its
   answer into info->texto and calls YCLISTF_continua_funcao. A result other
   than YCLISTF_CONTINUA ends the function and is the library's own, passed
   through; the POS then calls a finish operation.

   Only mode 2 (the default) lets an operation reach the library; in any
   other mode the operations that would call it answer YCLISTF_FORA_DO_MODO.
   Everything runs on the POS thread; the state is process-wide, unguarded.

   The PIN-pad data-collection keys are read, just before each call that
   needs them, from the key file that "ArquivoChavesPinPad" in "YCLISTF0.CFG"
   names ("ChaveColeta=" and "ChaveAcesso=" lines). The file is used only when
   it is a regular file (not a symbolic link) owned by the process's user and
   closed to group and others; otherwise the keys are empty, and so is a
   key longer than its field (18 and 280 characters). The keys are
   wiped right after the call and never logged. */
#ifndef YV_SITEF_H
#define YV_SITEF_H

#include <stdint.h>

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The bridge's own results (all others are the library's). */
#define YCLISTF_FORA_DO_MODO 1L         /* the mode is not 2 */
#define YCLISTF_ERRO_CONFIGURACAO 2L    /* the additional-parameter text could not be made */
#define YCLISTF_ARGUMENTO_INVALIDO 3L   /* a null record or buffer, a bad size */
#define YCLISTF_SEM_MEMORIA 15L         /* a text buffer could not be allocated */
#define YCLISTF_CONTINUA 10000L         /* the library's: a continue command is pending */
#define YCLISTF_ERRO_ABRE_EXTENSAO 6607L      /* the security extension did not open */
#define YCLISTF_ERRO_FUNCAO_EXTENSAO 6608L    /* the extension lacks SEObtemSenhaClienteDireto */
#define YCLISTF_SEM_CONTEXTO 6611L            /* second half without a ready security context */
#define YCLISTF_ERRO_STATUS_EXTENSAO 6612L    /* extension status not two digits */
/* 6613-6618: extension status 01-06 (6612 + status). */
#define YCLISTF_OUTRO_STATUS_EXTENSAO 6619L   /* any other extension status */
#define YCLISTF_RESULTADO_INCONSISTENTE 6620L /* result text without a two-digit length */
#define YCLISTF_RESULTADO_GRANDE 6621L        /* result longer than the caller's size or 28 */

/* Log option bits (YCLISTF_log_muda_opcoes). */
#define YCLISTF_LOG_CHAMADAS 0x01 /* arguments, library calls and results, dialogue steps */
#define YCLISTF_LOG_DETALHE 0x02  /* also steps of command 23 and the collection items */
#define YCLISTF_LOG_RASTRO 0x80   /* trace dumps around every library call */

/* The bridge's version text, "YCLISTF 1.11.0". */
extern const char YCLISTF_texto_id_versao[];

/* A text buffer: heap text (may be null), capacity in bytes, used length
   including the terminator. Whoever holds it frees it (YCLISTF_mem_destroi). */
typedef struct {
  char* texto;
  int32_t capacidade;
  int32_t tamanho;
} YCLISTF_mem;

/* The interaction record, allocated by the POS (YCLISTF_info_cria,
   YCLISTF_info_destroi). The library writes its text into texto and the POS
   its answer; texto's capacity is what the library is told it may use. */
typedef struct {
  int64_t reservado1;
  int64_t comando;        /* the library's continue command of the last step */
  int64_t tipo_campo;     /* its field type; -1 no field */
  int32_t tamanho_minimo; /* the answer's lengths asked by the library */
  int32_t tamanho_maximo;
  YCLISTF_mem texto;
  YCLISTF_mem texto_salvo; /* command 4 copies the text here, command 14 empties it */
  int64_t reservado2;
} YCLISTF_info;

/* The fiscal data of the current receipt, passed to every start and finish. */
typedef struct {
  char cupom[16]; /* receipt number, 15 characters */
  char data[9];   /* fiscal date, 8 characters */
  char hora[7];   /* fiscal time, 6 characters */
} YCLISTF_informacoes;

/* Collection item of YCLISTF_coleta_opc_campos (69 bytes, laid out by the POS). */
typedef struct __attribute__((packed)) {
  uint8_t minimo;
  uint8_t maximo;
  char mensagem[33];
  char segundo[17];
  char mascara[17];
} YCLISTF_item_coleta;

/* Slot of a collected answer: a text of at most 12 characters. */
typedef char YCLISTF_resposta_coleta[16];

/* ---- Mode, parameters, hooks ---- */

void YCLISTF_muda_modo(int modo);
int YCLISTF_pega_modo(void);
int YCLISTF_mod_default(void); /* 2 */

/* Copies host and second address (at most 180 characters), store and
   terminal ids (at most 8) and the two ints; only host, store and terminal
   reach the library. Null texts are empty. When any text is longer than
   its field, the four texts are kept empty (logged), so the configuration
   reaches no store or terminal: never cut to another id. */
void YCLISTF_salva_parametros(const char* host, const char* endereco2, int porta, const char* loja,
                              const char* terminal, int ultimo);
/* Each argument that is not negative replaces the configuration flags
   (bit 0: extended configuration with the additional parameters; bit 1:
   "VersaoAutomacaoCielo=" before the automation text), the first and the
   second version character (low byte). */
void YCLISTF_salva_modo_config(int flags, int c1, int c2);
/* The hook called between the continue steps the bridge runs itself (null
   removes it). */
void YCLISTF_programa_escalador(void (*escalador)(void));
/* Stored only; the bridge never calls it. */
void YCLISTF_programa_exibidor(void (*exibidor)(void));

/* ---- Records and buffers ---- */

void YCLISTF_info_cria(YCLISTF_info* info);   /* zeroes it, both buffers empty */
void YCLISTF_info_destroi(YCLISTF_info* info); /* frees both buffers */
/* Fills the record with the three texts (at most 15, 8 and 6 characters);
   answers it. When one is longer, the record's three texts are left empty
   and null is answered: never cut to another receipt, date or time. */
YCLISTF_informacoes* YCLISTF_prepara_informacoes(YCLISTF_informacoes* registro, const char* cupom, const char* data,
                                                 const char* hora);
void YCLISTF_mem_cria(YCLISTF_mem* m);
void YCLISTF_mem_destroi(YCLISTF_mem* m);
/* Makes room for tamanho bytes: a smaller text is freed and a new one
   allocated (length 0); a large enough one stays. 0, 15 out of memory, 3 for
   a null buffer or a negative size. */
int YCLISTF_mem_aloca(YCLISTF_mem* m, int tamanho);
/* A copy of the text (length = characters + 1). 0, 15, 3. */
int YCLISTF_mem_guarda_texto(YCLISTF_mem* m, const char* texto);
/* An empty text (length 1). 0, 15, 3. */
int YCLISTF_mem_deixa_vazio(YCLISTF_mem* m);
/* Appends one byte, without a terminator, while length < capacity: 0; else 15. */
int YCLISTF_mem_mais_um(YCLISTF_mem* m, int caracter);

/* ---- Configuration and card functions (results: the library's, 1, 3) ---- */

long YCLISTF_configura(YCLISTF_info* info);
/* As YCLISTF_configura with ";" and extra appended to the additional parameters. */
long YCLISTF_configura_ex(YCLISTF_info* info, const char* extra);
long YCLISTF_inicia_funcao(YCLISTF_info* info, int funcao, const char* valor, const YCLISTF_informacoes* fiscal,
                           const char* operador, const char* parametros);
long YCLISTF_corresp_bancario(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* operador,
                              const char* parametros);
long YCLISTF_inicia_auto_atend(YCLISTF_info* info, int funcao, const char* valor, const YCLISTF_informacoes* fiscal,
                               const char* operador, const char* extra1, const char* extra2);
/* One step with the POS's answer in info->texto and its continuation code,
   then the loop. */
long YCLISTF_continua_funcao(YCLISTF_info* info, int continuacao);
/* Confirms (or undoes) the function: the finish-transaction call without an
   extra text, the finish-function call with one. */
void YCLISTF_finaliza_funcao(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal, const char* extra);
void YCLISTF_finaliza_transacao(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal);
long YCLISTF_finaliza_ex(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal, const char* extra);
long YCLISTF_conecta(int valor);
void YCLISTF_desconecta(void);
long YCLISTF_pega_falha(void);
void YCLISTF_inicializa_argumentos(void);
void YCLISTF_finaliza_argumentos(void);
int YCLISTF_tratou_argumento(const char* opcao); /* 0: the bridge takes no start options */
const char* YCLISTF_versao_da_biblioteca(void);

/* ---- PIN pad and card ---- */

long YCLISTF_le_cartao(YCLISTF_info* info, const char* mensagem);
long YCLISTF_le_senha(YCLISTF_info* info, const char* texto);
long YCLISTF_texto_pin(YCLISTF_info* info, const char* mensagem);
long YCLISTF_le_sim_ou_nao(const char* mensagem); /* no continue loop */
int YCLISTF_ha_pinpad(void);                       /* 1 when a PIN pad answers (and outside mode 2) */
/* On result 0 the barcode's type is stored into *tipo (may be null). */
long YCLISTF_valida_barscanra(YCLISTF_info* info, const char* codigo, int* tipo);
/* Collects up to five typed items on the PIN pad; flags bit 0 sends the
   masks. More than five answer 3 (YCLISTF_ARGUMENTO_INVALIDO) and nothing
   is asked, never cut to the first five. */
long YCLISTF_coleta_opc_campos(YCLISTF_info* info, int quantos, const YCLISTF_item_coleta* itens, int flags);
/* Parses a collection answer into at most max slots; the number filled. */
int YCLISTF_coleta_extrai(const char* resposta, YCLISTF_resposta_coleta* slots, int max);
/* Fills the security context of the secure password capture: the
   extension's file name, the secret-key text, the card number and the
   80-byte security block (all copied; a null one leaves the context not
   ready). Replaces and wipes an earlier context. 0, 3 for a missing part,
   15 out of memory. The parts are never logged and are wiped when cleared. */
int YCLISTF_pin_prepara_seguranca(const char* extensao, const char* chave_secreta, const char* cartao,
                                  const unsigned char bloco[80]);
/* First half: the password read with the security block; 6611 without a
   ready context (the context is cleared). */
long YCLISTF_trata_pinpad_A(YCLISTF_info* info, const char* texto);
/* Second half: the extension's answer into saida (holds tamanho + 1 bytes);
   a null saida only clears the context. 0, 1, 6607-6621. The context is
   always cleared. */
long YCLISTF_trata_pinpad_B(char* saida, int tamanho, const char* dados);
int YCLISTF_pin_pega_porta(void);
void YCLISTF_pin_muda_porta(int porta);
int YCLISTF_pin_pega_veloc(void);
void YCLISTF_pin_muda_veloc(int veloc);
long YCLISTF_porta_do_pin(int porta);
long YCLISTF_velocidade_do_pin(int veloc);

/* ---- Pharmacy benefit, fan club, direct exchange, version ---- */

long YCLISTF_consulta_produto_farmpopular(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                          const char* b, const char* c, const char* d);
long YCLISTF_vidalink_consulta_produto(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                       const char* b, const char* c);
long YCLISTF_vidalink_guarda_para_vender_produto(YCLISTF_info* info, int a, const char* s, int b, const char* t);
long YCLISTF_vidalink_vende_produto(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                    const char* b, int n);
long YCLISTF_vidalink_guarda_para_cancelar_produto(YCLISTF_info* info, int a, const char* s, int b);
long YCLISTF_vidalink_cancela_venda(YCLISTF_info* info, int a, int b, const YCLISTF_informacoes* venda,
                                    const char* ta, const char* tb, const YCLISTF_informacoes* fiscal,
                                    const char* tc);
long YCLISTF_ConsultaQtdeDescontoSocioTorcedor(YCLISTF_info* info, const char* a, long n, const char* b,
                                               const char* c);
long YCLISTF_RemoveDescontoSocioTorcedor(YCLISTF_info* info, const char* a, long n);
long YCLISTF_RegistraDescontoSocioTorcedorSequencial(YCLISTF_info* info, const char* a, const char* b,
                                                     const char* c, const char* d, const char* e, const char* f,
                                                     long n);
/* Sends tamanho_tx bytes and receives into recepcao, which holds capacidade
   + 1 bytes (the received bytes and a terminator); the library's status in
   *status (may be null). The number of bytes received, the library's
   failure, 1, or 3 (null buffer, negative capacity, a length above 32767 or
   missing data). */
long YCLISTF_envia_recebe_sitef_direto(int p1, int p2, int p3, const char* dados_tx, int tamanho_tx,
                                       char* recepcao, int capacidade, int* status, int d,
                                       const YCLISTF_informacoes* fiscal, const char* texto, int e);
/* The library's two version texts as "<first>/<second>", cut to tamanho
   characters (buffer of tamanho + 1 bytes; empty when the library fails).
   0, 1, 3. */
long YCLISTF_obtem_versao(char* buffer, int tamanho);

/* ---- Log channel "LGCLISTF" ---- */

int YCLISTF_log_pega_opcoes(void);
void YCLISTF_log_muda_opcoes(int opcoes);
void YCLISTF_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
/* The formatted line (at most 138 characters) and, when texto is not empty,
   texto escaped as by YCLISTF_log_string. */
void YCLISTF_log_buf_print(const char* texto, int max, const char* formato, ...)
    __attribute__((format(printf, 3, 4)));
/* "<prefixo><rotulo>[<texto>]": TAB, LF, CR, ESC and backslash escaped, cut
   with "..." at max (at most 120) characters. */
void YCLISTF_log_string(const char* prefixo, const char* rotulo, const char* texto, int max);
void YCLISTF_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
void YCLISTF_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
