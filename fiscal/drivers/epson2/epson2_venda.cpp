// The Epson driver's fiscal sale: the coupon's opening with the consumer
// data, items with their descriptive lines, discounts and surcharges,
// cancellations, payments with the records a linked receipt draws on, the
// closing with the promotional lines, the CF-e search key, and the
// capability answers asked before a sale; each recovering the failures the
// printer may have carried out all the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "epson2.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;
using quadro2::texto_log;

// An operation of this file that fails leaves its code in ecfaux_codigo_repete. Each one clears
// that field first, so a code found there belongs to the latest operation that got past its
// argument checks.
constexpr int kRepeteCancAnterior = 5, kRepeteCancCupom = 6, kRepeteCancItem = 7, kRepeteDescItem = 8,
              kRepeteAcrescItem = 9, kRepeteDescSubtot = 10, kRepeteAcrescSubtot = 11, kRepeteFimVenda = 18,
              kRepetePagamento = 19, kRepeteIniciaCf = 23, kRepeteItem = 30;

// Characters of the long description without the NUL; epson_monta_descricao_longa sizes its buffer
// from it and acrescenta_brancos stops padding at it, so the two must keep using the same
// constant.
constexpr int kMaxDescricao = 233;
constexpr int kLarguraLinhaMaxima = 51;
// Room for the description on the item's first line differs by call generation: 36 characters in
// the first one, 37 on the SCU models. Text past it starts on a new printer line.
constexpr int kPrimeiraLinha = 36, kPrimeiraLinhaScu = 37;
// The first is the number of payment records the persistent block holds, the second the highest
// payment form index accepted by paga. They are equal but independent limits.
constexpr int kMaxPagamentos = 20, kMaxForma = 20;
// These two count differently: the key's 45 characters leave out the NUL, so its buffer needs 46
// bytes, while the 16 of the COO include it.
constexpr std::size_t kTamChaveCfe = 45, kTamCooCfe = 16;

}  // namespace

// ---- Texts laid out for the maker's arguments ----

std::string campo(const char* texto, int flags, int largura) {
  // The helper moves the cursor past what it wrote, so the distance from the start is the length
  // of the result. The extra byte leaves room for a NUL after a full field.
  std::string buf(static_cast<std::size_t>(largura) + 1, '\0');
  char* c = buf.data();
  quadro2::ecfaux_insere_campo(&c, texto, flags, largura, 0);
  buf.resize(static_cast<std::size_t>(c - buf.data()));
  return buf;
}

// Right-aligned digits filled with zeros to the whole width: "1234" at 11 gives "00000001234".
// Callers compare the length with the width first, so that an oversized amount is refused before
// it gets here.
std::string zeros(const std::string& texto, int largura) {
  return campo(texto.c_str(), quadro2::kZeros | quadro2::kDireita | quadro2::kCompleto, largura);
}

