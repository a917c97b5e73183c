// The HTTP/1.0 file server over a WebSocket context and the library's three HTTP answers (failure, file, text), with their Server and cross-origin lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "srvhttp.h"
#include "websock_cfg.hpp"
#include "websock_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

using namespace yvws;

namespace {

constexpr const char* kServidor = "YWSOCK";
constexpr const char* kStatusPadrao = "400 Bad";
constexpr const char* kSemMemoria = "507 Memoria insuficiente";
// The name is relative, so the file is looked for in the process's current directory, not in the
// served folder.
constexpr const char* kArquivoCab0 = "YSRVHTTP_CAB0.TXT";
constexpr size_t kMaxNomeArquivo = 254;
constexpr size_t kBloco = 512;

// Declared ahead of its body because the protocol table below needs its address, while the body
// needs the helpers that come after the table.
int chama_http(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho);

// The context is created from this table with an explicit count of 1, so a new entry here needs
// that count raised too.
const YWSOCK_PROTOCOLO kProtocolos[] = {{"http-only", chama_http, 0}};

// Whether the flag file exists is looked at once per process.
bool com_curinga() {
  // call_once lets several threads ask at the same moment with a single access() call made.
  // Creating or removing the file later changes nothing until the process restarts.
  static std::once_flag visto;
  static bool existe = false;
  std::call_once(visto, [] { existe = ::access(kArquivoCab0, F_OK) == 0; });
  return existe;
}

// A null texto marks a header the client did not send, and callers get that as a null pointer. The
// result points into the session's own table, so it must not outlive the session.
const YWSOCK_TOKEN* token(const YWSOCK_CNX* s, int i) {
  const YWSOCK_TOKEN& t = s->tokens[i];
  return t.texto != nullptr ? &t : nullptr;
}

// The header reader keeps a bare LF inside a value: an Origin holding one
// (or a CR) is dropped, as if the client had sent none, so that nothing the
// client wrote becomes a line of the answer.
std::string linhas_cors(const YWSOCK_CNX* s) {
  const YWSOCK_TOKEN* origin = token(s, WSI_TOKEN_ORIGIN);
  bool tem_origin = origin != nullptr && origin->tamanho > 0;
  if (tem_origin && !yv::one_line(std::string_view(origin->texto, static_cast<size_t>(origin->tamanho)))) {
    loga(s->ctx, 1, "Origin com CR ou LF descartado.");
    tem_origin = false;
  }
  const bool post = token(s, WSI_TOKEN_POST) != nullptr;
  std::string l;
  if (!tem_origin && !post) return l;
  l = "Access-Control-Allow-Credentials: true\r\n";
  if (tem_origin)
    l.append("Access-Control-Allow-Origin: ").append(origin->texto, static_cast<size_t>(origin->tamanho)).append("\r\n");
  else if (com_curinga())
    l += "Access-Control-Allow-Origin: *\r\n";
  return l;
}

// Ends with the blank line that closes the headers, so the next bytes sent are already the body.
// The length must therefore be known beforehand and match what the caller sends next. A null type
// leaves the Content-Type value empty.
std::string cabecalho_sucesso(const YWSOCK_CNX* s, const char* tipo, unsigned long tamanho) {
  std::string h = "HTTP/1.0 200 OK\r\nServer: ";
  h.append(kServidor).append("\r\n").append(linhas_cors(s));
  h.append("Content-Type: ").append(tipo != nullptr ? tipo : "").append("\r\n");
  h.append("Content-Length: ").append(std::to_string(tamanho)).append("\r\n\r\n");
  return h;
}

bool envia_cru(YWSOCK_CNX* s, std::string_view bytes) {
  std::string copia(bytes);  // the send takes a writable buffer
  return YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(copia.data()), copia.size(), YWSOCK_ENVIA_HTTP) == 0;
}

