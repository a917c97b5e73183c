// libFuzzer target: JSON over WebSocket on a socket pair, fed text messages (fragmented at random) or a printed value in fragments followed by a second message; every tree received prints again, a value and the message after it both arrive, and what is sent comes out as one text frame.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ws_fuzz.hpp"
#include "wsjson.h"

namespace {

YWSJSON_SRV* registro() {
  static YWSJSON_SRV* srv = [] {
    YWSJSON_SRV* s = YWSJSON_cria_B_cliente(nullptr);
    YVFUZZ_CHECK(s != nullptr);
    wsfuzz::cala(s->contexto);
    return s;
  }();
  return srv;
}

// The trees received, printed; the queue is left empty.
std::vector<std::string> recebidos(YWSJSON_SRV* srv) {
  std::vector<std::string> v;
  YWSJSON_ELEMENTO e;
  while (YWSJSON_proximo_rx(srv, &e) == YWSJSON_OK) {
    YVFUZZ_CHECK(e.tamanho < 0 && e.ptr != nullptr);
    auto* arvore = static_cast<YJSON*>(e.ptr);
    char* t = YJSON_print(arvore, 0);
    YVFUZZ_CHECK(t != nullptr);
    // A tree received prints as text that parses back to the same tree.
    YJSON* de_novo = YJSON_parse_string(t);
    YVFUZZ_CHECK(de_novo != nullptr);
    char* t2 = YJSON_print(de_novo, 0);
    YVFUZZ_CHECK(t2 != nullptr && std::strcmp(t, t2) == 0);
    YJSON_free(t2);
    YJSON_destroi(de_novo);
    v.emplace_back(t);
    YJSON_free(t);
    YJSON_destroi(arvore);
  }
  return v;
}

const unsigned char kMascara[4] = {0x5A, 0x01, 0xC3, 0x7E};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  if (n == 0) return 0;
  YWSJSON_SRV* srv = registro();
  {
    wsfuzz::Par par(srv->contexto);
    par.adota(yvws::sessao_servidor(srv->contexto, par.fd_lib()));
    par.envia(wsfuzz::pedido_13("yelvane-websocket"));
    YVFUZZ_CHECK(YWSJSON_tem_conexao_ativa(srv) == 1);
    const size_t handshake = par.resposta().size();
    FuzzedDataProvider d(dados + 1, n - 1);
    if ((dados[0] & 1) != 0) {
      // A value as the printer writes it, in fragments, then a second message.
      YJSON* a = YJSON_parse_string(d.ConsumeRandomLengthString(3000).c_str());
      char* impresso = a != nullptr ? YJSON_print(a, 0) : nullptr;
      YJSON_destroi(a);
      if (impresso != nullptr && (impresso[0] == '[' || impresso[0] == '{') &&
          std::strlen(impresso) <= yvws::kMaiorMensagem) {
        const std::string p = impresso;
        par.envia(wsfuzz::quadros(wsfuzz::corta(d, 1, p), kMascara) + wsfuzz::quadro(0x81, "[3]", kMascara));
        YVFUZZ_CHECK(recebidos(srv) == (std::vector<std::string>{p, "[3]"}));
        // Sent to every peer: one text frame carrying it.
        YVFUZZ_CHECK(YWSJSON_envia(srv, p.data(), static_cast<int>(p.size())) == YWSJSON_OK);
        par.passa(4);
        std::vector<wsfuzz::Quadro> qs;
        YVFUZZ_CHECK(wsfuzz::le_quadros(par.resposta().substr(handshake), qs));
        size_t textos = 0;
        for (const auto& q : qs) {
          if (q.primeiro != 0x81) continue;
          YVFUZZ_CHECK(q.carga == p);
          ++textos;
        }
        YVFUZZ_CHECK(textos == 1);
      }
      if (impresso != nullptr) YJSON_free(impresso);
    } else {
      // Any text, message after message: whatever trees it yields print.
      std::string bytes;
      for (int i = 0; i < 8 && d.remaining_bytes() > 0; ++i)
        bytes += wsfuzz::quadros(wsfuzz::corta(d, 1, d.ConsumeRandomLengthString(5000)), kMascara);
      par.envia(bytes);
      YVFUZZ_CHECK(YWSJSON_rx_quantos(srv) <= srv->tam_fila_rx);
      recebidos(srv);
    }
    par.fecha();
  }
  recebidos(srv);
  return 0;
}
