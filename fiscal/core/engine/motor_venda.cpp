// The sale: its opening, the right-aligned argument lines, items, item and subtotal adjustments, item cancellation and descriptive lines.
#include <cctype>
#include <cstring>

#include "motor_documento.h"
#include "motor_impressao.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relogio.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"
#include "yv_text.hpp"

namespace {

// Runs the part of a sale in which items are entered and adjusted, and holds the line parsing that
// totals and payments use too. A command copies the caller's line, reads amount and tax code from
// its right-hand columns into motor_mt.valor_trabalho and numero_trabalho, tests limits, then
// prints and accounts. Each amount is kept in several places that must move together: the receipt
// total, the partial of its tax index, GT for fiscal surcharges and items, and the item's own
// record, from which later discounts and cancellations work.
constexpr unsigned char kCancelado = 0x01;

// One byte of the line buffer is kept for the terminator, however wide the paper is.
int largura_linha() {
  int w = motor_colunas();
  return w < MOTOR_TAM_LINHA - 1 ? w : MOTOR_TAM_LINHA - 1;
}

// W characters of the argument, never the caller's text itself.
int copia_linha(char* linha) {
  int w = largura_linha();
  motor_copia_argumento(linha, w);
  linha[w] = '\0';
  return w;
}

// The amount ending at column W - 4 into the work amount; *pos ends before it.
// A letter or a sign against the amount is part of it: "2A,00" is no 0,00
// and "-1,00" no 1,00, so neither reads as an amount.
bool le_valor(const char* linha, int w, int* pos, int tipo) {
  // The last digit is expected at column W - 4, which is 52 on a 56-column line. motor_le_numero
  // moves *pos leftwards as it reads.
  if (w < 5) return false;
  *pos = w - 4;
  if (motor_le_numero(linha, pos, motor_mt.valor_trabalho, MOTOR_TAM_VALOR, tipo) != 1) return false;
  // The number reaches the left edge, so there is no character before it to examine.
  if (*pos < 0) return true;
  const auto antes = static_cast<unsigned char>(linha[*pos]);
  return std::isalpha(antes) == 0 && antes != '-' && antes != '+';
}

// The flag is set once a stored subtotal has been printed with an adjustment. From then on
// discounts and item cancellations are refused, while surcharges look at the state alone.
bool eh_estado_venda_livre() { return motor_mt.estado == MOTOR_EST_VENDA && !motor_mt.ajuste_subtotal_feito; }

bool tem_descritiva() {
  for (const auto& d : motor_mt.descritivas)
    if (d[0] != '\0') return true;
  return false;
}

void imprime_guardada(const char* origem, int n) {
  char linha[MOTOR_TAM_LINHA];
  // A stored line may fill its array without a terminator, so the length is bounded by the array
  // as well as by the buffer.
  int k = static_cast<int>(yv::bounded_len(origem, static_cast<size_t>(n < MOTOR_TAM_LINHA - 1 ? n : MOTOR_TAM_LINHA - 1)));
  std::memcpy(linha, origem, static_cast<size_t>(k));
  linha[k] = '\0';
  motor_imprime_linha_documento(linha);
}

// The item record of a 0-based position read from the argument, or the answer.
int item_da_posicao(motor_item** item) {
  int n = motor_le_arg_4();
  if (n < 0) return MOTOR_ARGUMENTO_INVALIDO;
  // The item count goes on past the table, so being below the count does not prove that a record
  // exists; both limits are needed.
  if (n >= MOTOR_MAX_ITENS || n >= motor_mt.itens) return MOTOR_INDICE_INVALIDO;
  *item = &motor_mt.itens_tabela[n];
  if ((*item)->flags & kCancelado) return MOTOR_ITEM_JA_CANCELADO;
  return MOTOR_OK;
}

// Gives null when there is no item yet, and also when the last one came after the table was full;
// callers then account on a temporary record.
motor_item* ultimo_item_guardado() {
  int n = motor_mt.itens;
  return n >= 1 && n <= MOTOR_MAX_ITENS ? &motor_mt.itens_tabela[n - 1] : nullptr;
}

// Common end of the item adjustments. The checksum comes last because the calls before it change
// the working memory.
void apos_ajuste(const unsigned char* valor) {
  motor_guarda_valor_autenticacao(valor);
  motor_limpa_descritivas();
  motor_limpa_subtotal();
  motor_atualiza_checksum();
}

// Applies a discount to one item of the receipt.
void aplica_desconto(motor_item& item, const unsigned char* valor, unsigned char* resta) {
  // A discount of 1,00 on an item of 10,00 takes 1,00 off the receipt total and off the item's
  // partial, and adds it to the discount partial and the record. Partials are therefore net of
  // discounts, which is why cancellations add the discount back. resta, when given, is what is
  // still to be spread.
  int i = item.totalizador;
  if (i <= MOTOR_TOT_N) motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_DESCONTO], valor);
  motor_valor_deduz(motor_mt.total_cupom, valor);
  motor_valor_deduz(motor_mt.parciais[i], valor);
  if (resta != nullptr) motor_valor_deduz(resta, valor);
  motor_valor_acumula(item.desconto, valor);
}

