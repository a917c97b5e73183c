// The ESC SDK adapter: the printer handle and its port, the model by option, lines one by one, the cut, drawer, barcodes and QR codes through the SDK, the logo and the start-up receipt.
#include "escsdk_adaptador.hpp"

#include <cstring>

#include "argopt.h"
#include "auxiliares_vinculo.hpp"
#include "emul_entrada.hpp"
#include "emul_tags.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace escsdk {

namespace {

// Each value is both the slot number and the index of the function's name in kNomes, so the two
// tables change together. Slots 1, 6 and 15 have no enumerator here and an empty name there.
enum Slot {
  kCria = 0, kDestroi = 2, kAbrePorta = 3, kFechaPorta = 4, kEstadoGaveta = 5, kCorta = 7, kAvanca = 8,
  kAbreGaveta = 9, kBarras = 10, kImagem = 11, kSimbolo = 12, kTexto = 13, kInicializa = 14, kPaginaCodigo = 16,
  kEspacoLinhas = 17, kLog = 18, kModoPadrao = 19, kSlots = 20,
};

const char* const kNomes[kSlots] = {
    "PrinterCreatorS", "", "PrinterDestroy", "PortOpen", "PortClose", "GetCashDrawerState", "", "CutPaper",
    "FeedLine", "OpenCashDrawer", "PrintBarCode", "PrintImage", "PrintSymbol", "PrintText", "PrinterInitialize",
    "", "SetCodePage", "SetTextLineSpace", "SetLog", "SelectStandardMode",
};

constexpr int kModeloVersao = 86;

// The ranges bound the barcode options: a width of 8 lies outside 2..7, so the default of 2 is
// used instead. The 58 columns and single feed line also serve when the model code matches no row.
constexpr emul::valores_marca kValores = {
    .tag = "EL01", .biblioteca = ESCSDK_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 58,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 50, .altura_min = 1, .altura_max = 255,
    .largura_barras = 2, .largura_min = 2, .largura_max = 7, .aceita_verso_cheque = false};

// The i9: its handle name, USB name and row (condensed columns 64, cut to 58).
constexpr const char* kNomeHandle = "i9";
constexpr const char* kNomeUsb = "ELGIN I9";
constexpr emul::linha_modelo kModelo = {0, emul::kImpressora, 48, 64, 2, 2, 0, 0};

// Each row holds the SDK's answer, the code given for it, and whether that answer ends the
// connection. An answer of -351 gives 40 and closes the port; -331 gives 83 and leaves it open.
constexpr emul::linha_retorno kRetornos[] = {
    {0, 0, false},     {-1108, 37, true}, {-332, 37, true},  {-322, 37, true}, {-1104, 41, true},
    {-311, 41, true},  {-309, 41, true},  {-6, 41, true},    {-372, 39, true}, {-351, 40, true},
    {-331, 83, false}, {-321, 82, false}, {-8, 2, false},    {-3, 2, false},   {-1, 2, false},
    {-2, 44, false},
};

// Any other speed falls back to 9600, so 14400 opens the port with BAUDRATE_9600.
constexpr int kVelocidades[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kGavetaFechadaPreset = 1;
constexpr int kAvancoBarras = 2;

// True for a result in the binding's own range, at or above kVinculoBase. Callers keep such a code
// apart from the SDK's answers and never pass it to mapeia.
bool vinculo(int r) { return r >= auxiliares::kVinculoBase; }

}  // namespace

// At 344 characters it falls in the middle size band of imprime_qrcode, which sends it with 49, 3
// and 3.
const char* const adaptador::kTextoTeste =
    "WWVsdmFuZSBJWVJDQjogaW1wcmVzc29yYSBpbmljaWFuZG8sIHRlc3RlIGRlIFFSIENvZGUuIFllbHZhbmUgSVlSQ0I6IGltcHJlc3NvcmEg"
    "aW5pY2lhbmRvLCB0ZXN0ZSBkZSBRUiBDb2RlLiBZZWx2YW5lIElZUkNCOiBpbXByZXNzb3JhIGluaWNpYW5kbywgdGVzdGUgZGUgUVIgQ29k"
    "ZS4gWWVsdmFuZSBJWVJDQjogaW1wcmVzc29yYSBpbmljaWFuZG8sIHRlc3RlIGRlIFFSIENvZGUuIFllbHZhbmUgSVlSQ0I6IGltcHJlc3Nv"
    "cmEgaW5pY2lhbmRvLCB0";

adaptador::adaptador() : emul::adaptador(kValores) {}

// F is the SDK function's signature. Callers must spell it out, as it cannot be deduced from the
// arguments, and its return type has to convert to int.
template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// This may do more than translate: a row marked true closes the connection, which destroys the
// handle and leaves impressora_ null. Code that goes on to use the printer afterwards has to call
// abre() or check aberta() first.
int adaptador::mapeia(int retorno) { return mapeia_tabela(kRetornos, retorno); }

// Returns 1 when the option was taken and 0 when it is not one of these. The port options are
// tried first, and the first match ends the search.
int adaptador::trata_opcao_marca(const char* r) {
  const unsigned inteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
  if (trata_opcao_porta(r) || ARGOPT_pegou_int(&flags_, r, "FLAGS=", ARGOPT_MAIUSCULAS) ||
      ARGOPT_pegou_int(&papel_, r, "PAPEL=", ARGOPT_MAIUSCULAS))
    return 1;
  if (ARGOPT_compara(r, "ATIVA_LOG", inteira) == nullptr) return 0;
  log_ = true;
  return 1;
}

// ---- Handle, port and model ----

std::string adaptador::porta() {
  // The kFlagUsbFixo bit selects the port by vendor and product id instead of by the USB name.
  if (usb()) return std::string("USB,") + ((flags_ & kFlagUsbFixo) != 0 ? "I9,vid=0x20d1,pid=0x7008" : kNomeUsb);
  int v = 9600;
  for (int x : kVelocidades)
    if (x == velocidade()) v = x;
  return "COM" + std::to_string(numero_porta()) + ",BAUDRATE_" + std::to_string(v);
}

// Builds the connection in a fixed order: log, handle, port, initialization. It returns 0 with
// impressora_ set, or a failure code with impressora_ null, so a non-null handle means that
// PortOpen succeeded.
int adaptador::abre_comunicacao() {
  esquece_modelo();
  // SetLog takes no handle, so it can run before one exists.
  if (log_) (void)vendor<int(int, const char*)>(kLog, 1, ESCSDK_ARQ_LOG);
  void* (*cria)(const char*) = nullptr;
  // The creator returns a pointer, which the int result of vendor cannot carry, so its address is
  // fetched and called directly.
  if (const int r = funcao(cria, kCria, kNomes[kCria]); r != 0) return r;
  impressora_ = cria(kNomeHandle);
  // No handle: the port stays closed, and nothing is ever called with a
  // null handle; the next operation tries again.
  if (impressora_ == nullptr) return emul::kErroFornecedor;
  const std::string p = porta();
  const int a = vendor<int(void*, const char*)>(kAbrePorta, impressora_, p.c_str());
  const int r = vinculo(a) ? a : mapeia(a);
  if (r != 0) {
    (void)vendor<int(void*)>(kDestroi, impressora_);
    // Cleared so that fecha_comunicacao does not close and destroy a handle that is already gone.
    impressora_ = nullptr;
    return r;
  }
  (void)vendor<int(void*)>(kInicializa, impressora_);
  return 0;
}

// Closes the port before destroying the handle it belongs to. With no handle it does nothing, so a
// second call is harmless.
void adaptador::fecha_comunicacao() {
  if (impressora_ == nullptr) return;
  (void)vendor<int(void*)>(kFechaPorta, impressora_);
  (void)vendor<int(void*)>(kDestroi, impressora_);
  impressora_ = nullptr;
}

// Every opening prints it, so a printer replaced or switched on again shows
// at once that it prints QR codes.
void adaptador::aberta_agora() {
  // The lines and the QR code below can open the port again and come back here; imprimindo_teste_
  // stops that nested call from starting another receipt.
  if ((flags_ & kFlagTeste) == 0 || imprimindo_teste_) return;
  imprimindo_teste_ = true;
  // Up to the first refusal: each refusal ends the connection with its
  // notice, and the next line would open it, and print this, again.
  if (imprime_linhas_proprias({ESCSDK_TESTE_TITULO, ""}) == 0 && qrcode(kTextoTeste) == 1 &&
      imprime_linha("----------------------------------------------", 0) == 0)
    avanca_papel(0);
  imprimindo_teste_ = false;
}

// Row 0 is the only one, so another model code returns kErroSemModelo before any setting reaches
// the printer. The results of the three settings are ignored.
int adaptador::le_modelo() {
  if (aplica_modelo({&kModelo, 1}, modelo_opcao()) != 0) return emul::kErroSemModelo;
  (void)vendor<int(void*, int, int)>(kPaginaCodigo, impressora_, 860, 1);
  (void)vendor<int(void*)>(kModoPadrao, impressora_);
  (void)vendor<int(void*, int)>(kEspacoLinhas, impressora_, 38);
  return 0;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, modelo_conhecido() ? kNomeHandle : "");
}

