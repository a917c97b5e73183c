// The printer adapter frame: binding, options, the cached model, line print, barcode and QR code algorithms, document-station loops and notices.
#include "emul_adaptador.hpp"

#include <cstdio>
#include <cstring>

#include "argopt.h"
#include "emul_espera.hpp"
#include "fpshared.h"
#include "latin1.h"
#include "motor_estado.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace emul {

namespace {

constexpr int64_t kEsperaDocumentoMs = 1000;
constexpr int64_t kEsperaFalhaMs = 5000;
const char kFechoBloco[] = "----------------------------------------------";

// Models of other types get barcodes and QR codes as text blocks and not through the brand's
// library.
bool eh_tipo_impressora(int tipo) { return tipo == kImpressora || tipo == kImpressoraComDocumento; }

}  // namespace

// In this table 1 is success and 0 a failure that closes the connection, the reverse of the
// adapters' own convention, so an answer must pass through mapeia_tabela before it is tested
// against zero.
const linha_retorno tabela_retornos_si[13] = {
    {1, 0, false},  {0, kErroFornecedor, true}, {-1, 43, true}, {-2, 2, false}, {-3, 2, false},
    {-99, 2, false}, {-4, kErroAbertura, true},  {-8, kErroAbertura, true},      {-9, kErroAbertura, true},
    {-27, 34, false}, {-50, kErroSemModelo, true}, {-52, kErroSemModelo, true},   {-51, 11, false},
};

adaptador::adaptador(const valores_marca& v) : v_(v) {
  // The adapters' waits keep the POS running through the shared library's
  // scheduler step.
  passo_espera = FPSHARED_escalador;
}

// ---- Binding, communication, model ----

int adaptador::pega_funcao(void** funcao, int slot, const char* nome) {
  return auxiliares::vincula_funcao_fornecedor(funcao, fornecedor_.celula(), v_.slots, v_.tag, v_.biblioteca, slot,
                                               nome);
}

int adaptador::abre() {
  // Methods call abre before they print, so it has to cost nothing while the connection is up.
  if (aberta_) return 0;
  // A printer that refused in this command is not opened again for the
  // rest of it: each opening of a printer that refuses ends in its notice.
  if (const int f = motor_porta_falha(); f != 0 && motor_porta_comando() != 0) return f;
  const int r = abre_comunicacao();
  if (r != 0) return r;
  // The flag is set before aberta_agora because that step may print, and a line printed there
  // calls abre again; with the flag still false it would start a second opening.
  aberta_ = true;
  aberta_agora();
  // What the opening printed may have ended the connection again.
  if (aberta_) return 0;
  // The answer here is never 0, since the connection is gone: the recorded failure if there is
  // one, otherwise kErroAbertura.
  return motor_porta_falha() != 0 ? motor_porta_falha() : kErroAbertura;
}

// The brand's close runs even when nothing is open; falha_fecha is the caller that checks first.
void adaptador::fecha() {
  fecha_comunicacao();
  aberta_ = false;
}

void adaptador::inicia() { (void)abre(); }

// The model is read at the first question after an opening and then kept. A failed read is not
// kept, so the next question tries again.
int adaptador::modelo_conhecido() {
  if (modelo_conhecido_) return 1;
  if (!aberta_ || le_modelo() != 0) return 0;
  modelo_conhecido_ = true;
  return 1;
}

// Finds the row for the code and stores its values for the getters. An unknown code leaves the
// earlier values untouched and answers kErroModeloDesconhecido.
int adaptador::aplica_modelo(std::span<const linha_modelo> tabela, int codigo) {
  for (const linha_modelo& l : tabela) {
    if (l.codigo != codigo) continue;
    int c = condensado_ ? l.colunas_condensado : l.colunas;
    // The brand's limit caps the row's columns, condensed or not. The result is stored in one
    // byte, so it must not exceed 255.
    if (c > v_.limite_colunas) c = v_.limite_colunas;
    resposta_modelo_[0] = static_cast<unsigned char>(codigo);
    resposta_modelo_[1] = static_cast<unsigned char>(c);
    resposta_modelo_[2] = static_cast<unsigned char>(l.guilhotina);
    resposta_modelo_[3] = static_cast<unsigned char>(l.linhas_avanco);
    resposta_modelo_[4] = static_cast<unsigned char>(l.cmc7);
    resposta_modelo_[5] = static_cast<unsigned char>(l.capacidades);
    tipo_ = l.tipo;
    return 0;
  }
  return kErroModeloDesconhecido;
}

