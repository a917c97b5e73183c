// The fiscal receipt of the Bematech MFD driver from opening to closing: the
// consumer block, items in the layouts of each printer generation, discounts
// and surcharges, cancellations, totalization, payments kept for the linked
// vouchers, the closing and the non-fiscal registrations.
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "bmtc_interno.hpp"
#include "ecfaux.hpp"
#include "fpshared.h"
#include "quadro_serial.h"
#include "yv_boundary.hpp"

namespace bmtc {
namespace {

constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;
constexpr int kArg = ECFBMTC_ERRO_ARGUMENTO;
constexpr int kMaxDescricao = 200;
// Bits of the byte that le_flags_fiscais fetches. They describe the printer's own view of the
// receipt, apart from estado_doc, which is the driver's.
constexpr uint8_t kAberto = 0x01, kTotalizando = 0x02;

// A null pointer must not reach a %s in the log calls, so it is replaced by a visible word.
const char* txt(const char* t) { return t != nullptr ? t : "(null)"; }
const char* txt_vazio(const char* t) { return t != nullptr && t[0] != '\0' ? t : "(null)"; }

// The sale steps clear this code with 0 on entry and set it when they fail: 10 for the opening, 13
// for the total, 7 for the end of the sale.
void repetir(int codigo) { ECFBMTCAUX_o_que_repetir = codigo; }

// Turns the digits into an integer by way of the 8-byte BIN8. A null text gives 0, because the
// structure starts zeroed; memcpy moves the bytes without breaking the aliasing rules.
uint64_t valor8(const char* texto) {
  BIN8 b{};
  if (texto != nullptr) _ato8(&b, texto);
  uint64_t v = 0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Drops leading zeros before the value is laid into its field again: "00001250" becomes "1250",
// and a text of zeros alone becomes empty. The result points into the caller's text, so it lives
// no longer than that text.
const char* sem_zeros(const char* t) {
  if (t == nullptr) return nullptr;
  while (*t == '0') ++t;
  return t;
}

// Appends one fixed-width field. The scratch buffer has a byte more than the width, and the helper
// moves c forward as it writes, so the distance from the start is exactly what gets appended.
void campo(std::string& s, const char* texto, int flags, int largura) {
  std::string tmp(static_cast<size_t>(largura) + 1, '\0');
  char* c = tmp.data();
  ecfaux_insere_campo(&c, texto, flags, largura, 0);
  s.append(tmp.data(), static_cast<size_t>(c - tmp.data()));
}
void zeros(std::string& s, const char* t, int w) { campo(s, t, 7, w); }
void brancos(std::string& s, const char* t, int w) { campo(s, t, 4, w); }

// On failure the printer's code is returned and *flags is left alone, so callers set it first. An
// answer without data counts as no bit set.
int le_flags_fiscais(uint8_t* flags) {
  int r = ECFBMTC_le_parametro(17);
  if (r != 0) return r;
  *flags = tam_dados() > 0 ? dados()[0] : 0;
  return 0;
}

// ---- Items ----

int g_largura_primeira = 0;  // the first-line width of the composed description

// Joins the item's description with the stored descriptive lines into one text of at most 200
// characters. Each piece is padded to the end of its printed line, so that the next one starts on
// a new line. item_leiaute_a sets g_largura_primeira before calling this.
std::string descricao_composta(const char* descricao) {
  std::string s;
  const int colunas = ECFBMTC_num_col_ecf;
  auto completa = [&] {
    const int t = g_largura_primeira;
    size_t alvo = s.size();
    // The first line has its own width t and the later ones the full columns. With t 29 and 48
    // columns, 20 characters are padded to 29, 35 to 29 + 48 = 77, and 100 to 29 + 96 = 125.
    if (static_cast<int>(s.size()) <= t) alvo = static_cast<size_t>(t);
    else if (colunas > 0) alvo = static_cast<size_t>(t + ((static_cast<int>(s.size()) - t + colunas - 1) / colunas) * colunas);
    // Rounding up to a whole line can pass the limit, so the target is capped as well as the text.
    if (alvo > kMaxDescricao) alvo = kMaxDescricao;
    if (s.size() < alvo) s.append(alvo - s.size(), ' ');
  };
  // The text is cut to 200 before it is padded; once it is full, later pieces add nothing.
  auto junta = [&](const char* pedaco) {
    s += texto_impresso(pedaco);
    if (s.size() > kMaxDescricao) s.resize(kMaxDescricao);
    completa();
  };
  // An item without a description is allowed: the text is then made of the stored lines alone.
  if (descricao != nullptr && descricao[0] != '\0') {
    while (*descricao == ' ') ++descricao;
    junta(descricao);
  }
  for (int k = 0; k < ecfaux::kLinhasDescritivo; ++k)
    if (ecfaux::linha_usada(ecfaux::linhas_descritivo(), k)) junta(ecfaux::texto_da_linha(ecfaux::linhas_descritivo(), k));
  return s;
}

// Returns two characters whatever comes in: the caller's unit if it is alphanumeric, otherwise the
// configured one.
std::string unidade(const char* dada) {
  const char* u = dada;
  if (u == nullptr || u[0] == '\0' || quadro_serial::ecfaux_verifica_alfanumerico(u) != 0) {
    // The configured unit is checked too, since it can be changed from elsewhere; a bad one is
    // overwritten with "UN" and stays so for later items.
    if (ECFBMTC_unidade_do_item[0] == '\0' || quadro_serial::ecfaux_verifica_alfanumerico(ECFBMTC_unidade_do_item) != 0)
      std::snprintf(ECFBMTC_unidade_do_item, sizeof ECFBMTC_unidade_do_item, "UN");
    u = ECFBMTC_unidade_do_item;
  }
  std::string s;
  brancos(s, u, 2);
  return s;
}

// Descriptive lines belong to one item. Each layout clears them after composing the text and
// before sending the item, so they do not reappear on the next one.
void limpa_descritivos() { ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_descritivo(), ecfaux::kLinhasDescritivo); }

// Holds borrowed pointers only, which must outlive the call that registers the item. A null
// discount or unit means that none was given.
struct Item {
  const char *codigo, *descricao, *aliquota, *quantidade, *preco, *desconto, *unidade;
  bool tres_casas;
};

// The oldest form: fixed fields in one block, with a long description sent ahead by a separate
// command.
int item_leiaute_a(const Item& it) {
  const int modelo = ECFBMTC_modelo_ecf;
  // The room left for the description on the item's line depends on the model: 22 characters on
  // models 3 and 4, 29 on the others.
  g_largura_primeira = modelo == 3 || modelo == 4 ? 22 : 29;
  const std::string composta = descricao_composta(it.descricao);
  std::string a;
  const int largura_codigo = modelo == 7 || modelo == 10 ? 14 : 13;
  // Codes are filled with zeros by default; the CODIGO_CBRANCO option makes them go with blanks.
  if (ECFBMTCAUX_codigo_cbranco != 0) brancos(a, it.codigo, largura_codigo);
  else zeros(a, it.codigo, largura_codigo);
  brancos(a, composta.c_str(), 29);
  brancos(a, it.aliquota, 2);
  zeros(a, it.quantidade, 7);
  zeros(a, sem_zeros(it.preco), 8);
  zeros(a, it.desconto != nullptr ? sem_zeros(it.desconto) : "", 8);
  const int comando = it.tres_casas ? 56 : 9;
  // Text that fits the first line was padded to exactly that width and needs no extra command.
  // Anything longer goes whole through 6252 first, and if that is refused the item is not sent.
  if (static_cast<int>(composta.size()) > g_largura_primeira) {
    const int r = ECFBMTC_exec_argum(6252, composta.data(), static_cast<int>(composta.size()));
    if (r != 0) return r;
  }
  // Placed after the long description was accepted: a refusal above keeps the descriptive lines
  // for another try, while from here on they are spent even if the item is refused.
  limpa_descritivos();
  const int r = ECFBMTC_exec_argum(comando, a.data(), static_cast<int>(a.size()));
  loga(kLogEntrada, "registra_item(%d,%s,%s,%s,%s,%s,%s,%s)=%d.", comando, txt(it.codigo), txt(it.descricao),
       txt(it.aliquota), txt(it.quantidade), txt(it.preco), txt(it.desconto), txt(it.unidade), r);
  return r;
}

// Fixed fields up to the code take 76 bytes, then come a NUL, the composed description and a
// closing NUL.
int item_leiaute_b(const Item& it) {
  const std::string composta = descricao_composta(it.descricao);
  std::string a;
  brancos(a, it.aliquota, 2);
  if (it.tres_casas) {
    zeros(a, sem_zeros(it.preco), 9);
  } else {
    zeros(a, sem_zeros(it.preco), 8);
    // The price field counts thousandths in 9 digits. A two-decimal price fills 8 of them and gets
    // a final zero: 12.50, given as "1250", goes as "000012500".
    a += '0';
  }
  zeros(a, it.quantidade, 7);
  zeros(a, it.desconto != nullptr ? sem_zeros(it.desconto) : "", 10);
  a.append(10, '0');
  a.append(21, ' ');
  a += '0';
  a += unidade(it.unidade);
  zeros(a, it.codigo, 14);
  // This NUL is part of the message. The string keeps it, and the send below uses size(), because
  // a C string length would stop here and lose the description.
  a += '\0';
  a += composta;
  a += '\0';
  limpa_descritivos();
  const int r = ECFBMTC_exec_argum(63, a.data(), static_cast<int>(a.size()));
  loga(kLogEntrada, "registra_item_com_unidade(%s,%s,%s,%s,%s,%s,%s,%s,%d)=%d.", txt(it.codigo), txt(it.descricao),
       txt(it.aliquota), txt(it.quantidade), txt(it.preco), txt(it.desconto), txt(it.unidade), "0000000000",
       it.tres_casas ? 1 : 0, r);
  return r;
}

// Used by model 12, and by models 7 and 10 when their flags ask for it. With arredonda the message
// gains one letter and goes under another command, so the letter and the command number have to
// change together.
int item_leiaute_c(const Item& it, bool arredonda) {
  const std::string composta = descricao_composta(it.descricao);
  const std::string un = unidade(it.unidade);
  std::string a;
  zeros(a, it.codigo, 14);
  campo(a, it.aliquota, 6, 2);
  a += un;
  if (arredonda) a += ECFBMTCAUX_forca_multiplicacao == 2 || ECFBMTCAUX_forca_multiplicacao == 3 ? 'A' : 'T';
  zeros(a, it.quantidade, 7);
  if (it.tres_casas) {
    zeros(a, sem_zeros(it.preco), 8);
  } else {
    zeros(a, sem_zeros(it.preco), 7);
    // Three-decimal prices use all 8 digits. The others fill 7 and gain a zero, which is why
    // campos_cabem allows them only 7.
    a += '0';
  }
  zeros(a, it.desconto != nullptr ? sem_zeros(it.desconto) : "", 8);
  a += '\0';
  a.append(8, '0');
  a += '\0';
  a += composta;
  a += '\0';
  limpa_descritivos();
  // Command 6287 expects the rounding letter after the unit; 6273 is sent without it.
  const int r = ECFBMTC_exec_argum(arredonda ? 6287 : 6273, a.data(), static_cast<int>(a.size()));
  loga(kLogEntrada, "registra_venda_de_item(%s,%s,%s,%s,%s,%s,%s,%s,%d,%d)=%d.", txt(it.codigo), txt(it.aliquota),
       un.c_str(), txt(it.quantidade), txt(it.preco), txt(it.desconto), "00000000", composta.c_str(),
       it.tres_casas ? 1 : 0, arredonda ? 1 : 0, r);
  return r;
}

// A caller's text for a field of its own: null, or no longer than the field.
bool cabe(const char* texto, std::size_t largura) { return texto == nullptr || std::strlen(texto) <= largura; }

// The fields of every layout hold the item's values whole: the quantity in
// 7 digits, the price in 7 to 9 (the narrowest of the layout), the discount
// in 8 or 10, the code in 13 or 14, the tax code and the unit in 2. A value
// that does not fit, or an amount that is not digits, is refused with
// nothing sent: cut or read up to a letter, it would be another item. The
// amounts that fit are left as their digits.
bool campos_cabem(Item& it, int modelo) {
  // These two tests repeat the choice made at the end of registra_item. If one side changes alone,
  // values are checked against the widths of a layout that is not the one sent.
  const bool c = modelo == 12 || ((modelo == 7 || modelo == 10) && (ECFBMTC_flags & 0x0C) != 0);
  const bool b = !c && modelo != 7 && modelo != 10 && (ECFBMTC_flags & 0x10) != 0;
  // Layout C allows 8 digits with three decimals and 7 without, layout B 9 and 8, and layout A 8
  // in both cases.
  const std::size_t preco = c ? (it.tres_casas ? 8 : 7) : b ? (it.tres_casas ? 9 : 8) : 8;
  const std::size_t codigo = c || b || modelo == 7 || modelo == 10 ? 14 : 13;
  // A unit that is not alphanumeric does not refuse the item, since unidade() replaces it; only a
  // usable unit longer than two characters does.
  const bool unidade_dada = it.unidade != nullptr && quadro_serial::ecfaux_verifica_alfanumerico(it.unidade) == 0;
  const char* quantidade = quadro_serial::ecfaux_valor_no_campo(it.quantidade, 7, true);
  const char* valor = quadro_serial::ecfaux_valor_no_campo(it.preco, preco, true);
  const char* desconto = quadro_serial::ecfaux_valor_no_campo(it.desconto, b ? 10 : 8);
  if (quantidade == nullptr || valor == nullptr || desconto == nullptr || !cabe(it.codigo, codigo) ||
      !cabe(it.aliquota, 2) || (unidade_dada && !cabe(it.unidade, 2)))
    return false;
  // The item is changed only after every check has passed. A null discount stays null, so the
  // layouts can still tell it from one that was given.
  it.quantidade = quantidade;
  it.preco = valor;
  if (it.desconto != nullptr) it.desconto = desconto;
  return true;
}

int registra_item(const Item& dado) {
  if (ECFBMTC_num_col_ecf < 1) return kArg;
  // The code and the tax code are the caller's texts too: a control byte
  // goes as a blank.
  const std::string codigo = texto_impresso(dado.codigo), aliquota = texto_impresso(dado.aliquota);
  Item it = dado;
  // The cleaned copies are locals of this function, and the item only points at them; they last
  // until the layout has sent its message. The null test keeps a missing text as null.
  if (it.codigo != nullptr) it.codigo = codigo.c_str();
  if (it.aliquota != nullptr) it.aliquota = aliquota.c_str();
  const int modelo = ECFBMTC_modelo_ecf;
  if (!campos_cabem(it, modelo)) {
    loga(kLogEntrada, "registra_item(%s,%s,%s,%s,%s)=%d.", txt(dado.codigo), txt(dado.aliquota), txt(dado.quantidade),
         txt(dado.preco), txt(dado.desconto), kArg);
    return kArg;
  }
  // Model 12 knows only layout C, with the rounding letter, whatever the flags say.
  if (modelo == 12) return item_leiaute_c(it, true);
  if (modelo == 7 || modelo == 10) {
    // With flags 0x04 layout C goes without the rounding letter; with 0x08 or 0x0C it goes with
    // it.
    if ((ECFBMTC_flags & 0x0C) != 0) return item_leiaute_c(it, (ECFBMTC_flags & 0x08) != 0);
    return item_leiaute_a(it);
  }
  if ((ECFBMTC_flags & 0x10) != 0) return item_leiaute_b(it);
  return item_leiaute_a(it);
}

// ---- Discounts, cancellations ----

int ajuste_item(char tipo, int item, const char* valor, const char* nome) {
  // Discounts and surcharges on an item already registered exist only in the MFD protocol;
  // ECFIF_suporta_desc_item_pos lets a caller ask beforehand.
  if (!protocolo_mfd()) return kFalha;
  // An amount past its 8 digits is refused, never sent as its last 8.
  const auto v = quadro_serial::ecfaux_campo_valor(valor, 8, true);
  if (item < 1 || item > 999 || !v) return kArg;
  // One letter, three digits for the item and eight for the amount, 12 in all. A discount of
  // "00000150" on item 7 goes as "D00700000150"; the limit of 999 keeps the item number to its
  // three digits.
  char a[13];
  std::snprintf(a, sizeof a, "%c%03d", tipo, item);
  std::memcpy(a + 4, v->data(), 8);
  const int r = ECFBMTC_exec_argum(93, a, 12);
  loga(kLogResultado, "%s(%d:%s)=%d.", nome, item, valor, r);
  return r;
}

// Lower-case letters come with a 14-digit amount and capitals with a 4-digit percentage; the
// callers must keep letter and width paired.
int ajuste_subtotal(char tipo, const char* valor, int largura, const char* nome) {
  // An amount or a percentage past its field is refused, never cut to its
  // first digits.
  const auto v = quadro_serial::ecfaux_campo_valor(valor, static_cast<std::size_t>(largura), true);
  if (!v) {
    loga(kLogEntrada, "%s(%s)=%d.", nome, txt(valor), kArg);
    return kArg;
  }
  // Exactly enough for the widest case: the letter, 14 digits and the NUL.
  char a[16];
  a[0] = tipo;
  std::snprintf(a + 1, sizeof a - 1, "%s", v->c_str());
  const int r = ECFBMTC_exec_argum(32, a, largura + 1);
  loga(kLogEntrada, "%s(%s)=%d.", nome, txt(valor), r);
  return r;
}

int cancela_ajuste(char tipo, unsigned numero, const char* nome) {
  loga(kLogEntrada, "%s(%u)", nome, numero);
  // The number is checked after the protocol, so an older printer answers unsupported even for a
  // number out of range.
  if (!protocolo_mfd()) return kFalha;
  if (numero > 999) return kArg;
  char a[5];
  std::snprintf(a, sizeof a, "%c%03u", tipo, numero);
  return ECFBMTC_exec_argum(114, a, 4);
}

int canc_item(unsigned posicao) {
  loga(kLogEntrada, "canc_it_posic(%u)", posicao);
  // Four digits: a larger position would cancel another item.
  if (posicao > 9999) return kArg;
  char a[5];
  std::snprintf(a, sizeof a, "%04u", posicao);
  return ECFBMTC_exec_argum(31, a, 4);
}

// Without a document the name and address are dropped as well, and the empty result tells the
// callers to send the command without arguments. A formatter answer of zero or less gives the same
// empty text.
std::string dados_cliente(const char* documento, const char* nome, const char* endereco) {
  if (documento == nullptr || documento[0] == '\0') return {};
  char saida[141] = {};
  const int n = BMTCLOCAL_formata_dados_cliente(saida, documento, nome, endereco);
  return std::string(saida, n > 0 ? static_cast<size_t>(n) : 0);
}

int cancela_cupom(const char* documento, const char* nome, const char* endereco) {
  int r;
  // Consumer data goes with the cancellation only in the MFD protocol; otherwise it is ignored and
  // the plain command is sent.
  if (protocolo_mfd()) {
    const std::string a = dados_cliente(documento, nome, endereco);
    r = a.empty() ? ECFBMTC_exec(14) : ECFBMTC_exec_argum(14, a.data(), static_cast<int>(a.size()));
  } else {
    r = ECFBMTC_exec(14);
  }
  // The kept state returns to 0 only once the printer has accepted; after a refusal the document
  // is still considered open.
  if (r == 0) define_estado_doc(0);
  return r;
}

// ---- Opening ----

int cf_abertura(const char* documento, const char* nome, const char* endereco) {
  loga(kLogEntrada, "cf_abertura_txt(%s,%s,%s)...", txt(documento), txt(nome), txt(endereco));
  const std::string a = dados_cliente(documento, nome, endereco);
  const int r = a.empty() ? ECFBMTC_exec(0) : ECFBMTC_exec_argum(0, a.data(), static_cast<int>(a.size()));
  loga(kLogResultado, "cf_abertura_txt()=%d.", r);
  // The receipt is already open at this point, so a failed identification is logged and does not
  // turn the opening into an error.
  if (r == 0) {
    const int c = ECFIF_identifica_consumidor(0, nullptr);
    if (c != 0) loga(kLogResultado, "identifica_consumidor()=%d, tratado como OK.", c);
  } else {
    unsigned char estado = 0;
    // A refused opening still counts as done when the state can be read and is
    // ECFBMTC_ESTADO_INDEFINIDO. In any other case the printer's code is returned and nothing kept
    // is changed.
    if (ECFBMTC_le_estado_do_ecf(&estado) != 0 || estado != ECFBMTC_ESTADO_INDEFINIDO) return r;
    loga(kLogResultado, "cf_abertura_txt()=%d, tratado como OK.", r);
  }
  // The payments kept for linked vouchers belong to the previous receipt. They are cleared only
  // after the opening has succeeded, so a refused one does not lose them.
  if (protocolo_mfd()) {
    std::memset(BMTCLOCAL_d.pagtos_vinc, 0, sizeof BMTCLOCAL_d.pagtos_vinc);
    BMTCLOCAL_d.num_pagtos_vinc = 0;
    ecfaux_marca_alterado();
  }
  define_estado_doc(1);
  return 0;
}

int inicio_venda() {
  loga(kLogEntrada, "inicio_venda()...");
  repetir(0);
  // The block stores a missing consumer field as an empty text, while the opening takes null for
  // it.
  auto campo_ou_nulo = [](const char* c) { return c[0] != '\0' ? c : nullptr; };
  const int r = cf_abertura(campo_ou_nulo(BMTCLOCAL_d.consumidor_documento), campo_ou_nulo(BMTCLOCAL_d.consumidor_nome),
                            campo_ou_nulo(BMTCLOCAL_d.consumidor_endereco));
  loga(kLogResultado, "inicio_venda()=%d.", r);
  if (r != 0) repetir(10);
  return r;
}

// ---- Totalization and payment ----

int imprime_total() {
  // Totals the receipt if the printer has not done so yet, then starts the count of what is paid.
  // With flags 0x01 the command is sent; with 0x03 the total already stands and only the count is
  // reset.
  repetir(0);
  uint8_t f = 0;
  int r = le_flags_fiscais(&f);
  if (r != 0) {
    repetir(13);
    return r;
  }
  bool enviou = false;
  if ((f & kAberto) != 0) {
    if ((f & kTotalizando) == 0) {
      // Totalization is reached through a subtotal discount of zero percent, the same command 32
      // and letter that ECFBMTC_desc_subtot_perc uses.
      r = ECFBMTC_exec_argum(32, "D0000", 5);
      enviou = true;
    }
  } else if ((f & kTotalizando) == 0 && BMTCLOCAL_d.estado_doc == 3 && protocolo_mfd() &&
             BMTCLOCAL_d.cnf_operacao != 29 && BMTCLOCAL_d.cnf_valor != 0) {
    // A non-fiscal voucher is totalled in the same manner, with a discount of zero in 14 digits.
    // It must be in state 3, hold an amount and not be operation 29.
    r = ECFBMTC_exec_argum(79, "d00000000000000", 15);
    enviou = true;
  }
  if (enviou) {
    loga(kLogEntrada, "imprime_total()=%d.", r);
    if (r != 0) {
      repetir(13);
      return r;
    }
  }
  // Reached also when nothing was sent. pagamento adds to this sum, so it has to start from zero
  // for each total.
  BMTCLOCAL_d.valor_pago = 0;
  ecfaux_marca_alterado();
  return 0;
}

int pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  loga(kLogResultado, "pagamento(%d,%s,%s,%s)...", indice, txt(valor), txt_vazio(texto1), txt_vazio(texto2));
  // The printer's field holds 14 digits: a longer amount is refused, never cut.
  // The form's two digits: a larger index would pay into another form. No
  // amount at all is no payment of zero.
  const char* digitos = quadro_serial::ecfaux_valor_no_campo(valor, 14, true);
  if (indice < 1 || indice > 99 || digitos == nullptr) return kArg;
  // The table of payment forms must be loaded before the end of this function, where the accepted
  // amount is stored in it.
  int r = ECFBMTC_carrega_formas_pagto();
  if (r != 0) return r;
  const uint64_t v = valor8(valor);
  // A payment of zero is never sent. It passes as done when no voucher amount is held and is an
  // argument error otherwise.
  if (v == 0) return BMTCLOCAL_d.cnf_valor == 0 ? 0 : kArg;
  // For a simulated voucher nothing goes to the printer: the sum and the form are kept in the
  // block for its closing.
  if (BMTCLOCAL_d.estado_doc == 3 && BMTCLOCAL_cnf_eh_simulado(BMTCLOCAL_d.cnf_operacao) != 0) {
    if (BMTCLOCAL_d.cnf_valor == 0) return 1;
    BMTCLOCAL_d.valor_pago += v;
    BMTCLOCAL_d.cnf_forma_pagto = indice;
    ecfaux_marca_alterado();
    return 0;
  }
  const bool tem_texto = (texto1 != nullptr && texto1[0] != '\0') || (texto2 != nullptr && texto2[0] != '\0');
  if (tem_texto && ECFBMTC_num_col_ecf < 1) return kArg;
  // Two digits for the form, 14 for the amount, up to 80 characters of text with a NUL, and one
  // spare byte.
  char a[2 + 14 + 81 + 1] = {};
  // The amount is aligned to the right with blanks, which then become zeros: form 2 and "1500"
  // give "0200000000001500".
  std::snprintf(a, 17, "%02d%14s", indice, digitos);
  BMTCLOCAL_troca_brancos_por_zeros(a + 2, 14);
  char linhas[81] = {};
  quadro_serial::ecfaux_acrescenta_linha_cheia(linhas, texto1);
  quadro_serial::ecfaux_acrescenta_linha_cheia(linhas, texto2);
  std::strcat(a, linhas);
  const int n = 16 + static_cast<int>(std::strlen(linhas));
  r = ECFBMTC_exec_argum(72, a, n);
  loga(kLogResultado, "pagamento()=%d.", r);
  // Status 23 is answered by totalling the receipt and sending the same payment once more.
  // imprime_total resets the paid sum, which does no harm to this payment because it is added only
  // further down.
  if (r != 0 && ECFBMTCAUX_status_execucao == 23) {
    const int t = ECFIF_imprime_total(nullptr);
    if (t != 0) {
      loga(kLogEntrada, "imprime_total()=%d{%u}", t, static_cast<unsigned>(ECFBMTCAUX_status_execucao));
      return t;
    }
    r = ECFBMTC_exec_argum(72, a, n);
    loga(kLogResultado, "reenviando: pagamento()=%d.", r);
  }
  if (r != 0) return r;
  // Added only after the printer has accepted, so a refused payment leaves the sum as it was.
  BMTCLOCAL_d.valor_pago += v;
  ecfaux_marca_alterado();
  // Form 1 is left out of the amounts kept. Entries are ECFBMTC_TAM_FORMA bytes each and start at
  // form 1, so form 3 lies two entries in.
  if (indice >= 2 && indice <= 50 && ECFBMTC_formas_pagto != nullptr) {
    char campo14[15];
    std::memcpy(campo14, a + 2, 14);
    campo14[14] = '\0';
    BMTCLOCAL_armazena_fpagto_valor(ECFBMTC_formas_pagto + (indice - 1) * ECFBMTC_TAM_FORMA, campo14);
  }
  return 0;
}

// ---- Closing ----

std::string mensagem_fechamento(const char* const linhas[8]) {
  std::string m;
  const int colunas = ECFBMTC_num_col_ecf;
  // Without a known width the lines cannot be cut, so the receipt closes with an empty message.
  if (colunas < 1) return m;
  for (int i = 0; i < 8; ++i) {
    const char* t = linhas[i];
    if (t == nullptr) continue;
    // A leading '!' is sent as the byte 0x0E and does not count against the width of the line.
    if (*t == '!') {
      m += '\x0E';
      ++t;
    }
    const size_t n = std::min(std::strlen(t), static_cast<size_t>(colunas));
    m += texto_impresso(std::string(t, n).c_str());
    // Only a line shorter than the paper gets a line break: on 48 columns, 47 characters do and 48
    // do not.
    if (static_cast<int>(n) < colunas) m += '\n';
  }
  return m;
}

// The closing and the voucher end call each other while the printer keeps
// refusing in a voucher state; one re-entry closes what it still holds, a
// second answers the failure.
int g_reentradas_fechamento = 0;

// The promotional lines belong to one receipt and are cleared on closing, or they would print
// again on the next.
void fechou() {
  define_estado_doc(0);
  ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit);
  ecfaux_marca_alterado();
}

