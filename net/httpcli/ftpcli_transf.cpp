// The FTP client's transfers: the easy handle's set-up, the trace, and folder listings over libcurl's FTP wildcard matching or a parsed SFTP listing.
#include <pwd.h>
#include <unistd.h>
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dict.h"
#include "ftpcli_interno.hpp"
#include "yv_boundary.hpp"

namespace {

// The caller keeps inicio at or below the size of s; past it, the unsigned subtraction would wrap
// and let the length test pass.
bool comeca_sem_caixa(const std::string& s, size_t inicio, const char* prefixo) {
  size_t k = std::strlen(prefixo);
  return s.size() - inicio >= k && strncasecmp(s.c_str() + inicio, prefixo, k) == 0;
}

// Outgoing command blocks with the argument of "PASS" masked, as the HTTP
// trace masks its authorization lines.
std::string mascara_senha(const char* dados, size_t n) {
  std::string s(dados, n);
  std::string saida;
  size_t inicio = 0;
  while (inicio < s.size()) {
    size_t fim = s.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) fim = s.size();
    if (comeca_sem_caixa(s, inicio, "PASS ")) {
      saida += s.substr(inicio, 5);
      saida += "****";
    } else {
      saida += s.substr(inicio, fim - inicio);
    }
    // Skipping the whole run of breaks moves inicio forward even when the block opens with one,
    // where fim equals inicio; that is what ends the loop.
    size_t prox = s.find_first_not_of("\r\n", fim);
    if (prox == std::string::npos) prox = s.size();
    saida += s.substr(fim, prox - fim);
    inicio = prox;
  }
  return saida;
}

// libcurl's debug callback; ud is the client that configura passed as CURLOPT_DEBUGDATA. With
// YURL_LOG_TRACE_CAB the blocks are dumped, otherwise a header or data block leaves just its
// direction and size, such as "RxD:10b.". libcurl requires the answer 0.
int trace(CURL*, curl_infotype tipo, char* dados, size_t n, void* ud) {
  auto* c = static_cast<YURLFTPCLI*>(ud);
  yv::guard_void([&] {
    const bool despeja = yvurl::log_em(c->h, YURL_LOG_TRACE_CAB);
    const long tam = static_cast<long>(n);
    const char* titulo = nullptr;
    switch (tipo) {
      case CURLINFO_TEXT:
        if (despeja) yvurl::despeja(c->h, "cURL", dados, n);
        return;
      case CURLINFO_HEADER_IN: titulo = "RxH"; break;
      case CURLINFO_HEADER_OUT: titulo = "TxH"; break;
      case CURLINFO_DATA_IN: titulo = "RxD"; break;
      case CURLINFO_DATA_OUT: titulo = "TxD"; break;
      default: return;
    }
    if (!despeja) {
      yvurl::loga(c->h, YURL_LOG_DETALHES, "%s:%ldb.", titulo, tam);
    } else if (tipo == CURLINFO_HEADER_OUT) {
      // Sent commands are the blocks that can carry "PASS", so they pass through the mask before
      // the dump.
      std::string m = mascara_senha(dados, n);
      yvurl::despeja(c->h, titulo, m.data(), m.size());
    } else {
      yvurl::despeja(c->h, titulo, dados, n);
    }
  });
  return 0;
}

