// The installed printer port and the null printer's text blocks for barcodes and QR codes.
#include "motor_porta.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "motor_estado.h"
#include "motor_impressao.h"

namespace {

motor_porta g_nula;
motor_porta* g_porta = &g_nula;
int g_falha = 0;
unsigned g_comando = 0;

constexpr int kMaxDados = 60;

int largura_dados(motor_porta& p) {
  int c = p.colunas();
  if (c > kMaxDados) c = kMaxDados;
  return c > 0 ? c : 1;
}

// Prints data cut into lines of the block width, control characters as blanks.
void imprime_dados(const char* dados, int largura, bool so_uma_linha) {
  char linha[kMaxDados + 1];
  size_t len = dados != nullptr ? std::strlen(dados) : 0;
  for (size_t i = 0; i < len; i += static_cast<size_t>(largura)) {
    size_t n = len - i < static_cast<size_t>(largura) ? len - i : static_cast<size_t>(largura);
    for (size_t k = 0; k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(dados[i + k]);
      linha[k] = c < 0x20 ? ' ' : static_cast<char>(c);
    }
    linha[n] = '\0';
    motor_imprime_linha(linha, 0);
    if (so_uma_linha) break;
  }
}

const char kTracos40[] = "----------------------------------------";

}  // namespace

void motor_porta::pausa_ocupada() {
  atende();
  struct timespec t = {0, 50 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

int motor_porta::codigo_barras(int tipo, const char* dados) {
  int tt = tipo % 100;
  if (tt < 0) tt = -tt;
  char titulo[48];
  // "Código" in Latin-1, as every printed text of the engine.
  std::snprintf(titulo, sizeof titulo, "---- C\xF3" "digo de barras[%02d] --------------", tt);
  motor_imprime_linha("", 0);
  motor_imprime_linha(titulo, 0);
  imprime_dados(dados, largura_dados(*this), true);
  motor_imprime_linha(kTracos40, 0);
  motor_imprime_linha("", 0);
  return 1;
}

int motor_porta::qrcode(const char* dados) {
  motor_imprime_linha("", 0);
  motor_imprime_linha("---- QR Code ---------------------------", 0);
  imprime_dados(dados, largura_dados(*this), false);
  motor_imprime_linha(kTracos40, 0);
  motor_imprime_linha("", 0);
  return 1;
}

int motor_porta_falha() { return g_falha; }

void motor_porta_registra_falha(int codigo) {
  if (g_falha == 0) g_falha = codigo != 0 ? codigo : MOTOR_PORTA_FALHOU;
}

void motor_porta_inicia_comando() {
  g_falha = 0;
  // 0 stays "no command": a number that wrapped starts again at 1.
  if (++g_comando == 0) g_comando = 1;
}

unsigned motor_porta_comando() { return g_comando; }

int motor_porta_imprime(motor_porta& porta, const char* linha, int dupla) {
  if (g_falha != 0) return g_falha;
  for (int tentativa = 1;; ++tentativa) {
    const int r = porta.imprime_linha(linha, dupla);
    if (r == 0) return 0;
    if (r != MOTOR_PORTA_OCUPADA || tentativa >= MOTOR_PORTA_TENTATIVAS) {
      motor_porta_registra_falha(r);
      return g_falha;
    }
    porta.pausa_ocupada();
  }
}

motor_porta& motor_porta_atual() { return *g_porta; }

void motor_instala_porta(motor_porta* porta) {
  g_porta = porta != nullptr ? porta : &g_nula;
  g_falha = 0;
  g_comando = 0;
}

void motor_impressora_inicia() { g_porta->inicia(); }
int motor_impressora_trata_argumento(const char* token) { return g_porta->trata_argumento(token); }
int motor_impressora_colunas() { return g_porta->colunas(); }
int motor_impressora_modelo() { return g_porta->modelo(); }
int motor_impressora_codigo_barras(int tipo, const char* dados) { return g_porta->codigo_barras(tipo, dados); }
int motor_impressora_qrcode(const char* dados) { return g_porta->qrcode(dados); }
int motor_impressora_imprime_xml(int subendereco, const char* texto) { return g_porta->imprime_xml(subendereco, texto); }
int motor_impressora_pega_numero_info() { return g_porta->numero_info(); }
void motor_impressora_pega_texto_info(char* out, size_t size) { g_porta->texto_info(out, size); }
