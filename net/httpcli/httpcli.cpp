// The URL client's handle and request engine: process-wide settings, request setters, URL building and one libcurl transfer per request.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>


#include "dict.h"
#include "dynstr.h"
#include "httpcli.h"
#include "httpcli_interno.hpp"
#include "yv_base64.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace {

// The redirector of the maker's SaaS service, used when the configuration
// names none ("saas_endereco", "saas_path", "saas_indic").
constexpr char kSaasEndereco[] = "saas.yelvane.com.br";
constexpr char kSaasPath[] = "tarvelo_saas/saas_redirect.php5";
constexpr char kSaasIndic[] = "1";
constexpr char kAgente[] = "Yelvane_YURL";
// The limit counts the colon and the terminating zero, so user name and password may hold 108
// bytes together.
constexpr size_t kMaxAutenticacao = 110;

// YURL_inicializa fills these settings and YURL_cria hands the three texts to each new handle, so
// handles that already exist keep what they got. The DNS share is different: it is read from here
// at each request.
struct Global {
  int reservado = 0;
  std::optional<std::string> arquivo_cfg;
  std::optional<std::string> cert_local;
  std::optional<std::string> certs_servidor;
  // Null when the share could not be created. Requests then go out without it, and that is no
  // error.
  CURLSH* dns = nullptr;
  // A library unloaded without YURL_termina still gives its share back.
  ~Global() {
    if (dns != nullptr) curl_share_cleanup(dns);
  }
};
Global g;

// Runs at the start of a new setup as well as at the end, so a second YURL_inicializa frees the
// first share. Setting dns to null keeps the destructor from releasing it twice.
void limpa_global() {
  if (g.dns != nullptr) curl_share_cleanup(g.dns);
  g.dns = nullptr;
  g.reservado = 0;
  g.arquivo_cfg.reset();
  g.cert_local.reset();
  g.certs_servidor.reset();
}

// Reads h->seguro, so url_base must set that field before it builds a URL with this prefix.
const char* prefixo(const YURL_CTX* h) { return h->seguro ? "https:" : "http:"; }

// A text setting: a copy, or none for null; without memory it stays as it was.
void guarda_texto(std::optional<std::string>& campo, const char* texto) {
  yv::guard_void([&] {
    if (texto == nullptr)
      campo.reset();
    else
      campo = texto;
  });
}

// Picks the row of separadores for a command. Whatever is neither GET nor POST, PATCH for one,
// shares row 2.
int indice_comando(int comando) { return comando == YURL_CMD_GET ? 0 : comando == YURL_CMD_POST ? 1 : 2; }

// The path part of a URL: from the first "/" after "//", or all after "//",
// or the whole URL when it has no "//".
std::string parte_path(const std::string& url) {
  size_t barras = url.find("//");
  if (barras == std::string::npos) return url;
  size_t p = url.find('/', barras + 2);
  return p == std::string::npos ? url.substr(barras + 2) : url.substr(p);
}

// The flag separates a body the caller set, which must be kept, from one that monta_formulario
// wrote and may write again.
bool corpo_do_chamador(const YURL_CTX* h) { return h->corpo && !h->corpo_do_formulario; }

// Copies the bytes, so the caller's buffer may go away afterwards. The body is dumped here only
// when trace_dados does not hold, so that a traced transfer does not log it twice.
void guarda_corpo(YURL_CTX* h, const char* dados, size_t n, bool do_formulario) {
  h->corpo.emplace(dados, n);
  h->corpo_do_formulario = do_formulario;
  if (yvurl::log_em(h, YURL_LOG_CORPOS) && !yvurl::trace_dados(h)) yvurl::despeja(h, "http_dados", dados, n);
}

// The length is checked before the comparison because a line from libcurl's trace need not end in
// a zero byte.
bool comeca_sem_caixa(const char* s, size_t n, const char* prefixo_) {
  size_t k = std::strlen(prefixo_);
  return n >= k && strncasecmp(s, prefixo_, k) == 0;
}

// Where the credentials of one header line lie: the value of an
// authorization or proxy-authorization line after its scheme word (which
// stays readable), all of a parking partner's access token line
// ("TokenWPS", which has no scheme word); npos for any other line.
std::pair<size_t, size_t> credencial(const char* linha, size_t tam) {
  size_t k = 0;
  bool esquema = true;
  if (comeca_sem_caixa(linha, tam, "authorization:")) {
    k = std::strlen("authorization:");
  } else if (comeca_sem_caixa(linha, tam, "proxy-authorization:")) {
    k = std::strlen("proxy-authorization:");
  } else if (comeca_sem_caixa(linha, tam, "tokenwps:")) {
    k = std::strlen("tokenwps:");
    esquema = false;
  } else {
    return {std::string::npos, std::string::npos};
  }
  // For "Authorization: Basic abc" k is 14, v moves to 15, the space after the scheme is at 20 and
  // the result is {21, 24}, the "abc".
  size_t v = k;
  while (v < tam && linha[v] == ' ') ++v;
  // A value with no space has no scheme word to keep readable, so the range then covers the whole
  // value.
  const void* espaco = esquema ? std::memchr(linha + v, ' ', tam - v) : nullptr;
  if (espaco != nullptr) {
    v = static_cast<size_t>(static_cast<const char*>(espaco) - linha);
    while (v < tam && linha[v] == ' ') ++v;
  }
  return {v, tam};
}

// Outgoing header blocks with the credentials of the authorization lines
// replaced by asterisks.
std::string mascara_credenciais(const char* dados, size_t n) {
  std::string s(dados, n);
  size_t inicio = 0;
  while (inicio < s.size()) {
    size_t fim = s.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) fim = s.size();
    const auto [de, ate] = credencial(s.data() + inicio, fim - inicio);
    // As many asterisks as there were bytes: the text keeps its length, so fim still points to the
    // end of this line and the next search starts in the right place.
    if (de != std::string::npos) s.replace(inicio + de, ate - de, ate - de, '*');
    // Skips the whole run of CR and LF, so the blank line that closes a header block is not
    // examined as a line.
    inicio = s.find_first_not_of("\r\n", fim);
    if (inicio == std::string::npos) break;
  }
  return s;
}

// A "user:password" credential is a secret of the handle, as it goes out
// (Basic, in base64) and its password in the clear: a reply that echoes
// either (a server showing the request it got, or the password it checked)
// is dumped with it masked, as the request is. The user name is no secret.
void guarda_credencial(YURL_CTX* h, const char* usuario_e_senha) {
  yvurl::guarda_segredo(h, yv::base64(usuario_e_senha).c_str());
  // The first colon separates the two: with "ana:x:y" the password is "x:y". An empty password is
  // ignored by guarda_segredo.
  if (const char* dois_pontos = std::strchr(usuario_e_senha, ':')) yvurl::guarda_segredo(h, dois_pontos + 1);
}

