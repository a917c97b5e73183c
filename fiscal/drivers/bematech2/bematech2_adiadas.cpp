// Operations of the readings, reports and tables that the session already
// calls but whose bodies are not in this driver yet: each answers 15 (not
// supported) until its own source takes its place.
#include "bematech2.hpp"

namespace bematech2 {

int leitura_x() { return ECFIF_NAO_SUPORTADO; }

int abre_relatorio() { return ECFIF_NAO_SUPORTADO; }

int le_forma_de_pagamento(int, char* nome) {
  if (nome != nullptr) nome[0] = '\0';
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace bematech2