int adaptador::tipo_modelo() { return modelo_conhecido() ? tipo_ : 0; }
// Columns and feed lines fall back to the brand's defaults while the model is unknown; the other
// getters answer 0, so an unknown model has no cutter and no CMC-7 reader.
int adaptador::colunas() { return modelo_conhecido() ? resposta_modelo_[1] : v_.colunas_padrao; }
int adaptador::tem_guilhotina() { return modelo_conhecido() ? resposta_modelo_[2] : 0; }
int adaptador::linhas_avanco() { return modelo_conhecido() ? resposta_modelo_[3] : v_.linhas_avanco_padrao; }
int adaptador::tem_cmc7() { return modelo_conhecido() ? resposta_modelo_[4] : 0; }
int adaptador::capacidades() { return modelo_conhecido() ? resposta_modelo_[5] : 0; }

// ---- Options ----

int adaptador::trata_argumento(const char* linha) {
  const char* r = linha != nullptr ? ARGOPT_compara(linha, "FW_", ARGOPT_MAIUSCULAS) : nullptr;
  if (r == nullptr) return 1;
  const unsigned inteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
  // When the brand does not accept condensed print or cheque backs, the option is not taken here
  // and falls through to trata_opcao_marca.
  if (v_.aceita_condensado && ARGOPT_compara(r, "IMPRIME_CONDENSADO", inteira) != nullptr)
    condensado_ = true;
  else if (v_.aceita_verso_cheque && ARGOPT_compara(r, "IMPRIME_VERSO_CHEQUE", inteira) != nullptr)
    verso_cheque_ = true;
  else if (ARGOPT_compara(r, "INVERTE_GAVETA", inteira) != nullptr)
    inverte_gaveta_ = true;
  else if (!ARGOPT_pegou_int(&tipo_barscan_, r, "TIPO_BARSCAN=", ARGOPT_MAIUSCULAS) &&
           !ARGOPT_pegou_int(&altura_barscan_, r, "ALTURA_BARSCAN=", ARGOPT_MAIUSCULAS) &&
           !ARGOPT_pegou_int(&largura_barscan_, r, "LARGURA_BARSCAN=", ARGOPT_MAIUSCULAS))
    (void)trata_opcao_marca(r);
  return 1;
}

// Handles the model, speed and USB options for the brands that call it from trata_opcao_marca, and
// answers 1 when it took the option, so the brand can go on to its own when it answers 0.
int adaptador::trata_opcao_porta(const char* r) {
  if (ARGOPT_pegou_int(&modelo_opcao_, r, "MODELO_IMPRESSORA=", ARGOPT_MAIUSCULAS) ||
      ARGOPT_pegou_int(&velocidade_, r, "VELOC_SERIAL=", ARGOPT_MAIUSCULAS))
    return 1;
  if (ARGOPT_compara(r, "PORTA_USB", ARGOPT_MAIUSCULAS | ARGOPT_EXATO) == nullptr) return 0;
  usb_ = true;
  return 1;
}

// ---- Lines ----

char adaptador::impresso(char c) {
  // The filter runs before yv::printable, so an accented Latin-1 letter can become its plain
  // letter first: 0xE7 is printed as c.
  if (filtra_linhas()) c = static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(c)));
  return yv::printable(c);
}

std::string adaptador::impresso(const char* texto) {
  std::string s;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0'; ++p) s += impresso(*p);
  return s;
}

