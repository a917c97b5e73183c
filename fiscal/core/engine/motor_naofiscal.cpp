// Non-fiscal documents (linked and not), the memory, configuration and item reads, and the peripheral commands: authentication, cheque, CMC-7, barcode and the transfer buffer.
#include <cstdio>
#include <cstring>

#include "motor_documento.h"
#include "motor_impressao.h"
#include "motor_mf.h"
#include "motor_porta.h"
#include "motor_relogio.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace {

constexpr int kTamAreaA = 128;
constexpr int kMaxLeitura = 64;
constexpr int kTamCheque = 135;
constexpr int kLarguraSlip = 79;
constexpr int kMaxAutenticacao = 127;
constexpr size_t kMaxDadosBarras = 50;

// Engine scratch and device buffers: they live for the process only.
unsigned char g_area_a[kTamAreaA];
char g_transferencia[MOTOR_TAM_TRANSFERENCIA];
char g_cheque[kTamCheque];
// The cheque buffer ends at this position when the cheque prints.
constexpr int kFimCheque = 133;
// Bank, amount, date, payee, city and the sixth field, each with its NUL.
constexpr int kCamposCheque[6] = {4, 13, 10, 40, 30, 30};
// The bank, the amount and the date are the cheque's numbers: one that does
// not fit its field is refused, never printed cut (a bank of five digits is
// another bank, an amount of 14 characters another amount). The texts after
// them are cut to their fields, as the front end cuts them.
constexpr int kCamposNumericos = 3;

// Stores texto from position de of a buffer whose text ends before fim (de
// 0 clears it first), fim kept NUL; nothing when it does not fit whole.
int armazena(char* buffer, int tamanho, int fim, int de, const char* texto) {
  if (texto == nullptr) texto = "";
  const size_t n = std::strlen(texto);
  if (de < 0 || (n > 0 && (de > fim || n > static_cast<size_t>(fim - de)))) return MOTOR_ARGUMENTO_INVALIDO;
  if (de == 0) std::memset(buffer, 0, static_cast<size_t>(tamanho));
  if (n > 0) std::memcpy(buffer + de, texto, n);
  buffer[fim] = '\0';
  return MOTOR_OK;
}

}  // namespace

char* motor_transferencia() { return g_transferencia; }

int motor_transferencia_armazena(int de, const char* texto) {
  return armazena(g_transferencia, MOTOR_TAM_TRANSFERENCIA, MOTOR_TAM_TRANSFERENCIA - 1, de, texto);
}

void motor_abre_cnf(int c, int modo, const char* titulo) {
  const bool vinculado = c == MOTOR_TIPO_VENDA;
  motor_mt.tipo_documento = static_cast<unsigned char>(c);
  if (!vinculado) motor_bcd_incrementa_contador(motor_mt.contadores_cnf[c], 2);
  motor_bcd_incrementa_contador(motor_mt.gnf, 3);
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_limpa_recibo();
  std::memset(motor_mt.itens_tabela, 0, sizeof motor_mt.itens_tabela);
  motor_mt.inicio_documento = motor_agora();
  motor_porta_atual().inicio_documento(0);
  if (vinculado || modo == MOTOR_CNF_SEPARADOR)
    motor_imprime_separador();
  else if (modo != MOTOR_CNF_NU)
    motor_pede_cabecalho();
  if (modo != MOTOR_CNF_NU) motor_imprime_cabecalho_titulo_arg("COMPROVANTE", titulo);
  if (vinculado) {
    motor_mt.estado = MOTOR_EST_VINCULADO;
  } else {
    motor_mt.estado = MOTOR_EST_CNF;
    if (modo != MOTOR_CNF_NU) {
      unsigned char numero = motor_int_para_bcd(c + 1);
      const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD1, &numero},
                                           {MOTOR_CAMPO_TEXTO16, motor_mt.cnf[c] + 1},
                                           {MOTOR_CAMPO_BCD2, motor_mt.contadores_cnf[c]},
                                           {MOTOR_CAMPO_FIM, nullptr}};
      motor_imprime_modelo(campos, "  @:@ (@)\r");
    }
  }
  motor_mt.contador_linhas = 0;
  motor_limpa_valor_autenticacao();
  motor_zera(motor_mt.coo_ultimo, 3);
}

