// The printer adapter frame of the emulator libraries: the printer port that
// every brand adapter over a maker's library derives from. The frame does
// what all brands share (binding the maker's functions by name, the "FW_"
// option lines, the model read once and cached, the cut, filter and trim of
// a printed line, the barcode and QR code algorithms with their text blocks,
// the document-station loops with their notices and the waits); a brand
// fills in its calls to the maker's library through the protected hooks.
#ifndef YV_EMUL_ADAPTADOR_HPP
#define YV_EMUL_ADAPTADOR_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "auxiliares.hpp"
#include "auxiliares_vinculo.hpp"
#include "motor_porta.h"

namespace emul {

// The entry's port number (emul_entrada.hpp), linked by the libraries.
int porta_serial();

// What a brand fixes for the frame.
struct valores_marca {
  const char* tag;         // the binder's 4-character tag of the maker's library
  const char* biblioteca;  // its file name
  int slots;               // function slots of the binder
  int modelo;              // model number of the version reply
  int colunas_padrao;      // columns while the model is unknown
  int linhas_avanco_padrao;
  int limite_colunas;      // the model's columns are capped here
  int altura_barras, altura_min, altura_max;  // barcode height default and range
  int largura_barras, largura_min, largura_max;
  bool aceita_verso_cheque;  // the option IMPRIME_VERSO_CHEQUE is the brand's
  // The brand's barcode rows (empty: auxiliares::tabela_barscan).
  std::span<const auxiliares::linha_barscan> barscan = {};
  // The option IMPRIME_CONDENSADO is the brand's.
  bool aceita_condensado = true;
};

// A row of a result mapper: the maker's answer, the engine's code and
// whether that answer means the printer is gone (the connection closes).
struct linha_retorno {
  int retorno;
  int codigo;
  bool fecha;
};

// The mapper of the Sweda and Daruma libraries (answer 1 is success).
extern const linha_retorno tabela_retornos_si[13];

// Height and width of a barcode: defaults and ranges.
struct faixas_barras {
  int altura, altura_min, altura_max;
  int largura, largura_min, largura_max;
};

// A row of a brand's model table.
struct linha_modelo {
  int codigo;  // as the maker's library reports it
  int tipo;    // 1 receipt printer, 2 with document station
  int colunas, colunas_condensado;
  int guilhotina, linhas_avanco, cmc7, capacidades;  // capability bits: 0 cheque, 1 authentication
};

// Barcode types of the interface.
enum { kBarrasEan8 = 1, kBarrasEan13 = 2, kBarrasCode39 = 3, kBarrasCode128 = 4, kBarrasCodabar = 5, kBarrasItf = 6 };

// Model kinds.
enum { kImpressora = 1, kImpressoraComDocumento = 2 };

// Results of the frame.
enum {
  kErroModeloDesconhecido = 29,
  kErroSemModelo = 39,
  kErroAbertura = 40,
  kErroFornecedor = 41,
  kErroArquivoNaoExiste = 2,
  kErroSemCheque = 61,
  kErroSemCmc7 = 69,
  kErroTipoBarras = 34,
  kErroSemMemoria = 44,
  // A cheque whose fields the printer cannot take (the engine answers 2).
  kChequeCampoInvalido = -6,
  // A maker's answer that no row of a mapper knows.
  kErroDesconhecido = 1177,
};

// Notices of the frame (ECFIF_avisa_txt_motivo).
#define EMUL_AVISO_FALHOU "ImpressoraFalhou"
#define EMUL_AVISO_CHEQUE "ImprimindoCheque"
#define EMUL_AVISO_SEM_ARQUIVO "ArquivoNaoExiste"
#define EMUL_AVISO_AUTENTICANDO "Autenticando doc"
#define EMUL_AVISO_CMC7 "Lendo cod. CMC-7"
#define EMUL_AVISO_POUCO_PAPEL "Pouco papel"
#define EMUL_AVISO_SEM_PAPEL "Papel no fim"

class adaptador : public motor_porta {
 public:
  explicit adaptador(const valores_marca& v);
  ~adaptador() override = default;
  adaptador(const adaptador&) = delete;
  adaptador& operator=(const adaptador&) = delete;