int fecha_cupom(const char* const linhas[8]) {
  loga(kLogResultado, "fecha_cupom()...");
  const std::string m = mensagem_fechamento(linhas);
  if (ECFBMTCAUX_idaplica[0] != '\0') {
    // Sent on each closing, even after id_aplicacao has succeeded; a failure is logged and does
    // not hold up the closing.
    const int i = ECFBMTCAUX_id_aplicacao(ECFBMTCAUX_idaplica);
    if (i != 0) loga(kLogResultado, "id_aplicacao()=%d, tratado como OK.", i);
  }
  const int r = ECFBMTC_exec_argum(34, m.data(), static_cast<int>(m.size()));
  loga(kLogResultado, "fecha_cupom()=%d.", r);
  if (r == 0) {
    fechou();
    return 0;
  }
  unsigned char estado = 0;
  // When the state cannot be read either, the answer is the closing's own error rather than the
  // one from this query.
  if (ECFBMTC_le_estado_do_ecf(&estado) != 0) return r;
  switch (estado) {
    // In these states the receipt is taken as no longer open, so the driver's side is closed as if
    // the command had been accepted.
    case 1: case 2: case 51: case 52:
      loga(kLogResultado, "fecha_cupom()=%d, tratado como OK.", r);
      fechou();
      return 0;
    case 4:
    case 5: {
      if (g_reentradas_fechamento > 0) return r;
      ++g_reentradas_fechamento;
      // State 4 is left through the end of a non-fiscal voucher and state 5 through the end of a
      // linked one; their answer replaces that of the closing. The counter goes up only for the
      // length of this call.
      const int f = estado == 4 ? ECFIF_fim_cnf() : ECFIF_fim_cnf_vinc();
      --g_reentradas_fechamento;
      return f;
    }
    default: return r;
  }
}

