// The operation table of the command-set drivers: each ECFIF_* operation as
// the command code and argument text it sends, the short sequences built on
// them, and the fixed answers.
#include <cstdio>
#include <cstring>

#include "frontend.h"
#include "frontend_interno.hpp"
#include "rotinas_bcd.hpp"

namespace {

// Texts handed to ECFIF_canc_item, ECFIF_descritivo and ECFIF_publicit are
// cut to this many characters after their number.
constexpr std::size_t kMaxTextoNumerado = 56;

// A line or position the printer does not have (beyond its five
// descriptive lines, or a number that does not go out whole) is refused with
// the printer's own answer to one, and nothing is sent.
constexpr int kLinhasDescritivas = 5;
constexpr int kForaDaTabela = 19;

// ECFIF_texto_avulso prints the slip text in pieces of this many characters.
constexpr int kPedacoAvulso = 46;

// ECFIF_sensores_ok: sensor reads answering "busy" or "not reachable" that
// are discarded before it gives up.
constexpr int kMaxDescartesSensores = 10;

constexpr int kSensorOcupado = 14;

// Version codes after whose authentication the sensors are not checked.
constexpr int kVersoesSemSensor[] = {848, 1024, 1040};

int com_numero(int codigo, int v, int k) {
  if (!frontend::cabe_em_digitos(v, k)) return ECFIF_ERRO_ARGUMENTO;
  char t[8];
  frontend::digitos(t, v, k);
  return ECFIF_exec_argum(codigo, t);
}

// nn or nnnn, then at most 56 characters of the text; a number that does
// not fit answers fora and sends nothing.
int numero_e_texto(int codigo, int v, int k, const char* texto, int fora) {
  if (!frontend::cabe_em_digitos(v, k)) return fora;
  char t[8 + kMaxTextoNumerado + 1];
  char* p = frontend::digitos(t, v, k);
  std::size_t n = 0;
  if (texto != nullptr)
    while (n < kMaxTextoNumerado && texto[n] != '\0') ++n;
  std::memcpy(p, texto == nullptr ? "" : texto, n);
  p[n] = '\0';
  return ECFIF_exec_argum(codigo, t);
}

int conta_zero(int* quantos) {
  if (quantos != nullptr) *quantos = 0;
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

namespace frontend {

bool sem_sensor_apos_documento(int versao) {
  for (int v : kVersoesSemSensor)
    if (v == versao) return true;
  return false;
}

bool cabe_em_digitos(long long v, int k) {
  long long limite = 1;
  for (int i = 0; i < k; ++i) limite *= 10;
  return v >= 0 && v < limite;
}

char* digitos(char* dst, int v, int k) {
  // The magnitude, so that a negative value still sends digits.
  unsigned int m = v < 0 ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v);
  for (int i = k - 1; i >= 0; --i) {
    dst[i] = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  dst[k] = '\0';
  return dst + k;
}

bool relogio_do_retorno(unsigned char data_hora[6]) {
  if (tamanho_retorno() != kTamRelogio) return false;
  const unsigned char* r = ECFIF_retornado;
  // The century is not part of the reading, but ECFIF_le_datalida hands it on.
  if (!rotinas::bcd_valido(r + 2, 1)) return false;
  const unsigned char lida[6] = {r[0], r[1], r[3], r[4], r[5], r[6]};
  if (!rotinas::data_hora_bcd_valida(lida)) return false;
  std::memcpy(data_hora, lida, sizeof lida);
  return true;
}

}  // namespace frontend

extern "C" {

int ECFIF_imprime_linha(const char* texto) { return ECFIF_exec_argum(0x21, texto); }
int ECFIF_imprime_expandido(const char* texto) { return ECFIF_exec_argum(0x22, texto); }

int ECFIF_versao(void) {
  char t[2] = {static_cast<char>(ECFIF_argum_x30), '\0'};
  return ECFIF_exec_arg_rep(0x30, t);
}

int ECFIF_abre(void) { return ECFIF_exec(0x31); }
int ECFIF_abre_com_relat(void) { return ECFIF_exec_argum(0x31, "1"); }
int ECFIF_leitura_x(void) { return ECFIF_exec(0x33); }
int ECFIF_leit_x_troca1(void) { return ECFIF_exec(0x33); }
int ECFIF_leit_x_troca2(void) { return ECFIF_exec(0x33); }
int ECFIF_leitura_x_com_relat(void) { return ECFIF_exec_argum(0x33, "1"); }
int ECFIF_abre_relatorio(void) { return ECFIF_exec_argum(0x33, "1"); }
int ECFIF_reducao_z(void) { return ECFIF_exec(0x34); }
int ECFIF_rz_sem_esperar(void) { return ECFIF_exec(0x34); }
int ECFIF_reducao_z_com_relat(void) { return ECFIF_exec_argum(0x34, "1"); }
int ECFIF_verifica(void) { return ECFIF_exec(0x35); }
int ECFIF_cabecalho(void) { return ECFIF_exec(0x36); }
int ECFIF_inicio_nao_icms(void) { return ECFIF_exec(0x37); }

int ECFIF_inicia_cnf(int tipo) {
  if (!frontend::cabe_em_digitos(tipo, 2)) return ECFIF_ERRO_ARGUMENTO;
  char t[4];
  frontend::digitos(t, tipo, 2);
  return ECFIF_exec_arg_rep(0x37, t);
}

int ECFIF_inicio_venda(void) { return ECFIF_exec(0x38); }
int ECFIF_inic_venda_txt(const char* texto) { return ECFIF_exec_argum(0x38, texto); }
int ECFIF_fim_venda(void) { return ECFIF_exec(0x39); }
int ECFIF_fim_cnf(void) { return ECFIF_exec(0x39); }
int ECFIF_fim_cnf_vinc(void) { return ECFIF_exec(0x39); }
int ECFIF_fim_relat(void) { return ECFIF_exec(0x39); }
int ECFIF_canc_cupom(void) { return ECFIF_exec(0x3A); }
int ECFIF_registra(const char* texto) { return ECFIF_exec_argum(0x3B, texto); }
int ECFIF_desconta(const char* texto) { return ECFIF_exec_argum(0x3C, texto); }
int ECFIF_cancela(const char* texto) { return ECFIF_exec_argum(0x3D, texto); }
int ECFIF_final_nao_icms(void) { return ECFIF_exec(0x3F); }
int ECFIF_cnf_vinculado(void) { return ECFIF_exec(0x3F); }
int ECFIF_canc_anterior(void) { return ECFIF_exec(0x40); }
int ECFIF_consiste_linha(const char* texto) { return ECFIF_exec_argum(0x41, texto); }
int ECFIF_pode_canc_anterior(void) { return ECFIF_exec(0x42); }
int ECFIF_mf_le_por_data(const char* texto) { return ECFIF_exec_argum(0x47, texto); }
int ECFIF_mf_le_por_reducoes(const char* texto) { return ECFIF_exec_argum(0x48, texto); }
int ECFIF_mf_estat(void) { return ECFIF_exec(0x49); }
int ECFIF_mf_dia_livre(void) { return ECFIF_exec(0x4B); }
int ECFIF_canc_desconto(const char* texto) { return ECFIF_exec_argum(0x4D, texto); }
int ECFIF_imprime_total(const char* texto) { return ECFIF_exec_argum(0x4F, texto); }

int ECFIF_le_dados(int endereco, int tamanho) {
  if (!frontend::cabe_em_digitos(endereco, 4) || !frontend::cabe_em_digitos(tamanho, 2)) return ECFIF_ERRO_ARGUMENTO;
  char t[8];
  frontend::digitos(frontend::digitos(t, endereco, 4), tamanho, 2);
  return ECFIF_exec_arg_rep(0x50, t);
}

int ECFIF_le_fabricacao(void) { return ECFIF_exec_arg_rep(0x51, nullptr); }
int ECFIF_le_relogio(void) { return ECFIF_exec_arg_rep(0x52, nullptr); }
int ECFIF_le_sensores(void) { return ECFIF_exec_arg_rep(0x53, nullptr); }
int ECFIF_abre_gaveta(void) { return ECFIF_exec(0x54); }
int ECFIF_espaceja(int linhas) { return com_numero(0x55, linhas, 2); }
int ECFIF_linha_marcacao(int linhas) { return com_numero(0x5B, linhas, 2); }
int ECFIF_entra_verao(void) { return ECFIF_exec_argum(0x5C, "1"); }
int ECFIF_sai_verao(void) { return ECFIF_exec_argum(0x5C, "0"); }
int ECFIF_pode_desc_item(void) { return ECFIF_exec(0x5D); }
int ECFIF_desc_subtot(const char* texto) { return ECFIF_exec_argum(0x5E, texto); }

int ECFIF_configura_avulso(int modo, int a, int b, int c) {
  // The mode goes out as one digit: 12 would be mode 2.
  if (!frontend::cabe_em_digitos(a, 4) || !frontend::cabe_em_digitos(b, 4) || !frontend::cabe_em_digitos(c, 4) ||
      !frontend::cabe_em_digitos(modo, 1))
    return ECFIF_ERRO_ARGUMENTO;
  char t[16];
  char* p = frontend::digitos(frontend::digitos(frontend::digitos(t, a, 4), b, 4), c, 4);
  frontend::digitos(p, modo, 1);
  return ECFIF_exec_argum(0x60, t);
}

int ECFIF_canc_item(int item, const char* texto) {
  // A negative position is not a position; one past four digits, no item.
  return numero_e_texto(0x64, item, 4, texto, item < 0 ? ECFIF_ERRO_ARGUMENTO : kForaDaTabela);
}
int ECFIF_descritivo(int linha, const char* texto) {
  // Only two digits go out: 101 would write line 1 and -1 line 1 too.
  if (linha < 0 || linha >= kLinhasDescritivas) return kForaDaTabela;
  return numero_e_texto(0x67, linha, 2, texto, kForaDaTabela);
}
int ECFIF_guarda_subtotal(const char* texto) { return ECFIF_exec_argum(0x68, texto); }
int ECFIF_pagamento(const char* texto) { return ECFIF_exec_argum(0x69, texto); }
int ECFIF_troco(const char* texto) { return ECFIF_exec_argum(0x6A, texto); }
int ECFIF_publicit(int linha, const char* texto) { return numero_e_texto(0x6F, linha, 2, texto, kForaDaTabela); }

int ECFIF_texto_avulso(int posicao_inicial, const char* texto) {
  if (texto == nullptr) return ECFIF_OK;
  // Only four digits of a position go out: a text whose last printed
  // character lies past them, or a negative start, sends nothing.
  long long ultimo_impresso = -1;
  for (const char* c = texto; *c != '\0'; ++c)
    if (*c != ' ') ultimo_impresso = c - texto;
  if (ultimo_impresso >= 0 &&
      (posicao_inicial < 0 || !frontend::cabe_em_digitos(posicao_inicial + ultimo_impresso, 4)))
    return ECFIF_ERRO_ARGUMENTO;
  long long posicao = posicao_inicial;
  const char* p = texto;
  while (*p != '\0') {
    while (*p == ' ') {
      ++p;
      ++posicao;
    }
    int tomados = 0;
    int ultimo = -1;  // last non-blank of the piece
    while (tomados < kPedacoAvulso && p[tomados] != '\0') {
      if (p[tomados] != ' ') ultimo = tomados;
      ++tomados;
    }
    if (ultimo >= 0) {
      char t[4 + kPedacoAvulso + 1];
      char* q = frontend::digitos(t, static_cast<int>(posicao), 4);
      std::memcpy(q, p, static_cast<std::size_t>(ultimo + 1));
      q[ultimo + 1] = '\0';
      int resultado = ECFIF_exec_argum(0x61, t);
      if (resultado != ECFIF_OK) return resultado;
    }
    p += tomados;
    posicao += tomados;
  }
  return ECFIF_OK;
}

int ECFIF_imprime_avulso(void) {
  int resultado = ECFIF_exec(0x62);
  if (resultado == ECFIF_OK) {
    ECFIF_sensores_ok();
    ECFIF_tam_retorno = 0;
  }
  return resultado;
}

int ECFIF_autenticacao(const char* texto) {
  int resultado = ECFIF_exec_argum(0x6E, texto);
  if (resultado != ECFIF_OK) return resultado;
  if (ECFIF_versao() == ECFIF_OK) {
    int n = frontend::tamanho_retorno();
    int versao = (n > 0 ? ECFIF_retornado[0] : 0) * 256 + (n > 1 ? ECFIF_retornado[1] : 0);
    if (!frontend::sem_sensor_apos_documento(versao)) ECFIF_sensores_ok();
  }
  ECFIF_tam_retorno = 0;
  return ECFIF_OK;
}

int ECFIF_sensores_ok(void) {
  // A printer that keeps answering busy or unreachable must not hold the
  // POS here for ever.
  int contados = 0;
  int descartados = 0;
  while (contados < 2) {
    int resultado = ECFIF_le_sensores();
    if (resultado == kSensorOcupado || resultado == ECFIF_SEM_IMPRESSORA) {
      if (++descartados >= kMaxDescartesSensores) return ECFIF_TEMPO_ESGOTADO;
    } else {
      ++contados;
    }
  }
  for (int i = 0; i < 2; ++i)
    if (ECFIF_le_sensores() == ECFIF_OK) return ECFIF_OK;
  return ECFIF_TEMPO_ESGOTADO;
}

int ECFIF_tem_doc_autent(void) {
  return ECFIF_le_sensores() == ECFIF_OK && frontend::tamanho_retorno() > 2 && ECFIF_retornado[2] == 0 ? 1 : 0;
}

int ECFIF_le_datalida(unsigned char* datalida) {
  if (datalida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int resultado = ECFIF_le_relogio();
  if (resultado != ECFIF_OK) return resultado;
  if (frontend::tamanho_retorno() < 8) return ECFIF_RESPOSTA_CURTA;
  unsigned char lida[6];
  if (!frontend::relogio_do_retorno(lida)) return ECFIF_RESPOSTA_CURTA;
  std::memcpy(datalida, ECFIF_retornado, 8);
  return ECFIF_OK;
}

int ECFIF_suporta_desc_item_pos(void) {
  return ECFIF_pega_configuracao() == ECFIF_OK && (ECFIF_cfg.capacidades & 0x20) != 0 ? 1 : 0;
}

int ECFIF_desc_item_pos(int item, const char* valor) {
  if (ECFIF_suporta_desc_item_pos() != 1) return ECFIF_NAO_SUPORTADO;
  // Items count from 1 and four digits of item - 1 go out.
  if (item < 1 || !frontend::cabe_em_digitos(static_cast<long long>(item) - 1, 4)) return kForaDaTabela;
  if (valor == nullptr) valor = "";
  char rotulo[40];
  std::snprintf(rotulo, sizeof rotulo, "  Desconto no item %d", item);
  int colunas = ECFIF_cfg.colunas;
  int largura = colunas - static_cast<int>(std::strlen(rotulo));
  // The frame takes no more than 203 characters, so a longer text is cut
  // here and refused there.
  char t[4 + 40 + 256 + 256];
  char* p = frontend::digitos(t, item - 1, 4);
  std::snprintf(p, sizeof t - 4, "%s%*.*s", rotulo, largura > 0 ? largura : 0, 255, valor);
  return ECFIF_exec_argum(0x78, t);
}

// Fixed answers.
int ECFIF_le_rz(void*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_le_simpl_por_data(const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_le_simpl_por_reducoes(const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_acresc_item_pos(int, const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_acresc_subtot(const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_desconto_subtot(const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_id_aplicacao(const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_atocotepe_inicia(void*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_atocotepe_termina(void*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_atocotepe_gera(void*, void*, void*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mfd_em_disco_por_coo(const char*, const char*, const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mfd_em_disco_por_data(const char*, const char*, const char*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mfd_em_arq_por_coo_com_refer(const char*, int* quantos, const char*) { return conta_zero(quantos); }
int ECFIF_mfd_em_arq_por_coo(const char*, int* quantos, const char*) { return conta_zero(quantos); }
int ECFIF_mfd_em_arq_por_data(const char*, int* quantos, const char*) { return conta_zero(quantos); }
int ECFIF_mf_em_arq_por_data(const char*, int* quantos, const char*) { return conta_zero(quantos); }
int ECFIF_mf_em_arq_por_reducao(const char*, int* quantos, const char*) { return conta_zero(quantos); }
int ECFIF_pode_reduzir(void) { return 1; }
int ECFIF_pode_ler_dados_antes_da_rz(void) { return 1; }
int ECFIF_pode_acres_item(void) { return 1; }
int ECFIF_pode_ler_rz(void) { return 0; }
int ECFIF_espera_terminar_reducao(void) { return 0; }
int ECFIF_mf_aborta_leitura(void) { return 0; }
int ECFIF_identifica_consumidor(int, const char*) { return 0; }
int ECFIF_suporta_id_consumidor(void) { return 0; }

}  // extern "C"
