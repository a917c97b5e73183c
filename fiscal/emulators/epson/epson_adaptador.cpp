// The Epson non-fiscal adapter: its tag texts and calls into "libInterfaceEpsonNF.so.1" for the port, lines, cuts, status, drawer, the cheque station, barcodes (raw ESC/POS on the Perto printer), QR codes, the logo and SAT extracts.
#include "epson_adaptador.hpp"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "argopt.h"
#include "auxiliares.hpp"
#include "auxiliares_vinculo.hpp"
#include "emul_entrada.hpp"
#include "emul_escpos.hpp"
#include "fpshared.h"
#include "latin1.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace epson {

namespace {

// Each value is an index into kNomes, so the two must change together. Numbers 6 and 23 have no
// enumerator and stand as empty names in the table; kSlots counts them too.
enum Slot {
  kIniciaPorta = 0, kFechaPorta = 1, kTaxaSerial = 2, kAcionaGaveta = 3, kGuilhotina = 4, kComandoTX = 5,
  kHabilitaLog = 7, kAutenticacao = 8, kCheque = 9, kTextoTag = 10, kSat = 11, kMicr = 12, kLeModelo = 13,
  kStatus = 14, kStatusSlip = 15, kStatusGaveta = 16, kCodabar = 17, kCode128 = 18, kCode39 = 19, kEan13 = 20,
  kEan8 = 21, kItf = 22, kConfiguraBarras = 24, kSlots = 25,
};

const char* const kNomes[kSlots] = {
    "IniciaPorta", "FechaPorta", "ConfiguraTaxaSerial", "AcionaGaveta", "AcionaGuilhotina", "ComandoTX", "",
    "Habilita_Log", "ImprimeAutenticacao", "ImprimeCheque", "ImprimeTextoTag", "EPSON_SAT_Imprimir", "LeMICR",
    "LeModelo", "Le_Status", "Le_Status_Slip", "Le_Status_Gaveta", "ImprimeCodigoBarrasCODABAR",
    "ImprimeCodigoBarrasCODE128", "ImprimeCodigoBarrasCODE39", "ImprimeCodigoBarrasEAN13",
    "ImprimeCodigoBarrasEAN8", "ImprimeCodigoBarrasITF", "", "ConfiguraCodigoBarras",
};

// The library's answer for success. The calls whose result is checked for success compare with
// exactly 1; the status, slip and drawer calls give their readings another way.
constexpr int kSucesso = 1;
constexpr int kModeloVersao = 92;

constexpr emul::valores_marca kValores = {
    .tag = "ENF1", .biblioteca = EPSON_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 56,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 72, .altura_min = 1, .altura_max = 255,
    .largura_barras = 0, .largura_min = 0, .largura_max = 2, .aceita_verso_cheque = false,
    .aceita_condensado = false};

struct modelo_epson {
  const char* nome;  // as LeModelo writes it
  int codigo, colunas, guilhotina, linhas, cmc7, capacidades;
};

// Rows are found by the exact text LeModelo gives, leading underscore and case included, which is
// why one model stands twice with a different case. Three names share kElginI9 and so behave alike
// everywhere below. The 64 columns here are not the final width: le_modelo lowers them.
constexpr modelo_epson kModelos[] = {
    {"_TM-H6000IV", kTmH6000, 56, 2, 0, 1, 3}, {"_TM-T20", kTmT20, 64, 2, 0, 0, 0},
    {"_TM-T20X", kTmT20X, 64, 2, 0, 0, 0},     {"_TM-T70II", kTmT70, 56, 2, 0, 0, 0},
    {"_TM-T81", kTmT81, 56, 2, 0, 0, 0},       {"_TM-T88V", kTmT88V, 56, 2, 0, 0, 0},
    {"_TM-U220", kTmU220, 40, 2, 0, 1, 0},     {"_ELGIN i9", kElginI9, 64, 2, 1, 0, 0},
    {"_ELGIN I9", kElginI9, 64, 2, 1, 0, 0},   {"_GP-80300", kElginI9, 64, 2, 1, 0, 0},
    {"_G250", kG250, 64, 2, 0, 0, 0},          {"Perto Printer", kPerto, 56, 2, 0, 0, 0},
};

constexpr size_t kTamNome = 32;
constexpr int kStatusOnLine = 24, kStatusPoucoPapel = 5, kStatusSemPapel = 32, kStatusTampa = 9;
// These three are the answers of le_status and estado_papel, and sensores turns them into bits.
constexpr int kPapelPresente = 0, kPapelNoFim = 1, kOffline = 2;
// Values of the PAPEL= option. With 1 a low roll counts as finished; with 2 estado_papel does not
// ask the printer at all. Other values let a low roll print on with a notice.
constexpr int kPapelPoucoEhFim = 1, kPapelNaoLido = 2;
constexpr int kErroSimbologia = 69, kFalhaXml = 1, kInfoPadrao = 22;
constexpr int kTamMicr = 128, kTamSlip = 4;
constexpr int64_t kAvisoArquivo = 5000, kAvisoCheque = 10000, kAvisoAutentica = 5000, kAvisoCmc7 = 3000,
                  kAvisoFalhaDocumento = 5;
// The barcode settings the library had before a code changed them.
constexpr int kAlturaRestaurada = 72;

const char* t(const char* s) { return s != nullptr ? s : ""; }

// A call's answer as the frame's: the library's 1 printed (0), a binding
// failure as it is, any other answer a refusal (41).
int feito(int r) { return r == kSucesso ? 0 : r >= auxiliares::kVinculoBase ? r : emul::kErroFornecedor; }

bool eh(int c, std::initializer_list<int> codigos) {
  for (int x : codigos)
    if (x == c) return true;
  return false;
}

}  // namespace