// A caller's status or content type holding a CR or LF would add lines of
// its own to the answer: refused, and nothing is sent.
bool uma_linha(YWSOCK_CNX* s, const char* texto, const char* qual) {
  if (texto == nullptr || yv::one_line(texto)) return true;
  loga(s->ctx, 1, "%s com CR ou LF recusado.", qual);
  return false;
}

// The answer is a status line and headers with no body. The status is code and reason together, as
// in "507 Memoria insuficiente", because it is pasted straight after "HTTP/1.0 ". The return value
// tells only whether the answer went out.
int serve_falha(YWSOCK_CNX* s, const char* status) {
  if (status == nullptr || *status == '\0') status = kStatusPadrao;
  if (!uma_linha(s, status, "status")) return YWSOCK_HTTP_FALHA;
  std::string h = "HTTP/1.0 ";
  // Each line from linhas_cors brings its own CR LF, so the last one added here is the blank line
  // that ends the headers, even when linhas_cors gives nothing.
  h.append(status).append("\r\nServer: ").append(kServidor).append("\r\n").append(linhas_cors(s)).append("\r\n");
  if (!envia_cru(s, h)) {
    loga(s->ctx, 1, "ERROR writing to socket");
    return YWSOCK_HTTP_FALHA;
  }
  return YWSOCK_HTTP_OK;
}

// Serves the file open at fd (which it closes) as `nome`: type, size and
// bytes all come from that one descriptor.
int serve_descritor(YWSOCK_CNX* s, int fd, const char* nome, const char* tipo) {
  YWSOCK_CTX* c = s->ctx;
  // Tested before anything is sent. The descriptor already belongs to this function, so it has to
  // be closed on this way out as well.
  if (!uma_linha(s, tipo, "Content-Type")) {
    if (fd >= 0) ::close(fd);
    return YWSOCK_HTTP_FALHA;
  }
  struct stat st = {};
  // A folder opens, but its size is no body a client could wait for.
  if (fd > 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd <= 0) {
    if (fd == 0) ::close(fd);
    loga(c, 1, "[%s]falha ao abrir.", nome);
    // The client gets the default 400, but the caller still gets a failure, because the file
    // itself was not served.
    serve_falha(s, nullptr);
    return YWSOCK_HTTP_FALHA;
  }
  const unsigned long tamanho = static_cast<unsigned long>(st.st_size);
  loga(c, 1, "[%s]Servindo %lub.", nome, tamanho);
  std::string h = cabecalho_sucesso(s, tipo, tamanho);
  despeja(c, 30, "Tx", h.data(), h.size());
  if (!envia_cru(s, h)) {
    loga(c, 1, "ERROR writing to socket");
    ::close(fd);
    return YWSOCK_HTTP_FALHA;
  }
  // Data is read past the first YWSOCK_PRE_RESERVA bytes, which leaves free room in front of the
  // pointer handed to the send.
  unsigned char bloco[YWSOCK_PRE_RESERVA + kBloco + 1];
  unsigned long blocos = 0;
  // Copies until read() gives 0. A file of 1300 bytes goes out as 512, 512 and 276, so blocos ends
  // at 3; an empty file sends headers alone.
  for (;;) {
    ssize_t n = ::read(fd, bloco + YWSOCK_PRE_RESERVA, kBloco);
    // The 200 line and the length have already gone out, so no error answer can follow: the
    // failure is only logged and returned.
    if (n < 0) {
      loga(c, 1, "falha na leitura");
      ::close(fd);
      return YWSOCK_HTTP_FALHA;
    }
    if (n == 0) break;
    if (YWSOCK_x_envia(s, bloco + YWSOCK_PRE_RESERVA, static_cast<size_t>(n), YWSOCK_ENVIA_HTTP) != 0) {
      loga(c, 1, "ERROR writing to socket");
      ::close(fd);
      return YWSOCK_HTTP_FALHA;
    }
    ++blocos;
  }
  ::close(fd);
  loga(c, 1, "serviu %lu blocos.", blocos);
  return YWSOCK_HTTP_OK;
}

