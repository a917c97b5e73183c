// JSON messages over WebSocket: the record and its queues, the two-entry protocol table, the JSON callback with the streaming parser, broadcast through per-session send queues, and the file send.
#include "wsjson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "websock_cfg.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace {

// Moves messages between WebSocket sessions and the application through bounded rings: one receive
// ring for the record and one send ring per session. Callbacks enter by chama_json, where received
// bytes pass through recebe into rx, and each writable callback sends one element from tx. When rx
// is full, the remaining bytes are kept in a Retido and reading stops, until retoma carries on
// from there in a later callback or pass. The session list and the Retido have no lock, so they
// belong to the thread of the passes.
constexpr const char* kProtocolo = "yelvane-websocket";
// Space left before the text of an element queued to send. escreve skips the same number of bytes,
// so filling and sending must share this constant.
constexpr int kAntes = YWSOCK_PRE_RESERVA;
constexpr int kDepois = 1;
// The largest queue a setting may ask for: each holds its whole ring from
// the start (a session's send queue for each session), and one of 2^31
// elements could never be allocated.
constexpr int kMaiorFila = 65536;

int chama_http(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho);
int chama_json(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho);

// The order matters: YWSJSON_tem_conexao_ativa points at entry 1, and cria passes the count 2.
// trata_json casts its user area to YWSJSON_SESSAO, so the size given here must cover that type.
const YWSOCK_PROTOCOLO kProtocolos[] = {
    {"http-only", chama_http, 0},
    {kProtocolo, chama_json, sizeof(YWSJSON_SESSAO)},
};

// ---- queues ----

void fila_cria(YWSJSON_FILA* f, int capacidade) {
  // Zeroing makes an empty ring, with both indexes and the count at 0. It has to come before the
  // mutex is initialised, which it would otherwise wipe.
  std::memset(f, 0, sizeof *f);
  pthread_mutex_init(&f->mutex, nullptr);
  f->anel = static_cast<YWSJSON_ELEMENTO*>(std::calloc(static_cast<size_t>(capacidade), sizeof(YWSJSON_ELEMENTO)));
  if (f->anel != nullptr) {
    f->capacidade = capacidade;
    f->alocada = 1;
  } else {
    // Without memory for the ring the queue still works, with room for two elements. alocada stays
    // 0, so fila_destroi does not free the built-in array.
    f->anel = f->embutidos;
    f->capacidade = 2;
  }
}

// Holds a queue's mutex for a scope, so that an early return releases it too. The mutex has
// default attributes and is not recursive: code holding a Trava must not call another function
// that locks the same queue.
class Trava {
 public:
  explicit Trava(YWSJSON_FILA* f) : m_(&f->mutex) { pthread_mutex_lock(m_); }
  ~Trava() { pthread_mutex_unlock(m_); }
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;

 private:
  pthread_mutex_t* m_;
};

// On YWSJSON_FILA_CHEIA nothing was taken, and the caller still has to release what the element
// points to.
int fila_poe(YWSJSON_FILA* f, const YWSJSON_ELEMENTO& e) {
  Trava t(f);
  // The count tells full from empty, since escrita equals leitura in both cases. With a capacity
  // of 16, a put into slot 15 moves escrita back to 0.
  if (f->quantos >= f->capacidade) return YWSJSON_FILA_CHEIA;
  f->anel[f->escrita] = e;
  f->escrita = (f->escrita + 1) % f->capacidade;
  ++f->quantos;
  return YWSJSON_OK;
}

int fila_tira(YWSJSON_FILA* f, YWSJSON_ELEMENTO* saida) {
  Trava t(f);
  if (f->quantos <= 0) return YWSJSON_FILA_VAZIA;
  *saida = f->anel[f->leitura];
  // fila_destroi walks the whole ring; a slot left filled here would make it free an element that
  // was already handed over.
  f->anel[f->leitura] = YWSJSON_ELEMENTO{nullptr, 0};
  f->leitura = (f->leitura + 1) % f->capacidade;
  --f->quantos;
  return YWSJSON_OK;
}