int fim_venda() {
  loga(kLogResultado, "fim_venda()...");
  repetir(0);
  const int r = fecha_com_publicit();
  loga(kLogResultado, "fim_venda()=%d.", r);
  if (r == 0) {
    // Needed for the path where fecha_cupom succeeded by ending a voucher, since it does not call
    // fechou itself there.
    define_estado_doc(0);
    ecfaux_marca_alterado();
  } else {
    repetir(7);
  }
  return r;
}

// ---- Non-fiscal registrations ----

int registra_em_comprovante(int operacao, const char* valor) {
  loga(kLogEntrada, "registra_em_comprovante(%d,%s)...", operacao, txt(valor));
  // The operation already held decides: when it is a simulated one, the printer has no real
  // voucher open to take the registration.
  if (BMTCLOCAL_cnf_eh_simulado(BMTCLOCAL_d.cnf_operacao) != 0) return kFalha;
  // The amount goes whole into its 14 digits, or not at all; none is no
  // amount. What the driver keeps changes only once the printer took it:
  // after a refusal the voucher holds what it held.
  const char* digitos = quadro_serial::ecfaux_valor_no_campo(valor, 14, true);
  if (operacao < 1 || operacao > 30 || digitos == nullptr) return kArg;
  char a[17];
  std::snprintf(a, sizeof a, "%02d%14s", operacao, digitos);
  BMTCLOCAL_troca_brancos_por_zeros(a + 2, 14);
  const int r = ECFBMTC_exec_argum(78, a, 16);
  loga(kLogEntrada, "registra_em_comprovante()=%d.", r);
  if (r != 0) return r;
  // The value is taken from the checked digits. The paid sum restarts, since payments made before
  // belong to an earlier registration.
  BMTCLOCAL_d.cnf_valor = valor8(digitos);
  BMTCLOCAL_d.cnf_operacao = operacao;
  BMTCLOCAL_d.valor_pago = 0;
  ecfaux_marca_alterado();
  return 0;
}