// The path is opened just as given, since the tests for the base folder and for settings files are
// made in chama_http. A null path or a failed open goes on as -1, and serve_descritor then sends
// the error answer.
int serve_arquivo(YWSOCK_CNX* s, const char* caminho, const char* tipo) {
  const int fd = caminho != nullptr ? ::open(caminho, O_RDONLY | O_CLOEXEC) : -1;
  return serve_descritor(s, fd, caminho != nullptr ? caminho : "null", tipo);
}

// The text stays the caller's and is not destroyed here. A null or empty one is a success with
// Content-Length 0 and no second send. The name serves only to label the dump in the log.
int serve_string(YWSOCK_CNX* s, DYNSTR* texto, const char* tipo, const char* nome) {
  YWSOCK_CTX* c = s->ctx;
  if (!uma_linha(s, tipo, "Content-Type")) return YWSOCK_HTTP_FALHA;
  const size_t n = texto != nullptr ? DYNSTR_tam(texto) : 0;
  if (n == 0) {
    if (!envia_cru(s, cabecalho_sucesso(s, tipo, 0))) {
      loga(c, 1, "ERROR writing to socket");
      return YWSOCK_HTTP_FALHA;
    }
    return YWSOCK_HTTP_OK;
  }
  std::string corpo;
  // The body is copied before any header is sent, so that running out of memory can still be
  // answered with the 507 status.
  try {
    corpo.assign(DYNSTR_str(texto), n);
  } catch (...) {
    serve_falha(s, kSemMemoria);
    return YWSOCK_HTTP_FALHA;
  }
  if (!envia_cru(s, cabecalho_sucesso(s, tipo, n)) || !envia_cru(s, corpo)) {
    loga(c, 1, "ERROR writing to socket");
    return YWSOCK_HTTP_FALHA;
  }
  despeja_texto(c, 30, nome != nullptr ? nome : "", corpo.data(), corpo.size());
  return YWSOCK_HTTP_OK;
}

// A ".." segment anywhere in the text leads out of the base folder.
bool sai_da_base(std::string_view t) {
  size_t i = 0;
  // The bound includes t.size() so that an empty last segment is looked at without going past the
  // end. For "a/..", the segments are "a" at 0 and ".." at 2, which gives true; "a/..b" passes, as
  // only a whole segment counts.
  while (i <= t.size()) {
    size_t fim = t.find('/', i);
    if (fim == std::string_view::npos) fim = t.size();
    if (t.substr(i, fim - i) == "..") return true;
    i = fim + 1;
  }
  return false;
}

// Settings and the SAT activation code live in *.CFG files beside the POS.
bool arquivo_de_configuracao(std::string_view nome) {
  // The size test comes first because the pointer steps back four characters from the end. Case is
  // ignored, so "x.cfg" matches as well.
  return nome.size() >= 4 && strncasecmp(nome.data() + nome.size() - 4, ".CFG", 4) == 0;
}

