// The G44U and I55U USB keyboards through their maker's libraries (libTecMgertec.so.1, libMopGertec.so.2): open on first use, one slot per function, failures logged.
#include <cstdint>
#include <cstring>

#include "posdevices.h"
#include "posdevices_interno.hpp"
#include "tecvendor.h"
#include "visor.h"
#include "yv_boundary.hpp"

namespace {

using yvposdev::chama;
using yvposdev::Fabricante;
using yvposdev::Opcoes;
using yvposdev::Regras;

using yvposdev::Fn0;
using yvposdev::Fn1;
using yvposdev::texto;

// ---- G44U: the functions answer 1 for success.

constexpr int kG44uOk = 1;
Fabricante g_g44u{"G44U", "libTecMgertec.so.1", 9};

int g44u_abre(int) {
  return g_g44u.liga(true, kG44uOk, 0, "OpenTecM", "gtec44usb_inicia_teclado()=%d.", TECV_G44U_SEM_FUNCAO);
}
int g44u_fecha(int) {
  return g_g44u.liga(false, kG44uOk, 2, "CloseTecM", "gtec44usb_encerra_teclado()=%d.", TECV_G44U_SEM_FUNCAO);
}
const Regras kG44u = {kG44uOk, g44u_abre, g44u_fecha, false, TECV_G44U_SEM_TECLADO, false, TECV_G44U_SEM_FUNCAO};

// A keyboard that does not answer its beep is closed, and the next try
// opens it again; three tries, then the display is cleared anyway.
void g44u_confere() {
  for (int i = 0; i < 3; ++i) {
    const int r = chama<Fn1>(
        g_g44u, kG44u, 0, 1, "Beep", [](Fn1* f) { return f(0); },
        [](int v) { POSDEVICESLOG_print("gtec44usb_beep_teclado(%d)=%d.", 0, v); });
    if (r == kG44uOk) return;
    g44u_fecha(0);
  }
}

// ---- I55U: the functions answer 0 for success.

constexpr int kI55uOk = 0;
Fabricante g_i55u{"I55U", "libMopGertec.so.2", 12};

int i55u_abre(int) { return g_i55u.liga(true, kI55uOk, 0, "MopOpen", "itec55usb_inicia_teclado()=%d."); }
int i55u_fecha(int) { return g_i55u.liga(false, kI55uOk, 1, "MopClose", "itec55usb_encerra_teclado()=%d."); }
const Regras kI55u = {kI55uOk, i55u_abre, i55u_fecha, true, 0, true, 0};

using FnLe = int(char*, int*);

}  // namespace

extern "C" {

int YVISL_gtec44usb_limpa(void) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [] {
    return chama<Fn0>(
        g_g44u, kG44u, 0, 3, "ClearDisplay", [](Fn0* f) { return f(); },
        [](int r) { POSDEVICESLOG_print("gtec44usb_limpa()=%d.", r); });
  });
}

int YVISL_gtec44usb_modo_cursor(int modo) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [&] {
    return chama<Fn1>(
        g_g44u, kG44u, 0, 4, "ModoCursor", [&](Fn1* f) { return f(modo); },
        [&](int r) { POSDEVICESLOG_print("gtec44usb_modo_cursor(%d)=%d.", modo, r); });
  });
}

int YVISL_gtec44usb_posic_cursor(int coluna, int linha) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [&] {
    using Fn = int(int, int);
    return chama<Fn>(
        g_g44u, kG44u, 0, 5, "GoToXY", [&](Fn* f) { return f(coluna, linha); },
        [&](int r) { POSDEVICESLOG_print("gtec44usb_posic_cursor(%d,%d)=%d.", coluna, linha, r); });
  });
}

int YVISL_gtec44usb_escreve_caracter(char caracter) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [&] {
    using Fn = int(char);
    return chama<Fn>(
        g_g44u, kG44u, 0, 6, "CharToDisplay", [&](Fn* f) { return f(caracter); },
        [&](int r) {
          const char um[2] = {caracter, '\0'};
          POSDEVICESLOG_print("gtec44usb_escreve_caracter(%s)=%d.", um, r);
        });
  });
}

