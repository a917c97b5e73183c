// Coupon promotions: the purchase suggestion, the smallest further purchase that would earn more coupons.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "coupon_interno.hpp"
#include "fixval.h"

namespace coupon {

namespace {

// Looks for a further purchase that would raise the coupon count and writes a centred message
// about it into the state's text. sugestao loads the promotion's parameters, counts the coupons of
// the present purchase, then recounts with growing increments until one gives more. A promotion
// with an amount divisor is searched by amount, otherwise by quantity. The first hit is worded and
// written; without one the result is 0 and the text stays as it was.
struct Palavras {
  std::string um_item, itens, um_cupom, cupons, ja_ganhou, compre_mais, ganhar_mais, para_ganhar;
};

Palavras palavras_de(const Parametros& p) {
  const auto ou = [](const std::string& v, const char* padrao) { return v.empty() ? std::string(padrao) : v; };
  // Positional: the order must match the fields of Palavras, and since all are strings a swap
  // would still compile.
  return {ou(p.sug_um_item, "um item"),          ou(p.sug_itens, "itens"),
          ou(p.sug_um_cupom, "um cupom"),        ou(p.sug_cupons, "cupons"),
          ou(p.sug_ja_ganhou, "Voc\xEA j\xE1 ganhou"), ou(p.sug_compre_mais, "Compre mais"),
          ou(p.sug_ganhar_mais, "para ganhar mais"), ou(p.sug_para_ganhar, "para ganhar")};
}

// Each line is made in a work buffer of 84 bytes.
struct Linha {
  char t[84] = "";
};

// Longer lines are cut to the work buffer.
__attribute__((format(printf, 2, 3))) void formata(Linha& l, const char* formato, ...) {
  va_list a;
  va_start(a, formato);
  std::vsnprintf(l.t, sizeof l.t, formato, a);
  va_end(a);
}

std::string cupons(const Palavras& w, int k) {
  if (k == 1) return w.um_cupom;
  return std::to_string(k) + " " + w.cupons;
}

// Writes the centred lines into the state's text, never past its buffer
// whatever the column count.
void escreve(COUPON_estado* e, int colunas, const Linha (&linhas)[3]) {
  // The width grows to the longest line, so padding never goes negative: at 10 columns with lines
  // of 23 and 25 characters, it becomes 25 and the shorter gets one blank.
  std::size_t largura = colunas > 0 ? static_cast<std::size_t>(colunas) : 0;
  for (const Linha& l : linhas) largura = std::max(largura, std::strlen(l.t));
  const std::size_t cabe = sizeof e->texto - 1;
  std::size_t n = 0;
  const auto poe = [&](char c, std::size_t vezes) {
    const std::size_t k = std::min(vezes, cabe - n);
    std::memset(e->texto + n, c, k);
    n += k;
  };
  for (const Linha& l : linhas) {
    const std::size_t tam = std::strlen(l.t);
    // The first line stays empty when no coupon has been earned yet.
    if (tam == 0) continue;
    poe('\n', 1);
    if (tam < largura) poe(' ', (largura - tam) / 2);
    const std::size_t k = std::min(tam, cabe - n);
    std::memcpy(e->texto + n, l.t, k);
    n += k;
    poe('\n', 1);
  }
  e->texto[n] = '\0';
}

void escreve_sugestao(COUPON_estado* e, int colunas, const Palavras& w, int atual, int proximo,
                      const char* segunda) {
  Linha l[3];
  if (atual >= 1) formata(l[0], "%s %s.", w.ja_ganhou.c_str(), cupons(w, atual).c_str());
  formata(l[1], "%s", segunda);
  // Names only the additional coupons, not the new total.
  formata(l[2], "%s %s", (atual < 1 ? w.para_ganhar : w.ganhar_mais).c_str(),
                cupons(w, proximo - atual).c_str());
  escreve(e, colunas, l);
}

}  // namespace

int sugestao(COUPON_estado* e, int colunas, const char* quantidade, const FIXVAL* valor) {
  const int nn = e->tipo - 10;
  Chave chave;
  // The key is read only to require that the promotion has one.
  if (le_chave(nn, chave) != 0) return 0;
  apaga_chave(chave);
  Parametros p;
  le_parametros(nn, p, nullptr);
  const int64_t a = centavos(valor);
  // No suggestion for a quantity that is no count of items.
  const auto quantos = quantidade_de(quantidade);
  if (!quantos) return 0;
  const int64_t q = *quantos;
  const bool cliente = e->cliente[0] != '\0';
  const int t = e->tipo_venda;
  // A refused count becomes 0, so a purchase below a minimum can still be compared with a larger
  // one.
  const auto total = [&](int64_t av, int64_t qv) {
    Contagem c;
    return conta(p, av, qv, cliente, t, e->especiais, c) == 0 ? c.total : 0;
  };
  const bool proibido = t >= 1 && t <= 5 && p.tipos[t - 1].proibicao != 0;
  if ((p.opcoes & kOpcFixo) != 0 || proibido) return 0;
  const Palavras w = palavras_de(p);
  if (p.valor_divisor > 0) {
    // One more item is assumed: a quantity at the top of the range has none.
    int64_t q_mais_um;
    if (__builtin_add_overflow(q, 1, &q_mais_um)) return 0;
    const int atual = total(a, q);
    if (p.maximo >= 1 && atual >= p.maximo) return 0;
    const int64_t passo = p.sugestao_vlr_increm > 0 ? p.sugestao_vlr_increm : 1;
    // Without a configured maximum, a divisor of 5000 and step 1 search up to 5002.
    const int64_t limite = p.sugestao_vlr_max > 0 ? p.sugestao_vlr_max : p.valor_divisor + 2 * passo;
    // Below the minimum the search starts at the shortfall: 1000 against 3000 starts at 2000.
    for (int64_t d = p.valor_minimo > 0 && a < p.valor_minimo ? p.valor_minimo - a : passo; d <= limite; d += passo) {
      // The extra item is counted too, because a quantity divisor can lower a count by amount.
      const int proximo = total(a + d, q_mais_um);
      if (proximo > atual) {
        const FIXVAL fd = fixval_de(d);
        char editado[128];  // the edit format's currency text adds to the number
        _VALOR_edita(editado, &fd);
        Linha l;
        formata(l, "%s %s", w.compre_mais.c_str(), editado);
        escreve_sugestao(e, colunas, w, atual, proximo, l.t);
        return 1;
      }
    }
    return 0;
  }
  if (p.qtde_divisor <= 0) return 0;
  // More items leave the amount unchanged here, so they cannot cure this.
  if (p.valor_minimo > 0 && a < p.valor_minimo) return 0;
  const int atual = total(a, q);
  if (p.maximo >= 1 && atual >= p.maximo) return 0;
  int64_t n = 1;
  // Starts at the items missing: 1 of 3 gives n = 2.
  if (q < p.qtde && __builtin_sub_overflow(p.qtde, q, &n)) return 0;
  // Makes at most divisor + 3 tries; subtracting 3 on the left avoids overflow for a huge divisor.
  for (int64_t tentativa = 0; tentativa - 3 < p.qtde_divisor && (p.sugestao_qt_max < 1 || n <= p.sugestao_qt_max);
       ++tentativa, ++n) {
    int64_t qn;
    if (__builtin_add_overflow(q, n, &qn)) return 0;
    const int proximo = total(a, qn);
    if (proximo > atual) {
      Linha l;
      if (n == 1)
        formata(l, "%s %s", w.compre_mais.c_str(), w.um_item.c_str());
      else
        formata(l, "%s %ld %s", w.compre_mais.c_str(), static_cast<long>(n), w.itens.c_str());
      escreve_sugestao(e, colunas, w, atual, proximo, l.t);
      return 1;
    }
  }
  return 0;
}

}  // namespace coupon
