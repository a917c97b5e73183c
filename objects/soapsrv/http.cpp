// YMensagemHttp and YWebServer: bounded reading and writing of HTTP messages, the accept loop, connection threads and the file server.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dict.h"
#include "rtclock.h"
#include "soapsrv_http.h"
#include "soapsrv_interno.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace {

template <typename T>
T carrega(T* p) {
  return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
template <typename T>
void grava(T* p, T v) {
  __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

const char* texto_de(YStream* s) {
  const char* t = s != nullptr ? YStream_str(s) : nullptr;
  return t != nullptr ? t : "";
}

// ---- Message ----

void constroi_mensagem(void* eu) {
  auto* m = static_cast<YMensagemHttp*>(eu);
  YOB_NOVO(&m->primeiraLinha, YStream_rtti);
  YOB_NOVO(&m->body, YStream_rtti);
  m->headers = soapsrv::novo_dicionario(YDIC_OPC_IGNORA_CAIXA);
}

void destroi_mensagem(void* eu) {
  auto* m = static_cast<YMensagemHttp*>(eu);
  YOB_SOLTA(m->primeiraLinha);
  YOB_SOLTA(m->body);
  YDIC_destroi(m->headers);
  m->primeiraLinha = m->body = nullptr;
  m->headers = nullptr;
  m->socket = nullptr;
}

definicaoRtti g_YMensagemHttp = {YOb_rtti, "YMensagemHttp", sizeof(YMensagemHttp), constroi_mensagem,
                                 destroi_mensagem};

// One line (CR dropped, LF ends it) into the emptied stream: 1 complete, 0
// when the deadline passed or the connection failed (what came is in the
// stream). Unlike YSocket_recebeLinha it refuses a line that outgrows
// YMENSAGEMHTTP_MAX_LINHA: a peer must not be able to fill the memory.
int recebe_linha(YSocket* s, YStream* linha, time_t prazo) {
  YStream_clear(linha);
  size_t n = 0;
  for (;;) {
    unsigned char b = 0;
    int r = s->controle != nullptr ? YSQT_recebe_um_byte(s->controle, &b) : 2;
    if (r == 0) {
      if (b == '\n') return 1;
      if (b == '\r') continue;
      if (++n > YMENSAGEMHTTP_MAX_LINHA) YOB_THROW(YExc_rtti, "Linha HTTP longa demais.");
      YStream_put(linha, b);
    } else if (r == 1) {
      // The socket library forgets a lost connection and answers "nothing
      // waiting" from then on: that is a failure, not a wait.
      if (::time(nullptr) > prazo || YSQT_continua_conectado(s->controle) != 0) return 0;
      ::usleep(10000);
    } else {
      return 0;
    }
  }
}

// The count of a "Content-Length" value: digits only (a sign, a point or
// anything after the digits is no count of bytes), refused above the limit.
size_t tamanho_do_corpo(const char* valor) {
  if (!yv::decimal_value(valor)) YOB_THROW(YExc_rtti, "Content-Length inv\xE1lido.");
  const auto n = yv::decimal_value(valor, YMENSAGEMHTTP_MAX_CORPO);
  if (!n) YOB_THROW(YExc_rtti, "Corpo HTTP grande demais.");
  return static_cast<size_t>(*n);
}

// ---- Web server ----

void serve_arquivo(void* usuario, const char* alvo, YMensagemHttp* requisicao, YMensagemHttp* resposta);
void run_web(YObThread* eu);

void constroi_web(void* eu) {
  auto* w = static_cast<YWebServer*>(eu);
  w->porta = 8880;
  w->usuario = w;
  w->tratador = serve_arquivo;
  w->diretorioBase = YduplicaString("www");
  YOB_NOVO(&w->trava, YObMutex_rtti);
}

void destroi_web(void* eu) {
  auto* w = static_cast<YWebServer*>(eu);
  YObThread_stop(&w->thread);
  // Connection threads call the handler with the server's pointers: the
  // server outlives them.
  while (carrega(&w->conexoes) > 0) Yyield();
  YOB_LIBERA(w->diretorioBase);
  w->diretorioBase = nullptr;
  YOB_SOLTA(w->trava);
  w->trava = nullptr;
}

YObThreadRtti g_YWebServer = {{YObThread_rtti, "YWebServer", sizeof(YWebServer), constroi_web, destroi_web},
                              run_web,
                              YObThread_startImpl,
                              YObThread_stopImpl};

YParTratadorHttp tratador_atual(YWebServer* w) {
  YObMutex_requisita0(w->trava, __FILE_NAME__, __LINE__);
  YParTratadorHttp par = {w->usuario, w->tratador};
  YObMutex_libera(w->trava);
  return par;
}

void data_http(char* texto, size_t tam, time_t quando) {
  static const char* const meses[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm tm = {};
  RTCLOCK_gmtime(&quando, &tm);
  std::snprintf(texto, tam, "%02d %s %d %02d:%02d:%02d GMT", tm.tm_mday, meses[(tm.tm_mon % 12 + 12) % 12],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool eh_branco(char c) { return c == ' ' || c == '\t'; }

// Splits the request line (a copy in linha) into its first three
// blank-separated fields; the count found.
int campos_da_linha(char* linha, char* campos[3]) {
  int n = 0;
  char* p = linha;
  while (n < 3) {
    while (eh_branco(*p)) ++p;
    if (*p == '\0') break;
    campos[n++] = p;
    while (*p != '\0' && !eh_branco(*p)) ++p;
    if (*p != '\0') *p++ = '\0';
  }
  return n;
}

// The numbers at the version's sixth and eighth characters: 1 and 0 or 1.
// Read exactly, so that no longer number passes for one of them.
bool versao_conhecida(const char* versao) {
  const std::string_view v(versao);
  const auto maior = v.size() > 5 ? yv::leading_decimal(v.substr(5), 9) : std::nullopt;
  const auto menor = v.size() > 7 ? yv::leading_decimal(v.substr(7), 9) : std::nullopt;
  return maior && maior->value == 1 && menor && menor->value <= 1;
}

// One call of the request routine: every request that arrives within 2
// seconds; the count answered.
int trata_uma_requisicao(YWebServer* w, YSocket* s) {
  YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_trataUmaRequisicao(eu=%p,socket=%p)...", static_cast<void*>(w),
                    static_cast<void*>(s));
  YMensagemHttp* volatile requisicao = nullptr;
  YMensagemHttp* volatile resposta = nullptr;
  volatile int respondidas = 0;
  const time_t prazo = ::time(nullptr) + 2;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YMensagemHttp**>(&requisicao), YMensagemHttp_rtti);
    YMensagemHttp_setSocket(requisicao, s);
    while (YMensagemHttp_obtemDoSocket(requisicao, prazo)) {
      char linha[YMENSAGEMHTTP_MAX_LINHA + 1];
      char* campos[3] = {};
      std::snprintf(linha, sizeof linha, "%s", texto_de(requisicao->primeiraLinha));
      if (campos_da_linha(linha, campos) < 3) YOB_THROW(YExc_rtti, "Request-Line mal formada.");
      const char* metodo = campos[0];
      const char* alvo = campos[1];
      if (std::strncmp(campos[2], "HTTP", 4) != 0) YOB_THROW(YExc_rtti, "Protocolo errado. Esperava HTTP.");
      if (!versao_conhecida(campos[2])) YOB_THROW(YExc_rtti, "Vers\xE3o do protocolo HTTP desconhecida.");
      const bool put = std::strcmp(metodo, "PUT") == 0;
      const bool head = std::strcmp(metodo, "HEAD") == 0;
      if (!put && !head && std::strcmp(metodo, "GET") != 0 && std::strcmp(metodo, "POST") != 0)
        YOB_THROW(YExcNaoImplementado_rtti, "m\xE9todo HTTP n\xE3o permitido.");

      YOB_NOVO(const_cast<YMensagemHttp**>(&resposta), YMensagemHttp_rtti);
      YMensagemHttp* r = resposta;
      YMensagemHttp_setSocket(r, s);
      char data[64];
      data_http(data, sizeof data, ::time(nullptr));
      YDIC_guarda(r->headers, "Content-Type", "text/html; charset=ISO-8859-1");
      YDIC_guarda(r->headers, "Connection", "close");
      YDIC_guarda(r->headers, "Date", data);
      YStream_puts(r->primeiraLinha, "HTTP/1.1 ");
      if (put) {
        YStream_puts(r->primeiraLinha, "501 Not Implemented");
      } else {
        YParTratadorHttp par = tratador_atual(w);
        if (par.tratador != nullptr) par.tratador(par.usuario, alvo, requisicao, r);
      }
      if (head) YStream_clear(r->body);
      YMensagemHttp_enviaPeloSocket(r);
      respondidas = respondidas + 1;
      resposta = nullptr;
      YOB_SOLTA(r);
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(requisicao);
  YOB_SOLTA(resposta);
  YContextoTry_finaliza(&t);
  YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_trataUmaRequisicao(eu=%p,socket=%p)=%d.", static_cast<void*>(w),
                    static_cast<void*>(s), respondidas > 0 ? 1 : 0);
  return respondidas > 0 ? 1 : 0;
}

// The raw refusal of a method; a peer already gone is no further failure.
void recusa_metodo(YSocket* s) {
  YContextoTry t;
  YOB_TRY(t) { YSocket_printf(s, "HTTP/1.1 501 Not Implemented.\n"); }
  else if (YContextoTry_catch(&t, YExc_rtti)) {
    YExc_descreve_no_log();
  }
  YContextoTry_finaliza(&t);
}

void trata_conexao(void* arg) {
  auto* w = static_cast<YWebServer*>(arg);
  YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_trataConexao(eu=%p)...", arg);
  YSocket* volatile s = carrega(&w->repasse);
  grava(&w->repasse, static_cast<YSocket*>(nullptr));
  YContextoTry t;
  YOB_TRY(t) {
    while (trata_uma_requisicao(w, s)) {
    }
  } else if (YContextoTry_catch(&t, YExcNaoImplementado_rtti)) {
    YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_trataConexao(eu=%p): Not Implemented.", arg);
    recusa_metodo(s);
  }
  YContextoTry_voltaContexto(&t);
  Yyield();
  YOB_SOLTA(s);
  // From here on the server may be gone.
  __atomic_sub_fetch(&w->conexoes, 1, __ATOMIC_ACQ_REL);
  YContextoTry_finaliza(&t);
  YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_trataConexao(eu=%p).", arg);
}

void aceita(YWebServer* w, YSocket* escuta) {
  YContextoTry t;
  YOB_TRY(t) {
    YSocket* novo = YSocket_aceitaConexao(escuta, w->porta);
    if (novo != nullptr) {
      YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_run(eu=%p,socket=%p):aceitou %p.", static_cast<void*>(w),
                        static_cast<void*>(escuta), static_cast<void*>(novo));
      // Counted before its thread exists, so that the server's release
      // waits for it.
      __atomic_add_fetch(&w->conexoes, 1, __ATOMIC_ACQ_REL);
      grava(&w->repasse, novo);
      YexecutaThread(trata_conexao, w);
      while (carrega(&w->repasse) != nullptr) Yyield();
      YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_run(eu=%p):thread filho copiou!", static_cast<void*>(w));
    }
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    YExc_descreve_no_log();
    // A connection whose thread could not start is closed here.
    YSocket* sobra = __atomic_exchange_n(&w->repasse, static_cast<YSocket*>(nullptr), __ATOMIC_ACQ_REL);
    if (sobra != nullptr) {
      __atomic_sub_fetch(&w->conexoes, 1, __ATOMIC_ACQ_REL);
      YOB_SOLTA(sobra);
    }
  }
  YContextoTry_finaliza(&t);
}

void run_web(YObThread* eu) {
  auto* w = reinterpret_cast<YWebServer*>(eu);
  YSocket* volatile escuta = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YSocket**>(&escuta), YSocket_rtti);
    YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer_run(eu=%p):socket=%p.", static_cast<void*>(w),
                      static_cast<void*>(escuta));
    while (YObThread_isAlive(eu)) {
      aceita(w, escuta);
      Yyield();
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(escuta);
  YContextoTry_finaliza(&t);
}

void serve_arquivo(void* usuario, const char* alvo, YMensagemHttp*, YMensagemHttp* resposta) {
  auto* w = static_cast<YWebServer*>(usuario);
  const char* resto = alvo != nullptr ? alvo : "";
  while (*resto == '/' || *resto == '\\') ++resto;
  const char* base = w->diretorioBase != nullptr ? w->diretorioBase : "";
  char* volatile caminho = nullptr;
  FILE* volatile arquivo = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    caminho = *resto != '\0' ? soapsrv::formata("%s/%s", base, resto) : YduplicaString(base);
    YStream* corpo = resposta->body;
    // A link inside the folder to a file or folder outside it is refused
    // like a step up: only what is reached inside the folder is served, and
    // from the descriptor opened there, so a name swapped meanwhile for a
    // link (the file's or a folder's on the way) reaches nothing outside.
    int fd = -1;
    const bool proibido =
        std::strstr(caminho, "..") != nullptr || ((fd = yv::open_inside(base, resto)) < 0 && errno == EXDEV);
    // Only a regular file has an end and a size to answer with: a device
    // would be read for ever and a FIFO or socket answered empty, so they
    // are missing files here. A folder still fails as a folder.
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))) {
      ::close(fd);
      fd = -1;
    }
    if (proibido) {
      YObLOG_masc_print(YOB_LOG_SOAP, "emiteArquivoOuDiretorio(%s):proibido.", caminho);
      // The target goes back escaped: it is the requester's text.
      YStream_puts(corpo, "<h1>Erro 403</h1><br/>Proibido: ");
      YStream_putHtmlString(corpo, resto);
      YStream_puts(resposta->primeiraLinha, "403 Forbidden.");
    } else if (arquivo = fd >= 0 ? ::fdopen(fd, "rb") : nullptr, arquivo == nullptr) {
      if (fd >= 0) ::close(fd);
      YStream_puts(corpo, "<h1>Erro 404</h1><br/>Inexistente: ");
      YStream_putHtmlString(corpo, resto);
      YStream_puts(resposta->primeiraLinha, "404 File not found.");
    } else {
      if (::fstat(::fileno(arquivo), &st) != 0) YOB_THROW(YExcIOError_rtti, "Falha obtendo status do arquivo.");
      YStream_aloca(corpo, static_cast<size_t>(st.st_size));
      char data[64];
      data_http(data, sizeof data, st.st_mtime);
      YDIC_guarda(resposta->headers, "Date", data);
      char bloco[512];
      for (;;) {
        size_t n = std::fread(bloco, 1, sizeof bloco, arquivo);
        if (n > 0) YStream_putBloco(corpo, bloco, n);
        if (n < sizeof bloco) {
          if (std::ferror(arquivo)) YOB_THROW(YExcIOError_rtti, "Falha na leitura do arquivo.");
          break;
        }
      }
      YObLOG_masc_print(YOB_LOG_SOAP, "YWebServer: %s servido.", caminho);
      YStream_puts(resposta->primeiraLinha, "200 OK");
    }
  }
  YContextoTry_voltaContexto(&t);
  if (arquivo != nullptr) std::fclose(arquivo);
  YOB_LIBERA(caminho);
  YContextoTry_finaliza(&t);
}

}  // namespace

