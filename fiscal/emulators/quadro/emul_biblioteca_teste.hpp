// Test helper of the emulator libraries loaded by file name, as the
// receipt-emulator driver loads them: a state directory made by the set-up
// tool, the library's versions and the state report's banner, then a day
// start printed and cut through the maker's library stand-in.
#ifndef YV_EMUL_BIBLIOTECA_TESTE_HPP
#define YV_EMUL_BIBLIOTECA_TESTE_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "iyrcb.h"
#include "yvtest.hpp"

namespace emul_teste {

struct biblioteca_esperada {
  const char* arquivo;  // "libyvrpe....so.u64"
  const char* interna;  // the engine's version text
  const char* versao;   // the library's
};

// Runs the day start (0x31) and a cut (0x55 "00") on the library, the port
// number given first, then depois with the library still loaded; the
// stand-in's journal then holds what was printed.
inline void inicia_dia(const biblioteca_esperada& b, const char* fpsetup, int porta = 0,
                       const std::function<void(IYRCB_executa_comando_t)>& depois = {}) {
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
  const std::string cmd = std::string(fpsetup) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
  yvtest::Library lib(b.arquivo);
  ASSERT_TRUE(lib.loaded());
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_interna")(), b.interna);
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_da_biblioteca")(), b.versao);
  EXPECT_STREQ(lib.sym<const char*>("IYRCB_texto_id_versao"), b.versao);
  if (porta != 0) lib.sym<void (*)(int)>("IYRCB_acerta_porta_serial")(porta);
  auto executa = lib.sym<IYRCB_executa_comando_t>("IYRCB_executa_comando");
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  ASSERT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2", resposta, &tam), 0);
  EXPECT_NE(yvtest::read_file("IY9X_CONFIG.TXT").find(std::string("\n[") + b.interna), std::string::npos);
  ASSERT_EQ(executa(0x31, "", resposta, &tam), 0);
  // The gathered lines go out at the cut.
  ASSERT_EQ(executa(0x55, "00", resposta, &tam), 0);
  if (depois) depois(executa);
}

// Opens a report (0x33 "1"), which takes free text, and prints each text
// given with its code (0x21 ordinary, 0x22 double width).
inline void relatorio_com_textos(IYRCB_executa_comando_t executa,
                                 std::initializer_list<std::pair<int, const char*>> textos) {
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  ASSERT_EQ(executa(0x33, "1", resposta, &tam), 0);
  for (const auto& [codigo, texto] : textos) EXPECT_EQ(executa(codigo, texto, resposta, &tam), 0) << texto;
}

// A document "<CFe/>" stored in the transfer buffer (0x79 "0000<CFe/>")
// and printed at an address (0x79 and the address) on a maker's library
// that refuses the call: 22, the refused call the last one sent and sent
// once; then, the library answering, 0 and the call once more, the document
// still in the buffer. recusa(true) scripts the refusal, recusa(false) the
// answer, each after clearing the stand-in's journal; chamadas() reads it.
inline void documento_recusado(IYRCB_executa_comando_t executa, const char* endereco,
                               const std::function<void(bool)>& recusa,
                               const std::function<std::vector<std::string>()>& chamadas,
                               const std::string& chamada) {
  SCOPED_TRACE(endereco);
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  ASSERT_EQ(executa(0x79, "0000<CFe/>", resposta, &tam), 0);
  for (const bool recusada : {true, false}) {
    recusa(recusada);
    EXPECT_EQ(executa(0x79, endereco, resposta, &tam), recusada ? 22 : 0);
    const std::vector<std::string> v = chamadas();
    EXPECT_EQ(std::count(v.begin(), v.end(), chamada), 1) << ::testing::PrintToString(v);
    if (recusada && !v.empty()) {
      EXPECT_EQ(v.back(), chamada);
    }
  }
}

}  // namespace emul_teste

#endif
