// The register lines of the Ato COTEPE electronic file that every driver of
// both frames writes: fixed-width fields of three kinds (T text, N number,
// R raw), the head every line starts with, the owner's tax id, the number of
// the next reduction, the line writer that appends an LF-ended line to the
// register file, and the register session's work area.
#ifndef YV_ECFAUX_ATOCOTEPE_HPP
#define YV_ECFAUX_ATOCOTEPE_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ecfaux.hpp"

namespace yv {
class FileReplacement;
}

namespace ecfaux {

// The FPLOG_modo bit of the register sessions and lines.
constexpr uint8_t kLogAtoCotepe = 16;

// The POS's record of a register session, passed to every call of one
// session: the driver's work area (null when none) and its size.
struct SessaoAtoCotepe {
  void* area;
  int32_t tamanho;
};

// Allocates a zeroed work area of `tamanho` bytes into sessao->area (the
// previous pointer is neither read nor freed, since the POS's record may be
// uninitialised): 0, or 42 when memory fails, the record untouched then.
// The area is freed by ECFIF_atocotepe_termina.
int ecfaux_atocotepe_aloca(SessaoAtoCotepe* sessao, std::size_t tamanho);

// Appends the text to the file, opened for binary appending and closed
// again: 0, or 82 when the path is null or the file cannot be opened or does
// not take the whole text; what a failed write left of the text is cut off
// again, so the lines before stay as they were. A null text appends nothing.
// While an ArquivoDeRegistro of that path lives, the text goes into it.
int ecfaux_anexa_em_arquivo(const char* caminho, const char* texto);

// One register file written whole by one call: the lines appended to its
// path while the object lives (ecfaux_anexa_em_arquivo) go into a new file
// beside it (a yv::FileReplacement, made at the first line), which
// conclui() puts in its place (synced, renamed over it, the folder synced);
// a register of no line is no file, so conclui() then removes the file.
// Without conclui(), or when a line or a step failed, the file stays as it
// was, byte for byte, and the new one is dropped. One at a time, on the
// POS's thread.
class ArquivoDeRegistro {
 public:
  explicit ArquivoDeRegistro(const char* caminho);
  ~ArquivoDeRegistro();
  ArquivoDeRegistro(const ArquivoDeRegistro&) = delete;
  ArquivoDeRegistro& operator=(const ArquivoDeRegistro&) = delete;
  // The register in place: true, or false with the file as it was (unless
  // only the folder's sync failed).
  bool conclui();

  // The register of `caminho` in progress, if any.
  static ArquivoDeRegistro* de(const char* caminho);
  // A line of it: 0, or 82 (the register then fails as a whole).
  int anexa(const char* texto);

 private:
  std::string caminho_;
  std::unique_ptr<yv::FileReplacement> novo_;
  bool falhou_ = false;
  static ArquivoDeRegistro* atual_;
};

// Ends the line that runs from `linha` to `fim` (just past its last field)
// with LF and NUL, which need two bytes at `fim`; under FPLOG_modo bit 16
// logs "atocotepe(%s)[%s]" with the type and the line (without its LF); then
// appends it to the file. 0, or 15 when the file did not take the line (the
// lines before stay in it).
int ecfaux_grava_registro_atocotepe(const char* registro, const char* arquivo, char* linha, char* fim);
// The same through the writer of a register file being replaced whole (a
// serial driver's session), handed the line with its LF: 15 when it
// answers false.
using EscritaAtoCotepe = std::function<bool(std::string_view linha)>;
int ecfaux_grava_registro_atocotepe(const char* registro, const EscritaAtoCotepe& escreve, char* linha, char* fim);

// The owner's tax id of a register line: the first 14 characters of the
// text, read no further than `maximo` characters nor past its end, passing
// over '.', '/' and '-', and over blanks (all of them, or only those that
// lead the text when `so_brancos_iniciais`); blanks fill the 14 when the
// text has fewer. `saida` holds 15 bytes.
constexpr int kLarguraCnpj = 14;
void ecfaux_cnpj_do_texto(char* saida, const char* texto, std::size_t maximo, bool so_brancos_iniciais = false);

// The number of the next reduction: (the reduction counter + 1) modulo
// `modulo`, 0 taken as 1. The counter is the first `n` characters of the
// text (fewer where its NUL comes first), every one a digit; -1 when there is
// none or one is not a digit, which a number field refuses: a counter the
// printer did not give is no reduction 1.
long ecfaux_reducao_seguinte(const char* crz, int n, long modulo);
// The same of a counter that is the whole text.
long ecfaux_reducao_seguinte(std::string_view crz, long modulo);

// One register line, built field by field into its own buffer; a field that
// would run past the longest line, or a number that its field does not hold,
// is not written, and the line is then refused by grava().
class LinhaAtoCotepe {
 public:
  static constexpr int kMaximo = 255;  // characters of a line without its LF

  // The head of every line: the type (3, T), the serial number (20, T), the
  // additional-memory character (1, T; a null text is a blank) and the
  // model (20, T). Starts the line anew.
  void cabecalho(const char* registro, const char* serie, const char* adicional, const char* modelo);

  // T: left-aligned, blank-padded to the width, cut on the right; a null
  // text is all blanks.
  void T(const char* texto, int largura);
  // N: a number right-aligned, '0' on the left. The text is decimal digits
  // (blanks around it allowed); its leading zeros count for nothing, so a
  // longer text whose value fits is written, and one whose value does not fit
  // or that holds anything but digits refuses the line: cut to its rightmost
  // characters it would be another number. A null or empty text is 0; a
  // negative value refuses the line.
  void N(const char* texto, int largura);
  void N(long long valor, int largura);
  // N of a value the printer answered: a null text or one of blanks only is
  // an answer that gave no value, and refuses the line rather than write 0.
  void N_lido(const char* texto, int largura);
  // N of a slice of a fixed-layout answer: its `exatos` characters all there
  // and digits, else the line is refused (a slice cut short is where the
  // answer ended, not a smaller number).
  void N(std::string_view fatia, std::size_t exatos, int largura);
  // D: exactly `largura` digits, as a date, a time or a total the printer
  // keeps in that width; anything else (short, long, not digits) refuses the
  // line.
  void D(std::string_view digitos, int largura);
  // R: the characters as they are, exactly the width; blanks where the text
  // ends before it.
  void R(const char* texto, int largura);
  // The owner's tax id (R, 14) of ecfaux_cnpj_do_texto.
  void cnpj(const char* texto, std::size_t maximo, bool so_brancos_iniciais = false);

  // Empties the line.
  void limpa();
  const char* texto() const { return linha_; }
  int tamanho() const { return static_cast<int>(fim_ - linha_); }

  // Writes the line with ecfaux_grava_registro_atocotepe: 0, or 15 when a
  // field did not fit or the file did not take the line.
  int grava(const char* registro, const char* arquivo);
  int grava(const char* registro, const EscritaAtoCotepe& escreve);

  // Refuses the line: a value of it could not be read as its field (the
  // text is logged by grava()).
  void recusa(std::string_view valor);

 private:
  // Room for `largura` more characters; marks the line overrun when none.
  bool cabe(int largura);
  // Every field written whole (else logged why not).
  bool inteira(const char* registro) const;

  char linha_[kMaximo + 2] = {};  // the fields, then LF and NUL
  char* fim_ = linha_;
  bool excedeu_ = false;
  bool recusada_ = false;
  char recusado_[32] = {};  // the value refused, for the log
};

}  // namespace ecfaux

#endif
