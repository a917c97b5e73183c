// The Daruma driver's fiscal sale: the receipt's opening, the items with the
// optional one-line registration, discounts and surcharges, cancellations,
// the subtotal and total, the payments with the history of those that may
// get a linked receipt, the closing with the promotional message and the
// drawer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "daruma2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace daruma2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;
using quadro2::texto_log;

constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO;
// Each operation here clears ecfaux_codigo_repete when it starts work and a failure leaves its own
// code there, so ECFIF_repete can tell which operation to redo. The values must stay distinct.
constexpr int kRepeteCancAnterior = 5, kRepeteCancCupom = 6, kRepeteCancItem = 7, kRepeteDescItem = 8,
              kRepeteAcrescItem = 9, kRepeteDescSubtot = 10, kRepeteAcrescSubtot = 11, kRepeteFimVenda = 18,
              kRepetePagamento = 19, kRepeteTotal = 21, kRepeteInicioVenda = 23, kRepeteItem = 30,
              kRepeteGaveta = 4;
// A value field of 11 characters is 10 digits and a comma, hence kMaxValor. kTamMensagem is
// compared with a strict less-than, so the closing message holds at most 556 characters.
constexpr int kLarguraValor = 11, kMaxValor = 10, kLarguraPreco = 8, kLarguraQuantidade = 8, kTamMensagem = 557;

// One used line is enough to turn the one-line registration off, through uma_linha.
bool algum_descritivo() {
  for (int k = 0; k < quadro2::kLinhasDescritivo; ++k)
    if (quadro2::linha_usada(quadro2::linhas_descritivo(), k)) return true;
  return false;
}

// ---- Opening ----

int inicia_cf(const char* cpf, const char* nome, const char* endereco) {
  loga(kLogEntrada, "inicia_cf(%s,%s,%s)...", texto_log(cpf), texto_log(nome), texto_log(endereco));
  // Cleared before the printer is touched, so a code left by an earlier failure does not outlive
  // this call.
  quadro2::ecfaux_codigo_repete = 0;
  int r = drm_garante_sessao();
  if (r == 0) {
    char c[21], n[31], e[80];
    quadro2::ecfaux_formata_dados_cliente(c, n, e, cpf, nome, endereco);
    // The null pointer alone selects the opening without customer data. An empty but non-null cpf
    // still takes the three-argument call, and a name or address given with a null cpf is not
    // sent.
    if (cpf != nullptr) {
      loga(kLogEntrada, "iCFAbrir_ECF_Daruma(%s;%s;%s)...", c, n, e);
      r = chama_textos(kCFAbrir, {c, n, e});
    } else {
      r = chama_sem_argumentos(kCFAbrirPadrao);
    }
    // A failed opening still counts as done when the state read afterwards is 3, 6 or 7.
    // estado_ecf answers 0 when the state cannot be read, so in that case the error stands.
    if (r != 0) {
      const int estado = estado_ecf();
      if (estado == 3 || estado == 6 || estado == 7) {
        loga(kLogSaida, "inicia_cnf()=%d, tratado como OK.", r);
        r = 0;
      }
    }
  }
  if (r == 0) {
    ECFIF_identifica_consumidor(0, nullptr);
    // An emptied rep_valor reads as zero, which is what lets forma_de_pagamento accept a zero
    // payment. The payment history starts over too, so payments of an earlier receipt are not
    // offered for a linked one.
    std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
    std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
    ecflocal_d.n_pagamentos = 0;
    quadro2::define_documento(quadro2::kCupomFiscal, quadro2::kDiaAberto);
  }
  return termina("inicia_cf", r, kRepeteInicioVenda);
}

// ---- Items ----

// The arguments of the sale line, prepared once for both tries.
struct Item {
  // preco holds the digits already scaled by escala_valor, with casas telling how many of them are
  // decimals (2 or 3). The other texts are as the caller gave them, except descricao, which
  // registra_item normalises and limits first.
  std::string codigo, descricao, quantidade, unidade, preco, aliquota;
  int casas = 2;
};

// Both item_cabe and linha_de_venda ask this, so the code is checked for the same layout it is
// sent in. The stored descriptive lines must therefore not change between the two.
bool uma_linha() { return opcoes.regitem_1linha != 0 && !algum_descritivo(); }

// The quantity's and the price's 8-character fields hold 7 digits beside
// their comma: a longer value would lose its high digits, and a quantity
// with no digits would be another one.
bool item_cabe(const Item& item) {
  // The price is checked after scaling: 1234567 fits with two decimals, but on a three-decimal
  // printer it has become 12345670, eight digits, and is refused. The column count must be known
  // because linha_de_venda lays the description out by it.
  return FPDARUMA2_colunas_ecf >= 1 && !item.quantidade.empty() &&
         quadro2::digitos_cabem(item.preco.c_str(), kLarguraPreco - 1) &&
         quadro2::digitos_cabem(item.quantidade.c_str(), kLarguraQuantidade - 1) &&
         quadro2::codigo_cabe(item.codigo.c_str(), 14, !uma_linha());
}

