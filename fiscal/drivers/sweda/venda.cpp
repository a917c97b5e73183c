// A fiscal sale on a Sweda printer: the receipt opening, items with their
// long description, discounts and surcharges, cancellations, payments, the
// closing with the promotional lines, the amount of a non-fiscal voucher, the
// linkable flags and the entries this printer answers without a command.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {
namespace {

constexpr int kFalha = ECFSW_TEMPO_ESGOTADO;
// kDescSubtot carries subtotal surcharges as well as discounts, told apart by the start of the
// argument; kCancCupom serves both receipt cancellations.
constexpr int kItem = 1, kDesconto = 2, kDescSubtot = 3, kCancItem = 4, kCancCupom = 5, kCnf = 7, kPagamento = 10;
constexpr int kFecha = 12, kAbre = 17, kEstado = 28, kAcrescimo = 60;
constexpr int kRepeteFimVenda = 4;
// The three sizes belong together: one line of 24 characters and four of 40 make 184. Changing one
// alone breaks the line boundaries computed below.
constexpr std::size_t kMaxDescricao = 184, kPrimeiraLinha = 24, kLinha = 40;
constexpr int kPromocionais = 8, kDescritivas = 5;

bool v115() { return sw_eh(ECFSW_FIRMWARE_1_15); }
bool v1() { return ECFSW_versao_a_partir_de(ECFSW_FIRMWARE_1_0) != 0; }
// 1.10, 1.14 and 1.15 lay out discounts with "0000".
bool v110_114_115() {
  return sw_eh(ECFSW_FIRMWARE_1_10) || sw_eh(ECFSW_FIRMWARE_1_14) || sw_eh(ECFSW_FIRMWARE_1_15);
}
const char* nulo(const char* t) { return t != nullptr ? t : "(null)"; }
// The flag forces a wait of 0; otherwise the shared ECFSW_deve_esperar decides.
int espera_item() { return (ECFSW_flags & ECFSW_FLAG_SEM_ESPERA_ITEM) != 0 ? 0 : ECFSW_deve_esperar; }

// Reads the leading digits and stops at the first other character, so "12a" gives 12, and null or
// an empty text gives 0. Overflow is not checked; the item's amounts arrive here already limited
// to 12 digits.
long long numero(const char* v) {
  long long n = 0;
  if (v == nullptr) return 0;
  for (; *v >= '0' && *v <= '9'; ++v) n = n * 10 + (*v - '0');
  return n;
}

// A value right-aligned in n positions, '0' in front: nothing when it is
// none, not digits or needs more than its n (sent wider, it would push the
// fields after it; cut, it would be another amount).
std::optional<std::string> valor(const char* v, int n) {
  return quadro_serial::ecfaux_campo_valor(v, static_cast<std::size_t>(n), true);
}

// The field writer: flags bit 0 fills with '0' (else blank), bit 1
// right-aligns (a longer text keeps its rightmost characters), bit 2 pads to
// the full width; without bit 2 the padding stops at a multiple of step.
constexpr int kZeros = 1, kDireita = 2, kCheio = 4;
// Null writes nothing unless kCheio asks for a blank field. With kDireita the full width is
// written whether or not kCheio is set: "25" in 5 positions with kZeros gives "00025", while
// "1234567" would lose its first two digits, so amounts are checked for width before they get
// here.
void insere_campo(std::string& saida, const char* texto, int flags, std::size_t largura, std::size_t passo) {
  const char fill = (flags & kZeros) != 0 ? '0' : ' ';
  if (texto == nullptr) {
    if ((flags & kCheio) != 0) saida.append(largura, fill);
    return;
  }
  std::string t = texto;
  if ((flags & kDireita) != 0) {
    if (t.size() > largura) t = t.substr(t.size() - largura);
    saida.append(largura - t.size(), fill);
    saida += t;
    return;
  }
  if (t.size() > largura) t.resize(largura);
  saida += t;
  if ((flags & kCheio) != 0) {
    saida.append(largura - t.size(), fill);
  } else if (passo >= 1) {
    // The count starts at this field, not at the start of saida: a 50-character text with a step
    // of 40 grows to 80. The width wins over the step, so 161 characters stop at 184 instead of
    // 200.
    std::size_t n = t.size();
    while (n < largura && n % passo != 0) {
      saida += fill;
      ++n;
    }
  }
}

// The end of the printed line that n characters reach: 0 stays 0, 1 to 24 give 24, 25 to 64 give
// 64, 65 gives 104. A size equal to its own boundary means the next character starts a new line.
std::size_t fronteira(std::size_t n) {
  if (n == 0) return 0;
  if (n <= kPrimeiraLinha) return kPrimeiraLinha;
  return kPrimeiraLinha + (n - kPrimeiraLinha + kLinha - 1) / kLinha * kLinha;
}

// Blanks out the rest of the current line. An empty text stays empty because its boundary is 0, so
// no blank first line appears.
void ate_fronteira(std::string& d) {
  const std::size_t f = fronteira(d.size());
  while (d.size() < f && d.size() < kMaxDescricao) d += ' ';
}

// Joins texto with one blank between, except when d is empty or already ends at a line boundary.
// What passes kMaxDescricao is dropped from the end, so text added earlier has priority over text
// added later.
void acrescenta(std::string& d, const char* texto, bool sem_brancos_iniciais) {
  if (sem_brancos_iniciais)
    while (*texto == ' ' || *texto == '\t') ++texto;
  if (d.size() != fronteira(d.size()) && d.size() < kMaxDescricao) d += ' ';
  for (; *texto != '\0' && d.size() < kMaxDescricao; ++texto) d += *texto;
}

// Puts each used line at the start of a printed line; leading blanks go only while the description
// is still empty. The result tells the caller whether there was a used line, even one with no
// text.
bool acrescenta_descritivas(std::string& d) {
  bool alguma = false;
  for (const auto& l : SWLOCAL_d.descritivo) {
    if (l.usada == 0) continue;
    ate_fronteira(d);
    // One byte more than the stored text, zero-filled, so a line that takes up its whole array
    // still ends in a NUL.
    char t[sizeof l.texto + 1] = {};
    std::memcpy(t, l.texto, sizeof l.texto);
    acrescenta(d, t, d.empty());
    alguma = true;
  }
  return alguma;
}

// Null and a code made only of zeros both give an empty text, whose length 0 the description cut
// in registra_item has to exclude.
std::string sem_zeros_iniciais(const char* codigo) {
  std::string c = codigo != nullptr ? codigo : "";
  const std::size_t i = c.find_first_not_of('0');
  return i == std::string::npos ? std::string() : c.substr(i);
}

// How many characters of the description registra_item keeps for a code of l significant digits.
// The values do not fall steadily with l (17 for 4 digits, 20 for 6), so they cannot be replaced
// by a formula on the length.
int espaco_do_codigo(std::size_t l) {
  if (l <= 4) return 17;
  if (l <= 6) return 20;
  if (l <= 8) return 18;
  if (l <= 10) return 16;
  if (l == 11) return 15;
  return 16;
}

// The digit count rounded up to the next width, as two characters: 7 digits give "08", 12 give
// "13". The old firmwares stop at "10".
const char* largura_do_codigo(std::size_t l) {
  if (l <= 4) return "04";
  if (l <= 6) return "06";
  if (l <= 8) return "08";
  if (l <= 10) return "10";
  return sw_antigo() ? "10" : "13";
}

// The item's values go whole into their fields (code 13, quantity 7, price
// 9 or 8, total 12, tax code 3) or nothing is sent: cut to their last
// characters they would register another item. The amounts are left as
// their digits.
bool item_cabe(const char*& codigo, const char*& qtd, const char*& preco, const char*& total, const char* trib) {
  // Leading zeros do not count toward the 13: the code field keeps the rightmost 13 characters, so
  // zeros are all that a longer code accepted here can lose. The pointers must not be null;
  // registra_item checks them first.
  const char* c = codigo;
  while (*c == '0') ++c;
  qtd = quadro_serial::ecfaux_valor_no_campo(qtd, 7, true);
  preco = quadro_serial::ecfaux_valor_no_campo(preco, 9, true);
  total = quadro_serial::ecfaux_valor_no_campo(total, 12, true);
  return qtd != nullptr && preco != nullptr && total != nullptr && std::strlen(c) <= 13 && std::strlen(trib) <= 3;
}

// Builds one argument in the order code, quantity, price, total, first description line, tax code,
// then either the rest of the description or a code width. The stored descriptive lines are spent
// once the argument is built, even if the printer then refuses it; a return for a bad argument
// leaves them stored.
int registra_item(const char* codigo, const char* descricao, const char* qtd, const char* preco, const char* total,
                  const char* trib, int flag) {
  if (codigo == nullptr || descricao == nullptr || qtd == nullptr || preco == nullptr || total == nullptr ||
      trib == nullptr)
    return ECFSW_ERRO_ARGUMENTO;
  if (!item_cabe(codigo, qtd, preco, total, trib)) return ECFSW_ERRO_ARGUMENTO;
  const long long q = numero(qtd);
  // The quantity is in thousandths, so the product is divided by 1000 in all: price 250 and
  // quantity 1500 give 375. Fractions are cut, not rounded: 333 by 1500 gives 499, and a total of
  // 500 then does not match. Nine digits by seven stay well inside 64 bits.
  const long long calculado = numero(preco) * q / 100 / 10;
  const bool confere = calculado == numero(total);
  // Without the check the price goes in 8 digits and a '0'.
  if (!confere && std::strlen(preco) > 8) return ECFSW_ERRO_ARGUMENTO;
  // Only a quantity of exactly one unit (1000 thousandths) lets the code length affect the
  // description or be sent as a width.
  const bool olha_codigo = flag != 0 && q == 1000;
  const std::string cod = sem_zeros_iniciais(codigo);

  std::string descr = descricao;
  if (olha_codigo && ECFSW_tammin_descr != 0 && ECFSW_maxperda_descr != 0) {
    // Trailing blanks are left out of the length, so padding alone neither triggers the cut nor
    // counts as lost text.
    std::size_t len = descr.find_last_not_of(' ');
    len = len == std::string::npos ? 0 : len + 1;
    const std::size_t l = cod.size();
    if (len > static_cast<std::size_t>(ECFSW_tammin_descr) && l >= 1 && l <= 14) {
      const std::size_t m = static_cast<std::size_t>(espaco_do_codigo(l));
      // The cut is made only if it shortens the text, loses no more than the allowed maximum and
      // leaves at least the minimum. With an 8-digit code (18), a minimum of 15 and a maximum loss
      // of 5, a description of 22 is cut to 18, but one of 24 would lose 6 and stays whole.
      if (m < len && len - m <= static_cast<std::size_t>(ECFSW_maxperda_descr) &&
          m >= static_cast<std::size_t>(ECFSW_tammin_descr))
        descr.resize(m);
    }
  }

  std::string longa;
  // Bit 0 puts the stored lines ahead of the description, which then starts on a line of its own.
  // The order also decides what is dropped at 184 characters: whichever part comes last.
  if ((ECFSW_coment_antes & 1) != 0) {
    if (acrescenta_descritivas(longa)) ate_fronteira(longa);
    acrescenta(longa, descr.c_str(), false);
  } else {
    acrescenta(longa, descr.c_str(), false);
    acrescenta_descritivas(longa);
  }

  std::string texto;
  insere_campo(texto, codigo, kZeros | kDireita | kCheio, 13, 0);
  insere_campo(texto, qtd, kZeros | kDireita | kCheio, 7, 0);
  if (confere) {
    insere_campo(texto, preco, kZeros | kDireita | kCheio, 9, 0);
  } else {
    insere_campo(texto, preco, kZeros | kDireita | kCheio, 8, 0);
    texto += '0';
  }
  insere_campo(texto, total, kZeros | kDireita | kCheio, 12, 0);
  // The '~' takes one place from the first description line, 23 instead of 24. Both layouts
  // therefore have 65 characters before the tax code, which stays at the same position.
  const std::size_t primeira = confere ? kPrimeiraLinha : kPrimeiraLinha - 1;
  if (!confere) texto += '~';
  const std::string campo = longa.substr(0, primeira);
  insere_campo(texto, campo.c_str(), kCheio, primeira, 0);
  const std::string resto = longa.size() > primeira ? longa.substr(primeira) : std::string();
  insere_campo(texto, trib, kCheio, 3, 0);
  // The code width and the rest of the description use the same place after the tax code, so the
  // width goes only when nothing is left over. Firmware 0.2 gets no continuation at all.
  if (olha_codigo && resto.empty()) {
    texto += largura_do_codigo(cod.size());
  } else if (!resto.empty() && !sw_eh(ECFSW_FIRMWARE_0_2)) {
    insere_campo(texto, resto.c_str(), 0, kMaxDescricao, kLinha);
  }
  ECFSWAUX_limpa_linhas(SWLOCAL_d.descritivo, kDescritivas);

  // The fixed part has 68 characters and the continuation grows in steps of 40, so 120 separates
  // one continuation line (108) from two (148). The status result is ignored, and the caller's
  // timeout is put back before the item is sent.
  if ((ECFSW_flags & ECFSW_FLAG_ESTADO_ANTES_ITEM) != 0 && texto.size() > 120) {
    const int32_t t = ECFSW_timeout;
    ECFSW_timeout = 30;
    ECFSW_exec(kEstado);
    ECFSW_timeout = t;
  }
  int r = 0;
  for (int i = 0; i < 2; ++i) {
    if (v1()) {
      r = ECFSW_exec_espera1(kItem, texto.c_str(), espera_item());
    } else {
      ECFSW_dorme(1);
      r = ECFSW_exec_espera2(kItem, texto.c_str(), 4, espera_item());
    }
    // Only a refused argument is tried again, once and after a pause. Any other failure leaves at
    // once, since repeating it could register the item twice.
    if (r != ECFSW_ERRO_ARGUMENTO) break;
    if (i == 0) ECFSW_dorme(1);
  }
  loga(kLogResultado, "registra_item(%s,%s,%s,%s,%s,%s,%d)=%d.", olha_codigo ? cod.c_str() : codigo, resto.c_str(), qtd,
       preco, total, trib, flag, r);
  return r;
}

// A stored consumidor_cpf takes precedence over the caller's text. The old firmwares open with no
// argument.
int inicio_venda(const char* texto) {
  const char* arg = nullptr;
  if (!sw_antigo()) arg = SWLOCAL_d.consumidor_cpf[0] != '\0' ? SWLOCAL_d.consumidor_cpf : texto;
  return ECFSW_exec_espera1(kAbre, arg, espera_item());
}

int desconta(const char* v) {
  loga(kLogEntrada, "desconta(%s)...", nulo(v));
  const auto campo = valor(v, 12);
  if (!campo) return ECFSW_ERRO_ARGUMENTO;
  // The 12-digit amount follows a prefix whose length depends on the firmware: 150 becomes "0000"
  // and "000000000150" on 1.10, 1.14 and 1.15, and ten blanks before the same digits on the
  // others.
  const std::string t = (v110_114_115() ? "0000" : "          ") + *campo;
  int r = ECFSW_exec_espera(kDesconto, t.c_str());
  loga(kLogResultado, "desconta(%s)=%d.", nulo(v), r);
  return r;
}

// Discount and surcharge by position share this layout and differ only in the command. Amount 250
// on position 7 goes as "0000", "000000000250" and "  7", the position padded with blanks, not
// zeros. Firmwares other than 1.15 get ECFSW_NAO_SUPORTADO without a command.
int item_pos(int comando, const char* nome, int pos, const char* v) {
  int r = ECFSW_NAO_SUPORTADO;
  if (v115()) {
    // The position in 3 characters: a wider one would push the command's end.
    const auto campo = valor(v, 12);
    if (!campo || pos < 0 || pos > 999) {
      r = ECFSW_ERRO_ARGUMENTO;
    } else {
      char p[8];
      std::snprintf(p, sizeof p, "%3d", pos);
      r = ECFSW_exec_espera(comando, ("0000" + *campo + p).c_str());
    }
  }
  loga(kLogResultado, "%s(%d:%s)=%d.", nome, pos, nulo(v), r);
  return r;
}

int desc_subtot(const char* v) {
  loga(kLogEntrada, "desc_subtot(%s)...", nulo(v));
  const auto campo = valor(v, 12);
  if (!campo) return ECFSW_ERRO_ARGUMENTO;
  std::string t;
  if (sw_antigo()) t = "          " + *campo;
  else if (v110_114_115()) t = "0000" + *campo + "S";
  else t = "          " + *campo + "S";
  int r = ECFSW_exec_espera(kDescSubtot, t.c_str());
  loga(kLogResultado, "desc_subtot(%s)=%d.", nulo(v), r);
  return r;
}

// Uses the subtotal discount command with "510000" in front. The amount has 11 positions here, one
// fewer than in a discount, so a 12-digit amount is refused.
int acresc_subtot(const char* v) {
  int r = ECFSW_NAO_SUPORTADO;
  if (v115()) {
    const auto campo = valor(v, 11);
    r = campo ? ECFSW_exec_espera(kDescSubtot, ("510000" + *campo + "S").c_str()) : ECFSW_ERRO_ARGUMENTO;
  }
  loga(kLogEntrada, "acresc_subtot(%s)=%d.", nulo(v), r);
  return r;
}

// The old firmwares take no item number, so n is ignored there. Elsewhere it goes as three digits:
// 42 becomes "042".
int canc_item(unsigned n) {
  loga(kLogResultado, "canc_item()...");
  int r;
  if (sw_antigo()) {
    r = ECFSW_exec_espera(kCancItem, nullptr);
  } else if (n > 999) {
    // Three digits: a larger item number would cancel another item.
    r = ECFSW_ERRO_ARGUMENTO;
  } else {
    const char t[4] = {static_cast<char>('0' + n / 100 % 10), static_cast<char>('0' + n / 10 % 10),
                       static_cast<char>('0' + n % 10), '\0'};
    r = ECFSW_exec_espera(kCancItem, t);
  }
  loga(kLogEntrada, "canc_item(%u)=%d.", n, r);
  return r;
}

// The index in 2 digits and the amount in 12: nothing when either does not
// fit, or there is no amount (zeros in its place would be another).
std::optional<std::string> quantia(int indice, const char* v) {
  const auto campo = valor(v, 12);
  if (!campo || indice < 0 || indice > 99) return std::nullopt;
  char b[8];
  std::snprintf(b, sizeof b, "%02d", indice);
  return b + *campo;
}

int pagamento(int forma, const char* v, const char* texto) {
  const auto q = quantia(forma, v);
  if (!q) {
    loga(kLogResultado, "pagamento(%d,%s)=%d.", forma, nulo(v), ECFSW_ERRO_ARGUMENTO);
    return ECFSW_ERRO_ARGUMENTO;
  }
  std::string t = *q;
  if (v1()) {
    // The text goes only on 1.0 and later, behind a '{' and cut to 80 characters; earlier
    // firmwares get a pause instead.
    if (texto != nullptr && *texto != '\0') t += '{' + std::string(texto).substr(0, 80);
  } else {
    ECFSW_dorme(1);
  }
  const bool v1a = sw_eh(ECFSW_FIRMWARE_1_A);
  if (v1a) ECFSW_dorme(1);
  int r = ECFSW_exec_espera2(kPagamento, t.c_str(), 4, (ECFSW_flags & ECFSW_FLAG_PAGAMENTO_PAUSA) != 0 ? 2 : 0);
  loga(kLogResultado, "pagamento(%d,%s,%s)=%d.", forma, nulo(v), nulo(texto), r);
  if (r == 0) {
    if (sw_antigo()) {
      ECFSW_dorme(1);
    } else {
      SWLOCAL_d.ultima_forma_pagamento = static_cast<uint32_t>(forma);
      ecfaux::ecfaux_marca_alterado();
    }
    if (v1a) ECFSW_dorme(1);
  }
  // This comes after the block for 0 on purpose of order: a result of 1 is reported as success,
  // but neither stores the form as the last one used nor makes the pauses that follow a 0.
  if (r == 1) {
    loga(kLogResultado, "pagamento()=%d, tratado como OK.", r);
    r = 0;
  }
  return r;
}

int registra_em_cnf(int indice, const char* v, const char* texto) {
  loga(kLogResultado, "registra_em_cnf(%d,%s,%s)...", indice, nulo(v), nulo(texto));
  const auto q = quantia(indice, v);
  if (!q) {
    loga(kLogResultado, "registra_em_cnf(%d,%s,%s)=%d.", indice, nulo(v), nulo(texto), ECFSW_ERRO_ARGUMENTO);
    return ECFSW_ERRO_ARGUMENTO;
  }
  std::string t = *q;
  int r;
  if (v1()) {
    // The text is joined straight to the amount, without the '{' of a payment, and cut to 40
    // characters. Firmwares before 1.0 get the amount alone.
    if (texto != nullptr && *texto != '\0') t += std::string(texto).substr(0, 40);
    r = ECFSW_exec_espera(kCnf, t.c_str());
  } else {
    ECFSW_dorme(1);
    r = ECFSW_exec_espera2(kCnf, t.c_str(), 4, espera_item());
  }
  loga(kLogResultado, "registra_em_cnf(%d,%s,%s)=%d.", indice, nulo(v), nulo(texto), r);
  return r;
}

// The leading letters depend on the firmware, and modo matters only in the last branch. Each line
// given adds a mark and 40 characters: "!OBRIGADO" goes as '2', the word and 32 blanks, while a
// line without '!' gets '0'. A null line takes no room, so the later ones move up.
int fecha_cup_aux(int modo, const char* const t[kPromocionais]) {
  std::string a;
  if (sw_antigo()) {
  } else if (sw_eh(ECFSW_FIRMWARE_1_A)) {
    a = "NN";
  } else if (ECFSW_versao_1_0() == 0) {
    a = "N";
  } else {
    a = modo != 0 ? "SN" : "NN";
  }
  for (int i = 0; i < kPromocionais; ++i) {
    if (t[i] == nullptr) continue;
    const bool destaque = t[i][0] == '!';
    a += destaque ? '2' : '0';
    insere_campo(a, destaque ? t[i] + 1 : t[i], kCheio, kLinha, 0);
  }
  return ECFSW_exec_espera2(kFecha, a.c_str(), 5, 2);
}

int fecha_cupom(const char* const t[kPromocionais]) {
  int r = fecha_cup_aux(1, t);
  // The second try replaces "SN" with "NN", and only after a refused argument; other failures go
  // back to the caller as they are.
  if (r == ECFSW_ERRO_ARGUMENTO && ECFSW_versao_1_0() != 0) r = fecha_cup_aux(0, t);
  return r;
}

void limpa_promocionais() { ECFSWAUX_limpa_linhas(SWLOCAL_d.publicit, kPromocionais); }

// Closes the sale with the stored promotional lines. They are cleared only when the closing counts
// as done; on failure they stay, and ECFSWAUX_o_que_repetir is set so that the closing can be
// repeated with them.
int fim_venda() {
  ECFSWAUX_o_que_repetir = 0;
  loga(kLogResultado, "fim_venda()...");
  int r = sw_fecha_com_promocionais();
  loga(kLogResultado, "fim_venda()=%d.", r);
  if (r == 0) {
    SWLOCAL_d.documento_antigo = 0;
    ecfaux::ecfaux_marca_alterado();
    limpa_promocionais();
    return 0;
  }
  unsigned char estado = 0;
  // A failed result is checked against the printer's own state: 1 or 2 makes the closing count as
  // done, and sending it again would be wrong. If the state cannot be read, the original failure
  // stands.
  if (ECFSW_le_estado_do_ecf(&estado) == 0 && (estado == 1 || estado == 2)) {
    loga(kLogResultado, "fim_venda()=%d, tratado como OK.", r);
    limpa_promocionais();
    if (sw_antigo()) {
      SWLOCAL_d.documento_antigo = 0;
      ecfaux::ecfaux_marca_alterado();
    }
    return 0;
  }
  ECFSWAUX_o_que_repetir = kRepeteFimVenda;
  return r;
}

// Writes exactly 32 characters with no NUL, so the caller supplies the room and the end. Firmwares
// other than 1.10, 1.14 and 1.15 answer 32 zeros without a command, before the group is even
// checked.
int le_vinculavel(int grupo, char* saida) {
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  if (!v110_114_115()) {
    std::memset(saida, '0', 32);
    return 0;
  }
  if (grupo < 0 || grupo > 11) return ECFSW_FORA_DA_FAIXA;
  const char letra[2] = {static_cast<char>('C' + grupo / 3), '\0'};
  int r = ECFSW_exec_argum(kEstado, letra);
  if (r != 0) return r;
  static constexpr int kC[] = {14, 46, 78}, kOutras[] = {2, 34, 66};
  // Each letter's reply holds three groups, 32 characters apart, and the page "C" starts them 12
  // positions later than the others. Group 7 gives letter 'E' (7 / 3 = 2) and position 34 (7 % 3 =
  // 1).
  const int p = grupo < 3 ? kC[grupo] : kOutras[grupo % 3];
  // The group whole or not at all: zeros where a short answer ends would
  // name another entry (a COO of its first digits) to link a voucher to.
  if (p + 32 > ECFIF_tam_retorno) return ECFSW_RESPOSTA_INVALIDA;
  std::memcpy(saida, ECFIF_retornado + p, 32);
  return 0;
}

constexpr int kStatus = 23, kAutentica = 20, kEjeta = 25, kAutenticaAntiga = 26;

// The length is tested first, so characters left from an earlier, longer reply are not taken for
// this one's.
bool par(char a, char b) { return ECFIF_tam_retorno > 3 && ECFIF_retornado[2] == a && ECFIF_retornado[3] == b; }

}  // namespace

