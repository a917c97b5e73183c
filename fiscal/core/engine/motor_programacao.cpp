// The identity file, the identity applied at state load, the programming commands, the working-memory resets and the programming file.
#include "motor_programacao.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "argopt.h"
#include "motor_comandos.h"
#include "motor_mf.h"
#include "motor_relogio.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

motor_identidade motor_id = {};

namespace {

constexpr char kMarcaPadrao[] = "YELVANE";
constexpr char kModeloPadrao[] = "VIRTUAL";

struct leitura_identidade {
  motor_identidade id;
  bool tem_ecf;
  bool tem_fabricacao;
};

void preenche_brancos(char* dest, const char* src, int n) {
  int len = static_cast<int>(yv::bounded_len(src, static_cast<size_t>(n)));
  std::memcpy(dest, src, static_cast<size_t>(len));
  std::memset(dest + len, ' ', static_cast<size_t>(n - len));
}

void linha_zerada(char* dest, const char* src) {
  std::memset(dest, 0, 44);
  std::memcpy(dest, src, yv::bounded_len(src, 44));
}

bool eh_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A numbered line key such as "CABECALHO3=": its line index 0-4, or -1.
int linha_numerada(const char* token, const char* prefixo, const char** valor) {
  const char* p = ARGOPT_compara(token, prefixo, ARGOPT_MAIUSCULAS);
  if (p == nullptr || *p < '1' || *p > '5' || p[1] != '=') return -1;
  *valor = p + 2;
  return *p - '1';
}

void trata_identidade(char* token, void* contexto, int) {
  auto* l = static_cast<leitura_identidade*>(contexto);
  const char* v;
  if ((v = ARGOPT_compara(token, "ECF=", ARGOPT_MAIUSCULAS)) != nullptr) {
    if (std::strlen(v) == 4 && !motor_texto_nao_numerico(v, 4)) {
      motor_texto_para_bcd(l->id.numero_ecf, v, 2);
      l->tem_ecf = true;
    }
  } else if ((v = ARGOPT_compara(token, "FABRICACAO=", ARGOPT_MAIUSCULAS)) != nullptr) {
    if (std::strlen(v) == 8 && !motor_texto_nao_numerico(v, 7) && eh_hex(v[7])) {
      char d[8];
      std::memcpy(d, v, 8);
      if (d[7] >= 'a') d[7] = static_cast<char>(d[7] - 'a' + 'A');
      motor_texto_para_bcd(l->id.fabricacao, d, 4);
      l->tem_fabricacao = true;
    }
  } else if ((v = ARGOPT_compara(token, "MARCA=", ARGOPT_MAIUSCULAS)) != nullptr) {
    preenche_brancos(l->id.marca, v, MOTOR_MAX_NOME_MODELO);
  } else if ((v = ARGOPT_compara(token, "MODELO=", ARGOPT_MAIUSCULAS)) != nullptr) {
    preenche_brancos(l->id.modelo, v, MOTOR_MAX_NOME_MODELO);
  } else {
    int k = linha_numerada(token, "CABECALHO", &v);
    if (k >= 0) {
      linha_zerada(l->id.cabecalho[k], v);
      return;
    }
    k = linha_numerada(token, "CONTRIBUINTE", &v);
    if (k >= 0) linha_zerada(l->id.contribuinte[k], v);
  }
}

bool intervencao_e_repouso() { return motor_em_intervencao() && motor_mt.estado == MOTOR_EST_REPOUSO; }

// A hex digit "0"-"9", "A"-"F" at the cursor; -1 otherwise.
int le_hex() {
  char c = *motor_ctx.cursor;
  if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return -1;
  ++motor_ctx.cursor;
  return motor_bcd_de_caractere(c);
}

// Programming file lines.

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

bool verboso(int valor) { return (valor & 0xFF) > 1; }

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
  if (verboso(valor)) std::printf("A%02d=%s.\n", indice, d);
  return 1;
}