// Builds the fields in one of two layouts and sends the sale line once. Retrying and deciding
// whether a failed line was registered anyway are left to registra_item.
int linha_de_venda(const Item& item) {
  const int colunas = FPDARUMA2_colunas_ecf;
  const bool uma_linha = daruma2::uma_linha();
  std::string codigo, descricao;
  if (uma_linha) {
    // Estimates the printed length. Description 20, code 13, quantity 4, unit 2, price 3 and rate
    // 2 give 20+13+4+2+2*(3+1)+2+5 = 54.
    int tam = static_cast<int>(item.descricao.size() + item.codigo.size() + item.quantidade.size() +
                               item.unidade.size() + 2 * (item.preco.size() + 1) + item.aliquota.size() + 5);
    const int perda = opcoes.maxperda_descr_item;
    // The tolerated loss counts only when the line is too long and the description is longer than
    // the loss. With 48 columns, the 54 above and a loss of 10 become 44, so the key gets "04";
    // without the loss it gets "00".
    if (perda > 0 && tam > colunas && perda < static_cast<int>(item.descricao.size())) tam -= perda;
    loga(kLogEntrada, "regitem_1linha=%d;%d.", tam, perda);
    drm_grava_chave("ECF\\CF\\TamanhoMinimoDescricao", tam <= colunas ? "04" : "00");
    codigo = normalizado(item.codigo.c_str(), 14);
    descricao = normalizado(item.descricao.c_str(), 233);
  } else {
    // Written on this path too, so that a "04" set for an earlier one-line item does not stay in
    // force for this one.
    drm_grava_chave("ECF\\CF\\TamanhoMinimoDescricao", "00");
    char c[16];
    char* p = c;
    // The helper advances p and the terminator goes where it stops, so c must hold the 14
    // characters and the null.
    quadro2::ecfaux_insere_campo(&p, item.codigo.c_str(), quadro2::kZeros | quadro2::kDireita | quadro2::kCompleto,
                                 14, 0);
    *p = '\0';
    codigo = c;
    char d[240];
    int contador = 0;
    quadro2::ecfaux_monta_descricao_longa(d, item.descricao.c_str(), &contador, 29, colunas);
    descricao = d;
    // For a description of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the
    // whole text is erased.
    descricao.erase(descricao.find_last_not_of(' ') + 1);
  }
  // The last three digits of the quantity are its decimals: "1500" stands for 1,500.
  const std::string quantidade = campo_valor(item.quantidade, kLarguraQuantidade, 3);
  char unidade[8];
  quadro2::ecfaux_monta_unidade(unidade, item.unidade.c_str());
  const std::string preco = campo_valor(item.preco, kLarguraPreco, item.casas == 3 ? 3 : 2);
  const std::string aliquota = normalizado(item.aliquota.c_str(), 5);
  loga(kLogEntrada, "iCFVenderSemDesc_ECF_Daruma(%s;%s;%s;%s;%s;%s)...", aliquota.c_str(), quantidade.c_str(),
       preco.c_str(), codigo.c_str(), unidade, descricao.c_str());
  // The framework takes the rate first and the description last, unlike registra_item's own order.
  // All six are strings, so a swap would compile unnoticed.
  return chama_textos(kCFVenderSemDesc,
                      {aliquota.c_str(), quantidade.c_str(), preco.c_str(), codigo.c_str(), unidade, descricao.c_str()});
}

// A failed sale line that the item count shows made.
bool item_feito(int antes) {
  // Compares the printer's item count with the one taken before the sale. If the count cannot be
  // read the answer is false and the original failure stands.
  int depois = 0;
  if (quadro2::ecfaux_le_numero_de_itens(&depois) != 0 || depois == antes) return false;
  loga(kLogSaida, "RegItLib: tratando como sucesso.");
  return true;
}

// After these results the sale line is not sent again; registra_item only looks at the item count
// to see whether the item was made.
bool falha_de_impressao(int r) { return r == 11 || r == 12 || r == 37 || r == 40 || r == 71; }
// These results allow a second sending, once the item count has shown that the first one made no
// item.
bool falha_de_ligacao(int r) { return r == 39 || r == 41 || r == 43; }

