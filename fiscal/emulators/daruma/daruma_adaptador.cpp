// The Daruma adapter: the framework's registry at the opening, its tag texts and calls for lines, cuts, status, drawer, barcodes, QR codes, the logo and SAT extracts.
#include "daruma_adaptador.hpp"

#include <cstdio>
#include <cstring>

#include "argopt.h"
#include "auxiliares.hpp"
#include "auxiliares_vinculo.hpp"
#include "fpshared.h"
#include "latin1.h"
#include "motor_estado.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace daruma {

namespace {

// Each value is an index into kNomes, so the two change together; slots 1, 3 and 14 have no
// enumerator and hold an empty name.
enum Slot {
  kBusca = 0, kAcionaGaveta = 2, kTexto = 4, kCfeSat = 5, kStatus = 6, kAguardaProcesso = 7, kAlteraValor = 8,
  kEnterFinal = 9, kTermica = 10, kLeChave = 11, kStatusGaveta = 12, kConsulta = 13, kSlots = 15,
};

const char* const kNomes[kSlots] = {
    "eBuscarPortaVelocidade_DUAL_DarumaFramework", "", "iAcionarGaveta_DUAL_DarumaFramework", "",
    "iImprimirTexto_DUAL_DarumaFramework", "iImprimirCFe_SAT_Daruma", "rStatusImpressora_DUAL_DarumaFramework",
    "regAguardarProcesso_DUAL_DarumaFramework", "regAlterarValor_Daruma", "regEnterFinal_DUAL_DarumaFramework",
    "regTermica_DUAL_DarumaFramework", "regRetornaValorChave_DarumaFramework",
    "rStatusGaveta_DUAL_DarumaFramework", "rConsultaStatusImpressora_DUAL_DarumaFramework", "",
};

constexpr int kSucesso = 1;
constexpr int kModeloVersao = 93;

// The 58 default columns stand while no model is applied. A bar option outside its range falls
// back to the default: a height of 30 is under 50 and prints as h72, a width of 6 is over 5 and
// prints as w2.
constexpr emul::valores_marca kValores = {
    .tag = "DNF1", .biblioteca = DARUMA_BIBLIOTECA, .slots = kSlots, .modelo = kModeloVersao, .colunas_padrao = 58,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 72, .altura_min = 50, .altura_max = 200,
    .largura_barras = 2, .largura_min = 2, .largura_max = 5, .aceita_verso_cheque = false,
    .aceita_condensado = false};

// Columns above 58 are cut by the frame (the DR800 row holds 64).
constexpr const char* kNomesModelos[] = {"DR700", "DR800"};
// Indexed by modelo_, as kNomesModelos is, so both keep the order of enum Modelo; le_modelo
// refuses other numbers before it indexes.
constexpr emul::linha_modelo kModelos[] = {
    {kDr700, emul::kImpressora, 57, 57, 0, 6, 0, 0},
    {kDr800, emul::kImpressora, 64, 64, 0, 6, 0, 0},
};

constexpr int kErroRecusado = 33, kFalhaXml = 1, kInfoPadrao = 22;
constexpr int kStatusSemPapel = -51;
constexpr int kPapelPresente = 0, kPapelNoFim = 1, kOffline = 2, kPapelNaoLido = 2;
constexpr int kTamValorChave = 100, kTamConsulta = 16;

const char* const kQrcodeFim = "<lmodulo>3</lmodulo><correcao>M</correcao>";

// True when the function could not be bound, as opposed to called and refused. Callers test it
// before mapeia, which would take the number for an answer of the framework.
bool vinculo(int r) { return r >= auxiliares::kVinculoBase; }

}  // namespace

adaptador::adaptador()
    : emul::adaptador_tags(kValores, {.limite = 1959, .margem = 13}) {}

template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

int adaptador::trata_opcao_marca(const char* r) {
  return ARGOPT_pegou_int(&modelo_, r, "MODELO_IMPRESSORA=", ARGOPT_MAIUSCULAS) ||
                 ARGOPT_pegou_int(&papel_, r, "PAPEL=", ARGOPT_MAIUSCULAS)
             ? 1
             : 0;
}

// ---- Opening and model ----

int adaptador::grava(const char* chave, const char* valor) {
  const int r = vendor<int(const char*, const char*)>(kAlteraValor, chave, valor);
  return r == kSucesso || vinculo(r) ? 0 : kErroRecusado;
}

