// The simulated-printer driver loaded by path, as a POS loads it, over a
// state directory prepared by the set-up tool: the engine answers nothing
// before it is enabled, then runs the day start and the read-backs, and its
// state reaches the disk.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "child.hpp"
#include "fakeclock.hpp"
#include "yvtest.hpp"

namespace {

class Fpvirtual : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::write_file("REDIREC.CFG", "REM state directory of the simulated printer\nLINUX.PATH_SIMULADOR=ecf\n");
    std::string cmd = std::string(FPSETUP_EXE) +
                      " ecf ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" MARCA=YELVANE > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    lib = std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    retornado = f<unsigned char*>("ECFIF_retornado");
    tam = f<int32_t*>("ECFIF_tam_retorno");
  }
  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  int op(const char* nome) { return f<int (*)()>(nome)(); }
  int le_dados(int endereco, int n) { return f<int (*)(int, int)>("ECFIF_le_dados")(endereco, n); }
  int servico(const char* texto) { return f<int (*)(int, const char*)>("ECFIF_exec_argum")(27, texto); }
  // The state folder set up again with a programming file (and options).
  void programa(const std::string& linhas, const std::string& opcoes = "") {
    yvtest::write_file("prog.txt", linhas);
    const std::string cmd = std::string(FPSETUP_EXE) + " ecf PROGRAMACAO=prog.txt " + opcoes + " > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
  }
  int comando(int codigo, const std::string& texto = "") {
    return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto.c_str());
  }

  std::unique_ptr<yvtest::Library> lib;
  unsigned char* retornado = nullptr;
  int32_t* tam = nullptr;
};

TEST_F(Fpvirtual, DayStartAndReadBackThroughTheEngine) {
  using Texto = const char* (*)();
  EXPECT_STREQ(f<Texto>("ECFIF_versao_da_biblioteca")(), "ECFIY 1.13.15");
  EXPECT_EQ(op("ECFIF_versao"), 39);

  ASSERT_EQ(servico("%1"), 0);
  std::string relatorio = yvtest::read_file("IY9X_CONFIG.TXT");
  EXPECT_NE(relatorio.find("Marca               : YELVANE"), std::string::npos) << relatorio;

  ASSERT_EQ(op("ECFIF_versao"), 0);
  ASSERT_EQ(*tam, 24);
  EXPECT_EQ(retornado[0], 4);
  EXPECT_EQ(retornado[1], 0);

  ASSERT_EQ(op("ECFIF_abre"), 0);
  ASSERT_EQ(le_dados(1176, 1), 0);
  ASSERT_EQ(*tam, 1);
  EXPECT_EQ(retornado[0], 2);  // idle, day started
  ASSERT_EQ(le_dados(1, 2), 0);
  ASSERT_EQ(*tam, 2);
  EXPECT_EQ(retornado[0], 0x00);
  EXPECT_EQ(retornado[1], 0x01);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(*tam, 8);
  ASSERT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(*tam, 4);

  ASSERT_EQ(servico("%4estado.txt"), 0);
  relatorio = yvtest::read_file("estado.txt");
  EXPECT_NE(relatorio.find("ECF em repouso (com dia j\xE1 iniciado).\n"), std::string::npos) << relatorio;
  EXPECT_NE(relatorio.find("\nAl\xEDquotas de ICMS (10):\n"), std::string::npos);

  // The day start reached the working memory on disk.
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_GT(mt.size(), 1176u);
  EXPECT_EQ(mt[1176], 2);
}

// Port options of the engine's option files reach the serial-port library
// the driver links.
TEST_F(Fpvirtual, PortOptionsGoToTheSerialPortLibrary) {
  yvtest::write_file("EMUL.INI", "SERPORT_FLAGS=5\n");
  auto* flags = f<int*>("SERPORT_flags_select");
  ASSERT_NE(flags, nullptr);
  *flags = 0;
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(*flags, 5);
  *flags = 0;
}

}  // namespace

