// Broker connection parameters in their XML form: written through the XML writer, read from a node's children.
#include <cstdint>

#include "dynstr.h"
#include "msgqueue.h"
#include "yfilap_int.hpp"

namespace {

constexpr const char* kFilhos[] = {"hostname", "port", "exchange", "routingkey", "usuario", "senha"};

}  // namespace

extern "C" {

int YFILAP_extrai_def_de_xml(YXML** xml, int cursor, YFILAP* p, int com_defaults) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  for (int i = 0; i < 6; ++i) {
    auto campo = static_cast<yfilap::Campo>(i);
    int r;
    if (campo == yfilap::kPort) {
      uint32_t porta = 0;
      r = YXML_extrai_binario(xml, cursor, kFilhos[i], &porta, 4);
      if (r == 0) YFILAP_guarda_port(p, static_cast<int>(porta));
    } else {
      DYNSTR* texto = nullptr;
      r = YXML_extrai_DYNSTR_de_tag(xml, cursor, kFilhos[i], &texto);
      if (r == 42) return YFILAP_ERR_MEMORIA;
      if (r == 0) {
        r = yfilap::guarda_campo(p, campo, DYNSTR_str(texto));
        DYNSTR_destroi(texto);
        if (r != YFILAMSG_OK) return r;
      }
    }
    if (r != 0 && com_defaults == 0) return YFILAP_ERR_XML_HOSTNAME + i;
  }
  return com_defaults != 0 ? YFILAP_carrega_defaults(p) : YFILAMSG_OK;
}

int YFILAP_extrai_de_xml(YXML** xml, int cursor, YFILAP* p) { return YFILAP_extrai_def_de_xml(xml, cursor, p, 0); }

int YFILAP_gera_xml(YXML** xml, const YFILAP* p, const char* nome) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  if (nome == nullptr || YXML_escritor_abre_elemento(xml, nome) != 0) return YFILAP_ERR_XML_ABRE;
  const char* textos[] = {p->hostname, nullptr, p->exchange, p->routingkey, p->usuario, p->senha};
  for (int i = 0; i < 6; ++i) {
    int r;
    if (i == yfilap::kPort) {
      uint64_t porta = static_cast<uint32_t>(p->port);
      r = YXML_escritor_grava_binario(xml, kFilhos[i], &porta, 4);
    } else {
      r = YXML_escritor_grava_tag(xml, kFilhos[i], textos[i] != nullptr ? textos[i] : "");
    }
    if (r != 0) return YFILAP_ERR_XML_CAMPO;
  }
  return YXML_escritor_fecha_elemento(xml) == 0 ? YFILAMSG_OK : YFILAP_ERR_XML_FECHA;
}

}  // extern "C"
