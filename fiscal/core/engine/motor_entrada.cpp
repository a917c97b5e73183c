// The engine entry: option files, the enabling code and the hand-over to the guarded executor.
#include "motor_entrada.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "argopt.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relatorio.h"
#include "yv_text.hpp"

// The serial-port library takes the port options of the engine's option
// files. The driver library links it; the engine alone (its tests, the
// set-up tool) runs without it, and the token then goes to the printer port.
extern "C" int SERPORT_tratou_argumento(const char* opcao) __attribute__((weak));

namespace {

void trata_opcao_porta(const char* token) { (void)motor_papel.trata_opcao(token); }

// Why "REDIREC.CFG" named no state directory (empty when it named one), and
// whether that was said. Without it the line about the working directory
// would blame the folder and fpsetup where the file is at fault.
std::string g_sem_diretorio;
bool g_disse_sem_diretorio = false;

void avisa_sem_diretorio() {
  if (g_disse_sem_diretorio || g_sem_diretorio.empty() || motor_ctx.diretorio_configurado[0] != '\0') return;
  g_disse_sem_diretorio = true;
  motor_papel.registra((MOTOR_ARQ_REDIRECIONA ": " + g_sem_diretorio + "; o diretorio de estado e o diretorio de trabalho").c_str());
}

void trata_redireciona(char* token, void*, int) {
  const char* v = ARGOPT_compara(token, MOTOR_CHAVE_DIRETORIO, ARGOPT_MAIUSCULAS);
  if (v == nullptr) {
    trata_opcao_porta(token);
    return;
  }
  // A cut path would name another directory: a value that does not fit is refused.
  if (std::strlen(v) <= static_cast<size_t>(MOTOR_MAX_DIRETORIO))
    yv::copy_text(motor_ctx.diretorio_configurado, sizeof motor_ctx.diretorio_configurado, v);
  else
    g_sem_diretorio = MOTOR_CHAVE_DIRETORIO " recusado: mais de 255 caracteres";
}

void trata_emulador(char* token, void*, int) { trata_opcao_porta(token); }

}  // namespace

int motor_trata_opcao_base(const char* token) {
  if (SERPORT_tratou_argumento != nullptr && SERPORT_tratou_argumento(token)) return 1;
  return motor_impressora_trata_argumento(token);
}

void motor_registra_base(const char* texto) {
  if (texto != nullptr) std::fprintf(stderr, "motor: %s\n", texto);
}

void motor_le_configuracao() {
  if (motor_ctx.configuracao_lida) return;
  g_disse_sem_diretorio = false;
  if (std::FILE* f = std::fopen(MOTOR_ARQ_REDIRECIONA, "r")) {
    std::fclose(f);
    g_sem_diretorio = "nenhum diretorio em " MOTOR_CHAVE_DIRETORIO;
  } else {
    g_sem_diretorio = std::string("nao foi possivel abrir o arquivo (") + std::strerror(errno) + ")";
  }
  ARGOPT_le_arquivo(ARGOPT_SO_PRIMEIRO, MOTOR_ARQ_REDIRECIONA, "REM", trata_redireciona, nullptr, 0);
  ARGOPT_le_arquivo(ARGOPT_SO_PRIMEIRO, MOTOR_ARQ_EMULADOR, nullptr, trata_emulador, nullptr, 0);
  motor_ctx.configuracao_lida = true;
}

int motor_inicializa() {
  motor_le_configuracao();
  if (!motor_ctx.porta_iniciada) {
    motor_ctx.porta_iniciada = true;
    motor_impressora_inicia();
    motor_conclui_pendencias(1);
  }
  return MOTOR_OK;
}

int motor_executa_comando(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  (void)motor_inicializa();
  if (codigo == MOTOR_CODIGO_HABILITA) {
    motor_ctx.habilitado = true;
    const int r = motor_descreve_em_arquivo(nullptr, 1);
    if (r == MOTOR_INDISPONIVEL) avisa_sem_diretorio();
    return r;
  }
  if (!motor_ctx.habilitado) {
    // Said once: a POS that never sends the enabling code sees 39 from
    // every command, as it sees for a state directory it cannot use.
    if (!motor_ctx.avisou_desabilitado)
      motor_papel.registra("Motor nao habilitado: o codigo de habilitacao (0x7FF1) ainda nao chegou");
    motor_ctx.avisou_desabilitado = true;
    return MOTOR_INDISPONIVEL;
  }
  const int r = motor_executa_guardado(motor_ctx.diretorio_configurado, codigo, texto, resposta, tam);
  if (r == MOTOR_INDISPONIVEL) avisa_sem_diretorio();
  return r;
}