// A URL's "user:password@" goes out as basic authentication, with both
// decoded: that credential is a secret of the handle too, and so is the
// password as the URL writes it (percent-escaped).
void guarda_credencial_da_url(YURL_CTX* h, const char* url) {
  // Without an "@" there can be no credential in the URL, and the parsing is spared.
  if (std::strchr(url, '@') == nullptr) return;
  CURLU* u = curl_url();
  if (u == nullptr) return;
  char* usuario = nullptr;
  char* senha = nullptr;
  char* escrita = nullptr;
  // Proxy settings come through here too, and they may lack a scheme, as in "ana:x@h:3128".
  // Guessing one lets libcurl parse them. Schemes this libcurl does not support are accepted
  // because only the user part is wanted.
  if (curl_url_set(u, CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_USER, &usuario, CURLU_URLDECODE) == CURLUE_OK) {
    curl_url_get(u, CURLUPART_PASSWORD, &senha, CURLU_URLDECODE);
    curl_url_get(u, CURLUPART_PASSWORD, &escrita, 0);
    // A URL with a user and no password is registered as "user:".
    guarda_credencial(h, (std::string(usuario) + ":" + (senha != nullptr ? senha : "")).c_str());
    yvurl::guarda_segredo(h, escrita);
  }
  curl_free(usuario);
  curl_free(senha);
  curl_free(escrita);
  curl_url_cleanup(u);
}

