// The MP-2032 adapter: the port, the model by option, gathered plain-text lines, the cut, status, drawer, barcodes, QR codes (raw bytes on the MP-4200 TH) and the printer's stored logo.
#include "mp2032_adaptador.hpp"

#include <cstring>

#include "auxiliares_vinculo.hpp"
#include "emul_entrada.hpp"
#include "latin1.h"
#include "motor_estado.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace mp2032 {

namespace {

// The numbers index kNomes, so the two must change together. Slots 11 and 15 have no constant here
// and hold an empty name there, which keeps the later names in place.
enum Slot {
  kIniciaPorta = 0, kFechaPorta = 1, kGuilhotina = 2, kBematechTX = 3, kComandoTX = 4, kCodabar = 5, kCode128 = 6,
  kCode39 = 7, kEan13 = 8, kEan8 = 9, kItf = 10, kConfiguraBarras = 12, kConfiguraModelo = 13, kTaxaSerial = 14,
  kBitmap = 16, kStatus = 17, kStatusGaveta = 18, kSlots = 19,
};

const char* const kNomes[kSlots] = {
    "IniciaPorta", "FechaPorta", "AcionaGuilhotina", "BematechTX", "ComandoTX", "ImprimeCodigoBarrasCODABAR",
    "ImprimeCodigoBarrasCODE128", "ImprimeCodigoBarrasCODE39", "ImprimeCodigoBarrasEAN13",
    "ImprimeCodigoBarrasEAN8", "ImprimeCodigoBarrasITF", "", "ConfiguraCodigoBarras", "ConfiguraModeloImpressora",
    "ConfiguraTaxaSerial", "", "PrintNVBitmap", "Le_Status", "Le_Status_Gaveta",
};

constexpr int kSucesso = 1;
constexpr int kModeloVersao = 95;

constexpr emul::valores_marca kValores = {
    .tag = "BMP1", .biblioteca = MP2032_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 58,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 48, .altura_min = 1, .altura_max = 255,
    .largura_barras = 0, .largura_min = 0, .largura_max = 2, .aceita_verso_cheque = false,
    .aceita_condensado = false};

// The condensed widths 60 and 64 are cut to 58 by the frame.
constexpr emul::linha_modelo kModelos[] = {
    {kMp20Th, emul::kImpressora, 60, 60, 2, 1, 0, 0},
    {kMp20Mi, emul::kImpressora, 60, 60, 2, 5, 0, 2},
    {kMp4000Th, emul::kImpressora, 64, 64, 2, 1, 0, 0},
    {kMp4200Th, emul::kImpressora, 64, 64, 2, 1, 0, 0},
};

const char* nome_modelo(int codigo) {
  switch (codigo) {
    case kMp20Th: return "MP-20 TH";
    case kMp20Mi: return "MP-20 MI";
    case kMp4000Th: return "MP-4000 TH";
    case kMp4200Th: return "MP-4200 TH";
    default: return "";
  }
}

// The third field marks the answers that close the port and raise the failure notice: 0, -1 and
// -3. The others leave the port open, and so does a value of no row, such as 7, which answers
// 1177.
constexpr emul::linha_retorno kRetornos[] = {
    {1, 0, false}, {-5, emul::kErroModeloDesconhecido, false}, {-2, 2, false}, {-4, 2, false},
    {0, emul::kErroFornecedor, true}, {-1, 43, true}, {-3, 43, true},
};

constexpr int kStatusSemPapel = 32;
constexpr int kGavetaFechada = 1;
constexpr int kErroSimbologia = 69;
constexpr size_t kMaxQrcode = 4296;
constexpr int kQrcodeSemDados = 2;
constexpr int kAlturaRestaurada = 48;

// Answers from kVinculoBase up are tested before mapeia, so that they are not looked up as answers
// of the printer library.
bool vinculo(int r) { return r >= auxiliares::kVinculoBase; }

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

}  // namespace

// A line of 50 characters gathers 54 bytes: three blanks, the text and a line feed. With the
// margin of 5 it needs 59, so after 18 lines (972 bytes) the next would reach 1031, over 1023, and
// the text is sent first.
adaptador::adaptador()
    : emul::adaptador_tags(kValores, {.limite = 1023, .margem = 5}) {}

