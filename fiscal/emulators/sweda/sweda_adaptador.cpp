// The Sweda SI adapter: its tag texts and calls into the Sweda library for lines, cuts, status, drawer, the document station, barcodes, QR codes, the logo and SAT extracts.
#include "sweda_adaptador.hpp"

#include <cstdio>
#include <cstring>
#include <optional>

#include "argopt.h"
#include "auxiliares.hpp"
#include "fpshared.h"
#include "latin1.h"
#include "motor_estado.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace sweda {

namespace {

// Indexed by the same Funcao values as a variant's slots, since chama_sweda takes the slot and the
// name with one f. The order must therefore follow the enum: two names swapped would bind a slot
// to the wrong function and call it with another signature.
const char* const kNomes[kFuncoes] = {
    "SI300_eBuscarPortaVelocidade", "SI300_fecharPorta", "SI300_iAcionarGaveta", "SI300_Autenticar_Doc",
    "SI300_iImprimeCheque", "SI300_iImprimeQRCode_TextoDireita", "SI300_iImprimirTexto", "SI300_iImprimirXML",
    "SI300_iImprimirXMLString", "SI300_Ler_CMC7", "SI300_ModeloImpressora", "SI300_regEnterFinal",
    "SI300_rStatusGaveta", "SI300_rConsultaStatusImpressora", "SI300_rStatusGuilhotina",
};

// The library's calls answer 1 for success. Answers from kVinculoBase up come from the binding and
// not from the printer, so the code tests for them separately before it maps a result.
constexpr int kSucesso = 1;
constexpr const char kInicio[] = "<cespl>38</cespl><c>";
constexpr const char kFim[] = "</c>";

// The Sweda rows of the barcode table: EAN codes of their exact length
// without the check digit, which the library adds.
constexpr auxiliares::linha_barscan kBarscan[] = {
    {5, 20, 1, 0}, {4, 44, 1, 0}, {3, 15, 1, 0}, {2, 12, 0, 1}, {1, 7, 0, 1}, {6, 30, 1, 1},
};

// The type fills both leading fields and the column count the two after them, so a row here has
// one number for each pair.
constexpr emul::linha_modelo linha(int tipo, int colunas, int guilhotina, int linhas, int cmc7, int capacidades) {
  return {tipo, tipo, colunas, colunas, guilhotina, linhas, cmc7, capacidades};
}

// le_modelo compares the whole name, so each spelling the printer may report needs its own row,
// even where the values are the same. Types run from 1 without gaps and the document model has the
// last one; imprime_pela_biblioteca relies on that range.
constexpr modelo_sweda kModelos300[] = {
    {"SI-150", linha(1, 64, 0, 4, 0, 0)},   {"SI-250", linha(2, 56, 2, 1, 0, 0)},
    {"SI-300", linha(3, 56, 2, 1, 0, 0)},   {"SI-300E", linha(3, 56, 2, 1, 0, 0)},
    {"SI-300L", linha(3, 56, 2, 1, 0, 0)},  {"SI-300S", linha(3, 56, 2, 1, 0, 0)},
    {"SI-300W", linha(3, 56, 2, 1, 0, 0)},  {"SI-300 V1", linha(3, 56, 2, 1, 0, 0)},
    {"SI-2500", linha(4, 56, 2, 1, 1, 3)},
};
// The types are numbered differently here: the SI-300 is 2 and the SI-2500 is 3, against 3 and 4
// in the other table. Code must compare with the variant's tipo_documento and not with a fixed
// type.
constexpr modelo_sweda kModelosSi[] = {
    {"SI-150", linha(1, 64, 0, 4, 0, 0)},
    {"SI-300", linha(2, 56, 2, 1, 0, 0)},
    {"SI-2500", linha(3, 56, 2, 1, 1, 3)},
};

// Values the two variants share; the parameters are the ones that differ. Barcode heights are
// bounded to 1..255 and widths to 1..6.
constexpr emul::valores_marca valores(const char* biblioteca, int slots, int modelo, int altura, int largura) {
  return {.tag = "SI01", .biblioteca = biblioteca, .slots = slots, .modelo = modelo, .colunas_padrao = 56,
          .linhas_avanco_padrao = 1, .limite_colunas = 56, .altura_barras = altura, .altura_min = 1,
          .altura_max = 255, .largura_barras = largura, .largura_min = 1, .largura_max = 6,
          .aceita_verso_cheque = false, .barscan = kBarscan, .aceita_condensado = false};
}

// Status queries and what their characters mean.
constexpr int kConsultaOffline = 1, kConsultaFimPapel = 3, kConsultaGuilhotina = 4, kConsultaTampa = 5,
              kConsultaPoucoPapel = 6, kConsultaDocumento = 8;
// Answers of estado_papel; sensores turns the last two into different status bits.
constexpr int kPapelPresente = 0, kPapelNoFim = 1, kTampaAberta = 2;
// Values of the "PAPEL=" option: 1 adds the low-paper query, 2 skips the paper status altogether.
// With another value the end of paper is still queried.
constexpr int kPapelComPouco = 1, kPapelNaoLido = 2;

constexpr int kTamRegistroModelo = 16, kTamNomeModelo = 10, kTamCmc7 = 51, kLinhaCmc7 = 50;
constexpr int kErroRecusado = 33, kFalhaXml = 1;
constexpr int kInfoPadrao = 22;

// "SWENFBCO.TXT": the bank code in 4 digits, then 45 layout characters.
constexpr size_t kTamCodigoBanco = 4, kTamLinhaBanco = 49, kMenorLinhaBanco = 3;
// Same shape as a line of the file, code first, so layout_banco can strip the first four
// characters from either.
constexpr const char kBancoPadrao[] = "0001134067031061008056009049115041156013012175004";

const char* t(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

// Slot 3 is left out: from the fourth function on, the slot is one more than the index, which is
// why 15 functions need 16 slots.
const variante variante_300 = {
    .valores = valores(SWEDA_BIBLIOTECA_300, 16, 83, 48, 1),
    .slots = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    .modelos = kModelos300,
    .tipo_documento = 4,
    .si = false,
};

// The -1 entries are the QR code with text and the cutter call, which this variant does not bind.
// le_modelo and qrcode_texto take another path for it.
const variante variante_si = {
    .valores = valores(SWEDA_BIBLIOTECA_SI, 15, 89, 52, 2),
    .slots = {0, 1, 2, 4, 5, -1, 6, 7, 8, 9, 10, 11, 12, 13, -1},
    .modelos = kModelosSi,
    .tipo_documento = 3,
    .si = true,
};

adaptador::adaptador(const variante& v)
    : emul::adaptador_tags(v.valores, {.limite = 1959, .margem = 2}), var_(v) {}

// F is the C signature of the library function and must be written out at each call; only the
// arguments are deduced. A wrong F would compile and still pass the arguments wrongly.
template <typename F, typename... A>
int adaptador::chama_sweda(Funcao f, A... a) {
  // An absent function answers like a failed binding, so callers need one test, r >= kVinculoBase,
  // for both.
  if (var_.slots[f] < 0) return auxiliares::kVinculoBase;
  return chama<F>(var_.slots[f], kNomes[f], a...);
}

// The preset is what the caller reads if the library writes nothing. Callers choose the character
// that raises no alarm: '1' for low paper, where '0' is the warning, and '0' for the end of paper,
// where '1' is.
int adaptador::consulta(int q, char preset, char* c) {
  *c = preset;
  return chama_sweda<int(int, int, char*)>(kConsulta, q, 0, c);
}

// ---- Communication and model ----

int adaptador::abre_comunicacao() {
  // A binding failure is passed on as it is, so the caller can tell a library that did not load
  // from a port that was not found.
  const int r = chama_sweda<int()>(kBusca);
  if (r != kSucesso) return r >= auxiliares::kVinculoBase ? r : emul::kErroAbertura;
  const int e = chama_sweda<int(const char*)>(kEnterFinal, "1");
  // A library without the call has nothing to set.
  if (e != kSucesso && e < auxiliares::kVinculoBase) return kErroRecusado;
  return 0;
}

void adaptador::fecha_comunicacao() { (void)chama_sweda<int()>(kFecha); }

int adaptador::le_modelo() {
  char registro[kTamRegistroModelo] = {};
  if (chama_sweda<int(char*)>(kModelo, registro) != kSucesso) return emul::kErroSemModelo;
  // The name may fill its 10 bytes with no terminator; strnlen stops there and keeps the rest of
  // the register out of the comparison.
  const std::string nome(registro, strnlen(registro, kTamNomeModelo));
  for (const modelo_sweda& m : var_.modelos) {
    if (nome != m.nome) continue;
    // A copy, because the cutter's answer below may change the row and the table is constant.
    emul::linha_modelo l = m.linha;
    // The printer says whether it has a cutter; the row's values stand when
    // it cannot tell.
    int r = 0;
    bool com_guilhotina = false, respondeu = false;
    // Only the first variant has the cutter call, and its type 1, the SI-150, is asked through the
    // status query instead. With the call, any answer below kVinculoBase counts as a reply and
    // only 1 means a cutter; with the query, only a successful one counts.
    if (!var_.si && l.tipo != 1) {
      r = chama_sweda<int()>(kGuilhotina);
      respondeu = r < auxiliares::kVinculoBase;
      com_guilhotina = r == kSucesso;
    } else {
      char c = '0';
      r = consulta(kConsultaGuilhotina, '0', &c);
      respondeu = r == kSucesso;
      com_guilhotina = c == '1';
    }
    if (respondeu) {
      // An SI-2500 that reports no cutter goes from cutter 2 and 1 feed line to 0 and 4; an SI-150
      // that reports one goes from 0 and 4 to 2 and 1.
      l.guilhotina = com_guilhotina ? 2 : 0;
      l.linhas_avanco = com_guilhotina ? 1 : 4;
    }
    nome_modelo_ = nome;
    // The adjusted copy goes as a table of one row, so its values are applied and not those of the
    // constant table.
    return aplica_modelo({&l, 1}, l.codigo);
  }
  return emul::kErroModeloDesconhecido;
}

// True for the types of the variant's own table, 1..4 or 1..3. Type 0 or one from elsewhere is
// false and sends qrcode_texto to its plain path.
bool adaptador::imprime_pela_biblioteca() {
  const int k = tipo_modelo();
  return k >= 1 && k <= var_.tipo_documento;
}

bool adaptador::com_documento() { return tipo_modelo() == var_.tipo_documento; }

// ---- Lines ----

int adaptador::imprime_tags(const std::string& texto) {
  // Every tagged text but the second variant's QR code goes through here. Binding failures pass
  // unchanged; the library's own answers become the adapter's codes in mapeia.
  const int r = chama_sweda<int(const char*, int)>(kTexto, texto.c_str(), static_cast<int>(texto.size()));
  return r >= auxiliares::kVinculoBase ? r : mapeia(r);
}

int adaptador::imprime_texto(bool dupla, const char* texto) {
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  // The columns are known only once the model is, so this follows the model check.
  const int c = colunas();
  if (c <= 0) return emul::kErroArquivoNaoExiste;
  const int r = abre();
  if (r != 0) return r;
  std::string s = kInicio;
  const char* p = t(texto);
  // A double-width character takes two columns, so only half fit: 28 on a 56-column model. The
  // "<b>" tags are for the first variant only.
  if (dupla) {
    if (!var_.si) s += "<b>";
    s += espacado(p, static_cast<size_t>(c / 2));
    if (!var_.si) s += "</b>";
  } else {
    // Stops at the column count, at the end of the text or at its first LF, whichever comes first,
    // so one call never prints more than one line.
    for (int i = 0; i < c && p[i] != '\0' && p[i] != '\n'; ++i) s += p[i];
  }
  s += kFim;
  return imprime_tags(s);
}

int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  // Nothing prints yet: the line waits with the opening tags until the buffer is discharged. If
  // that discharge fails before a double-width line, its error is returned and the wide line is
  // not printed.
  if (!dupla) return acumula(kInicio, linha);
  // Not printed ahead of the lines gathered before it.
  if (const int r = descarrega(true); r != 0) return r;
  return imprime_texto(true, linha);
}

// ---- Status, paper, drawer ----

int adaptador::impressora_offline() {
  char c = '1';
  // Online needs all three: an open port, an answered query and a character other than '1'. A
  // failure to open or to ask therefore counts as offline and shows the notice.
  if (abre() == 0 && consulta(kConsultaOffline, '0', &c) == kSucesso && c != '1') return 0;
  aviso(ECFIF_AVISO_LIMPA);
  aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
  return 1;
}

int adaptador::estado_papel() {
  // With the status switched off or the port closed the paper counts as present, so neither is
  // reported as a lack of paper.
  if (papel_ == kPapelNaoLido || abre() != 0) return kPapelPresente;
  char c = '0';
  // This variant has no cover query and clears the notice on every call; the other clears it only
  // when it has a new one to show.
  if (var_.si) {
    aviso(ECFIF_AVISO_LIMPA);
    if (papel_ == kPapelComPouco && mapeia(consulta(kConsultaPoucoPapel, '1', &c)) == 0 && c == '0')
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
    if (mapeia(consulta(kConsultaFimPapel, '0', &c)) == 0 && c == '1') {
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_SEM_PAPEL);
      return kPapelNoFim;
    }
    return kPapelPresente;
  }
  // The cover comes first and ends the check, so an open cover is never reported as missing paper.
  if (consulta(kConsultaTampa, '0', &c) == kSucesso && c == '1') {
    aviso(ECFIF_AVISO_LIMPA);
    aviso(ECFIF_AVISO_TEXTO, "Tampa aberta");
    return kTampaAberta;
  }
  // Low paper only warns: the check goes on, and the end-of-paper notice replaces this one if the
  // roll is already out.
  if (papel_ == kPapelComPouco && consulta(kConsultaPoucoPapel, '1', &c) == kSucesso && c == '0') {
    aviso(ECFIF_AVISO_LIMPA);
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
  }
  if (consulta(kConsultaFimPapel, '0', &c) == kSucesso && c == '1') {
    aviso(ECFIF_AVISO_LIMPA);
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_SEM_PAPEL);
    return kPapelNoFim;
  }
  return kPapelPresente;
}

