// The GTEC and SMAK keyboards through their makers' libraries (libTecEGertec.so.1, libsk_access.so): open on first use, one slot per function, the GTEC card and key texts, the SMAK serial channel.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "posdevices.h"
#include "posdevices_interno.hpp"
#include "tecvendor.h"
#include "visor.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace {

using yvposdev::chama;
using yvposdev::Fabricante;
using yvposdev::Opcoes;
using yvposdev::Regras;

using yvposdev::Fn0;
using yvposdev::Fn1;
using yvposdev::texto;

// ---- GTEC: the functions answer 0 for success; the display type picks the
// model, and model 55 (type 21) needs a pause after each call.

constexpr int kGtecOk = 0;
constexpr int kMarcaCartao = 0x01;      // a card text was produced
constexpr int kMarcaTextoGuardado = 0x02;  // keys wait in the first buffer

// Slot indices used with this object run from 0 to 9. A function keeps one index wherever it is
// bound: DIS_FormFeed is slot 2 both in gtec_abre and in the clear call, and TEC_Reset is slot 3.
Fabricante g_gtec{"GTEC", "libTecEGertec.so.1", 10};

// State kept between GTEC calls. The library fills primeiro with typed keys and segundo with card
// data. The keys must outlive the read that brought them, because they are collected by a later
// call. marcas holds the kMarca bits, and leitor_ligado is valid only for the current opening.
struct Gtec {
  bool leitor_ligado = false;
  char primeiro[TECV_TAM_GTEC] = {};
  int n_primeiro = 0;
  char segundo[TECV_TAM_GTEC] = {};
  int n_segundo = 0;
  int marcas = 0;
};
Gtec g_g;

bool modelo55(int tipo) { return tipo == YVIS_TIPO_GTEC55; }

void pausa(int tipo, int ms) {
  if (modelo55(tipo)) POSDEVICES_espera_em_milisegundos(ms);
}

// Answers of the open and close that count as done.
bool feito_antes(int r) { return r == -1 || r == -10; }

// Opens only when aberto is false. A binder failure is returned as it stands. An open answer of 0
// marks the keyboard open, -1 or -10 goes through the recovery path below, and any other answer is
// logged and returned with the keyboard still marked closed.
int gtec_abre(int tipo) {
  if (g_gtec.aberto) return kGtecOk;
  Fn0* abre = nullptr;
  const int v = g_gtec.vincula(0, modelo55(tipo) ? "TEC_Open_USB_55" : "TEC_Open_USB_65", abre);
  if (v != POSDEVICES_OK) return v;
  const int r = abre();
  pausa(tipo, 10);
  if (r == kGtecOk) {
    g_gtec.aberto = true;
    // A fresh opening starts with the reader not enabled, so the next enable request must reach
    // the library again.
    g_g.leitor_ligado = false;
    return kGtecOk;
  }
  if (!feito_antes(r)) {
    POSDEVICESLOG_print("inicia_teclado(%d)=%d.", tipo, r);
    return r;
  }
  // After -1 or -10, model 55 has to prove that it responds: a successful reset or a successful
  // display clear is enough to mark it open. If neither succeeds, aberto stays false although the
  // answer is 0, so the next gtec_abre tries the open again. Model 65 is marked open without a
  // check.
  if (modelo55(tipo)) {
    Fn0* f = nullptr;
    if (g_gtec.vincula(3, "TEC_Reset", f) == POSDEVICES_OK && f() == kGtecOk) {
      // A reset needs 500 ms here, the same wait YVISL_gertec_tec_reset gives model 55, before the
      // display clear is sent.
      POSDEVICES_espera_em_milisegundos(500);
      g_gtec.aberto = true;
    }
    if (g_gtec.vincula(2, "DIS_FormFeed", f) == POSDEVICES_OK && f() == kGtecOk) {
      POSDEVICES_espera_em_milisegundos(10);
      g_gtec.aberto = true;
    }
  } else {
    g_gtec.aberto = true;
  }
  g_g.leitor_ligado = false;
  POSDEVICESLOG_print("inicia_teclado(%d)=%d, tratado como OK.", tipo, r);
  return kGtecOk;
}

