// The identity file, the identity applied at state load, the programming commands and the working-memory resets.
#include "motor_programacao.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "argopt.h"
#include "argopt_linhas.hpp"
#include "motor_papeis.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"
#include "motor_mf.h"
#include "motor_relogio.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

// Parses the identity text into motor_id, copies an identity into the working memory motor_mt, and
// changes or resets parts of that memory on command. Reading builds a local record and publishes
// it in one assignment; motor_carrega_linhas_contribuinte later takes the taxpayer lines from
// motor_id, so an identity must have been read by then. The programming commands take their
// arguments from motor_ctx.cursor and answer a MOTOR_ code. motor_prog_grava writes the same
// memory from a kind, an index and a text given by its caller, without the cursor or the
// intervention checks.
motor_identidade motor_id = {};

namespace {

// Used when the file gives no brand or model that fits; both are blank-padded to the field width
// before parsing starts.
constexpr char kMarcaPadrao[] = "YELVANE";
constexpr char kModeloPadrao[] = "VIRTUAL";

// The record trata_identidade fills token by token. The two flags are set only by well-formed
// values, so a key that is present but malformed counts as missing.
struct leitura_identidade {
  motor_identidade id;
  bool tem_ecf;
  bool tem_fabricacao;
};

// Fills exactly n bytes and adds no terminator, so the field must be read by its width: "VIRTUAL"
// in a field of 20 becomes 7 letters and 13 blanks.
void preenche_brancos(char* dest, const char* src, int n) {
  int len = static_cast<int>(yv::bounded_len(src, static_cast<size_t>(n)));
  std::memcpy(dest, src, static_cast<size_t>(len));
  std::memset(dest + len, ' ', static_cast<size_t>(n - len));
}

// Unlike the names, lines are padded with zeros. A line of the full width leaves no zero at its
// end, so readers must stop at the width.
void linha_zerada(char* dest, const char* src) {
  std::memset(dest, 0, MOTOR_LARGURA_IDENTIDADE);
  std::memcpy(dest, src, yv::bounded_len(src, MOTOR_LARGURA_IDENTIDADE));
}

bool eh_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A numbered line key such as "CABECALHO3=": its line index 0-4, or -1.
int linha_numerada(const char* token, const char* prefixo, const char** valor) {
  const char* p = ARGOPT_compara(token, prefixo, ARGOPT_MAIUSCULAS);
  // p[1] is read only once *p is known to be a digit, so the test cannot run past the end of the
  // token. *valor is written only on a match.
  if (p == nullptr || *p < '1' || *p > '5' || p[1] != '=') return -1;
  *valor = p + 2;
  return *p - '1';
}

// A name or line longer than its field is left out, not cut: the printer
// would print and record another header, taxpayer line or name.
bool cabe(const char* v, std::size_t largura) { return std::strlen(v) <= largura; }

// Handles one token of the file. A value that fails its check leaves the field as it was, with its
// default or an earlier line's value; a repeated valid key overwrites the earlier one.
void trata_identidade(char* token, void* contexto, int) {
  auto* l = static_cast<leitura_identidade*>(contexto);
  const char* v;
  if ((v = ARGOPT_compara(token, "ECF=", ARGOPT_MAIUSCULAS)) != nullptr) {
    if (std::strlen(v) == 4 && !motor_texto_nao_numerico(v, 4)) {
      motor_texto_para_bcd(l->id.numero_ecf, v, 2);
      l->tem_ecf = true;
    }
  } else if ((v = ARGOPT_compara(token, "FABRICACAO=", ARGOPT_MAIUSCULAS)) != nullptr) {
    // The length is tested first, so v[7] exists. The first seven characters must be decimal and
    // only the last may be a hex letter.
    if (std::strlen(v) == 8 && !motor_texto_nao_numerico(v, 7) && eh_hex(v[7])) {
      char d[8];
      std::memcpy(d, v, 8);
      // In ASCII the lower-case letters come after the digits and capitals, so this changes only a
      // to f: "1234567b" is packed as "1234567B" into 4 bytes.
      if (d[7] >= 'a') d[7] = static_cast<char>(d[7] - 'a' + 'A');
      motor_texto_para_bcd(l->id.fabricacao, d, 4);
      l->tem_fabricacao = true;
    }
  } else if ((v = ARGOPT_compara(token, "MARCA=", ARGOPT_MAIUSCULAS)) != nullptr) {
    if (cabe(v, MOTOR_MAX_NOME_MODELO)) preenche_brancos(l->id.marca, v, MOTOR_MAX_NOME_MODELO);
  } else if ((v = ARGOPT_compara(token, "MODELO=", ARGOPT_MAIUSCULAS)) != nullptr) {
    if (cabe(v, MOTOR_MAX_NOME_MODELO)) preenche_brancos(l->id.modelo, v, MOTOR_MAX_NOME_MODELO);
  } else {
    int k = linha_numerada(token, "CABECALHO", &v);
    if (k >= 0) {
      if (cabe(v, MOTOR_LARGURA_IDENTIDADE)) linha_zerada(l->id.cabecalho[k], v);
      return;
    }
    k = linha_numerada(token, "CONTRIBUINTE", &v);
    if (k >= 0 && cabe(v, MOTOR_LARGURA_IDENTIDADE)) linha_zerada(l->id.contribuinte[k], v);
  }
}

bool intervencao_e_repouso() { return motor_em_intervencao() && motor_mt.estado == MOTOR_EST_REPOUSO; }

// A hex digit "0"-"9", "A"-"F" at the cursor; -1 otherwise.
int le_hex() {
  char c = *motor_ctx.cursor;
  // Lower-case digits are refused, and the cursor moves only past an accepted one.
  if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return -1;
  ++motor_ctx.cursor;
  return motor_bcd_de_caractere(c);
}

}  // namespace

