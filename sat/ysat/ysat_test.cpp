// SAT wrappers loaded by file name as the facade loads them: each row's exports, information answers, forwarding into the maker's library, and its log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "satfab_roteiro.hpp"
#include "ysat.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// One expected wrapper build, written by hand rather than taken from the table in ysat.cpp. A
// change to a row there must be repeated here, or the tests fail.
struct Linha {
  const char* nome;
  const char* fabricante;  // the maker's library
  const char* tag;         // log tag, null for the form without logging
  // These three flags decide which optional entries must be present and, just as strictly, which
  // must be absent. The rows are filled by position, so a new field has to keep this order.
  bool mfe, ultima_sessao, le_info;
  const char* versao;      // the version function, or null
  // The index is the information code itself. A row given as {} holds null pointers, which is
  // allowed only with le_info false, because the information test then skips the comparison.
  const char* info[8];     // YSAT_le_info for codes 0..7
};

// Code 3 is filled only for rows with a version function, and its text comes from the maker's
// library loaded by the test. Code 7 separates the answer sets: "1" for the complete set, empty
// for tanca; daruma answers empty to everything.
const Linha kLinhas[] = {
    {"gertec_mfe", "libmfe.so.1", "GERTEC_MFE", true, true, true, nullptr, {"", "00.07|00.08", "1", "", "", "", "", "1"}},
    {"elgin_mfe", "libmfe.so.1", "ELGIN_MFE", true, true, true, nullptr, {"", "00.07|00.08", "1", "", "", "", "", "1"}},
    {"sweda_dual", "libSATDLL_Dual.so", "SWEDA_DUAL", false, true, true, "VersaoDLL",
     {"", "00.07|00.08", "1", "SATFAB 1.0.0", "", "", "", "1"}},
    {"dimep2", "libsat.so", "DIMEP2", false, true, true, "VersaoLib",
     {"", "00.07|00.08", "1", "SATFAB 1.0.0", "", "", "", "1"}},
    {"gertec2", "libGERSAT64.so", "GERTEC2", false, true, true, nullptr, {"", "00.07|00.08", "1", "", "", "", "", "1"}},
    {"bematech", "libbemasat.so", "BEMATECH", false, false, false, nullptr, {}},
    {"elgin2", "libdllsat.so", nullptr, false, true, true, nullptr, {"", "00.07|00.08", "1", "", "", "", "", "1"}},
    {"tanca", "libsat.so", nullptr, false, false, true, nullptr, {"", "00.07|00.08", "1", "", "", "", "", ""}},
    {"daruma", "libsat.so", nullptr, false, false, true, nullptr, {"", "", "", "", "", "", "", ""}},
};

// The row tanca gives "libyvsat_tanca.so.u64".
std::string arquivo(const Linha& l) { return std::string("libyvsat_") + l.nome + ".so.u64"; }

// Everything the SAT channel wrote in this directory.
std::string log_sat() {
  std::string r;
  // A wrapper that wrote nothing may leave no directory, and iterating over a missing one throws;
  // the empty text lets the quiet forms be checked in the same way.
  if (!fs::exists("LGYSAT")) return r;
  // The directory order is unspecified, so callers search the joined text for single lines and
  // never rely on the order of files.
  for (const auto& e : fs::directory_iterator("LGYSAT")) r += yvtest::read_file(e.path().string());
  return r;
}

// One forwarding entry: how to call it, and the arguments the maker must
// receive (as recorded).
struct Entrada {
  const char* funcao;
  // These are the texts in the order of the maker's record, which can differ from the call:
  // AtivarSAT is called with 11, 2, "cod" and recorded as "11", "cod", "2". The first one must be
  // the session, since the forwarding test builds the expected answer from it.
  std::vector<std::string> args;
  // A plain function pointer, so the lambdas below cannot capture anything and receive the loaded
  // library as their argument.
  const char* (*chama)(const yvtest::Library&);
};

// F is given as decltype of the declaration in ysat.h. That keeps each call in step with the
// header's signature without linking to the function, because decltype does not evaluate its
// operand.
template <typename F>
F sym(const yvtest::Library& b, const char* nome) {
  return b.sym<F>(nome);
}

