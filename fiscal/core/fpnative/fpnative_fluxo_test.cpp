// The native driver's request file "QQQQ0010.XXX" through the stream-fault
// rig (testing/fluxo): a request written for the redirecting process over
// one it has not yet taken, with each creation and write failing and
// killed at each write: the request before, or the whole new one.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "fluxo.hpp"
#include "fpnative.h"
#include "yvtest.hpp"

TEST(FpnativeFluxo, ARequestFileIsTheOneBeforeOrTheWholeNewOne) {
  ::mkdir("d", 0777);
  yvtest::write_file("d/QQQQ0010.XXX", "the request before");
  fluxo::Escritor e;
  e.nome = "ECFARQ_envia_msg";
  e.arquivo = "d/QQQQ0010.XXX";
  e.forma = fluxo::Forma::Substitui;
  e.grava = [] {
    unsigned char cabecalho[ECFARQ_TAM_CABECALHO] = {0, 7, 1, 0x41};
    const std::string texto(300, 'p');
    return ECFARQ_envia_msg("d", 11, 10, cabecalho, reinterpret_cast<const unsigned char*>(texto.data()),
                            static_cast<int>(texto.size()), 0, nullptr);
  };
  e.sucesso = ECFIF_OK;
  // Written as file 11 (created, then the header, the data and the end
  // byte) and renamed over file 10 whole; not synced: the redirecting
  // process takes it at once, and no restart reads it.
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{4, 3, 1 + 2 + 3 * 3 + 3 * 2}));
}
