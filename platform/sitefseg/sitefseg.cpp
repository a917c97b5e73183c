// Stand-in for the PIN-pad security extension: SEObtemSenhaClienteDireto records its call and answers from the script.
//
// Script: "status" (default "00") is copied into the 3-byte status and
// "resultado" (default empty) into the 30-byte result, both data lists.
#include <string>

#include "roteiro.hpp"

TECUSB_EXPORTA int SEObtemSenhaClienteDireto(char* resultado, const char* dados, const char* bloco,
                                             const char* chave_secreta, char* status) {
  roteiro::anota("SEObtemSenhaClienteDireto",
                 {roteiro::texto(dados), roteiro::texto(bloco, 80), roteiro::texto(chave_secreta)});
  std::string s = "00", r;
  roteiro::dados("status", s);
  roteiro::dados("resultado", r);
  roteiro::copia(status, 3, s);
  roteiro::copia(resultado, 30, r);
  return 0;
}