int registra_em_cnf(int operacao, const char* valor) {
  loga(kLogEntrada, "registra_em_cnf(%d,%s)", operacao, txt(valor));
  // State 3 is the open non-fiscal voucher; in any other state the answer is 1 and nothing
  // changes.
  if (BMTCLOCAL_d.estado_doc != 3) return 1;
  // A real voucher goes to the printer at once. A simulated one is only noted in the block, to be
  // used when it is closed.
  if (BMTCLOCAL_cnf_eh_simulado(BMTCLOCAL_d.cnf_operacao) == 0) return registra_em_comprovante(operacao, valor);
  // The voucher's closing sends the amount in 14 digits. A refused amount
  // leaves the one kept: the closing prints what the POS had accepted.
  const char* digitos = quadro_serial::ecfaux_valor_no_campo(valor, 14, true);
  if (digitos == nullptr || operacao <= 0) return kArg;
  const uint64_t v = valor8(digitos);
  if (v == 0) return kArg;
  BMTCLOCAL_d.cnf_valor = v;
  BMTCLOCAL_d.cnf_operacao = operacao;
  ecfaux_marca_alterado();
  return 0;
}

// Copies one kept payment into the caller's buffer, which must hold 39 bytes. An index within 0 to
// 29 but past the kept count is no error and yields a blank entry.
int le_vinculavel(int indice, char* saida) {
  if (indice < 0 || indice > 29 || saida == nullptr) return kArg;
  if (indice < BMTCLOCAL_d.num_pagtos_vinc) {
    std::memcpy(saida, &BMTCLOCAL_d.pagtos_vinc[indice], sizeof(BMTCLOCAL_pagamento));
    return 0;
  }
  // Zeroing first supplies the NUL after each part: bytes 0 to 5 and 7 to 20 become '0', 22 to 37
  // become blanks, and 6, 21 and 38 stay NUL.
  std::memset(saida, 0, sizeof(BMTCLOCAL_pagamento));
  std::memset(saida, '0', 6);
  std::memset(saida + 7, '0', 14);
  std::memset(saida + 22, ' ', 16);
  return 0;
}