int YVISL_gtec44usb_escreve_texto(const char* t) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [&] {
    using Fn = int(const char*);
    return chama<Fn>(
        g_g44u, kG44u, 0, 7, "StringToDisplay", [&](Fn* f) { return f(texto(t)); },
        [&](int r) { POSDEVICESLOG_print("gtec44usb_escreve_texto(%s)=%d.", texto(t), r); });
  });
}

int ECF9MAGL_gtec44usb_le_cartao(int ligado) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [&] {
    return chama<Fn1>(
        g_g44u, kG44u, 0, 8, "MSR", [&](Fn1* f) { return f(ligado); },
        [&](int r) { POSDEVICESLOG_print("gtec44usb_le_cartao(%d)=%d.", ligado, r); });
  });
}

void YVISL_gtec44usb_inicia(void) {
  yv::guard_void([] {
    if (g_g44u.aberto || g44u_abre(0) != kG44uOk) return;
    g44u_confere();
    YVISL_gtec44usb_limpa();
  });
}

int ECF9L_gtec44usb_inicia_teclado(void) {
  return yv::guard(TECV_G44U_SEM_FUNCAO, [] {
    g_g44u.aberto = false;
    const int r = g44u_abre(0);
    if (r != kG44uOk) return r;
    g44u_confere();
    return YVISL_gtec44usb_limpa();
  });
}

void YVISL_gtec44usb_encerra(void) {
  yv::guard_void([] {
    g44u_fecha(0);
    g_g44u.aberto = false;
    g_g44u.termina();
  });
}

int YVISL_itec55usb_limpa(int n) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    return chama<Fn1>(
        g_i55u, kI55u, 0, 2, "MopLimpaDisplay", [&](Fn1* f) { return f(n); },
        [&](int r) { POSDEVICESLOG_print("itec55usb_limpa(%d)=%d.", n, r); });
  });
}

int YVISL_itec55usb_modo_cursor(int n) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    return chama<Fn1>(
        g_i55u, kI55u, 0, 3, "MopTipoCursor", [&](Fn1* f) { return f(n); },
        [&](int r) { POSDEVICESLOG_print("itec55usb_modo_cursor(%d)=%d.", n, r); });
  });
}

int YVISL_itec55usb_posic_cursor(int a, int linha, int coluna) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    using Fn = int(int, int, int);
    return chama<Fn>(
        g_i55u, kI55u, 0, 4, "MopCursor", [&](Fn* f) { return f(a, linha, coluna); },
        [&](int r) { POSDEVICESLOG_print("itec55usb_posic_cursor(%d,%d,%d)=%d.", a, linha, coluna, r); });
  });
}

int YVISL_itec55usb_escreve_texto(int n, const char* t, int tamanho) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    // The library reads the length's characters of the text: a length past
    // the text (or below 0) would have it read past the caller's buffer.
    if (tamanho < 0 || yv::bounded_len(texto(t), static_cast<std::size_t>(tamanho)) < static_cast<std::size_t>(tamanho))
      return TECV_I55U_ARGUMENTO;
    using Fn = int(int, const char*, int);
    return chama<Fn>(
        g_i55u, kI55u, 0, 5, "MopEscreveString", [&](Fn* f) { return f(n, texto(t), tamanho); },
        [&](int r) { POSDEVICESLOG_print("itec55usb_escreve_texto(%d,%s,%d)=%d.", n, texto(t), tamanho, r); });
  });
}

int ECF9MAGL_itec55usb_limpa(void) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [] {
    return chama<Fn0>(
        g_i55u, kI55u, 0, 7, "MopLimpaCartao", [](Fn0* f) { return f(); },
        [](int r) { POSDEVICESLOG_print("itec55usb_limpa_cartao()=%d.", r); });
  });
}

int ECF9MAGL_itec55usb_verificou(void) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [] {
    return chama<Fn0>(
        g_i55u, kI55u, 0, 9, "MopVerifCartao", [](Fn0* f) { return f(); },
        [](int r) { POSDEVICESLOG_print("itec55usb_verifica_cartao()=%d.", r); }, Opcoes{.aceita_ate = 1});
  });
}

int ECF9MAGL_itec55usb_habilita(void) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [] {
    const int r = ECF9MAGL_itec55usb_limpa();
    if (r != kI55uOk) return r;
    return chama<Fn1>(
        g_i55u, kI55u, 0, 8, "MopSelecionaTrilha", [](Fn1* f) { return f(10); },
        [](int v) { POSDEVICESLOG_print("itec55usb_selec_trilha_cartao(%d)=%d.", 10, v); });
  });
}

