// The stream-fault rig (testing/fluxo) over the store-server client's files written from the server's answer: each write, sync and creation failing and the call killed at each write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fluxo.hpp"
#include "storesvc.h"
#include "storesvc_teste.hpp"
#include "yvtest.hpp"

namespace {

class StoresvcFluxo : public storesvc_teste::ComServidor {};

// The back office's answer replaces the caller's file only whole: a failed
// write, a full disk or a failed sync answers 61 and leaves it as it was.
TEST_F(StoresvcFluxo, TheBackOfficeAnswerReplacesTheFileWholeOrLeavesIt) {
  configura("YRTG0000.CFG");
  responde_retorno(std::string(1500, 'R'));
  ::mkdir("d", 0777);
  yvtest::write_file("d/saida.txt", "what the caller had before|");
  fluxo::roda_tabela({
      {fluxo::substitui("PDVYMWS_acessa_retaguarda", "d/saida.txt",
                        [] { return PDVYMWS_acessa_retaguarda(3, 4, "d/saida.txt", 5, "X qualquer"); }, PDVYMWS_OK,
                        {PDVYMWS_ERRO_ARQUIVO}),
       fluxo::substituicao(1)},
  });
}

}  // namespace
