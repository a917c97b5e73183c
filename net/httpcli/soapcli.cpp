// The SOAP 1.1 client: a URL handle and a reply buffer, the envelope written around the caller's body, and the one-shot calls.
#include "soapcli.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dynstr.h"
#include "httpcli.h"
#include "httpcli_interno.hpp"
#include "yv_boundary.hpp"

// Builds SOAP 1.1 requests and posts them through a URL handle, either with a client the caller
// keeps and reuses or with a one-shot call that creates, uses and frees one. A submission replaces
// its own header lines, works out the path, wraps the body in the envelope and collects the reply
// in the client's buffer. The client owns both handle and buffer, and the reply text it hands out
// is borrowed from that buffer. The one-shot calls return a separate copy instead, since their
// client is gone by then. The public variants mostly fill in default arguments for one shared
// routine.
struct YURLSOAPCLI {
  YURL_CTX* url = nullptr;
  // Null when the buffer could not be made; the client can still be used to read settings, but
  // submete refuses it.
  DYNSTR* resposta = nullptr;
};

namespace {

constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
// Serves twice in the envelope: as the SOAP-ENC namespace and as the encodingStyle of the body.
constexpr char kEncodingNs[] = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";
constexpr long kLogSigilo = YURL_LOG_CORPOS | YURL_LOG_TRACE_DADOS;

// Lets optional C strings be joined to a std::string, which must not be built from a null pointer.
const char* ou_vazio(const char* s) { return s != nullptr ? s : ""; }

// Session and path are element content of the envelope header.
using yvurl::escapa_xml;

// Tries the sources in a fixed order, the first that applies winning: forced path, argument
// rewritten by "path_base", argument as given, configured path with the port name. submete uses
// the result both in the URL and in the session header.
std::string path_da_requisicao(YURL_CTX* h, const char* path, const char* nome_porta) {
  const std::string configurado = h->cfg.path ? *h->cfg.path : "";
  if (YURL_usando_path_forcado(h)) return "/" + configurado;
  if (path != nullptr && *path != '\0') {
    // With "path_base=/loja", the argument "/svc/web/server.php5" becomes "/loja/web/server.php5".
    // The base's own leading slashes are skipped because one is added back below.
    if (const char* base = YURL_cfg_le_token(h, "path_base")) {
      while (*base == '/') ++base;
      const char* p = path;
      while (*p == '/') ++p;
      // Finds the slash that ends the first component, so that component drops out. A path with a
      // single component has no such slash and is kept whole: "/server.php5" gives
      // "/loja/server.php5".
      const char* resto = std::strchr(p, '/');
      std::string r = std::string("/") + base;
      std::string cauda = resto != nullptr ? resto : path;
      // A path argument without a slash still forms a component of its own.
      if (cauda.empty() || cauda[0] != '/') r += '/';
      return r + cauda;
    }
    // Used unchanged and joined directly to the address, so the caller must supply the leading
    // slash.
    return path;
  }
  // The configured path itself: the default URL that YURL_pega_path falls
  // back on is this client's own, written by the previous submission.
  return "/" + configurado + ou_vazio(nome_porta);
}

// Only the session and the path are escaped here. The body and the namespace go in as they are, so
// the caller must pass text that is already valid XML.
std::string envelope(YURL_CTX* h, const char* ns, const std::string& path, const char* corpo) {
  std::string e = "<SOAP-ENV:Envelope";
  e += std::string(" xmlns:SOAP-ENV=\"") + kEnvelopeNs + "\"";
  e += std::string(" xmlns:SOAP-ENC=\"") + kEncodingNs + "\"";
  e += std::string(" xmlns:xsi=\"") + kXsiNs + "\"";
  e += std::string(" xmlns:xsd=\"") + kXsdNs + "\"";
  // Binds the prefix "ns" that the caller's body relies on: with "ns1", an element <ns:Op> belongs
  // to "urn:ns1".
  e += std::string(" xmlns:ns=\"urn:") + ou_vazio(ns) + "\">";
  // The header block exists only while the handle holds a session. It carries the path of the
  // wanted service, because the request itself then goes to the redirector's URL.
  if (h->sessao_saas) {
    e += "<SOAP-ENV:Header><ns:AuthenticationInfo><service_sessao_saas>" + escapa_xml(*h->sessao_saas) +
         "</service_sessao_saas><saas_service>" + escapa_xml(path) +
         "</saas_service></ns:AuthenticationInfo></SOAP-ENV:Header>";
  }
  e += std::string("<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"") + kEncodingNs + "\">";
  e += ou_vazio(corpo);
  // The closing line break is part of the posted body and counts in its length.
  e += "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
  return e;
}

int submete(YURLSOAPCLI* cli, const char* acao, const char* ns, const char* path, const char* nome_porta,
            const char* corpo) {
  // Checked before the handle is touched, so a refused call leaves its headers and settings alone.
  if (cli->resposta == nullptr) return YURL_ERRO_SOAP_RESPOSTA;
  YURL_CTX* h = cli->url;
  const long log = YURL_opcoes_de_log(h);
  // Bodies are dumped here only when their bit is set and the trace bit is clear.
  const bool dumps = (log & YURL_LOG_CORPOS) != 0 && (log & YURL_LOG_TRACE) == 0;
  // Set on every submission, so a reused handle follows its current flags.
  YURL_guarda_http_version(h, (YURL_flags_gerais(h) & YURL_FLAG_SOAP_HTTP10) != 0 ? "1.0" : "1.1");

  // A client used again replaces its own lines instead of adding a second set.
  yvurl::remove_cabecalhos(h, YurlDono::soap);
  const char* a = ou_vazio(acao);
  // "#Op" with namespace "ns1" gives "urn:ns1#Op", while "Op" gives "urn:Op". A null action counts
  // as empty and leaves just "urn:".
  std::string soap_action = std::string("SOAPAction: \"urn:") + (a[0] == '#' ? ou_vazio(ns) : "") + a + "\"";
  // The soap owner mark on these lines is what lets the next submission remove them without
  // touching lines the caller added.
  yvurl::guarda_cabecalho(h, soap_action.c_str(), YurlDono::soap);
  yvurl::guarda_cabecalho(h, "Content-Type: text/xml; charset=utf-8", YurlDono::soap);
  if ((YURL_flags_depuracao(h) & YURL_DEPURA_SOAP_ACCEPT) != 0) {
    yvurl::guarda_cabecalho(h, "Accept: text/xml", YurlDono::soap);
    // A name with nothing after the colon makes libcurl leave that header out of the request.
    yvurl::guarda_cabecalho(h, "Accept-Encoding:", YurlDono::soap);
  }
  yvurl::guarda_cabecalho(h, "Connection: close", YurlDono::soap);

  const std::string caminho = path_da_requisicao(h, path, nome_porta);
  const char* endereco = YURL_le_endereco(h);
  int r;
  // Without an address nothing is sent and the reply buffer is not cleared, so the caller must go
  // by the result code, not by the buffer.
  if (endereco == nullptr) {
    r = YURL_ERRO_SEM_ENDERECO;
  } else {
    // The prefix follows "ssl", not whatever the previous request left.
    yvurl::prepara(h);
    YURL_guarda_default_url(h, (std::string(YURL_prefixo_protocolo(h)) + "//" + endereco + caminho).c_str());
    const std::string e = envelope(h, ns, caminho, corpo);
    YURL_guarda_http_dados(h, e.data(), static_cast<int>(e.size()));
    if (dumps) yvurl::despeja_texto(h, "Req", e.data(), e.size());
    // Emptied before the transfer so nothing of an earlier reply remains: after the replies "um"
    // and "dois" the buffer reads "dois".
    DYNSTR_limpa(cli->resposta);
    r = YURL_exec_string(h, cli->resposta);
    if (r == YURL_OK && dumps)
      yvurl::despeja_texto(h, "Resp", DYNSTR_str(cli->resposta), DYNSTR_tam(cli->resposta));
  }
  // Only a 500 received with an active session is renamed; the same status straight from the
  // service stays YURL_ERRO_HTTP.
  if (r == YURL_ERRO_HTTP && YURL_SaaS_sessao_ativa(h) && YURL_pega_response_code(h) == 500) {
    yvurl::loga(h, YURL_LOG_PASSOS, "SaaS:falha %d==>%d.", YURL_ERRO_HTTP, YURL_ERRO_SAAS_500);
    r = YURL_ERRO_SAAS_500;
  }
  yvurl::loga(h, YURL_LOG_PASSOS, "submete(\"%s\")=%d.", a, r);
  return r;
}

// Allocates with malloc because callers release the text through YURLSOAPCLI_libera_memoria, which
// uses free. Null means either a null source or no memory.
char* copia(const char* s) {
  if (s == nullptr) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c != nullptr) std::memcpy(c, s, n);
  return c;
}

// Shared body of the one-shot calls. With sigilo set, the log bits for bodies and trace data are
// cleared before anything is submitted.
int acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log, const char* prefixo,
           const char* sufixo, int a, int b, int c, const char* complemento, int opcoes_carga, const char* acao,
           const char* ns, const char* path, const char* nome_porta, const char* corpo, const char* sessao,
           bool sigilo) {
  // Both outputs get a defined value before anything can fail, so the caller may free *resposta
  // after any result.
  if (resposta != nullptr) *resposta = nullptr;
  if (opcoes_log_out != nullptr) *opcoes_log_out = opcoes_log;
  YURLSOAPCLI* cli = nullptr;
  int r = YURLSOAPCLI_C_cria(&cli, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, opcoes_carga);
  if (r != YURL_OK) {
    // Creation can fail and still leave a client, as when the files give no "endereco", so it is
    // freed here too.
    YURLSOAPCLI_destroi(cli);
    return r;
  }
  YURL_CTX* h = cli->url;
  // A session dropped from the envelope can still stand in the caller's body.
  yvurl::guarda_segredo(h, sessao);
  if (YURL_descartando_sessao_SaaS(h)) sessao = nullptr;
  YURL_SaaS_guarda_sessao(h, sessao);
  // Read before sigilo clears bits: files with "opcoes=68" report 68 even though the call runs
  // without those dumps.
  if (opcoes_log_out != nullptr) *opcoes_log_out = YURL_opcoes_de_log(h);
  // Must come after creation, since the configuration files can replace the options passed in.
  if (sigilo) YURL_muda_opcoes_de_log(h, YURL_opcoes_de_log(h) & ~kLogSigilo);
  r = YURLSOAPCLI_submete(cli, acao, ns, path, nome_porta, corpo);
  char* texto = nullptr;
  if (r == YURL_OK) {
    texto = copia(YURLSOAPCLI_pega_resposta(cli));
    // Without memory for the copy the caller learns of it, not of an empty reply.
    if (texto == nullptr) r = YURL_ERRO_DYNSTR;
  }
  // The copy has to be taken before this, because the reply text lives in the client's buffer.
  YURLSOAPCLI_destroi(cli);
  if (resposta != nullptr)
    *resposta = texto;
  else
    std::free(texto);
  return r;
}

}  // namespace