int fila_quantos(YWSJSON_FILA* f) {
  Trava t(f);
  return f->quantos;
}

// Only the pass's thread puts into a queue: room seen here stays room until
// it puts, whatever another thread takes meanwhile.
bool fila_tem_vaga(YWSJSON_FILA* f) {
  Trava t(f);
  return f->quantos < f->capacidade;
}

// Frees every element left, trees included: nobody else holds them any more.
void fila_destroi(YWSJSON_FILA* f) {
  {
    Trava t(f);
    // Goes over the full capacity without regard to leitura: slots never used or already taken
    // hold null and pass through without effect.
    for (int i = 0; i < f->capacidade; ++i) {
      YWSJSON_ELEMENTO& e = f->anel[i];
      // YWSJSON_libera_elemento leaves trees alone, so they have to be destroyed here.
      if (e.tamanho < 0 && e.ptr != nullptr) {
        YJSON_destroi(static_cast<YJSON*>(e.ptr));
        e = YWSJSON_ELEMENTO{nullptr, 0};
      } else {
        YWSJSON_libera_elemento(&e);
      }
    }
    f->escrita = f->leitura = f->quantos = 0;
    if (f->alocada) std::free(f->anel);
    f->anel = f->embutidos;
    f->alocada = 0;
  }
  // Outside the block above, because a mutex must be unlocked before it is destroyed.
  pthread_mutex_destroy(&f->mutex);
}

// ---- callbacks ----

YWSJSON_SRV* registro(YWSOCK_CNX* s) { return static_cast<YWSJSON_SRV*>(YWSOCK_pega_ptr_aplic(s)); }

int chama_http(YWSOCK_CNX* s, int motivo, void*, void* in, size_t) {
  YWSOCK_CTX* c = YWSOCK_pega_contexto(s);
  if (motivo == YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER)
    YWSOCK_ctx_log_print(c, 1, "callback HTTP(motivo=%d:YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER).", motivo);
  else
    YWSOCK_ctx_log_print(c, 1, "callback HTTP(%s,motivo=%d).", in != nullptr ? static_cast<const char*>(in) : "null",
                         motivo);
  return 0;
}

// What a session received and could not hand over yet: pieces in the order
// they came, the first from `inicio` on. Meanwhile the session is not read,
// so what the peer sends after them waits in the system.
struct Retido {
  std::deque<std::string> pedacos;
  // Counts into the front piece only, and returns to 0 when that piece is popped.
  size_t inicio = 0;
};

// Takes a piece's bytes into the receive queue, value by value, up to the
// first that would not fit (or no parser could be made): false then, with
// `tomados` the bytes taken, and the rest is for later.
bool recebe_json(YWSJSON_SRV* srv, YWSJSON_SESSAO* u, YWSOCK_CTX* c, const unsigned char* dados, size_t n,
                 size_t& tomados) {
  // With one free place and the piece "[1][2]", the bracket at 2 queues the first tree. At 5 the
  // queue is full, so tomados is 5, and u->parser keeps "[2" until the last byte is offered again.
  for (size_t i = 0; i < n; ++i) {
    tomados = i;
    // Only a bracket can end a value: before one, the queue must have room.
    if ((dados[i] == '}' || dados[i] == ']') && !fila_tem_vaga(&srv->rx)) return false;
    if (u->parser == nullptr && (u->parser = YJPARSER_cria()) == nullptr) {
      YWSOCK_ctx_log_print(c, 1, "falha ao criar parser.");
      return false;
    }
    if (!YJPARSER_tratou_caracter(u->parser, dados[i])) {
      // The refused byte and the value so far are dropped, and the next byte starts with a new
      // parser. Bad syntax therefore costs log lines but does not stop the session.
      YJPARSER_destroi(u->parser);
      u->parser = nullptr;
      YWSOCK_ctx_log_print(c, 1, "falha na sintaxe(i=%d,0x%X).", static_cast<int>(i), dados[i]);
      continue;
    }
    // The top value is an array or an object: it can only end on a bracket.
    if (dados[i] != '}' && dados[i] != ']') continue;
    YJSON* arvore = nullptr;
    // A bracket may close only an inner value: in "[[1]]" the first one leaves the parser
    // unfinished and the second ends it.
    if (!YJPARSER_terminou(u->parser, &arvore)) continue;
    YJPARSER_destroi(u->parser);
    u->parser = nullptr;
    // Room was seen before this byte was fed and only this thread puts, so a refusal is not
    // expected; should it come, the tree has no other owner and is destroyed.
    if (arvore != nullptr && fila_poe(&srv->rx, YWSJSON_ELEMENTO{arvore, -1}) != YWSJSON_OK) YJSON_destroi(arvore);
  }
  tomados = n;
  return true;
}

