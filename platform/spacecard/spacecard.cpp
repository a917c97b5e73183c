// Stand-in for the partner's discount-card library: both functions record their call and answer the script.
//
// Script keys: "spn_initializeDll" and "spn_discountConfigured", the result
// codes written through the result pointer (default 0, a '|' list used in
// turn); "cliente", "operador", "impressao", the texts that
// spn_discountConfigured writes into its buffers (one item per call, none:
// the buffer stays as the caller left it).
#include <string>

#include "roteiro.hpp"

namespace {
constexpr int kTexto = 112;  // the partner's text buffers

void preenche(const char* chave, char* buffer) {
  std::string t;
  if (roteiro::dados(chave, t)) roteiro::copia(buffer, kTexto, t);
}
}  // namespace

TECUSB_EXPORTA void spn_initializeDll(int* resultado) {
  roteiro::anota("spn_initializeDll");
  *resultado = roteiro::resposta("spn_initializeDll", 0);
}

TECUSB_EXPORTA void spn_discountConfigured(int valor_centavos, int pdv, int* resultado, char* cliente,
                                           char* operador, char* impressao) {
  roteiro::anota("spn_discountConfigured",
                 {std::to_string(valor_centavos), std::to_string(pdv), std::to_string(*resultado),
                  roteiro::texto(cliente), roteiro::texto(operador), roteiro::texto(impressao)});
  preenche("cliente", cliente);
  preenche("operador", operador);
  preenche("impressao", impressao);
  *resultado = roteiro::resposta("spn_discountConfigured", 0);
}
