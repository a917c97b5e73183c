// The operator's message windows kept in one persistent memory block and
// passed on to the console windows.
#include "v9.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conwin.h"
#include "kigy.h"
#include "yv_exit.hpp"

extern "C" {
// Keeps the text, write position and off flag of up to 32 message windows in V9_buffer and mirrors
// the changes to the console windows. V9_inidsp must run first: it starts the console, lays out
// one record and one text area per window and returns the block to be saved. The text writers
// first call sincroniza, so a presentation that needs it gets the old memory before the new write,
// then change the buffer and draw only when the window is on. The changed bit in V9_nvmem is set
// by comparing old and new bytes, so rewriting the same text leaves it alone. Failed console calls
// end the process through exige.
unsigned char V9_buffer[V9_TAM_BUFFER] = {};
int32_t V9_tambuf = V9_TAM_BUFFER;
POSDEVICES_nvmem V9_nvmem = {V9_buffer, V9_TAM_BUFFER, 0, 0};
uint8_t V9_sem_marcar_nv = 0;
}

namespace {

// Byte 0 plus 32 records of 8 bytes fill offsets 0 to 256, so texts start at 257 however many
// windows are in use.
constexpr int kInicioTextos = 257;
constexpr int kTamMinimo = 50;
constexpr int kLinhaMax = 100;

// Set only after YIG_AbreJanela(0) has succeeded, so V9_fimdsp closes window 0 only if it was
// opened.
bool g_janela0_aberta = false;
// Ended once: the exit handler after the POS's own V9_fimdsp must not end
// the console windows again (that waits for presentations long gone).
bool g_iniciado = false;
// Stays false when the registration answers false, so the next V9_inidsp tries again; once true,
// repeated starts add no second handler.
bool g_saida_registrada = false;
uint8_t g_atividade = 0;

// A failing console-window call leaves the screen unknown: the process ends.
int exige(int numero, int resposta) {
  if (resposta != 0) {
    std::fprintf(stderr, "v9,%d: %s\n", numero, YIG_MsgErro(YIG_coderro));
    std::exit(1);
  }
  return resposta;
}

// Records start at 8 * n + 1, so their 16-bit fields lie at odd offsets and are read byte by byte.
// Bytes 0x21 0x03 give 0x0321, which is 801.
unsigned le16(int at) { return V9_buffer[at] | unsigned(V9_buffer[at + 1]) << 8; }
void poe16(int at, unsigned v) {
  V9_buffer[at] = static_cast<unsigned char>(v);
  V9_buffer[at + 1] = static_cast<unsigned char>(v >> 8);
}

int tambuf() { return std::clamp<int32_t>(V9_tambuf, 0, V9_TAM_BUFFER); }

void marca() { V9_nvmem.flags |= 1; }
// Covers text changes only. The layout written by V9_inidsp and a corrected window count call
// marca directly, so V9_sem_marcar_nv does not hold them back.
void marca_texto() {
  if ((V9_sem_marcar_nv & 1) == 0) marca();
}

// The window count, held to the 32 records the memory has.
int janelas() {
  // A restored block may hold up to 255 here. The count is corrected in the memory itself, and
  // marked, so loops over the result stay within the records.
  if (V9_buffer[0] > V9_MAX_JANELAS) {
    V9_buffer[0] = V9_MAX_JANELAS;
    marca();
  }
  return V9_buffer[0];
}

// One window's record and text inside the memory. A restored memory may hold
// anything: the text is cut to the buffer.
struct Janela {
  int n;
  int reg() const { return 8 * n + 1; }
  bool desligada() const { return V9_buffer[reg()] != 0; }
  void desliga(bool d) { V9_buffer[reg()] = d ? 1 : 0; }
  unsigned posicao() const { return le16(reg() + 2); }
  void posiciona(unsigned p) { poe16(reg() + 2, p); }
  int inicio() const { return kInicioTextos + static_cast<int>(le16(reg() + 6)); }
  int tamanho() const {
    // With offset 2300 the text starts at 2557 and at most 3 bytes remain, whatever size the
    // record gives. An offset beyond the buffer gives 0, which janela refuses.
    const int t = static_cast<int>(le16(reg() + 4));
    const int cabe = V9_TAM_BUFFER - inicio();
    return cabe <= 0 ? 0 : std::min(t, cabe);
  }
  unsigned char* texto() const { return V9_buffer + inicio(); }
};

// The window when valid (and holding a text), else nothing.
bool janela(int w, Janela& j) {
  if (w < 0 || w >= V9_MAX_JANELAS || w >= V9_buffer[0]) return false;
  j = Janela{w};
  // Callers divide by the text size, so a window of size 0 must not pass.
  return j.tamanho() > 0;
}

// Replays the memory to the presentations that connected since.
void sincroniza() {
  if (YIG_precisa_sincronizar() == 0) return;
  const int n = janelas();
  // Window 0 is not replayed. Each text stops at its first zero byte, so bytes stored behind a
  // zero stay in memory only.
  for (int w = 1; w < n; ++w) {
    Janela j{w};
    if (j.desligada() || j.tamanho() == 0) continue;
    exige(216, YIG_poe_sincro(w, -1, 36));
    for (int k = 0; k < j.tamanho() && j.texto()[k] != 0; ++k) exige(233, YIG_poe_sincro(w, k, j.texto()[k]));
  }
  YIG_fim_sincro();
}

void poe_caracter(const Janela& jc, unsigned char c) {
  // A Janela holds only the window number, so this copy works on the same record and the position
  // advances for the caller too.
  Janela j = jc;
  const int t = j.tamanho();
  const int p = static_cast<int>(j.posicao() % unsigned(t));
  // The comparison must come before the store, or no change would ever be seen.
  if (j.texto()[p] != c) marca_texto();
  j.texto()[p] = c;
  if (!j.desligada()) exige(552, YIG_poedisp(j.n, p, c));
  j.posiciona(static_cast<unsigned>((p + 1) % t));
}

}  // namespace