adaptador::adaptador()
    : emul::adaptador_tags(kValores, {.limite = 1023, .margem = 5}) {}

// F appears in no parameter, so it cannot be deduced and each call spells out the library
// function's signature. It has to agree with the real function in arguments and return type, since
// the slot's name carries neither.
template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// A number outside 1 to 8 falls back to the first port, so 0 and 9 both give COM1.
std::string adaptador::porta(int numero) {
  if (numero < 1 || numero > 8) numero = 1;
  return "COM" + std::to_string(numero);
}

// The stored code counts only while the base class holds a model; before that the answer is
// kSemModelo, and the comparisons with single models below fall to their default branches.
int adaptador::codigo() { return modelo_conhecido() ? codigo_ : kSemModelo; }

// ---- Options ----

int adaptador::trata_opcao_marca(const char* r) {
  const unsigned inteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
  if (ARGOPT_pegou_int(&log_, r, "LOG_BIBLIOTECA=", ARGOPT_MAIUSCULAS) ||
      ARGOPT_pegou_int(&papel_, r, "PAPEL=", ARGOPT_MAIUSCULAS) ||
      ARGOPT_pegou_int(&velocidade_, r, "VELOC_SERIAL=", ARGOPT_MAIUSCULAS))
    return 1;
  if (ARGOPT_compara(r, "PORTA_COMUNIC=USB", inteira) == nullptr) return 0;
  usb_ = true;
  return 1;
}

// ---- Port and model ----

// Another printer may answer after a reopening.
int adaptador::abre_comunicacao() {
  // The model is forgotten before the port is touched, so a failed opening leaves no old code
  // behind for prefixo, faixas and the others to act on.
  esquece_modelo();
  codigo_ = kSemModelo;
  if (log_ != 0) (void)vendor<int(int, const char*)>(kHabilitaLog, 1, "./");
  // USB has a fixed name and sets 115200 as the rate, whatever VELOC_SERIAL= gave. The rate is set
  // before IniciaPorta, and its answer is ignored: only the opening decides the result.
  const std::string p = usb_ ? "USB" : porta(emul::porta_serial());
  (void)vendor<int(int)>(kTaxaSerial, usb_ ? 115200 : velocidade_);
  const int r = vendor<int(const char*)>(kIniciaPorta, p.c_str());
  // A binding failure goes back unchanged and without a closing call. A refusal by the library
  // itself closes the port and becomes kErroAbertura.
  if (r >= auxiliares::kVinculoBase) return r;
  if (r != kSucesso) {
    (void)vendor<int()>(kFechaPorta);
    return emul::kErroAbertura;
  }
  return 0;
}