// Registers one item in a fixed order: validate, keep the arguments for ECFIF_repete, count the
// items, send, and on failure count again. The count is what keeps a lost answer from becoming a
// duplicated item.
int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* aliquota) {
  codigo = ou_vazio(codigo);
  descricao = ou_vazio(descricao);
  quantidade = ou_vazio(quantidade);
  unidade = ou_vazio(unidade);
  preco = ou_vazio(preco);
  aliquota = ou_vazio(aliquota);
  loga(kLogEntrada, "registra_item(%s,%s,%s,%s,%s,%s)...", codigo, descricao, quantidade, unidade, preco, aliquota);
  // Exit for failures after the arguments were kept: it sets the repeat code, which recusa leaves
  // alone.
  auto fim = [&](int r) {
    loga(kLogSaida, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", codigo, descricao, quantidade, unidade, preco, aliquota,
         r);
    if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteItem;
    return r;
  };
  auto recusa = [&](int r) {
    loga(kLogSaida, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", codigo, descricao, quantidade, unidade, preco, aliquota,
         r);
    return r;
  };
  // An item refused for its arguments changes nothing: neither the kept
  // arguments of ECFIF_repete nor its repeat code.
  if (valor_zero(preco)) return recusa(kErroArgumento);
  Item item;
  // Zero means not read yet. If the read does not bring the mode to 3, the next line yields 1, an
  // ordinary failure that can be repeated and not an argument refusal.
  if (drm_modo_valor == 0 || drm_casas_valor == 0) drm_le_config_valores();
  int r = drm_modo_valor != 3 ? 1 : escala_valor(preco, false, item.preco, item.casas);
  item.codigo = codigo;
  item.quantidade = quantidade;
  // item_cabe runs only with r at 0, since item.preco is filled only when the scaling succeeded.
  if (r == kErroArgumento || (r == 0 && !item_cabe(item))) return recusa(kErroArgumento);
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  if (r != 0) return fim(r);
  int antes = 0;
  // Must come before the sale: it is the baseline item_feito compares with. Without it a failed
  // line could not be judged, so a failed read ends the operation.
  if ((r = quadro2::ecfaux_le_numero_de_itens(&antes)) != 0) return fim(r);
  loga(kLogSaida, "RegItLib: %d antes.", antes);
  // A limit outside 29 to 233 is ignored, not clamped to the nearer end: 40 is used as 40, but 28
  // gives 233.
  const int limite = opcoes.tammax_descr_item >= 29 && opcoes.tammax_descr_item <= 233 ? opcoes.tammax_descr_item : 233;
  loga(kLogEntrada, "tammax_descr=%d.", limite);
  item.descricao = normalizado(descricao, limite);
  item.unidade = unidade;
  item.aliquota = aliquota;
  r = linha_de_venda(item);
  // The link may have dropped after the printer took the item, so the count is read before
  // anything is sent again. The second try reuses the same baseline.
  if (falha_de_ligacao(r)) {
    if (item_feito(antes)) return fim(0);
    drm_garante_sessao();
    r = linha_de_venda(item);
  }
  // Covers the result of either try. A second link failure is not among these codes and is
  // returned as it is.
  if (falha_de_impressao(r) && item_feito(antes)) r = 0;
  // Cleared only on success, so that a repeat of a failed item still finds its descriptive lines.
  if (r == 0) quadro2::ecfaux_limpa_linhas(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo);
  return fim(r);
}

// ---- Discounts and surcharges ----

// The value as an 11-character field for an item or the subtotal: 0, 1 or
// 2, with the field in `campo`.
int valor_de_ajuste(const char* valor, std::string& campo) {
  // A zero adjustment is an argument error here; ajuste_subtotal handles the zero discount before
  // it gets this far.
  if (valor_zero(valor)) return kErroArgumento;
  if (drm_modo_valor == 0 || drm_casas_valor == 0) drm_le_config_valores();
  if (drm_modo_valor != 3) return 1;
  std::string d;
  int casas = 2;
  int r = escala_valor(valor, true, d, casas);
  if (r != 0) return r;
  // Checked after scaling, so a 10-digit value that gained a zero for the third decimal has 11
  // digits and is refused.
  if (d.size() > kMaxValor) return kErroArgumento;
  campo = campo_valor(d, kLarguraValor, casas);
  return 0;
}

int ajuste_item(bool desconto, int posicao, const char* valor) {
  const char* nome = desconto ? "desc_item_pos" : "acresc_item_pos";
  valor = ou_vazio(valor);
  loga(kLogEntrada, "%s(%d,%s)...", nome, posicao, valor);
  std::string campo;
  int r = valor_de_ajuste(valor, campo);
  // The item's 3-digit field: a position outside it would adjust another item.
  const auto item = quadro2::posicao_do_item(posicao);
  // A value failure of 1 is kept even when the position is bad too. The position is dereferenced
  // below only while r is 0, which this line ties to a valid one.
  if (r == 0 && !item) r = kErroArgumento;
  // Refused for its arguments: nothing kept for ECFIF_repete or a later call.
  if (r == kErroArgumento) {
    loga(kLogSaida, "%s()=%d.", nome, r);
    return r;
  }
  quadro2::ecfaux_codigo_repete = 0;
  // Position and value are stored before the session is opened, so an adjustment that fails on the
  // link can still be repeated.
  ecflocal_d.rep_posicao = posicao;
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
  if (r == 0) r = drm_garante_sessao();
  if (r == 0) {
    const char* tipo = desconto ? "D$" : "A$";
    loga(kLogEntrada, "%s(%s;%s;%s)...", desconto ? "iCFLancarDescontoItem_ECF_Daruma" : "iCFLancarAcrescimoItem_ECF_Daruma",
         item->c_str(), tipo, campo.c_str());
    r = chama_textos(desconto ? kCFLancarDescontoItem : kCFLancarAcrescimoItem, {item->c_str(), tipo, campo.c_str()});
  }
  return termina(nome, r, desconto ? kRepeteDescItem : kRepeteAcrescItem);
}