// ---- Lines and cut ----

// A line opens the port itself: after the mapper ended the connection,
// lines would be refused until something else opened it again.
int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  (void)abre();
  // The result of the first opening is dropped, so a failed opening that leaves the model unknown
  // answers kErroFornecedor, not the code from abre().
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  if (colunas() <= 0) return emul::kErroArquivoNaoExiste;
  if (const int r = abre(); r != 0) return r;
  // Condensed lines get a margin of three blanks outside the column count: 58 + 3 = 61, within the
  // row's 64. Double width halves the columns and spaces the text, so "TOTAL" becomes "T O T A L
  // ".
  const std::string l =
      std::string(condensado() ? "   " : "") + (dupla ? espacado(linha, static_cast<size_t>(colunas() / 2)) : linha);
  // Bit 1 is double width and bit 0 condensed, so a double condensed line is sent with 3.
  const int atributo = (dupla ? 2 : 0) + (condensado() ? 1 : 0);
  const int r = vendor<int(void*, const char*, int, int, int)>(kTexto, impressora_, l.c_str(), 0, atributo, 0);
  if (const int m = vinculo(r) ? r : mapeia(r); m != 0) return m;
  return alimenta(1);
}

int adaptador::alimenta(int linhas) {
  if (const int a = abre(); a != 0) return a;
  const int r = vendor<int(void*, int)>(kAvanca, impressora_, linhas);
  return vinculo(r) ? r : mapeia(r);
}