// Folds an unreadable file and one without an identity into the same 0.
int motor_le_identidade(const char* dir) { return motor_le_identidade_verificada(dir) == MOTOR_LIDO ? 1 : 0; }

int motor_le_identidade_verificada(const char* dir) {
  // Parsing goes into a local record so that the early return for an unreadable file leaves
  // motor_id as it was.
  leitura_identidade l = {};
  std::memset(l.id.fabricacao, 0xEE, sizeof l.id.fabricacao);
  preenche_brancos(l.id.marca, kMarcaPadrao, MOTOR_MAX_NOME_MODELO);
  preenche_brancos(l.id.modelo, kModeloPadrao, MOTOR_MAX_NOME_MODELO);
  // A null or empty dir gives the bare file name, which is looked up in the current directory.
  std::string caminho = dir != nullptr ? dir : "";
  if (!caminho.empty() && caminho.back() != '/') caminho += '/';
  caminho += MOTOR_ARQ_IDENTIDADE;
  // Read once, whole, and parsed from those bytes: a second read could fail
  // part-way and leave a printer without its header or taxpayer lines.
  std::string dados;
  const int lido = motor_arq_le_caminho(caminho.c_str(), dados);
  if (lido == MOTOR_ILEGIVEL) return MOTOR_ILEGIVEL;
  argopt::le_tokens_de(dados, ARGOPT_COM_BRANCOS, nullptr, trata_identidade, &l, 0);
  // Both numbers are required; one alone leaves the printer unconfigured.
  l.id.configurada = l.tem_ecf && l.tem_fabricacao;
  if (!l.id.configurada) {
    // Without an identity nothing of the file is used.
    motor_identidade vazia = {};
    std::memset(vazia.fabricacao, 0xEE, sizeof vazia.fabricacao);
    // The brand and model held so far are kept even without an identity; the ECF number, header
    // and taxpayer lines are dropped.
    std::memcpy(vazia.marca, l.id.marca, sizeof vazia.marca);
    std::memcpy(vazia.modelo, l.id.modelo, sizeof vazia.modelo);
    l.id = vazia;
  }
  motor_id = l.id;
  return motor_id.configurada ? MOTOR_LIDO : MOTOR_AUSENTE;
}

void motor_aplica_identidade(const motor_identidade* id) {
  // A replacement ECF number set in motor_ctx takes precedence over the identity's own.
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
  // Clears a byte range that starts at estado and runs over the fields after it, so it depends on
  // the layout of motor_mt matching the two MOTOR_TOTAIS_ offsets. Fields needing a value other
  // than zero must be set after this line.
  std::memset(&motor_mt.estado, 0, MOTOR_TOTAIS_FIM - MOTOR_TOTAIS_INICIO + 1);
  std::memset(motor_mt.publicidade, 0, sizeof motor_mt.publicidade);
  motor_mt.estado = MOTOR_EST_REPOUSO;
  motor_mt.decimais = 2;
  // The ticks restart before motor_ticks() is read below, so the day start and the last X or Z
  // time are both taken from the new count.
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
  // Comes last so that the checksum is refreshed after all the fields above have changed.
  motor_atualiza_checksum();
  return MOTOR_OK;
}