namespace {

// With the fiscal memory's day records used up (a state folder set to CRZ
// 2156), the last two records still take their whole day; then every day
// start is refused with 5 before anything changes, however often it is
// asked for, so no sale is made that no Z could record, and the state
// report and the configuration record show the memory full.
TEST_F(Fpvirtual, FullFiscalMemoryRefusesTheDayStart) {
  ASSERT_NO_FATAL_FAILURE(programa("P01=|DINHEIRO\n0400_CRZ=2156\n", "CONTADORES"));
  ASSERT_EQ(servico("%1"), 0);
  auto exec = [&](int codigo, const std::string& texto = "") {
    return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto.c_str());
  };
  auto crz = [&] {
    EXPECT_EQ(exec(0x51), 0);
    return *tam >= 8 ? (retornado[6] >> 4) * 1000 + (retornado[6] & 15) * 100 + (retornado[7] >> 4) * 10 +
                           (retornado[7] & 15)
                     : -1;
  };
  for (int esperado : {2157, 2158}) {
    ASSERT_EQ(op("ECFIF_abre"), 0);
    ASSERT_EQ(op("ECFIF_reducao_z"), 0);
    EXPECT_EQ(crz(), esperado);
  }
  auto linha = [](const char* texto, const char* valor, char codigo, char fim) {
    char b[64];
    std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
    return std::string(b);
  };
  const std::string mf = yvtest::read_file("ecf/Q47Q0006.XXX");
  const std::string totais = yvtest::read_file("ecf/Q47Q0008.XXX").substr(1176, 1076);
  for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(op("ECFIF_abre"), 5) << vez;
  EXPECT_EQ(exec(0x38), 1);  // no day, no sale
  EXPECT_EQ(exec(0x3B, linha("PAO", "2,50", 'F', '#')), 1);
  EXPECT_EQ(op("ECFIF_reducao_z"), 1);
  EXPECT_EQ(crz(), 2158);
  // Nothing changed: the fiscal memory, and the working memory's totals
  // block (state, COO, GT, the day's totals and counters).
  EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0006.XXX") == mf);
  EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0008.XXX").substr(1176, 1076) == totais);
  ASSERT_EQ(servico("%4estado.txt"), 0);
  const std::string relatorio = yvtest::read_file("estado.txt");
  EXPECT_NE(relatorio.find("Contador de Redu\xE7\xF5" "es Z (CRZ): 2158   (Total: 2158)"), std::string::npos)
      << relatorio;
  unsigned char cfg[100] = {};
  ASSERT_EQ(f<int (*)(void*)>("ECFIF_le_configuracao")(cfg), 0);
  EXPECT_EQ(cfg[32], 0x21);  // CRZ
  EXPECT_EQ(cfg[33], 0x58);
  EXPECT_EQ(cfg[42], 0x21);  // of the Z reductions the fiscal memory takes
  EXPECT_EQ(cfg[43], 0x58);
  EXPECT_EQ(cfg[46], 1);  // at rest before a day start
}

}  // namespace

// The state folder named in "REDIREC.CFG" is missing: every call answers 39,
// and the fiscal log says once which folder could not be opened, with the
// log bits all clear.
TEST_F(Fpvirtual, MissingStateFolderIsLoggedOnce) {
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=sumida\n");
  yvtest::log_base_here();
  *f<uint8_t*>("FPLOG_modo") = 0;
  (void)servico("%1");
  for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(op("ECFIF_versao"), 39) << vez;
  EXPECT_EQ(op("ECFIF_abre"), 39);
  f<void (*)()>("FPLOG_fecha")();
  const std::string log = yvtest::read_folder("base/LOG_ECF");
  const std::string dito = "Diretorio de estado \"sumida\": nao foi possivel abrir o diretorio";
  size_t vezes = 0;
  for (size_t p = log.find(dito); p != std::string::npos; p = log.find(dito, p + 1)) ++vezes;
  EXPECT_EQ(vezes, 1u) << log;
}

