// Stand-in for the CIS fingerprint SDK "libcis_sdk.so": a 669-byte template
// per capture from the script ("template", padded with zeros), scripted
// answers, every call journaled.
#include <cstring>
#include <string>

#include "sdkbio.hpp"

namespace {
constexpr int kTamanho = 669;
}

SDKBIO_EXPORTA int CIS_SDK_Biometrico_Iniciar(int modo) {
  sdkbio::anota("Iniciar", {std::to_string(modo)});
  return static_cast<int>(sdkbio::resposta("Iniciar", 1));
}

SDKBIO_EXPORTA int CIS_SDK_Biometrico_Finalizar() {
  sdkbio::anota("Finalizar");
  return static_cast<int>(sdkbio::resposta("Finalizar", 1));
}

// 1 when the scripted answer says so, else when the two blocks are equal.
SDKBIO_EXPORTA int CIS_SDK_Biometrico_CompararDigital(const void* a, const void* b) {
  sdkbio::anota("CompararDigital");
  return static_cast<int>(sdkbio::resposta("CompararDigital", std::memcmp(a, b, kTamanho) == 0 ? 1 : 0));
}

SDKBIO_EXPORTA int CIS_SDK_Biometrico_LerDigital(void* area) {
  sdkbio::anota("LerDigital");
  sdkbio::espera();
  const std::string t = sdkbio::texto("template", "CIS");
  std::memset(area, 0, kTamanho);
  std::memcpy(area, t.data(), t.size() < kTamanho ? t.size() : kTamanho);
  return static_cast<int>(sdkbio::resposta("LerDigital", 1));
}

// Lets a held capture go, as the SDK's cancel ends its wait for a finger.
SDKBIO_EXPORTA int CIS_SDK_Biometrico_CancelarLeitura() {
  sdkbio::anota("CancelarLeitura");
  sdkbio::abre();
  return static_cast<int>(sdkbio::resposta("CancelarLeitura", 1));
}