void aplica_acrescimo(motor_item& item, const unsigned char* valor, unsigned char* resta) {
  // The surcharge partial is not touched here: the callers add to it once for the whole
  // adjustment, so adding it per share would count it twice.
  int i = item.totalizador;
  if (i <= MOTOR_TOT_N) motor_valor_acumula(motor_mt.gtf, valor);
  motor_valor_acumula(motor_mt.total_cupom, valor);
  motor_valor_acumula(motor_mt.parciais[i], valor);
  if (resta != nullptr) motor_valor_deduz(resta, valor);
  motor_valor_acumula(item.acrescimo, valor);
}

// Leaves the item's net in liquido for the caller, and rejects an item whose net is already zero.
bool elegivel(const motor_item& item, unsigned char* liquido) {
  if (item.flags & kCancelado) return false;
  if (item.totalizador >= MOTOR_TOT_DESCONTO && item.totalizador <= MOTOR_TOT_ACRESCIMO) return false;
  return motor_valor_liquido_item(&item, liquido) != 0;
}

// Whether adding v to the receipt total, to partial i (and with it to the
// day, see motor_cabe_no_dia) and, for a fiscal index, to GT keeps each
// within its digits: what a value past them would store is another amount.
bool cabe_no_cupom(int i, const unsigned char* v) {
  return motor_valor_cabe_soma(motor_mt.total_cupom, v) && motor_cabe_no_dia(i, v) &&
         (i > MOTOR_TOT_N || motor_valor_cabe_soma(motor_mt.gtf, v));
}

// Whether a discount of v keeps the day's discount totaliser within its
// digits (only fiscal items carry one).
bool desconto_cabe(int i, const unsigned char* v) { return i > MOTOR_TOT_N || motor_cabe_no_dia(MOTOR_TOT_DESCONTO, v); }

// Returns one of the two pointers, not a copy, so the result changes with the amount it points at.
const unsigned char* menor(const unsigned char* a, const unsigned char* b) {
  return motor_valor_compara(a, b) > 0 ? b : a;
}

// Spreads a subtotal adjustment over the items: shares by the ratio rounded
// half to even, then the remainder to the items of the largest partial and,
// failing those, to any item. false when something could not be placed.
bool espalha_ajuste(const unsigned char* valor, bool desconto) {
  motor_valor resta;
  motor_valor_copia(resta, valor);
  // Computed once, before the loop, because the total moves with each share applied. A discount of
  // 3,00 on 30,00 gives one tenth, so items of 10,00 and 20,00 take 1,00 and 2,00. The caller has
  // already refused a zero total, which could not divide.
  motor_bcd_divide(motor_mt.razao_ajuste, valor, motor_mt.total_cupom);
  const int n = motor_mt.itens < MOTOR_MAX_ITENS ? motor_mt.itens : MOTOR_MAX_ITENS;
  for (int k = 0; k < n && motor_valor_nao_zero(resta); ++k) {
    motor_item& item = motor_mt.itens_tabela[k];
    if (!elegivel(item, motor_mt.liquido_item)) continue;
    motor_bcd_multiplica(motor_mt.parcela_ajuste, motor_mt.liquido_item, motor_mt.razao_ajuste, 1);
    // Shares rounded up could add up to more than the adjustment, so each is cut to what is left.
    // A discount is cut further to the partial and the total, which it must not take below zero.
    const unsigned char* s = menor(motor_mt.parcela_ajuste, resta);
    if (desconto) {
      s = menor(s, motor_mt.parciais[item.totalizador]);
      s = menor(s, motor_mt.total_cupom);
    }
    // s may point at resta, at the partial or at the total, which are all reduced while the share
    // is applied; without the copy the later steps would use a changed amount.
    motor_valor parcela;
    motor_valor_copia(parcela, s);
    if (!motor_valor_nao_zero(parcela)) continue;
    if (desconto)
      aplica_desconto(item, parcela, resta);
    else
      aplica_acrescimo(item, parcela, resta);
  }
  const int escolhido = motor_escolhe_totalizador();
  // Places what rounding left over. A discount of 1,00 over three items of 10,00 gives 0,33 each,
  // and the last 0,01 goes in the first round to an item of the largest partial. The second round
  // accepts any eligible item.
  for (int volta = 0; volta < 2 && motor_valor_nao_zero(resta); ++volta) {
    for (int k = 0; k < n && motor_valor_nao_zero(resta); ++k) {
      motor_item& item = motor_mt.itens_tabela[k];
      if (volta == 0 && item.totalizador != escolhido) continue;
      if (!elegivel(item, motor_mt.liquido_item)) continue;
      motor_valor parcela;
      // A discount can take no more than the item's net, so it may need several items; a surcharge
      // has no such bound and goes whole to the first one.
      motor_valor_copia(parcela, desconto ? menor(motor_mt.liquido_item, resta) : resta);
      if (desconto)
        aplica_desconto(item, parcela, resta);
      else
        aplica_acrescimo(item, parcela, resta);
    }
  }
  return !motor_valor_nao_zero(resta);
}

void imprime_subtotal_guardado() {
  // The line is printed just before the adjustment that follows it, and only once per receipt.
  // Setting the flag also ends the period in which discounts are accepted.
  if (motor_mt.ajuste_subtotal_feito || motor_mt.linha_subtotal[0] == '\0') return;
  motor_imprime_traco_valor(motor_mt.tam_subtotal);
  imprime_guardada(motor_mt.linha_subtotal, sizeof motor_mt.linha_subtotal);
  motor_mt.ajuste_subtotal_feito = 1;
}