// The reply's framing, from the header lines the trace sees: each status
// line begins a reply (a 100 Continue, a proxy's answer and the final one
// come in turn), and a Transfer-Encoding that names chunked makes its body
// chunked.
void segue_cabecalho(YurlPedacos& p, const char* linha, size_t n) {
  if (comeca_sem_caixa(linha, n, "HTTP/")) {
    // Forgets the framing of the reply before, so that a chunked answer from a proxy does not make
    // the final reply's body be read as chunks.
    p = {};
  } else if (comeca_sem_caixa(linha, n, "transfer-encoding:")) {
    std::string valor(linha, n);
    for (char& c : valor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Framing starts at a size line with nothing counted yet. The state moves on only when body
    // bytes reach recebido_sem_segredos, so further header lines do not disturb it.
    if (valor.find("chunked") != std::string::npos) p = {YurlPedacos::Estado::tamanho, 0};
  }
}

// One byte of chunk framing: a size line (hexadecimal digits, then anything
// up to its LF), the CR LF after a chunk's data, and after the chunk of size
// 0 the trailer, all framing. libcurl refuses a body that breaks these
// rules; they are followed here only to tell data from framing.
void segue_moldura(YurlPedacos& p, char c) {
  using E = YurlPedacos::Estado;
  // A size of 0 marks the last chunk, after which there is no more data, only the trailer.
  const auto fim_do_tamanho = [&p] { p.estado = p.restante == 0 ? E::trailer : E::dados; };
  switch (p.estado) {
    // For the line "1a" with CR LF, restante goes to 1 and then to 1 * 16 + 10 = 26. The CR moves
    // to the state linha and the LF starts 26 bytes of data.
    case E::tamanho:
      if (std::isxdigit(static_cast<unsigned char>(c))) {
        // Setting bit 0x20 turns an upper-case letter into its lower-case one, so "A" and "a" both
        // give 10.
        const unsigned d = std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0')
                                                                       : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        // A size beyond any body stays huge: what follows is all data.
        p.restante = p.restante > (~0ULL >> 4) ? ~0ULL : p.restante * 16 + d;
      } else if (c == '\n') {
        fim_do_tamanho();
      } else {
        // The CR or a chunk extension ends the number. From here to the LF nothing is read as a
        // digit, so an extension such as ";a=1" does not change the size.
        p.estado = E::linha;
      }
      break;
    case E::linha:
      if (c == '\n') fim_do_tamanho();
      break;
    case E::fim_dados:
      // The CR before it is ignored by staying in this state. The LF opens the next size line with
      // the count back at 0.
      if (c == '\n') p = {E::tamanho, 0};
      break;
    // Data bytes are counted off in runs by recebido_sem_segredos and do not come here. The
    // trailer has no way out: only a new status line or a new request ends it.
    default:
      break;
  }
}

// Incoming bytes for the trace: in a chunked reply each run of chunk data,
// and each run of framing, is masked as a piece of a longer text, so that a
// secret cut by a size line shows no part of it on either side.
std::string recebido_sem_segredos(YURL_CTX* h, const char* dados, size_t n) {
  YurlPedacos& p = h->pedacos;
  // A body that is not chunked has no framing to tell apart, so the piece is masked as one text.
  if (p.estado == YurlPedacos::Estado::fora) return yvurl::sem_segredos(h, dados, n);
  std::string r;
  r.reserve(n);
  // "5", CR LF, "hello", CR LF makes three runs: 3 bytes of framing, 5 of data and 2 of framing.
  // The state lives in the handle, so a chunk or size line cut between two calls goes on where it
  // stopped. Each turn takes at least one byte, because the state dados is entered only with
  // restante above 0.
  for (size_t i = 0; i < n;) {
    size_t j = i;
    if (p.estado == YurlPedacos::Estado::dados) {
      const size_t k = static_cast<size_t>(std::min<unsigned long long>(p.restante, n - i));
      j += k;
      p.restante -= k;
      if (p.restante == 0) p.estado = YurlPedacos::Estado::fim_dados;
    } else {
      while (j < n && p.estado != YurlPedacos::Estado::dados) segue_moldura(p, dados[j++]);
    }
    r += yvurl::sem_segredos(h, dados + i, j - i);
    i = j;
  }
  return r;
}

// libcurl calls this from inside curl_easy_perform, through C code, so the work runs under
// guard_void to keep a C++ exception from crossing it.
int trace(CURL*, curl_infotype tipo, char* dados, size_t n, void* ud) {
  auto* h = static_cast<YURL_CTX*>(ud);
  yv::guard_void([&] {
    const bool cab = yvurl::log_em(h, YURL_LOG_TRACE_CAB);
    const bool dad = yvurl::log_em(h, YURL_LOG_TRACE_DADOS);
    const long tam = static_cast<long>(n);
    switch (tipo) {
      case CURLINFO_TEXT:
        if (cab) yvurl::despeja(h, "cURL", dados, n);
        break;
      case CURLINFO_HEADER_IN:
        // Followed even when header lines are not dumped, because the masking of incoming data
        // depends on the framing found here.
        segue_cabecalho(h->pedacos, dados, n);
        if (cab)
          yvurl::despeja(h, "RxH", dados, n);
        else
          yvurl::loga(h, YURL_LOG_PASSOS, "RxH:%ldb.", tam);
        break;
      case CURLINFO_HEADER_OUT:
        if (cab) {
          // Masks by header name first, which covers an authorization line whose value was not
          // registered as a secret. despeja then masks the registered ones.
          std::string m = mascara_credenciais(dados, n);
          yvurl::despeja(h, "TxH", m.data(), m.size());
        } else {
          yvurl::loga(h, YURL_LOG_PASSOS, "TxH:%ldb.", tam);
        }
        break;
      case CURLINFO_DATA_IN:
        if (dad) {
          const std::string m = recebido_sem_segredos(h, dados, n);
          yvurl::despeja(h, "RxD", m.data(), m.size());
        } else {
          yvurl::loga(h, YURL_LOG_PASSOS, "RxD:%ldb.", tam);
        }
        break;
      case CURLINFO_DATA_OUT:
        if (dad)
          yvurl::despeja(h, "TxD", dados, n);
        else
          yvurl::loga(h, YURL_LOG_PASSOS, "TxD:%ldb.", tam);
        break;
      default:
        break;
    }
  });
  return 0;
}

// How a time-out is reported depends on whether any request byte went out.
int progresso(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t enviados) {
  // The mark is only set here. executa clears it before each request that reports progress.
  // Returning 0 lets the transfer go on, as another value would abort it.
  if (enviados >= 1) static_cast<YURL_CTX*>(ud)->upload_comecou = 1;
  return 0;
}

// Lives on the stack of exec_string while executa runs, and owns neither pointer.
struct Resposta {
  YURL_CTX* h;
  DYNSTR* buffer;
};

size_t escreve_string(char* dados, size_t tam_cada, size_t nmemb, void* ud) {
  auto* r = static_cast<Resposta*>(ud);
  // For an empty piece, 0 is the full count, so libcurl takes it as success and not as a write
  // error.
  if (tam_cada == 0 || nmemb == 0) {
    YURL_log_print("writeCallback_string(tam_cada=%lu,nmemb=%lu)...", static_cast<unsigned long>(tam_cada),
                   static_cast<unsigned long>(nmemb));
    return 0;
  }
  size_t n = tam_cada * nmemb;
  // Any failure to store the bytes returns 0 below. That differs from n, so libcurl ends the
  // transfer with a write error.
  unsigned int e = DYNSTR_put_bloco(r->buffer, dados, n);
  if (e != 0) {
    YURL_log_print("writeCallback_string(tam_cada=%lu,nmemb=%lu),DYNSTR_put_bloco(%lub)=%u.",
                   static_cast<unsigned long>(tam_cada), static_cast<unsigned long>(nmemb),
                   static_cast<unsigned long>(n), e);
    return 0;
  }
  return n;
}

size_t escreve_arquivo(char* dados, size_t tam_cada, size_t nmemb, void* ud) {
  size_t n = tam_cada * nmemb;
  if (n == 0) return 0;
  // A short count is how libcurl learns that the disk write failed. YURL_exec_arquivo then sees an
  // error and does not commit.
  return static_cast<yv::FileReplacement*>(ud)->write(dados, n) ? n : 0;
}

// Every reply body passes here on its way to the variant's writer, counted
// as libcurl hands it over: decoded, so that a small compressed body cannot
// stand for gigabytes in memory or on disk.
struct Limitada {
  curl_write_callback escritor;
  void* dados;
  long long limite;
  long long recebidos = 0;
  // Tells executa that the write error came from the limit and not from the writer behind it.
  bool excedeu = false;
};

size_t escreve_limitado(char* dados, size_t tam_cada, size_t nmemb, void* ud) {
  auto* l = static_cast<Limitada*>(ud);
  const unsigned long long n = static_cast<unsigned long long>(tam_cada) * nmemb;
  // Subtracting from the limit, instead of adding to the count, cannot overflow. With a limit of
  // 100 and 90 received, a piece of 10 passes and one of 11 is refused whole, before the writer
  // sees any of it.
  if (n > static_cast<unsigned long long>(l->limite - l->recebidos)) {
    l->excedeu = true;
    YURL_log_print("Resposta acima de %lld bytes (max_resposta): recusada.", l->limite);
    return 0;
  }
  l->recebidos += static_cast<long long>(n);
  return l->escritor(dados, tam_cada, nmemb, l->dados);
}

// Escapes a parameter value through the transfer's easy handle.
bool escapa(CURL* easy, const std::string& valor, std::string& destino) {
  // An empty value passes length 0, which libcurl reads as "measure the text", and the result is
  // still empty.
  char* e = curl_easy_escape(easy, valor.data(), static_cast<int>(valor.size()));
  if (e == nullptr) return false;
  destino += e;
  curl_free(e);
  return true;
}

// Form fields become the body unless the caller set one; a body written from
// the form is written again at each request, so later changes of the fields
// are sent.
int monta_formulario(YURL_CTX* h, CURL* easy) {
  // A body set by the caller wins: the form fields stay in the handle but are not sent.
  if (corpo_do_chamador(h)) return YURL_OK;
  const char seguinte = h->separadores[indice_comando(h->comando)][1];
  std::string corpo;
  bool primeiro = true;
  for (YDIC_IT* it = YDIC_inicio(h->formulario); it != YDIC_fim(h->formulario); YDIC_IT_anda(&it)) {
    // With "&" as the following separator, fields a = "1" and b = "x y" give "a=1&b=x%20y". A zero
    // separator writes nothing between the fields.
    if (!primeiro && seguinte != '\0') corpo += seguinte;
    primeiro = false;
    // The name goes out as the caller wrote it. Only the value is escaped.
    corpo += YDIC_IT_getChave(it);
    corpo += '=';
    if (!escapa(easy, YDIC_IT_getValor(it), corpo)) return YURL_ERRO_DYNSTR;
  }
  if (!corpo.empty()) {
    guarda_corpo(h, corpo.data(), corpo.size(), true);
  } else if (h->corpo_do_formulario) {
    // The fields are gone since the last request. Its body must go too, or it would be sent again
    // and make this request a POST.
    h->corpo.reset();
    h->corpo_do_formulario = false;
  }
  return YURL_OK;
}

using Transferencia = yvurl::Transferencia;  // its list: the header lines

// One request: builds the URL and body, sets the transfer up, performs it.
int executa(YURL_CTX* h, curl_write_callback escritor, void* dados) {
  yvurl::prepara(h);
  const unsigned int flags = h->cfg.flags;
  yvurl::loga(h, YURL_LOG_PASSOS, "executa_curl():timeout=%lds/%lds;modo=%d.", h->cfg.timeout, h->cfg.cnx_timeout,
              h->seguro);
  // Checked before libcurl is touched, so a request with a refused header line does not go out
  // without that line.
  if (yvurl::cabecalho_recusado(h)) return YURL_ERRO_CABECALHO;
  // Holds the easy handle and the header list, which is why the early returns below release
  // nothing themselves.
  Transferencia t;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return YURL_ERRO_EASY;
  CURL* e = t.easy;

  std::string url;
  // Must come before the TLS options: building the URL also sets h->seguro, which decides whether
  // they are applied.
  if (int r = yvurl::url_completa(h, e, url); r != YURL_OK) return r;
  if (int r = monta_formulario(h, e); r != YURL_OK) return r;

  if ((flags & YURL_FLAG_SEM_PROGRESSO) == 0) {
    h->upload_comecou = 0;
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, h);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  } else {
    // Without progress reports nobody can tell whether bytes went out. Taking it that they did
    // keeps a time-out reported as a time-out.
    h->upload_comecou = 1;
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 1L);
  }
  if (yvurl::log_em(h, YURL_LOG_TRACE)) {
    // The framing state of an earlier request on this handle must not reach the first bytes of
    // this one.
    h->pedacos = {};
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, trace);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, h);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  }
  if ((flags & YURL_FLAG_SEM_DNS) == 0) {
    if (g.dns != nullptr) {
      curl_easy_setopt(e, CURLOPT_SHARE, g.dns);
      // Makes cached host addresses last as long as the share does, instead of libcurl's usual
      // expiry.
      curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, -1L);
      yvurl::loga(h, YURL_LOG_DETALHES, "Compartilhamento ativado.");
    } else {
      yvurl::loga(h, YURL_LOG_DETALHES, "Compartilhamento nao criado.");
    }
  } else {
    yvurl::loga(h, YURL_LOG_DETALHES, "Sem compartilhamento.");
  }
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (h->http_versao == 1)
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  else if (h->http_versao == 2)
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // The body and not comando makes the request a POST, so a handle set to GET that has a body
  // posts it. libcurl does not copy these bytes: h->corpo must stay unchanged until the transfer
  // ends.
  if (h->corpo) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, h->corpo->data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(h->corpo->size()));
  }
  // Replaces only the method word. The body still travels through the POST options above.
  if (h->comando == YURL_CMD_PATCH) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PATCH");

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Has to come before the log and the transfer, so that the trace already knows what to mask.
  guarda_credencial_da_url(h, url.c_str());
  if (yvurl::log_em(h, YURL_LOG_DETALHES)) {
    const std::string no_log = yvurl::url_no_log(url);
    if (no_log.size() > 139)
      yvurl::despeja_texto(h, "URL", no_log.data(), no_log.size());
    else
      YURL_log_print("URL=[%s]", yvurl::sem_segredos(h, no_log.data(), no_log.size()).c_str());
  }

  std::string proxy_usuario;
  if (const char* proxy = yvurl::cfg_valor(h, "proxy")) {
    curl_easy_setopt(e, CURLOPT_PROXY, proxy);
    guarda_credencial_da_url(h, proxy);
    yvurl::loga(h, YURL_LOG_DETALHES, "proxy=[%s]", yvurl::url_no_log(proxy).c_str());
    // Proxy credentials are looked up only when a proxy is configured.
    if (const char* aut = yvurl::cfg_valor(h, "autorizacao_proxy")) {
      guarda_credencial(h, aut);
      curl_easy_setopt(e, CURLOPT_PROXYUSERPWD, aut);
      curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
      const char* dois_pontos = std::strchr(aut, ':');
      // Keeps only what precedes the first colon, so the password is not part of the text logged
      // below.
      proxy_usuario.assign(aut, dois_pontos != nullptr ? static_cast<size_t>(dois_pontos - aut) : std::strlen(aut));
      yvurl::loga(h, YURL_LOG_DETALHES, "proxyuser=[%s]", proxy_usuario.c_str());
    }
  } else {
    // An empty proxy keeps libcurl from taking one from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    yvurl::loga(h, YURL_LOG_DETALHES, "Sem proxy.");
  }

  // libcurl keeps just a pointer to this object, which therefore has to live until
  // curl_easy_perform returns.
  Limitada limitada{escritor, dados, yvurl::max_resposta(h)};
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, escreve_limitado);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &limitada);

  if (h->seguro) {
    curl_easy_setopt(e, CURLOPT_SSLCERTTYPE, "PEM");
    if (h->cert_cliente) {
      if (h->senha_chave.c_str() != nullptr) curl_easy_setopt(e, CURLOPT_KEYPASSWD, h->senha_chave.c_str());
      yvurl::loga(h, YURL_LOG_DETALHES, "Cert.Local:[%s]", h->cert_cliente->c_str());
      curl_easy_setopt(e, CURLOPT_SSLCERT, h->cert_cliente->c_str());
    }
    if (h->certs_servidor) curl_easy_setopt(e, CURLOPT_CAINFO, h->certs_servidor->c_str());
    // One flag switches both checks. The host option takes 2 for "the certificate must match the
    // host name", hence 1 * 2 or 0 * 2.
    const long verifica = (flags & YURL_FLAG_SEM_VERIFICAR) == 0 ? 1L : 0L;
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, verifica);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, verifica * 2);
  }

  // The empty "Expect:" keeps libcurl from waiting for a 100 Continue that
  // many servers never send; it goes on the handle once.
  if ((flags & YURL_FLAG_SEM_EXPECT) == 0 || (flags & YURL_FLAG_EXPECT) != 0) {
    // The line stays in h->cabecalhos after the request, so it is searched for by owner before
    // another is added. YURL_FLAG_EXPECT wins when both flags are set.
    bool tem = false;
    for (const auto& c : h->cabecalhos) tem = tem || c.dono == YurlDono::expect;
    if (!tem) h->cabecalhos.push_back({"Expect:", YurlDono::expect});
  }
  for (const auto& c : h->cabecalhos) {
    // On failure the result is null and the old list still exists, so t.lista takes the new head
    // only after the check.
    curl_slist* l = curl_slist_append(t.lista, c.linha.c_str());
    if (l == nullptr) return YURL_ERRO_MEMORIA;
    t.lista = l;
  }
  // libcurl does not copy the list, so it may be freed only after the transfer.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.lista);

  // These three fields are filled only while YURL_exec_upload runs. No read callback is set, so
  // libcurl reads the open FILE itself.
  if (h->upload_fonte != nullptr) curl_easy_setopt(e, CURLOPT_READDATA, h->upload_fonte);
  if (h->upload_tamanho > 0)
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(h->upload_tamanho));
  // Set after the POST options because the later choice decides the method: an upload goes out as
  // a PUT.
  if (h->upload) curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);

  curl_easy_setopt(e, CURLOPT_USERAGENT, kAgente);
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT, h->cfg.timeout);
  // One second less than the whole transfer may take: with a timeout of 13 the server has 12
  // seconds to answer.
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, h->cfg.timeout - 1);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, h->cfg.cnx_timeout);
  // A status of 400 or above makes curl_easy_perform fail, so the body of an error page does not
  // pass for a reply.
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  // A message left by an earlier request would otherwise be logged with this one's result.
  h->erro[0] = '\0';
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h->erro);
  if (h->autenticacao[0] != '\0') curl_easy_setopt(e, CURLOPT_USERPWD, h->autenticacao);

  CURLcode r = curl_easy_perform(e);
  h->ultimo_codigo = r;
  if (r == CURLE_OK) {
    yvurl::loga(h, YURL_LOG_PASSOS, "perform()=%d", r);
    return YURL_OK;
  }
  // Stays 0 when no status line arrived, as after a failed connection.
  long codigo = 0;
  if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &codigo) != CURLE_OK) codigo = 0;
  h->response_code = codigo;
  yvurl::loga(h, YURL_LOG_PASSOS, "perform()=%d[%ld][%s]", r, h->response_code, h->erro);
  // libcurl reports this case as a plain write error, so it is singled out before the general
  // translation.
  if (limitada.excedeu) return YURL_ERRO_MEMORIA;
  int resultado = r;
  // A time-out with no byte sent is reported as a failed connection: code 28 becomes 7 before
  // codigo_de_curl translates it. A caller can thus tell a request that did not start from one the
  // server may have received.
  if (r == CURLE_OPERATION_TIMEDOUT && !h->upload_comecou) {
    resultado = CURLE_COULDNT_CONNECT;
    yvurl::loga(h, YURL_LOG_PASSOS, "TimeOut=>FalhaCnx.");
  }
  return yvurl::codigo_de_curl(resultado);
}

