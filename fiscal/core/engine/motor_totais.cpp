// Totals, payments, change, the closing state machine of every document, and the cancellation of the open and of the previous receipt.
#include <cstring>
#include <string>

#include "motor_documento.h"
#include "motor_impressao.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relogio.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"

namespace {

std::string brancos(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

// W - 35 blanks, the label, 10 blanks and the 17-character amount.
void imprime_linha_valor(const char* rotulo, const unsigned char* valor) {
  // At 48 columns a five-letter label gives 13 + 5 + 10 + 17 = 45 characters, so the amount ends 3
  // columns short of the edge, in line with the caller's own lines, whose last digit stands at
  // column W - 4.
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_VALOR17, valor}, {MOTOR_CAMPO_FIM, nullptr}};
  std::string modelo = brancos(motor_colunas() - 35) + rotulo + brancos(10) + "@\r";
  motor_imprime_modelo(campos, modelo.c_str());
}

// A total-type line of the caller with its label; prints nothing when it fails.
bool linha_rotulada(char* linha, int inicio, const char* rotulo) {
  // inicio is the first column of the amount, while motor_rotula_linha wants the column left of
  // it.
  return motor_rotula_linha(linha, inicio - 1, rotulo) != 0;
}

// Whether closing the open receipt keeps every day totaliser within its
// digits, with the payment that completes it and a cancelled sale's
// discount moved as the closing will: asked before the closing prints.
bool fecho_cabe() {
  // The closing is rehearsed on a copy of the partials, so a refusal leaves the receipt as it was.
  motor_valor parciais[MOTOR_TOTALIZADORES];
  std::memcpy(parciais, motor_mt.parciais, sizeof parciais);
  const bool negativo = motor_cnf_negativo() != 0;
  // A negative document's forms are taken out of the day, and beyond the
  // day's balance it is not completed at all.
  if (!negativo && motor_valor_compara(motor_mt.pago, motor_mt.total_cupom) < 0) {
    // Same order as motor_completa_pagamento, which lets the first valid form from the top take
    // the whole rest; if the two scans differed, the wrong totaliser would be tested. With forms 1
    // and 3 programmed, a total of 10,00 and 4,00 paid, index 2 is tested with 6,00.
    for (int f = 19; f >= 0; --f) {
      if (!motor_eh_nome_valido(reinterpret_cast<const char*>(motor_mt.pagamentos[f]))) continue;
      motor_valor resto;
      motor_valor_subtrai(resto, motor_mt.total_cupom, motor_mt.pago);
      if (!motor_valor_cabe_soma(parciais[MOTOR_TOT_PAGAMENTO + f], resto)) return false;
      motor_valor_acumula(parciais[MOTOR_TOT_PAGAMENTO + f], resto);
      break;
    }
  }
  // A sale with a zero total is closed as cancelled, and motor_encerra_cupom then moves its
  // discount to the cancellation partial. The same move is made here, and the two adjustment
  // partials are zeroed so that the loop below does not count them as well.
  if (motor_mt.tipo_documento == MOTOR_TIPO_VENDA && !motor_valor_nao_zero(motor_mt.total_cupom)) {
    if (!motor_valor_cabe_soma(parciais[MOTOR_TOT_CANCELAMENTO], parciais[MOTOR_TOT_DESCONTO])) return false;
    motor_valor_acumula(parciais[MOTOR_TOT_CANCELAMENTO], parciais[MOTOR_TOT_DESCONTO]);
    motor_zera(parciais[MOTOR_TOT_DESCONTO], MOTOR_TAM_VALOR);
    motor_zera(parciais[MOTOR_TOT_ACRESCIMO], MOTOR_TAM_VALOR);
  }
  for (int i = 0; i < MOTOR_TOTALIZADORES; ++i) {
    // These partials are deducted from the day, so they cannot carry a totaliser past its digits.
    if (negativo && i >= MOTOR_TOT_PAGAMENTO) continue;
    if (!motor_valor_cabe_soma(motor_mt.totalizadores[i], parciais[i])) return false;
  }
  return true;
}

}  // namespace