// Does nothing on a closed keyboard. When binding or closing fails, aberto stays true; a caller
// that wants the state dropped regardless must clear it itself, as YVISL_gertec_tec_encerra does.
int gtec_fecha(int tipo) {
  if (!g_gtec.aberto) return kGtecOk;
  Fn0* fecha = nullptr;
  const int v = g_gtec.vincula(1, "TEC_Close", fecha);
  if (v != POSDEVICES_OK) return v;
  const int r = fecha();
  pausa(tipo, 10);
  if (r == kGtecOk) {
    g_gtec.aberto = false;
    return kGtecOk;
  }
  if (feito_antes(r)) {
    g_gtec.aberto = false;
    POSDEVICESLOG_print("encerra_teclado()=%d, tratado como OK.", r);
    return kGtecOk;
  }
  POSDEVICESLOG_print("encerra_teclado()=%d.", r);
  return r;
}

// Gives chama this layer's success value and its open and close functions, which take the display
// type as argument.
const Regras kGtec = {kGtecOk, gtec_abre, gtec_fecha, true, 0, true, 0};
// Used by the display and reset calls; the two reader calls run with chama's default options.
const Opcoes kGtecEsquece{.aceita_ate = std::nullopt, .sem_abrir = false, .esquece_aberto = true};

// Clears both buffers over their full 240 bytes, since text lengths are found by looking for the
// NUL. The lengths and the marks go with them, so no mark can point at an emptied buffer.
void gtec_esquece_textos() {
  std::memset(g_g.primeiro, 0, sizeof g_g.primeiro);
  std::memset(g_g.segundo, 0, sizeof g_g.segundo);
  g_g.n_primeiro = g_g.n_segundo = 0;
  g_g.marcas = 0;
}

// ---- SMAK: only binding failures count; the answers of its display and
// keyboard functions say nothing.

Fabricante g_smak{"SMAK", "libsk_access.so", 11};

// The values are the slot indices 0 to 10 of g_smak, which is built with 11; the order matters
// only in that each function keeps its own number.
enum SlotSmak {
  kEnable = 0, kDisable, kFree, kRedirect, kClear, kCursorOff, kCursorOn, kGotoxy, kDisp, kBufferIn, kGetData
};

// Calls the functions of the slots in order; 0, or the first binder code.
int smak_seguidos(std::initializer_list<std::pair<int, const char*>> funcoes) {
  // Each function is bound and called before the next is bound. If Enable_Keyboard cannot be
  // bound, for example, Redirect has already run.
  for (const auto& [indice, simbolo] : funcoes) {
    Fn0* f = nullptr;
    const int v = g_smak.vincula(indice, simbolo, f);
    if (v != POSDEVICES_OK) return v;
    f();
  }
  return POSDEVICES_OK;
}

// With the serial channel forbidden the keyboard is left to whoever owns
// the port, and counts as opened or closed all the same.
int smak_liga(bool abrir) {
  // A request for the state already held returns at once, so opening or closing twice calls the
  // library once.
  if (g_smak.aberto == abrir) return 0;
  if (YVIS_proibe_serial == 0) {
    // The order is mirrored: the channel is redirected before the keyboard is enabled, and the
    // keyboard is disabled before the library's access is freed.
    const int v = abrir ? smak_seguidos({{kRedirect, "Redirect"}, {kEnable, "Enable_Keyboard"}})
                        : smak_seguidos({{kDisable, "Disable_Keyboard"}, {kFree, "Free_Sk_Access"}});
    // The binder's code goes only to the log and the caller gets -2. aberto is unchanged, so the
    // next request tries the whole sequence again.
    if (v != POSDEVICES_OK) {
      POSDEVICESLOG_print(abrir ? "smaktec_inicia_teclado()=%d." : "smaktec_encerra_teclado()=%d.", v);
      return TECV_SMAK_SEM_FUNCAO;
    }
  }
  g_smak.aberto = abrir;
  return 0;
}
int smak_abre() { return smak_liga(true); }
int smak_fecha() { return smak_liga(false); }

