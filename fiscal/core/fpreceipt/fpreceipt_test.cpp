// The receipt-emulator driver over the scripted stand-in emulator library:
// loading by configured name, a sale, the closing commands and reloading,
// and the end of the process when the library cannot be bound.
#include "fpreceipt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fplog.h"
#include "fpshared.h"
#include "yvtest.hpp"

namespace {

class Recibo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("base");
    yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
    FPLOG_modo = 1;
  }

  // Everything the channel wrote (the process's or a dead child's).
  static std::string log() {
    FPLOG_fecha();
    std::string tudo;
    std::filesystem::path dir = std::filesystem::current_path() / "base" / "LOG_ECF";
    if (!std::filesystem::exists(dir)) return tudo;
    for (const auto& f : std::filesystem::directory_iterator(dir)) tudo += yvtest::read_file(f.path().string());
    return tudo;
  }

  static size_t conta(const std::string& s, const std::string& parte) {
    size_t n = 0;
    for (size_t p = s.find(parte); p != std::string::npos; p = s.find(parte, p + 1)) ++n;
    return n;
  }
};

std::string chamadas() { return yvtest::read_file("RPESTUB.LOG"); }

// A sale driven through the library named in the configuration (key in any
// case); the port goes before every command; the end of the protocol sends
// the two closing commands and unloads, and the next command loads the
// library again (its state starts over: no operating mode yet, 39).
TEST_F(Recibo, VendaFimEReabertura) {
  yvtest::write_file("FPRECEIPT.CFG", "Biblioteca=rpestub\n");
  yvtest::write_file("RPESTUB.CFG",
                     "7FF2|*|0|\n"
                     "38|*|0|\n"
                     "3B|*|0|4142\n"
                     "39|*|0|\n"
                     "79|*|0|\n");
  ECFIF_porta_serial = 4;
  EXPECT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(ECFIF_registra("ITEM 1"), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ECFIF_retornado), 2), "AB");
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  std::string c = chamadas();
  EXPECT_NE(c.find("exec 7FF2 \"%2\" porta=4 => 0"), std::string::npos) << c;
  EXPECT_NE(c.find("exec 38 \"\" porta=4 => 0"), std::string::npos) << c;
  EXPECT_NE(c.find("exec 3B \"ITEM 1\" porta=4 => 0"), std::string::npos) << c;
  EXPECT_NE(c.find("exec 39 \"\" porta=4 => 0"), std::string::npos) << c;

  ECFIF_fim_protocolo();
  c = chamadas();
  size_t za = c.find("exec 79 \"0000ZA\"");
  ASSERT_NE(za, std::string::npos) << c;
  EXPECT_NE(c.find("exec 79 \"9930\"", za), std::string::npos) << c;

  ECFIF_porta_serial = 2;
  EXPECT_EQ(ECFIF_inicio_venda(), 39);
  EXPECT_NE(chamadas().find("exec 38 \"\" porta=2 => 39"), std::string::npos);
  std::string l = log();
  EXPECT_EQ(conta(l, "IYRCB=[rpestub]."), 2u) << l;
  EXPECT_NE(l.find("fim_protocolo()."), std::string::npos);
  EXPECT_NE(l.find("ECFIY 1.14.2; RPESTUB 1.0.0; IY9X 2.0.25;"), std::string::npos) << l;
}

// The state report and the special codes go to the library's functions.
TEST_F(Recibo, ServicosDoEmulador) {
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=rpestub\n");
  EXPECT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%4relat.txt"), 0);
  EXPECT_NE(yvtest::read_file("relat.txt").find("detalhe=1"), std::string::npos);
  EXPECT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%6001"), 0);
  EXPECT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%61"), ECFIF_NAO_SUPORTADO);
  EXPECT_NE(chamadas().find("exec 7FF5 \"%6001\""), std::string::npos);
}