// ---- Application identity, the frame's role ----

int id_aplicacao(const char* texto) {
  // Once accepted, the identity is fixed for the life of the process; a later text is ignored and
  // answered with success.
  if (ECFBMTCAUX_configurada_idaplica != 0) {
    loga(kLogEntrada, "id_aplicacao(), ja' configurada.");
    return 0;
  }
  // Emptied before the null test, so a call without text also stops fecha_cupom from sending an
  // earlier identity.
  ECFBMTCAUX_idaplica[0] = '\0';
  if (texto == nullptr) return kArg;
  std::snprintf(ECFBMTCAUX_idaplica, sizeof ECFBMTCAUX_idaplica, "%s", texto);
  const int r = ECFBMTCAUX_id_aplicacao(ECFBMTCAUX_idaplica);
  if (r == kFalha) loga(kLogResultado, "id_aplicacao()=%d, tratado como OK.", r);
  // An unsupported command counts as configured. After any other failure the text stays stored, so
  // the closing sends it again and a new call can still replace it.
  if (r != 0 && r != kFalha) return r;
  ECFBMTCAUX_configurada_idaplica = 1;
  return 0;
}

// A null text is stored as an empty one. The block is marked as changed on each call, because
// these lines live in its persistent part.
int guarda_linha(unsigned char* tabela, int linhas, int k, const char* texto) {
  ecfaux::ecfaux_guarda_linha(tabela, linhas, k, texto != nullptr ? texto : "");
  ecfaux_marca_alterado();
  return 0;
}

