// The Elgin E1 adapter: its calls into "libE1_Impressora.so.01" for the connection, lines, feeds and cuts, status, barcodes, QR codes, the logo and SAT extracts, each answer through the result mapper.
#include "elgin_adaptador.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "argopt.h"
#include "emul_entrada.hpp"
#include "fpshared.h"
#include "latin1.h"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace elgin {

namespace {

enum Slot {
  kAbre = 0, kFecha = 1, kGaveta = 2, kAvanca = 4, kCorte = 5, kPosicao = 7, kEspacamento = 8, kBarras = 9,
  kImagem = 10, kXmlSat = 11, kQrcode = 12, kTexto = 13, kStatus = 14, kSlots = 15,
};

const char* const kNomes[kSlots] = {
    "AbreConexaoImpressora", "FechaConexaoImpressora", "AbreGaveta", "", "AvancaPapel", "Corte", "",
    "DefinePosicao", "EspacamentoEntreLinhas", "ImpressaoCodigoBarras", "ImprimeImagem", "ImprimeXMLSAT",
    "ImpressaoQRCode", "ImpressaoTexto", "StatusImpressora",
};

constexpr emul::valores_marca kValores = {
    .tag = "E1NF", .biblioteca = ELGIN_BIBLIOTECA, .slots = kSlots, .modelo = kModelo, .colunas_padrao = 58,
    .linhas_avanco_padrao = 1, .limite_colunas = 58, .altura_barras = 50, .altura_min = 1, .altura_max = 255,
    .largura_barras = 2, .largura_min = 2, .largura_max = 7, .aceita_verso_cheque = false};

// Rows by the option MODELO_IMPRESSORA=; normal columns stay within 48, the
// condensed ones are capped at 58 by the frame.
constexpr const char* kNomesModelos[] = {"i9", "i8", "i7 Plus", "i7", "ix", "MP-4200", "MP-2800"};
constexpr int kModelos = static_cast<int>(std::size(kNomesModelos));
constexpr int kColunas = 48;
constexpr emul::linha_modelo linha(int n) { return {n, emul::kImpressora, kColunas, 64, 2, 2, 0, 0}; }
constexpr emul::linha_modelo kTabela[kModelos] = {linha(0), linha(1), linha(2), linha(3), linha(4), linha(5), linha(6)};

constexpr int kMaiorSucesso = 62;
constexpr int kEspacamentoCondensado = 38;
constexpr int kPinoGaveta = 0, kPinoGaveta2 = 1, kPulsoGaveta = 25;
constexpr int kConexaoUsb = 1, kConexaoSerial = 2;
constexpr int kStatusGaveta = 1, kStatusPapel = 3;
constexpr int kPoucoPapel = 6, kSemPapel = 7;
constexpr int kPapelNoFim = 1, kPapelNaoLido = 2;
constexpr int kFlagGaveta = 0x02;
constexpr int kEstiloCondensado = 1, kEstiloDuplo = 8;
constexpr int kSemLegenda = 4;
constexpr int kErroSimbologia = 69;
constexpr int kFalhaXml = 1;

int simbologia(int tipo) {
  switch (tipo) {
    case 1: return 3;  // EAN-8
    case 2: return 2;  // EAN-13
    case 3: return 4;  // Code 39
    case 4: return 8;  // Code 128
    case 5: return 6;  // Codabar
    case 6: return 5;  // ITF
    default: return -1;
  }
}

// A value that is no number, or one past int, leaves the setting as it
// was: "115200x" is no speed, and 4294967297 would wrap into model 1.
void le_numero(int& destino, const char* v) {
  if (const auto n = yv::number_as<int>(v)) destino = *n;
}

}  // namespace

adaptador::adaptador() : emul::adaptador(kValores) {}

// Small positive answers are success; larger ones mean the printer is gone.
constexpr emul::linha_retorno kRetornos[] = {
    {-44, emul::kErroSemModelo, true},  {-21, emul::kErroSemModelo, true}, {-19, emul::kErroSemModelo, true},
    {-22, emul::kErroFornecedor, true}, {-6, emul::kErroFornecedor, true}, {-5, emul::kErroFornecedor, true},
    {-18, 37, true},                    {-3, emul::kErroArquivoNaoExiste, false},
    {-2, emul::kErroArquivoNaoExiste, false},
};

