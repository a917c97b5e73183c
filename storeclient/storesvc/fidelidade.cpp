// The loyalty service: FidelizAcesso to the store server as a description run by the one runner, or, while "FDLZB.CFG" exists, to a separate loyalty server with an envelope written by hand over the URL client.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dynstr.h"
#include "httpcli.h"
#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

// Sends one loyalty document and brings back the answer document, choosing between two routes at
// each call. The store route gives kOpFideliz to roda. The separate route loads its configuration
// into a URL context, sets headers and address, wraps the document in an envelope, executes the
// request and unwraps the result. Both leave the caller's answer handle alone until an answer
// arrives, and each numbers its traces with its own counter.
const PortaSoap kFideliz = {"nsfideliz", "WSFidelizPDVPortType", "/tarvelo/web_services/fideliz/server.php5"};

// The runner advances this counter through the pointer in kOpFideliz; separado advances the other
// one itself.
unsigned rastros_loja = 0;
unsigned rastros_separado = 0;
constexpr unsigned kAnel = 10;

const Operacao kOpFideliz{.soap = {.porta = &kFideliz, .nome = "FidelizAcesso", .membros = membros_xml_envio},
                          .servico = 18,
                          .operacao = 1,
                          .documento = true,
                          .rastro = {.formato = "FDLZ%04u.XML", .contador = &rastros_loja, .modulo = kAnel}};

constexpr char kCfgSeparado[] = "FDLZB.CFG";
constexpr char kAcao[] = "urn:nsfideliz/FidelizAcesso";
constexpr char kServico[] = "WSFIDELIZPDV_WEB";
constexpr char kPath[] = "/awws/nsfideliz.awws";
constexpr long kTimeoutSeparado = 10;

// Bits of the context's log options. The last one overrides kLogDumps: 4 gives dumps, 4 + 16 = 20
// does not.
constexpr long kLogLinhas = 1, kLogDumps = 4, kLogRastro = 8, kLogSemDumps = 16;

// A file that cannot be looked at counts as there: the separate server was
// meant.
bool usa_servidor_separado() { return ::access(kCfgSeparado, F_OK) == 0 || errno == EACCES; }

// One deleter for both C handle types, so that each early return in this file releases what was
// created before it.
struct Destroi {
  void operator()(YURL_CTX* h) const { YURL_destroi(h); }
  void operator()(DYNSTR* d) const { DYNSTR_destroi(d); }
};

// The document inside one CDATA section, or several where it holds the
// sequence that closes one: the server reads the same text.
void cdata(std::string& saida, std::string_view texto) {
  // Worked case: "a]]>b" is cut after its two brackets and becomes
  // "<![CDATA[a]]]]><![CDATA[>b]]>". The closing sequence never lies whole inside one section, and
  // a parser joins both parts to the same text.
  saida += "<![CDATA[";
  for (std::size_t fim; (fim = texto.find("]]>")) != std::string_view::npos;) {
    saida.append(texto.substr(0, fim + 2));
    saida += "]]><![CDATA[";
    // Removing only the two brackets leaves the ">" at the start of the next section; removing
    // three characters would lose it.
    texto.remove_prefix(fim + 2);
  }
  saida.append(texto);
  saida += "]]>";
}

// Only the document needs wrapping, since the two numbers can hold no markup character.
std::string envelope(std::string_view documento, int loja, int pdv) {
  std::string e = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" >";
  e += "<soapenv:Header/><soapenv:Body><sAxml_envio>";
  cdata(e, documento);
  e += "</sAxml_envio><nACodLojaTrans>" + std::to_string(loja) + "</nACodLojaTrans><nACodPDVTrans>" +
       std::to_string(pdv) + "</nACodPDVTrans></soapenv:Body></soapenv:Envelope>";
  return e;
}

// The path of the request: the forced one, or "path_base" with the service's
// last segment, or the built-in service and path.
std::string caminho(YURL_CTX* h) {
  // A forced path wins over "path_base", which is not even read then.
  if (YURL_usando_path_forcado(h) == 1) return std::string("/") + YURL_pega_path(h);
  if (const char* base = YURL_cfg_le_token(h, "path_base")) {
    // Leading slashes are dropped because one is added below.
    std::string_view b(base);
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    // The search starts at 1 to pass the first slash, so the part kept is "/nsfideliz.awws": a
    // base of "/abc" gives "/abc/nsfideliz.awws".
    const std::string_view p(kPath);
    return "/" + std::string(b) + std::string(p.substr(p.find('/', 1)));
  }
  // Without either setting the path is "/WSFIDELIZPDV_WEB/awws/nsfideliz.awws".
  return std::string("/") + kServico + kPath;
}

