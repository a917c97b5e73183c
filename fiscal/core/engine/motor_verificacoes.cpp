// The argument readers and the checks beneath the command handlers.
#include "motor_verificacoes.h"

#include <cstring>

#include "motor_mf.h"
#include "motor_porta.h"
#include "motor_relogio.h"

namespace {

bool eh_digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

void verifica_reinicio(bool conta) {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) {
    motor_mt.flags |= MOTOR_FLAG_MF_NAO_NUMERADA;
    return;
  }
  motor_mt.flags &= static_cast<unsigned char>(~MOTOR_FLAG_MF_NAO_NUMERADA);
  // Inside a command the working memory is half-way through it and cannot
  // be written first: the restart is counted before the next command.
  if (!conta) return;
  if (motor_em_intervencao()) return;
  if (!(motor_mt.flags & MOTOR_FLAG_INTERVENCAO_VISTA)) return;
  // A restart takes an event slot, never the last one while the day
  // started needs it for its Z: counted after that Z.
  if (motor_dia_por_reduzir() && motor_mf_procura_evento_livre() == MOTOR_MF_EVENTOS_N - 1) return;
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
  if (c >= 0) (void)motor_mf_conta_reinicio();
}

}  // namespace

void motor_verifica_reinicio() { verifica_reinicio(false); }

void motor_conta_reinicio() { verifica_reinicio(true); }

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

int motor_dia_por_reduzir() {
  const int e = motor_mt.estado;
  return e != MOTOR_EST_REPOUSO && e != MOTOR_EST_RELATORIO_ANTES && e != MOTOR_EST_REDUCAO_Z ? 1 : 0;
}

int motor_precisa_reducao_z() { return motor_dia_por_reduzir() && motor_agora() > motor_mt.prazo_z ? 1 : 0; }

int motor_dia_cabe_na_mf() { return motor_dia_por_reduzir() ? motor_mf_pode_reduzir() : MOTOR_OK; }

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

int motor_le_arg_so_n(int n) {
  const int v = motor_le_arg_n(n);
  return v >= 0 && motor_ctx.cursor[0] == '\0' ? v : -1;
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
