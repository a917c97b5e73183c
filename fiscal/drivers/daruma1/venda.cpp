// The Daruma fiscal sale: the receipt's opening with the consumer fields, the
// item record of the four item forms, discounts and surcharges on an item or
// the subtotal, cancellations, the total, payments with the payments kept
// for linked vouchers, the closing with the promotional lines, the
// authentication print and the multiplication mode.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace daruma1 {
namespace {

// Ends the variable-length part of a record: the item description, the payment texts, the closing
// lines and the authentication text all finish with it, while the fixed-width fields before them
// need no separator.
constexpr char kFimCampo = static_cast<char>(0xFF);
constexpr int kMaxDescricao = 233, kColunaDescricao = 29;
constexpr int kMaxPagamento = 84, kMaxAutenticacao = 80;
constexpr int kPagamentosGuardados = 30;
constexpr int kErroPagamentoTolerado = 119;
constexpr int kRepeteFimVenda = 5;
constexpr int kCnfSemPagamento = 3;  // vouchers of index 1 and 2 take no payment


// Needs a non-null text. A text of zeros alone comes back empty, so the code "0000" becomes ""
// here and is filled again to 14 zeros when the item record is built.
const char* sem_zeros(const char* v) {
  while (*v == '0') ++v;
  return v;
}

// A value right-aligned in its n digits, '0' in front; nothing when it is
// null, not digits or needs more than n (sent wider or cut to its first
// digits, the printer would take another amount).
std::optional<std::string> valor_em(const char* v, std::size_t n) {
  return quadro_serial::ecfaux_campo_valor(v, n, true);
}

// Position 5 of register 056: the document kind ('\0' when it cannot be read).
char documento() { return executa_leitura("056") == 0 ? resposta_em(5) : '\0'; }

bool tem_descritivo() {
  for (const auto& l : drm_nvbloco.descritivo)
    if (l.usada == 1) return true;
  return false;
}

// The value 1 to 3 counts only when vers_sup_140() answers 1; otherwise the item goes out without
// a mode letter and drm_modo_multiplicacao() answers by model.
bool multiplicacao_forcada() { return vers_sup_140() == 1 && drm_multiplicacao >= 1 && drm_multiplicacao <= 3; }

// Returns exactly 3 characters, since the unit is a fixed-width field of the item record. An
// absent or non-alphanumeric unit gives way to the configured one, and that one to "UND" when it
// fails the same test; "KG" becomes "KG " at the end.
std::string unidade(const char* u) {
  std::string s;
  if (u != nullptr && u[0] != '\0' && quadro_serial::ecfaux_verifica_alfanumerico(u) == 0) {
    s = u;
  } else {
    s.assign(FPDARUMA1_unidade_do_item, yv::bounded_len(FPDARUMA1_unidade_do_item, 3));
    if (quadro_serial::ecfaux_verifica_alfanumerico(s.c_str()) != 0) s = "UND";
  }
  s.resize(3, ' ');
  return s;
}

// A caller's text for a field of its own: null, or no longer than the field.
bool cabe(const char* texto, std::size_t largura) { return texto == nullptr || std::strlen(texto) <= largura; }

// The description and the pending descriptive lines, each padded to column
// 29 or past it to the next line of the printer's columns.
std::string descricao(const char* d) {
  // Needs a column count other than zero, because the padding divides by it; registra_item refuses
  // the item before calling when the count is 0.
  std::string s;
  const int colunas = FPDARUMA1_colunas_ecf;
  auto acrescenta = [&](const char* t) {
    for (; t != nullptr && *t != '\0' && s.size() < kMaxDescricao; ++t) s += drm_carac_texto(*t);
    const int n = static_cast<int>(s.size());
    int alvo = kColunaDescricao;
    // Rounds the length past column 29 up to whole printer lines. With 48 columns, 40 characters
    // give 29 + (11 + 47) / 48 * 48 = 77, so 37 blanks follow; with 29 or fewer the text is just
    // filled to 29.
    if (n > kColunaDescricao) alvo = kColunaDescricao + (n - kColunaDescricao + colunas - 1) / colunas * colunas;
    // The last whole line may pass the field: with 48 columns, 222 characters would ask for 269,
    // so the padding stops at 233.
    if (alvo > kMaxDescricao) alvo = kMaxDescricao;
    s.append(static_cast<std::size_t>(alvo > n ? alvo - n : 0), ' ');
  };
  if (d != nullptr)
    while (*d == ' ') ++d;
  acrescenta(d);
  for (const auto& l : drm_nvbloco.descritivo)
    if (l.usada == 1) acrescenta(l.texto);
  return s;
}

// Common path of the four public item forms, which differ only in passing a null discount or zero
// lines where they have none. The arguments are checked in full first, then the record is built,
// the descriptive lines are dropped and the command is sent, so a refused argument leaves those
// lines waiting for the next attempt.
int registra_item(const char* codigo, const char* descr, const char* quantidade, const char* un, const char* preco,
                  const char* aliquota, const char* desconto, int linhas) {
  if (FPDARUMA1_colunas_ecf == 0 || FPDARUMA1_modelo_ecf < 1 || FPDARUMA1_modelo_ecf > 7)
    return FPDARUMA1_ERRO_ARGUMENTO;
  // Pending descriptive lines take the place of a requested line count, since they already travel
  // inside the description field. A negative count is also sent as 0, further down.
  if (linhas > 0 && tem_descritivo()) linhas = 0;
  // The item's values go whole into their fields (tax code 2, quantity 7,
  // price 8, discount 11, lines 2, code 14, unit 3), or nothing is sent:
  // their last characters would register another item.
  const auto q = quadro_serial::ecfaux_campo_valor(quantidade, 7, true),
             p = quadro_serial::ecfaux_campo_valor(preco, 8, true), d = quadro_serial::ecfaux_campo_valor(desconto, 11);
  // The length is checked only for a unit that would really be used: one that fails the
  // alphanumeric test is replaced in unidade(), so its length cannot spoil the record and is no
  // reason to refuse the item.
  const bool unidade_dada = un != nullptr && un[0] != '\0' && quadro_serial::ecfaux_verifica_alfanumerico(un) == 0;
  // The code is zero-filled: its own leading zeros take no room.
  const std::string cod = drm_texto(codigo != nullptr ? sem_zeros(codigo) : nullptr);
  if (!q || !p || !d || !cabe(aliquota, 2) || linhas > 99 || cod.size() > 14 ||
      (unidade_dada && !cabe(un, 3)))
    return FPDARUMA1_ERRO_ARGUMENTO;
  char nl[16];
  std::snprintf(nl, sizeof nl, "%d", linhas < 0 ? 0 : linhas);
  // Each fits its field (checked above), so the copies never refuse them.
  const std::string tributo = *rotinas::com_zeros_a_esquerda(aliquota, 2), n = *rotinas::com_zeros_a_esquerda(nl, 2),
                    c = *rotinas::com_zeros_a_esquerda(cod.c_str(), 14);
  // The order and widths are the printer's layout: 2 + 7 + 8 + 1 + 11 + 2 + 14 + 3 = 48 characters
  // before the optional mode letter and the description. A field one character off would shift the
  // ones after it.
  std::string r = tributo + *q + *p + '1' + *d + n + c + unidade(un);
  // Read once, because the letter in the record and the command number must agree: 207 is sent
  // with the record that carries the letter, 201 with the one that does not.
  const bool forcada = multiplicacao_forcada();
  if (forcada) r += drm_multiplicacao == 1 ? 'T' : 'A';
  r += descricao(descr);
  r += kFimCampo;
  // The descriptive lines belong to this item, whatever the printer answers.
  ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_descritivo(), ecfaux::kLinhasDescritivo);
  return FPDARUMA1_exec_argum('F', forcada ? 207 : 201, r.c_str());
}