// Whether every fiscal partial a subtotal surcharge is spread over can take
// the whole of it into the day: no share is larger.
bool partes_cabem_no_dia(const unsigned char* valor) {
  for (int i = 0; i <= MOTOR_TOT_N; ++i)
    if (motor_valor_nao_zero(motor_mt.parciais[i]) && !motor_cabe_no_dia(i, valor)) return false;
  return true;
}

int ajuste_subtotal(bool desconto) {
  char linha[MOTOR_TAM_LINHA];
  if (desconto ? !eh_estado_venda_livre() : motor_mt.estado != MOTOR_EST_VENDA) return MOTOR_NAO_PERMITIDO;
  // A discount keeps the caller's text, while a surcharge line is relabelled by the parser.
  // Neither carries a tax code, since the amount is shared among items of different ones.
  int flags = desconto ? MOTOR_AJUSTE_SEM_TRIBUTO | MOTOR_AJUSTE_MANTEM_TEXTO : MOTOR_AJUSTE_SEM_TRIBUTO;
  if (!motor_le_argumento_ajuste(linha, desconto ? '-' : '+', flags)) return MOTOR_ARGUMENTO_INVALIDO;
  motor_valor valor;
  motor_valor_copia(valor, motor_mt.valor_trabalho);
  // The discount must stay below the total. This also refuses any discount on a zero total, before
  // the ratio is divided by it.
  if (desconto && motor_valor_compara(valor, motor_mt.total_cupom) >= 0) return MOTOR_FORA_DOS_LIMITES;
  // Items beyond the table have no record to take a share, so a receipt that long accepts no
  // subtotal adjustment.
  if (motor_mt.itens > MOTOR_MAX_ITENS || (desconto && motor_tem_iss())) return MOTOR_NAO_PERMITIDO;
  // A surcharge over a zero total has no item to be spread over.
  if (!desconto && !motor_valor_nao_zero(motor_mt.total_cupom)) return MOTOR_NAO_PERMITIDO;
  // The shares go to fiscal items, so GT takes the whole surcharge; no
  // partial of an item is above the total.
  if (!desconto && (!motor_valor_cabe_soma(motor_mt.total_cupom, valor) || !motor_valor_cabe_soma(motor_mt.gtf, valor) ||
                    !motor_cabe_no_dia(MOTOR_TOT_ACRESCIMO, valor) || !partes_cabem_no_dia(valor)))
    return MOTOR_FORA_DOS_LIMITES;
  if (desconto && !motor_cabe_no_dia(MOTOR_TOT_DESCONTO, valor)) return MOTOR_FORA_DOS_LIMITES;
  motor_guarda_valor_autenticacao(valor);
  // Booked here in one piece, because the shares only raise the items' partials, the total and GT.
  if (!desconto) motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_ACRESCIMO], valor);
  if (!espalha_ajuste(valor, desconto)) {
    // Partials and items have moved already: a spoiled checksum stops every
    // later command until the working memory is reset.
    motor_mt.checksum ^= 1;
    motor_limpa_valor_autenticacao();
    return MOTOR_CHECKSUM;
  }
  // Printing waits until the whole amount has been placed, so a failed spread leaves no adjustment
  // line on the paper. The stored subtotal has to come before the adjustment that changes it.
  imprime_subtotal_guardado();
  motor_imprime_linha_documento(linha);
  motor_limpa_ultimo_item();
  motor_limpa_descritivas();
  motor_limpa_subtotal();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

}  // namespace

void motor_guarda_valor_autenticacao(const unsigned char* valor) {
  motor_valor_copia(motor_mt.valor_autenticacao, valor);
  motor_mt.autenticacoes = 0;
}

void motor_limpa_valor_autenticacao() {
  motor_zera(motor_mt.valor_autenticacao, MOTOR_TAM_VALOR);
  motor_mt.autenticacoes = 6;
}

// After this a discount on the last item fails, as no amount is below zero, and a surcharge fails
// because its tax index no longer matches. Such an adjustment is therefore accepted only while the
// item is still the last thing registered.
void motor_limpa_ultimo_item() {
  motor_zera(motor_mt.valor_ultimo_item, MOTOR_TAM_VALOR);
  motor_mt.indice_ultimo_item = MOTOR_TOT_NENHUM;
}

void motor_limpa_descritivas() { std::memset(motor_mt.descritivas, 0, sizeof motor_mt.descritivas); }

// An empty first character is enough to mark the line as absent; the printing routine tests
// nothing else in the text.
void motor_limpa_subtotal() {
  motor_mt.linha_subtotal[0] = '\0';
  motor_mt.tam_subtotal = 0;
}

int motor_tem_pagamento() {
  for (const auto& p : motor_mt.pagamentos)
    if (motor_eh_nome_valido(reinterpret_cast<const char*>(p))) return 1;
  return 0;
}

int motor_cnf_negativo() { return motor_papel.cnf_negativo(); }