int sw_espera_par(char a, char b, int motivo, bool aceita_37, int limite) {
  bool avisou = false;
  int r;
  for (int tentativa = 1;; ++tentativa) {
    r = ECFSW_exec(kStatus);
    if (r != 0 && r != ECFSW_SEM_PAPEL && !(aceita_37 && r == ECFSW_TEMPO_ESGOTADO)) break;
    if (r == 0 && par(a, b)) break;
    // Tested before the notice and the pause, so the last try does neither: with a limit of 1
    // there is one query and no message. With limite at 0 the loop ends only on the pair or on an
    // error that is not being waited out.
    if (limite > 0 && tentativa >= limite) break;
    ECFIF_avisa_txt_motivo(motivo, nullptr);
    avisou = true;
    ECFSW_dorme(2);
  }
  if (avisou) ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  return r;
}

namespace {

// The text blank-padded to at least n characters.
std::string ao_menos(const char* t, std::size_t n) {
  std::string s = t;
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

int autentica(const std::string& arg) {
  int r = ECFSW_exec_argum(kAutentica, arg.c_str());
  // A result of 1 falls back to the older command, sent without the text.
  if (r == 1) r = ECFSW_exec(kAutenticaAntiga);
  return r;
}

// Most failures end as 0 here, after a notice and an eject, so the caller goes on. The exception
// is a failed wait after a successful authentication, returned once the eject has been sent. An
// unsupported command skips both the notice and the eject.
int fim_autenticacao(int r) {
  if (r == 0) {
    int e = ECFSW_espera_avulso(50);
    ECFSW_exec(kEjeta);
    if (e != 0) return e;
    ECFSW_dorme(5);
    return 0;
  }
  if (r != ECFSW_NAO_SUPORTADO) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
    ECFSW_dorme(5);
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  }
  loga(kLogResultado, "autenticacao()=%d, tratado como OK.", r);
  if (r != ECFSW_NAO_SUPORTADO) {
    ECFSW_exec(kEjeta);
    ECFSW_dorme(5);
  }
  return 0;
}

int autenticacao(const char* texto) {
  loga(kLogEntrada, "autenticacao(%s)", nulo(texto));
  const char* t = texto != nullptr ? texto : "";
  if (*t == ']') ++t;
  std::string arg;
  int r = 0;
  if (sw_antigo()) {
    if (*t == '|') ++t;
    arg = "0" + ao_menos(std::string(t).substr(0, 40).c_str(), 40);
    for (int i = 0; i < 3; ++i) {
      r = ECFSW_exec_argum(kAutenticaAntiga, arg.c_str());
      // These three results are tried again, up to three times with a pause after each; anything
      // else, success included, ends the loop.
      if (r != ECFSW_SEM_PAPEL && r != ECFSW_DOCUMENTO && r != ECFSW_TEMPO_ESGOTADO) break;
      ECFSW_dorme(5);
    }
  } else if (v115()) {
    arg = "0N" + std::string(15, ' ') + "0N" + ao_menos(t, 65);
    const char m = sw_letra_modelo();
    // These models return 0 with nothing sent and no eject.
    if (m == 'H' || m == 'I' || m == 'J') return 0;
    if (m == 'L') {
      r = sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, false);
      if (r != 0 && r != ECFSW_SEM_PAPEL) return r;
      r = autentica(arg);
      // A timeout is handled like a success: the form may still be in the station, so its removal
      // is awaited either way. These paths return directly, without the eject of fim_autenticacao;
      // other results go on to it.
      if (r == 0 || r == ECFSW_TEMPO_ESGOTADO) {
        r = sw_espera_par('5', '5', ECFIF_AVISO_RETIRE, true);
        if (r != 0 && r != ECFSW_SEM_PAPEL && r != ECFSW_TEMPO_ESGOTADO) return r;
        return 0;
      }
    } else {
      r = autentica(arg);
    }
  } else {
    // The text's place depends on the firmware: 1.10 and 1.14 take it after the second "0N",
    // padded to 20 but not cut, while the rest take exactly 15 characters between the two marks.
    if (sw_eh(ECFSW_FIRMWARE_1_10) || sw_eh(ECFSW_FIRMWARE_1_14))
      arg = "0N" + std::string(15, ' ') + "0N" + ao_menos(t, 20);
    else
      arg = "0N" + ao_menos(std::string(t).substr(0, 15).c_str(), 15) + "0N";
    for (int i = 0; i < 3; ++i) {
      r = autentica(arg);
      if (r != ECFSW_SEM_PAPEL) break;
      ECFSW_dorme(5);
    }
  }
  return fim_autenticacao(r);
}