extern "C" {

int YURLSOAPCLI_C_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                       int a, int b, int c, const char* complemento, int opcoes_carga) {
  if (out == nullptr) return YURL_ERRO_SOAP_CRIA;
  *out = nullptr;
  auto* cli = new (std::nothrow) YURLSOAPCLI;
  if (cli == nullptr) return YURL_ERRO_SOAP_CRIA;
  if (YURL_cria(&cli->url, YURL_CRIA_SEM_GLOBAIS) != YURL_OK) {
    delete cli;
    return YURL_ERRO_SOAP_CRIA;
  }
  // Time-out and log options are set before the files are loaded, so keys in the files can
  // override them.
  YURL_muda_timeout(cli->url, timeout);
  YURL_muda_opcoes_de_log(cli->url, opcoes_log);
  // A missing buffer does not fail creation.
  if (DYNSTR_cria(&cli->resposta) != 0) cli->resposta = nullptr;
  *out = cli;
  if (prefixo == nullptr) return YURL_OK;
  YURL_C_carrega_configs(cli->url, prefixo, sufixo, a, b, c, complemento, static_cast<unsigned int>(opcoes_carga));
  // *out is already filled, so the caller owns a client even when this answers
  // YURL_ERRO_SOAP_SEM_ENDERECO.
  return YURL_le_endereco(cli->url) == nullptr ? YURL_ERRO_SOAP_SEM_ENDERECO : YURL_OK;
}

