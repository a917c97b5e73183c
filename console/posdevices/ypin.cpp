// The PIN keypad: its type and port, switching it on and off and reading the
// keys of the stand-alone serial keypads.
#include "ypin.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "posdevices_interno.hpp"
#include "rtclock.h"
#include "serport.h"
#include "tecpc.h"
#include "tecserial.h"
#include "visor.h"
#include "yv_number.hpp"

extern "C" {
int32_t YPIN_tipo = 0;
int32_t YPIN_porta = 0;
}

namespace {

constexpr int kPortaPadrao = 2;

bool teclado_serial(int t) { return t == 1 || t == 3 || t == 8; }

// The decimal value of a field read whole; a field that is no number (empty,
// a letter, digits before a letter, past an int) is none of the types or
// ports, as -1 is: read up to its first other character it was type 0, no
// keypad, or another port.
int decimal(std::string_view s) { return yv::number_as<int>(s).value_or(-1); }

// Four changes of the tenths-of-a-second digit: 300 to 400 ms, which the
// keyboard needs between switching modes.
void espera_decimos() {
  RTCLOCK_ftime_reg r;
  RTCLOCK_ftime_exec(&r);
  int antes = r.milisegundos / 100;
  for (int mudancas = 0; mudancas < 4;) {
    RTCLOCK_ftime_exec(&r);
    const int agora = r.milisegundos / 100;
    if (agora != antes) {
      ++mudancas;
      antes = agora;
    }
  }
}

void ps2_pin(int byte) {
  espera_decimos();
  TECPC_desabilita();
  TECPC_outbyte(byte);
  TECPC_habilita();
}

void abre_porta(int t, int porta) {
  constexpr int k1200 = 4, k2400 = 5;
  yvposdev::abre_porta_serial(porta, t == 3 ? k2400 : k1200, t == 1 ? 7 : 8);
}

void libera_porta(int porta) {
  nSERIALreset(porta);
  nSERIALdesativaDTR(porta);
  nSERIALmodoRTS(porta, 0);
  nSERIALdesativaRTS(porta);
  nSERIALiniciaTX(porta);
  nSERIALiniciaRX(porta);
}

void liga(bool ligar) {
  const int t = YPIN_tipo, porta = YPIN_porta;
  switch (t) {
    case 1: case 3: case 8:
      if (ligar) abre_porta(t, porta);
      else libera_porta(porta);
      return;
    case 2: ps2_pin(ligar ? 0xA3 : 0xA4); return;
    case 4:
      YVIS_flush();
      if (ligar) espera_decimos();
      return;
    case 5: case 6: GertecSerial_env_esc_byte(porta, ligar ? 'B' : 'C'); return;
    case 7:
      FourthSerial_envia_sequencia(porta, ligar ? yvposdev::fourth::z6_pin_liga : yvposdev::fourth::z6_pin_desliga);
      return;
    case 9: KT44Serial_env_um_byte(porta, ligar ? 0xA3 : 0xA4); return;
    default: return;
  }
}

// The key codes of the serial keypads: digits 1..9 give 9, 19, ... 89.
int codigo(int t, int byte) {
  static constexpr char kTipo1[] = "bRJaQIdTL";
  static constexpr char kDigitos[] = "123456789";
  const char* digitos = t == 1 ? kTipo1 : kDigitos;
  if (byte <= 0 || byte > 127) return -1;
  if (const char* p = std::strchr(digitos, byte)) return static_cast<int>(p - digitos) * 10 + 9;
  const char zero = t == 1 ? 'P' : '0', asterisco = t == 1 ? '`' : '*', cerquilha = t == 1 ? 'H' : '#';
  if (byte == zero) return 109;
  if (byte == asterisco) return 99;
  if (byte == cerquilha) return 119;
  return -1;
}

}  // namespace

extern "C" {

int YPIN_configura(const char* texto) {
  if (texto == nullptr) return 0;
  const std::string s(texto, yv::bounded_len(texto, 20));
  const size_t virgula = s.find(',');
  const int t = decimal(std::string_view(s).substr(0, virgula));
  if (t == 0) {
    YPIN_tipo = 0;
    return 0;
  }
  if (t < 1 || t > 9) return 1;
  YPIN_tipo = t;
  if (t == 2 || t == 4) {
    YPIN_porta = -1;
    return 0;
  }
  int porta = kPortaPadrao;
  if (virgula != std::string::npos) {
    const std::string_view resto = std::string_view(s).substr(virgula + 1);
    const int p = decimal(resto.substr(0, resto.find(',')));
    if (p >= 1 && p <= 8) porta = p;
  }
  YPIN_porta = porta;
  switch (t) {
    case 5: TecSerial_programa_porta(porta, TECSERI_GERTEC); break;
    case 6: TecSerial_programa_porta(porta, TECSERI_GERTEC_CHAVE); break;
    case 7: TecSerial_programa_porta(porta, TECSERI_FOURTH); break;
    case 9: TecSerial_programa_porta(porta, TECSERI_KT44); break;
    default: break;
  }
  return 0;
}

void YPIN_habilita(void) { liga(true); }
void YPIN_desabilita(void) { liga(false); }

int YPIN_veio_tecla(unsigned char* tecla) {
  if (tecla == nullptr || !teclado_serial(YPIN_tipo)) return 0;
  const int b = nSERIALleRX(YPIN_porta);
  if (b < 0) return 0;
  const int c = codigo(YPIN_tipo, b);
  if (c < 0) return 0;
  *tecla = static_cast<unsigned char>(c);
  return 1;
}

}  // extern "C"
