// The programming file of KEY=value lines that a set-up step applies to a state directory: above the command path, whose executor loads the directory.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "argopt.h"
#include "motor_comandos.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "motor_programacao.h"
#include "yv_file.hpp"
#include "yv_number.hpp"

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

// What a rate value of the file is: the rate, nothing (an empty value clears
// the rate), no number (skipped, as a counter that is no number), or a
// number the 2 integer digits and 2 decimals of a rate do not hold, which
// refuses the file: read modulo 100 or past its decimals, 123,45 would be
// 23,45 and 7,505 another rate.
enum class valor_aliquota { cabe, vazio, malformado, largo };

valor_aliquota digitos_aliquota(const char* v, char out[8]) {
  const std::string_view texto(v);
  const auto taxa = yv::decimal_fixed(texto, 2, 0, 9999);
  if (taxa) {
    std::snprintf(out, 8, "%04d", static_cast<int>(*taxa));
    return valor_aliquota::cabe;
  }
  const size_t i = texto.find_first_not_of(" \t");
  if (i == std::string_view::npos) {
    std::snprintf(out, 8, "0000");
    return valor_aliquota::vazio;
  }
  const size_t d = texto[i] == '+' || texto[i] == '-' ? i + 1 : i;
  return d < texto.size() && texto[d] >= '0' && texto[d] <= '9' ? valor_aliquota::largo : valor_aliquota::malformado;
}

// A rate line ("Tn=" ICMS, "Sn=" ISS at n + 10): 1 with its index and value,
// 0 for another line.
int le_linha_aliquota(const char* token, int* indice, const char** v) {
  int n;
  if (motor_prog_pega_chave(token, 'T', &n, v))
    *indice = n;
  else if (motor_prog_pega_chave(token, 'S', &n, v))
    *indice = n + MOTOR_TOT_ISS;
  else
    return 0;
  return 1;
}

