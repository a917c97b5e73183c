// Serial POS keyboards (Gertec, Fourth, KT44): installation and programming, the frame senders and the receive hooks that turn received bytes into BIOS key words.
#include "tecserial.h"

#include <array>
#include <cstdint>

#include "conkbd.h"
#include "magcard.h"
#include "posdevices.h"
#include "posdevices_interno.hpp"
#include "rtclock.h"
#include "serport.h"
#include "yv_boundary.hpp"

namespace yvposdev {

// Configures the port before activating it, then resets it, raises the DTR and RTS lines and
// starts transmission and reception last. No step's result is looked at, so the caller learns
// nothing of a port that failed to open.
void abre_porta_serial(int porta, int velocidade, int bits) {
  nSERIALconf(porta, velocidade, 1, 0, bits, 0);
  n_ativaSERIAL(porta);
  nSERIALreset(porta);
  nSERIALativaDTR(porta);
  nSERIALmodoRTS(porta, 0);
  nSERIALativaRTS(porta);
  nSERIALiniciaTX(porta);
  nSERIALiniciaRX(porta);
}

}  // namespace yvposdev

namespace yvposdev::fourth {

// Count, the frame's bytes, and room for the check byte.
unsigned char z2_limpa[7] = {6, 0x02, 0x5A, 0x32, 0x01, 0x14, 0};
// The count is the array's size less one, since it includes the check byte: here six bytes plus
// the check make 7. The arrays can't be const, because FourthSerial_envia_sequencia writes the
// check into the last element.
unsigned char z2_liga[8] = {7, 0x02, 0x5A, 0x32, 0x10, 0x30, 0x14, 0};
unsigned char z7_esquerda[7] = {6, 0x02, 0x5A, 0x37, 0x18, 0x14, 0};
unsigned char z7_direita[7] = {6, 0x02, 0x5A, 0x37, 0x1C, 0x14, 0};
unsigned char z7_inicio[7] = {6, 0x02, 0x5A, 0x37, 0x80, 0x14, 0};
unsigned char z6_pin_liga[7] = {6, 0x02, 0x5A, 0x36, 0x30, 0x14, 0};
unsigned char z6_pin_desliga[7] = {6, 0x02, 0x5A, 0x36, 0x31, 0x14, 0};
unsigned char z5_programa[8] = {7, 0x02, 0x5A, 0x35, 0x30, 0x30, 0x14, 0};
unsigned char q4_cartao_liga[7] = {6, 0x02, 0x51, 0x34, 0x30, 0x14, 0};
unsigned char q4_cartao_desliga[7] = {6, 0x02, 0x51, 0x34, 0x31, 0x14, 0};

}  // namespace yvposdev::fourth

