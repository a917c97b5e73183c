// The discount-card check through the partner's library "spaceCardInterface.so", bound at run time and kept for the life of the process.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "dynbind.h"
#include "posttxn_interno.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

constexpr const char* kArquivo = "spaceCardInterface.so";
constexpr const char* kTag = "NEPOS2";
constexpr int kFuncoes = 3;
constexpr int kSlotInicia = 0;
constexpr int kSlotDesconto = 2;
constexpr const char* kInicia = "spn_initializeDll";
constexpr const char* kDesconto = "spn_discountConfigured";
constexpr int kTexto = 112;  // the partner's text buffers

using FuncaoInicia = void (*)(int* resultado);
using FuncaoDesconto = void (*)(int valor_centavos, int pdv, int* resultado, char* cliente, char* operador,
                                char* impressao);

// Process-wide: the partner library stays loaded once bound, and its
// initialisation holds until a card check ends.
DYNBIND_ctrl* g_binder = nullptr;
bool g_iniciada = false;

// Unloading this library (or the process's end) closes the partner's.
struct FechaBinder {
  ~FechaBinder() {
    DYNBIND_destroi(g_binder);
    g_binder = nullptr;
  }
} g_fecha_binder;

int pega_funcao(int slot, const char* simbolo, void** funcao) {
  *funcao = nullptr;
  int rc = DYNBIND_OK;
  if (g_binder == nullptr) {
    g_binder = DYNBIND_cria(1, kFuncoes);
    rc = DYNBIND_registra_biblioteca(g_binder, kTag, kArquivo);
    if (rc != DYNBIND_OK) {
      DYNBIND_destroi(g_binder);
      g_binder = nullptr;
    }
  }
  if (rc == DYNBIND_OK) rc = DYNBIND_registra_funcao(g_binder, slot, simbolo);
  if (rc == DYNBIND_OK) rc = DYNBIND_pega_funcao(g_binder, slot, kTag, funcao);
  loga("{NEPOS2}pega_funcao(,,%d,%s,%s,%d,%s)=%d.", kFuncoes, kTag, kArquivo, slot, simbolo, rc);
  if (rc != DYNBIND_OK) *funcao = nullptr;
  return rc;
}

int inicia_parceiro() {
  if (g_iniciada) return 0;
  void* f = nullptr;
  const int rc = pega_funcao(kSlotInicia, kInicia, &f);
  if (rc != DYNBIND_OK) return rc;
  int resultado = -1;
  reinterpret_cast<FuncaoInicia>(f)(&resultado);
  if (resultado == 0) g_iniciada = true;
  loga("{NEPOS2}%s()=%d(*).", kInicia, resultado);
  return resultado;
}

// The partner's texts, terminated within their buffers whatever it wrote.
struct Textos {
  char cliente[kTexto] = "";
  char operador[kTexto] = "";
  char impressao[kTexto] = "";
  void termina() {
    cliente[kTexto - 1] = operador[kTexto - 1] = impressao[kTexto - 1] = '\0';
  }
};

// What each code of the card check means to the operator: the log line and
// the display text (each may hold the code as %d). The partner's own
// operator text wins over the display text, and a validated card is then
// not logged either.
struct Sentido {
  uint32_t codigos;  // bit n: code n
  int resultado;
  const char* log;   // null: no line
  const char* texto;
};
constexpr uint32_t bits(std::initializer_list<int> codigos) {
  uint32_t m = 0;
  for (int c : codigos) m |= 1u << c;
  return m;
}
constexpr Sentido kSentidos[] = {
    {bits({0}), YFIMTRN_RES_ENCERRADO, "{NEPOS2}cartao validado!", "Cartao validado"},
    {bits({1, 5, 6}), YFIMTRN_RES_REFAZER, nullptr, "Insira o cartao no leitor."},
    {bits({4}), YFIMTRN_RES_ENCERRADO, "{NEPOS2}comunicacao serial!", "Falha de comunicacao (%d)"},
    {bits({7, 10, 11}), YFIMTRN_RES_REFAZER, "{NEPOS2}cartao invalido![%d]", "Cartao invalido (%d)"},
    {bits({2, 3, 8, 9, 12, 13}), YFIMTRN_RES_ENCERRADO, "{NEPOS2}configuracao![%d]", "Falha de configuracao (%d)"},
};
constexpr Sentido kInvalido{0, YFIMTRN_RES_ENCERRADO, "{NEPOS2}ret. invalido![%d]", "RETORNO INVALIDO"};

void mapeia(YFIMTRN_estado& e, int codigo, bool com_texto) {
  const Sentido* s = &kInvalido;
  for (const Sentido& c : kSentidos)
    if (codigo >= 0 && codigo < 32 && (c.codigos & (1u << codigo)) != 0) s = &c;
  if (s->log != nullptr && !(codigo == 0 && com_texto)) loga(s->log, codigo);
  e.resultado = s->resultado;
  if (!com_texto) std::snprintf(e.exibicao, sizeof e.exibicao, s->texto, codigo);
}

// False when nothing went to the partner because the amount does not fit.
bool verifica_cartao(YFIMTRN_estado& e) {
  e.impressao[0] = '\0';
  e.timeout = 5;
  e.resultado = YFIMTRN_RES_ENCERRADO;
  inicia_parceiro();
  void* f = nullptr;
  if (pega_funcao(kSlotDesconto, kDesconto, &f) != DYNBIND_OK) {
    yv::copy_text(e.exibicao, sizeof e.exibicao, "Falhou ao carregar a biblioteca.");
    return true;
  }
  // The partner takes the amount as an int of cents: one past it would be
  // another amount.
  int64_t centavos = 0;
  FIXVALi_conv_para_operando(&centavos, &e.valor);
  if (centavos < INT_MIN || centavos > INT_MAX) {
    recusa_dado(e, "NEPOS2", "valor");
    return false;
  }
  const int valor = static_cast<int>(centavos);
  Textos t;
  int resultado = -1;
  reinterpret_cast<FuncaoDesconto>(f)(valor, e.pdv, &resultado, t.cliente, t.operador, t.impressao);
  t.termina();
  loga("{NEPOS2}%s(%d,%d)=%d(*).", kDesconto, valor, e.pdv, resultado);

  e.exibicao[0] = '\0';
  if (t.cliente[0] != '\0') {
    dobra_acentos(t.cliente);
    loga("{NEPOS2}cli:%s", t.cliente);
  }
  if (t.operador[0] != '\0') {
    copia_dobrada(e.exibicao, t.operador, sizeof t.operador);
    loga("{NEPOS2}opr:%s", e.exibicao);
  }
  if (t.impressao[0] != '\0') {
    copia_dobrada(e.impressao, t.impressao, sizeof t.impressao);
    loga("{NEPOS2}imp:%s", e.impressao);
  }
  mapeia(e, resultado, t.operador[0] != '\0');
  return true;
}

}  // namespace

int cartao_notifica(YFIMTRN_estado& e, const Itens&) {
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  e.rodape[0] = '\0';
  e.timeout = 5;
  e.resultado = YFIMTRN_RES_ENCERRADO;
  yv::copy_text(e.exibicao, sizeof e.exibicao, "Falha de configuracao");
  if (inicia_parceiro() != 0) return 0;
  e.timeout = 0;
  e.exibicao[0] = '\0';
  const bool chamou = verifica_cartao(e);
  // Every card check starts the partner library afresh.
  g_iniciada = false;
  return chamou ? 0 : YFIMTRN_ERRO_ARGUMENTO;
}

}  // namespace posttxn