// At most n characters. The final resize drops the unused bytes, without which empty() would be
// false for a blank result and abre_com_cliente would choose the wrong opening mode.
std::string normaliza(const char* texto, int n) {
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  quadro2::ecfaux_normaliza_texto(buf.data(), texto, n);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

namespace {

std::string unidade_do_item(const char* unidade) {
  char buf[8];
  quadro2::ecfaux_monta_unidade(buf, unidade);
  return buf;
}

// An empty text counts as blank too, since both lengths are then 0. The pointer must not be null.
bool em_branco(const char* t) { return std::strspn(t, " ") == std::strlen(t); }
bool tem_texto(const char* t) { return t != nullptr && t[0] != '\0'; }

// The quantity of the maker's 7-character field: a longer text loses only
// leading zeros, never a digit that counts.
bool quantidade_do_item(const char* quantidade, std::string* saida) {
  // A null quantity is taken as an empty text, which passes the digit test because there is no
  // character to fail it. A sign, a blank or a decimal separator is refused.
  std::string q = quantidade != nullptr ? quantidade : "";
  if (!std::all_of(q.begin(), q.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // The minimum keeps one digit when all are zeros: "00000000" becomes "0". "0001234567" becomes
  // "1234567" and fits, while "12345678" has nothing to lose and is refused on the next line.
  if (q.size() > 7) q.erase(0, std::min(q.find_first_not_of('0'), q.size() - 1));
  if (q.size() > 7) return false;
  *saida = normaliza(q.c_str(), 7);
  return true;
}

// Descriptive lines waiting for the next item rule out the one-line layout even when the option
// asks for it, because that layout has no place for them.
bool alguma_descritiva() {
  for (int k = 0; k < quadro2::kLinhasDescritivo; ++k)
    if (quadro2::linha_usada(quadro2::linhas_descritivo(), k)) return true;
  return false;
}

// Blanks after a part of the long description: up to the first line's
// width, past it to the end of the printer's line.
void acrescenta_brancos(char** cursor, int* n, int largura, int passo) {
  // With largura 36 and passo 48, a text of 30 gets 6 blanks and one of 50 gets 34, ending at 84 =
  // 36 + 48. A text that ends exactly on a line end gets none. The passo test also keeps the
  // remainder from dividing by zero.
  int falta = 0;
  if (*n <= largura) falta = largura - *n;
  else if (passo >= 1 && (*n - largura) % passo != 0) falta = passo - (*n - largura) % passo;
  char* p = *cursor;
  // Stopping at kMaxDescricao leaves the last byte of the caller's buffer for the NUL.
  for (; *n < kMaxDescricao && falta > 0; --falta, ++*n) *p++ = ' ';
  *p = '\0';
  *cursor = p;
}

}  // namespace

// Builds one text in which the description and each used descriptive line start at the beginning
// of a printed line. The printer gets no line breaks: blanks alone push each part to the next
// line, so largura has to be the first-line width of the generation in use.
std::string epson_monta_descricao_longa(const char* descricao, int largura) {
  char buf[kMaxDescricao + 1];
  char* p = buf;
  *p = '\0';
  int n = 0;
  // Lines after the first are as wide as the printer, with 51 as the ceiling. A wrong step here
  // would shift the start of every part that follows.
  const int passo = std::min<int>(FPEPSON2_colunas_ecf, kLarguraLinhaMaxima);
  // Leading digits, then the blanks after them, are dropped from the description: "123 CAFE" is
  // laid out as "CAFE". A null or empty description adds nothing, and the descriptive lines then
  // begin at the first position.
  if (descricao != nullptr && descricao[0] != '\0') {
    while (*descricao >= '0' && *descricao <= '9') ++descricao;
    while (*descricao == ' ') ++descricao;
    quadro2::ecfaux_acrescenta_ajustando(&p, descricao, &n);
    acrescenta_brancos(&p, &n, largura, passo);
  }
  const unsigned char* linhas = quadro2::linhas_descritivo();
  // Unused slots are skipped, so lines stored at positions 0 and 3 print one right after the other
  // with no gap.
  for (int k = 0; k < quadro2::kLinhasDescritivo; ++k) {
    if (!quadro2::linha_usada(linhas, k)) continue;
    quadro2::ecfaux_acrescenta_ajustando(&p, quadro2::texto_da_linha(linhas, k), &n);
    acrescenta_brancos(&p, &n, largura, passo);
  }
  return buf;
}

namespace {

// ---- Items ----

struct Item {
  // The pointers are the caller's own and are not copied, so an Item must not outlive the call
  // that received them. Only the scaled price is owned.
  const char *codigo, *descricao, *quantidade, *unidade, *aliquota;
  std::string preco;  // scaled to the printer's decimals
};

// Whether the item's fields fit the maker's: the line width known, a price
// of at most 8 digits once scaled, the quantity and the code.
bool item_cabe(const Item& i) {
  // Whether the code is zero-filled decides if it fits, so this condition repeats the choice made
  // in vende_item and vende_item_scu. Change it together with them, or a code could be accepted
  // here and then laid out another way.
  std::string qtd;
  const bool zeros_no_codigo = geracao_scu() ? opcoes.codprod_sem_zeros_esquerda == 0
                                             : !(opcoes.regitem_1linha != 0 && !alguma_descritiva());
  return FPEPSON2_colunas_ecf >= 1 && i.preco.size() <= 8 && quantidade_do_item(i.quantidade, &qtd) &&
         quadro2::codigo_cabe(i.codigo, 14, zeros_no_codigo);
}

// The first generation's item call, in two layouts: mode 1 with the code as given and a
// description of up to 36 characters, or mode 2 with the code zero-filled to 14 and the long
// description.
int vende_item(const Item& i) {
  std::string qtd;
  const bool uma_linha = opcoes.regitem_1linha != 0 && !alguma_descritiva();
  // registra_item has checked the fields already; the quantity is converted again because its
  // normalized text is needed here.
  if (!item_cabe(i) || !quantidade_do_item(i.quantidade, &qtd)) return ECFIF_ERRO_ARGUMENTO;
  std::string cod, desc;
  int modo = 2;
  if (uma_linha) {
    cod = normaliza(i.codigo, 14);
    desc = normaliza(i.descricao, kPrimeiraLinha);
    modo = 1;
  } else {
    cod = zeros(i.codigo != nullptr ? i.codigo : "", 14);
    desc = epson_monta_descricao_longa(i.descricao, kPrimeiraLinha);
  }
  std::string un = unidade_do_item(i.unidade), pr = zeros(i.preco, 8), aliq = normaliza(i.aliquota, 7);
  const int cq = casas_quantidade, cv = casas_valor;
  if (modelo_fabricacao()) {
    // Options 2 and 3 both ask for 2 here, any other value for 1. vende_item_scu draws the same
    // line with "A" and "T", so a new option value has to be handled in both.
    const int arredonda = opcoes.multiplic == 2 || opcoes.multiplic == 3 ? 2 : 1;
    loga(kLogEntrada, "EPSON_Fiscal_Vender_Item_AD(%s;%s;%s;%u;%s;%s;%u;%s;%u;%u;%u)...", cod.c_str(), desc.c_str(),
         qtd.c_str(), cq, un.c_str(), pr.c_str(), cv, aliq.c_str(), modo, arredonda, arredonda_fabricacao);
    // The template argument is the signature the maker's function is called with. It must agree
    // with the slot in the order and type of each argument, and the texts are local strings
    // because the parameters are writable char pointers.
    return chama_fornecedor<int(char*, char*, char*, int, char*, char*, int, char*, int, int, int)>(
        kFiscalVenderItemAD, [&](auto f) {
          return f(cod.data(), desc.data(), qtd.data(), cq, un.data(), pr.data(), cv, aliq.data(), modo, arredonda,
                   arredonda_fabricacao);
        });
  }
  loga(kLogEntrada, "EPSON_Fiscal_Vender_Item(%s;%s;%s;%u;%s;%s;%u;%s;%u)...", cod.c_str(), desc.c_str(), qtd.c_str(),
       cq, un.c_str(), pr.c_str(), cv, aliq.c_str(), modo);
  return chama_fornecedor<int(char*, char*, char*, int, char*, char*, int, char*, int)>(
      kFiscalVenderItem, [&](auto f) {
        return f(cod.data(), desc.data(), qtd.data(), cq, un.data(), pr.data(), cv, aliq.data(), modo);
      });
}

// The SCU call takes every argument as text, decimals included, in another order than vende_item:
// rate and unit come before the quantity. It has no one-line mode, so the long description is
// always built.
int vende_item_scu(const Item& i) {
  std::string qtd;
  if (!item_cabe(i) || !quantidade_do_item(i.quantidade, &qtd)) return ECFIF_ERRO_ARGUMENTO;
  std::string cod = opcoes.codprod_sem_zeros_esquerda != 0 ? normaliza(i.codigo, 14)
                                                           : zeros(i.codigo != nullptr ? i.codigo : "", 14);
  std::string desc = epson_monta_descricao_longa(i.descricao, kPrimeiraLinhaScu);
  std::string aliq = normaliza(i.aliquota, 7), un = unidade_do_item(i.unidade), pr = zeros(i.preco, 8);
  std::string cq = std::to_string(casas_quantidade), cv = std::to_string(casas_valor);
  std::string arredonda = opcoes.multiplic == 2 || opcoes.multiplic == 3 ? "A" : "T";
  loga(kLogEntrada, "EPSON_SCU_Fiscal_Vender_ItemEX(%s;%s;%s;%s;%s;%s;%s;%s;%s)...", cod.c_str(), desc.c_str(),
       aliq.c_str(), un.c_str(), qtd.c_str(), cq.c_str(), pr.c_str(), cv.c_str(), arredonda.c_str());
  return chama_fornecedor<int(char*, char*, char*, char*, char*, char*, char*, char*, char*)>(
      kScuFiscalVenderItem, [&](auto f) {
        return f(cod.data(), desc.data(), aliq.data(), un.data(), qtd.data(), cq.data(), pr.data(), cv.data(),
                 arredonda.data());
      });
}

// Results after which the printer may have registered the item all the same.
bool talvez_registrado(int r) { return r == 11 || r == 12 || r == 34 || r == 37 || r == 71; }

// ---- Discounts and surcharges ----

void guarda_valor(const char* valor) {
  // The value is kept as the caller gave it, not scaled, in the persistent block; marking the
  // block as changed has to follow each write to it.
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
}

// Three roads, tried in this order: the manufacturing models, the SCU models, and the rest. Each
// checks the length against its own field before filling with zeros, 11 digits on the first and
// last, 13 on the SCU one.
int desconto_acrescimo_item(bool desconto, int posicao, const std::string& valor) {
  std::string pos = std::to_string(posicao);
  if (modelo_fabricacao()) {
    if (valor.size() > 11) return ECFIF_ERRO_ARGUMENTO;
    std::string v = zeros(valor, 11);
    const int tipo = desconto ? 1 : 0, cv = casas_valor;
    loga(kLogEntrada, "EPSON_Fiscal_Desconto_Acrescimo_ItemEX(%s;%s;%u;%d;%d)...", pos.c_str(), v.c_str(), cv, tipo, 0);
    return chama_fornecedor<int(char*, char*, int, int, int)>(
        kDescontoAcrescimoItemEX, [&](auto f) { return f(pos.data(), v.data(), cv, tipo, 0); });
  }
  if (geracao_scu()) {
    if (valor.size() > 13) return ECFIF_ERRO_ARGUMENTO;
    // The type is reversed between generations: the SCU call wants "0" for a discount and "1" for
    // a surcharge, the other calls 1 for a discount and 0 for a surcharge.
    std::string v = zeros(valor, 13), tipo = desconto ? "0" : "1", um = "1";
    loga(kLogEntrada, "EPSON_SCU_Desconto_Acrescimo_ItemEX(%s;%s;%s;%s)...", tipo.c_str(), um.c_str(), v.c_str(),
         pos.c_str());
    return chama_fornecedor<int(char*, char*, char*, char*)>(
        kScuDescontoAcrescimoItem, [&](auto f) { return f(tipo.data(), um.data(), v.data(), pos.data()); });
  }
  // These models take the discount on the last item: no position is sent.
  if (valor.size() >= 12) return ECFIF_ERRO_ARGUMENTO;
  std::string v = zeros(valor, 11);
  const int tipo = desconto ? 1 : 0, cv = casas_valor;
  loga(kLogEntrada, "EPSON_Fiscal_Desconto_Acrescimo_Item(%s;%u;%d;%d)...", v.c_str(), cv, tipo, 0);
  return chama_fornecedor<int(char*, int, int, int)>(kDescontoAcrescimoItem,
                                                     [&](auto f) { return f(v.data(), cv, tipo, 0); });
}

// The digits the maker's discount and surcharge fields hold.
std::size_t digitos_do_desconto() { return geracao_scu() ? 13 : 11; }

// A value refused (2) changes nothing: not the kept position and value, nor
// what ECFIF_repete runs.
int recusado(const char* nome, int r) {
  loga(kLogSaida, "%s()=%d.", nome, r);
  return r;
}

int acresc_desc_item(const char* nome, int posicao, const char* valor, bool desconto, int codigo) {
  loga(kLogEntrada, "%s(%d,%s)...", nome, posicao, texto_log(valor));
  std::string v;
  int r = valor_zero(valor) ? ECFIF_ERRO_ARGUMENTO : escala_valor(valor, &v, true);
  // Only a bad argument is refused without a trace. Any other failure of the scaling goes on, so
  // that position, value and repeat code are kept and the operation can be repeated.
  if (r == ECFIF_ERRO_ARGUMENTO || (r == 0 && v.size() > digitos_do_desconto()))
    return recusado(nome, ECFIF_ERRO_ARGUMENTO);
  // From here on the operation counts as attempted. Position and value are stored before the
  // session is opened, so a failure to connect can be repeated as well.
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_posicao = posicao;
  guarda_valor(valor);
  if (r == 0) r = epson_garante_sessao();
  if (r == 0) r = desconto_acrescimo_item(desconto, posicao, v);
  return termina(nome, r, codigo);
}

// The same split as for items without the separate manufacturing call, and with the same reversed
// type: "0" is a discount on the SCU models, 1 on the others.
int desconto_acrescimo_subtotal(bool desconto, const std::string& valor) {
  if (geracao_scu()) {
    if (valor.size() >= 14) return ECFIF_ERRO_ARGUMENTO;
    std::string v = zeros(valor, 13), tipo = desconto ? "0" : "1", um = "1";
    loga(kLogEntrada, "EPSON_SCU_Desconto_Acrescimo_SubtotalEX(%s;%s;%s)...", tipo.c_str(), um.c_str(), v.c_str());
    return chama_fornecedor<int(char*, char*, char*)>(kScuDescontoAcrescimoSubtotal,
                                                      [&](auto f) { return f(tipo.data(), um.data(), v.data()); });
  }
  if (valor.size() >= 12) return ECFIF_ERRO_ARGUMENTO;
  std::string v = zeros(valor, 11);
  const int tipo = desconto ? 1 : 0, cv = casas_valor;
  loga(kLogEntrada, "EPSON_Fiscal_Desconto_Acrescimo_Subtotal(%s;%u;%d;%d)...", v.c_str(), cv, tipo, 0);
  return chama_fornecedor<int(char*, int, int, int)>(kDescontoAcrescimoSubtotal,
                                                     [&](auto f) { return f(v.data(), cv, tipo, 0); });
}

int acresc_desc_subtotal(const char* nome, const char* valor, bool desconto, int codigo) {
  loga(kLogEntrada, "%s(%s)...", nome, texto_log(valor));
  std::string v;
  int r = valor_zero(valor) ? ECFIF_ERRO_ARGUMENTO : escala_valor(valor, &v, true);
  if (r == ECFIF_ERRO_ARGUMENTO || (r == 0 && v.size() > digitos_do_desconto()))
    return recusado(nome, ECFIF_ERRO_ARGUMENTO);
  // The kept value is replaced but the kept position is left alone, as a subtotal has none.
  quadro2::ecfaux_codigo_repete = 0;
  guarda_valor(valor);
  if (r == 0) r = epson_garante_sessao();
  if (r == 0) r = desconto_acrescimo_subtotal(desconto, v);
  loga(kLogSaida, "%s(%s)=%d.", nome, texto_log(valor), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = codigo;
  return r;
}

// ---- Payments ----

void soma_ao_total_pago(const std::string& valor) {
  // The total lives in the persistent block as raw bytes and is added to in place. The text must
  // be the scaled digits, since nothing here knows the decimals, and the caller has to mark the
  // block as changed.
  auto* total = reinterpret_cast<BIN8*>(ecflocal_d.total_pago);
  BIN8 v;
  _ato8(&v, valor.c_str());
  _8soma(total, total, &v);
}

// Whether the form takes a linked receipt, by the printer's table; when the
// table cannot be read, every form but the first does.
bool forma_vinculavel(int indice) {
  // Form indexes start at 1, but the first generation's table is read by rows from 0, hence indice
  // - 1. The SCU query takes the index as it is.
  if (epson_garante_sessao() == 0) {
    if (!geracao_scu()) {
      std::string linha;
      if (epson_le_forma_pagamento(indice - 1, &linha) == 0) return linha[43] == 'S';
    } else {
      Resposta forma;
      if (scu_obter_dados("14", std::to_string(indice).c_str(), forma) == 0) {
        char flag[2];
        epson_pega_campo(flag, forma.texto(), 1, 2, 0, 3);
        return flag[0] == '1';
      }
    }
  }
  return indice >= 2;
}

void guarda_pagamento_vinculavel(int indice, const char* valor) {
  auto& d = ecflocal_d;
  // Keeps the latest 20 records. With 20 stored, the oldest is shifted out, the count falls to 19
  // and the new one goes into slot 19. Being a loop, it also brings a larger count found in the
  // block down before it is used as an index.
  while (d.n_pagamentos > kMaxPagamentos - 1) {
    std::memmove(&d.pagamentos[0], &d.pagamentos[1], sizeof d.pagamentos[0] * (kMaxPagamentos - 1));
    --d.n_pagamentos;
  }
  Pagamento& p = d.pagamentos[d.n_pagamentos];
  p.indice = static_cast<uint32_t>(indice);
  yv::copy_text(p.valor, sizeof p.valor, valor);
  ++d.n_pagamentos;
  quadro2::ecfaux_marca_alterado();
}

// A text cut and padded with blanks to n characters.
std::string ajustado(const char* texto, int n) {
  // A null text becomes blanks. The floor at 0 matters because a negative width converted to
  // size_t would ask for an enormous string.
  std::string s(texto != nullptr ? texto : "");
  s.resize(static_cast<std::size_t>(std::max(n, 0)), ' ');
  return s;
}

// Sends one payment and changes no total; forma_de_pagamento does the bookkeeping once this has
// answered 0.
int paga(int indice, const std::string& valor, int n1, const char* texto1, const char* texto2, int n2) {
  if (indice < 1 || indice > kMaxForma) return ECFIF_ERRO_ARGUMENTO;
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (valor.size() > 13) return ECFIF_ERRO_ARGUMENTO;
  std::string forma = std::to_string(indice), v = zeros(valor, 13);
  if (!geracao_scu()) {
    std::string t1 = normaliza(texto1, 40), t2 = normaliza(texto2, 40);
    // The first generation has separate calls for a fiscal coupon and a non-fiscal receipt, so the
    // printer's coupon state, not the driver's record, picks the one to use.
    const int slot = epson_estado_cupom() != 0 ? kFiscalPagamento : kNaoFiscalPagamento;
    const int cv = casas_valor;
    loga(kLogEntrada, "%s(%s;%s;%u;%s;%s)...", nome_funcao(slot), forma.c_str(), v.c_str(), cv, t1.c_str(),
         t2.c_str());
    return chama_fornecedor<int(char*, char*, int, char*, char*)>(
        slot, [&](auto f) { return f(forma.data(), v.data(), cv, t1.data(), t2.data()); });
  }
  // Both texts travel in one argument, the second at a fixed offset. With 48 columns they take 51
  // and 33 characters, 84 together, so the first must be padded even when it is short.
  std::string texto = ajustado(texto1, FPEPSON2_colunas_ecf + 3) + ajustado(texto2, 81 - FPEPSON2_colunas_ecf);
  // When everything is blank the search finds nothing, and its result plus 1 wraps to 0, which
  // empties the text as intended.
  texto.erase(texto.find_last_not_of(' ') + 1);
  std::string a = std::to_string(n1), b = std::to_string(n2);
  loga(kLogEntrada, "EPSON_SCU_Fiscal_PagamentoEX(%s;%s;%s;%s;%s)...", forma.c_str(), v.c_str(), a.c_str(),
       texto.c_str(), b.c_str());
  // A refusal mapped to 1 (0A01 and its kin) is a payment not taken: never
  // counted as paid.
  return chama_fornecedor<int(char*, char*, char*, char*, char*)>(
      kScuFiscalPagamento, [&](auto f) { return f(forma.data(), v.data(), a.data(), texto.data(), b.data()); });
}

// ---- Closing ----

}  // namespace

std::string linha_da_mensagem(int k) {
  const char* texto = quadro2::texto_da_linha(quadro2::linhas_publicit(), k);
  // With the width unknown or no session the line is left out instead of failing the closing. The
  // session has to come first because the choice of marks below depends on the model.
  if (FPEPSON2_colunas_ecf < 1 || epson_garante_sessao() != 0) return "";
  // The cast keeps accented characters, negative where char is signed, within 0 to 255 before they
  // are converted.
  auto ajusta = [](char c) { return static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(c))); };
  std::string s;
  const char* p = texto;
  if (*p == '!') {
    s = "<AL><AA>";
    ++p;
  } else {
    s = "<DT>";
  }
  // Braces switch the style only on the SCU models and only in lines that do not start with '!'.
  // Elsewhere they are printed as ordinary characters.
  const bool marcas = texto[0] != '!' && geracao_scu();
  // The width is counted in characters of the source text. A brace replaced by a tag still uses
  // one position, while the length of the tag itself does not count.
  for (int n = 0; *p != '\0' && n < FPEPSON2_colunas_ecf; ++p, ++n) {
    if (marcas && *p == '{') s += "<AN>";
    else if (marcas && *p == '}') s += "<DT>";
    else s += ajusta(*p);
  }
  // The break depends on the slot, not on whether another line follows: only the last possible
  // slot goes without it, so a message may end in a line break.
  if (k < quadro2::kLinhasPublicit - 1) s += "\r\n";
  loga(kLogEntrada, "linha_da_mensagem(%03d:%s).", k, s.c_str());
  return s;
}

int chama_sem_argumentos(int slot) {
  int r = chama_fornecedor<int()>(slot, [](auto f) { return f(); });
  loga(kLogFornecedor, "%s()=%d.", nome_funcao(slot), r);
  return r;
}

// The text is taken by value to give the maker's function a private buffer it may write to. The
// log comes after the call and shows the buffer as the call left it.
int chama_texto(int slot, std::string texto) {
  int r = chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(texto.data()); });
  loga(kLogFornecedor, "%s(%s)=%d.", nome_funcao(slot), texto.c_str(), r);
  return r;
}

