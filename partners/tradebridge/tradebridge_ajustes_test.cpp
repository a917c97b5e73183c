// "YNTFT000.CFG" through the settings rig: each TIPO01 to TIPO03 names a
// channel of kind 1 (TradeVision) in digits, or no channel. The key list
// was taken from the reader (its loop over the three). The configuration
// holds a channel when the loading goes past it to the partner library
// (absent here: 2), and none when it answers 3.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "tradebridge.h"

namespace {

TEST(TradebridgeAjustes, EachKindIsOneOrNoChannel) {
  ajustes::Leitor l;
  l.nome = "YNTFT000.CFG";
  for (const char* k : {"TIPO01", "TIPO02", "TIPO03"}) l.chaves.push_back(ajustes::escolha(k, {"1"}));
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("YNTFT000.CFG", a);
    const bool canal = YNOTFTRN_carrega() != YNOTFTRN_SEM_CONFIGURACAO;
    (void)YNOTFTRN_finaliza();
    std::map<std::string, std::string> r;
    for (const char* k : {"TIPO01", "TIPO02", "TIPO03"}) {
      bool dada = false;
      for (const auto& kv : a) dada = dada || kv.first == k;
      r[k] = dada && canal ? "1" : "";
    }
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 3, 12));
}

}  // namespace
