// The HTTP header parser, the dispatch of a session's input (policy request, plain GET and POST, upgrade), the server handshakes of every version, and the client's connection, request and answer check.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "websock_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace yvws {

namespace {

// Goes behind the Sec-WebSocket-Key before the SHA-1, both in the server's answer and in the
// answer the client expects, so both sides need the same text.
constexpr char kSufixoAceite[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// Last part of the text whose SHA-1 becomes chave_mascara_v4; used for version 4 only, by server
// and client alike.
constexpr char kSufixoMascaraV4[] = "61AC5F19-FBBA-4540-B96F-6561F1AB40A8";
// States of the header reader that are no slot. An estado_parser below YWSOCK_TOTAL_TOKENS is the
// slot whose value is being read, so these four must stay outside the slot range.
constexpr int kParserNome = 21, kParserPulaLinha = 22, kParserLf = 23, kParserCompleto = 24;

// The header text that selects each slot (none for the body).
constexpr const char* kCabecalhos[YWSOCK_TOTAL_TOKENS] = {
    "GET ",          "POST ",  nullptr,     "Content-Length:",      "Host:",
    "Connection:",   "Sec-WebSocket-Key1:", "Sec-WebSocket-Key2:",  "Sec-WebSocket-Protocol:",
    "Upgrade:",      "Origin:",             "Sec-WebSocket-Draft:", "\r\n",
    "Sec-WebSocket-Key:", "Sec-WebSocket-Version:", "Sec-WebSocket-Origin:", "Sec-WebSocket-Extensions:",
    "Sec-WebSocket-Accept:", "Sec-WebSocket-Nonce:", "HTTP/1.1 "};

// Takes the place of a header value that could not grow. With its NUL it has to fit in the 256
// bytes a slot starts with, since it is written when no more memory can be had.
constexpr char kPoucaMemoria[] = "!!! Pouca memoria !!!";

// True for an empty value too: a "Host:" with nothing behind it still has its buffer.
bool tem(const YWSOCK_CNX* s, int slot) { return s->tokens[slot].texto != nullptr; }
const char* valor(const YWSOCK_CNX* s, int slot) { return s->tokens[slot].texto; }
// A value as it came, NULs included: compared as a C text, "abc" NUL "junk"
// would pass for "abc".
std::string_view texto(const YWSOCK_CNX* s, int slot) {
  const YWSOCK_TOKEN& t = s->tokens[slot];
  return t.texto != nullptr ? std::string_view(t.texto, static_cast<size_t>(t.tamanho)) : std::string_view();
}

// A Version value that is no number an int holds: read with atoi,
// "4294967309" would be 13 and "abc" hixie-76.
constexpr int kVersaoInvalida = -2;

// The request's Version: -1 without one, kVersaoInvalida for a value that
// is no version number.
int versao_pedida(const YWSOCK_CNX* s) {
  if (!tem(s, WSI_TOKEN_VERSION)) return -1;
  const auto v = yv::decimal_value(texto(s, WSI_TOKEN_VERSION), static_cast<uint64_t>(INT32_MAX));
  return v ? static_cast<int>(*v) : kVersaoInvalida;
}

// A slot that has a buffer is left as it is. cabecalho_byte calls this for every body byte, so
// clearing here would lose the body read so far; for the same reason a repeated header goes on
// behind its first value.
bool aloca_token(YWSOCK_TOKEN& t) {
  if (t.texto != nullptr) return true;
  t.texto = static_cast<char*>(std::malloc(256));
  if (t.texto == nullptr) return false;
  t.texto[0] = '\0';
  t.tamanho = 0;
  t.capacidade = 256;
  return true;
}

// Drops the text but keeps the buffer, so tem still answers true for the slot; libera_tokens is
// what makes a header absent again.
void esvazia(YWSOCK_TOKEN& t) {
  t.tamanho = 0;
  if (t.texto != nullptr) t.texto[0] = '\0';
}

// One byte more for a value: -1 beyond the value's limit (the session is
// closed), 1 when no memory was left (the value says so), else 0.
int acrescenta(YWSOCK_CNX* s, int slot, unsigned char b) {
  YWSOCK_TOKEN& t = s->tokens[slot];
  const int limite = slot == WSI_TOKEN_BODY ? YWSOCK_MAX_CORPO : YWSOCK_MAX_VALOR;
  if (t.tamanho >= limite) {
    loga(s->ctx, 1, "Cabecalho %d com mais de %d bytes.", slot, limite);
    return -1;
  }
  // Two bytes have to be free, one for the new byte and one for the NUL. A slot of 256 therefore
  // grows to 1280 when its length reaches 254.
  if (t.capacidade - t.tamanho <= 2) {
    // The result goes into its own variable because a failed realloc leaves the old buffer valid,
    // and t.texto must go on pointing to it.
    auto* maior = static_cast<char*>(std::realloc(t.texto, static_cast<size_t>(t.capacidade) + 1024));
    if (maior == nullptr) {
      if (slot != WSI_TOKEN_BODY) {
        std::memcpy(t.texto, kPoucaMemoria, sizeof kPoucaMemoria);
        t.tamanho = static_cast<int>(sizeof kPoucaMemoria - 1);
      }
      return 1;
    }
    t.texto = maior;
    t.capacidade += 1024;
  }
  t.texto[t.tamanho++] = static_cast<char>(b);
  t.texto[t.tamanho] = '\0';
  return 0;
}

void completa(YWSOCK_CNX* s) {
  // From here on cabecalho_byte takes every byte as body. A request with a version above 0 has no
  // key bytes behind its empty line, so that slot's text is emptied while its buffer stays.
  s->estado_parser = kParserCompleto;
  if (versao_pedida(s) > 0) esvazia(s->tokens[WSI_TOKEN_CHALLENGE]);
}

// The empty line: the header ends unless hixie-76 bytes follow it.
void linha_vazia(YWSOCK_CNX* s) {
  const int pedida = versao_pedida(s);
  // What stays in the challenge slot is an Upgrade with no Version (-1), or one up to 3, on a
  // session whose own version is at most 3: valor_byte then collects the raw bytes. On the client,
  // s->versao tells the case, as an answer need not carry a Version.
  if (!tem(s, WSI_TOKEN_UPGRADE) || pedida > 3 || pedida == kVersaoInvalida || s->versao > 3) completa(s);
}

// How many raw bytes follow the empty line: a server reads the client's 8 key bytes, a client
// waiting for the answer reads the 16 bytes of the MD5 digest.
size_t desafio_esperado(const YWSOCK_CNX* s) {
  if (tem(s, WSI_TOKEN_VERSION)) return 8;
  return s->modo == kEsperaServidor ? 16 : 8;
}

// Matches the name as it grows: after each byte the whole text so far is compared, without regard
// to case, with the text of each slot. "Host:" is found at its fifth byte, and the byte after it
// already goes to valor_byte.
int nome_byte(YWSOCK_CNX* s, unsigned char b) {
  // Keeps one place of nome for the NUL; a name that long matches nothing and its line is skipped.
  if (s->tam_nome >= kMaxNome - 1) {
    s->estado_parser = kParserPulaLinha;
    return 0;
  }
  s->nome[s->tam_nome++] = static_cast<char>(b);
  s->nome[s->tam_nome] = '\0';
  for (int slot = 0; slot < YWSOCK_TOTAL_TOKENS; ++slot) {
    const char* texto = kCabecalhos[slot];
    if (texto == nullptr || std::strlen(texto) != static_cast<size_t>(s->tam_nome) ||
        strncasecmp(texto, s->nome, static_cast<size_t>(s->tam_nome)) != 0)
      continue;
    // Both origin headers share one slot, so the handshakes look for the origin in a single place.
    if (slot == WSI_TOKEN_SWORIGIN) slot = WSI_TOKEN_ORIGIN;
    if (!aloca_token(s->tokens[slot])) {
      // Without memory for the slot the line is skipped, and the header counts as absent.
      s->estado_parser = kParserPulaLinha;
      return 0;
    }
    s->estado_parser = slot;
    // The empty line is found like a name, by the "\r\n" entry of the table. linha_vazia decides
    // at once whether the header ends here or this slot goes on taking bytes.
    if (slot == WSI_TOKEN_CHALLENGE) linha_vazia(s);
    return 0;
  }
  // A colon without a match means an unknown header. Without a colon the name may still grow into
  // a known one.
  if (s->tam_nome >= kMaxNome - 1 || b == ':') s->estado_parser = kParserPulaLinha;
  return 0;
}

// Adds one byte to the slot that estado_parser names; -1 only when the value passes its limit,
// which makes parse_um close the session.
int valor_byte(YWSOCK_CNX* s, unsigned char b) {
  const int slot = s->estado_parser;
  YWSOCK_TOKEN& t = s->tokens[slot];
  if (slot == WSI_TOKEN_CHALLENGE) {
    // Raw key bytes: every one counts, blanks and CR included.
    int r = acrescenta(s, slot, b);
    if (r < 0) return -1;
    // Raw bytes have no end mark, so only their count can end the header here.
    if (static_cast<size_t>(t.tamanho) >= desafio_esperado(s)) completa(s);
    return 0;
  }
  // Only blanks before the value are dropped. Later ones are kept, which the hixie-76 keys depend
  // on, since their blanks are counted.
  if (t.tamanho == 0 && b == ' ') return 0;
  if (b == '\r') {
    s->estado_parser = kParserLf;
    return 0;
  }
  // In a request line the value is the path alone: "GET /a HTTP/1.1" leaves "/a". The status line
  // of an answer is not cut, so its slot holds the code and the words behind it.
  if ((slot == WSI_TOKEN_GET || slot == WSI_TOKEN_POST) && b == ' ') {
    s->estado_parser = kParserPulaLinha;
    return 0;
  }
  int r = acrescenta(s, slot, b);
  if (r < 0) return -1;
  // The rest of the line is skipped, or it would be added behind the out-of-memory text.
  if (r > 0) s->estado_parser = kParserPulaLinha;
  return 0;
}

// hixie-76 key: its digits as a number divided by its count of blanks. The
// quotient goes into the challenge as 4 bytes: one past 32 bits is refused,
// never cut to its low bits.
bool interpreta_chave(const YWSOCK_CTX* c, std::string_view chave, uint32_t& numero) {
  // "1 2 6" has the digits 126 and two blanks, which gives 63. Other characters are noise and are
  // passed over, so the client may mix them in.
  uint64_t n = 0;
  int digitos = 0, brancos = 0;
  for (char ch : chave) {
    if (ch >= '0' && ch <= '9') {
      // 19 digits always fit in 64 bits, 20 might not; the count stops the loop before n can
      // overflow.
      if (++digitos > 19) break;
      n = n * 10 + static_cast<uint64_t>(ch - '0');
    } else if (ch == ' ') {
      ++brancos;
    }
  }
  // The test for no blanks has to come before the remainder, which would otherwise divide by zero.
  if (digitos == 0 || digitos > 19 || brancos == 0 || n % static_cast<uint64_t>(brancos) != 0 ||
      n / static_cast<uint64_t>(brancos) > UINT32_MAX) {
    loga(c, 1, "interpret_key(%s) falhou.", std::string(chave).c_str());
    return false;
  }
  numero = static_cast<uint32_t>(n / static_cast<uint64_t>(brancos));
  return true;
}

// Written byte by byte so that the result does not depend on the byte order of the machine.
void big_endian32(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// MD5 of the two key numbers (4 bytes big-endian each) and 8 more bytes.
void desafio_76(uint32_t n1, uint32_t n2, const void* oito, unsigned char saida[16]) {
  // The server calls this with the numbers it read from the keys, the client with those it drew,
  // so equal digests prove that the keys were understood. oito must point to at least 8 bytes.
  unsigned char bloco[16];
  big_endian32(n1, bloco);
  big_endian32(n2, bloco + 4);
  std::memcpy(bloco + 8, oito, 8);
  md5(bloco, sizeof bloco, saida);
}

// base64 of the SHA-1 of a text and a suffix.
bool aceite(std::string_view chave, const char* sufixo, char* saida, size_t espaco) {
  // False when the result does not fit: 20 bytes of digest make 28 characters, so saida needs 29
  // with the NUL.
  std::string tudo(chave);
  tudo += sufixo;
  unsigned char hash[20];
  sha1(tudo.data(), tudo.size(), hash);
  return base64_codifica(hash, sizeof hash, saida, espaco) >= 0;
}

// Declared on its own to carry the attribute, which lets the compiler check the arguments against
// the format.
std::string formata(const char* formato, ...) __attribute__((format(printf, 1, 2)));
std::string formata(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  va_list copia;
  va_copy(copia, args);
  // The first pass only measures. It uses up its argument list, hence the copy; the second pass
  // writes with the original.
  int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size passed includes the NUL, which falls on the terminator the string itself keeps. A
  // format error (n below 0) leaves an empty string.
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, formato, args);
  va_end(args);
  return s;
}

// Nothing to allocate counts as success: no protocol, a size of 0, or an area the session already
// has. The new memory is not zeroed.
bool aloca_usuario(YWSOCK_CNX* s, const YWSOCK_PROTOCOLO* p) {
  if (p == nullptr || p->tamanho_usuario == 0 || s->usuario != nullptr) return true;
  s->usuario = std::malloc(p->tamanho_usuario);
  if (s->usuario == nullptr) {
    loga(s->ctx, 1, "Out of memory for conn user space.");
    return false;
  }
  return true;
}

bool envia_resposta(YWSOCK_CNX* s, const std::string& resposta) {
  std::string copia = resposta;  // the raw send writes nothing around it, but takes a mutable buffer
  if (YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(copia.data()), copia.size(), YWSOCK_ENVIA_HTTP) != 0) {
    loga(s->ctx, 1, "ERROR writing to socket");
    return false;
  }
  return true;
}

// Turns the input over to the frame readers, which must start at the first byte of a frame, so
// their progress is reset as well. Called once a handshake has succeeded and before the
// application hears of it.
void estabelece(YWSOCK_CNX* s) {
  s->estado = kEstabelecida;
  s->estado_quadro = 0;
  s->restantes = 0;
  s->rx_tam = 0;
}

// The request's values that a server's answer repeats. The header reader
// keeps a bare LF inside a value: one holding it (or a CR) fails the
// handshake, so nothing the client wrote becomes a line of the answer.
bool ecos_de_uma_linha(const YWSOCK_CNX* s, std::initializer_list<int> slots) {
  for (int slot : slots) {
    if (tem(s, slot) && !yv::one_line(valor(s, slot))) {
      loga(s->ctx, 1, "handshake: %s com CR ou LF recusado.", kCabecalhos[slot]);
      return false;
    }
  }
  return true;
}

// Version 0. A failure returns -1 with the session still open; upgrade closes it.
int handshake_00(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  if (!tem(s, WSI_TOKEN_ORIGIN) || !tem(s, WSI_TOKEN_HOST) || !tem(s, WSI_TOKEN_KEY1) || !tem(s, WSI_TOKEN_KEY2) ||
      s->tokens[WSI_TOKEN_CHALLENGE].tamanho < 8)
    return -1;
  if (!ecos_de_uma_linha(s, {WSI_TOKEN_ORIGIN, WSI_TOKEN_HOST, WSI_TOKEN_GET, WSI_TOKEN_PROTOCOL})) return -1;
  if (!aloca_usuario(s, s->protocolo)) return -1;
  std::string r;
  // Building the strings may throw for lack of memory; caught here, it ends as an ordinary failed
  // handshake.
  try {
    r = formata(
        "HTTP/1.1 101 WebSocket Protocol Handshake\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Origin: %s\r\nSec-WebSocket-Location: %s://%s%s\r\n",
        valor(s, WSI_TOKEN_ORIGIN), "ws", valor(s, WSI_TOKEN_HOST),
        tem(s, WSI_TOKEN_GET) ? valor(s, WSI_TOKEN_GET) : "/");
    if (tem(s, WSI_TOKEN_PROTOCOL)) r += formata("Sec-WebSocket-Protocol: %s\r\n", valor(s, WSI_TOKEN_PROTOCOL));
    r += "\r\n";
  } catch (...) {
    loga(c, 1, "Out of memory for response buffer.");
    return -1;
  }
  uint32_t n1 = 0, n2 = 0;
  if (!interpreta_chave(c, texto(s, WSI_TOKEN_KEY1), n1) || !interpreta_chave(c, texto(s, WSI_TOKEN_KEY2), n2))
    return -1;
  unsigned char resumo[16];
  desafio_76(n1, n2, valor(s, WSI_TOKEN_CHALLENGE), resumo);
  // The digest follows the empty line as 16 raw bytes. It may hold NULs, so it is added by length
  // and not through formata.
  r.append(reinterpret_cast<char*>(resumo), sizeof resumo);
  despeja(c, 6, "Resposta", r.data(), r.size());
  if (!envia_resposta(s, r)) return -1;
  // The state changes before the callback, so the application finds the session already
  // established.
  estabelece(s);
  chama(s->protocolo, s, YWSOCK_CALLBACK_SERVER_ESTABLISHED, s->usuario, nullptr, 0);
  return 0;
}

// Serves every version from 4 on; only version 4 gets a nonce in the answer and a mask key of its
// own. As in handshake_00, closing after a -1 is left to upgrade.
int handshake_0405(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  if (!tem(s, WSI_TOKEN_HOST)) {
    loga(c, 1, "handshake_0405: faltando HOST.");
    return -1;
  }
  if (!tem(s, WSI_TOKEN_KEY)) {
    loga(c, 1, "handshake_0405: faltando KEY.");
    return -1;
  }
  if (!ecos_de_uma_linha(s, {WSI_TOKEN_PROTOCOL})) return -1;
  const YWSOCK_TOKEN& chave = s->tokens[WSI_TOKEN_KEY];
  if (chave.tamanho >= 128) {
    loga(c, 1, "handshake_0405: cliente enviou \"handshake key\" muito longa (max=%d).", 128);
    return -1;
  }
  char aceito[165];
  if (!aceite(std::string_view(chave.texto, static_cast<size_t>(chave.tamanho)), kSufixoAceite, aceito,
              sizeof aceito)) {
    loga(c, 1, "Base64 encoded hash too long.");
    return -1;
  }
  if (!aloca_usuario(s, s->protocolo)) return -1;
  unsigned char aleatorio[16];
  aleatorios(aleatorio, sizeof aleatorio);
  char nonce[64];
  if (base64_codifica(aleatorio, sizeof aleatorio, nonce, sizeof nonce) < 0) {
    loga(c, 1, "Failed to base 64 encode the nonce.");
    return -1;
  }
  std::string r;
  try {
    r = formata("HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: %s\r\n",
                aceito);
    if (s->versao == 4) r += formata("Sec-WebSocket-Nonce: %s\r\n", nonce);
    if (tem(s, WSI_TOKEN_PROTOCOL)) r += formata("Sec-WebSocket-Protocol: %s\r\n", valor(s, WSI_TOKEN_PROTOCOL));
    r += "\r\n";
    if (s->versao == 4) {
      // Key, nonce and suffix in this order; client_handshake joins the same three, so both ends
      // get the same 20 bytes. It is done before the answer goes out, so the mask key is ready for
      // the first frame.
      std::string m(chave.texto, static_cast<size_t>(chave.tamanho));
      m += nonce;
      m += kSufixoMascaraV4;
      sha1(m.data(), m.size(), s->chave_mascara_v4);
    }
  } catch (...) {
    loga(c, 1, "Out of memory for response buffer.");
    return -1;
  }
  despeja(c, 9, "Resposta", r.data(), r.size());
  if (!envia_resposta(s, r)) return -1;
  estabelece(s);
  chama(s->protocolo, s, YWSOCK_CALLBACK_SERVER_ESTABLISHED, s->usuario, nullptr, 0);
  return 0;
}

// Has no answer of its own for version 0, which uses no mask: both callers settle that case before
// they ask.
Mascara mascara_da_versao(int versao) {
  if (versao == 4) return Mascara::kV4;
  return Mascara::kQuatro;
}

// Drafts 1 to 3 and 9 to 12 are refused, by the server in upgrade and by the client before it
// connects.
bool versao_conhecida(int v) { return v == 0 || (v >= 4 && v <= 8) || v == 13; }

bool nome_vazio(const char* nome) { return nome == nullptr || *nome == '\0'; }

// Picks the protocol, asks the application, checks the version and then runs the handshake for it.
// Each -1 comes after fecha_e_libera, so the caller must not touch the session again; parse
// returns at once on it.
int upgrade(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  const char* pedido = valor(s, WSI_TOKEN_PROTOCOL);
  const YWSOCK_PROTOCOLO* achado = nullptr;
  for (int i = 0; i < c->n_protocolos && achado == nullptr; ++i) {
    const YWSOCK_PROTOCOLO* p = &c->protocolos[i];
    // A request that names a protocol needs an entry equal to the whole header value; one that
    // names none gets the first entry without a name.
    if (pedido != nullptr ? (p->nome != nullptr && texto(s, WSI_TOKEN_PROTOCOL) == p->nome) : nome_vazio(p->nome))
      achado = p;
  }
  if (achado == nullptr) {
    loga(c, 1, "[%s]Protocolo nao suportado.", pedido != nullptr ? pedido : "?");
    fecha_e_libera(s, 0);
    return -1;
  }
  s->protocolo = achado;
  if (tem(s, WSI_TOKEN_VERSION)) s->versao = versao_pedida(s);
  // The application is asked before the version is checked and before a user area is allocated;
  // the header slots are passed in the place where later callbacks get that area. Anything but 0
  // refuses the connection.
  if (chama(achado, s, YWSOCK_CALLBACK_PROTOCOL_FILTER, s->tokens, nullptr, 0) != 0) {
    loga(c, 1, "[%s]Conexao recusada pelo aplicativo.", pedido != nullptr ? pedido : "?");
    fecha_e_libera(s, 0);
    return -1;
  }
  if (s->versao == kVersaoInvalida) {
    loga(c, 1, "Unknown client spec version %s.", std::string(texto(s, WSI_TOKEN_VERSION)).c_str());
    fecha_e_libera(s, 0);
    return -1;
  }
  if (!versao_conhecida(s->versao)) {
    loga(c, 1, "Unknown client spec version %d.", s->versao);
    fecha_e_libera(s, 0);
    return -1;
  }
  // Version 0 must be caught here, since mascara_da_versao would give it a four-byte mask.
  s->funcao_mascara = s->versao == 0 ? Mascara::kNenhuma : mascara_da_versao(s->versao);
  int r;
  if (s->versao == 0) {
    r = handshake_00(s);
  } else {
    loga(c, 9, "YWSOCKL_parse calling handshake_04.");
    r = handshake_0405(s);
  }
  if (r != 0) {
    fecha_e_libera(s, 0);
    return -1;
  }
  loga(c, 1, "accepted v%02d connection.", s->versao);
  return 0;
}

void loga_pedido(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  // Spares the walk over the slots when nothing would be logged at this level.
  if (!loga_em(c, 1)) return;
  for (int slot = 0; slot < YWSOCK_TOTAL_TOKENS; ++slot) {
    const YWSOCK_TOKEN& t = s->tokens[slot];
    if (t.texto == nullptr) continue;
    const char* nome = kCabecalhos[slot] != nullptr ? kCabecalhos[slot] : "BODY";
    if (slot == WSI_TOKEN_CHALLENGE)
      loga(c, 1, "%2d:\"\\r\\n\".", slot);
    else if (t.tamanho == 0)
      loga(c, 1, "%2d:\"%s\".", slot, nome);
    else if (t.tamanho <= 112)
      loga(c, 1, "%2d:\"%s %*.*s\".", slot, nome, t.tamanho, t.tamanho, t.texto);
    else
      despeja_texto(c, 1, nome, t.texto, static_cast<size_t>(t.tamanho));
  }
}

// Plain requests go to the first protocol, whatever its name. A result other than 0 is only
// logged: the session stays open and waits for its next request.
int pedido_http(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  loga_pedido(s);
  const YWSOCK_PROTOCOLO* p0 = &c->protocolos[0];
  if (p0->callback != nullptr) {
    if (tem(s, WSI_TOKEN_GET)) {
      // The path is passed as a NUL-terminated text with length 0; only a POST with a body passes
      // a real length.
      if (chama(p0, s, YWSOCK_CALLBACK_HTTP_REQUEST, s->usuario, s->tokens[WSI_TOKEN_GET].texto, 0) != 0)
        loga(c, 1, "Callback HTTP GET falhou.");
    } else if (tem(s, WSI_TOKEN_POST)) {
      const YWSOCK_TOKEN& corpo = s->tokens[WSI_TOKEN_BODY];
      int r = 0;
      if (corpo.texto != nullptr && corpo.tamanho > 0) {
        const YWSOCK_TOKEN& path = s->tokens[WSI_TOKEN_POST];
        std::string texto;
        try {
          texto.reserve(static_cast<size_t>(path.tamanho + corpo.tamanho) + 1);
          // Path and body become one text: "/form" with the body "a=1" reaches the callback as
          // "/form?a=1", length 9.
          texto.append(path.texto, static_cast<size_t>(path.tamanho)).append("?").append(corpo.texto, static_cast<size_t>(corpo.tamanho));
        } catch (...) {
          loga(c, 1, "Falha ao alocar %lu bytes para callback HTTP POST.",
               static_cast<unsigned long>(path.tamanho + corpo.tamanho + 2));
          // Without memory the request is dropped before any callback, but the session goes on
          // with the next one.
          s->estado = kEsperaPedido;
          return 0;
        }
        r = chama(p0, s, YWSOCK_CALLBACK_HTTP_REQUEST, s->usuario, texto.data(), texto.size());
      } else {
        r = chama(p0, s, YWSOCK_CALLBACK_HTTP_REQUEST, s->usuario, s->tokens[WSI_TOKEN_POST].texto, 0);
      }
      if (r != 0) loga(c, 1, "Callback HTTP POST falhou.");
    } else {
      loga(c, 1, "HTTP diferente de GET e de POST.");
    }
  }
  s->estado = kEsperaPedido;
  return 0;
}

// The two hixie-76 keys of a client: noise and blanks walked into the
// decimal text of number times blanks.
void insere(std::string& chave, int quantos, uint32_t semente, bool branco) {
  // Starting at 1 keeps the first digit in front. Each bit of semente decides whether one more
  // character is stepped over: "126" with one blank and a seed of 1 becomes "12 6".
  size_t pos = 1;
  while (quantos-- > 0) {
    if (pos < chave.size() && (semente & 1) != 0) ++pos;
    semente >>= 1;
    // Noise runs from 33 to 47, '!' to '/': neither digits nor blanks, so interpreta_chave still
    // reads the same number.
    char ch = branco ? ' ' : static_cast<char>(33 + (semente & 0xFFFF) % 15);
    chave.insert(pos, 1, ch);
    ++pos;
  }
}

uint32_t aleatorio32() {
  uint32_t v;
  aleatorios(&v, sizeof v);
  return v;
}

// Gives the digits and the noise of a key but not its blanks: the caller has to insert exactly
// brancos of them, or the server's division gives another number.
std::string chave_76(uint32_t& numero, int& brancos) {
  unsigned char b;
  aleatorios(&b, 1);
  // From 1 to 12, never 0, as it divides just below.
  brancos = 1 + b % 12;
  uint32_t maximo = 4294967295u / static_cast<uint32_t>(brancos);
  // Staying under maximo keeps the product within 32 bits: with 3 blanks numero is at most
  // 1431655764, and three times that is 4294967292.
  numero = aleatorio32() % maximo;
  std::string chave = std::to_string(numero * static_cast<uint32_t>(brancos));
  int ruido = static_cast<int>(1 + aleatorio32() % 12);
  insere(chave, ruido, aleatorio32(), false);
  return chave;
}

// Compares whole items between commas, with case, and skips blanks after a comma only: "chat, log"
// holds "log" but not "lo".
bool tem_protocolo_na_lista(const std::string& lista, std::string_view nome) {
  size_t i = 0;
  while (i <= lista.size()) {
    size_t fim = lista.find(',', i);
    if (fim == std::string::npos) fim = lista.size();
    if (lista.compare(i, fim - i, nome) == 0) return true;
    i = fim + 1;
    while (i < lista.size() && lista[i] == ' ') ++i;
  }
  return false;
}

std::string minusculas(std::string_view t) {
  std::string s(t);
  // tolower is undefined for negative values, which a plain char above 127 may be, hence the cast
  // to unsigned char.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool resolve(const char* nome, int porta, sockaddr_in& ender) {
  addrinfo dicas = {};
  // With IPv4 alone asked for, the address found is a sockaddr_in, which the memcpy below counts
  // on. The first address is taken, and the lookup may block.
  dicas.ai_family = AF_INET;
  dicas.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(nome, nullptr, &dicas, &res) != 0 || res == nullptr) return false;
  std::memcpy(&ender, res->ai_addr, sizeof ender);
  ender.sin_port = htons(static_cast<uint16_t>(porta));
  ::freeaddrinfo(res);
  return true;
}

