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
      // Read as text first: the binary reader keeps the low bytes of a
      // value past them, and reads "abc" as 0.
      DYNSTR* texto = nullptr;
      r = YXML_extrai_DYNSTR_de_tag(xml, cursor, kFilhos[i], &texto);
      if (r == 42) return YFILAP_ERR_MEMORIA;
      if (r == 0) {
        const auto porta = yfilap::porta_de_texto(DYNSTR_str(texto));
        DYNSTR_destroi(texto);
        if (!porta) return YFILAP_ERR_XML_PORT;
        YFILAP_guarda_port(p, *porta);
      }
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
  // A port the readers would refuse is not written, nor anything before it:
  // a negative one would go out as its 32-bit two's complement.
  if (p->port < 0 || p->port > yfilap::kPortaMaxima) return YFILAP_ERR_XML_CAMPO;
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
