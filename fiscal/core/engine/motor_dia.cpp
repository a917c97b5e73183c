// The fiscal day: day start, X reading and management report, Z reduction, the report body they print, and the clock commands.
#include <cstring>
#include <string>

#include "motor_documento.h"
#include "motor_impressao.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relogio.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"
#include "yv_text.hpp"

namespace {

// 26 hours after midnight of the day start: 02:00 of the next day.
constexpr uint32_t kPrazoZ = 46800;
// A correction outside intervention may move the clock 5 minutes either way.
constexpr uint32_t kCorrecaoLivre = 150;
constexpr uint32_t kCorrecao35Dias = 1512001;
constexpr int kLarguraRotulo = 39;

bool argumento_um() { return motor_ctx.cursor != nullptr && motor_ctx.cursor[0] == '1'; }

void incrementa_coo() {
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_zera(motor_mt.coo_ultimo, 3);
}

// "label" then blanks up to the label width of the wide report, then "@\r".
std::string rotulo(const char* texto, bool largo, int estreito) {
  std::string s = texto;
  size_t w = static_cast<size_t>(largo ? kLarguraRotulo : estreito);
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s + "@\r";
}

// What a reading keeps of its time and prints before its body.
void imprime_corpo_leitura() {
  const int e = motor_mt.estado;
  const bool antes_do_dia = e == MOTOR_EST_REPOUSO || e == MOTOR_EST_RELATORIO_ANTES;
  if (!antes_do_dia && e != MOTOR_EST_REDUCAO_Z) motor_mt.ultimo_xz = motor_ticks();
  if (antes_do_dia) {
    motor_mt.decorrido_xz = 0;
    motor_mt.soma_vendas = 0;
  } else {
    motor_mt.decorrido_xz = motor_mt.ultimo_xz - motor_mt.inicio_dia;
  }
  motor_imprime_dias_restantes();
  motor_atualiza_cro();
  motor_atualiza_crz();
  motor_papel.corpo_leitura();
}

bool largo() { return motor_colunas() > 55; }

void imprime_totais_leitura() {
  motor_valor bruto, liquido;
  motor_calcula_venda_liquida(bruto, liquido);
  const bool l = largo();
  const motor_campo_modelo contadores[] = {{MOTOR_CAMPO_BCD2, motor_mt.clx},
                                           {MOTOR_CAMPO_BCD2, motor_mt.resumo_mf + 6},
                                           {MOTOR_CAMPO_BCD2, motor_mt.resumo_mf + 4},
                                           {MOTOR_CAMPO_BCD2, motor_mt.cfc},
                                           {MOTOR_CAMPO_VALOR17, motor_mt.gti},
                                           {MOTOR_CAMPO_VALOR17, motor_mt.gtf},
                                           {MOTOR_CAMPO_VALOR17, bruto},
                                           {MOTOR_CAMPO_VALOR17, motor_mt.totalizadores[MOTOR_TOT_CANCELAMENTO]},
                                           {MOTOR_CAMPO_VALOR17, motor_mt.totalizadores[MOTOR_TOT_DESCONTO]},
                                           {MOTOR_CAMPO_VALOR17, liquido},
                                           {MOTOR_CAMPO_FIM, nullptr}};
  std::string modelo = "CLX:@  CRZ:@  CRO:@  CFC:@\r\r";
  modelo += rotulo("GT Inicial", l, 23);
  modelo += rotulo("GT Final", l, 23);
  modelo += rotulo("  Venda Bruta", l, 23);
  modelo += rotulo("Cancelamento", l, 23);
  modelo += rotulo("Desconto", l, 23);
  modelo += rotulo("  Venda L\xEDquida", l, 24);
  motor_imprime_modelo(contadores, modelo.c_str());
}

void imprime_pagamentos_leitura() {
  motor_imprime_texto_modelo("\rFormas de pagamento:\r");
  bool algum = false;
  for (int f = 0; f < 20; ++f) {
    const char* nome = reinterpret_cast<const char*>(motor_mt.pagamentos[f]);
    if (!motor_eh_nome_valido(nome)) continue;
    algum = true;
    unsigned char numero = motor_int_para_bcd(f + 1);
    const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD1, &numero},
                                         {MOTOR_CAMPO_TEXTO16, nome},
                                         {MOTOR_CAMPO_VALOR17, motor_mt.totalizadores[MOTOR_TOT_PAGAMENTO + f]},
                                         {MOTOR_CAMPO_FIM, nullptr}};
    motor_imprime_modelo(campos, largo() ? "  @ @                  @\r" : "  @ @  @\r");
  }
  if (!algum) motor_imprime_texto_modelo("\rNenhuma forma de pagamento cadastrada.\r\r");
}

