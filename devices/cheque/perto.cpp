// The Perto cheque printer through its library: binding, the serial link, the text commands, the CMC-7 read and its check digits.
#include <cstdio>
#include <cstring>
#include <string>

#include "auxiliares_vinculo.hpp"
#include "cheque.h"
#include "cheque_interno.hpp"
#include "dynbind.h"

namespace cheque {
namespace {

// Drives the cheque printer through functions bound by name from a shared library, keeping its
// state in g_perto: the set of bound functions, the open flag and the port settings. instala
// stores the settings and opens the link, while the print and read calls open it on demand through
// abre. A command then goes out with EnvComm and its answer comes back through RecComm. Printing
// sends four text commands in a row; reading rebuilds the cheque's line from fixed offsets in one
// answer. encerra closes the link before it drops the bound functions.
constexpr const char* kTag = "PCHK";
constexpr const char* kArquivo = "libPertoChekSer.so.1";
constexpr int kSlots = 5;
constexpr int kTentativas = 60;

struct Perto {
  void* conjunto = nullptr;
  bool aberto = false;
  int porta = 1;
  int baud = 4800;
} g_perto;

using IniComm_fn = int (*)(const char* ligacao);
using EndComm_fn = int (*)();
using EnvComm_fn = int (*)(const char* comando);
using RecComm_fn = int (*)(int espera, char* buffer);
using SerialBusy_fn = int (*)(int valor);

// The slot and the name go together: 0 IniComm, 1 EndComm, 2 EnvComm, 3 RecComm, 4 SerialBusy. A
// new function needs its own slot and a larger kSlots. f may be called only after a result of 0.
template <typename F>
int funcao(int slot, const char* nome, F& f) {
  void* p = nullptr;
  const int r = IMPCHEQUE_pega_funcao(&p, &g_perto.conjunto, kSlots, kTag, kArquivo, slot, nome);
  f = reinterpret_cast<F>(p);
  return r;
}

// Does nothing when the link is already open, so each command can call it first. Only an IniComm
// result of 1 sets the flag; after a failure the next command tries again.
int abre() {
  if (g_perto.aberto) return 0;
  IniComm_fn f = nullptr;
  if (const int r = funcao(0, "IniComm", f); r != 0) return r;
  char dispositivo[24];
  // Ports count from 1 and devices from 0: port 3 gives /dev/ttyS2. Outside 1 to 8 the first
  // device is used. With the default speed, port 1 becomes "/dev/ttyS0:4800:8:n:1".
  std::snprintf(dispositivo, sizeof dispositivo, "/dev/ttyS%d",
                g_perto.porta >= 1 && g_perto.porta <= 8 ? g_perto.porta - 1 : 0);
  char ligacao[64];
  std::snprintf(ligacao, sizeof ligacao, "%s:%d:8:n:1", dispositivo, g_perto.baud);
  const int r = f(ligacao);
  g_perto.aberto = r == 1;
  if (g_perto.aberto) return 0;
  log("pertochkser_inicia(%s)=%d(*).", ligacao, r);
  return CHEQUE_RECUSADO;
}

// A refused EndComm leaves the flag set, so the link still counts as open and a later call would
// try again.
int fecha() {
  if (!g_perto.aberto) return 0;
  EndComm_fn f = nullptr;
  if (const int r = funcao(1, "EndComm", f); r != 0) return r;
  const int r = f();
  if (r == 1) {
    g_perto.aberto = false;
    return 0;
  }
  log("pertochkser_encerra()=%d(*).", r);
  return CHEQUE_RECUSADO;
}

// Asks up to 60 times whether the printer is free, 1 being the answer that lets the caller go on.
// The loop itself has no pause, so its length depends on how long SerialBusy takes.
int espera_livre() {
  SerialBusy_fn f = nullptr;
  if (const int r = funcao(4, "SerialBusy", f); r != 0) return r;
  for (int i = 1; i <= kTentativas; ++i) {
    if (f(1) == 1) return 0;
    log("SerialBusy():[%d/%d].", i, kTentativas);
  }
  return CHEQUE_OCUPADA;
}

int comando(const char* texto, bool espera) {
  if (const int r = abre(); r != 0) return r;
  if (espera)
    if (const int r = espera_livre(); r != 0) return r;
  log("EnvComm(%s)...", texto);
  EnvComm_fn env = nullptr;
  if (const int r = funcao(2, "EnvComm", env); r != 0) return r;
  const int e = env(texto);
  log("%s()=%d(*).", "EnvComm", e);
  if (e != 1) {
    log("err=%d:%d.", e, CHEQUE_RECUSADO);
    return CHEQUE_RECUSADO;
  }
  RecComm_fn rec = nullptr;
  if (const int r = funcao(3, "RecComm", rec); r != 0) return r;
  char resposta[501] = {};
  // The answer is only logged: once EnvComm has accepted the command, a missing answer does not
  // make it fail. The buffer starts zeroed and its last byte is set again, so the logged text ends
  // inside it.
  if (rec(60, resposta) == 1) {
    resposta[500] = '\0';
    log("RecComm=[%s].", resposta);
  }
  return 0;
}

// Modulo 10 from the right: the rightmost digit doubled, the next once, and
// so on, the digits of each product added. A non-digit counts as 0.
char digito_verificador(const std::string& s) {
  int soma = 0;
  bool dobra = true;
  for (auto it = s.rbegin(); it != s.rend(); ++it, dobra = !dobra) {
    const int d = *it >= '0' && *it <= '9' ? *it - '0' : 0;
    const int p = dobra ? 2 * d : d;
    // Adds the digits of the product, 16 counting as 1 + 6. For "18" the 8 doubles to 16 and gives
    // 7, the 1 adds 1, the sum is 8 and the check digit 2.
    soma += p / 10 + p % 10;
  }
  // The outer remainder turns a 10 into 0 when the sum is already a multiple of ten.
  return static_cast<char>('0' + (10 - soma % 10) % 10);
}

// The 34-character line from the reader's answer (at least 30 bytes, NUL
// where it ended).
std::string monta_cmc7(const char* r) {
  // Copies by count and does not stop at a NUL, so every piece keeps its width and the line its 34
  // characters. The furthest piece ends at offset 29.
  const auto de = [r](int i, int n) { return std::string(r + i, static_cast<std::size_t>(n)); };
  const std::string c2 = de(27, 3) + de(21, 6) + "5";
  std::string linha = "<" + de(4, 3) + de(7, 4);
  // The check digits are crossed: the one after the first block is computed from the second block,
  // with its closing 5, and the one after the second block from the seven digits of the first. The
  // third block is followed by its own.
  linha += digito_verificador(c2);
  linha += "<" + de(27, 3) + de(21, 6) + "5>";
  linha += digito_verificador(de(4, 7));
  linha += de(11, 10);
  linha += digito_verificador(de(11, 10));
  linha += ":";
  return linha;
}

int le_cmc7(char* buffer, int tamanho) {
  if (const int r = abre(); r != 0) return r;
  if (const int r = espera_livre(); r != 0) return r;
  EnvComm_fn env = nullptr;
  if (const int r = funcao(2, "EnvComm", env); r != 0) return r;
  const int e = env("=");
  log("EnvComm(%s)=%d(*).", "=", e);
  if (e != 1) return CHEQUE_RECUSADO;
  RecComm_fn rec = nullptr;
  if (const int r = funcao(3, "RecComm", rec); r != 0) return r;
  char resposta[257] = {};
  const int l = rec(60, resposta);
  resposta[256] = '\0';
  if (l != 1) {
    log("RecComm()=%d(*).", l);
    return CHEQUE_RECUSADO;
  }
  log("RecComm(%s)=%d(*).", resposta, l);
  // 35 is the 34 characters and the NUL. A smaller buffer gets an empty text while the result
  // stays 0, so the caller has to look at the text too.
  if (tamanho < 35) {
    buffer[0] = '\0';
  } else {
    const std::string linha = monta_cmc7(resposta);
    std::memcpy(buffer, linha.c_str(), linha.size() + 1);
  }
  log("CMC-7=[%s].", buffer);
  return 0;
}

}  // namespace
}  // namespace cheque

