// The SureMark adapter: its calls into "libtgcssuremark.so" for lines, cuts, status, barcodes, QR codes and the document station.
#include "suremark_adaptador.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "fpshared.h"
#include "latin1.h"
#include "yv_file.hpp"
#include "yv_number.hpp"

namespace suremark {

namespace {

enum Slot {
  kAbre, kFecha, kAbreGaveta, kCorta, kCmdDireto, kAltura, kLargura, kEjeta, kAutentica, kBarras,
  kCheque, kQrcode, kTexto, kVerso, kCmc7, kLeModelo, kPosiciona, kGaveta, kPapel, kDocumento, kSlots,
};

const char* const kNomes[kSlots] = {
    "abrirComunicacao",   "fecharComunicacao",
    "abrirGaveta",        "cortarPapel",
    "cmdDireto",          "selecionaAlturaCodigoBarras",
    "selecionaLarguraCodigoBarras", "ejetarDocumento",
    "autenticarDocumento", "imprimirCodigoBarras",
    "imprimirCheque",     "imprimirQRcode",
    "imprimirTexto",      "imprimirVersoCheque",
    "lerCMC7",            "obterModeloImpressora",
    "posicionarDocumento", "verificarGaveta",
    "verificarPapel",     "verificarDocumento",
};

constexpr emul::valores_marca kValores = {
    .tag = "TGC1", .biblioteca = SUREMARK_BIBLIOTECA, .slots = kSlots, .modelo = kModelo, .colunas_padrao = 56,
    .linhas_avanco_padrao = 1, .limite_colunas = 56, .altura_barras = 64, .altura_min = 1, .altura_max = 255,
    .largura_barras = 2, .largura_min = 0, .largura_max = 2, .aceita_verso_cheque = true};

constexpr emul::linha_modelo kModelos[] = {
    {0x80, emul::kImpressora, 44, 56, 2, 4, 0, 0},
    {0x9E, emul::kImpressoraComDocumento, 44, 56, 2, 3, 1, 3},
};

// The buffer holds 511 bytes of lines; a line goes in with its LF and room
// for one more byte.
constexpr size_t kMaxBuffer = 511;
constexpr int kSemMemoria = 44;
constexpr int kErroSimbologia = 69;
constexpr int kTamCmc7 = 512;
constexpr int64_t kAvisoCheque = 16000, kAvisoArquivo = 5000, kAvisoAutentica = 5000, kPosicionaAutentica = 1000,
                  kAvisoFalhaCmc7 = 5, kAvisoCmc7 = 3000;

// Code page 1 and the character set the maker's layouts assume, then
// condensed (ESC SP 2, ESC ! 2) or normal (ESC ! 0) print.
constexpr unsigned char kPagina[] = {0x1B, 0x74, 0x01};
constexpr unsigned char kCaracteres[] = {0x1B, 0x31};
constexpr unsigned char kEspacoCondensado[] = {0x1B, 0x20, 0x02};
constexpr unsigned char kCondensado[] = {0x1B, 0x21, 0x02};
constexpr unsigned char kNormal[] = {0x1B, 0x21, 0x00};
constexpr unsigned char kCentro[] = {0x1B, 0x61, 0x01};
constexpr unsigned char kEsquerda[] = {0x1B, 0x61, 0x00};

int tam(const char* s) { return s != nullptr ? static_cast<int>(std::strlen(s)) : 0; }
const char* t(const char* s) { return s != nullptr ? s : ""; }

// "dd/mm/yyyy" as the library takes it, "ddmmyyyy"; any other form as given.
std::string data_do_cheque(const char* d) {
  std::string s = t(d);
  if (s.size() == 10 && s[2] == '/' && s[5] == '/') return s.substr(0, 2) + s.substr(3, 2) + s.substr(6);
  return s;
}

int simbologia(int tipo) {
  switch (tipo) {
    case 1: return 3;   // EAN-8
    case 2: return 2;   // EAN-13
    case 3: return 4;   // Code 39
    case 4: return 9;   // Code 128
    case 5: return 6;   // Codabar
    case 6: return 5;   // ITF
    default: return -1;
  }
}

// Longer codes of these types print only in the narrowest bars.
bool largo_demais(int tipo, size_t n) {
  return (tipo == 3 && n > 9) || (tipo == 4 && n > 28) || (tipo == 5 && n > 12) || (tipo == 6 && n > 20);
}

}  // namespace

adaptador::adaptador() : emul::adaptador(kValores) {}

template <typename F, typename... A>
int adaptador::vendor(int slot, A... a) {
  return chama<F>(slot, kNomes[slot], a...);
}

// ---- Communication, set-up, model ----

void adaptador::comando_direto(const unsigned char* bytes, int n) {
  (void)vendor<int(const unsigned char*, int, int, int)>(kCmdDireto, bytes, n, 0, 0);
}

void adaptador::configura() {
  comando_direto(kPagina, sizeof kPagina);
  comando_direto(kCaracteres, sizeof kCaracteres);
  if (condensado()) {
    comando_direto(kEspacoCondensado, sizeof kEspacoCondensado);
    comando_direto(kCondensado, sizeof kCondensado);
  } else {
    comando_direto(kNormal, sizeof kNormal);
  }
}

int adaptador::abre_comunicacao() {
  const int r = vendor<int()>(kAbre);
  if (r != 0) {
    (void)vendor<int()>(kFecha);
    return r > auxiliares::kVinculoBase ? r : emul::kErroAbertura;
  }
  configura();
  return 0;
}

void adaptador::fecha_comunicacao() { (void)vendor<int()>(kFecha); }

int adaptador::le_modelo() {
  unsigned char r[6] = {};
  if (vendor<int(unsigned char*)>(kLeModelo, r) != 0) return emul::kErroSemModelo;
  return aplica_modelo(kModelos, r[0]);
}

// ---- Lines ----

int adaptador::acumula(const char* linha) {
  (void)abre();
  if (!modelo_conhecido()) return emul::kErroFornecedor;
  const int c = colunas();
  if (c <= 0) return emul::kErroArquivoNaoExiste;
  const size_t n = strnlen(linha, static_cast<size_t>(c));
  if (buffer_.size() + n + 2 > kMaxBuffer) {
    const int r = descarrega(false);
    if (r != 0) return r;
  }
  if (comando_ != motor_porta_comando()) {
    comando_ = motor_porta_comando();
    antes_do_comando_ = buffer_.size();
  }
  buffer_.append(linha, n);
  buffer_ += '\n';
  return 0;
}

int adaptador::imprime_texto(const char* linha, int dupla) {
  const int c = colunas();
  if (c <= 0) return emul::kErroArquivoNaoExiste;
  std::string s;
  if (dupla) {
    s = "<n>";
    const size_t n = strnlen(linha, static_cast<size_t>(c / 2));
    for (size_t i = 0; i < n; ++i) {
      s += linha[i];
      s += ' ';
    }
    s += "</n>";
  } else {
    s.assign(linha, strnlen(linha, static_cast<size_t>(c)));
  }
  s += '\n';
  const int r = abre();
  if (r != 0) return r;
  configura();
  return texto(s);
}

int adaptador::texto(const std::string& s) {
  const int n = static_cast<int>(s.size());
  const int r = vendor<int(const char*, int, int)>(kTexto, s.c_str(), n, n);
  return r == 0 || r >= auxiliares::kVinculoBase ? r : emul::kErroFornecedor;
}

int adaptador::imprime_linha_marca(const char* linha, int dupla) {
  if (!dupla) return acumula(linha);
  // Not printed before the lines gathered ahead of it.
  if (const int r = descarrega(true); r != 0) return r;
  return imprime_texto(linha, 1);
}

int adaptador::descarrega(bool /*descarta*/) {
  if (buffer_.empty() || descarregando_) return 0;
  descarregando_ = true;
  std::string copia;
  int r = 0;
  try {
    copia = buffer_;
  } catch (const std::bad_alloc&) {
    r = kSemMemoria;
  }
  if (r == 0) r = abre();
  if (r == 0) {
    configura();
    r = texto(copia);
  }
  // The lines the printer did not take stay for the next flush, whoever
  // asked for this one: dropped, they would be a document's lines lost
  // under an answer of done. The buffer keeps to its size all the same
  // (acumula refuses a line without room).
  if (!sem_impressora(r)) {
    buffer_.clear();
    antes_do_comando_ = 0;
  }
  descarregando_ = false;
  return r;
}

void adaptador::descarta_comando() {
  if (comando_ == motor_porta_comando() && antes_do_comando_ <= buffer_.size()) buffer_.resize(antes_do_comando_);
}

// A cut feeds the model's lines first, all in the buffer, so the buffer
// prints whole before the knife.
void adaptador::avanca_papel(int linhas) {
  const bool dado = linhas > 0;
  const int n = dado ? linhas : linhas_avanco();
  for (int i = 0; i < n; ++i)
    if (imprime_linha("", 0) != 0) return;
  if (dado) return;
  if (descarrega(true) != 0 || sem_impressora(abre())) return;
  const int r = vendor<int(int)>(kCorta, 0);
  (void)sem_impressora(r == 0 || r >= auxiliares::kVinculoBase ? r : emul::kErroFornecedor);
}

// ---- Status and drawer ----

int adaptador::estado_papel() {
  unsigned char p = 0;
  if (vendor<int(unsigned char*)>(kPapel, &p) != 0) p = 0;
  if (p == 1 || p == 2)
    aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_POUCO_PAPEL);
  else
    aviso(ECFIF_AVISO_LIMPA);
  return p == 3 ? 1 : 0;
}

