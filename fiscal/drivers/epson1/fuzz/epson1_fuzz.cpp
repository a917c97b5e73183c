// libFuzzer target: what an Epson printer sends back, fed to the driver's
// frame layer on a pseudo-terminal printer, for a command whose answer the
// layer decodes (status, counters, receipt, registers, blocks). The decoded
// answer keeps a sane length and the reply copy stays within
// ECFIF_retornado. (ECFIF_le_info is not the entry: by its interface it
// asks again every 5 s until the printer answers, so a silent printer never
// ends it.)
#include <cstdint>

#include "fpepson1.h"
#include "quadro_serial_fuzz.hpp"

// The driver's ECFIF_veloc_serial replaces the shared library's on purpose
// (the first definition in the process serves every library), which
// AddressSanitizer's one-definition check takes for a fault.
extern "C" const char* __asan_default_suppressions() { return "odr_violation:ECFIF_veloc_serial\n"; }

namespace {
constexpr int kComandos[] = {0x0001, 0x0A0A, 0x0907, 0x0542, 0x0940, 0x0507, 0x090B};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static quadro_serial_fuzz::Impressora impressora;
  FuzzedDataProvider in(data, size);
  ECFIF_porta_serial = 1;
  const int comando = kComandos[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kComandos) - 1)];
  impressora.comeca(in);
  int r = 0;
  const bool acabou = impressora.roda([&] { r = FPEPSON1_exec_argum(comando, 0); });
  impressora.termina();
  if (!acabou) return 0;
  quadro_serial_fuzz::confere_comando(r, ECFIF_tam_retorno, FPEPSON1_TAM_RETORNADO);
  YVFUZZ_CHECK(ECFIF_tam_resposta_ecf >= 0);
  return 0;
}