void adaptador::fecha_comunicacao() { (void)vendor<int()>(kFechaPorta); }

int adaptador::le_modelo() {
  // One byte more than kTamNome, zeroed, so that a name filling all 32 characters still ends; the
  // strnlen below keeps to the same bound.
  char nome[kTamNome + 1] = {};
  if (vendor<int(char*)>(kLeModelo, nome) != kSucesso) return emul::kErroSemModelo;
  const std::string n(nome, strnlen(nome, kTamNome));
  for (const modelo_epson& m : kModelos) {
    if (n != m.nome) continue;
    const bool largas = eh(m.codigo, {kTmT20, kTmT20X, kElginI9, kG250});
    // The width is the smaller of the table's and a cap of 58 for the wide models or 56 for the
    // rest. A TM-T20 goes from 64 to 58, a TM-T88V stays at 56 and a TM-U220 at 40.
    const int colunas = m.colunas < (largas ? 58 : 56) ? m.colunas : (largas ? 58 : 56);
    const emul::linha_modelo l{m.codigo, m.codigo, colunas, colunas, m.guilhotina, m.linhas, m.cmc7, m.capacidades};
    // A table of one row is handed over with both its codes equal. The name and code are stored
    // whatever aplica_modelo answers, and its answer is the result.
    const int r = aplica_modelo({&l, 1}, m.codigo);
    nome_modelo_ = n;
    codigo_ = m.codigo;
    return r;
  }
  return emul::kErroModeloDesconhecido;
}

// False for the TM-U220 and while no model is known; qrcode_texto then prints through
// imprime_bloco_qrcode and leaves the text out.
bool adaptador::imprime_pela_biblioteca() {
  const int c = codigo();
  return c != kSemModelo && c != kTmU220;
}

// ---- Lines ----

// The wide models print their lines three blanks in.
bool adaptador::com_margem() { return eh(codigo(), {kTmT20, kTmT20X, kElginI9, kG250}); }

// Opens the tags around gathered lines, and fecho_linhas closes them, so the two must treat the
// TM-U220 alike: neither gives it a tag. An unknown model gets the general prefix.
std::string adaptador::prefixo() {
  if (codigo() == kTmT70) return "<cespl>20</cespl><c>";
  if (codigo() == kTmU220) return "";
  return "<cespl>38</cespl><c>";
}

std::string adaptador::fecho_linhas() { return codigo() == kTmU220 ? "" : "</c>"; }

int adaptador::imprime_tags(const std::string& texto) {
  return feito(vendor<int(const char*)>(kTextoTag, texto.c_str()));
}

int adaptador::imprime_linhas(const std::string& texto) { return imprime_tags(texto); }

// Normal lines are only gathered, under the prefix of the moment; double ones are sent at once,
// after the gathered lines have gone out.
int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  if (!dupla) {
    std::string l = com_margem() ? "   " : "";
    // The cut leaves out the margin: on a wide model 58 characters and three blanks make 61, still
    // within the 64 of the model table. A width of zero or less gives an empty line.
    l.append(linha, strnlen(linha, static_cast<size_t>(colunas() > 0 ? colunas() : 0)));
    // The TM-T88V drops an empty line from the tag text.
    if (linha[0] == '\0' && codigo() == kTmT88V) l = ".";
    return acumula(prefixo(), l);
  }
  // Not printed ahead of the lines gathered before it.
  if (const int r = descarrega(true); r != 0) return r;
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  const int c = colunas();
  if (c <= 0) return emul::kErroArquivoNaoExiste;
  const int r = abre();
  if (r != 0) return r;
  // A double line has half the columns for its text: 56 give 28, 58 give 29.
  const std::string s = prefixo() + "<b>" + (com_margem() ? "   " : "") + espacado(linha, static_cast<size_t>(c / 2)) +
                        "</b></c>";
  return imprime_tags(s);
}