int adaptador::gaveta_aberta() {
  unsigned char g = 0;
  if (vendor<int(unsigned char*)>(kGaveta, &g) != 0) g = 0;
  return (g == 1) != inverte_gaveta() ? 1 : 0;
}

void adaptador::abre_gaveta() {
  if (abre() == 0) (void)vendor<int()>(kAbreGaveta);
}

// ---- Barcodes and QR codes ----

int adaptador::imprime_barras(int tipo, const char* dados, int altura, int largura) {
  const int r = abre();
  if (r != 0) return r;
  const int c = colunas() > 0 ? colunas() : kValores.colunas_padrao;
  std::string d;
  for (const char* p = dados; *p != '\0' && static_cast<int>(d.size()) < c; ++p)
    d += static_cast<char>(Y8859_filtra_carac(static_cast<unsigned char>(*p)));
  if (largo_demais(tipo, d.size())) largura = 2;
  (void)vendor<int(unsigned char)>(kAltura, static_cast<unsigned char>(altura));
  (void)vendor<int(unsigned char)>(kLargura, static_cast<unsigned char>(largura));
  const int s = simbologia(tipo);
  if (s < 0) return kErroSimbologia;
  return vendor<int(int, const char*, int)>(kBarras, s, d.c_str(), static_cast<int>(d.size())) != 0
             ? emul::kErroFornecedor
             : 0;
}