int linha_tipo_cnf(const char* token, int valor) {
  int n;
  const char* v;
  if (!motor_prog_pega_chave(token, 'C', &n, &v) || (v[0] != '+' && v[0] != '-')) return 0;
  if (n < 1 || n > 20) return 1;
  motor_prog_grava(MOTOR_PROG_TIPO_CNF, n - 1, v);
  if (verboso(valor)) std::printf("CNF%02d=%c\"%.16s\".\n", n - 1, v[0], motor_mt.cnf[n - 1] + 1);
  return 1;
}

int linha_pagamento(const char* token, int valor) {
  int n;
  const char* v;
  if (!motor_prog_pega_chave(token, 'P', &n, &v) || v[0] != '|') return 0;
  if (n < 1 || n > 20) return 1;
  motor_prog_grava(MOTOR_PROG_PAGAMENTO, n - 1, v + 1);
  if (verboso(valor)) std::printf("P%02d=\"%.16s\".\n", n - 1, reinterpret_cast<const char*>(motor_mt.pagamentos[n - 1]));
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
    if (verboso(valor)) std::printf("%s%s%s.\n", prefixo, c.nome, d);
    return 1;
  }
  const char* v;
  int n = indice_contador(resto, 'C', &v);
  if (n >= 0) {
    if (n < 20 && digitos_contador(v, 4, d)) {
      motor_prog_grava(MOTOR_PROG_CONTADOR_CNF, n, d);
      if (verboso(valor)) std::printf("C%02d=%s.\n", n, d);
    }
    return 1;
  }
  n = indice_contador(resto, 'V', &v);
  if (n >= 0) {
    if (n <= 60 && digitos_contador(v, 16, d)) {
      motor_prog_grava(MOTOR_PROG_TOTALIZADOR, n, d);
      if (verboso(valor)) std::printf("V%02d=%s.\n", n, d);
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

int motor_le_identidade(const char* dir) {
  leitura_identidade l = {};
  std::memset(l.id.fabricacao, 0xEE, sizeof l.id.fabricacao);
  preenche_brancos(l.id.marca, kMarcaPadrao, MOTOR_MAX_NOME_MODELO);
  preenche_brancos(l.id.modelo, kModeloPadrao, MOTOR_MAX_NOME_MODELO);
  std::string caminho = dir != nullptr ? dir : "";
  if (!caminho.empty() && caminho.back() != '/') caminho += '/';
  caminho += MOTOR_ARQ_IDENTIDADE;
  ARGOPT_le_arquivo(ARGOPT_COM_BRANCOS, caminho.c_str(), nullptr, trata_identidade, &l, 0);
  l.id.configurada = l.tem_ecf && l.tem_fabricacao;
  if (!l.id.configurada) {
    // Without an identity nothing of the file is used.
    motor_identidade vazia = {};
    std::memset(vazia.fabricacao, 0xEE, sizeof vazia.fabricacao);
    std::memcpy(vazia.marca, l.id.marca, sizeof vazia.marca);
    std::memcpy(vazia.modelo, l.id.modelo, sizeof vazia.modelo);
    l.id = vazia;
  }
  motor_id = l.id;
  return motor_id.configurada ? 1 : 0;
}

void motor_aplica_identidade(const motor_identidade* id) {
  std::memcpy(motor_mt.numero_ecf, motor_ctx.troca_numero_ecf ? motor_ctx.numero_ecf : id->numero_ecf, 2);
  std::memcpy(motor_mt.cabecalho, id->cabecalho, sizeof motor_mt.cabecalho);
  std::memcpy(motor_mt.contribuinte, id->contribuinte, sizeof motor_mt.contribuinte);
  motor_atualiza_cro();
  motor_atualiza_crz();
}

void motor_carrega_linhas_contribuinte() {
  std::memcpy(motor_mt.contribuinte, motor_id.contribuinte, sizeof motor_mt.contribuinte);
}

int motor_reinicia_mt() {
  std::memset(&motor_mt.estado, 0, MOTOR_TOTAIS_FIM - MOTOR_TOTAIS_INICIO + 1);
  std::memset(motor_mt.publicidade, 0, sizeof motor_mt.publicidade);
  motor_mt.estado = MOTOR_EST_REPOUSO;
  motor_mt.decimais = 2;
  motor_reinicia_ticks();
  motor_mt.soma_vendas = 0;
  motor_mt.inicio_dia = motor_ticks();
  motor_mt.ultimo_xz = motor_mt.inicio_dia;
  motor_mt.cabecalho_impresso = 0;
  motor_recalcula_gt();
  motor_atualiza_cro();
  motor_atualiza_crz();
  motor_atualiza_marca_modelo();
  motor_zera(motor_mt.valor_autenticacao, MOTOR_TAM_VALOR);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_cmd_inicializa() {
  if (!motor_em_intervencao()) return MOTOR_NAO_PERMITIDO;
  return motor_reinicia_mt();
}

int motor_cmd_zera_mt() {
  if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  if (motor_mf_grava_evento_tipo(MOTOR_EVT_ZERA_MT) != MOTOR_OK) return MOTOR_MF_FALHA;
  return motor_reinicia_mt();
}

int motor_cmd_programa_nome() {
  char seletor = *motor_ctx.cursor;
  if (seletor == '\0') return MOTOR_ARGUMENTO_INVALIDO;
  ++motor_ctx.cursor;
  int n = motor_le_arg_2();
  if (n <= 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (seletor == '+' || seletor == '-') {
    if (n > 20) return MOTOR_ARGUMENTO_INVALIDO;
    if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
    motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.cnf[n - 1] + 1), motor_ctx.cursor, 16);
    motor_mt.cnf[n - 1][0] = seletor == '-' ? 1 : 0;
    return MOTOR_OK;
  }
  if (seletor == 'P') {
    if (n > 20) return MOTOR_ARGUMENTO_INVALIDO;
    char* nome = reinterpret_cast<char*>(motor_mt.pagamentos[n - 1]);
    if (motor_eh_nome_valido(nome) && motor_mt.estado != MOTOR_EST_REPOUSO) return MOTOR_NAO_PERMITIDO;
    motor_copia_texto_fixo(nome, motor_ctx.cursor, 16);
    return MOTOR_OK;
  }
  return MOTOR_ARGUMENTO_INVALIDO;
}

int motor_cmd_programa_aliquota() {
  const char* a = motor_ctx.cursor;
  if (motor_texto_nao_numerico(a, 6) || std::strlen(a) < 6) return MOTOR_ARGUMENTO_INVALIDO;
  int nn = (a[0] - '0') * 10 + (a[1] - '0');
  if (nn > 13) return MOTOR_ARGUMENTO_INVALIDO;
  unsigned char taxa[2];
  motor_texto_para_bcd(taxa, a + 2, 2);
  motor_ctx.cursor = a + 6;
  if (motor_bcd_nao_zero(taxa, 2)) {
    int de = nn < MOTOR_TOT_ISS ? 0 : MOTOR_TOT_ISS;
    int ate = nn < MOTOR_TOT_ISS ? MOTOR_TOT_ISS : 14;
    for (int i = de; i < ate; ++i)
      if (i != nn && std::memcmp(motor_mt.aliquotas[i], taxa, 2) == 0) return MOTOR_NAO_PERMITIDO;
  }
  if (motor_bcd_nao_zero(motor_mt.aliquotas[nn], 2) && !intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  std::memcpy(motor_mt.aliquotas[nn], taxa, 2);
  return MOTOR_OK;
}

int motor_cmd_programa_cabecalho() {
  if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  char k = *motor_ctx.cursor;
  if (k < '0' || k > '4') return MOTOR_ARGUMENTO_INVALIDO;
  ++motor_ctx.cursor;
  char* linha = motor_mt.cabecalho[k - '0'];
  if (*motor_ctx.cursor == '#')
    std::memset(linha, 0, 44);
  else
    motor_copia_texto_fixo(linha, motor_ctx.cursor, 44);
  return MOTOR_OK;
}

int motor_cmd_recarrega_contribuinte() {
  if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  char k = *motor_ctx.cursor;
  if (k < '0' || k > '4') return MOTOR_ARGUMENTO_INVALIDO;
  motor_carrega_linhas_contribuinte();
  return MOTOR_OK;
}

int motor_cmd_grava_memoria() {
  if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  int i = motor_le_arg_4();
  if (i < MOTOR_PROGRAMAVEL_INICIO || i > MOTOR_PROGRAMAVEL_FIM) return MOTOR_ARGUMENTO_INVALIDO;
  int alto = le_hex();
  int baixo = alto < 0 ? -1 : le_hex();
  if (baixo < 0) return MOTOR_ARGUMENTO_INVALIDO;
  (void)motor_mf_situacao();
  reinterpret_cast<unsigned char*>(&motor_mt)[i] = static_cast<unsigned char>(alto << 4 | baixo);
  return MOTOR_OK;
}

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

void motor_prog_grava(int tipo, int indice, const char* valor) {
  unsigned char* destino = nullptr;
  int bytes = 0;
  switch (tipo) {
    case MOTOR_PROG_DATA: destino = motor_mt.data; bytes = 3; break;
    case MOTOR_PROG_EST: destino = &motor_mt.estado; bytes = 1; break;
    case MOTOR_PROG_BLQ: destino = &motor_mt.bloqueia_desconto_iss; bytes = 1; break;
    case MOTOR_PROG_COO: destino = motor_mt.coo; bytes = 3; break;
    case MOTOR_PROG_COI: destino = motor_mt.coi; bytes = 3; break;
    case MOTOR_PROG_GNF: destino = motor_mt.gnf; bytes = 3; break;
    case MOTOR_PROG_CLX: destino = motor_mt.clx; bytes = 2; break;
    case MOTOR_PROG_CFC: destino = motor_mt.cfc; bytes = 2; break;
    case MOTOR_PROG_GTI: destino = motor_mt.gti; bytes = 8; break;
    case MOTOR_PROG_GTF: destino = motor_mt.gtf; bytes = 8; break;
    case MOTOR_PROG_TOTALIZADOR:
      if (indice >= 0 && indice < MOTOR_TOTALIZADORES) destino = motor_mt.totalizadores[indice], bytes = 8;
      break;
    case MOTOR_PROG_CONTADOR_CNF:
      if (indice >= 0 && indice < 20) destino = motor_mt.contadores_cnf[indice], bytes = 2;
      break;
    case MOTOR_PROG_ALIQUOTA:
      if (indice >= 0 && indice <= 13) destino = motor_mt.aliquotas[indice], bytes = 2;
      break;
    case MOTOR_PROG_CRO:
    case MOTOR_PROG_CRZ: {
      int v = 0;
      for (const char* p = valor; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
      // Writing stops at the first failure without report, as the firmware's did.
      (void)motor_mf_define_contador(tipo == MOTOR_PROG_CRO ? MOTOR_MF_LINHA_CRO : MOTOR_MF_LINHA_CRZ, v);
      if (tipo == MOTOR_PROG_CRO)
        motor_atualiza_cro();
      else
        motor_atualiza_crz();
      return;
    }
    case MOTOR_PROG_TIPO_CNF:
      if (indice >= 0 && indice < 20) {
        motor_mt.cnf[indice][0] = valor[0] == '-' ? 1 : 0;
        motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.cnf[indice] + 1), valor + 1, 16);
      }
      return;
    case MOTOR_PROG_PAGAMENTO:
      if (indice >= 0 && indice < 20) motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.pagamentos[indice]), valor, 16);
      return;
    default:
      return;
  }
  if (destino == nullptr || std::strlen(valor) < static_cast<size_t>(2 * bytes)) return;
  motor_texto_para_bcd(destino, valor, bytes);
  motor_atualiza_checksum();
}

int motor_versao_codigo() { return MOTOR_VERSAO_CODIGO; }
