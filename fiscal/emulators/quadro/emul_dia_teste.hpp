// Test helpers of a fiscal day run through the receipt-emulator driver over
// an emulator library: the argument lines of the command set, the day
// itself and the text of the print journal.
#ifndef YV_EMUL_DIA_TESTE_HPP
#define YV_EMUL_DIA_TESTE_HPP

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fpreceipt.h"
#include "fpshared.h"
#include "journal.h"
#include "yvtest.hpp"

namespace emul_teste {

// An argument line of the command set: the amount ending four columns from
// the right, then the tax code and the last column.
inline std::string linha(int w, const std::string& esquerda, const std::string& valor, char codigo = ' ',
                         char ultimo = ' ') {
  std::string s(static_cast<size_t>(w), ' ');
  s.replace(0, std::min(esquerda.size(), s.size()), esquerda.substr(0, s.size()));
  s.replace(static_cast<size_t>(w - 3) - valor.size(), valor.size(), valor);
  s[static_cast<size_t>(w - 2)] = codigo;
  s[static_cast<size_t>(w - 1)] = ultimo;
  return s;
}

// Every block text of the journal files under "YFDET", decoded by the
// journal library.
inline std::string jornal() {
  std::string tudo;
  if (!std::filesystem::exists("YFDET")) return tudo;
  for (const auto& e : std::filesystem::directory_iterator("YFDET")) {
    const std::string c = yvtest::read_file(e.path().string());
    YFDET_extraiu_decodificado(
        c.data(), static_cast<long>(c.size()), [](int, void*) { return 1; },
        [](const void* d, int n, void* u) {
          static_cast<std::string*>(u)->append(static_cast<const char*>(d), static_cast<size_t>(n)).append("\n");
          return 0;
        },
        &tudo);
  }
  return tudo;
}

// The day as the POS drives it: the receipt-emulator driver loads
// "libyv<biblioteca>.so.u64" over a state directory the set-up tool made
// (REDIREC.CFG with the lines given), the journal on; a sale of two items,
// an X reading and a Z reduction, each cut; the printer has the columns
// given.
inline void dia_fiscal(const std::string& biblioteca, const std::string& redirec, const char* fpsetup,
                       int colunas = 56) {
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=" + biblioteca + "\n");
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n" + redirec);
  yvtest::write_file("prog.txt", "T1=18,00\nP1=|DINHEIRO\n");
  const std::string cmd = std::string(fpsetup) +
                          " ecf ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" PROGRAMACAO=prog.txt"
                          " > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
  ::mkdir("YFDET", 0755);

  ASSERT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
  EXPECT_NE(yvtest::read_file("IY9X_CONFIG.TXT").find("Reservado 2"), std::string::npos);
  ASSERT_EQ(ECFIF_exec_argum(0x79, "000001"), 0);  // journal on
  ASSERT_EQ(ECFIF_exec_argum(0x79, "9930"), 0);
  ASSERT_EQ(ECFIF_pega_configuracao(), 0);
  const int w = ECFIF_cfg.colunas;
  EXPECT_EQ(w, colunas);

  EXPECT_EQ(ECFIF_abre(), 0);
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(ECFIF_registra(linha(w, "0001 ARROZ TIPO 1 T18.00%", "10,00", 'T', '#').c_str()), 0);
  EXPECT_EQ(ECFIF_registra(linha(w, "0002 FEIJAO PRETO T18.00%", "7,50", 'T', '#').c_str()), 0);
  EXPECT_EQ(ECFIF_imprime_total(""), 0);
  EXPECT_EQ(ECFIF_pagamento(linha(w, "01", "20,00").c_str()), 0);
  EXPECT_EQ(ECFIF_troco(""), 0);
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  EXPECT_EQ(ECFIF_espaceja(0), 0);  // the POS cuts after every document
  EXPECT_EQ(ECFIF_leitura_x(), 0);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  ECFIF_fim_protocolo();
}

}  // namespace emul_teste

#endif