int exec_string(YURL_CTX* h, DYNSTR* resposta) {
  Resposta r{h, resposta};
  int codigo = executa(h, escreve_string, &r);
  if (codigo == YURL_OK && yvurl::log_em(h, YURL_LOG_CORPOS) && !yvurl::trace_dados(h)) {
    size_t n = DYNSTR_tam(resposta) + 1;
    yvurl::despeja_texto(h, "Rx", DYNSTR_str(resposta), n);
  }
  return codigo;
}

// A downloading handle of its own, freed whatever happens.
struct HandleProprio {
  // Null until YURL_cria succeeds. The destructor copes with that because YURL_destroi ignores
  // null.
  YURL_CTX* h = nullptr;
  ~HandleProprio() { YURL_destroi(h); }
};

// The time-outs are set first, so whatever the configuration file sets is applied after them. The
// URL stored last wins over a default URL and a configured address in url_base.
int prepara_baixa(HandleProprio& p, const char* url, int flags) {
  int r = YURL_cria(&p.h, flags);
  if (r != YURL_OK) return r;
  YURL_muda_timeout(p.h, 13);
  YURL_muda_cnx_timeout(p.h, 12);
  YURL_carrega_uma_config(p.h, "YURL_BAIXA.CFG");
  YURL_guarda_url(p.h, url);
  return YURL_OK;
}