void adaptador::corta() {
  if (sem_impressora(abre())) return;
  (void)sem_impressora(feito(vendor<int(int)>(kGuilhotina, 0)));
}

// ---- Status, paper, drawer ----

void adaptador::fecha_offline() {
  aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
  fecha();
}

// Turns the library's status into present, finished or offline, and puts the matching notice on
// the display. A failed opening or a missing call counts as offline and returns before the status
// is interpreted.
int adaptador::le_status() {
  const int r = abre();
  const int s = r == 0 ? vendor<int()>(kStatus) : r;
  if (r != 0 || s >= auxiliares::kVinculoBase) {
    aviso(ECFIF_AVISO_LIMPA);
    aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
    return kOffline;
  }
  aviso(ECFIF_AVISO_LIMPA);
  switch (s) {
    case kStatusOnLine: aviso(ECFIF_AVISO_TEXTO, "ImpressoraOnLine"); return kPapelPresente;
    case kStatusTampa: aviso(ECFIF_AVISO_TEXTO, "Tampa aberta"); return kOffline;
    case kStatusPoucoPapel:
    case kStatusSemPapel:
      // No paper is always the end; low paper is the end only under PAPEL=1. Otherwise the low
      // roll raises a notice and printing may go on.
      if (papel_ == kPapelPoucoEhFim || s == kStatusSemPapel) return kPapelNoFim;
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
      return kPapelPresente;
    // An unrecognised status closes the port as well as giving the notice, unlike the open cover,
    // which leaves it open.
    default: fecha_offline(); return kOffline;
  }
}

int adaptador::estado_papel() { return papel_ == kPapelNaoLido ? kPapelPresente : le_status(); }

int adaptador::sensores() {
  const int p = estado_papel();
  // The bits of 0x7C are always set; the others are added to them. Paper present and drawer answer
  // 0 give 0x7C, finished paper gives 0x7E, and a port that will not open gives 0xFD, because
  // gaveta_aberta answers 1 on failure too.
  return 0x7C | (p == kPapelNoFim ? 0x02 : 0) | (p == kOffline ? 0x80 : 0) | (gaveta_aberta() ? 0x01 : 0);
}

int adaptador::gaveta_aberta() {
  const int r = abre();
  const int g = r == 0 ? vendor<int()>(kStatusGaveta) : r;
  if (r != 0 || g >= auxiliares::kVinculoBase) {
    aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
    return 1;
  }
  // Zero is taken as no contact with the printer, not as a drawer position, so it closes the port
  // and answers 1 before any inversion.
  if (g == 0) {
    fecha_offline();
    return 1;
  }
  // Without inversion an answer of 1 gives 1 and any other gives 0; with inversion these swap, so
  // 1 gives 0 and 2 gives 1.
  return (g == 1) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() == 0) (void)vendor<int()>(kAcionaGaveta);
}

// ---- Barcodes and QR codes ----

emul::faixas_barras adaptador::faixas() {
  switch (codigo()) {
    case kTmT20X: return {72, 1, 255, 1, 1, 2};
    case kG250: return {48, 1, 255, 1, 1, 2};
    case kPerto: return {48, 1, 255, 3, 2, 6};
    default: return {72, 1, 255, 0, 0, 2};
  }
}

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  if (codigo() == kPerto) {
    // The Perto printer takes the ESC/POS command itself.
    const std::vector<uint8_t> c = emul::monta_barscan_escpos(tipo, dados, altura, largura);
    // An empty command, meaning no code could be built, is refused before anything is sent.
    if (c.empty() || vendor<int(const unsigned char*, int)>(kComandoTX, c.data(), static_cast<int>(c.size())) != kSucesso)
      return emul::kErroFornecedor;
    (void)imprime_linha("", 0);
    return 0;
  }
  const int r = imprime_barscan(tipo, dados, altura, largura);
  // The settings given for one code stay in the library, so after a printed code they are put back
  // before other work uses them.
  if (r == 0) (void)vendor<int(int, int, int, int, int)>(kConfiguraBarras, kAlturaRestaurada, 0, 0, 0, 0);
  return r;
}

