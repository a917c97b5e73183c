// The Bematech driver's fiscal sale: the receipt's opening with the consumer
// data, items with their descriptive lines, discounts, surcharges and
// cancellations, subtotal and total, payments and the closing with the
// promotional lines, each recovering the failures the printer may have
// carried out all the same; and the capability answers asked before a sale.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "bematech2_chamadas.hpp"
#include "bin.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;
using quadro2::texto_log;

// An operation that can be repeated zeroes ecfaux_codigo_repete once its arguments are accepted
// and ends by leaving its own code here when it fails. The values must stay distinct, since the
// code is what tells a repetition which operation to run again.
constexpr int kRepeteCancAnterior = 5, kRepeteCancCupom = 6, kRepeteCancItem = 7, kRepeteDescItem = 8,
              kRepeteAcrescItem = 9, kRepeteDescSubtot = 10, kRepeteAcrescSubtot = 11, kRepeteFimVenda = 18,
              kRepetePagamento = 19, kRepeteSubtotal = 20, kRepeteTotal = 21, kRepeteIniciaCf = 23, kRepeteItem = 30;
// Passes that tres_passos gives to a subtotal or a total.
constexpr int kTentativas = 3;

// Where the long item description's first line ends, and the CV0909 step.
constexpr int kColunaMFD = 29, kColunaCV0909 = 45, kPassoCV0909 = 64;
// Characters of the description on the older models; the buffer in vende_item_antigo is one longer
// for the terminator.
constexpr int kDescricaoAntiga = 29;
// Columns shared by the two payment texts: a 48-column printer gives 48 to the first and leaves 32
// to the second.
constexpr int kLarguraPagamento = 80;
// Highest form number accepted, counted from 1. The limit for linked receipts below it is compared
// with a number counted from 0, so its 19 lets form 20 through and stops form 21.
constexpr int kMaxFormaPagamento = 49;
constexpr int kMaxFormaComVinculado = 19;

// Extended errors of a payment and of a closing that the printer reports
// although it carried them out.
constexpr int kEstendidoPagamentoFeito = 22, kEstendidoFechamentoFeito = 66;

// Digits that a value field of the maker's arguments holds (its width less
// the comma).
constexpr int kDigitosPreco = 7, kDigitosQuantidade = 6, kDigitosQuantidadeInteira = 7;

// ---- Arguments ----