// For log lines only: a null pointer can neither be printed with %s nor made into a std::string.
const char* ou_null(const char* s) { return s != nullptr ? s : "(null)"; }

}  // namespace

namespace yvurl {

// Quotes stay as they are. "a&b<c" becomes "a&amp;b&lt;c".
std::string escapa_xml(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string url_no_log(const std::string& url) {
  const size_t esquema = url.find("://");
  const size_t inicio = esquema == std::string::npos ? 0 : esquema + 3;
  const size_t fim_autoridade = url.find('/', inicio);
  const size_t arroba = url.rfind('@', fim_autoridade == std::string::npos ? std::string::npos : fim_autoridade);
  if (arroba == std::string::npos || arroba < inicio) return url;
  const size_t dois_pontos = url.find(':', inicio);
  // A colon after the "@" belongs to the port, so a URL with only a user name is returned
  // unchanged.
  if (dois_pontos == std::string::npos || dois_pontos > arroba) return url;
  // The number of asterisks is fixed, so the log does not show how long the password is.
  return url.substr(0, dois_pontos + 1) + "****" + url.substr(arroba);
}

// Keeps each secret in the forms a text may carry it: for "a&b" these are "a&b", "a&amp;b" and
// "a%26b". Null and empty texts are skipped.
void guarda_segredo(YURL_CTX* h, const char* texto) {
  if (texto == nullptr || *texto == '\0') return;
  auto junta = [h](std::string s) {
    // The credentials of the URL and the proxy are registered again at each request. Without this
    // test the list would grow for as long as the handle is used.
    if (!s.empty() && std::find(h->segredos.begin(), h->segredos.end(), s) == h->segredos.end())
      h->segredos.push_back(std::move(s));
  };
  junta(texto);
  junta(escapa_xml(texto));
  const int n = static_cast<int>(std::min<size_t>(std::strlen(texto), INT_MAX));
  if (char* u = curl_easy_escape(nullptr, texto, n)) {
    junta(u);
    curl_free(u);
  }
}

// Every text logged is a piece of something longer (a chunk of a transfer
// as libcurl passes it, a line): a secret cut at its edges is masked too.
std::string sem_segredos(const YURL_CTX* h, const char* dados, size_t n) {
  std::string s(dados, n);
  yv::mask_secrets(s, h->segredos, true);
  return s;
}

// One byte of 0x80 or above sends the whole piece to YURL_log_dump. Only pure ASCII goes to the
// text dump.
void despeja(const YURL_CTX* h, const char* titulo, const char* dados, size_t n) {
  const std::string s = sem_segredos(h, dados, n);
  int tamanho = s.size() > INT_MAX ? INT_MAX : static_cast<int>(s.size());
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0x80) != 0) {
      YURL_log_dump(titulo, s.data(), tamanho);
      return;
    }
  YURL_log_txt_dump(titulo, s.data(), tamanho);
}

// Unlike despeja, it uses the text dump whatever the bytes are, accented letters included.
void despeja_texto(const YURL_CTX* h, const char* titulo, const char* dados, size_t n) {
  const std::string s = sem_segredos(h, dados, n);
  YURL_log_txt_dump(titulo, s.data(), s.size() > INT_MAX ? INT_MAX : static_cast<int>(s.size()));
}

// Chooses the address in a fixed order: the redirector when a session is wanted and active, the
// handle's URL, the default URL, then the configured "endereco". Each success also sets h->seguro
// to match the URL, so a call changes the handle even if the text is thrown away.
int url_base(YURL_CTX* h, std::string& url, bool com_sessao) {
  if (com_sessao && h->sessao_saas) {
    const char* ssl = cfg_valor(h, "saas_ssl");
    // A value that is no number counts as absent: plain HTTP.
    h->seguro = yv::number_as<int>(ssl).value_or(0);
    const char* endereco = cfg_valor(h, "saas_endereco");
    const char* path = cfg_valor(h, "saas_path");
    url = std::string(prefixo(h)) + "//" + (endereco != nullptr ? endereco : kSaasEndereco) + "/" +
          (path != nullptr ? path : kSaasPath);
    return YURL_OK;
  }
  const std::optional<std::string>& dada = h->url ? h->url : h->default_url;
  if (dada) {
    // Here the URL's own scheme decides, and cfg.ssl has no say.
    h->seguro = strncasecmp(dada->c_str(), "https:", 6) == 0 ? 1 : 0;
    url = *dada;
    return YURL_OK;
  }
  if (const char* endereco = cfg_valor(h, "endereco")) {
    h->seguro = h->cfg.ssl;
    url = std::string(prefixo(h)) + "//" + endereco;
    if (h->cfg.path) url += "/" + *h->cfg.path;
    return YURL_OK;
  }
  return YURL_ERRO_SEM_ENDERECO;
}