// Tests in two steps, as the day's amount plus the open receipt's partial must itself fit before
// it can be summed. With 100,00 in the day and 20,00 in the partial, a value of 5,00 is tested
// against 120,00. An index outside the totalisers answers 0.
int motor_cabe_no_dia(int indice, const unsigned char* valor) {
  if (indice < 0 || indice >= MOTOR_TOTALIZADORES) return 0;
  motor_valor soma;
  if (!motor_valor_cabe_soma(motor_mt.totalizadores[indice], motor_mt.parciais[indice])) return 0;
  motor_valor_soma(soma, motor_mt.totalizadores[indice], motor_mt.parciais[indice]);
  return motor_valor_cabe_soma(soma, valor);
}

namespace {

// Keeps the form's partial and the amount paid in step. It tests no limit: the payment command
// does that beforehand, and the automatic completion pays no more than the rest of the total.
void paga(int forma, const unsigned char* valor) {
  motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_PAGAMENTO + forma], valor);
  motor_valor_acumula(motor_mt.pago, valor);
}

}  // namespace

// This is more than a question: once the total is covered it also moves the state to paid and
// works out the change. A total of 10,00 with 12,00 paid gives 2,00, and an exact payment or a
// zero total counts as paid with no change. When the amount falls short nothing is altered, and
// repeating the call gives the same result.
int motor_verifica_pago() {
  if (motor_valor_compara(motor_mt.pago, motor_mt.total_cupom) < 0) return 0;
  motor_mt.estado = MOTOR_EST_PAGO;
  motor_valor_subtrai(motor_mt.troco, motor_mt.pago, motor_mt.total_cupom);
  return 1;
}

void motor_imprime_valor_duplo(const char* rotulo, const unsigned char* valor, int longo_em_56) {
  const int w = motor_colunas();
  const bool longo = longo_em_56 && w == 56;
  // The blanks are chosen so that a five-letter label, the gap and the amount take half the line:
  // 5 + 3 + 13 = 21 at 42 columns, 5 + 10 + 13 = 28 at 56. The 17-character field is 4 wider, so
  // its gap shrinks from 10 to 6.
  const int n = w == 42 ? 3 : w == 45 ? 4 : w == 48 ? 5 : w == 50 ? 7 : w == 56 ? (longo ? 6 : 10) : 2;
  const std::string modelo = "!" + std::string(rotulo) + brancos(n) + "@\r";
  const motor_campo_modelo campos[] = {{longo ? MOTOR_CAMPO_VALOR17 : MOTOR_CAMPO_VALOR13, valor},
                                       {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, modelo.c_str());
}

void motor_imprime_total(int dupla) {
  // The double form is taken only while the first two bytes of the total are zero; a total that
  // uses them goes to the ordinary line below, whatever the caller asked for.
  if (dupla && motor_mt.total_cupom[0] == 0 && motor_mt.total_cupom[1] == 0) {
    motor_imprime_valor_duplo("TOTAL", motor_mt.total_cupom, 1);
    return;
  }
  motor_imprime_traco_total();
  imprime_linha_valor("TOTAL", motor_mt.total_cupom);
}

// Goes through the motor_papel table, so the routine installed there decides what is printed.
void motor_imprime_troco() { motor_papel.imprime_troco(0); }

void motor_imprime_troco_base(int) {
  if (motor_valor_nao_zero(motor_mt.troco)) imprime_linha_valor("TROCO", motor_mt.troco);
}

// Prints the line of a form the engine chose itself, then accounts for it. forma counts from 0 and
// is printed from 1, so index 11 appears as 12. The gap grows with the paper to keep the amount 3
// columns from the edge: at 48 columns, 2 + 1 + 16 + 9 + 17 = 45.
void motor_registra_pagamento(int forma, const unsigned char* valor) {
  const int w = motor_colunas();
  const char* modelo = w <= 41   ? "@:@ @\r"
                       : w <= 44 ? "@:@   @\r"
                       : w <= 47 ? "@:@      @\r"
                       : w <= 49 ? "@:@         @\r"
                       : w <= 55 ? "@:@           @\r"
                                 : "@:@                 @\r";
  unsigned char numero = motor_int_para_bcd(forma + 1);
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD1, &numero},
                                       {MOTOR_CAMPO_TEXTO16, motor_mt.pagamentos[forma]},
                                       {MOTOR_CAMPO_VALOR17, valor},
                                       {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, modelo);
  paga(forma, valor);
}

