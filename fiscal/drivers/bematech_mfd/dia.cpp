// The fiscal day of the Bematech MFD driver: the opening with the item-line
// programming and the payment forms, the X readings, the Z reduction with
// its optional clock correction and its wait for the printer, the reading of
// the last reduction, the clock and the summer-time switch.
#include <cstdio>
#include <cstring>

#include "bmtc_interno.hpp"
#include "fpshared.h"
#include "quadro_serial.h"
#include "yv_boundary.hpp"

extern "C" {
// The access texts of command 6260 for the one-line and the two-line item
// layouts, as the printer expects them; empty sends nothing.
char ECFBMTCAUX_acesso_nlinha1[10] = "";
char ECFBMTCAUX_acesso_nlinha2[10] = "";
}

namespace bmtc {
namespace {

constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;

void define_situacao_dia(uint8_t s) {
  BMTCLOCAL_d.situacao_dia = s;
  ecfaux_marca_alterado();
}

int abre() {
  loga(kLogEntrada, "abre()");
  ECFBMTCAUX_garante_coo_inicial();
  if (protocolo_mfd()) {
    const char* acesso = ECFBMTCAUX_regitem_nlinha == 1   ? ECFBMTCAUX_acesso_nlinha1
                         : ECFBMTCAUX_regitem_nlinha == 2 ? ECFBMTCAUX_acesso_nlinha2
                                                          : "";
    const size_t n = strnlen(acesso, 9);
    if (n > 0) {
      char a[10];
      std::snprintf(a, sizeof a, "%-9.9s", acesso);
      ECFBMTC_exec_argum(6260, a, 9);
    }
  }
  ECFBMTC_le_arquivo_CFG(nullptr);
  if (ECFIF_inicio_dia_com_lx != 0) {
    const int r = ECFIF_leitura_x();
    if (r != 0) return r;
  }
  define_situacao_dia(6);
  return 0;
}

int leitura_x() {
  const uint8_t situacao = BMTCLOCAL_d.situacao_dia;
  const int r = ECFBMTC_exec(6);
  if (r == 0 && situacao != 5) define_estado_doc(0);
  return r;
}

}  // namespace
}  // namespace bmtc

using namespace bmtc;

int ECFIF_abre(void) { return yv::guard(kFalha, abre); }

int ECFIF_leitura_x(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "leitura_x()");
    return leitura_x();
  });
}

int ECFIF_leit_x_troca2(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "leit_x_troca2()");
    return leitura_x();
  });
}