// Each setting the framework refuses leaves the port closed; one it lacks
// is skipped.
int adaptador::abre_comunicacao() {
  const int b = vendor<int()>(kBusca);
  if (b != kSucesso) return vinculo(b) ? b : emul::kErroAbertura;
  if (grava("START\\LocalArquivos", "./") != 0 || grava("DUAL\\FormataTexto", "IMP") != 0) return kErroRecusado;
  for (int slot : {kAguardaProcesso, kEnterFinal, kTermica}) {
    const int r = vendor<int(const char*)>(slot, "1");
    if (r != kSucesso && !vinculo(r)) return kErroRecusado;
  }
  if (grava("DUAL\\ControleAutomatico", "1") != 0) return kErroRecusado;
  // The SAT extracts print on the same printer.
  const char* const copias[][2] = {{"PortaComunicacao", "SAT\\IMPRESSORA\\PortaComunicacao"},
                                   {"Velocidade", "SAT\\IMPRESSORA\\Velocidade"}};
  // A port read as COM1 under DUAL is stored as COM1 under SAT\IMPRESSORA. If the read cannot be
  // bound, the pair is skipped and the SAT key is not overwritten.
  for (const auto& c : copias) {
    char v[kTamValorChave] = {};
    const int r = vendor<int(const char*, const char*, char*)>(kLeChave, "DUAL", c[0], v);
    if (vinculo(r)) continue;
    if (r != kSucesso) return kErroRecusado;
    // The call is not told the size of the buffer, so the last byte is set again to keep v
    // terminated for grava.
    v[sizeof v - 1] = '\0';
    if (grava(c[1], v) != 0) return kErroRecusado;
  }
  return 0;
}

int adaptador::le_modelo() {
  if (modelo_ != kDr700 && modelo_ != kDr800) return emul::kErroSemModelo;
  emul::linha_modelo l = kModelos[modelo_];
  char s[kTamConsulta] = {};
  // The row is copied because a cutter changes it: an answer starting with 1 gives five feed lines
  // instead of six. If the port does not open, or the query fails or cannot be bound, the table's
  // row stands.
  if (abre() == 0 && vendor<int(const char*, const char*, char*)>(kConsulta, "5", "0", s) == kSucesso && s[0] == '1') {
    l.guilhotina = 2;
    l.linhas_avanco = 5;
  }
  return aplica_modelo({&l, 1}, l.codigo);
}

// ---- Lines ----

int adaptador::imprime_tags(const std::string& texto) {
  const int r = vendor<int(const char*, int)>(kTexto, texto.c_str(), static_cast<int>(texto.size()));
  return vinculo(r) ? r : mapeia(r);
}

int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  const size_t c = colunas() > 0 ? static_cast<size_t>(colunas()) : 0;
  // Double width is made by spacing: a blank follows each character, so half the columns fit, 29
  // characters on 58 columns and 28 on 57. Both widths use the same c tag, which lets acumula
  // gather them into one text.
  if (dupla) return acumula("<c>", "<b>" + espacado(linha, c / 2) + "</b>");
  return acumula("<c>", std::string(linha, strnlen(linha, c)));
}

// ---- Status, paper, drawer ----

int adaptador::le_status() {
  const int r = abre();
  const int s = r == 0 ? vendor<int()>(kStatus) : r;
  aviso(ECFIF_AVISO_LIMPA);
  // r is tested apart from s because after a failed opening s holds the code from abre, which must
  // not be read as a printer status.
  if (r != 0 || vinculo(s)) {
    aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
    return kOffline;
  }
  if (s == kSucesso) {
    aviso(ECFIF_AVISO_TEXTO, "ImpressoraOnLine");
    return kPapelPresente;
  }
  if (s == kStatusSemPapel) {
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_SEM_PAPEL);
    return kPapelNoFim;
  }
  aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
  // An answer that is neither success nor paper out closes the port, so the next abre has to
  // search for the printer again.
  fecha();
  return kOffline;
}

int adaptador::estado_papel() { return papel_ == kPapelNaoLido ? kPapelPresente : le_status(); }

// To the base 0x7C, paper out or off line adds 0x02 and a 1 from gaveta_aberta adds 0x01; paper
// out with a drawer answer of 0 gives 0x7E.
int adaptador::sensores() { return (estado_papel() != 0 ? 0x7E : 0x7C) | (gaveta_aberta() ? 0x01 : 0x00); }

int adaptador::gaveta_aberta() {
  int g = 1;
  const int r = abre();
  const int s = r == 0 ? vendor<int(int*)>(kStatusGaveta, &g) : r;
  if (r != 0 || vinculo(s)) {
    aviso(ECFIF_AVISO_TEXTO, "Impress. OffLine");
    return 1;
  }
  // A refused query returns g without the inversion. g starts at 1, so an output the framework
  // left unwritten answers 1, as an unreachable printer does.
  if (mapeia(s) != 0) return g;
  return (g == 1) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() != 0) return;
  const int r = vendor<int()>(kAcionaGaveta);
  if (!vinculo(r)) (void)mapeia(r);
}

// ---- Barcodes and QR codes ----

