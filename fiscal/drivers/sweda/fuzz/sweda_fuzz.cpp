// libFuzzer target: what a Sweda printer sends back, fed to the driver's
// frame reader on a pseudo-terminal printer, for the state query and an
// information query with the configuration unread. Each answer stays within
// ECFIF_retornado and an information text within its ECFSW_TAM_INFO field.
#include <cstdint>
#include <cstring>

#include "fpsweda.h"
#include "quadro_serial_fuzz.hpp"
#include "sweda_interno.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static quadro_serial_fuzz::Impressora impressora;
  FuzzedDataProvider in(data, size);
  ECFIF_porta_serial = 1;
  // The printer is a new one every time: nothing of the last one known.
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  ECFIF_versao_firmware = 0;
  ECFSW_versao_real = 0;
  sweda::sw_libera_cache();
  const bool info = in.ConsumeBool();
  const int codigo = in.ConsumeIntegralInRange(0, 255);
  impressora.comeca(in);
  int r = 0;
  const bool acabou = impressora.roda([&] {
    r = info ? 0 : ECFSW_exec(28);
    if (info) quadro_serial_fuzz::confere_info(ECFIF_le_info, codigo, ECFSW_TAM_INFO);
  });
  impressora.termina();
  if (acabou) quadro_serial_fuzz::confere_comando(r, ECFIF_tam_retorno, ECFSW_TAM_RETORNADO);
  return 0;
}