int motor_cnf_negativo_base() {
  int t = motor_mt.tipo_documento;
  // The bound is tested first and keeps the type a valid index into cnf; types from 20 on are not
  // negative.
  return t < 20 && (motor_mt.cnf[t][0] & 1) ? 1 : 0;
}

// Drops what the previous receipt left behind. Its partials are kept until this point so that it
// can still be cancelled, so this belongs to the opening of a new document and not to the closing
// of the old one.
void motor_limpa_recibo() {
  std::memset(motor_mt.parciais, 0, sizeof motor_mt.parciais);
  motor_zera(motor_mt.total_cupom, MOTOR_TAM_VALOR);
  motor_zera(motor_mt.pago, MOTOR_TAM_VALOR);
  motor_zera(motor_mt.troco, MOTOR_TAM_VALOR);
  motor_limpa_ultimo_item();
  motor_mt.itens = 0;
  motor_mt.ajuste_subtotal_feito = 0;
  motor_mt.publicidade_impressa = 0;
  motor_limpa_descritivas();
}

// Adds up the 20 payment totalisers of the day and tells whether there is anything in them.
int motor_soma_pagamentos_dia(unsigned char* soma) {
  motor_zera(soma, MOTOR_TAM_VALOR);
  for (int f = 0; f < 20; ++f) motor_valor_acumula(soma, motor_mt.totalizadores[MOTOR_TOT_PAGAMENTO + f]);
  return motor_valor_nao_zero(soma);
}

// Sets the receipt's data and state but does not number it; motor_cmd_inicia_venda advances the
// counters beforehand.
void motor_abre_venda() {
  motor_mt.tipo_documento = MOTOR_TIPO_VENDA;
  // The item table is not cleared: records are overwritten as items come.
  motor_limpa_recibo();
  motor_mt.inicio_venda = motor_ticks();
  motor_mt.inicio_documento = motor_agora();
  motor_mt.estado = MOTOR_EST_VENDA;
  motor_zera(motor_mt.valor_autenticacao, MOTOR_TAM_VALOR);
  motor_porta_atual().inicio_documento(0);
}

int motor_cmd_inicia_venda() {
  if (!motor_tem_pagamento()) return MOTOR_SEM_PAGAMENTO;
  // No sale, not even one already open, in a day no Z can record.
  const int mf = motor_dia_cabe_na_mf();
  if (mf != MOTOR_OK) return mf;
  const int e = motor_mt.estado;
  // A sale that is already open is accepted as it stands: no counter moves and nothing is printed,
  // so the command can be repeated.
  if (e == MOTOR_EST_VENDA || (e >= MOTOR_EST_TOTALIZADO && e <= MOTOR_EST_TROCO)) return MOTOR_OK;
  if (e != MOTOR_EST_DIA_ABERTO) return MOTOR_NAO_PERMITIDO;
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  // Once a new sale starts the previous receipt can no longer be cancelled, since its partials are
  // about to be cleared.
  motor_zera(motor_mt.coo_ultimo, 3);
  motor_bcd_incrementa_contador(motor_mt.ccf, 3);
  motor_abre_venda();
  motor_pede_cabecalho();
  motor_imprime_cabecalho_titulo("CUPOM");
  motor_mt.contador_linhas = 0;
  motor_atualiza_checksum();
  return MOTOR_OK;
}

// Reads from right to left, starting beside the amount: blanks, the percent sign, the rate, then
// the letter, which must touch the rate. The rate is then looked up among the programmed ones, "T"
// in entries 0 to 9 and "S" from MOTOR_TOT_ISS to 11, and the first match gives the index. A rate
// that is not programmed answers 0.
int motor_le_aliquota(const char* linha, int pos, char letra, int* indice) {
  if (!motor_pula_brancos_atras(linha, &pos)) return 0;
  if (linha[pos] != '%' || pos < 2) return 0;
  --pos;
  unsigned char taxa[2];
  if (!motor_le_numero(linha, &pos, taxa, 2, MOTOR_NUM_ALIQUOTA)) return 0;
  // A zero rate is refused because it would match any entry whose two bytes are zero.
  if (pos < 0 || linha[pos] != letra || !motor_bcd_nao_zero(taxa, 2)) return 0;
  const int de = letra == 'T' ? 0 : MOTOR_TOT_ISS, ate = letra == 'T' ? 9 : 11;
  for (int i = de; i <= ate; ++i) {
    if (std::memcmp(motor_mt.aliquotas[i], taxa, 2) == 0) {
      *indice = i;
      return 1;
    }
  }
  return 0;
}

int motor_le_codigo_tributo(const char* linha, int pos, char codigo, int* indice) {
  switch (codigo) {
    case 'F': *indice = MOTOR_TOT_F; return 1;
    case 'I': *indice = MOTOR_TOT_I; return 1;
    case 'N': *indice = MOTOR_TOT_N; return 1;
    case ' ':
      // A blank code stands for the non-fiscal type of the open document, type 2 giving the third
      // partial from MOTOR_TOT_CNF on. Documents of type 20 and above have no such partial.
      if (motor_mt.tipo_documento >= 20) return 0;
      *indice = MOTOR_TOT_CNF + motor_mt.tipo_documento;
      return 1;
    case 'T':
    case 'S': return motor_le_aliquota(linha, pos, codigo, indice);
    default: return 0;
  }
}