// Prints one line, up to the first line end, cut to the columns and without trailing blanks. Null
// text prints an empty line.
int adaptador::imprime_linha(const char* texto, int dupla) {
  int max = colunas();
  // Double-width characters take two columns each, so 57 columns hold 28 of them.
  if (dupla) max /= 2;
  std::string l;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0' && *p != '\n' && static_cast<int>(l.size()) < max;
       ++p)
    l += impresso(*p);
  while (!l.empty() && l.back() == ' ') l.pop_back();
  const int r = imprime_linha_marca(l.c_str(), dupla);
  // The engine prints a line again for as long as the port answers busy: a
  // failure must never read as busy.
  if (r == kOcupada) return MOTOR_PORTA_OCUPADA;
  // A brand reports busy only as kOcupada, which returns above without being recorded. A library
  // code that happens to equal MOTOR_PORTA_OCUPADA is changed here to a plain failure.
  const int falha = r == MOTOR_PORTA_OCUPADA ? MOTOR_PORTA_FALHOU : r;
  // Also the lines the adapter prints of its own (feeds, text blocks) make
  // the command one the printer did not print.
  if (falha != 0) motor_porta_registra_falha(falha);
  return falha;
}

// Stops at the first line that fails and returns its code, so the rest of a block is not sent to a
// printer that refused.
int adaptador::imprime_linhas_proprias(std::initializer_list<const char*> linhas) {
  for (const char* l : linhas)
    if (const int r = imprime_linha(l, 0); r != 0) return r;
  return 0;
}

// Turns a result into a yes or no and records the failure on the way, for callers whose own answer
// cannot carry the code.
bool adaptador::sem_impressora(int r) {
  if (r != 0) motor_porta_registra_falha(r);
  return r != 0;
}

// ---- Barcodes and QR codes ----

void adaptador::imprime_bloco_barras(int tipo, const char* dados) {
  // Keeps the type to two digits so the title has a fixed length: 106 is shown as 06. The
  // remainder keeps the sign in C++, so -3 has to be turned into 3.
  int tt = tipo % 100;
  if (tt < 0) tt = -tt;
  char titulo[64];
  // "Código" in Latin-1, as every printed text of the engine.
  std::snprintf(titulo, sizeof titulo, "------------ C\xF3" "digo de barras[%02d] ------------", tt);
  (void)imprime_linhas_proprias({"", titulo, dados, kFechoBloco, ""});
}

void adaptador::imprime_bloco_qrcode(const char* dados) {
  if (imprime_linhas_proprias({"", "------------------ QR Code  ------------------"}) != 0) return;
  const std::string d = dados != nullptr ? dados : "";
  // The step must be at least 1, or the loop below would not advance.
  const size_t largura = colunas() > 0 ? static_cast<size_t>(colunas()) : 1;
  // The data is split here because imprime_linha cuts what passes the columns: at 57 columns, 100
  // characters print as lines of 57 and 43.
  for (size_t i = 0; i < d.size(); i += largura)
    if (imprime_linha(d.substr(i, largura).c_str(), 0) != 0) return;
  (void)imprime_linhas_proprias({kFechoBloco, ""});
}

bool adaptador::imprime_pela_biblioteca() { return eh_tipo_impressora(tipo_modelo()); }

faixas_barras adaptador::faixas() {
  return {v_.altura_barras, v_.altura_min, v_.altura_max, v_.largura_barras, v_.largura_min, v_.largura_max};
}

