// The loss-prevention forwarder: its settings, its log channel and the hand-over of each action to the back-ends.
#include "ypperdas.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "logfront.h"
#include "perdas.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

// Reads which back-ends are listed and passes each action to them one after another, merging their
// answers into one result. YPPERDAS_trata_e_envia_acao runs encaminha, which loads the settings if
// needed and walks g_backends; the other entry points walk the same list to configure or finish
// the back-ends. YPPERDAS_inicia must therefore come before YPPERDAS_salva_configuracao: without a
// list the text reaches nobody, and a later inicia clears the TCP configuration again.
LOGFRONT_DECLARA(PERDASLGF)
LOGFRONT_DECLARA_CONTROLE(PERDASLGF)

namespace perdas {

// Zero until settings are read, so the channel starts silent.
unsigned opcoes_log = 0;

void log(unsigned bit, const char* formato, ...) {
  if ((opcoes_log & bit) == 0) return;
  va_list args;
  va_start(args, formato);
  PERDASLGF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void fecha_log() { PERDASLGF_desinstala(); }

}  // namespace perdas

namespace {

using perdas::kLogForwarder;
using perdas::log;

constexpr int kTipoUdp = 1;
constexpr int kTipoPlugin = 2;
constexpr int kTipoTcp = 3;
constexpr int kMaisBackends = 3;

// Kept in the order of the keys, duplicates included: a type listed twice is called twice for each
// action.
std::vector<int> g_backends;
// Means that a read was attempted, not that it found a back-end; an empty list is not read again
// until YPPERDAS_termina or YPPERDAS_inicia.
bool g_configurado = false;

// Indexed by action code, so a new YPPERDAS_ACAO_ value needs its name at the same position.
const char* const kNomesAcoes[] = {
    "YPPERDAS_ACAO_NENHUMA",       "YPPERDAS_ACAO_ABERT_CAIXA",    "YPPERDAS_ACAO_FECHA_CAIXA",
    "YPPERDAS_ACAO_FUNDO_CAIXA",   "YPPERDAS_ACAO_SANGR_CAIXA",    "YPPERDAS_ACAO_TIPO_CAIXA",
    "YPPERDAS_ACAO_TIPO_OPERACAO", "YPPERDAS_ACAO_EVENTO_PDV",     "YPPERDAS_ACAO_ABERT_CUPOM",
    "YPPERDAS_ACAO_FECHA_CUPOM",   "YPPERDAS_ACAO_CANC_CUPOM",     "YPPERDAS_ACAO_CANC_VENDA",
    "YPPERDAS_ACAO_IDENT_CLIENTE", "YPPERDAS_ACAO_DESC_CUPOM",     "YPPERDAS_ACAO_IDENT_VENDEDOR",
    "YPPERDAS_ACAO_IDENT_AUTORIZ", "YPPERDAS_ACAO_CANC_ITEM",      "YPPERDAS_ACAO_INCLUSAO_ITEM",
    "YPPERDAS_ACAO_CONSULTA_ITEM", "YPPERDAS_ACAO_DESC_ITEM",      "YPPERDAS_ACAO_DEPTO_ITEM",
    "YPPERDAS_ACAO_PAGAMENTO",     "YPPERDAS_ACAO_TROCO",          "YPPERDAS_ACAO_ABERT_GAVETA",
};

int le_configuracao() {
  g_backends.clear();
  YDIC* d = nullptr;
  // With nothing read the list stays empty and the log bits keep their value.
  if (perdas::le_configuracao(0, &d) > 0) {
    for (int i = 1; i <= kMaisBackends; ++i) {
      char chave[16];
      std::snprintf(chave, sizeof chave, "TIPO%02d", i);
      const char* v = YDIC_recupera(d, chave);
      // Digits only, and the value itself: "4294967297" is no type 1.
      const auto tipo = v != nullptr && yv::digits_only(v) ? yv::decimal_value(v, kTipoTcp) : std::nullopt;
      // An absent or unusable entry is passed over without ending the loop: with TIPO01 "1",
      // TIPO02 "7" and TIPO03 "3" the list is 1, 3.
      if (tipo && *tipo >= kTipoUdp) g_backends.push_back(static_cast<int>(*tipo));
    }
    // Bits that are no number of an unsigned int keep the log as it was.
    if (const auto bits = yv::number_as<unsigned>(YDIC_recupera(d, "OPCOES_LOG"))) perdas::opcoes_log = *bits;
  }
  YDIC_destroi(d);
  g_configurado = true;
  return g_backends.empty() ? YPPERDAS_NAO_ENVIADA : YPPERDAS_OK;
}

void loga_objetos(const YJSON* cabecalho, int acao, const YJSON* argumento) {
  // Tested here as well as in log, to avoid printing both trees to text when the output would be
  // dropped.
  if ((perdas::opcoes_log & kLogForwarder) == 0) return;
  char* cab = cabecalho != nullptr ? YJSON_print(cabecalho, 1) : nullptr;
  char* arg = argumento != nullptr ? YJSON_print(argumento, 1) : nullptr;
  if (acao >= 0 && acao <= YPPERDAS_ACAO_ABERT_GAVETA) {
    log(kLogForwarder, "trata_e_envia_acao(\"%s\")", kNomesAcoes[acao]);
  } else {
    log(kLogForwarder, "trata_e_envia_acao(%d)", acao);
  }
  log(kLogForwarder, "cabeçalho:\n%s", cab != nullptr ? cab : "");
  log(kLogForwarder, "argumento:\n%s", arg != nullptr ? arg : "");
  YJSON_free(cab);
  YJSON_free(arg);
}

int encaminha(YJSON* cabecalho, int acao, int valor, YJSON* argumento) {
  loga_objetos(cabecalho, acao, argumento);
  if (!g_configurado) {
    const int r = le_configuracao();
    // Only logged: with no back-end listed the loop below does nothing and the action still
    // answers YPPERDAS_OK.
    if (r != 0) log(kLogForwarder, "trata_e_envia()=%d, falhou ao ler configuracao.", r);
  }
  if (cabecalho == nullptr || argumento == nullptr) return YPPERDAS_SEM_JSON;
  int resultado = YPPERDAS_OK;
  for (const int tipo : g_backends) {
    int r = YPPERDAS_OK;
    switch (tipo) {
      case kTipoUdp: r = perdas::udp_trata(cabecalho, acao, valor, argumento); break;
      case kTipoPlugin: r = perdas::gcplug_trata(cabecalho, acao, argumento); break;
      case kTipoTcp: r = perdas::intelbras_trata(cabecalho, acao, argumento); break;
      default: break;
    }
    // Later results do not replace an earlier failure: answers of 12, 0 and 13 give 12.
    if (resultado == YPPERDAS_OK) resultado = r;
  }
  return resultado;
}

}  // namespace

extern "C" {

int YPPERDAS_inicia(void) {
  return yv::guard(YPPERDAS_SEM_JSON, [] {
    const int r = le_configuracao();
    log(kLogForwarder, "inicia()=%d.", r);
    if (r == YPPERDAS_OK) {
      for (const int tipo : g_backends)
        if (tipo == kTipoTcp) perdas::intelbras_limpa_configuracao();
    }
    return r;
  });
}

int YPPERDAS_salva_configuracao(const char* texto) {
  return yv::guard(0, [&] {
    for (const int tipo : g_backends)
      if (tipo == kTipoTcp) perdas::intelbras_salva_configuracao(texto);
    // Counts the whole list, not just the TCP entries: with types 1 and 3 the text is handed over
    // once and the answer is 2.
    return static_cast<int>(g_backends.size());
  });
}

// The two trees must be distinct objects, since each is destroyed separately, and the caller must
// not touch them afterwards.
int YPPERDAS_trata_e_envia_acao(YJSON* cabecalho, int acao, int valor, YJSON* argumento) {
  const int r = yv::guard(YPPERDAS_SEM_JSON, [&] { return encaminha(cabecalho, acao, valor, argumento); });
  // Both trees are the library's on every path, the failing ones included.
  yv::guard_void([&] {
    log(kLogForwarder, "trata_e_envia()=%d.", r);
  });
  YJSON_destroi(cabecalho);
  YJSON_destroi(argumento);
  return r;
}

int YPPERDAS_termina(void) {
  yv::guard_void([] {
    for (const int tipo : g_backends) {
      if (tipo == kTipoPlugin) {
        // The finishing call is an argument, evaluated before log tests its bit, so it runs even
        // with logging off. Moving it inside a logging condition would leave the plug-in
        // unfinished.
        log(kLogForwarder, "YGCPLUG_Finaliza()=%d.", perdas::gcplug_finaliza());
      } else if (tipo == kTipoTcp) {
        log(kLogForwarder, "YINTBL_finaliza()=%d.", perdas::intelbras_finaliza());
      }
    }
    // The list itself stays; clearing the flag makes the next action read the settings again.
    g_configurado = false;
    log(kLogForwarder, "YPPERDAS_termina().");
    // Comes last because the lines above still write to the channel.
    perdas::fecha_log();
  });
  return YPPERDAS_OK;
}

void YPPERDAS_log_zipa(YZIP_holder* sessao) {
  yv::guard_void([&] { PERDASLGF_zipa(sessao); });
}

}  // extern "C"