// sem_teclado / sem_funcao: the answers of a failed open / binding.
template <typename F, typename Chamada, typename Falha>
int smak_chama(int indice, const char* simbolo, int sem_teclado, int sem_funcao, Chamada&& chamada, Falha&& falha) {
  // Opens on first use. The display calls pass -1 and -2 for the two failures, while the data
  // calls pass 0 for both, so a failure there reads as no data waiting.
  if (!g_smak.aberto && smak_abre() != 0) return sem_teclado;
  F* f = nullptr;
  const int v = g_smak.vincula(indice, simbolo, f);
  if (v != POSDEVICES_OK) {
    falha(v);
    // Closing here makes the next call go through smak_abre again.
    if (YVIS_com_close == 1) smak_fecha();
    return sem_funcao;
  }
  return chamada(f);
}

}  // namespace

extern "C" {

int YVISL_gertec_tec_limpa(int tipo) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    return chama<Fn0>(
        g_gtec, kGtec, tipo, 2, "DIS_FormFeed",
        [&](Fn0* f) {
          const int r = f();
          // The pause sits inside the call, so it follows a failed answer as well as a good one.
          pausa(tipo, 10);
          return r;
        },
        [&](int r) { POSDEVICESLOG_print("limpa(%d)=%d.", tipo, r); }, kGtecEsquece);
  });
}

int YVISL_gertec_tec_modo_cursor(int, int) { return kGtecOk; }

int YVISL_gertec_tec_posic_cursor(int tipo, int a, int b) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    using Fn = int(int, int);
    return chama<Fn>(
        g_gtec, kGtec, tipo, 5, "DIS_GoToXY",
        [&](Fn* f) {
          const int r = f(a, b);
          pausa(tipo, 10);
          return r;
        },
        [&](int r) { POSDEVICESLOG_print("posic_cursor(%d,%d,%d)=%d.", tipo, a, b, r); }, kGtecEsquece);
  });
}

int YVISL_gertec_tec_reset(int tipo) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    return chama<Fn0>(
        g_gtec, kGtec, tipo, 3, "TEC_Reset",
        [&](Fn0* f) {
          const int r = f();
          // Both models wait after a reset, 500 ms for model 55 and 250 ms for the others, so
          // pausa, which skips every model but 55, cannot be used.
          POSDEVICES_espera_em_milisegundos(modelo55(tipo) ? 500 : 250);
          return r;
        },
        [&](int r) { POSDEVICESLOG_print("reset(%d)=%d.", tipo, r); }, kGtecEsquece);
  });
}

int YVISL_gertec_tec_escreve_caracter(int tipo, char caracter) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    using Fn = int(char);
    // A failed character is not logged by this call's own handler, which is empty.
    return chama<Fn>(
        g_gtec, kGtec, tipo, 6, "DIS_PrintCh",
        [&](Fn* f) {
          const int r = f(caracter);
          pausa(tipo, 10);
          return r;
        },
        [](int) {}, kGtecEsquece);
  });
}

int YVISL_gertec_tec_escreve_texto(int tipo, const char* t) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    using Fn = int(const char*);
    return chama<Fn>(
        g_gtec, kGtec, tipo, 7, "DIS_PrintStr",
        [&](Fn* f) {
          const int r = f(texto(t));
          // A whole text gets 20 ms on model 55, twice the pause of a single character.
          pausa(tipo, 20);
          return r;
        },
        [&](int r) { POSDEVICESLOG_print("escreve_texto(%d,%s)=%d.", tipo, texto(t), r); }, kGtecEsquece);
  });
}