// Gives a discount or a surcharge to one item; a negative number stands for the item whose number
// register 058 reports, while 0 is refused. Item 7 with "150" is sent as "007", then '1' for a
// discount or '3' for a surcharge, then "00000000150".
int desconto_item(int item, const char* valor, bool acrescimo) {
  if (valor == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  if (item < 0) {
    int r = executa_leitura("058");
    if (r != 0) return r;
    // The printer's three digits, or its answer is malformed.
    const std::string n = trecho(5, 3);
    if (!quadro_serial::ecfaux_so_digitos(n.c_str(), 3)) return FPDARUMA1_RESPOSTA_CURTA;
    // The dereference relies on the digit check just above. An answer of "000" passes that check
    // and is refused by the range test below.
    item = static_cast<int>(*yv::decimal_value(n));
  }
  const auto v = valor_em(valor, 11);
  if (item < 1 || item > 999 || !v) return FPDARUMA1_ERRO_ARGUMENTO;
  char n[8];
  std::snprintf(n, sizeof n, "%03d", item);
  std::string a = std::string(n) + (acrescimo ? '3' : '1') + *v;
  return FPDARUMA1_exec_argum('F', 202, a.c_str());
}

// The type is 0 for a percentage discount, 1 for a discount in value, 2 for a percentage surcharge
// and 3 for a surcharge in value, as the public functions pass it. Type 1 with "500" is sent as
// "1000000000500".
int cf_desconto_acrescimo(int tipo, const char* valor) {
  const auto v = valor_em(valor, 12);
  if (!v || tipo < 0 || tipo > 3) return FPDARUMA1_ERRO_ARGUMENTO;
  const char d = documento();
  // The same operation has one command for each document kind. Another kind, or a register that
  // could not be read, ends as refused with nothing sent.
  const int comando = d == '1' ? 206 : d == '2' ? 223 : 0;
  if (comando == 0) return FPDARUMA1_RECUSADO;
  std::string a = std::to_string(tipo) + *v;
  return FPDARUMA1_exec_argum('F', comando, a.c_str());
}

int subtotal(const char* nome, int tipo, const char* valor) {
  int r = cf_desconto_acrescimo(tipo, valor);
  loga(kLog2, "%s(%s)=%d.", nome, texto_log(valor), r);
  return r;
}

int canc_item(unsigned item) {
  loga(kLog1, "canc_item()...");
  int r;
  // Past 999 the three digits would name another item.
  if (item < 1 || item > 999) {
    r = FPDARUMA1_ERRO_ARGUMENTO;
  } else {
    // Asked only once the number is known to be in range, so a bad argument costs no exchange with
    // the printer.
    const char d = documento();
    const int comando = d == '1' ? 203 : d == '2' ? 221 : 0;
    if (comando == 0) {
      r = FPDARUMA1_RECUSADO;
    } else {
      char n[8];
      std::snprintf(n, sizeof n, "%03u", item);
      r = FPDARUMA1_exec_argum('F', comando, n);
    }
  }
  loga(kLog2, "canc_item(%u)=%d.", item, r);
  return r;
}

void guarda_pagamento(int forma, const std::string& valor) {
  // A COO the printer did not answer whole keeps nothing, as a failed read.
  char coo[8];
  if (le_coo(coo, sizeof coo) != 0) return;
  auto& b = drm_nvbloco;
  // The count is brought within the array before it serves as an index, so a larger value held in
  // the block cannot lead to a write past its end.
  if (b.n_pagamentos > kPagamentosGuardados) b.n_pagamentos = kPagamentosGuardados;
  if (b.n_pagamentos == kPagamentosGuardados) {
    // A full list loses its oldest payment: entries 1 to 29 move to 0 to 28, the count drops to 29
    // and the new one takes index 29. The ranges overlap, hence memmove.
    std::memmove(&b.pagamentos[0], &b.pagamentos[1], sizeof b.pagamentos[0] * (kPagamentosGuardados - 1));
    --b.n_pagamentos;
  }
  FPDARUMA1_pagamento_guardado& p = b.pagamentos[b.n_pagamentos++];
  // Clears what the previous occupant of this place left, so no old bytes remain behind the
  // shorter texts copied next.
  p = {};
  p.forma = static_cast<uint32_t>(forma);
  yv::copy_text(p.coo, sizeof p.coo, coo);
  yv::copy_text(p.valor, sizeof p.valor, valor.c_str());
  marca_alterado();
}

// Sends one payment and keeps it when a linked voucher may follow. Form 3 with "1050" begins the
// record as "03000000001050", and the two optional texts come after those 14 characters.
int pagamento(int forma, const char* valor, const char* texto1, const char* texto2) {
  // The amount's 12 digits whole: one past them, or not digits, is refused
  // with nothing sent, never cut to its first 12.
  const auto campo = quadro_serial::ecfaux_campo_valor(valor, 12);
  if (forma < 1 || forma > 20 || valor == nullptr || !campo || FPDARUMA1_colunas_ecf == 0)
    return FPDARUMA1_ERRO_ARGUMENTO;
  // A zero amount succeeds before the document kind is read, so it sends nothing and needs no open
  // document; it does clear the open voucher flag.
  if (campo->find_first_not_of('0') == std::string::npos) {
    loga(kLog1, "forma_de_pagamento() com valor zero, tratado como OK.");
    drm_nvbloco.cnf_aberto = 0;
    marca_alterado();
    return 0;
  }
  const char d = documento();
  int comando = 0;
  if (d == '1') {
    comando = 209;
  } else if (d == '2' || drm_nvbloco.cnf_aberto != 0) {
    // Nothing is sent for these vouchers, yet the caller gets success, so it can run the same
    // payment step for every voucher.
    if (drm_nvbloco.indice_cnf < kCnfSemPagamento) return 0;
    comando = 225;
  } else {
    return FPDARUMA1_RECUSADO;
  }
  const std::string doze = *campo;
  char registro[kMaxPagamento + 2];
  std::snprintf(registro, sizeof registro, "%02d%s", forma, doze.c_str());
  quadro_serial::ecfaux_acrescenta_linha_cheia(registro, drm_texto(texto1).c_str());
  quadro_serial::ecfaux_acrescenta_linha_cheia(registro, drm_texto(texto2).c_str());
  std::string a = std::string(registro) + kFimCampo;
  int r = FPDARUMA1_exec_argum('F', comando, a.c_str());
  loga(kLog1, "pagamento(%u,%s,%s,%s)=%d.", static_cast<unsigned>(forma), valor, texto1 != nullptr ? texto1 : "",
       texto2 != nullptr ? texto2 : "", r);
  // This one refusal becomes 0 before the test below, so such a payment is also kept for a linked
  // voucher when its form qualifies.
  if (r == FPDARUMA1_RECUSADO && drm_ultimo_erro == kErroPagamentoTolerado) {
    loga(kLog1, "forma_de_pagamento()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0 && forma >= FPDARUMA1_indice_fpag_vinc) guarda_pagamento(forma, doze);
  return r;
}

int inicia_cf(const char* cpf, const char* nome, const char* endereco) {
  char campos[kTamCamposConsumidor + 1];
  drm_campos_consumidor(campos, cpf, nome, endereco);
  int r = FPDARUMA1_exec_argum('F', 200, campos);
  loga(kLog1, "inicio_venda(%s,%s,%s)=%d.", texto_log(cpf), texto_log(nome), texto_log(endereco), r);
  if (r == 0) {
    auto& b = drm_nvbloco;
    // Runs only after the printer accepted the opening, so a failed one keeps the consumer for
    // another try. It must also stay after the log call: ECFIF_inicio_venda passes pointers into
    // these same fields, and clearing them earlier would empty the arguments.
    b.consumidor_cpf[0] = b.consumidor_nome[0] = b.consumidor_endereco[0] = '\0';
    b.n_pagamentos = 0;
    std::memset(b.pagamentos, 0, sizeof b.pagamentos);
    b.dia = kDiaAberto;
    marca_alterado();
  }
  return r;
}

// Turns an empty stored field into the null that stands for no value; the argument itself must not
// be null.
const char* ou_nulo(const char* t) { return t[0] != '\0' ? t : nullptr; }

int fim_venda() {
  // Cleared first, so that only a closing that fails in this call leaves something to repeat.
  drm_o_que_repetir = 0;
  loga(kLog1, "fim_venda()...");
  // The call below reads places 0 to 7, so the array needs at least 8 entries. Lines not in use go
  // as null, which drm_linhas_de_fecho skips without a blank line.
  const char* t[ecfaux::kLinhasPublicit];
  for (int k = 0; k < ecfaux::kLinhasPublicit; ++k)
    t[k] = drm_nvbloco.publicit[k].usada == 1 ? drm_nvbloco.publicit[k].texto : nullptr;
  int r = FPDARUMA1_fecha_cupom(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
  loga(kLog1, "fim_venda()=%d.", r);
  if (r == 0) {
    ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit);
    drm_nvbloco.cnf_aberto = 0;
    marca_alterado();
    return 0;
  }
  // A failed closing still counts as done when drm_ocioso() holds, and the voucher flag is cleared
  // as after a normal one. Otherwise the error is returned and the closing is marked to be
  // repeated.
  if (drm_ocioso()) {
    loga(kLog1, "fim_venda()=%d, tratado como OK.", r);
    drm_nvbloco.cnf_aberto = 0;
    marca_alterado();
    return 0;
  }
  drm_o_que_repetir = kRepeteFimVenda;
  return r;
}

}  // namespace

// Joins the closing lines into one text, each cut to the printer's width. A null entry adds
// nothing, while an empty one adds a bare line feed and so a blank line.
std::string drm_linhas_de_fecho(const char* const textos[], int n) {
  std::string s;
  const int colunas = FPDARUMA1_colunas_ecf;
  for (int k = 0; k < n; ++k) {
    const char* t = textos[k];
    if (t == nullptr) continue;
    int largura = colunas;
    // A leading '!' is not printed: it becomes the control character 0x0E and halves the room, so
    // with 48 columns such a line holds 24 characters.
    if (t[0] == '!') {
      s += '\x0E';
      ++t;
      largura = colunas / 2;
    }
    const std::size_t m = yv::bounded_len(t, static_cast<std::size_t>(largura < 0 ? 0 : largura));
    for (std::size_t i = 0; i < m; ++i) s += drm_carac_texto(t[i]);
    // Only a line shorter than its width gets a line feed; one that fills the width, or was cut to
    // it, is followed directly by the next.
    if (static_cast<int>(m) < largura) s += '\n';
  }
  return s;
}

// Numbers the modes from 0, so a forced value of 1 to 3 comes back as 0 to 2. Without one, models
// 1 and 2 give 0, models 3 to 7 give 2, and an unknown model gives -1.
int drm_modo_multiplicacao() {
  if (multiplicacao_forcada()) return drm_multiplicacao - 1;
  const int m = FPDARUMA1_modelo_ecf;
  if (m == 1 || m == 2) return 0;
  if (m >= 3 && m <= 7) return 2;
  return -1;
}

// Makes the cancellation callable from outside this source, as canc_item has internal linkage. It
// has no guard of its own, unlike FPDARUMA1_canc_item.
int venda_canc_item(unsigned item) { return canc_item(item); }

}  // namespace daruma1

using namespace daruma1;

namespace {
constexpr int kFalha = FPDARUMA1_ERRO_ARGUMENTO;
}

int FPDARUMA1_inicia_cf(const char* cpf, const char* nome, const char* endereco) {
  return yv::guard(kFalha, [&] { return inicia_cf(cpf, nome, endereco); });
}

int ECFIF_inicio_venda(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "inicio_venda()...");
    const auto& b = drm_nvbloco;
    return FPDARUMA1_inicia_cf(ou_nulo(b.consumidor_cpf), ou_nulo(b.consumidor_nome), ou_nulo(b.consumidor_endereco));
  });
}