// A piece is one text: queued whole, or kept whole for later.
bool recebe_texto(YWSJSON_SRV* srv, const void* dados, size_t n) {
  if (!fila_tem_vaga(&srv->rx)) return false;
  YWSJSON_ELEMENTO e{nullptr, 0};
  // The last argument asks for a NUL after the bytes, as this element goes to the application as a
  // text.
  if (YWSJSON_ocupa_elemento(&e, dados, static_cast<int>(n), 0, 0, 1) != YWSJSON_OK) return false;
  if (fila_poe(&srv->rx, e) != YWSJSON_OK) {
    YWSJSON_libera_elemento(&e);
    return false;
  }
  return true;
}

// True means the whole piece was taken. With false, tomados tells how far it got; for a text that
// is 0, since a text is never split.
bool toma(YWSJSON_SRV* srv, YWSJSON_SESSAO* u, YWSOCK_CNX* s, const unsigned char* dados, size_t n, size_t& tomados) {
  tomados = 0;
  if (srv->json) return recebe_json(srv, u, YWSOCK_pega_contexto(s), dados, n, tomados);
  return recebe_texto(srv, dados, n);
}

// A received piece: behind what waits already, or taken now, and what does
// not fit waits while the session is left unread.
void recebe(YWSJSON_SRV* srv, YWSJSON_SESSAO* u, YWSOCK_CNX* s, const unsigned char* dados, size_t n) {
  // Taking this piece at once would put its bytes ahead of older ones still waiting, and so into
  // the middle of a value.
  if (u->retido != nullptr) {
    static_cast<Retido*>(u->retido)->pedacos.emplace_back(reinterpret_cast<const char*>(dados), n);
    return;
  }
  size_t tomados = 0;
  if (toma(srv, u, s, dados, n, tomados)) return;
  auto* r = new Retido;
  // Only the part not taken is copied, so inicio starts at 0: with 5 of 6 bytes taken, one byte is
  // kept.
  r->pedacos.emplace_back(reinterpret_cast<const char*>(dados) + tomados, n - tomados);
  u->retido = r;
  // The matching 1 is given by retoma, once the last piece is gone.
  YWSOCK_controla_fluxo_rx(s, 0);
}

// Hands over what waited while there is room; once nothing waits, the
// session is read again.
void retoma(YWSJSON_SRV* srv, YWSJSON_SESSAO* u) {
  auto* r = static_cast<Retido*>(u->retido);
  if (r == nullptr) return;
  while (!r->pedacos.empty()) {
    const std::string& p = r->pedacos.front();
    size_t tomados = 0;
    if (!toma(srv, u, u->sessao, reinterpret_cast<const unsigned char*>(p.data()) + r->inicio, p.size() - r->inicio,
              tomados)) {
      // Adds up over calls: a stop after 5 bytes and another after 4 more make the next try start
      // at byte 9. The parser has had those bytes already and must not see them twice.
      r->inicio += tomados;
      return;
    }
    r->pedacos.pop_front();
    r->inicio = 0;
  }
  delete r;
  // Cleared before reading resumes, so that the next piece received takes the direct way in
  // recebe.
  u->retido = nullptr;
  YWSOCK_controla_fluxo_rx(u->sessao, 1);
}

void entra_na_lista(YWSJSON_SRV* srv, YWSJSON_SESSAO* u) {
  u->proxima = srv->sessoes;
  srv->sessoes = u;
}