// ---- Authentication in the slip station ----

int autenticacao(int numero, const char* texto) {
  // Authentication is treated as optional: a configuration that cannot be read, or a printer that
  // keeps refusing, is logged and answered with success so that the sale can go on.
  loga(kLogEntrada, "autenticacao(%d,%s)", numero, txt(texto));
  int r = ECFIF_pega_configuracao();
  if (r != 0) {
    loga(kLogResultado, "autenticacao()=%d, tratado como OK.", r);
    return 0;
  }
  if ((reinterpret_cast<const unsigned char*>(&ECFIF_cfg)[10] & 0x02) == 0) return 0;
  // Without the MFD protocol the command takes neither number nor text, and it is sent only when
  // bit 0 of ECFBMTC_flags asks for it.
  if (!protocolo_mfd()) {
    if ((ECFBMTC_flags & 1) == 0) return 0;
    r = ECFBMTC_exec(16);
    if (r != 0) {
      loga(kLogResultado, "autenticacao()=%d, tratado como OK.", r);
      falhou_impressora();
      return 0;
    }
    ECFBMTCAUX_retardo(5);
    return 0;
  }
  if (numero < 0 || numero > 99) return kArg;
  char a[2 + 48 + 1];
  std::snprintf(a, 3, "%02d", numero);
  // The text is cut or padded to 48 characters, so the message has 50 bytes with it and only the
  // two digits without it.
  if (texto != nullptr && texto[0] != '\0') std::snprintf(a + 2, 49, "%-48.48s", texto_impresso(texto).c_str());
  const int n = static_cast<int>(std::strlen(a));
  const bool estacao = ECFBMTC_modelo_ecf == 7 || ECFBMTC_modelo_ecf == 10;
  const int tentativas = ECFBMTC_num_tetativas_autenticacao > 0 ? ECFBMTC_num_tetativas_autenticacao : 1;
  // Only ECFBMTC_RECUSADO leads to another try, four in all by default. Before it the user is
  // told, the slip command is cancelled and, on models 7 and 10, the paper is waited for again.
  for (int t = 0; t < tentativas; ++t) {
    // The first wait lasts while the status bit is set, asking for paper; the one after success
    // lasts while it is clear, asking for its removal.
    if (estacao) espera_estacao(kEstacaoEspera, true, ECFIF_AVISO_INSIRA);
    r = ECFBMTC_exec_argum(16, a, n);
    if (r == 0) {
      ECFBMTCAUX_retardo(5);
      if (estacao) espera_estacao(kEstacaoEspera, false, ECFIF_AVISO_RETIRE);
      break;
    }
    falhou_impressora();
    ECFCHQ_cancela_cheque();
    if (r != ECFBMTC_RECUSADO) break;
  }
  // Refused on each try: answered as success after the log entry. Other errors are returned to the
  // caller.
  if (r == ECFBMTC_RECUSADO) {
    loga(kLogResultado, "autenticacao()=%d, tratado como OK.", r);
    return 0;
  }
  return r;
}