int adaptador::mapeia(int r) {
  if (r >= 0 && r <= kMaiorSucesso) return 0;
  return mapeia_tabela(kRetornos, r > kMaiorSucesso ? -44 : r);
}

// A function that cannot be bound answers the binder's code; every answer
// of the maker's goes through the mapper.
template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  F* f = nullptr;
  const int r = funcao(f, slot, kNomes[slot]);
  return r != 0 ? r : mapeia(f(a...));
}

// The state the printer reports, which the mapper would take for success.
int adaptador::status(int pedido) {
  int (*f)(int) = nullptr;
  if (funcao(f, kStatus, kNomes[kStatus]) != 0) return 0;
  const int r = f(pedido);
  if (r < 0) (void)mapeia(r);
  return r;
}

std::string adaptador::dispositivo(int porta) {
  if (porta < 1 || porta > 8) porta = 1;
  return "/dev/ttyS" + std::to_string(porta - 1);
}

const char* adaptador::nome_modelo() const {
  return modelo_ >= 0 && modelo_ < kModelos ? kNomesModelos[modelo_] : kNomesModelos[0];
}

// ---- Options ----

int adaptador::trata_opcao_marca(const char* r) {
  const unsigned inteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
  if (const char* v = ARGOPT_compara(r, "FLAGS=", ARGOPT_MAIUSCULAS)) {
    le_numero(flags_, v);
  } else if (const char* v = ARGOPT_compara(r, "MODELO_IMPRESSORA=", ARGOPT_MAIUSCULAS)) {
    le_numero(modelo_, v);
  } else if (const char* v = ARGOPT_compara(r, "PAPEL=", ARGOPT_MAIUSCULAS)) {
    le_numero(papel_, v);
  } else if (ARGOPT_compara(r, "PORTA_USB", inteira) != nullptr) {
    usb_ = true;
  } else if (const char* v = ARGOPT_compara(r, "VELOC_SERIAL=", ARGOPT_MAIUSCULAS)) {
    le_numero(velocidade_, v);
  } else {
    return 0;
  }
  return 1;
}

// ---- Connection and model ----

int adaptador::abre_comunicacao() {
  const std::string porta = usb_ ? "USB" : dispositivo(emul::porta_serial());
  return vendor<int(int, const char*, const char*, int)>(kAbre, usb_ ? kConexaoUsb : kConexaoSerial, nome_modelo(),
                                                         porta.c_str(), velocidade_);
}

void adaptador::fecha_comunicacao() { (void)vendor<int()>(kFecha); }

// The i9 prints condensed whatever the option says; condensed lines need
// the closer spacing.
int adaptador::le_modelo() {
  if (modelo_ == 0) define_condensado(true);
  if (modelo_ < 0 || modelo_ >= kModelos) return emul::kErroSemModelo;
  const int r = aplica_modelo(kTabela, modelo_);
  if (r == 0 && condensado()) (void)vendor<int(int)>(kEspacamento, kEspacamentoCondensado);
  return r;
}

// ---- Lines, feeds and cuts ----

int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  (void)abre();
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  if (colunas() <= 0) return emul::kErroArquivoNaoExiste;
  std::string s = condensado() ? "   " : "";
  for (const char* p = linha; *p != '\0'; ++p) {
    s += *p;
    if (dupla) s += ' ';
  }
  const int estilo = (condensado() ? kEstiloCondensado : 0) + (dupla ? kEstiloDuplo : 0);
  if (const int r = vendor<int(const char*, int, int, int)>(kTexto, s.c_str(), 0, estilo, 0); r != 0) return r;
  return vendor<int(int)>(kAvanca, 1);
}

void adaptador::avanca_papel(int linhas) {
  const bool dado = linhas >= 1;
  const int n = dado ? linhas : linhas_avanco();
  if (sem_impressora(abre())) return;
  if (n > 0 && sem_impressora(vendor<int(int)>(kAvanca, n))) return;
  if (!dado && modelo_conhecido() && tem_guilhotina()) (void)sem_impressora(vendor<int(int)>(kCorte, n));
}

