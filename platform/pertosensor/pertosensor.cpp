// Stand-in for the Perto sensor board library: the three functions record their calls and answer the script (default 1).
#include <string>

#include "roteiro.hpp"

namespace {
int g_placa = 0;  // what the handle points to
}

TECUSB_EXPORTA int SIU_Open(char* servico, void** handle, int porta) {
  roteiro::anota("SIU_Open", {roteiro::texto(servico), std::to_string(porta)});
  *handle = &g_placa;
  return roteiro::resposta("SIU_Open", 1);
}

TECUSB_EXPORTA int SIU_Close(char* servico, void** handle) {
  roteiro::anota("SIU_Close", {roteiro::texto(servico), *handle == &g_placa ? "placa" : "outro"});
  return roteiro::resposta("SIU_Close", 1);
}

TECUSB_EXPORTA int SIU_SetIndicator(void* handle, int indicador, int valor) {
  roteiro::anota("SIU_SetIndicator", {handle == &g_placa ? "placa" : "outro", std::to_string(indicador),
                                      std::to_string(valor)});
  return roteiro::resposta("SIU_SetIndicator", 1);
}
