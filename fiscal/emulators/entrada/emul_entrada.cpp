// The IYRCB exports of every emulator library: special codes, sub-commands, the once-only start-up and the generation-2 forms of the engine's entry routines.
#include "emul_entrada.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "iyrcb.h"
#include "motor.h"
#include "motor_entrada.h"
#include "motor_relatorio.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace emul {

namespace {

constexpr int kBase = IYRCB_BASE_ESPECIAL;
constexpr int kSubcomando = kBase + IYRCB_ESPECIAL_ALTERA;
constexpr int kMaxCoo = 6;

// 0 until a mode command; the mode never goes back within the process.
int g_modo = 0;
bool g_instalada = false;
char g_banner[64] = "";

bool digitos(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// ---- Generation-2 forms of the engine's entry routines ----

// No flag file 9: a state directory with an identity is enough.
int executa_guardado(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  unsigned char local[MOTOR_TAM_RESPOSTA_MAXIMA];
  int tam_local = 0;
  if (resposta == nullptr || tam == nullptr) {
    resposta = local;
    tam = &tam_local;
  }
  if (!motor_carrega_estado(dir != nullptr ? dir : "")) {
    *tam = 0;
    return motor_falha_carga();
  }
  camada* jornal = esta_biblioteca().jornal;
  const int r = jornal != nullptr ? jornal->executa(codigo, texto, resposta, tam)
                                  : motor_executa_texto_ou_comando(codigo, texto, resposta, tam);
  return motor_grava_resultado(r, tam);
}

// The option byte and the two reserved bytes after the ISS-discount lock
// (working memory 1173-1175).
void capacidades_relatorio(const motor_descricao_ecf* d, char* texto, size_t tam) {
  const unsigned char* e = d->estendido;
  std::snprintf(texto, tam,
                "Op\xE7\xF5" "es                       : %d.\n"
                "Reservado 1                  : %d.\n"
                "Reservado 2                  : %d.\n",
                e[1], e[2], e[3]);
}

void sem_eco(const char*) {}

// The engine's creation without its progress texts and without flag files 9
// and 2, which this generation does not use: the ones it made are removed,
// the ones the directory had stay.
int cria_memorias(const char* dir, const char* fabricacao, int) {
  const bool tinha_iniciado = motor_arq_existe(dir, MOTOR_ARQ_INICIADO) != 0;
  const bool tinha_sinal = motor_arq_existe(dir, MOTOR_ARQ_SINAL) != 0;
  const int r = motor_cria_memorias_base(dir, fabricacao, 0);
  // Refused because another process owns the folder: nothing here was made,
  // and flags that owner made meanwhile are its own.
  if (r == MOTOR_INDISPONIVEL) return r;
  if (!tinha_iniciado) (void)motor_arq_apaga(dir, MOTOR_ARQ_INICIADO);
  if (!tinha_sinal) (void)motor_arq_apaga(dir, MOTOR_ARQ_SINAL);
  return r;
}

const char* banner() { return g_banner; }

// The library's profile, adapter and roles, once, before anything reads the
// configuration (its option lines go to the adapter).
const biblioteca& instalada() {
  const biblioteca& b = esta_biblioteca();
  if (g_instalada) return b;
  g_instalada = true;
  instala(b.p, b.adaptador, b.jornal);
  if (geracao2(b.p)) {
    motor_papel.executa_guardado = executa_guardado;
    motor_papel.capacidades_relatorio = capacidades_relatorio;
    motor_papel.eco_programacao = sem_eco;
    motor_papel.cria_memorias = cria_memorias;
  }
  // The oldest engine's banner has no "(*)".
  std::snprintf(g_banner, sizeof g_banner, "[%s%s; %s %s]", b.versao_interna,
                b.p.versao == forma_versao::perto ? "" : "(*)", __DATE__, __TIME__);
  motor_papel.banner_relatorio = banner;
  // The state report reads through the engine's own entry, in any mode; the
  // modes of this interface gate only the commands of IYRCB_executa_comando.
  motor_ctx.habilitado = true;
  return b;
}

// ---- Sub-commands ----

// The ECF number is two BCD bytes: four digits, no more, no fewer. A fifth
// digit would be dropped and a short number read with the NUL after it.
int numero_ecf(const char* a) {
  if (std::strlen(a) != 4 || !digitos(a, 4)) return MOTOR_ARGUMENTO_INVALIDO;
  motor_texto_para_bcd(motor_ctx.numero_ecf, a, 2);
  motor_ctx.troca_numero_ecf = true;
  return MOTOR_OK;
}

void nome_modelo(const char* a) {
  if (a[0] == '\0') return;
  std::memset(motor_ctx.nome_modelo, 0, sizeof motor_ctx.nome_modelo);
  std::memcpy(motor_ctx.nome_modelo, a, yv::bounded_len(a, MOTOR_MAX_NOME_MODELO));
  motor_ctx.tem_nome_modelo = true;
}

// The COO is three BCD bytes: only a number that fits them is stored, right-
// aligned; anything else would put letters into the counter, or another
// number. It goes into the working memory of the printer's folder, which
// must be loaded (a COO kept in a memory not yet read would be overwritten
// by the load), and is done only once on disk.
int coo(const char* a) {
  const size_t n = std::strlen(a);
  if (n < 1 || n > kMaxCoo || !digitos(a, n)) return MOTOR_ARGUMENTO_INVALIDO;
  if (!motor_ctx.carregado || !motor_ctx.mt_presente ||
      std::strcmp(motor_ctx.diretorio_carregado, motor_ctx.diretorio_configurado) != 0)
    return MOTOR_INDISPONIVEL;
  std::string seis(kMaxCoo - n, '0');
  seis += a;
  motor_prog_grava(MOTOR_PROG_COO, 0, seis.c_str());
  if (motor_salva_mt() == 0) return MOTOR_OK;
  (void)motor_volta_ao_duravel();
  return MOTOR_MF_FALHA;
}

// Intervention is on while flag file 3 exists: answered done only when the
// flag is as asked.
int intervencao(const char* dir, bool liga) {
  if (liga) return motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INTERVENCAO) == 0 ? MOTOR_OK : MOTOR_MF_FALHA;
  const int presente = motor_arq_presenca(dir, MOTOR_ARQ_INTERVENCAO);
  if (presente == MOTOR_AUSENTE) return MOTOR_OK;
  return presente == MOTOR_LIDO && motor_arq_apaga(dir, MOTOR_ARQ_INTERVENCAO) == 0 ? MOTOR_OK : MOTOR_MF_FALHA;
}

int subcomando(int nn, const char* argumento) {
  const char* dir = motor_ctx.diretorio_configurado;
  switch (nn) {
    case 1: return numero_ecf(argumento);
    case 2: nome_modelo(argumento); break;
    case 21: return intervencao(dir, true);
    case 22: return intervencao(dir, false);
    case 23: return coo(argumento);
    default: break;
  }
  return MOTOR_OK;
}

int executa_comando(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  const biblioteca& b = instalada();
  if (codigo == kSubcomando) {
    if (texto == nullptr || !digitos(texto, 2)) return MOTOR_OK;
    // A sub-command needs the state directory, not the printer.
    motor_le_configuracao();
    if (tam != nullptr) *tam = 0;
    return subcomando((texto[0] - '0') * 10 + (texto[1] - '0'), texto + 2);
  }
  (void)motor_inicializa();
  // What the printer did not print is counted per command, from here (the
  // dispatcher's checks may already open it); what the start-up's opening
  // could not print is not this command's.
  motor_porta_inicia_comando();
  const bool modo1 = codigo == kBase + IYRCB_ESPECIAL_MODO1 || (codigo == kBase + IYRCB_ESPECIAL_MODO1B && b.p.especial_5);
  if (modo1 || codigo == kBase + IYRCB_ESPECIAL_MODO2) {
    // A start refused (the folder another process holds, a report that
    // cannot be written) sets no mode: the commands keep answering 39 until
    // a start is answered 0.
    const int r = motor_descreve_em_arquivo(nullptr, 1);
    if (r == MOTOR_OK) g_modo = modo1 ? 1 : 2;
    return r;
  }
  if (g_modo == 0) return MOTOR_INDISPONIVEL;
  return motor_executa_guardado(motor_ctx.diretorio_configurado, codigo, texto, resposta, tam);
}

}  // namespace

}  // namespace emul

extern "C" {

int IYRCB_executa_comando(int codigo, const char* texto, unsigned char* resposta, int* tamanho) {
  return yv::guard(static_cast<int>(MOTOR_INDISPONIVEL),
                   [&] { return emul::executa_comando(codigo, texto, resposta, tamanho); });
}

void IYRCB_acerta_porta_serial(int porta) { emul::define_porta_serial(porta); }

int IYRCB_pega_base_especial(void) { return IYRCB_BASE_ESPECIAL; }

int IYRCB_descreve(const char* caminho, int detalhe) {
  return yv::guard(static_cast<int>(MOTOR_RELATORIO_FALHOU), [&] {
    (void)emul::instalada();
    return motor_descreve_em_arquivo(caminho, detalhe);
  });
}

const char* IYRCB_versao_da_biblioteca(void) { return IYRCB_texto_id_versao; }

const char* IYRCB_versao_interna(void) {
  return yv::guard(static_cast<const char*>(""), [] { return emul::esta_biblioteca().versao_interna; });
}

}  // extern "C"
