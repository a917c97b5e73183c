// The SureMark receipt-printer adapter of libyvrpesuremark, over the maker's
// library "libtgcssuremark.so" (tag "TGC1", 20 slots): the models 0x80
// (receipt printer) and 0x9E (with a document station for cheques,
// authentication and CMC-7). Ordinary lines are gathered in a buffer of 511
// bytes and printed together in one imprimirTexto; double-width lines go at
// once between the tags "<n>" and "</n>", a blank after each character.
// The printer is set up (code page, condensed or normal print) through
// cmdDireto at the opening and before every text print. Cheques,
// authentication and CMC-7 need "checkLayouts.xml", the maker's layout file,
// in the working directory.
#ifndef YV_SUREMARK_ADAPTADOR_HPP
#define YV_SUREMARK_ADAPTADOR_HPP

#include <string>

#include "emul_adaptador.hpp"

namespace suremark {

#define SUREMARK_BIBLIOTECA "libtgcssuremark.so"
#define SUREMARK_ARQ_LAYOUTS "checkLayouts.xml"

// Model number of the version reply.
constexpr int kModelo = 94;

class adaptador : public emul::adaptador {
 public:
  adaptador();

  int estado_papel() override;
  void abre_gaveta() override;
  void avanca_papel(int linhas) override;
  int cheque(const char* banco, const char* valor, const char* data, const char* favorecido, const char* cidade,
             const char* texto) override;
  int prepara_slip(int flag, int* largura, int* linhas) override;
  int autentica(const char* texto) override;

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int descarrega(bool descarta) override;
  void descarta_comando() override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int gaveta_aberta() override;
  int documento_presente(int* presente) override;
  int ejeta() override;
  int le_cmc7_marca(std::string& linha) override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  void configura();
  void comando_direto(const unsigned char* bytes, int tam);
  int acumula(const char* linha);
  int imprime_texto(const char* linha, int dupla);
  // One imprimirTexto: 0 printed, 41 refused, or the binding's failure.
  int texto(const std::string& s);
  // Open, a document station and the layout file: 0, or why not.
  int prepara_documento(int erro_sem_estacao);
  int imprime_cheque(int banco, const char* valor, const char* data, const char* favorecido, const char* cidade,
                     const char* texto);

  std::string buffer_;
  bool descarregando_ = false;
  // The command that gathered last (motor_porta_comando) and how much the
  // buffer held before its first line.
  unsigned comando_ = 0;
  size_t antes_do_comando_ = 0;
};

}  // namespace suremark

#endif
