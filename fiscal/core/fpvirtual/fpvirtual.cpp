// The simulated-printer build of the front end: a transport that hands every frame to the engine entry in process.
#include "fpvirtual.h"

#include <cstddef>
#include <cstdio>

#include "fplog.h"
#include "frontend_transporte.hpp"
#include "motor.h"
#include "motor_entrada.h"
#include "motor_relatorio.h"

extern "C" __attribute__((visibility("default"))) const char ECFIF_texto_id_versao[] = FPVIRTUAL_VERSAO;

namespace {

constexpr char kVersaoMotor[] = "IY9X 1.1.10";

// The reply room of the front end holds more than any engine reply, so the
// engine's own bound (its longest reply) is the only cut.
static_assert(frontend::Resposta::kCapacidade >= MOTOR_TAM_RESPOSTA_CHAMADOR);

// The addresses the header gives the POS are the working memory's own.
static_assert(offsetof(motor_memoria_trabalho, estado) == FPVIRTUAL_END_ESTADO);
static_assert(offsetof(motor_memoria_trabalho, data) == FPVIRTUAL_END_DATA &&
              sizeof motor_mt.data == FPVIRTUAL_TAM_DATA);
static_assert(offsetof(motor_memoria_trabalho, coo) == FPVIRTUAL_END_COO && sizeof motor_mt.coo == FPVIRTUAL_TAM_COO);
static_assert(offsetof(motor_memoria_trabalho, gnf) == FPVIRTUAL_END_GNF && sizeof motor_mt.gnf == FPVIRTUAL_TAM_GNF);
static_assert(offsetof(motor_memoria_trabalho, cfc) == FPVIRTUAL_END_CFC && sizeof motor_mt.cfc == FPVIRTUAL_TAM_CFC);
static_assert(offsetof(motor_memoria_trabalho, gtf) == FPVIRTUAL_END_GT && sizeof motor_mt.gtf == FPVIRTUAL_TAM_GT);
static_assert(offsetof(motor_memoria_trabalho, ccf) == FPVIRTUAL_END_CCF && sizeof motor_mt.ccf == FPVIRTUAL_TAM_CCF);

void registra_no_fplog(const char* texto) { FPLOG_print("%s", texto); }

class Motor : public frontend::Transporte {
 public:
  // The engine's failures that reach no caller go to the driver's log.
  Motor() { motor_papel.registra = registra_no_fplog; }

  int envia(frontend::Quadro& q, frontend::Resposta& r) override {
    return motor_executa_comando(q.codigo(), q.texto_terminado(), r.bytes, &r.tamanho);
  }
  int executa_especial(int codigo, const char* texto, frontend::Resposta& r) override {
    return motor_executa_comando(codigo, texto, r.bytes, &r.tamanho);
  }
  void versoes(char* linha, std::size_t tamanho) override {
    if (linha != nullptr && tamanho > 0) std::snprintf(linha, tamanho, "%s; %s", ECFIF_texto_id_versao, kVersaoMotor);
  }
  int descreve(const char* caminho) override { return motor_descreve_em_arquivo(caminho, 1); }
};

}  // namespace

namespace frontend {
Transporte& transporte() {
  static Motor motor;
  return motor;
}
}  // namespace frontend