int motor_cmd_inicia_cnf() {
  if (motor_mt.estado == MOTOR_EST_CNF) return MOTOR_OK;
  if (motor_mt.estado != MOTOR_EST_DIA_ABERTO) return MOTOR_NAO_PERMITIDO;
  int nn = motor_le_arg_2();
  if (nn < 1 || nn > 20) return MOTOR_ARGUMENTO_INVALIDO;
  const int c = nn - 1;
  if (!motor_eh_nome_valido(reinterpret_cast<const char*>(motor_mt.cnf[c] + 1))) return MOTOR_ARGUMENTO_INVALIDO;
  if (!motor_tem_pagamento()) return MOTOR_SEM_PAGAMENTO;
  if (motor_mt.cnf[c][0] & 1) {
    motor_valor soma;
    if (!motor_soma_pagamentos_dia(soma)) return MOTOR_FORA_DOS_LIMITES;
  }
  int modo = MOTOR_CNF_CABECALHO;
  if (motor_ctx.cursor[0] == MOTOR_CNF_SEPARADOR || motor_ctx.cursor[0] == MOTOR_CNF_NU) modo = *motor_ctx.cursor++;
  motor_abre_cnf(c, modo, motor_ctx.cursor);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_inicia_cnf_vinculado() {
  if (motor_mt.estado == MOTOR_EST_VINCULADO) return MOTOR_OK;
  if (motor_mt.estado != MOTOR_EST_DIA_ABERTO) return MOTOR_NAO_PERMITIDO;
  motor_abre_cnf(MOTOR_TIPO_VENDA, MOTOR_CNF_CABECALHO, motor_ctx.cursor);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_le_memoria() {
  (void)motor_mf_situacao();
  int a = motor_le_arg_4();
  if (a < 0) return MOTOR_ARGUMENTO_INVALIDO;
  const unsigned char* origem = reinterpret_cast<const unsigned char*>(&motor_mt);
  int limite = MOTOR_TAM_MT;
  char c = *motor_ctx.cursor;
  if (c == 'A') {
    ++motor_ctx.cursor;
    origem = g_area_a;
    limite = kTamAreaA;
  } else if (c == 'B') {
    ++motor_ctx.cursor;
    if (motor_le_arg_2() < 0) return MOTOR_ARGUMENTO_INVALIDO;
    char texto[kMaxLeitura + 1] = {};
    if (a == 100)
      std::snprintf(texto, sizeof texto, "%d", motor_impressora_pega_numero_info());
    else if (a == 200)
      motor_impressora_pega_texto_info(texto, sizeof texto);
    else
      return MOTOR_ARGUMENTO_INVALIDO;
    texto[kMaxLeitura] = '\0';
    motor_responde(texto, static_cast<int>(std::strlen(texto)) + 1);
    return MOTOR_OK;
  }
  int n = motor_le_arg_2();
  if (n < 0 || n > kMaxLeitura) return MOTOR_ARGUMENTO_INVALIDO;
  // Every read ends inside its area.
  if (a + n > limite) return MOTOR_ARGUMENTO_INVALIDO;
  motor_responde(origem + a, n);
  return MOTOR_OK;
}

int motor_cmd_le_configuracao() {
  (void)motor_mf_situacao();
  motor_atualiza_cro();
  motor_atualiza_crz();
  motor_conta_contribuintes();
  motor_atualiza_capacidade_mf();
  motor_responde(motor_mt.resumo_mf, sizeof motor_mt.resumo_mf);
  return MOTOR_OK;
}

int motor_cmd_le_item() {
  // The position alone: a character after its 4 digits would read the item
  // of another position than the one sent.
  int n = motor_le_arg_so_n(4);
  if (n < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (n >= MOTOR_MAX_ITENS || n >= motor_mt.itens) return MOTOR_INDICE_INVALIDO;
  const motor_item& item = motor_mt.itens_tabela[n];
  unsigned char r[26];
  r[0] = item.flags;
  std::memcpy(r + 1, item.valor, 8);
  std::memcpy(r + 9, item.desconto, 8);
  r[17] = static_cast<unsigned char>(item.totalizador > 11 ? item.totalizador + 2 : item.totalizador);
  std::memcpy(r + 18, item.acrescimo, 8);
  motor_responde(r, sizeof r);
  return MOTOR_OK;
}

int motor_cmd_autentica() {
  motor_porta& porta = motor_porta_atual();
  if (!(porta.capacidades() & 0x02)) return MOTOR_OK;
  int largura = 0, linhas = 0;
  if (porta.prepara_autenticacao(0, 0, 0, 0, &largura, &linhas) != 0) return MOTOR_SLIP_FALHOU;
  motor_relogio r;
  motor_le_relogio(&r);
  char linha[kMaxAutenticacao + 1];
  char* p = linha;
  std::memcpy(p, "AUT ", 4);
  p += 4;
  motor_bcd_para_texto(p, &r.dia, 1);
  p += 2;
  *p++ = '/';
  motor_bcd_para_texto(p, &r.mes, 1);
  p += 2;
  std::memcpy(p, "/20", 3);
  p += 3;
  motor_bcd_para_texto(p, &r.ano, 1);
  p += 2;
  *p++ = ' ';
  motor_bcd_para_texto(p, motor_mt.numero_ecf, 2);
  p += 4;
  *p++ = ' ';
  motor_bcd_para_texto(p, motor_mt.coo, 3);
  p += 6;
  *p++ = ' ';
  motor_bcd_para_texto_sem_zeros(&p, motor_mt.valor_autenticacao, 7);
  *p++ = ',';
  motor_bcd_para_texto(p, motor_mt.valor_autenticacao + 7, 1);
  p += 2;
  *p++ = ' ';
  int n = static_cast<int>(p - linha);
  const char* a = motor_ctx.cursor;
  if (a[0] == ']') {
    for (++a; n < kLarguraSlip && n < kMaxAutenticacao; ++a) {
      linha[n++] = *a;
      if (motor_eh_fim_texto(*a)) break;
    }
  }
  linha[n] = '\0';
  if (porta.autentica(linha) != 0) return MOTOR_PORTA_FALHOU;
  ++motor_mt.autenticacoes;
  return MOTOR_OK;
}

int motor_cmd_imprime_cheque() {
  motor_porta& porta = motor_porta_atual();
  if (!porta.tem_cheque()) return MOTOR_NAO_SUPORTADO;
  if (motor_le_arg_4() != 9999) return MOTOR_ARGUMENTO_INVALIDO;
  int p = motor_le_arg_4();
  if (p < 0) return MOTOR_ARGUMENTO_INVALIDO;
  // What the buffer cannot hold before the cheque's end is refused, not cut.
  if (p != 9999) return armazena(g_cheque, kTamCheque, kFimCheque, p, motor_ctx.cursor);
  g_cheque[kFimCheque] = '\0';
  const char delimitador = g_cheque[0];
  const char* s = g_cheque + 1;
  // A field the buffer does not give is empty: one kept from an earlier
  // cheque would print its payee or city on this one.
  char campos_lidos[6][41] = {};  // each field and its NUL
  for (int campos = 0; campos < 6 && *s != '\0'; ++campos) {
    const char* fim = delimitador != '\0' ? std::strchr(s, delimitador) : nullptr;
    int len = fim != nullptr ? static_cast<int>(fim - s) : static_cast<int>(std::strlen(s));
    if (campos < kCamposNumericos && len > kCamposCheque[campos]) return MOTOR_ARGUMENTO_INVALIDO;
    int cabe = len < kCamposCheque[campos] ? len : kCamposCheque[campos];
    std::memcpy(campos_lidos[campos], s, static_cast<size_t>(cabe));
    s += len;
    if (*s == delimitador && *s != '\0') ++s;
  }
  // No bank or no amount is a cheque for nothing.
  if (!yv::digits_only(campos_lidos[0]) || !yv::digits_only(campos_lidos[1], 1)) return MOTOR_ARGUMENTO_INVALIDO;
  int r = porta.cheque(campos_lidos[0], campos_lidos[1], campos_lidos[2], campos_lidos[3], campos_lidos[4],
                       campos_lidos[5]);
  if (r == 0) return MOTOR_OK;
  if (r == -6 || r == -5) return MOTOR_ARGUMENTO_INVALIDO;
  if (r >= -4 && r <= -2) return MOTOR_SLIP_FALHOU;
  if (r == -1) return MOTOR_FECHAR_DOCUMENTO;
  return MOTOR_PORTA_FALHOU;
}

int motor_cmd_le_cmc7() {
  motor_porta& porta = motor_porta_atual();
  if (!porta.tem_cmc7()) return MOTOR_NAO_SUPORTADO;
  char lido[64] = {};
  int r = porta.le_cmc7(lido, sizeof lido);
  if (r != 0) return r;
  g_area_a[0] = 'A';
  std::memcpy(g_area_a + 1, lido, 3);
  motor_responde(g_area_a + 1, 3);
  return MOTOR_OK;
}

int motor_cmd_imprime_codigo_barras() {
  int tipo = motor_le_arg_2();
  if (tipo < 0) return MOTOR_ARGUMENTO_INVALIDO;
  // Cut to its 50 characters, the code would print another code.
  char dados[kMaxDadosBarras + 1];
  if (yv::bounded_len(motor_ctx.cursor, kMaxDadosBarras + 1) > kMaxDadosBarras) return MOTOR_ARGUMENTO_INVALIDO;
  yv::copy_text(dados, sizeof dados, motor_ctx.cursor);
  if (motor_impressora_codigo_barras(tipo, dados) != 1) return MOTOR_ARGUMENTO_INVALIDO;
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_transfere_dados() {
  int a = motor_le_arg_4();
  if (a < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (a <= 9899) {
    // A piece that does not fit is refused alone: the buffer stays as it
    // was, so what a later final prints is what it would print had the
    // refused piece never been sent.
    if (motor_transferencia_armazena(a, motor_ctx.cursor) != MOTOR_OK) return MOTOR_ARGUMENTO_INVALIDO;
  } else if (a == 9920) {
    if (g_transferencia[0] != '\0') {
      if (g_transferencia[0] == '#') g_transferencia[0] = '\0';
      // The path comes from the caller's text: one longer than the kept
      // path is refused instead of being cut to another file's name.
      if (motor_define_arquivo_cabecalho(g_transferencia) != 0) return MOTOR_ARGUMENTO_INVALIDO;
    }
  } else if (a == 9999) {
    if (g_transferencia[0] != '\0' && motor_impressora_qrcode(g_transferencia) != 1) return MOTOR_ARGUMENTO_INVALIDO;
  } else if (a >= 9900) {
    int r = motor_impressora_imprime_xml(a, g_transferencia);
    if (r == 1) return MOTOR_INDICE_INVALIDO;
    if (r == 2) return MOTOR_NAO_SUPORTADO;
  }
  motor_atualiza_checksum();
  return MOTOR_OK;
}