int ECF9MAGL_gertec_tec_leu_cartao(int tipo, int modo, char* saida, int tamanho) {
  return yv::guard(0, [&] {
    if (saida == nullptr || tamanho < 1) return 0;
    // Each read brings its own card: nothing of an earlier one may be taken
    // for it. Keys still waiting in the first buffer stay.
    std::memset(g_g.segundo, 0, sizeof g_g.segundo);
    using Fn = int(int, char*, char*);
    const int r = chama<Fn>(
        g_gtec, kGtec, tipo, 8, "LEC_Leitura", [&](Fn* f) { return f(modo, g_g.primeiro, g_g.segundo); },
        [&](int v) { POSDEVICESLOG_print("le_cartao(%d,%d)=%d.", tipo, modo, v); });
    // For this function -1 is a result, not only an error: the text is in primeiro. An empty one
    // sets no mark, and the caller sees 0 in either case because no card was read.
    if (r == -1) {
      // Keys were typed instead of a card.
      g_g.n_primeiro = static_cast<int>(yv::bounded_len(g_g.primeiro, sizeof g_g.primeiro));
      if (g_g.n_primeiro >= 1) g_g.marcas |= kMarcaTextoGuardado;
      return 0;
    }
    if (r != kGtecOk) return 0;
    // The search stops at the buffer's 240 bytes, so a text without a NUL cannot run past it. A
    // successful read with empty data counts as no card.
    g_g.n_segundo = static_cast<int>(yv::bounded_len(g_g.segundo, sizeof g_g.segundo));
    if (g_g.n_segundo < 1) return 0;
    // Card data 123 becomes [123] and CR, six bytes, so saida needs a tamanho of 7 to hold it with
    // its NUL.
    yvposdev::Saida out(saida, tamanho);
    out.poe('[');
    for (int i = 0; i < g_g.n_segundo; ++i) out.poe(g_g.segundo[i]);
    out.poe(']');
    out.poe('\r');
    g_g.marcas |= kMarcaCartao;
    return 1;
  });
}

int ECF9MAGL_gertec_tec_habilita_desabilita(int tipo, int liga) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    if (g_g.leitor_ligado) return kGtecOk;
    const int r = chama<Fn1>(
        g_gtec, kGtec, tipo, 9, "LEC_SetEnabled",
        [&](Fn1* f) {
          const int v = f(0);
          pausa(tipo, 10);
          return v;
        },
        [&](int v) { POSDEVICESLOG_print("modo_magnetico(%d,%d)=%d.", tipo, liga, v); });
    // Set only on success, so a failed enable is tried again on the next request.
    if (r == kGtecOk) g_g.leitor_ligado = true;
    return r;
  });
}

int ECF9L_gertec_tec_tratou_dados_armazenados(char* saida, int tamanho) {
  return yv::guard(0, [&] {
    if ((g_g.marcas & kMarcaTextoGuardado) == 0) return 0;
    if (g_g.n_primeiro > 0) {
      const int max = g_g.n_primeiro < TECV_TAM_GTEC ? g_g.n_primeiro : TECV_TAM_GTEC;
      yv::copy_text(saida, tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0,
                    std::string_view(g_g.primeiro, yv::bounded_len(g_g.primeiro, static_cast<std::size_t>(max))));
    }
    // Everything is forgotten after one delivery, even keys that did not fit: with 15 keys and a
    // tamanho of 10, nine are delivered and six are dropped.
    gtec_esquece_textos();
    return 1;
  });
}

int ECF9L_gertec_tec_inicia_teclado(int tipo) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    // Clearing the flags first forces a real open, since gtec_abre returns at once when aberto is
    // true.
    g_gtec.aberto = false;
    g_g.leitor_ligado = false;
    return gtec_abre(tipo);
  });
}

void YVISL_gertec_tec_inicia(int tipo) {
  yv::guard_void([&] {
    if (!g_gtec.aberto && gtec_abre(tipo) == kGtecOk) YVISL_gertec_tec_limpa(tipo);
  });
}

void YVISL_gertec_tec_encerra(int tipo) {
  yv::guard_void([&] {
    // The test matters because the clear call would open a closed keyboard just to clear it.
    if (g_gtec.aberto) YVISL_gertec_tec_limpa(tipo);
    gtec_fecha(tipo);
    // The state is dropped even when the close failed, because termina then unloads the library.
    // The close must come before it, as it still needs a library function.
    g_gtec.aberto = false;
    g_g.leitor_ligado = false;
    g_gtec.termina();
  });
}

int YVISL_smaktec_limpa(void) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [] {
    return smak_chama<Fn0>(
        kClear, "Clear_Disp", TECV_SMAK_SEM_TECLADO, TECV_SMAK_SEM_FUNCAO,
        [](Fn0* f) {
          f();
          return 0;
        },
        [](int v) { POSDEVICESLOG_print("smaktec_limpa()=%d.", v); });
  });
}

