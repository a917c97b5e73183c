// The NBIOBSP back-end's operations beyond the common table, and what its
// capture and index halves share.
#ifndef YV_NBIOBSP_HPP
#define YV_NBIOBSP_HPP

#include <cstddef>
#include <cstdint>

#include "biometric_interno.hpp"
#include "nbiobsp_sdk.hpp"

namespace biom::nbio {

int captura_texto(int wide, void** text, size_t* length);
int captura_e_compara_texto(const void* text, int wide);
int converte_texto_e_compara(const char* text);
int so_compara(BIOMTMPL* a, BIOMTMPL* b);
int texto_compara(const void* a, const void* b, int wide);
int adiciona_template(BIOMTMPL* rec, int user_id);
int adiciona_texto(const void* text, int user_id, int wide);
int procura_template(BIOMTMPL* rec);
int procura_texto(const void* text, int wide);
int conta_indice(uint32_t* count);
int limpa_indice();

int prepara_trabalho();

// Shared by both halves.
constexpr const char* kTitulo = "NBIOBSP";
extern nbiosdk::Handle g_handle;

// Logs a vendor answer and maps it; device errors close the device.
int mapeia(const char* nome, nbiosdk::Codigo resposta);
// Opens the device unless open: 0 or the mapped failure.
int abre();
// The start sequence: Init, InitIndexSearchEngine, open.
int inicia();
// Imports a template into *fir: 0, 25908 (lookup) or the mapped failure.
int importa(const BIOMTMPL* rec, nbiosdk::FirHandle* fir);
void libera_fir(nbiosdk::FirHandle fir);
// Bytes of a text without its terminator; wide texts end at two zero bytes.
size_t tamanho_texto(const void* text, int wide);
// A malloc'd copy with its terminator, or null.
char* copia_texto(const void* text, int wide);
// Logs a found entry.
void mostra(const nbiosdk::Identificado& id);

// The slot's function (0) or 25900 + the binder's code.
int pega_ponteiro(int slot, const char* nome, void** f);
template <typename F>
int pega(int slot, const char* nome, F*& f) {
  void* p = nullptr;
  const int r = pega_ponteiro(slot, nome, &p);
  f = reinterpret_cast<F*>(p);
  return r;
}

}  // namespace biom::nbio

#endif
