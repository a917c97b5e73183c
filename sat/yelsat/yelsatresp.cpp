// The SAT answer parser: a private copy of a module answer cut at its "|" into at most thirty fields.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "yelsat_interno.hpp"
#include "yelsatresp.h"

namespace {

// A field that is no whole number, or one beyond an int (4294973296 would
// wrap to 6000, a sale's success), reads as -1, which no session or code is.
int inteiro(const char* c) { return yelsat::numero_inteiro<int>(c).value_or(-1); }

}  // namespace

extern "C" {

int YELSATRESP_cria(YELSATRESP** resp, const char* texto) {
  if (resp == nullptr) return YELSATRESP_ERRO_ENDERECO;
  *resp = nullptr;
  if (texto == nullptr) return YELSATRESP_ERRO_TEXTO_NULO;
  auto* r = new (std::nothrow) YELSATRESP{};
  if (r == nullptr) return YELSATRESP_ERRO_MEMORIA;
  const std::size_t n = std::strlen(texto);
  r->copia = new (std::nothrow) char[n + 1];
  if (r->copia == nullptr) {
    delete r;
    return YELSATRESP_ERRO_COPIA;
  }
  std::memcpy(r->copia, texto, n + 1);
  r->n_campos = yelsat::divide(r->copia, r->campos, YELSATRESP_MAX_CAMPOS);
  *resp = r;
  return YELSATRESP_OK;
}

void YELSATRESP_destroi(YELSATRESP* resp) {
  if (resp == nullptr) return;
  delete[] resp->copia;
  delete resp;
}

int YELSATRESP_contador(const YELSATRESP* resp) { return resp != nullptr ? resp->n_campos : 0; }

const char* YELSATRESP_campo(const YELSATRESP* resp, int i) {
  if (resp == nullptr || i < 0 || i >= resp->n_campos) return nullptr;
  return resp->campos[i];
}

int YELSATRESP_sessao(const YELSATRESP* resp) {
  const char* c = YELSATRESP_campo(resp, 0);
  return c != nullptr ? inteiro(c) : 0;
}

int YELSATRESP_pega_EEEEE(const YELSATRESP* resp) {
  const char* c = YELSATRESP_campo(resp, 1);
  return c != nullptr ? inteiro(c) : -1;
}

int YELSATRESP_pega_CCCC(const YELSATRESP* resp) {
  const char* c = YELSATRESP_campo(resp, 2);
  return c != nullptr ? inteiro(c) : -1;
}

void YELSATRESP_extrai_basico(const YELSATRESP* resp, YELSATRESP_BASICO* basico, int flags) {
  if (basico == nullptr) return;
  basico->sessao = basico->EEEEE = basico->CCCC = -1;
  if (const char* c = YELSATRESP_campo(resp, 0)) basico->sessao = inteiro(c);
  if (const char* c = YELSATRESP_campo(resp, 1)) basico->EEEEE = inteiro(c);
  if ((flags & YELSATRESP_COM_CCCC) != 0) {
    if (const char* c = YELSATRESP_campo(resp, 2)) basico->CCCC = inteiro(c);
  }
}

}  // extern "C"