int adaptador::sensores() {
  // 124 is 0x7C, the bits that are set in every answer. Paper out and drawer open give 127; an
  // open cover with the drawer closed gives 252. Offline and open cover share bit 0x80.
  int s = 124;
  if (!var_.si && impressora_offline()) s |= 0x80;
  const int p = estado_papel();
  if (p == kPapelNoFim) s |= 0x02;
  if (p == kTampaAberta) s |= 0x80;
  if (gaveta_aberta()) s |= 0x01;
  return s;
}

int adaptador::gaveta_aberta() {
  if (abre() != 0) return 0;
  char c = '0';
  const int r = chama_sweda<int(char*)>(kStatusGaveta, &c);
  // The older library's character stands whatever its answer.
  if (!var_.si && r != kSucesso) return 0;
  // The inversion option swaps the meaning: '1' is open without it and closed with it.
  return (c == '1') != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() != 0) return;
  const int r = chama_sweda<int()>(kAcionaGaveta);
  // mapeia is given only the library's own answers, not binding failures.
  if (r < auxiliares::kVinculoBase) (void)mapeia(r);
}

// ---- Document station ----

// The station answers '0' while a document is in it; the library has no
// eject: the operator takes the document out.
int adaptador::ve_documento(int* presente, bool retirada) {
  // The preset is the state before the awaited change: still there when waiting for removal, not
  // yet there when waiting for insertion. A query that writes nothing thus cannot pass for the
  // change.
  char c = retirada ? '0' : '1';
  const int r = consulta(kConsultaDocumento, c, &c);
  *presente = c == '0' ? 1 : 0;
  return r == kSucesso ? 0 : 1;
}