int url_completa(YURL_CTX* h, CURL* easy, std::string& url) {
  std::vector<std::pair<std::string, std::string>> parametros;
  if (h->sessao_saas) {
    std::string servico;
    const bool sem_corpo = !corpo_do_chamador(h);
    if (sem_corpo) {
      std::string direta;
      // The direct address is worked out first and only its path is kept. The second url_base call
      // must be the last one, because it leaves h->seguro describing the redirector, the host the
      // request goes to.
      if (int r = url_base(h, direta, false); r != YURL_OK) return r;
      servico = parte_path(direta);
    }
    if (int r = url_base(h, url, true); r != YURL_OK) return r;
    const char* indic = cfg_valor(h, "saas_indic");
    if (indic == nullptr) indic = kSaasIndic;
    // An "saas_indic" that starts with a space leaves the parameter out, while an absent one takes
    // the default.
    if (*indic != '\0' && *indic != ' ') parametros.emplace_back("sou_pdv", indic);
    // When the caller supplies the body, neither the session nor the service path is added to the
    // URL.
    if (sem_corpo) {
      parametros.emplace_back("service_sessao_saas", *h->sessao_saas);
      parametros.emplace_back("saas_service", servico);
    }
  } else if (int r = url_base(h, url, false); r != YURL_OK) {
    return r;
  }
  for (YDIC_IT* it = YDIC_inicio(h->query); it != YDIC_fim(h->query); YDIC_IT_anda(&it))
    parametros.emplace_back(YDIC_IT_getChave(it), YDIC_IT_getValor(it));
  const char* sep = h->separadores[indice_comando(h->comando)];
  for (size_t i = 0; i < parametros.size(); ++i) {
    char s = i == 0 ? sep[0] : sep[1];
    if (s != '\0') url += s;
    url += parametros[i].first;
    url += '=';
    if (!escapa(easy, parametros[i].second, url)) return YURL_ERRO_DYNSTR;
  }
  return YURL_OK;
}

void guarda_cabecalho(YURL_CTX* h, const char* linha, YurlDono dono) {
  // A line break would end the line and start another: the caller's text
  // would add header lines, or a body, of its own.
  if (!yv::one_line(linha)) {
    // The refused line leaves a mark without text, which stops the requests of this handle until
    // remove_cabecalhos is called for the same owner.
    h->cabecalhos.push_back({"", dono, true});
    loga(h, YURL_LOG_PASSOS, "http_header refused: it holds a line break.");
    return;
  }
  h->cabecalhos.push_back({linha, dono});
  // The caller's token goes out in this line: a reply may echo it.
  const size_t tam = std::strlen(linha);
  // A line with a name and no value yields an empty range, which has nothing to register.
  if (const auto [de, ate] = credencial(linha, tam); de != std::string::npos && de < ate)
    guarda_segredo(h, std::string(linha + de, ate - de).c_str());
  if (log_em(h, YURL_LOG_DETALHES) && !trace_cab(h))
    YURL_log_print("http_header=[%s]", mascara_credenciais(linha, std::strlen(linha)).c_str());
}

// Takes away the marks of refused lines as well, so this owner's refusal no longer blocks
// requests.
void remove_cabecalhos(YURL_CTX* h, YurlDono dono) {
  std::erase_if(h->cabecalhos, [dono](const YurlCabecalho& c) { return c.dono == dono; });
}

bool cabecalho_recusado(const YURL_CTX* h) {
  for (const auto& c : h->cabecalhos)
    if (c.recusado) {
      loga(h, YURL_LOG_PASSOS, "A refused header line: nothing sent.");
      return true;
    }
  return false;
}

}  // namespace yvurl