// A library that cannot be bound ends the process with status 90 after its
// log line: a missing configuration, a library that is not there, and a
// name that would leave the library folder (refused before any loading).
TEST_F(Recibo, VinculoFalhoEncerra) {
  struct Caso {
    const char* cfg;  // null: no file
    const char* linha;
  };
  const Caso casos[] = {
      {nullptr, "carrega_biblioteca(,IYRCB_acerta_porta_serial)=26705."},
      {"BIBLIOTECA=naoexiste\n", "pega_funcao(naoexiste,IYRCB_acerta_porta_serial)=26704."},
      {"BIBLIOTECA=../rpestub\n", "carrega_biblioteca(../rpestub,IYRCB_acerta_porta_serial)=26705."},
      {"BIBLIOTECA=rp/estub\n", "carrega_biblioteca(rp/estub,IYRCB_acerta_porta_serial)=26705."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    std::filesystem::remove("FPRECEIPT.CFG");
    if (c.cfg != nullptr) yvtest::write_file("FPRECEIPT.CFG", c.cfg);
    EXPECT_EXIT(ECFIF_inicio_venda(), ::testing::ExitedWithCode(FPRECEIPT_SAIDA_VINCULO), "");
    EXPECT_NE(log().find(c.linha), std::string::npos) << log();
  }
}

// A name longer than the 59 characters kept is refused as no name: cut to
// its first 59 it named another library, which the binder then loaded
// when it was there. One of 59 is taken whole.
TEST_F(Recibo, NomeMaiorQue59Recusado) {
  const std::string nome(59, 'n');
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=" + nome + "n\n");
  EXPECT_EXIT(ECFIF_exec(0x35), ::testing::ExitedWithCode(FPRECEIPT_SAIDA_VINCULO), "");
  std::string l = log();
  EXPECT_NE(l.find("BIBLIOTECA recusado: mais de 59 caracteres."), std::string::npos) << l;
  EXPECT_NE(l.find("carrega_biblioteca(,IYRCB_acerta_porta_serial)=26705."), std::string::npos) << l;
  EXPECT_EQ(l.find("IYRCB=["), std::string::npos) << l;
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=" + nome + "\n");
  EXPECT_EXIT(ECFIF_exec(0x35), ::testing::ExitedWithCode(FPRECEIPT_SAIDA_VINCULO), "");
  l = log();
  EXPECT_NE(l.find("IYRCB=[" + nome + "]."), std::string::npos) << l;
  EXPECT_NE(l.find("pega_funcao(" + nome + ",IYRCB_acerta_porta_serial)=26704."), std::string::npos) << l;
}

// The emulator as a firmware of version code 1024, with its configuration
// read-back answers and a clock answer.
std::string emulador_com_relogio(const std::string& relogio) {
  const std::string zeros20(40, '0');
  return "7FF2|*|0|\n"
         "30|*|0|04000130" + zeros20 + "\n"
         "51|*|0|" + std::string(36, '0') + "\n"
         "50|000102|0|0001\n"
         "50|117607|0|02100526000123\n"
         "50|238820|0|" + zeros20 + "\n"
         "50|240820|0|" + zeros20 + "\n"
         "50|117204|0|00000000\n"
         "52|*|0|" + relogio + "\n"
         "63|*|0|\n";
}

// A clock answer with a part out of its range is no clock: the correction
// answers 30 and sends nothing; a clock that is only late is corrected.
TEST_F(Recibo, RelogioForaDeFaixaNaoCorrigido) {
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=rpestub\n");
  const char* const ruins[] = {"1003202625550700", "1003202612605500", "3202202612000000", "1013202612000000",
                               "3002202612000000", "1003202612005A00", "0003202612000000"};
  for (const char* ruim : ruins) {
    SCOPED_TRACE(ruim);
    // The stand-in reads its script once per load.
    ECFIF_fim_protocolo();
    ECFIF_cfg.firmware_maior = 0;
    std::filesystem::remove("RPESTUB.LOG");
    yvtest::write_file("RPESTUB.CFG", emulador_com_relogio(ruim));
    ASSERT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
    EXPECT_EQ(ECFIF_corrige_relogio(), ECFIF_RESPOSTA_CURTA);
    const std::string c = chamadas();
    EXPECT_NE(c.find("exec 52 \"\""), std::string::npos) << c;
    EXPECT_EQ(c.find("exec 63"), std::string::npos) << c;
  }
  // Years behind the system clock: one correction of at most 293 seconds.
  ECFIF_fim_protocolo();
  std::filesystem::remove("RPESTUB.LOG");
  yvtest::write_file("RPESTUB.CFG", emulador_com_relogio("1003202012000000"));
  ASSERT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
  EXPECT_EQ(ECFIF_corrige_relogio(), 0);
  EXPECT_NE(chamadas().find("exec 63 \"10032020120453\""), std::string::npos) << chamadas();
}

// The frame holds the command code in one byte: a code past it is refused
// with 2 and reaches the emulator not at all, not as its low byte.
TEST_F(Recibo, CodigoMaiorQueUmByteRecusado) {
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=rpestub\n");
  yvtest::write_file("RPESTUB.CFG", "7FF2|*|0|\n31|*|0|\n30|*|0|0400\n");
  ASSERT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
  ECFIF_ultimo_comando = 0x35;
  ECFIF_tam_retorno = 0;
  for (int codigo : {0x131, 0x10030, 0x100, -1, -0xD0}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(ECFIF_exec_argum(codigo, ""), ECFIF_ERRO_ARGUMENTO);
    EXPECT_EQ(ECFIF_exec(codigo), ECFIF_ERRO_ARGUMENTO);
  }
  EXPECT_EQ(ECFIF_ultimo_comando, 0x35);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  std::string c = chamadas();
  EXPECT_EQ(c.find("exec 31"), std::string::npos) << c;
  EXPECT_EQ(c.find("exec 30"), std::string::npos) << c;
  EXPECT_EQ(ECFIF_exec(0xFF), ECFIF_NAO_SUPORTADO);  // one byte still goes out
  EXPECT_NE(chamadas().find("exec FF"), std::string::npos);
}

}  // namespace