namespace {

// A POS of its own process: runs the driver's calls it is sent, on the
// library as the test loaded it (no command run yet). A request is "x" and
// a code, ":" and the text (ECFIF_exec_argum); "o" and the name of a call
// without arguments; "v" the same for one without a result; "d" an address,
// ":" and a length (ECFIF_le_dados). The answer is the result, ":", and the
// reply bytes.
class Pos {
 public:
  explicit Pos(const yvtest::Library& lib)
      : filho_([&lib](const std::string& r) {
          int res = 0;
          const std::string resto = r.substr(1);
          const size_t sep = resto.find(':');
          if (r[0] == 'x') {
            res = lib.sym<int (*)(int, const char*)>("ECFIF_exec_argum")(std::stoi(resto), resto.c_str() + sep + 1);
          } else if (r[0] == 'd') {
            res = lib.sym<int (*)(int, int)>("ECFIF_le_dados")(std::stoi(resto), std::stoi(resto.substr(sep + 1)));
          } else if (r[0] == 'v') {
            lib.sym<void (*)()>(resto.c_str())();
          } else {
            res = lib.sym<int (*)()>(resto.c_str())();
          }
          const int32_t n = *lib.sym<int32_t*>("ECFIF_tam_retorno");
          return std::to_string(res) + ":" +
                 std::string(reinterpret_cast<const char*>(lib.sym<unsigned char*>("ECFIF_retornado")),
                             n > 0 && n <= 128 ? static_cast<size_t>(n) : 0);
        }) {}
  int exec(int codigo, const std::string& texto = "") { return resultado("x" + std::to_string(codigo) + ":" + texto); }
  int op(const char* nome) { return resultado(std::string("o") + nome); }
  // A counter of the working memory (BCD), as the POS reads it.
  long long contador(int endereco, int n) {
    const std::string r = filho_.call("d" + std::to_string(endereco) + ":" + std::to_string(n));
    const size_t sep = r.find(':');
    if (r.substr(0, sep) != "0" || r.size() != sep + 1 + static_cast<size_t>(n)) {
      ADD_FAILURE() << "reading " << endereco;
      return -1;
    }
    long long v = 0;
    for (size_t i = sep + 1; i < r.size(); ++i) {
      const auto b = static_cast<unsigned char>(r[i]);
      v = v * 100 + (b >> 4) * 10 + (b & 15);
    }
    return v;
  }
  // Ends as a POS that exits, its log closed first.
  void sai() {
    (void)filho_.call("vFPLOG_fecha");
    filho_.end();
  }
  void morre() { filho_.kill(); }

 private:
  int resultado(const std::string& pedido) {
    const std::string r = filho_.call(pedido);
    return r.empty() ? -1 : std::stoi(r);
  }
  yvtest::Child filho_;
};

// Every file of a folder, with its name: a second process must change none.
std::string pasta(const std::string& dir) {
  std::map<std::string, std::string> arquivos;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    arquivos[e.path().filename().string()] = yvtest::read_file(e.path().string());
  std::string r;
  for (const auto& [nome, dados] : arquivos) r += nome + "=" + std::to_string(dados.size()) + ":" + dados + "\n";
  return r;
}

std::string linha(const char* texto, const char* valor, char codigo, char fim) {
  char b[64];
  std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
  return b;
}

constexpr int kCoo = 1180, kGt = 1193;  // working-memory addresses (fpvirtual.h)

}  // namespace