// Pays what is missing with the programmed forms, the highest first. On an ordinary document the
// first valid form takes the whole rest. On a negative one each form gives at most what the day
// still holds for it: a rest of 50,00 with 30,00 in form 3 takes 30,00 there and looks for 20,00
// in the lower forms. It answers 0 when the forms run out, and the lines already printed and
// accounted stay.
int motor_completa_pagamento() {
  if (motor_verifica_pago() || !motor_valor_nao_zero(motor_mt.total_cupom)) return motor_verifica_pago();
  const bool negativo = motor_cnf_negativo() != 0;
  for (int f = 19; f >= 0 && !motor_verifica_pago(); --f) {
    if (!motor_eh_nome_valido(reinterpret_cast<const char*>(motor_mt.pagamentos[f]))) continue;
    motor_valor resto;
    motor_valor_subtrai(resto, motor_mt.total_cupom, motor_mt.pago);
    if (negativo) {
      const unsigned char* dia = motor_mt.totalizadores[MOTOR_TOT_PAGAMENTO + f];
      const unsigned char* parcial = motor_mt.parciais[MOTOR_TOT_PAGAMENTO + f];
      // Nothing is left in this form once the receipt's partial has reached the day's balance; the
      // subtraction below relies on the day being the larger.
      if (motor_valor_compara(dia, parcial) <= 0) continue;
      motor_valor disponivel;
      motor_valor_subtrai(disponivel, dia, parcial);
      if (motor_valor_compara(disponivel, resto) < 0) {
        motor_registra_pagamento(f, disponivel);
        continue;
      }
    }
    motor_registra_pagamento(f, resto);
  }
  return motor_verifica_pago();
}

// Ends a cancellation document, either straight from motor_cmd_cancela_anterior or later, when
// motor_fecha_documento finds that state still open. Both callers renew the checksum afterwards.
void motor_fecha_cancelamento() {
  motor_porta_atual().avanca_papel(0);
  motor_imprime_rodape();
  motor_verifica_reinicio();
  motor_mt.estado = MOTOR_EST_DIA_ABERTO;
  motor_limpa_valor_autenticacao();
}