std::string adaptador::layout_banco(const char* banco) {
  const std::string b = t(banco);
  // Stays in force when the code is longer than four characters, the file does not open or no line
  // matches.
  std::string linha = kBancoPadrao;
  if (b.size() <= kTamCodigoBanco) {
    char codigo[kTamCodigoBanco + 1];
    // Bank "237" is looked up as "0237", the form the file uses.
    auxiliares::preenche_zeros_esquerda(codigo, sizeof codigo, b.c_str(), static_cast<int>(kTamCodigoBanco));
    if (FILE* f = std::fopen(SWEDA_ARQ_BANCOS, "r")) {
      std::string l;
      for (int ch; (ch = std::fgetc(f)) != EOF;) {
        if (ch != '\n') {
          // Characters past 49 are dropped, which also removes the CR of a full line ended by CR
          // LF. A line is compared when its LF is read, so each one in the file must end with it.
          if (l.size() < kTamLinhaBanco) l += static_cast<char>(ch);
          continue;
        }
        // The first line with the code wins; shorter ones than the code are passed over.
        if (l.size() > kMenorLinhaBanco && l.compare(0, kTamCodigoBanco, codigo) == 0) {
          linha = l;
          break;
        }
        l.clear();
      }
      std::fclose(f);
    }
  }
  // The code only selects the line; the library gets the layout characters alone. A line holding
  // nothing but the code gives an empty layout.
  return linha.size() > kTamCodigoBanco ? linha.substr(kTamCodigoBanco) : std::string();
}

