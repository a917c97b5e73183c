// The guarded executor, the dispatcher with its table and common checks, the argument readers and the small commands.
#include "motor_comandos.h"

#include <cstring>

#include "motor_impressao.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_programacao.h"
#include "motor_relogio.h"
#include "yv_text.hpp"

namespace {

// Returned by the pre-handler checks of a table row.
int verificacao(char letra) {
  switch (letra) {
    case 'C':
      return motor_verifica_condicoes();
    case 'R':
      return motor_pronto() ? MOTOR_OK : MOTOR_NAO_PRONTO;
    case 'Z':
      return motor_precisa_reducao_z() ? MOTOR_REDUCAO_Z_PENDENTE : MOTOR_OK;
    case 'I':
      return motor_em_intervencao() ? MOTOR_EM_INTERVENCAO : MOTOR_OK;
    case 'S':
      return (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) ? MOTOR_MF_NAO_NUMERADA : MOTOR_OK;
    default:
      return MOTOR_OK;
  }
}

bool eh_digito(char c) { return c >= '0' && c <= '9'; }

// The line of a free-text code: the argument up to its NUL, at most max
// characters, and a line feed.
void imprime_texto_livre(const char* texto, int max, bool dupla) {
  char linha[64];
  if (max > 60) max = 60;
  if (max < 0) max = 0;
  int n = static_cast<int>(yv::bounded_len(texto, static_cast<size_t>(max)));
  std::memcpy(linha, texto, static_cast<size_t>(n));
  linha[n] = '\n';
  linha[n + 1] = '\0';
  (void)motor_porta_atual().imprime_linha(linha, dupla ? 1 : 0);
}

}  // namespace

// clang-format off
motor_comando motor_tabela_comandos[MOTOR_COMANDOS] = {
  /* 0x30 */ {motor_cmd_versao, "", false},
  /* 0x31 */ {motor_cmd_abre_dia, "CRI", true},
  /* 0x32 */ {motor_cmd_inicializa, "", true},
  /* 0x33 */ {motor_cmd_leitura_x, "C", true},
  /* 0x34 */ {motor_cmd_reducao_z, "CIR", true},
  /* 0x35 */ {motor_cmd_verifica, "CRZI", false},
  /* 0x36 */ {motor_cmd_cabecalho, "C", false},
  /* 0x37 */ {motor_cmd_inicia_cnf, "CRZI", true},
  /* 0x38 */ {motor_cmd_inicia_venda, "CRZI", true},
  /* 0x39 */ {motor_cmd_fecha_documento, "C", true},
  /* 0x3A */ {motor_cmd_cancela_cupom, "C", true},
  /* 0x3B */ {motor_cmd_registra_item, "CRI", true},
  /* 0x3C */ {motor_cmd_desconta, "C", true},
  /* 0x3D */ {motor_cmd_nao_suportado, "", true},
  /* 0x3E */ {motor_cmd_pega_base_memoria, "", true},
  /* 0x3F */ {motor_cmd_inicia_cnf_vinculado, "CI", true},
  /* 0x40 */ {motor_cmd_cancela_anterior, "CR", true},
  /* 0x41 */ {motor_cmd_consiste_linha, "", false},
  /* 0x42 */ {motor_cmd_pode_cancelar_anterior, "R", false},
  /* 0x43 */ {motor_cmd_nao_suportado, "", true},
  /* 0x44 */ {motor_cmd_formata_mf, "", true},
  /* 0x45 */ {motor_cmd_numera_mf, "", true},
  /* 0x46 */ {motor_cmd_grava_contribuinte, "", true},
  /* 0x47 */ {motor_cmd_mf_le_por_data, "SC", true},
  /* 0x48 */ {motor_cmd_mf_le_por_reducoes, "SC", true},
  /* 0x49 */ {motor_cmd_nao_suportado, "", true},
  /* 0x4A */ {motor_cmd_imprime_contribuinte, "", false},
  /* 0x4B */ {motor_cmd_mf_dia_livre, "", false},
  /* 0x4C */ {motor_cmd_zera_mt, "", true},
  /* 0x4D */ {motor_cmd_nao_suportado, "", true},
  /* 0x4E */ {motor_cmd_conta_linha, "", true},
  /* 0x4F */ {motor_cmd_imprime_total, "C", true},
  /* 0x50 */ {motor_cmd_le_memoria, "", false},
  /* 0x51 */ {motor_cmd_le_configuracao, "", false},
  /* 0x52 */ {motor_cmd_le_relogio, "", false},
  /* 0x53 */ {motor_cmd_le_sensores, "", false},
  /* 0x54 */ {motor_cmd_abre_gaveta, "", false},
  /* 0x55 */ {motor_cmd_espaceja, "", false},
  /* 0x56 */ {motor_cmd_recarrega_contribuinte, "", true},
  /* 0x57 */ {motor_cmd_programa_nome, "", true},
  /* 0x58 */ {motor_cmd_le_contribuinte, "S", false},
  /* 0x59 */ {motor_cmd_le_evento_mf, "S", false},
  /* 0x5A */ {motor_cmd_programa_aliquota, "", true},
  /* 0x5B */ {motor_cmd_linha_marcacao, "", true},
  /* 0x5C */ {motor_cmd_horario_verao, "", true},
  /* 0x5D */ {motor_cmd_pode_descontar_item, "C", false},
  /* 0x5E */ {motor_cmd_desconta_subtotal, "C", true},
  /* 0x5F */ {motor_cmd_grava_memoria, "", true},
  /* 0x60 */ {motor_cmd_nao_suportado, "", true},   // loose slip set-up
  /* 0x61 */ {motor_cmd_nao_suportado, "", true},   // loose slip text
  /* 0x62 */ {motor_cmd_nao_suportado, "", true},   // loose slip print
  /* 0x63 */ {motor_cmd_acerta_relogio, "", true},
  /* 0x64 */ {motor_cmd_cancela_item, "C", true},
  /* 0x65 */ {motor_cmd_le_item, "C", false},
  /* 0x66 */ {motor_cmd_acresce_subtotal, "C", true},
  /* 0x67 */ {motor_cmd_descritivo, "CRI", true},
  /* 0x68 */ {motor_cmd_guarda_subtotal, "C", true},
  /* 0x69 */ {motor_cmd_pagamento, "CI", true},
  /* 0x6A */ {motor_cmd_troco, "CI", true},
  /* 0x6B */ {motor_cmd_imprime_cheque, "", false},
  /* 0x6C */ {motor_cmd_nao_suportado, "", false},  // reserved
  /* 0x6D */ {motor_cmd_nao_suportado, "", false},  // reserved
  /* 0x6E */ {motor_cmd_autentica, "", true},
  /* 0x6F */ {motor_cmd_publicidade, "C", true},
  /* 0x70 */ {motor_cmd_le_registro_16, "S", false},
  /* 0x71 */ {motor_cmd_mf_le_completa, "SC", true},
  /* 0x72 */ {motor_cmd_programa_cabecalho, "", true},
  /* 0x73 */ {motor_cmd_acresce_item, "C", true},
  /* 0x74 */ {motor_cmd_nao_suportado, "", true},
  /* 0x75 */ {motor_cmd_nao_suportado, "", true},
  /* 0x76 */ {motor_cmd_le_cmc7, "", false},
  /* 0x77 */ {motor_cmd_imprime_codigo_barras, "", false},
  /* 0x78 */ {motor_cmd_desconta_item, "C", true},
  /* 0x79 */ {motor_cmd_transfere_dados, "", false},
};
// clang-format on