// Answers 1 for printed or nothing to print and 0 for refused or failed. The checks on type,
// length and digits come before the gathered lines are flushed.
int adaptador::codigo_barras(int tipo, const char* dados) {
  if (dados == nullptr || dados[0] == '\0') return 1;
  if (sem_impressora(abre())) return 0;
  // Not printed ahead of the lines gathered before it; a code refused
  // leaves them gathered, to go out where they would have without it.
  if (!imprime_pela_biblioteca()) {
    if (sem_impressora(descarrega(true))) return 0;
    imprime_bloco_barras(tipo, dados);
    return 1;
  }
  // Type 0 means the caller left the choice to the TIPO_BARSCAN option.
  if (tipo == 0) tipo = tipo_barscan_;
  auxiliares::linha_barscan linha{};
  const std::span<const auxiliares::linha_barscan> tabela =
      v_.barscan.empty() ? std::span<const auxiliares::linha_barscan>(auxiliares::tabela_barscan) : v_.barscan;
  if (!auxiliares::pega_tipo_barscan(tabela, &linha, tipo)) return 0;
  const int tam = conta_barras(tipo, static_cast<int>(std::strlen(dados)));
  // A longer code than the row allows is always refused, and a shorter one only when the type has
  // a fixed length.
  if (tam > linha.tamanho_maximo || (tam < linha.tamanho_maximo && !linha.aceita_menor)) return 0;
  // The brands print at most a line of data: a longer code is refused here,
  // not cut at the column count into another code.
  if (colunas() > 0 && std::strlen(dados) > static_cast<size_t>(colunas())) return 0;
  // Only the counted characters go to the brand. The count must not pass the length of the data,
  // as this constructor copies exactly that many bytes.
  const std::string contados(dados, static_cast<size_t>(tam));
  // A letter in a code of digits is refused as its length is: answered
  // done, the POS would take a code never printed for one on paper.
  if (linha.so_digitos && !yv::digits_only(dados)) return 0;
  if (sem_impressora(descarrega(true))) return 0;
  const faixas_barras f = faixas();
  int altura = 0, largura = 0;
  auxiliares::pega_valor_na_faixa(&altura, f.altura, f.altura_min, f.altura_max, altura_barscan_);
  auxiliares::pega_valor_na_faixa(&largura, f.largura, f.largura_min, f.largura_max, largura_barscan_);
  return sem_impressora(imprime_barras(tipo, contados.c_str(), altura, largura)) ? 0 : 1;
}

int adaptador::qrcode(const char* dados) {
  if (dados == nullptr || dados[0] == '\0') return 1;
  // Unlike in codigo_barras, the gathered lines can go out before the choice between library and
  // text block, as no check after this point refuses the data.
  if (sem_impressora(abre()) || sem_impressora(descarrega(true))) return 0;
  if (!imprime_pela_biblioteca()) {
    imprime_bloco_qrcode(dados);
    return 1;
  }
  return sem_impressora(imprime_qrcode(dados)) ? 0 : 1;
}

int adaptador::qrcode_texto(const char* dados, const char*) {
  return dados == nullptr ? MOTOR_NAO_SUPORTADO : qrcode(dados);
}

int adaptador::le_cmc7(char* out, size_t size) {
  std::string linha;
  const int r = le_cmc7_marca(linha);
  // The text is copied out even when the reading failed, so callers must go by the returned code.
  // A null buffer is allowed and the reading still takes place.
  if (out != nullptr && size > 0) yv::copy_text(out, size, linha);
  return r;
}

// ---- Result mapping, CMC-7, tag texts ----

void adaptador::falha_fecha() {
  // Only an open connection gives the notice and its five-second wait, so a second failure after
  // the close passes without delay.
  if (aberta_) {
    fecha();
    avisa(EMUL_AVISO_FALHOU, kEsperaFalhaMs);
  }
  aberta_ = false;
}

// The first row that matches decides. A closing row ends the connection and waits out the notice
// before its code is returned; an answer without a row leaves the connection open.
int adaptador::mapeia_tabela(std::span<const linha_retorno> tabela, int retorno) {
  for (const linha_retorno& l : tabela) {
    if (l.retorno != retorno) continue;
    if (l.fecha) falha_fecha();
    return l.codigo;
  }
  return kErroDesconhecido;
}

// Rewrites the brand's separator characters as ':', '<' and '>' and drops blanks. With the sets
// "a", "b" and "c", the reading "a12 b" becomes ":12<". A character found in two sets takes the
// first.
std::string adaptador::converte_cmc7(const char* lido, const char* dois_pontos, const char* menor,
                                     const char* maior) {
  std::string r;
  for (const char* p = lido != nullptr ? lido : ""; *p != '\0'; ++p) {
    if (*p == ' ')
      continue;
    else if (std::strchr(dois_pontos, *p) != nullptr)
      r += ':';
    else if (std::strchr(menor, *p) != nullptr)
      r += '<';
    else if (std::strchr(maior, *p) != nullptr)
      r += '>';
    else
      r += *p;
  }
  return r;
}

