// The converter's text log through the stream-fault rig (testing/fluxo): a
// text appended to the log, with its write failing and killed at it: the
// log as it was or with the whole text.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "fluxo.hpp"
#include "recxml.h"
#include "yvtest.hpp"

namespace {

// A log text has no answer: it is in the log whole or not at all (a kill
// may leave part of it, as a crash cuts a write short).
std::string regra(const fluxo::Caso& c) {
  if (!c.respondeu) return fluxo::viola(fluxo::Forma::Anexa, 0, c);
  return c.depois == c.antes || c.depois == std::optional<std::string>(c.novo) ? "" : "part of the text stays in the log";
}

}  // namespace

// Opened, one write, closed (not synced): three ways to fail the write,
// killed before it and half made.
TEST(RecxmlFluxo, ALogTextIsAppendedWholeOrNotAtAll) {
  ::mkdir("d", 0777);
  yvtest::write_file("d/log.txt", "antes\n");
  RECXML_nome_do_log = "d/log.txt";
  fluxo::Escritor e;
  e.nome = "RECXML_printlog";
  e.arquivo = "d/log.txt";
  e.forma = fluxo::Forma::Anexa;
  e.regra = regra;
  e.grava = [] {
    RECXML_printlog("campo %s valor %d\n", "TOTAL", 1234);
    return 0;
  };
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{1, 1, 1 + 3 + 2}));
}
