// The discount-card check through the partner's library "spaceCardInterface.so", bound at run time and kept for the life of the process.
#include <cstdio>
#include <cstdlib>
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

// The card check's code as the operator sees it; the partner's own operator
// text wins over the texts here.
void mapeia(YFIMTRN_estado& e, int codigo, bool com_texto) {
  const char* fixo = nullptr;
  char texto[64];
  switch (codigo) {
    case 0:
      if (!com_texto) loga("{NEPOS2}cartao validado!");
      e.resultado = YFIMTRN_RES_ENCERRADO;
      fixo = "Cartao validado";
      break;
    case 1:
    case 5:
    case 6:
      e.resultado = YFIMTRN_RES_REFAZER;
      fixo = "Insira o cartao no leitor.";
      break;
    case 4:
      loga("{NEPOS2}comunicacao serial!");
      e.resultado = YFIMTRN_RES_ENCERRADO;
      std::snprintf(texto, sizeof texto, "Falha de comunicacao (%d)", codigo);
      fixo = texto;
      break;
    case 7:
    case 10:
    case 11:
      loga("{NEPOS2}cartao invalido![%d]", codigo);
      e.resultado = YFIMTRN_RES_REFAZER;
      std::snprintf(texto, sizeof texto, "Cartao invalido (%d)", codigo);
      fixo = texto;
      break;
    case 2:
    case 3:
    case 8:
    case 9:
    case 12:
    case 13:
      loga("{NEPOS2}configuracao![%d]", codigo);
      e.resultado = YFIMTRN_RES_ENCERRADO;
      std::snprintf(texto, sizeof texto, "Falha de configuracao (%d)", codigo);
      fixo = texto;
      break;
    default:
      loga("{NEPOS2}ret. invalido![%d]", codigo);
      e.resultado = YFIMTRN_RES_ENCERRADO;
      fixo = "RETORNO INVALIDO";
      break;
  }
  if (!com_texto) yv::copy_text(e.exibicao, sizeof e.exibicao, fixo);
}

void verifica_cartao(YFIMTRN_estado& e) {
  e.impressao[0] = '\0';
  e.timeout = 5;
  e.resultado = YFIMTRN_RES_ENCERRADO;
  inicia_parceiro();
  void* f = nullptr;
  if (pega_funcao(kSlotDesconto, kDesconto, &f) != DYNBIND_OK) {
    yv::copy_text(e.exibicao, sizeof e.exibicao, "Falhou ao carregar a biblioteca.");
    return;
  }
  char centavos[16];
  _VALOR_btoa(&e.valor, centavos, 12);
  const int valor = static_cast<int>(std::strtoll(centavos, nullptr, 10));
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
  verifica_cartao(e);
  // Every card check starts the partner library afresh.
  g_iniciada = false;
  return 0;
}

}  // namespace posttxn