// Logs the call and hands back the answer it was given; the printer is not asked.
int fixa(const char* nome, const char* texto, int r) {
  loga(kLogEntrada, "%s(%s)", nome, nulo(texto));
  return r;
}

int fixa(const char* linha, int r) {
  loga(kLogEntrada, "%s", linha);
  return r;
}

}  // namespace

int venda_canc_item(unsigned n) { return canc_item(n); }

int sw_fecha_com_promocionais() {
  // A line whose used flag is clear goes as none.
  char linhas[kPromocionais][sizeof SWLOCAL_linha::texto + 1] = {};
  const char* t[kPromocionais] = {};
  for (int i = 0; i < kPromocionais; ++i) {
    if (SWLOCAL_d.publicit[i].usada == 0) continue;
    std::memcpy(linhas[i], SWLOCAL_d.publicit[i].texto, sizeof SWLOCAL_linha::texto);
    t[i] = linhas[i];
  }
  return fecha_cupom(t);
}

}  // namespace sweda

using namespace sweda;

int ECFIF_inicio_venda(void) { return yv::guard(kFalha, [] { return inicio_venda(nullptr); }); }

int ECFIF_inic_venda_txt(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLogEntrada, "inic_venda_txt(%s)...", nulo(texto));
    int r = inicio_venda(texto);
    // Has to follow the opening, because inicio_venda reads the stored consumidor_cpf. It runs
    // only after a success on firmwares that take the argument.
    if (r == 0 && !sw_antigo()) ECFIF_identifica_consumidor(0, nullptr);
    loga(kLogEntrada, "inic_venda_txt(%s)=%d.", nulo(texto), r);
    return r;
  });
}

