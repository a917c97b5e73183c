// The customer display's refresh engine: finds the positions whose character
// differs from what the device was sent and sends them a burst per step.
#include <cstring>
#include <string>

#include "magcard.h"
#include "posdevices.h"
#include "posdevices_interno.hpp"
#include "rtclock.h"
#include "serport.h"
#include "tecpc.h"
#include "tecserial.h"
#include "tecvendor.h"
#include "visor.h"
#include "visor_interno.hpp"

namespace yvposdev::visor {

namespace {

// The row index is the display type and the fields are lines, columns, flag and burst, so row 16
// means 2 lines of 33 columns sent at most 4 characters per step. Inserting a row would shift the
// types after it.
constexpr Tipo kTipos[] = {
    {1, 40, 0, 10}, {2, 40, 1, 8},  {2, 16, 1, 8},  {2, 16, 1, 16}, {2, 40, 0, 4},  {2, 40, 0, 4},
    {2, 16, 0, 16}, {2, 40, 0, 16}, {2, 40, 0, 16}, {2, 20, 0, 20}, {2, 20, 0, 20}, {2, 40, 0, 16},
    {2, 40, 0, 16}, {2, 40, 0, 4},  {2, 40, 0, 16}, {2, 40, 1, 40}, {2, 33, 0, 4},  {2, 40, 0, 16},
    {2, 40, 1, 40}, {2, 32, 0, 32}, {2, 40, 0, 40}, {2, 33, 0, 33},
};
constexpr int kTipos_n = sizeof kTipos / sizeof kTipos[0];
static_assert(kTipos_n == 22);

constexpr int kQuadroMax = 16;  // characters in one serial frame
constexpr int64_t kFlushSegundos = 30;

unsigned char g_desejada[kPosicoes];
// What the device is taken to show. The value 0 means not yet sent, and since it differs from a
// blank, even blank positions get written.
unsigned char g_enviada[kPosicoes];
int g_varre = 0;
// Where the device's own cursor should be. While it equals the scan position, consecutive bursts
// need no new cursor command.
int g_cursor = 0;
// The last position sent, or the one where a search without differences began. The refresh ends
// when the scan comes back to it.
int g_ultimo = kPosicoes;  // none sent since the last change
bool g_pendente = false;
RTCLOCK_momento g_prazo_repouso = 0;

bool g_iniciado = false;
// Fills both images once, on first use. Starting a refresh is left to the callers, because
// g_pendente is not touched.
void inicia_imagens() {
  if (g_iniciado) return;
  g_iniciado = true;
  std::memset(g_desejada, ' ', sizeof g_desejada);
  std::memset(g_enviada, 0, sizeof g_enviada);
}

RTCLOCK_momento agora() { return RTCLOCK_tempo_sistema(nullptr); }
int64_t espera_cursor() { return YVIS_tespera_poscursor > 0 ? YVIS_tespera_poscursor : 0; }
int64_t espera_caracter() { return YVIS_tespera_escrcarac > 0 ? YVIS_tespera_escrcarac : 0; }
int proxima(int p) { return (p + 1) % kPosicoes; }

// Columns past the type's width on its lines are never sent.
bool difere(int p) {
  // With 16 columns (type 2), positions 16..39 and 56..79 never count as different, whatever the
  // windows put there.
  const Tipo& t = tipo_atual();
  if (p / kColunasLinha < t.linhas && p % kColunasLinha >= t.colunas) return false;
  return g_desejada[p] != g_enviada[p];
}

// Marks the scan position as sent and moves scan and device cursor on together, 79 wrapping to 0.
// Callers that need the position or its character afterwards must read it first.
unsigned char toma() {
  const unsigned char c = g_desejada[g_varre];
  g_ultimo = g_varre;
  g_enviada[g_varre] = c;
  g_varre = proxima(g_varre);
  g_cursor = proxima(g_cursor);
  return c;
}

void reinicia_enviada() {
  std::memset(g_enviada, 0, sizeof g_enviada);
  const Tipo& t = tipo_atual();
  for (int l = 0; l < t.linhas; ++l)
    for (int c = t.colunas; c < kColunasLinha; ++c) g_enviada[l * kColunasLinha + c] = ' ';
}

bool gertec_ps2(int t) { return t == 4 || t == 5 || t == 16 || t == 17; }
bool serial(int t) { return t == 6 || t == 7 || t == 8 || t == 11; }

void fourth(const std::string& comando_e_dados) {
  unsigned char s[2 + 3 + kQuadroMax + 2];
  // For "P00" n is 6: s[0] holds 6, then come 0x02, the three characters and 0x14 at s[5]. The
  // count already includes the check byte, which is not filled in here.
  const size_t n = comando_e_dados.size() + 3;  // STX, DC4 and the check byte
  s[0] = static_cast<unsigned char>(n);
  s[1] = 0x02;
  std::memcpy(s + 2, comando_e_dados.data(), comando_e_dados.size());
  s[n - 1] = 0x14;
  FourthSerial_envia_sequencia(YVIS_porta, s);
}

// Moves the device cursor; false when a Gertec PS/2 move failed.
bool move_cursor(int t) {
  const int linha = g_varre / kColunasLinha, coluna = g_varre % kColunasLinha;
  const int endereco = 0x80 + 0x40 * linha + coluna;
  switch (t) {
    case 1: case 2: case 3: YVISL_pc_envia_byte(endereco, 1, espera_cursor()); break;
    case 15: YVISL_pc_envia_byte(endereco, 1, YVIS_tespera_poscursor > 0 ? YVIS_tespera_poscursor : 5); break;
    case 4: case 5: case 16: case 17:
      if (YVISL_gtec_ps2_posic_cursor(t, coluna + 1, linha + 1, 0, espera_cursor(), 1) == 0) return false;
      break;
    case 6: case 7: GertecSerial_env_com_simples(YVIS_porta, endereco); break;
    case 8: fourth(std::string{'P', char('0' + linha), char('0' + coluna)}); break;
    case 11: KT44Serial_env_com_simples(YVIS_porta, endereco); break;
    case 13: YVISL_gtec44usb_posic_cursor(coluna + 1, linha + 1); break;
    case 18: YVISL_smaktec_posic_cursor(coluna + 1, linha + 1); break;
    case 19: YVISL_itec55usb_posic_cursor(1, linha, coluna); break;
    case 20: YVISL_gertec_tec_posic_cursor(20, linha, coluna); break;
    case 21: YVISL_gertec_tec_posic_cursor(21, linha + 1, coluna + 1); break;
    default: break;
  }
  return true;
}

// A serial frame rewrites short runs of unchanged positions rather than
// spending a cursor command: the next character is taken while one of the
// next `olhar` positions differs.
bool ainda_ha(int olhar, int k, int rajada) {
  // The look-ahead shrinks to the room left in the burst and the frame, so unchanged characters
  // are taken only when the changed one behind them still fits. At a full frame n is 0 and the
  // answer is false.
  int n = olhar;
  if (rajada - k < n) n = rajada - k;
  if (kQuadroMax - k < n) n = kQuadroMax - k;
  for (int i = 0, p = g_varre; i < n; ++i, p = proxima(p))
    if (difere(p)) return true;
  return false;
}

std::string quadro(int olhar, int rajada) {
  std::string s;
  while (ainda_ha(olhar, static_cast<int>(s.size()), rajada)) s += static_cast<char>(toma());
  return s;
}

// The changed characters from the scan position, at most `maximo`.
std::string texto(int maximo) {
  std::string s;
  // The first character is taken unchecked, so the scan must stand on a changed position, as passo
  // makes sure before calling escreve.
  do s += static_cast<char>(toma());
  while (static_cast<int>(s.size()) < maximo && difere(g_varre));
  return s;
}

void escreve(int t, int rajada) {
  switch (t) {
    case 1: case 2: case 3: case 15: {
      TECPC_desabilita();
      YVISL_pc_envia_byte(0x08, 0, 0);
      int k = 0;
      do {
        YVISL_pc_envia_byte(g_desejada[g_varre], 0, espera_caracter());
        toma();
        ++k;
      } while (k < rajada && (t == 15 || difere(g_varre)));
      YVISL_pc_envia_byte(0x09, 0, 0);
      TECPC_habilita();
      return;
    }
    case 4: case 5: case 16: case 17: {
      YVISL_gtec_ps2_habilita_display(t, 0);
      int k = 0;
      for (;;) {
        const int p = g_varre;
        YVISL_gtec_ps2_envia_comando_simples(t, g_desejada[p], 2, espera_caracter());
        toma();
        ++k;
        // The device does not wrap at a line's end: its cursor stays at
        // column 39, and the next step moves it.
        if (p % kColunasLinha == kColunasLinha - 1) {
          g_cursor = p;
          break;
        }
        if (k >= rajada || !difere(g_varre)) break;
      }
      YVISL_gtec_ps2_desabilita_display(t, 0);
      return;
    }
    case 6: case 7: {
      // The literal is split because D is a hex digit and would otherwise be read as part of the
      // \x1b escape.
      const std::string s = "\x1b" "D" + quadro(6, rajada);
      if (s.size() > 2)
        TecSerial_enviou_bloco(YVIS_porta, reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), 5);
      return;
    }
    case 8: {
      const std::string s = quadro(14, rajada);
      if (!s.empty()) fourth("Z2" + s);
      return;
    }
    case 11: {
      const std::string c = quadro(6, rajada);
      if (c.empty()) return;
      const std::string s = std::string{char(0xA5), char(c.size())} + c;
      TecSerial_enviou_bloco(YVIS_porta, reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), 5);
      return;
    }
    // Five changed characters with a burst of 4 leave as 4 and then 1 in the next step, with no
    // cursor move between them because toma kept g_cursor level with the scan.
    case 13: YVISL_gtec44usb_escreve_texto(texto(rajada).c_str()); return;
    case 18: {
      const std::string s = texto(rajada);
      YVISL_smaktec_modo_cursor(0);
      YVISL_smaktec_escreve_texto(s.c_str());
      return;
    }
    case 19: {
      const std::string s = texto(rajada);
      YVISL_itec55usb_escreve_texto(1, s.c_str(), int(s.size()));
      return;
    }
    case 20: case 21: YVISL_gertec_tec_escreve_texto(t, texto(rajada).c_str()); return;
    case 9: case 10: case 14: return;  // no device: the refresh stays pending here
    // Types without a case, such as 0, only mark the position as sent, so their refresh still
    // comes to an end.
    default: toma(); return;
  }
}

