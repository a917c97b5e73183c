// The serial port number the receipt-emulator driver passes before every command.
#include "emul_entrada.hpp"

namespace emul {

namespace {
int g_porta = 0;
}  // namespace

int porta_serial() { return g_porta; }
void define_porta_serial(int porta) { g_porta = porta; }

}  // namespace emul
