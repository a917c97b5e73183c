// Stand-in for the NBioBSP SDK "libNBioBSP.so": FIR handles over template
// bytes, captures of the script's "template" (held at the gate), exports and
// imports of those bytes, text FIRs "TX:<bytes>" (wide: each byte followed by
// a zero byte), verification against the finger on the reader (the script's
// "dedo", else "template"), and a search index in memory. Answers scripted
// by function name; every call journaled.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nbiobsp_sdk.hpp"
#include "sdkbio.hpp"

using namespace nbiosdk;

namespace {

constexpr Handle kHandle = 7;
constexpr Codigo kFirInvalido = 0x0003;

// The SDK's own objects; the capture worker and the test's thread both reach them.
std::mutex m;
// Guarded by m, like the two objects below. An entry lives until NBioAPI_FreeFIRHandle erases it,
// so the map's size is the count of handles not yet released.
std::map<FirHandle, std::string> g_firs;
// Incremented before use, so the first handle is 101. Capture and import write 0 to mean that no
// FIR was made.
FirHandle g_proximo = 100;
// User and template bytes in order of insertion. Nothing removes duplicates: the same user or the
// same bytes may appear more than once.
std::vector<std::pair<uint32_t, std::string>> g_indice;

Codigo responde(const char* nome, Codigo padrao) { return static_cast<Codigo>(sdkbio::resposta(nome, padrao)); }

// Takes m itself, and m is not recursive, so a caller must not hold it here.
FirHandle novo_fir(const std::string& bytes) {
  std::lock_guard<std::mutex> g(m);
  g_firs[++g_proximo] = bytes;
  return g_proximo;
}

// The wide form is read two bytes at a time, keeping the first of each pair and ending at a pair
// of zeros: T 0 X 0 : 0 A 0 0 0 gives "TX:A", then "A". Text without the prefix comes back whole,
// and a null text gives an empty string.
std::string de_texto(const FirTexto& t) {
  std::string s;
  if (t.texto == nullptr) return s;
  if (t.largo)
    for (const char* p = t.texto; p[0] != 0 || p[1] != 0; p += 2) s += p[0];
  else
    s = t.texto;
  return s.compare(0, 3, "TX:") == 0 ? s.substr(3) : s;
}

// The template bytes an input record stands for; false for an unknown FIR.
bool bytes_de(const EntradaFir* e, std::string& s) {
  if (e == nullptr || e->fir == nullptr) return false;
  // forma decides what the untyped fir pointer is cast to, so the two must agree. A form outside
  // these three returns false, which the callers turn into kFirInvalido.
  switch (e->forma) {
    case FORMA_HANDLE: {
      // Held until the bytes are copied out, since another thread could erase the entry.
      std::lock_guard<std::mutex> g(m);
      auto it = g_firs.find(*static_cast<const FirHandle*>(e->fir));
      if (it == g_firs.end()) return false;
      s = it->second;
      return true;
    }
    case FORMA_COMPLETO: {
      const auto* f = static_cast<const FirCompleto*>(e->fir);
      // The length is explicit, so zero bytes inside the template are kept.
      s.assign(reinterpret_cast<const char*>(f->dados), f->tamanho);
      return true;
    }
    case FORMA_TEXTO: s = de_texto(*static_cast<const FirTexto*>(e->fir)); return true;
    default: return false;
  }
}

// Accepts null so that a call can be journaled before bytes_de rejects its record.
std::string forma(const EntradaFir* e) { return e != nullptr ? std::to_string(e->forma) : "null"; }

}  // namespace