// Once the session exists, each failure undoes just what was done up to there: the socket is
// closed, the table entry removed if there is one, and the session released last.
YWSOCK_CNX* cli_conecta(YWSOCK_CTX* c, const char* endereco, int porta, const char* path, const char* host,
                        const char* origin, const char* protocolos, int versao) {
  if (endereco == nullptr || path == nullptr || host == nullptr) return nullptr;
  // Each text goes into a line of the request (the address into the
  // proxy's CONNECT line): a CR or LF would add lines of the caller's.
  const std::pair<const char*, const char*> textos[] = {
      {"endereco", endereco}, {"path", path}, {"host", host}, {"origin", origin}, {"protocolo", protocolos}};
  for (const auto& [qual, texto] : textos) {
    if (texto != nullptr && !yv::one_line(texto)) {
      loga(c, 3, "Cliente: %s com CR ou LF recusado.", qual);
      return nullptr;
    }
  }
  if (versao == -1) versao = 13;
  if (!versao_conhecida(versao)) {
    loga(c, 3, "Cliente ietf version %d nao suportado.", versao);
    return nullptr;
  }
  // The port goes into 16 bits (and into the CONNECT line): 65616 would
  // reach port 80.
  if (porta < 1 || porta > 65535) {
    loga(c, 3, "Cliente: porta %d invalida.", porta);
    return nullptr;
  }
  // A session without a slot would never be serviced.
  bool vaga = false;
  // Looked for before anything is allocated, resolved or opened, so a full table costs nothing.
  for (int i = 0; i < c->max_conexoes; ++i) vaga = vaga || c->tabela[i] == nullptr;
  if (!vaga) {
    loga(c, 3, "tabela de controles cheia.");
    return nullptr;
  }
  YWSOCK_CNX* s = sessao_cliente(c, path, host, origin, protocolos, versao);
  if (s == nullptr) return nullptr;
  const bool proxy = c->proxy_porta != 0;
  const char* destino = proxy ? c->proxy_host : endereco;
  sockaddr_in ender = {};
  if (!resolve(destino, proxy ? c->proxy_porta : porta, ender)) {
    loga(c, 3, "Unable to get host name from %s.", destino);
    libera_sessao(s);
    return nullptr;
  }
  // The socket does not block, so connect usually comes back with EINPROGRESS; termina_conexao
  // carries on from there.
  s->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s->fd < 0) {
    loga(c, 3, "Unable to open socket.");
    libera_sessao(s);
    return nullptr;
  }
  if (!entra_na_tabela(c, s)) {
    fecha_soquete(s);
    libera_sessao(s);
    return nullptr;
  }
  int r = ::connect(s->fd, reinterpret_cast<sockaddr*>(&ender), sizeof ender);
  if (r != 0 && errno != EINPROGRESS) {
    loga(c, 3, "Connect failed(fd=%lu,sessao x%lX).", static_cast<unsigned long>(s->fd),
         reinterpret_cast<unsigned long>(s));
    fecha_soquete(s);
    sai_da_tabela(c, s);
    libera_sessao(s);
    return nullptr;
  }
  // True while the connection is still pending; a connect that succeeded at once leaves nothing to
  // wait for.
  s->conectando = r != 0;
  int um = 1;
  ::setsockopt(s->fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  if (proxy) {
    // Kept in the session because a pending connection sends it only later, from termina_conexao.
    s->proxy_pedido = formata("CONNECT %s:%u HTTP/1.0\r\nUser-agent: %s\r\n\r\n", endereco,
                              static_cast<unsigned>(porta), "YWSOCK");
    s->modo = kEsperaProxy;
    if (!s->conectando && !envia_tudo(s, s->proxy_pedido.data(), s->proxy_pedido.size())) {
      loga(c, 3, "ERROR writing to proxy socket.");
      fecha_soquete(s);
      sai_da_tabela(c, s);
      libera_sessao(s);
      return nullptr;
    }
    poe_prazo(s, kPrazoProxy, 5);
    return s;
  }
  s->modo = kEnviaHandshake;
  if (s->conectando) poe_prazo(s, kPrazoServidor, 5);
  // The session may be gone when YWSOCK_escala returns, and its address may belong to a newer one.
  // So s is read only after the table still shows that pointer, and the series number tells the
  // two apart.
  const uint64_t serie = s->serie;
  YWSOCK_escala(c, 400);
  for (int i = 0; i < c->max_conexoes; ++i)
    if (c->tabela[i] == s && s->serie == serie) return s;
  return nullptr;
}