int motor_executa_guardado(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  return motor_papel.executa_guardado(dir, codigo, texto, resposta, tam);
}

int motor_executa_guardado_base(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  unsigned char rascunho[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam_rascunho = 0;
  if (resposta == nullptr || tam == nullptr) {
    resposta = rascunho;
    tam = &tam_rascunho;
  }
  if (dir == nullptr) dir = "";
  if (!motor_arq_existe(dir, MOTOR_ARQ_INICIADO) || !motor_carrega_estado(dir)) {
    *tam = 0;
    return MOTOR_INDISPONIVEL;
  }
  int r = motor_executa_texto_ou_comando(codigo, texto, resposta, tam);
  if (motor_ctx.alterado) {
    // A write that failed stays due: the next command writes again, so a
    // command reported as done keeps its state across a restart once the
    // disk recovers.
    if (motor_salva_mt() == 0)
      motor_ctx.alterado = false;
    else
      motor_papel.registra("Falha ao gravar a memoria de trabalho (arquivo 8)");
  }
  return r;
}

int motor_carrega_estado(const char* dir) {
  if (dir == nullptr) dir = "";
  if (std::strncmp(dir, motor_ctx.diretorio_carregado, MOTOR_MAX_DIRETORIO) != 0) {
    motor_ctx.carregado = false;
    yv::copy_text(motor_ctx.diretorio_carregado, sizeof motor_ctx.diretorio_carregado, dir);
  }
  if (motor_ctx.carregado) return 1;
  if (!motor_le_identidade(motor_ctx.diretorio_carregado)) return 0;
  motor_ctx.mt_presente = true;
  // Without file 8 or a slot the image stays as it was.
  (void)motor_le_mt(motor_ctx.diretorio_carregado);
  motor_aplica_identidade(&motor_id);
  motor_ctx.carregado = true;
  motor_conclui_pendencias(1);
  return 1;
}

int motor_executa_texto_ou_comando(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  motor_responde(nullptr, 0);
  int r = MOTOR_NAO_SUPORTADO;
  if (texto == nullptr) texto = "";
  motor_conclui_pendencias(0);
  if (codigo >= 0x30) {
    r = motor_despacha_comando(codigo - 0x30, texto);
    if (r == MOTOR_OK && motor_comando_altera_mt(codigo)) motor_ctx.alterado = true;
  } else if (codigo == 0x21 || codigo == 0x22) {
    r = motor_despacha_comando(0x4E - 0x30, texto);
    motor_responde(nullptr, 0);
    if (r == MOTOR_OK) {
      int colunas = motor_porta_atual().colunas();
      if (codigo == 0x21)
        imprime_texto_livre(texto, colunas, false);
      else
        imprime_texto_livre(texto, colunas / 2 < 30 ? colunas / 2 : 30, true);
    }
  }
  int n = motor_ctx.tam_resposta;
  if (n > MOTOR_TAM_RESPOSTA_CHAMADOR) n = MOTOR_TAM_RESPOSTA_CHAMADOR;
  if (n > 0) std::memcpy(resposta, motor_ctx.resposta, static_cast<size_t>(n));
  *tam = n;
  return r;
}

int motor_despacha_comando(int indice, const char* texto) {
  motor_responde(nullptr, 0);
  if (indice < 0 || indice >= MOTOR_COMANDOS) return MOTOR_NAO_SUPORTADO;
  motor_ctx.cursor = texto != nullptr ? texto : "";
  motor_verifica_reinicio();
  motor_confere_programacao();
  const motor_comando& c = motor_tabela_comandos[indice];
  for (const char* v = c.verificacoes; v != nullptr && *v != '\0'; ++v) {
    int r = verificacao(*v);
    if (r != MOTOR_OK) return r;
  }
  if (c.tratador == nullptr) return MOTOR_NAO_SUPORTADO;
  return static_cast<signed char>(c.tratador());
}

int motor_comando_altera_mt(int codigo) {
  int i = codigo - 0x30;
  return i >= 0 && i < MOTOR_COMANDOS && motor_tabela_comandos[i].altera_mt ? 1 : 0;
}

void motor_verifica_reinicio() {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) {
    motor_mt.flags |= MOTOR_FLAG_MF_NAO_NUMERADA;
    return;
  }
  motor_mt.flags &= static_cast<unsigned char>(~MOTOR_FLAG_MF_NAO_NUMERADA);
  if (motor_em_intervencao()) return;
  if (!(motor_mt.flags & MOTOR_FLAG_INTERVENCAO_VISTA)) return;
  if (!motor_mf_le_ultimo_evento()) return;
  motor_evento_mf ev;
  std::memcpy(&ev, motor_mt.eventos, sizeof ev);
  motor_relogio agora;
  motor_le_relogio(&agora);
  unsigned char hoje[3];
  motor_pega_data(hoje, &agora);
  int c = motor_compara_data(hoje, ev.data);
  if (c == 0) {
    const unsigned char hora[2] = {agora.hora, agora.minuto};
    const unsigned char hora_evento[2] = {static_cast<unsigned char>(ev.hora & ~0x40), ev.minuto};
    c = motor_compara_hora(hora, hora_evento);
  }
  // The same minute counts as reached: the restart follows the last event.
  if (c >= 0 && motor_incrementa_cro() == MOTOR_OK) {
    motor_mt.flags &= static_cast<unsigned char>(~(MOTOR_FLAG_MF_NAO_NUMERADA | MOTOR_FLAG_INTERVENCAO_VISTA));
    // Written back whatever the command: a process ending after read-only
    // commands would otherwise count the same restart again.
    motor_ctx.alterado = true;
  }
}

