// The steps shared by the document handlers (day readings, sale, totals,
// non-fiscal documents): opening a receipt, parsing its right-aligned
// argument lines, accounting items, the closing state machine and the end of
// each report.
//
// An argument line has exactly W characters (W = motor_colunas()): the
// argument cut, or extended with NULs. The amount ends at column W - 4; the
// tax code sits at W - 2; the last column is a blank, "#" or the sign of an
// adjustment.
#ifndef YV_MOTOR_DOCUMENTO_H
#define YV_MOTOR_DOCUMENTO_H

#include "motor_estado.h"

// Longest argument line: the widest usable width and a NUL.
constexpr int MOTOR_TAM_LINHA = 60;
constexpr int MOTOR_MAX_ITENS = 1000;
constexpr unsigned char MOTOR_TIPO_VENDA = 99;

// Flags of motor_le_argumento_ajuste.
enum {
  MOTOR_AJUSTE_SEM_TRIBUTO = 0x01,  // the tax code column must be blank
  MOTOR_AJUSTE_MANTEM_TEXTO = 0x02, // no label: the text stays as the caller sent it
};

// Receipt opening and closing.
// Clears the receipt partials, total, paid, change, last item, item count,
// subtotal and publicity flags and the descriptive lines.
void motor_limpa_recibo();
// The day totalisers of the payment forms summed into soma; 1 when not zero.
int motor_soma_pagamentos_dia(unsigned char* soma);
// 1 when day totaliser i, the receipt's partial i and valor summed keep
// within their digits. Every amount a receipt adds to a partial is checked
// so: a receipt whose closing could not carry its partials into the day
// would be refused at every closing, and a non-fiscal one cannot be
// cancelled.
int motor_cabe_no_dia(int indice, const unsigned char* valor);
void motor_abre_venda();
// Opens a non-fiscal document: type c (0-19) or MOTOR_TIPO_VENDA for the
// linked one; modo ']' separator, '}' bare, anything else the header; the
// title is the argument's rest (null or empty: "COMPROVANTE").
enum { MOTOR_CNF_CABECALHO = 0, MOTOR_CNF_SEPARADOR = ']', MOTOR_CNF_NU = '}' };
void motor_abre_cnf(int c, int modo, const char* titulo);
int motor_fecha_documento();
int motor_encerra_cupom();
void motor_fecha_leitura_x();
void motor_fecha_reducao_z();
void motor_fecha_cancelamento();
int motor_pode_cancelar_anterior();

// Argument lines: each copies W characters from motor_ctx.cursor into linha
// (MOTOR_TAM_LINHA bytes, NUL-terminated) and leaves the amount in
// motor_mt.valor_trabalho and the totaliser index in motor_mt.numero_trabalho.
// sem_descritivo (may be null) tells whether the item line ended in "#".
int motor_le_argumento_item(char* linha, bool* sem_descritivo);
int motor_le_argumento_ajuste(char* linha, char sinal, int flags);
// A total-type line (amount of up to 16 digits, last three columns blank);
// *inicio gets the column of the amount's first character.
int motor_le_valor_pagamento(char* linha, int* inicio);
// The same; in states 3 and 4 the amount must equal the receipt total.
int motor_le_valor_item(char* linha, int* inicio);
// Blanks the line left of column inicio and writes the label right-aligned,
// one blank before that column; 0 when it does not fit.
int motor_rotula_linha(char* linha, int inicio, const char* rotulo);
int motor_le_codigo_tributo(const char* linha, int pos, char codigo, int* indice);
int motor_le_aliquota(const char* linha, int pos, char letra, int* indice);

void motor_registra_item();
// Net value = value + surcharge - discount into liquido; 1 when not zero.
int motor_valor_liquido_item(const motor_item* item, unsigned char* liquido);
int motor_escolhe_totalizador();
int motor_tem_iss();
int motor_bloqueia_iss(int indice);
void motor_guarda_valor_autenticacao(const unsigned char* valor);
void motor_limpa_valor_autenticacao();
void motor_limpa_ultimo_item();
void motor_limpa_descritivas();
void motor_limpa_subtotal();
// 1 when some payment form is programmed.
int motor_tem_pagamento();
// 1 when the open document is a non-fiscal one of a negative type.
int motor_cnf_negativo();

// Totals and payments.
int motor_verifica_pago();
// A double-width line of a five-letter label and an amount filling half the
// usable width: the amount in 13 characters, 17 at 56 columns when longo_em_56.
void motor_imprime_valor_duplo(const char* rotulo, const unsigned char* valor, int longo_em_56);
void motor_imprime_total(int dupla);
// What 0x4F does after its total line: the state by the amount paid, the
// amount kept for authentication, a zero receipt closed; 0.
int motor_conclui_total();
void motor_imprime_troco();
void motor_registra_pagamento(int forma, const unsigned char* valor);
int motor_completa_pagamento();

// Pieces of the reading body: the movement line (after the day start), the
// non-fiscal document counters and the closing line.
void motor_imprime_movimento_leitura();
void motor_imprime_cnf_leitura();
void motor_imprime_fim_leitura();

// The gross and net sale of the day (GTF - GTI, less cancellations and discounts).
void motor_calcula_venda_liquida(unsigned char* bruto, unsigned char* liquido);

#endif