  // Start hook: opens communication (the entry completes pending documents
  // after it).
  void inicia() override;
  // "FW_" option lines; every line answers 1.
  int trata_argumento(const char* linha) override;
  int colunas() override;
  int modelo() override { return v_.modelo; }
  int linhas_avanco() override;
  int capacidades() override;
  int tem_guilhotina() override;
  int tem_cmc7() override;
  int tem_cheque() override { return (capacidades() & 0x01) != 0; }
  // A printer whose communication cannot be opened is not ready (the
  // commands that check readiness answer 5, before anything is printed).
  int pronta() override { return abre() == 0 ? 1 : 0; }
  // Paper out counts as printer status 1; the status byte is 124, 126 with
  // the paper out, bit 0 the drawer. The paper of a printer that cannot be
  // opened is not asked: readiness answers for it, the same for every brand.
  int estado() override { return abre() == 0 && estado_papel() != 0 ? 1 : 0; }
  int sensores() override { return (estado_papel() != 0 ? 0x7E : 0x7C) | (gaveta_aberta() ? 0x01 : 0x00); }
  // The line cut at the columns (half for double width), at LF or NUL,
  // each character as impresso() makes it, without trailing blanks, then
  // printed by the brand. 1 only while the printer is busy; a failure is
  // also recorded as the command's (motor_porta_registra_falha).
  int imprime_linha(const char* texto, int dupla) override;
  int codigo_barras(int tipo, const char* dados) override;
  int qrcode(const char* dados) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  // A CMC-7 line read by the brand, copied within the engine's buffer.
  int le_cmc7(char* out, size_t size) override;

  // A character of a caller's text as the printer gets it: through
  // Y8859_filtra_carac where the brand filters (filtra_linhas), and a control
  // byte as a blank, so that a text is printed and never obeyed. The second
  // form makes a whole text so (null: empty).
  char impresso(char c);
  std::string impresso(const char* texto);

  // The binding of one function of the maker's library: 0 with *funcao, or
  // 20900 + the binder's code.
  int pega_funcao(void** funcao, int slot, const char* nome);
  template <typename F>
  int funcao(F*& f, int slot, const char* nome) {
    void* p = nullptr;
    int r = pega_funcao(&p, slot, nome);
    f = reinterpret_cast<F*>(p);
    return r;
  }
  // Binds and calls one function of the maker's library: its answer, or
  // 20900 + the binder's code when it cannot be bound.
  template <typename F, typename... A>
  int chama(int slot, const char* nome, A... a) {
    F* f = nullptr;
    const int r = funcao(f, slot, nome);
    return r != 0 ? r : f(a...);
  }

  // 1 once the model is known: read once, after communication is open.
  int modelo_conhecido();
  // The model kind (0 while unknown).
  int tipo_modelo();
  // Communication, opened lazily; 0 or the brand's failure. Not tried
  // again in a command whose printing already failed (that failure).
  int abre();
  void fecha();
  bool aberta() const { return aberta_; }

  // Options.
  bool condensado() const { return condensado_; }
  bool verso_cheque() const { return verso_cheque_; }
  bool inverte_gaveta() const { return inverte_gaveta_; }
  int tipo_barscan() const { return tipo_barscan_; }
  int altura_barscan() const { return altura_barscan_; }
  int largura_barscan() const { return largura_barscan_; }
  // The options of the brands whose model and port come from settings,
  // taken only by those that ask (trata_opcao_porta).
  int modelo_opcao() const { return modelo_opcao_; }
  int velocidade() const { return velocidade_; }
  bool usb() const { return usb_; }
  // The serial port number IYRCB_acerta_porta_serial gave, 1 to 8; 1 for
  // any other.
  static int numero_porta() {
    const int p = porta_serial();
    return p >= 1 && p <= 8 ? p : 1;
  }

  // Document station: waits until a document is inserted, or removed after
  // an eject, asking the operator every second.
  void espera_documento();
  void ejeta_documento();
  // A notice with text (motive 3) for ms milliseconds, then cleared.
  static void avisa(const char* texto, int64_t ms);
  static void aviso(int motivo, const char* texto = nullptr);
  static void espera(int64_t ms);

  // The maker's answer through a result mapper: the row's code, 1177 for an
  // answer of no row. A closing row closes an open connection and shows
  // "ImpressoraFalhou" for 5 s (falha_fecha).
  int mapeia_tabela(std::span<const linha_retorno> tabela, int retorno);
  // The printer is gone: an open connection is closed with the notice
  // "ImpressoraFalhou" for 5 s; the next operation opens it again.
  void falha_fecha();
  // A CMC-7 line read by a maker's library in the interface's symbols: blanks
  // dropped, the characters of each set written as ':', '<' and '>'.
  static std::string converte_cmc7(const char* lido, const char* dois_pontos, const char* menor,
                                   const char* maior);
  // The characters of a text up to max, each followed by a blank: the
  // double width of the tag languages.
  static std::string espacado(const char* texto, size_t max);

  // The receipt printers' slip set-up of the authentication: the columns
  // (48 while the model is unknown), 13 lines with the flag, else 1.
  int prepara_slip_recibo(int flag, int* largura, int* linhas);
  // Query 100 of the receipt printers: the longest code of the
  // TIPO_BARSCAN= type in the interface's barcode table, else 22.
  int info_barscan() const;
  // The barcode data of the makers' SDKs that print GS k's counted forms:
  // the characters filtered up to the columns, Code 128 behind "{C",
  // Codabar between two "A", Code 128 and ITF of odd length with a "0"
  // before the digits.
  static std::string dados_barras_sdk(int tipo, const char* dados, int colunas);
  // The symbology of those forms: EAN-8 68, EAN-13 67, Code 39 69, ITF 70,
  // Codabar 71, Code 128 73; any other type 69.
  static int simbologia_sdk(int tipo);