long numero(const char* texto) {
  // Reads only the leading digits and stops at the first other character: "1500" gives 1500,
  // "12,5" gives 12, and a null or empty text gives 0.
  long n = 0;
  for (const char* p = texto; p != nullptr && *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}

// The interface's 2-decimal price with 3 decimals.
std::string preco_3_casas(const char* preco, int largura) {
  // Appending a zero multiplies by ten, which turns 2 decimals into 3: "1250" (12.50) becomes
  // "12500" (12.500). This is why a 7-digit price needs the 9-wide field: 8 digits and the comma.
  // A null price becomes "0".
  std::string com_zero = std::string(preco != nullptr ? preco : "") + "0";
  return campo_valor(com_zero.c_str(), largura, 4);
}

// The helper receives the address of the cursor c and may move it, so buf is kept apart as the
// start of the text to return.
std::string campo(const char* texto, int flags, int largura) {
  char buf[256];
  char* c = buf;
  quadro2::ecfaux_insere_campo(&c, texto, flags, largura, 0);
  return buf;
}

// The width is 13 on the older models and 14 on the others; valores_do_item_cabem tests the code
// against the same two widths, so they must change together.
std::string codigo_do_item(const char* codigo, int largura) {
  return campo(codigo, quadro2::kZeros | quadro2::kDireita | quadro2::kCompleto, largura);
}

// The tax code: the last 3 characters, without leading blanks.
std::string aliquota_do_item(const char* aliquota) {
  std::string a = campo(aliquota, quadro2::kDireita | quadro2::kCompleto, 3);
  // On an all-blank code find_first_not_of gives npos, and substr would throw on it; taking the
  // smaller of npos and the size yields an empty text instead.
  return a.substr(std::min(a.find_first_not_of(' '), a.size()));
}

std::string unidade_do_item(const char* unidade) {
  char buf[8];
  quadro2::ecfaux_monta_unidade(buf, unidade);
  return sem_brancos_no_fim(buf);
}

std::string descricao_longa(const char* descricao, int coluna, int passo) {
  char buf[256];
  int n = 0;
  quadro2::ecfaux_monta_descricao_longa(buf, descricao, &n, coluna, passo);
  return sem_brancos_no_fim(buf);
}

// The MFD models cancel the current or the previous receipt alike, with the
// consumer data stored for it.
int cancela_cupom_mfd() {
  Cliente c = cliente_guardado();
  std::string cpf = c.cpf, nome = c.nome, end = c.endereco;
  return chama_textos(kCancelaCupomMFD, cpf, nome, end);
}

// Runs after a subtotal or total that succeeded, so that the payments registered from then on are
// summed from zero. The kind of open document is kept and the day is marked open.
void zera_total_pago() {
  std::memset(ecflocal_d.total_pago, 0, sizeof ecflocal_d.total_pago);
  quadro2::define_documento(quadro2::doc_aberto(), quadro2::kDiaAberto);
}

// Adds in place, in the 8 raw bytes of the persistent block: a payment of 1000 followed by one of
// 250 leaves 1250. A null value is handed on as an empty text, never as a null pointer.
void soma_ao_total_pago(const char* valor) {
  auto* total = reinterpret_cast<BIN8*>(ecflocal_d.total_pago);
  BIN8 v;
  _ato8(&v, valor != nullptr ? valor : "");
  _8soma(total, total, &v);
}

// ---- Items ----

int vende_item_antigo(const char* codigo, const char* descricao, const char* quantidade, const char* preco,
                      const char* aliquota) {
  // The column count stays 0 until a connection has probed the model, so an item is refused here
  // rather than laid out for an unknown printer.
  if (FPBEMATECH2_colunas_ecf == 0) return ECFIF_ERRO_ARGUMENTO;
  std::string cod = codigo_do_item(codigo, 13);
  char desc[kDescricaoAntiga + 1];
  quadro2::ecfaux_copia_ajustando(desc, descricao, kDescricaoAntiga);
  std::string descr = sem_brancos_no_fim(desc);
  std::string aliq = aliquota_do_item(aliquota);
  // The interface's quantity has 3 decimals: a whole one goes as the
  // number of units, a fractional one with its 3 decimals.
  const long q = numero(quantidade);
  // Three decimals make 1000 one unit: "2000" has remainder 0 and goes as type "I" with "2", while
  // "1500" leaves 500 and goes as type "F" in the 7-wide decimal field.
  const bool inteira = q % 1000 == 0;
  std::string tipo = inteira ? "I" : "F";
  std::string qtd = inteira ? std::to_string(q / 1000) : campo_valor(quantidade, 7, 4);
  constexpr int kCasasPreco = 3;
  std::string pr = preco_3_casas(preco, 9);
  std::string tipo_desconto = "%", desconto = "   ";
  if (quadro2::log_ligado(kLogEntrada))
    loga(kLogEntrada, "Bematech_FI_VendeItem(%s;%s;%s;%s;%s;%d;%s;%s;%s)...", cod.c_str(), descr.c_str(), aliq.c_str(),
         tipo.c_str(), qtd.c_str(), kCasasPreco, pr.c_str(), tipo_desconto.c_str(), desconto.c_str());
  // The maker's function takes an int among its texts, so it cannot go through chama_textos and is
  // called with its full signature. The arguments are local strings because the signature asks for
  // writable char pointers.
  int r = chama_fornecedor<int(char*, char*, char*, char*, char*, int, char*, char*, char*)>(kVendeItem, [&](auto f) {
    return f(cod.data(), descr.data(), aliq.data(), tipo.data(), qtd.data(), kCasasPreco, pr.data(),
             tipo_desconto.data(), desconto.data());
  });
  // The raw return value is turned into the interface's code here. The list repeats the arguments
  // in call order, with the int written as text, so "3" must follow kCasasPreco if that changes.
  return relata(kVendeItem, {cod, descr, aliq, tipo, qtd, "3", pr, tipo_desconto, desconto}, r);
}

int vende_item_departamento(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                            const char* preco, const char* aliquota) {
  if (FPBEMATECH2_colunas_ecf == 0) return ECFIF_ERRO_ARGUMENTO;
  std::string cod = codigo_do_item(codigo, 14);
  // The first line ends at column 29 and the next ones advance by the printer's own width, 48 on
  // an MP4000FI for example; the CV0909 sale uses fixed columns instead.
  std::string descr = descricao_longa(descricao, kColunaMFD, FPBEMATECH2_colunas_ecf);
  std::string aliq = aliquota_do_item(aliquota);
  std::string pr = preco_3_casas(preco, 9);
  std::string qtd = campo_valor(quantidade, 7, 4);
  // The sale itself carries no surcharge or discount: both fields get the same form of a null
  // value, and acresc_desc_item applies real ones afterwards by item position.
  std::string acrescimo = campo_valor(nullptr, 8, 3), desconto = acrescimo;
  std::string departamento = "01";
  std::string un = unidade_do_item(unidade);
  anuncia(kVendeItemDepartamento, {cod, descr, aliq, pr, qtd, acrescimo, desconto, departamento, un});
  return chama_textos(kVendeItemDepartamento, cod, descr, aliq, pr, qtd, acrescimo, desconto, departamento, un);
}

int vende_item_cv0909(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                      const char* preco, const char* aliquota) {
  if (FPBEMATECH2_colunas_ecf == 0) return ECFIF_ERRO_ARGUMENTO;
  std::string cod = codigo_do_item(codigo, 14);
  std::string descr = descricao_longa(descricao, kColunaCV0909, kPassoCV0909);
  std::string aliq = aliquota_do_item(aliquota);
  std::string qtd = campo_valor(quantidade, 7, 4);
  constexpr int kCasasQuantidade = 3;
  // The price keeps its 2 decimals here, so 7 digits and the comma fill the 8-wide field. The
  // field, and the "2" sent in casas_preco, have to agree, or the printer would read another
  // price.
  std::string pr = campo_valor(preco, 8, 3);
  std::string un = unidade_do_item(unidade);
  std::string casas_preco = "2";
  // Options 2 and 3 send "A" and everything else, out-of-range values included, sends "T". This
  // matches modo_multiplicacao, which answers 1 or 2 for the first group and 0 for the rest.
  std::string arredonda = opcoes.multiplic == 2 || opcoes.multiplic == 3 ? "A" : "T";
  if (quadro2::log_ligado(kLogEntrada))
    loga(kLogEntrada, "Bematech_FI_VendeItemCV0909(%s;%s;%s;%s;%d;%s;%s;%s;%s)...", cod.c_str(), descr.c_str(),
         aliq.c_str(), qtd.c_str(), kCasasQuantidade, pr.c_str(), un.c_str(), casas_preco.c_str(), arredonda.c_str());
  int r =
      chama_fornecedor<int(char*, char*, char*, char*, int, char*, char*, char*, char*)>(kVendeItemCV0909, [&](auto f) {
        return f(cod.data(), descr.data(), aliq.data(), qtd.data(), kCasasQuantidade, pr.data(), un.data(),
                 casas_preco.data(), arredonda.data());
      });
  return relata(kVendeItemCV0909, {cod, descr, aliq, qtd, "3", pr, un, casas_preco, arredonda}, r);
}

// Borrows the caller's pointers and owns nothing, so it must not outlive the call to
// registra_item. It lets the same item be sent a second time without passing six arguments around.
struct Item {
  const char *codigo, *descricao, *quantidade, *unidade, *preco, *aliquota;
};

// The family is known only after the model was probed, so a session has to be ensured before this.
// The older models' call has no field for the unit, which is dropped there.
int vende(const Item& i) {
  if (familia_antiga()) return vende_item_antigo(i.codigo, i.descricao, i.quantidade, i.preco, i.aliquota);
  if (familia_cv0909()) return vende_item_cv0909(i.codigo, i.descricao, i.quantidade, i.unidade, i.preco, i.aliquota);
  return vende_item_departamento(i.codigo, i.descricao, i.quantidade, i.unidade, i.preco, i.aliquota);
}

// Results after which the printer may have registered the item all the
// same, and results of a printer that was still busy with it.
bool talvez_registrado(int r) { return r == 11 || r == 12 || r == 37 || r == 40 || r == 71; }
bool ocupada(int r) { return r == 41 || r == 43; }

// The item counts as registered when the last item number moved on.
bool item_avancou(int antes) {
  // If the number cannot be read, the answer is false and the caller keeps the original failure.
  // With 4 before the sale, a reading of 5 means registered and a reading of 4 means not.
  int depois = 0;
  if (ecflocal_ultimo_item_vendido(&depois) != 0 || depois == antes) return false;
  loga(kLogSaida, "RegItLib: tratando como sucesso.");
  return true;
}

int apos_venda(int r, int antes) {
  if (r == 0) {
    quadro2::ecfaux_limpa_linhas(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo);
    return 0;
  }
  // The item number is asked only after the doubtful results; any other failure goes back
  // unchanged, without another query to the printer.
  if (talvez_registrado(r) && item_avancou(antes)) return 0;
  return r;
}

// Sells the item at most twice. After a busy result (41 or 43) the last item number decides: with
// antes at 4, a reading of 5 ends as success, and a reading of 4 leads to one more sale. If the
// number cannot be read, the first failure is returned, because selling again blindly could
// register the item twice.
int vende_verificando(const Item& item, int antes) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  r = vende(item);
  if (!ocupada(r)) return apos_venda(r, antes);
  int depois = 0;
  if (ecflocal_ultimo_item_vendido(&depois) != 0) return r;
  if (depois != antes) {
    loga(kLogSaida, "RegItLib: tratando como sucesso.");
    return 0;
  }
  // Results 41 and 43 drop the connection, so it has to be established again before the second
  // sale. That second result is not retried, only checked by apos_venda.
  r = ecflocal_garante_sessao();
  return r != 0 ? r : apos_venda(vende(item), antes);
}

