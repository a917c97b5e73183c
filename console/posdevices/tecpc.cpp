// The PC keyboard controller's ports and the two PS/2 display protocols over
// them, with the port access replaceable by a simulated controller.
#include "tecpc.h"

#include <sys/io.h>

#include <chrono>

#include "posdevices.h"
#include "posdevices_interno.hpp"
#include "rtclock.h"

extern "C" {
uint8_t TECPC_ultimo_status = 0;
uint8_t TECPC_ignora_controlador = 0;
uint8_t TECPC_houve_timeout = 0;
uint8_t TECPC_ultimo_comando = 0;
uint8_t TECPC_ultimo_dado = 0;
}

namespace {

constexpr unsigned short kDados = TECPC_PORTA_DADOS;
constexpr unsigned short kComando = TECPC_PORTA_COMANDO;
constexpr int kSaidaCheia = 0x01;    // a byte waits at port 0x60
constexpr int kEntradaCheia = 0x02;  // the controller has not taken the last byte

int maquina_permissao(unsigned long primeira, unsigned long quantas, int liga) {
  return ::ioperm(primeira, quantas, liga);
}
unsigned char maquina_le(unsigned short porta) { return ::inb(porta); }
void maquina_escreve(unsigned char valor, unsigned short porta) { ::outb(valor, porta); }

const TECPC_portas kMaquina = {maquina_permissao, maquina_le, maquina_escreve};
TECPC_portas g_portas = kMaquina;
bool g_acesso = false;
// The Gertec keyboard is in display mode.
bool g_modo_display = false;

bool acesso() {
  if (!g_acesso) g_acesso = g_portas.permissao(kDados, kComando - kDados + 1, 1) == 0;
  return g_acesso;
}

uint8_t le_status() {
  TECPC_ultimo_status = g_portas.le(kComando);
  return TECPC_ultimo_status;
}

// A missing controller must not freeze the POS: the first polls only count,
// then one second on the clock.
bool espera_pronto() {
  constexpr int kPollsSoContados = 65534;
  for (int i = 0; i < kPollsSoContados; ++i)
    if ((le_status() & kEntradaCheia) == 0) return true;
  const RTCLOCK_momento prazo = RTCLOCK_tempo_sistema(nullptr) + 1;
  for (;;) {
    if ((le_status() & kEntradaCheia) == 0) return true;
    if (RTCLOCK_tempo_sistema(nullptr) >= prazo) break;
  }
  TECPC_houve_timeout = 1;
  return false;
}

// The Gertec check after each byte: a controller that timed out meanwhile
// lost the byte, so the keyboard is enabled again and the step fails.
bool verifica(int64_t espera_ms) {
  if (espera_ms > 0) POSDEVICES_espera_em_milisegundos(espera_ms);
  if (TECPC_houve_timeout == 0) return true;
  TECPC_enable();
  TECPC_houve_timeout = 0;
  return false;
}

bool envia(int byte, int64_t espera_ms) {
  TECPC_outbyte(byte);
  return verifica(espera_ms);
}

int byte_entra(int tipo) { return tipo == 4 ? 0xFB : 0xE7; }
int byte_sai(int tipo) { return tipo == 4 ? 0xFC : 0xE8; }

bool entra(int tipo, int64_t espera_ms) {
  if (!verifica(espera_ms)) return false;
  if (g_modo_display) return true;
  if (!envia(byte_entra(tipo), espera_ms)) return false;
  g_modo_display = true;
  return true;
}

bool sai(int tipo, int64_t espera_ms) {
  if (!verifica(espera_ms)) return false;
  if (!g_modo_display) return true;
  if (!envia(byte_sai(tipo), espera_ms)) return false;
  g_modo_display = false;
  return true;
}

bool tenta_comando(int tipo, int byte, int modo, int64_t w) {
  switch (modo) {
    case 1: return sai(tipo, w) && envia(0xDB, w) && envia(byte, w) && entra(tipo, w);
    case 2: return envia(byte, w);
    default: return entra(tipo, w) && envia(byte, w) && sai(tipo, w);
  }
}

bool tenta_cursor(int tipo, int coluna, int linha, int modo, int64_t w, bool sair) {
  if (tipo == 17) {
    const int base = linha == 2 ? 0xC0 : 0x80;
    const int endereco = coluna < 1 ? base : base + coluna - 1;
    return entra(tipo, w) && envia(endereco, w) && (!sair || sai(tipo, w));
  }
  if (modo == 1)
    return sai(tipo, w) && envia(0xD6, w) && envia(coluna, w) && envia(linha, w) && entra(tipo, w);
  return entra(tipo, w) && envia(0x09, w) && envia(coluna, w) && envia(linha, w) && (!sair || sai(tipo, w));
}

// The cursor's fields as the type sends them: type 17 one display address
// of 0x80 or 0xC0 plus the column less one, within its line's 64 addresses
// (column 65 of line 1 would be column 1 of line 2); the others the column
// and the row as one byte each.
bool cursor_cabe(int tipo, int coluna, int linha) {
  if (tipo == 17) return coluna <= 64;
  return yvposdev::cabe_no_byte(coluna) && yvposdev::cabe_no_byte(linha);
}

template <typename F>
int tenta(int vezes, F&& tentativa) {
  for (int i = 0; i < vezes; ++i)
    if (tentativa()) return 1;
  return 0;
}

}  // namespace