// The cheque prints in any case between the two waits; a refusal is shown.
int adaptador::cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                      const char* cidade, const char* texto) {
  if (!tem_cheque()) return 0;
  // Read before the wait, so the operator's document is not held while the file is searched.
  const std::string layout = layout_banco(banco);
  espera_documento();
  if (abre() == 0 && com_documento()) {
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_CHEQUE);
    using Cheque = int(const char*, const char*, const char*, const char*, const char*, const char*);
    // The payee, the city and the text are the POS's: printed, never obeyed.
    if (chama_sweda<Cheque>(kCheque, layout.c_str(), t(valor), impresso(favorecido).c_str(), impresso(cidade).c_str(),
                            t(data), impresso(texto).c_str()) != kSucesso)
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_FALHOU);
    aviso(ECFIF_AVISO_LIMPA);
  }
  // Reached even when the port did not open, so a document that was asked for is also asked back.
  // The answer is 0 either way; a failure shows only as a notice.
  ejeta_documento();
  return 0;
}

// Gives the size of the text area without touching the printer: 70 columns by 13 lines with the
// flag, by 1 without. Either pointer may be null.
int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  if (largura != nullptr) *largura = 70;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 1;
  return 0;
}

int adaptador::autentica(const char* texto) {
  // Checked before the wait, so a model without the station never asks the operator for a
  // document.
  if (texto == nullptr || capacidades() == 0) return 0;
  espera_documento();
  if (abre() == 0 && com_documento()) {
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_AUTENTICANDO);
    // The string made by impresso lives until the whole condition is evaluated, so its pointer is
    // valid during the call and must not be kept.
    if (chama_sweda<int(const char*)>(kAutentica, impresso(texto).c_str()) != kSucesso)
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_FALHOU);
    aviso(ECFIF_AVISO_LIMPA);
  }
  ejeta_documento();
  return 0;
}