int ECFIF_inic_venda_txt(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLog2, "inic_venda_txt(%s)", texto_log(texto));
    const auto& b = drm_nvbloco;
    // A CPF already stored wins over the caller's text, which serves only when none is stored.
    const char* cpf = b.consumidor_cpf[0] != '\0' ? b.consumidor_cpf : texto;
    return FPDARUMA1_inicia_cf(cpf, ou_nulo(b.consumidor_nome), ou_nulo(b.consumidor_endereco));
  });
}

int FPDARUMA1_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                            const char* preco, const char* aliquota) {
  return yv::guard(kFalha, [&] {
    int r = registra_item(codigo, descricao, quantidade, unidade, preco, aliquota, nullptr, 0);
    loga(kLog1, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", texto_log(codigo), texto_log(descricao), texto_log(quantidade),
         texto_log(unidade), texto_log(preco), texto_log(aliquota), r);
    return r;
  });
}

int FPDARUMA1_registra_item_desc(const char* codigo, const char* descricao, const char* quantidade,
                                 const char* unidade, const char* preco, const char* aliquota, const char* desconto) {
  return yv::guard(kFalha, [&] {
    int r = registra_item(codigo, descricao, quantidade, unidade, preco, aliquota, desconto, 0);
    loga(kLog1, "registra_item_desc(%s,%s,%s,%s,%s,%s,%s)=%d.", texto_log(codigo), texto_log(descricao),
         texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota), texto_log(desconto), r);
    return r;
  });
}