extern "C" {

void TECPC_usa_portas(const TECPC_portas* portas) {
  g_portas = portas != nullptr && portas->permissao != nullptr && portas->le != nullptr && portas->escreve != nullptr
                 ? *portas
                 : kMaquina;
  g_acesso = false;
}

void TECPC_outbyte(int byte) {
  if (!yvposdev::cabe_no_byte(byte)) return;
  TECPC_ultimo_dado = static_cast<uint8_t>(byte);
  if (!acesso() || !espera_pronto()) return;
  g_portas.escreve(static_cast<unsigned char>(byte), kDados);
}

int TECPC_comando(int comando) {
  if (!yvposdev::cabe_no_byte(comando)) return 0;
  TECPC_ultimo_comando = static_cast<uint8_t>(comando);
  if (!acesso() || !espera_pronto()) return 0;
  g_portas.escreve(static_cast<unsigned char>(comando), kComando);
  return espera_pronto() ? 1 : 0;
}

void TECPC_enable(void) {
  if (acesso()) g_portas.escreve(0xF4, kDados);
}

int TECPC_status(void) { return acesso() ? le_status() : 0; }

int TECPC_inbyte(void) {
  if (!acesso() || (le_status() & kSaidaCheia) == 0) return -1;
  return g_portas.le(kDados);
}

void TECPC_habilita(void) {
  if (TECPC_ignora_controlador == 0) TECPC_comando(0xAE);
}

void TECPC_desabilita(void) {
  if (TECPC_ignora_controlador == 0) TECPC_comando(0xAD);
}

int TECPC_reset(void) {
  // The self-test was timed in ticks of the PC's 18.2 Hz timer. Taken as
  // ticks of this process's CPU clock they are 54 microseconds, shorter than
  // any keyboard's self-test and than one read under load, so the reset
  // answered 2 by chance: the ticks are kept and measured in real time.
  constexpr std::chrono::microseconds kTick{54925};
  constexpr auto kEspera = 54 * kTick, kDepoisDoAA = 16 * kTick;
  using relogio = std::chrono::steady_clock;
  TECPC_outbyte(0xFF);
  const auto inicio = relogio::now();
  while (relogio::now() - inicio < kEspera) {
    const int b = TECPC_inbyte();
    if (b == 0xAA) {
      const auto depois = relogio::now();
      while (relogio::now() - depois < kDepoisDoAA) {
      }
      return 0;
    }
    if (b == 0xFC) return 1;
  }
  return 2;
}

void YVISL_pc_envia_byte(int byte, int prefixado, int64_t espera_ms) {
  if (!yvposdev::cabe_no_byte(byte)) return;
  if (prefixado != 0) {
    TECPC_desabilita();
    TECPC_outbyte(0xA0);
  }
  TECPC_outbyte(byte);
  if (prefixado != 0) TECPC_habilita();
  if (espera_ms > 0) POSDEVICES_espera_em_milisegundos(espera_ms);
}

int YVISL_gtec_ps2_habilita_display(int tipo, int64_t espera_ms) { return entra(tipo, espera_ms) ? 1 : 0; }

int YVISL_gtec_ps2_desabilita_display(int tipo, int64_t espera_ms) { return sai(tipo, espera_ms) ? 1 : 0; }

int YVISL_gtec_ps2_envia_comando_simples(int tipo, int byte, int modo, int64_t espera_ms) {
  if (!yvposdev::cabe_no_byte(byte)) return 0;
  return tenta(10, [&] { return tenta_comando(tipo, byte, modo, espera_ms); });
}

int YVISL_gtec_ps2_posic_cursor(int tipo, int coluna, int linha, int modo, int64_t espera_ms, int sai) {
  if (!cursor_cabe(tipo, coluna, linha)) return 0;
  return tenta(5, [&] { return tenta_cursor(tipo, coluna, linha, modo, espera_ms, sai != 0); });
}

int YVISL_gtec_ps2_inicia(int tipo, int64_t espera_ms) {
  g_modo_display = false;
  return YVISL_gtec_ps2_habilita_display(tipo, espera_ms);
}

int YVISL_gtec_ps2_encerra(int tipo, int64_t espera_ms) {
  g_modo_display = true;
  return YVISL_gtec_ps2_desabilita_display(tipo, espera_ms);
}

int YVISL_gtec_ps2_limpa_display(int tipo, int modo, int64_t espera_ms) {
  return YVISL_gtec_ps2_envia_comando_simples(tipo, modo == 1 ? 0xD4 : 0x0C, modo, espera_ms);
}

}  // extern "C"