void sai_da_lista(YWSJSON_SRV* srv, YWSJSON_SESSAO* u) {
  // p points at the link itself, so removing the head changes srv->sessoes with no special case. A
  // session that is not listed leaves the list as it was.
  for (YWSJSON_SESSAO** p = &srv->sessoes; *p != nullptr; p = &(*p)->proxima) {
    if (*p == u) {
      *p = u->proxima;
      return;
    }
  }
}

// Sends at most one element per writable callback, then asks for another callback. The chain ends
// when the queue is found empty, so whoever puts into tx must ask for a callback again.
void escreve(YWSOCK_CNX* s, YWSJSON_SESSAO* u) {
  YWSJSON_ELEMENTO e{nullptr, 0};
  if (fila_tira(&u->tx, &e) != YWSJSON_OK) return;
  YWSOCK_CTX* c = YWSOCK_pega_contexto(s);
  int r = 0;
  if (e.tamanho >= 0) {
    r = YWSOCK_x_envia(s, static_cast<unsigned char*>(e.ptr) + kAntes, static_cast<size_t>(e.tamanho), YWSOCK_ENVIA_TEXTO);
  } else {
    auto* arvore = static_cast<YJSON*>(e.ptr);
    // Prints with the same reserves that a byte element has around its text, which is why the
    // length is measured from kAntes on.
    char* texto = YJSON_print_com_reserva(arvore, 0, kAntes, kDepois);
    if (texto != nullptr) {
      r = YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(texto) + kAntes, std::strlen(texto + kAntes),
                         YWSOCK_ENVIA_TEXTO);
      YJSON_free(texto);
    }
    YJSON_destroi(arvore);
    e = YWSJSON_ELEMENTO{nullptr, 0};
  }
  // A failed send is only logged: the element is released either way and is not tried again.
  if (r != 0) YWSOCK_ctx_log_print(c, 1, "falha em YWSOCK_x_envia.");
  YWSJSON_libera_elemento(&e);
  YWSOCK_x_callback_on_writable(s);
}

// One session's share of a broadcast: a copy of the data goes into its own tx. A failure is logged
// and goes no further, as the callback's result stays 0.
void difunde(YWSOCK_CNX* s, YWSJSON_SESSAO* u, void* in, size_t tamanho) {
  int codigo = YWSJSON_OK;
  char* impresso = nullptr;
  const void* dados = in;
  // A length that came negative through the size_t of the broadcast.
  if (tamanho > SIZE_MAX / 2) {
    // A negative length marks a tree, as in YWSJSON_ELEMENTO: -1 arrives as SIZE_MAX, above the
    // limit tested. The tree is printed anew for each session and not freed here.
    impresso = YJSON_print(static_cast<const YJSON*>(in), 0);
    dados = impresso;
    tamanho = impresso != nullptr ? std::strlen(impresso) : 0;
    if (impresso == nullptr) codigo = YWSJSON_BROADCAST_NAO_IMPRIME;
  }
  if (codigo == YWSJSON_OK) {
    YWSJSON_ELEMENTO e{nullptr, 0};
    if (YWSJSON_ocupa_elemento(&e, dados, static_cast<int>(tamanho), kAntes, kDepois, 0) != YWSJSON_OK) {
      codigo = YWSJSON_SEM_MEMORIA;
    } else if (fila_poe(&u->tx, e) != YWSJSON_OK) {
      YWSJSON_libera_elemento(&e);
      codigo = YWSJSON_FILA_CHEIA;
    }
  }
  // The element holds its own copy, so the printed text can go whether or not it was queued.
  if (impresso != nullptr) YJSON_free(impresso);
  YWSOCK_x_callback_on_writable(s);
  if (codigo != YWSJSON_OK) YWSOCK_ctx_log_print(YWSOCK_pega_contexto(s), 1, "falha %d ao colocar na fila tx.", codigo);
}