// The answer document: Body under the root, FidelizAcessoResult directly in
// it, its text a document of its own.
int le_resposta(const char* texto, YXML** resposta) {
  YXML* envelope = nullptr;
  // The guard holds the address of the handle, not its value, so it sees whatever the load below
  // stores there.
  std::unique_ptr<YXML*, DescartaXml> guarda(&envelope);
  if (YXML_carrega_string(&envelope, texto) != YXML_OK) return PDVYMWS_ERRO_NAO_XML;
  // Each stage has its own code: a text that is no XML, a root without Body, a Body without the
  // result, an empty result, and a result that is no XML itself.
  if (YXML_posiciona_em_tag(&envelope, 0, -1, "Body") != YXML_OK) return PDVYMWS_ERRO_OUTRA_RAIZ;
  if (YXML_posiciona_em_tag(&envelope, 1, 0, "FidelizAcessoResult") != YXML_OK) return PDVYMWS_ERRO_RESULTADO;
  DYNSTR* conteudo = nullptr;
  if (YXML_extrai_DYNSTR_conteudo(&envelope, 1, &conteudo) != YXML_OK || conteudo == nullptr)
    return PDVYMWS_ERRO_MEMORIA;
  std::unique_ptr<DYNSTR, Destroi> libera(conteudo);
  const char* documento = DYNSTR_str(conteudo);
  if (documento == nullptr || *documento == '\0') return PDVYMWS_ERRO_INEXISTENTE;
  // The inner document goes straight into the caller's handle, while the envelope is discarded on
  // return.
  if (YXML_carrega_string(resposta, documento) != YXML_OK) return PDVYMWS_ERRO_RECUSADO_57;
  return PDVYMWS_OK;
}

int separado(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  // Checked before anything is created, as both handles are used without a test further down.
  if (pedido == nullptr || resposta == nullptr) return PDVYMWS_ERRO_ARGUMENTO;
  YURL_CTX* criado = nullptr;
  if (YURL_cria(&criado, 0) != 0 || criado == nullptr) return PDVYMWS_ERRO_RECUSADO;
  std::unique_ptr<YURL_CTX, Destroi> h(criado);
  YURL_carrega_uma_config(h.get(), kCfgSeparado);
  const long opcoes = YURL_opcoes_de_log(h.get());
  const bool dumps = (opcoes & kLogDumps) != 0 && (opcoes & kLogSemDumps) == 0;
  YURL_muda_timeout(h.get(), kTimeoutSeparado);
  YURL_guarda_http_version(h.get(), (YURL_flags_gerais(h.get()) & YURL_FLAG_SOAP_HTTP10) != 0 ? "1.0" : "1.1");
  // The action value is sent between quotes, as SOAP 1.1 writes this header.
  YURL_guarda_http_header(h.get(), (std::string("SOAPAction: \"") + kAcao + "\"").c_str());
  YURL_guarda_http_header(h.get(), "Content-Type: text/xml; charset=utf-8");
  YURL_guarda_http_header(h.get(), "Connection: close");
  const char* endereco = YURL_le_endereco(h.get());
  const std::string url = std::string(YURL_prefixo_protocolo(h.get())) + "//" + (endereco != nullptr ? endereco : "") +
                          caminho(h.get());
  YURL_guarda_default_url(h.get(), url.c_str());
  YURL_SaaS_guarda_sessao(h.get(), sessao);

  // The receiving string and the document are made before the request, so a failure in either
  // sends nothing.
  DYNSTR* recebido_ = nullptr;
  if (DYNSTR_cria(&recebido_) != DYNSTR_OK || recebido_ == nullptr) return PDVYMWS_ERRO_NAO_XML;
  std::unique_ptr<DYNSTR, Destroi> texto(recebido_);
  DYNSTR* documento = nullptr;
  if (YXML_grava_xml_em_DYNSTR(pedido, &documento) != YXML_OK || documento == nullptr)
    return PDVYMWS_ERRO_DOCUMENTO;
  std::unique_ptr<DYNSTR, Destroi> libera_documento(documento);
  // corpo is a named string that lives until the return, so its data stays valid through
  // YURL_exec_string.
  const std::string corpo = envelope(DYNSTR_str(documento) != nullptr ? DYNSTR_str(documento) : "", loja, pdv);
  YURL_guarda_http_dados(h.get(), corpo.data(), static_cast<int>(corpo.size()));
  if (dumps) YURL_log_txt_dump("Req", corpo.data(), static_cast<int>(corpo.size()));

  int r = YURL_exec_string(h.get(), texto.get());
  if (r == 0) {
    const char* recebido = DYNSTR_str(texto.get()) != nullptr ? DYNSTR_str(texto.get()) : "";
    if (dumps) YURL_log_txt_dump("Resp", recebido, static_cast<int>(std::strlen(recebido)));
    // Reached only when the exchange returned 0. On any other value that code is returned as it
    // came and the caller's handle is untouched.
    YXML_inicializa(resposta);
    r = le_resposta(recebido, resposta);
  }
  if ((opcoes & kLogLinhas) != 0) YURL_log_print("FDLZB(\"%s\")=%d.", kAcao, r);
  if (r == PDVYMWS_OK && (opcoes & kLogRastro) != 0) {
    // Advanced only for a successful answer with tracing on, so failures leave no gap: files run
    // from 0001 to 0009, then 0000, and are reused.
    rastros_separado = (rastros_separado + 1) % kAnel;
    char nome[32];
    std::snprintf(nome, sizeof nome, "FDLZB_RX%04u.XML", rastros_separado);
    grava_documento(resposta, nome, false);
  }
  return r;
}

}  // namespace

}  // namespace storesvc

extern "C" {

int PDVSAAS_acessa_fidelizacao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  // The choice is made again at each call, so creating or removing the configuration file takes
  // effect without a restart.
  return soapfw::fronteira([&] {
    if (storesvc::usa_servidor_separado()) return storesvc::separado(sessao, loja, pdv, pedido, resposta);
    return storesvc::roda(storesvc::kOpFideliz, sessao, {pedido, loja, pdv},
                          {.documento = resposta, .esvazia = storesvc::Esvazia::na_resposta});
  });
}

int PDVYMWS_acessa_fidelizacao(int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_acessa_fidelizacao(nullptr, loja, pdv, pedido, resposta);
}

}  // extern "C"