// The values and the code the maker's fields hold whole.
bool valores_do_item_cabem(const Item& i) {
  // On the older models a whole quantity travels as plain units, so "1000000" (1000 units) fits in
  // 7 digits. The other models write the decimals too, and their 7-wide field holds 6 digits
  // beside the comma, so the same quantity is refused there.
  const bool inteira = numero(i.quantidade) % 1000 == 0;
  const int digitos_qtd = familia_antiga() && inteira ? kDigitosQuantidadeInteira : kDigitosQuantidade;
  return valor_cabe(i.quantidade, digitos_qtd) && valor_cabe(i.preco, kDigitosPreco) &&
         quadro2::codigo_cabe(i.codigo, familia_antiga() ? 13 : 14, true);
}

// ---- Payments ----

// The payment text: the first text on the printer's columns, the second on
// the rest of 80, through the printer's filter, without trailing blanks.
std::string texto_pagamento(const char* texto1, const char* texto2) {
  // Clamping to 0..80 keeps both widths from going negative, since the second one is 80 less this
  // value.
  const int colunas = std::min<int>(std::max<int>(FPBEMATECH2_colunas_ecf, 0), kLarguraPagamento);
  auto ajustado = [](const char* t, int largura) {
    std::string s(t != nullptr ? t : "");
    // The resize both pads a short text and cuts a long one, so the second text starts exactly
    // where the printer's first line ends.
    s.resize(static_cast<std::size_t>(largura), ' ');
    for (char& c : s) c = static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(c)));
    return s;
  };
  // Two null or empty texts end up as blanks only and are trimmed to nothing, which
  // efetua_pagamento uses to pick the older models' call without a text.
  return sem_brancos_no_fim(ajustado(texto1, colunas) + ajustado(texto2, kLarguraPagamento - colunas));
}