// Slots are tried in order and the first prefix that matches takes the request, so a longer prefix
// must be registered before a shorter one that begins it. True means the request is finished with,
// even when the callback asked for no answer; false lets chama_http look for a file.
bool filtro_atende(YSRVHTTP_SRV* srv, YWSOCK_CNX* s, const char* pedido) {
  for (YSRVHTTP_FILTRO& f : srv->filtros) {
    if (f.callback == nullptr) continue;
    const size_t n = std::strlen(f.prefixo);
    if (std::strncmp(pedido, f.prefixo, n) != 0) continue;
    DYNSTR* resposta = nullptr;
    if (DYNSTR_cria(&resposta) != 0 || resposta == nullptr) {
      serve_falha(s, kSemMemoria);
      return true;
    }
    // This pair lives on the stack, so a callback that asked for the session may use the pointer
    // only until it returns.
    YSRVHTTP_PAR par{f.usuario, s};
    void* usuario = (f.flags & YSRVHTTP_FILTRO_COM_SESSAO) != 0 ? static_cast<void*>(&par) : f.usuario;
    // The callback gets the whole request and also the part after the prefix: with prefix "/api"
    // and request "/api/x", the third argument is "/x".
    const int r = f.callback(usuario, pedido, pedido + n, resposta);
    if (r == YSRVHTTP_RESPONDE_FALHA) {
      // For a failure, the text the callback wrote becomes the status line; left empty, it gives
      // the default 400.
      if (serve_falha(s, DYNSTR_str(resposta)) != 0) loga(s->ctx, 1, "[%s]http_serve_falha() falhou.", f.nome);
    } else if (r == YSRVHTTP_RESPONDE_TEXTO) {
      if (serve_string(s, resposta, "text/html", f.nome) != 0) loga(s->ctx, 1, "[%s]http_serve_string() falhou.", f.nome);
    }
    DYNSTR_destroi(resposta);
    return true;
  }
  return false;
}

int chama_http(YWSOCK_CNX* s, int motivo, void*, void* in, size_t) {
  if (motivo != YWSOCK_CALLBACK_HTTP_REQUEST || in == nullptr) return 0;
  auto* srv = static_cast<YSRVHTTP_SRV*>(YWSOCK_pega_ptr_aplic(s));
  if (srv == nullptr) return 0;
  const char* pedido = static_cast<const char*>(in);
  // Filters come before the file checks, so a filter's prefix hides files of the same name, and
  // its request is not held to the file name limit.
  if (filtro_atende(srv, s, pedido)) return 0;
  const size_t base = std::strlen(srv->diretorio_base);
  const size_t n = std::strlen(pedido);
  // The 1 counts the closing zero. With base ".", a request of 252 characters gives 254 and
  // passes; one of 253 is turned away.
  if (base + n + 1 > kMaxNomeArquivo) {
    loga(s->ctx, 1, "nome de arquivo muito longo para servir(%db).", static_cast<int>(n));
    return 0;
  }
  std::string nome = std::string(srv->diretorio_base) + pedido;
  // The ".." test reads the request alone, so a base folder that itself holds ".." still works.
  if (sai_da_base(pedido) || arquivo_de_configuracao(nome)) {
    loga(s->ctx, 1, "[%s]recusado.", nome.c_str());
    serve_falha(s, nullptr);
    return 0;
  }
  // Opened beneath the base, following a link only while it stays inside,
  // and served from that descriptor: a folder or file of the base swapped
  // meanwhile for a link leading out reaches nothing outside. A link inside
  // may lead to a file inside, never to a settings file.
  std::string_view dentro(pedido);
  while (!dentro.empty() && dentro.front() == '/') dentro.remove_prefix(1);
  std::string alcancado;
  int fd = yv::open_inside(srv->diretorio_base, dentro, O_RDONLY, &alcancado);
  // The requested name was tested above, but a link may have a harmless name and a target ending
  // in .CFG, so the test is repeated on the path actually reached.
  if (fd >= 0 && arquivo_de_configuracao(alcancado)) {
    ::close(fd);
    fd = -1;
    // Set after the close, which may change errno itself, so that the log below says refused and
    // not failed to open.
    errno = EXDEV;
  }
  if (fd < 0) {
    loga(s->ctx, 1, errno == EXDEV ? "[%s]recusado." : "[%s]falha ao abrir.", nome.c_str());
    serve_falha(s, nullptr);
    return 0;
  }
  if (serve_descritor(s, fd, nome.c_str(), "application/x-download") != 0)
    loga(s->ctx, 1, "[%s]http_serve_arquivo() falhou.", nome.c_str());
  return 0;
}