// Books the finished receipt into the day. The order matters: the data of the last receipt is
// saved first, the cancelled branch then corrects it, and the partials are added to the day only
// after that branch has moved the discount. The partials are left in place for
// motor_cmd_cancela_anterior.
int motor_encerra_cupom() {
  const bool venda = motor_mt.tipo_documento == MOTOR_TIPO_VENDA;
  const bool negativo = motor_cnf_negativo() != 0;
  if (venda && motor_valor_nao_zero(motor_mt.total_cupom) && !motor_mt.publicidade_impressa) {
    for (const auto& p : motor_mt.publicidade) {
      // The first blank entry ends the block, so a line stored after a gap is not printed.
      if (p[0] == '\0') break;
      char texto[MOTOR_TAM_LINHA];
      std::memcpy(texto, p, sizeof p);
      texto[sizeof p] = '\0';
      motor_imprime_linha_contada(texto, 1);
    }
    motor_mt.publicidade_impressa = 1;
  }
  std::memcpy(motor_mt.coo_ultimo, motor_mt.coo, 3);
  motor_mt.tipo_ultimo = motor_mt.tipo_documento;
  motor_valor_copia(motor_mt.valor_ultimo, motor_mt.total_cupom);
  motor_le_relogio(&motor_mt.relogio);
  // A zero total marks a cancelled sale. An item of 10,00 with 1,00 off left 9,00 in its partial,
  // which motor_cmd_cancela_cupom has already moved to the cancellation; the discount added here
  // brings it to the full 10,00. The surcharge is simply dropped, being part of the item's partial
  // already.
  if (venda && !motor_valor_nao_zero(motor_mt.total_cupom)) {
    motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO], motor_mt.parciais[MOTOR_TOT_DESCONTO]);
    motor_zera(motor_mt.parciais[MOTOR_TOT_DESCONTO], MOTOR_TAM_VALOR);
    motor_zera(motor_mt.parciais[MOTOR_TOT_ACRESCIMO], MOTOR_TAM_VALOR);
    // With the number zeroed, motor_pode_cancelar_anterior refuses, so a cancelled sale cannot be
    // cancelled a second time.
    motor_zera(motor_mt.coo_ultimo, 3);
    motor_bcd_incrementa_contador(motor_mt.cfc, 2);
    motor_porta_atual().avanca_papel(0);
    motor_imprime_titulo("CUPOM  CANCELADO");
    const motor_campo_modelo campos[] = {{MOTOR_CAMPO_VALOR17, motor_mt.parciais[MOTOR_TOT_CANCELAMENTO]},
                                         {MOTOR_CAMPO_FIM, nullptr}};
    motor_imprime_modelo(campos, "VALOR DO CANCELAMENTO: @\r");
    motor_porta_atual().avanca_papel(0);
  }
  if (venda) {
    motor_mt.duracao_venda = motor_ticks() - motor_mt.inicio_venda;
  } else {
    motor_mt.contador_linhas = 0;
  }
  motor_imprime_rodape();
  for (int i = 0; i < MOTOR_TOTALIZADORES; ++i) {
    if (negativo && i >= MOTOR_TOT_PAGAMENTO)
      motor_valor_deduz(motor_mt.totalizadores[i], motor_mt.parciais[i]);
    else
      motor_valor_acumula(motor_mt.totalizadores[i], motor_mt.parciais[i]);
  }
  motor_limpa_ultimo_item();
  motor_mt.estado = MOTOR_EST_DIA_ABERTO;
  if (venda) motor_mt.soma_vendas += motor_mt.duracao_venda;
  motor_mt.cabecalho_impresso = 0;
  motor_limpa_valor_autenticacao();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_fecha_documento() {
  const int e = motor_mt.estado;
  const bool cupom = e == MOTOR_EST_VENDA || e == MOTOR_EST_CNF || (e >= MOTOR_EST_TOTALIZADO && e <= MOTOR_EST_TROCO);
  // Refused before anything prints: a receipt whose closing would carry a
  // day totaliser past its digits, or whose command (a cancellation) has
  // already carried one. Noted, so that the command's own changes go too.
  if (cupom && (motor_bcd_transbordou() || !fecho_cabe())) {
    motor_bcd_nota_transbordo();
    return MOTOR_FORA_DOS_LIMITES;
  }
  // Each pass does one step and leaves the next state. An unpaid sale of 10,00 prints its total,
  // is paid by the completion, prints its change and is then closed by motor_encerra_cupom; a
  // receipt already totalled or paid joins at its own step.
  for (;;) {
    switch (motor_mt.estado) {
      case MOTOR_EST_REPOUSO:
      case MOTOR_EST_DIA_ABERTO:
        return MOTOR_OK;
      case MOTOR_EST_VENDA:
      case MOTOR_EST_CNF:
        motor_imprime_total(0);
        // motor_verifica_pago sets the paid state itself, so the totalled state is written only
        // when something is still owed.
        if (!motor_verifica_pago()) motor_mt.estado = MOTOR_EST_TOTALIZADO;
        break;
      case MOTOR_EST_VINCULADO:
        motor_mt.contador_linhas = 0;
        motor_imprime_rodape();
        motor_mt.estado = MOTOR_EST_DIA_ABERTO;
        motor_limpa_valor_autenticacao();
        motor_atualiza_checksum();
        return MOTOR_OK;
      case MOTOR_EST_TOTALIZADO:
        // No form can pay the rest (none programmed, or a negative document
        // beyond the day's balance): refused rather than looping.
        if (!motor_completa_pagamento()) return MOTOR_NAO_PERMITIDO;
        break;
      case MOTOR_EST_PAGO:
        motor_imprime_troco();
        motor_mt.estado = MOTOR_EST_TROCO;
        break;
      case MOTOR_EST_TROCO:
        return motor_encerra_cupom();
      case MOTOR_EST_RELATORIO:
      case MOTOR_EST_RELATORIO_ANTES:
      case MOTOR_EST_X_INICIO:
        motor_fecha_leitura_x();
        motor_atualiza_checksum();
        return MOTOR_OK;
      case MOTOR_EST_REDUCAO_Z:
        motor_fecha_reducao_z();
        motor_atualiza_checksum();
        return MOTOR_OK;
      case MOTOR_EST_CANCELAMENTO:
        motor_fecha_cancelamento();
        motor_atualiza_checksum();
        return MOTOR_OK;
      default:
        return MOTOR_NAO_PERMITIDO;
    }
  }
}