int linha_aliquota(const char* token, int valor) {
  int indice;
  const char* v;
  if (!le_linha_aliquota(token, &indice, &v)) return 0;
  if (indice > 13) return 1;
  char d[8];
  const valor_aliquota lido = digitos_aliquota(v, d);
  if (lido != valor_aliquota::cabe && lido != valor_aliquota::vazio) return 1;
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

enum class valor_contador { cabe, malformado, largo };

// The value of a counter key as exactly `digitos` digits with leading zeros
// added (out holds digitos + 1). A decimal number wider than the field
// (leading zeros aside) is not cut: a counter moved from another printer
// would read as another number.
valor_contador digitos_contador(const char* v, int digitos, char* out) {
  const char* fim = v;
  while (*fim >= '0' && *fim <= '9') ++fim;
  if (fim == v || *fim != '\0') return valor_contador::malformado;
  while (*v == '0' && fim - v > 1) ++v;
  const int n = static_cast<int>(fim - v);
  if (n > digitos) return valor_contador::largo;
  std::memset(out, '0', static_cast<size_t>(digitos - n));
  std::memcpy(out + digitos - n, v, static_cast<size_t>(n));
  out[digitos] = '\0';
  return valor_contador::cabe;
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

// A counter line: the field it names and its value.
struct linha_contador {
  const chave_contador* chave;  // a key of the table, or null for Cn and Vn
  int tipo;
  int indice;
  int digitos;
  bool guarda;  // false for the keys and indices that store nothing
  const char* valor;
};

// 1 when the token is a counter key ("0400_" and a key), its field in *l.
int le_linha_contador(const char* token, linha_contador* l) {
  char prefixo[8];
  std::snprintf(prefixo, sizeof prefixo, "%04X_", motor_versao_codigo());
  const char* resto = ARGOPT_compara(token, prefixo, ARGOPT_MAIUSCULAS);
  if (resto == nullptr) return 0;
  for (const chave_contador& c : kContadores) {
    const char* v = ARGOPT_compara(resto, c.nome, ARGOPT_MAIUSCULAS);
    if (v == nullptr) continue;
    *l = {&c, c.tipo, 0, c.digitos, c.tipo != MOTOR_PROG_COL && c.tipo != MOTOR_PROG_CCF, v};
    return 1;
  }
  const char* v;
  int n = indice_contador(resto, 'C', &v);
  if (n >= 0) {
    *l = {nullptr, MOTOR_PROG_CONTADOR_CNF, n, 4, n < 20, v};
    return 1;
  }
  n = indice_contador(resto, 'V', &v);
  if (n >= 0) {
    *l = {nullptr, MOTOR_PROG_TOTALIZADOR, n, 16, n <= 60, v};
    return 1;
  }
  return 0;
}

// The first failure of a value the file applies (a counter the fiscal memory
// did not take): the set-up must not answer done.
int g_falha = MOTOR_OK;

int linha_contadores(const char* token, int valor) {
  linha_contador l;
  if (!le_linha_contador(token, &l)) return 0;
  char d[24];
  if ((l.chave == nullptr && !l.guarda) || digitos_contador(l.valor, l.digitos, d) != valor_contador::cabe) return 1;
  const int r = motor_prog_grava(l.tipo, l.indice, d);
  if (r != MOTOR_OK && g_falha == MOTOR_OK) g_falha = r;
  if (l.chave != nullptr)
    eco(valor, "%04X_%s%s.", motor_versao_codigo(), l.chave->nome, d);
  else
    eco(valor, "%c%02d=%s.", l.tipo == MOTOR_PROG_CONTADOR_CNF ? 'C' : 'V', l.indice, d);
  return 1;
}

// Why the file is refused: its first rate that does not fit, or counter key
// whose value is wider than its field or is no value of it; or grand totals
// out of order.
std::string g_recusa;

// What the look at the whole file found, before anything is applied.
struct Conferencia {
  bool contadores;  // the counter keys are applied
  std::string recusa;
  std::string gti, gtf;  // the digits the file gives, the last of each
  std::string cro, crz;
};

void confere_linha(char* token, void* contexto, int) {
  auto& c = *static_cast<Conferencia*>(contexto);
  if (!c.recusa.empty()) return;
  int indice;
  const char* valor;
  char taxa[8];
  if (le_linha_aliquota(token, &indice, &valor)) {
    if (indice <= 13 && digitos_aliquota(valor, taxa) == valor_aliquota::largo)
      c.recusa = std::string(token) + ": a rate holds 2 digits and 2 decimals";
    return;
  }
  linha_contador l;
  char d[24];
  if (!c.contadores || !le_linha_contador(token, &l) || !l.guarda) return;
  const valor_contador v = digitos_contador(l.valor, l.digitos, d);
  if (v == valor_contador::largo) {
    c.recusa = std::string(token) + ": the field holds " + std::to_string(l.digitos) + " digits";
  } else if (v == valor_contador::cabe && l.tipo == MOTOR_PROG_EST) {
    // Two digits checked above: a state 0 to 99.
    if (!motor_estado_valido(yv::number_as<int>(std::string_view(d)).value_or(0)))
      c.recusa = std::string(token) + ": not a document state (01 to 13)";
  } else if (v == valor_contador::cabe && l.tipo == MOTOR_PROG_GTI) {
    c.gti = d;
  } else if (v == valor_contador::cabe && l.tipo == MOTOR_PROG_GTF) {
    c.gtf = d;
  } else if (v == valor_contador::cabe && (l.tipo == MOTOR_PROG_CRO || l.tipo == MOTOR_PROG_CRZ)) {
    (l.tipo == MOTOR_PROG_CRO ? c.cro : c.crz) = d;
  }
}

// A CRO or CRZ below the fiscal memory's own: its unary counter only ever
// loses bits, and set back, the next Z or restart would write over a day
// record or an event already there. 0 and the reason empty, 0 and a
// reason, or 10 when the counter cannot be read.
int contador_recuado(const Conferencia& c, std::string& recusa) {
  for (const auto& [digitos, linha, nome] : {std::tuple{&c.cro, MOTOR_MF_LINHA_CRO, "CRO"},
                                             std::tuple{&c.crz, MOTOR_MF_LINHA_CRZ, "CRZ"}}) {
    if (digitos->empty()) continue;
    int atual = 0;
    if (!motor_mf_conta(linha, MOTOR_MF_TAM_CONTADOR, &atual)) return MOTOR_MF_FALHA;
    // Four digits checked when the file was looked at: 0 to 9999.
    if (yv::number_as<int>(std::string_view(*digitos)).value_or(0) < atual) {
      recusa = std::string("0400_") + nome + "=" + *digitos + ": below the fiscal memory's " + nome + " " +
               std::to_string(atual);
      return MOTOR_OK;
    }
  }
  return MOTOR_OK;
}

// The grand total at the day start (GTI) above the grand total (GTF) would
// make the day's gross, their difference, another amount.
std::string totais_fora_de_ordem(const Conferencia& c) {
  if (c.gti.empty() && c.gtf.empty()) return "";
  const auto valor = [](const std::string& dado, const unsigned char* da_impressora, unsigned char* v) {
    if (dado.empty())
      motor_valor_copia(v, da_impressora);
    else
      motor_texto_para_bcd(v, dado.c_str(), MOTOR_TAM_VALOR);
  };
  unsigned char gti[MOTOR_TAM_VALOR], gtf[MOTOR_TAM_VALOR];
  valor(c.gti, motor_mt.gti, gti);
  valor(c.gtf, motor_mt.gtf, gtf);
  if (motor_valor_compara(gti, gtf) <= 0) return "";
  char texto[2 * MOTOR_TAM_VALOR + 1], outro[2 * MOTOR_TAM_VALOR + 1];
  motor_bcd_para_texto(texto, gti, MOTOR_TAM_VALOR);
  motor_bcd_para_texto(outro, gtf, MOTOR_TAM_VALOR);
  texto[2 * MOTOR_TAM_VALOR] = outro[2 * MOTOR_TAM_VALOR] = '\0';
  return std::string("0400_GTI=") + texto + ": above the grand total 0400_GTF=" + outro;
}

void trata_linha_programacao(char* token, void*, int valor) {
  if (linha_aliquota(token, valor) || linha_tipo_cnf(token, valor) || linha_pagamento(token, valor)) return;
  if (valor & MOTOR_PROG_CONTADORES) (void)linha_contadores(token, valor);
}

}  // namespace

int motor_aplica_programacao(const char* dir, const char* caminho, int verbosidade, int contadores) {
  g_recusa.clear();
  g_falha = MOTOR_OK;
  if (caminho == nullptr || !yv::file_exists(caminho)) return MOTOR_ARGUMENTO_INVALIDO;
  // The whole file is looked at before anything of it is applied.
  Conferencia c;
  c.contadores = contadores != 0;
  ARGOPT_le_arquivo(ARGOPT_COM_BRANCOS, caminho, nullptr, confere_linha, &c, 0);
  g_recusa = c.recusa;
  if (!g_recusa.empty()) return MOTOR_FORA_DOS_LIMITES;
  unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  int r = motor_executa_guardado(dir, 0x30, "Z", resposta, &tam);
  if (r != MOTOR_OK) return r;
  g_recusa = totais_fora_de_ordem(c);
  if (g_recusa.empty() && (r = contador_recuado(c, g_recusa)) != MOTOR_OK) return r;
  if (!g_recusa.empty()) return MOTOR_FORA_DOS_LIMITES;
  int valor = (verbosidade & 0xFF) | (contadores ? MOTOR_PROG_CONTADORES : 0);
  ARGOPT_le_arquivo(ARGOPT_COM_BRANCOS, caminho, nullptr, trata_linha_programacao, nullptr, valor);
  return g_falha;
}

const char* motor_programacao_recusa() { return g_recusa.c_str(); }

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