namespace {

constexpr int kTempoFrame = 3;  // seconds to queue one frame
constexpr unsigned char kEsc = 0x1B;
// Marks a byte without a key. Zero in the low byte can't serve, as real words such as 0x0300 and
// 0x7100 have it.
constexpr uint16_t kSemTecla = 0xFFFF;
// Also fixes the table size: the last block written by faz_tabela_a, 208 + 13, ends exactly here.
constexpr int kMaiorByte = 221;  // bytes above have no key
using Tabela = std::array<uint16_t, kMaiorByte + 1>;

struct Tecla {
  uint8_t scan;
  const char* caracteres;  // what the key gives, plain and shifted
};

// The keys of a US-layout PC keyboard that carry printable characters.
constexpr Tecla kTeclasUS[] = {
    {0x02, "1!"}, {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"}, {0x07, "6^"}, {0x08, "7&"},
    {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"}, {0x0D, "=+"}, {0x10, "qQ"}, {0x11, "wW"},
    {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"}, {0x15, "yY"}, {0x16, "uU"}, {0x17, "iI"}, {0x18, "oO"},
    {0x19, "pP"}, {0x1A, "[{"}, {0x1B, "]}"}, {0x1E, "aA"}, {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"},
    {0x22, "gG"}, {0x23, "hH"}, {0x24, "jJ"}, {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""},
    {0x29, "`~"}, {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"}, {0x30, "bB"},
    {0x31, "nN"}, {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"}, {0x39, " "},
};

// BIOS words of Alt+F10, Alt+F1 to Alt+F9, Alt+F11 and Alt+F12, so indices 1 to 9 match the
// function key's number.
constexpr uint16_t kFuncoes[12] = {0x7100, 0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00,
                                   0x6D00, 0x6E00, 0x6F00, 0x7000, 0x8B00, 0x8C00};
// A low byte of 0xE0 or 0 means no character; the key glue then answers the scan code with bit 7,
// as 0x48E0 gives 0xC8.
constexpr uint16_t kSetas[12] = {0x48E0, 0x47E0, 0x5C00, 0x50E0, 0x4FE0, 0x5D00,
                                 0x52E0, 0x49E0, 0x8500, 0x53E0, 0x51E0, 0x8600};
// F1 to F9 in order, with a shifted function key at indices 2, 5, 8, 11 and 13.
constexpr uint16_t kF1aF12[14] = {0x3B00, 0x3C00, 0x5900, 0x3D00, 0x3E00, 0x5A00, 0x3F00,
                                  0x4000, 0x8700, 0x4100, 0x4200, 0x8800, 0x4300, 0x5B00};

// Scan code in the high byte, character in the low one: 0x1E and 'a' give 0x1E61.
constexpr uint16_t palavra(uint8_t scan, int caractere) {
  return static_cast<uint16_t>((scan << 8) | (caractere & 0xFF));
}

// Table A (handler 1): the keyboard sends what a PC keyboard would type.
constexpr Tabela faz_tabela_a() {
  Tabela t{};
  // Bytes that no later step fills, such as 140 to 143 and 204 to 207, stay without a key.
  for (auto& w : t) w = kSemTecla;
  uint8_t scan_letra[26] = {};
  for (const Tecla& k : kTeclasUS) {
    for (const char* c = k.caracteres; *c != '\0'; ++c) {
      t[static_cast<unsigned char>(*c)] = palavra(k.scan, *c);
      // Only the lower-case letter records the scan code; the control codes below need it.
      if (*c >= 'a' && *c <= 'z') scan_letra[*c - 'a'] = k.scan;
    }
  }
  // Must run before the fixed entries: it gives byte 8 the word of Ctrl+H and byte 13 that of
  // Ctrl+M, which Backspace and Enter then replace. Byte 9 keeps Ctrl+I, 0x1709.
  for (int c = 1; c <= 26; ++c) t[c] = palavra(scan_letra[c - 1], c);  // Ctrl and the letter
  t[0] = 0x0300;
  t[8] = 0x0E08;
  t[13] = 0x1C0D;
  t[27] = 0x011B;
  t[28] = 0x2B1C;
  t[29] = 0x1B1D;
  t[30] = 0x071E;
  t[31] = 0x0C1F;
  t[127] = 0x0E7F;
  for (int i = 0; i < 12; ++i) {
    t[128 + i] = kFuncoes[i];
    t[144 + i] = kFuncoes[i];
    t[192 + i] = kSetas[i];
  }
  for (int i = 0; i < 14; ++i) t[208 + i] = kF1aF12[i];
  return t;
}

// Table B (handlers 2 and 3): keyboards whose number keys send other codes.
constexpr Tabela faz_tabela_b() {
  Tabela t = faz_tabela_a();
  // Pairs of received byte and key word; bytes not listed keep table A's word. The number rows
  // swap: '1' (49) gives '7' (0x0837) and '7' (55) gives '1' (0x0231), while '4', '5', '6' and '0'
  // are unchanged.
  constexpr uint16_t trocas[][2] = {
      {9, 0x0F09},   {11, 0x0E08},  {24, 0x0625},  {33, 0x0837},  {35, 0x0A39},  {36, 0x0534},
      {37, 0x0635},  {38, 0x0231},  {40, 0x0433},  {41, 0x0B30},  {42, 0x0332},  {49, 0x0837},
      {50, 0x0938},  {51, 0x0A39},  {55, 0x0231},  {56, 0x0332},  {57, 0x0433},  {64, 0x0938},
      {91, 0x0340},  {93, 0x092A},  {94, 0x0736},  {123, 0x0423}, {125, 0x0524}, {194, 0x075E},
      {197, 0x0423}, {204, 0x0221}, {210, 0x0826}, {213, 0x0A28}, {221, 0x0B29},
  };
  for (const auto& p : trocas) t[p[0]] = p[1];
  return t;
}

constexpr Tabela kTabelaA = faz_tabela_a();
constexpr Tabela kTabelaB = faz_tabela_b();
// Checked while compiling, so a slip in the fill order or block offsets stops the build.
static_assert(kTabelaA[9] == 0x1709 && kTabelaA[32] == 0x3920 && kTabelaA[33] == 0x0221);
static_assert(kTabelaA[48] == 0x0B30 && kTabelaA[65] == 0x1E41 && kTabelaA[97] == 0x1E61);
static_assert(kTabelaA[140] == kSemTecla && kTabelaA[191] == kSemTecla && kTabelaA[207] == kSemTecla);

// These numbers are the cases of SERPORT_trata_byte_recebido and SERPORT_buffer_enchendo and must
// change together with them; 0 means an unknown protocol.
int tratador_do_protocolo(int protocolo) {
  switch (protocolo) {
    case TECSERI_GERTEC: return 1;
    case TECSERI_GERTEC_CHAVE: return 2;
    case TECSERI_FOURTH: return 1;
    case TECSERI_KT44: return 3;
    default: return 0;
  }
}

}  // namespace

extern "C" {

// An unknown protocol is refused before the port is touched. The handler is registered before the
// port is opened, so it is in place when reception starts. TECSERI_OK doesn't prove that the
// programming frames went out, as TecSerial_programa_porta reports nothing.
int TECSERI_instala(int porta, int protocolo) {
  return yv::guard(TECSERI_RECUSADO, [&] {
    const int tratador = tratador_do_protocolo(protocolo);
    if (tratador == 0) return TECSERI_RECUSADO;
    if (SERPORT_tratamento_especial(porta, tratador) != 0) return TECSERI_RECUSADO;
    if (protocolo == TECSERI_GERTEC || protocolo == TECSERI_GERTEC_CHAVE) SERPORT_controla_fluxo(porta, SERPORT_FLUXO_RTS);
    TecSerial_programa_porta(porta, protocolo);
    return TECSERI_OK;
  });
}

// Opens the port even for an unknown protocol, which then gets no frame.
void TecSerial_programa_porta(int porta, int protocolo) {
  yv::guard_void([&] {
    yvposdev::abre_porta_serial(porta, SERPORT_VELOC_9600, 8);
    switch (protocolo) {
      case TECSERI_GERTEC: GertecSerial_env_esc_byte(porta, 'A'); break;
      case TECSERI_GERTEC_CHAVE:
        GertecSerial_env_esc_byte(porta, 'A');
        TecSerial_dorme(2);
        GertecSerial_env_esc_byte(porta, 'L');
        GertecSerial_env_esc_byte(porta, 'M');
        GertecSerial_env_esc_byte(porta, 'S');
        break;
      case TECSERI_FOURTH:
        FourthSerial_envia_sequencia(porta, yvposdev::fourth::z5_programa);
        FourthSerial_envia_sequencia(porta, yvposdev::fourth::z2_liga);
        break;
      case TECSERI_KT44: KT44Serial_env_com_simples(porta, 0x01); break;
      default: break;
    }
  });
}

// Answers 1 once every byte is queued, and also for n = 0 with a non-null pointer. After a 0, the
// first bytes may already have been queued.
int TecSerial_enviou_bloco(int porta, const unsigned char* bytes, int n, int segundos) {
  return yv::guard(0, [&] {
    if (bytes == nullptr || n < 0) return 0;
    const RTCLOCK_momento inicio = RTCLOCK_tempo_sistema(nullptr);
    int i = 0;
    while (i < n) {
      const int r = nSERIALtransm(porta, bytes[i]);
      // A full queue retries the same byte; any other failure ends the block.
      if (r == SERPORT_OK)
        ++i;
      else if (r != SERPORT_CHEIO)
        return 0;
      // The clock counts whole seconds and the test is strict, so a limit of 3 gives up when it
      // reads start + 4. A last byte accepted late still succeeds.
      if (i < n && RTCLOCK_tempo_sistema(nullptr) > inicio + segundos) return 0;
    }
    return 1;
  });
}

void TecSerial_dorme(int segundos) {
  // Widened before multiplying, so a large count of seconds can't overflow an int.
  if (segundos > 0) yv::guard_void([&] { yvposdev::espera_com_serial(static_cast<int64_t>(segundos) * 1000); });
}

int GertecSerial_env_esc_byte(int porta, int byte) {
  // Refused rather than cut: 0x141 would otherwise go out as 'A'.
  if (!yvposdev::cabe_no_byte(byte)) return 0;
  const unsigned char f[] = {kEsc, static_cast<unsigned char>(byte)};
  return TecSerial_enviou_bloco(porta, f, sizeof f, kTempoFrame);
}

int GertecSerial_env_com_simples(int porta, int byte) {
  if (!yvposdev::cabe_no_byte(byte)) return 0;
  const unsigned char f[] = {kEsc, 'F', static_cast<unsigned char>(byte)};
  return TecSerial_enviou_bloco(porta, f, sizeof f, kTempoFrame);
}

int KT44Serial_env_um_byte(int porta, int byte) {
  if (!yvposdev::cabe_no_byte(byte)) return 0;
  const unsigned char f[] = {static_cast<unsigned char>(byte)};
  return TecSerial_enviou_bloco(porta, f, sizeof f, kTempoFrame);
}

int KT44Serial_env_com_simples(int porta, int byte) {
  if (!yvposdev::cabe_no_byte(byte)) return 0;
  const unsigned char f[] = {0xA0, static_cast<unsigned char>(byte)};
  return TecSerial_enviou_bloco(porta, f, sizeof f, kTempoFrame);
}

// The buffer needs sequencia[0] + 1 elements, as the check, the XOR of elements 1 to n - 1, is
// stored at index n. For z2_liga, n is 7, the check is 0x5E, seven bytes go out and the wait is 42
// ms. The wait follows even when queueing failed.
void FourthSerial_envia_sequencia(int porta, unsigned char* sequencia) {
  yv::guard_void([&] {
    if (sequencia == nullptr || sequencia[0] < 2) return;
    const int n = sequencia[0];
    unsigned char verificacao = 0;
    for (int i = 1; i < n; ++i) verificacao = static_cast<unsigned char>(verificacao ^ sequencia[i]);
    sequencia[n] = verificacao;
    TecSerial_enviou_bloco(porta, sequencia + 1, n, kTempoFrame);
    // The keyboard digests a frame at about 5 ms a byte.
    yvposdev::espera_com_serial(static_cast<int64_t>(n) * 5 + 7);
  });
}

void SERPORT_trata_byte_recebido(int tratador, int byte) {
  yv::guard_void([&] {
    const Tabela* tabela = nullptr;
    switch (tratador) {
      case 2:
        // The lock comes first because its prefix 0x21 is also '!', which table B would turn into
        // a '7'. A byte the lock takes never reaches the card reader.
        if (ECF9CHAV_tratou(byte) != 0 || ECF9_tratou_mag_serial(byte) != 0) return;
        tabela = &kTabelaB;
        break;
      case 3:
        if (ECF9_tratou_mag_serial(byte) != 0) return;
        // Dropped although table B has words for them; the lower-case letters still pass.
        if (byte == 'D' || byte == 'E' || byte == 'H' || byte == 'P') return;
        tabela = &kTabelaB;
        break;
      case 1: tabela = &kTabelaA; break;
      default: return;
    }
    // Tested after the lock and card hooks, so they see bytes above the table too.
    if (byte < 0 || byte > kMaiorByte) return;
    const uint16_t w = (*tabela)[static_cast<std::size_t>(byte)];
    if (w != kSemTecla) CONKBD_poe_no_buffer(w);
  });
}

int SERPORT_buffer_enchendo(int tratador) {
  // Handler 3 is answered 0 however full the keyboard buffer is.
  if (tratador != 1 && tratador != 2) return 0;
  const int r = CONKBD_buffer_enchendo();
  return r == CONKBD_QUASE_CHEIO ? 2 : r == CONKBD_ENCHENDO ? 1 : 0;
}

}  // extern "C"