namespace {

// ---- CF-e key ----

int le_chave_cfe(const char* coo, char* chave) {
  if (chave == nullptr) return ECFIF_ERRO_ARGUMENTO;
  // Emptied before any other check, so that a failure from here on leaves an empty key and not the
  // caller's old contents.
  chave[0] = '\0';
  // The maker's field holds 15 characters and a NUL.
  if (coo == nullptr || std::strlen(coo) >= kTamCooCfe) return ECFIF_ERRO_ARGUMENTO;
  int (*le)(char*, char*) = nullptr;
  int r = vincula(kObterChaveBuscaCfe, &le);
  if (r != 0) return r;
  char campo_coo[kTamCooCfe] = {};
  yv::copy_text(campo_coo, sizeof campo_coo, coo);
  Resposta resposta;
  r = le(campo_coo, resposta.dados());
  loga(kLogFornecedor, "EPSON_ESC_ECF_Obter_Chave_Busca_CFE(%s,%s)=%d(*).", campo_coo, resposta.texto(), r);
  // The caller's buffer must hold at least 46 bytes, the 45 of the key and its NUL.
  if (r == 0) yv::copy_text(chave, kTamChaveCfe + 1, resposta.texto());
  return r;
}

}  // namespace

// ---- Documents opened with the consumer's data ----

