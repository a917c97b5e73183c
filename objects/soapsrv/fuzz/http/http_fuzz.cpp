// libFuzzer target: the bytes a client sends the SOAP server's web server,
// read message after message by the HTTP reader from one end of a socket
// pair whose sending end is shut, so nothing waits. Every message read
// keeps within the reader's limits and holds the body its Content-Length
// announced; sent again by the writer through a second pair it reads back
// the same (first line, headers, body), the next message reading nothing
// of the one before.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "dict.h"
#include "obj_fuzz.hpp"
#include "soapsrv_http.h"
#include "yvfuzz.hpp"

namespace {

struct Lida {
  std::string linha;
  std::map<std::string, std::string> headers;
  std::string corpo;
  std::size_t maior_linha = 0;  // the longest line the writer makes of it
  bool comentario = false;      // a header name the reader takes for a comment
};

Lida copia(YMensagemHttp* m) {
  Lida l;
  // The text the writer sends: a stream without a buffer is empty too.
  const char* linha = YStream_str(YMensagemHttp_getPrimeiraLinha(m));
  l.linha = linha != nullptr ? linha : "";
  l.maior_linha = l.linha.size();
  YDIC* d = YMensagemHttp_getHeader(m);
  for (YDIC_IT* it = YDIC_inicio(d); it != YDIC_fim(d); YDIC_IT_anda(&it)) {
    const std::string k = YDIC_IT_getChave(it), v = YDIC_IT_getValor(it);
    l.headers[k] = v;
    if (!k.empty() && k[0] == '#') l.comentario = true;
    if (k.size() + 2 + v.size() > l.maior_linha) l.maior_linha = k.size() + 2 + v.size();
  }
  l.corpo = objfuzz::conteudo(YMensagemHttp_getBody(m));
  return l;
}

YSocket* socket_de(int fd) {
  YSocket* s = nullptr;
  YalocaObjeto(&s, YSocket_rtti);
  YSocket_useHandle(s, fd);
  return s;
}

bool par(int fd[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) == 0; }

void envia_tudo(int fd, const uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

// One message from the socket: 1 read, 0 none, -1 refused (it threw).
int le(YMensagemHttp* m) {
  volatile int r = 0;
  if (objfuzz::lancou([&] { r = YMensagemHttp_obtemDoSocket(m, ::time(nullptr) + 2); })) return -1;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Beyond what one socket buffer holds the sender would block.
  if (size > 65536) return 0;
  int cliente[2], volta[2];
  if (!par(cliente)) return 0;
  if (!par(volta)) {
    ::close(cliente[0]);
    ::close(cliente[1]);
    return 0;
  }
  envia_tudo(cliente[0], data, size);
  ::shutdown(cliente[0], SHUT_WR);
  YSocket* servidor = socket_de(cliente[1]);
  YSocket* escritor = socket_de(volta[0]);
  YSocket* leitor = socket_de(volta[1]);
  YMensagemHttp* m = nullptr;
  YMensagemHttp* de_novo = nullptr;
  YalocaObjeto(&m, YMensagemHttp_rtti);
  YalocaObjeto(&de_novo, YMensagemHttp_rtti);
  YMensagemHttp_setSocket(de_novo, leitor);
  bool reenviou = false;
  for (int i = 0; i < 64; ++i) {
    YMensagemHttp_setSocket(m, servidor);
    if (le(m) != 1) break;
    const Lida lida = copia(m);
    YVFUZZ_CHECK(lida.linha.size() <= YMENSAGEMHTTP_MAX_LINHA);
    YVFUZZ_CHECK(lida.headers.size() <= YMENSAGEMHTTP_MAX_CABECALHOS);
    const char* tamanho = YDIC_recupera(YMensagemHttp_getHeader(m), "Content-Length");
    YVFUZZ_CHECK(lida.corpo.size() == (tamanho != nullptr ? std::strtoull(tamanho, nullptr, 10) : 0));
    // Written, a line gets ": " between key and value: one past the limit
    // after that is refused by the reader, as it should be. A name that
    // begins with '#' (stored from a line with blanks in front) is written
    // as a comment line, which ends the headers: no round trip for those.
    if (lida.maior_linha + 16 > YMENSAGEMHTTP_MAX_LINHA || lida.comentario) break;
    YMensagemHttp_setSocket(m, escritor);
    YVFUZZ_CHECK(!objfuzz::lancou([&] { YMensagemHttp_enviaPeloSocket(m); }));
    const Lida enviada = copia(m);  // with the Content-Length the writer set
    YVFUZZ_CHECK(le(de_novo) == 1);
    const Lida relida = copia(de_novo);
    YVFUZZ_CHECK(relida.linha == enviada.linha);
    if (relida.headers != enviada.headers) {
      for (const auto& [k, v] : enviada.headers) std::fprintf(stderr, "sent [%s]: [%s]\n", k.c_str(), v.c_str());
      for (const auto& [k, v] : relida.headers) std::fprintf(stderr, "read [%s]: [%s]\n", k.c_str(), v.c_str());
    }
    YVFUZZ_CHECK(relida.headers == enviada.headers);
    YVFUZZ_CHECK(relida.corpo == enviada.corpo);
    reenviou = true;
  }
  if (reenviou) {
    // Nothing of the messages is left behind them.
    ::shutdown(volta[0], SHUT_WR);
    YVFUZZ_CHECK(le(de_novo) == 0);
  }
  YliberaObjeto(de_novo);
  YliberaObjeto(m);
  YliberaObjeto(leitor);
  YliberaObjeto(escritor);
  YliberaObjeto(servidor);
  ::close(cliente[0]);
  return 0;
}
