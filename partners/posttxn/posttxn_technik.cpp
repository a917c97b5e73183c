// TECHNIK parking: the ticket checked with the parking server over SOAP at notification; its verdict becomes the receipt and display texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "soapfw.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

const PortaSoap kPorta{"TechnikServerIntf-ITechnikServer", "ITechnikServer", nullptr};

const char kRodape[] = "Dirija-se ao caixa do estacionamento";

// The date-time the verdict refers to starts at this position of the answer.
constexpr std::size_t kPosDataHora = 13;

// CheckoutMercado_1: the answer text of the response's "return", other
// children skipped; left empty when the response has none.
void checkout(CServidorSoap& servidor, const char* codigo, double valor, std::string& resposta) {
  CPortTypeFixo porta(&servidor, kPorta);
  CXml xml;
  xml.abre_tag("ns:CheckoutMercado_1");
  std::string texto = codigo;
  basesoap_trata_string(xml, "pCodigo", texto);
  basesoap_trata_double(xml, "pValor", valor);
  xml.fecha_tag("ns:CheckoutMercado_1");
  porta.acessa("#CheckoutMercado_1", xml);
  le_resposta_soap(xml, "ns:CheckoutMercado_1Response", "return", resposta);
}

void escreve(YFIMTRN_estado& e, const char* impressao, const char* exibicao, const char* rodape, int timeout,
             int resultado) {
  yv::copy_text(e.impressao, sizeof e.impressao, impressao);
  yv::copy_text(e.exibicao, sizeof e.exibicao, exibicao);
  yv::copy_text(e.rodape, sizeof e.rodape, rodape);
  e.timeout = timeout;
  e.resultado = resultado;
}

}  // namespace

int technik_notifica(YFIMTRN_estado& e, const Itens& itens) {
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  // The server takes the value as a double of the two-decimal amount.
  char valor[40];
  _VALOR_vtoa(&e.valor, valor, 2);
  std::string r;
  const int codigo = soapfw::fronteira([&] {
    CServidorSoap servidor(5, YFIMTRN_log_opcoes);
    servidor.configura("TECHNIK", ".CFG", 1, 1, 99);
    checkout(servidor, itens.item[0], soapfw::real_de_texto(valor), r);
    return 0;
  });
  if (codigo != 0) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Falha de comunicacao (soap=%d)", codigo);
    escreve(e, "", texto, kRodape, 0, YFIMTRN_RES_REFAZER);
    return 0;
  }
  const char* data_hora = r.size() > kPosDataHora ? r.c_str() + kPosDataHora : "";
  char texto[512];
  switch (r.empty() ? '\0' : r[0]) {
    case 'S': {
      char impressao[512];
      std::snprintf(impressao, sizeof impressao, "  ESTACIONAMENTO LIBERADO ATE' %s", data_hora);
      std::snprintf(texto, sizeof texto, "Liberado ate' %s", data_hora);
      escreve(e, impressao, texto, "", 5, YFIMTRN_RES_ENCERRADO);
      break;
    }
    case 'N':
      std::snprintf(texto, sizeof texto, "Expirou em %s", data_hora);
      escreve(e, "  DIRIJA-SE AO CAIXA DO ESTACIONAMENTO", texto, kRodape, 5, YFIMTRN_RES_ENCERRADO);
      break;
    case 'X':
      escreve(e, "", "CODIGO INVALIDO OU NAO ENCONTRADO", kRodape, 0, YFIMTRN_RES_REFAZER);
      break;
    default:
      escreve(e, "", "RETORNO INVALIDO", kRodape, 0, YFIMTRN_RES_REFAZER);
      break;
  }
  return 0;
}

}  // namespace posttxn
