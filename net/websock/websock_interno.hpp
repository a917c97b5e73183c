// The context and session records of the WebSocket library and the routines its parts share: table, closing, parsing, frames, log, digests.
#ifndef YV_WEBSOCK_INTERNO_HPP
#define YV_WEBSOCK_INTERNO_HPP

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "websock.h"

struct ssl_st;
struct ssl_ctx_st;

namespace yvws {

constexpr int kBufferPasso = 2063;  // one receive per session and pass; one handshake request
constexpr int kMaxNome = 64;        // header name buffer (63 characters)
constexpr int kMaxChaveCli = 150;   // a client's own handshake key text
constexpr int kMaxResposta = 30;    // the expected handshake answer

// Session modes: what the pass does with the socket.
enum Modo : int {
  kServidor = 0,          // SERVING (accepted)
  kCliente = 1,           // SERVING (client after its handshake)
  kEsperaProxy = 2,       // WAITING_PROXY_REPLY
  kEnviaHandshake = 3,    // ISSUE_HANDSHAKE
  kEsperaServidor = 4,    // WAITING_SERVER_REPLY
  kEscuta = 5,            // listening socket
};

// Session states.
enum Estado : int {
  kEsperaPedido = 0,      // server session waiting for a request
  kLendoCabecalho = 1,
  kFechando = 2,
  kEstabelecida = 3,
  kClienteNovo = 4,
  kFechoRespondido = 5,
};

// Time-out reasons.
enum Prazo : int {
  kPrazoProxy = 1,        // 5 s for the proxy's answer (and its connect)
  kPrazoServidor = 2,     // 5 s for the server's answer (and the connect)
  kPrazoAceite = 4,       // 6 s for a first request after an accept
  kPrazoRecepcao = 5,     // 120 s after a receive or a raw send
};

enum class Mascara : int { kNenhuma, kV4, kQuatro };

}  // namespace yvws

struct YWSOCK_CTX {
  int nivel_log;
  const char* identidade;     // null or identidade_buf
  char identidade_buf[32];
  void* aplic;
  // Which sockets a pass reads and tests for writing is kept in each session
  // (le, escreve): the pass polls, so descriptors of any number work.
  int max_conexoes;
  YWSOCK_CNX* tabela[YWSOCK_MAX_CONEXOES];
  int maior_conexao;
  int porta;
  char proxy_host[256];
  char host_local[1024];
  int proxy_porta;            // 0: no proxy
  int opcoes;
  std::time_t ultima_varredura;
  int n_protocolos;
  YWSOCK_PROTOCOLO protocolos[YWSOCK_MAX_PROTOCOLOS];
  uint64_t proxima_serie;     // numbers sessions, so a pass knows a slot's session is the one it polled
  ssl_ctx_st* tls = nullptr;  // every session speaks TLS when set
};

struct YWSOCK_CNX {
  YWSOCK_CTX* ctx;
  void* aplic;
  const YWSOCK_PROTOCOLO* protocolo;
  int credito_escrita;
  int estado;
  char nome[yvws::kMaxNome];
  int tam_nome;
  int estado_parser;
  YWSOCK_TOKEN tokens[YWSOCK_TOTAL_TOKENS];
  int versao;
  unsigned char rx_buf[YWSOCK_PRE_RESERVA + YWSOCK_MAX_PEDACO + 1];
  int rx_tam;
  int motivo_prazo;
  std::time_t prazo;
  int fd;
  int estado_quadro;
  char chave[yvws::kMaxChaveCli];
  unsigned char chave_mascara_v4[20];
  unsigned char mascara[4];
  unsigned char chave_quadro_v4[20];
  unsigned char pos_mascara;
  uint64_t restantes;
  unsigned char opcode;
  unsigned char fin;
  int pings_pendentes;
  yvws::Mascara funcao_mascara;
  unsigned char mascara_zero;
  int status_fecho;
  unsigned char bit_mascara;
  unsigned char resposta_esperada[yvws::kMaxResposta];
  int modo;
  std::string path, host;
  std::optional<std::string> origin, protocolos;
  YWSOCK_callback callback_cliente;
  void* usuario;
  // Beyond the record of the interface: pass bookkeeping.
  uint64_t serie;
  bool le;                    // in the read set
  bool escreve;               // in the write set
  bool conectando;            // a non-blocking connect is under way
  std::string proxy_pedido;   // the CONNECT request, sent once connected
  std::string proxy_resposta; // the proxy's answer so far
  // A send gave up with part of its bytes gone: whatever follows on the
  // stream would be read as the rest of them, so the pass closes it.
  bool quebrada = false;
  // What a plain session's sends had no room for in the socket yet: the
  // passes write it before anything else of the session, so that a peer
  // that reads slowly holds no pass up (see kMaxSaida).
  std::string saida;
  ssl_st* ssl = nullptr;      // the session's TLS, made on its first read or write
  // A fragmented message put together until its last frame: the data frame
  // with FIN clear that began it gives its opcode.
  std::string mensagem;
  bool em_mensagem = false;
  unsigned char opcode_mensagem = 0;
};

