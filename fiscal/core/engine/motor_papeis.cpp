// The table of role functions, starting from the engine's own bodies.
#include "motor_papeis.h"

#include "motor_estado.h"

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
    motor_registra_base,
};

motor_papeis motor_papel = motor_papeis_base;
