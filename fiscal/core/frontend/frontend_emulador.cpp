// Operations only the receipt-emulator build exports: fixed answers of the
// reports its emulator libraries do not produce.
#include "frontend.h"

extern "C" {

int ECFIF_AC1704_por_coo(const char*, int* quantos, const char*) {
  if (quantos != nullptr) *quantos = 0;
  return ECFIF_NAO_SUPORTADO;
}

int ECFIF_AC1704_por_data(const char*, int* quantos, const char*) {
  if (quantos != nullptr) *quantos = 0;
  return ECFIF_NAO_SUPORTADO;
}

int ECFIF_modo_multiplicacao(void) { return -1; }
int ECFIF_maximo_de_itens(void) { return 0; }
int ECFIF_max_itens_anteriores(void) { return 0; }

}  // extern "C"