// The correction level falls as the data grows, so the code keeps its size.
int adaptador::imprime_qrcode(const char* dados) {
  const int n = tam(dados);
  const int nivel = n <= 63 ? 2 : (n < 192 ? 1 : 0);
  comando_direto(kCentro, sizeof kCentro);
  const int r = vendor<int(int, int, int, const char*, int)>(kQrcode, 5, nivel, 3, dados, n);
  comando_direto(kEsquerda, sizeof kEsquerda);
  return r;
}

// ---- Document station ----

int adaptador::documento_presente(int* presente) {
  int v = 0;
  const int r = vendor<int(int*)>(kDocumento, &v);
  *presente = v != 0 ? 1 : 0;
  return r;
}

int adaptador::ejeta() { return vendor<int()>(kEjeta); }

int adaptador::prepara_documento(int erro_sem_estacao) {
  const int r = abre();
  if (r != 0) return r;
  if (tipo_modelo() != emul::kImpressoraComDocumento) return erro_sem_estacao;
  if (!yv::file_exists(SUREMARK_ARQ_LAYOUTS)) {
    avisa(EMUL_AVISO_SEM_ARQUIVO, kAvisoArquivo);
    return emul::kErroArquivoNaoExiste;
  }
  return 0;
}

int adaptador::imprime_cheque(int banco, const char* valor, const char* data, const char* favorecido,
                              const char* cidade, const char* texto) {
  const int r = prepara_documento(emul::kErroSemCheque);
  if (r != 0) return r;
  using Cheque = int(int, int, const char*, int, const char*, int, const char*, int, const char*, const char*, int,
                     const char*, int, const char*, int, const char*, int, const char*, int, const char*, int);
  const std::string d = data_do_cheque(data);
  // The payee, the city and the text are the POS's: printed, never obeyed.
  const std::string f = impresso(favorecido), c = impresso(cidade), x = impresso(texto);
  if (vendor<Cheque>(kCheque, banco, 0, t(valor), tam(valor), f.c_str(), tam(f.c_str()), c.c_str(), tam(c.c_str()),
                     d.c_str(), x.c_str(), tam(x.c_str()), "", 0, "", 0, "", 0, "", 0, "", 0) != 0)
    return emul::kErroFornecedor;
  avisa(EMUL_AVISO_CHEQUE, kAvisoCheque);
  return 0;
}

