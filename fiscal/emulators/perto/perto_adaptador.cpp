// The Perto adapter: the handle of PTR_Open, the model by option, gathered lines behind the set-up, the eject as the cut, the paper bits, barcodes and QR codes centred.
#include "perto_adaptador.hpp"

#include <cstring>

#include "argopt.h"
#include "auxiliares_vinculo.hpp"
#include "fpshared.h"
#include "latin1.h"

namespace perto {

namespace {

// Each value indexes both the bound-function cells and kNomes, so the two must keep the same
// numbering. Slots 6, 7 and 9 are unused, and kSlots must stay one past the highest slot.
enum Slot {
  kAbre = 0, kFecha = 1, kReinicia = 2, kEjeta = 3, kStatus = 4, kAlinha = 5, kFonte = 8, kTabela = 10,
  kBarras = 11, kBuffer = 12, kQrcode = 13, kSlots = 14,
};

// The position in this list is the slot number, so the empty names hold the gaps open; dropping
// one would bind PTR_SetFont and the names after it to the wrong slots.
const char* const kNomes[kSlots] = {
    "PTR_Open", "PTR_Close", "PTR_Reset", "PTR_Eject", "PTR_GetDeviceStatus", "PTR_SetAlign", "", "",
    "PTR_SetFont", "", "PTR_SetTable", "PTR_PrintBarcode", "PTR_PrintBuffer", "PTR_PrintQRCode",
};

constexpr int kModeloVersao = 85;

constexpr emul::valores_marca kValores = {
    .tag = "PTR1", .biblioteca = PERTO_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 57,
    .linhas_avanco_padrao = 0, .limite_colunas = 57, .altura_barras = 50, .altura_min = 1, .altura_max = 255,
    .largura_barras = 2, .largura_min = 1, .largura_max = 255, .aceita_verso_cheque = false,
    .aceita_condensado = false};

// The FTP-639MCL354 in condensed print, always on.
constexpr emul::linha_modelo kModelo = {0, emul::kImpressora, 57, 57, 3, 0, 0, 0};

// The third field tells the mapper to close the connection and show the failure notice. The row
// for 0 is needed, because an answer without a row becomes kErroDesconhecido, success included.
constexpr emul::linha_retorno kRetornos[] = {
    {0, 0, false},       {-40012, 37, true},  {-90005, 41, true},  {-90002, 41, true},  {-90001, 41, true},
    {-40002, 41, true},  {-40001, 41, true},  {-50004, 34, false}, {-50003, 15, false}, {-50001, 15, false},
    {-50002, 2, false},  {-20006, 2, false},  {-20002, 2, false},  {-20001, 2, false},  {-40005, 83, false},
    {-20003, 83, false},
};

constexpr int kAlinhaEsquerda = 0, kAlinhaCentro = 1, kFonteCondensada = 1;
constexpr int kBitPoucoPapel = 0x04, kBitsSemPapel = 0x02 | 0x10;
constexpr int kErroSimbologia = 69;
constexpr int kLarguraMinimaEan13 = 3;
constexpr size_t kItfLongo = 21;
constexpr int kLarguraItfLongo = 2;

// Binding failures are numbered from kVinculoBase up, which keeps them apart from the library's
// own answers.
bool vinculo(int r) { return r >= auxiliares::kVinculoBase; }

}  // namespace

// With 57-byte lines, 34 make 1938 bytes; the next needs 57 + 2 more, 1997 in all and over 1959,
// so the gathered text is printed first.
adaptador::adaptador()
    : emul::adaptador_tags(kValores, {.limite = 1959, .margem = 2}) {}

// F is the C signature of the library function and is written out at each call. The compiler
// checks the arguments against F only, so a wrong F goes unnoticed until the call runs.
template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// Nothing is called on the handle of a connection the mapper ended.
template <typename F, typename... A>
int adaptador::chama_handle(int slot, A... a) {
  if (!aberta()) return emul::kErroFornecedor;
  // A binding failure goes back unmapped: it has no row in kRetornos and would be turned into
  // kErroDesconhecido.
  const int r = vendor<F>(slot, impressora_, a...);
  return vinculo(r) ? r : mapeia(r);
}

int adaptador::mapeia(int retorno) { return mapeia_tabela(kRetornos, retorno); }

int adaptador::trata_opcao_marca(const char* r) {
  return trata_opcao_porta(r) || ARGOPT_pegou_int(&papel_, r, "PAPEL=", ARGOPT_MAIUSCULAS) ? 1 : 0;
}

// ---- Port and model ----

const char* adaptador::servico() const { return usb() ? "ServUSB" : "ServSerial"; }

int adaptador::abre_comunicacao() {
  esquece_modelo();
  impressora_ = nullptr;
  // This goes through vendor and not chama_handle, because abre sets the connection as open only
  // after this method answers 0; chama_handle would refuse the opening, the reset and the table
  // call alike.
  const int r = vendor<int(const char*, void**)>(kAbre, servico(), &impressora_);
  if (vinculo(r)) return r;
  // A refused opening is still closed with the same service, and the library's code is replaced by
  // kErroAbertura. The answers of the reset and table calls below are ignored, so they cannot fail
  // an opening.
  if (r != 0) {
    fecha_comunicacao();
    return emul::kErroAbertura;
  }
  (void)vendor<int(void*)>(kReinicia, impressora_);
  (void)vendor<int(void*, int)>(kTabela, impressora_, 0);
  return 0;
}

void adaptador::fecha_comunicacao() { (void)vendor<int(const char*, void**)>(kFecha, servico(), &impressora_); }

// The table has the single code 0, so a MODELO_IMPRESSORA option with another number leaves the
// model unknown and lines are refused.
int adaptador::le_modelo() {
  return aplica_modelo({&kModelo, 1}, modelo_opcao()) != 0 ? emul::kErroSemModelo : 0;
}

// ---- Lines and cut ----

int adaptador::imprime_tags(const std::string& texto) {
  return chama_handle<int(void*, const char*, int)>(kBuffer, texto.c_str(), static_cast<int>(texto.size()));
}

// Alignment is set again for each print because barcodes and QR codes leave it centred. If a
// set-up call ends the connection, the print behind it is refused by chama_handle.
int adaptador::imprime_linhas(const std::string& texto) {
  (void)chama_handle<int(void*, int)>(kAlinha, kAlinhaEsquerda);
  (void)chama_handle<int(void*, int)>(kFonte, kFonteCondensada);
  return imprime_tags(texto);
}

// A line opens the port itself: after the mapper ended the connection,
// lines would be refused until something else opened it again.
int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  (void)abre();
  const size_t c = colunas() > 0 ? static_cast<size_t>(colunas()) : 0;
  // A double line spends two columns a character: 57 / 2 gives 28 characters, each followed by a
  // blank, 56 bytes in all.
  return acumula("", dupla ? espacado(linha, c / 2) : std::string(linha, strnlen(linha, c)));
}

