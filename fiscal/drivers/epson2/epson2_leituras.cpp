// The Epson driver's fiscal readings: the X reading, which the frame's
// reading entries (with a report after it, the exchanges) and the day's
// opening with ECF_INICIO_DIA_COM_LX reach.
#include "epson2.hpp"
#include "yv_boundary.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteLeituraX = 26;

}  // namespace

int leitura_x() {
  loga(kLogEntrada, "leitura_x()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(geracao_scu() ? kScuRelatorioFiscalLeituraX : kRelatorioFiscalLeituraX);
  return termina("leitura_x", r, kRepeteLeituraX);
}

}  // namespace epson2

namespace {

// What the reading answers when it could not run at all (out of memory).
constexpr int kSemMemoriaLeitura = FPEPSON2_SEM_MEMORIA;

}  // namespace

extern "C" {

int ECFIF_leitura_x(void) { return yv::guard(kSemMemoriaLeitura, epson2::leitura_x); }

}  // extern "C"