int adaptador::le_cmc7_marca(std::string& linha) {
  // Cleared first, so every early exit or failed reading leaves an empty line and not the previous
  // cheque's.
  linha.clear();
  if (!tem_cmc7()) return 0;
  espera_documento();
  if (abre() == 0 && com_documento()) {
    // One byte more than the 50 characters used, and zeroed, so a full reading still ends in a
    // NUL.
    char lido[kTamCmc7] = {};
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_CMC7);
    if (chama_sweda<int(char*)>(kCmc7, lido) == kSucesso)
      linha = converte_cmc7(std::string(lido, strnlen(lido, kLinhaCmc7)).c_str(), "/Y", "=W", "X^");
    else
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_FALHOU);
    aviso(ECFIF_AVISO_LIMPA);
  }
  ejeta_documento();
  return 0;
}

// ---- Barcodes and QR codes ----

// EAN codes of their full length carry a check digit the library makes
// itself.
int adaptador::conta_barras(int tipo, int tamanho) {
  // The lengths wanted by the kBarscan rows are 7 and 12: a full EAN-13 of 13 digits counts as 12,
  // and one given with 12 stays 12.
  if (tipo == 1 && tamanho == 8) return 7;
  if (tipo == 2 && tamanho == 13) return 12;
  return tamanho;
}

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  const int r = abre();
  if (r != 0) return r;
  std::string d;
  // The cut counts characters already filtered, and n below is the length after it, so the width
  // is chosen for what really prints.
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < colunas(); ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  const size_t n = d.size();
  const char* etiqueta = nullptr;
  // The narrowest bars keep the longer codes on the paper.
  int larg = largura;
  // The configured width holds only in the second variant, and there only up to each type's
  // length; the first ignores it. A Code 39 of 12 characters gets width 1 in the first and 2 in
  // the second. An unknown type leaves before anything is printed.
  switch (tipo) {
    case 1: etiqueta = "ean8"; larg = var_.si ? largura : 2; break;
    case 2: etiqueta = "ean13"; larg = var_.si ? largura : 2; break;
    case 3: etiqueta = "code39"; larg = var_.si ? (n > 9 ? 2 : largura) : (n <= 9 ? 2 : 1); break;
    case 4: etiqueta = "code128"; larg = var_.si ? (n > 28 ? 1 : largura) : 1; break;
    case 5: etiqueta = "codabar"; larg = var_.si ? (n > 12 ? 2 : largura) : (n <= 12 ? 2 : 1); break;
    case 6: etiqueta = "i2of5"; larg = var_.si ? (n > 20 ? 2 : largura) : (n <= 19 ? 2 : 1); break;
    default: return emul::kErroTipoBarras;
  }
  // Code 128 and ITF encode digit pairs.
  const char* zero = (tipo == 4 || tipo == 6) && n % 2 != 0 ? "0" : "";
  // The tags with 64 characters of data stay under 200 bytes, and snprintf would cut a longer text
  // and still end it.
  char s[256];
  std::snprintf(s, sizeof s, "<largbarras>%d</largbarras><altbarras>%d</altbarras><ce><%s>%s%s</%s></ce>", larg,
                altura, etiqueta, zero, d.c_str(), etiqueta);
  const int p = imprime_tags(s);
  // The barcode has already printed, so the outcome of this extra text does not change the answer.
  if (p == 0 && !var_.si) (void)imprime_texto(false, "<l></l>");
  return p;
}