void configura(YURLFTPCLI* c, CURL* e) {
  YURL_CTX* h = c->h;
  if (yvurl::log_em(h, YURL_LOG_TRACE)) {
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, trace);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, c);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  }
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 1L);
  // Lets this handle reuse a connection left by an earlier operation of the same client.
  if (c->conexoes != nullptr) curl_easy_setopt(e, CURLOPT_SHARE, c->conexoes);
  if (const char* u = yvurl::cfg_valor(h, "ftp_usuario")) curl_easy_setopt(e, CURLOPT_USERNAME, u);
  if (const char* s = YDIC_cript_recupera(h->cfg.dic, "ftp_senha")) curl_easy_setopt(e, CURLOPT_PASSWORD, s);
  // Set after the user and the password because it replaces both in libcurl.
  if (const char* up = YDIC_cript_recupera(h->cfg.dic, "ftp_userpwd")) curl_easy_setopt(e, CURLOPT_USERPWD, up);
  // An SFTP server gets the credentials only with a key the list holds: an
  // unknown or changed key is refused.
  curl_easy_setopt(e, CURLOPT_SSH_KNOWNHOSTS, yvftp::chaves_conhecidas(h).c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, h->cfg.timeout);
  // No limit on the whole transfer, so a large file may take as long as it needs; a silent server
  // is caught by the response time-out below.
  curl_easy_setopt(e, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, h->cfg.timeout - 1);
  // Cleared so that a failure without a message does not log the text of an earlier operation.
  // libcurl writes into this buffer during transfers, so the client must outlive the handle.
  c->erro[0] = '\0';
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c->erro);
  // The HTTP settings do not apply, and neither does a proxy of the
  // environment.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
}

// ---- FTP: libcurl's wildcard matching ----

struct Wildcard {
  yvftp::Visitante* v;
  bool baixando = false;
};

// Called by libcurl before each matching entry: turns its file record into an Entrada and the
// visitor's step into libcurl's answer. falha stops the whole listing, pula goes on to the next
// entry.
long inicio_da_entrada(const void* info, void* ud, int faltam) {
  auto* w = static_cast<Wildcard*>(ud);
  const auto* f = static_cast<const curl_fileinfo*>(info);
  return yv::guard(static_cast<long>(CURL_CHUNK_BGN_FUNC_FAIL), [&]() -> long {
    yvftp::Entrada e;
    e.nome = f->filename != nullptr ? f->filename : "";
    e.tipo = f->filetype == CURLFILETYPE_FILE        ? yvftp::Entrada::arquivo
             : f->filetype == CURLFILETYPE_DIRECTORY ? yvftp::Entrada::diretorio
                                                     : yvftp::Entrada::outro;
    e.tamanho = static_cast<unsigned long>(f->size);
    if (f->strings.time != nullptr) e.hora = f->strings.time;
    switch (w->v->entrada(e, faltam)) {
      case yvftp::Visitante::baixa:
        // A folder or other entry brings no bytes even when the visitor answers baixa, so terminou
        // must not be called for it.
        w->baixando = e.tipo == yvftp::Entrada::arquivo;
        return CURL_CHUNK_BGN_FUNC_OK;
      case yvftp::Visitante::falha: return CURL_CHUNK_BGN_FUNC_FAIL;
      default: return CURL_CHUNK_BGN_FUNC_SKIP;
    }
  });
}

// libcurl also calls this for skipped entries; the flag from inicio_da_entrada tells them from a
// fetched file. A false from terminou fails the whole transfer.
long fim_da_entrada(void* ud) {
  auto* w = static_cast<Wildcard*>(ud);
  if (!w->baixando) return CURL_CHUNK_END_FUNC_OK;
  w->baixando = false;
  return yv::guard(false, [&] { return w->v->terminou(); }) ? CURL_CHUNK_END_FUNC_OK : CURL_CHUNK_END_FUNC_FAIL;
}

size_t escreve_visitante(char* dados, size_t tam, size_t n, void* ud) {
  auto* v = static_cast<yvftp::Visitante*>(ud);
  size_t total = tam * n;
  // Any count other than the one received makes libcurl abort the transfer with a write error,
  // which is how a false from escreve stops it.
  return yv::guard(false, [&] { return v->escreve(dados, total); }) ? total : 0;
}