void adaptador::corta() {
  // The method returns nothing, so a failed opening or eject is passed on only by sem_impressora
  // recording it.
  if (modelo_conhecido() && tem_guilhotina() && !sem_impressora(abre()))
    (void)sem_impressora(chama_handle<int(void*)>(kEjeta));
}

// ---- Paper ----

int adaptador::estado_papel() {
  // An unread state answers 0, paper present, whether the option forbids asking, the port does not
  // open or the status call fails.
  if (papel_ == kPapelNaoLido || abre() != 0) return 0;
  int estado = 0;
  if (chama_handle<int(void*, int*)>(kStatus, &estado) != 0) return 0;
  aviso(ECFIF_AVISO_LIMPA);
  const bool pouco = (estado & kBitPoucoPapel) != 0;
  if (pouco && papel_ != kPapelPoucoEhFim) aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
  // Bit 0x04 alone gives 0 with a notice by default, but 1 without one under PAPEL=1. Bit 0x02 or
  // 0x10 gives 1 in both cases.
  return (pouco && papel_ == kPapelPoucoEhFim) || (estado & kBitsSemPapel) != 0 ? 1 : 0;
}

// ---- Barcodes and QR codes ----

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  unsigned char simbologia = 0;
  if (tipo == emul::kBarrasEan13)
    simbologia = '0';
  else if (tipo == emul::kBarrasItf)
    simbologia = '1';
  else if (tipo == emul::kBarrasCode128)
    simbologia = 6;
  else
    return kErroSimbologia;
  std::string d;
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < colunas(); ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  // The prefix goes in after the column limit is applied, so it takes no room from the data:
  // "AB12" is sent as "{BAB12".
  if (tipo == emul::kBarrasCode128) d.insert(0, "{B");
  // ITF encodes digits in pairs, so an odd count gets a leading zero, and 21 digits become 22.
  if (tipo == emul::kBarrasItf && d.size() % 2 != 0) d.insert(0, "0");
  if (tipo == emul::kBarrasEan13 && largura < kLarguraMinimaEan13) largura = kLarguraMinimaEan13;
  // A long ITF code is narrowed from 3 or more to 2: 22 digits asked at width 4 go out at 2, while
  // four digits keep 4. Width 1 is left as asked.
  if (tipo == emul::kBarrasItf && d.size() >= kItfLongo && largura >= 3) largura = kLarguraItfLongo;
  (void)chama_handle<int(void*, int)>(kAlinha, kAlinhaCentro);
  const int r = chama_handle<int(void*, const char*, unsigned char, unsigned char, unsigned char, int)>(
      kBarras, d.c_str(), static_cast<unsigned char>(altura), static_cast<unsigned char>(largura), simbologia, 0);
  // The caller needs only zero or not; the mapper has already acted on the real code inside
  // chama_handle, closing the connection where its row says so.
  return r == 0 ? 0 : emul::kErroFornecedor;
}

// A QR code the library cannot print goes out as the text block.
int adaptador::imprime_qrcode(const char* dados) {
  (void)chama_handle<int(void*, int)>(kAlinha, kAlinhaCentro);
  if (chama_handle<int(void*, const char*, char, int)>(kQrcode, dados, '3', 3) != 0) imprime_bloco_qrcode(dados);
  return 0;
}

}  // namespace perto