extern "C" {

// ---- Message ----

const definicaoRtti* YMensagemHttp_rtti(void) { return &g_YMensagemHttp; }

void YMensagemHttp_setSocket(YMensagemHttp* m, YSocket* s) {
  if (m != nullptr) m->socket = s;
}

int YMensagemHttp_obtemDoSocket(YMensagemHttp* m, time_t prazo) {
  if (m == nullptr || m->socket == nullptr) return 0;
  YSocket* s = m->socket;
  if (!recebe_linha(s, m->primeiraLinha, prazo)) return 0;
  YDIC* novos = soapsrv::novo_dicionario(YDIC_OPC_IGNORA_CAIXA);
  YDIC_destroi(m->headers);
  m->headers = novos;
  // The body stream holds each header line until the headers end.
  int linhas = 0;
  for (;;) {
    int completa = recebe_linha(s, m->body, prazo);
    if (!YDIC_trata_linha(m->headers, texto_de(m->body), ':')) break;
    if (++linhas > YMENSAGEMHTTP_MAX_CABECALHOS) YOB_THROW(YExc_rtti, "Cabe\xE7" "alho HTTP grande demais.");
    if (!completa) break;
  }
  YStream_clear(m->body);
  const char* espera = YDIC_recupera(m->headers, "Expect");
  if (espera != nullptr && strcasecmp(espera, "100-continue") == 0) YSocket_printf(s, "HTTP/1.1 100 Continue\n\n");
  const char* tamanho = YDIC_recupera(m->headers, "Content-Length");
  if (tamanho != nullptr) {
    size_t n = tamanho_do_corpo(tamanho);
    // A connection whose end was seen while the headers were read is
    // closed and answers "nothing waiting" from then on: the body would be
    // waited for until the deadline, though it cannot come.
    if (n > 0 && YSQT_continua_conectado(s->controle) != 0)
      YOB_THROW(YExcRede_rtti, "falha na leitura do socket. Caiu a conex\xE3o?");
    if (n > 0) YSocket_recebeBloco(s, m->body, n, prazo);
  }
  return 1;
}

void YMensagemHttp_enviaPeloSocket(YMensagemHttp* m) {
  if (m == nullptr || m->socket == nullptr) return;
  uint64_t tamanho = 0;
  YStream_strTam(m->body, &tamanho);
  char texto[24];
  std::snprintf(texto, sizeof texto, "%llu", static_cast<unsigned long long>(tamanho));
  YDIC_guarda(m->headers, "Content-Length", texto);
  YStream* volatile cabeca = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    cabeca = soapsrv::novo_stream();
    // A handler's text holding a CR or LF would add lines of its own to the
    // message: the first line ends at its first one, and a header holding
    // one in its name or value is left out.
    const char* linha = texto_de(m->primeiraLinha);
    YStream_putBloco(cabeca, linha, std::strcspn(linha, "\r\n"));
    YStream_put(cabeca, '\n');
    for (YDIC_IT* it = YDIC_inicio(m->headers); it != YDIC_fim(m->headers); YDIC_IT_anda(&it)) {
      const char* chave = YDIC_IT_getChave(it);
      const char* valor = YDIC_IT_getValor(it);
      if (chave == nullptr || valor == nullptr || !yv::one_line(chave) || !yv::one_line(valor)) {
        YObLOG_masc_print(YOB_LOG_SOAP, "YMensagemHttp_enviaPeloSocket: header com CR ou LF descartado.");
        continue;
      }
      YStream_printf(cabeca, "%s: %s\n", chave, valor);
    }
    YStream_put(cabeca, '\n');
    YSocket_envia(m->socket, cabeca);
    if (tamanho > 0) YSocket_envia(m->socket, m->body);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(cabeca);
  YContextoTry_finaliza(&t);
}

int YMensagemHttp_deveManterConectado(YMensagemHttp* m) {
  const char* valor = m != nullptr ? YDIC_recupera(m->headers, "Connection") : nullptr;
  return valor != nullptr && std::strcmp(valor, "keep-alive") == 0 ? 1 : 0;
}

void YMensagemHttp_vprintf(YMensagemHttp* m, const char* formato, va_list args) {
  if (m != nullptr) YStream_vprintf(m->body, formato, args);
}

void YMensagemHttp_printf(YMensagemHttp* m, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YMensagemHttp_vprintf(m, formato, args);
  va_end(args);
}

void YMensagemHttp_putBloco(YMensagemHttp* m, const void* bytes, size_t n) {
  if (m != nullptr) YStream_putBloco(m->body, bytes, n);
}

YDIC* YMensagemHttp_getHeader(YMensagemHttp* m) { return m != nullptr ? m->headers : nullptr; }
YStream* YMensagemHttp_getPrimeiraLinha(YMensagemHttp* m) { return m != nullptr ? m->primeiraLinha : nullptr; }
YStream* YMensagemHttp_getBody(YMensagemHttp* m) { return m != nullptr ? m->body : nullptr; }

void YMensagemHttp_salvaEmArquivo(YMensagemHttp* m, const char* caminho) {
  if (m == nullptr || caminho == nullptr) return;
  FILE* f = std::fopen(caminho, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", texto_de(m->primeiraLinha));
  for (YDIC_IT* it = YDIC_inicio(m->headers); it != YDIC_fim(m->headers); YDIC_IT_anda(&it))
    std::fprintf(f, "%s: %s\n", YDIC_IT_getChave(it), YDIC_IT_getValor(it));
  std::fprintf(f, "\n%s\n\n", texto_de(m->body));
  std::fclose(f);
}

// ---- Web server ----

const definicaoRtti* YWebServer_rtti(void) { return &g_YWebServer.rtti; }

void YWebServer_setPorta(YWebServer* w, int porta) {
  if (w != nullptr) w->porta = porta;
}

void YWebServer_setDiretorioBase(YWebServer* w, const char* diretorio) {
  if (w != nullptr) soapsrv::troca_texto(&w->diretorioBase, diretorio);
}

YParTratadorHttp YWebServer_setTratador(YWebServer* w, void* usuario, tratador_http tratador) {
  YParTratadorHttp antes = {nullptr, nullptr};
  if (w == nullptr) return antes;
  YObMutex_requisita0(w->trava, __FILE_NAME__, __LINE__);
  antes.usuario = w->usuario;
  antes.tratador = w->tratador;
  w->usuario = usuario;
  w->tratador = tratador;
  YObMutex_libera(w->trava);
  return antes;
}

}  // extern "C"