// The receipt totalled without adjustment; a non-fiscal total's refusal is
// no failure.
int desconto_zero() {
  // On a fiscal receipt the framework's result is returned. On a non-fiscal one only a session
  // failure gets out; a refused total is logged and answered as 0.
  int r = drm_garante_sessao();
  if (r != 0) return r;
  if (drm_documento_eh_fiscal() == 1) return chama_sem_argumentos(kCFTotalizarCupomPadrao);
  r = chama_sem_argumentos(kCNFTotalizarComprovantePadrao);
  if (r != 0) loga(kLogSaida, "imprime_total()=%d, tratado como OK.", r);
  return 0;
}

// Totals the receipt with a discount or surcharge. A zero discount totals it without adjustment,
// which is how imprime_total uses it, while a zero surcharge is refused.
int ajuste_subtotal(bool desconto, const char* valor) {
  const char* nome = desconto ? "desconto_subtot" : "acresc_subtot";
  valor = ou_vazio(valor);
  loga(kLogEntrada, "%s(%s)...", nome, valor);
  const int repete = desconto ? kRepeteDescSubtot : kRepeteAcrescSubtot;
  // Refused for its value: nothing kept for ECFIF_repete or the payment that
  // follows (a zero payment after a zero discount).
  std::string campo;
  const bool zero = valor_zero(valor);
  int r = zero ? (desconto ? 0 : kErroArgumento) : valor_de_ajuste(valor, campo);
  if (r == kErroArgumento) {
    loga(kLogSaida, "%s(%s)=%d.", nome, valor, r);
    return r;
  }
  quadro2::ecfaux_codigo_repete = 0;
  // forma_de_pagamento looks at this value: right after a discount of "0" a zero payment is
  // accepted, right after one of "500" it is refused.
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
  if (zero) {
    r = desconto_zero();
  } else {
    if (r == 0) r = drm_garante_sessao();
    if (r == 0) {
      // Both adjustments use the same framework function, so this type text alone tells a discount
      // from a surcharge.
      const char* tipo = desconto ? "D$" : "A$";
      loga(kLogEntrada, "iCFTotalizarCupom_ECF_Daruma(%s;%s)...", tipo, campo.c_str());
      r = chama_textos(kCFTotalizarCupom, {tipo, campo.c_str()});
    }
  }
  loga(kLogSaida, "%s(%s)=%d.", nome, valor, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = repete;
  return r;
}

// Totals the open document in up to three tries, reading the document kind afresh in each. The
// text is only logged.
int imprime_total(const char* texto) {
  constexpr int kTentativas = 3;
  int r = 0;
  for (int t = 1; t <= kTentativas; ++t) {
    loga(kLogEntrada, "imprime_total(%s)...", texto_log(texto));
    quadro2::ecfaux_codigo_repete = 0;
    std::string doc;
    r = le_info_texto(56, 1, doc);
    // With any other answer there is nothing to total and the result stays 0, which ends the loop
    // as a success.
    if (r == 0 && (doc == "1" || doc == "2")) {
      r = ajuste_subtotal(true, "0");
      // A result of 1 with error 114 or 115 is taken as a total already settled for this purpose;
      // the same result with another error number is tried again.
      if (r == 1 && (drm_ultimo_erro == 114 || drm_ultimo_erro == 115)) {
        loga(kLogSaida, "imprime_total()=%d(err=%d), tratado como OK.", r, drm_ultimo_erro);
        r = 0;
      }
    }
    loga(kLogSaida, "imprime_total(%s)=%d.", texto_log(texto), r);
    if (r == 0) break;
    // Replaces the subtotal discount's code that ajuste_subtotal set on failing, so that
    // ECFIF_repete redoes the total and not a discount.
    quadro2::ecfaux_codigo_repete = kRepeteTotal;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", t, kTentativas, r);
  }
  return r;
}

// ---- Payments ----

void registra_pagamento_vinculavel(uint32_t indice, const std::string& nome, const std::string& valor) {
  ecflocal_bloco& b = ecflocal_d;
  constexpr int kMax = 20;
  // Keeps the 20 newest payments. With 20 held, entries 1 to 19 move down to 0 to 18 and the new
  // one takes slot 19. The loop also brings a larger stored count back within the table.
  while (b.n_pagamentos >= kMax) {
    std::memmove(&b.pagamentos[0], &b.pagamentos[1], sizeof(Pagamento) * (kMax - 1));
    --b.n_pagamentos;
  }
  Pagamento& p = b.pagamentos[b.n_pagamentos];
  p = Pagamento{};
  p.indice = indice;
  yv::copy_text(p.nome, sizeof p.nome, nome);
  yv::copy_text(p.valor, sizeof p.valor, valor);
  std::string coo;
  // If this read fails, coo stays empty from the reset above and the payment is recorded all the
  // same.
  if (le_info_texto(26, 6, coo) == 0) yv::copy_text(p.coo, sizeof p.coo, coo);
  ++b.n_pagamentos;
  quadro2::ecfaux_marca_alterado();
}

// Sends one payment, ensuring the session first, so forma_de_pagamento can simply call it again
// after a link failure.
int chamada_de_pagamento(int indice, const std::string& nome, const std::string& digitos, int casas,
                         const char* texto1, const char* texto2) {
  if (indice > 20 || digitos.size() > kMaxValor) return kErroArgumento;
  const std::string campo = campo_valor(digitos, kLarguraValor, casas);
  int r = drm_garante_sessao();
  if (r != 0) return r;
  std::string adicional;
  if (texto1[0] != '\0' || texto2[0] != '\0') {
    // The two texts share 84 characters: with 48 columns the first gets 48 and the second 36.
    // Negative widths are held at 0.
    const int colunas = std::max(0, static_cast<int>(FPDARUMA2_colunas_ecf));
    char a[200];
    char* p = a;
    quadro2::ecfaux_insere_campo(&p, texto1, quadro2::kCompleto, colunas, 0);
    quadro2::ecfaux_insere_campo(&p, texto2, quadro2::kCompleto, std::max(0, 84 - colunas), 0);
    *p = '\0';
    adicional = a;
    adicional.erase(adicional.find_last_not_of(' ') + 1);
  }
  // Fiscal and non-fiscal documents have separate payment functions, each in a form with and
  // without the additional text.
  const bool fiscal = drm_documento_eh_fiscal() == 1;
  if (!adicional.empty()) {
    loga(kLogEntrada, "%s(%s;%s;%s)...", fiscal ? "iCFEfetuarPagamento_ECF_Daruma" : "iCNFEfetuarPagamento_ECF_Daruma",
         nome.c_str(), campo.c_str(), adicional.c_str());
    r = chama_textos(fiscal ? kCFEfetuarPagamento : kCNFEfetuarPagamento, {nome.c_str(), campo.c_str(), adicional.c_str()});
  } else {
    loga(kLogEntrada, "%s(%s;%s)...",
         fiscal ? "iCFEfetuarPagamentoFormatado_ECF_Daruma" : "iCNFEfetuarPagamentoFormatado_ECF_Daruma", nome.c_str(),
         campo.c_str());
    r = chama_textos(fiscal ? kCFEfetuarPagamentoFormatado : kCNFEfetuarPagamentoFormatado,
                     {nome.c_str(), campo.c_str()});
  }
  // Error 119 is accepted as a payment made, so the caller goes on to add the value to the
  // document's sum.
  if (r == 1 && drm_ultimo_erro == 119) {
    loga(kLogSaida, "forma_de_pagamento()=%d(err=%d), tratado como OK.", r, drm_ultimo_erro);
    r = 0;
  }
  return r;
}

int forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  loga(kLogEntrada, "forma_de_pagamento(%u,%s,%s,%s)...", static_cast<unsigned>(indice), texto_log(valor),
       texto_log(texto1), texto_log(texto2));
  valor = ou_vazio(valor);
  texto1 = ou_vazio(texto1);
  texto2 = ou_vazio(texto2);
  auto fim = [](int r) { return termina("forma_de_pagamento", r, kRepetePagamento); };
  // Refused for its form or its value: nothing kept for ECFIF_repete.
  auto recusa = [](int r) {
    loga(kLogSaida, "forma_de_pagamento()=%d.", r);
    return r;
  };
  constexpr int kFormas = 20;
  if (indice < 1 || indice > kFormas) return recusa(ECFIF_SEM_MAIS_REGISTROS);
  std::string digitos;
  int casas = 2;
  // A zero value skips the scaling and leaves digitos empty; it never reaches the framework.
  const bool zero = valor_zero(valor);
  int r = zero ? 0 : escala_valor(valor, true, digitos, casas);
  // A zero payment is accepted only while the last kept value is itself empty or zero, as after
  // the opening or a zero discount.
  if (r == kErroArgumento || digitos.size() > kMaxValor || (zero && !valor_zero(ecflocal_d.rep_valor)))
    return recusa(kErroArgumento);
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_pagamento(indice, valor, texto1, texto2);
  if (r != 0) return fim(r);
  char lido[32] = {};
  // Payment forms are numbered from 1 by the caller but from 0 by this reader.
  if ((r = ECFIF_le_forma_de_pagamento(indice - 1, lido)) != 0) return fim(r);
  const std::string nome = normalizado(lido, 16);
  // The form's name is read first, so a zero payment still reports a failure of that read. Nothing
  // is sent or added to the sum.
  if (zero) {
    loga(kLogSaida, "forma_de_pagamento()=%d, tratado como OK.", kErroArgumento);
    return fim(0);
  }
  // These documents take no payment through the framework: success is answered without sending,
  // summing or recording anything.
  if (drm_cnf_eh_sangria_ou_suprimento()) {
    loga(kLogSaida, "forma_de_pagamento(), tratado como OK.");
    return fim(0);
  }
  // The additional text is laid out by the column count, which must be known by now. A payment
  // without texts does not need it.
  if ((texto1[0] != '\0' || texto2[0] != '\0') && FPDARUMA2_colunas_ecf < 1) return fim(kErroArgumento);
  r = chamada_de_pagamento(indice, nome, digitos, casas, texto1, texto2);
  if (falha_de_ligacao(r)) r = chamada_de_pagamento(indice, nome, digitos, casas, texto1, texto2);
  if (r == 0) {
    BIN8 soma, v;
    // The sum is copied to a BIN8 for the addition and back again. It grows by the digits as sent:
    // "1050" adds 1050, or 10500 where escala_valor appended a zero.
    std::memcpy(&soma, ecflocal_d.soma_documento, sizeof soma);
    _ato8(&v, digitos.c_str());
    _8soma(&soma, &soma, &v);
    std::memcpy(ecflocal_d.soma_documento, &soma, sizeof soma);
    quadro2::ecfaux_marca_alterado();
    // Only forms numbered from fpag_vinc up enter the history of payments that may get a linked
    // receipt.
    if (indice >= fpag_vinc) registra_pagamento_vinculavel(static_cast<uint32_t>(indice), nome, digitos);
  }
  return fim(r);
}

