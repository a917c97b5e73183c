// Every receipt emulator loaded by file name, over its maker's library stand-in, with the printer absent and with a printer that refuses every print: a command that did not print answers 22 (or 5, not ready, where the printer cannot be opened), leaves the counters as they were and shows the failure once, and once the printer answers the same command prints with the COO it would have had. A command refused for its own reason (a start whose folder another process holds, a feed without its count) changes nothing either.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "darumaframework_teste.hpp"
#include "fpshared.h"
#include "iyrcb.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

constexpr int kImpressaoFalhou = 22;
constexpr int kNaoPronta = 5;

// A maker's library stand-in as the test scripts it.
struct Fornecedor {
  std::function<bool()> carregado;
  std::function<void(const std::string&, const std::string&)> define;
  std::function<std::string()> texto;
};

Fornecedor fornecedor(const char* arquivo) {
  if (std::string(arquivo) == "libDarumaFramework.so") {
    auto f = std::make_shared<darumaframework::Roteiro>();
    return {[f] { return f->carregado(); }, [f](const std::string& k, const std::string& v) { f->define(k, v); },
            [f] { return f->texto(); }};
  }
  auto r = std::make_shared<tecladosusb::Roteiro>(arquivo);
  return {[r] { return r->carregado(); }, [r](const std::string& k, const std::string& v) { r->define(k, v); },
          [r] { return r->texto(); }};
}

struct Chamada {
  const char* nome;
  const char* falha;    // its answer while the printer is absent or refuses
  const char* sucesso;  // its answer once the printer answers again
};

struct Marca {
  const char* nome;
  const char* biblioteca;
  const char* fornecedor;
  const char* opcoes;  // "EMUL.INI"
  int porta;
  Chamada abertura;
  std::vector<Chamada> impressao;
  std::vector<std::pair<const char*, const char*>> roteiro;  // set before anything runs
};

const Marca kMarcas[] = {
    {"Suremark", "libyvrpesuremark.so.u64", "libtgcssuremark.so", "", 0,
     {"abrirComunicacao", "3", "0"}, {{"imprimirTexto", "1", "0"}, {"cortarPapel", "1", "0"}}, {}},
    {"Elgin", "libyvrpeelgin.so.u64", "libE1_Impressora.so.01", "FW_MODELO_IMPRESSORA=0\n", 2,
     {"AbreConexaoImpressora", "-5", "0"}, {{"ImpressaoTexto", "-22", "0"}}, {}},
    {"EscSdk", "libyvrpeescsdk.so.u64", "libescsdk-v1.2.3.so", "FW_FLAGS=4\n", 4,
     {"PortOpen", "-351", "0"}, {{"PrintText", "-309", "0"}}, {}},
    {"Esc", "libyvrpeesc.so.u64", "libesc.so.1", "", 5,
     {"systemOpen", "-1", "7"}, {{"textPrint", "1002", "1001"}}, {}},
    {"SwedaSi", "libyvrpeswedasi.so.u64", "libSI.so", "", 0,
     {"SI300_eBuscarPortaVelocidade", "0", "1"}, {{"SI300_iImprimirTexto", "0", "1"}},
     {{"SI300_rConsultaStatusImpressora.4", "1"}}},
    {"Sweda300", "libyvrpesweda300.so.u64", "libSWSIM.so", "", 0,
     {"SI300_eBuscarPortaVelocidade", "0", "1"}, {{"SI300_iImprimirTexto", "0", "1"}},
     {{"SI300_rConsultaStatusImpressora.4", "1"}}},
    {"Epson", "libyvrpeepson.so.u64", "libInterfaceEpsonNF.so.1", "", 3,
     {"IniciaPorta", "0", "1"}, {{"ImprimeTextoTag", "0", "1"}}, {}},
    {"Daruma", "libyvrpedaruma.so.u64", "libDarumaFramework.so", "FW_MODELO_IMPRESSORA=1\n", 0,
     {"eBuscarPortaVelocidade_DUAL_DarumaFramework", "0", "1"}, {{"iImprimirTexto_DUAL_DarumaFramework", "0", "1"}},
     {{"rConsultaStatusImpressora_DUAL_DarumaFramework.saida", "1"}}},
    {"Mp2032", "libyvrpebematech.so.u64", "libmp2032.so", "FW_MODELO_IMPRESSORA=5\n", 2,
     {"IniciaPorta", "0", "1"}, {{"BematechTX", "0", "1"}}, {}},
    {"Perto", "libyvrpeperto.so.u64", "libPertoReceiptPrinter.so.1", "", 0,
     {"PTR_Open", "-40001", "0"}, {{"PTR_PrintBuffer", "-50002", "0"}}, {}},
};