int abre_com_cliente(const AberturaCliente& a, const char* cpf_cnpj, const char* nome, const char* endereco,
                     unsigned modo) {
  char cpf[21], nm[31], end[80];
  if (quadro2::ecfaux_formata_dados_cliente(cpf, nm, end, cpf_cnpj, nome, endereco) != 0) return 1;
  if (!geracao_scu()) {
    // The address goes as 40 + 39 characters. The second part starts at a fixed position whatever
    // the address length, which relies on the formatting above having filled the whole field.
    std::string linha1 = normaliza(end, 40), linha2 = normaliza(end + 40, 39);
    // Mode 0 leaves the choice to this function: 1 when every consumer field is blank, 2 when one
    // is filled. Any other mode is passed on as given.
    if (modo == 0) modo = em_branco(cpf) && em_branco(nm) && linha1.empty() && linha2.empty() ? 1 : 2;
    loga(kLogEntrada, "%s(%s;%s;%s;%s;%u)...", a.nome, cpf, nm, linha1.c_str(), linha2.c_str(), modo);
    return chama_fornecedor<int(char*, char*, char*, char*, int)>(
        a.slot, [&](auto f) { return f(cpf, nm, linha1.data(), linha2.data(), static_cast<int>(modo)); });
  }
  // The SCU call takes the identification in at most 14 characters without trailing blanks, and
  // the address in one piece.
  std::string id = std::string(cpf).substr(0, 14);
  id.erase(id.find_last_not_of(' ') + 1);
  loga(kLogEntrada, "%s(%s;%s;%s)...", a.nome_scu, id.c_str(), nm, end);
  return chama_fornecedor<int(char*, char*, char*)>(a.slot_scu, [&](auto f) { return f(id.data(), nm, end); });
}