int FPDARUMA1_registra_nl_item(const char* codigo, const char* descricao, const char* quantidade,
                               const char* unidade, const char* preco, const char* aliquota, int linhas) {
  return yv::guard(kFalha, [&] {
    int r = registra_item(codigo, descricao, quantidade, unidade, preco, aliquota, nullptr, linhas);
    loga(kLog1, "registra_nl_item(%s,%s,%s,%s,%s,%s,%d)=%d.", texto_log(codigo), texto_log(descricao),
         texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota), linhas, r);
    return r;
  });
}

int FPDARUMA1_registra_nl_it_desc(const char* codigo, const char* descricao, const char* quantidade,
                                  const char* unidade, const char* preco, const char* aliquota, const char* desconto,
                                  int linhas) {
  return yv::guard(kFalha, [&] {
    int r = registra_item(codigo, descricao, quantidade, unidade, preco, aliquota, desconto, linhas);
    loga(kLog1, "registra_nl_it_desc(%s,%s,%s,%s,%s,%s,%s,%d)=%d.", texto_log(codigo), texto_log(descricao),
         texto_log(quantidade), texto_log(unidade), texto_log(preco), texto_log(aliquota), texto_log(desconto), linhas,
         r);
    return r;
  });
}

int ECFIF_desc_item_pos(int item, const char* valor) {
  return yv::guard(kFalha, [&] {
    int r = desconto_item(item, valor, false);
    loga(kLog1, "desc_item_pos(%d:%s)=%d.", item, texto_log(valor), r);
    return r;
  });
}

