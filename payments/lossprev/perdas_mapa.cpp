// The action mapping of the plug-in and TCP back-ends: which call an action becomes and which fields feed it.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "perdas.hpp"
#include "yv_number.hpp"
#include "ypperdas.h"

namespace perdas {

namespace {

// A member's text of at most n characters as it stands; absent gives
// `ausente`. A longer one is none: cut, a code or a number would be another.
std::optional<std::string> campo_ou(const YJSON* o, const char* chave, std::size_t n, const char* ausente) {
  std::string t;
  // Asks for one character more than allowed so that an overlong text shows: with n = 12, a code
  // of 13 characters comes back 13 long and is refused, not cut. A member of a kind le_texto
  // cannot read counts as absent too.
  if (!le_texto(o, chave, n + 1, t)) return std::string(ausente);
  if (t.size() > n) return std::nullopt;
  return t;
}

std::optional<double> decimal(const YJSON* o, const char* chave, std::size_t n) {
  // An absent member is read as zero, so only one that is present and unusable makes the action
  // fail.
  const auto t = campo_ou(o, chave, n, "0");
  const auto v = t ? yv::double_value(*t) : std::nullopt;
  // Infinity and NaN can be parsed as doubles but are no amount or quantity, so they are refused
  // like bad text.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

// The JSON carries cents; the calls take currency units.
std::optional<double> valor(const YJSON* o, const char* chave, std::size_t n) {
  const auto v = decimal(o, chave, n);
  if (!v) return std::nullopt;
  // 1250 becomes 12.50.
  return *v / 100.0;
}

// The receipt number of the header (read as atoi would, and refused where
// atoi would read another number).
std::optional<int> coo(const YJSON* cab, std::size_t n) {
  const auto t = campo_ou(cab, "NumOperacao", n, "0");
  // An absent number is 0; one that is longer than n or does not parse as an int gives nullopt.
  return t ? yv::number_as<int>(*t) : std::nullopt;
}

std::optional<int> posicao(const YJSON* arg) {
  int32_t p = 0;
  // le_int32 runs first, so p already holds the member's value when it is compared. INT32_MAX is
  // refused because adding 1 would overflow.
  if (le_int32(arg, "PosItem", p) == Lido::invalido || p == INT32_MAX) return std::nullopt;
  // The JSON counts positions from 0 and the calls from 1: 4 becomes 5. An absent member leaves p
  // at 0 and so gives position 1.
  return p + 1;
}

int recusa(const char* px, const char* chamada) {
  // Logged under the name of the call that was not made, so the log shows which one was dropped.
  log(kLogBackends, "%s_%s():campo invalido.", px, chamada);
  return YPPERDAS_CAMPO_INVALIDO;
}

}  // namespace

// Each case reads and checks its fields before making the call, so a refused action does not reach
// the back-end at all. The back-end's result is logged and returned unchanged. Strings are passed
// as pointers to locals, valid only during the call.
int mapeia(Chamadas& c, const char* px, const YJSON* cab, int acao, const YJSON* arg) {
  switch (acao) {
    case YPPERDAS_ACAO_ABERT_CAIXA: {
      uint64_t operador = 0;
      // Read as 8 unsigned bytes, so a negative operator arrives as its two's complement: -1 is
      // written as 18446744073709551615.
      const Lido lido = le_inteiro(cab, "Operador", 8, operador);
      if (lido == Lido::invalido) return recusa(px, "AbrePdv");
      // Operator 7 named ANA gives "7-ANA". The hyphen stays when a part is absent: "-ANA" without
      // the number, "-" without both.
      const std::string texto = (lido == Lido::valor ? std::to_string(operador) : "") + "-" +
                                texto_ou(cab, "NomeOperador", 32, "");
      const int r = c.AbrePdv(texto.c_str());
      log(kLogBackends, "%s_AbrePdv(%s)=%d.", px, texto.c_str(), r);
      return r;
    }
    case YPPERDAS_ACAO_FECHA_CAIXA: {
      const int r = c.FechaPdv();
      log(kLogBackends, "%s_FechaPdv()=%d.", px, r);
      return r;
    }
    case YPPERDAS_ACAO_FUNDO_CAIXA: {
      // Free text is cut to its limit without refusal, unlike amounts and codes, where a cut would
      // change the meaning.
      const std::string a = texto_ou(arg, "Complemento", 50, "");
      const auto valido = valor(arg, "ValorTotal", 23);
      if (!valido) return recusa(px, "Suprimento");
      const double v = *valido;
      // The call takes two texts, but the action supplies one, so the second is empty.
      const int r = c.Suprimento(a.c_str(), "", v);
      log(kLogBackends, "%s_Suprimento(%s,%s,%.02f)=%d.", px, a.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_SANGR_CAIXA: {
      const std::string a = texto_ou(arg, "Complemento", 50, "");
      const auto valido = valor(arg, "ValorTotal", 23);
      if (!valido) return recusa(px, "Sangria");
      const double v = *valido;
      const int r = c.Sangria(a.c_str(), v);
      log(kLogBackends, "%s_Sangria(%s,%.02f)=%d.", px, a.c_str(), v, r);
      return r;
    }
    case YPPERDAS_ACAO_TIPO_CAIXA:
    case YPPERDAS_ACAO_TIPO_OPERACAO:
    case YPPERDAS_ACAO_IDENT_VENDEDOR:
      // Accepted without a call or a log line; the caller sees the same code as for success.
      return YPPERDAS_OK;
    case YPPERDAS_ACAO_EVENTO_PDV: {
      // Only the first four characters go on: "12345" is sent as "1234".
      const std::string a = texto_ou(arg, "Complemento", 4, "");
      const auto valido = valor(arg, "ValorTotal", 23);
      if (!valido) return recusa(px, "Operacao");
      const double v = *valido;
      const int r = c.Operacao(a.c_str(), "", v);
      log(kLogBackends, "%s_Operacao(%s,%s,%.02f)=%d.", px, a.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_ABERT_CUPOM: {
      const auto numero = coo(cab, 50);
      if (!numero) return recusa(px, "AbreCupom");
      const int r = c.AbreCupom(*numero);
      log(kLogBackends, "%s_AbreCupom(%d)=%d.", px, *numero, r);
      return r;
    }
    case YPPERDAS_ACAO_FECHA_CUPOM: {
      const int r = c.FechaDocumento();
      log(kLogBackends, "%s_FechaDocumento()=%d.", px, r);
      return r;
    }
    case YPPERDAS_ACAO_CANC_CUPOM: {
      const int r = c.CancelaCupom();
      log(kLogBackends, "%s_CancelaCupom()=%d.", px, r);
      return r;
    }
    case YPPERDAS_ACAO_CANC_VENDA: {
      const auto numero = coo(cab, 50);
      if (!numero) return recusa(px, "CancelaCupomEx");
      const int r = c.CancelaCupomEx(*numero);
      log(kLogBackends, "%s_CancelaCupomEx(%d)=%d.", px, *numero, r);
      return r;
    }
    case YPPERDAS_ACAO_IDENT_CLIENTE: {
      // An absent code still makes the call, with an empty text; only one longer than 50
      // characters is refused.
      const auto lido = campo_ou(arg, "Codigo", 50, "");
      if (!lido) return recusa(px, "InformaCliente");
      const std::string& codigo = *lido;
      const int r = c.InformaCliente(codigo.c_str());
      log(kLogBackends, "%s_InformaCliente(%s)=%d.", px, codigo.c_str(), r);
      return r;
    }
    case YPPERDAS_ACAO_DESC_CUPOM:
    case YPPERDAS_ACAO_TROCO: {
      // A receipt discount lowers the total, the change raises it.
      const auto valido = valor(arg, "ValorTotal", 50);
      if (!valido) return recusa(px, "DiferencaCupom");
      // The sign tells the two apart, since both use the same call: a ValorTotal of 250 gives
      // -2.50 for a discount and 2.50 for change.
      const double v = (acao == YPPERDAS_ACAO_DESC_CUPOM ? -1 : 1) * *valido;
      const int r = c.DiferencaCupom(v);
      log(kLogBackends, "%s_DiferencaCupom(%.02f)=%d.", px, v, r);
      return r;
    }
    case YPPERDAS_ACAO_CANC_ITEM: {
      const auto lida = posicao(arg);
      if (!lida) return recusa(px, "CancelaItem");
      const int pos = *lida;
      const int r = c.CancelaItem(pos);
      log(kLogBackends, "%s_CancelaItem(%d)=%d.", px, pos, r);
      return r;
    }
    case YPPERDAS_ACAO_INCLUSAO_ITEM: {
      const auto lida = posicao(arg);
      const auto codigo = campo_ou(arg, "Codigo", 12, "0");
      const std::string descricao = texto_ou(arg, "Descricao", 99, "");
      // Read with decimal, not valor: the quantity is in units, so 2 stays 2.000, while the unit
      // price below is divided by 100.
      const auto q = decimal(arg, "Quantidade", 19);
      const auto v = valor(arg, "ValorUnitario", 23);
      // The limit here is 12 characters, against 50 when a receipt is opened or cancelled.
      const auto numero = coo(cab, 12);
      // One unusable field refuses the whole item. Absent fields do not: they go as position 1,
      // code "0", quantity 0, price 0 and receipt 0.
      if (!lida || !codigo || !q || !v || !numero) return recusa(px, "VendeItem");
      const int r = c.VendeItem(*lida, codigo->c_str(), descricao.c_str(), *q, *v, *numero);
      log(kLogBackends, "%s_VendeItem(p=%d,%s,\"%s\",q=%.3f,v=%.02f,coo=%d)=%d.", px, *lida, codigo->c_str(),
          descricao.c_str(), *q, *v, *numero, r);
      return r;
    }
    case YPPERDAS_ACAO_CONSULTA_ITEM: {
      const auto codigo = campo_ou(arg, "Codigo", 12, "0");
      const std::string descricao = texto_ou(arg, "Descricao", 50, "");
      const auto v = valor(arg, "ValorUnitario", 23);
      if (!codigo || !v) return recusa(px, "ConsultaProduto");
      const int r = c.ConsultaProduto(codigo->c_str(), descricao.c_str(), *v);
      log(kLogBackends, "%s_ConsultaProduto(%s,%s,%.02f)=%d.", px, codigo->c_str(), descricao.c_str(), *v, r);
      return r;
    }
    case YPPERDAS_ACAO_DESC_ITEM: {
      const auto lida = posicao(arg);
      const auto valido = valor(arg, "ValorDesconto", 50);
      if (!lida || !valido) return recusa(px, "DiferencaItem");
      const int pos = *lida;
      // The discount is sent as a negative difference: a ValorDesconto of 150 becomes -1.50.
      const double v = -*valido;
      const int r = c.DiferencaItem(pos, v);
      log(kLogBackends, "%s_DiferencaItem(%d,%.02f)=%d.", px, pos, v, r);
      return r;
    }
    case YPPERDAS_ACAO_PAGAMENTO: {
      const std::string descricao = texto_ou(arg, "Descricao", 50, "");
      const auto valido = valor(arg, "ValorTotal", 23);
      if (!valido) return recusa(px, "FormaPagamento");
      const double v = *valido;
      const int r = c.FormaPagamento(descricao.c_str(), "", v);
      log(kLogBackends, "%s_FormaPagamento(%s,%s,%.02f)=%d.", px, descricao.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_ABERT_GAVETA: {
      // The drawer number is fixed at 1; nothing is read from the JSON objects.
      const int r = c.Gaveta(1);
      log(kLogBackends, "%s_Gaveta(1)=%d.", px, r);
      return r;
    }
    default:
      // Neither called nor logged. The separate code lets the caller tell this apart from the
      // actions accepted without a call.
      return YPPERDAS_NAO_ENVIADA;
  }
}

}  // namespace perdas