// ---- Closing ----

int fim_venda() {
  // In state 4 the closing belongs to the non-fiscal routine, and nothing of this one is touched.
  if (estado_ecf() == 4) return ECFIF_fim_cnf();
  loga(kLogEntrada, "fim_venda()...");
  quadro2::ecfaux_codigo_repete = 0;
  // Built once, so both tries send the same text. It must precede documento_encerrado, which
  // clears the lines it comes from.
  const std::string mensagem = mensagem_promocional();
  auto encerra = [&] {
    int r = drm_garante_sessao();
    if (r != 0) return r;
    if (mensagem.empty()) return chama_sem_argumentos(kCFEncerrarPadrao);
    return chama_textos(kCFEncerrar, {"0", mensagem.c_str()});
  };
  int r = encerra();
  if (tenta_de_novo(r)) r = encerra();
  if (r != 0) {
    // State 1 or 2 after a failure shows the receipt no longer open, so the closing counts as
    // done. An unreadable state gives 0 and keeps the error.
    const int estado = estado_ecf();
    if (estado == 1 || estado == 2) {
      loga(kLogBruto, "fim_venda()=%d, tratado como OK.", r);
      r = 0;
    }
  }
  // Only after success: a failed closing keeps the promotional lines and the sum for a repeat.
  if (r == 0) documento_encerrado();
  loga(kLogBruto, "fim_venda()=%d.", r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimVenda;
  return r;
}

// ---- Cancellations ----

int canc_it_posic(int posicao) {
  loga(kLogEntrada, "canc_it_posic(%u)...", static_cast<unsigned>(posicao));
  const auto item = quadro2::posicao_do_item(posicao);
  if (!item) {
    loga(kLogSaida, "canc_it_posic(%u)=%d.", static_cast<unsigned>(posicao), kErroArgumento);
    return kErroArgumento;
  }
  quadro2::ecfaux_codigo_repete = 0;
  // Kept for ECFIF_repete only once the position is known to be valid, so a refused call leaves
  // the earlier one in place.
  ecflocal_d.rep_posicao = posicao;
  quadro2::ecfaux_marca_alterado();
  int r = drm_garante_sessao();
  if (r == 0) r = chama_textos(drm_documento_eh_fiscal() == 1 ? kCFCancelarItem : kCNFCancelarItem, {item->c_str()});
  loga(kLogSaida, "canc_it_posic(%u)=%d.", static_cast<unsigned>(posicao), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteCancItem;
  return r;
}

int canc_cupom() {
  loga(kLogEntrada, "canc_cupom()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = drm_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(drm_documento_eh_fiscal() == 1 ? kCFCancelar : kCNFCancelar);
  return termina("canc_cupom", r, kRepeteCancCupom);
}

int canc_anterior() {
  loga(kLogEntrada, "canc_anterior()...");
  quadro2::ecfaux_codigo_repete = 0;
  std::string ultimo;
  int r = le_info_texto(46, 1, ultimo);
  // "1" cancels as a fiscal receipt and "2" as a non-fiscal one; anything else means there is
  // nothing to cancel and answers 1 without calling the framework.
  if (r == 0) r = ultimo == "1" ? chama_sem_argumentos(kCFCancelar) : ultimo == "2" ? chama_sem_argumentos(kCNFCancelar) : 1;
  return termina("canc_anterior", r, kRepeteCancAnterior);
}

// Answers 0 when the last document can be cancelled and 1 when it cannot. A missing session or a
// failed binding also counts as 1, while other read errors come back as their own codes.
int pode_canc_anterior() {
  loga(kLogEntrada, "pode_canc_anterior()...");
  int r = drm_garante_sessao();
  std::string ultimo;
  if (r != 0) {
    r = 1;
  } else if ((r = le_info_texto(46, 1, ultimo)) == 0) {
    r = ultimo == "1" || ultimo == "2" ? 0 : 1;
  } else if (quadro2::vinculo_falhou(r)) {
    r = 1;
  }
  loga(kLogSaida, "pode_canc_anterior()=%d.", r);
  return r;
}

int desconto_item(const char* valor) {
  loga(kLogEntrada, "desconto_item(%s)...", texto_log(valor));
  int n = 0;
  // Items are numbered from 1, so the count is the position of the last one: with three items the
  // discount goes to position 3.
  int r = quadro2::ecfaux_le_numero_de_itens(&n);
  loga(kLogSaida, "RegItLib:%d.", n);
  if (r == 0) r = ajuste_item(true, n, valor);
  loga(kLogSaida, "desconto_item(%s)=%d.", texto_log(valor), r);
  return r;
}

int abre_gaveta() {
  loga(kLogEntrada, "abre_gaveta()...");
  quadro2::ecfaux_codigo_repete = 0;
  return termina("abre_gaveta", chama_sem_argumentos(kAbrirGaveta), kRepeteGaveta);
}

int fixa(const char* nome, int valor) {
  loga(kLogSaida, "%s()=%d.", nome, valor);
  return valor;
}

}  // namespace

// ---- Shared by the documents ----

std::string normalizado(const char* texto, int n) {
  // One byte more than n for the terminator. Returning through c_str cuts the result at the first
  // null, dropping the unused rest of the buffer.
  std::string d(static_cast<std::size_t>(n) + 1, '\0');
  quadro2::ecfaux_normaliza_texto(d.data(), ou_vazio(texto), n);
  return d.c_str();
}


bool valor_zero(const char* texto) {
  // No value, or digits that are all zeros: a sign or a letter is no zero
  // but a value the field refuses.
  const std::string t = ou_vazio(texto);
  // An empty text also gives npos and so counts as zero: "" and "000" are zero, "-0" and "0,00"
  // are not.
  return t.find_first_not_of('0') == std::string::npos;
}

// Numbers 4, 5 and 6 are the FS700 L, M and H, and 10 the FS800i. An unrecognised model name is
// given 10 as well, so it is treated like these.
bool modelo_fs700_ou_fs800i() {
  const int m = FPDARUMA2_modelo_ecf;
  return m == 4 || m == 5 || m == 6 || m == 10;
}

// Turns a value in hundredths into the digits the printer expects. Answers kErroArgumento for a
// bad value and 1 when the printer's decimals are unknown, which callers treat as a repeatable
// failure.
int escala_valor(const char* valor, bool por_modelo, std::string& digitos, int& casas) {
  const std::string t = ou_vazio(valor);
  // Digits only, within 64 bits: a longer value wrapped round would be a
  // small amount that passes every width.
  const auto v = yv::decimal_value(t);
  if (t.find_first_not_of("0123456789") != std::string::npos || !v) return kErroArgumento;
  // Going through the number drops leading zeros, so "00150" becomes "150" and the width checks
  // count significant digits only.
  digitos = std::to_string(*v);
  // With por_modelo set, these models take two decimals whatever the printer's configuration says.
  // Item prices pass false and follow the configuration.
  if (por_modelo && modelo_fs700_ou_fs800i()) {
    casas = 2;
    return 0;
  }
  if (drm_casas_valor == 0) drm_le_config_valores();
  if (drm_casas_valor == 2) {
    casas = 2;
  } else if (drm_casas_valor == 3) {
    casas = 3;
    // A third decimal multiplies by ten: "150", meaning 1,50, becomes "1500", meaning 1,500.
    // Callers must check the width after this.
    if (digitos != "0") digitos += '0';
  } else {
    return 1;
  }
  return 0;
}

// Puts the comma into the digits: "1050" with two decimals becomes 10,50 within the field's width.
std::string campo_valor(const std::string& digitos, int largura, int casas) {
  std::string c(static_cast<std::size_t>(largura) + 1, '\0');
  char* p = c.data();
  // The helper counts the comma among the decimals' places.
  quadro2::ecfaux_insere_valor(&p, digitos.c_str(), largura, casas + 1);
  return c.c_str();
}

namespace {

// One promotional line as the closing message carries it, CR LF ended.
std::string linha_da_mensagem(const char* texto) {
  const int colunas = FPDARUMA2_colunas_ecf;
  // With the column count unknown no text is produced, not even a line end.
  if (texto == nullptr || colunas < 1) return "";
  std::string l;
  if (texto[0] != '!') {
    for (const char* p = texto; *p != '\0' && static_cast<int>(l.size()) < colunas; ++p)
      l += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
  } else {
    // A leading '!' is replaced by the <e> tag, whose three characters count towards the width: 48
    // columns leave 45 for the text.
    l = "<e>";
    const char* p = texto + 1;
    for (; *p != '\0' && static_cast<int>(l.size()) < colunas; ++p)
      l += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
    if (*p == '\0' && static_cast<int>(l.size()) < colunas) l += "</e>";
  }
  loga(kLogEntrada, "linha_da_mensagem(%03d:%s).", static_cast<int>(l.size()), l.c_str());
  return l + "\r\n";
}

}  // namespace

std::string mensagem_promocional() {
  std::string m;
  for (int k = 0; k < quadro2::kLinhasPublicit; ++k)
    if (quadro2::linha_usada(quadro2::linhas_publicit(), k)) {
      const std::string l = linha_da_mensagem(quadro2::texto_da_linha(quadro2::linhas_publicit(), k));
      // A line goes in whole or not at all, and a shorter one after it may still fit. Eleven lines
      // of 48 characters and CR LF make 550; another of that size is left out.
      if (m.size() + l.size() < kTamMensagem) m += l;
    }
  return m;
}

// Answers 0 when the read fails. Callers compare with specific non-zero states, so an unknown
// state never turns a failure into a success.
int estado_ecf() {
  unsigned char e = 0;
  return ECFIF_le_estado_do_ecf(&e) == 0 ? e : 0;
}

bool tenta_de_novo(int r) { return r == 37 || falha_de_ligacao(r) || r == 40; }

int chama_sem_argumentos(int slot) {
  return chama_fornecedor<int()>(slot, [](auto f) { return f(); });
}

// Picks the function's signature by the number of strings, which must match the slot's real one
// since nothing else checks it. At most six may be given, as they are copied before the count is
// looked at.
int chama_textos(int slot, std::initializer_list<const char*> t) {
  const char* a[6] = {};
  std::copy(t.begin(), t.end(), a);
  switch (t.size()) {
    case 1: return chama_fornecedor<int(const char*)>(slot, [&](auto f) { return f(a[0]); });
    case 2: return chama_fornecedor<int(const char*, const char*)>(slot, [&](auto f) { return f(a[0], a[1]); });
    case 3:
      return chama_fornecedor<int(const char*, const char*, const char*)>(slot,
                                                                          [&](auto f) { return f(a[0], a[1], a[2]); });
    case 4:
      return chama_fornecedor<int(const char*, const char*, const char*, const char*)>(
          slot, [&](auto f) { return f(a[0], a[1], a[2], a[3]); });
    case 6:
      return chama_fornecedor<int(const char*, const char*, const char*, const char*, const char*, const char*)>(
          slot, [&](auto f) { return f(a[0], a[1], a[2], a[3], a[4], a[5]); });
    default: return kErroArgumento;
  }
}

// Forgets what belonged to the closed document, so the next one starts with an empty message, sum
// and kept value. The change is marked last, once all fields are set.
void documento_encerrado() {
  quadro2::ecfaux_limpa_linhas(quadro2::linhas_publicit(), quadro2::kLinhasPublicit);
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  std::memset(ecflocal_d.soma_documento, 0, sizeof ecflocal_d.soma_documento);
  ecflocal_d.doc_aberto = quadro2::kSemDocumento;
  quadro2::ecfaux_marca_alterado();
}

}  // namespace daruma2

namespace {
constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;
}

extern "C" {

int FPDARUMA2_inicia_cf(const char* cpf, const char* nome, const char* endereco) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::inicia_cf(cpf, nome, endereco); });
}