void motor_confere_programacao() {
  bool valida = !motor_bcd_invalido(motor_mt.numero_ecf, 2) && motor_bcd_nao_zero(motor_mt.numero_ecf, 2) &&
                !motor_bcd_invalido(&motor_mt.aliquotas[0][0], 28) && motor_mt.decimais == 2;
  if (valida)
    motor_mt.flags &= static_cast<unsigned char>(~MOTOR_FLAG_PROGRAMACAO_INVALIDA);
  else
    motor_mt.flags |= MOTOR_FLAG_PROGRAMACAO_INVALIDA;
}

int motor_verifica_condicoes() {
  int estado = motor_porta_atual().estado();
  if (estado == 1) return MOTOR_IMPRESSORA_1;
  if (estado != 0) return MOTOR_IMPRESSORA_ERRO;
  if (!motor_confere_checksum()) return MOTOR_CHECKSUM;
  if (motor_mt.flags & MOTOR_FLAG_PROGRAMACAO_INVALIDA) return MOTOR_PROGRAMACAO_INVALIDA;
  motor_mt.flags &= static_cast<unsigned char>(~MOTOR_FLAG_MF_NAO_NUMERADA);
  return MOTOR_OK;
}

int motor_precisa_reducao_z() {
  int e = motor_mt.estado;
  if (e == MOTOR_EST_REPOUSO || e == MOTOR_EST_RELATORIO_ANTES || e == MOTOR_EST_REDUCAO_Z) return 0;
  return motor_agora() > motor_mt.prazo_z ? 1 : 0;
}