// ---- The sale road ----

int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) {
  loga(kLogEntrada, "inicia_cf(%s,%s,%s)...", texto_log(cpf_cnpj), texto_log(nome), texto_log(endereco));
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  if (r == 0) {
    r = abre_com_cliente({kFiscalAbrirCupom, kScuFiscalAbrirCupom, "EPSON_Fiscal_Abrir_Cupom",
                          "EPSON_SCU_Fiscal_Abrir_CupomEX"},
                         cpf_cnpj, nome, endereco, 0);
    // An error does not prove that the coupon stayed closed: if the printer now reports one of the
    // three coupon states, the opening counts as done. Codes from QUADRO2_VINCULO up are left as
    // failures without asking the printer.
    if (r != 0 && r < QUADRO2_VINCULO && estado_em({kEstadoCupom, kEstadoCupomTotal, kEstadoCupomFim})) {
      loga(kLogSaida, "inicia_cf()=%d, tratado como OK.", r);
      r = 0;
    }
  }
  if (r == 0) {
    // The previous sale's payment records are dropped only once the new coupon is open, so a
    // failed opening leaves them as they were.
    ECFIF_identifica_consumidor(0, nullptr);
    std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
    std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
    ecflocal_d.n_pagamentos = 0;
    ecflocal_d.n_pagamentos_cupom = 0;
    quadro2::define_documento(quadro2::kCupomFiscal, quadro2::kDiaAberto);
  }
  return termina("inicia_cf", r, kRepeteIniciaCf);
}