// The pass is complete: some types take their cursor home. False when a
// Gertec PS/2 move failed.
bool cursor_para_casa(int t) {
  if (gertec_ps2(t)) {
    if (YVISL_gtec_ps2_posic_cursor(t, 1, 1, 0, espera_cursor(), 1) == 0) return false;
  } else if (t == 8) {
    FourthSerial_envia_sequencia(YVIS_porta, yvposdev::fourth::z7_inicio);
  } else if (t == 18) {
    YVISL_smaktec_posic_cursor(1, 1);
  } else {
    return true;
  }
  g_cursor = 0;
  return true;
}

void passo() {
  inicia_imagens();
  const RTCLOCK_momento now = agora();
  // A deadline of 0 means none is set. It is set once when the display goes idle and not pushed
  // back by later idle steps.
  if (g_prazo_repouso != 0 && now >= g_prazo_repouso) {
    reinicia_envio();
    g_prazo_repouso = 0;
    return;
  }
  if (!g_pendente) {
    if (g_prazo_repouso == 0) g_prazo_repouso = now + (YVIS_max_repouso < 1 ? 120 : YVIS_max_repouso);
    return;
  }
  g_prazo_repouso = 0;
  const int t = YVIS_tipo;
  if (!difere(g_varre)) {
    // After a send at 4 the scan stands at 5, and 79 unchanged positions bring it back to 4, which
    // proves a whole lap without differences. With nothing sent yet, the current position becomes
    // the mark.
    if (g_ultimo != g_varre) {
      if (g_ultimo >= kPosicoes) g_ultimo = g_varre;
      g_varre = proxima(g_varre);
      return;
    }
    g_pendente = false;
    if (!cursor_para_casa(t)) reinicia_envio();
    return;
  }
  // Position 0 gets a cursor command even when g_cursor already says 0, which realigns the device
  // on each write that starts there.
  if (g_cursor != g_varre || g_varre == 0) {
    if (!move_cursor(t)) {
      reinicia_envio();
      return;
    }
    g_cursor = g_varre;
    if (t == 11 && g_varre == 0) POSDEVICES_espera_em_milisegundos(90);
  }
  escreve(t, tipo(t).rajada);
}

