// The simulated keyboard controller of the rig installed as the hub's port
// access for as long as a test lives, with the controller's flags cleared.
#ifndef YV_TECPC_TESTE_HPP
#define YV_TECPC_TESTE_HPP

#include <gtest/gtest.h>

#include "rig.hpp"
#include "tecpc.h"

namespace pdteste {

class Controlador : public ::testing::Test {
 protected:
  Controlador() {
    const TECPC_portas p = {yvrig::PcKeyboardController::ioperm, yvrig::PcKeyboardController::inb,
                            yvrig::PcKeyboardController::outb};
    TECPC_usa_portas(&p);
    TECPC_ignora_controlador = 0;
    TECPC_houve_timeout = 0;
  }
  ~Controlador() override { TECPC_usa_portas(nullptr); }

  // The Gertec keyboard taken out of display mode, nothing recorded.
  void fora_do_modo_display(int tipo) {
    YVISL_gtec_ps2_encerra(tipo, 0);
    kbc.clear_writes();
  }

  yvrig::PcKeyboardController kbc;
};

}  // namespace pdteste

#endif
