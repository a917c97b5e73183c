// What the sources of the device hub share: the binding of a maker's library
// by slot, the logging of a failure, the waits and the Fourth frames.
#ifndef YV_POSDEVICES_INTERNO_HPP
#define YV_POSDEVICES_INTERNO_HPP

#include <cstdint>
#include <optional>

#include "dynbind.h"
#include "posdevices.h"
#include "visor.h"
#include "yv_text.hpp"

namespace yvposdev {

// The makers' functions without and with one int argument.
using Fn0 = int();
using Fn1 = int(int);

// A caller's text as the libraries and log lines get it: null as empty.
inline const char* texto(const char* s) { return s != nullptr ? s : ""; }

// Whether a value goes out as one byte of a device command: taken as a
// byte, 0x141 would send 0x41, another command.
constexpr bool cabe_no_byte(int v) { return v >= 0 && v <= 0xFF; }

// One maker's library: its binder set, the keyboard's opened flag, and the
// slot lookup every call goes through (0 or 20900 + the binder's code).
struct Fabricante {
  const char* tag;
  const char* arquivo;
  int n_funcoes;
  DYNBIND_ctrl* conjunto = nullptr;
  bool aberto = false;

  // A POS that unloads the hub without closing its keyboard leaves no set
  // behind. No lock: nothing binds while the library goes.
  ~Fabricante() { DYNBIND_destroi(conjunto); }

  template <typename F>
  int vincula(int indice, const char* simbolo, F*& funcao) {
    void* p = nullptr;
    const int r = POSDEVICES_pega_funcao(&p, &conjunto, n_funcoes, tag, arquivo, indice, simbolo);
    funcao = r == POSDEVICES_OK ? reinterpret_cast<F*>(p) : nullptr;
    return funcao != nullptr ? POSDEVICES_OK : (r != POSDEVICES_OK ? r : POSDEVICES_ERRO_VINCULO);
  }
  void termina() { POSDEVICES_funcao_para_terminar(&conjunto); }

  // Opens (abrir) or closes the keyboard through the function of the slot,
  // taking no arguments: sucesso when already so; on another answer logs
  // `linha` with it. A failed binding answers the binder's code, or
  // sem_funcao when given.
  int liga(bool abrir, int sucesso, int indice, const char* simbolo, const char* linha,
           std::optional<int> sem_funcao = std::nullopt);
};

// The options of one call in Regras' pattern.
struct Opcoes {
  std::optional<int> aceita_ate;  // answers from sucesso up to this one are no failure
  bool sem_abrir = false;         // called whether the keyboard is open or not
  bool esquece_aberto = false;    // a failure marks the keyboard closed (after the close)
};

// How a maker's layer calls one function: open the keyboard when it is
// closed, bind the slot, call, and on an answer other than the library's
// success log the failure and, with YVIS_com_close 1, close the keyboard so
// that the next call opens it again.
struct Regras {
  int sucesso;                // the library's success answer
  int (*abre)(int tipo);      // answers sucesso when open
  int (*fecha)(int tipo);
  bool resposta_da_abertura;  // a failed open answers its own value (else sem_teclado)
  int sem_teclado;
  bool resposta_do_vinculo;   // a failed binding answers the binder's code (else sem_funcao)
  int sem_funcao;
};

template <typename F, typename Chamada, typename Falha>
int chama(Fabricante& fab, const Regras& r, int tipo, int indice, const char* simbolo, Chamada&& chamada,
          Falha&& falha, const Opcoes& o = {}) {
  if (!fab.aberto && !o.sem_abrir) {
    const int a = r.abre(tipo);
    if (a != r.sucesso) return r.resposta_da_abertura ? a : r.sem_teclado;
  }
  F* f = nullptr;
  const int v = fab.vincula(indice, simbolo, f);
  if (v != POSDEVICES_OK) return r.resposta_do_vinculo ? v : r.sem_funcao;
  const int resposta = chamada(f);
  const bool aceita = resposta == r.sucesso || (o.aceita_ate && resposta > r.sucesso && resposta <= *o.aceita_ate);
  if (!aceita) {
    falha(resposta);
    if (YVIS_com_close == 1) r.fecha(tipo);
    if (o.esquece_aberto) fab.aberto = false;
  }
  return resposta;
}

// A text written for the card reader into the caller's buffer: each byte
// only while fewer than tamanho - 1 are written, always ended with a NUL.
class Saida {
 public:
  Saida(char* destino, int tamanho) : d_(destino), max_(destino != nullptr && tamanho > 0 ? tamanho - 1 : -1) {}
  ~Saida() {
    if (max_ >= 0) d_[n_] = '\0';
  }
  Saida(const Saida&) = delete;
  Saida& operator=(const Saida&) = delete;
  void poe(char c) {
    if (n_ < max_) d_[n_++] = c;
  }

 private:
  char* d_;
  int max_;
  int n_ = 0;
};

// The length of a text a library wrote into a buffer, reading no further
// than the count it reported nor the buffer's size: what a failure line
// logs in place of card data or keys.
inline int comprimento(const char* s, int contado, int tamanho) {
  const int max = contado < 0 ? 0 : contado < tamanho ? contado : tamanho;
  return static_cast<int>(yv::bounded_len(s, static_cast<std::size_t>(max)));
}

// Waits ms milliseconds measured on the clock (seconds and milliseconds),
// running the serial library's pass all the while: the keyboard answers
// while a frame is being digested.
void espera_com_serial(int64_t ms);

// Opens a keyboard's serial port with one stop bit and no parity, resets
// it, raises DTR and RTS and empties both rings.
void abre_porta_serial(int porta, int velocidade, int bits);

// The Fourth frames of the display, PIN keypad and card reader: a count and
// the frame's bytes, the last one the check byte written at each send.
namespace fourth {
extern unsigned char z2_limpa[7];
extern unsigned char z2_liga[8];
extern unsigned char z7_esquerda[7];
extern unsigned char z7_direita[7];
extern unsigned char z7_inicio[7];
extern unsigned char z6_pin_liga[7];
extern unsigned char z6_pin_desliga[7];
extern unsigned char z5_programa[8];
extern unsigned char q4_cartao_liga[7];
extern unsigned char q4_cartao_desliga[7];
}  // namespace fourth

}  // namespace yvposdev

#endif