int adaptador::imprime_barscan(int tipo, const std::string& dados, int altura, int largura) {
  const int r = abre();
  if (r != 0) return r;
  std::string d;
  // Data longer than the line's columns is cut, not refused. The length rules below count the
  // characters that remain, after each has passed the character filter.
  for (size_t i = 0; i < dados.size() && static_cast<int>(d.size()) < colunas(); ++i)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(dados[i])));
  const int n = static_cast<int>(d.size());
  const int c = codigo();
  // The last setting shrinks as the code grows: 10 characters give 93. Some long Code 128 codes
  // use 54 - n instead, so 30 characters on a TM-T20 give 24.
  int quinto = 113 - 2 * n;
  int slot = -1;
  bool tag128 = false;
  // The narrower bars keep the longer codes on the paper.
  switch (tipo) {
    case 1: slot = kEan8; break;
    case 2: slot = kEan13; break;
    case 3:
      slot = kCode39;
      // More than 9 characters force width 0, and 7 to 9 lower a width of 2 to 1. The Codabar and
      // ITF cases work the same way with limits of 12 and 8, and of 20 and 12.
      if (n > 9)
        largura = 0;
      else if (n > 6 && largura > 1)
        largura = 1;
      break;
    case 4:
      slot = kCode128;
      if (c == kTmT20X || c == kG250) {
        if (n > 22) largura = 0, quinto = 54 - n;
      } else if (c == kTmT88V) {
        // Here 21 to 40 characters take width 1 whatever was asked, even 0, while 13 to 20 only
        // lower a larger width.
        if (n > 40)
          largura = 0;
        else if (n > 20 || (n > 12 && largura > 1))
          largura = 1;
      } else if (n > 28) {
        largura = 0, quinto = 54 - n;
      }
      // Past these lengths the code goes as tag text instead of through the Code 128 call. A
      // TM-T20 sends 30 characters by the call and 31 by the tag; a TM-T88V changes over at 21.
      tag128 = (eh(c, {kTmT20, kTmT70, kTmT81}) && n > 30) || (c == kTmT88V && n > 20);
      break;
    case 5:
      slot = kCodabar;
      if (n > 12)
        largura = 0;
      else if (n > 8 && largura > 1)
        largura = 1;
      break;
    case 6:
      slot = kItf;
      if (n > 20)
        largura = 0;
      else if (n > 12 && largura > 1)
        largura = 1;
      break;
    default: return kErroSimbologia;
  }
  // The settings come before the printing call and are sent on the tag path as well; if they are
  // refused, nothing is printed.
  if (vendor<int(int, int, int, int, int)>(kConfiguraBarras, altura, largura, 0, 0, quinto) != kSucesso)
    return emul::kErroFornecedor;
  if (tag128) return imprime_tags("<ce><code128c>" + d + "</code128c></ce>");
  return vendor<int(const char*)>(slot, d.c_str()) == kSucesso ? 0 : emul::kErroFornecedor;
}

int adaptador::imprime_qrcode(const char* dados) {
  return imprime_tags(std::string("<ce><qrcode>") + dados + "</qrcode></ce>");
}