// The order matters: the forwarding test uses index 4, ConsultarSAT, for its calls outside the
// started state, so new entries belong after it. Each entry has its own session number, 11 to 28,
// which makes a call that lands in the wrong function visible.
const std::vector<Entrada>& entradas() {
  static const std::vector<Entrada> e = {
      {"AtivarSAT", {"11", "cod", "2", "cnpj", "35"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_AtivarSAT)>(b, "YSAT_AtivarSAT")(11, 2, "cod", "cnpj", 35); }},
      {"ComunicarCertificadoICPBRASIL", {"12", "cod", "cert"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ComunicarCertificadoICPBRASIL)>(b, "YSAT_ComunicarCertificadoICPBRASIL")(12, "cod", "cert");
       }},
      {"EnviarDadosVenda", {"13", "cod", "<CFe/>"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_EnviarDadosVenda)>(b, "YSAT_EnviarDadosVenda")(13, "cod", "<CFe/>"); }},
      {"CancelarUltimaVenda", {"14", "cod", "chave", "<can/>"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_CancelarUltimaVenda)>(b, "YSAT_CancelarUltimaVenda")(14, "cod", "chave", "<can/>");
       }},
      {"ConsultarSAT", {"15"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_ConsultarSAT)>(b, "YSAT_ConsultarSAT")(15); }},
      {"TesteFimAFim", {"16", "cod", "<t/>"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_TesteFimAFim)>(b, "YSAT_TesteFimAFim")(16, "cod", "<t/>"); }},
      {"ConsultarStatusOperacional", {"17", "cod"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ConsultarStatusOperacional)>(b, "YSAT_ConsultarStatusOperacional")(17, "cod");
       }},
      {"ConsultarNumeroSessao", {"18", "cod", "77"},
       [](const yvtest::Library& b) {
         // 18 is the session of this call and 77 the session being asked about; different values
         // show that the two integers are not swapped.
         return sym<decltype(&YSAT_ConsultarNumeroSessao)>(b, "YSAT_ConsultarNumeroSessao")(18, "cod", 77);
       }},
      {"ConfigurarInterfaceDeRede", {"19", "cod", "<rede/>"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ConfigurarInterfaceDeRede)>(b, "YSAT_ConfigurarInterfaceDeRede")(19, "cod", "<rede/>");
       }},
      {"AssociarAssinatura", {"20", "cod", "cnpjs", "assin"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_AssociarAssinatura)>(b, "YSAT_AssociarAssinatura")(20, "cod", "cnpjs", "assin");
       }},
      {"AtualizarSoftwareSAT", {"21", "cod"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_AtualizarSoftwareSAT)>(b, "YSAT_AtualizarSoftwareSAT")(21, "cod"); }},
      {"ExtrairLogs", {"22", "cod"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_ExtrairLogs)>(b, "YSAT_ExtrairLogs")(22, "cod"); }},
      {"BloquearSAT", {"23", "cod"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_BloquearSAT)>(b, "YSAT_BloquearSAT")(23, "cod"); }},
      {"DesbloquearSAT", {"24", "cod"},
       [](const yvtest::Library& b) { return sym<decltype(&YSAT_DesbloquearSAT)>(b, "YSAT_DesbloquearSAT")(24, "cod"); }},
      {"TrocarCodigoDeAtivacao", {"25", "cod", "1", "novo", "conf"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_TrocarCodigoDeAtivacao)>(b, "YSAT_TrocarCodigoDeAtivacao")(25, "cod", 1, "novo", "conf");
       }},
      {"ConsultarUltimaSessaoFiscal", {"26", "cod"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ConsultarUltimaSessaoFiscal)>(b, "YSAT_ConsultarUltimaSessaoFiscal")(26, "cod");
       }},
      {"ConsultarStatusOperacionalMFE", {"27", "cod"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ConsultarStatusOperacionalMFE)>(b, "YSAT_ConsultarStatusOperacionalMFE")(27, "cod");
       }},
      {"ConfigurarInterfaceDeRedeMFE", {"28", "cod", "<mfe/>"},
       [](const yvtest::Library& b) {
         return sym<decltype(&YSAT_ConfigurarInterfaceDeRedeMFE)>(b, "YSAT_ConfigurarInterfaceDeRedeMFE")(28, "cod", "<mfe/>");
       }},
  };
  return e;
}

