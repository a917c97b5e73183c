// The receipt emulators read no number out of a maker's answer: every export of their interface is named here with what it reads of the maker's library or device and why none of it is a number an answer could garble, so that an export or a reading added later has to say so too.
#include <gtest/gtest.h>

#include "mutacao.hpp"

namespace {

TEST(EmulMutacao, EveryExportSaysWhyItReadsNoNumberFromAnAnswer) {
  const std::string lacunas = mutacao::cobertura(
      {IYRCB_H}, {},
      {{"IYRCB_executa_comando",
        "its replies are the engine's, built from its own working memory; of the makers' libraries and "
        "devices the adapters read C integers and bit fields (status, paper, drawer, cutter), flag "
        "characters whose every other value reads as the flag's default, as a failed query does (Daruma "
        "query 5, Sweda queries, Epson slip station), model names and model codes looked up in the brand's "
        "table (an unknown one answers 29) and texts taken as they stand (the CMC-7 line, the framework's "
        "port and speed keys copied to the SAT keys)"},
       {"IYRCB_acerta_porta_serial", "stores the caller's port number, reads nothing"},
       {"IYRCB_pega_base_especial", "a constant"},
       {"IYRCB_descreve", "writes the state report from the engine's own files"},
       {"IYRCB_versao_da_biblioteca", "a constant text"},
       {"IYRCB_versao_interna", "a constant text"}});
  EXPECT_EQ(lacunas, "");
}

}  // namespace
