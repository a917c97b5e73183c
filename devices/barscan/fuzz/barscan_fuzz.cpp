// libFuzzer target: two channels of any kinds and settings, fed serial bytes
// (the program's own serial reads, line errors and modem signals replace the
// serial library's) and keyboard keys, fetched into buffers of any size. No
// byte is written past a buffer, every answer is a code of the interface and
// a whole code fits the code buffer.
#include <cstring>
#include <string>
#include <vector>

#include "barscan.h"
#include "yvfuzz.hpp"

namespace {
FuzzedDataProvider* g_dados = nullptr;
}

extern "C" int nSERIALleRX(int) {
  if (g_dados == nullptr || g_dados->remaining_bytes() == 0 || g_dados->ConsumeIntegralInRange(0, 7) == 0) return -1;
  return g_dados->ConsumeIntegral<uint8_t>();
}
extern "C" int nSERIALerro(int, int) { return g_dados != nullptr && g_dados->ConsumeIntegralInRange(0, 15) == 0; }
extern "C" int nSERIAL_CTSativo(int) { return g_dados != nullptr && g_dados->ConsumeBool(); }
extern "C" int nSERIAL_DSRativo(int) { return g_dados != nullptr && g_dados->ConsumeBool() ? 256 : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider d(data, size);
  g_dados = &d;
  // Ports 7 and 8 are beyond the serial library's six: nothing is opened.
  const int tipos[] = {7, 8, 13, 15, 16, 17};
  for (int canal = 0; canal < 2; ++canal) {
    BARSCAN_config c{};
    c.opcoes = d.ConsumeIntegral<uint8_t>();
    c.fim1 = d.ConsumeIntegral<uint8_t>();
    c.fim2 = d.ConsumeIntegral<uint8_t>();
    c.moldura = d.PickValueInArray({0, 4, 5});
    BARSCAN_canal = d.PickValueInArray(tipos);
    nBARSCAN_2_instala(canal, &c);
    nBARSCAN_habilita(canal);
    nBARSCAN_habilita_teclado_direto(canal);
  }
  BARSCAN_reporta_erro = d.ConsumeBool();
  while (d.remaining_bytes() > 0) {
    switch (d.ConsumeIntegralInRange(0, 3)) {
      case 0:
        YVFUZZ_CHECK(BARSCAN_consumiu_tecla(d.ConsumeIntegralInRange(-1, 300)) <= 1);
        break;
      case 1: {
        uint8_t tecla = 0;
        YVFUZZ_CHECK(BARSCAN_escalador(&tecla) <= 1);
        break;
      }
      case 2: {
        const int tam = d.ConsumeIntegralInRange(-2, 800);
        std::vector<char> b(static_cast<size_t>(tam > 0 ? tam : 0) + 16, '\x7f');
        const int r = BARSCAN_transfere(b.data() + 8, tam);
        YVFUZZ_CHECK(r >= 0 && r <= 2);
        for (int i = 0; i < 8; ++i) YVFUZZ_CHECK(b[i] == '\x7f' && b[b.size() - 1 - i] == '\x7f');
        if (tam > 0) YVFUZZ_CHECK(std::memchr(b.data() + 8, '\0', static_cast<size_t>(tam)) != nullptr);
        if (tam <= 0) YVFUZZ_CHECK(b[8] == '\x7f');
        break;
      }
      default:
        BARSCAN_salva_tecla_ignorada(d.ConsumeIntegralInRange(-1, 255));
        break;
    }
  }
  nBARSCAN_desinstala(0);
  nBARSCAN_desinstala(1);
  g_dados = nullptr;
  return 0;
}