int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* aliquota) {
  loga(kLogEntrada, "registra_item(%s,%s,%s,%s,%s,%s)...", texto_log(codigo), texto_log(descricao),
       texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota));
  // A refused item changes nothing: not the arguments ECFIF_repete runs, nor
  // its code.
  Item item{codigo, descricao, quantidade, unidade, aliquota, {}};
  int r = valor_zero(preco) ? ECFIF_ERRO_ARGUMENTO : escala_valor(preco, &item.preco, true);
  // Checked before the arguments are stored and before the printer is touched. A failure to scale
  // for any other reason goes on to recusa and can be repeated.
  if (r == ECFIF_ERRO_ARGUMENTO || (r == 0 && !item_cabe(item)))
    return recusado("registra_item", ECFIF_ERRO_ARGUMENTO);
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  auto recusa = [](int r) {
    loga(kLogSaida, "registra_item()=%d.", r);
    quadro2::ecfaux_codigo_repete = kRepeteItem;
    return r;
  };
  if (r != 0) return recusa(r);
  int antes = 0;
  // The count before the sale is the only way to tell later whether a doubtful item went through.
  // If it cannot be read, the item is not sent at all.
  r = quadro2::ecfaux_le_numero_de_itens(&antes);
  if (r != 0) return recusa(r);
  loga(kLogSaida, "RegItLib: %d antes.", antes);
  r = epson_garante_sessao();
  if (r == 0) r = geracao_scu() ? vende_item_scu(item) : vende_item(item);
  if (r == 0) {
    quadro2::ecfaux_limpa_linhas(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo);
  } else if (talvez_registrado(r)) {
    int depois = 0;
    // With 3 items before and 4 now, the item was registered and the error is dropped, which keeps
    // a repeat from selling it twice. With 3 and 3, or a count that cannot be read, the failure
    // stands.
    if (quadro2::ecfaux_le_numero_de_itens(&depois) == 0 && depois != antes) {
      loga(kLogSaida, "RegItLib: tratando como sucesso.");
      r = 0;
    }
  }
  loga(kLogSaida, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", texto_log(codigo), texto_log(descricao),
       texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteItem;
  return r;
}

