// The NBIOBSP back-end over "libNBioBSP.so": binding and answer mapping, the
// SDK handle and its device, template and text captures, and verifications
// against a new capture.
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "nbiobsp.hpp"

namespace biom::nbio {

using namespace nbiosdk;

Handle g_handle = 0;

namespace {

Vinculo g_nbio{"NBIOBSP", "libNBioBSP.so", 28};
// True from a successful abre until fecha. mapeia can clear it in the middle of an operation,
// through fecha, when the SDK reports a device error.
bool g_aberto = false;
uint16_t g_aparelho = 0;
FirHandle g_fir = 0;  // of the last template capture

// Kept for the SDK between a capture and the next: the export it filled.
struct Trabalho {
  EntradaFir entrada;
  Exportado exportado;
};
// Null until prepara_trabalho makes it, and null again after finaliza; code that uses it checks
// for that first.
Trabalho* g_trabalho = nullptr;

// Codes that make mapeia close the device, such as 0x010B. Its switch handles 0x0104 and 0x0109
// before asking here.
bool erro_de_aparelho(Codigo c) { return c == 0x0101 || c == 0x0105 || (c >= 0x010A && c <= 0x010F); }


// The device counts as closed whatever the SDK answers, and even if the function cannot be looked
// up. The answer is logged raw: mapeia calls fecha on a device error, and with g_aberto still true
// that would come back in here.
void fecha() {
  if (!g_aberto) return;
  Codigo (*f)(Handle, uint16_t) = nullptr;
  if (pega(6, "NBioAPI_CloseDevice", f) == 0) {
    const Codigo r = f(g_handle, kPrimeiroAparelho);
    log(kTitulo, "NBioAPI_CloseDevice(%ld,0x%04X)=0x%04X(*).", static_cast<long>(g_handle), kPrimeiroAparelho, r);
  }
  g_aberto = false;
}

// A count of zero fingers means there is no export to give back. Zeroing the structure after the
// release keeps a second call from freeing it twice.
void libera_exportado() {
  if (g_trabalho == nullptr || g_trabalho->exportado.dedos == 0) return;
  Codigo (*f)(Handle, Exportado*) = nullptr;
  if (pega(14, "NBioAPI_FreeExportData", f) != 0) {
    log(kTitulo, "NBioAPI_FreeExportData(), falhou ao carregar.");
    return;
  }
  // The release itself happens inside the log's arguments, so this line cannot be dropped as mere
  // logging.
  log(kTitulo, "NBioAPI_FreeExportData(%ld)=0x%04X(*).", static_cast<long>(g_handle), f(g_handle, &g_trabalho->exportado));
  std::memset(&g_trabalho->exportado, 0, sizeof g_trabalho->exportado);
}

// One finger into the work record's export and the record's data area.
int captura_template(YBIOM_contexto* ctx, int* tamanho) {
  // The record is not made here, because this runs on the capture's worker; prepara_trabalho must
  // have been called before.
  if (g_trabalho == nullptr) return YBIOM_ERR_MEMORIA;
  *tamanho = 0;
  if (const int r = abre(); r != 0) return r;
  Codigo (*capture)(Handle, uint8_t, FirHandle*, int32_t, void*, void*) = nullptr;
  if (const int r = pega(13, "NBioAPI_Capture", capture); r != 0) return r;
  g_fir = 0;
  log(kTitulo, "NBioAPI_Capture(%ld,0x%02X,%ld,-1,(null),(null))...", static_cast<long>(g_handle), kPropositoVerificar,
      static_cast<long>(g_fir));
  int r = mapeia("NBioAPI_Capture", capture(g_handle, kPropositoVerificar, &g_fir, -1, nullptr, nullptr));
  log(kTitulo, "NBioAPI_Capture(%ld,0x%02X,%ld,-1,(null),(null))=%d.", static_cast<long>(g_handle),
      kPropositoVerificar, static_cast<long>(g_fir), r);
  if (r != 0) return r;
  // The former export is kept until a new capture has succeeded, so a failed or timed-out one
  // leaves it alone.
  libera_exportado();
  std::memset(&g_trabalho->exportado, 0, sizeof g_trabalho->exportado);
  // The input holds the address of g_fir, not its value. g_fir is a global, so the pointer stays
  // valid as long as the work record does.
  g_trabalho->entrada = {FORMA_HANDLE, &g_fir};
  Codigo (*to_fdx)(Handle, const EntradaFir*, Exportado*, uint8_t) = nullptr;
  r = pega(15, "NBioAPI_NBioBSPToFDx", to_fdx);
  if (r == 0) r = mapeia("NBioAPI_NBioBSPToFDx", to_fdx(g_handle, &g_trabalho->entrada, &g_trabalho->exportado, kTipoFdx));
  // A conversion that succeeds without a finger still returns 0, with *tamanho left at 0.
  if (r == 0 && g_trabalho->exportado.dedos > 0 && g_trabalho->exportado.templates != nullptr) {
    const Template& t = g_trabalho->exportado.templates[0];
    // A template identifies a person: its length only goes to the log.
    log(kTitulo, "_NBioAPI_NBioBSPToFDx(tam=%u).", static_cast<unsigned>(t.tamanho));
    *tamanho = static_cast<int>(t.tamanho > 0x7FFFFFFFu ? 0x7FFFFFFFu : t.tamanho);
    // An oversized template is not copied, yet its length is still reported. That length was
    // capped above so it stays positive as an int: 0x80000000 becomes 0x7FFFFFFF.
    if (t.tamanho <= BIOMTMPL_MAXIMO && t.dados != nullptr) {
      std::memcpy(ctx->tmpl.dados, t.dados, t.tamanho);
      if (t.tamanho < BIOMTMPL_MAXIMO) ctx->tmpl.dados[t.tamanho] = 0;
    }
  }
  // Reached after a failed conversion as well, so the handle is released on both paths. If mapeia
  // closed the device meanwhile, libera_fir does nothing.
  libera_fir(g_fir);
  g_fir = 0;
  return r;
}

void salva_falhou(int tamanho, int codigo) { log(kTitulo, "BIOMTMPL_salva(,,%d)=%d.", tamanho, codigo); }

// Adapts captura_texto to the signature trabalho_comum takes. The context owns the text, and its
// length goes to tam_texto instead of the unnamed parameter.
int captura_do_contexto(YBIOM_contexto* ctx, int*) {
  std::free(ctx->texto);  // a text the POS did not take
  ctx->texto = nullptr;
  size_t n = 0;
  const int r = captura_texto(ctx->largo, &ctx->texto, &n);
  ctx->tam_texto = n;
  return r;
}

void trabalha(YTHREAD_ctrl* t, YBIOM_contexto* ctx) {
  if (ctx->modo_texto != 0)
    trabalho_comum(t, ctx, captura_do_contexto, 0, salva_falhou);
  else
    trabalho_comum(t, ctx, captura_template, YBIOM_SDK_NBIOBSP, salva_falhou);
}

// Closes the device while the handle is still valid, then ends the search engine and the SDK. The
// engine's answer is overwritten, so the result is that of NBioAPI_Terminate alone.
int finaliza() {
  fecha();
  limpa_indice();
  int r = 0;
  Codigo (*f)(Handle) = nullptr;
  log(kTitulo, "NBioAPI_TerminateIndexSearchEngine(%ld)...", static_cast<long>(g_handle));
  r = pega(3, "NBioAPI_TerminateIndexSearchEngine", f);
  if (r == 0) r = mapeia("NBioAPI_TerminateIndexSearchEngine", f(g_handle));
  if (r == 0) g_aberto = false;
  log(kTitulo, "NBioAPI_Terminate(%ld)...", static_cast<long>(g_handle));
  r = pega(2, "NBioAPI_Terminate", f);
  if (r == 0) r = mapeia("NBioAPI_Terminate", f(g_handle));
  if (r == 0) g_aberto = false;
  libera_exportado();
  // After this a template capture fails with YBIOM_ERR_MEMORIA until prepara_trabalho makes the
  // record again.
  YALLOC_libera(reinterpret_cast<void**>(&g_trabalho));
  // If terminating failed, the library stays bound, so finaliza can be called again.
  if (r == 0) g_nbio.destroi();
  return r;
}

int retorno(int32_t guardado) { return guardado; }

// The SDK's capture goes on; its worker stores state 2 when it ends.
int cancela(YBIOM_contexto* ctx) {
  ctx->estado.store(YBIOM_ESTADO_CANCELADO, std::memory_order_relaxed);
  return 0;
}

// Verify against a new capture: 25909 when the SDK says the same finger.
// detalha: also log the lookup and the call's outcome.
int verifica(const EntradaFir& entrada, int32_t prazo, bool detalha) {
  // The device must already be open: callers run abre first. A failed lookup or call reads as
  // different fingers, so a caller cannot tell an SDK error from a mismatch except in the log.
  Codigo (*f)(Handle, const EntradaFir*, int32_t*, void*, int32_t, void*, void*) = nullptr;
  if (pega(19, "NBioAPI_Verify", f) != 0) {
    if (detalha) log(kTitulo, "Falha em nbiolocal_pega_funcao.");
    return YBIOM_DIFERENTES;
  }
  // Starts at 0 and only exactly 1 counts as equal, so a result the SDK left unfilled is a
  // mismatch.
  int32_t resultado = 0;
  const int r = mapeia("NBioAPI_Verify", f(g_handle, &entrada, &resultado, nullptr, prazo, nullptr, nullptr));
  if (r != 0) {
    if (detalha) log(kTitulo, "Falha em NBioAPI_Verify.");
    return YBIOM_DIFERENTES;
  }
  if (detalha) log(kTitulo, "Sucesso em NBioAPI_Verify.");
  log(kTitulo, "NBioAPI_Verify(), %s.", resultado == 1 ? "digitais sao iguais" : "digitais nao sao iguais");
  return resultado == 1 ? YBIOM_IGUAIS : YBIOM_DIFERENTES;
}

// b is not used: a is verified against a new capture. A record without data
// has nothing to verify against (the last capture's FIR is gone).
int compara(BIOMTMPL* a, BIOMTMPL*) {
  if (const int r = prepara_trabalho(); r != 0) return r;
  // Checked before abre, so an empty record is refused without opening the device.
  if (a->tamanho == 0) return YBIOM_ERR_ARGUMENTO;
  if (abre() != 0) return YBIOM_DIFERENTES;
  FirHandle fir = 0;
  if (importa(a, &fir) != 0) return YBIOM_DIFERENTES;
  // The input points at the local fir, so the handle is released only after the verification
  // returns.
  const int r = verifica({FORMA_HANDLE, &fir}, 5000, false);
  libera_fir(fir);
  return r;
}

}  // namespace

// The allocation registry serves the whole process from one thread: the
// record is made on the POS thread, before a capture's worker needs it.
int prepara_trabalho() {
  // Calls after the first change nothing until finaliza frees the record, so this can run before
  // each use.
  if (g_trabalho != nullptr) return 0;
  return YALLOC_alocou(reinterpret_cast<void**>(&g_trabalho), sizeof(Trabalho)) ? 0 : YBIOM_ERR_MEMORIA;
}

int pega_ponteiro(int slot, const char* nome, void** f) { return g_nbio.liga(kTitulo, slot, nome, f); }

// Turns an SDK answer into the program's code, and has a side effect: a device error also closes
// the device, so that the next abre opens it anew. 0x0104 counts as success like 0x0000, 0x0203
// gives 25955, 0x010B gives 25923 and closes, and a code not listed, such as 0x0007, gives 25917.
// After a failure callers cannot assume the device is still open.
int mapeia(const char* nome, Codigo resposta) {
  log(kTitulo, "%s()=0x%04X(*).", nome, resposta);
  int r = 25917;
  switch (resposta) {
    case 0x0000: case 0x0104: r = 0; break;
    case 0x0001: case 0x0016: case 0x0017: case 0x0102: case 0x0103: r = YBIOM_ERR_ARGUMENTO; break;
    case 0x0009: r = 25934; break;
    case 0x0109: r = 25925; break;
    case 0x0201: r = 25911; break;
    case 0x0203: case 0x0204: r = 25955; break;
    default:
      if (erro_de_aparelho(resposta)) {
        r = 25923;
        fecha();
      }
  }
  if (r != 0) log(kTitulo, "err=0x%04X:0x%04X", resposta, static_cast<unsigned>(r));
  return r;
}

// Does nothing when the device is already open, so each operation can call it first.
int abre() {
  if (g_aberto) return 0;
  Codigo (*open)(Handle, uint16_t) = nullptr;
  if (const int r = pega(5, "NBioAPI_OpenDevice", open); r != 0) return r;
  log(kTitulo, "NBioAPI_OpenDevice(%ld,0x%04X)...", static_cast<long>(g_handle), kPrimeiroAparelho);
  // g_aberto is still false here, so when mapeia meets a device error its call to fecha returns at
  // once.
  if (const int r = mapeia("NBioAPI_OpenDevice", open(g_handle, kPrimeiroAparelho)); r != 0) return r;
  uint16_t (*id)(Handle) = nullptr;
  // The ID is only logged and kept; failing to look up this function does not fail the opening.
  if (pega(11, "NBioAPI_GetOpenedDeviceID", id) == 0) {
    g_aparelho = id(g_handle);
    log(kTitulo, "NBioAPI_GetOpenedDeviceID(%ld)=0x%04X(*).", static_cast<long>(g_handle), g_aparelho);
  }
  g_aberto = true;
  return 0;
}

// NBioAPI_Init fills g_handle, which the later calls need, so it comes first. Its own result is
// only logged; the search engine's answer decides whether the device is opened.
int inicia() {
  Codigo (*init)(Handle*) = nullptr;
  if (pega(0, "NBioAPI_Init", init) == 0) {
    const int r = mapeia("NBioAPI_Init", init(&g_handle));
    log(kTitulo, "NBioAPI_Init(%ld)=%d(*).", static_cast<long>(g_handle), r);
  }
  Codigo (*engine)(Handle) = nullptr;
  int r = pega(1, "NBioAPI_InitIndexSearchEngine", engine);
  if (r == 0) {
    r = mapeia("NBioAPI_InitIndexSearchEngine", engine(g_handle));
    log(kTitulo, "NBioAPI_InitIndexSearchEngine(%ld)=%d(*).", static_cast<long>(g_handle), r);
  }
  return r == 0 ? abre() : r;
}

// On success the caller owns *fir and must give it to libera_fir. It is set to 0 first, which
// libera_fir takes as no handle.
int importa(const BIOMTMPL* rec, FirHandle* fir) {
  *fir = 0;
  Codigo (*f)(Handle, const uint8_t*, uint32_t, uint8_t, uint8_t, FirHandle*) = nullptr;
  if (pega(16, "NBioAPI_FDxToNBioBSP", f) != 0) return YBIOM_ERR_BIBLIOTECA;
  // The length stored in the record is bounded so the SDK does not read past the data: 1500 is
  // passed as BIOMTMPL_MAXIMO.
  const uint32_t n = rec->tamanho <= BIOMTMPL_MAXIMO ? rec->tamanho : BIOMTMPL_MAXIMO;
  return mapeia("NBioAPI_FDxToNBioBSP", f(g_handle, rec->dados, n, kTipoFdx, kPropositoVerificar, fir));
}

// Skips a zero handle, and any handle once the device is closed. The answer is logged without
// mapeia, so a failed release does not close the device.
void libera_fir(FirHandle fir) {
  if (!g_aberto || fir == 0) return;
  Codigo (*f)(Handle, FirHandle) = nullptr;
  if (pega(17, "NBioAPI_FreeFIRHandle", f) != 0) {
    log(kTitulo, "NBioAPI_FreeFIRHandle(), falhou ao carregar.");
    return;
  }
  const Codigo r = f(g_handle, fir);
  log(kTitulo, "NBioAPI_FreeFIRHandle(%ld,%ld)=0x%04X(*).", static_cast<long>(g_handle), static_cast<long>(fir), r);
}

// Length in bytes, without the terminator. A wide text ends only where both bytes of a unit are
// zero: for 41 00 42 00 00 00 the single zeros are passed over and the result is 4. The text must
// be terminated, as nothing else bounds the scan.
size_t tamanho_texto(const void* text, int wide) {
  const auto* p = static_cast<const unsigned char*>(text);
  if (!wide) return std::strlen(static_cast<const char*>(text));
  size_t n = 0;
  while (p[n] != 0 || p[n + 1] != 0) n += 2;
  return n;
}

// Copies the terminator too, so a wide text of 4 bytes takes 6. The caller releases the copy with
// free(); null means no memory.
char* copia_texto(const void* text, int wide) {
  const size_t n = tamanho_texto(text, wide) + (wide ? 2 : 1);
  auto* c = static_cast<char*>(std::malloc(n));
  if (c != nullptr) std::memcpy(c, text, n);
  return c;
}

void mostra(const Identificado& id) {
  log(kTitulo, "ID          : [%lu].", static_cast<unsigned long>(id.usuario));
  log(kTitulo, "FingerID    : [%lu].", static_cast<unsigned long>(id.dedo));
  log(kTitulo, "SampleNumber: [%lu].", static_cast<unsigned long>(id.amostra));
}

// On success *text is a malloc'd copy that the caller frees, and *length is in bytes with the
// terminator: "abc" gives 4 when narrow. On failure both stay null and 0. Opening and lookup
// errors are all reported as YBIOM_ERR_BIBLIOTECA, and a failed capture as 25943.
int captura_texto(int wide, void** text, size_t* length) {
  *text = nullptr;
  *length = 0;
  if (abre() != 0) return YBIOM_ERR_BIBLIOTECA;
  Codigo (*capture)(Handle, uint8_t, FirHandle*, int32_t, void*, void*) = nullptr;
  if (pega(13, "NBioAPI_Capture", capture) != 0) return YBIOM_ERR_BIBLIOTECA;
  FirHandle fir = 0;
  int r = mapeia("NBioAPI_Capture", capture(g_handle, kPropositoVerificar, &fir, 10000, nullptr, nullptr));
  log(kTitulo, "NBioAPI_Capture(), %d.", r);
  if (r != 0) return 25943;
  Codigo (*to_text)(Handle, FirHandle, FirTexto*, int32_t) = nullptr;
  FirTexto t{};
  r = pega(21, "NBioAPI_GetTextFIRFromHandle", to_text);
  if (r == 0) r = mapeia("NBioAPI_GetTextFIRFromHandle", to_text(g_handle, fir, &t, wide));
  log(kTitulo, "NBioAPI_GetTextFIRFromHandle(), %d.", r);
  if (r != 0 || t.texto == nullptr) {
    libera_fir(fir);
    return YBIOM_ERR_BIBLIOTECA;
  }
  // Wide texts go in two-byte units up to their two-byte terminator.
  char* copia = copia_texto(t.texto, t.largo);
  // Measured before the SDK's text is released below, and by t.largo, the width the SDK reported,
  // rather than the one asked for.
  const size_t n = tamanho_texto(t.texto, t.largo) + (t.largo ? 2 : 1);
  Codigo (*free_text)(Handle, FirTexto*) = nullptr;
  if (pega(18, "NBioAPI_FreeTextFIR", free_text) == 0)
    log(kTitulo, "NBioAPI_FreeTextFIR(), %d.", mapeia("NBioAPI_FreeTextFIR", free_text(g_handle, &t)));
  libera_fir(fir);
  // A failed copy is only acted on here, once the SDK's text and the FIR have both been released.
  if (copia == nullptr) return YBIOM_ERR_MEMORIA;
  *text = copia;
  *length = n;
  return 0;
}

int captura_e_compara_texto(const void* text, int wide) {
  if (abre() != 0) return YBIOM_DIFERENTES;
  char* copia = copia_texto(text, wide);
  if (copia == nullptr) return YBIOM_ERR_MEMORIA;
  // t holds only a pointer, so the copy must live until verifica has returned.
  const FirTexto t{wide, copia};
  const int r = verifica({FORMA_TEXTO, &t}, 5000, false);
  std::free(copia);
  return r;
}

// Splits the text into a FIR by position: 4 bytes of format, 20 of header, the rest data. A length
// of 100 leaves 76 bytes of data, and anything under 24 reads as different fingers.
int converte_texto_e_compara(const char* text) {
  if (abre() != 0) return YBIOM_DIFERENTES;
  const size_t n = std::strlen(text);
  if (n < 24) return YBIOM_DIFERENTES;
  FirCompleto fir{};
  std::memcpy(&fir.formato, text, 4);
  std::memcpy(fir.cabecalho, text + 4, 20);
  // The extra byte keeps the request above zero when the text is exactly 24 long, as malloc(0) may
  // return null and would look like a lack of memory.
  auto* dados = static_cast<uint8_t*>(std::malloc(n - 24 + 1));
  if (dados == nullptr) return YBIOM_ERR_MEMORIA;
  std::memcpy(dados, text + 24, n - 24);
  fir.tamanho = static_cast<uint32_t>(n - 24);
  fir.dados = dados;
  const int r = verifica({FORMA_COMPLETO, &fir}, 5000, true);
  std::free(dados);
  return r;
}

}  // namespace biom::nbio

namespace biom {

const Backend kNbiobsp = {nbio::kTitulo,     nbio::inicia,   nbio::finaliza,  YBIOM_ERR_MEMORIA, nullptr, nullptr,
                          true,              nbio::trabalha, nbio::retorno,   Entrega::SE_OK,    nbio::cancela,
                          nbio::compara,     nbio::so_compara, nbio::prepara_trabalho};

}  // namespace biom
