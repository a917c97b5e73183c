// The command path below the engine entry: the guarded executor that loads a
// state directory and writes its working memory back, the dispatcher with its
// table of 74 handlers (codes 0x30-0x79), the checks that run before the
// handlers, the argument readers and the small commands that need no module
// of their own.
//
// A table row names the handler, the checks the dispatcher runs before it (in
// order) and whether an answer 0 marks the working memory for write-back. A
// handler that a later module provides is declared here and defined there; the
// ones not written yet live in motor_pendentes.cpp, one line each.
#ifndef YV_MOTOR_COMANDOS_H
#define YV_MOTOR_COMANDOS_H

#include "motor_estado.h"

// A handler reads its argument through motor_ctx.cursor and answers a result
// code (read as a signed 8-bit value).
using motor_tratador = int (*)();

// Checks letters of a table row, run in the order written:
//   C the common checks (11, 12, 13, 20)    R readiness (5)
//   Z Z reduction due (16)                  I technical intervention on (17)
//   S fiscal memory numbered (14)
struct motor_comando {
  motor_tratador tratador;
  const char* verificacoes;
  bool altera_mt;
};

constexpr int MOTOR_COMANDOS = 74;
constexpr int MOTOR_BASE_ESPECIAL = 0x7FF0;
// What a caller's reply buffer must hold: the longest reply of this engine,
// 72 bytes (0x59 with selector 5), more than the 64 once given as the
// longest. Every copy to a caller is cut to this size.
constexpr int MOTOR_TAM_RESPOSTA_CHAMADOR = 72;
constexpr int MOTOR_TAM_VERSAO = 24;
constexpr int MOTOR_VERSAO_CODIGO = 1024;

// Indexed by code - 0x30. A variant of the engine may replace a row at
// start-up, before the first command.
extern motor_comando motor_tabela_comandos[MOTOR_COMANDOS];

// Guarded executor: the state directory must hold flag file 9 and load (an
// identity must be configured), else 39 with reply length 0. Runs the code,
// then writes the working memory back when the command changed it. The reply
// buffer holds MOTOR_TAM_RESPOSTA_CHAMADOR bytes; reply and length may be
// null (the reply is then dropped).
int motor_executa_guardado(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam);
// Loads the directory's working memory and identity unless it is the loaded
// one; 1 when loaded, 0 when no identity is configured for it.
int motor_carrega_estado(const char* dir);
// Free text (0x21, 0x22) or a dispatched command (0x30 and above); other
// codes answer 15. Copies the engine reply to the caller's buffer.
int motor_executa_texto_ou_comando(int codigo, const char* texto, unsigned char* resposta, int* tam);

// The dispatcher: index = code - 0x30.
int motor_despacha_comando(int indice, const char* texto);
// 1 when the code answering 0 marks the working memory for write-back.
int motor_comando_altera_mt(int codigo);

// Pre-command checks and the checks handlers combine.
void motor_verifica_reinicio();
void motor_confere_programacao();
int motor_verifica_condicoes();   // 0, 11, 12, 13 or 20
int motor_precisa_reducao_z();
int motor_em_intervencao();       // 1 while flag file 3 exists (sets flags bit 1)
int motor_pronto();
void motor_conclui_pendencias(int atualiza);
// Copies the identity's brand and model texts into the working memory.
void motor_atualiza_marca_modelo();

// Argument readers over motor_ctx.cursor.
int motor_le_arg_2();   // 2 decimal digits and advance; -1 when not all are digits
int motor_le_arg_4();
// n decimal digits as an int, advancing; -1 when not all are digits.
int motor_le_arg_n(int n);
int motor_eh_fim_texto(char c);
int motor_eh_pontuacao(char c);
int motor_eh_nome_valido(const char* texto);
// n characters of the argument; after its end the NUL repeats. Advances.
void motor_copia_argumento(char* dest, int n);
// n characters, control characters as blanks; after the end of the source
// its last position repeats (no NUL written).
void motor_copia_texto_fixo(char* dest, const char* src, int n);

// Handlers of this module.
int motor_cmd_versao();
int motor_cmd_verifica();
int motor_cmd_nao_suportado();
int motor_cmd_consiste_linha();
int motor_cmd_mf_dia_livre();
int motor_cmd_pega_base_memoria();
int motor_cmd_conta_linha();
int motor_cmd_linha_marcacao();
int motor_cmd_le_sensores();
int motor_cmd_abre_gaveta();
int motor_cmd_espaceja();

// Handlers of the fiscal day, documents and totals (written in their own
// modules; motor_pendentes.cpp answers 15 for those not written yet).
int motor_cmd_abre_dia();
int motor_cmd_leitura_x();
int motor_cmd_reducao_z();
int motor_cmd_inicia_cnf();
int motor_cmd_inicia_venda();
int motor_cmd_fecha_documento();
int motor_cmd_cancela_cupom();
int motor_cmd_registra_item();
int motor_cmd_desconta();
int motor_cmd_inicia_cnf_vinculado();
int motor_cmd_cancela_anterior();
int motor_cmd_pode_cancelar_anterior();
int motor_cmd_imprime_total();
int motor_cmd_le_memoria();
int motor_cmd_le_configuracao();
int motor_cmd_le_relogio();
int motor_cmd_horario_verao();
int motor_cmd_pode_descontar_item();
int motor_cmd_desconta_subtotal();
int motor_cmd_acerta_relogio();
int motor_cmd_cancela_item();
int motor_cmd_le_item();
int motor_cmd_acresce_subtotal();
int motor_cmd_descritivo();
int motor_cmd_guarda_subtotal();
int motor_cmd_pagamento();
int motor_cmd_troco();
int motor_cmd_imprime_cheque();
int motor_cmd_autentica();
int motor_cmd_publicidade();
int motor_cmd_acresce_item();
int motor_cmd_le_cmc7();
int motor_cmd_imprime_codigo_barras();
int motor_cmd_desconta_item();
int motor_cmd_transfere_dados();

#endif
