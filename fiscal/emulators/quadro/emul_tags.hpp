// The adapters over makers' libraries that print through a tag language
// (the Sweda, Epson non-fiscal and Daruma libraries): ordinary lines are
// gathered in one tag text and printed with one call, the cut feeds the
// model's lines into that text before the knife, and the logo is a tag.
#ifndef YV_EMUL_TAGS_HPP
#define YV_EMUL_TAGS_HPP

#include <cstddef>
#include <string>

#include "emul_adaptador.hpp"

namespace emul {

#define EMUL_ARQ_LOGO "IY9X_LOGO_C.BMP"

// How a brand gathers its lines.
struct regras_linhas {
  size_t limite;  // the gathered text's bytes
  size_t margem;  // bytes a line needs beyond its own
};

class adaptador_tags : public adaptador {
 public:
  adaptador_tags(const valores_marca& v, const regras_linhas& regras) : adaptador(v), regras_(regras) {}

  // n > 0 feeds n empty lines; else the model's lines, then the gathered
  // text goes out and the brand cuts (not when the text did not go out).
  void avanca_papel(int linhas) override;
  // "IY9X_LOGO_C.BMP" of the working directory as a tag: 1 printed.
  int logotipo() override;

  // One tag text to the maker's library: 0 printed, else the failure.
  virtual int imprime_tags(const std::string& texto) = 0;
  bool tem_linhas() const { return !buffer_.empty(); }

 protected:
  // Prints the gathered text (the final line feed dropped, the closing tag
  // added) once communication is open: 0 printed and the text emptied;
  // else the failure, recorded as the command's, and the text kept for the
  // next flush (whatever descarta asks).
  int descarrega(bool descarta) override;
  // Gathers one formatted line (a line feed follows it); an empty text
  // first receives the prefix. 41 while the model is unknown, 2 without
  // columns; a line without room is refused with the failure of the flush
  // that should have made it (41 when even that left no room).
  int acumula(const std::string& prefixo, const std::string& linha);
  // Drops the lines the current command gathered and did not print.
  void descarta_comando() override;
  // The closing tag of the gathered text.
  virtual std::string fecho_linhas() { return "</c>"; }
  // The gathered text's print: 0 printed; the default is imprime_tags.
  virtual int imprime_linhas(const std::string& texto) { return imprime_tags(texto); }
  // The knife, after the gathered text went out: "<gui></gui>" on a known
  // model with a cutter.
  virtual void corta();

 private:
  const regras_linhas regras_;
  std::string buffer_;
  bool descarregando_ = false;
  // The command that gathered last (motor_porta_comando) and how much the
  // text held before its first line.
  unsigned comando_ = 0;
  size_t antes_do_comando_ = 0;
};

}  // namespace emul

#endif
