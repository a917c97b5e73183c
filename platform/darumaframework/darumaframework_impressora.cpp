// The receipt-printer (DUAL) functions of the Daruma framework stand-in: the printer search, the registry settings, the tag-text print, the SAT extract, the status and drawer queries, each recorded and answered from the script.
//
// Keys (besides those of darumaframework_roteiro.hpp):
//   "<Name>.saida"  what a query writes: rStatusGaveta_DUAL_DarumaFramework
//                   the drawer number (default: the caller's preset);
//                   rConsultaStatusImpressora_DUAL_DarumaFramework its text
//                   (default "0", no cutter)
//   "chave.<produto>\<chave>"  a registry value that regRetornaValorChave
//                   reads when no call wrote it (default: "COM1" for
//                   DUAL\PortaComunicacao, "9600" for DUAL\Velocidade)
#include <cstdlib>
#include <cstring>
#include <string>

#include "darumaframework_roteiro.hpp"

// The key store's reader of darumaframework_roteiro.cpp.
extern "C" const char* darumaframework_chave(const char* chave);

namespace {

using namespace darumaframework;

constexpr int kTamValorChave = 100;

std::string valor_chave(const std::string& produto, const std::string& chave) {
  const std::string nome = produto + "\\" + chave;
  if (const char* v = darumaframework_chave(nome.c_str())) return v;
  if (nome == "DUAL\\PortaComunicacao") return valor("chave." + nome, "COM1");
  if (nome == "DUAL\\Velocidade") return valor("chave." + nome, "9600");
  return valor("chave." + nome);
}

}  // namespace

DARUMAFRAMEWORK_EXPORTA int eBuscarPortaVelocidade_DUAL_DarumaFramework(void) {
  return chamada("eBuscarPortaVelocidade_DUAL_DarumaFramework", {});
}
DARUMAFRAMEWORK_EXPORTA int iAcionarGaveta_DUAL_DarumaFramework(void) {
  return chamada("iAcionarGaveta_DUAL_DarumaFramework", {});
}
DARUMAFRAMEWORK_EXPORTA int iImprimirTexto_DUAL_DarumaFramework(const char* texto, int tam) {
  return chamada("iImprimirTexto_DUAL_DarumaFramework", {texto, tam});
}
DARUMAFRAMEWORK_EXPORTA int iImprimirCFe_SAT_Daruma(const char* doc, const char* modo) {
  return chamada("iImprimirCFe_SAT_Daruma", {doc, modo});
}
DARUMAFRAMEWORK_EXPORTA int rStatusImpressora_DUAL_DarumaFramework(void) {
  return chamada("rStatusImpressora_DUAL_DarumaFramework", {});
}
DARUMAFRAMEWORK_EXPORTA int regAguardarProcesso_DUAL_DarumaFramework(const char* v) {
  return chamada("regAguardarProcesso_DUAL_DarumaFramework", {v});
}
DARUMAFRAMEWORK_EXPORTA int regEnterFinal_DUAL_DarumaFramework(const char* v) {
  return chamada("regEnterFinal_DUAL_DarumaFramework", {v});
}
DARUMAFRAMEWORK_EXPORTA int regTermica_DUAL_DarumaFramework(const char* v) {
  return chamada("regTermica_DUAL_DarumaFramework", {v});
}

DARUMAFRAMEWORK_EXPORTA int regRetornaValorChave_DarumaFramework(const char* produto, const char* chave, char* saida) {
  const int r = chamada("regRetornaValorChave_DarumaFramework", {produto, chave});
  if (saida != nullptr) {
    const std::string v = r == 1 ? valor_chave(produto != nullptr ? produto : "", chave != nullptr ? chave : "") : "";
    std::strncpy(saida, v.c_str(), kTamValorChave - 1);
    saida[kTamValorChave - 1] = '\0';
  }
  return r;
}

DARUMAFRAMEWORK_EXPORTA int rStatusGaveta_DUAL_DarumaFramework(int* gaveta) {
  const char* nome = "rStatusGaveta_DUAL_DarumaFramework";
  const int r = chamada(nome, {});
  if (gaveta != nullptr) *gaveta = proximo_int(std::string(nome) + ".saida", *gaveta);
  return r;
}

DARUMAFRAMEWORK_EXPORTA int rConsultaStatusImpressora_DUAL_DarumaFramework(const char* indice, const char* tipo,
                                                                          char* saida) {
  const char* nome = "rConsultaStatusImpressora_DUAL_DarumaFramework";
  const int r = chamada(nome, {indice, tipo});
  if (saida != nullptr) std::strcpy(saida, proximo(std::string(nome) + ".saida", "0").substr(0, 1).c_str());
  return r;
}