namespace {

// The parse shared by items and adjustments once the line is copied; *esquerda
// gets the column just left of the amount, or of the rate for "T" and "S".
bool le_valor_e_tributo(const char* linha, int w, bool com_tributo, int* esquerda) {
  int pos;
  // On 56 columns the amount ends at 52, column 53 must be blank and the tax code is at 54.
  if (linha[w - 3] != ' ' || !le_valor(linha, w, &pos, MOTOR_NUM_VALOR)) return false;
  *esquerda = pos;
  if (!com_tributo) {
    motor_mt.numero_trabalho = 0;
    return linha[w - 2] == ' ';
  }
  int indice = 0;
  if (!motor_le_codigo_tributo(linha, pos, linha[w - 2], &indice)) return false;
  if (linha[w - 2] == 'T' || linha[w - 2] == 'S') {
    // The rate's letter is the last thing kept: blank only what lies left of it.
    int p = pos;
    // motor_le_codigo_tributo received the position by value, so the rate is walked over a second
    // time to find the column of its letter. A label written later then ends to the left of the
    // rate and does not erase it.
    motor_pula_brancos_atras(linha, &p);
    --p;
    unsigned char taxa[2];
    motor_le_numero(linha, &p, taxa, 2, MOTOR_NUM_ALIQUOTA);
    *esquerda = p - 1;
  }
  motor_mt.numero_trabalho = static_cast<unsigned char>(indice);
  return true;
}

bool le_item(char* linha, bool venda, bool* sem_descritivo) {
  const int w = copia_linha(linha);
  if (w < 5) return false;
  // The engine numbers the items of a sale itself, so whatever the caller put in the first four
  // columns is removed.
  if (venda)
    for (int i = 0; i < 4 && i < w; ++i) linha[i] = ' ';
  char ultimo = linha[w - 1];
  if (ultimo != ' ' && ultimo != '#') return false;
  // A "#" in the last column says that no descriptive line goes with the item. It is noted and
  // then blanked, so it is not printed.
  if (sem_descritivo != nullptr) *sem_descritivo = ultimo == '#';
  linha[w - 1] = ' ';
  int esquerda;
  return le_valor_e_tributo(linha, w, true, &esquerda);
}

}  // namespace

int motor_le_argumento_item(char* linha, bool* sem_descritivo) {
  return le_item(linha, false, sem_descritivo) ? 1 : 0;
}

int motor_rotula_linha(char* linha, int inicio, const char* rotulo) {
  const int n = static_cast<int>(std::strlen(rotulo));
  // inicio is the column left of the amount: the label ends one before it.
  if (inicio + 1 < n + 1) return 0;
  for (int i = 0; i <= inicio; ++i) linha[i] = ' ';
  std::memcpy(linha + inicio - n, rotulo, static_cast<size_t>(n));
  return 1;
}

// Shared by discounts, surcharges and item cancellation. The last column must arrive blank,
// because it receives the sign that marks the line's kind on paper. The amount and tax index are
// left in motor_mt, where the next parse overwrites them.
int motor_le_argumento_ajuste(char* linha, char sinal, int flags) {
  const int w = copia_linha(linha);
  if (w < 5 || linha[w - 1] != ' ') return 0;
  linha[w - 1] = sinal;
  int esquerda;
  if (!le_valor_e_tributo(linha, w, !(flags & MOTOR_AJUSTE_SEM_TRIBUTO), &esquerda)) return 0;
  if (flags & MOTOR_AJUSTE_MANTEM_TEXTO) return 1;
  // The accented letter is one byte in Latin-1, so strlen counts the label's columns correctly.
  return motor_rotula_linha(linha, esquerda, sinal == '+' ? "ACR\xC9SCIMO" : "DESCONTO");
}

// Amount lines of totals and payments carry no tax code, so all three columns after the amount
// must be blank. inicio receives the amount's first column.
int motor_le_valor_pagamento(char* linha, int* inicio) {
  const int w = copia_linha(linha);
  if (w < 5 || linha[w - 1] != ' ' || linha[w - 2] != ' ' || linha[w - 3] != ' ') return 0;
  int pos;
  if (!le_valor(linha, w, &pos, MOTOR_NUM_VALOR_LONGO)) return 0;
  if (inicio != nullptr) *inicio = pos + 1;
  return 1;
}

int motor_le_valor_item(char* linha, int* inicio) {
  if (!motor_le_valor_pagamento(linha, inicio)) return 0;
  const int e = motor_mt.estado;
  // While items are still being registered, the stated amount must equal the receipt's total, so a
  // total or subtotal line cannot show another figure. In other states the line is only parsed.
  if ((e == MOTOR_EST_VENDA || e == MOTOR_EST_CNF) && motor_valor_compara(motor_mt.valor_trabalho, motor_mt.total_cupom) != 0)
    return 0;
  return 1;
}