int YVISL_smaktec_modo_cursor(int modo) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [&] {
    // Cursor on and off are separate library functions with separate slots; a mode other than 1
    // selects off.
    const bool liga = modo == 1;
    return smak_chama<Fn0>(
        liga ? kCursorOn : kCursorOff, liga ? "Cursor_On" : "Cursor_Off", TECV_SMAK_SEM_TECLADO,
        TECV_SMAK_SEM_FUNCAO,
        [](Fn0* f) {
          f();
          return 0;
        },
        [&](int v) { POSDEVICESLOG_print("smaktec_modo_cursor(%d)=%d.", modo, v); });
  });
}

int YVISL_smaktec_posic_cursor(int coluna, int linha) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [&] {
    using Fn = int(int, int);
    return smak_chama<Fn>(
        kGotoxy, "Gotoxy", TECV_SMAK_SEM_TECLADO, TECV_SMAK_SEM_FUNCAO,
        [&](Fn* f) {
          f(coluna, linha);
          return 0;
        },
        [&](int v) { POSDEVICESLOG_print("smaktec_posic_cursor(%d,%d)=%d.", coluna, linha, v); });
  });
}

int YVISL_smaktec_escreve_texto(const char* t) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [&] {
    using Fn = int(const char*);
    return smak_chama<Fn>(
        kDisp, "Disp", TECV_SMAK_SEM_TECLADO, TECV_SMAK_SEM_FUNCAO,
        [&](Fn* f) {
          f(texto(t));
          return 0;
        },
        [&](int v) { POSDEVICESLOG_print("smaktec_escreve_texto(%s)=%d.", texto(t), v); });
  });
}

int YVISL_smaktec_tem_dados_serial(void) {
  return yv::guard(0, [] {
    return smak_chama<Fn0>(
        kBufferIn, "Buffer_In_Data", 0, 0, [](Fn0* f) { return f(); },
        [](int v) { POSDEVICESLOG_print("smaktec_tem_dados_serial()=%d.", v); });
  });
}

int YVISL_smaktec_trata_dados_serial(char* buffer, int tamanho) {
  return yv::guard(0, [&] {
    if (buffer == nullptr || tamanho < 1) return 0;
    using Fn = int(char*, int);
    // The keys may be a PIN: only their length goes into the log. A count
    // past the size asked counts bytes the library never wrote: no keys.
    return smak_chama<Fn>(
        kGetData, "Get_Data_Rs", 0, 0,
        [&](Fn* f) {
          const int n = f(buffer, tamanho);
          // With a tamanho of 16, an answer of 16 is passed on, while 20 is logged and becomes 0.
          if (n <= tamanho) return n;
          POSDEVICESLOG_print("smaktec_trata_dados_serial(%d caracteres,%d)=%d.",
                              yvposdev::comprimento(buffer, tamanho, tamanho), tamanho, n);
          return 0;
        },
        [&](int v) {
          POSDEVICESLOG_print("smaktec_trata_dados_serial(%d caracteres,%d)=%d.",
                              yvposdev::comprimento(buffer, tamanho, tamanho), tamanho, v);
        });
  });
}

int YVISL_smaktec_inicia(void) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [] {
    if (g_smak.aberto) return 1;
    // A failed open is passed on as smak_liga gives it, so the answer is -2 here, where the
    // display calls report the same failure as -1.
    const int r = smak_abre();
    if (r != 0) return r;
    return YVISL_smaktec_limpa();
  });
}

int ECF9L_smaktec_inicia_teclado(void) {
  return yv::guard(TECV_SMAK_SEM_FUNCAO, [] {
    // Forces Redirect and Enable_Keyboard to run again even if the keyboard was marked open,
    // unless the serial channel is forbidden.
    g_smak.aberto = false;
    const int r = smak_abre();
    if (r != 0) return r;
    return YVISL_smaktec_limpa();
  });
}

void YVISL_smaktec_encerra(void) {
  yv::guard_void([] {
    // The close binds and calls library functions, so it comes before termina. The flag is then
    // cleared in case the close failed and left it set.
    smak_fecha();
    g_smak.aberto = false;
    g_smak.termina();
  });
}

}  // extern "C"