bool exporta(const Linha& l, const std::string& funcao) {
  if (funcao == "ConsultarUltimaSessaoFiscal") return l.ultima_sessao;
  // The length test comes first because size() - 3 is unsigned and would wrap for a shorter name.
  // ConsultarStatusOperacionalMFE ends in "MFE" and follows l.mfe, while
  // ConsultarStatusOperacional falls through to true.
  if (funcao.size() > 3 && funcao.compare(funcao.size() - 3, 3, "MFE") == 0) return l.mfe;
  return true;
}

class Wrapper : public ::testing::Test {
 protected:
  void SetUp() override { satfab::inicia(); }
};

}  // namespace

// Which optional entries each row exports, and its answers to every
// information code.
TEST_F(Wrapper, ExportsAndInformationFollowTheRow) {
  for (const Linha& l : kLinhas) {
    SCOPED_TRACE(l.nome);
    yvtest::Library b(arquivo(l));
    ASSERT_TRUE(b.loaded());
    // The facade looks this entry up by name, so its mere presence would announce the extended
    // sale.
    EXPECT_FALSE(b.has("YSAT_EnvDadosVendaEstendido"));
    EXPECT_EQ(b.has("YSAT_le_info"), l.le_info);
    for (const Entrada& e : entradas())
      EXPECT_EQ(b.has(("YSAT_" + std::string(e.funcao)).c_str()), exporta(l, e.funcao))
          << e.funcao;
    if (!l.le_info) continue;
    // The fixed texts need no start, but code 3 binds the maker's version function through the
    // binder that YSAT_inicializa creates.
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    auto le_info = b.sym<decltype(&YSAT_le_info)>("YSAT_le_info");
    for (int codigo = 0; codigo < 8; ++codigo) EXPECT_STREQ(le_info(codigo), l.info[codigo]) << codigo;
    // A code outside the table takes the default branch, or the early return of the all-empty set,
    // and gives an empty text rather than null.
    EXPECT_STREQ(le_info(99), "");
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
  }
}

// Every entry reaches its own maker function with its own arguments, on the
// first call and again once bound, and hands back the maker's text; before
// the start and after the end nothing reaches the maker.
TEST_F(Wrapper, EveryEntryForwardsToItsOwnFunction) {
  for (const Linha& l : kLinhas) {
    SCOPED_TRACE(l.nome);
    // Repeated for each row because the received calls are compared with this row's expectations
    // alone; calls of the previous row must not remain in the record.
    satfab::inicia();
    yvtest::Library b(arquivo(l));
    ASSERT_TRUE(b.loaded());
    EXPECT_EQ(entradas()[4].chama(b), nullptr);  // not started
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    std::vector<std::vector<std::string>> esperadas;
    // The first round binds each function and the second uses the bound one. The round number is
    // part of the answer, so a text kept from round 0 would not match in round 1.
    for (int vez = 0; vez < 2; ++vez) {
      for (const Entrada& e : entradas()) {
        if (!exporta(l, e.funcao)) continue;
        // The maker's side puts the session in place of {S}: ConsultarSAT in round 0 is given
        // "ConsultarSAT|{S}|0" and must answer "ConsultarSAT|15|0".
        satfab::responde(e.funcao, std::string(e.funcao) + "|{S}|" + std::to_string(vez));
        EXPECT_EQ(std::string(e.chama(b)), std::string(e.funcao) + "|" + e.args[0] + "|" + std::to_string(vez));
        // A record holds the function name, an empty field and then the arguments, so ConsultarSAT
        // is expected as "ConsultarSAT", "", "15".
        std::vector<std::string> c = {e.funcao, ""};
        c.insert(c.end(), e.args.begin(), e.args.end());
        esperadas.push_back(c);
      }
    }
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
    EXPECT_EQ(entradas()[4].chama(b), nullptr);  // ended
    std::vector<std::vector<std::string>> recebidas;
    for (const satfab::Chamada& c : satfab::chamadas())
      if (c.funcao()[0] != '#') recebidas.push_back(c.campos);
    // Comparing the complete lists checks order and number as well as arguments. The two calls
    // made before the start and after the end would show up here as extra records.
    EXPECT_EQ(recebidas, esperadas);
  }
}