// A POS started again while its old process still runs: the process that
// loaded the folder first owns it. The second one's commands answer 39,
// change nothing and are logged once, naming the folder; once the first has
// gone (it exits, or is killed with SIGKILL with its sale open), they work
// on what the first left, and a clean load finds every sale answered 0.
TEST_F(Fpvirtual, ASecondProcessWaitsUntilTheFirstHasGone) {
  yvtest::log_base_here();
  yvtest::write_file("prog.txt", "P01=|DINHEIRO\n");
  struct Caso {
    const char* nome;
    bool morre;  // the first is killed with its sale open, else closes it and exits
  };
  for (const Caso& c : {Caso{"the first exits", false}, Caso{"the first is killed", true}}) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all("ecf");
    std::filesystem::remove_all("base/LOG_ECF");
    const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A PROGRAMACAO=prog.txt > s.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("s.txt");
    const std::vector<std::pair<int, std::string>> fecha = {
        {0x4F, ""}, {0x69, linha("01", "10,00", ' ', ' ')}, {0x6A, ""}, {0x39, ""}};
    Pos antigo(*lib), novo(*lib);
    ASSERT_EQ(antigo.exec(27, "%1"), 0);
    ASSERT_EQ(antigo.op("ECFIF_abre"), 0);
    ASSERT_EQ(antigo.exec(0x38), 0);
    ASSERT_EQ(antigo.exec(0x3B, linha("AGUA", "1,00", 'F', '#')), 0);
    const long long coo = antigo.contador(kCoo, 3);

    const std::string antes = pasta("ecf");
    EXPECT_EQ(novo.exec(27, "%1"), 39);
    EXPECT_EQ(novo.exec(0x38), 39);
    EXPECT_EQ(novo.exec(0x3B, linha("PAO", "2,50", 'F', '#')), 39);
    for (const auto& [codigo, texto] : fecha) EXPECT_EQ(novo.exec(codigo, texto), 39) << codigo;
    EXPECT_TRUE(pasta("ecf") == antes) << "the refused process changed the folder";

    if (c.morre) {
      antigo.morre();
    } else {
      for (const auto& [codigo, texto] : fecha) EXPECT_EQ(antigo.exec(codigo, texto), 0) << codigo;
      antigo.sai();
    }
    // Its own sale on its own receipt, or the rest of the one the first left open.
    if (!c.morre) {
      EXPECT_EQ(novo.exec(0x38), 0);
    }
    EXPECT_EQ(novo.exec(0x3B, linha("PAO", "2,50", 'F', '#')), 0);
    for (const auto& [codigo, texto] : fecha) EXPECT_EQ(novo.exec(codigo, texto), 0) << codigo;
    novo.sai();

    Pos limpo(*lib);
    ASSERT_EQ(limpo.exec(27, "%1"), 0);
    EXPECT_EQ(limpo.contador(kCoo, 3), c.morre ? coo : coo + 1);
    EXPECT_EQ(limpo.contador(kGt, 8), 350);
    limpo.sai();
    const std::string log = yvtest::read_folder("base/LOG_ECF");
    const std::string dito = "Diretorio de estado \"ecf\": em uso por outro processo (ecf/Q47Q0109.XXX travado)";
    size_t vezes = 0;
    for (size_t p = log.find(dito); p != std::string::npos; p = log.find(dito, p + 1)) ++vezes;
    EXPECT_EQ(vezes, 1u) << log;
  }
}

// The driver unloaded lets the folder go: the commands of a process that
// waited for it work from then on. (That process is a fork of this one: it
// does not hold the folder with its parent.)
TEST_F(Fpvirtual, UnloadingTheDriverLetsTheFolderGo) {
  ASSERT_EQ(servico("%1"), 0);
  Pos outro(*lib);
  EXPECT_EQ(outro.exec(27, "%1"), 39);
  lib.reset();
  EXPECT_EQ(outro.exec(27, "%1"), 0);
  EXPECT_EQ(outro.op("ECFIF_abre"), 0);
}

namespace {

// A paper feed (0x55) and a line block (0x5B) take a count of exactly two
// digits: anything else answers 2 and changes nothing, in every state. A
// count read as the default 2 would start a new block of a report whose
// lines the POS is counting (the line counter back to 0) and answer done.
TEST_F(Fpvirtual, FeedAndLineBlockTakeExactlyTwoDigits) {
  ASSERT_EQ(servico("%1"), 0);
  auto exec = [&](int codigo, const char* texto) {
    return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto);
  };
  auto contador = [&] {
    EXPECT_EQ(le_dados(2475, 1), 0);
    return *tam == 1 ? retornado[0] : -1;
  };
  const char* const ruins[] = {"", "1", "ab", "1a", "123", " 2"};
  auto recusa_todos = [&](const char* onde) {
    SCOPED_TRACE(onde);
    for (const char* t : ruins) {
      SCOPED_TRACE(t);
      EXPECT_EQ(exec(0x55, t), 2);
      EXPECT_EQ(exec(0x5B, t), 2);
    }
  };
  recusa_todos("before the day start");
  ASSERT_EQ(op("ECFIF_abre"), 0);
  recusa_todos("day started");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(f<int (*)(const char*)>("ECFIF_imprime_linha")("LINHA"), 0);
  ASSERT_EQ(contador(), 9);
  recusa_todos("report open, nine lines counted");
  EXPECT_EQ(contador(), 9);
  // Two digits start the block the count asks for.
  EXPECT_EQ(exec(0x55, "02"), 0);
  EXPECT_EQ(exec(0x5B, "02"), 0);
  EXPECT_EQ(contador(), 0);
}

}  // namespace