int FPDARUMA2_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                            const char* preco, const char* aliquota) {
  return yv::guard(kFalhaInterna,
                   [&] { return daruma2::registra_item(codigo, descricao, quantidade, unidade, preco, aliquota); });
}

// Stores a descriptive line for the next item, a null text as an empty one. A used line keeps
// uma_linha false until an item is registered successfully.
int ECFIF_descritivo(int indice, const char* texto) {
  quadro2::loga(quadro2::kLogEntrada, "descritivo(%d,%s)", indice, quadro2::texto_log(texto));
  // A line the table does not have is stored nowhere: its failure, not 0.
  if (indice < 0 || indice >= quadro2::kLinhasDescritivo) return ECFIF_SEM_MAIS_REGISTROS;
  yv::guard_void([&] {
    quadro2::ecfaux_guarda_linha(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo, indice,
                                 texto != nullptr ? texto : "");
  });
  return 0;
}

int ECFIF_desc_item_pos(int posicao, const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::ajuste_item(true, posicao, valor); });
}

int ECFIF_acresc_item_pos(int posicao, const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::ajuste_item(false, posicao, valor); });
}

int ECFIF_desconto_item(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::desconto_item(valor); });
}

int ECFIF_desconto_subtot(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::ajuste_subtotal(true, valor); });
}

