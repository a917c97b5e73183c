// Five small store-server services of one operation each: the SaaS login, the POS messages, the recipe of a basket, the SAT relay and the price lookup, each a description run by the one runner.
#include <algorithm>
#include <cstring>
#include <string>

#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

// Describes five SOAP operations as constant data and exports a thin function for each, with the
// PDVYMWS variants of three of them passing a null session to their PDVSAAS twins. An export
// checks or forwards its arguments and calls roda, which does the configuration, the call and the
// trace. Four operations load the answer into the caller's document; the price lookup takes it as
// text. None names a root to check, so PDVYMWS_OK on a document means that it parsed, not that the
// service agreed.
const PortaSoap kSaas = {"saas_redirect", "saas_redirectPortType", "/tarvelo_saas/saas_redirect.php5"};
const PortaSoap kMensagem = {"tarvelo", "WSMSGPDVPortType", "/tarvelo/tarvelo_webservices.php5"};
const PortaSoap kReceita = {"receitawsdl", "receitawsdlPortType", nullptr};
const PortaSoap kSat = {"tarveloSAT", "WSSATPortType", "/tarvelo/web_services/ws_sat/server.php5"};
const PortaSoap kPreco = {"TerminalDeConsulta", "TerminalDeConsulta", nullptr};

// roda receives the values as a plain list, so the arguments in each export must follow the order
// of these members.
constexpr Membro kLogin[] = {{"chave", T}, {"senha", T}, {"nome_aplicacao", T}, {"identificador", T}};
constexpr Membro kMercadorias[] = {{"mercadorias", T}};
constexpr Membro kStrXml[] = {{"strXML", T}};
constexpr Membro kBuscaPreco[] = {{"_cod_loja", T}, {"_cod_mercadoria", T}, {"_ip", T}};

// Trace counters, advanced before the name is made: the first message trace is mpdv0001.XML, and
// after mpdv0999.XML comes mpdv0000.XML. The SAT ring has ten files, SATG0000.XML to SATG0009.XML.
unsigned mensagens = 0;
unsigned sats = 0;

// The request holds the SaaS key and password: never dumped, and the
// answer (the session) traced owner-only.
const Operacao kOpLogin{.soap = {.porta = &kSaas, .nome = "autenticarUsuario", .membros = kLogin, .sigilo = true},
                        .servico = 15,
                        .operacao = 1,
                        .documento = true,
                        .rastro = {.formato = "sessao_saas.xml", .privado = true}};
const Operacao kOpMensagem{.soap = {.porta = &kMensagem, .nome = "buscarMensagemPDV", .membros = membros_xml_envio},
                           .servico = 14,
                           .operacao = 1,
                           .documento = true,
                           .rastro = {.formato = "mpdv%04u.XML", .contador = &mensagens, .modulo = 1000}};
// The fixed prefix replaces the chosen server's, so the marker files do not affect which settings
// this call reads. With no counter, each trace overwrites receit0.xml.
const Operacao kOpReceita{
    .soap = {.porta = &kReceita, .nome = "receita", .membros = kMercadorias, .resposta = "volta"},
    .servico = 1,
    .operacao = 1,
    .timeout = 25,
    .prefixo = "RECEIT0_",
    .documento = true,
    .rastro = {.formato = "receit0.xml"}};
const Operacao kOpSat{.soap = {.porta = &kSat, .nome = "metodoSatGenerico", .membros = kStrXml},
                      .servico = 19,
                      .operacao = 1,
                      .documento = true,
                      .rastro = {.formato = "SATG%04u.XML", .contador = &sats, .modulo = 10}};
const Operacao kOpPreco{.soap = {.porta = &kPreco, .nome = "buscarPreco", .membros = kBuscaPreco},
                        .servico = 90, .operacao = 1};

}  // namespace

}  // namespace storesvc

using storesvc::Esvazia;
using storesvc::roda;

extern "C" {

int PDVSAAS_sessao_estabelece(const char* chave, const char* senha, const char* nome_aplicacao,
                              const char* identificador, YXML** resposta) {
  if (chave == nullptr || senha == nullptr || nome_aplicacao == nullptr || identificador == nullptr)
    return PDVYMWS_ERRO_ARGUMENTO;
  // This call opens the session: none is sent.
  return roda(storesvc::kOpLogin, nullptr, {chave, senha, nome_aplicacao, identificador},
              {.documento = resposta, .esvazia = Esvazia::na_resposta});
}

// The request document is turned into text before the call; a null pedido or resposta ends in
// PDVYMWS_ERRO_ARGUMENTO with nothing sent. With na_resposta the resposta handle is emptied only
// once the server has answered, so a failed call leaves it as it was.
int PDVSAAS_busca_mensagem(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return roda(storesvc::kOpMensagem, sessao, {pedido, loja, pdv},
              {.documento = resposta, .esvazia = Esvazia::na_resposta});
}

int PDVYMWS_busca_mensagem(int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_busca_mensagem(nullptr, loja, pdv, pedido, resposta);
}

int PDVYMWS_receita_v0(const char* mercadorias, YXML** resposta) {
  // Emptied here because the next check returns before roda: even a null basket leaves the caller
  // an empty handle.
  if (resposta != nullptr) YXML_inicializa(resposta);
  if (mercadorias == nullptr) return PDVYMWS_ERRO_ARGUMENTO;
  return roda(storesvc::kOpReceita, nullptr, {mercadorias}, {.documento = resposta});
}

int PDVSAAS_sat_generico(const char* sessao, YXML** pedido, YXML** resposta) {
  return roda(storesvc::kOpSat, sessao, {pedido}, {.documento = resposta, .esvazia = Esvazia::na_resposta});
}

int PDVYMWS_sat_generico(YXML** pedido, YXML** resposta) { return PDVSAAS_sat_generico(nullptr, pedido, resposta); }

int PDVSAAS_busca_preco(const char* sessao, const char* cod_loja, const char* cod_mercadoria, const char* ip,
                        char* destino, int tamanho) {
  // tamanho counts the text without its NUL, so a size of 1 is already usable.
  if (cod_loja == nullptr || cod_mercadoria == nullptr || ip == nullptr || destino == nullptr || tamanho <= 0)
    return PDVYMWS_ERRO_ARGUMENTO;
  return soapfw::fronteira([&] {
    std::string texto;
    // A failure returns before the copy, and destino keeps its earlier content.
    const int r = roda(storesvc::kOpPreco, sessao, {cod_loja, cod_mercadoria, ip}, {.texto = &texto});
    if (r != PDVYMWS_OK) return r;
    // The caller's buffer holds tamanho + 1 bytes: zero-filled after the text.
    const auto n = static_cast<std::size_t>(tamanho);
    // A longer answer is cut without an error. With tamanho 10, a text of 4 bytes is followed by 7
    // zeros; one of 12 bytes keeps its first 10 and gets a single zero.
    const std::size_t k = std::min(texto.size(), n);
    std::memcpy(destino, texto.data(), k);
    std::memset(destino + k, 0, n + 1 - k);
    return PDVYMWS_OK;
  });
}

int PDVYMWS_busca_preco(const char* cod_loja, const char* cod_mercadoria, const char* ip, char* destino,
                        int tamanho) {
  return PDVSAAS_busca_preco(nullptr, cod_loja, cod_mercadoria, ip, destino, tamanho);
}

}  // extern "C"
