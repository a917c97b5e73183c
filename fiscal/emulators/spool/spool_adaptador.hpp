// The spool-file printer adapter of libyvrpespool: it prints nothing
// itself. Every printed line goes into a spool file of the engine's state
// directory and the printer's state comes from flag files there, kept by
// an outside printing program; the authentication text is handed over
// with a handshake of flag files. The files are the engine's numbered
// state files.
#ifndef YV_SPOOL_ADAPTADOR_HPP
#define YV_SPOOL_ADAPTADOR_HPP

#include <string>

#include "motor_porta.h"

namespace spool {

// The numbered files.
enum Arquivo {
  kSpool = 1,        // printed lines, appended
  kPapel = 2,        // paper present (the printing program)
  kGaveta = 5,       // drawer opened (the drawer command)
  kAutenticacao = 7,  // the authentication text
  kPronta = 12,      // printer ready (the printing program)
  kEnviada = 13,     // job submitted: file 12 renamed
  kImpressa = 14,    // job printed (the printing program)
  kFalhou = 15,      // job failed (the printing program)
};

class adaptador : public motor_porta {
 public:
  int colunas() override { return 56; }
  int modelo() override { return 91; }
  int linhas_avanco() override { return 8; }
  int capacidades() override { return 3; }
  int tem_cmc7() override { return 0; }
  int tem_guilhotina() override { return 0; }
  int estado() override { return estado_papel(); }
  int sensores() override;
  int estado_papel() override;
  int imprime_linha(const char* texto, int expandido) override;
  void avanca_papel(int linhas) override;
  void abre_gaveta() override;
  int autentica(const char* texto) override;
  int codigo_barras(int tipo, const char* dados) override;
  int qrcode(const char* dados) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  int numero_info() override { return 22; }

  // The authentication text as the printing program takes it: LF as CR LF,
  // the bytes 0xEC and 0xEE switch expanded print on, 0xED and 0xEF off,
  // each expanded character behind a blank.
  static std::string converte_autenticacao(const char* texto);

 private:
  // Appends to the spool: 0, else 1.
  int acrescenta(const std::string& bytes);
  // A line of a text block, cut to the columns and at most 60 characters.
  void linha_bloco(const std::string& linha);
  // A text in lines of the columns, each line feed starting a new one.
  void bloco_em_linhas(const char* texto);
};

}  // namespace spool

#endif