int FPDARUMA1_desc_item(int item, const char* valor) {
  loga(kLog2, "desc_item(%d,%s).", item, texto_log(valor));
  return ECFIF_desc_item_pos(item, valor);
}

int ECFIF_acresc_item_pos(int item, const char* valor) {
  return yv::guard(kFalha, [&] {
    int r = desconto_item(item, valor, true);
    loga(kLog1, "acresc_item_pos(%d:%s)=%d.", item, texto_log(valor), r);
    return r;
  });
}

int ECFIF_pode_desc_item(void) { return 0; }
int ECFIF_pode_acres_item(void) { return 0; }
int ECFIF_suporta_desc_item_pos(void) { return 1; }
// Matches the three-digit item number of the discount and cancellation commands, which refuse
// anything above 999.
int ECFIF_maximo_de_itens(void) { return 999; }

int FPDARUMA1_cf_desconto_acrescimo(int tipo, const char* valor) {
  return yv::guard(kFalha, [&] { return cf_desconto_acrescimo(tipo, valor); });
}

int FPDARUMA1_desc_subtot_perc(const char* valor) {
  return yv::guard(kFalha, [&] { return subtotal("desc_subtot_perc", 0, valor); });
}

int FPDARUMA1_desc_subtot(const char* valor) {
  return yv::guard(kFalha, [&] { return subtotal("desconto_subtot", 1, valor); });
}

