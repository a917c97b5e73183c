// Fallback bodies of ECFIF_* operations for a driver that has none of its own;
// a driver's body under the same name wins through the dynamic linker.
#include "fpshared.h"

int ECFIF_tratou_argumento(const char* opcao) { return FPSHARED_tratou_argumento(opcao); }

void ECFIF_escalador(void) {}

const char* ECFIF_versao_da_biblioteca(void) { return "ECFIF ?"; }

int ECFIF_atocotepe_inicia(void*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_atocotepe_termina(void*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_atocotepe_gera(void*, void*, void*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_rz_sem_esperar(void) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_espera_terminar_reducao(void) { return ECFIF_OK; }
int ECFIF_modo_multiplicacao(void) { return -1; }
int ECFIF_maximo_de_itens(void) { return 0; }

int ECFIF_mfd_em_arq_por_data(const char*, int* quantos, const char*) {
  if (quantos != nullptr) *quantos = 0;
  return ECFIF_NAO_SUPORTADO;
}

int ECFIF_mfd_em_arq_por_coo(const char*, int* quantos, const char*) {
  if (quantos != nullptr) *quantos = 0;
  return ECFIF_NAO_SUPORTADO;
}

int ECFIF_mfd_em_disco_por_coo(const char*, const char*, const char*) { return ECFIF_NAO_SUPORTADO; }
