// The recipe promotion: the basket's item codes sent to the store server, which answers whether they make up a recipe and its text.
#include <cstring>
#include <memory>
#include <string>

#include "coupon_interno.hpp"
#include "yv_number.hpp"
#include "dict.h"
#include "storesvc.h"
#include "yxml.h"

namespace coupon {

namespace {

// One less than the 2800 bytes of the state's texto. The terminator takes one of these places, so
// a recipe text of 2798 characters passes and one of 2799 fails with COUPON_ERR_RECEITA_DADOS.
constexpr int kCapacidadeDados = 2799;

struct ParametrosReceita {
  int opcoes = 0;
  int64_t qtde = 0;
  int64_t valor_minimo = 0;
  int proibicao[5] = {};
  int nivel_log = 0;
};

// Called anew for each sale by receita_aplica. When the file is missing or empty the defaults
// stand: no minimum, no prohibited sale type, no client required and log level 0.
ParametrosReceita le_receita() {
  ParametrosReceita p;
  std::unique_ptr<YDIC, decltype(&YDIC_destroi)> d(YDIC_constroi(), &YDIC_destroi);
  if (!d || YDIC_le_de_arquivo(d.get(), "RECEIT0.CFG") <= 0) return p;
  // A value that is no number of its field keeps the default, as an absent
  // key does.
  const auto valor = [&](const char* chave) { return YDIC_recupera(d.get(), chave); };
  const auto inteiro = [&](const char* chave, int padrao) {
    return yv::number_as<int>(valor(chave)).value_or(padrao);
  };
  p.opcoes = inteiro("OPCOES", p.opcoes);
  p.qtde = numero_de(valor("QTDE")).value_or(p.qtde);
  p.valor_minimo = centavos_de_texto(valor("VALOR_MINIMO")).value_or(p.valor_minimo);
  for (int t = 0; t < 5; ++t) {
    char chave[24];
    // The keys count from 1 and the array from 0: "V02_PROIBICAO" fills proibicao[1], which
    // verifica looks up for sale type 2.
    std::snprintf(chave, sizeof chave, "V%02d_PROIBICAO", t + 1);
    p.proibicao[t] = inteiro(chave, p.proibicao[t]);
  }
  p.nivel_log = inteiro("NIVEL_LOG", p.nivel_log);
  return p;
}

// 0, or the failure code of the store server's answer; dados receives the
// recipe's text.
int confere_resposta(YXML** r, char* dados) {
  if (YXML_root_igual(r, "receita") != 1) return COUPON_ERR_RECEITA_RAIZ;
  if (YXML_posiciona_em_tag(r, 0, -1, "temReceita") != 0) return COUPON_ERR_RECEITA_SEM_TEM;
  // The comparison is exact: "sim" in lower case is no recipe.
  if (YXML_compara_conteudo(r, 0, "Sim") != 0) return COUPON_ERR_RECEITA_NAO;
  if (YXML_extrai_UTF8_texto_de_tag(r, -1, "dados", dados, kCapacidadeDados, 1) != 0)
    return COUPON_ERR_RECEITA_DADOS;
  return 0;
}

// Returns at the first condition that fails, so the store server is called only for a sale that
// meets them all and has at least one code.
int verifica(COUPON_estado* e, const ParametrosReceita& p, int64_t quantidade, int64_t valor) {
  const int t = e->tipo_venda;
  if (t >= 1 && t <= 5 && p.proibicao[t - 1] != 0) return COUPON_ERR_TIPO_VENDA;
  if (quantidade < p.qtde) return COUPON_ERR_QTDE;
  if (p.valor_minimo > 0 && valor < p.valor_minimo) return COUPON_ERR_VALOR_MINIMO;
  if ((p.opcoes & 1) != 0 && e->cliente[0] == '\0') return COUPON_ERR_CLIENTE;
  const ListaReceita& l = e->receita;
  if (l.codigos == nullptr || l.quantidade == 0) return COUPON_ERR_RECEITA_VAZIA;
  std::string itens;
  // A 64-bit code has at most 20 digits, plus its hyphen: 21 places each.
  itens.reserve(static_cast<std::size_t>(l.quantidade) * 21 + 20);
  for (int i = 0; i < l.quantidade; ++i) {
    if (i > 0) itens += '-';
    itens += std::to_string(l.codigos[i]);
  }
  YXML* resposta = nullptr;
  const int r = PDVYMWS_receita_v0(itens.c_str(), &resposta);
  const int f = r != 0 ? COUPON_ERR_RECEITA_SERVIDOR : confere_resposta(&resposta, e->texto);
  // Released on both paths; the pointer starts null in case the call fails before setting it.
  YXML_descarta(&resposta);
  return f;
}

}  // namespace

void receita_acrescenta(COUPON_estado* e, uint64_t codigo) {
  ListaReceita& l = e->receita;
  if (l.codigos == nullptr) return;
  // The linear search keeps the order of first entry, which is the order sent to the server.
  for (int i = 0; i < l.quantidade; ++i)
    if (l.codigos[i] == codigo) return;
  // Once the list is full, further new codes are dropped without an error.
  if (l.quantidade < l.capacidade) l.codigos[l.quantidade++] = codigo;
}

int receita_aplica(COUPON_estado* e, const char* quantidade, const FIXVAL* valor) {
  const ParametrosReceita p = le_receita();
  const auto q = quantidade_de(quantidade);
  const int f = q ? verifica(e, p, *q, centavos(valor)) : COUPON_ERR_CAMPO;
  if (f == 0) return 2;
  e->resultado = f;
  if (p.nivel_log > 10) {
    // A failure 24, for example, leaves "RECEIT0=24." in the buffer that otherwise carries the
    // recipe's text.
    std::snprintf(e->texto, kCapacidadeDados, "RECEIT0=%d.", f);
    return 1;
  }
  // Clears what the failed attempt may have left there.
  e->texto[0] = '\0';
  return 0;
}

}  // namespace coupon