int motor_cmd_fecha_documento() { return motor_fecha_documento(); }

int motor_cmd_imprime_total() {
  const int e = motor_mt.estado;
  if (e != MOTOR_EST_VENDA && e != MOTOR_EST_CNF) return MOTOR_NAO_PERMITIDO;
  const char* a = motor_ctx.cursor;
  // An empty argument prints the engine's own total line and a lone "!" asks for the double form.
  // Anything else is the caller's line: its amount must equal the receipt's total, and its text is
  // replaced by the label.
  if (a[0] == '\0' || (a[0] == '!' && a[1] == '\0')) {
    motor_imprime_total(a[0] == '!');
  } else {
    char linha[MOTOR_TAM_LINHA];
    int inicio = 0;
    if (!motor_le_valor_item(linha, &inicio) || !linha_rotulada(linha, inicio, "TOTAL")) return MOTOR_ARGUMENTO_INVALIDO;
    motor_imprime_traco_valor(inicio);
    motor_imprime_linha_documento(linha);
  }
  return motor_conclui_total();
}

int motor_conclui_total() {
  // Without a last item, the commands that adjust it are refused from here on.
  motor_limpa_ultimo_item();
  if (!motor_verifica_pago()) motor_mt.estado = MOTOR_EST_TOTALIZADO;
  motor_guarda_valor_autenticacao(motor_mt.valor_trabalho);
  // A zero total has nothing to pay: the check above has already moved it to the paid state, so
  // the document is closed at once.
  if (!motor_valor_nao_zero(motor_mt.total_cupom)) (void)motor_fecha_documento();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_pagamento() {
  if (motor_mt.estado != MOTOR_EST_TOTALIZADO) return MOTOR_NAO_PERMITIDO;
  const char* inicio_arg = motor_ctx.cursor;
  int n = motor_le_arg_2();
  if (n <= 0 || n > 20 || !motor_eh_nome_valido(reinterpret_cast<const char*>(motor_mt.pagamentos[n - 1])))
    return MOTOR_ARGUMENTO_INVALIDO;
  const int f = n - 1;
  motor_ctx.cursor = inicio_arg;  // the two digits stay part of the line
  char linha[MOTOR_TAM_LINHA];
  int inicio = 0;
  // The number, the colon and the 16 characters of the name fill columns 0 to 18, so an amount
  // from column 20 on leaves at least one blank between them.
  if (!motor_le_valor_pagamento(linha, &inicio) || inicio < 20) return MOTOR_ARGUMENTO_INVALIDO;
  motor_valor valor;
  motor_valor_copia(valor, motor_mt.valor_trabalho);
  // No form's partial is above the amount paid.
  if (!motor_valor_cabe_soma(motor_mt.pago, valor)) return MOTOR_FORA_DOS_LIMITES;
  // A negative document's forms are taken out of the day, not added.
  const bool negativo = motor_cnf_negativo() != 0;
  if (!negativo && !motor_cabe_no_dia(MOTOR_TOT_PAGAMENTO + f, valor)) return MOTOR_FORA_DOS_LIMITES;
  // The form may give no more than the day holds for it, counted after the change returns to it.
  // With 50,00 in the day, a total of 50,00 and 60,00 tendered, t is 60,00, the excess of 10,00
  // comes off and the remaining 50,00 is accepted.
  if (negativo) {
    motor_valor t, pago;
    motor_valor_soma(t, motor_mt.parciais[MOTOR_TOT_PAGAMENTO + f], valor);
    motor_valor_soma(pago, motor_mt.pago, valor);
    if (motor_valor_compara(pago, motor_mt.total_cupom) >= 0) {
      motor_valor excesso;
      motor_valor_subtrai(excesso, pago, motor_mt.total_cupom);
      motor_valor_deduz(t, excesso);
    }
    if (motor_valor_compara(t, motor_mt.totalizadores[MOTOR_TOT_PAGAMENTO + f]) > 0) return MOTOR_FORA_DOS_LIMITES;
  }
  motor_papel.linha_pagamento(linha, inicio, f);
  motor_imprime_linha_contada(linha, 0);
  // Only the first two descriptive lines go with a payment. The copy adds the terminator that a
  // completely filled entry would lack.
  for (int k = 0; k < 2; ++k) {
    if (motor_mt.descritivas[k][0] == '\0') continue;
    char texto[MOTOR_TAM_LINHA];
    std::memcpy(texto, motor_mt.descritivas[k], sizeof motor_mt.descritivas[k]);
    texto[sizeof motor_mt.descritivas[k]] = '\0';
    motor_imprime_linha_contada(texto, 0);
  }
  // The amount paid keeps the full tender, while the change is later taken from the form's partial
  // alone: 20,00 for a total of 10,00 leaves 20,00 paid and 10,00 in the form. The day therefore
  // receives only what was kept.
  paga(f, valor);
  motor_limpa_descritivas();
  motor_limpa_subtotal();
  // The change leaves from the form that was paid last.
  if (motor_verifica_pago()) motor_valor_deduz(motor_mt.parciais[MOTOR_TOT_PAGAMENTO + f], motor_mt.troco);
  motor_guarda_valor_autenticacao(valor);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

// Columns 0 and 1 keep the caller's two digits, column 2 gets the colon and the programmed name
// starts at column 3; the caller's text from column 19 up to the amount is blanked.
void motor_linha_pagamento_base(char* linha, int inicio, int forma) {
  for (int i = 19; i < inicio; ++i) linha[i] = ' ';
  linha[2] = ':';
  motor_copia_imprimivel(linha + 3, reinterpret_cast<const char*>(motor_mt.pagamentos[forma]), 16);
}

int motor_cmd_troco() {
  if (motor_mt.estado != MOTOR_EST_PAGO) return MOTOR_NAO_PERMITIDO;
  if (motor_ctx.cursor[0] == '\0') {
    motor_imprime_troco();
  } else {
    char linha[MOTOR_TAM_LINHA];
    int inicio = 0;
    // The caller's amount is only accepted when it equals the change already worked out.
    if (!motor_le_valor_pagamento(linha, &inicio) || motor_valor_compara(motor_mt.valor_trabalho, motor_mt.troco) != 0 ||
        !linha_rotulada(linha, inicio, "TROCO"))
      return MOTOR_ARGUMENTO_INVALIDO;
    motor_imprime_linha_contada(linha, 0);
    motor_guarda_valor_autenticacao(motor_mt.valor_trabalho);
  }
  motor_mt.estado = MOTOR_EST_TROCO;
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_cancela_cupom() {
  const int e = motor_mt.estado;
  // With no receipt open there is nothing to undo, and the command answers as done.
  if (e == MOTOR_EST_DIA_ABERTO) return MOTOR_OK;
  const bool aberta = e == MOTOR_EST_VENDA || (e >= MOTOR_EST_TOTALIZADO && e <= MOTOR_EST_TROCO);
  if (!aberta || motor_mt.tipo_documento != MOTOR_TIPO_VENDA) return MOTOR_NAO_PERMITIDO;
  // Empties the receipt by taking each partial out of the total, which then reaches zero and makes
  // motor_encerra_cupom close it as cancelled. The discount and surcharge stay for that routine to
  // settle. Fiscal partials move to the cancellation, and payments come off the amount paid.
  for (int i = 0; i < MOTOR_TOTALIZADORES; ++i) {
    if (i >= MOTOR_TOT_DESCONTO && i <= MOTOR_TOT_ACRESCIMO) continue;
    unsigned char* p = motor_mt.parciais[i];
    if (i >= MOTOR_TOT_PAGAMENTO) {
      motor_valor_deduz(motor_mt.pago, p);
    } else if (motor_valor_nao_zero(p)) {
      motor_valor_deduz(motor_mt.total_cupom, p);
      if (i <= MOTOR_TOT_N) motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO], p);
    }
    motor_zera(p, MOTOR_TAM_VALOR);
  }
  // No change is given for a cancelled sale.
  motor_zera(motor_mt.troco, MOTOR_TAM_VALOR);
  motor_limpa_subtotal();
  return motor_fecha_documento();
}

int motor_pode_cancelar_anterior() {
  return motor_mt.estado == MOTOR_EST_DIA_ABERTO && motor_bcd_nao_zero(motor_mt.coo_ultimo, 3) &&
                 (motor_mt.tipo_ultimo == MOTOR_TIPO_VENDA || motor_mt.tipo_ultimo == 98)
             ? MOTOR_OK
             : MOTOR_NAO_PERMITIDO;
}

int motor_cmd_pode_cancelar_anterior() { return motor_pode_cancelar_anterior(); }

int motor_cmd_cancela_anterior() {
  if (motor_pode_cancelar_anterior() != MOTOR_OK) return MOTOR_NAO_PERMITIDO;
  // The day's cancellation totaliser takes the receipt's fiscal partials and
  // its discount; the value shown, the receipt's value before the discount.
  motor_valor cancelado;
  // The whole move is first added up on a copy, so the refusal comes before the day or the state
  // changes.
  motor_valor_copia(cancelado, motor_mt.totalizadores[MOTOR_TOT_CANCELAMENTO]);
  for (int i = 0; i <= MOTOR_TOT_DESCONTO; ++i) {
    if (!motor_valor_cabe_soma(cancelado, motor_mt.parciais[i])) return MOTOR_FORA_DOS_LIMITES;
    motor_valor_acumula(cancelado, motor_mt.parciais[i]);
  }
  if (!motor_valor_cabe_soma(motor_mt.valor_ultimo, motor_mt.parciais[MOTOR_TOT_DESCONTO])) return MOTOR_FORA_DOS_LIMITES;
  motor_mt.estado = MOTOR_EST_CANCELAMENTO;
  motor_valor desconto;
  motor_valor_copia(desconto, motor_mt.parciais[MOTOR_TOT_DESCONTO]);
  motor_valor_acumula(motor_mt.valor_ultimo, desconto);
  // Reverses the additions made when the receipt closed, using the partials it left behind. GT is
  // not reduced here.
  for (int i = 0; i < MOTOR_TOTALIZADORES; ++i) {
    if (i == MOTOR_TOT_CANCELAMENTO) continue;
    motor_valor_deduz(motor_mt.totalizadores[i], motor_mt.parciais[i]);
    if (i <= MOTOR_TOT_DESCONTO)
      motor_valor_acumula(motor_mt.totalizadores[MOTOR_TOT_CANCELAMENTO], motor_mt.parciais[i]);
  }
  // The cancellation is a document of its own and takes new numbers; coo_ultimo still holds the
  // number of the receipt being cancelled.
  motor_bcd_incrementa_contador(motor_mt.cfc, 2);
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_bcd_incrementa_contador(motor_mt.ccf, 3);
  motor_porta_atual().inicio_documento(0);
  motor_pede_cabecalho();
  motor_imprime_cabecalho_titulo("CANCELAMENTO");
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD3, motor_mt.coo_ultimo},
                                       {MOTOR_CAMPO_VALOR17, motor_mt.valor_ultimo},
                                       {MOTOR_CAMPO_VALOR17, desconto},
                                       {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, motor_valor_nao_zero(desconto)
                                   ? "\r     COO DO CUPOM CANCELADO:     @\r     VALOR CANCELADO: @\r     DESCONTO       : @\r"
                                   : "\r     COO DO CUPOM CANCELADO:     @\r     VALOR CANCELADO: @\r");
  // Cleared only after printing, since the template's field points at it; from here the same
  // receipt cannot be cancelled again.
  motor_zera(motor_mt.coo_ultimo, 3);
  motor_fecha_cancelamento();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_publicidade() {
  int k = motor_le_arg_2();
  if (k < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (k >= 8) return MOTOR_INDICE_INVALIDO;
  // Index 0 with no text clears the whole block; with text it replaces just the first entry.
  if (k == 0 && motor_ctx.cursor[0] == '\0') {
    std::memset(motor_mt.publicidade, 0, sizeof motor_mt.publicidade);
  } else {
    std::memset(motor_mt.publicidade[k], 0, sizeof motor_mt.publicidade[k]);
    int w = motor_colunas();
    motor_copia_argumento(motor_mt.publicidade[k], w < MOTOR_TAM_LINHA - 1 ? w : MOTOR_TAM_LINHA - 1);
  }
  motor_atualiza_checksum();
  return MOTOR_OK;
}
