// The table of role functions, starting from the engine's own bodies.
#include "motor_papeis.h"

#include "motor_estado.h"

// Until the command path is linked in, a state directory cannot run commands.
int motor_executa_guardado_base(const char*, int, const char*, unsigned char*, int* tam) {
  if (tam != nullptr) *tam = 0;
  return MOTOR_INDISPONIVEL;
}

const motor_papeis motor_papeis_base = {
    0,
    motor_colunas_base,
    motor_imprime_linha_base,
    motor_imprime_modelo_base,
    motor_imprime_cabecalho_titulo_base,
    motor_imprime_cabecalho_titulo_arg_base,
    motor_compara_data_base,
    motor_cria_memorias_base,
    motor_executa_guardado_base,
};

motor_papeis motor_papel = motor_papeis_base;