SDKBIO_EXPORTA Codigo NBioAPI_Init(Handle* h) {
  sdkbio::anota("NBioAPI_Init");
  *h = kHandle;
  return responde("NBioAPI_Init", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_InitIndexSearchEngine(Handle) {
  sdkbio::anota("NBioAPI_InitIndexSearchEngine");
  return responde("NBioAPI_InitIndexSearchEngine", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_Terminate(Handle) {
  sdkbio::anota("NBioAPI_Terminate");
  return responde("NBioAPI_Terminate", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_TerminateIndexSearchEngine(Handle) {
  sdkbio::anota("NBioAPI_TerminateIndexSearchEngine");
  return responde("NBioAPI_TerminateIndexSearchEngine", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_OpenDevice(Handle, uint16_t aparelho) {
  sdkbio::anota("NBioAPI_OpenDevice", {std::to_string(aparelho)});
  return responde("NBioAPI_OpenDevice", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_CloseDevice(Handle, uint16_t aparelho) {
  sdkbio::anota("NBioAPI_CloseDevice", {std::to_string(aparelho)});
  return responde("NBioAPI_CloseDevice", 0);
}

SDKBIO_EXPORTA uint16_t NBioAPI_GetOpenedDeviceID(Handle) { return 0x0102; }

SDKBIO_EXPORTA Codigo NBioAPI_Capture(Handle, uint8_t proposito, FirHandle* fir, int32_t prazo, void*, void*) {
  // Journaled before the gate, so a test can see that the capture has begun while it is still
  // held.
  sdkbio::anota("NBioAPI_Capture", {std::to_string(proposito), std::to_string(prazo)});
  // m is not held during the wait, so other threads can go on using the FIRs and the index.
  sdkbio::espera();
  // Asked for after the gate, as is the template below. A nonzero answer stores no FIR and writes
  // handle 0.
  const Codigo r = responde("NBioAPI_Capture", 0);
  *fir = r == 0 ? novo_fir(sdkbio::texto("template", "NBIO")) : 0;
  return r;
}

SDKBIO_EXPORTA Codigo NBioAPI_NBioBSPToFDx(Handle, const EntradaFir* e, Exportado* x, uint8_t tipo) {
  sdkbio::anota("NBioAPI_NBioBSPToFDx", {forma(e), std::to_string(tipo)});
  std::string s;
  if (!bytes_de(e, s)) return kFirInvalido;
  x->dedos = 1;
  x->templates = static_cast<Template*>(std::calloc(1, sizeof(Template)));
  x->templates->tamanho = static_cast<uint32_t>(s.size());
  // The extra byte keeps the request above zero for an empty template; tamanho does not count it.
  x->templates->dados = static_cast<uint8_t*>(std::malloc(s.size() + 1));
  std::memcpy(x->templates->dados, s.data(), s.size());
  // The export is filled in before the scripted answer, so even with a failure code x owns memory
  // that NBioAPI_FreeExportData must release.
  return responde("NBioAPI_NBioBSPToFDx", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_FreeExportData(Handle, Exportado* x) {
  sdkbio::anota("NBioAPI_FreeExportData");
  // Each template's bytes go before the array that points to them. Clearing the pointer and the
  // count afterwards makes a second call on the same x harmless.
  for (uint32_t i = 0; i < x->dedos && x->templates != nullptr; ++i) std::free(x->templates[i].dados);
  std::free(x->templates);
  x->templates = nullptr;
  x->dedos = 0;
  return 0;
}

SDKBIO_EXPORTA Codigo NBioAPI_FDxToNBioBSP(Handle, const uint8_t* dados, uint32_t n, uint8_t tipo, uint8_t proposito,
                                           FirHandle* fir) {
  sdkbio::anota("NBioAPI_FDxToNBioBSP", {std::to_string(n), std::to_string(tipo), std::to_string(proposito)});
  const Codigo r = responde("NBioAPI_FDxToNBioBSP", 0);
  *fir = r == 0 ? novo_fir(std::string(reinterpret_cast<const char*>(dados), n)) : 0;
  return r;
}

SDKBIO_EXPORTA Codigo NBioAPI_FreeFIRHandle(Handle, FirHandle fir) {
  sdkbio::anota("NBioAPI_FreeFIRHandle", {std::to_string(fir)});
  std::lock_guard<std::mutex> g(m);
  // erase gives 0 for an unknown handle, so releasing the same one twice answers kFirInvalido the
  // second time.
  return g_firs.erase(fir) == 1 ? 0 : kFirInvalido;
}

SDKBIO_EXPORTA Codigo NBioAPI_GetTextFIRFromHandle(Handle, FirHandle fir, FirTexto* t, int32_t largo) {
  sdkbio::anota("NBioAPI_GetTextFIRFromHandle", {std::to_string(largo)});
  const Codigo r = responde("NBioAPI_GetTextFIRFromHandle", 0);
  if (r != 0) return r;
  std::string s;
  {
    std::lock_guard<std::mutex> g(m);
    auto it = g_firs.find(fir);
    if (it == g_firs.end()) return kFirInvalido;
    s = "TX:" + it->second;
  }
  const size_t unidade = largo ? 2 : 1;
  t->largo = largo;
  // calloc supplies the terminator and, in the wide form, the zero after each byte. Template "AB"
  // becomes "TX:AB", 5 characters: 6 units of 2 make 12 bytes, with A at offset 6.
  t->texto = static_cast<char*>(std::calloc(s.size() + 1, unidade));
  for (size_t i = 0; i < s.size(); ++i) t->texto[i * unidade] = s[i];
  return 0;
}

SDKBIO_EXPORTA Codigo NBioAPI_FreeTextFIR(Handle, FirTexto* t) {
  sdkbio::anota("NBioAPI_FreeTextFIR");
  std::free(t->texto);
  t->texto = nullptr;
  return 0;
}

SDKBIO_EXPORTA Codigo NBioAPI_Verify(Handle, const EntradaFir* e, int32_t* resultado, void*, int32_t prazo, void*,
                                     void*) {
  sdkbio::anota("NBioAPI_Verify", {forma(e), std::to_string(prazo)});
  std::string s;
  // An unreadable record returns before resultado is written. A finger that doesn't match is no
  // error: it shows in resultado as 0, while the return code stays the scripted one.
  if (!bytes_de(e, s)) return kFirInvalido;
  *resultado = s == sdkbio::texto("dedo", sdkbio::texto("template", "NBIO")) ? 1 : 0;
  return responde("NBioAPI_Verify", 0);
}

SDKBIO_EXPORTA Codigo NBioAPI_AddFIRToIndexSearchDB(Handle, const EntradaFir* e, uint32_t usuario, InfoAmostra* info) {
  sdkbio::anota("NBioAPI_AddFIRToIndexSearchDB", {forma(e), std::to_string(usuario)});
  std::string s;
  if (!bytes_de(e, s)) return kFirInvalido;
  // A scripted refusal leaves both the index and info untouched.
  const Codigo r = responde("NBioAPI_AddFIRToIndexSearchDB", 0);
  if (r != 0) return r;
  std::lock_guard<std::mutex> g(m);
  g_indice.emplace_back(usuario, s);
  info->usuario = usuario;
  info->amostras = 1;
  return 0;
}

SDKBIO_EXPORTA Codigo NBioAPI_GetDataCountFromIndexSearchDB(Handle, uint32_t* n) {
  sdkbio::anota("NBioAPI_GetDataCountFromIndexSearchDB");
  std::lock_guard<std::mutex> g(m);
  *n = static_cast<uint32_t>(g_indice.size());
  return 0;
}

SDKBIO_EXPORTA Codigo NBioAPI_IdentifyDataFromIndexSearchDB(Handle, const EntradaFir* e, uint8_t nivel,
                                                            Identificado* id, void*) {
  sdkbio::anota("NBioAPI_IdentifyDataFromIndexSearchDB", {forma(e), std::to_string(nivel)});
  std::string s;
  if (!bytes_de(e, s)) return kFirInvalido;
  std::lock_guard<std::mutex> g(m);
  // A match means identical bytes; nivel is journaled but doesn't affect the search. The scan
  // follows insertion order, so of two users with the same template the one added first is found.
  for (const auto& [usuario, bytes] : g_indice)
    if (bytes == s) {
      *id = {usuario, 1, 0};
      return 0;
    }
  return kNaoEncontrado;
}

SDKBIO_EXPORTA Codigo NBioAPI_ClearIndexSearchDB(Handle) {
  sdkbio::anota("NBioAPI_ClearIndexSearchDB");
  const Codigo r = responde("NBioAPI_ClearIndexSearchDB", 0);
  // A scripted failure keeps the index as it was.
  if (r == 0) {
    std::lock_guard<std::mutex> g(m);
    g_indice.clear();
  }
  return r;
}

// For the tests: FIR handles not released, and the users in the index.
SDKBIO_EXPORTA int nbio_firs_vivos() {
  std::lock_guard<std::mutex> g(m);
  return static_cast<int>(g_firs.size());
}

// Writes at most n users but returns the full count, so a caller can tell that its array was
// short: with 3 entries and n = 2, two are written and 3 is returned.
SDKBIO_EXPORTA int nbio_usuarios(uint32_t* usuarios, int n) {
  std::lock_guard<std::mutex> g(m);
  int i = 0;
  for (const auto& e : g_indice)
    if (i < n) usuarios[i++] = e.first;
  return static_cast<int>(g_indice.size());
}
