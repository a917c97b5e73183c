// The programming file of KEY=value lines that a set-up step applies to a state directory: above the command path, whose executor loads the directory.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "argopt.h"
#include "motor_comandos.h"
#include "motor_papeis.h"
#include "motor_programacao.h"
#include "yv_file.hpp"

namespace {

struct chave_contador {
  const char* nome;
  int digitos;
  int tipo;
};

constexpr chave_contador kContadores[] = {
    {"DATA=", 6, MOTOR_PROG_DATA}, {"EST=", 2, MOTOR_PROG_EST},  {"BLQ=", 2, MOTOR_PROG_BLQ},
    {"COL=", 2, MOTOR_PROG_COL},   {"COO=", 6, MOTOR_PROG_COO},  {"COI=", 6, MOTOR_PROG_COI},
    {"GNF=", 6, MOTOR_PROG_GNF},   {"CCF=", 6, MOTOR_PROG_CCF},  {"CLX=", 4, MOTOR_PROG_CLX},
    {"CFC=", 4, MOTOR_PROG_CFC},   {"CRO=", 4, MOTOR_PROG_CRO},  {"CRZ=", 4, MOTOR_PROG_CRZ},
    {"GTI=", 16, MOTOR_PROG_GTI},  {"GTF=", 16, MOTOR_PROG_GTF},
};

// The echo line of an applied key, through the engine's role (verbose
// set-ups only).
void eco(int valor, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void eco(int valor, const char* formato, ...) {
  if ((valor & 0xFF) <= 1) return;
  char linha[128];
  va_list a;
  va_start(a, formato);
  std::vsnprintf(linha, sizeof linha, formato, a);
  va_end(a);
  motor_papel.eco_programacao(linha);
}

// Rate digits nnNN from "18,00", "7.5", "12": integer and decimal parts modulo 100.
void digitos_aliquota(const char* v, char out[8]) {
  while (*v == ' ' || *v == '\t') ++v;
  int inteira = 0, decimal = 0;
  if (*v >= '0' && *v <= '9') {
    for (; *v >= '0' && *v <= '9'; ++v) inteira = (inteira * 10 + (*v - '0')) % 100;
    if (*v == ',' || *v == '.') {
      for (++v; *v >= '0' && *v <= '9'; ++v) decimal = (decimal * 10 + (*v - '0')) % 100;
    }
  }
  std::snprintf(out, 8, "%02d%02d", inteira, decimal);
}

int linha_aliquota(const char* token, int valor) {
  int n;
  const char* v;
  int indice;
  if (motor_prog_pega_chave(token, 'T', &n, &v))
    indice = n;
  else if (motor_prog_pega_chave(token, 'S', &n, &v))
    indice = n + MOTOR_TOT_ISS;
  else
    return 0;
  if (indice > 13) return 1;
  char d[8];
  digitos_aliquota(v, d);
  motor_prog_grava(MOTOR_PROG_ALIQUOTA, indice, d);
  eco(valor, "A%02d=%s.", indice, d);
  return 1;
}

int linha_tipo_cnf(const char* token, int valor) {
  int n;
  const char* v;
  if (!motor_prog_pega_chave(token, 'C', &n, &v) || (v[0] != '+' && v[0] != '-')) return 0;
  if (n < 1 || n > 20) return 1;
  motor_prog_grava(MOTOR_PROG_TIPO_CNF, n - 1, v);
  eco(valor, "CNF%02d=%c\"%.16s\".", n - 1, v[0], motor_mt.cnf[n - 1] + 1);
  return 1;
}

int linha_pagamento(const char* token, int valor) {
  int n;
  const char* v;
  if (!motor_prog_pega_chave(token, 'P', &n, &v) || v[0] != '|') return 0;
  if (n < 1 || n > 20) return 1;
  motor_prog_grava(MOTOR_PROG_PAGAMENTO, n - 1, v + 1);
  eco(valor, "P%02d=\"%.16s\".", n - 1, reinterpret_cast<const char*>(motor_mt.pagamentos[n - 1]));
  return 1;
}

// The value of a counter key as exactly `digitos` digits, leading zeros added
// and the leading excess dropped; false when it is no decimal number of 8 bytes.
bool digitos_contador(const char* v, int digitos, char* out) {
  if (*v < '0' || *v > '9') return false;
  uint64_t n = 0;
  for (; *v >= '0' && *v <= '9'; ++v) {
    unsigned d = static_cast<unsigned>(*v - '0');
    if (n > (UINT64_MAX - d) / 10) return false;
    n = n * 10 + d;
  }
  if (*v != '\0') return false;
  char todos[24];
  int len = std::snprintf(todos, sizeof todos, "%0*" PRIu64, digitos, n);
  std::memcpy(out, todos + (len - digitos), static_cast<size_t>(digitos));
  out[digitos] = '\0';
  return true;
}

// "0400_C12=" or "0400_V5=": the index, else -1.
int indice_contador(const char* resto, char letra, const char** valor) {
  if ((resto[0] & ~0x20) != letra || resto[1] < '0' || resto[1] > '9') return -1;
  int n = resto[1] - '0';
  int i = 2;
  if (resto[2] >= '0' && resto[2] <= '9') n = n * 10 + (resto[i++] - '0');
  if (resto[i] != '=') return -1;
  *valor = resto + i + 1;
  return n;
}

int linha_contadores(const char* token, int valor) {
  char prefixo[8];
  std::snprintf(prefixo, sizeof prefixo, "%04X_", motor_versao_codigo());
  const char* resto = ARGOPT_compara(token, prefixo, ARGOPT_MAIUSCULAS);
  if (resto == nullptr) return 0;
  char d[24];
  for (const chave_contador& c : kContadores) {
    const char* v = ARGOPT_compara(resto, c.nome, ARGOPT_MAIUSCULAS);
    if (v == nullptr) continue;
    if (!digitos_contador(v, c.digitos, d)) return 1;
    motor_prog_grava(c.tipo, 0, d);
    eco(valor, "%s%s%s.", prefixo, c.nome, d);
    return 1;
  }
  const char* v;
  int n = indice_contador(resto, 'C', &v);
  if (n >= 0) {
    if (n < 20 && digitos_contador(v, 4, d)) {
      motor_prog_grava(MOTOR_PROG_CONTADOR_CNF, n, d);
      eco(valor, "C%02d=%s.", n, d);
    }
    return 1;
  }
  n = indice_contador(resto, 'V', &v);
  if (n >= 0) {
    if (n <= 60 && digitos_contador(v, 16, d)) {
      motor_prog_grava(MOTOR_PROG_TOTALIZADOR, n, d);
      eco(valor, "V%02d=%s.", n, d);
    }
    return 1;
  }
  return 0;
}

void trata_linha_programacao(char* token, void*, int valor) {
  if (linha_aliquota(token, valor) || linha_tipo_cnf(token, valor) || linha_pagamento(token, valor)) return;
  if (valor & MOTOR_PROG_CONTADORES) (void)linha_contadores(token, valor);
}

}  // namespace

int motor_aplica_programacao(const char* dir, const char* caminho, int verbosidade, int contadores) {
  if (caminho == nullptr || !yv::file_exists(caminho)) return MOTOR_ARGUMENTO_INVALIDO;
  unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  int r = motor_executa_guardado(dir, 0x30, "Z", resposta, &tam);
  if (r != MOTOR_OK) return r;
  int valor = (verbosidade & 0xFF) | (contadores ? MOTOR_PROG_CONTADORES : 0);
  ARGOPT_le_arquivo(ARGOPT_COM_BRANCOS, caminho, nullptr, trata_linha_programacao, nullptr, valor);
  return MOTOR_OK;
}

int motor_aplica_programacao_e_salva(const char* dir, const char* caminho, int contadores) {
  int r = motor_aplica_programacao(dir, caminho, 0, contadores);
  if (r == MOTOR_OK && motor_arq_grava_sincrono(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT) != 0)
    r = MOTOR_MF_FALHA;
  return r;
}

int motor_prog_pega_chave(const char* token, char letra, int* numero, const char** valor) {
  if (token == nullptr) return 0;
  char c = token[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c != letra || token[1] < '0' || token[1] > '9') return 0;
  int n = token[1] - '0';
  int i = 2;
  if (token[2] >= '0' && token[2] <= '9') n = n * 10 + (token[i++] - '0');
  if (token[i] != '=') return 0;
  *numero = n;
  *valor = token + i + 1;
  return 1;
}

void motor_eco_programacao_base(const char* linha) { std::printf("%s\n", linha); }