// Accounts for the amount and index left by the last parse. Limits are not tested here, so callers
// must have checked them with the same two values first.
void motor_registra_item() {
  const int i = motor_mt.numero_trabalho;
  const unsigned char* v = motor_mt.valor_trabalho;
  if (i <= MOTOR_TOT_N) motor_valor_acumula(motor_mt.gtf, v);
  motor_valor_acumula(motor_mt.total_cupom, v);
  motor_valor_acumula(motor_mt.parciais[i], v);
  motor_valor_copia(motor_mt.valor_ultimo_item, v);
  motor_mt.indice_ultimo_item = static_cast<unsigned char>(i);
  if (motor_mt.itens < MOTOR_MAX_ITENS) {
    motor_item& item = motor_mt.itens_tabela[motor_mt.itens];
    // The table keeps records of earlier receipts, so an old discount, surcharge or cancelled mark
    // has to be wiped before the record is reused.
    std::memset(&item, 0, sizeof item);
    motor_valor_copia(item.valor, v);
    item.totalizador = static_cast<unsigned char>(i);
  }
  // Items past the table still count; the count stops before it wraps.
  if (motor_mt.itens < UINT16_MAX) ++motor_mt.itens;
  motor_limpa_valor_autenticacao();
  motor_mt.cabecalho_pedido = 1;
  motor_limpa_descritivas();
  motor_limpa_subtotal();
}

int motor_valor_liquido_item(const motor_item* item, unsigned char* liquido) {
  // The surcharge is added before the discount is taken, since a discount may exceed the original
  // value: 10,00 + 2,00 - 1,00 gives 11,00.
  motor_valor_soma(liquido, item->valor, item->acrescimo);
  motor_valor_deduz(liquido, item->desconto);
  return motor_valor_nao_zero(liquido);
}

// Picks the largest partial outside the payments and the adjustment range. Ties keep the lowest
// index, and 0 is the answer when all are zero.
int motor_escolhe_totalizador() {
  int melhor = 0;
  for (int i = 1; i < MOTOR_TOT_PAGAMENTO; ++i) {
    if (i >= MOTOR_TOT_DESCONTO && i <= MOTOR_TOT_ACRESCIMO) continue;
    if (motor_valor_compara(motor_mt.parciais[i], motor_mt.parciais[melhor]) > 0) melhor = i;
  }
  return melhor;
}

// Looks at the whole receipt, because a subtotal discount is spread over every kind of item;
// motor_bloqueia_iss asks the same about a single index.
int motor_tem_iss() {
  return motor_mt.bloqueia_desconto_iss &&
                 (motor_valor_nao_zero(motor_mt.parciais[10]) || motor_valor_nao_zero(motor_mt.parciais[11]))
             ? 1
             : 0;
}

int motor_bloqueia_iss(int indice) { return motor_mt.bloqueia_desconto_iss && (indice == 10 || indice == 11) ? 1 : 0; }