// Longer data takes the lower correction and smaller modules; past 576
// characters the text goes apart, below the code.
int adaptador::qrcode_texto(const char* dados, const char* texto) {
  if (dados == nullptr) return 0;
  if (texto == nullptr || texto[0] == '\0') return qrcode(dados);
  if (dados[0] == '\0') return 1;
  if (abre() != 0) return 0;
  (void)descarrega(true);
  if (!imprime_pela_biblioteca()) {
    imprime_bloco_qrcode(dados);
    return 1;
  }
  const size_t n = std::strlen(dados);
  const std::string d = dados, t2 = impresso(texto);
  if (n > 576) {
    if (imprime_qrcode(dados) != 0) return 0;
    (void)imprime_tags("<c>" + t2 + "</c>");
    return 1;
  }
  // Up to 256 characters the library's own settings stand; 257 to 576 add the adjustment. Longer
  // data has already returned above.
  const std::string ajuste = n <= 256 ? "" : "<correcao>L</correcao><lmodulo>2</lmodulo>";
  return imprime_tags("<qrcode>" + d + ajuste + "<texto_qrcode>\n<c>" + t2 + "</c>\n</texto_qrcode></qrcode>") == 0
             ? 1
             : 0;
}

// ---- Cheque station ----

// The station's characters: "0?1" a document in, "000" none.
int adaptador::ve_documento(int* presente, bool retirada) {
  // Room for three characters and the terminator. Waiting for entry needs the exact pattern, but
  // waiting for removal counts anything except 000 as still there: 010 is not yet in, nor yet out.
  // On failure presente is left untouched.
  char s[kTamSlip] = {};
  if (vendor<int(char*)>(kStatusSlip, s) != kSucesso) return 1;
  *presente = retirada ? std::strncmp(s, "000", 3) != 0 : (s[0] == '0' && s[2] == '1');
  return 0;
}

// Shared by cheque printing, authentication and CMC7 reading, so all three need the TM-H6000 and
// the layout file. The port is opened first because the model is known only after that.
int adaptador::prepara_documento() {
  const int r = abre();
  if (r != 0) return r;
  if (codigo() != kTmH6000) return emul::kErroSemCheque;
  if (!yv::file_exists(EPSON_ARQ_LAYOUT)) {
    avisa(EMUL_AVISO_SEM_ARQUIVO, kAvisoArquivo);
    return emul::kErroArquivoNaoExiste;
  }
  return 0;
}

int adaptador::imprime_cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                              const char* cidade, const char* texto) {
  const int r = prepara_documento();
  if (r != 0) return r;
  using Cheque = int(const char*, const char*, const char*, const char*, const char*, const char*);
  // The payee, the city and the text are the POS's: printed, never obeyed.
  if (vendor<Cheque>(kCheque, t(banco), t(valor), t(data), impresso(favorecido).c_str(), impresso(cidade).c_str(),
                     impresso(texto).c_str()) != kSucesso)
    return emul::kErroFornecedor;
  avisa(EMUL_AVISO_CHEQUE, kAvisoCheque);
  return 0;
}

// A bank the layout file does not know prints on the layout of bank 1.
int adaptador::cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                      const char* cidade, const char* texto) {
  // Once the wait has started, the document is ejected on every path, and the caller gets 0
  // however the printing went.
  if (!tem_cheque()) return 0;
  espera_documento();
  // Only a refusal of the print call leads to the second attempt. A closed port, another model or
  // a lacking layout file would fail again in the same way, so they are not retried.
  if (imprime_cheque(banco, valor, data, favorecido, cidade, texto) == emul::kErroFornecedor)
    (void)imprime_cheque("1", valor, data, favorecido, cidade, texto);
  ejeta_documento();
  return 0;
}

int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  // Until a model is known the width is given as 48. Either pointer may be null when the caller
  // does not want that figure.
  if (largura != nullptr) *largura = modelo_conhecido() ? colunas() : 48;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 1;
  return 0;
}

int adaptador::autentica(const char* texto) {
  // In the model table only the TM-H6000IV has capabilities other than 0, so for the others this
  // returns without waiting for a document.
  if (texto == nullptr || capacidades() == 0) return 0;
  espera_documento();
  if (prepara_documento() == 0) {
    if (vendor<int(const char*, const char*, const char*)>(kAutenticacao, "128", "12", impresso(texto).c_str()) ==
        kSucesso)
      avisa(EMUL_AVISO_AUTENTICANDO, kAvisoAutentica);
    else
      avisa(EMUL_AVISO_FALHOU, kAvisoFalhaDocumento);
  }
  ejeta_documento();
  return 0;
}

