// Stand-in for the CIDBIO SDK "libcidbio.so.0": the template text of the
// script ("template"; "template_tamanho=n" makes one of n characters),
// captures held at the gate, scripted answers and score, parameters kept as
// set; every call journaled with its texts.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "sdkbio.hpp"

namespace {

// Each entry point passes its own name as the key, so a script can make one call fail while the
// others still give padrao.
int responde(const char* nome, int padrao) { return static_cast<int>(sdkbio::resposta(nome, padrao)); }

// Allocates with malloc because CIDBIO_FreeString releases with free; the extra byte holds the
// terminator, so "1.2" takes 4 bytes.
char* copia(const std::string& s) {
  char* c = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(c, s.c_str(), s.size() + 1);
  return c;
}

// Outlives CIDBIO_Init and CIDBIO_Terminate, neither of which clears it.
std::map<int, std::string> g_parametros;

}  // namespace

SDKBIO_EXPORTA int CIDBIO_Init() {
  sdkbio::anota("CIDBIO_Init");
  return responde("CIDBIO_Init", 0);
}

SDKBIO_EXPORTA int CIDBIO_Terminate() {
  sdkbio::anota("CIDBIO_Terminate");
  return responde("CIDBIO_Terminate", 0);
}

SDKBIO_EXPORTA int CIDBIO_CancelCapture() {
  sdkbio::anota("CIDBIO_CancelCapture");
  // Lets go a capture held in sdkbio::espera.
  sdkbio::abre();
  return responde("CIDBIO_CancelCapture", 0);
}

SDKBIO_EXPORTA int CIDBIO_SetSerialCommPort(const char* porta) {
  sdkbio::anota("CIDBIO_SetSerialCommPort", {porta});
  return responde("CIDBIO_SetSerialCommPort", 0);
}

SDKBIO_EXPORTA int CIDBIO_SetParameter(int p, const char* valor) {
  sdkbio::anota("CIDBIO_SetParameter", {std::to_string(p), valor});
  // Stored before the answer is looked up, so a scripted error still leaves the new value in
  // place.
  g_parametros[p] = valor;
  return responde("CIDBIO_SetParameter", 0);
}

// A parameter not yet set reads as ten times its number: 7 gives "70". Testing count first keeps
// the read from inserting an empty entry.
SDKBIO_EXPORTA int CIDBIO_GetParameter(int p, char** valor) {
  *valor = copia(g_parametros.count(p) != 0 ? g_parametros[p] : std::to_string(p * 10));
  return responde("CIDBIO_GetParameter", 0);
}

SDKBIO_EXPORTA int CIDBIO_GetDeviceInfo(char** versao, char** serie, char** modelo) {
  sdkbio::anota("CIDBIO_GetDeviceInfo");
  *versao = copia("1.2");
  *serie = copia("S123");
  *modelo = copia("iDBio");
  return responde("CIDBIO_GetDeviceInfo", 0);
}

SDKBIO_EXPORTA int CIDBIO_CaptureImageAndTemplate(char** tmpl, unsigned char** imagem, unsigned* w, unsigned* h,
                                                  int* q) {
  sdkbio::anota("CIDBIO_CaptureImageAndTemplate");
  sdkbio::espera();
  // Read after the wait, so the script may change while the capture is held. Zero is a real size
  // and gives an empty template; only a negative value falls back to the "template" text.
  const long n = sdkbio::resposta("template_tamanho", -1);
  *tmpl = copia(n >= 0 ? std::string(static_cast<size_t>(n), 'T') : sdkbio::texto("template", "CIDBIO"));
  *imagem = static_cast<unsigned char*>(std::malloc(4));
  *w = 256;
  *h = 288;
  *q = 80;
  return responde("CIDBIO_CaptureImageAndTemplate", 0);
}

SDKBIO_EXPORTA void CIDBIO_FreeByteArray(unsigned char* b) { std::free(b); }

SDKBIO_EXPORTA void CIDBIO_FreeString(char* s) { std::free(s); }

// Identical texts score 90, others 10; the returned status is scripted separately and does not
// depend on the score.
SDKBIO_EXPORTA int CIDBIO_MatchTemplates(const char* a, const char* b, int* score) {
  sdkbio::anota("CIDBIO_MatchTemplates", {a, b});
  *score = std::strcmp(a, b) == 0 ? 90 : 10;
  return responde("CIDBIO_MatchTemplates", 0);
}
