// The print journal of the generation-2 emulator libraries: a port laid
// between the engine and the adapter that appends every printed line,
// barcode, QR code, cheque, logo and document print as a typed block to the
// journal of the current document (libyvjournal, YFDET_*), then has the
// adapter print it unless printing is switched off. The transfer command
// 0x79 9930 switches journal and printing; each document start refreshes the
// document key under which the journal files its blocks.
//
// Block kinds: 0 logo ("imprimiu logotipo"; the older form also a document
// print "FW_cmd_string(n,"text")"), 1 barcode data, 2 barcode frame lines
// (older form), 3 cheque fields or the CMC-7 buffer, 4 CMC-7 frame lines
// (older), 5 QR code data, 6 QR code frame lines (older), 7 a line or free
// text 0x21 or an authentication text, 8 a double-width line or free text
// 0x22, 10 constants, 12 the text of a QR code (newest), 13 a feed or cut
// (16-bit count, newest), 14 and 15 a document print's sub-address (32-bit)
// and text with its NUL (newest). Integers are little-endian.
//
// Journal failures are not reported: an object that cannot be created
// leaves the layer inactive and printing goes on.
#ifndef YV_EMUL_JORNAL_HPP
#define YV_EMUL_JORNAL_HPP

#include <cstdint>
#include <string>

#include "emul_perfil.hpp"
#include "journal.h"

namespace emul {

class porta_jornal : public camada {
 public:
  // The form and the date of the day start's key come from the profile.
  porta_jornal(motor_porta& adaptador, const perfil& p);
  ~porta_jornal() override;
  porta_jornal(const porta_jornal&) = delete;
  porta_jornal& operator=(const porta_jornal&) = delete;

  // The command executor below the guarded one: free text is not run while
  // printing is off (0, reply length 0) and is recorded whatever its result;
  // every other code runs the engine's executor.
  int executa(int codigo, const char* texto, unsigned char* resposta, int* tam) override;

  // The current document key (empty before the first document).
  const char* chave() const { return chave_; }
  // Rebuilds the key from the working memory: the next COO when proximo is
  // nonzero, the clock's date instead of the movement date when relogio is.
  void chave_documento(int proximo, int relogio);

  // Switches of 0x79 9930 and the identity of query 300.
  void liga_jornal(char c) override;
  void liga_impressao(char c) override;
  void fecha_jornal() override;
  void texto_jornal(char* out, size_t tam) override;

  // The port operations: each records, then calls the adapter.
  void inicia() override { a_.inicia(); }
  int trata_argumento(const char* t) override { return a_.trata_argumento(t); }
  int colunas() override;
  int modelo() override { return a_.modelo(); }
  int linhas_avanco() override;
  int flag_impressora() override { return a_.flag_impressora(); }
  int capacidades() override { return a_.capacidades(); }
  int tem_cmc7() override;
  int le_cmc7(char* out, size_t size) override;
  int tem_cheque() override { return a_.tem_cheque(); }
  int estado() override { return imprime() ? a_.estado() : 0; }
  int sensores() override;
  int imprime_linha(const char* linha, int dupla) override;
  void pausa_ocupada() override { a_.pausa_ocupada(); }
  void abre_gaveta() override;
  void avanca_papel(int linhas) override;
  int cheque(const char* banco, const char* valor, const char* data, const char* favorecido, const char* cidade,
             const char* texto) override;
  int prepara_slip(int flag, int* largura, int* linhas) override { return a_.prepara_slip(flag, largura, linhas); }
  int prepara_autenticacao(int a, int l, int e, int t, int* largura, int* linhas) override;
  int autentica(const char* texto) override;
  int codigo_barras(int tipo, const char* dados) override;
  int qrcode(const char* dados) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  int logotipo() override;
  int imprime_xml(int subendereco, const char* texto) override;
  int numero_info() override { return a_.numero_info(); }
  void texto_info(char* out, size_t size) override;
  void texto_info_2(char* out, size_t size) override { a_.texto_info_2(out, size); }
  int estado_papel() override { return a_.estado_papel(); }
  int tem_guilhotina() override { return a_.tem_guilhotina(); }
  void inicio_documento(int relogio) override;
  int fecha_vinculado_agora() override { return a_.fecha_vinculado_agora(); }
  int fecha_relatorio_agora() override { return a_.fecha_relatorio_agora(); }
  int pronta() override { return a_.pronta(); }
  void descarta_comando() override { a_.descarta_comando(); }
  void atende() override { a_.atende(); }

 private:
  bool novo() const { return forma_ == forma_jornal::novo; }
  bool imprime() const { return !sem_impressao_; }
  // The journal is on and its object exists or can be made now.
  bool ativo();
  YFDET* objeto();
  void bloco(const void* dados, size_t n, int tipo);
  void bloco(const std::string& s, int tipo) { bloco(s.data(), s.size(), tipo); }
  // A printed text as recorded: cut at max characters, LF, CR or NUL.
  static std::string corta(const char* texto, int max);
  // The first time its bit is clear, while the journal is active.
  bool constante_pendente(int numero);
  void constante(int numero, int valor);
  void constante(int numero, const char* texto);
  int com_constante(int numero, int valor);
  void moldura(int tipo, const std::string& titulo, int tipo_dados, const std::string& dados);

  motor_porta& a_;
  const forma_jornal forma_;
  const bool data_relogio_;
  YFDET* j_ = nullptr;
  bool ligado_ = false;
  bool sem_impressao_ = false;
  char chave_[YFDET_TAM_CHAVE + 1] = {};
  uint32_t constantes_ = 0;
};

}  // namespace emul

#endif