int motor_em_intervencao() {
  if (!motor_arq_existe(motor_ctx.diretorio_carregado, MOTOR_ARQ_INTERVENCAO)) return 0;
  // Kept on disk as soon as seen, or the restart count after it is lost.
  if (!(motor_mt.flags & MOTOR_FLAG_INTERVENCAO_VISTA)) motor_ctx.alterado = true;
  motor_mt.flags |= MOTOR_FLAG_INTERVENCAO_VISTA;
  return 1;
}

int motor_pronto() { return motor_porta_atual().pronta() ? 1 : 0; }

void motor_atualiza_marca_modelo() {
  motor_copia_imprimivel(motor_mt.marca, motor_id.marca, MOTOR_MAX_NOME_MODELO);
  motor_copia_imprimivel(motor_mt.modelo, motor_id.modelo, MOTOR_MAX_NOME_MODELO);
}

void motor_conclui_pendencias(int atualiza) {
  if (atualiza) motor_atualiza_marca_modelo();
  if (motor_mt.flags & (MOTOR_FLAG_MF_NAO_NUMERADA | MOTOR_FLAG_PROGRAMACAO_INVALIDA)) return;
  int e = motor_mt.estado;
  bool fecha = false;
  if (e == MOTOR_EST_VINCULADO)
    fecha = motor_porta_atual().fecha_vinculado_agora() != 0;
  else if (e >= MOTOR_EST_RELATORIO && e <= MOTOR_EST_CANCELAMENTO)
    fecha = motor_porta_atual().fecha_relatorio_agora() != 0;
  if (fecha) (void)motor_cmd_fecha_documento();
}

int motor_le_arg_n(int n) {
  const char* p = motor_ctx.cursor;
  if (p == nullptr) return -1;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (!eh_digito(p[i])) {
      // Never past the end of the argument.
      int j = 0;
      while (j < i && p[j] != '\0') ++j;
      motor_ctx.cursor = p + j;
      return -1;
    }
    v = v * 10 + (p[i] - '0');
  }
  motor_ctx.cursor = p + n;
  return v;
}

int motor_le_arg_2() { return motor_le_arg_n(2); }
int motor_le_arg_4() { return motor_le_arg_n(4); }

int motor_eh_fim_texto(char c) { return c == '\0' || c == '\n' || c == '\r' ? 1 : 0; }

int motor_eh_pontuacao(char c) { return c != '\0' && std::strchr(" '(),-.:;=?", c) != nullptr ? 1 : 0; }

int motor_eh_nome_valido(const char* texto) {
  if (texto == nullptr) return 0;
  unsigned char c = static_cast<unsigned char>(texto[0]);
  return c >= 33 && c <= 122 && !motor_eh_pontuacao(texto[0]) && !motor_eh_fim_texto(texto[0]) ? 1 : 0;
}

void motor_copia_argumento(char* dest, int n) {
  const char* p = motor_ctx.cursor != nullptr ? motor_ctx.cursor : "";
  for (int i = 0; i < n; ++i) {
    dest[i] = *p;
    if (*p != '\0') ++p;
  }
  motor_ctx.cursor = p;
}

void motor_copia_texto_fixo(char* dest, const char* src, int n) {
  if (src == nullptr) src = "";
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(*src);
    dest[i] = c < 32 ? ' ' : static_cast<char>(c);
    if (*src != '\0') ++src;
  }
}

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
  if ((p.capacidades() & 0x02) && p.prepara_slip(0, &largura, &linhas) == 0) {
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

int motor_cmd_linha_marcacao() {
  int n = motor_le_arg_2();
  if (n < 0) n = 2;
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
  int n = motor_le_arg_2();
  if (n < 0) n = 2;
  motor_porta_atual().avanca_papel(n);
  return MOTOR_OK;
}