// Needs intervention but not the idle state, so it can also reset with a document open. Payment
// names are set again only after a successful reset.
int motor_cmd_inicializa() {
  if (!motor_em_intervencao()) return MOTOR_NAO_PERMITIDO;
  int r = motor_reinicia_mt();
  if (r == MOTOR_OK) motor_papel.nomeia_pagamentos();
  return r;
}

int motor_cmd_zera_mt() {
  if (!intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  // Asked again after it was done (nothing came after its event): done
  // once, the reset only.
  if (motor_mf_ultimo_evento_e(MOTOR_EVT_ZERA_MT)) return motor_reinicia_mt();
  // A free event slot is looked for before anything changes, so a full event table fails with the
  // working memory intact.
  const int livre = motor_mf_procura_evento_livre();
  if (livre < 0 || livre >= MOTOR_MF_EVENTOS_N) return MOTOR_MF_FALHA;
  // The working memory takes the event and the reset before the fiscal
  // memory takes the event.
  return motor_mf_intervencao(
      [] {
        motor_mf_prepara_evento(MOTOR_EVT_ZERA_MT);
        return motor_reinicia_mt();
      },
      MOTOR_PENDENTE_EVENTO);
}

int motor_cmd_programa_nome() { return motor_programa_nome(1); }

int motor_programa_nome(int verifica_estado) {
  // The argument is a selector, a number counted from 1 and the name: '-' with 5 writes cnf[4] and
  // sets its sign byte to 1, while '+' sets it to 0. 'P' writes the payment names instead.
  char seletor = *motor_ctx.cursor;
  if (seletor == '\0') return MOTOR_ARGUMENTO_INVALIDO;
  ++motor_ctx.cursor;
  int n = motor_le_arg_2();
  if (n <= 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (seletor == '+' || seletor == '-') {
    if (n > 20) return MOTOR_ARGUMENTO_INVALIDO;
    if (verifica_estado && !intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
    // Byte 0 of the entry holds the sign, so the 16 characters of the name start at byte 1.
    motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.cnf[n - 1] + 1), motor_ctx.cursor, 16);
    motor_mt.cnf[n - 1][0] = seletor == '-' ? 1 : 0;
    return MOTOR_OK;
  }
  if (seletor == 'P') {
    if (n > 20) return MOTOR_ARGUMENTO_INVALIDO;
    char* nome = reinterpret_cast<char*>(motor_mt.pagamentos[n - 1]);
    // Only replacing a valid name needs the idle state; an unused payment slot can be named while
    // a document is open.
    if (verifica_estado && motor_eh_nome_valido(nome) && motor_mt.estado != MOTOR_EST_REPOUSO) return MOTOR_NAO_PERMITIDO;
    motor_copia_texto_fixo(nome, motor_ctx.cursor, 16);
    return MOTOR_OK;
  }
  return MOTOR_ARGUMENTO_INVALIDO;
}

int motor_cmd_programa_aliquota() {
  const char* a = motor_ctx.cursor;
  if (motor_texto_nao_numerico(a, 6) || std::strlen(a) < 6) return MOTOR_ARGUMENTO_INVALIDO;
  // Two digits of index, then four of rate: "031750" sets entry 3 to the bytes 17 50, which is
  // 17.50%.
  int nn = (a[0] - '0') * 10 + (a[1] - '0');
  if (nn > 13) return MOTOR_ARGUMENTO_INVALIDO;
  unsigned char taxa[2];
  motor_texto_para_bcd(taxa, a + 2, 2);
  motor_ctx.cursor = a + 6;
  // Zero means no rate, so it skips the duplicate test and several entries may be cleared.
  if (motor_bcd_nao_zero(taxa, 2)) {
    // Duplicates are sought only within the same group, ICMS below MOTOR_TOT_ISS or ISS from there
    // to 13, so both groups may hold the same rate.
    int de = nn < MOTOR_TOT_ISS ? 0 : MOTOR_TOT_ISS;
    int ate = nn < MOTOR_TOT_ISS ? MOTOR_TOT_ISS : 14;
    for (int i = de; i < ate; ++i)
      if (i != nn && std::memcmp(motor_mt.aliquotas[i], taxa, 2) == 0) return MOTOR_NAO_PERMITIDO;
  }
  // An entry still at zero can be programmed without intervention; changing or clearing an
  // existing rate needs intervention and the idle state.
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
  // A '#' blanks the line with zeros; other text is copied into the 44-byte field.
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
  // The digit is only checked for range; whichever is given, the whole taxpayer block is reloaded
  // from motor_id.
  motor_carrega_linhas_contribuinte();
  return MOTOR_OK;
}

int motor_cmd_grava_memoria() { return motor_grava_memoria(1); }

int motor_grava_memoria(int verifica_estado) {
  if (verifica_estado && !intervencao_e_repouso()) return MOTOR_NAO_PERMITIDO;
  int i = motor_le_arg_4();
  // The index is a byte offset into motor_mt, so this range test is what keeps the write below
  // inside the programmable area.
  if (i < MOTOR_PROGRAMAVEL_INICIO || i > MOTOR_PROGRAMAVEL_FIM) return MOTOR_ARGUMENTO_INVALIDO;
  int alto = le_hex();
  // The second digit is read only if the first was good, so one test of baixo covers both: "4A"
  // gives 4 and 10, stored as 0x4A.
  int baixo = alto < 0 ? -1 : le_hex();
  if (baixo < 0) return MOTOR_ARGUMENTO_INVALIDO;
  (void)motor_mf_situacao();
  reinterpret_cast<unsigned char*>(&motor_mt)[i] = static_cast<unsigned char>(alto << 4 | baixo);
  return MOTOR_OK;
}

// The packed kinds choose a destination and a byte count and share the store at the end; the
// others store and return within their case. Kinds with no case answer MOTOR_OK and store nothing.
int motor_prog_grava(int tipo, int indice, const char* valor) {
  unsigned char* destino = nullptr;
  int bytes = 0;
  switch (tipo) {
    case MOTOR_PROG_DATA: destino = motor_mt.data; bytes = 3; break;
    case MOTOR_PROG_EST: {
      // The state is a binary number: packed as digits, 10 to 13 would be
      // states 16 to 19, which no command knows.
      if (std::strlen(valor) < 2) return MOTOR_OK;
      const int e = (valor[0] - '0') * 10 + (valor[1] - '0');
      if (!motor_estado_valido(e)) return MOTOR_FORA_DOS_LIMITES;
      motor_mt.estado = static_cast<unsigned char>(e);
      motor_atualiza_checksum();
      return MOTOR_OK;
    }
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
      // Reads the leading digits and stops at the first other character; an empty value counts as
      // 0.
      for (const char* p = valor; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
      // A counter the fiscal memory did not take is said: a set-up that
      // answered done would leave the printer counting from another number.
      const int r = motor_mf_define_contador(tipo == MOTOR_PROG_CRO ? MOTOR_MF_LINHA_CRO : MOTOR_MF_LINHA_CRZ, v);
      // The working copy is refreshed even when the fiscal memory refused the value, and success
      // needs both steps to work.
      const int lido = tipo == MOTOR_PROG_CRO ? motor_atualiza_cro() : motor_atualiza_crz();
      return r == MOTOR_OK && lido ? MOTOR_OK : MOTOR_MF_FALHA;
    }
    case MOTOR_PROG_TIPO_CNF:
      if (indice >= 0 && indice < 20) {
        motor_mt.cnf[indice][0] = valor[0] == '-' ? 1 : 0;
        motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.cnf[indice] + 1), valor + 1, 16);
      }
      return MOTOR_OK;
    case MOTOR_PROG_PAGAMENTO:
      if (indice >= 0 && indice < 20) motor_copia_texto_fixo(reinterpret_cast<char*>(motor_mt.pagamentos[indice]), valor, 16);
      return MOTOR_OK;
    default:
      return MOTOR_OK;
  }
  // An index out of range leaves destino null, and a short value would be read past its end; both
  // are skipped with MOTOR_OK. Each byte takes two digits, so COO needs six: "000123" becomes 00
  // 01 23.
  if (destino == nullptr || std::strlen(valor) < static_cast<size_t>(2 * bytes)) return MOTOR_OK;
  motor_texto_para_bcd(destino, valor, bytes);
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int motor_versao_codigo() { return MOTOR_VERSAO_CODIGO; }