extern "C" {

int YURL_inicializa(int reservado, const char* arquivo_cfg, const char* cert_local, const char* certs_servidor) {
  return yv::guard(YURL_ERRO_INICIALIZA, [&] {
    CURLcode r = curl_global_init(CURL_GLOBAL_ALL);
    if (r != CURLE_OK) {
      YURL_log_print("YURL_inicializa()=%d.", r);
      return YURL_ERRO_INICIALIZA;
    }
    YURL_log_print("YURL_inicializa():[%s]", curl_version());
    // Runs only after libcurl started, so a failed call leaves the earlier settings alone. After
    // it, an argument passed as null means "none" and not "as before".
    limpa_global();
    g.reservado = reservado;
    if (arquivo_cfg != nullptr) {
      g.arquivo_cfg = arquivo_cfg;
      YURL_log_print("CFG:[%s]", arquivo_cfg);
    }
    if (cert_local != nullptr) {
      g.cert_local = cert_local;
      YURL_log_print("Lib.Cert.Local:[%s]", cert_local);
    }
    if (certs_servidor != nullptr) {
      g.certs_servidor = certs_servidor;
      YURL_log_print("List.Cert.Serv:[%s]", certs_servidor);
    }
    g.dns = curl_share_init();
    // A share that cannot hold DNS data has no use here and is dropped. The function still returns
    // YURL_OK.
    if (g.dns != nullptr && curl_share_setopt(g.dns, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
      curl_share_cleanup(g.dns);
      g.dns = nullptr;
    }
    YURL_log_print(g.dns != nullptr ? "Compartilhamento de DNS criado." : "Falha ao criar compartilhamento de DNS.");
    return YURL_OK;
  });
}

void YURL_termina(void) {
  yv::guard_void([] {
    // The share has to be released before libcurl itself is shut down.
    limpa_global();
    curl_global_cleanup();
    YURL_log_print("YURL_termina().");
  });
}

// On success *out owns the new handle, to be freed with YURL_destroi or YURL_ptr_destroi. On a
// failure it is null.
int YURL_cria(YURL_CTX** out, int flags) {
  if (out == nullptr) return YURL_ERRO_ALOCA;
  *out = nullptr;
  return yv::guard(YURL_ERRO_ALOCA, [&] {
    auto* h = new (std::nothrow) YURL_CTX;
    if (h == nullptr) return YURL_ERRO_ALOCA;
    h->query = YDIC_constroi();
    h->formulario = YDIC_constroi();
    if (h->query == nullptr || h->formulario == nullptr) {
      YURL_destroi(h);
      return YURL_ERRO_DICIONARIO;
    }
    h->cfg.dic = YDIC_constroi();
    if (h->cfg.dic == nullptr) {
      YURL_destroi(h);
      return YURL_ERRO_CFG;
    }
    YDIC_muda_opcoes(h->cfg.dic, YDIC_OPC_IGNORA_CAIXA);
    // The settings of YURL_inicializa are copied now, the configuration file last. A later change
    // of them does not reach this handle.
    if ((flags & YURL_CRIA_SEM_GLOBAIS) == 0) {
      if (g.cert_local) YURL_certificado_local(h, g.cert_local->c_str());
      if (g.certs_servidor) YURL_certificados_do_servidor(h, g.certs_servidor->c_str());
      if (g.arquivo_cfg) YURL_carrega_uma_config(h, g.arquivo_cfg->c_str());
    }
    *out = h;
    return YURL_OK;
  });
}

void YURL_destroi(YURL_CTX* h) {
  if (h == nullptr) return;
  YDIC_destroi(h->query);
  YDIC_destroi(h->formulario);
  YDIC_destroi(h->cfg.dic);
  // Wipes the credentials before the memory is given back. A plain memset could be removed by the
  // optimiser, as nothing reads the field afterwards.
  explicit_bzero(h->autenticacao, sizeof h->autenticacao);
  delete h;
}

// Clears the caller's pointer too, so a second call with the same variable does nothing.
void YURL_ptr_destroi(YURL_CTX** ph) {
  if (ph == nullptr) return;
  YURL_destroi(*ph);
  *ph = nullptr;
}

void YURL_guarda_url(YURL_CTX* h, const char* url) {
  if (h != nullptr) guarda_texto(h->url, url);
}

void YURL_guarda_default_url(YURL_CTX* h, const char* url) {
  if (h != nullptr) guarda_texto(h->default_url, url);
}

// The text belongs to the handle: the pointer is good only until the URL is changed or the handle
// is destroyed.
const char* YURL_pega_url(YURL_CTX* h) { return h != nullptr && h->url ? h->url->c_str() : nullptr; }

const char* YURL_pega_default_url(YURL_CTX* h) {
  return h != nullptr && h->default_url ? h->default_url->c_str() : nullptr;
}

void YURL_guarda_comando_http(YURL_CTX* h, int comando) {
  if (h == nullptr) return;
  h->comando = comando;
  yvurl::loga(h, YURL_LOG_PASSOS, "cmd_http:%d.", comando);
}

int YURL_pega_comando_http(YURL_CTX* h) { return h != nullptr ? h->comando : 0; }

// Changes the pair of the current command only, so YURL_guarda_comando_http has to be called
// first. A zero character means no separator in that place.
void YURL_muda_separadores(YURL_CTX* h, char primeiro, char seguinte) {
  if (h == nullptr) return;
  char* s = h->separadores[indice_comando(h->comando)];
  s[0] = primeiro;
  s[1] = seguinte;
}

// GET parameters go to the URL and POST parameters to the form, whatever the handle's own command
// is. Another command stores nothing.
void YURL_param_cmd_string(YURL_CTX* h, int comando, const char* nome, const char* valor) {
  if (h == nullptr || nome == nullptr) return;
  if (comando == YURL_CMD_GET)
    YDIC_guarda(h->query, nome, valor);
  else if (comando == YURL_CMD_POST)
    YDIC_guarda(h->formulario, nome, valor);
}

void YURL_param_cmd_inteiro(YURL_CTX* h, int comando, const char* nome, int valor) {
  // The longest value, "-2147483648", takes 12 bytes with its zero.
  char texto[16];
  std::snprintf(texto, sizeof texto, "%d", valor);
  YURL_param_cmd_string(h, comando, nome, texto);
}

void YURL_param_string(YURL_CTX* h, const char* nome, const char* valor) {
  if (h != nullptr) YURL_param_cmd_string(h, h->comando, nome, valor);
}

void YURL_param_inteiro(YURL_CTX* h, const char* nome, int valor) {
  if (h != nullptr) YURL_param_cmd_inteiro(h, h->comando, nome, valor);
}

void YURL_guarda_http_header(YURL_CTX* h, const char* linha) {
  if (h == nullptr || linha == nullptr) return;
  yv::guard_void([&] { yvurl::guarda_cabecalho(h, linha, YurlDono::chamador); });
}

// http_versao is 2 for "1.1" and 1 for "1.0". Any other text, or null, gives 0, and executa then
// leaves the version to libcurl.
void YURL_guarda_http_version(YURL_CTX* h, const char* versao) {
  if (h == nullptr) return;
  if (versao != nullptr && std::strcmp(versao, "1.1") == 0) {
    h->http_versao = 2;
    yvurl::loga(h, YURL_LOG_DETALHES, "HTTP 1.1");
  } else if (versao != nullptr && std::strcmp(versao, "1.0") == 0) {
    h->http_versao = 1;
    yvurl::loga(h, YURL_LOG_DETALHES, "HTTP 1.0");
  } else {
    h->http_versao = 0;
    yvurl::loga(h, YURL_LOG_DETALHES, "HTTP ?.? [%s]", ou_null(versao));
  }
}

void YURL_guarda_http_dados(YURL_CTX* h, const char* dados, int tamanho) {
  if (h == nullptr) return;
  // The old body goes first, so null data means "no body" and lets the form fields be sent again.
  // Data of length 0 is still a body of the caller's and keeps the form out.
  h->corpo.reset();
  h->corpo_do_formulario = false;
  if (dados == nullptr) return;
  // Never read beyond the text, whatever length the caller gives.
  size_t n = tamanho < 0 ? std::strlen(dados) : yv::bounded_len(dados, static_cast<size_t>(tamanho));
  yv::guard_void([&] { guarda_corpo(h, dados, n, false); });
}

int YURL_guardou_autenticacao(YURL_CTX* h, const char* usuario, const char* senha) {
  if (h == nullptr) return 0;
  if (usuario == nullptr || *usuario == '\0') {
    yvurl::loga(h, YURL_LOG_PASSOS, "Autent: sem usuario.");
    return 0;
  }
  if (senha == nullptr || *senha == '\0') {
    yvurl::loga(h, YURL_LOG_PASSOS, "Autent: sem senha.");
    return 0;
  }
  // The 2 stands for the colon and the final zero: 60 and 48 characters need 110 and are accepted,
  // one more is refused. A refusal leaves the earlier credentials in place.
  size_t precisa = std::strlen(usuario) + std::strlen(senha) + 2;
  if (precisa >= kMaxAutenticacao + 1) {
    yvurl::loga(h, YURL_LOG_PASSOS, "Autent muito grande:%d>%d.", static_cast<int>(precisa),
                static_cast<int>(kMaxAutenticacao));
    return 0;
  }
  explicit_bzero(h->autenticacao, sizeof h->autenticacao);
  std::snprintf(h->autenticacao, sizeof h->autenticacao, "%s:%s", usuario, senha);
  yv::guard_void([&] { guarda_credencial(h, h->autenticacao); });
  yvurl::loga(h, YURL_LOG_TRACE_CAB, "autentica:%s.", usuario);
  return 1;
}

void YURL_SaaS_guarda_sessao(YURL_CTX* h, const char* sessao) {
  if (h == nullptr) return;
  // Registered before it is stored, so the session is masked from its first use in a log. Null or
  // empty ends the session, and an earlier one stays among the secrets.
  yv::guard_void([&] { yvurl::guarda_segredo(h, sessao); });
  guarda_texto(h->sessao_saas, sessao != nullptr && *sessao != '\0' ? sessao : nullptr);
}

int YURL_SaaS_sessao_ativa(YURL_CTX* h) { return h != nullptr && h->sessao_saas ? 1 : 0; }

void YURL_certificados_do_servidor(YURL_CTX* h, const char* caminho) {
  if (h != nullptr) guarda_texto(h->certs_servidor, caminho);
}

void YURL_certificado_local(YURL_CTX* h, const char* descritor) {
  if (h == nullptr || descritor == nullptr) return;
  std::unique_ptr<YDIC, void (*)(YDIC*)> d(YDIC_constroi(), YDIC_destroi);
  if (!d) return;
  YDIC_muda_opcoes(d.get(), YDIC_OPC_IGNORA_CAIXA | YDIC_OPC_APAGA_MEMORIA);
  // A descriptor that cannot be read, or that holds nothing, leaves the current certificate and
  // password as they are.
  if (YDIC_le_de_arquivo(d.get(), descritor) <= 0) return;
  const char* senha = YDIC_cript_recupera(d.get(), "senha");
  const char* cert = YDIC_recupera(d.get(), "certificado");
  if (senha == nullptr && cert == nullptr) return;
  yv::guard_void([&] {
    // Both are cleared even if the file names only one, so a new certificate is not paired with
    // the password of the old one.
    h->senha_chave.limpa();
    h->cert_cliente.reset();
    if (senha != nullptr && *senha != '\0') h->senha_chave.guarda(senha);
    if (cert != nullptr) {
      while (*cert == ' ' || *cert == '\t') ++cert;
      if (*cert != '\0') h->cert_cliente = cert;
    }
  });
}

// Tells the protocol of the last address url_base chose, not that of a URL stored since then.
const char* YURL_prefixo_protocolo(YURL_CTX* h) { return h != nullptr && h->seguro ? "https:" : "http:"; }

long YURL_pega_response_code(YURL_CTX* h) { return h != nullptr ? h->response_code : 0; }

int YURL_exec_string(YURL_CTX* h, DYNSTR* resposta) {
  if (h == nullptr) return YURL_ERRO_ALOCA;
  if (resposta == nullptr) return YURL_ERRO_DYNSTR;
  return yv::guard(YURL_ERRO_DYNSTR, [&] { return exec_string(h, resposta); });
}

int YURL_exec_arquivo(YURL_CTX* h, const char* caminho) {
  if (h == nullptr) return YURL_ERRO_ALOCA;
  if (caminho == nullptr) return YURL_ERRO_ARQUIVO;
  // The body arrives beside the file and replaces it only whole and
  // synced: a failed transfer or a full disk leaves the file as it was.
  yv::FileReplacement f(caminho);
  if (!f.open()) return YURL_ERRO_ARQUIVO;
  int r = yv::guard(YURL_ERRO_DYNSTR, [&] { return executa(h, escreve_arquivo, &f); });
  // Only a complete transfer replaces the file. An HTTP error status also counts as a failure in
  // executa, so an error page does not overwrite it.
  if (r == YURL_OK && !f.commit()) r = YURL_ERRO_ARQUIVO;
  yvurl::loga(h, YURL_LOG_DETALHES, "get_arquivo(%s)=%d.", caminho, r);
  return r;
}

int YURL_exec_upload(YURL_CTX* h, const char* caminho, DYNSTR* resposta) {
  if (h == nullptr) return YURL_ERRO_ALOCA;
  if (resposta == nullptr) return YURL_ERRO_DYNSTR;
  if (caminho == nullptr) return YURL_ERRO_ARQUIVO;
  FILE* f = std::fopen(caminho, "rb");
  if (f == nullptr) return YURL_ERRO_ARQUIVO;
  long tamanho = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) tamanho = std::ftell(f);
  // Back to the start after measuring, because libcurl reads from the current position.
  if (tamanho < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return YURL_ERRO_ARQUIVO;
  }
  h->upload_fonte = f;
  h->upload_tamanho = tamanho;
  h->upload = 1;
  int r = yv::guard(YURL_ERRO_DYNSTR, [&] { return exec_string(h, resposta); });
  // Cleared whatever the result, since the file is closed below and a later request on this handle
  // would read from it.
  h->upload_fonte = nullptr;
  h->upload_tamanho = 0;
  h->upload = 0;
  std::fclose(f);
  YURL_log_print("exec_upload(\"%s\",%ldb)=%d.", caminho, tamanho, r);
  return r;
}

int YURL_http_baixa_arquivo(const char* caminho, const char* url, int flags) {
  HandleProprio p;
  int r = prepara_baixa(p, url, flags);
  if (r == YURL_OK) r = YURL_exec_arquivo(p.h, caminho);
  YURL_log_print("http_baixa_arq(\"%s\",\"%s\")=%d.", ou_null(caminho), yvurl::url_no_log(ou_null(url)).c_str(), r);
  return r;
}

int YURL_http_baixa_string(DYNSTR* resposta, const char* url, int flags) {
  HandleProprio p;
  int r = prepara_baixa(p, url, flags);
  if (r == YURL_OK) r = YURL_exec_string(p.h, resposta);
  YURL_log_print("http_baixa_string(\"%s\")=%d.", yvurl::url_no_log(ou_null(url)).c_str(), r);
  return r;
}

// Gives the address the next request would contact, without the query parameters: with an active
// session that is the redirector. It also updates h->seguro, as url_base does.
int YURL_pega_efet_url(YURL_CTX* h, DYNSTR* buffer) {
  if (h == nullptr) return YURL_ERRO_ALOCA;
  if (buffer == nullptr) return YURL_ERRO_DYNSTR;
  return yv::guard(YURL_ERRO_DYNSTR, [&] {
    yvurl::prepara(h);
    std::string url;
    if (int r = yvurl::url_base(h, url, true); r != YURL_OK) return r;
    return DYNSTR_puts(buffer, url.c_str()) == 0 ? YURL_OK : YURL_ERRO_DYNSTR;
  });
}

}  // extern "C"
