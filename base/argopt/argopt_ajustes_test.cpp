// The option parser's readers through the settings rig, as a library's
// option file hands its tokens to them: a number of each width and a text,
// given every value in an option file read by ARGOPT_le_arquivo, each after
// a value taken before it, which a refused one must leave in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ajustes.hpp"
#include "argopt.h"
#include "yvtest.hpp"

namespace {

struct Destinos {
  int i = -7;
  long l = -7;
  uint64_t bin[9] = {};
  char texto[201] = "padrao";
};

void trata(char* token, void* contexto, int) {
  auto* d = static_cast<Destinos*>(contexto);
  (void)ARGOPT_pegou_int(&d->i, token, "INT=", ARGOPT_MAIUSCULAS);
  (void)ARGOPT_pegou_long(&d->l, token, "LONG=", ARGOPT_MAIUSCULAS);
  for (int n : {1, 2, 4, 7}) {
    const std::string chave = "BIN" + std::to_string(n) + "=";
    (void)ARGOPT_pegou_binario(&d->bin[n], n, token, chave.c_str(), ARGOPT_MAIUSCULAS);
  }
  (void)ARGOPT_pegou_string(d->texto, sizeof d->texto, token, "STR=", ARGOPT_MAIUSCULAS);
}

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvargopt";
  l.chaves = {ajustes::inteiro("INT=", INT32_MIN, INT32_MAX, true),
              ajustes::inteiro("LONG=", INT64_MIN, INT64_MAX, true),
              ajustes::natural("BIN1=", 0, 0xFF, true),
              ajustes::natural("BIN2=", 0, 0xFFFF, true),
              ajustes::natural("BIN4=", 0, 0xFFFFFFFF, true),
              ajustes::natural("BIN7=", 0, 0xFFFFFFFFFFFFFF, true),
              ajustes::texto("STR=", 200, true)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("OPCOES.CFG", a, "");
    Destinos d;
    ARGOPT_le_arquivo(0, "OPCOES.CFG", "REM", trata, &d, 0);
    std::map<std::string, std::string> r{{"INT=", std::to_string(d.i)}, {"LONG=", std::to_string(d.l)},
                                         {"STR=", d.texto}};
    for (int n : {1, 2, 4, 7}) r["BIN" + std::to_string(n) + "="] = std::to_string(d.bin[n]);
    return r;
  };
  return l;
}

TEST(ArgoptAjustes, EveryReaderTakesAValueWholeOrLeavesTheOneBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 7, 78));
}

}  // namespace
