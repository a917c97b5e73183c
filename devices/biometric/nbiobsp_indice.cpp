// The NBIOBSP search index: templates and text templates added under a user,
// looked up, counted and cleared, and two stored templates compared through
// it. Every FIR handle imported here is released before the answer.
#include <cstdlib>
#include <cstring>

#include "nbiobsp.hpp"

namespace biom::nbio {

using namespace nbiosdk;

namespace {

// An input record over a template imported into the SDK, released with it.
struct Importado {
  FirHandle fir = 0;
  Importado() = default;
  Importado(const Importado&) = delete;
  Importado& operator=(const Importado&) = delete;
  ~Importado() { libera_fir(fir); }
  EntradaFir entrada() const { return {FORMA_HANDLE, &fir}; }
};

// A text input over a private copy of the text, freed with it.
struct TextoCopiado {
  FirTexto t{};
  TextoCopiado(const void* text, int wide) : t{wide, copia_texto(text, wide)} {}
  TextoCopiado(const TextoCopiado&) = delete;
  TextoCopiado& operator=(const TextoCopiado&) = delete;
  ~TextoCopiado() { std::free(t.texto); }
  bool ok() const { return t.texto != nullptr; }
  EntradaFir entrada() const { return {FORMA_TEXTO, &t}; }
};

bool vazio(const void* text, int wide) { return text == nullptr || tamanho_texto(text, wide) == 0; }

// 0 when the template went in, 25908 lookup, 25918 the SDK refused it.
int importa_para(const BIOMTMPL* rec, Importado& imp) {
  const int r = importa(rec, &imp.fir);
  if (r == YBIOM_ERR_BIBLIOTECA) return r;
  return r == 0 ? 0 : 25918;
}

// Adds under the user: 0, 25908 lookup, 25958 refused (answer 0x0507
// before its mapping), 25923 any other failure.
int adiciona(const EntradaFir& entrada, uint32_t usuario) {
  Codigo (*f)(Handle, const EntradaFir*, uint32_t, InfoAmostra*) = nullptr;
  if (pega(24, "NBioAPI_AddFIRToIndexSearchDB", f) != 0) return YBIOM_ERR_BIBLIOTECA;
  InfoAmostra info{};
  const Codigo resposta = f(g_handle, &entrada, usuario, &info);
  const int r = mapeia("NBioAPI_AddFIRToIndexSearchDB", resposta);
  if (r == 0) return 0;
  return resposta == kIndiceRecusou ? YBIOM_INDICE_RECUSOU : 25923;
}

// 25909 found (logged), 25908 lookup, 25914 not found or failed.
int identifica(const EntradaFir& entrada) {
  Codigo (*f)(Handle, const EntradaFir*, uint8_t, Identificado*, void*) = nullptr;
  if (pega(26, "NBioAPI_IdentifyDataFromIndexSearchDB", f) != 0) return YBIOM_ERR_BIBLIOTECA;
  Identificado id{};
  if (mapeia("NBioAPI_IdentifyDataFromIndexSearchDB", f(g_handle, &entrada, kNivelSeguranca, &id, nullptr)) != 0)
    return YBIOM_DIFERENTES;
  mostra(id);
  return YBIOM_IGUAIS;
}

// The index's count: 0, or the lookup's or the SDK's failure.
int conta(uint32_t* n) {
  Codigo (*f)(Handle, uint32_t*) = nullptr;
  if (const int r = pega(25, "NBioAPI_GetDataCountFromIndexSearchDB", f); r != 0) return r;
  *n = 0;
  return mapeia("NBioAPI_GetDataCountFromIndexSearchDB", f(g_handle, n));
}

}  // namespace

int so_compara(BIOMTMPL* a, BIOMTMPL* b) {
  log(kTitulo, "YBIOM_so_compara(tam_a=%u,tam_b=%u).", static_cast<unsigned>(a->tamanho),
      static_cast<unsigned>(b->tamanho));
  if (a->tamanho == 0 || b->tamanho == 0) return YBIOM_ERR_ARGUMENTO;
  if (abre() != 0) return 25918;
  Importado ia, ib;
  if (const int r = importa_para(a, ia); r != 0) return r;
  if (const int r = importa_para(b, ib); r != 0) return r;
  limpa_indice();
  if (const int r = adiciona(ib.entrada(), 0); r != 0) return r == YBIOM_INDICE_RECUSOU ? 25923 : r;
  return identifica(ia.entrada());
}

int texto_compara(const void* a, const void* b, int wide) {
  if (vazio(a, wide) || vazio(b, wide)) return YBIOM_ERR_ARGUMENTO;
  inicia();
  if (abre() != 0) return 25918;
  TextoCopiado ta(a, wide), tb(b, wide);
  if (!ta.ok() || !tb.ok()) return YBIOM_ERR_MEMORIA;
  limpa_indice();
  if (const int r = adiciona(tb.entrada(), 0); r != 0) return r == YBIOM_INDICE_RECUSOU ? 25923 : r;
  if (uint32_t n = 0; conta(&n) == 0) log(kTitulo, "Templates no índice: [%lu].", static_cast<unsigned long>(n));
  return identifica(ta.entrada());
}

int adiciona_template(BIOMTMPL* rec, int user_id) {
  if (rec->tamanho == 0) return YBIOM_ERR_ARGUMENTO;
  if (abre() != 0) return 25918;
  Importado imp;
  if (const int r = importa_para(rec, imp); r != 0) return r;
  return adiciona(imp.entrada(), static_cast<uint32_t>(user_id));
}

int adiciona_texto(const void* text, int user_id, int wide) {
  if (vazio(text, wide)) return YBIOM_ERR_ARGUMENTO;
  inicia();
  if (abre() != 0) return 25918;
  TextoCopiado t(text, wide);
  if (!t.ok()) return YBIOM_ERR_MEMORIA;
  return adiciona(t.entrada(), static_cast<uint32_t>(user_id));
}

int procura_template(BIOMTMPL* rec) {
  if (rec->tamanho == 0) return YBIOM_ERR_ARGUMENTO;
  if (abre() != 0) return 25918;
  if (uint32_t n = 0; conta(&n) != 0 || n == 0) return YBIOM_INDICE_VAZIO;
  Importado imp;
  if (const int r = importa_para(rec, imp); r != 0) return r;
  return identifica(imp.entrada());
}

int procura_texto(const void* text, int wide) {
  if (vazio(text, wide)) return YBIOM_ERR_ARGUMENTO;
  inicia();
  if (abre() != 0) return 25918;
  if (uint32_t n = 0; conta(&n) != 0 || n == 0) return YBIOM_INDICE_VAZIO;
  TextoCopiado t(text, wide);
  if (!t.ok()) return YBIOM_ERR_MEMORIA;
  return identifica(t.entrada());
}

int conta_indice(uint32_t* count) {
  Codigo (*f)(Handle, uint32_t*) = nullptr;
  if (pega(25, "NBioAPI_GetDataCountFromIndexSearchDB", f) != 0) return YBIOM_ERR_BIBLIOTECA;
  *count = 0;
  return conta(count) == 0 ? 0 : YBIOM_ERR_BIBLIOTECA;
}

int limpa_indice() {
  Codigo (*f)(Handle) = nullptr;
  if (pega(27, "NBioAPI_ClearIndexSearchDB", f) != 0) return 0;
  log(kTitulo, "NBioAPI_ClearIndexSearchDB(), %d.", mapeia("NBioAPI_ClearIndexSearchDB", f(g_handle)));
  return 1;
}

}  // namespace biom::nbio