void drena_serial() {
  if (!serial(YVIS_tipo) || nSERIALstatusTX(YVIS_porta) < 1) return;
  const int n = nSERIALstatusTX(YVIS_porta);
  // The limit is in seconds and the division is whole: 12 queued bytes give 36 / 10 + 3 = 6
  // seconds.
  const RTCLOCK_momento limite = agora() + 3 * n / 10 + 3;
  while (agora() < limite) {
    SERPORT_escalador();
    if (nSERIALstatusTX(YVIS_porta) == 0) return;
  }
}

}  // namespace

const Tipo& tipo(int t) { return kTipos[t >= 0 && t < kTipos_n ? t : 0]; }
const Tipo& tipo_atual() { return tipo(YVIS_tipo); }

void poe_posicao(int p, unsigned char c) {
  inicia_imagens();
  if (p < 0 || p >= kPosicoes || g_desejada[p] == c) return;
  g_desejada[p] = c;
  // An idle scan jumps straight to the change. A running one keeps its place, and clearing
  // g_ultimo makes it go a full lap, so a change behind it is still found.
  if (!g_pendente) {
    g_pendente = true;
    g_varre = p;
  }
  g_ultimo = kPosicoes;
}

// YVIS_tipo must already hold the new type, since the columns past its width are marked here. No
// refresh is started; marca_refresh or reinicia_envio does that.
void zera_imagem() {
  g_iniciado = true;
  std::memset(g_desejada, ' ', sizeof g_desejada);
  reinicia_enviada();
}

