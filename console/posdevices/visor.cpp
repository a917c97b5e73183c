// The customer display's types, its three windows over the 80-position
// image, the device commands of each type and the physical-line mode.
#include <cstddef>
#include <cstring>

#include "posdevices_interno.hpp"
#include "tecpc.h"
#include "tecserial.h"
#include "tecvendor.h"
#include "visor.h"
#include "visor_interno.hpp"

using namespace yvposdev::visor;

// Keeps up to three windows, each with its own text and cursor, laid over one shared image of the
// display. YVIS_configura sets how many exist and YVIS_janela must place each before it accepts
// text. Writes go into the window's text and, outside physical mode, through poe_posicao into the
// image. In physical mode whole lines go to the image instead, and the windows are drawn again
// when it ends. Switching on or off, clearing and rotating act on the device itself, with commands
// chosen by YVIS_tipo.
static_assert(sizeof(POSDEVICES_nvmem) == 16 && offsetof(POSDEVICES_nvmem, tamanho) == 8 &&
              offsetof(POSDEVICES_nvmem, id) == 10 && offsetof(POSDEVICES_nvmem, flags) == 11);

namespace {

unsigned char g_bloco_nv = 0;

struct Janela {
  unsigned char texto[kPosicoes];
  // cursor counts from the window's left edge and origem from the start of the image. A largura of
  // 0 marks a window not placed yet.
  uint32_t cursor, origem, largura;
};
constexpr int kMaxJanelas = 3;
Janela g_janelas[kMaxJanelas] = {};
int g_njanelas = 0;
uint32_t g_invisivel = 0;
// While this is nonzero, window calls still change texto and cursor but leave the image to the
// physical lines.
uint32_t g_fisico = 0;

Janela* janela(int w) {
  // Callers rely on a width of at least 1: they take the cursor modulo the width and move width -
  // 1 bytes.
  if (w < 0 || w >= g_njanelas || w >= kMaxJanelas || g_janelas[w].largura == 0) return nullptr;
  return &g_janelas[w];
}

int64_t espera_cursor() { return YVIS_tespera_poscursor > 0 ? YVIS_tespera_poscursor : 0; }

void desenha(const Janela& j) {
  if (g_fisico != 0) return;
  // YVIS_janela keeps origem + largura within kPosicoes, so no position past the image is
  // addressed.
  for (uint32_t k = 0; k < j.largura; ++k) poe_posicao(static_cast<int>(j.origem + k), j.texto[k]);
}

void escreve(Janela& j, unsigned char c) {
  // YVIS_janela can narrow a window without touching its cursor: cursor 15 in a window now 10 wide
  // becomes 5.
  j.cursor %= j.largura;
  if (g_fisico == 0) poe_posicao(static_cast<int>(j.origem + j.cursor), c);
  j.texto[j.cursor] = c;
  j.cursor = (j.cursor + 1) % j.largura;
}

void limpa(Janela& j) {
  // Clears the whole array, not just the visible width, so a window widened later shows spaces
  // there.
  std::memset(j.texto, ' ', sizeof j.texto);
  j.cursor = 0;
  desenha(j);
  j.cursor = 0;
}

void prefixado(int byte) { YVISL_pc_envia_byte(byte, 1, 0); }
void fourth_envia(unsigned char* sequencia) { FourthSerial_envia_sequencia(YVIS_porta, sequencia); }

// The display's start sequence by type; false for a type that cannot be
// selected.
bool inicia(int t) {
  switch (t) {
    case 1: case 2: case 15:
      YVISL_pc_envia_byte(0xFF, 0, 900);
      prefixado(0x0C);
      prefixado(0x01);
      return true;
    case 4: case 5:
      YVISL_gtec_ps2_inicia(t, 0);
      YVISL_gtec_ps2_limpa_display(t, 0, 0);
      return true;
    // These types need no command here; the YVIS_dispon that follows in YVIS_muda_tipo switches
    // them on and clears them.
    case 6: case 7: case 8: case 11: case 18: return true;
    case 13: YVISL_gtec44usb_inicia(); return true;
    case 16:
      YVISL_gtec_ps2_envia_comando_simples(16, 0xFF, 2, 900);
      YVISL_gtec_ps2_envia_comando_simples(16, 0x00, 1, 0);
      YVISL_gtec_ps2_envia_comando_simples(16, 0x10, 1, 0);
      YVISL_gtec_ps2_inicia(16, 0);
      YVISL_gtec_ps2_limpa_display(16, 0, 0);
      return true;
    case 17:
      YVISL_gtec_ps2_envia_comando_simples(17, 0xFF, 2, 500);
      YVISL_gtec_ps2_inicia(17, 0);
      YVISL_gtec_ps2_envia_comando_simples(17, 0x01, 0, 0);
      return true;
    case 19: YVISL_itec55usb_inicia(1); return true;
    case 20: case 21: YVISL_gertec_tec_inicia(t); return true;
    default: return false;
  }
}

// Types whose device has no on/off: the flag is not touched either.
bool sem_liga_desliga(int t) { return t == 0 || t == 12 || t < 0 || t > 21; }

}  // namespace