int trata_json(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho) {
  YWSJSON_SRV* srv = registro(s);
  auto* u = static_cast<YWSJSON_SESSAO*>(usuario);
  if (srv == nullptr || u == nullptr) return 0;
  switch (motivo) {
    case YWSOCK_CALLBACK_SERVER_ESTABLISHED:
    case YWSOCK_CALLBACK_CLIENT_ESTABLISHED:
      // All fields are set before entra_na_lista, because passes and sends walk that list and use
      // the tx and retido of each session they find.
      u->parser = nullptr;
      u->sessao = s;
      u->retido = nullptr;
      fila_cria(&u->tx, srv->tam_fila_tx);
      entra_na_lista(srv, u);
      break;
    case YWSOCK_CALLBACK_CLOSED:
      // Off the list first, so that no send reaches a queue being destroyed. Bytes still retained
      // and elements not yet sent go with the session; what is already in rx stays for the
      // application.
      sai_da_lista(srv, u);
      delete static_cast<Retido*>(u->retido);
      u->retido = nullptr;
      YJPARSER_destroi(u->parser);
      u->parser = nullptr;
      fila_destroi(&u->tx);
      break;
    case YWSOCK_CALLBACK_SERVER_RECEIVE:
    case YWSOCK_CALLBACK_CLIENT_RECEIVE:
      recebe(srv, u, s, static_cast<const unsigned char*>(in), tamanho);
      // The writable callback asked for here runs retoma, which tries again what did not fit.
      YWSOCK_x_callback_on_writable(s);
      break;
    case YWSOCK_CALLBACK_WRITABLE:
      retoma(srv, u);
      escreve(s, u);
      break;
    case YWSOCK_CALLBACK_BROADCAST:
      if (in != nullptr) difunde(s, u, in, tamanho);
      break;
    default:
      break;
  }
  return 0;
}

int chama_json(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho) {
  return yv::guard(0, [&] { return trata_json(s, motivo, usuario, in, tamanho); });
}

// Puts a copy of the bytes into every session's send queue, or into none:
// a full queue is given passes to write until the record's time-out, and a
// copy that cannot be made leaves every queue as it was.
int envia_a_todos(YWSJSON_SRV* srv, const void* bytes, size_t n) {
  using relogio = std::chrono::steady_clock;
  // One deadline covers the whole call: with a time-out of 500, a first pass that takes 200 ms
  // leaves 300 for the next.
  const auto fim = relogio::now() + std::chrono::milliseconds(srv->timeout);
  for (;;) {
    bool vaga = true;
    // Every queue must show room before anything is placed, or some peers would get the message
    // and others not. The walk starts afresh after each pass, since a pass can add or remove
    // sessions.
    for (YWSJSON_SESSAO* u = srv->sessoes; u != nullptr && vaga; u = u->proxima) vaga = fila_tem_vaga(&u->tx);
    if (vaga) break;
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - relogio::now()).count();
    if (resta <= 0) {
      YWSOCK_ctx_log_print(srv->contexto, 1, "falha %d ao colocar na fila tx.", YWSJSON_FILA_CHEIA);
      return YWSJSON_FILA_CHEIA;
    }
    // escreve runs inside this pass and takes elements out; waiting without it would make no room.
    // The pass also receives, so rx can grow during a send.
    YWSOCK_escala(srv->contexto, static_cast<int>(resta));
  }
  // Each session needs its own copy, because its escreve frees what it sends. All are made before
  // the first is queued, so a failure halfway has only these to undo.
  std::vector<YWSJSON_ELEMENTO> copias;
  for (YWSJSON_SESSAO* u = srv->sessoes; u != nullptr; u = u->proxima) {
    YWSJSON_ELEMENTO e{nullptr, 0};
    if (YWSJSON_ocupa_elemento(&e, bytes, static_cast<int>(n), kAntes, kDepois, 0) != YWSJSON_OK) {
      for (YWSJSON_ELEMENTO& c : copias) YWSJSON_libera_elemento(&c);
      YWSOCK_ctx_log_print(srv->contexto, 1, "falha %d ao colocar na fila tx.", YWSJSON_SEM_MEMORIA);
      return YWSJSON_SEM_MEMORIA;
    }
    copias.push_back(e);
  }
  size_t i = 0;
  for (YWSJSON_SESSAO* u = srv->sessoes; u != nullptr; u = u->proxima) {
    // No pass runs between the two walks, so the list is the same and copias has one element per
    // session. The result is not looked at: room was seen in each queue, and only this thread
    // puts.
    fila_poe(&u->tx, copias[i++]);
    YWSOCK_x_callback_on_writable(u->sessao);
  }
  return YWSJSON_OK;
}