// Closes an open document before a reading, as command 0x39 does.
int fecha_aberto() {
  const int e = motor_mt.estado;
  if (e >= MOTOR_EST_VENDA && e <= MOTOR_EST_CANCELAMENTO) return motor_fecha_documento();
  return MOTOR_OK;
}

}  // namespace

void motor_imprime_movimento_leitura() {
  const int e = motor_mt.estado;
  if (e == MOTOR_EST_REPOUSO || e == MOTOR_EST_RELATORIO_ANTES || !motor_bcd_nao_zero(motor_mt.data, 3)) return;
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_DATA, motor_mt.data},
                                       {MOTOR_CAMPO_BCD3, motor_mt.coi},
                                       {MOTOR_CAMPO_BCD3, motor_mt.coo},
                                       {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, largo() ? "Movimento de @    Opera\xE7\xF5" "es: de @ a @\r"
                                       : "Movimento do dia @\rOpera\xE7\xF5" "es: de @ a @\r");
}

void motor_imprime_cnf_leitura() {
  motor_imprime_texto_modelo("\rComprovantes:\r");
  bool algum = false;
  const int w = motor_colunas();
  const char* modelo_cnf = w <= 41 ? "@@@@@\r" : (w <= 55 ? "@ @ @@@\r" : "  @ @ @           @ @\r");
  for (int t = 0; t < 20; ++t) {
    const char* nome = reinterpret_cast<const char*>(motor_mt.cnf[t] + 1);
    if (!motor_eh_nome_valido(nome)) continue;
    algum = true;
    unsigned char numero = motor_int_para_bcd(t + 1);
    const char sinal = (motor_mt.cnf[t][0] & 1) ? '-' : '+';
    const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD1, &numero},
                                         {MOTOR_CAMPO_TEXTO1, &sinal},
                                         {MOTOR_CAMPO_TEXTO16, nome},
                                         {MOTOR_CAMPO_BCD2_SEM_ZEROS, motor_mt.contadores_cnf[t]},
                                         {MOTOR_CAMPO_VALOR17, motor_mt.totalizadores[MOTOR_TOT_CNF + t]},
                                         {MOTOR_CAMPO_FIM, nullptr}};
    motor_imprime_modelo(campos, modelo_cnf);
  }
  if (!algum) motor_imprime_texto_modelo("\rNenhum comprovante cadastrado.\r\r");
}

void motor_imprime_fim_leitura() { motor_imprime_texto_modelo("\r"); }

void motor_corpo_leitura_base() {
  motor_imprime_movimento_leitura();
  imprime_totais_leitura();
  motor_imprime_cnf_leitura();
  imprime_pagamentos_leitura();
  motor_imprime_fim_leitura();
}

void motor_calcula_venda_liquida(unsigned char* bruto, unsigned char* liquido) {
  motor_valor_subtrai(bruto, motor_mt.gtf, motor_mt.gti);
  motor_valor_subtrai(liquido, bruto, motor_mt.totalizadores[MOTOR_TOT_CANCELAMENTO]);
  motor_valor_deduz(liquido, motor_mt.totalizadores[MOTOR_TOT_DESCONTO]);
}

void motor_fecha_leitura_x() {
  motor_imprime_rodape();
  motor_verifica_reinicio();
  if (motor_mt.estado == MOTOR_EST_RELATORIO_ANTES)
    motor_mt.estado = MOTOR_EST_REPOUSO;
  else if (motor_mt.estado == MOTOR_EST_RELATORIO || motor_mt.estado == MOTOR_EST_X_INICIO)
    motor_mt.estado = MOTOR_EST_DIA_ABERTO;
}

void motor_fecha_reducao_z() {
  motor_imprime_rodape();
  motor_verifica_reinicio();
  motor_mt.estado = MOTOR_EST_REPOUSO;
  motor_mt.relogio_corrigido = 0;
}