int ECF9MAGL_itec55usb_leu_cartao(char* saida, int tamanho) {
  return yv::guard(0, [&] {
    if (saida == nullptr || tamanho < 1) return 0;
    char lido[TECV_TAM_CARTAO] = {};
    int n = 0;
    // The card's tracks stay out of the log: only their length goes in.
    const int r = chama<FnLe>(
        g_i55u, kI55u, 0, 6, "MopLeCartao", [&](FnLe* f) { return f(lido, &n); },
        [&](int v) {
          POSDEVICESLOG_print("itec55usb_le_cartao(%d caracteres,%d)=%d.",
                              yvposdev::comprimento(lido, n, sizeof lido), n, v);
        });
    // A length past the library's buffer is no card it read: its first 256
    // bytes would go out as another one.
    if (r != kI55uOk || n < 1 || n > static_cast<int>(sizeof lido)) return 0;
    // Segments: a leading byte that is dropped, the data, an 'F' that ends it.
    yvposdev::Saida out(saida, tamanho);
    int i = 0;
    while (i < n) {
      out.poe('[');
      ++i;
      while (i < n && lido[i] != 'F') out.poe(lido[i++]);
      if (i < n) ++i;
      out.poe('F');
    }
    out.poe(']');
    out.poe('\r');
    return 1;
  });
}

int ECF9L_itec55usb_verificou_tecla(void) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [] {
    return chama<Fn0>(
        g_i55u, kI55u, 0, 10, "MopVerifTecla", [](Fn0* f) { return f(); },
        [](int r) { POSDEVICESLOG_print("itec55usb_verificou_tecla()=%d.", r); },
        Opcoes{.aceita_ate = 1, .sem_abrir = true});
  });
}

int ECF9L_itec55usb_le_tecla(char* buffer, int* tamanho) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    if (buffer == nullptr || tamanho == nullptr) return POSDEVICES_ERRO_VINCULO;
    // The library writes into a buffer of its own size and reports a count
    // of its own: the caller gets no more than its length, however much the
    // library claims.
    const int cabe = *tamanho > 0 && *tamanho < TECV_TAM_CARTAO ? *tamanho : TECV_TAM_CARTAO;
    char lido[TECV_TAM_CARTAO] = {};
    int n = 0;
    // In PIN mode the keys are a PIN: only their length goes into the log.
    const int r = chama<FnLe>(
        g_i55u, kI55u, 0, 11, "MopLeTecla",
        [&](FnLe* f) {
          const int v = f(lido, &n);
          // A count past the library's buffer counts keys it never wrote
          // (zeros, which would type as keys): none is passed back.
          if (n > TECV_TAM_CARTAO) {
            *tamanho = 0;
            if (v == kI55uOk)
              POSDEVICESLOG_print("itec55usb_le_tecla(%d caracteres,%d)=%d.",
                                  yvposdev::comprimento(lido, n, TECV_TAM_CARTAO), n, v);
            return v;
          }
          const int dados = n < 0 ? 0 : n < cabe ? n : cabe;
          std::memcpy(buffer, lido, static_cast<std::size_t>(dados));
          *tamanho = dados;
          return v;
        },
        [&](int v) {
          POSDEVICESLOG_print("itec55usb_le_tecla(%d caracteres,%d)=%d.",
                              yvposdev::comprimento(lido, n, TECV_TAM_CARTAO), n, v);
        },
        Opcoes{.aceita_ate = std::nullopt, .sem_abrir = true});
    return r;
  });
}

void YVISL_itec55usb_inicia(int n) {
  yv::guard_void([&] {
    if (!g_i55u.aberto && i55u_abre(0) == kI55uOk) YVISL_itec55usb_limpa(n);
  });
}

int ECF9L_itec55usb_inicia_teclado(void) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [] {
    g_i55u.aberto = false;
    return i55u_abre(0);
  });
}

void YVISL_itec55usb_encerra(void) {
  yv::guard_void([] {
    i55u_fecha(0);
    g_i55u.aberto = false;
    g_i55u.termina();
  });
}

}  // extern "C"