int ECFSW_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* preco,
                        const char* total, const char* tributo, int flag) {
  return yv::guard(kFalha, [&] { return registra_item(codigo, descricao, quantidade, preco, total, tributo, flag); });
}

int ECFSW_desconta(const char* v) { return yv::guard(kFalha, [&] { return desconta(v); }); }

int ECFIF_desc_item_pos(int pos, const char* v) {
  return yv::guard(kFalha, [&] { return item_pos(kDesconto, "desc_item_pos", pos, v); });
}

int ECFIF_acresc_item_pos(int pos, const char* v) {
  return yv::guard(kFalha, [&] { return item_pos(kAcrescimo, "acresc_item_pos", pos, v); });
}

int ECFSW_desc_subtot(const char* v) { return yv::guard(kFalha, [&] { return desc_subtot(v); }); }

int ECFIF_desconto_subtot(const char* v) {
  loga(kLogEntrada, "desconto_subtot()...");
  return ECFSW_desc_subtot(v);
}

int ECFIF_acresc_subtot(const char* v) { return yv::guard(kFalha, [&] { return acresc_subtot(v); }); }

// A negative number becomes a very large unsigned one, so the limit of 999 refuses it too, except
// on the old firmwares, which ignore the number.
int ECFSW_canc_item(int n) { return yv::guard(kFalha, [&] { return canc_item(static_cast<unsigned>(n)); }); }

