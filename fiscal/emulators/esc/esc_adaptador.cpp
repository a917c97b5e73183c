// The ESC library adapter: the handle and interface of systemOpen, the model by option, lines behind the set-up calls, the cut, the status's low-paper notice, barcodes and QR codes with their positions.
#include "esc_adaptador.hpp"

#include <cstring>
#include <string>

#include "auxiliares_vinculo.hpp"
#include "emul_entrada.hpp"
#include "fpshared.h"
#include "yv_text.hpp"

namespace esc {

namespace {

// The values index kNomes, so both must keep the same order; 2, the drawer's slot, has no constant
// because nothing here calls it.
enum Slot {
  kAbre = 0, kFecha = 1, kCorta = 3, kAvanca = 4, kQrcode = 5, kTexto = 6, kStatus = 7, kBarras = 8,
  kPaginaCodigo = 9, kAlturaLinha = 10, kModoImpressao = 11, kRotacao = 12, kAmpliacao = 13, kSlots = 14,
};

const char* const kNomes[kSlots] = {
    "systemOpen", "systemClose", "cashdrawerOpen", "systemCutPaper", "systemFeedLine", "barcodePrintQR",
    "textPrint", "systemRTQueryStatus", "barcodePrint1Dimension", "textSelectCharSetAndCodePage",
    "textSetLineHeight", "systemSelectPrintMode", "textStandardModeRotate", "textSelectFontMagnifyTimes",
};

constexpr int kModeloVersao = 87;

// The limits take in their ends: a height of 0 lies below altura_min, so the 50 stands, while a
// width of 6 is still accepted.
constexpr emul::valores_marca kValores = {
    .tag = "SNB1", .biblioteca = ESC_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 58,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 50, .altura_min = 1, .altura_max = 255,
    .largura_barras = 2, .largura_min = 1, .largura_max = 6, .aceita_verso_cheque = false,
    .aceita_condensado = false};

constexpr const char* kNomeModelo = "BK-C310";
constexpr emul::linha_modelo kModelo = {0, emul::kImpressora, 48, 48, 2, 1, 0, 0};

// Each row holds the library's answer, the code it becomes and whether that answer ends the
// connection. 1002, 1101 and 1301 all become 41 and close the port; 1102 becomes 2 and leaves it
// open.
constexpr emul::linha_retorno kRetornos[] = {
    {1001, 0, false}, {1002, 41, true}, {1101, 41, true}, {1301, 41, true}, {1102, 2, false},
    {1103, 2, false}, {1104, 2, false}, {1106, 2, false}, {1105, 44, false},
};

constexpr int kInterfaceSerial = 0, kInterfaceUsb = 2;
constexpr int kTipoSerial = 1, kTipoUsb = 19;
constexpr int kHandleRecusado = -1;
constexpr unsigned char kPoucoPapel = 0x40;

// Answers from kVinculoBase upwards come from the binding, not from the library, so they must be
// told apart before a value is mapped or kept as a handle.
bool vinculo(int r) { return r >= auxiliares::kVinculoBase; }

}  // namespace

adaptador::adaptador() : emul::adaptador(kValores) {}

template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// Nothing is called on the handle of a connection the mapper ended.
template <typename F, typename... A>
int adaptador::chama_handle(int slot, A... a) {
  if (!aberta()) return emul::kErroFornecedor;
  // Mapping can close the connection as a side effect, so callers that go on after an error must
  // count on a port that is no longer open.
  const int r = chama<F>(slot, kNomes[slot], handle_, interface_, a...);
  return vinculo(r) ? r : mapeia(r);
}

int adaptador::mapeia(int retorno) { return mapeia_tabela(kRetornos, retorno); }

// ---- Port and model ----

int adaptador::abre_comunicacao() {
  // A new connection starts without a model, so that le_modelo runs again and sends the set-up
  // calls to the printer just opened.
  esquece_modelo();
  const std::string porta = usb() ? "720" : std::to_string(numero_porta());
  interface_ = usb() ? kInterfaceUsb : kInterfaceSerial;
  const int h = usb() ? vendor<int(const char*, int, int, int, int, int)>(kAbre, porta.c_str(), 0, 0, 0, 0, kTipoUsb)
                     : vendor<int(const char*, int, int, int, int, int)>(kAbre, porta.c_str(), velocidade(), 8, 1, 0,
                                                                         kTipoSerial);
  // This test comes before the handle is stored: a binding failure is a positive number and would
  // otherwise pass for a handle.
  if (vinculo(h)) return h;
  // The refused handle is still given to systemClose, and handle_ keeps its old value.
  if (h == kHandleRecusado) {
    (void)vendor<int(int, int)>(kFecha, h, interface_);
    return emul::kErroAbertura;
  }
  handle_ = h;
  return 0;
}

// It goes through vendor and not chama_handle: a mapped answer can itself end the connection,
// which is what is already happening here.
void adaptador::fecha_comunicacao() { (void)vendor<int(int, int)>(kFecha, handle_, interface_); }

// The answers are ignored. If one of these calls ends the connection, the ones after it return
// from chama_handle without reaching the library.
void adaptador::configura() {
  (void)chama_handle<int(int, int, int, int)>(kPaginaCodigo, 0, 0);
  (void)chama_handle<int(int, int, int)>(kModoImpressao, 0);
  (void)chama_handle<int(int, int, int)>(kAlturaLinha, 24);
  (void)chama_handle<int(int, int, int)>(kRotacao, 0);
  (void)chama_handle<int(int, int, int, int)>(kAmpliacao, 1, 1);
}

int adaptador::le_modelo() {
  // The table has one row, for option 0. Any other option leaves the model unknown and sends no
  // set-up call.
  if (aplica_modelo({&kModelo, 1}, modelo_opcao()) != 0) return emul::kErroSemModelo;
  configura();
  return 0;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, modelo_conhecido() ? kNomeModelo : "");
}