bool tem_texto(const char* t) { return t != nullptr && t[0] != '\0'; }

int efetua_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  if (indice > kMaxFormaPagamento) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  char idx[16];
  // The form goes as at least two digits: 3 becomes "03". The upper limit was checked above,
  // before any contact with the printer.
  std::snprintf(idx, sizeof idx, "%02d", indice);
  std::string forma = idx, v = valor_14(valor), texto = texto_pagamento(texto1, texto2);
  std::string parcelas = "01", codigo = "07";
  if (familia_antiga()) {
    if (!texto.empty()) {
      anuncia(kEfetuaFormaPagamentoIndiceDescricaoForma, {forma, v, texto});
      return chama_textos(kEfetuaFormaPagamentoIndiceDescricaoForma, forma, v, texto);
    }
    anuncia(kEfetuaFormaPagamentoIndice, {forma, v});
    return chama_textos(kEfetuaFormaPagamentoIndice, forma, v);
  }
  if (familia_cv0909()) {
    anuncia(kEfetuaFormaPagamentoIndiceCV0909, {forma, v, parcelas, texto, codigo});
    r = chama_textos(kEfetuaFormaPagamentoIndiceCV0909, forma, v, parcelas, texto, codigo);
  } else {
    anuncia(kEfetuaFormaPagamentoIndiceMFD, {forma, v, parcelas, texto});
    r = chama_textos(kEfetuaFormaPagamentoIndiceMFD, forma, v, parcelas, texto);
  }
  // Only the MFD and CV0909 families get this far, as the older ones returned above. Without this
  // step a payment already taken would be reported as failed, and a repetition would pay it again.
  if (r != 0 && ecflocal_ultimo_erro_estendido == kEstendidoPagamentoFeito) {
    loga(kLogSaida, "forma_de_pagamento()=%d, tratado como OK.", r);
    r = 0;
  }
  return r;
}

// CV0909: whether the printer's table marks the form (1-based) as one that
// takes a linked receipt; -1 when the table cannot be read.
int forma_tem_vinculado(int indice) {
  char resposta[kTamResposta];
  if (le_texto(kTabelaFormasPagamento, resposta) != 0) return -1;
  // The table has two list fields per form: form 3 gives i = 2 and reads field 5. Forms from 21 on
  // answer 0 without looking at the list.
  const int i = indice - 1;
  if (i > kMaxFormaComVinculado) return 0;
  char flag[4] = "";
  // An answer that ends before the flag: the form takes one.
  bool tem = !ecflocal_campo_da_lista(flag, resposta, 2 * i + 1, 1) || flag[0] == '1';
  loga(kLogEntrada, "pagto.c,%d:[%s].", indice, flag);
  return tem ? 1 : 0;
}

void guarda_se_vinculavel(int indice, const char* forma, const char* valor) {
  // Outside the CV0909 family, or when its table cannot be read, the form number decides: form 1
  // is not kept and form 2 onwards is.
  int tem = familia_cv0909() ? forma_tem_vinculado(indice) : -1;
  if (tem < 0) tem = indice >= 2 ? 1 : 0;
  if (tem != 0) ecflocal_guarda_pagamento(indice, forma, valor);
}

// ---- One pass of the subtotal and of the total ----


// A non-fiscal receipt with a value that the printer itself keeps.
bool recebimento_no_ecf() {
  return quadro2::doc_aberto() == quadro2::kNaoFiscal && ecflocal_cnf_simulado(ecflocal_d.rep_indice_cnf) == 0 &&
         !zero(ecflocal_d.rep_valor);
}

// One pass of the subtotal. The flags are read afresh in each pass, so a receipt that is already
// totalled gets no further command. On the older models only the session is ensured: nothing is
// sent and the paid total is left as it is.
int subtotaliza() {
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_garante_sessao();
  if (r == 0 && !familia_antiga()) {
    short flags = 0;
    r = le_flags_fiscais(&flags);
    if (r == 0 && (flags & kFlagCupomTotalizado) == 0) {
      if ((flags & kFlagCupomAberto) != 0)
        r = chama_sem_argumentos(kSubTotalizaCupomMFD);
      else if (recebimento_no_ecf())
        r = chama_sem_argumentos(kSubTotalizaRecebimentoMFD);
    }
    if (r == 0) zera_total_pago();
  }
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteSubtotal;
  return r;
}

int totaliza() {
  quadro2::ecfaux_codigo_repete = 0;
  // The subtotal has its own three passes, so three failing passes of the total can run it up to
  // nine times. If it fails, the repeat code it left is replaced below by the total's, so that a
  // repetition runs the whole total.
  int r = guarda_subtotal(nullptr);
  if (r == 0) r = ecflocal_garante_sessao();
  short flags = 0;
  if (r == 0) r = le_flags_fiscais(&flags);
  if (r == 0 && (flags & kFlagCupomTotalizado) == 0) {
    const bool aberto = (flags & kFlagCupomAberto) != 0;
    if (familia_antiga()) {
      if (aberto) {
        // A discount of zero percent starts the closing.
        std::string tipo = "D", modo = "%", valor = "0000";
        r = chama_textos(kIniciaFechamentoCupom, tipo, modo, valor);
      }
    } else if (aberto) {
      r = chama_sem_argumentos(kTotalizaCupomMFD);
    } else if (recebimento_no_ecf()) {
      r = chama_sem_argumentos(kTotalizaRecebimentoMFD);
    }
  }
  if (r == 0)
    zera_total_pago();
  else
    quadro2::ecfaux_codigo_repete = kRepeteTotal;
  return r;
}