 protected:
  // ---- Brand hooks ----
  // Opens the maker's library session: 0, or the failure (the brand closes
  // what it opened; the next operation tries again).
  virtual int abre_comunicacao() = 0;
  virtual void fecha_comunicacao() {}
  // Communication has just opened (the port counts as open): what a brand
  // prints at every opening.
  virtual void aberta_agora() {}
  // Reads the connected model, fills the answer through aplica_modelo: 0,
  // 29 unknown model, 39 the query failed.
  virtual int le_modelo() = 0;
  // Prints a cut, filtered, trimmed line: 0 printed, kOcupada while busy,
  // any other value a failure.
  virtual int imprime_linha_marca(const char* linha, int dupla) = 0;
  // Prints the lines the brand holds in a buffer: 0, or the failure (the
  // lines then stay for the next flush).
  virtual int descarrega(bool /*descarta*/) { return 0; }
  // Barcode of a type of tabela_barscan with the height and width in range:
  // 0 printed.
  virtual int imprime_barras(int /*tipo*/, const char* /*dados*/, int /*altura*/, int /*largura*/) {
    return kErroTipoBarras;
  }
  // QR code: 0 printed.
  virtual int imprime_qrcode(const char* /*dados*/) { return 1; }
  // 1 while the drawer is open (the brand applies INVERTE_GAVETA).
  virtual int gaveta_aberta() { return 0; }
  // Document station: presence (0 read, or a failure) and eject.
  virtual int documento_presente(int* presente) {
    *presente = 0;
    return 1;
  }
  // The same asked while waiting for the removal (retirada) or for the
  // document; for the libraries that ask the two apart.
  virtual int ve_documento(int* presente, bool /*retirada*/) { return documento_presente(presente); }
  // Barcodes and QR codes go to the maker's library (else the text blocks).
  virtual bool imprime_pela_biblioteca();
  // The characters of a barcode that count (checked and printed).
  virtual int conta_barras(int /*tipo*/, int tamanho) { return tamanho; }
  // Barcode height and width defaults and ranges (the brand values').
  virtual faixas_barras faixas();
  // Each printed character goes through Y8859_filtra_carac (control bytes
  // become blanks whatever this says).
  virtual bool filtra_linhas() { return true; }
  virtual int ejeta() { return 1; }
  // Reads a CMC-7 line: 0 read.
  virtual int le_cmc7_marca(std::string& linha) {
    linha.clear();
    return 1;
  }
  // An option after "FW_" that the frame does not know; nonzero when taken.
  virtual int trata_opcao_marca(const char* /*resto*/) { return 0; }
  // MODELO_IMPRESSORA= (default 0), VELOC_SERIAL= (9600) and the flag
  // PORTA_USB, for a brand's trata_opcao_marca: nonzero when taken.
  int trata_opcao_porta(const char* resto);

  // The model is read again at its next use (a brand whose printer may be
  // another after a reopening).
  void esquece_modelo() { modelo_conhecido_ = false; }
  // Condensed print switched by the brand itself (a model that prints
  // condensed whatever the option says); before the model is read.
  void define_condensado(bool c) { condensado_ = c; }
  // Fills the model answer from the row of the brand's table whose code
  // matches: 0, or 29 when none does.
  int aplica_modelo(std::span<const linha_modelo> tabela, int codigo);
  // The text blocks of the frame, printed through the line print.
  void imprime_bloco_barras(int tipo, const char* dados);
  void imprime_bloco_qrcode(const char* dados);
  // Lines the adapter prints of its own, up to the first the printer
  // refused: 0, or that refusal.
  int imprime_linhas_proprias(std::initializer_list<const char*> linhas);
  // r nonzero is a print the printer did not make (it could not be opened,
  // or refused): recorded as the command's, and true.
  static bool sem_impressora(int r);

  static constexpr int kOcupada = -1000;

  const valores_marca& v_;

 private:
  bool documento_falhou(int r);

  auxiliares::ConjuntoFornecedor fornecedor_;
  bool aberta_ = false;
  bool modelo_conhecido_ = false;
  unsigned char resposta_modelo_[6] = {};
  int tipo_ = 0;
  bool condensado_ = false, verso_cheque_ = false, inverte_gaveta_ = false;
  int tipo_barscan_ = 0, altura_barscan_ = 0, largura_barscan_ = 0;
  int modelo_opcao_ = 0, velocidade_ = 9600;
  bool usb_ = false;
};

}  // namespace emul

#endif