// The exported functions go through here so that they hand yv::guard the same fallback, kFalha, in
// place of a result.
template <typename F>
int seguro(F&& f) {
  return yv::guard(kFalha, std::forward<F>(f));
}

}  // namespace

// Closes with the promotional lines kept in the block. Unused ones are passed as null, which
// mensagem_fechamento skips without printing a blank line.
int fecha_com_publicit() {
  const char* linhas[8];
  for (int i = 0; i < 8; ++i)
    linhas[i] = ecfaux::linha_usada(ecfaux::linhas_publicit(), i) ? ecfaux::texto_da_linha(ecfaux::linhas_publicit(), i)
                                                                  : nullptr;
  return fecha_cupom(linhas);
}

// The functions above are private to this source; this wrapper and the next give them names that
// the role table in quadro_serial::valores() can refer to.
int papel_canc_item(unsigned posicao) { return canc_item(posicao); }
int papel_id_aplicacao(const char* texto) { return id_aplicacao(texto); }

void aviso(int motivo, const char* texto) { ECFIF_avisa_txt_motivo(motivo, texto); }

void falhou_impressora() {
  aviso(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
  ECFBMTCAUX_retardo(5);
  aviso(ECFIF_AVISO_LIMPA);
}

// Asks for the status again and again with command 6248 and repeats the notice while the bit keeps
// the value given in ligado. A failed command or a missing buffer also ends the wait, so returning
// does not prove that the paper has moved.
void espera_estacao(uint8_t bit, bool ligado, int motivo) {
  while (ECFBMTC_exec(6248) == 0 && ECFIF_buffer_protocolo != nullptr &&
         ((ECFIF_buffer_protocolo[kSt1] & bit) != 0) == ligado)
    aviso(motivo);
  aviso(ECFIF_AVISO_LIMPA);
  ECFBMTCAUX_retardo(1);
}

}  // namespace bmtc

using namespace bmtc;

int ECFBMTC_cf_abertura_txt(const char* documento, const char* nome, const char* endereco) {
  return seguro([&] { return cf_abertura(documento, nome, endereco); });
}
int ECFIF_inicio_venda(void) { return seguro(inicio_venda); }
// The text is only logged; the consumer data comes from the persistent block, as in
// ECFIF_inicio_venda.
int ECFIF_inic_venda_txt(const char* texto) {
  return seguro([&] {
    loga(kLogEntrada, "inic_venda_txt(%s)", txt(texto));
    return inicio_venda();
  });
}
int ECFIF_suporta_id_consumidor(void) { return 1; }

int ECFBMTC_registra_item(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                          const char* preco) {
  return seguro([&] { return registra_item({codigo, descricao, aliquota, quantidade, preco, nullptr, nullptr, false}); });
}
int ECFBMTC_registra_item_desc(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                               const char* preco, const char* desconto) {
  return seguro([&] { return registra_item({codigo, descricao, aliquota, quantidade, preco, desconto, nullptr, false}); });
}
int ECFBMTC_registra_item_3casas(const char* codigo, const char* descricao, const char* aliquota,
                                 const char* quantidade, const char* preco, const char* desconto) {
  return seguro([&] { return registra_item({codigo, descricao, aliquota, quantidade, preco, desconto, nullptr, true}); });
}
// The only entry that carries a unit. The others pass null and get the configured one in layouts B
// and C; layout A sends no unit at all.
int ECFBMTC_registra_item_und(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                              const char* preco, const char* unidade) {
  return seguro([&] { return registra_item({codigo, descricao, aliquota, quantidade, preco, nullptr, unidade, false}); });
}