namespace {

// A code past the frame's one byte is refused with 2 and runs nothing: 0x131
// does not start the day (0x31), 0x10030 does not answer the version.
TEST_F(Fpvirtual, CodePastOneByteRunsNothing) {
  ASSERT_EQ(servico("%1"), 0);
  auto exec = [&](int codigo) { return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, nullptr); };
  const std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  *tam = 0;
  EXPECT_EQ(exec(0x131), 2);
  EXPECT_EQ(exec(0x10030), 2);
  EXPECT_EQ(*tam, 0);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX"), mt);
  ASSERT_EQ(le_dados(1176, 1), 0);
  EXPECT_EQ(retornado[0], 1);  // idle, no day started
  EXPECT_EQ(exec(0x31), 0);
  ASSERT_EQ(le_dados(1176, 1), 0);
  EXPECT_EQ(retornado[0], 2);
}

}  // namespace

namespace {

// A clock correction (0x63) takes its date and time as exactly 14 digits:
// characters after them (a letter, more digits, a blank) make no time the
// POS can have meant, and answer 2 with nothing done, inside the technical
// intervention too, where the 14 digits alone set the corrected-today flag
// (and a later correction outside it is then refused with 1).
TEST_F(Fpvirtual, ClockCorrectionTakesExactlyFourteenDigits) {
  yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
  ASSERT_EQ(servico("%1"), 0);
  auto acerta = [&](const std::string& texto) { return comando(0x63, texto); };
  const std::string hora = "15122026100200";  // 2 minutes ahead of the clock
  const std::string ruins[] = {hora + "X", hora + "999", hora + " ", hora.substr(0, 13), ""};
  const std::string intervencao = "ecf/Q47Q0003.XXX";
  for (const bool dentro : {false, true}) {
    SCOPED_TRACE(dentro ? "inside the intervention" : "outside it");
    if (dentro) yvtest::write_file(intervencao, "");
    for (const std::string& t : ruins) EXPECT_EQ(acerta(t), 2) << "[" << t << "]";
    std::filesystem::remove(intervencao);
  }
  EXPECT_EQ(acerta(hora), 23);  // not corrected today: none of those counted
  yvtest::write_file(intervencao, "");
  EXPECT_EQ(acerta(hora), 0);
  std::filesystem::remove(intervencao);
  EXPECT_EQ(acerta(hora), 1);
  yvtest::fakeclock_clear();
}

}  // namespace

namespace {

// An item read (0x65) takes the position as exactly 4 digits: what follows
// them is no position the POS sent ("00001" is not item 0).
TEST_F(Fpvirtual, ItemReadTakesExactlyFourDigits) {
  ASSERT_NO_FATAL_FAILURE(programa("P01=|DINHEIRO\nT01=18,00\n"));
  ASSERT_EQ(servico("%1"), 0);
  char item[64];
  std::snprintf(item, sizeof item, "%-40s%13s %c%c", "PAO", "2,50", 'F', '#');
  ASSERT_EQ(op("ECFIF_abre"), 0);
  ASSERT_EQ(comando(0x38), 0);
  ASSERT_EQ(comando(0x3B, item), 0);
  for (const char* t : {"00001", "0000X", "0000 ", "000", ""}) EXPECT_EQ(comando(0x65, t), 2) << "[" << t << "]";
  EXPECT_EQ(comando(0x65, "0000"), 0);
  EXPECT_EQ(*tam, 26);
  EXPECT_EQ(comando(0x65, "0001"), 19);
}

}  // namespace