// F is the C signature of the library function, written out at each call; it must agree with the
// name that the slot selects.
template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// More than a lookup: a row marked as closing shuts the port, so a caller that goes on sending
// must open it again.
int adaptador::mapeia(int retorno) { return mapeia_tabela(kRetornos, retorno); }

// The length goes along with the bytes, so a command may hold zeros, as 1B 61 00 does.
int adaptador::comando(const std::string& b) {
  return vendor<int(const unsigned char*, int)>(kComandoTX, reinterpret_cast<const unsigned char*>(b.data()),
                                                static_cast<int>(b.size()));
}

void adaptador::configura() {
  (void)comando(bytes({0x1B, 0x33, 0x12}));
  (void)comando(bytes({0x1B, 0x0F}));
}

// ---- Port and model ----

int adaptador::abre_comunicacao() {
  esquece_modelo();
  // Port numbers count from 1 and device names from 0: port 3 is /dev/ttyS2.
  const std::string nome = usb() ? "USB" : "/dev/ttyS" + std::to_string(numero_porta() - 1);
  (void)vendor<int(int)>(kTaxaSerial, usb() ? 115200 : velocidade());
  const int r = vendor<int(const char*)>(kIniciaPorta, nome.c_str());
  if (!vinculo(r) && r != kSucesso) {
    (void)vendor<int()>(kFechaPorta);
    return emul::kErroAbertura;
  }
  (void)vendor<int(int)>(kConfiguraModelo, modelo_opcao());
  return 0;
}

void adaptador::fecha_comunicacao() { (void)vendor<int()>(kFechaPorta); }

// The model comes from the option, not from the printer. An option of no row returns before
// codigo_ is set, so codigo_ keeps its earlier value.
int adaptador::le_modelo() {
  if (aplica_modelo(kModelos, modelo_opcao()) != 0) return emul::kErroSemModelo;
  codigo_ = modelo_opcao();
  configura();
  return 0;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, modelo_conhecido() ? nome_modelo(codigo_) : "");
}

// ---- Lines and cut ----

int adaptador::imprime_tags(const std::string& texto) {
  const int r = vendor<int(const char*)>(kBematechTX, texto.c_str());
  if (vinculo(r)) return r;
  return r == kSucesso ? 0 : emul::kErroFornecedor;
}

// The answers of the set-up commands are dropped; only that of the text tells whether the lines
// went out.
int adaptador::imprime_linhas(const std::string& texto) {
  configura();
  return imprime_tags(texto);
}

// A line opens the port itself: after the mapper closed it, lines would be
// refused until something else reopened it.
int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  (void)abre();
  const size_t c = colunas() > 0 ? static_cast<size_t>(colunas()) : 0;
  // Spaced-out text takes two columns a character, so half the columns are passed: 29 of 58. Plain
  // text is cut at 58, and the three blanks come on top of that.
  const std::string l = dupla ? espacado(linha, c / 2) : std::string(linha, strnlen(linha, c));
  return acumula("", "   " + l);
}

void adaptador::corta() {
  // The port is tried last, so a printer without a cutter does not open it.
  if (modelo_conhecido() && tem_guilhotina() && abre() == 0) {
    const int r = vendor<int(int)>(kGuilhotina, 0);
    (void)sem_impressora(vinculo(r) ? r : mapeia(r));
  }
}

// ---- Status, paper, drawer ----

int adaptador::estado_papel() {
  // A port that does not open counts as paper present.
  if (abre() != 0) return 0;
  return vendor<int()>(kStatus) == kStatusSemPapel ? 1 : 0;
}

int adaptador::gaveta_aberta() {
  if (abre() != 0) return 0;
  const int r = vendor<int()>(kStatusGaveta);
  // Returns before the inversion, which would otherwise turn a failed call into a drawer state.
  if (vinculo(r)) return 0;
  // Answer 0 is an open drawer, or a closed one under the inverting option; answer 1 is the
  // reverse.
  return (r != kGavetaFechada) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() == 0) (void)comando(bytes({0x1B, 0x76, 0x32}));
}

// ---- Barcodes, QR codes, logo ----

