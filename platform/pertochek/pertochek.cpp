// Stand-in for the Perto cheque library: the five functions record their calls and answer the script (default 1).
//
// RecComm copies the next item of the data list "RecComm.resposta" (at most
// 255 bytes) into the caller's buffer.
#include <string>

#include "roteiro.hpp"

TECUSB_FUNCAO_TEXTO(IniComm, 1)
TECUSB_FUNCAO0(EndComm, 1)
TECUSB_FUNCAO_TEXTO(EnvComm, 1)
TECUSB_FUNCAO1(SerialBusy, 1)

TECUSB_EXPORTA int RecComm(int espera, char* buffer) {
  roteiro::anota("RecComm", {std::to_string(espera)});
  std::string r;
  roteiro::dados("RecComm.resposta", r);
  roteiro::copia(buffer, 256, r);
  return roteiro::resposta("RecComm", 1);
}
