// The set-up of a fiscal printer's serial port, the same sequence in every
// driver that speaks to the printer over a line.
#ifndef YV_ROTINAS_SERIAL_HPP
#define YV_ROTINAS_SERIAL_HPP

namespace rotinas {

// Stores the port's settings (stop-bit code 1 one bit, 3 two bits; no parity,
// 8 data bits) and opens it when not open, then activates it, reopens it with
// those settings, raises DTR and RTS and empties both rings.
void configura_porta_serial(int porta, int velocidade, int stop_bits);

}  // namespace rotinas

#endif