int ECFIF_acresc_subtot(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::ajuste_subtotal(false, valor); });
}

// Only logged: the totals are the printer's own, so nothing has to be kept.
int ECFIF_guarda_subtotal(const char* texto) {
  quadro2::loga(quadro2::kLogEntrada, "guarda_subtotal(%s)", quadro2::texto_log(texto));
  return 0;
}

int ECFIF_imprime_total(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::imprime_total(texto); });
}

int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::forma_de_pagamento(indice, valor, texto1, texto2); });
}

int ECFIF_fim_venda(void) { return yv::guard(kFalhaInterna, daruma2::fim_venda); }

int ECFIF_canc_it_posic(int posicao) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::canc_it_posic(posicao); });
}

int ECFIF_canc_cupom(void) { return yv::guard(kFalhaInterna, daruma2::canc_cupom); }

int ECFIF_canc_anterior(void) { return yv::guard(kFalhaInterna, daruma2::canc_anterior); }

// The guard's fallback is 1 here, the answer for a cancellation that is not possible, and not the
// internal failure code.
int ECFIF_pode_canc_anterior(void) { return yv::guard(1, daruma2::pode_canc_anterior); }

// 0 means allowed, as in ECFIF_pode_canc_anterior.
int ECFIF_pode_desc_item(void) { return daruma2::fixa("pode_desc_item", 0); }

int ECFIF_pode_acres_item(void) { return daruma2::fixa("pode_acres_item", 0); }

// Unlike the two answers above, 1 here means yes: ECFIF_desc_item_pos takes a position.
int ECFIF_suporta_desc_item_pos(void) { return 1; }

int ECFIF_abre_gaveta(void) { return yv::guard(kFalhaInterna, daruma2::abre_gaveta); }

}  // extern "C"