int adaptador::le_cmc7_marca(std::string& linha) {
  // Cleared first, because the method answers 0 in every case and an empty line is how the caller
  // sees that nothing was read.
  linha.clear();
  if (!tem_cmc7()) return 0;
  espera_documento();
  // The TM-U220 has the reader but no call to it.
  if (codigo() != kTmU220 && prepara_documento() == 0) {
    char lido[kTamMicr] = {};
    if (vendor<int(char*)>(kMicr, lido) == kSucesso && lido[0] != '\0') {
      // Forces an end inside the buffer before the conversion reads it as a string.
      lido[sizeof lido - 1] = '\0';
      linha = converte_cmc7(lido, "/", "=", "^");
      avisa(EMUL_AVISO_CMC7, kAvisoCmc7);
    } else {
      avisa(EMUL_AVISO_FALHOU, kAvisoFalhaDocumento);
    }
  }
  ejeta_documento();
  return 0;
}

// ---- Logo, documents, information ----

int adaptador::logotipo() {
  // Answers 0 when the model or a missing file rules the logo out, and 1 once the tag text was
  // sent, without looking at the printer's answer.
  if (eh(codigo(), {kTmU220, kG250}) || !yv::file_exists(EMUL_ARQ_LOGO)) return 0;
  (void)imprime_tags("<ce><ibmp>" EMUL_ARQ_LOGO "</ibmp></ce>");
  return 1;
}

int adaptador::imprime_xml(int sub, const char* texto) {
  const bool extrato = sub >= 9910 && sub <= 9913;
  const int c = codigo();
  const bool texto_tag = sub == 9940 && c <= kTmT88V;
  // Empty text is a question, not a job: 0 says a document of this kind can be printed. For SAT
  // extracts that also depends on the extract file being present.
  if (texto == nullptr || texto[0] == '\0') {
    if (extrato) return yv::file_exists(EPSON_ARQ_EXTRATO_SAT) && c != kTmU220 ? 0 : emul::kErroArquivoNaoExiste;
    return texto_tag ? 0 : emul::kErroArquivoNaoExiste;
  }
  if (!(extrato && c != kTmU220) && !texto_tag) return kFalhaXml;
  // A document the printer refused, or could not be opened for, is the
  // command's failure (answered 22), not one this address cannot print (1).
  if (sem_impressora(abre())) return 0;
  // 9910 and 9912 go out with C, 9911 and 9913 with S; tag text does not use this value.
  const char* via = sub == 9910 || sub == 9912 ? "C" : "S";
  const int r = texto_tag ? imprime_tags(texto) : feito(vendor<int(const char*, const char*)>(kSat, texto, via));
  // A library without the call cannot print the document at all.
  if (r >= auxiliares::kVinculoBase) return kFalhaXml;
  (void)sem_impressora(r);
  return 0;
}

int adaptador::numero_info() {
  // For these four models the figure comes from the barcode table entry of the current type. Other
  // models, a failed opening and a type not in the table give 22.
  if (abre() != 0 || !eh(codigo(), {kTmT20, kTmT70, kTmT81, kTmT88V})) return kInfoPadrao;
  auxiliares::linha_barscan l{};
  return auxiliares::pega_tipo_barscan(auxiliares::tabela_barscan, &l, tipo_barscan()) ? l.tamanho_maximo
                                                                                        : kInfoPadrao;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, modelo_conhecido() ? nome_modelo_ : std::string());
}

void adaptador::texto_info_2(char* out, size_t tam) {
  const int c = codigo();
  // The range test depends on the numeric order of the model codes, as does the one in
  // imprime_xml; a code inserted between these two would be included without further change.
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, c >= kTmH6000 && c <= kTmT88V ? "1;4096" : "");
}

}  // namespace epson
