// libFuzzer target: what a Daruma printer sends back, fed to the driver's
// framed-command reader on a pseudo-terminal printer, for an information
// query (codes up to the ISS rates). The reply copy stays within
// ECFIF_retornado and the text within the caller's field (the size the
// driver's own tests give it).
#include <cstdint>

#include "fpdaruma1.h"
#include "quadro_serial_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static quadro_serial_fuzz::Impressora impressora;
  FuzzedDataProvider in(data, size);
  ECFIF_porta_serial = 1;
  const int codigo = in.ConsumeIntegralInRange(0, 300);
  impressora.comeca(in);
  const bool acabou = impressora.roda([&] { quadro_serial_fuzz::confere_info(ECFIF_le_info, codigo, 128); });
  impressora.termina();
  if (acabou) quadro_serial_fuzz::confere_comando(0, ECFIF_tam_retorno, FPDARUMA1_TAM_RETORNADO);
  return 0;
}