// The logging form records its start, the sizes of the sale, cancellation
// and query answers (or NULL) and the session of a status query; the maker
// libraries of Bematech log only failures, the form without logging nothing.
TEST_F(Wrapper, LogLinesOfEachForm) {
  {
    yvtest::Library b("libyvsat_sweda_dual.so.u64");
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    // Ten characters, hence the "10b." expected in the log below.
    satfab::responde("EnviarDadosVenda", "0123456789");
    satfab::responde("ConsultarSAT", satfab::kNula);
    b.sym<decltype(&YSAT_EnviarDadosVenda)>("YSAT_EnviarDadosVenda")(5, "seg-8812", "<CFe/>");
    EXPECT_EQ(b.sym<decltype(&YSAT_ConsultarSAT)>("YSAT_ConsultarSAT")(6), nullptr);
    b.sym<decltype(&YSAT_ConsultarStatusOperacional)>("YSAT_ConsultarStatusOperacional")(7, "seg-8812");
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
    const std::string log = log_sat();
    EXPECT_NE(log.find("[SWEDA_DUAL]YSAT_inicializa()=0."), std::string::npos) << log;
    EXPECT_NE(log.find("[SWEDA_DUAL]EnviarDadosVenda():10b."), std::string::npos) << log;
    EXPECT_NE(log.find("[SWEDA_DUAL]ConsultarSAT():NULL."), std::string::npos) << log;
    EXPECT_NE(log.find("[SWEDA_DUAL]ConsultarStatusOperacional(nS=7)..."), std::string::npos) << log;
    EXPECT_EQ(log.find("seg-8812"), std::string::npos) << "the activation code is never logged";
  }
  for (const char* quieto : {"libyvsat_bematech.so.u64", "libyvsat_tanca.so.u64"}) {
    SCOPED_TRACE(quieto);
    // The log of the previous wrapper is still in the directory and contains the very lines that
    // must be absent here.
    fs::remove_all("LGYSAT");
    yvtest::Library b(quieto);
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    b.sym<decltype(&YSAT_EnviarDadosVenda)>("YSAT_EnviarDadosVenda")(5, "cod", "<CFe/>");
    b.sym<decltype(&YSAT_ConsultarSAT)>("YSAT_ConsultarSAT")(6);
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
    // "():" occurs in the size lines and in the binding failures, as in "ConsultarSAT():NULL.", so
    // neither kind may appear after calls that could be bound.
    EXPECT_EQ(log_sat().find("():"), std::string::npos) << log_sat();
  }
}

// A maker's library that is not there: every entry answers null and the
// logging form records the binder's code; the facade turns it into 25208.
TEST_F(Wrapper, MissingMakerLibraryAnswersNull) {
  yvtest::LibraryFolder pasta({{"libSATDLL_Dual.so", ""}});
  {
    yvtest::Library b(pasta / "libyvsat_sweda_dual.so.u64");
    ASSERT_TRUE(b.loaded());
    // The start succeeds without the maker's library because it only registers the name; the
    // library is opened at the first binding, which is the next call.
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    EXPECT_EQ(b.sym<decltype(&YSAT_ConsultarSAT)>("YSAT_ConsultarSAT")(6), nullptr);
    // A version function that cannot be bound gives an empty text, unlike one that is bound and
    // answers null.
    EXPECT_STREQ(b.sym<decltype(&YSAT_le_info)>("YSAT_le_info")(YSAT_INFO_VERSAO), "");
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
  }
  const std::string log = log_sat();
  // Code 1 is what the binder reports when the library is absent; the test with a library lacking
  // only its version function expects 2.
  EXPECT_NE(log.find("[SWEDA_DUAL]ConsultarSAT():DYNBIND=1"), std::string::npos) << log;
  EXPECT_NE(log.find("[SWEDA_DUAL]VersaoDLL():DYNBIND=1"), std::string::npos) << log;
}

