// libFuzzer target: what a Bematech MFD printer sends back, fed to the
// driver's frame reader on a pseudo-terminal printer (ESC or FS framing),
// for a variable read and an information query. The answer length stays
// within its buffers, the reply copy within ECFIF_retornado, and an
// information text within its ECFBMTC_TAM_INFO field.
#include <cstdint>

#include "fpbematechmfd.h"
#include "quadro_serial_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static quadro_serial_fuzz::Impressora impressora;
  FuzzedDataProvider in(data, size);
  ECFIF_porta_serial = 1;
  ECFBMTCAUX_modo_protocolo = in.ConsumeBool() ? 1 : 0;
  ECFBMTC_modelo_ecf = in.ConsumeIntegralInRange(0, 12);
  const bool info = in.ConsumeBool();
  const int codigo = in.ConsumeIntegralInRange(0, 255);
  impressora.comeca(in);
  int r = 0;
  const bool acabou = impressora.roda([&] {
    if (info) {
      quadro_serial_fuzz::confere_info(ECFIF_le_info, codigo, ECFBMTC_TAM_INFO);
    } else {
      const unsigned char variavel = static_cast<unsigned char>(codigo);
      r = ECFBMTC_exec_argum(35, &variavel, 1);
    }
  });
  impressora.termina();
  if (!acabou) return 0;
  quadro_serial_fuzz::confere_comando(r, ECFIF_tam_retorno, ECFBMTC_TAM_RETORNADO);
  YVFUZZ_CHECK(ECFIF_tam_resposta_ecf >= 0);
  return 0;
}
