// The action mapping of the plug-in and TCP back-ends: which call an action becomes and which fields feed it.
#include <cstdlib>
#include <string>

#include "perdas.hpp"
#include "ypperdas.h"

namespace perdas {

namespace {

// The JSON carries cents; the calls take currency units.
double valor(const YJSON* o, const char* chave, std::size_t n) {
  return std::atof(texto_ou(o, chave, n, "0").c_str()) / 100.0;
}

int posicao(const YJSON* arg) {
  int32_t p = 0;
  le_int32(arg, "PosItem", p);
  return p + 1;
}

}  // namespace

int mapeia(Chamadas& c, const char* px, const YJSON* cab, int acao, const YJSON* arg) {
  switch (acao) {
    case YPPERDAS_ACAO_ABERT_CAIXA: {
      uint64_t operador = 0;
      const std::string texto = (le_inteiro(cab, "Operador", 8, operador) ? std::to_string(operador) : "") + "-" +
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
      const std::string a = texto_ou(arg, "Complemento", 50, "");
      const double v = valor(arg, "ValorTotal", 23);
      const int r = c.Suprimento(a.c_str(), "", v);
      log(kLogBackends, "%s_Suprimento(%s,%s,%.02f)=%d.", px, a.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_SANGR_CAIXA: {
      const std::string a = texto_ou(arg, "Complemento", 50, "");
      const double v = valor(arg, "ValorTotal", 23);
      const int r = c.Sangria(a.c_str(), v);
      log(kLogBackends, "%s_Sangria(%s,%.02f)=%d.", px, a.c_str(), v, r);
      return r;
    }
    case YPPERDAS_ACAO_TIPO_CAIXA:
    case YPPERDAS_ACAO_TIPO_OPERACAO:
    case YPPERDAS_ACAO_IDENT_VENDEDOR:
      return YPPERDAS_OK;
    case YPPERDAS_ACAO_EVENTO_PDV: {
      const std::string a = texto_ou(arg, "Complemento", 4, "");
      const double v = valor(arg, "ValorTotal", 23);
      const int r = c.Operacao(a.c_str(), "", v);
      log(kLogBackends, "%s_Operacao(%s,%s,%.02f)=%d.", px, a.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_ABERT_CUPOM: {
      const int coo = std::atoi(texto_ou(cab, "NumOperacao", 50, "0").c_str());
      const int r = c.AbreCupom(coo);
      log(kLogBackends, "%s_AbreCupom(%d)=%d.", px, coo, r);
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
      const int coo = std::atoi(texto_ou(cab, "NumOperacao", 50, "0").c_str());
      const int r = c.CancelaCupomEx(coo);
      log(kLogBackends, "%s_CancelaCupomEx(%d)=%d.", px, coo, r);
      return r;
    }
    case YPPERDAS_ACAO_IDENT_CLIENTE: {
      const std::string codigo = texto_ou(arg, "Codigo", 50, "");
      const int r = c.InformaCliente(codigo.c_str());
      log(kLogBackends, "%s_InformaCliente(%s)=%d.", px, codigo.c_str(), r);
      return r;
    }
    case YPPERDAS_ACAO_DESC_CUPOM:
    case YPPERDAS_ACAO_TROCO: {
      // A receipt discount lowers the total, the change raises it.
      const double v = (acao == YPPERDAS_ACAO_DESC_CUPOM ? -1 : 1) * valor(arg, "ValorTotal", 50);
      const int r = c.DiferencaCupom(v);
      log(kLogBackends, "%s_DiferencaCupom(%.02f)=%d.", px, v, r);
      return r;
    }
    case YPPERDAS_ACAO_CANC_ITEM: {
      const int pos = posicao(arg);
      const int r = c.CancelaItem(pos);
      log(kLogBackends, "%s_CancelaItem(%d)=%d.", px, pos, r);
      return r;
    }
    case YPPERDAS_ACAO_INCLUSAO_ITEM: {
      const int pos = posicao(arg);
      const std::string codigo = texto_ou(arg, "Codigo", 12, "0");
      const std::string descricao = texto_ou(arg, "Descricao", 99, "");
      const double q = std::atof(texto_ou(arg, "Quantidade", 19, "0").c_str());
      const double v = valor(arg, "ValorUnitario", 23);
      const int coo = std::atoi(texto_ou(cab, "NumOperacao", 12, "0").c_str());
      const int r = c.VendeItem(pos, codigo.c_str(), descricao.c_str(), q, v, coo);
      log(kLogBackends, "%s_VendeItem(p=%d,%s,\"%s\",q=%.3f,v=%.02f,coo=%d)=%d.", px, pos, codigo.c_str(),
          descricao.c_str(), q, v, coo, r);
      return r;
    }
    case YPPERDAS_ACAO_CONSULTA_ITEM: {
      const std::string codigo = texto_ou(arg, "Codigo", 12, "0");
      const std::string descricao = texto_ou(arg, "Descricao", 50, "");
      const double v = valor(arg, "ValorUnitario", 23);
      const int r = c.ConsultaProduto(codigo.c_str(), descricao.c_str(), v);
      log(kLogBackends, "%s_ConsultaProduto(%s,%s,%.02f)=%d.", px, codigo.c_str(), descricao.c_str(), v, r);
      return r;
    }
    case YPPERDAS_ACAO_DESC_ITEM: {
      const int pos = posicao(arg);
      const double v = -valor(arg, "ValorDesconto", 50);
      const int r = c.DiferencaItem(pos, v);
      log(kLogBackends, "%s_DiferencaItem(%d,%.02f)=%d.", px, pos, v, r);
      return r;
    }
    case YPPERDAS_ACAO_PAGAMENTO: {
      const std::string descricao = texto_ou(arg, "Descricao", 50, "");
      const double v = valor(arg, "ValorTotal", 23);
      const int r = c.FormaPagamento(descricao.c_str(), "", v);
      log(kLogBackends, "%s_FormaPagamento(%s,%s,%.02f)=%d.", px, descricao.c_str(), "", v, r);
      return r;
    }
    case YPPERDAS_ACAO_ABERT_GAVETA: {
      const int r = c.Gaveta(1);
      log(kLogBackends, "%s_Gaveta(1)=%d.", px, r);
      return r;
    }
    default:
      return YPPERDAS_NAO_ENVIADA;
  }
}

}  // namespace perdas