// The limit counts characters taken, not bytes written, so the result can be twice as long: "AB"
// with a limit of 2 gives "A B ", final blank included.
std::string adaptador::espacado(const char* texto, size_t max) {
  std::string s;
  for (size_t i = 0; texto != nullptr && i < max && texto[i] != '\0' && texto[i] != '\n'; ++i) {
    s += texto[i];
    s += ' ';
  }
  return s;
}

int adaptador::prepara_slip_recibo(int flag, int* largura, int* linhas) {
  // Either pointer may be null when the caller does not need that value. Without a known model the
  // width is 48, not the brand's default columns.
  if (largura != nullptr) *largura = modelo_conhecido() ? colunas() : 48;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 1;
  return 0;
}

int adaptador::info_barscan() const {
  auxiliares::linha_barscan l{};
  // An option type that has no row in the table is answered with 22.
  return auxiliares::pega_tipo_barscan(auxiliares::tabela_barscan, &l, tipo_barscan_) ? l.tamanho_maximo : 22;
}

std::string adaptador::dados_barras_sdk(int tipo, const char* dados, int colunas) {
  std::string d;
  for (const char* p = dados != nullptr ? dados : ""; *p != '\0' && static_cast<int>(d.size()) < colunas; ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  // Code 128 in code set C and ITF take digit pairs.
  if ((tipo == kBarrasCode128 || tipo == kBarrasItf) && d.size() % 2 != 0) d.insert(0, "0");
  // The prefix comes after the padding above, so its two characters do not upset the pair count:
  // "12345" becomes "012345" and then "{C012345".
  if (tipo == kBarrasCode128) return "{C" + d;
  // Codabar needs a start and a stop character around the data, and A serves as both.
  if (tipo == kBarrasCodabar) return "A" + d + "A";
  return d;
}

int adaptador::simbologia_sdk(int tipo) {
  switch (tipo) {
    case kBarrasEan8: return 68;
    case kBarrasEan13: return 67;
    case kBarrasItf: return 70;
    case kBarrasCodabar: return 71;
    case kBarrasCode128: return 73;
    // A type without its own case is not refused here but gets 69, so unsupported types have to be
    // turned away before this call.
    default: return 69;
  }
}

// ---- Document station, notices, waits ----

void adaptador::aviso(int motivo, const char* texto) { (void)ECFIF_avisa_txt_motivo(motivo, texto); }

void adaptador::espera(int64_t ms) { espera_ms(ms); }

// Shows a notice, holds it for the given time and clears it; the caller does not go on until the
// wait is over.
void adaptador::avisa(const char* texto, int64_t ms) {
  aviso(ECFIF_AVISO_TEXTO, texto);
  espera(ms);
  aviso(ECFIF_AVISO_LIMPA);
}

// Answers true after showing the failure for five seconds, which tells the document loops to give
// up; a result of 0 passes without any notice.
bool adaptador::documento_falhou(int r) {
  if (r == 0) return false;
  aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_FALHOU);
  espera(kEsperaFalhaMs);
  aviso(ECFIF_AVISO_LIMPA);
  aviso(ECFIF_AVISO_LIMPA);
  return true;
}

// Asks once a second until a document is in place. There is no limit on the rounds: only a
// document or a failed status query ends the wait.
void adaptador::espera_documento() {
  for (;;) {
    int presente = 0;
    if (documento_falhou(ve_documento(&presente, false))) return;
    if (presente) {
      aviso(ECFIF_AVISO_LIMPA);
      return;
    }
    aviso(ECFIF_AVISO_INSIRA);
    espera(kEsperaDocumentoMs);
  }
}

void adaptador::ejeta_documento() {
  for (;;) {
    int presente = 0;
    // The eject is repeated in each round, so a document that stayed in gets another try. Its
    // presence is asked only if the eject worked, and either failure ends the loop.
    int r = ejeta();
    if (r == 0) r = ve_documento(&presente, true);
    if (documento_falhou(r)) return;
    if (!presente) {
      aviso(ECFIF_AVISO_LIMPA);
      return;
    }
    // The document is still there, so the operator is asked to take it out before the next try a
    // second later.
    aviso(ECFIF_AVISO_RETIRE);
    espera(kEsperaDocumentoMs);
  }
}

}  // namespace emul