// ---- creation ----

YWSJSON_SRV* cria(const char* arquivo, int porta, bool servidor) {
  auto* srv = static_cast<YWSJSON_SRV*>(std::calloc(1, sizeof(YWSJSON_SRV)));
  if (srv == nullptr) return nullptr;
  // These values stand unless the file replaces them, and the limits further down apply to the
  // outcome, so the order of defaults, file and limits must be kept.
  srv->porta = porta != 0 ? porta : 8899;
  srv->timeout = 500;
  srv->tam_fila_rx = 16;
  srv->tam_fila_tx = 100;
  srv->versao = -1;
  srv->json = 1;
  std::strcpy(srv->diretorio_base, ".");
  bool cabe = true;
  {
    yvws::Configuracao cfg(arquivo != nullptr ? arquivo : "YWSJSON.CFG");
    cfg.inteiro("PORT", srv->porta, 1, 65535);
    // The call stands before "&& cabe" so that the path is read even when an earlier one did not
    // fit.
    cabe = cfg.texto("PATH_LOCAL", srv->diretorio_base, sizeof srv->diretorio_base) && cabe;
    cfg.inteiro("NIVEL_LOG", srv->nivel_log);
    cfg.inteiro("TIMEOUT", srv->timeout);
    // The lower bound is open because small sizes are raised afterwards: a setting of 5 becomes
    // 16.
    cfg.inteiro("TAM_FILA_RX", srv->tam_fila_rx, INT_MIN, kMaiorFila);
    cfg.inteiro("TAM_FILA_TX", srv->tam_fila_tx, INT_MIN, kMaiorFila);
    cfg.inteiro("OPCOES", srv->opcoes);
    cfg.inteiro("VERSAO_IETF", srv->versao);
    cfg.inteiro("JSON", srv->json);
    cfg.inteiro("SSL", srv->ssl);
    cabe = cfg.texto("CERTIFICADO", srv->certificado, sizeof srv->certificado) && cabe;
    cabe = cfg.texto("CHAVE_PRIVADA", srv->chave_privada, sizeof srv->chave_privada) && cabe;
  }
  if (!cabe) {
    std::free(srv);
    return nullptr;
  }
  size_t n = std::strlen(srv->diretorio_base);
  // "/srv/pos/" becomes "/srv/pos"; a lone "/" becomes empty and then ".".
  if (n > 0 && srv->diretorio_base[n - 1] == '/') srv->diretorio_base[--n] = '\0';
  if (n == 0) std::strcpy(srv->diretorio_base, ".");
  if (srv->timeout < 10) srv->timeout = 10;
  if (srv->tam_fila_rx < 16) srv->tam_fila_rx = 16;
  if (srv->tam_fila_tx < 32) srv->tam_fila_tx = 32;
  YWSOCK_log_muda_nivel(srv->nivel_log);
  // Port 0 makes a context that does not listen, and with SSL it also selects the client method.
  // srv goes along as the application pointer, from which registro finds it in the callbacks.
  srv->contexto = YWSOCK_cria_ssl_contexto(servidor ? srv->porta : 0, kProtocolos, 2, srv->opcoes, srv, srv->ssl,
                                           srv->certificado, srv->chave_privada);
  if (srv->contexto == nullptr) {
    std::free(srv);
    return nullptr;
  }
  YWSOCK_ctx_log_muda_identif(srv->contexto, "YWSJSON");
  // Made only once the context exists, so the failure path above has just the record to free.
  fila_cria(&srv->rx, srv->tam_fila_rx);
  return srv;
}

}  // namespace

