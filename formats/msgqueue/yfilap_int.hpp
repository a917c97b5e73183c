// The parameter record and the helpers its configuration and XML readers share.
#ifndef YV_YFILAP_INT_HPP
#define YV_YFILAP_INT_HPP

#include <cstdlib>

#include "msgqueue.h"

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

// Stores a field from its text; the port is read as decimal.
inline int guarda_campo(YFILAP* p, Campo c, const char* texto) {
  switch (c) {
    case kHostname: return YFILAP_guarda_hostname(p, texto);
    case kPort: return YFILAP_guarda_port(p, std::atoi(texto));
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