int motor_cmd_registra_item() {
  const int e = motor_mt.estado;
  if (e != MOTOR_EST_VENDA && e != MOTOR_EST_CNF) return MOTOR_NAO_PERMITIDO;
  const bool venda = e == MOTOR_EST_VENDA;
  if (venda) {
    const int mf = motor_dia_cabe_na_mf();
    if (mf != MOTOR_OK) return mf;
  }
  char linha[MOTOR_TAM_LINHA];
  bool sem_descritivo = false;
  if (!le_item(linha, venda, &sem_descritivo)) return MOTOR_ARGUMENTO_INVALIDO;
  if (venda) {
    if (!tem_descritiva() && !sem_descritivo) return MOTOR_ITEM_SEM_DESCRITIVO;
    // Three digits are printed, so the number wraps: the first item is 001 and the thousandth 000.
    // The count itself goes on.
    int numero = (motor_mt.itens + 1) % 1000;
    linha[0] = static_cast<char>('0' + numero / 100);
    linha[1] = static_cast<char>('0' + numero / 10 % 10);
    linha[2] = static_cast<char>('0' + numero % 10);
  } else {
    // A non-fiscal document takes a single item.
    if (motor_mt.itens >= 1) return MOTOR_INDICE_INVALIDO;
    if (motor_cnf_negativo()) {
      motor_valor soma;
      if (motor_soma_pagamentos_dia(soma) && motor_valor_compara(motor_mt.valor_trabalho, soma) > 0)
        return MOTOR_FORA_DOS_LIMITES;
    }
  }
  const bool fiscal = motor_mt.numero_trabalho <= MOTOR_TOT_N;
  // Sales take fiscal indices only and non-fiscal documents only the others. The refusals all come
  // before the first line is printed, so a refused item leaves neither paper nor amounts behind.
  if (fiscal != venda) return MOTOR_NAO_PERMITIDO;
  if (!cabe_no_cupom(motor_mt.numero_trabalho, motor_mt.valor_trabalho)) return MOTOR_FORA_DOS_LIMITES;
  if (venda)
    for (const auto& d : motor_mt.descritivas)
      if (d[0] != '\0') {
        char texto[MOTOR_TAM_LINHA];
        std::memcpy(texto, d, sizeof d);
        texto[sizeof d] = '\0';
        motor_imprime_linha_relatorio(texto);
      }
  motor_imprime_linha_documento(linha);
  motor_registra_item();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_desconta() {
  if (!eh_estado_venda_livre()) return MOTOR_NAO_PERMITIDO;
  char linha[MOTOR_TAM_LINHA];
  if (!motor_le_argumento_ajuste(linha, '-', MOTOR_AJUSTE_MANTEM_TEXTO)) return MOTOR_ARGUMENTO_INVALIDO;
  const unsigned char* v = motor_mt.valor_trabalho;
  const int i = motor_mt.numero_trabalho;
  // The discount must be smaller than the last item. When there is no last item the amount to
  // compare with is zero, and every discount is refused here.
  if (motor_valor_compara(v, motor_mt.valor_ultimo_item) >= 0) return MOTOR_FORA_DOS_LIMITES;
  if (i != motor_mt.indice_ultimo_item) return MOTOR_ARGUMENTO_INVALIDO;
  if (motor_valor_compara(v, motor_mt.parciais[i]) > 0 || !desconto_cabe(i, v)) return MOTOR_FORA_DOS_LIMITES;
  if (motor_bloqueia_iss(i)) return MOTOR_NAO_PERMITIDO;
  motor_imprime_linha_documento(linha);
  motor_valor valor;
  // v points at the shared work amount, so the value is copied before it is applied.
  motor_valor_copia(valor, v);
  if (motor_item* item = ultimo_item_guardado()) {
    aplica_desconto(*item, valor, nullptr);
  } else {
    // Items past the table are accounted without a record to carry the discount.
    motor_item fora = {};
    fora.totalizador = static_cast<unsigned char>(i);
    aplica_desconto(fora, valor, nullptr);
  }
  motor_limpa_ultimo_item();
  apos_ajuste(valor);
  return MOTOR_OK;
}

int motor_cmd_desconta_item() {
  if (!eh_estado_venda_livre()) return MOTOR_NAO_PERMITIDO;
  motor_item* item = nullptr;
  int r = item_da_posicao(&item);
  if (r != MOTOR_OK) return r;
  char linha[MOTOR_TAM_LINHA];
  if (!motor_le_argumento_ajuste(linha, '-', MOTOR_AJUSTE_MANTEM_TEXTO)) return MOTOR_ARGUMENTO_INVALIDO;
  const int i = motor_mt.numero_trabalho;
  if (i != item->totalizador) return MOTOR_ARGUMENTO_INVALIDO;
  motor_valor valor, liquido;
  motor_valor_copia(valor, motor_mt.valor_trabalho);
  motor_valor_liquido_item(item, liquido);
  // The limit is the item's present net, so repeated discounts add up: after 4,00 off an item of
  // 10,00, the next one must be below 6,00.
  if (motor_valor_compara(valor, liquido) >= 0 || motor_valor_compara(valor, motor_mt.parciais[i]) > 0 ||
      !desconto_cabe(i, valor))
    return MOTOR_FORA_DOS_LIMITES;
  if (motor_bloqueia_iss(i)) return MOTOR_NAO_PERMITIDO;
  motor_imprime_linha_documento(linha);
  aplica_desconto(*item, valor, nullptr);
  apos_ajuste(valor);
  return MOTOR_OK;
}

int motor_cmd_acresce_item() {
  if (motor_mt.estado != MOTOR_EST_VENDA) return MOTOR_NAO_PERMITIDO;
  char linha[MOTOR_TAM_LINHA];
  if (!motor_le_argumento_ajuste(linha, '+', 0)) return MOTOR_ARGUMENTO_INVALIDO;
  const int i = motor_mt.numero_trabalho;
  if (i != motor_mt.indice_ultimo_item) return MOTOR_ARGUMENTO_INVALIDO;
  motor_valor valor;
  motor_valor_copia(valor, motor_mt.valor_trabalho);
  if (!cabe_no_cupom(i, valor) || !motor_cabe_no_dia(MOTOR_TOT_ACRESCIMO, valor)) return MOTOR_FORA_DOS_LIMITES;
  motor_imprime_linha_documento(linha);
  // The surcharge enters its own partial here and the item's partial through aplica_acrescimo, so
  // both are tested against the day above.
  motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_ACRESCIMO], valor);
  motor_item fora = {};
  fora.totalizador = static_cast<unsigned char>(i);
  motor_item* item = ultimo_item_guardado();
  aplica_acrescimo(item != nullptr ? *item : fora, valor, nullptr);
  motor_limpa_ultimo_item();
  apos_ajuste(valor);
  return MOTOR_OK;
}

int motor_cmd_desconta_subtotal() { return ajuste_subtotal(true); }
int motor_cmd_acresce_subtotal() { return ajuste_subtotal(false); }