// Appends to the request being built; false when it would not fit.
bool acrescenta_pedido(char* buf, size_t& usado, size_t limite, const char* formato, ...)
    __attribute__((format(printf, 4, 5)));
bool acrescenta_pedido(char* buf, size_t& usado, size_t limite, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  // vsnprintf returns the length it wanted to write. With 10 bytes left, 9 characters fit beside
  // the NUL; from 10 on the text was cut and usado stays as it was.
  int n = std::vsnprintf(buf + usado, limite - usado, formato, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= limite - usado) return false;
  usado += static_cast<size_t>(n);
  return true;
}

}  // namespace

// Prepares a client session without touching the network. path and host must not be null, origin
// and protocolos may be; all four are copied, so the caller's texts need not outlive the call.
YWSOCK_CNX* sessao_cliente(YWSOCK_CTX* c, const char* path, const char* host, const char* origin,
                           const char* protocolos, int versao) {
  auto* s = new (std::nothrow) YWSOCK_CNX();
  if (s == nullptr) {
    loga(c, 0, "Out of memory allocing new connection.");
    return nullptr;
  }
  s->ctx = c;
  s->aplic = c->aplic;
  s->fd = -1;
  // Never repeated by a later session of the same context, which is what cli_conecta relies on to
  // recognise its own.
  s->serie = ++c->proxima_serie;
  s->versao = versao;
  s->estado = kClienteNovo;
  try {
    s->path = path;
    s->host = host;
    if (origin != nullptr) s->origin = origin;
    if (protocolos != nullptr) s->protocolos = protocolos;
  } catch (...) {
    libera_sessao(s);
    return nullptr;
  }
  std::string primeiro = s->protocolos ? s->protocolos->substr(0, s->protocolos->find(',')) : std::string();
  // Provisional: it hears of a failed handshake, and client_handshake replaces it with the
  // callback of the agreed protocol. Without a match in the table the first protocol's stays.
  s->callback_cliente = c->protocolos[0].callback;
  for (int i = 0; s->protocolos && i < c->n_protocolos; ++i) {
    const char* nome = c->protocolos[i].nome;
    if (nome != nullptr && std::strncmp(nome, primeiro.c_str(), primeiro.size()) == 0) {
      s->callback_cliente = c->protocolos[i].callback;
      break;
    }
  }
  s->funcao_mascara = versao == 0 || (c->opcoes & YWSOCK_OPCAO_SEM_MASCARA) != 0 ? Mascara::kNenhuma
                                                                                : mascara_da_versao(versao);
  esvazia_tokens(s);
  return s;
}