void reinicia_envio() {
  inicia_imagens();
  reinicia_enviada();
  g_varre = 0;
  g_pendente = true;
}

void marca_refresh() {
  g_pendente = true;
  g_ultimo = kPosicoes;
}

// Neither the images nor g_pendente change, so characters already marked as sent are not written
// again by this alone.
void cursor_no_inicio() {
  g_cursor = 0;
  g_varre = 0;
}

}  // namespace yvposdev::visor

using namespace yvposdev::visor;

extern "C" {

void YVIS_escalador(void) {
  if (ECF9MAG_em_andamento() == 1) return;
  passo();
}

// The first loop waits for the scan to leave its starting position and the second for its return,
// both under one deadline. A burst can step over the start, 78 to 2 past 0 for instance, and then
// the loop runs on until a later return or the end of the refresh. While a card is being read the
// steps do nothing, so a pending refresh can use up the whole limit. Draining the serial queue
// comes on top of it.
void YVIS_flush(void) {
  const RTCLOCK_momento prazo = agora() + kFlushSegundos;
  const int p = g_varre;
  bool acabou = false;
  while (!acabou && g_varre == p && g_pendente) {
    if (agora() >= prazo) acabou = true;
    else YVIS_escalador();
  }
  while (!acabou && g_varre != p && g_pendente) {
    if (agora() >= prazo) acabou = true;
    else YVIS_escalador();
  }
  drena_serial();
}

}  // extern "C"
