// Loss-prevention back-end 2: each action as one call into the vendor plug-in libGCPlug.so, bound at run time.
#include <string>

#include "dynbind.h"
#include "perdas.hpp"
#include "ypperdas.h"

namespace perdas {

namespace {

// Binds the plug-in's functions at run time and forwards each mapped action to one of them. A slot
// number ties together the enum, the name table and the binder. The first action builds the binder
// and initialises the plug-in with the terminal number and the configured address; later ones go
// straight to mapeia, whose calls on Plugin pass through chama. The binder and the initialised
// flag persist between actions, and both are reset by a failed initialisation or by
// gcplug_finaliza.
enum Slot {
  kAbreCupom, kAbreDocumento, kAbrePdv, kCancelaCupom, kCancelaCupomEx, kCancelaItem, kCancelaPagamento,
  kCancelandoCupom, kCancelandoItem, kConsultaProduto, kDiferencaCupom, kDiferencaItem, kEventoPublico,
  kFechaDocumento, kFechaPdv, kFinaliza, kFormaPagamento, kGaveta, kInformaCliente, kInformaDetalhe,
  kInicializa, kInicializaEx, kMontaEventoPublico, kOperacao, kSangria, kSuprimento, kVendeItem, kSlots
};

// Indexed by Slot, so both lists must keep the same order: kAbrePdv is 2 and its name is the
// third. An entry added to only one of them would make the later slots call the wrong function.
const char* const kFuncoes[kSlots] = {
    "GATECASH_AbreCupom",      "GATECASH_AbreDocumento",   "GATECASH_AbrePdv",
    "GATECASH_CancelaCupom",   "GATECASH_CancelaCupomEx",  "GATECASH_CancelaItem",
    "GATECASH_CancelaPagamento", "GATECASH_CancelandoCupom", "GATECASH_CancelandoItem",
    "GATECASH_ConsultaProduto", "GATECASH_DiferencaCupom", "GATECASH_DiferencaItem",
    "GATECASH_EventoPublico",  "GATECASH_FechaDocumento",  "GATECASH_FechaPdv",
    "GATECASH_Finaliza",       "GATECASH_FormaPagamento",  "GATECASH_Gaveta",
    "GATECASH_InformaCliente", "GATECASH_InformaDetalhe",  "GATECASH_Inicializa",
    "GATECASH_InicializaEx",   "GATECASH_MontaEventoPublico", "GATECASH_Operacao",
    "GATECASH_Sangria",        "GATECASH_Suprimento",      "GATECASH_VendeItem",
};

constexpr const char* kTag = "GC";
constexpr const char* kArquivo = "libGCPlug.so";

DYNBIND_ctrl* g_binder = nullptr;
// Can be false while g_binder is set: an action refused over NumPDV leaves the binder in place,
// and the next action reuses it.
bool g_inicializado = false;

// Clears the flag together with the binder, so that g_inicializado cannot stay true once the bound
// functions are gone. It may run when no binder was made.
void esquece_binder() {
  DYNBIND_destroi(g_binder);
  g_binder = nullptr;
  g_inicializado = false;
}

int prepara_binder() {
  g_binder = DYNBIND_cria(1, kSlots);
  int r = g_binder == nullptr ? DYNBIND_ERR_SEM_BIBLIOTECAS : DYNBIND_registra_biblioteca(g_binder, kTag, kArquivo);
  // The condition on r stops the loop at the first name that fails to register, and that code is
  // the one returned. The half-filled binder is then dropped, so the next action starts from
  // nothing.
  for (int i = 0; r == DYNBIND_OK && i < kSlots; ++i) r = DYNBIND_registra_funcao(g_binder, i, kFuncoes[i]);
  if (r != DYNBIND_OK) esquece_binder();
  return r;
}

// The plug-in function of the slot with the arguments; a function that
// cannot be bound answers the binder's code without a call.
template <typename... A>
int chama(int slot, A... argumentos) {
  void* f = nullptr;
  const int r = DYNBIND_pega_funcao(g_binder, slot, kTag, &f);
  if (r != DYNBIND_OK || f == nullptr) {
    log(kLogBackends, "%s():r=%d", kFuncoes[slot], r);
    // A null address with a good code must not come back as DYNBIND_OK, which would pass for a
    // call that was made.
    return r != DYNBIND_OK ? r : DYNBIND_ERR_ENDERECO_NULO;
  }
  // The function's signature is deduced from the argument types, with an int result. Each caller
  // must therefore pass exactly the types the plug-in expects; nothing checks or converts them
  // here.
  return reinterpret_cast<int (*)(A...)>(f)(argumentos...);
}

// Holds no state of its own. Each method fixes the slot and passes its arguments on unchanged, so
// the result is the plug-in's, or the binder's code when the function could not be bound.
class Plugin final : public Chamadas {
 public:
  int AbrePdv(const char* t) override { return chama(kAbrePdv, t); }
  int FechaPdv() override { return chama(kFechaPdv); }
  int Suprimento(const char* a, const char* b, double v) override { return chama(kSuprimento, a, b, v); }
  int Sangria(const char* a, double v) override { return chama(kSangria, a, v); }
  int Operacao(const char* a, const char* b, double v) override { return chama(kOperacao, a, b, v); }
  int AbreCupom(int coo) override { return chama(kAbreCupom, coo); }
  int FechaDocumento() override { return chama(kFechaDocumento); }
  int CancelaCupom() override { return chama(kCancelaCupom); }
  int CancelaCupomEx(int coo) override { return chama(kCancelaCupomEx, coo); }
  int InformaCliente(const char* c) override { return chama(kInformaCliente, c); }
  int DiferencaCupom(double v) override { return chama(kDiferencaCupom, v); }
  int CancelaItem(int pos) override { return chama(kCancelaItem, pos); }
  int VendeItem(int pos, const char* c, const char* d, double q, double v, int coo) override {
    return chama(kVendeItem, pos, c, d, q, v, coo);
  }
  int ConsultaProduto(const char* c, const char* d, double v) override { return chama(kConsultaProduto, c, d, v); }
  int DiferencaItem(int pos, double v) override { return chama(kDiferencaItem, pos, v); }
  int FormaPagamento(const char* a, const char* b, double v) override { return chama(kFormaPagamento, a, b, v); }
  int Gaveta(int n) override { return chama(kGaveta, n); }
};

int inicializa(int32_t pdv) {
  YDIC* d = nullptr;
  const int lidas = le_configuracao(2, &d);
  // The look-up is skipped when nothing was read, which covers the -1 case where d is null. A
  // missing file and a missing "endereco" then give the same answer.
  const char* endereco = lidas > 0 ? YDIC_recupera(d, "endereco") : nullptr;
  int r = YPPERDAS_SEM_JSON;
  if (endereco != nullptr) {
    // The casts give chama the plain C types for the deduced signature. A non-zero answer, be it
    // the plug-in's or a binding failure, becomes YPPERDAS_NAO_CONECTOU.
    r = chama(kInicializaEx, static_cast<const char*>("."), endereco, static_cast<int>(pdv)) == 0
            ? YPPERDAS_OK
            : YPPERDAS_NAO_CONECTOU;
  }
  // Destroyed only after the plug-in call, since endereco was obtained from this dictionary.
  YDIC_destroi(d);
  return r;
}

}  // namespace

int gcplug_trata(const YJSON* cab, int acao, const YJSON* arg) {
  if (cab == nullptr || arg == nullptr) return YPPERDAS_SEM_JSON;
  if (!g_inicializado) {
    if (g_binder == nullptr) {
      if (const int r = prepara_binder(); r != DYNBIND_OK) {
        log(kLogBackends, "GCPlug_Inicializa():r=%d", r);
        log(kLogBackends, "YGCPLUG_trata_e_envia_acao(), falha ao carregar biblioteca.");
        return YPPERDAS_CONFIGURACAO;
      }
    }
    int32_t pdv = 0;
    const Lido lido = le_int32(cab, "NumPDV", pdv);
    if (lido == Lido::invalido) return YPPERDAS_CAMPO_INVALIDO;
    if (lido == Lido::ausente) {
      log(kLogBackends, "YGCPLUG_trata_e_envia_acao() ,falhou ao extrair NumPDV do cabecalho.");
      return YPPERDAS_CONFIGURACAO;
    }
    if (const int r = inicializa(pdv); r != YPPERDAS_OK) {
      log(kLogBackends, "trata_e_envia_acao(%d)=%d, falhou ao ler configuracao.", 2, r);
      // The binder keeps a failed look-up; a fresh set lets the next action really try again.
      esquece_binder();
      return r;
    }
    // Set only once the plug-in has accepted the initialisation. From here on NumPDV is no longer
    // read, so the plug-in keeps the terminal number of the action that initialised it.
    g_inicializado = true;
  }
  Plugin plugin;
  return mapeia(plugin, "GATECASH", cab, acao, arg);
}

int gcplug_finaliza() {
  // A plug-in that was never initialised is not called at all.
  if (!g_inicializado) {
    esquece_binder();
    return YPPERDAS_OK;
  }
  const int r = chama(kFinaliza);
  log(kLogBackends, "YGCPLUG_Finaliza()=%d", r);
  // Dropped whatever the plug-in answered, so a later action binds and initialises again.
  esquece_binder();
  return r;
}

}  // namespace perdas