// ---- Lines, cut, status ----

int adaptador::alimenta() {
  const int r = abre();
  return r != 0 ? r : chama_handle<int(int, int)>(kAvanca);
}

// A line opens the port itself: after the mapper ended the connection,
// lines would be refused until something else opened it again.
int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  (void)abre();
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  if (colunas() <= 0) return emul::kErroArquivoNaoExiste;
  // Asked again because reading the model sends set-up calls, and one of those can have ended the
  // connection opened above.
  if (const int r = abre(); r != 0) return r;
  // Double width is made with blanks: with 48 columns, 24 characters are kept and "TOTAL" goes out
  // as "T O T A L ".
  const std::string l = dupla ? espacado(linha, static_cast<size_t>(colunas() / 2)) : linha;
  configura();
  if (!l.empty())
    if (const int r = chama_handle<int(int, int, const char*)>(kTexto, l.c_str()); r != 0) return r;
  return alimenta();
}

void adaptador::avanca_papel(int linhas) {
  // Below 1 means the end of a receipt: the model's own feed, then the cut. A count of 1 or more
  // only feeds, and a lost printer stops the loop.
  const int n = linhas < 1 ? linhas_avanco() : linhas;
  for (int i = 0; i < n; ++i)
    if (sem_impressora(alimenta())) return;
  if (linhas >= 1 || !modelo_conhecido() || !tem_guilhotina() || sem_impressora(abre())) return;
  (void)sem_impressora(chama_handle<int(int, int, int, int)>(kCorta, 0, 0));
}

int adaptador::estado_papel() {
  // A port that does not open and a failed reading both answer 0 and leave the notices alone.
  if (abre() != 0) return 0;
  unsigned char estado = 0;
  if (chama_handle<int(int, int, unsigned char*)>(kStatus, &estado) != 0) return 0;
  // The old notice is cleared at each good reading, so low paper disappears from the display once
  // the bit is off.
  aviso(ECFIF_AVISO_LIMPA);
  if ((estado & kPoucoPapel) != 0) aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
  return 0;
}

// ---- Barcodes and QR codes ----

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  // The position is worked out from the converted data, not from the caller's: 14 characters give
  // (100 - 14) / 8 = 10.
  const std::string d = dados_barras_sdk(tipo, dados, colunas());
  const int tam = static_cast<int>(d.size());
  configura();
  if (chama_handle<int(int, int, const char*, int, int, int, int, int, int, int, int)>(
          kBarras, d.c_str(), (100 - tam) / 8, 0, simbologia_sdk(tipo), largura, altura, 1, 0, tam) != 0)
    return emul::kErroFornecedor;
  // Set up again after the barcode, before the feed; a refused barcode returns above without
  // either.
  configura();
  (void)alimenta();
  return 0;
}

// A QR code the library refuses prints as the text block.
int adaptador::imprime_qrcode(const char* dados) {
  const int n = static_cast<int>(std::strlen(dados));
  // Longer data takes a lower class, and the position follows its estimated width: 10 bytes give
  // (456 - 10) / 2 = 223, 300 give (456 - 75) / 2 = 190, 1025 give (456 - 128) / 2 = 164.
  const int classe = n <= 256 ? 2 : n <= 1024 ? 1 : 0;
  const int posicao = (456 - (n <= 256 ? n : n <= 1024 ? n / 4 : n / 8)) / 2;
  if (chama_handle<int(int, int, int, int, const char*, int, int, int, int, int)>(kQrcode, posicao, 0, dados, n, 3, 0,
                                                                                   2, classe) == 0) {
    configura();
    (void)alimenta();
    return 0;
  }
  imprime_bloco_qrcode(dados);
  return 0;
}

}  // namespace esc
