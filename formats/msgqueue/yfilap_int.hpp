// The parameter record and the helpers its configuration and XML readers share.
#ifndef YV_YFILAP_INT_HPP
#define YV_YFILAP_INT_HPP

#include <optional>

#include "msgqueue.h"
#include "yv_number.hpp"

struct YFILAP {
  char* hostname;
  int port;
  char* exchange;
  char* routingkey;
  char* usuario;
  char* senha;
};

namespace yfilap {

// The six fields in the order of the file keys and of the XML children.
enum Campo { kHostname, kPort, kExchange, kRoutingkey, kUsuario, kSenha };

// The largest port a broker connection can reach: the socket layer keeps
// the low 16 bits of a larger one, another broker's port.
constexpr int kPortaMaxima = 65535;

// A port text read exactly: decimal digits, blanks around, 0 to 65535.
inline std::optional<int> porta_de_texto(const char* texto) {
  const auto v = texto != nullptr ? yv::decimal_value(texto, kPortaMaxima) : std::nullopt;
  return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

// Stores a field from its text; a port that is no port text answers the
// port key's code and stores nothing.
inline int guarda_campo(YFILAP* p, Campo c, const char* texto) {
  switch (c) {
    case kHostname: return YFILAP_guarda_hostname(p, texto);
    case kPort: {
      const auto porta = porta_de_texto(texto);
      return porta ? YFILAP_guarda_port(p, *porta) : YFILAP_ERR_CFG_PORT;
    }
    case kExchange: return YFILAP_guarda_exchange(p, texto);
    case kRoutingkey: return YFILAP_guarda_routingkey(p, texto);
    case kUsuario: return YFILAP_guarda_usuario(p, texto);
    case kSenha: return YFILAP_guarda_senha(p, texto);
  }
  return YFILAP_ERR_NULO;
}

int primeira_falha(int atual, int nova);

}  // namespace yfilap

#endif