// The narrowest bars keep the longer codes on the paper.
int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  const int r = abre();
  if (r != 0) return r;
  std::string d;
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < colunas(); ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  struct forma {
    const char* etiqueta;
    size_t mais_largo;  // 0: the width stands
  };
  static constexpr forma kFormas[] = {{"ean8", 0}, {"ean13", 0}, {"code39", 9}, {"code128", 28}, {"codabar", 12},
                                      {"i2of5", 20}};
  if (tipo < 1 || tipo > 6) return emul::kErroTipoBarras;
  // Types 1 to 6 follow the order of the table. At width 5, a code128 of 29 characters passes its
  // limit of 28 and drops to 2, while one of 28 keeps 5.
  const forma& f = kFormas[tipo - 1];
  if (f.mais_largo != 0 && d.size() > f.mais_largo) largura = 2;
  char h[16], w[16];
  std::snprintf(h, sizeof h, "h%d", altura);
  std::snprintf(w, sizeof w, "w%d", largura);
  const std::string e = f.etiqueta;
  return imprime_tags("<ce><" + e + "><" + h + "><" + w + ">" + d + "</" + w + "></" + h + "></" + e + "></ce>");
}

std::string adaptador::forma_qrcode(const char* dados) {
  return std::string("<ce><qrcode>") + dados + kQrcodeFim + "</qrcode></ce>";
}

int adaptador::imprime_qrcode(const char* dados) {
  if (dr800()) return imprime_tags(forma_qrcode(dados));
  // The DR700's answer is the framework's own: 1 printed.
  const std::string s = forma_qrcode(dados);
  // This answer does not go through mapeia, so a refusal here leaves the port open, where
  // imprime_tags might close it.
  return vendor<int(const char*, int)>(kTexto, s.c_str(), static_cast<int>(s.size())) == kSucesso ? 0 : 1;
}

// The DR800 takes the text inside the code's own tags, in one call; the DR700 prints it
// separately, ahead of the code. Null data answers 0 on the DR800 and MOTOR_NAO_SUPORTADO on the
// DR700. Empty data with a text answers 1 on the DR800 and prints nothing.
int adaptador::qrcode_texto(const char* dados, const char* texto) {
  const bool com_texto = texto != nullptr && texto[0] != '\0';
  if (dr800()) {
    if (dados == nullptr) return 0;
    if (!com_texto) return qrcode(dados);
    if (dados[0] == '\0') return 1;
    // Gathered lines are flushed first so that they come out above the code; a failure in either
    // step ends the command before the code is sent.
    if (sem_impressora(abre()) || sem_impressora(descarrega(true))) return 0;
    return sem_impressora(imprime_tags(std::string("<qrcode>") + dados + kQrcodeFim + "<txtl><c>" + impresso(texto) +
                                       "</c></txtl></qrcode>"))
               ? 0
               : 1;
  }
  if (dados == nullptr) return MOTOR_NAO_SUPORTADO;
  // A code whose text was refused is not printed without it.
  if (com_texto && (sem_impressora(abre()) || sem_impressora(imprime_tags(impresso(texto))))) return 0;
  return qrcode(dados);
}

// ---- Logo, documents, information ----

int adaptador::logotipo() { return dr800() ? emul::adaptador_tags::logotipo() : 0; }

int adaptador::imprime_xml(int sub, const char* texto) {
  // Without a text, an extract number answers 0 if the extract file exists; any other number
  // answers kErroArquivoNaoExiste even when it does.
  const bool extrato = sub >= 9910 && sub <= 9913;
  if (texto == nullptr || texto[0] == '\0')
    return extrato && yv::file_exists(DARUMA_ARQ_EXTRATO_SAT) ? 0 : emul::kErroArquivoNaoExiste;
  if (!extrato) return kFalhaXml;
  // A document the printer refused, or could not be opened for, is the
  // command's failure (answered 22); a framework without the call cannot
  // print it at all (1).
  if (sem_impressora(abre())) return 0;
  (void)vendor<int(const char*, const char*)>(kAlteraValor, "SAT\\ImpressaoCompleta",
                                              sub == 9910 || sub == 9912 ? "1" : "0");
  // The key written just before selects the form, 1 for 9910 and 9912 and 0 for 9911 and 9913, so
  // it has to precede this call. Its result is ignored, and the extract is sent either way.
  const int r = vendor<int(const char*, const char*)>(kCfeSat, texto, "1");
  if (vinculo(r)) return kFalhaXml;
  (void)sem_impressora(mapeia(r));
  return 0;
}

int adaptador::numero_info() {
  auxiliares::linha_barscan l{};
  return auxiliares::pega_tipo_barscan(auxiliares::tabela_barscan, &l, tipo_barscan()) ? l.tamanho_maximo
                                                                                        : kInfoPadrao;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, modelo_conhecido() ? kNomesModelos[modelo_] : "");
}

int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  if (largura != nullptr) *largura = modelo_conhecido() ? colunas() : 48;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 1;
  return 0;
}

}  // namespace daruma