int YURLSOAPCLI_B_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                       int a, int b, int c, const char* complemento) {
  return YURLSOAPCLI_C_cria(out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, 0);
}

int YURLSOAPCLI_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                     int a, int b, int c) {
  return YURLSOAPCLI_C_cria(out, timeout, opcoes_log, prefixo, sufixo, a, b, c, nullptr, 0);
}

void YURLSOAPCLI_destroi(YURLSOAPCLI* cli) {
  if (cli == nullptr) return;
  DYNSTR_destroi(cli->resposta);
  YURL_destroi(cli->url);
  delete cli;
}

// The pointer is borrowed: the next submission may change the text and destroying the client ends
// it. Copy it to keep it.
const char* YURLSOAPCLI_pega_resposta(YURLSOAPCLI* cli) {
  return cli != nullptr && cli->resposta != nullptr ? DYNSTR_str(cli->resposta) : "";
}

int YURLSOAPCLI_submete(YURLSOAPCLI* cli, const char* acao, const char* ns, const char* path,
                        const char* nome_porta, const char* corpo) {
  if (cli == nullptr) return YURL_ERRO_SOAP_RESPOSTA;
  // submete builds std::string values, which can throw; the guard keeps that from crossing the C
  // interface and supplies YURL_ERRO_DYNSTR as the code.
  return yv::guard(YURL_ERRO_DYNSTR, [&] { return submete(cli, acao, ns, path, nome_porta, corpo); });
}