int ECFIF_canc_cupom(void) {
  loga(kLogEntrada, "canc_cupom()");
  return ECFSW_exec_espera(kCancCupom, nullptr);
}

// The same command as ECFIF_canc_cupom, sent with an explicit wait of 2.
int ECFIF_canc_anterior(void) {
  loga(kLogEntrada, "canc_anterior()");
  return ECFSW_exec_espera1(kCancCupom, nullptr, 2);
}

int ECFSW_pagamento(int forma, const char* v, const char* texto) {
  return yv::guard(kFalha, [&] { return pagamento(forma, v, texto); });
}

int ECFSW_registra_em_cnf(int indice, const char* v, const char* texto) {
  return yv::guard(kFalha, [&] { return registra_em_cnf(indice, v, texto); });
}

int ECFIF_fim_venda(void) { return yv::guard(kFalha, fim_venda); }

int ECFSW_fecha_cupom(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6,
                      const char* t7, const char* t8) {
  const char* const t[kPromocionais] = {t1, t2, t3, t4, t5, t6, t7, t8};
  return yv::guard(kFalha, [&] { return fecha_cupom(t); });
}

int ECFSW_fecha_cup_aux(int modo, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                        const char* t6, const char* t7, const char* t8) {
  const char* const t[kPromocionais] = {t1, t2, t3, t4, t5, t6, t7, t8};
  return yv::guard(kFalha, [&] { return fecha_cup_aux(modo, t); });
}