int adaptador::codigo_barras(int tipo, const char* dados) {
  if (sem_impressora(abre())) return 0;
  // Without data there is no barcode, but the lines gathered so far are still sent.
  if (dados == nullptr || dados[0] == '\0') {
    (void)descarrega(true);
    return 0;
  }
  return emul::adaptador_tags::codigo_barras(tipo, dados);
}

// The narrowest bars keep the longer codes on the paper.
int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  // Both tables are indexed by tipo - 1, hence the range check before their use. A 0 in kMaisLargo
  // means that length never narrows the bars.
  static constexpr int kSlotsTipo[] = {kEan8, kEan13, kCode39, kCode128, kCodabar, kItf};
  static constexpr size_t kMaisLargo[] = {0, 0, 9, 28, 12, 20};
  const int r = abre();
  if (r != 0) return r;
  if (tipo < 1 || tipo > 6) return kErroSimbologia;
  std::string d;
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < colunas(); ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  const int tam = static_cast<int>(d.size());
  // The last setting shrinks as the code grows: 13 digits give 113 - 26 = 87. A CODE128 of 30
  // characters, over its limit of 28, gets 56 - 30 = 26 instead.
  int quinto = 113 - 2 * tam;
  const size_t mais_largo = kMaisLargo[tipo - 1];
  if (mais_largo != 0 && d.size() > mais_largo) {
    largura = 0;
    if (tipo == emul::kBarrasCode128) quinto = 56 - tam;
  }
  const int c = vendor<int(int, int, int, int, int)>(kConfiguraBarras, altura, largura, 0, 1, quinto);
  if (vinculo(c)) return c;
  if (const int m = mapeia(c); m != 0) return m;
  const int slot = kSlotsTipo[tipo - 1];
  const int p = chama<int(const char*)>(slot, kNomes[slot], d.c_str());
  if (vinculo(p)) return p;
  if (const int m = mapeia(p); m != 0) return m;
  // A refused reset makes the whole barcode count as failed, although the bars were already
  // accepted.
  return vendor<int(int, int, int, int, int)>(kConfiguraBarras, kAlturaRestaurada, 0, 0, 1, 0) == kSucesso ? 0 : 1;
}

int adaptador::qrcode(const char* dados) {
  if (sem_impressora(abre())) return 0;
  (void)descarrega(true);
  if (codigo_ != kMp4200Th) {
    imprime_bloco_qrcode(dados);
    return 1;
  }
  const size_t n = dados != nullptr ? std::strlen(dados) : 0;
  if (n == 0 || n > kMaxQrcode) return kQrcodeSemDados;
  std::string b = bytes({0x1B, 0x61, 0x01, 0x1D, 0x6B, 0x51, 0x02, 0x04, 0x09, 0x01});
  // The length goes low byte first: 300 is 2C 01.
  b += static_cast<char>(n & 0xFF);
  b += static_cast<char>(n >> 8);
  b.append(dados, n);
  const int r = comando(b);
  if (vinculo(r)) return r;
  // The alignment goes back only after an accepted command, since mapeia may have closed the port.
  if (mapeia(r) == 0) (void)comando(bytes({0x1B, 0x61, 0x00}));
  return 1;
}

int adaptador::qrcode_texto(const char* dados, const char* texto) {
  if (dados == nullptr) return MOTOR_NAO_SUPORTADO;
  // The text bypasses the gathered lines, so these are flushed first to keep the order on paper,
  // and the set-up is sent here by hand.
  if (texto != nullptr && abre() == 0) {
    (void)descarrega(true);
    configura();
    (void)vendor<int(const char*)>(kBematechTX, impresso(texto).c_str());
  }
  return qrcode(dados);
}

// The printer's stored image 1, on the models that keep one.
int adaptador::logotipo() {
  // The file is only a switch: its presence allows the logo, but its contents are not sent.
  if (abre() != 0 || (codigo_ != kMp4000Th && codigo_ != kMp4200Th) || !yv::file_exists(EMUL_ARQ_LOGO)) return 0;
  const int r = vendor<int(int, int)>(kBitmap, 1, 0);
  return !vinculo(r) && mapeia(r) == 0 ? 1 : 0;
}

}  // namespace mp2032