int adaptador::imprime_qrcode(const char* dados) {
  const std::string s = std::string("<ce><qrcode>") + dados + "</qrcode></ce>";
  // Here a binding failure or a mapped error reaches the caller; in the other variant everything
  // but success becomes 1.
  if (!var_.si) return imprime_tags(s);
  // The older library's answer is its own: 1 printed.
  return chama_sweda<int(const char*, int)>(kTexto, s.c_str(), static_cast<int>(s.size())) == kSucesso ? 0 : 1;
}

int adaptador::qrcode_texto(const char* dados, const char* texto) {
  if (var_.si) return dados == nullptr ? MOTOR_NAO_SUPORTADO : qrcode(dados);
  // Answers 1 for printed and 0 for not. Without a text it is a plain QR code, and empty data
  // answers 1 with nothing printed. Lines already gathered are discharged first, or they would
  // come out below the code.
  if (imprime_pela_biblioteca()) {
    if (dados == nullptr) return 0;
    if (texto == nullptr || texto[0] == '\0') return qrcode(dados);
    if (dados[0] == '\0') return 1;
    if (abre() != 0) return 0;
    (void)descarrega(true);
    const std::string t2 = "<c>" + impresso(texto) + "</c>";
    return chama_sweda<int(const char*, const char*)>(kQrcodeTexto, dados, t2.c_str()) == kSucesso ? 1 : 0;
  }
  // A model outside the table has no combined call: the text prints first and the QR code follows
  // as a separate print.
  if (dados == nullptr) return MOTOR_NAO_SUPORTADO;
  if (texto != nullptr && texto[0] != '\0') (void)imprime_tags(impresso(texto));
  return qrcode(dados);
}