// A bank the layout file does not know prints on the layout of bank 1.
int adaptador::cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                      const char* cidade, const char* texto) {
  if ((capacidades() & 0x01) == 0) return 0;
  // The library takes the bank as a number: one that is not is no bank.
  const auto numero = yv::number_as<int>(t(banco));
  if (!numero) return emul::kChequeCampoInvalido;
  espera_documento();
  if (imprime_cheque(*numero, valor, data, favorecido, cidade, texto) == emul::kErroFornecedor)
    (void)imprime_cheque(1, valor, data, favorecido, cidade, texto);
  ejeta_documento();
  return 0;
}

int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  const bool verso = flag != 0 || verso_cheque();
  if (largura != nullptr) *largura = verso ? 86 : 47;
  if (linhas != nullptr) *linhas = verso ? 3 : 1;
  return 0;
}

// Failures are shown to the operator; the engine is told it printed.
int adaptador::autentica(const char* texto) {
  if (texto == nullptr || (capacidades() & 0x02) == 0) return 0;
  espera_documento();
  if (prepara_documento(emul::kErroSemCheque) == 0) {
    // The POS's text after the engine's own: printed, never obeyed.
    const std::string a = impresso(texto);
    const int n = tam(a.c_str());
    if (verso_cheque()) {
      const int r = vendor<int(int, const char*, int, const char*, int, const char*, int)>(kVerso, 1, a.c_str(), n,
                                                                                            "", 0, "", 0);
      aviso(ECFIF_AVISO_TEXTO, r != 0 ? EMUL_AVISO_FALHOU : EMUL_AVISO_AUTENTICANDO);
    } else {
      (void)vendor<int()>(kPosiciona);
      aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_AUTENTICANDO);
      espera(kPosicionaAutentica);
      if (vendor<int(const char*, int, const char*, int)>(kAutentica, a.c_str(), n, " ", 1) != 0)
        aviso(ECFIF_AVISO_TEXTO, EMUL_AVISO_FALHOU);
    }
    espera(kAvisoAutentica);
    aviso(ECFIF_AVISO_LIMPA);
  }
  ejeta_documento();
  return 0;
}

int adaptador::le_cmc7_marca(std::string& linha) {
  linha.clear();
  if (!tem_cmc7()) return 0;
  espera_documento();
  if (prepara_documento(emul::kErroSemCmc7) == 0) {
    (void)vendor<int()>(kPosiciona);
    char lido[kTamCmc7] = {};
    if (vendor<int(char*)>(kCmc7, lido) != 0) {
      avisa(EMUL_AVISO_FALHOU, kAvisoFalhaCmc7);
    } else if (lido[0] != '\0') {
      lido[sizeof lido - 1] = '\0';
      // The reader's line from its second character on.
      linha = converte_cmc7(lido + 1, "a", "c", "e");
      avisa(EMUL_AVISO_CMC7, kAvisoCmc7);
    }
  }
  ejeta_documento();
  return 0;
}

}  // namespace suremark