CURLcode lista_ftp(YURLFTPCLI* c, yvftp::Transferencia& t, const std::string& url, yvftp::Visitante& v) {
  // The handle keeps the addresses of w and v after this function returns, so it must not run
  // another transfer with these settings.
  Wildcard w{&v};
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_WILDCARDMATCH, 1L);
  curl_easy_setopt(e, CURLOPT_CHUNK_BGN_FUNCTION, inicio_da_entrada);
  curl_easy_setopt(e, CURLOPT_CHUNK_END_FUNCTION, fim_da_entrada);
  curl_easy_setopt(e, CURLOPT_CHUNK_DATA, &w);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, escreve_visitante);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &v);
  return yvftp::executa(c, t, url);
}

// ---- SFTP: the folder's listing, parsed ----

size_t acumula(char* dados, size_t tam, size_t n, void* ud) {
  size_t total = tam * n;
  return yv::guard(false, [&] {
    static_cast<std::string*>(ud)->append(dados, total);
    return true;
  })
             ? total
             : 0;
}

CURLcode lista_sftp(YURLFTPCLI* c, yvftp::Transferencia& t, const std::string& url, yvftp::Visitante& v) {
  const size_t barra = url.rfind('/');
  const std::string pasta = barra == std::string::npos ? url : url.substr(0, barra);
  const std::string padrao = barra == std::string::npos ? std::string() : url.substr(barra + 1);
  CURL* e = t.easy;
  std::string texto;
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, acumula);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &texto);
  // The slash at the end makes libcurl list the folder instead of fetching a file of that name.
  if (CURLcode r = yvftp::executa(c, t, pasta + "/"); r != CURLE_OK) return r;

  const std::vector<yvftp::Entrada> entradas = yvftp::entradas_sftp(texto, padrao);
  if (entradas.empty()) return CURLE_REMOTE_FILE_NOT_FOUND;

  // From here the bytes belong to the visitor; left on acumula, the files would be appended to the
  // listing's text.
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, escreve_visitante);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &v);
  for (size_t i = 0; i < entradas.size(); ++i) {
    const yvftp::Entrada& en = entradas[i];
    // With three entries the visitor sees 2, 1 and 0.
    const int faltam = static_cast<int>(entradas.size() - 1 - i);
    switch (v.entrada(en, faltam)) {
      case yvftp::Visitante::falha: return CURLE_CHUNK_FAILED;
      case yvftp::Visitante::baixa:
        // This leaves the switch, not the loop: as with FTP, a folder is passed over without
        // terminou.
        if (en.tipo != yvftp::Entrada::arquivo) break;
        // The folder comes from the URL and is already in its escaped form; the name is raw from
        // the server, so it alone is escaped.
        if (CURLcode r = yvftp::executa(c, t, pasta + "/" + yvftp::escapa(en.nome)); r != CURLE_OK) return r;
        if (!v.terminou()) return CURLE_CHUNK_FAILED;
        break;
      default: break;
    }
  }
  return CURLE_OK;
}

}  // namespace

namespace yvftp {

std::string chaves_conhecidas(const YURL_CTX* h) {
  if (const char* kh = yvurl::cfg_valor(h, "ftp_known_hosts")) return kh;
  const char* casa = std::getenv("HOME");
  std::string pasta = casa != nullptr ? casa : "";
  // An empty HOME counts as an unset one, and the user database is asked instead. pw_dir points
  // into buf, hence the copy into pasta while buf still lives.
  if (pasta.empty()) {
    struct passwd pw;
    struct passwd* achou = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &achou) == 0 && achou != nullptr && pw.pw_dir != nullptr)
      pasta = pw.pw_dir;
  }
  // Without a home, no key is known: every server is refused.
  return pasta.empty() ? "/dev/null" : pasta + "/.ssh/known_hosts";
}