// ---- Logo, documents, information, options ----

int adaptador::logotipo() { return var_.si ? 0 : emul::adaptador_tags::logotipo(); }

int adaptador::imprime_xml(int sub, const char* texto) {
  const bool extrato = sub >= 9910 && sub <= 9913;
  // An empty text is only a question whether extracts can be printed: 0 when either marker file
  // exists. Nothing is opened or printed.
  if (texto == nullptr || texto[0] == '\0')
    return extrato && (yv::file_exists(SWEDA_ARQ_EXTRATO_SAT) || yv::file_exists(SWEDA_ARQ_EXTRATO_SI300))
               ? 0
               : emul::kErroArquivoNaoExiste;
  if (!extrato) return kFalhaXml;
  // The four codes are the combinations of two flags: 9910 is 0 and 0, 9911 is 1 and 0, 9912 is 0
  // and 1, 9913 is 1 and 1.
  const int a = sub == 9911 || sub == 9913 ? 1 : 0;
  const int b = sub >= 9912 ? 1 : 0;
  if (abre() != 0) return kFalhaXml;
  using Xml = int(const char*, int, int, int, int, int, int, int);
  int r = 0;
  // With this file present the library receives the text as given; otherwise the text is taken as
  // a file name and the contents are sent.
  if (yv::file_exists(SWEDA_ARQ_EXTRATO_SAT)) {
    r = chama_sweda<Xml>(kXml, texto, 0, 0, a, 0, 0, b, 0);
  } else {
    const std::optional<std::string> doc = yv::read_file(texto);
    if (!doc) return 0;
    r = chama_sweda<Xml>(kXmlString, doc->c_str(), 0, 0, a, 0, 0, b, 0);
  }
  // Only a failed binding is an error to the caller; the library's own refusal goes to mapeia and
  // the answer stays 0.
  if (r >= auxiliares::kVinculoBase) return kFalhaXml;
  (void)mapeia(r);
  return 0;
}

int adaptador::numero_info() {
  if (!var_.si) return kInfoPadrao;
  auxiliares::linha_barscan l{};
  // The maximum length of the configured barcode type, or the default when the type has no row.
  return auxiliares::pega_tipo_barscan(kBarscan, &l, tipo_barscan()) ? l.tamanho_maximo : kInfoPadrao;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out == nullptr || tam == 0) return;
  // The condition is evaluated before the name is read, so a name stored by a model query made
  // there is already seen. An unknown model gives an empty text.
  yv::copy_text(out, tam, modelo_conhecido() ? nome_modelo_ : std::string());
}

int adaptador::trata_opcao_marca(const char* r) {
  int v = 0;
  // 0 tells the caller that the option is not one of this adapter's. The value is stored without a
  // range check; estado_papel gives meaning only to 1 and 2.
  if (!ARGOPT_pegou_int(&v, r, "PAPEL=", ARGOPT_MAIUSCULAS)) return 0;
  papel_ = v;
  return 1;
}

}  // namespace sweda
