// The SiTef bridge's files through the settings rig, over the scripted
// client library: "YCLISTF0.CFG" read back from the texts the bridge hands
// the library (CONFIG00 to CONFIG19 in the extended configuration, the
// PIN-pad port in a start of function 310), and the PIN-pad key file named
// by "ArquivoChavesPinPad" (its keys compared by hand: the key list was
// taken from the reader), read back from a start of a function listed in
// "CHAVEPINPAD". The list and the key file's name show only through what
// they select, and are in the table for their coverage (sitef_test reads
// them: StartParameterCompletion, UnsafeKeyFileGivesEmptyKeys).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ajustes.hpp"
#include "sitef.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

class SitefAjustes : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    ASSERT_TRUE(lib.carregado());
    YCLISTF_info_cria(&info);
    ASSERT_EQ(YCLISTF_mem_aloca(&info.texto, 64), 0);
    YCLISTF_prepara_informacoes(&fiscal, "123456", "20261215", "184500");
    YCLISTF_salva_parametros("10.0.0.1", "", 4096, "LOJA1234", "TERM6789", 3);
    YCLISTF_salva_modo_config(1, '4', '2');
  }
  void TearDown() override { YCLISTF_info_destroi(&info); }
  // The last call of the library's function, as its journal shows it.
  std::string ultima(const std::string& nome) {
    std::string r;
    for (const auto& l : lib.chamadas())
      if (l.compare(0, nome.size() + 1, nome + "(") == 0) r = l;
    return r;
  }
  // What the text of the last call has between `antes` and `depois`.
  static std::string entre(const std::string& t, const std::string& antes, const std::string& depois) {
    const std::size_t i = t.find(antes);
    if (i == std::string::npos) return "(absent)";
    const std::size_t j = t.find(depois, i + antes.size());
    return t.substr(i + antes.size(), j == std::string::npos ? std::string::npos : j - i - antes.size());
  }

  tecladosusb::Roteiro lib{"libclisitef.so"};
  YCLISTF_info info{};
  YCLISTF_informacoes fiscal{};
};

TEST_F(SitefAjustes, ConfigurationFileIsHandedOverAsItStands) {
  ajustes::Leitor l;
  l.nome = "YCLISTF0.CFG";
  for (int i = 0; i < 20; ++i) {
    char k[16];
    std::snprintf(k, sizeof k, "CONFIG%02d", i);
    l.chaves.push_back(ajustes::texto(k, ajustes::kSemLimite));
  }
  l.chaves.push_back(ajustes::texto("PortaPinPadCB", ajustes::kSemLimite));
  l.chaves.push_back(ajustes::so_cobertura("CHAVEPINPAD"));
  l.chaves.push_back(ajustes::so_cobertura("ArquivoChavesPinPad"));
  l.le = [this](const ajustes::Ajustes& a) {
    ajustes::escreve("YCLISTF0.CFG", a);
    lib.limpa();
    std::map<std::string, std::string> r;
    // "[YELVANE 42];<CONFIGnn>;...;fim": each key given, in its place.
    EXPECT_EQ(YCLISTF_configura_ex(&info, "fim"), 0);
    const std::string c = ultima("ConfiguraIntSiTefInterativoEx");
    std::string resto = entre(c, "\"[YELVANE 42]", ";fim\")");
    std::size_t n = 0;
    for (int i = 0; i < 20; ++i) {
      char k[16];
      std::snprintf(k, sizeof k, "CONFIG%02d", i);
      bool dada = false;
      for (const auto& kv : a) dada = dada || kv.first == k;
      if (!dada && !a.empty()) continue;
      // The first run gives none: each answers as absent.
      r[k] = a.empty() ? (resto.empty() ? "" : "(extra " + resto + ")") : "";
      if (dada && n < resto.size() && resto[n] == ';') {
        const std::size_t f = resto.find(';', n + 1);
        r[k] = resto.substr(n + 1, f == std::string::npos ? std::string::npos : f - n - 1);
        n = f == std::string::npos ? resto.size() : f;
      }
    }
    (void)YCLISTF_inicia_funcao(&info, 310, "", &fiscal, "", "{}");
    const std::string s = ultima("IniciaFuncaoSiTefInterativo");
    r["PortaPinPadCB"] = s.find("PortaPinPadCB=") == std::string::npos ? "" : entre(s, "PortaPinPadCB=", ";}");
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 23, 84));
}

// The key file (the process user's alone): a key longer than its field (18
// and 280 characters) is no key (empty): cut, it would be another.
TEST_F(SitefAjustes, PinPadKeysAreWholeOrEmpty) {
  ajustes::Leitor l;
  l.nome = "the PIN-pad key file";
  l.chaves = {ajustes::texto("ChaveColeta=", 18), ajustes::texto("ChaveAcesso=", 280)};
  l.fora = {{"CHAVEPINPAD", "YCLISTF0.CFG's"},
            {"PortaPinPadCB", "YCLISTF0.CFG's"},
            {"ArquivoChavesPinPad", "YCLISTF0.CFG's"}};
  yvtest::write_file("YCLISTF0.CFG", "CHAVEPINPAD=5\nArquivoChavesPinPad=chaves.txt\n");
  l.le = [this](const ajustes::Ajustes& a) {
    ajustes::escreve("chaves.txt", a, "");
    EXPECT_EQ(::chmod("chaves.txt", 0600), 0);
    lib.limpa();
    (void)YCLISTF_inicia_funcao(&info, 5, "", &fiscal, "", "");
    const std::string s = ultima("IniciaFuncaoSiTefInterativo");
    return std::map<std::string, std::string>{
        {"ChaveColeta=", entre(s, "ChaveColetaTelefonePinPad=", ";")},
        {"ChaveAcesso=", entre(s, "ChaveAcessoColetaTelefonePinPad=", ";")}};
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 10));
}

}  // namespace
