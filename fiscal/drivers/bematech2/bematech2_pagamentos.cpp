// The two rules of the Bematech driver that the fiscal receipt, the
// non-fiscal documents and the information reader share: which non-fiscal
// indexes the driver keeps without a printer document, and the list of the
// document's payments that later linked receipts are printed from.
#include <cstring>

#include "bematech2.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

constexpr int kMaxPagamentos = 50;

}  // namespace

int ecflocal_cnf_simulado(int indice) {
  if (ecflocal_garante_sessao() != 0) return 0;
  if (familia_antiga()) return 1;
  if (familia_cv0909()) return indice == 1 || indice == 2 ? 1 : 0;
  return indice == 29 || indice == 30 ? 1 : 0;
}

void ecflocal_guarda_pagamento(int indice, const char* forma, const char* valor) {
  auto& d = ecflocal_d;
  while (d.n_pagamentos >= kMaxPagamentos) {
    std::memmove(&d.pagamentos[0], &d.pagamentos[1], sizeof d.pagamentos[0] * (kMaxPagamentos - 1));
    --d.n_pagamentos;
  }
  Pagamento& p = d.pagamentos[d.n_pagamentos];
  p.indice = static_cast<uint32_t>(indice);
  yv::copy_text(p.forma, sizeof p.forma, forma);
  yv::copy_text(p.valor, sizeof p.valor, valor);
  // The record may hold an older payment's COO (after the shift, the one
  // before it): a linked receipt would print that one if the read fails.
  std::memset(p.coo, 0, sizeof p.coo);
  // The COO is kept as the printer gave it, or less the leading zeros that
  // do not fit, or not at all, as when the read fails: cut to its first
  // digits it would be another receipt's. The linked receipt checks it
  // against its field.
  if (ecflocal_garante_sessao() == 0) {
    char coo[kTamResposta] = {};
    if (ecflocal_le_coo(coo, sizeof coo) == 0) {
      const char* digitos = coo;
      while (std::strlen(digitos) >= sizeof p.coo && *digitos == '0') ++digitos;
      if (std::strlen(digitos) < sizeof p.coo) yv::copy_text(p.coo, sizeof p.coo, digitos);
    }
  }
  ++d.n_pagamentos;
}

}  // namespace bematech2