int ECFIF_autenticacao(const char* texto) { return yv::guard(kFalha, [&] { return autenticacao(texto); }); }

// Only stores the line; it is printed with the next item registered, which also clears it. The
// result is 0 whatever n is.
int ECFIF_descritivo(int n, const char* texto) {
  loga(kLogEntrada, "descritivo(%d,%s)", n, nulo(texto));
  ECFSWAUX_guarda_linha(SWLOCAL_d.descritivo, kDescritivas, n, texto);
  return 0;
}

// Stored until fim_venda closes the sale, and kept through a failed closing.
int ECFIF_publicit(int n, const char* texto) {
  loga(kLogResultado, "publicit(%d,%s)", n, nulo(texto));
  ECFSWAUX_guarda_linha(SWLOCAL_d.publicit, kPromocionais, n, texto);
  return 0;
}

int ECFSW_le_vinculavel(int grupo, char* saida) {
  return yv::guard(kFalha, [=] { return le_vinculavel(grupo, saida); });
}

int ECFIF_guarda_subtotal(const char* t) { return fixa("guarda_subtotal", t, 0); }
int ECFIF_imprime_total(const char* t) { return fixa("imprime_total", t, 0); }
int ECFIF_troco(const char* t) { return fixa("troco", t, 0); }
int ECFIF_pode_canc_anterior(void) { return fixa("pode_canc_anterior()", 0); }
int ECFIF_pode_desc_item(void) { return fixa("pode_desc_item()", 0); }
int ECFIF_pode_acres_item(void) {
  // Here 0 means yes, while ECFIF_suporta_desc_item_pos answers 1 for yes. The value given to
  // yv::guard is in both cases the answer of a printer without the function.
  return yv::guard(1, [] { return fixa("pode_acres_item()", v115() ? 0 : 1); });
}
int ECFIF_suporta_desc_item_pos(void) {
  return yv::guard(0, [] { return fixa("suporta_desc_item_pos()", v115() ? 1 : 0); });
}
