// The serial port set-up of the fiscal printers' lines.
#include "rotinas_serial.hpp"

#include "serport.h"

namespace rotinas {

void configura_porta_serial(int porta, int velocidade, int stop_bits) {
  nSERIALconf(porta, velocidade, stop_bits, 0, 8, 0);
  n_ativaSERIAL(porta);
  nSERIALreset(porta);
  nSERIALativaDTR(porta);
  nSERIALmodoRTS(porta, 0);
  nSERIALativaRTS(porta);
  nSERIALiniciaTX(porta);
  nSERIALiniciaRX(porta);
}

}  // namespace rotinas