namespace {

int canc_it_posic(int posicao) {
  loga(kLogEntrada, "canc_it_posic(%u)...", static_cast<unsigned>(posicao));
  quadro2::ecfaux_codigo_repete = 0;
  // The position is stored before the session is opened, so the cancellation can be repeated even
  // when the connection is what failed. The range is not checked here.
  ecflocal_d.rep_posicao = posicao;
  quadro2::ecfaux_marca_alterado();
  int r = epson_garante_sessao();
  if (r == 0) r = chama_texto(geracao_scu() ? kScuFiscalCancelarItem : kFiscalCancelarItem, std::to_string(posicao));
  loga(kLogSaida, "canc_it_posic(%u)=%d.", static_cast<unsigned>(posicao), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteCancItem;
  return r;
}

int canc_anterior() {
  loga(kLogEntrada, "canc_anterior()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  if (r == 0 && geracao_scu()) {
    Resposta ultimo;
    // The SCU cancellation names its document, so the number is first taken from the printer's
    // answer; if that query fails, nothing is cancelled. The other models cancel without a number,
    // by the call that fits the coupon state.
    r = scu_obter_dados("1", "1", ultimo);
    char coo[16];
    if (r == 0) epson_pega_campo(coo, ultimo.texto(), 9, 0, 1, 1);
    if (r == 0) r = chama_texto(kScuFiscalCancelarCupom, coo);
  } else if (r == 0) {
    r = chama_sem_argumentos(epson_estado_cupom() != 0 ? kFiscalCancelarCupom : kNaoFiscalCancelarComprovante);
  }
  return termina("canc_anterior", r, kRepeteCancAnterior);
}

int canc_cupom() {
  loga(kLogEntrada, "canc_cupom()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  // On the first generation this runs the whole of ECFIF_canc_anterior, which handles the repeat
  // code itself. The termina below comes after it, so a failure is finally recorded as this
  // operation's own.
  if (r == 0) r = geracao_scu() ? chama_sem_argumentos(kScuCancelaCupomFiscalNaoFiscal) : ECFIF_canc_anterior();
  return termina("canc_cupom", r, kRepeteCancCupom);
}

int forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  loga(kLogEntrada, "forma_de_pagamento(%u,%s,%s,%s)...", static_cast<unsigned>(indice), texto_log(valor),
       texto_log(texto1), texto_log(texto2));
  // A refused payment changes nothing: not the arguments ECFIF_repete runs,
  // nor its code.
  const bool zero = valor_zero(valor);
  if (zero && !valor_zero(ecflocal_d.rep_valor)) return recusado("forma_de_pagamento", ECFIF_ERRO_ARGUMENTO);
  std::string v;
  int r = zero ? 0 : escala_valor(valor, &v, false);
  // Index and length are tested only for a value that is not zero, as a zero payment never reaches
  // the printer.
  if (r == ECFIF_ERRO_ARGUMENTO || (!zero && r == 0 && (indice < 1 || indice > kMaxForma || v.size() > 13)))
    return recusado("forma_de_pagamento", ECFIF_ERRO_ARGUMENTO);
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_guarda_args_pagamento(indice, valor, texto1, texto2);
  auto fim = [](int r) {
    loga(kLogSaida, "forma_de_pagamento()=%d.", r);
    if (r != 0) quadro2::ecfaux_codigo_repete = kRepetePagamento;
    return r;
  };
  if (zero) {
    // Nothing to pay.
    loga(kLogSaida, "forma_de_pagamento()=%d, tratado como OK.", ECFIF_ERRO_ARGUMENTO);
    // Nothing is sent, added to the total or counted, and the repeat code stays at 0, though the
    // arguments have been stored.
    return 0;
  }
  if (r != 0) return fim(r);
  if (quadro2::doc_aberto() == quadro2::kNaoFiscal && epson_garante_sessao() == 0 &&
      (ecflocal_d.rep_indice_cnf == 1 || ecflocal_d.rep_indice_cnf == 2)) {
    // A withdrawal or supply the driver keeps itself: the printer has no
    // receipt to pay in.
    loga(kLogSaida, "forma_de_pagamento(), tratado como OK.");
    return 0;
  }
  // The texts are laid out by the printer's width, so they cannot be sent before it is known. A
  // payment without texts goes ahead.
  if ((tem_texto(texto1) || tem_texto(texto2)) && FPEPSON2_colunas_ecf < 1) return fim(ECFIF_ERRO_ARGUMENTO);
  r = paga(indice, v, 1, texto1, texto2, 7);
  // Total and count change only after the printer accepted the payment, and before
  // forma_vinculavel queries it again, so trouble in that query cannot lose a payment made. The
  // total takes the scaled digits, the record the caller's text.
  if (r == 0) {
    soma_ao_total_pago(v);
    ++ecflocal_d.n_pagamentos_cupom;
    quadro2::ecfaux_marca_alterado();
    if (forma_vinculavel(indice)) guarda_pagamento_vinculavel(indice, valor);
  }
  return fim(r);
}

int fim_venda() {
  unsigned char estado = 0;
  // An open non-fiscal receipt is closed by its own routine. The handover comes before the repeat
  // code is cleared, so this function leaves no trace of its own in that case.
  if (le_estado_do_ecf(&estado) == 0 && estado == kEstadoNaoFiscal) return fim_cnf();
  loga(kLogEntrada, "fim_venda()...");
  quadro2::ecfaux_codigo_repete = 0;
  std::string mensagem;
  for (int k = 0; k < quadro2::kLinhasPublicit; ++k)
    if (quadro2::linha_usada(quadro2::linhas_publicit(), k)) mensagem += linha_da_mensagem(k);
  int r = epson_garante_sessao();
  if (r == 0) {
    // The promotional lines are a courtesy: the coupon closes without them.
    chama_texto(kFiscalImprimirMensagem, mensagem);
    r = chama_fornecedor<int(int, int)>(kFiscalFecharCupom, [](auto f) { return f(1, 0); });
    loga(kLogFornecedor, "EPSON_Fiscal_Fechar_Cupom(1,0)=%d.", r);
  }
  // If the printer now reports no day or a free state, no coupon is open any more and the closing
  // did take place, whatever the call answered.
  if (r != 0 && estado_em({kEstadoSemDia, kEstadoLivre})) {
    loga(kLogBruto, "fim_venda()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) {
    // The promotional lines survive a failed closing, so that a repeat can build the same message
    // again. The day state is passed back unchanged; only the document is ended.
    quadro2::ecfaux_limpa_linhas(quadro2::linhas_publicit(), quadro2::kLinhasPublicit);
    std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
    quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia());
  }
  loga(kLogBruto, "fim_venda()=%d.", r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimVenda;
  return r;
}

int le_chave_de_busca_cfe_por_coo(const char* coo, char* chave) {
  loga(kLogEntrada, "le_chave_de_busca_cfe_por_coo(%s)...", texto_log(coo));
  int r = epson_garante_sessao();
  // Only the SCU models can look up the key. On this road and after a failed session, chave is not
  // written at all, so the caller must go by the result.
  if (r == 0 && !geracao_scu()) r = ECFIF_NAO_SUPORTADO;
  if (r == 0) r = le_chave_cfe(coo, chave);
  // Both texts go into the log raw only on success, when le_chave_cfe has already refused null
  // pointers and filled the key.
  if (r == 0) loga(kLogSaida, "le_chave_de_busca_cfe_por_coo(%s,%s)=%d.", coo, chave, r);
  else loga(kLogSaida, "le_chave_de_busca_cfe_por_coo(%s)=%d.", texto_log(coo), r);
  return r;
}

int modo_multiplicacao() {
  if (epson_garante_sessao() == 0 && modelo_fabricacao()) {
    Resposta a, b;
    int r = chama_fornecedor<int(char*, char*)>(kObterArredondaTruncaFabricacao,
                                                [&](auto f) { return f(a.dados(), b.dados()); });
    loga(kLogEntrada, "EPSON_Obter_Arredonda_Trunca_Fabricacao(%s,%s)=%d", a.texto(), b.texto(), r);
    if (r == 0) {
      // Besides answering, this sets what later sales use: vende_item sends arredonda_fabricacao
      // and derives its rounding from opcoes.multiplic. A first reply other than 'N' gives 3 and
      // the answer 2; 'N' gives 1 and the answer 0.
      arredonda_fabricacao = b.em(0) == 'S' ? 2 : 1;
      opcoes.multiplic = a.em(0) != 'N' ? 3 : 1;
      return opcoes.multiplic - 1;
    }
  }
  arredonda_fabricacao = 1;
  // The option runs from 1 to 3 and the answer from 0 to 2; a value outside that range answers 0.
  return opcoes.multiplic >= 1 && opcoes.multiplic <= 3 ? opcoes.multiplic - 1 : 0;
}

int pode_canc_anterior() {
  loga(kLogEntrada, "pode_canc_anterior()...");
  // The answer is inverted: 0 for a last document of type 1 or 24, nonzero for anything else.
  // Starting at 1 covers a missing session or a function that cannot be bound.
  int pode = 1;
  void* f = nullptr;
  if (epson_garante_sessao() == 0 && epson_pega_funcao(&f, kObterInformacaoUltimoDocumento) == 0) {
    Resposta ultimo;
    int r = le_texto(kObterInformacaoUltimoDocumento, ultimo);
    // The two characters are checked as digits before conversion, so a short or odd reply becomes
    // an error code and is not mistaken for a document type.
    const auto tipo = ultimo.digitos(0, 2) ? ultimo.numero(0, 2) : std::nullopt;
    if (r == 0 && !tipo) r = ECFIF_RESPOSTA_CURTA;
    pode = r != 0 ? r : *tipo == 1 || *tipo == 24 ? 0 : 1;
  }
  loga(kLogSaida, "pode_canc_anterior()=%d.", pode);
  return pode;
}

int suporta_desc_item_pos() {
  loga(kLogEntrada, "suporta_desc_item_pos()...");
  // The remaining models apply an item discount to the last item and their call carries no
  // position, so they answer 0, as does a printer that cannot be reached.
  const int r = epson_garante_sessao() == 0 && (modelo_fabricacao() || geracao_scu()) ? 1 : 0;
  loga(kLogSaida, "suporta_desc_item_pos()=%d.", r);
  return r;
}

int descritivo(int indice, const char* texto) {
  loga(kLogEntrada, "descritivo(%d,%s)", indice, texto_log(texto));
  // Nothing is printed here. The line waits in the persistent lines until the next item, where
  // epson_monta_descricao_longa adds it to the description; a null text is stored as empty.
  quadro2::ecfaux_guarda_linha(quadro2::linhas_descritivo(), quadro2::kLinhasDescritivo, indice,
                               texto != nullptr ? texto : "");
  return 0;
}

int so_loga(const char* nome, const char* texto) {
  // The operation exists for the caller's sake: nothing is sent to the printer, and the answer is
  // always 0.
  loga(kLogEntrada, "%s(%s)", nome, texto_log(texto));
  return 0;
}

}  // namespace

}  // namespace epson2

namespace {

using namespace epson2;

// What an operation answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPEPSON2_SEM_MEMORIA;

template <typename F>
int guarda(F&& f) {
  // No exception may cross the C interface. A string that cannot be allocated anywhere below ends
  // here as kFalhaInterna.
  return yv::guard(kFalhaInterna, std::forward<F>(f));
}

}  // namespace

extern "C" {

int FPEPSON2_inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) {
  return guarda([&] { return inicia_cf(cpf_cnpj, nome, endereco); });
}

int FPEPSON2_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                           const char* preco, const char* aliquota) {
  return guarda([&] { return registra_item(codigo, descricao, quantidade, unidade, preco, aliquota); });
}