int motor_cmd_abre_dia() {
  motor_conta_contribuintes();
  if (motor_bcd2_para_int(motor_mt.resumo_mf + 8) == MOTOR_MF_CONTRIBUINTES_N || motor_mt.estado != MOTOR_EST_REPOUSO)
    return MOTOR_NAO_PERMITIDO;
  // A day is opened only when the fiscal memory has a day record and an
  // event slot for its Z: a sale of a day no Z can record is never made.
  const int mf = motor_mf_pode_reduzir();
  if (mf != MOTOR_OK) return mf;
  motor_papel.nomeia_pagamentos();
  motor_le_relogio(&motor_mt.relogio);
  incrementa_coo();
  motor_bcd_incrementa_contador(motor_mt.clx, 2);
  // The movement date is set only below: the document is dated by the clock.
  motor_porta_atual().inicio_documento(1);
  motor_imprime_cabecalho();
  motor_imprime_cabecalho_titulo("IN\xCD" "CIO DE DIA");
  motor_le_relogio(&motor_mt.relogio);
  motor_pega_data(motor_mt.data, &motor_mt.relogio);
  motor_reinicia_ticks();
  motor_mt.inicio_dia = 0;
  motor_mt.relogio.hora = motor_mt.relogio.minuto = motor_mt.relogio.segundo = 0;
  motor_mt.prazo_z = motor_tempo_em_unidades(&motor_mt.relogio) + kPrazoZ;
  std::memcpy(motor_mt.coi, motor_mt.coo, 3);
  motor_mt.soma_vendas = 0;
  motor_mt.estado = MOTOR_EST_X_INICIO;
  motor_mt.inicio_documento = motor_agora();
  imprime_corpo_leitura();
  if (argumento_um())
    motor_mt.contador_linhas = 0;
  else
    motor_fecha_leitura_x();
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_leitura_x() {
  int r = fecha_aberto();
  if (r != MOTOR_OK) return r;
  if (motor_mt.estado == MOTOR_EST_REPOUSO)
    motor_mt.estado = MOTOR_EST_RELATORIO_ANTES;
  else if (motor_mt.estado == MOTOR_EST_DIA_ABERTO)
    motor_mt.estado = MOTOR_EST_RELATORIO;
  else
    return MOTOR_NAO_PERMITIDO;
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_bcd_incrementa_contador(motor_mt.clx, 2);
  motor_porta_atual().inicio_documento(0);
  if (argumento_um()) {
    motor_imprime_separador();
    motor_imprime_cabecalho_titulo("RELAT\xD3RIO");
    motor_mt.inicio_documento = motor_agora();
    motor_mt.contador_linhas = 0;
  } else {
    motor_pede_cabecalho();
    motor_imprime_cabecalho_titulo("LEITURA");
    motor_mt.inicio_documento = motor_agora();
    imprime_corpo_leitura();
    motor_fecha_leitura_x();
  }
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_reducao_z() {
  // A Z the working memory holds and the fiscal memory could not finish (a
  // write failed) is finished before anything else.
  int r = motor_mf_conclui_evento();
  if (r != MOTOR_OK) return r;
  if (!motor_dia_por_reduzir()) return MOTOR_NAO_PERMITIDO;
  // Refused before anything changes: a Z the fiscal memory cannot record
  // counts nothing, however often it is asked for.
  r = motor_mf_pode_reduzir();
  if (r != MOTOR_OK) return r;
  r = fecha_aberto();
  if (r != MOTOR_OK) return r;
  if (motor_mt.estado != MOTOR_EST_DIA_ABERTO) return MOTOR_NAO_PERMITIDO;
  static motor_memoria_trabalho antes;
  antes = motor_mt;
  const int crz = motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR) + 1;
  // The whole Z in the working memory first (see motor_mf.h): its
  // document, the day record and the Z event, with the CRZ it is to have.
  motor_monta_movimento();
  motor_mf_crz_em_curso(crz);
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_porta_atual().inicio_documento(0);
  motor_imprime_cabecalho();
  motor_imprime_cabecalho_titulo("FIM DE DIA");
  motor_mt.ultimo_xz = motor_ticks();
  motor_mt.estado = MOTOR_EST_REDUCAO_Z;
  motor_mt.inicio_documento = motor_agora();
  imprime_corpo_leitura();
  std::memset(motor_mt.totalizadores, 0, sizeof motor_mt.totalizadores);
  std::memset(motor_mt.contadores_cnf, 0, sizeof motor_mt.contadores_cnf);
  motor_valor_copia(motor_mt.gti, motor_mt.gtf);
  if (argumento_um())
    motor_mt.contador_linhas = 0;
  else
    motor_fecha_reducao_z();
  motor_mf_prepara_evento(MOTOR_EVT_REDUCAO_Z | (motor_mt.decimais & 7));
  motor_mf_crz_em_curso(0);
  motor_atualiza_checksum();
  // Refused before its commit point, like any command whose sum lost its
  // carry: past it, the Z would be done under an answer of failure.
  if (motor_bcd_transbordou()) {
    motor_mt = antes;
    return MOTOR_FORA_DOS_LIMITES;
  }
  motor_mt.mf_pendente = MOTOR_PENDENTE_EVENTO;
  if (motor_salva_mt() != 0) {
    // Not on disk: the day stays open as it was, and the Z can be asked
    // for again.
    motor_mt = antes;
    motor_ctx.alterado = true;
    return MOTOR_MF_FALHA;
  }
  // Done: the working memory on disk holds the Z, and a power cut or a
  // restart from here on finds it. What the fiscal memory could not take
  // now is written before the next command runs (which answers 10 until
  // it is), or by the next load.
  (void)motor_mf_conclui_evento();
  return MOTOR_OK;
}

int motor_cmd_le_relogio() {
  motor_relogio r;
  motor_le_relogio(&r);
  const unsigned char v[8] = {r.dia, r.mes, motor_seculo_do_ano(&r), r.ano, r.hora, r.minuto, r.segundo, r.verao};
  motor_responde(v, sizeof v);
  return MOTOR_OK;
}

int motor_cmd_acerta_relogio() {
  const char* a = motor_ctx.cursor;
  motor_relogio velho;
  motor_le_relogio(&velho);
  const uint32_t antes = motor_tempo_em_unidades(&velho);
  // Exactly the 14 digits: what follows them would be a time the POS did
  // not send, read as one it did.
  if (yv::bounded_len(a, 15) != 14 || motor_texto_nao_numerico(a, 14)) return MOTOR_ARGUMENTO_INVALIDO;
  unsigned char b[7];
  motor_texto_para_bcd(b, a, 7);
  motor_relogio novo = velho;
  novo.dia = b[0];
  novo.mes = b[1];
  // The whole year ccyy: 2100 is century 0x21 with year 00, 2101 0x22.
  if (!motor_relogio_poe_ano(&novo, motor_bcd_para_int(b[2]) * 100LL + motor_bcd_para_int(b[3])))
    return MOTOR_ARGUMENTO_INVALIDO;
  novo.hora = b[4];
  novo.minuto = b[5];
  novo.segundo = b[6];
  if (!motor_data_hora_valida(&novo)) return MOTOR_ARGUMENTO_INVALIDO;
  const uint32_t depois = motor_tempo_em_unidades(&novo);
  const bool intervencao = motor_em_intervencao() != 0;
  int r;
  if (!intervencao && (motor_mt.estado != MOTOR_EST_REPOUSO || motor_mt.relogio_corrigido ||
                       (depois > antes ? depois - antes : antes - depois) > kCorrecaoLivre)) {
    r = MOTOR_NAO_PERMITIDO;
  } else if (depois >= antes && depois - antes >= kCorrecao35Dias) {
    r = MOTOR_CORRECAO_35_DIAS;
  } else if (intervencao) {
    motor_mt.relogio_corrigido = 1;
    r = MOTOR_OK;
  } else {
    // The simulated clock follows the system clock: only the system's
    // administrator can move it.
    r = MOTOR_RELOGIO_DO_SISTEMA;
  }
  motor_le_relogio(&motor_mt.relogio);
  return r;
}

int motor_cmd_horario_verao() { return motor_horario_verao(1); }

int motor_horario_verao(int verifica_estado) {
  if (verifica_estado && motor_mt.estado != MOTOR_EST_REPOUSO) return MOTOR_NAO_PERMITIDO;
  const char* a = motor_ctx.cursor;
  int falhou;
  if (a[0] == '1' && a[1] == '\0')
    falhou = motor_entra_horario_verao();
  else if (a[0] == '0' && a[1] == '\0')
    // Already off is off: only a flag file that stays is a failure.
    falhou = motor_arq_existe(motor_ctx.diretorio_carregado, MOTOR_ARQ_VERAO) ? motor_sai_horario_verao() : 0;
  else
    return MOTOR_ARGUMENTO_INVALIDO;
  return falhou ? MOTOR_NAO_PERMITIDO : MOTOR_OK;
}