// 255 characters at most (false for a longer one: cut, it would name
// another folder), trailing "/" removed, empty meaning ".".
bool poe_diretorio(YSRVHTTP_SRV* srv, const char* d) {
  // The length is tested before the copy, so a refused folder leaves the earlier base as it was.
  if (std::strlen(d) >= sizeof srv->diretorio_base) return false;
  yv::copy_text(srv->diretorio_base, sizeof srv->diretorio_base, d);
  size_t n = std::strlen(srv->diretorio_base);
  while (n > 0 && srv->diretorio_base[n - 1] == '/') srv->diretorio_base[--n] = '\0';
  if (n == 0) std::strcpy(srv->diretorio_base, ".");
  return true;
}

}  // namespace

extern "C" {

YSRVHTTP_SRV* YSRVHTTP_cria_com_porta_servidor(int porta, const char* diretorio) {
  return yv::guard<YSRVHTTP_SRV*>(nullptr, [&]() -> YSRVHTTP_SRV* {
    // The zeroed memory leaves every filter's callback null, which is the mark of a free slot.
    auto* srv = static_cast<YSRVHTTP_SRV*>(std::calloc(1, sizeof(YSRVHTTP_SRV)));
    if (srv == nullptr) return nullptr;
    // Settings are applied in layers: these defaults, then YSRVHTTP.CFG, then the arguments. The
    // order matters, as each layer writes over the one before.
    srv->porta = 8877;
    srv->nivel_log = 1;
    srv->timeout = 500;
    srv->max_conexoes = 4;
    char dir[YSRVHTTP_MAX_DIRETORIO] = ".";
    bool cabe = true;
    {
      Configuracao cfg("YSRVHTTP.CFG");
      cfg.inteiro("PORT", srv->porta, 1, 65535);
      cabe = cfg.texto("PATH_LOCAL", dir, sizeof dir);
      cfg.inteiro("NIVEL_LOG", srv->nivel_log);
      cfg.inteiro("TIMEOUT", srv->timeout);
      cfg.inteiro("MAX_CONEXOES", srv->max_conexoes);
      cfg.inteiro("OPCOES", srv->opcoes);
    }
    // One folder that does not fit is enough to refuse creation: too long a PATH_LOCAL fails the
    // call even when the argument holds a good folder.
    cabe = cabe && poe_diretorio(srv, dir);
    if (srv->timeout < 10) srv->timeout = 10;
    // A negative port means keep the one from the settings, which is how YSRVHTTP_cria_servidor
    // calls this with -1.
    if (porta >= 0) srv->porta = porta;
    if (diretorio != nullptr) cabe = cabe && poe_diretorio(srv, diretorio);
    if (!cabe) {
      loga(nullptr, 0, "YSRVHTTP: pasta com mais de %d caracteres.", YSRVHTTP_MAX_DIRETORIO - 1);
      std::free(srv);
      return nullptr;
    }
    // The server goes in as the application pointer that chama_http later fetches back, so it must
    // stay at this address for as long as the context lives.
    srv->contexto = YWSOCK_cria_contextN(srv->porta, kProtocolos, 1, srv->opcoes, srv, srv->max_conexoes);
    if (srv->contexto == nullptr) {
      std::free(srv);
      return nullptr;
    }
    YWSOCK_ctx_log_muda_nivel(srv->contexto, srv->nivel_log);
    YWSOCK_ctx_log_muda_identif(srv->contexto, "YSRVHTTP");
    return srv;
  });
}

YSRVHTTP_SRV* YSRVHTTP_cria_servidor(const char* diretorio) { return YSRVHTTP_cria_com_porta_servidor(-1, diretorio); }

void YSRVHTTP_destroi(YSRVHTTP_SRV* srv) {
  yv::guard_void([&] {
    if (srv == nullptr) return;
    // The context goes first because it still holds the pointer to srv.
    YWSOCK_destroi(srv->contexto);
    std::free(srv);
  });
}

int YSRVHTTP_escala(YSRVHTTP_SRV* srv) {
  if (srv == nullptr) return YWSOCK_ESCALA_FALHA;
  return YWSOCK_escala(srv->contexto, srv->timeout);
}

int YSRVHTTP_pega_porta(YSRVHTTP_SRV* srv) { return srv != nullptr ? srv->porta : -1; }

const char* YSRVHTTP_pega_diretorio_base(YSRVHTTP_SRV* srv) { return srv != nullptr ? srv->diretorio_base : nullptr; }

int YSRVHTTP_configura2_filtro(YSRVHTTP_SRV* srv, const char* nome, const char* prefixo, YSRVHTTP_callback callback,
                               void* usuario, int flags) {
  // An empty prefix would match every request, and a null callback would leave the slot looking
  // free.
  if (srv == nullptr || prefixo == nullptr || *prefixo == '\0' || callback == nullptr) return YSRVHTTP_FILTRO_RECUSADO;
  // Cut, the prefix would take requests meant for no filter.
  if (std::strlen(prefixo) >= sizeof srv->filtros[0].prefixo) return YSRVHTTP_FILTRO_RECUSADO;
  for (YSRVHTTP_FILTRO& f : srv->filtros) {
    // Takes the first free slot, so the order of registration is the order in which filtro_atende
    // tries them. With all slots taken, the filter is refused.
    if (f.callback != nullptr) continue;
    yv::copy_text(f.nome, sizeof f.nome, nome);
    yv::copy_text(f.prefixo, sizeof f.prefixo, prefixo);
    f.callback = callback;
    f.usuario = usuario;
    f.flags = flags;
    return YSRVHTTP_OK;
  }
  return YSRVHTTP_FILTRO_RECUSADO;
}

int YSRVHTTP_configura_filtro(YSRVHTTP_SRV* srv, const char* nome, const char* prefixo, YSRVHTTP_callback callback,
                              void* usuario) {
  return YSRVHTTP_configura2_filtro(srv, nome, prefixo, callback, usuario, 0);
}

// Returns 0 in every case, so success shows only as a non-empty buffer. The buffer must have room
// for tamanho characters plus the closing zero; even a tamanho of 0 writes one byte.
int YSRVHTTP_le_info(YWSOCK_CNX* sessao, int oque, char* buffer, int tamanho) {
  if (buffer == nullptr || tamanho < 0) return 0;
  buffer[0] = '\0';
  if (sessao == nullptr || oque != YSRVHTTP_INFO_IP) return 0;
  sockaddr_storage a = {};
  socklen_t n = sizeof a;
  // Only an IPv4 peer gives a text; a peer of another family leaves the buffer empty.
  if (::getpeername(sessao->fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.ss_family != AF_INET) return 0;
  char texto[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, texto, sizeof texto);
  // An address cut to the room given is another address: none then.
  if (std::strlen(texto) > static_cast<size_t>(tamanho)) return 0;
  yv::copy_text(buffer, static_cast<size_t>(tamanho) + 1, texto);
  return 0;
}

int YWSOCK_x_http_serve_falha(YWSOCK_CNX* sessao, const char* status) {
  if (sessao == nullptr) return YWSOCK_HTTP_FALHA;
  return yv::guard(YWSOCK_HTTP_FALHA, [&] { return serve_falha(sessao, status); });
}

int YWSOCK_x_http_serve_arquivo(YWSOCK_CNX* sessao, const char* caminho, const char* tipo) {
  if (sessao == nullptr) return YWSOCK_HTTP_FALHA;
  return yv::guard(YWSOCK_HTTP_FALHA, [&] { return serve_arquivo(sessao, caminho, tipo); });
}

int YWSOCK_x_http_serve_string(YWSOCK_CNX* sessao, DYNSTR* texto, const char* tipo, const char* nome) {
  if (sessao == nullptr) return YWSOCK_HTTP_FALHA;
  return yv::guard(YWSOCK_HTTP_FALHA, [&] { return serve_string(sessao, texto, tipo, nome); });
}

}  // extern "C"