namespace yvws {

// ---- log (websock_log.cpp) ----
// Written when the context's level (the global one without a context) is at
// least `nivel`.
bool loga_em(const YWSOCK_CTX* c, int nivel);
void loga(const YWSOCK_CTX* c, int nivel, const char* formato, ...) __attribute__((format(printf, 3, 4)));
void despeja(const YWSOCK_CTX* c, int nivel, const char* titulo, const void* dados, size_t tamanho);
void despeja_texto(const YWSOCK_CTX* c, int nivel, const char* titulo, const void* dados, size_t tamanho);
int nivel_global();

// ---- context (websock_contexto.cpp) ----
// A server session on a connected socket, in the table and waiting for its
// first request; null when it could not be made (the socket is then closed).
YWSOCK_CNX* sessao_servidor(YWSOCK_CTX* c, int fd);
bool entra_na_tabela(YWSOCK_CTX* c, YWSOCK_CNX* s);
void sai_da_tabela(YWSOCK_CTX* c, YWSOCK_CNX* s);
bool na_tabela(const YWSOCK_CTX* c, const YWSOCK_CNX* s);
void poe_prazo(YWSOCK_CNX* s, int motivo, int segundos);
void limpa_prazo(YWSOCK_CNX* s);
// Calls a protocol's callback when there is one; 0 otherwise.
int chama(const YWSOCK_PROTOCOLO* p, YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho);
// Closes, calls reason 2 when the session was established, and frees it.
void fecha_e_libera(YWSOCK_CNX* s, int status);
// Frees what a session holds and the record (its socket already closed).
void libera_sessao(YWSOCK_CNX* s);
void fecha_soquete(YWSOCK_CNX* s);
// Whether two protocol names are the same (null matches only null).
bool mesmo_nome(const char* a, const char* b);

// ---- handshakes and parsing (websock_handshake.cpp) ----
// The record of a client session (no socket yet, in no table) with what its
// handshake will ask for; null when it could not be made.
YWSOCK_CNX* sessao_cliente(YWSOCK_CTX* c, const char* path, const char* host, const char* origin,
                           const char* protocolos, int versao);
void esvazia_tokens(YWSOCK_CNX* s);
void libera_tokens(YWSOCK_CNX* s);
// One byte of a header: 0 go on, -1 the session must be closed.
int cabecalho_byte(YWSOCK_CNX* s, unsigned char b);
// What one receive brought; -1 when the session was closed.
int parse(YWSOCK_CNX* s, unsigned char* dados, size_t n);
// Sends the handshake request of a mode-3 session into a buffer of
// kBufferPasso bytes; false when it closed the session.
bool envia_handshake_cliente(YWSOCK_CNX* s, char* buf);
// The server's answer is complete: true when the session is established.
// Refused, the session is closed.
bool client_handshake(YWSOCK_CNX* s);
// Completes a non-blocking connect seen ready, then sends what waited for
// it (the CONNECT request, or the handshake into buf); false when it closed
// the session.
bool termina_conexao(YWSOCK_CNX* s, char* buf);

// ---- frames (websock_quadro.cpp) ----
// The largest message a session puts together from fragments: what its
// receive buffer holds, so that it is handed over whole and in place.
constexpr size_t kMaiorMensagem = YWSOCK_MAX_PEDACO;
// One byte of an established session: 0 go on, -1 close, or minus the
// close status the session is to be closed with (1002, 1009).
int quadro_servidor(YWSOCK_CNX* s, unsigned char b);
int quadro_cliente(YWSOCK_CNX* s, unsigned char b);
// Sends every byte; false on an error or when the socket took nothing for
// kEsperaEnvioMs.
constexpr int kEsperaEnvioMs = 5000;
bool envia_tudo(int fd, const void* dados, size_t n);
// A plain session's send: what the socket takes now goes, and the rest waits
// in the session's output for the passes, up to kMaxSaida bytes waiting;
// beyond that the send waits for the peer as envia_tudo does. False when
// the connection failed or the peer took nothing for kEsperaEnvioMs.
constexpr size_t kMaxSaida = 64 * 1024;
bool envia_sessao(YWSOCK_CNX* s, const void* dados, size_t n);
// Writes what waits in the session's output, never waiting; false when the
// connection failed.
bool descarrega(YWSOCK_CNX* s);

// ---- TLS (websock_tls.cpp) ----
// A session's bytes, through its TLS when the context has one; the results
// and errno of recv and send (EAGAIN while a TLS handshake goes on).
ssize_t recebe(YWSOCK_CNX* s, void* buf, size_t n);
bool envia_tudo(YWSOCK_CNX* s, const void* dados, size_t n);
// Decrypted bytes already waiting in the session's TLS.
bool tls_pendente(const YWSOCK_CNX* s);
void tls_fecha(YWSOCK_CNX* s);
void tls_libera_contexto(YWSOCK_CTX* c);

// ---- digests, base64, random (websock_cripto.cpp) ----
int base64_codifica(const unsigned char* dados, size_t n, char* saida, size_t espaco);
int base64_decodifica(const char* texto, unsigned char* saida, size_t espaco);
bool autoteste_base64();
void md5(const void* dados, size_t n, unsigned char saida[16]);
void sha1(const void* dados, size_t n, unsigned char saida[20]);
void aleatorios(void* buf, size_t n);

}  // namespace yvws

#endif
