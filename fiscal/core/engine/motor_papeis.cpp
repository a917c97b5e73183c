// The table of role functions, starting from the engine's own bodies.
#include "motor_papeis.h"

#include "motor_comandos.h"

void motor_nomeia_pagamentos_base() {}

void motor_capacidades_relatorio_base(const motor_descricao_ecf*, char* texto, size_t tam) {
  if (texto != nullptr && tam > 0) texto[0] = '\0';
}

const motor_papeis motor_papeis_base = {
    .ano_virada = 0,
    .tam_resposta = MOTOR_TAM_RESPOSTA_CHAMADOR,
    .colunas = motor_colunas_base,
    .imprime_linha = motor_imprime_linha_base,
    .imprime_modelo = motor_imprime_modelo_base,
    .imprime_cabecalho_titulo = motor_imprime_cabecalho_titulo_base,
    .imprime_cabecalho_titulo_arg = motor_imprime_cabecalho_titulo_arg_base,
    .compara_data = motor_compara_data_base,
    .cria_memorias = motor_cria_memorias_base,
    .executa_guardado = motor_executa_guardado_base,
    .registra = motor_registra_base,
    .texto_livre = motor_texto_livre_base,
    .trata_opcao = motor_trata_opcao_base,
    .nomeia_pagamentos = motor_nomeia_pagamentos_base,
    .linha_pagamento = motor_linha_pagamento_base,
    .imprime_troco = motor_imprime_troco_base,
    .cnf_negativo = motor_cnf_negativo_base,
    .corpo_leitura = motor_corpo_leitura_base,
    .eco_programacao = motor_eco_programacao_base,
    .capacidades_relatorio = motor_capacidades_relatorio_base,
    .banner_relatorio = motor_banner_relatorio_base,
};

motor_papeis motor_papel = motor_papeis_base;
