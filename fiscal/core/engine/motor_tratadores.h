// The command handlers that the dispatcher's table names and that have no
// module header of their own (the fiscal-memory, programming and header
// commands are declared with their modules), and what engine variants need
// of them. A handler reads its argument through motor_ctx.cursor and
// answers a result code (read as a signed 8-bit value).
#ifndef YV_MOTOR_TRATADORES_H
#define YV_MOTOR_TRATADORES_H

using motor_tratador = int (*)();

constexpr int MOTOR_TAM_VERSAO = 24;
constexpr int MOTOR_VERSAO_CODIGO = 1024;

// The small commands (motor_simples.cpp).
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

// The fiscal day (motor_dia.cpp).
int motor_cmd_abre_dia();
int motor_cmd_leitura_x();
int motor_cmd_reducao_z();
int motor_cmd_le_relogio();
int motor_cmd_acerta_relogio();
int motor_cmd_horario_verao();
// The summer-time command; verifica_estado 0 drops its idle-before-day check.
int motor_horario_verao(int verifica_estado);

// The sale (motor_venda.cpp).
int motor_cmd_inicia_venda();
int motor_cmd_registra_item();
int motor_cmd_desconta();
int motor_cmd_pode_descontar_item();
int motor_cmd_desconta_subtotal();
int motor_cmd_cancela_item();
int motor_cmd_acresce_subtotal();
int motor_cmd_descritivo();
int motor_cmd_guarda_subtotal();
int motor_cmd_acresce_item();
int motor_cmd_desconta_item();

// Totals, payments, closing and cancellation (motor_totais.cpp).
int motor_cmd_fecha_documento();
int motor_cmd_cancela_cupom();
int motor_cmd_cancela_anterior();
int motor_cmd_pode_cancelar_anterior();
int motor_cmd_imprime_total();
int motor_cmd_pagamento();
int motor_cmd_troco();
int motor_cmd_publicidade();

// Non-fiscal documents, reads and peripherals (motor_naofiscal.cpp).
int motor_cmd_inicia_cnf();
int motor_cmd_inicia_cnf_vinculado();
int motor_cmd_le_memoria();
int motor_cmd_le_configuracao();
int motor_cmd_le_item();
int motor_cmd_imprime_cheque();
int motor_cmd_autentica();
int motor_cmd_le_cmc7();
int motor_cmd_imprime_codigo_barras();
int motor_cmd_transfere_dados();

// The transfer buffer of 0x79: MOTOR_TAM_TRANSFERENCIA bytes that live for
// the process, the last one kept NUL when stored into.
constexpr int MOTOR_TAM_TRANSFERENCIA = 5001;
char* motor_transferencia();
// Stores a text into the buffer from position de on (de 0 clears the buffer
// first); the last byte stays NUL. A text that does not fit whole before the
// last byte answers MOTOR_ARGUMENTO_INVALIDO and changes nothing: cut, it
// would print another QR code or document than the one sent.
int motor_transferencia_armazena(int de, const char* texto);

#endif
