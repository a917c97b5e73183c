// The URL client's records and the pieces its sources share (configuration, engine, SOAP, description).
#ifndef YV_HTTPCLI_INTERNO_HPP
#define YV_HTTPCLI_INTERNO_HPP

#include <curl/curl.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "dict.h"
#include "httpcli.h"

// A text that must not linger in freed memory (a key pass phrase).
class YurlSegredo {
 public:
  YurlSegredo() = default;
  YurlSegredo(const YurlSegredo&) = delete;
  YurlSegredo& operator=(const YurlSegredo&) = delete;
  ~YurlSegredo() { limpa(); }
  void limpa() {
    if (texto_) {
      explicit_bzero(texto_->data(), texto_->size());
      texto_.reset();
    }
  }
  void guarda(const std::string& s) {
    limpa();
    texto_.emplace();
    texto_->reserve(s.size());  // one allocation, so no copy is left behind by growth
    texto_->assign(s);
  }
  const char* c_str() const { return texto_ ? texto_->c_str() : nullptr; }

 private:
  std::optional<std::string> texto_;
};

struct YURL_CFG {
  YDIC* dic = nullptr;  // keys without regard to case; every load adds to it
  std::optional<std::string> path;
  int path_forcado = 0;
  long timeout = 0;
  long cnx_timeout = 0;
  long opcoes_log = 0;
  unsigned int flags = 0;
  int ssl = 0;
  unsigned int depurando = 0;
  long long max_resposta = 0;  // "max_resposta"; below 1: YURL_MAX_RESPOSTA_PADRAO
};

// Who put a header line on the handle: the SOAP client replaces its own
// lines at every submission, and the empty "Expect:" goes in once.
enum class YurlDono { chamador, soap, expect };

struct YurlCabecalho {
  std::string linha;
  YurlDono dono;
  // A line that held a CR or LF: kept empty, and no request of the handle
  // goes out while it stays.
  bool recusado = false;
};

// Where a reply stands in its chunked framing (Transfer-Encoding: chunked).
// The trace sees the body as it arrives, with each chunk's size line in it:
// a secret the server echoes may be cut by one, which no search of the
// block finds. Following the framing across the trace's blocks lets each
// run of chunk data be masked as a piece of the body.
struct YurlPedacos {
  enum class Estado { fora, tamanho, linha, dados, fim_dados, trailer };
  Estado estado = Estado::fora;  // fora: the reply is not chunked
  unsigned long long restante = 0;
};

struct YURL_CTX {
  YDIC* query = nullptr;
  YDIC* formulario = nullptr;
  YURL_CFG cfg;
  std::optional<std::string> url;
  std::optional<std::string> default_url;
  int comando = YURL_CMD_GET;
  std::optional<std::string> corpo;
  bool corpo_do_formulario = false;  // the body was written from the form fields and follows them
  int seguro = 0;
  YurlSegredo senha_chave;
  std::optional<std::string> cert_cliente;
  std::optional<std::string> certs_servidor;
  char autenticacao[112] = {};
  int ultimo_codigo = 0;
  long response_code = 0;
  char erro[CURL_ERROR_SIZE] = {};
  std::vector<YurlCabecalho> cabecalhos;
  char separadores[3][2] = {{'?', '&'}, {'?', '&'}, {'\0', '\0'}};
  int http_versao = 0;
  std::optional<std::string> sessao_saas;
  // Texts never written to the log (the SaaS sessions, tokens and passwords
  // the handle was given, the Basic credentials they go out in, also as they
  // stand escaped in XML and in a URL): every dump and trace line shows them
  // as asterisks.
  std::vector<std::string> segredos;
  YurlPedacos pedacos;  // of the reply of the transfer under way
  int upload_comecou = 0;
  long upload_tamanho = 0;
  FILE* upload_fonte = nullptr;
  int upload = 0;
};

namespace yvurl {

// One libcurl easy handle of a request and the string list given to it,
// freed together.
struct Transferencia {
  CURL* easy = nullptr;
  curl_slist* lista = nullptr;
  Transferencia() = default;
  Transferencia(const Transferencia&) = delete;
  Transferencia& operator=(const Transferencia&) = delete;
  ~Transferencia() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(lista);
  }
};

inline bool log_em(const YURL_CTX* h, long bit) { return h != nullptr && (h->cfg.opcoes_log & bit) != 0; }
// The trace dumps headers (16 and 32) or data (16 and 64): the separate
// header lines and body dumps are then left out.
inline bool trace_cab(const YURL_CTX* h) {
  return log_em(h, YURL_LOG_TRACE) && log_em(h, YURL_LOG_TRACE_CAB);
}
inline bool trace_dados(const YURL_CTX* h) {
  return log_em(h, YURL_LOG_TRACE) && log_em(h, YURL_LOG_TRACE_DADOS);
}

// A line into "LGYURL" when the handle's log options have the bit.
void loga(const YURL_CTX* h, long bit, const char* formato, ...) __attribute__((format(printf, 3, 4)));

// Timeouts into range, the command flags, the secure field from "ssl".
void prepara(YURL_CTX* h);

// The base URL by precedence (SaaS redirector, explicit, default,
// configured address), setting the secure field; 4 without an address.
int url_base(YURL_CTX* h, std::string& url, bool com_sessao);
// The base URL with its query (values escaped through the easy handle).
int url_completa(YURL_CTX* h, CURL* easy, std::string& url);

// Adds a header line with its owner, logged as YURL_guarda_http_header does;
// removes every line of one owner.
void guarda_cabecalho(YURL_CTX* h, const char* linha, YurlDono dono);
void remove_cabecalhos(YURL_CTX* h, YurlDono dono);
// Whether a refused header line stays on the handle (logged when so).
bool cabecalho_recusado(const YURL_CTX* h);

// A block into the log as text when it is plain ASCII, else as hex.
void despeja(const YURL_CTX* h, const char* titulo, const char* dados, size_t n);
// The same, always as text.
void despeja_texto(const YURL_CTX* h, const char* titulo, const char* dados, size_t n);

// A text as element content of XML: "&", "<" and ">" escaped.
std::string escapa_xml(const std::string& s);

// Adds a text to the handle's secrets (null or empty: nothing).
void guarda_segredo(YURL_CTX* h, const char* texto);
// The bytes with every secret of the handle replaced by asterisks.
std::string sem_segredos(const YURL_CTX* h, const char* dados, size_t n);
// A URL (or a proxy's "user:password@host:port") for the log: a password
// given in it is masked.
std::string url_no_log(const std::string& url);

// A libcurl transfer result in the codes of the library.
int codigo_de_curl(int resultado);

// A value of the configuration, or null.
const char* cfg_valor(const YURL_CTX* h, const char* chave);

// The most bytes of a reply body a request keeps, decoded.
long long max_resposta(const YURL_CTX* h);

}  // namespace yvurl

#endif