TEST_F(Wrapper, MissingMakerLibraryIsANullAnswerAtTheFacade) {
  yvtest::LibraryFolder pasta({{"libSATDLL_Dual.so", ""}});
  // The facade chooses the wrapper by MODELO_SAT, so the file has to exist before
  // YELSAT_inicializa is called.
  yvtest::write_file("YELSAT.CFG", "CODIGO_ATIVACAO=a1\nMODELO_SAT=SWEDA_DUAL\n");
  yvtest::Library sat(pasta / "libyvsat.so.u64");
  ASSERT_TRUE(sat.loaded());
  ASSERT_EQ(sat.sym<int (*)()>("YELSAT_inicializa")(), 0);
  // Starts as a non-null address, so the null check after the call proves that the facade cleared
  // it on failure.
  void* out = &pasta;
  const int n = sat.sym<int (*)()>("YELSAT_pega_nSessao")();
  EXPECT_EQ(sat.sym<int (*)(void**, void*, int)>("YELSAT_x_ConsultarSAT")(&out, nullptr, n), 25208);
  EXPECT_EQ(out, nullptr);
  sat.sym<int (*)()>("YELSAT_finaliza")();
}

// A maker's library without its version function: code 3 is empty.
TEST_F(Wrapper, VersionFunctionMissingGivesAnEmptyVersion) {
  yvtest::LibraryFolder pasta({{"libSATDLL_Dual.so", "libsatfab_semversao.so"}, {"libsat.so", "libsatfab_semversao.so"}});
  for (const char* w : {"libyvsat_sweda_dual.so.u64", "libyvsat_dimep2.so.u64"}) {
    SCOPED_TRACE(w);
    yvtest::Library b(pasta / w);
    ASSERT_TRUE(b.loaded());
    ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
    EXPECT_STREQ(b.sym<decltype(&YSAT_le_info)>("YSAT_le_info")(YSAT_INFO_VERSAO), "");
    EXPECT_STREQ(b.sym<decltype(&YSAT_le_info)>("YSAT_le_info")(YSAT_INFO_TRATA_XX98), "1");
    // Functions are bound one at a time, so the missing version function does not keep the others
    // in the same library from working.
    EXPECT_NE(b.sym<decltype(&YSAT_ConsultarSAT)>("YSAT_ConsultarSAT")(3), nullptr);
    b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
  }
  const std::string log = log_sat();
  EXPECT_NE(log.find("[SWEDA_DUAL]VersaoDLL():DYNBIND=2"), std::string::npos) << log;
  EXPECT_NE(log.find("[DIMEP2]VersaoLib():DYNBIND=2"), std::string::npos) << log;
}

// A version function answering null is the one null information answer.
TEST_F(Wrapper, NullVersionIsNull) {
  yvtest::Library b("libyvsat_sweda_dual.so.u64");
  ASSERT_EQ(b.sym<decltype(&YSAT_inicializa)>("YSAT_inicializa")(), YSAT_OK);
  // The two answers are used in the order given: the first call gets null, the second "SW 2". The
  // second call shows that the wrapper asks the maker each time and does not keep the null.
  satfab::responde("VersaoDLL", satfab::kNula);
  satfab::responde("VersaoDLL", "SW 2");
  auto le_info = b.sym<decltype(&YSAT_le_info)>("YSAT_le_info");
  EXPECT_EQ(le_info(YSAT_INFO_VERSAO), nullptr);
  EXPECT_STREQ(le_info(YSAT_INFO_VERSAO), "SW 2");
  b.sym<decltype(&YSAT_termina)>("YSAT_termina")();
  EXPECT_NE(log_sat().find("[SWEDA_DUAL]VersaoDLL():NULL."), std::string::npos);
}