// A count below 1 means the end of a document: feed the model's own number of lines, then cut. For
// the i9 that is FeedLine 2 and CutPaper 1, 2. A count of 1 or more only feeds.
void adaptador::avanca_papel(int linhas) {
  const int n = linhas < 1 ? linhas_avanco() : linhas;
  if (n > 0 && sem_impressora(alimenta(n))) return;
  // The port is opened again before the cut because a failed feed may have closed it and cleared
  // the handle.
  if (linhas >= 1 || !modelo_conhecido() || !tem_guilhotina() || sem_impressora(abre())) return;
  const int r = vendor<int(void*, int, int)>(kCorta, impressora_, 1, n);
  (void)sem_impressora(vinculo(r) ? r : mapeia(r));
}

// ---- Drawer ----

int adaptador::gaveta_aberta() {
  if ((flags_ & kFlagGaveta) == 0 || abre() != 0) return 0;
  int estado = kGavetaFechadaPreset;
  // The raw result is compared instead of mapped, so a failed status query reads as closed and
  // never ends the connection.
  if (vendor<int(void*, int*)>(kEstadoGaveta, impressora_, &estado) != 0) return 0;
  // State 0 means open unless the inversion option is set: with it, state 1 gives false != true,
  // hence 1.
  return (estado == 0) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() != 0) return;
  // The second pin is tried only when the SDK refused the first and the port is still open. After
  // -8, mapped to 2, the loop goes on; after -309 the handle is gone and it stops.
  for (int pino : {0, 1}) {
    const int r = vendor<int(void*, int, int, int)>(kAbreGaveta, impressora_, pino, 25, 25);
    if (vinculo(r) || mapeia(r) == 0 || !aberta()) return;
  }
}

// ---- Barcodes, QR codes, logo ----

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  // The data is adapted to the symbology first: type 4 turns "1234" into "{C1234", and type 6 puts
  // a 0 before an odd number of digits.
  const std::string d = dados_barras_sdk(tipo, dados, colunas());
  const int r = vendor<int(void*, int, const char*, int, int, int, int)>(kBarras, impressora_, simbologia_sdk(tipo),
                                                                          d.c_str(), largura, altura, 1, 0);
  // Every failure becomes the same code, but mapeia still runs for its effect on the connection. A
  // refused barcode is not followed by a feed.
  if (vinculo(r) || mapeia(r) != 0) return emul::kErroFornecedor;
  (void)alimenta(kAvancoBarras);
  return 0;
}

// A QR code the SDK refuses prints as the text block.
int adaptador::imprime_qrcode(const char* dados) {
  const size_t n = std::strlen(dados);
  // Longer data gets a lower level: 256 bytes give 4 (sent as 50, 4, 4), 257 give 3 and 1025 give
  // 2. The data must not be null, as strlen reads it.
  const int nivel = n <= 256 ? 4 : n <= 1024 ? 3 : 2;
  const int r = vendor<int(void*, int, const char*, int, int, int, int)>(kSimbolo, impressora_, 104, dados,
                                                                          nivel + 46, nivel, nivel, 1);
  if (!vinculo(r) && mapeia(r) == 0) {
    (void)alimenta(kAvancoBarras);
    return 0;
  }
  imprime_bloco_qrcode(dados);
  return 0;
}

// Returns 1 only when the image was printed. The file is checked first, so without a logo the port
// is not even opened.
int adaptador::logotipo() {
  if (!yv::file_exists(EMUL_ARQ_LOGO) || abre() != 0) return 0;
  const int r = vendor<int(void*, const char*, int)>(kImagem, impressora_, EMUL_ARQ_LOGO, 0);
  return !vinculo(r) && mapeia(r) == 0 ? 1 : 0;
}

}  // namespace escsdk