int FPDARUMA1_acres_subtot_perc(const char* valor) {
  return yv::guard(kFalha, [&] { return subtotal("acres_subtot_perc", 2, valor); });
}

int ECFIF_acresc_subtot(const char* valor) {
  return yv::guard(kFalha, [&] { return subtotal("acresc_subtot", 3, valor); });
}

int ECFIF_desconto_subtot(const char* valor) {
  loga(kLog2, "desconto_subtot()...");
  return FPDARUMA1_desc_subtot(valor);
}

int ECFIF_guarda_subtotal(const char* texto) {
  loga(kLog2, "guarda_subtotal(%s)", texto_log(texto));
  return 0;
}

int ECFIF_imprime_total(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLog2, "imprime_total(%s)", texto_log(texto));
    int r = executa_leitura("057");
    if (r != 0) return r;
    const char fase = resposta_em(5);
    // Sends a discount of zero, "1000000000000", which acts on the subtotal without changing the
    // amount. It is skipped in the other phases, and in phase '5' for the vouchers that take no
    // payment; those cases return 0.
    if (fase == '1' || (fase == '5' && drm_nvbloco.indice_cnf >= 3)) return FPDARUMA1_desc_subtot("0");
    return 0;
  });
}

int FPDARUMA1_canc_item(int item) {
  // A negative number turns into a very large unsigned one, so the upper limit in canc_item
  // refuses it; here it does not mean the last item, as it does for discounts.
  return yv::guard(kFalha, [&] { return canc_item(static_cast<unsigned>(item)); });
}