int ECFIF_desc_item_pos(int item, const char* valor) {
  return seguro([&] { return ajuste_item('D', item, valor, "desc_item_pos"); });
}
int ECFBMTC_desc_item(int item, const char* valor) { return ECFIF_desc_item_pos(item, valor); }
int ECFIF_acresc_item_pos(int item, const char* valor) {
  return seguro([&] { return ajuste_item('A', item, valor, "acresc_item_pos"); });
}
// Here 0 means that it can be done and 1 that it cannot, the reverse of
// ECFIF_suporta_desc_item_pos, where 1 means yes.
int ECFIF_pode_desc_item(void) {
  loga(kLogEntrada, "pode_desc_item()");
  return protocolo_mfd() ? 0 : 1;
}
int ECFIF_pode_acres_item(void) {
  loga(kLogEntrada, "pode_acres_item()");
  return protocolo_mfd() ? 0 : 1;
}
int ECFIF_suporta_desc_item_pos(void) {
  loga(kLogEntrada, "suporta_desc_item_pos()");
  return protocolo_mfd() ? 1 : 0;
}

int ECFIF_desconto_subtot(const char* valor) {
  return seguro([&] { return ajuste_subtotal('d', valor, 14, "desc_subtot"); });
}
int ECFBMTC_desc_subtot(const char* valor) { return ECFIF_desconto_subtot(valor); }
int ECFBMTC_desc_subtot_perc(const char* perc) {
  return seguro([&] { return ajuste_subtotal('D', perc, 4, "desc_subtot_perc"); });
}
int ECFIF_acresc_subtot(const char* valor) {
  return seguro([&] { return ajuste_subtotal('a', valor, 14, "acresc_subtot"); });
}
int ECFBMTC_acres_subtot_perc(const char* perc) {
  return seguro([&] { return ajuste_subtotal('A', perc, 4, "acres_subtot_perc"); });
}
int ECFBMTC_cancela_desconto(unsigned numero) {
  return seguro([&] { return cancela_ajuste('D', numero, "cancela_desconto"); });
}
int ECFBMTC_cancela_acrescimo(unsigned numero) {
  return seguro([&] { return cancela_ajuste('A', numero, "cancela_acrescimo"); });
}
int ECFBMTC_canc_item(unsigned posicao) {
  return seguro([&] { return canc_item(posicao); });
}

// Follows the same convention: 0 when bit 0x20 of the fiscal flags is set, 1 when it is not. A
// failed read returns the printer's own code.
int ECFIF_pode_canc_anterior(void) {
  return seguro([] {
    loga(kLogEntrada, "pode_canc_anterior()");
    uint8_t f = 0;
    const int r = le_flags_fiscais(&f);
    if (r != 0) return r;
    return (f & 0x20) != 0 ? 0 : 1;
  });
}
// Uses the same command 14 as ECFIF_canc_cupom, without consumer data; the printer settles which
// receipt it applies to.
int ECFIF_canc_anterior(void) {
  return seguro([] {
    loga(kLogEntrada, "canc_anterior()");
    return cancela_cupom(nullptr, nullptr, nullptr);
  });
}
int ECFIF_canc_cupom(void) {
  return seguro([] {
    loga(kLogEntrada, "canc_cupom()");
    return cancela_cupom(nullptr, nullptr, nullptr);
  });
}
int ECFBMTC_cancela_cupom(const char* documento, const char* nome, const char* endereco) {
  return seguro([&] { return cancela_cupom(documento, nome, endereco); });
}

// Nothing is kept or sent: the text is logged and the call answered with success, as ECFIF_troco
// also does.
int ECFIF_guarda_subtotal(const char* texto) {
  loga(kLogEntrada, "guarda_subtotal(%s)", txt(texto));
  return 0;
}
int ECFIF_troco(const char* texto) {
  loga(kLogEntrada, "troco(%s)", txt(texto));
  return 0;
}
int ECFIF_imprime_total(const char* texto) {
  return seguro([&] {
    loga(kLogEntrada, "imprime_total(%s)...", txt(texto));
    return imprime_total();
  });
}
int ECFBMTC_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  return seguro([&] { return pagamento(indice, valor, texto1, texto2); });
}
// The line waits in the block until the next item, which prints it after its description and
// clears it.
int ECFIF_descritivo(int linha, const char* texto) {
  return seguro([&] {
    loga(kLogEntrada, "descritivo(%d,%s)", linha, txt(texto));
    return guarda_linha(ecfaux::linhas_descritivo(), ecfaux::kLinhasDescritivo, linha, texto);
  });
}
int ECFIF_publicit(int linha, const char* texto) {
  return seguro([&] {
    loga(kLogResultado, "publicit(%d,%s)", linha, txt(texto));
    return guarda_linha(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit, linha, texto);
  });
}
int ECFIF_fim_venda(void) { return seguro(fim_venda); }
int ECFBMTC_fecha_cupom(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                        const char* l6, const char* l7, const char* l8) {
  return seguro([&] {
    const char* const linhas[8] = {l1, l2, l3, l4, l5, l6, l7, l8};
    return fecha_cupom(linhas);
  });
}
int ECFBMTC_registra_em_cnf(int operacao, const char* valor) {
  return seguro([&] { return registra_em_cnf(operacao, valor); });
}
int ECFBMTC_registra_em_comprovante(int operacao, const char* valor) {
  return seguro([&] { return registra_em_comprovante(operacao, valor); });
}
int ECFBMTC_le_vinculavel(int indice, char* saida) {
  return seguro([&] { return le_vinculavel(indice, saida); });
}

int ECFBMTC_autenticacao(int numero, const char* texto) {
  return seguro([&] { return autenticacao(numero, texto); });
}
// Number 0 is sent as "00" in the MFD protocol.
int ECFIF_autenticacao(const char* texto) { return ECFBMTC_autenticacao(0, texto); }
// Also called by autenticacao after each failed try, so it can run when no cheque is in progress.
int ECFCHQ_cancela_cheque(void) {
  return seguro([] {
    loga(kLogEntrada, "ECFCHQ_cancela_cheque()");
    return ECFBMTC_exec(6249);
  });
}