// ---- Status and drawer ----

int adaptador::estado_papel() {
  if (papel_ == kPapelNaoLido) return 0;
  const int s = status(kStatusPapel);
  if (s == kPoucoPapel) {
    if (papel_ == kPapelNoFim) {
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_SEM_PAPEL);
      return 1;
    }
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
    return 0;
  }
  return s == kSemPapel ? 1 : 0;
}

int adaptador::gaveta_aberta() {
  if ((flags_ & kFlagGaveta) == 0) return 0;
  return (status(kStatusGaveta) == 1) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() != 0) return;
  if (vendor<int(int, int, int)>(kGaveta, kPinoGaveta, kPulsoGaveta, kPulsoGaveta) != 0)
    (void)vendor<int(int, int, int)>(kGaveta, kPinoGaveta2, kPulsoGaveta, kPulsoGaveta);
}

// ---- Barcodes and QR codes ----

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  const int s = simbologia(tipo);
  if (s < 0) return kErroSimbologia;
  const int c = colunas() > 0 ? colunas() : kValores.colunas_padrao;
  std::string d;
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < c; ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  // Code 128 and ITF encode digit pairs.
  if ((tipo == 4 || tipo == 6) && d.size() % 2 != 0) d.insert(0, "0");
  if (tipo == 4) d.insert(0, "{C");
  if (tipo == 5) d = "A" + d + "A";
  (void)vendor<int(int)>(kPosicao, 1);
  int r = vendor<int(int, const char*, int, int, int)>(kBarras, s, d.c_str(), altura, largura, kSemLegenda);
  if (r != 0)
    r = emul::kErroFornecedor;
  else
    (void)vendor<int(int)>(kAvanca, 1);
  (void)vendor<int(int)>(kPosicao, 0);
  return r;
}

// Longer data takes smaller modules and a lower correction level, so the
// code keeps to the paper.
int adaptador::imprime_qrcode(const char* dados) {
  const size_t n = std::strlen(dados);
  const int tamanho = n <= 256 ? 4 : (n <= 1024 ? 3 : 2);
  const int nivel = n <= 256 ? 3 : 2;
  (void)vendor<int(int)>(kPosicao, 1);
  const int r = vendor<int(const char*, int, int)>(kQrcode, dados, tamanho, nivel);
  (void)vendor<int(int)>(kPosicao, 0);
  if (r != 0) imprime_bloco_qrcode(dados);
  return 0;
}

// ---- Logo, documents, information ----

int adaptador::logotipo() {
  if (!yv::file_exists(ELGIN_ARQ_LOGO)) return 0;
  if (abre() != 0) return 0;
  return vendor<int(const char*)>(kImagem, ELGIN_ARQ_LOGO) == 0 ? 1 : 0;
}

// The SAT extracts: 9910 and 9912 as the sale's, 9911 and 9913 as the
// cancellation's layout.
int adaptador::imprime_xml(int sub, const char* texto) {
  const bool extrato = sub >= 9910 && sub <= 9913;
  if (texto == nullptr || texto[0] == '\0')
    return extrato && yv::file_exists(ELGIN_ARQ_EXTRATO_SAT) ? 0 : emul::kErroArquivoNaoExiste;
  if (!extrato) return kFalhaXml;
  std::string pedido;
  try {
    pedido = std::string("path=") + texto;
  } catch (const std::bad_alloc&) {
    return kFalhaXml;
  }
  if (abre() != 0) return kFalhaXml;
  const int parametro = sub == 9910 || sub == 9912 ? 192 : 194;
  return vendor<int(const char*, int)>(kXmlSat, pedido.c_str(), parametro) == 0 ? 0 : kFalhaXml;
}

void adaptador::texto_info(char* out, size_t tam) {
  if (out != nullptr && tam > 0) yv::copy_text(out, tam, nome_modelo());
}

int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  if (largura != nullptr) *largura = modelo_conhecido() ? colunas() : kColunas;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 1;
  return 0;
}

}  // namespace elgin