int ECFIF_descritivo(int indice, const char* texto) {
  return guarda([&] { return descritivo(indice, texto); });
}

int ECFIF_desc_item_pos(int posicao, const char* valor) {
  return guarda([&] { return acresc_desc_item("desc_item_pos", posicao, valor, true, kRepeteDescItem); });
}

int ECFIF_acresc_item_pos(int posicao, const char* valor) {
  return guarda([&] { return acresc_desc_item("acresc_item_pos", posicao, valor, false, kRepeteAcrescItem); });
}

int ECFIF_desconto_subtot(const char* valor) {
  return guarda([&] { return acresc_desc_subtotal("desconto_subtot", valor, true, kRepeteDescSubtot); });
}

int ECFIF_acresc_subtot(const char* valor) {
  return guarda([&] { return acresc_desc_subtotal("acresc_subtot", valor, false, kRepeteAcrescSubtot); });
}

int ECFIF_canc_it_posic(int posicao) {
  return guarda([&] { return canc_it_posic(posicao); });
}

int ECFIF_canc_anterior(void) { return guarda(canc_anterior); }

int ECFIF_canc_cupom(void) { return guarda(canc_cupom); }

int ECFIF_guarda_subtotal(const char* texto) {
  return guarda([&] { return so_loga("guarda_subtotal", texto); });
}

int ECFIF_imprime_total(const char* texto) {
  return guarda([&] { return so_loga("imprime_total", texto); });
}

int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  return guarda([&] { return forma_de_pagamento(indice, valor, texto1, texto2); });
}

int ECFIF_fim_venda(void) { return guarda(fim_venda); }

int ECFIF_le_chave_de_busca_cfe_por_coo(const char* coo, char* chave) {
  return guarda([&] { return le_chave_de_busca_cfe_por_coo(coo, chave); });
}

// This and the next two do not use guarda, because their callers read the result as an answer: the
// fallback is each one's negative or default reply, not an error code.
int ECFIF_pode_canc_anterior(void) { return yv::guard(1, pode_canc_anterior); }

int ECFIF_suporta_desc_item_pos(void) { return yv::guard(0, suporta_desc_item_pos); }

int ECFIF_modo_multiplicacao(void) { return yv::guard(0, modo_multiplicacao); }

}  // extern "C"
