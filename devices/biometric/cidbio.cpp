// The CIDBIO back-end over "libcidbio.so.0", a reader on a serial port named
// in "CIDBIO.CFG"; the SDK is started on demand, once per start.
#include <algorithm>
#include <cstring>
#include <string>

#include "biometric_interno.hpp"
#include "dict.h"

namespace biom {
namespace {

constexpr const char* kTitulo = "CIDBIO";
constexpr int kFalhou = 25917;
constexpr int kParametroFormato = 5;

// Calls into the SDK are looked up through this binding by pega, and finaliza destroys it.
Vinculo g_cid{"CIDBIO", "libcidbio.so.0", 11};

std::string g_porta = "/dev/ttyACM0";
std::string g_formato = "ANSI_PLUS";
bool g_configurado = false;
bool g_porta_entregue = false;  // once per process
bool g_formato_entregue = false;
bool g_iniciado = false;

const char* const kNomes[] = {"CIDBIO_Init",         "CIDBIO_CancelCapture", "CIDBIO_CaptureImageAndTemplate",
                              "CIDBIO_FreeByteArray", "CIDBIO_FreeString",    "CIDBIO_GetDeviceInfo",
                              "CIDBIO_GetParameter",  "CIDBIO_MatchTemplates", "CIDBIO_SetParameter",
                              "CIDBIO_SetSerialCommPort", "CIDBIO_Terminate"};
// The order must follow kNomes, since a slot's value indexes that table for both the lookup and
// the log: CAPTURE is 2 and picks "CIDBIO_CaptureImageAndTemplate".
enum Slot { INIT, CANCEL, CAPTURE, FREE_BYTES, FREE_STRING, DEVICE_INFO, GET_PARAM, MATCH, SET_PARAM, SET_PORT, TERMINATE };

template <typename F>
int pega(Slot s, F*& f) {
  return g_cid.liga(kTitulo, s, kNomes[s], f);
}

// Reduces an SDK answer to 0 or kFalhou. Answers 1 to 3 count as success too, so 2 gives 0 while 4
// or -1 gives 25917; callers must therefore still check what the call filled in.
int mapeia(Slot s, int r) {
  log(kTitulo, "%s()=%d(*).", kNomes[s], r);
  if (r == 0) return 0;
  if (r >= 1 && r <= 3) {
    log(kTitulo, "%s(), assume que foi bem sucedido.", kNomes[s]);
    return 0;
  }
  log(kTitulo, "err=%d:%d.", r, kFalhou);
  return kFalhou;
}

// Looks up and calls the slot's function, mapping its answer.
template <typename F, typename... A>
int chama(Slot s, A... args) {
  F* f = nullptr;
  // A lookup failure goes back as it is, without passing through mapeia, so a code from 1 to 3
  // here would not turn into success.
  if (const int r = pega(s, f); r != 0) return r;
  return mapeia(s, f(args...));
}

// Texts the SDK handed out go back through its own function, not free(). Null is skipped, so
// callers can pass an out parameter that was never filled.
void libera_texto(char* texto) {
  if (texto == nullptr) return;
  void (*f)(char*) = nullptr;
  if (pega(FREE_STRING, f) != 0)
    log(kTitulo, "CIDBIO_FreeString(), falhou ao carregar.");
  else
    f(texto);
}

void libera_bytes(unsigned char* bytes) {
  if (bytes == nullptr) return;
  void (*f)(unsigned char*) = nullptr;
  if (pega(FREE_BYTES, f) != 0)
    log(kTitulo, "CIDBIO_FreeByteArray(), falhou ao carregar.");
  else
    f(bytes);
}

// The defaults are put back first, so a key since removed from the file does not keep its former
// value. A missing file, a missing key or a value that is too long leaves the default in place.
void le_configuracao() {
  g_porta = "/dev/ttyACM0";
  g_formato = "ANSI_PLUS";
  if (YDIC* d = YDIC_constroi(); d != nullptr) {
    YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
    if (YDIC_le_de_arquivo(d, "CIDBIO.CFG") > 0) {
      // The value is copied into the string before the dictionary is destroyed below. One of 16
      // characters is ignored, not cut.
      if (const char* v = YDIC_recupera(d, "porta"); v != nullptr && std::strlen(v) <= 15) g_porta = v;
      if (const char* v = YDIC_recupera(d, "formato_do_template"); v != nullptr && std::strlen(v) <= 9) g_formato = v;
    }
    YDIC_destroi(d);
  }
  // Set even when nothing could be read, so the file is not tried again until finaliza clears the
  // flag.
  g_configurado = true;
}

// Only feeds the log: failures here are not passed on and do not stop the start.
void mostra_aparelho() {
  char *versao = nullptr, *serie = nullptr, *modelo = nullptr;
  if (chama<int(char**, char**, char**)>(DEVICE_INFO, &versao, &serie, &modelo) == 0) {
    log(kTitulo, "CIDBIO_GetDeviceInfo(versao=%s,nserie=%s,modelo=%s).", versao != nullptr ? versao : "",
        serie != nullptr ? serie : "", modelo != nullptr ? modelo : "");
    libera_texto(versao);
    libera_texto(serie);
    libera_texto(modelo);
  }
  // Parameter 5 is kParametroFormato, so the log also shows the format the SDK holds after
  // sequencia tried to set it.
  for (const long p : {1L, 2L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L, 12L}) {
    char* valor = nullptr;
    if (chama<int(int, char**)>(GET_PARAM, static_cast<int>(p), &valor) == 0)
      log(kTitulo, "CIDBIO_GetParameter(config=%ld,valor=%s).", p, valor != nullptr ? valor : "");
    libera_texto(valor);
  }
}

// Brings the SDK up in a fixed order: configuration, port, CIDBIO_Init, format. The first failure
// of the port or of Init is returned, and since each flag is set only after its step succeeds, the
// next call resumes there. Captures, cancels and comparisons all come through here, so it returns
// at once when already started.
int sequencia() {
  if (g_iniciado) return 0;
  if (!g_configurado) le_configuracao();
  if (!g_porta_entregue) {
    log(kTitulo, "CIDBIO_SetSerialCommPort(%s)...", g_porta.c_str());
    if (const int r = chama<int(const char*)>(SET_PORT, g_porta.c_str()); r != 0) return r;
    g_porta_entregue = true;
  }
  if (const int r = chama<int()>(INIT); r != 0) return r;
  // A refused format does not fail the start. As g_iniciado is set below all the same, the format
  // is tried again only after a finaliza.
  if (!g_formato_entregue) {
    log(kTitulo, "CIDBIO_SetParameter(%ld,%s)...", static_cast<long>(kParametroFormato), g_formato.c_str());
    if (chama<int(int, const char*)>(SET_PARAM, kParametroFormato, g_formato.c_str()) == 0) g_formato_entregue = true;
    mostra_aparelho();
  }
  g_iniciado = true;
  return 0;
}

int finaliza() {
  if (g_iniciado) {
    // A failed terminate returns with the flags and the binding untouched, so finaliza can be
    // called again.
    if (const int r = chama<int()>(TERMINATE); r != 0) return r;
    g_iniciado = false;
  }
  // The next start reads the file again and hands over the format again. g_porta_entregue is left
  // set on purpose of its once-per-process rule, so the port is not handed over twice.
  g_configurado = false;
  g_formato_entregue = false;
  g_iniciado = false;
  g_cid.destroi();
  return 0;
}

int captura(YBIOM_contexto* ctx, int* tamanho) {
  *tamanho = 0;
  ctx->tam_leitor = 0;
  if (const int r = sequencia(); r != 0) return r;
  using F = int(char**, unsigned char**, unsigned*, unsigned*, int*);
  F* f = nullptr;
  if (const int r = pega(CAPTURE, f); r != 0) return r;
  char* texto = nullptr;
  unsigned char* imagem = nullptr;
  unsigned largura = 0, altura = 0;
  int qualidade = 0;
  // From here on the function must reach the two releases at the end, as the SDK may have filled
  // texto and imagem even when it answers an error.
  const int r = mapeia(CAPTURE, f(&texto, &imagem, &largura, &altura, &qualidade));
  if (r == 0) {
    // A success may still come without a text, which gives length 0 and leaves the record's data
    // as it was.
    const int n = texto != nullptr ? static_cast<int>(std::strlen(texto)) : 0;
    log(kTitulo, "CIDBIO_CaptureImageAndTemplate(tam=%d,,w=%lu,h=%lu,q=%ld).", n, static_cast<unsigned long>(largura),
        static_cast<unsigned long>(altura), static_cast<long>(qualidade));
    // A template past the record's 999 bytes goes to the record's check
    // whole, which refuses it: cut, it would be another template.
    ctx->tam_leitor = n;
    *tamanho = n;
    // With 998 bytes the zero lands at index 998; with 999 the data is full and has none; with
    // 1200 nothing is copied and only the length is reported.
    if (n > 0 && n <= BIOMTMPL_MAXIMO) {
      std::memcpy(ctx->tmpl.dados, texto, static_cast<size_t>(n));
      // The terminator only fits below the limit.
      if (n < BIOMTMPL_MAXIMO) ctx->tmpl.dados[n] = 0;
    }
  }
  libera_texto(texto);
  libera_bytes(imagem);
  return r;
}

void salva_falhou(int tamanho, int codigo) { log(kTitulo, "BIOMTMPL_salva(tam=%d)=%d", tamanho, codigo); }

void trabalha(YTHREAD_ctrl* t, YBIOM_contexto* ctx) {
  trabalho_comum(t, ctx, captura, YBIOM_SDK_CIDBIO, salva_falhou);
}

// captura already answers mapped codes, so the kept one is returned unchanged.
int retorno(int32_t guardado) { return guardado; }

// Starts the SDK first if needed, so a cancel can itself fail with a start error. Either way the
// outcome is both stored in the context and returned.
int cancela(YBIOM_contexto* ctx) {
  int r = sequencia();
  if (r == 0) r = chama<int()>(CANCEL);
  ctx->resultado.store(r, std::memory_order_relaxed);
  return r;
}

// Every failure on the way reads as no match.
int compara(BIOMTMPL* a, BIOMTMPL* b) {
  if (sequencia() != 0) return YBIOM_DIFERENTES;
  // The texts of the records, bounded by their lengths.
  const std::string ta(reinterpret_cast<const char*>(a->dados), std::min<size_t>(a->tamanho, BIOMTMPL_MAXIMO));
  // The string copy supplies the terminator that a full record of 999 bytes lacks, which c_str()
  // needs below.
  const std::string tb(reinterpret_cast<const char*>(b->dados), std::min<size_t>(b->tamanho, BIOMTMPL_MAXIMO));
  int score = 0;
  if (chama<int(const char*, const char*, int*)>(MATCH, ta.c_str(), tb.c_str(), &score) != 0) return YBIOM_DIFERENTES;
  log(kTitulo, "CIDBIO_MatchTemplates(,,score=%ld).", static_cast<long>(score));
  return YBIOM_IGUAIS;
}

}  // namespace

const Backend kCidbio = {kTitulo, sequencia, finaliza, YBIOM_ERR_MEMORIA, nullptr, nullptr, true,
                         trabalha, retorno,  Entrega::SE_OK, cancela,        compara, compara, nullptr};

}  // namespace biom