// A header counts as seen while its slot has a buffer, so emptying frees them.
void esvazia_tokens(YWSOCK_CNX* s) { libera_tokens(s); }

void libera_tokens(YWSOCK_CNX* s) {
  // Resetting the whole slot clears the pointer too, so a second call frees nothing twice and tem
  // answers false.
  for (auto& t : s->tokens) {
    std::free(t.texto);
    t = {};
  }
}

// Takes one header or body byte according to estado_parser; -1 only when a value passes its limit,
// and then the caller closes the session.
int cabecalho_byte(YWSOCK_CNX* s, unsigned char b) {
  switch (s->estado_parser) {
    case kParserNome:
      return nome_byte(s, b);
    case kParserPulaLinha:
      if (b == '\r') s->estado_parser = kParserLf;
      return 0;
    case kParserLf:
      if (b == '\n') {
        s->estado_parser = kParserNome;
        s->tam_nome = 0;
      } else {
        // A CR counts as a line end only with an LF right behind it; otherwise the rest of the
        // line is skipped.
        s->estado_parser = kParserPulaLinha;
      }
      return 0;
    case kParserCompleto:
      // The body's buffer comes with its first byte, so a request without a body never has one.
      if (!aloca_token(s->tokens[WSI_TOKEN_BODY])) return 0;
      return acrescenta(s, WSI_TOKEN_BODY, b) < 0 ? -1 : 0;
    default:
      // Guards the index: valor_byte uses estado_parser to pick the slot.
      if (s->estado_parser < 0 || s->estado_parser >= YWSOCK_TOTAL_TOKENS) {
        s->estado_parser = kParserPulaLinha;
        return 0;
      }
      return valor_byte(s, b);
  }
}