extern "C" {

YWSJSON_SRV* YWSJSON_cria_B_servidor(const char* arquivo_cfg, int porta) {
  return yv::guard<YWSJSON_SRV*>(nullptr, [&] { return cria(arquivo_cfg, porta, true); });
}

YWSJSON_SRV* YWSJSON_cria_servidor(void) { return YWSJSON_cria_B_servidor(nullptr, 0); }

YWSJSON_SRV* YWSJSON_cria_B_cliente(const char* arquivo_cfg) {
  return yv::guard<YWSJSON_SRV*>(nullptr, [&] { return cria(arquivo_cfg, 0, false); });
}

YWSJSON_SRV* YWSJSON_cria_cliente(void) { return YWSJSON_cria_B_cliente(nullptr); }

void YWSJSON_destroi(YWSJSON_SRV* srv) {
  yv::guard_void([&] {
    if (srv == nullptr) return;
    // The sessions' close callbacks still see the record.
    YWSOCK_destroi(srv->contexto);
    // With the sessions closed nothing puts into rx any more, and what the application never
    // fetched can be freed.
    fila_destroi(&srv->rx);
    std::free(srv);
  });
}

// Retained bytes are tried before the pass, so a session whose bytes now all fit can be read again
// in this same pass.
int YWSJSON_escala(YWSJSON_SRV* srv) {
  if (srv == nullptr) return YWSOCK_ESCALA_FALHA;
  return yv::guard(YWSOCK_ESCALA_OK, [&] {
    // Room another thread made in the receive queue since the last pass.
    for (YWSJSON_SESSAO* u = srv->sessoes; u != nullptr; u = u->proxima) retoma(srv, u);
    return YWSOCK_escala(srv->contexto, srv->timeout);
  });
}

int YWSJSON_pega_porta(YWSJSON_SRV* srv) { return srv != nullptr ? srv->porta : 0; }

int YWSJSON_tem_conexao_ativa(YWSJSON_SRV* srv) {
  // Entry 1 is the JSON protocol; a session on "http-only" does not count.
  return srv != nullptr && YWSOCK_protoc_tem_conexao(srv->contexto, &kProtocolos[1]) ? 1 : 0;
}

int YWSJSON_rx_quantos(YWSJSON_SRV* srv) { return srv != nullptr ? fila_quantos(&srv->rx) : 0; }

int YWSJSON_proximo_rx(YWSJSON_SRV* srv, YWSJSON_ELEMENTO* elemento) {
  if (srv == nullptr || elemento == nullptr) return YWSJSON_FILA_VAZIA;
  return fila_tira(&srv->rx, elemento);
}

int YWSJSON_envia(YWSJSON_SRV* srv, const void* texto, int tamanho) {
  if (srv == nullptr || texto == nullptr) return YWSJSON_SEM_TEXTO;
  return yv::guard(YWSJSON_SEM_MEMORIA, [&] {
    // Zero is a valid length and queues an empty text; only a negative one makes texto a tree.
    if (tamanho >= 0) return envia_a_todos(srv, texto, static_cast<size_t>(tamanho));
    char* impresso = YJSON_print(static_cast<const YJSON*>(texto), 0);
    if (impresso == nullptr) return YWSJSON_NAO_IMPRIME;
    const size_t n = std::strlen(impresso);
    // An element's length is an int, so a longer print cannot be queued.
    const int r = n <= INT32_MAX ? envia_a_todos(srv, impresso, n) : YWSJSON_SEM_MEMORIA;
    YJSON_free(impresso);
    return r;
  });
}

int YWSJSON_json_envia(YWSJSON_SRV* srv, const YJSON* arvore) { return YWSJSON_envia(srv, arvore, -1); }

int YWSJSON_cli_protoc_conecta(YWSJSON_SRV* srv, const char* endereco, int porta, const char* protocolos) {
  if (srv == nullptr || endereco == nullptr) return YWSJSON_SEM_CONEXAO;
  return yv::guard(YWSJSON_SEM_CONEXAO, [&] {
    YWSOCK_CNX* s = YWSOCK_cli_conecta(srv->contexto, endereco, porta, "/", endereco,
                                       YWSOCK_nome_do_host_local(srv->contexto),
                                       protocolos != nullptr ? protocolos : "!yelvane-websocket", srv->versao);
    return s != nullptr ? YWSJSON_OK : YWSJSON_SEM_CONEXAO;
  });
}

// Offers the plain name, whereas a null list in the function above offers it with a leading "!".
int YWSJSON_cli_conecta(YWSJSON_SRV* srv, const char* endereco, int porta) {
  return YWSJSON_cli_protoc_conecta(srv, endereco, porta, kProtocolo);
}

int YWSJSON_tx_arquivo(YWSJSON_SRV* srv, const char* arquivo) {
  int fd = arquivo != nullptr ? ::open(arquivo, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return YWSJSON_ARQUIVO_NAO_ABRE;
  struct stat st = {};
  // Only a regular file has a size to rely on here, and the INT32_MAX limit keeps the later cast
  // to int exact.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    ::close(fd);
    return YWSJSON_ARQUIVO_NAO_ABRE;
  }
  const size_t n = static_cast<size_t>(st.st_size);
  // The extra byte keeps the request above zero for an empty file; malloc(0) may return null,
  // which would look like a lack of memory.
  auto* bytes = static_cast<char*>(std::malloc(n + 1));
  if (bytes == nullptr) {
    ::close(fd);
    return YWSJSON_ARQUIVO_SEM_MEMORIA;
  }
  const ssize_t lidos = ::read(fd, bytes, n);
  ::close(fd);
  int r = YWSJSON_ARQUIVO_INCOMPLETO;
  // There is a single read, so a file that shrank after fstat gives fewer bytes than n and nothing
  // is sent. The send copies the bytes, which lets the buffer be freed right after.
  if (lidos == static_cast<ssize_t>(n)) r = YWSJSON_envia(srv, bytes, static_cast<int>(n));
  std::free(bytes);
  return r;
}

int YWSJSON_ocupa_elemento(YWSJSON_ELEMENTO* elemento, const void* origem, int tamanho, int antes, int depois,
                           int termina) {
  if (elemento == nullptr) return YWSJSON_SEM_MEMORIA;
  // A tree is adopted and not copied; the reserves and termina do not apply to it.
  if (tamanho < 0) {
    *elemento = YWSJSON_ELEMENTO{const_cast<void*>(origem), tamanho};
    return YWSJSON_OK;
  }
  if (antes < 0) antes = 0;
  if (depois < 0) depois = 0;
  // Added as size_t, since the sum of three large ints could overflow. A text of 3 bytes with
  // termina and no reserves takes 4, its NUL at p[3]. A total of 0 still asks for one byte, so
  // that null means failure alone.
  const size_t total = static_cast<size_t>(antes) + static_cast<size_t>(tamanho) + static_cast<size_t>(depois) +
                       (termina ? 1 : 0);
  auto* p = static_cast<unsigned char*>(std::malloc(total > 0 ? total : 1));
  if (p == nullptr) return YWSJSON_SEM_MEMORIA;
  if (tamanho > 0 && origem != nullptr) std::memcpy(p + antes, origem, static_cast<size_t>(tamanho));
  if (termina) p[antes + tamanho] = '\0';
  *elemento = YWSJSON_ELEMENTO{p, tamanho};
  return YWSJSON_OK;
}

YWSJSON_ELEMENTO* YWSJSON_libera_elemento(YWSJSON_ELEMENTO* elemento) {
  if (elemento == nullptr || elemento->ptr == nullptr) return nullptr;
  // A tree is merely forgotten here, so whoever holds it must have destroyed it or passed it on
  // before this call.
  if (elemento->tamanho >= 0) std::free(elemento->ptr);
  *elemento = YWSJSON_ELEMENTO{nullptr, 0};
  return elemento;
}

void YWSJSON_log_zipa(YZIP_holder* sessao) { YWSOCK_log_zipa(sessao); }

}  // extern "C"
