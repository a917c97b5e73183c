// The spool through the stream-fault rig (testing/fluxo): a printed line
// appended to the spool, and the first line of a new spool, with each
// creation and write failing and killed at each write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fluxo.hpp"
#include "motor_estado.h"
#include "spool_adaptador.hpp"
#include "yvtest.hpp"

namespace {

std::string spool_em_d() {
  char c[128];
  EXPECT_EQ(motor_arq_nome(c, sizeof c, "d", spool::kSpool), 0);
  return c;
}

// A line the spool did not take is not printed: no part of it stays (a
// kill may leave part of the last line, as a crash of a printer would).
std::string regra(const fluxo::Caso& c) {
  if (c.respondeu && c.resposta != 0 && c.depois != c.antes) return "a line not printed left part of it in the spool";
  return fluxo::viola(fluxo::Forma::Anexa, 0, c);
}

class SpoolFluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("d", 0777);
    std::strcpy(motor_ctx.diretorio_configurado, "d");
  }
  void TearDown() override { motor_ctx.diretorio_configurado[0] = '\0'; }

  fluxo::Escritor escritor(const char* nome) {
    fluxo::Escritor e;
    e.nome = nome;
    e.arquivo = spool_em_d();
    e.forma = fluxo::Forma::Anexa;
    e.regra = regra;
    e.grava = [] {
      spool::adaptador a;
      return a.imprime_linha("TOTAL R$ 12,34 DINHEIRO R$ 20,00 TROCO R$ 7,66", 0);
    };
    return e;
  }
};

// One write, no sync (the printing program reads the spool at once): three
// ways to fail, killed before it and half made.
TEST_F(SpoolFluxo, APrintedLineIsAppendedWholeOrNotAtAll) {
  yvtest::write_file(spool_em_d(), "CUPOM FISCAL\r\n");
  EXPECT_EQ(fluxo::roda(escritor("spool_line")), (fluxo::Contagem{1, 1, 1 + 3 + 2}));
}

// A new spool: its creation (two ways to fail) and the line's write.
TEST_F(SpoolFluxo, TheFirstLineOfANewSpoolIsWholeOrThereIsNoSpool) {
  EXPECT_EQ(fluxo::roda(escritor("spool_first_line")), (fluxo::Contagem{2, 1, 1 + 2 + 3 + 2}));
}

}  // namespace
