// The file copy through the stream-fault rig (testing/fluxo): a copy of two
// buffers' worth over an existing destination, with each creation, write
// and sync failing and killed at each write: the destination as it was or
// the whole copy.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "fileops.h"
#include "fluxo.hpp"
#include "yvtest.hpp"

TEST(FileopsFluxo, ACopyIsTheDestinationAsItWasOrTheWholeSource) {
  ::mkdir("d", 0777);
  std::string fonte(20000, '\0');
  for (std::size_t i = 0; i < fonte.size(); ++i) fonte[i] = static_cast<char>(i * 7 + 3);
  yvtest::write_file("src.bin", fonte);
  yvtest::write_file("d/dst.bin", "what the destination held");
  fluxo::Escritor e;
  e.nome = "YELSOPER_copia_arq_modo";
  e.arquivo = "d/dst.bin";
  e.forma = fluxo::Forma::Substitui;
  e.grava = [] { return YELSOPER_copia_arq_modo(0, "src.bin", "d/dst.bin", nullptr); };
  e.sucesso = YELSOPER_OK;
  // The temporary's creation, its two writes (16 KiB and the rest), its
  // sync and the folder's: two ways each to fail, three for a write; killed
  // at each write, before it and half made.
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{5, 2, 1 + 2 + 2 * 3 + 2 + 2 + 2 * 2}));
}