namespace {

// The Content-Length value when it is a length the session takes; nothing
// for one beyond the limit or no number at all ("abc" read with strtol was
// no body, "3x" three bytes): either is refused.
std::optional<int> corpo_anunciado(const YWSOCK_CNX* s) {
  const auto v = yv::decimal_value(texto(s, WSI_TOKEN_CONTENT_LENGTH), YWSOCK_MAX_CORPO);
  return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

// Whether the request read so far is whole: its header is complete and so is
// its body when it announced one. A POST without a length keeps taking what
// comes as its body; a length refused ends it at once, to be refused.
bool pedido_inteiro(const YWSOCK_CNX* s) {
  if (s->estado_parser != kParserCompleto) return false;
  if (!tem(s, WSI_TOKEN_CONTENT_LENGTH)) return !tem(s, WSI_TOKEN_POST);
  const auto esperado = corpo_anunciado(s);
  // A length of 0 is met at once by the missing body, so such a POST ends with its header.
  return !esperado || s->tokens[WSI_TOKEN_BODY].tamanho >= *esperado;
}

// One request, or the frames of an established session, from the bytes
// given; `usados` tells how many it took: a request that ends before the
// bytes do leaves the rest to the next call.
int parse_um(YWSOCK_CNX* s, unsigned char* dados, size_t n, size_t& usados) {
  YWSOCK_CTX* c = s->ctx;
  // The default is that every byte was taken; only a request that ends early lowers it.
  usados = n;
  switch (s->estado) {
    case kEsperaPedido: {
      static constexpr char kPolitica[] = "<policy-file-request/>";
      constexpr size_t kTam = sizeof kPolitica - 1;
      // Recognised only at the start of a request and only when it comes in one piece with at
      // least one byte behind it. The length test also keeps memcmp inside the data.
      if (s->modo == kServidor && n > kTam && std::memcmp(dados, kPolitica, kTam) == 0) {
        std::string r = formata(
            "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"%d\" /></cross-domain-policy>",
            c->porta);
        r.push_back('\0');
        if (YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(r.data()), r.size(), YWSOCK_ENVIA_HTTP) != 0) {
          fecha_e_libera(s, 0);
          return -1;
        }
        return 0;
      }
      // The slots of the previous request last until here, so they must go before the new one is
      // read, or its headers would mix with the old ones.
      esvazia_tokens(s);
      s->estado = kLendoCabecalho;
      s->estado_parser = kParserNome;
      s->tam_nome = 0;
    }
      [[fallthrough]];
    case kLendoCabecalho: {
      despeja(c, 9, "Parser", dados, n);
      for (size_t i = 0; i < n; ++i) {
        if (cabecalho_byte(s, dados[i]) < 0) {
          fecha_e_libera(s, 0);
          return -1;
        }
        // Asked after each byte, so that what follows the request is left for the next turn
        // instead of ending up in its body.
        if (pedido_inteiro(s)) {
          usados = i + 1;
          break;
        }
      }
      // The header goes on in the next call: the state stays kLendoCabecalho, and the slots keep
      // what they have. A POST without a length passes this point with the body bytes received so
      // far.
      if (s->estado_parser != kParserCompleto) return 0;
      if (tem(s, WSI_TOKEN_CONTENT_LENGTH)) {
        const auto esperado = corpo_anunciado(s);
        if (!esperado) {
          loga(c, 1, "Content-Length [%s] maior que %d ou invalido.", valor(s, WSI_TOKEN_CONTENT_LENGTH),
               YWSOCK_MAX_CORPO);
          fecha_e_libera(s, 0);
          return -1;
        }
        int chegou = s->tokens[WSI_TOKEN_BODY].tamanho;
        if (chegou < *esperado) {
          loga(c, 1, "pegando corpo (%d de %d).", chegou, *esperado);
          return 0;
        }
      }
      loga(c, 3, "parsing complete.");
      // Both headers are needed for a handshake; an Upgrade alone is served as a plain request.
      if (tem(s, WSI_TOKEN_UPGRADE) && tem(s, WSI_TOKEN_CONNECTION)) return upgrade(s);
      return pedido_http(s);
    }
    case kEstabelecida: {
      const bool cliente = s->modo == kCliente;
      if (!cliente) despeja(c, 6, "Rx", dados, n);
      for (size_t i = 0; i < n; ++i) {
        int r = cliente ? quadro_cliente(s, dados[i]) : quadro_servidor(s, dados[i]);
        if (r < 0) {
          // A reader's result below -1 carries the close code with its sign turned: -1002 closes
          // with 1002, a plain -1 with 0.
          fecha_e_libera(s, r < -1 ? -r : 0);
          return -1;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

int parse(YWSOCK_CNX* s, unsigned char* dados, size_t n) {
  // A client may send its next requests, or its first frames, in the same
  // segment as a request: each is taken in its turn.
  for (;;) {
    size_t usados = n;
    const int r = parse_um(s, dados, n, usados);
    // r is tested first because the session must not be read after a failure, and the next line
    // reads it.
    if (r != 0 || usados >= n) return r;
    if (s->estado != kEsperaPedido && s->estado != kEstabelecida) return 0;
    // A request that ended early took at least one byte, so the loop always comes to an end.
    dados += usados;
    n -= usados;
  }
}

// Builds and sends the client's request and works out the answer to expect. buf must hold
// kBufferPasso bytes. Each false comes after fecha_e_libera, so the caller must leave the session
// alone.
bool envia_handshake_cliente(YWSOCK_CNX* s, char* buf) {
  YWSOCK_CTX* c = s->ctx;
  if (buf == nullptr) {
    loga(c, 3, "ISSUE_HANDSHAKE: sem buffer.");
    fecha_e_libera(s, 0);
    return false;
  }
  // 12 bytes stay free for the closing empty line and the hixie-76 key 3.
  const size_t limite = kBufferPasso - 12;
  size_t usado = 0;
  bool cabe = acrescenta_pedido(buf, usado, limite, "GET %s HTTP/1.1\r\n", s->path.c_str());
  uint32_t n1 = 0, n2 = 0;
  if (s->versao >= 4) {
    unsigned char aleatorio[16];
    aleatorios(aleatorio, sizeof aleatorio);
    // Kept in the session: the expected answer is derived from it below, and the version 4 mask
    // key later.
    base64_codifica(aleatorio, sizeof aleatorio, s->chave, sizeof s->chave);
    cabe = cabe && acrescenta_pedido(buf, usado, limite,
                                     "Host: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: %s\r\n",
                                     s->host.c_str(), s->chave);
    if (s->origin) cabe = cabe && acrescenta_pedido(buf, usado, limite, "Sec-WebSocket-Origin: %s\r\n", s->origin->c_str());
    if (s->protocolos)
      cabe = cabe && acrescenta_pedido(buf, usado, limite, "Sec-WebSocket-Protocol: %s\r\n", s->protocolos->c_str());
    // No empty Sec-WebSocket-Extensions line: servers that offer extensions
    // refuse the handshake over it.
    cabe = cabe && acrescenta_pedido(buf, usado, limite, "Sec-WebSocket-Version: %d\r\n", s->versao);
  } else {
    int b1 = 0, b2 = 0;
    std::string k1 = chave_76(n1, b1), k2 = chave_76(n2, b2);
    uint32_t semente = aleatorio32();
    // The blanks go in after the noise, as many as chave_76 divided by. Each key takes half of one
    // random number; at most 12 blanks need no more than 12 of its 16 bits.
    insere(k1, b1, semente & 0xFFFF, true);
    insere(k2, b2, semente >> 16, true);
    cabe = cabe && acrescenta_pedido(buf, usado, limite, "Upgrade: WebSocket\r\nConnection: Upgrade\r\nHost: %s\r\n",
                                     s->host.c_str());
    if (s->origin) cabe = cabe && acrescenta_pedido(buf, usado, limite, "Origin: %s\r\n", s->origin->c_str());
    if (s->protocolos)
      cabe = cabe && acrescenta_pedido(buf, usado, limite, "Sec-WebSocket-Protocol: %s\r\n", s->protocolos->c_str());
    cabe = cabe && acrescenta_pedido(buf, usado, limite, "Sec-WebSocket-Key1: %s\r\nSec-WebSocket-Key2: %s\r\n",
                                     k1.c_str(), k2.c_str());
  }
  if (!cabe) {
    loga(c, 3, "ISSUE_HANDSHAKE: pedido nao cabe em %d bytes.", kBufferPasso);
    fecha_e_libera(s, 0);
    return false;
  }
  char* pos = buf + usado;
  // The application may write lines of its own at pos and move it forward. Each needs its own CR
  // LF, because only the closing empty line is added after them.
  chama(&c->protocolos[0], s, YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER, nullptr, &pos, limite - usado);
  // The new end counts only when it moved forward and stayed within the limit; otherwise the
  // request goes out as it was built.
  if (pos > buf + usado && pos <= buf + limite) usado = static_cast<size_t>(pos - buf);
  buf[usado++] = '\r';
  buf[usado++] = '\n';
  if (s->versao >= 4) {
    aceite(s->chave, kSufixoAceite, reinterpret_cast<char*>(s->resposta_esperada), sizeof s->resposta_esperada);
  } else {
    // The 8 raw key bytes follow the empty line directly, and the digest is taken from the very
    // bytes that are sent.
    aleatorios(buf + usado, 8);
    desafio_76(n1, n2, buf + usado, s->resposta_esperada);
    usado += 8;
  }
  despeja(c, 30, "Tx", buf, usado);
  if (!envia_tudo(s, buf, usado)) {
    loga(c, 3, "ERROR writing to client socket.");
    fecha_e_libera(s, 0);
    return false;
  }
  s->le = true;
  // The same header reader now takes the server's answer, so it starts over at a name; the mode
  // set below makes it expect 16 challenge bytes.
  s->estado_parser = kParserNome;
  s->tam_nome = 0;
  s->modo = kEsperaServidor;
  poe_prazo(s, kPrazoServidor, 5);
  return true;
}

bool client_handshake(YWSOCK_CNX* s) {
  YWSOCK_CTX* c = s->ctx;
  const char* lista = s->protocolos ? s->protocolos->c_str() : nullptr;
  // Every refusal ends here: log, callback, release, false. The callback comes before the release
  // because it is still given the session, and motivo is a copy, so it does not depend on the
  // slots.
  auto recusa = [&](const std::string& motivo) {
    loga(c, 9, "%s", motivo.c_str());
    if (s->callback_cliente != nullptr)
      s->callback_cliente(s, YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED, s->usuario, nullptr, 0);
    fecha_e_libera(s, 0);
    return false;
  };
  if (!tem(s, WSI_TOKEN_HTTP)) return recusa("client_handshake: faltando header WSI_TOKEN_HTTP.");
  if (!tem(s, WSI_TOKEN_UPGRADE)) return recusa("client_handshake: faltando header WSI_TOKEN_UPGRADE.");
  if (s->versao >= 4) {
    if (!tem(s, WSI_TOKEN_CONNECTION)) return recusa("client_handshake: faltando header WSI_TOKEN_CONNECTION.");
    if (!tem(s, WSI_TOKEN_ACCEPT)) return recusa("client_handshake: faltando header WSI_TOKEN_ACCEPT.");
    if (s->versao == 4 && !tem(s, WSI_TOKEN_NONCE))
      return recusa(formata("client_handshake: faltando header WSI_TOKEN_NONCE (ietf_spec_revision=%d).", s->versao));
    if (lista != nullptr && !tem(s, WSI_TOKEN_PROTOCOL))
      return recusa(formata("client_handshake: faltando header WSI_TOKEN_PROTOCOL (protocol=%s).", lista));
    // The slot holds what follows "HTTP/1.1 ", so "101 Switching Protocols" passes on its first
    // three characters.
    if (minusculas(texto(s, WSI_TOKEN_HTTP)).compare(0, 3, "101") != 0)
      return recusa(formata("client_handshake: server sent bad HTTP response '%s'.", valor(s, WSI_TOKEN_HTTP)));
    if (minusculas(texto(s, WSI_TOKEN_UPGRADE)) != "websocket")
      return recusa(formata("client_handshake: server sent bad Upgrade header '%s'.", valor(s, WSI_TOKEN_UPGRADE)));
    // The whole value has to be "upgrade", in any case of letters; a list such as "keep-alive,
    // Upgrade" is refused.
    if (minusculas(texto(s, WSI_TOKEN_CONNECTION)) != "upgrade")
      return recusa(formata("client_handshake: server sent bad Connection hdr '%s'.", valor(s, WSI_TOKEN_CONNECTION)));
  } else {
    if (!tem(s, WSI_TOKEN_CHALLENGE)) return recusa("client_handshake: faltando header WSI_TOKEN_CHALLENGE.");
    if (!tem(s, WSI_TOKEN_CONNECTION)) return recusa("client_handshake: faltando header WSI_TOKEN_CONNECTION.");
    if (lista != nullptr && !tem(s, WSI_TOKEN_PROTOCOL))
      return recusa(formata("client_handshake: faltando header WSI_TOKEN_PROTOCOL (protocol=%s).", lista));
    if (minusculas(texto(s, WSI_TOKEN_HTTP)).compare(0, 3, "101") != 0)
      return recusa(formata("client_handshake: server sent bad HTTP response '%s'", valor(s, WSI_TOKEN_HTTP)));
    // The comparison with resposta_esperada further down reads 16 bytes, so a shorter reply has to
    // be refused first.
    if (s->tokens[WSI_TOKEN_CHALLENGE].tamanho < 16)
      return recusa(formata("client_handshake: challenge reply too short %d.", s->tokens[WSI_TOKEN_CHALLENGE].tamanho));
  }
  loga(c, 9, "client_handshake:: c_protocol='%s'.", lista != nullptr ? lista : "(nul)");
  // Stands when the answer names no protocol, which the checks above allow only if the client
  // asked for none.
  const YWSOCK_PROTOCOLO* escolhido = &c->protocolos[0];
  if (!tem(s, WSI_TOKEN_PROTOCOL)) {
    loga(c, 9, "client_handshake: WSI_TOKEN_PROTOCOL is null.");
  } else {
    const char* dito = valor(s, WSI_TOKEN_PROTOCOL);
    const std::string_view inteiro = texto(s, WSI_TOKEN_PROTOCOL);
    // The server may only choose from what the client offered, and the choice must also be in the
    // context's table, since its callback and user area come from there.
    if (lista == nullptr || !tem_protocolo_na_lista(*s->protocolos, inteiro))
      return recusa(formata("client_handshake: server sent bad protocol '%s'.", dito));
    escolhido = nullptr;
    for (int i = 0; i < c->n_protocolos && escolhido == nullptr; ++i)
      if (c->protocolos[i].nome != nullptr && inteiro == c->protocolos[i].nome)
        escolhido = &c->protocolos[i];
    if (escolhido == nullptr)
      return recusa(formata("client_handshake: server requested protocol '%s', which we said we supported but we don't!.",
                    dito));
    if (tem(s, WSI_TOKEN_EXTENSIONS) && s->tokens[WSI_TOKEN_EXTENSIONS].tamanho > 0)
      return recusa(formata("Server said we should use extensions: \"%s\".", valor(s, WSI_TOKEN_EXTENSIONS)));
  }
  if (s->versao >= 4) {
    const char* dado = valor(s, WSI_TOKEN_ACCEPT);
    const char* calculado = reinterpret_cast<const char*>(s->resposta_esperada);
    // Compared by the value's full length, so a NUL inside it makes it differ from the computed
    // text.
    if (texto(s, WSI_TOKEN_ACCEPT) != calculado)
      return recusa(formata("client_handshake: server sent bad ACCEPT '%s' vs computed '%s'.", dado, calculado));
    if (s->versao == 4) {
      std::string m = std::string(s->chave) + valor(s, WSI_TOKEN_NONCE) + kSufixoMascaraV4;
      sha1(m.data(), m.size(), s->chave_mascara_v4);
    }
  } else if (std::memcmp(valor(s, WSI_TOKEN_CHALLENGE), s->resposta_esperada, 16) != 0) {
    return recusa("client_handshake: failed 00 challenge compare.");
  }
  // The callback is switched before the allocation, so if that fails, the agreed protocol's
  // callback is the one told.
  s->protocolo = escolhido;
  s->callback_cliente = escolhido->callback;
  if (!aloca_usuario(s, escolhido)) {
    s->protocolo = nullptr;
    return recusa(formata("client_handshake: %s", "sem memoria para a area do usuario."));
  }
  // Ends the wait for the server that envia_handshake_cliente started.
  limpa_prazo(s);
  estabelece(s);
  // From now on parse_um gives the bytes to quadro_cliente instead of quadro_servidor.
  s->modo = kCliente;
  loga(c, 9, "handshake OK for protocol %s.", escolhido->nome != nullptr ? escolhido->nome : "(nul)");
  chama(escolhido, s, YWSOCK_CALLBACK_CLIENT_ESTABLISHED, s->usuario, nullptr, 0);
  return true;
}

bool termina_conexao(YWSOCK_CNX* s, char* buf) {
  YWSOCK_CTX* c = s->ctx;
  int erro = 0;
  socklen_t tam = sizeof erro;
  // SO_ERROR holds the outcome of a connect that did not block; 0 means it succeeded.
  if (::getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &erro, &tam) != 0 || erro != 0) {
    loga(c, 3, "Connect failed(fd=%lu,sessao x%lX).", static_cast<unsigned long>(s->fd),
         reinterpret_cast<unsigned long>(s));
    fecha_e_libera(s, 0);
    return false;
  }
  s->conectando = false;
  // Without a proxy the handshake goes out right away. With one, only the stored CONNECT is sent
  // here, and the mode stays kEsperaProxy.
  if (s->modo != kEsperaProxy) return envia_handshake_cliente(s, buf);
  if (!envia_tudo(s, s->proxy_pedido.data(), s->proxy_pedido.size())) {
    loga(c, 3, "ERROR writing to proxy socket.");
    fecha_e_libera(s, 0);
    return false;
  }
  poe_prazo(s, kPrazoProxy, 5);
  return true;
}

}  // namespace yvws

extern "C" YWSOCK_CNX* YWSOCK_cli_conecta(YWSOCK_CTX* ctx, const char* endereco, int porta, const char* path,
                                          const char* host, const char* origin, const char* protocolos,
                                          int versao) {
  if (ctx == nullptr) return nullptr;
  // No exception may leave through the C interface, so the call runs inside yv::guard, with
  // nullptr handed to it as the result for a failure.
  return yv::guard<YWSOCK_CNX*>(
      nullptr, [&] { return yvws::cli_conecta(ctx, endereco, porta, path, host, origin, protocolos, versao); });
}
