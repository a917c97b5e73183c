// WebSocket frames: the server's and the client's byte-at-a-time parsers with unmasking and pieces of 4096 bytes, and the framing of every send in the caller's reserved bytes.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "websock_interno.hpp"
#include "yv_boundary.hpp"

namespace yvws {

namespace {

// Frame parser states.
constexpr int kInicio = 0, kV0Ff = 1, kV0Texto = 3, kNonce2 = 4, kNonce4 = 6, kByte1 = 7, kByte2 = 8,
              kTam16a = 9, kTam16b = 10, kTam64a = 11, kTam64h = 18, kMascara1 = 19, kMascara4 = 22,
              kCarga = 23;

constexpr unsigned char kOpContinuacao = 0, kOpTexto = 1, kOpBinario = 2, kOpFecho = 8, kOpPing = 9, kOpPong = 10;

bool antiga(const YWSOCK_CNX* s) { return s->versao >= 4 && s->versao <= 6; }

unsigned char* carga(YWSOCK_CNX* s) { return s->rx_buf + YWSOCK_PRE_RESERVA; }

unsigned char desmascara(YWSOCK_CNX* s, unsigned char b) {
  switch (s->funcao_mascara) {
    case Mascara::kQuatro:
      return static_cast<unsigned char>(b ^ s->mascara[s->pos_mascara++ & 3]);
    case Mascara::kV4: {
      unsigned char r = static_cast<unsigned char>(b ^ s->chave_quadro_v4[s->pos_mascara]);
      s->pos_mascara = static_cast<unsigned char>((s->pos_mascara + 1) % 20);
      return r;
    }
    case Mascara::kNenhuma:
      break;
  }
  return b;
}

// Opcodes of hybi-04 to 06 on the wire, by their RFC 6455 numbers.
int op_antigo_para_novo(int op) {
  static const int kTabela[6] = {kOpContinuacao, kOpFecho, kOpPing, kOpPong, kOpTexto, kOpBinario};
  return op >= 0 && op <= 5 ? kTabela[op] : -1;
}

bool controle(const YWSOCK_CNX* s) { return (s->opcode & 8) != 0; }

// hixie-76: 0x00 text 0xFF frames and the 0xFF 0x00 close request.
int quadro_v0(YWSOCK_CNX* s, unsigned char b, int motivo) {
  switch (s->estado_quadro) {
    case kInicio:
      if (b == 0xFF) {
        s->estado_quadro = kV0Ff;
      } else if (b == 0x00) {
        s->estado_quadro = kV0Texto;
        s->rx_tam = 0;
      }
      return 0;
    case kV0Ff:
      if (b != 0x00) return 0;
      {
        unsigned char fecho[2] = {0xFF, 0x00};
        YWSOCK_x_envia(s, fecho, sizeof fecho, YWSOCK_ENVIA_HTTP);
      }
      return -1;
    case kV0Texto:
      if (b != 0xFF) {
        carga(s)[s->rx_tam++] = b;
        if (s->rx_tam < YWSOCK_MAX_PEDACO) return 0;
      } else {
        s->estado_quadro = kInicio;
      }
      carga(s)[s->rx_tam] = '\0';
      chama(s->protocolo, s, motivo, s->usuario, carga(s), static_cast<size_t>(s->rx_tam));
      s->rx_tam = 0;
      return 0;
    default:
      s->estado_quadro = kInicio;
      return 0;
  }
}

// Whether the frame whose length just became known takes a fragmented
// message past what the session holds. A data frame with FIN set stands
// alone and arrives in pieces; a continuation with no message begun is
// handled as it stands.
bool anuncia_demais(const YWSOCK_CNX* s) {
  const bool dados = s->opcode == kOpTexto || s->opcode == kOpBinario;
  const bool continua = s->opcode == kOpContinuacao && s->em_mensagem;
  if ((dados && s->fin != 0) || (!dados && !continua)) return false;
  // A new data frame drops the message it interrupts: it counts alone.
  const uint64_t antes = continua ? s->mensagem.size() : 0;
  return s->restantes > kMaiorMensagem - antes;
}

// The length is known: mask bytes, an empty frame or its payload follow.
// Answers 1 when the frame is complete already, -1009 when the message it
// belongs to would not fit: closed at once, not once the bytes have come,
// so a peer cannot hold the session with a length it never sends.
int apos_tamanho(YWSOCK_CNX* s) {
  if (anuncia_demais(s)) {
    loga(s->ctx, 3, "Fragmented message beyond %lu bytes.", static_cast<unsigned long>(kMaiorMensagem));
    return -1009;
  }
  if (s->bit_mascara != 0) {
    s->estado_quadro = kMascara1;
    return 0;
  }
  if (s->restantes == 0) {
    s->estado_quadro = kInicio;
    return 1;
  }
  s->estado_quadro = kCarga;
  return 0;
}

// The header after its first byte, shared by both sides: second byte,
// extended length, mask. Answers -1 to close, 1 on a complete empty frame.
int cabecalho_quadro(YWSOCK_CNX* s, unsigned char b, bool desmascarar) {
  YWSOCK_CTX* c = s->ctx;
  if (desmascarar) b = desmascara(s, b);
  const int st = s->estado_quadro;
  if (st == kByte2) {
    if (antiga(s) && (b & 0x80) != 0) return -1;
    s->bit_mascara = b & 0x80;
    int tam = b & 0x7F;
    if (tam >= 126 && controle(s)) {
      loga(c, 3, "Control frame asking for extended length is illegal.");
      return -1;
    }
    s->restantes = 0;
    if (tam == 126) {
      s->estado_quadro = kTam16a;
      return 0;
    }
    if (tam == 127) {
      s->estado_quadro = kTam64a;
      return 0;
    }
    s->restantes = static_cast<uint64_t>(tam);
    return apos_tamanho(s);
  }
  if (st >= kTam16a && st <= kTam64h) {
    if (st == kTam64a && (b & 0x80) != 0) {
      loga(c, 3, "Frame length with its top bit set.");
      return -1;
    }
    s->restantes = (s->restantes << 8) | b;
    if (st == kTam16b || st == kTam64h) return apos_tamanho(s);
    s->estado_quadro = st + 1;
    return 0;
  }
  // Mask bytes (never unmasked themselves).
  return 0;
}

int mascara_byte(YWSOCK_CNX* s, unsigned char b) {
  const int i = s->estado_quadro - kMascara1;
  s->mascara[i] = b;
  if (b != 0) s->mascara_zero = 0;
  if (s->estado_quadro < kMascara4) {
    ++s->estado_quadro;
    return 0;
  }
  s->pos_mascara = 0;
  if (s->restantes == 0) {
    s->estado_quadro = kInicio;
    return 1;
  }
  s->estado_quadro = kCarga;
  return 0;
}

// A payload byte; 1 when the frame, or a piece of 4096 bytes of it, is
// ready to be handled.
int carga_byte(YWSOCK_CNX* s, unsigned char b) {
  carga(s)[s->rx_tam++] = b;
  --s->restantes;
  if (s->restantes == 0) {
    s->estado_quadro = kInicio;
    return 1;
  }
  return s->rx_tam == YWSOCK_MAX_PEDACO ? 1 : 0;
}

// The first header byte (unmasked already): opcode, mapped from the old
// numbering on versions 4 to 6, and FIN.
int primeiro_byte(YWSOCK_CNX* s, unsigned char b) {
  int op = b & 0x0F;
  if (antiga(s)) {
    op = op_antigo_para_novo(op);
    if (op < 0) {
      loga(s->ctx, 3, "reserved opcodes not usable pre v7 protocol.");
      return -1;
    }
  }
  s->opcode = static_cast<unsigned char>(op);
  s->fin = b & 0x80;
  s->rx_tam = 0;
  s->estado_quadro = kByte2;
  return 0;
}

// The states after the first byte; a payload byte comes unmasked already.
// -1 closes, 1 hands a frame or a piece of it over.
int resto_do_quadro(YWSOCK_CNX* s, unsigned char b, bool desmascarar_cabecalho) {
  const int st = s->estado_quadro;
  if (st >= kByte2 && st <= kTam64h) return cabecalho_quadro(s, b, desmascarar_cabecalho);
  if (st >= kMascara1 && st <= kMascara4) return mascara_byte(s, b);
  if (st == kCarga) return carga_byte(s, b);
  s->estado_quadro = kInicio;
  return 0;
}

void sem_tratamento(YWSOCK_CNX* s) {
  loga(s->ctx, 3, "Unhandled extended opcode 0x%x - ignoring frame.", s->opcode);
}

// What a payload, or a piece of it, does to the fragmented message (one
// that would outgrow the session was closed at its fragment's header).
enum class Junta { kSolto, kGuardado, kCompleto };

// A data frame with FIN clear begins a message and its continuations add to
// it; the whole message is then handed over from the receive buffer, with
// the opcode of its first frame. A data frame with FIN set outside a message
// and a continuation with no message begun are handled as they stand, and
// control frames may come between the fragments without touching them.
Junta junta(YWSOCK_CNX* s, size_t& n, int& op) {
  const bool dados = s->opcode == kOpTexto || s->opcode == kOpBinario;
  const bool continua = s->opcode == kOpContinuacao && s->em_mensagem;
  if (!dados && !continua) return Junta::kSolto;
  if (dados && s->em_mensagem) {
    // The message it interrupts would never end: only the new one is kept.
    loga(s->ctx, 3, "Message of %lu bytes left unfinished by a new one - dropping it.",
         static_cast<unsigned long>(s->mensagem.size()));
    s->mensagem.clear();
    s->em_mensagem = false;
  }
  if (dados && s->fin != 0) return Junta::kSolto;
  if (dados) {
    s->em_mensagem = true;
    s->opcode_mensagem = s->opcode;
  }
  s->mensagem.append(reinterpret_cast<const char*>(carga(s)), n);
  if (s->fin == 0 || s->restantes != 0) return Junta::kGuardado;
  n = s->mensagem.size();
  std::memcpy(carga(s), s->mensagem.data(), n);
  op = s->opcode_mensagem;
  s->mensagem.clear();
  s->em_mensagem = false;
  return Junta::kCompleto;
}

int trata_servidor(YWSOCK_CNX* s) {
  size_t n = static_cast<size_t>(s->rx_tam);
  s->rx_tam = 0;
  int op = s->opcode;
  const Junta j = junta(s, n, op);
  if (j == Junta::kGuardado) return 0;
  switch (op) {
    case kOpTexto:
    case kOpBinario:
      carga(s)[n] = '\0';
      chama(s->protocolo, s, YWSOCK_CALLBACK_SERVER_RECEIVE, s->usuario, carga(s), n);
      return 0;
    case kOpFecho:
      loga(s->ctx, 1, "server sees client close packet.");
      YWSOCK_x_envia(s, carga(s), n, YWSOCK_ENVIA_FECHA);
      s->estado = kFechoRespondido;
      return -1;
    case kOpPing:
      YWSOCK_x_envia(s, carga(s), n, YWSOCK_ENVIA_PONG);
      return 0;
    case kOpPong:
      --s->pings_pendentes;
      return 0;
    default:
      sem_tratamento(s);
      return 0;
  }
}

int trata_cliente(YWSOCK_CNX* s) {
  size_t n = static_cast<size_t>(s->rx_tam);
  s->rx_tam = 0;
  int op = s->opcode;
  const Junta j = junta(s, n, op);
  if (j == Junta::kGuardado) return 0;
  switch (op) {
    case kOpContinuacao:
    case kOpTexto:
    case kOpBinario:
      chama(s->protocolo, s, YWSOCK_CALLBACK_CLIENT_RECEIVE, s->usuario, carga(s), n);
      return 0;
    case kOpFecho:
      loga(s->ctx, 1, "client sees server close packet len=%d.", static_cast<int>(n));
      YWSOCK_x_envia(s, carga(s), n, YWSOCK_ENVIA_FECHA);
      s->estado = kFechoRespondido;
      return -1;
    case kOpPing: {
      // The pong is masked in place: it goes from a copy, so that the
      // application still gets the payload as it came.
      unsigned char pong[YWSOCK_PRE_RESERVA + 125 + 1];
      std::memcpy(pong + YWSOCK_PRE_RESERVA, carga(s), n);
      YWSOCK_x_envia(s, pong + YWSOCK_PRE_RESERVA, n, YWSOCK_ENVIA_PONG);
      chama(s->protocolo, s, YWSOCK_CALLBACK_CLIENT_RECEIVE, s->usuario, carga(s), n);
      return 0;
    }
    case kOpPong:
      --s->pings_pendentes;
      chama(s->protocolo, s, YWSOCK_CALLBACK_CLIENT_PONG, s->usuario, carga(s), n);
      return 0;
    default:
      sem_tratamento(s);
      return 0;
  }
}

// Writes the 2 bytes of a big-endian 16-bit number.
void be16(unsigned char* p, uint64_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

int envia(YWSOCK_CNX* s, unsigned char* dados, size_t n, int tipo) {
  YWSOCK_CTX* c = s->ctx;
  if (n == 0 && tipo != YWSOCK_ENVIA_FECHA) return 0;
  // Nothing more goes onto a stream that holds part of a send.
  if (s->quebrada) return -1;
  if (tipo == YWSOCK_ENVIA_HTTP) {
    bool ok = envia_tudo(s, dados, n);
    poe_prazo(s, kPrazoRecepcao, 120);
    if (!ok) s->quebrada = true;
    return ok ? 0 : -1;
  }
  if (s->estado != kEstabelecida) return -1;
  const int tipo_base = tipo & 0x0F;
  const bool fim = (tipo & YWSOCK_ENVIA_SEM_FIM) == 0;
  const bool mascara_zero = (tipo & YWSOCK_ENVIA_SEM_MASCARA) != 0;

  if (s->versao == 0) {
    unsigned char* ini;
    size_t total;
    if (tipo_base == YWSOCK_ENVIA_BINARIO) {
      // A frame type with its high bit set, then the length in groups of 7 bits.
      unsigned char grupos[10];
      int g = 0;
      uint64_t v = n;
      do {
        grupos[g++] = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
      } while (v != 0);
      ini = dados - g - 1;
      ini[0] = 0x80;
      for (int i = 0; i < g; ++i)
        ini[1 + i] = static_cast<unsigned char>(grupos[g - 1 - i] | (i < g - 1 ? 0x80 : 0));
      total = n + static_cast<size_t>(g) + 1;
    } else {
      ini = dados - 1;
      ini[0] = 0x00;
      dados[n] = 0xFF;
      total = n + 2;
    }
    despeja(c, 30, "x_envia", ini, total);
    bool ok = envia_tudo(s, ini, total);
    limpa_prazo(s);
    if (!ok) s->quebrada = true;
    return ok ? 0 : -1;
  }

  static const int kNovo[7] = {kOpTexto, kOpBinario, -1, kOpFecho, kOpPing, kOpPong, kOpContinuacao};
  static const int kAntigo[7] = {4, 5, -1, 1, 2, 3, 0};
  if (tipo_base > YWSOCK_ENVIA_CONTINUACAO || kNovo[tipo_base] < 0) return -1;
  const int op = antiga(s) ? kAntigo[tipo_base] : kNovo[tipo_base];

  unsigned char* p = dados;
  size_t len = n;
  if (tipo_base == YWSOCK_ENVIA_FECHA) {
    if (s->versao == 5) {
      if (len == 0) {
        *--p = s->modo == kServidor ? 'S' : 'C';
        len = 1;
      }
    } else if (s->versao >= 6 && s->status_fecho != 0) {
      p -= 2;
      be16(p, static_cast<uint64_t>(s->status_fecho));
      len += 2;
    }
  }
  unsigned char h[10];
  size_t hl;
  h[0] = static_cast<unsigned char>(op | (fim ? 0x80 : 0));
  if (len <= 125) {
    h[1] = static_cast<unsigned char>(len);
    hl = 2;
  } else if (len <= 65535) {
    h[1] = 126;
    be16(h + 2, len);
    hl = 4;
  } else {
    // The 64-bit length has its top bit clear (RFC 6455 5.2); no buffer in
    // memory is that long, so nothing is cut here.
    static_assert(sizeof(size_t) <= 8);
    if (static_cast<uint64_t>(len) > 0x7FFFFFFFFFFFFFFFull) return -1;
    h[1] = 127;
    uint64_t v = static_cast<uint64_t>(len);
    for (int i = 0; i < 8; ++i) h[2 + i] = static_cast<unsigned char>(v >> (56 - 8 * i));
    hl = 10;
  }
  const bool cliente = s->modo == kCliente;
  const bool mascara_quatro = cliente && s->versao >= 7 && s->funcao_mascara != Mascara::kNenhuma;
  const bool nonce = cliente && antiga(s);
  const size_t frente = hl + (mascara_quatro || nonce ? 4 : 0);
  if (frente + static_cast<size_t>(dados - p) > YWSOCK_PRE_RESERVA) {
    loga(c, 3, "x_envia: quadro de %lu bytes nao cabe na reserva.", static_cast<unsigned long>(n));
    return -1;
  }
  if (mascara_quatro) h[1] |= 0x80;
  unsigned char* ini = p - frente;
  std::memcpy(nonce ? ini + 4 : ini, h, hl);
  const size_t total = frente + len;
  despeja(c, 30, "x_envia", ini, total);

  if (mascara_quatro) {
    unsigned char* m = p - 4;
    if (mascara_zero) {
      std::memset(m, 0, 4);
    } else {
      aleatorios(s->mascara, 4);
      std::memcpy(m, s->mascara, 4);
      for (size_t i = 0; i < len; ++i) p[i] = static_cast<unsigned char>(p[i] ^ s->mascara[i & 3]);
    }
    s->pos_mascara = 0;
  } else if (nonce) {
    if (mascara_zero || s->funcao_mascara == Mascara::kNenhuma) {
      std::memset(ini, 0, 4);
    } else {
      aleatorios(s->mascara, 4);
      std::memcpy(ini, s->mascara, 4);
      s->pos_mascara = 0;
      if (s->versao == 4) {
        unsigned char chave[24];
        std::memcpy(chave, s->mascara, 4);
        std::memcpy(chave + 4, s->chave_mascara_v4, 20);
        sha1(chave, sizeof chave, s->chave_quadro_v4);
      }
      for (unsigned char* q = ini + 4; q < ini + total; ++q) *q = desmascara(s, *q);
    }
  }
  bool ok = envia_tudo(s, ini, total);
  limpa_prazo(s);
  if (!ok) s->quebrada = true;
  return ok ? 0 : -1;
}

}  // namespace

int quadro_servidor(YWSOCK_CNX* s, unsigned char b) {
  if (s->versao == 0) return quadro_v0(s, b, YWSOCK_CALLBACK_SERVER_RECEIVE);
  YWSOCK_CTX* c = s->ctx;
  int st = s->estado_quadro;
  if (st == kInicio) {
    s->mascara_zero = 1;
    if (antiga(s)) {
      s->mascara[0] = b;
      if (b != 0) s->mascara_zero = 0;
      s->estado_quadro = kNonce2;
      return 0;
    }
    st = kByte1;
  }
  if (st >= kNonce2 && st <= kNonce4) {
    s->mascara[st - kNonce2 + 1] = b;
    if (b != 0) s->mascara_zero = 0;
    if (st < kNonce4) {
      ++s->estado_quadro;
      return 0;
    }
    if (s->versao == 4 && (c->opcoes & YWSOCK_OPCAO_SEM_MASCARA) == 0) {
      unsigned char chave[24];
      std::memcpy(chave, s->mascara, 4);
      std::memcpy(chave + 4, s->chave_mascara_v4, 20);
      sha1(chave, sizeof chave, s->chave_quadro_v4);
    }
    s->pos_mascara = 0;
    s->estado_quadro = kByte1;
    return 0;
  }
  if (st == kByte1) {
    if (antiga(s)) b = desmascara(s, b);
    if ((b & 0x70) != 0) loga(c, 3, "Frame has unknown extension bits set 1 %02X.", b);
    return primeiro_byte(s, b);
  }
  if (st == kByte2 && s->versao >= 7 && (b & 0x80) == 0) {
    // RFC 6455 5.1: a server closes on a frame its client did not mask.
    loga(c, 3, "Unmasked frame from the client.");
    return -1002;
  }
  if (st == kCarga) b = s->versao >= 5 && s->mascara_zero ? b : desmascara(s, b);
  int r = resto_do_quadro(s, b, antiga(s));
  return r <= 0 ? r : trata_servidor(s);
}

int quadro_cliente(YWSOCK_CNX* s, unsigned char b) {
  if (s->versao == 0) return quadro_v0(s, b, YWSOCK_CALLBACK_CLIENT_RECEIVE);
  const int st = s->estado_quadro;
  if (st == kInicio) return primeiro_byte(s, b);  // servers send no nonce
  if (st == kCarga && s->bit_mascara != 0) b = desmascara(s, b);
  int r = resto_do_quadro(s, b, false);
  return r <= 0 ? r : trata_cliente(s);
}

bool envia_tudo(int fd, const void* dados, size_t n) {
  const auto* p = static_cast<const unsigned char*>(dados);
  while (n > 0) {
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A peer that reads slowly is waited for; one that takes nothing is given up.
      pollfd q = {fd, POLLOUT, 0};
      int pronto = ::poll(&q, 1, kEsperaEnvioMs);
      if (pronto > 0 || (pronto < 0 && errno == EINTR)) continue;
    }
    return false;
  }
  return true;
}

bool envia_sessao(YWSOCK_CNX* s, const void* dados, size_t n) {
  const auto* p = static_cast<const unsigned char*>(dados);
  if (!s->saida.empty()) {
    // Behind what waits, so that the bytes keep their order.
    if (s->saida.size() + n <= kMaxSaida) {
      s->saida.append(reinterpret_cast<const char*>(p), n);
      return true;
    }
    if (!envia_tudo(s->fd, s->saida.data(), s->saida.size())) return false;
    s->saida.clear();
    return envia_tudo(s->fd, p, n);
  }
  while (n > 0) {
    const ssize_t r = ::send(s->fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  if (n == 0) return true;
  if (n > kMaxSaida) return envia_tudo(s->fd, p, n);
  s->saida.assign(reinterpret_cast<const char*>(p), n);
  return true;
}

bool descarrega(YWSOCK_CNX* s) {
  size_t feito = 0;
  while (feito < s->saida.size()) {
    const ssize_t r = ::send(s->fd, s->saida.data() + feito, s->saida.size() - feito, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      feito += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    s->saida.erase(0, feito);
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  s->saida.clear();
  return true;
}

}  // namespace yvws

extern "C" {

int YWSOCK_x_envia(YWSOCK_CNX* sessao, unsigned char* dados, size_t tamanho, int tipo) {
  if (sessao == nullptr || sessao->ctx == nullptr) return -1;
  if (tamanho == 0 && tipo != YWSOCK_ENVIA_FECHA) return 0;
  if (dados == nullptr) return -1;
  return yv::guard(-1, [&] { return yvws::envia(sessao, dados, tamanho, tipo); });
}

int YWSOCK_envia(YWSOCK_CNX* sessao, unsigned char* dados, size_t tamanho, int tipo) {
  return YWSOCK_x_envia(sessao, dados, tamanho, tipo);
}

}  // extern "C"