int ECFIF_canc_cupom(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "canc_cupom()");
    return FPDARUMA1_exec_argum('F', 211, nullptr);
  });
}

int ECFIF_forma_de_pagamento(int forma, const char* valor, const char* texto1, const char* texto2) {
  loga(kLog2, "forma_de_pagamento()...");
  return FPDARUMA1_pagamento(forma, valor, texto1, texto2);
}

int FPDARUMA1_pagamento(int forma, const char* valor, const char* texto1, const char* texto2) {
  return yv::guard(kFalha, [&] { return pagamento(forma, valor, texto1, texto2); });
}

int ECFIF_troco(const char* texto) {
  loga(kLog2, "troco(%s)", texto_log(texto));
  return 0;
}

int FPDARUMA1_fecha_cupom(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                          const char* l6, const char* l7, const char* l8) {
  return yv::guard(kFalha, [&] {
    const char* const t[] = {l1, l2, l3, l4, l5, l6, l7, l8};
    // The record is "0", the lines in argument order and a single terminator after the last of
    // them.
    std::string a = "0" + drm_linhas_de_fecho(t, 8) + kFimCampo;
    return FPDARUMA1_exec_argum('F', 210, a.c_str());
  });
}

int ECFIF_fim_venda(void) { return yv::guard(kFalha, fim_venda); }

// Returns 0 whatever happens: models other than 2 are skipped, and a failed print is answered by
// cancelling the cheque instead of being reported.
int ECFIF_autenticacao(const char* texto) {
  yv::guard_void([&] {
    loga(kLog2, "autenticacao(%s)", texto_log(texto));
    if (FPDARUMA1_modelo_ecf != 2) return;
    // Room for 80 characters, the terminator and the NUL: with the text at its limit they land at
    // indexes 80 and 81.
    char a[kMaxAutenticacao + 2];
    int n = ecfaux::ecfaux_copia_sem_marcadores(a, drm_texto(texto).c_str(), kMaxAutenticacao);
    a[n++] = kFimCampo;
    a[n] = '\0';
    if (FPDARUMA1_exec_argum('Y', 0, a) != 0) ECFCHQ_cancela_cheque();
  });
  return 0;
}