void PrintTo(const Marca& m, std::ostream* os) { *os << m.nome; }

std::string juntos(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& t : v) s += "[" + t + "]";
  return s;
}

std::vector<std::string> g_avisos;

int anota_aviso(int motivo, const char* texto) {
  if (motivo == ECFIF_AVISO_TEXTO) g_avisos.push_back(texto != nullptr ? texto : "");
  return 0;
}

class EmulImpressoraFalha : public ::testing::TestWithParam<Marca> {
 protected:
  void SetUp() override {
    const Marca& m = GetParam();
    f_ = fornecedor(m.fornecedor);
    ASSERT_TRUE(f_.carregado());
    for (const auto& [k, v] : m.roteiro) f_.define(k, v);
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    yvtest::write_file("EMUL.INI", m.opcoes);
    const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    lib_ = std::make_unique<yvtest::Library>(m.biblioteca);
    ASSERT_TRUE(lib_->loaded());
    if (m.porta != 0) lib_->sym<void (*)(int)>("IYRCB_acerta_porta_serial")(m.porta);
    executa_ = lib_->sym<IYRCB_executa_comando_t>("IYRCB_executa_comando");
    g_avisos.clear();
    *ECFIF_aponta_pfunc_aviso() = anota_aviso;
  }
  void TearDown() override { *ECFIF_aponta_pfunc_aviso() = nullptr; }