using namespace cheque;

extern "C" {

int IMPCHEQUE_pega_funcao(void** f, void** conjunto, int slots, const char* tag, const char* arquivo, int slot,
                          const char* nome) {
  const int r = auxiliares::vincula_funcao_fornecedor(f, reinterpret_cast<DYNBIND_ctrl**>(conjunto), slots, tag,
                                                      arquivo, slot, nome);
  if (r != 0) log("pega_funcao(,,%d,%s,%s,%d,%s)=%d.", slots, tag, arquivo, slot, nome, r);
  return r;
}

// Clears the caller's pointer after destroying the set, which makes a second call harmless and
// lets the next bind start from nothing.
void IMPCHEQUE_funcao_para_terminar(void** conjunto) {
  if (conjunto == nullptr || *conjunto == nullptr) return;
  DYNBIND_destroi(static_cast<DYNBIND_ctrl*>(*conjunto));
  *conjunto = nullptr;
}

int IMPCHEQUE_pertochk_instala(int porta, int velocidade) {
  g_perto.porta = porta;
  // Speed codes 4, 5 and 7 give 1200, 2400 and 9600 baud; any other code gives 4800. An open link
  // keeps its old settings, because abre returns early; new ones apply after encerra.
  g_perto.baud = velocidade == 4 ? 1200 : velocidade == 5 ? 2400 : velocidade == 7 ? 9600 : 4800;
  return abre();
}

int IMPCHEQUE_pertochk_encerra(void) {
  const int r = fecha();
  // Cleared even when EndComm was refused: the functions are about to be dropped, so the next use
  // has to bind them and run IniComm again.
  g_perto.aberto = false;
  IMPCHEQUE_funcao_para_terminar(&g_perto.conjunto);
  return r;
}

int IMPCHEQUE_pertochk_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                               const char* valor) {
  // Drops leading zeros, "000123" becoming "123"; null or all zeros gives an empty text.
  const auto sem_zeros = [](const char* s) {
    s = s != nullptr ? s : "";
    while (*s == '0') ++s;
    return s;
  };
  // The fields keep the rightmost digits of a wider value: refused first.
  if (!cheque::campos_validos(data, banco, valor)) return CHEQUE_ARGUMENTO;
  char c[4][80];
  char* p = c[0];
  IMPCHEQUE_insere_campo(&p, "#", 0, 1, 0);
  IMPCHEQUE_insere_campo(&p, cidade, 4, 20, 0);
  IMPCHEQUE_tira_brancos_do_final(c[0]);
  p = c[1];
  IMPCHEQUE_insere_campo(&p, "!", 0, 1, 0);
  IMPCHEQUE_insere_campo(&p, data, 4, 6, 0);
  p = c[2];
  IMPCHEQUE_insere_campo(&p, "%", 0, 1, 0);
  IMPCHEQUE_insere_campo(&p, favorecido, 4, 50, 0);
  IMPCHEQUE_tira_brancos_do_final(c[2]);
  p = c[3];
  IMPCHEQUE_insere_campo(&p, "$4", 0, 2, 0);
  IMPCHEQUE_insere_campo(&p, sem_zeros(valor), 7, 12, 0);
  IMPCHEQUE_insere_campo(&p, sem_zeros(banco), 7, 3, 0);
  // Sends city, date, payee, then value with bank. Only the last waits for a free printer, and a
  // failure stops the row with the earlier commands already sent.
  for (int i = 0; i < 4; ++i)
    if (const int r = comando(c[i], i == 3); r != 0) return r;
  return 0;
}

int IMPCHEQUE_pertochk_le_cmc7(char* buffer, int tamanho) {
  if (buffer == nullptr || tamanho <= 0) return CHEQUE_BUFFER_INVALIDO;
  const int r = le_cmc7(buffer, tamanho);
  // The cheque goes out whatever the read gave.
  comando(">", true);
  if (r != 0) log("le_cmc7()=%d.", r);
  return r;
}

}  // extern "C"
