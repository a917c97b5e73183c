// Stand-in for the VERIDIS SDK "libVrBio.so": a device list of "leitores"
// readers (1 unless scripted), captures held at the gate, the template of
// the script's "template" text, a similarity score from the script ("VVerify")
// or 100 for equal templates and 0 for others; every call journaled.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sdkbio.hpp"

namespace {

int responde(const char* nome, int padrao) { return static_cast<int>(sdkbio::resposta(nome, padrao)); }

char* copia(const std::string& s) {
  char* c = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(c, s.c_str(), s.size() + 1);
  return c;
}

}  // namespace

SDKBIO_EXPORTA int VStartSDK(void*) {
  sdkbio::anota("VStartSDK");
  return responde("VStartSDK", 0);
}

SDKBIO_EXPORTA int VStopSDK() {
  sdkbio::anota("VStopSDK");
  return responde("VStopSDK", 0);
}

SDKBIO_EXPORTA int VListDevices(char*** lista, int* n) {
  sdkbio::anota("VListDevices");
  *lista = nullptr;
  *n = 0;
  if (const int r = responde("VListDevices", 0); r != 0) return r;
  *n = responde("leitores", 1);
  *lista = static_cast<char**>(std::calloc(static_cast<size_t>(*n) + 1, sizeof(char*)));
  for (int i = 0; i < *n; ++i) (*lista)[i] = copia("VR" + std::to_string(i));
  return 0;
}

SDKBIO_EXPORTA int VStringListFree(char*** lista) {
  sdkbio::anota("VStringListFree");
  if (*lista != nullptr)
    for (char** p = *lista; *p != nullptr; ++p) std::free(*p);
  std::free(*lista);
  *lista = nullptr;
  return responde("VStringListFree", 0);
}

SDKBIO_EXPORTA int VInitializeBiometricImage(void** imagem) {
  sdkbio::anota("VInitializeBiometricImage");
  const int r = responde("VInitializeBiometricImage", 0);
  *imagem = r == 0 ? std::malloc(16) : nullptr;
  return r;
}

SDKBIO_EXPORTA int VDestroyBiometricImage(void** imagem) {
  sdkbio::anota("VDestroyBiometricImage");
  std::free(*imagem);
  *imagem = nullptr;
  return responde("VDestroyBiometricImage", 0);
}

SDKBIO_EXPORTA int VStartReader(const char* leitor) {
  sdkbio::anota("VStartReader", {leitor});
  return responde("VStartReader", 0);
}

// The answer -5 (no finger within the time) comes after a short pause, so
// that a worker looping over it leaves the processor to the test.
SDKBIO_EXPORTA int VSyncCapture(const char* leitor, int prazo, void**) {
  sdkbio::anota("VSyncCapture", {leitor, std::to_string(prazo)});
  sdkbio::espera();
  const int r = responde("VSyncCapture", 0);
  if (r == -5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return r;
}

SDKBIO_EXPORTA int VStopReader(const char* leitor) {
  sdkbio::anota("VStopReader", {leitor});
  return responde("VStopReader", 0);
}

SDKBIO_EXPORTA int VExtract(void*, unsigned char** tmpl, int* tamanho, int formato) {
  sdkbio::anota("VExtract", {std::to_string(formato)});
  *tmpl = nullptr;
  *tamanho = 0;
  if (const int r = responde("VExtract", 0); r != 0) return r;
  const std::string t = sdkbio::texto("template", "VERIDIS");
  *tmpl = reinterpret_cast<unsigned char*>(copia(t));
  *tamanho = static_cast<int>(t.size());
  return 0;
}

SDKBIO_EXPORTA void VTemplateFree(unsigned char** tmpl) {
  sdkbio::anota("VTemplateFree");
  std::free(*tmpl);
  *tmpl = nullptr;
}

SDKBIO_EXPORTA int VVerify(const unsigned char* a, int na, const unsigned char* b, int nb) {
  sdkbio::anota("VVerify", {std::to_string(na), std::to_string(nb)});
  const bool iguais = na == nb && std::memcmp(a, b, static_cast<size_t>(na)) == 0;
  return responde("VVerify", iguais ? 100 : 0);
}
