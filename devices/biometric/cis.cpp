// The CIS back-end: the five functions of "libcis_sdk.so", whose success is 1.
#include <cstdlib>

#include "biometric_interno.hpp"

namespace biom {
namespace {

constexpr const char* kTitulo = "CIS";
constexpr int kTamanho = 669;
// Not a CIS code: what a call that could not be bound reads as.
constexpr int kNaoLigou = 25953;

Vinculo g_cis{"CIS_SDK", "libcis_sdk.so", 8};

int mapeia(int cis) {
  struct Par {
    int cis, codigo;
  };
  static const Par tabela[] = {
      {1, 0},       {0, 25912},   {-1, 25939},  {-2, 25914},  {-10, 25916}, {-11, 25924}, {-12, 25902},
      {-13, 25937}, {-14, 25954}, {-15, 25918}, {-16, 25949}, {-17, 25911}, {-18, 25943}, {-21, 25917},
      {-22, 25948}, {-23, 25941}, {-24, 25922}, {-25, 25928}, {-26, 25952}, {-27, 25931}, {-28, 25925},
      {-29, 25927}};
  for (const auto& p : tabela)
    if (p.cis == cis) return p.codigo;
  return kNaoLigou;
}

// Calls a function of no argument but maybe one int; a binding failure is
// logged (when rotulo is given) and answers kNaoLigou, never a CIS code.
template <typename F, typename... A>
int chama(int slot, const char* nome, const char* rotulo, A... args) {
  F* f = nullptr;
  const int r = g_cis.pega(slot, nome, f);
  if (r != 0) {
    if (rotulo != nullptr) log(kTitulo, "%s():DYNBIND=%d", rotulo, r);
    return kNaoLigou;
  }
  return f(args...);
}

int inicia() {
  const int r = g_cis.cria();
  if (r < 0) return YBIOM_ERR_CRIA_BINDER;
  if (r > 0) return YBIOM_ERR_BIBLIOTECA;
  return mapeia(chama<int(int)>(0, "CIS_SDK_Biometrico_Iniciar", "Biometrico_Iniciar", 0));
}

int finaliza() {
  const int r = chama<int()>(1, "CIS_SDK_Biometrico_Finalizar", "Biometrico_Finalizar");
  g_cis.destroi();
  return mapeia(r);
}

int captura(YBIOM_contexto* ctx, int* tamanho) {
  *tamanho = kTamanho;
  return chama<int(void*)>(3, "CIS_SDK_Biometrico_LerDigital", "Biometrico_LerDigital",
                           static_cast<void*>(ctx->tmpl.dados));
}

void salva_falhou(int tamanho, int codigo) { log(kTitulo, "BIOMTMPL_salva(tam=%d)=%d", tamanho, codigo); }

void trabalha(YTHREAD_ctrl* t, YBIOM_contexto* ctx) {
  trabalho_comum(t, ctx, captura, YBIOM_SDK_CIS, salva_falhou);
}

int cancela(YBIOM_contexto* ctx) {
  const int r = chama<int()>(4, "CIS_SDK_Biometrico_CancelarLeitura", nullptr);
  ctx->resultado.store(r, std::memory_order_relaxed);
  return mapeia(r);
}

int compara(BIOMTMPL* a, BIOMTMPL* b) {
  using F = int(const void*, const void*);
  F* f = nullptr;
  if (g_cis.pega(2, "CIS_SDK_Biometrico_CompararDigital", f) != 0) return YBIOM_DIFERENTES;
  return f(a->dados, b->dados) == 1 ? YBIOM_IGUAIS : YBIOM_DIFERENTES;
}

}  // namespace

const Backend kCis = {kTitulo, inicia,   finaliza,       YBIOM_ERR_MEMORIA, nullptr, nullptr, true,
                      trabalha, mapeia, Entrega::SEMPRE, cancela,           compara, compara, nullptr};

}  // namespace biom