  int executa(int codigo, const char* texto = "") {
    unsigned char resposta[IYRCB_MAX_RESPOSTA];
    int tam = 0;
    return executa_(codigo, texto, resposta, &tam);
  }
  void modo() { ASSERT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2"), 0); }
  void define(const Chamada& c, bool falha) { f_.define(c.nome, falha ? c.falha : c.sucesso); }

  // The printer answers: the day start the failure left undone prints now,
  // as the day's first document.
  void dia_impresso_depois() {
    const Marca& m = GetParam();
    define(m.abertura, false);
    for (const Chamada& c : m.impressao) define(c, false);
    EXPECT_EQ(executa(0x31), 0);
    EXPECT_EQ(executa(0x55, "00"), 0) << f_.texto();
    EXPECT_NE(f_.texto().find("COO:000001"), std::string::npos) << f_.texto();
    EXPECT_EQ(f_.texto().find("COO:000002"), std::string::npos) << f_.texto();
  }

  Fornecedor f_;
  std::unique_ptr<yvtest::Library> lib_;
  IYRCB_executa_comando_t executa_ = nullptr;
};

// A printer that cannot be opened is not ready: the status command and the
// day start say so before anything is counted.
TEST_P(EmulImpressoraFalha, AbsentPrinterIsNotReady) {
  define(GetParam().abertura, true);
  modo();
  EXPECT_EQ(executa(0x35), kNaoPronta);
  EXPECT_EQ(executa(0x31), kNaoPronta);
  dia_impresso_depois();
}

// A printer that refuses every print: the day start (or the cut its
// gathered lines wait for) answers 22, the failure is shown once a command,
// and the day start is not done. Where every opening prints (ESC SDK's test
// receipt) the refusal comes at the opening: not ready.
TEST_P(EmulImpressoraFalha, RefusingPrinterAnswersPrintFailed) {
  for (const Chamada& c : GetParam().impressao) define(c, true);
  modo();
  g_avisos.clear();
  const int inicio = executa(0x31);
  const size_t avisos_inicio = g_avisos.size();
  const int corte = inicio == 0 ? executa(0x55, "00") : kImpressaoFalhou;
  EXPECT_TRUE(inicio == kImpressaoFalhou || inicio == kNaoPronta || (inicio == 0 && corte == kImpressaoFalhou))
      << inicio << " " << corte;
  EXPECT_LE(avisos_inicio, 1u) << juntos(g_avisos);
  EXPECT_LE(g_avisos.size(), 2u) << juntos(g_avisos);
  if (inicio == 0) {
    // Done, its lines gathered and owed: the next flush prints them.
    for (const Chamada& c : GetParam().impressao) define(c, false);
    EXPECT_EQ(executa(0x55, "00"), 0);
    EXPECT_NE(f_.texto().find("COO:000001"), std::string::npos) << f_.texto();
    return;
  }
  dia_impresso_depois();
}

// A start refused because another process holds the state folder (its lock
// file Q47Q0109.XXX) sets no operating mode: once the folder is free the
// commands still answer 39, changing and printing nothing, until a start is
// answered 0.
TEST_P(EmulImpressoraFalha, RefusedStartSetsNoMode) {
  const int trava = ::open("ecf/Q47Q0109.XXX", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(trava, 0);
  ASSERT_EQ(::flock(trava, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2"), 39);
  ::close(trava);
  const std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  const std::string impresso = f_.texto();
  EXPECT_EQ(executa(0x35), 39);
  EXPECT_EQ(executa(0x31), 39);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX"), mt);
  EXPECT_EQ(f_.texto(), impresso);
  modo();
  EXPECT_EQ(executa(0x35), 0);
  EXPECT_EQ(executa(0x31), 0);
}

// A feed or cut (0x55) takes a count of exactly two digits: anything else
// answers 2 and sends the printer nothing (read as 2 it fed two lines, in
// every state, and flushed the lines gathered for the next cut).
TEST_P(EmulImpressoraFalha, FeedWithoutTwoDigitsSendsNothing) {
  modo();
  ASSERT_EQ(executa(0x31), 0);
  const std::string impresso = f_.texto();
  for (const char* t : {"", "1", "x1", "123"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(executa(0x55, t), 2);
    EXPECT_EQ(f_.texto(), impresso);
  }
  EXPECT_EQ(executa(0x55, "00"), 0);
  EXPECT_NE(f_.texto(), impresso);
}

INSTANTIATE_TEST_SUITE_P(Marcas, EmulImpressoraFalha, ::testing::ValuesIn(kMarcas),
                         [](const ::testing::TestParamInfo<Marca>& i) { return std::string(i.param.nome); });

// A barcode the printer refused answers 22, as any print; one of a type the
// table does not know is still 2.
class EmulBarrasFalha : public EmulImpressoraFalha {};

TEST_P(EmulBarrasFalha, RefusedBarcodeAnswers22) {
  modo();
  ASSERT_EQ(executa(0x31), 0);
  ASSERT_EQ(executa(0x55, "00"), 0);
  define(GetParam().impressao.back(), true);
  EXPECT_EQ(executa(0x77, "027891234567895"), kImpressaoFalhou);
  define(GetParam().impressao.back(), false);
  EXPECT_EQ(executa(0x77, "027891234567895"), 0);
  EXPECT_EQ(executa(0x77, "097891234567895"), 2);
}

const Marca kMarcasBarras[] = {
    {"Suremark", "libyvrpesuremark.so.u64", "libtgcssuremark.so", "", 0,
     {"abrirComunicacao", "3", "0"}, {{"imprimirCodigoBarras", "1", "0"}}, {}},
    {"Elgin", "libyvrpeelgin.so.u64", "libE1_Impressora.so.01", "FW_MODELO_IMPRESSORA=0\n", 2,
     {"AbreConexaoImpressora", "-5", "0"}, {{"ImpressaoCodigoBarras", "-22", "0"}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Marcas, EmulBarrasFalha, ::testing::ValuesIn(kMarcasBarras),
                         [](const ::testing::TestParamInfo<Marca>& i) { return std::string(i.param.nome); });

}  // namespace