char* YURLSOAPCLI_C_le_ender_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                    const char* complemento, int opcoes_carga) {
  YURLSOAPCLI* cli = nullptr;
  // The result is not needed: a client without an address yields null through copia, and no client
  // yields null as well.
  YURLSOAPCLI_C_cria(&cli, 5, 0, prefixo, sufixo, a, b, c, complemento, opcoes_carga);
  char* r = cli != nullptr ? copia(YURL_le_endereco(cli->url)) : nullptr;
  YURLSOAPCLI_destroi(cli);
  return r;
}

char* YURLSOAPCLI_B_le_ender_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                    const char* complemento) {
  return YURLSOAPCLI_C_le_ender_de_cfg(prefixo, sufixo, a, b, c, complemento, 0);
}

char* YURLSOAPCLI_le_endereco_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c) {
  return YURLSOAPCLI_C_le_ender_de_cfg(prefixo, sufixo, a, b, c, nullptr, 0);
}

char* YURLSOAPCLI_C_le_path_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                   const char* complemento, int opcoes_carga) {
  YURLSOAPCLI* cli = nullptr;
  int r = YURLSOAPCLI_C_cria(&cli, 5, 0, prefixo, sufixo, a, b, c, complemento, opcoes_carga);
  // Here the result does matter: a path configured without an "endereco" is answered as null.
  char* path = r == YURL_OK ? copia(YURL_pega_path(cli->url)) : nullptr;
  YURLSOAPCLI_destroi(cli);
  return path;
}

void YURLSOAPCLI_libera_memoria(char* texto) { std::free(texto); }

int YURLSOAPCLI_C_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                              const char* prefixo, const char* sufixo, int a, int b, int c,
                              const char* complemento, int opcoes_carga, const char* acao, const char* ns,
                              const char* path, const char* nome_porta, const char* corpo, const char* sessao) {
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, opcoes_carga,
                acao, ns, path, nome_porta, corpo, sessao, false);
}

int YURLSOAPCLI_C_SaaS_acessa_sigilo(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                                     const char* prefixo, const char* sufixo, int a, int b, int c,
                                     const char* complemento, int opcoes_carga, const char* acao,
                                     const char* ns, const char* path, const char* nome_porta,
                                     const char* corpo, const char* sessao) {
  // Differs from YURLSOAPCLI_C_SaaS_acessa only in the final true, which turns the log clearing
  // on.
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, opcoes_carga,
                acao, ns, path, nome_porta, corpo, sessao, true);
}

int YURLSOAPCLI_B_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                              const char* prefixo, const char* sufixo, int a, int b, int c,
                              const char* complemento, const char* acao, const char* ns, const char* path,
                              const char* nome_porta, const char* corpo, const char* sessao) {
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, 0, acao, ns,
                path, nome_porta, corpo, sessao, false);
}

int YURLSOAPCLI_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                            const char* prefixo, const char* sufixo, int a, int b, int c, const char* acao,
                            const char* ns, const char* path, const char* nome_porta, const char* corpo,
                            const char* sessao) {
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, nullptr, 0, acao, ns, path,
                nome_porta, corpo, sessao, false);
}

int YURLSOAPCLI_C_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                         const char* prefixo, const char* sufixo, int a, int b, int c, const char* complemento,
                         int opcoes_carga, const char* acao, const char* ns, const char* path,
                         const char* nome_porta, const char* corpo) {
  // The null session means no session header in the envelope.
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, opcoes_carga,
                acao, ns, path, nome_porta, corpo, nullptr, false);
}

int YURLSOAPCLI_B_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                         const char* prefixo, const char* sufixo, int a, int b, int c, const char* complemento,
                         const char* acao, const char* ns, const char* path, const char* nome_porta,
                         const char* corpo) {
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, complemento, 0, acao, ns,
                path, nome_porta, corpo, nullptr, false);
}

int YURLSOAPCLI_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log, const char* prefixo,
                       const char* sufixo, int a, int b, int c, const char* acao, const char* ns,
                       const char* path, const char* nome_porta, const char* corpo) {
  return acessa(resposta, opcoes_log_out, timeout, opcoes_log, prefixo, sufixo, a, b, c, nullptr, 0, acao, ns, path,
                nome_porta, corpo, nullptr, false);
}

}  // extern "C"
