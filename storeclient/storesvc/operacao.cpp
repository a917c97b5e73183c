// The one runner of the store-server exports: an operation's description becomes the settings, the SOAP call, the reply check, the result mapping and the trace file.
#include <cstdio>
#include <memory>

#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

static_assert(PDVYMWS_ERRO_FAULT == soapfw::FAULT && PDVYMWS_ERRO_SEM_RESPOSTA == soapfw::SEM_RESPOSTA &&
              PDVYMWS_ERRO_SEM_URL == soapfw::SEM_URL && PDVYMWS_ERRO_MEMORIA == soapfw::MEMORIA &&
              PDVYMWS_ERRO_BUFFER_RESPOSTA == soapfw::SEM_BUFFER && PDVYMWS_ERRO_CURL == soapfw::CURL &&
              PDVYMWS_ERRO_ARQUIVO_SAIDA == soapfw::ARQUIVO_SAIDA &&
              PDVYMWS_ERRO_INICIA_CURL == soapfw::INICIA_CURL && PDVYMWS_ERRO_HOST == soapfw::HOST &&
              PDVYMWS_ERRO_YURL == soapfw::YURL && PDVYMWS_ERRO_SAAS == soapfw::SAAS &&
              PDVYMWS_ERRO_TAG_FECHANDO == soapfw::TAG_FECHANDO && PDVYMWS_ERRO_ARRAY == soapfw::ARRAY &&
              PDVYMWS_ERRO_TIPO_ARRAY == soapfw::TIPO_DO_ARRAY &&
              PDVYMWS_ERRO_ARRAY_OUTRO_TIPO == soapfw::ARRAY_OUTRO_TIPO &&
              PDVYMWS_ERRO_SIMBOLO == soapfw::SIMBOLO && PDVYMWS_ERRO_ASPAS == soapfw::ASPAS &&
              PDVYMWS_ERRO_ENTIDADE == soapfw::ENTIDADE && PDVYMWS_ERRO_BOOLEANO == soapfw::BOOLEANO &&
              PDVYMWS_ERRO_TIMEOUT == soapfw::TIMEOUT && PDVYMWS_ERRO_FIM_RESPOSTA == soapfw::FIM_DA_RESPOSTA &&
              PDVYMWS_ERRO_CONEXAO == soapfw::CONEXAO && PDVYMWS_ERRO_ARQUIVO == soapfw::MANIPULA_ARQUIVO,
              "the header's codes are the framework's");

constexpr int kOperacaoPadrao = 99;
constexpr int kLogRastro = 8;

int mapeia(std::span<const MapaErro> mapa, int resultado, int erro) {
  if (resultado != PDVYMWS_ERRO_RECUSADO) return resultado;
  for (const auto& m : mapa)
    if (erro >= m.de && erro <= m.ate) return m.soma ? m.resultado + erro : m.resultado;
  return resultado;
}

void grava_rastro(const Rastro& rastro, YXML** documento) {
  if (rastro.formato == nullptr || documento == nullptr) return;
  char nome[128];
  if (rastro.contador != nullptr) {
    *rastro.contador = rastro.modulo != 0 ? (*rastro.contador + 1) % rastro.modulo : *rastro.contador + 1;
    std::snprintf(nome, sizeof nome, rastro.formato, *rastro.contador);
  } else {
    std::snprintf(nome, sizeof nome, "%s", rastro.formato);
  }
  YXML_grava_xml_em_arquivo(documento, nome);  // a trace that cannot be written is no failure of the call
}

struct Descarta {
  void operator()(YXML** h) const { YXML_descarta(h); }
};

}  // namespace

unsigned tamanho_mensagem(const char* mensagem, int tamanho) {
  return mensagem == nullptr || tamanho <= 0 ? 0 : static_cast<unsigned>(tamanho);
}

unsigned esvazia_mensagem(char* mensagem, int tamanho) {
  const unsigned n = tamanho_mensagem(mensagem, tamanho);
  if (n > 0) mensagem[0] = '\0';
  return n;
}

int roda(const Operacao& op, const char* sessao, std::initializer_list<soapfw::Argumento> argumentos,
         const Saida& saida) {
  return soapfw::fronteira([&]() -> int {
    CServidorSoap servidor(op.timeout, PDVYMWS_log_opcoes);
    servidor.configura_padrao(op.servico, op.operacao, kOperacaoPadrao);
    servidor.guarda_sessao(sessao);
    soapfw::Resposta resposta;
    soapfw::executa(servidor, op.soap, std::span(argumentos.begin(), argumentos.size()), resposta);

    if (op.soap.tipo_resposta == soapfw::Tipo::booleano) return resposta.booleano ? PDVYMWS_OK : op.falso;
    if (op.raiz == nullptr) {
      if (saida.texto != nullptr) *saida.texto = std::move(resposta.texto);
      return PDVYMWS_OK;
    }
    // A trace needs the document after the check: a caller without a handle
    // lends one of the call's own.
    YXML* proprio = nullptr;
    std::unique_ptr<YXML*, Descarta> guarda(&proprio);
    YXML** documento = saida.documento != nullptr || op.rastro.formato == nullptr ? saida.documento : &proprio;
    int erro = 0;
    const auto verifica = op.decodifica ? verifica_resposta_decodificada : verifica_resposta;
    int r = verifica(servidor.opcoes_log, resposta.texto.c_str(), op.raiz, documento, &erro, saida.mensagem,
                     saida.tamanho);
    if (saida.codigo != nullptr) *saida.codigo = erro;
    r = mapeia(op.mapa, r, erro);
    if (r == PDVYMWS_OK && (servidor.opcoes_log & kLogRastro) != 0) grava_rastro(op.rastro, documento);
    return r;
  });
}

}  // namespace storesvc