int motor_cmd_guarda_subtotal() {
  if (motor_mt.estado != MOTOR_EST_VENDA) return MOTOR_NAO_PERMITIDO;
  char linha[MOTOR_TAM_LINHA];
  int inicio = 0;
  if (!motor_le_valor_item(linha, &inicio) || !motor_rotula_linha(linha, inicio - 1, "SUBTOTAL"))
    return MOTOR_ARGUMENTO_INVALIDO;
  std::memset(motor_mt.linha_subtotal, 0, sizeof motor_mt.linha_subtotal);
  // Nothing is printed yet: the line waits for a subtotal adjustment and is dropped if an item, an
  // item adjustment or a payment comes first. The array is cleared beforehand because the copy
  // leaves out the terminator.
  std::memcpy(motor_mt.linha_subtotal, linha, std::strlen(linha));
  motor_mt.tam_subtotal = static_cast<uint16_t>(inicio);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_pode_descontar_item() { return eh_estado_venda_livre() ? MOTOR_OK : MOTOR_NAO_PERMITIDO; }

int motor_cmd_cancela_item() {
  if (!eh_estado_venda_livre()) return MOTOR_NAO_PERMITIDO;
  const char* inicio = motor_ctx.cursor;
  motor_item* item = nullptr;
  int r = item_da_posicao(&item);
  if (r != MOTOR_OK) return r;
  // The position is read again from the saved start of the argument, after item_da_posicao has
  // accepted it. It counts from 0 and is printed from 1, so "0002" cancels the item shown as 0003.
  const int n = (inicio[0] - '0') * 1000 + (inicio[1] - '0') * 100 + (inicio[2] - '0') * 10 + (inicio[3] - '0');
  char linha[MOTOR_TAM_LINHA];
  if (!motor_le_argumento_ajuste(linha, 'C', MOTOR_AJUSTE_MANTEM_TEXTO)) return MOTOR_ARGUMENTO_INVALIDO;
  const int i = item->totalizador;
  motor_valor liquido;
  motor_valor_liquido_item(item, liquido);
  // The caller must state the item's tax index and its exact net, so a wrong position does not
  // cancel another item unnoticed.
  if (motor_mt.numero_trabalho != i || motor_valor_compara(motor_mt.valor_trabalho, liquido) != 0)
    return MOTOR_ARGUMENTO_INVALIDO;
  // Each of these partials is about to be reduced by the amount compared here, and none may go
  // below zero.
  if (motor_valor_compara(motor_mt.parciais[i], liquido) < 0 ||
      motor_valor_compara(motor_mt.parciais[MOTOR_TOT_DESCONTO], item->desconto) < 0 ||
      motor_valor_compara(motor_mt.parciais[MOTOR_TOT_ACRESCIMO], item->acrescimo) < 0)
    return MOTOR_FORA_DOS_LIMITES;
  // A fiscal item's cancellation partial takes its net and its discount.
  motor_valor cancelado;
  if (i <= MOTOR_TOT_N) {
    if (!motor_valor_cabe_soma(liquido, item->desconto)) return MOTOR_FORA_DOS_LIMITES;
    motor_valor_soma(cancelado, liquido, item->desconto);
    if (!motor_cabe_no_dia(MOTOR_TOT_CANCELAMENTO, cancelado)) return MOTOR_FORA_DOS_LIMITES;
  }
  unsigned char numero[2];
  motor_bcd_de_int(numero, n + 1);
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD2, numero}, {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, "!ITEM @ CANCELADO\r");
  motor_imprime_linha_documento(linha);
  if (i <= MOTOR_TOT_N) {
    // For an item of 10,00 with a surcharge of 2,00 and a discount of 1,00 the net is 11,00 and
    // 12,00 goes to the cancellation. The discount partial loses 1,00, the surcharge partial 2,00
    // and the receipt total 11,00.
    motor_valor_acumula(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO], cancelado);
    motor_valor_deduz(motor_mt.parciais[MOTOR_TOT_DESCONTO], item->desconto);
  }
  motor_valor_deduz(motor_mt.parciais[MOTOR_TOT_ACRESCIMO], item->acrescimo);
  motor_valor_deduz(motor_mt.total_cupom, liquido);
  motor_valor_deduz(motor_mt.parciais[i], liquido);
  motor_limpa_ultimo_item();
  // The record stays in the table with its amounts, so later positions do not shift; the mark
  // keeps it out of further discounts, cancellations and subtotal shares.
  item->flags |= kCancelado;
  // An item of 11 integer digits may carry a discount or surcharge of as many.
  if (motor_valor_nao_zero(item->desconto)) {
    const motor_campo_modelo c[] = {{motor_campo_valor(item->desconto), item->desconto}, {MOTOR_CAMPO_FIM, nullptr}};
    motor_imprime_modelo(c, "Canc. Desc.:@\r");
  }
  if (motor_valor_nao_zero(item->acrescimo)) {
    const motor_campo_modelo c[] = {{motor_campo_valor(item->acrescimo), item->acrescimo}, {MOTOR_CAMPO_FIM, nullptr}};
    motor_imprime_modelo(c, "Canc. Acr. :@\r");
  }
  apos_ajuste(liquido);
  return MOTOR_OK;
}

int motor_cmd_descritivo() {
  const int e = motor_mt.estado;
  // Also accepted after the total, because a payment prints the first two of these lines.
  if (e != MOTOR_EST_VENDA && e != MOTOR_EST_CNF && e != MOTOR_EST_TOTALIZADO) return MOTOR_NAO_PERMITIDO;
  int k = motor_le_arg_2();
  if (k < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (k >= 5) return MOTOR_INDICE_INVALIDO;
  // Index 0 without text clears all the lines; with text only that line is replaced.
  if (k == 0 && motor_ctx.cursor[0] == '\0') {
    motor_limpa_descritivas();
  } else {
    std::memset(motor_mt.descritivas[k], 0, sizeof motor_mt.descritivas[k]);
    motor_copia_argumento(motor_mt.descritivas[k], largura_linha());
  }
  motor_atualiza_checksum();
  return MOTOR_OK;
}
