// The one runner of the store-server exports: an operation's description becomes the settings, the SOAP call, the reply check, the result mapping and the trace file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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
  grava_documento(documento, nome, rastro.privado);
}

// The request values in member order, the caller's documents as texts.
int valores(std::initializer_list<Argumento> argumentos, std::vector<soapfw::Argumento>& saida) {
  for (const auto& a : argumentos) {
    if (!a.e_documento) {
      saida.push_back(a);
      continue;
    }
    if (a.documento == nullptr) return PDVYMWS_ERRO_ARGUMENTO;
    char* texto = nullptr;
    if (YXML_grava_xml_em_string(a.documento, &texto) != YXML_OK || texto == nullptr) {
      YXML_libera_string_gravado(a.documento);
      return PDVYMWS_ERRO_DOCUMENTO;
    }
    std::unique_ptr<YXML*, LiberaGravado> libera(a.documento);
    saida.emplace_back(std::string(texto));
  }
  return PDVYMWS_OK;
}

}  // namespace

unsigned tamanho_mensagem(const char* mensagem, int tamanho) {
  return mensagem == nullptr || tamanho <= 0 ? 0 : static_cast<unsigned>(tamanho);
}

unsigned esvazia_mensagem(char* mensagem, int tamanho) {
  const unsigned n = tamanho_mensagem(mensagem, tamanho);
  if (n > 0) mensagem[0] = '\0';
  return n;
}

int modo_servico(int servico) { return servico == 16 || servico == 17 ? 3 : 0; }

// libxml2's limit of one text (XML_MAX_TEXT_LENGTH), and the length from
// which a refused reply is said to be near it.
constexpr std::size_t kMaximoTexto = 10000000;
constexpr std::size_t kTextoLongo = 9000000;

int carrega_documento(YXML** documento, const char* texto) {
  if (texto == nullptr) return YXML_ERRO_PARSE;
  // The XML loader refuses a document longer than its limit: such a reply
  // is not malformed, and the log says what it is.
  const std::size_t tamanho = std::strlen(texto);
  if (tamanho > YXML_LIMITE_DOCUMENTO) {
    PDVYMWS_log_print("Resposta de %zu bytes acima do limite de %d bytes do XML.", tamanho,
                      static_cast<int>(YXML_LIMITE_DOCUMENTO));
    return YXML_ERRO_PARSE;
  }
  // The store server writes Latin-1; a document that declares its encoding
  // is read in it.
  const int codificacao = std::strncmp(texto, "<?xml", 5) == 0 ? 0 : YXML_COD_LATIN1;
  const int r = YXML_opc_carrega_string(documento, texto, codificacao, 0);
  if (r != YXML_OK && tamanho > kTextoLongo) {
    // libxml2 also refuses a single text of about 10 000 000 bytes or more
    // (its XML_MAX_TEXT_LENGTH, counted on its converted input): say so
    // when the reply holds one that long.
    std::size_t maior = 0, corrida = 0;
    for (const char* p = texto; *p != '\0'; ++p) {
      corrida = *p == '<' || *p == '>' ? 0 : corrida + 1;
      if (corrida > maior) maior = corrida;
    }
    if (maior > kTextoLongo)
      PDVYMWS_log_print("Resposta com um texto de %zu bytes, perto ou acima do limite de %zu bytes do XML.", maior,
                        kMaximoTexto);
  }
  return r;
}

void grava_documento(YXML** documento, const char* nome, bool privado) {
  if (!privado) {
    YXML_grava_xml_em_arquivo(documento, nome);
    return;
  }
  char* texto = nullptr;
  if (YXML_grava_xml_em_string(documento, &texto) != YXML_OK || texto == nullptr) return;
  std::unique_ptr<YXML*, LiberaGravado> libera(documento);
  const int fd = ::open(nome, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // A file that was already there keeps its owner but not its openness.
  if (::fchmod(fd, 0600) == 0) {
    const std::size_t n = std::strlen(texto);
    std::size_t feito = 0;
    while (feito < n) {
      const ssize_t w = ::write(fd, texto + feito, n - feito);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      feito += static_cast<std::size_t>(w);
    }
  }
  ::close(fd);
}

int roda(const Operacao& op, const char* sessao, std::initializer_list<Argumento> argumentos,
         const Saida& saida) {
  return soapfw::fronteira([&]() -> int {
    if (op.documento && saida.documento == nullptr) return PDVYMWS_ERRO_ARGUMENTO;
    // Only a document operation empties the caller's handle: the document it
    // held stays the caller's to free.
    const bool esvazia = op.documento && saida.documento != nullptr;
    if (esvazia && saida.esvazia == Esvazia::na_entrada) YXML_inicializa(saida.documento);
    std::vector<soapfw::Argumento> pedido;
    if (const int r = valores(argumentos, pedido); r != PDVYMWS_OK) return r;

    CServidorSoap servidor(op.timeout, PDVYMWS_log_opcoes);
    servidor.configura_tudo(op.prefixo != nullptr ? op.prefixo : soapfw::prefixo_servidor(), ".CFG", op.servico,
                            op.operacao, kOperacaoPadrao, op.complemento, op.modo);
    servidor.guarda_sessao(sessao);
    soapfw::Resposta resposta;
    try {
      soapfw::executa(servidor, op.soap, pedido, resposta);
    } catch (const CYExcecao&) {
      if (saida.opcoes_log != nullptr) *saida.opcoes_log = servidor.opcoes_log;
      throw;
    }
    if (saida.opcoes_log != nullptr) *saida.opcoes_log = servidor.opcoes_log;
    if (esvazia && saida.esvazia == Esvazia::na_resposta) YXML_inicializa(saida.documento);

    if (op.soap.tipo_resposta == soapfw::Tipo::booleano) return resposta.booleano ? PDVYMWS_OK : op.falso;
    const Rastro& rastro = saida.rastro != nullptr ? *saida.rastro : op.rastro;
    const bool rastreia = (servidor.opcoes_log & kLogRastro) != 0;
    if (op.raiz == nullptr) {
      if (saida.texto != nullptr) *saida.texto = resposta.texto;
      if (!op.documento) return PDVYMWS_OK;
      if (carrega_documento(saida.documento, resposta.texto.c_str()) != YXML_OK) return PDVYMWS_ERRO_NAO_XML;
      if (rastreia) grava_rastro(rastro, saida.documento);
      return PDVYMWS_OK;
    }
    // A trace needs the document after the check: a caller without a handle
    // lends one of the call's own.
    YXML* proprio = nullptr;
    std::unique_ptr<YXML*, DescartaXml> guarda(&proprio);
    YXML** documento = saida.documento != nullptr || rastro.formato == nullptr ? saida.documento : &proprio;
    int erro = 0;
    const auto verifica = op.decodifica ? verifica_resposta_decodificada : verifica_resposta;
    int r = verifica(servidor.opcoes_log, resposta.texto.c_str(), op.raiz, documento, &erro, saida.mensagem,
                     saida.tamanho);
    if (saida.codigo != nullptr) *saida.codigo = erro;
    r = mapeia(op.mapa, r, erro);
    if ((r == PDVYMWS_OK || r == op.tambem_rastreado) && rastreia)
      grava_rastro(rastro, documento);
    return r;
  });
}

}  // namespace storesvc