extern "C" {

int32_t YVIS_porta = 0;
int64_t YVIS_max_repouso = 120;
int64_t YVIS_max_nao_atualizar = 1000;
uint8_t YVIS_sem_marcar_nv = 0;
// A one-byte block with id 1; the operator's windows use id 0.
POSDEVICES_nvmem YVIS_nvmem = {&g_bloco_nv, 1, 1, 0};

int YVIS_muda_tipo(int t) {
  // These two calls come before the type is checked, so they also take effect for -1, which keeps
  // the current type, and for a refused type.
  marca_refresh();
  zera_imagem();
  if (t == -1) return 0;
  if (t == 0) {
    YVIS_tipo = 0;
    return 0;
  }
  // Type 3 is stored and driven as type 2.
  const int guardado = t == 3 ? 2 : t;
  if (t < -1 || t > 21 || t == 9 || t == 10 || t == 12 || t == 14) return 1;
  // Must be stored before YVIS_dispon, which picks its commands by YVIS_tipo and also resets the
  // invisible flag.
  YVIS_tipo = guardado;
  inicia(guardado);
  YVIS_dispon();
  return 0;
}

int YVIS_configura(int n) {
  // -1 leaves the count as it is. Changing the count does not touch the placements, so windows
  // dropped by a lower count return as they were when it is raised again.
  if (n == -1) return 0;
  if (n > kMaxJanelas) return 1;
  g_njanelas = n;
  return 0;
}

int YVIS_janela(int w, int origem, int largura) {
  if (w < 0 || w >= g_njanelas || w >= kMaxJanelas || origem < 0 || origem >= kPosicoes || largura < 0) return 1;
  Janela& j = g_janelas[w];
  j.origem = static_cast<uint32_t>(origem);
  // Cut at the end of the image: with 80 positions, origin 70 and width 20 give width 10. Text and
  // cursor stay, and nothing is drawn until a later call does it.
  j.largura = static_cast<uint32_t>(largura < kPosicoes - origem ? largura : kPosicoes - origem);
  return 0;
}

void YVIS_cldsp(int w) {
  if (Janela* j = janela(w)) limpa(*j);
}

void YVIS_inidsp(void) {
  for (int w = 0; w < g_njanelas && w < kMaxJanelas; ++w) YVIS_cldsp(w);
  YVIS_flush();
}

void YVIS_poscur(int w, unsigned posicao) {
  // A position beyond the width wraps: 20 in a window 16 wide becomes 4.
  if (Janela* j = janela(w)) j->cursor = posicao % j->largura;
}

void YVIS_poedisp(int w, int c) {
  if (Janela* j = janela(w)) escreve(*j, static_cast<unsigned char>(c));
}

void YVIS_mensa(int w, const char* texto) {
  Janela* j = janela(w);
  if (j == nullptr || texto == nullptr) return;
  // Starts at the cursor and wraps at the right edge, but stops after one window width, so a
  // message never overwrites its own start. A shorter text leaves the other positions as they
  // were.
  for (uint32_t k = 0; k < j->largura && texto[k] != '\0'; ++k) escreve(*j, static_cast<unsigned char>(texto[k]));
}

void YVIS_melim(int w, const char* texto) {
  // Clearing also puts the cursor at 0, so the text starts at the left edge with spaces after it.
  YVIS_cldsp(w);
  YVIS_mensa(w, texto);
}

int YVIS_ledisp(int w) {
  Janela* j = janela(w);
  if (j == nullptr) return -1;
  j->cursor %= j->largura;
  // The cursor does not advance. Bytes from 0x80 up come back negative, 0xE7 as -25 for example.
  return static_cast<signed char>(j->texto[j->cursor]);
}

int YVIS_lecur(int w) {
  const Janela* j = janela(w);
  return j != nullptr ? static_cast<int>(j->cursor) : -1;
}

int YVIS_largura(int w) {
  const Janela* j = janela(w);
  return j != nullptr ? static_cast<int>(j->largura) : 16;
}

void YVIS_refvisor(int w) {
  if (const Janela* j = janela(w)) desenha(*j);
}

void YVIS_refvisores(void) {
  // Drawn in index order, so where windows overlap the higher number is written last.
  for (int w = 0; w < g_njanelas && w < kMaxJanelas; ++w) YVIS_refvisor(w);
}

void YVIS_dspesq(int w) {
  Janela* j = janela(w);
  if (j == nullptr) return;
  // Shifts left by one: "ABCD" becomes "BCD ". Source and target overlap, hence memmove. The
  // cursor stays where it was.
  std::memmove(j->texto, j->texto + 1, j->largura - 1);
  j->texto[j->largura - 1] = ' ';
  desenha(*j);
}

void YVIS_dspdir(int w) {
  Janela* j = janela(w);
  if (j == nullptr) return;
  // Shifts right by one: "ABCD" becomes " ABC", and the last character is lost.
  std::memmove(j->texto + 1, j->texto, j->largura - 1);
  j->texto[0] = ' ';
  desenha(*j);
}

void YVIS_rotvisor(int w, int direcao) {
  Janela* j = janela(w);
  if (j == nullptr) return;
  const uint32_t n = j->largura - 1;
  // Nonzero rotates left, "ABCD" to "BCDA"; zero rotates right, "ABCD" to "DABC". The character
  // leaving the window is saved before the move overwrites it.
  if (direcao != 0) {
    const unsigned char primeiro = j->texto[0];
    std::memmove(j->texto, j->texto + 1, n);
    j->texto[n] = primeiro;
  } else {
    const unsigned char ultimo = j->texto[n];
    std::memmove(j->texto + 1, j->texto, n);
    j->texto[0] = ultimo;
  }
  desenha(*j);
}

void YVIS_dispon(void) {
  const int t = YVIS_tipo;
  if (sem_liga_desliga(t)) return;
  g_invisivel = 0;
  // For types 6 to 8, 11, 13 and 18 to 21 this also sends the clear command that YVIS_limpdisp
  // uses. The window texts are not changed.
  switch (t) {
    case 1: case 2: case 15: prefixado(0x0C); break;
    case 4: case 5: case 16: case 17: YVISL_gtec_ps2_habilita_display(t, 0); break;
    case 6: case 7:
      GertecSerial_env_com_simples(YVIS_porta, 0x0C);
      GertecSerial_env_com_simples(YVIS_porta, 0x01);
      break;
    case 8:
      fourth_envia(yvposdev::fourth::z2_liga);
      fourth_envia(yvposdev::fourth::z2_limpa);
      break;
    case 11:
      KT44Serial_env_com_simples(YVIS_porta, 0x0C);
      KT44Serial_env_com_simples(YVIS_porta, 0x01);
      break;
    case 13:
      YVISL_gtec44usb_modo_cursor(0);
      YVISL_gtec44usb_limpa();
      break;
    case 18:
      YVISL_smaktec_modo_cursor(0);
      YVISL_smaktec_limpa();
      break;
    case 19:
      YVISL_itec55usb_modo_cursor(1);
      YVISL_itec55usb_limpa(1);
      break;
    case 20: case 21:
      YVISL_gertec_tec_modo_cursor(t, 0);
      YVISL_gertec_tec_limpa(t);
      break;
    default: break;
  }
}

void YVIS_dispoff(void) {
  const int t = YVIS_tipo;
  if (sem_liga_desliga(t)) return;
  // The flag covers the whole display, not one window. Types without a case below send no command,
  // and only YVIS_invisivel reflects the change.
  g_invisivel = 1;
  switch (t) {
    case 1: case 2: case 15: prefixado(0x08); break;
    case 4: case 5: case 16: case 17: YVISL_gtec_ps2_desabilita_display(t, 0); break;
    case 6: case 7: GertecSerial_env_com_simples(YVIS_porta, 0x08); break;
    case 11: KT44Serial_env_com_simples(YVIS_porta, 0x08); break;
    default: break;
  }
}

int YVIS_invisivel(void) { return static_cast<int>(g_invisivel); }

void YVIS_limpdisp(void) {
  const int t = YVIS_tipo;
  bool limpou = true;
  switch (t) {
    case 1: case 2: case 3: case 15: prefixado(0x01); break;
    case 4: case 5: case 16: YVISL_gtec_ps2_limpa_display(t, 0, 0); break;
    case 17:
      YVISL_gtec_ps2_envia_comando_simples(17, 0x01, 0, 0);
      YVISL_gtec_ps2_envia_comando_simples(17, 0x02, 0, 0);
      break;
    case 6: case 7: GertecSerial_env_com_simples(YVIS_porta, 0x01); break;
    case 8: fourth_envia(yvposdev::fourth::z2_limpa); break;
    case 11: KT44Serial_env_com_simples(YVIS_porta, 0x01); break;
    case 13: YVISL_gtec44usb_limpa(); break;
    case 18: YVISL_smaktec_limpa(); break;
    case 19: YVISL_itec55usb_limpa(1); break;
    case 20: case 21: YVISL_gertec_tec_limpa(t); break;
    default: limpou = false; break;
  }
  // The image is reset only when a clear command went out, so it keeps step with the device. The
  // windows keep their texts, and YVIS_refvisores can draw them again.
  if (limpou) {
    cursor_no_inicio();
    zera_imagem();
  }
  YVIS_flush();
}

void YVIS_rotdisp(int direcao) {
  const int t = YVIS_tipo;
  const bool esq = direcao != 0;
  // Turns what the device shows; neither the window texts nor the image are changed here. Types
  // without a case only reach the flush.
  switch (t) {
    case 1: case 2: case 15: prefixado(esq ? 0x18 : 0x1C); break;
    case 17: YVISL_gtec_ps2_envia_comando_simples(17, esq ? 0x18 : 0x1C, 0, espera_cursor()); break;
    case 6: case 7: GertecSerial_env_com_simples(YVIS_porta, esq ? 0x18 : 0x1C); break;
    case 8: fourth_envia(esq ? yvposdev::fourth::z7_esquerda : yvposdev::fourth::z7_direita); break;
    case 11: KT44Serial_env_com_simples(YVIS_porta, esq ? 0x18 : 0x1C); break;
    default: break;
  }
  YVIS_flush();
}

uint32_t* YVIS_ledspfisico(uint32_t* linha) {
  if (linha == nullptr) return nullptr;
  // Packs one value per byte, lines lowest: 2 lines of 40 columns give 0x2802 in the low 16 bits.
  const Tipo& r = tipo_atual();
  *linha = uint32_t(r.linhas) | uint32_t(r.colunas) << 8 | uint32_t(r.flag) << 16 | uint32_t(r.rajada) << 24;
  return linha;
}

void YVIS_fisico_ativa(void) {
  if (g_fisico == 0) {
    // Must be set before YVIS_fisico_limpa, because YVIS_fisico_linha does nothing while the mode
    // is off.
    g_fisico = 1;
    zera_imagem();
    YVIS_fisico_limpa();
    reinicia_envio();
  }
  YVIS_flush();
}

void YVIS_fisico_desativa(void) {
  if (g_fisico != 0) {
    // Must be cleared before YVIS_refvisores, because desenha draws nothing in physical mode.
    // Texts written to the windows in the meantime appear now.
    g_fisico = 0;
    zera_imagem();
    reinicia_envio();
    YVIS_refvisores();
  }
  YVIS_flush();
}

void YVIS_fisico_limpa(void) {
  for (int n = 0; n < tipo_atual().linhas; ++n) YVIS_fisico_linha(n, "");
}

void YVIS_fisico_linha(int n, const char* texto) {
  // Outside physical mode the call is ignored, so the windows' image is not disturbed.
  if (g_fisico == 0 || n < 0 || n >= tipo_atual().linhas) return;
  const char* s = texto != nullptr ? texto : "";
  for (int k = 0; k < kColunasLinha; ++k) {
    const int p = n * kColunasLinha + k;
    if (p >= kPosicoes) break;
    // The pointer stops at the terminating zero, so the rest of the line is filled with spaces;
    // text beyond kColunasLinha is dropped. A null or empty text therefore blanks the line.
    poe_posicao(p, *s != '\0' ? static_cast<unsigned char>(*s++) : ' ');
  }
}

void YVIS_encerra(void) {
  // Comes before the switch, since some types close their device there.
  YVIS_flush();
  switch (YVIS_tipo) {
    case 13: YVISL_gtec44usb_encerra(); break;
    case 19: YVISL_itec55usb_encerra(); break;
    case 20: case 21:
      YVIS_limpdisp();
      YVISL_gertec_tec_encerra(YVIS_tipo);
      break;
    default: break;
  }
}

}  // extern "C"
