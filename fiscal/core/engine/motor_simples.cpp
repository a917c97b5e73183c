// The small commands that need no module of their own: version, status, line counting and the peripheral steps.
#include <cstdint>
#include <cstring>

#include "motor_porta.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"

int motor_cmd_versao() {
  motor_porta& p = motor_porta_atual();
  unsigned char v[MOTOR_TAM_VERSAO] = {};
  int colunas = p.colunas();
  v[0] = 4;
  v[1] = 0;
  v[2] = static_cast<unsigned char>(p.modelo());
  v[3] = static_cast<unsigned char>(colunas > 58 ? 58 : colunas);
  v[4] = static_cast<unsigned char>(p.linhas_avanco());
  v[5] = 1;
  v[6] = '-';
  v[7] = static_cast<unsigned char>(p.flag_impressora());
  v[8] = static_cast<unsigned char>(p.capacidades());
  v[9] = 1;
  v[10] = 1;
  v[11] = 0x10;  // 1000 items, BCD
  v[12] = 0x00;
  v[13] = 5;
  v[14] = 2;
  v[15] = 20;
  v[16] = 20;
  // Barcodes and QR codes are always printed, as text blocks on the null printer.
  v[17] = 0x01 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | (p.tem_cheque() ? 0x80 : 0);
  v[18] = 1;
  v[19] = 0;
  int largura = 0, linhas = 0;
  if ((p.capacidades() & 0x02) && p.prepara_autenticacao(0, 0, 0, 0, &largura, &linhas) == 0) {
    v[18] = static_cast<unsigned char>(linhas > 2 ? 2 : linhas);
    v[19] = static_cast<unsigned char>(largura);
  }
  v[20] = 10;
  v[21] = 2;
  v[22] = static_cast<unsigned char>(p.tem_cmc7() ? 1 : 0);
  v[23] = 3;
  motor_responde(v, sizeof v);
  return MOTOR_OK;
}

// The dispatcher has run every check of this command already.
int motor_cmd_verifica() { return MOTOR_OK; }

int motor_cmd_nao_suportado() { return MOTOR_NAO_SUPORTADO; }
int motor_cmd_consiste_linha() { return MOTOR_OK; }
int motor_cmd_mf_dia_livre() { return MOTOR_OK; }

int motor_cmd_pega_base_memoria() {
  unsigned char r[12] = {};
  uint64_t endereco = reinterpret_cast<uintptr_t>(&motor_mt.numero_ecf[0]);
  uint32_t tamanho = 1175;
  std::memcpy(r, &endereco, 8);
  std::memcpy(r + 8, &tamanho, 4);
  motor_responde(r, sizeof r);
  return MOTOR_OK;
}

int motor_cmd_conta_linha() {
  motor_porta& p = motor_porta_atual();
  int e = motor_mt.estado;
  if (e == MOTOR_EST_VINCULADO) {
    if (p.fecha_vinculado_agora()) return MOTOR_FECHAR_DOCUMENTO;
  } else if (e >= MOTOR_EST_RELATORIO && e <= MOTOR_EST_CANCELAMENTO) {
    if (p.fecha_relatorio_agora()) return MOTOR_FECHAR_DOCUMENTO;
  } else {
    return MOTOR_TEXTO_NAO_PERMITIDO;
  }
  if (motor_ctx.cursor != nullptr && motor_ctx.cursor[0] != '\0') {
    if (motor_mt.contador_linhas > 9) motor_mt.contador_linhas = 0;
    motor_mt.contador_linhas++;
  }
  return MOTOR_OK;
}

// A count that is not two digits is refused: read as 2 it would feed or
// start a block the caller did not ask for.
int motor_cmd_linha_marcacao() {
  const int n = motor_le_arg_so_n(2);
  if (n < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (n + motor_mt.contador_linhas <= 10) return MOTOR_OK;
  int e = motor_mt.estado;
  if (e < MOTOR_EST_VENDA) return MOTOR_TEXTO_NAO_PERMITIDO;
  if (e >= MOTOR_EST_VINCULADO && e <= MOTOR_EST_CANCELAMENTO) motor_mt.contador_linhas = 0;
  return MOTOR_OK;
}

int motor_cmd_le_sensores() {
  int s = motor_porta_atual().sensores();
  unsigned char r[4] = {
      static_cast<unsigned char>(s & 0x01),
      static_cast<unsigned char>((s >> 1) & 0x01),
      static_cast<unsigned char>((s >> 5) & 0x01),
      static_cast<unsigned char>(motor_em_intervencao()),
  };
  motor_responde(r, sizeof r);
  return MOTOR_OK;
}

int motor_cmd_abre_gaveta() {
  motor_porta_atual().abre_gaveta();
  return MOTOR_OK;
}

int motor_cmd_espaceja() {
  const int n = motor_le_arg_so_n(2);
  if (n < 0) return MOTOR_ARGUMENTO_INVALIDO;
  motor_porta_atual().avanca_papel(n);
  return MOTOR_OK;
}
