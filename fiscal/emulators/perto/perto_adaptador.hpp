// The Perto receipt-printer adapter of libyvrpeperto, over Perto's
// "libPertoReceiptPrinter.so.1" (tag "PTR1", 14 slots): the FTP-639MCL354.
// The library fills a handle at the opening that every call passes. The
// printer always prints condensed; ordinary and double-width lines are
// gathered and printed in one call behind the alignment and font set-up.
#ifndef YV_PERTO_ADAPTADOR_HPP
#define YV_PERTO_ADAPTADOR_HPP

#include <string>

#include "emul_tags.hpp"

namespace perto {

#define PERTO_BIBLIOTECA "libPertoReceiptPrinter.so.1"

// PAPEL=: 1 low paper counts as paper out, 2 the status is never asked.
enum { kPapelPoucoEhFim = 1, kPapelNaoLido = 2 };

class adaptador : public emul::adaptador_tags {
 public:
  adaptador();

  int estado_papel() override;
  // The printer's text print: 0 printed.
  int imprime_tags(const std::string& texto) override;
  // The library's answer through the result mapper.
  int mapeia(int retorno);
  // The service PTR_Open is given.
  const char* servico() const;

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int trata_opcao_marca(const char* resto) override;
  std::string fecho_linhas() override { return "\n"; }
  int imprime_linhas(const std::string& texto) override;
  void corta() override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  // A call on the handle: its mapped answer, or the binding failure.
  template <typename F, typename... A>
  int chama_handle(int slot, A... a);

  void* impressora_ = nullptr;
  int papel_ = 0;
};

}  // namespace perto

#endif