// The operation's own part runs after configura, so its options win over the general ones. The URL
// is logged after it, whether it succeeded or not, with any password masked by url_no_log.
int transfere(YURLFTPCLI* c, int operacao, const std::string& url,
              const std::function<int(Transferencia&)>& propria) {
  yvurl::prepara(c->h);
  c->operacao = operacao;
  Transferencia t;
  t.easy = curl_easy_init();
  if (t.easy == nullptr) return YURL_ERRO_EASY;
  configura(c, t.easy);
  // Codes 1 to 11 are accepted; 0 or 12 answers YURL_ERRO_FTP_OPERACAO without running the part.
  int r = operacao >= kBaixaArquivo && operacao <= kListaArquivos ? propria(t) : YURL_ERRO_FTP_OPERACAO;
  yvurl::loga(c->h, YURL_LOG_DETALHES, "URL=[%s]", yvurl::url_no_log(url).c_str());
  return r;
}

CURLcode executa(YURLFTPCLI* c, Transferencia& t, const std::string& url) {
  curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
  CURLcode r = curl_easy_perform(t.easy);
  // Keeps libcurl's own result, so after a refused SFTP key this field differs from the
  // CURLE_COULDNT_CONNECT the caller gets.
  c->ultimo_codigo = r;
  if (r != CURLE_OK) yvurl::loga(c->h, YURL_LOG_PASSOS, "ftp,perform()=%d[%s]", r, c->erro);
  if (r == CURLE_PEER_FAILED_VERIFICATION && eh_sftp(url)) {
    // The server is not the one meant: no connection was made with it.
    yvurl::loga(c->h, YURL_LOG_PASSOS, "SFTP: the server's key is unknown or changed in [%s]: refused",
                chaves_conhecidas(c->h).c_str());
    return CURLE_COULDNT_CONNECT;
  }
  return r;
}

// libcurl does not copy the list, so t.lista must live until the transfer ends. When the append
// fails, the earlier commands stay in place, still owned by t. Commands are sent in the order they
// were added.
bool pos_comando(Transferencia& t, const std::string& comando) {
  curl_slist* l = curl_slist_append(t.lista, comando.c_str());
  if (l == nullptr) return false;
  t.lista = l;
  curl_easy_setopt(t.easy, CURLOPT_POSTQUOTE, t.lista);
  return true;
}

CURLcode lista(YURLFTPCLI* c, Transferencia& t, const std::string& url, Visitante& v) {
  return eh_sftp(url) ? lista_sftp(c, t, url, v) : lista_ftp(c, t, url, v);
}

bool eh_sftp(const std::string& url) { return strncasecmp(url.c_str(), "sftp://", 7) == 0; }

bool caminho_da_url(const std::string& url, std::string& caminho) {
  CURLU* u = curl_url();
  if (u == nullptr) return false;
  char* p = nullptr;
  // The flag lets the URL be parsed even by a libcurl built without SFTP. The path comes back
  // decoded: "/a%20b" gives "/a b". On failure caminho keeps its old value.
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PATH, &p, CURLU_URLDECODE) == CURLUE_OK;
  if (ok) caminho = p;
  // libcurl reads "/~/" as the home only in a path without quotes; the
  // server's own folder is the home, so the rest is taken relative to it.
  if (ok && caminho.rfind("/~/", 0) == 0) caminho.erase(0, 3);
  // "/~" without a slash after it is the home itself, which is the server's current folder.
  if (ok && caminho == "/~") caminho = ".";
  curl_free(p);
  curl_url_cleanup(u);
  return ok;
}

std::string escapa(const std::string& nome) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  // Unsigned, because a negative char would break isalnum and index outside hex.
  for (unsigned char ch : nome) {
    if (std::isalnum(ch) || std::strchr("-._~/", ch) != nullptr) {
      s += static_cast<char>(ch);
    } else {
      s += '%';
      // High half first: a space, 0x20, becomes "%20".
      s += hex[ch >> 4];
      s += hex[ch & 15];
    }
  }
  return s;
}

std::string entre_aspas(const std::string& caminho) {
  std::string s = "\"";
  for (char ch : caminho) {
    // Without the backslash a quote in the name would end the argument early: a"b is written as
    // "a\"b".
    if (ch == '"' || ch == '\\') s += '\\';
    s += ch;
  }
  return s + "\"";
}

}  // namespace yvftp