extern "C" {

POSDEVICES_nvmem* V9_inidsp(int n) {
  n = std::clamp(n, 0, V9_MAX_JANELAS);
  exige(144, YIG_inicia_modo_grafico(n));
  g_iniciado = true;
  // Registered only after the console has started.
  if (!g_saida_registrada) g_saida_registrada = yv::at_library_exit([](void*) { V9_fimdsp(); });
  V9_buffer[0] = static_cast<unsigned char>(n);
  // Offsets 0 and 1 are set aside for windows that do not fit; these all share those two bytes.
  int deslocamento = 2;
  for (int i = 0; i < n; ++i) {
    const int t = std::max(YIG_Linhas(i) * YIG_Colunas(i) + 1, kTamMinimo);
    const int reg = 8 * i + 1;
    // With the full 2560 bytes and offset 1704 in use, 599 bytes remain: a window of 801 is
    // refused, but a later one of 50 still gets offset 1704.
    if (t < tambuf() - deslocamento - kInicioTextos) {
      poe16(reg + 4, static_cast<unsigned>(t));
      poe16(reg + 6, static_cast<unsigned>(deslocamento));
      deslocamento += t;
    } else {
      poe16(reg + 4, 2);
      poe16(reg + 6, 0);
    }
  }
  exige(172, YIG_AbreJanela(0));
  g_janela0_aberta = true;
  for (int i = 1; i < n; ++i) exige(185, YIG_DesenhaJanela(i));
  marca();
  return &V9_nvmem;
}

void V9_fimdsp(void) {
  if (g_janela0_aberta) {
    // Each flag is cleared before its console call, so a second run, from the exit handler for
    // instance, finds nothing left to do.
    g_janela0_aberta = false;
    YIG_FechaJanela(0);
  }
  if (!g_iniciado) return;
  g_iniciado = false;
  YIG_FinalizaModoGrafico();
}

void V9_restaura(void) {
  // Sizes and offsets are used as the memory holds them; nothing is laid out again.
  const int n = janelas();
  for (int w = 1; w < n; ++w) {
    Janela j{w};
    if (j.desligada()) continue;
    for (int k = 0; k < j.tamanho() && j.texto()[k] != 0; ++k) exige(228, YIG_poedisp(w, k, j.texto()[k]));
  }
}

void V9_mensa(int w, const char* texto) {
  sincroniza();
  Janela j;
  if (!janela(w, j) || texto == nullptr) return;
  if (V9_qtas_linhas(w) != 1) {
    V9_poe_bloco_disp(w, texto, static_cast<int>(std::strlen(texto)));
    return;
  }
  const int t = j.tamanho();
  unsigned p = j.posicao();
  bool mudou = false;
  for (const char* c = texto; *c != '\0'; ++c) {
    // The stored position may exceed the size, hence the modulo before use. With size 50 and
    // position 48, "abc" fills bytes 48, 49 and 0 and leaves position 1.
    unsigned char& b = j.texto()[p % unsigned(t)];
    mudou = mudou || b != static_cast<unsigned char>(*c);
    b = static_cast<unsigned char>(*c);
    p = (p + 1) % unsigned(t);
  }
  j.posiciona(p);
  if (!mudou) return;
  marca_texto();
  if (j.desligada()) return;
  char linha[kLinhaMax + 1];
  // The shown line is the whole text from byte 0, not just the new message. The text may lack a
  // zero byte, so the copy gets its own.
  const int n = std::min(t, kLinhaMax);
  std::memcpy(linha, j.texto(), static_cast<size_t>(n));
  linha[n] = '\0';
  exige(490, YIG_acrescenta_linha(w, linha));
}

int V9_poedisp(int w, int c) {
  sincroniza();
  Janela j;
  if (janela(w, j)) poe_caracter(j, static_cast<unsigned char>(c));
  return w;
}

void V9_pos_escr(int w, int posicao, int c) {
  // A negative position is ignored by V9_poscur, so the character then lands at the current
  // position.
  V9_poscur(w, posicao);
  V9_poedisp(w, c);
}

void V9_poe_bloco_disp(int w, const void* bytes, int n) {
  sincroniza();
  Janela j;
  if (!janela(w, j) || bytes == nullptr || n <= 0) return;
  const auto* b = static_cast<const unsigned char*>(bytes);
  if (KIGY_apresentacoes_suportam(6, 1) == 0) {
    for (int k = 0; k < n; ++k) poe_caracter(j, b[k]);
    return;
  }
  const int t = j.tamanho();
  const int p = static_cast<int>(j.posicao() % unsigned(t));
  // A run longer than the rest of the text would write into the next
  // window's text.
  n = std::min(n, t - p);
  if (std::memcmp(j.texto() + p, b, static_cast<size_t>(n)) != 0) {
    marca_texto();
    std::memcpy(j.texto() + p, b, static_cast<size_t>(n));
  }
  // Drawn even when the bytes were already in memory, unlike a message on a one-line window.
  if (!j.desligada()) exige(605, YIG_poe_bloco_disp(w, p, b, n));
  j.posiciona(static_cast<unsigned>((p + n) % t));
}

void V9_poscur(int w, int posicao) {
  Janela j;
  if (janela(w, j) && posicao >= 0) j.posiciona(static_cast<unsigned>(posicao % j.tamanho()));
}

void V9_acrescenta_linha(int w, const char* texto) {
  sincroniza();
  const int n = janelas();
  // Guards the modulo below against zero windows. With 3 windows, w = 4 goes to window 1.
  if (n == 0 || w < 0 || texto == nullptr) return;
  exige(639, YIG_acrescenta_linha(w % n, texto));
}

void V9_cldsp(int w) {
  sincroniza();
  Janela j;
  if (!janela(w, j)) return;
  unsigned char* t = j.texto();
  if (std::any_of(t, t + j.tamanho(), [](unsigned char c) { return c != 0; })) marca_texto();
  std::memset(t, 0, static_cast<size_t>(j.tamanho()));
  exige(427, YIG_LimpaJanela(w));
}

void V9_dispon(int w) {
  Janela j;
  if (!janela(w, j) || !j.desligada()) return;
  // Drawn before the flag is cleared, straight from the memory, which includes what was written
  // while the window was off.
  for (int k = 0; k < j.tamanho() && j.texto()[k] != 0; ++k) exige(363, YIG_poedisp(w, k, j.texto()[k]));
  j.desliga(false);
}

void V9_dispoff(int w) {
  Janela j;
  if (!janela(w, j) || j.desligada()) return;
  exige(392, YIG_LimpaJanela(w));
  j.desliga(true);
}

int V9_invisivel(int w) {
  Janela j;
  return janela(w, j) && j.desligada() ? 1 : 0;
}

int V9_qtas_linhas(int w) {
  Janela j;
  return janela(w, j) ? YIG_Linhas(w) : 1;
}

int V9_qtas_colunas(int w) {
  Janela j;
  return janela(w, j) ? YIG_Colunas(w) : 4;
}

void V9_muda_titulo(int w, const char* texto) {
  Janela j;
  if (janela(w, j)) exige(277, YIG_escreve_titulo(w, texto));
}

char* V9_dspformata(char* destino, const char* texto) {
  if (destino != nullptr && texto != nullptr) std::strcpy(destino, texto);
  return destino;
}

void V9_ssaver_atividade1(void) { g_atividade = 1; }

int V9_ssaver_escalador(void) {
  if (g_atividade != 0) {
    // Cleared as it is reported, so several notes between two calls count as one activity.
    g_atividade = 0;
    return YIG_ssaver_trata(0);
  }
  return YIG_ssaver_trata(-1);
}

int V9_ssaver_atividade(void) { return YIG_ssaver_trata(0); }
int V9_ssaver_forcado(void) { return YIG_ssaver_trata(-2); }

}  // extern "C"