// Runs the step until it answers 0, three times at most, and returns the last result: failures 40,
// 40 and then 0 give 0. The text is only logged; the step does not receive it.
template <typename Passo>
int tres_passos(const char* nome, const char* texto, Passo passo) {
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    loga(kLogEntrada, "%s(%s)...", nome, texto_log(texto));
    r = passo();
    loga(kLogSaida, "%s(%s)=%d.", nome, texto_log(texto), r);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativas, r);
  }
  return r;
}

int acresc_desc_item(const char* nome, int posicao, const char* valor, const char* tipo, int codigo) {
  loga(kLogEntrada, "%s(%d,%s)...", nome, posicao, texto_log(valor));
  // Refused before the position and value are kept for the repeat.
  const auto campo = quadro2::posicao_do_item(posicao);
  if (!campo || !valor_cabe(valor)) {
    loga(kLogSaida, "%s(%d,%s)=%d.", nome, posicao, texto_log(valor), ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  // Position and value go to the persistent block before the printer is contacted, so that a
  // failure at any later step leaves a repetition with its arguments.
  ecflocal_d.rep_posicao = posicao;
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
  int r = ecflocal_garante_sessao();
  // This test has to follow the session, because the family is not known before the model was
  // probed.
  if (r == 0 && familia_antiga()) r = ECFIF_NAO_SUPORTADO;
  if (r == 0) {
    std::string pos = std::to_string(posicao), t = tipo, modo = "$", v = valor_14(valor);
    r = chama_textos(familia_cv0909() ? kAcrescimoDescontoItemCV0909 : kAcrescimoDescontoItemMFD, pos, t, modo, v);
  }
  loga(kLogSaida, "%s(%d,%s)=%d.", nome, posicao, texto_log(valor), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = codigo;
  return r;
}

int acresc_desc_subtotal(const char* nome, const char* valor, const char* tipo, int codigo) {
  loga(kLogEntrada, "%s(%s)...", nome, texto_log(valor));
  // Refused before the value is kept for the repeat.
  if (!valor_cabe(valor)) {
    loga(kLogSaida, "%s(%s)=%d.", nome, texto_log(valor), ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    std::string t = tipo, modo = "$", v = valor_14(valor);
    // On the older models a subtotal discount or surcharge is the start of the closing, the same
    // function totaliza calls with zero percent. The other two families have a function of their
    // own for it.
    const int slot = familia_antiga()   ? kIniciaFechamentoCupom
                     : familia_cv0909() ? kAcrescimoDescontoSubtotalCV0909
                                        : kAcrescimoDescontoSubtotalMFD;
    r = chama_textos(slot, t, modo, v);
  }
  loga(kLogSaida, "%s(%s)=%d.", nome, texto_log(valor), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = codigo;
  return r;
}

// A capability answer: 'antiga' for the older models and an unreachable
// printer, else 'outras'.
int capacidade(const char* nome, int antiga, int outras) {
  loga(kLogEntrada, "%s()...", nome);
  // The session comes first in the condition because the family test depends on it; when it fails,
  // the older models' answer is given. For max_itens_anteriores that means 100 without a printer
  // and 300 on an MP4000FI.
  const int valor = ecflocal_garante_sessao() != 0 || familia_antiga() ? antiga : outras;
  loga(kLogSaida, "%s()=%d.", nome, valor);
  return valor;
}

int pode_canc_anterior() {
  loga(kLogEntrada, "pode_canc_anterior()...");
  // Yes is the answer when there is no session or when the library lacks the flags function; f
  // serves only for that lookup. A failed read of the flags gives no, and a good read follows the
  // flag.
  int pode = 1;
  void* f = nullptr;
  if (ecflocal_garante_sessao() == 0 && ecflocal_pega_funcao(&f, kFlagsFiscais) == 0) {
    short flags = 0;
    int r = le_flags_fiscais(&flags);
    if (r != 0) {
      loga(kLogSaida, "pode_canc_anterior()=%d, tratado como OK.", r);
      pode = 0;
    } else {
      pode = (flags & kFlagSemCancelamento) == 0 ? 1 : 0;
    }
  }
  loga(kLogSaida, "pode_canc_anterior()=%d.", pode);
  return pode;
}

int maximo_de_itens() {
  // Remembers the last value logged, so that repeated queries write to the log only on a change.
  // Starting at -1, outside 1 to 999, makes the first answer count as one.
  static int ultimo_logado = -1;
  int n = 0;
  auxiliares::pega_valor_na_faixa(&n, 999, 1, 999, opcoes.maximo_de_itens);
  if (n != ultimo_logado) {
    loga(kLogSaida, "maximo_de_itens()=%d.", n);
    ultimo_logado = n;
  }
  return n;
}

int modo_multiplicacao() {
  // Options 1 to 3 become modes 0 to 2, so 3 gives 2; anything else, such as 0 or 7, gives mode 0.
  const int modo = opcoes.multiplic >= 1 && opcoes.multiplic <= 3 ? opcoes.multiplic - 1 : 0;
  loga(kLogBruto, "Multipl=%d(forc=%d)", modo, opcoes.multiplic);
  return modo;
}

// Only stores the line, a null one as empty, and answers 0 without contacting the printer. The
// stored lines are cleared by apos_venda when the sale returns 0.
int descritivo(int indice, const char* texto) {
  loga(kLogEntrada, "descritivo(%d,%s)", indice, texto_log(texto));
  quadro2::ecfaux_guarda_linha(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo, indice,
                               texto != nullptr ? texto : "");
  return 0;
}

int desconto_item(const char* valor) {
  loga(kLogEntrada, "desconto_item(%s)...", texto_log(valor));
  // Checked before the last item is looked up, so a value that does not fit costs no query. After
  // that the discount goes by explicit position, so a repetition aims at the same item even if
  // others were sold since.
  if (!valor_cabe(valor)) {
    loga(kLogSaida, "desconto_item(%s)=%d.", texto_log(valor), ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  int numero_item = 0;
  int r = ecflocal_ultimo_item_vendido(&numero_item);
  if (r == 0) {
    loga(kLogSaida, "RegItLib:%d.", numero_item);
    r = desc_item_pos(numero_item, valor);
  }
  loga(kLogSaida, "desconto_item(%s)=%d.", texto_log(valor), r);
  return r;
}

// The current receipt or the previous one.
int cancela(bool anterior) {
  const char* nome = anterior ? "canc_anterior" : "canc_cupom";
  loga(kLogEntrada, "%s()...", nome);
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    if (familia_antiga()) {
      // The older models have a single command for the current and the previous receipt; only the
      // log name and the repeat code differ.
      r = chama_sem_argumentos(kCancelaCupom);
    } else if (!familia_cv0909()) {
      r = cancela_cupom_mfd();
    } else if (!anterior) {
      r = chama_sem_argumentos(kCancelaCupomAtualCV0909);
    } else {
      // The CV0909 models cancel the previous receipt by its number.
      char coo[kTamResposta] = {};
      int valor = 0;
      r = chama_fornecedor<int(char*)>(
          kNumeroCupomCV0909, [&](auto f) { return f(coo); }, &valor);
      loga(kLogBruto, "Bematech_FI_NumeroCupomCV0909(%s)=%d(*).", coo, valor);
      if (r == 0) {
        // The receipt number has nine digits, as in "000000999"; whatever the answer holds after
        // them is cut off before the number is sent back as the argument.
        coo[9] = '\0';
        std::string c = coo;
        r = chama_textos(kCancelaCupomCV0909, c);
      }
    }
  }
  return termina(nome, r, anterior ? kRepeteCancAnterior : kRepeteCancCupom);
}

}  // namespace

// ---- The sale road ----

int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) {
  loga(kLogEntrada, "inicia_cf(%s,%s,%s)...", texto_log(cpf_cnpj), texto_log(nome), texto_log(endereco));
  quadro2::ecfaux_codigo_repete = 0;
  // Paper is checked before the receipt is opened, so that a refusal leaves no receipt open on the
  // printer.
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r != 0) return termina("inicia_cf", r, kRepeteIniciaCf);
  r = ecflocal_garante_sessao();
  if (r != 0) return termina("inicia_cf", r, kRepeteIniciaCf);
  Cliente c = cliente(cpf_cnpj, nome, endereco);
  std::string cpf = c.cpf, nm = c.nome, end = c.endereco;
  if (familia_antiga()) {
    anuncia(kAbreCupom, {cpf});
    r = chama_textos(kAbreCupom, cpf);
  } else {
    const int slot = familia_cv0909() ? kAbreCupomCV0909 : kAbreCupomMFD;
    anuncia(slot, {cpf, nm, end});
    r = chama_textos(slot, cpf, nm, end);
  }
  // A failed answer does not prove that nothing was opened. If the printer's state shows a receipt
  // open or already totalled, or is incoherent, the opening counts as done; otherwise a repetition
  // would try to open a second one.
  if (r != 0 && estado_em({kEstadoCupomAberto, kEstadoCupomTotalizado, kEstadoIncoerente})) {
    loga(kLogSaida, "inicia_cf()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) {
    ECFIF_identifica_consumidor(0, nullptr);
    // The payment list is emptied only once the receipt counts as open, since its entries belong
    // to one receipt. A failed opening leaves the list as it was.
    std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
    ecflocal_d.n_pagamentos = 0;
    quadro2::define_documento(quadro2::kCupomFiscal, quadro2::kDiaAberto);
  }
  return termina("inicia_cf", r, kRepeteIniciaCf);
}

int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* aliquota) {
  loga(kLogEntrada, "registra_item(%s,%s,%s,%s,%s,%s)...", texto_log(codigo), texto_log(descricao),
       texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota));
  const Item item{codigo, descricao, quantidade, unidade, preco, aliquota};
  // A value or code the maker's fields cannot hold is refused before the
  // item is kept for the repeat: the repeat would sell it, and the item kept
  // before it is the one a repeat must sell. (The widths need the model.)
  int r = ecflocal_garante_sessao();
  // With no session the model is unknown and the widths cannot be tested, so the check is skipped.
  // The item is then still kept below and can be sold by a repetition.
  if (r == 0 && !valores_do_item_cabem(item)) {
    loga(kLogSaida, "registra_item()=%d.", ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  int antes = 0;
  // The item number before the sale is the reference for every later check. If it cannot be read,
  // nothing is sold, since a doubtful result could not be settled afterwards.
  if (r == 0) r = ecflocal_ultimo_item_vendido(&antes);
  if (r == 0) {
    loga(kLogSaida, "RegItLib: %d antes.", antes);
    r = vende_verificando(item, antes);
  }
  loga(kLogSaida, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", texto_log(codigo), texto_log(descricao),
       texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteItem;
  return r;
}

int desc_item_pos(int posicao, const char* valor) {
  return acresc_desc_item("desc_item_pos", posicao, valor, "D", kRepeteDescItem);
}

int acresc_item_pos(int posicao, const char* valor) {
  return acresc_desc_item("acresc_item_pos", posicao, valor, "A", kRepeteAcrescItem);
}

int desconto_subtot(const char* valor) {
  return acresc_desc_subtotal("desconto_subtot", valor, "D", kRepeteDescSubtot);
}

int acresc_subtot(const char* valor) { return acresc_desc_subtotal("acresc_subtot", valor, "A", kRepeteAcrescSubtot); }

int canc_it_posic(int posicao) {
  loga(kLogEntrada, "canc_it_posic(%u)...", static_cast<unsigned>(posicao));
  // The printer takes 3 digits: a position outside them would cancel
  // another item. Refused before it is kept for the repeat.
  const auto campo = quadro2::posicao_do_item(posicao);
  if (!campo) {
    loga(kLogSaida, "canc_it_posic(%u)=%d.", static_cast<unsigned>(posicao), ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_posicao = posicao;
  quadro2::ecfaux_marca_alterado();
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    std::string p = *campo;
    r = chama_textos(kCancelaItemGenerico, p);
  }
  loga(kLogSaida, "canc_it_posic(%u)=%d.", static_cast<unsigned>(posicao), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteCancItem;
  return r;
}

int canc_cupom() { return cancela(false); }

int canc_anterior() { return cancela(true); }

int guarda_subtotal(const char* texto) { return tres_passos("guarda_subtotal", texto, subtotaliza); }

int imprime_total(const char* texto) { return tres_passos("imprime_total", texto, totaliza); }

int forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  loga(kLogEntrada, "forma_de_pagamento(%u,%s,%s,%s)...", static_cast<unsigned>(indice), texto_log(valor),
       texto_log(texto1), texto_log(texto2));
  // A value or form the fields cannot hold is refused before the payment is
  // kept for the repeat (a form past the table answers 19 from its read).
  auto recusa = [&](int r) {
    loga(kLogSaida, "forma_de_pagamento(%u,%s,%s,%s)=%d.", static_cast<unsigned>(indice), texto_log(valor),
         texto_log(texto1), texto_log(texto2), r);
    return r;
  };
  if (!digitos_cabem(valor, kDigitosValor) || indice > kMaxFormaPagamento) return recusa(ECFIF_ERRO_ARGUMENTO);
  char forma[kTamResposta] = {};
  // Forms count from 1 here and from 0 in the table: form 3 reads entry 2, and 0 or a negative
  // number reads entry -1.
  int r = le_forma_de_pagamento(indice >= 1 ? indice - 1 : -1, forma);
  if (r == ECFIF_SEM_MAIS_REGISTROS) return recusa(r);
  // A zero value (null and empty read as zero) pays nothing: nothing to do
  // while the document keeps no value, else refused.
  if (r == 0 && zero(valor)) {
    if (zero(ecflocal_d.rep_valor)) {
      loga(kLogSaida, "forma_de_pagamento()=%d, tratado como OK.", ECFIF_ERRO_ARGUMENTO);
      return 0;
    }
    return recusa(ECFIF_ERRO_ARGUMENTO);
  }
  // From here on the payment is kept for the repeat, and failures leave through fim, which sets
  // the code. That includes a failed read of the form's name, tested only after the arguments are
  // stored.
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_pagamento(indice, valor, texto1, texto2);
  auto fim = [&](int r) {
    loga(kLogSaida, "forma_de_pagamento(%u,%s,%s,%s)=%d.", static_cast<unsigned>(indice), texto_log(valor),
         texto_log(texto1), texto_log(texto2), r);
    if (r != 0) quadro2::ecfaux_codigo_repete = kRepetePagamento;
    return r;
  };
  if (r != 0) return fim(r);
  // Runs only when the payment is accepted: it keeps the form's name as the last one used and adds
  // the value to the paid total.
  auto registra_no_documento = [&] {
    yv::copy_text(ecflocal_d.forma_ultimo_pgto, sizeof ecflocal_d.forma_ultimo_pgto, forma);
    soma_ao_total_pago(valor);
    quadro2::ecfaux_marca_alterado();
  };
  // A non-fiscal receipt that the driver simulates has no counterpart in the printer, so the
  // payment is only added to the stored data and no command is sent. It needs a stored document
  // value; a zero one ends with 1.
  if (quadro2::doc_aberto() == quadro2::kNaoFiscal && ecflocal_cnf_simulado(ecflocal_d.rep_indice_cnf) != 0) {
    if (zero(ecflocal_d.rep_valor)) return fim(1);
    registra_no_documento();
    loga(kLogSaida, "forma_de_pagamento(), tratado como OK.");
    return 0;
  }
  // With zero columns texto_pagamento would give the first text no room at all, so a payment with
  // text is refused. Without text the width does not matter.
  if ((tem_texto(texto1) || tem_texto(texto2)) && FPBEMATECH2_colunas_ecf == 0) return fim(ECFIF_ERRO_ARGUMENTO);
  r = efetua_pagamento(indice, valor, texto1, texto2);
  if (r == 0) {
    // Done only after the payment succeeded and while the session is still open, because on the
    // CV0909 models it reads the printer's table of forms. Its outcome does not change the
    // payment's result.
    if (ecflocal_sessao_aberta != 0) guarda_se_vinculavel(indice, forma, valor);
    registra_no_documento();
  }
  return fim(r);
}

int fim_venda() {
  unsigned char estado = 0;
  // The printer's own state chooses the closing: a non-fiscal receipt goes to fim_cnf, which does
  // the whole job. If the state cannot be read, the closing goes on as that of a sale.
  if (le_estado_do_ecf(&estado) == 0 && estado == kEstadoNaoFiscal) return fim_cnf();
  loga(kLogEntrada, "fim_venda()...");
  quadro2::ecfaux_codigo_repete = 0;
  std::string mensagem = mensagem_promocional();
  int r = ecflocal_garante_sessao();
  if (r == 0) r = chama_textos(familia_cv0909() ? kTerminaFechamentoCupomCV0909 : kTerminaFechamentoCupom, mensagem);
  // A failed closing counts as done when the printer gives extended error 66 (not asked of the
  // older models) or when its state shows no receipt open any more. The state is read only if the
  // first test does not settle it.
  if (r != 0 && ((!familia_antiga() && ecflocal_ultimo_erro_estendido == kEstendidoFechamentoFeito) ||
                 estado_em({kEstadoSemMovimento, kEstadoLivre, kEstadoDiaFechado, kEstadoIncoerente}))) {
    loga(kLogSaida, "fim_venda()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) {
    // The promotional lines and the value are cleared only after success, so that a repetition
    // prints the same message. A value left behind would also affect the next document:
    // forma_de_pagamento accepts a zero payment only while rep_valor is zero.
    quadro2::ecfaux_limpa_linhas(quadro2::linhas_publicit(), quadro2::kLinhasPublicit);
    std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
    quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia());
  }
  return termina("fim_venda", r, kRepeteFimVenda);
}

}  // namespace bematech2

using namespace bematech2;

extern "C" {

// The functions from here on have C linkage so that they can be looked up by name in the loaded
// library. They hold no logic of their own and forward to the functions above through a guard.
int FPBEMATECH2_inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) {
  return guarda([&] { return inicia_cf(cpf_cnpj, nome, endereco); });
}

int FPBEMATECH2_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                              const char* preco, const char* aliquota) {
  return guarda([&] { return registra_item(codigo, descricao, quantidade, unidade, preco, aliquota); });
}

int ECFIF_descritivo(int indice, const char* texto) {
  return guarda([&] { return descritivo(indice, texto); });
}

int ECFIF_desconto_item(const char* valor) {
  return guarda([&] { return desconto_item(valor); });
}

int ECFIF_desc_item_pos(int posicao, const char* valor) {
  return guarda([&] { return desc_item_pos(posicao, valor); });
}

int ECFIF_acresc_item_pos(int posicao, const char* valor) {
  return guarda([&] { return acresc_item_pos(posicao, valor); });
}

int ECFIF_desconto_subtot(const char* valor) {
  return guarda([&] { return desconto_subtot(valor); });
}

int ECFIF_acresc_subtot(const char* valor) {
  return guarda([&] { return acresc_subtot(valor); });
}

int ECFIF_canc_it_posic(int posicao) {
  return guarda([&] { return canc_it_posic(posicao); });
}

int ECFIF_canc_cupom(void) { return guarda(canc_cupom); }

int ECFIF_canc_anterior(void) { return guarda(canc_anterior); }

int ECFIF_guarda_subtotal(const char* texto) {
  return guarda([&] { return guarda_subtotal(texto); });
}

int ECFIF_imprime_total(const char* texto) {
  return guarda([&] { return imprime_total(texto); });
}

int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  return guarda([&] { return forma_de_pagamento(indice, valor, texto1, texto2); });
}

int ECFIF_fim_venda(void) { return guarda(fim_venda); }

// The queries answer a value instead of an error code, so their guard gets a fallback as its first
// argument. Each fallback equals what the function answers without a printer or by default: 1
// here, 100 for max_itens_anteriores, 999 for maximo_de_itens.
int ECFIF_pode_canc_anterior(void) { return yv::guard(1, pode_canc_anterior); }

int ECFIF_pode_desc_item(void) {
  return yv::guard(1, [] { return capacidade("pode_desc_item", 1, 0); });
}

int ECFIF_pode_acres_item(void) {
  return yv::guard(1, [] { return capacidade("pode_acres_item", 1, 0); });
}

// The 0 for the older models agrees with acresc_desc_item, which answers ECFIF_NAO_SUPORTADO
// there.
int ECFIF_suporta_desc_item_pos(void) {
  return yv::guard(0, [] { return capacidade("suporta_desc_item_pos", 0, 1); });
}

int ECFIF_max_itens_anteriores(void) {
  return yv::guard(100, [] { return capacidade("max_itens_anteriores", 100, 300); });
}

int ECFIF_maximo_de_itens(void) { return yv::guard(999, maximo_de_itens); }

int ECFIF_modo_multiplicacao(void) { return yv::guard(0, modo_multiplicacao); }

}  // extern "C"
