// Operation journal: files and states per key, the control file, restarts
// in another process, marks, names, the walker and write failures.
#include "journal.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ao_mesmo_tempo.hpp"
#include "child.hpp"
#include "json.h"
#include "yvtest.hpp"

namespace {

const char* const K1 = "00100000012305032024";
const char* const K2 = "00200000012406032024";
const std::string kInicio = "#IniciouOP#|v1_0|";

std::string bloco(int tipo, const std::string& dados) {
  std::string b;
  std::size_t total = dados.size() + 7;
  b += static_cast<char>(total & 0xFF);
  b += static_cast<char>(total >> 8);
  b += static_cast<char>(tipo);
  b += static_cast<char>(dados.size() & 0xFF);
  b += static_cast<char>(dados.size() >> 8);
  b += std::string(2, '\0');
  return b + dados;
}

std::string arquivo(char letra, const char* chave) { return std::string("jrn/") + letra + chave + ".YFDET"; }

bool existe(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("jrn", 0777);
    yvtest::write_file("YFDET.CFG", "PATH=jrn\nmodo_de_trabalho=3\nopcoes=123456789012\n");
    j = YFDET_cria();
    ASSERT_NE(j, nullptr);
  }
  void TearDown() override { YFDET_destroi(j); }

  // The control file's members.
  std::string controle(const char* membro) {
    YJSON* t = YJSON_parse_string(yvtest::read_file("jrn/Lctrl_yfdet.nvl").c_str());
    char buf[80] = "<absent>";
    YJSON_extraiu_string(t, membro, buf, sizeof buf);
    YJSON_destroi(t);
    return buf;
  }

  YFDET* j = nullptr;
};

struct Coleta {
  std::vector<std::string> dados;
  int parar_em = -1;  // receiver answers 1 at this block
};

int so_constantes(int tipo, void*) { return tipo == 10; }

int recebe(const void* d, int n, void* u) {
  auto* c = static_cast<Coleta*>(u);
  c->dados.emplace_back(static_cast<const char*>(d), static_cast<std::size_t>(n));
  return static_cast<int>(c->dados.size()) - 1 == c->parar_em ? 1 : 0;
}

std::vector<std::string> percorre(const std::string& conteudo, YFDET_seletor sel = nullptr, int parar_em = -1) {
  Coleta c;
  c.parar_em = parar_em;
  YFDET_extraiu_decodificado(conteudo.data(), static_cast<long>(conteudo.size()), sel, recebe, &c);
  return c.dados;
}

}  // namespace

TEST_F(Journal, FirstBlockCreatesControlAndTemporaryFile) {
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "abc", 3, 7), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), bloco(0, kInicio) + bloco(7, "abc"));
  EXPECT_EQ(controle("chave"), K1);
  EXPECT_EQ(controle("nome_com_path"), arquivo('T', K1));
  EXPECT_EQ(controle("status"), "84");
  EXPECT_EQ(controle("data"), "2024-03-05");
  // Slashes of the path stand escaped in the file.
  EXPECT_NE(yvtest::read_file("jrn/Lctrl_yfdet.nvl").find("jrn\\/T"), std::string::npos);
  EXPECT_EQ(YFDET_grava_constantes(j, K1, "k", 1), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), bloco(0, kInicio) + bloco(7, "abc") + bloco(10, "k"));
  EXPECT_EQ(YFDET_pega_modo_de_trabalho(j), 3);
  EXPECT_STREQ(YFDET_versao_da_biblioteca(), "YFDET 1.0.6");
}

TEST_F(Journal, KeyChangeClosesToPending) {
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 5), YFDET_OK);
  EXPECT_EQ(YFDET_mais_um_bloco(j, K2, "b", 1, 5), YFDET_OK);
  EXPECT_FALSE(existe(arquivo('T', K1)));
  EXPECT_EQ(yvtest::read_file(arquivo('P', K1)), bloco(0, kInicio) + bloco(5, "a"));
  EXPECT_EQ(yvtest::read_file(arquivo('T', K2)), bloco(0, kInicio) + bloco(5, "b"));
  EXPECT_EQ(controle("chave"), K2);
  EXPECT_EQ(controle("status"), "84");
  YFDET_fecha_op_corrente(j);
  EXPECT_TRUE(existe(arquivo('P', K2)));
  EXPECT_EQ(controle("status"), "80");
  // Destroying the object touches no file.
  YFDET_destroi(j);
  j = YFDET_cria();
  EXPECT_TRUE(existe(arquivo('P', K2)));
}

// A new process finds the earlier operation in the control file: a block of
// another key closes it, a block of the same key continues its file.
TEST_F(Journal, RestartInAnotherProcess) {
  for (const char* seguinte : {K2, K1}) {
    SCOPED_TRACE(seguinte);
    std::system("rm -f jrn/*");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      YFDET* f = YFDET_cria();
      int r = YFDET_mais_um_bloco(f, K1, "x", 1, 3);
      ::_exit(r == 0 ? 0 : 1);  // ends as a crash would, without closing
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_EQ(WEXITSTATUS(st), 0);
    ASSERT_TRUE(existe(arquivo('T', K1)));

    YFDET* novo = YFDET_cria();
    EXPECT_EQ(YFDET_mais_um_bloco(novo, seguinte, "y", 1, 3), YFDET_OK);
    if (seguinte == K2) {
      EXPECT_EQ(yvtest::read_file(arquivo('P', K1)), bloco(0, kInicio) + bloco(3, "x"));
      EXPECT_EQ(yvtest::read_file(arquivo('T', K2)), bloco(0, kInicio) + bloco(3, "y"));
    } else {
      EXPECT_FALSE(existe(arquivo('P', K1)));
      EXPECT_EQ(yvtest::read_file(arquivo('T', K1)),
                bloco(0, kInicio) + bloco(3, "x") + bloco(0, kInicio) + bloco(3, "y"));
    }
    YFDET_destroi(novo);
  }
}

TEST_F(Journal, MarksPendingSentFailed) {
  YFDET_mais_um_bloco(j, K1, "a", 1, 1);
  YFDET_fecha_op_corrente(j);
  const std::string p = arquivo('P', K1);
  EXPECT_EQ(YFDET_marca_como_enviado(j, p.c_str()), YFDET_OK);
  EXPECT_TRUE(existe(arquivo('E', K1)));
  EXPECT_EQ(YFDET_marca_como_enviado(j, arquivo('E', K1).c_str()), YFDET_OK);  // already E
  EXPECT_TRUE(existe(arquivo('E', K1)));
  EXPECT_EQ(YFDET_marca_como_falha(j, arquivo('E', K1).c_str()), YFDET_OK);
  EXPECT_TRUE(existe(arquivo('F', K1)));
  EXPECT_EQ(YFDET_marca_como_pendente(j, arquivo('F', K1).c_str()), YFDET_OK);
  EXPECT_EQ(YFDET_marca_como_temporario(j, p.c_str()), YFDET_OK);
  EXPECT_TRUE(existe(arquivo('T', K1)));
  // An existing target is replaced.
  yvtest::write_file(arquivo('P', K1), "old");
  EXPECT_EQ(YFDET_marca_como_pendente(j, arquivo('T', K1).c_str()), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('P', K1)), bloco(0, kInicio) + bloco(1, "a"));

  struct Case { std::string path; int pend, env, falha; };
  const Case cases[] = {
      {arquivo('P', K2), 2, 3, 4},                // missing
      {"jrn/X" + std::string(K1) + ".YFDET", 2, 3, 4},  // not a state letter
      {"jrn/P" + std::string(K1) + ".TXT", 2, 3, 4},
      {"jrn/P0010000001230503202.YFDET", 2, 3, 4},  // key too short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(YFDET_marca_como_pendente(j, c.path.c_str()), c.pend);
    EXPECT_EQ(YFDET_marca_como_temporario(j, c.path.c_str()), c.pend);
    EXPECT_EQ(YFDET_marca_como_enviado(j, c.path.c_str()), c.env);
    EXPECT_EQ(YFDET_marca_como_falha(j, c.path.c_str()), c.falha);
  }
}

// The key becomes a file name: only 20 characters without "/".
TEST_F(Journal, BadKeysAndLengthsRefused) {
  const char* chaves[] = {"0010000001230503202", "001000000123050320245", "../../../../etc/pass",
                          "001/00000123/5032024", ""};
  for (const char* k : chaves) {
    SCOPED_TRACE(k);
    EXPECT_EQ(YFDET_mais_um_bloco(j, k, "a", 1, 1), YFDET_ERRO_ARQUIVO);
    EXPECT_EQ(YFDET_novaoperacao(j, k), YFDET_ERRO_ARQUIVO);
  }
  EXPECT_EQ(YFDET_mais_um_bloco(j, nullptr, "a", 1, 1), YFDET_ERRO_ARQUIVO);
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, nullptr, 1, 1), YFDET_ERRO_ARQUIVO);
  std::string grande(YFDET_MAX_DADOS + 1, 'x');
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, grande.data(), YFDET_MAX_DADOS + 1, 1), YFDET_ERRO_ARQUIVO);
  EXPECT_FALSE(existe("jrn/Lctrl_yfdet.nvl"));
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, grande.data(), YFDET_MAX_DADOS, 1), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)).size(), 24u + 7u + YFDET_MAX_DADOS);
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, nullptr, 0, 2), YFDET_OK);
}

// A block that cannot be written answers the journal's code.
TEST_F(Journal, WriteFailureIsReported) {
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_OK);
  ASSERT_EQ(::unlink(arquivo('T', K1).c_str()), 0);
  ASSERT_EQ(::mkdir(arquivo('T', K1).c_str(), 0777), 0);  // the file cannot be opened
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "b", 1, 1), YFDET_ERRO_ARQUIVO);
  ::rmdir(arquivo('T', K1).c_str());
  // A write that fails half-way (a file size limit): the answer is 11 and the
  // part already written is cut off, so the journal keeps whole blocks only.
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_OK);
  const std::string antes = yvtest::read_file(arquivo('T', K1));
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit velho{};
  ::getrlimit(RLIMIT_FSIZE, &velho);
  rlimit limite = velho;
  limite.rlim_cur = antes.size() + 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "0123456789", 10, 1), YFDET_ERRO_ARQUIVO);
  ::setrlimit(RLIMIT_FSIZE, &velho);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), antes);
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "c", 1, 1), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), antes + bloco(1, "c"));
  // A missing directory.
  YFDET_destroi(j);
  yvtest::write_file("YFDET.CFG", "path=nowhere\n");
  j = YFDET_cria();
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_ERRO_ARQUIVO);
}

TEST_F(Journal, ControlFileStates) {
  // Missing: created empty, no current operation.
  YFDET_recarregar_chave(j);
  EXPECT_TRUE(existe("jrn/Lctrl_yfdet.nvl"));
  EXPECT_EQ(yvtest::read_file("jrn/Lctrl_yfdet.nvl"), "");
  // Unreadable: left as it is, and the next block starts afresh.
  yvtest::write_file("jrn/Lctrl_yfdet.nvl", "{\"chave\":");
  YFDET_destroi(j);
  j = YFDET_cria();
  YFDET_recarregar_chave(j);
  EXPECT_EQ(yvtest::read_file("jrn/Lctrl_yfdet.nvl"), "{\"chave\":");
  EXPECT_EQ(YFDET_mais_um_bloco(j, K2, "z", 1, 1), YFDET_OK);
  EXPECT_EQ(controle("chave"), K2);
  // A control file naming a key with "/" renames nothing.
  yvtest::write_file("jrn/Lctrl_yfdet.nvl", " {\"chave\":\"..\\/..\\/..\\/etc\\/passwd1\",\"status\":84}");
  YFDET_destroi(j);
  j = YFDET_cria();
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_OK);
  EXPECT_TRUE(existe(arquivo('T', K2)));
  // No temporary file is left beside the control file.
  EXPECT_EQ(std::system("test $(ls jrn | grep -c tmp) -eq 0"), 0);
}

// A status past a byte is no state: its low byte would read as T (340 is
// 256 + 84, -172 its negative twin) and the next key would rename the file
// to P.
TEST_F(Journal, ControlStatusPastAByteIsNoState) {
  const std::string k1 = K1;
  struct Case {
    const char* status;
    bool renamed;
  };
  const Case cases[] = {{"84", true}, {"340", false}, {"4294967380", false}, {"-172", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    std::system("rm -rf jrn/*");
    yvtest::write_file(arquivo('T', K1), bloco(0, kInicio));
    yvtest::write_file("jrn/Lctrl_yfdet.nvl", "{\"chave\":\"" + k1 + "\",\"nome_com_path\":\"jrn\\/T" + k1 +
                                                  ".YFDET\",\"status\":" + c.status + ",\"data\":\"2024-03-05\"}");
    YFDET_destroi(j);
    j = YFDET_cria();
    EXPECT_EQ(YFDET_mais_um_bloco(j, K2, "b", 1, 2), YFDET_OK);
    EXPECT_EQ(existe(arquivo('P', K1)), c.renamed);
    EXPECT_EQ(existe(arquivo('T', K1)), !c.renamed);
  }
}

// Blocks go only to the file the journal forms for the operation: a control
// file naming another file counts as damaged, and the operation starts anew
// in the journal's folder.
TEST_F(Journal, ControlFileNamesOnlyItsOwnFile) {
  const std::string k1 = K1;
  const std::string victims[] = {"victim.txt", "jrn/../victim.txt", "jrn/X" + k1 + ".YFDET",
                                 "jrn/T" + std::string(K2) + ".YFDET", "jrn//T" + k1 + ".YFDET",
                                 "jrn/P" + k1 + ".YFDET"};
  for (const auto& v : victims) {
    SCOPED_TRACE(v);
    std::system("rm -rf jrn/* victim.txt");
    yvtest::write_file("victim.txt", "keep");
    std::string esc;
    for (char c : v) esc += c == '/' ? std::string("\\/") : std::string(1, c);
    yvtest::write_file("jrn/Lctrl_yfdet.nvl",
                       "{\"chave\":\"" + k1 + "\",\"nome_com_path\":\"" + esc + "\",\"status\":84,\"data\":\"2024-03-05\"}");
    YFDET_destroi(j);
    j = YFDET_cria();
    YFDET_recarregar_chave(j);  // the current operation is now that of the file
    EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_OK);
    EXPECT_EQ(yvtest::read_file("victim.txt"), "keep");
    EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), bloco(0, kInicio) + bloco(1, "a"));
    EXPECT_FALSE(existe(arquivo('P', K1)));
    EXPECT_EQ(controle("nome_com_path"), arquivo('T', K1));
  }
  // The journal's own name is taken: the operation continues in its file.
  std::system("rm -rf jrn/*");
  yvtest::write_file(arquivo('T', K1), bloco(0, kInicio));
  yvtest::write_file("jrn/Lctrl_yfdet.nvl", "{\"chave\":\"" + k1 + "\",\"nome_com_path\":\"jrn\\/T" + k1 +
                                                ".YFDET\",\"status\":84,\"data\":\"2024-03-05\"}");
  YFDET_destroi(j);
  j = YFDET_cria();
  EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "b", 1, 2), YFDET_OK);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), bloco(0, kInicio) + bloco(0, kInicio) + bloco(2, "b"));
}

TEST(JournalNames, BuildAndSplit) {
  char n[28];
  EXPECT_STREQ(YFDET_monta_nome(n, nullptr, 'X'), "?????????????????????.YFDET");
  EXPECT_STREQ(YFDET_monta_nome(n, K1, 'P'), "P00100000012305032024.YFDET");
  // A longer key gives its first 20 characters: the name never overflows.
  EXPECT_STREQ(YFDET_monta_nome(n, "001000000123050320249999", 'E'), "E00100000012305032024.YFDET");
  char k[21], l = 0;
  EXPECT_EQ(YFDET_extraiu_de_nome("T00100000012305032024.YFDET", k, &l), 1);
  EXPECT_STREQ(k, K1);
  EXPECT_EQ(l, 'T');
  EXPECT_EQ(YFDET_extraiu_de_nome("?001000000123050320", k, &l), 0);  // too short
  EXPECT_EQ(YFDET_extraiu_de_nome("X00100000012305032024.YFDET", k, &l), 0);
  EXPECT_EQ(YFDET_extraiu_de_nome("E00100000012305032024", nullptr, nullptr), 1);

  int n3 = -1;
  long n9 = -1;
  DATAC d;
  YFDET_extraiu_de_chave(K1, &n3, &n9, &d);
  EXPECT_EQ(n3, 1);
  EXPECT_EQ(n9, 123);
  EXPECT_EQ(DATAC_dia(&d), 5);
  EXPECT_EQ(DATAC_mes(&d), 3);
  EXPECT_EQ(DATAC_ano1(&d), 2024);
  YFDET_extraiu_de_chave("0010000001230503202", &n3, &n9, &d);
  EXPECT_EQ(n3, 0);
  EXPECT_EQ(n9, 0);
  EXPECT_EQ(d.b[0] | d.b[1] | d.b[2], 0);
}

// The working mode is read whole into its 32 bits: past them, or no
// number, it stays 0 (strtol and a cast made 4294967299 into 3).
TEST(JournalSettings, WorkingModePastItsTypeIsRefused) {
  struct Case {
    const char* modo;
    int stored;
  };
  const Case cases[] = {{"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0},
                        {"4294967299", 0},          {"3x", 0},                        {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modo);
    yvtest::write_file("YFDET.CFG", std::string("modo_de_trabalho=") + c.modo + "\nopcoes=99999999999999999999\n");
    YFDET* j = YFDET_cria();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(YFDET_pega_modo_de_trabalho(j), c.stored);
    YFDET_destroi(j);
  }
}

TEST(JournalNames, DefaultDirectoryAndPaths) {
  YFDET* j = YFDET_cria();
  char cwd[256];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  char p[80];
  EXPECT_EQ(std::string(YFDET_pega_path(j, p)), std::string(cwd) + "/YFDET");
  char t[80] = "P00100000012305032024.YFDET_and_more";
  EXPECT_EQ(std::string(YFDET_monta_path(j, t)), std::string(cwd) + "/YFDET/P00100000012305032024.YFDET_");
  YFDET_destroi(j);
  YFDET_destroi(nullptr);
}

TEST(JournalWalk, SelectorReceiverAndDamage) {
  const std::string j = bloco(0, kInicio) + bloco(10, "c1") + bloco(5, "data") + bloco(10, "c2");
  EXPECT_EQ(percorre(j), (std::vector<std::string>{kInicio, "c1", "data", "c2"}));
  EXPECT_EQ(percorre(j, so_constantes), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(percorre(j, nullptr, 0), (std::vector<std::string>{kInicio}));
  EXPECT_EQ(yvtest::read_file("YFDET.tmp"), j);
  // A cut last block: the whole blocks before it.
  for (std::size_t corte = 1; corte < 9; ++corte) {
    SCOPED_TRACE(corte);
    EXPECT_EQ(percorre(j.substr(0, j.size() - corte)), (std::vector<std::string>{kInicio, "c1", "data"}));
  }
  // Headers that disagree with themselves or claim past the end.
  std::string falso = bloco(5, "abc");
  falso[3] = 100;  // data length above the total
  EXPECT_EQ(percorre(bloco(5, "ok") + falso + bloco(5, "x")), (std::vector<std::string>{"ok"}));
  std::string curto = bloco(5, "abc");
  curto[0] = 3;  // total below the header size
  EXPECT_EQ(percorre(curto), std::vector<std::string>{});
  std::string longo = bloco(5, "abc");
  longo[1] = 0x7F;  // total past the end
  EXPECT_EQ(percorre(bloco(5, "ok") + longo), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(percorre(""), std::vector<std::string>{});
}

// Walks at once in threads and programs each hand out their own blocks,
// though all of them leave their contents in the one "YFDET.tmp".
TEST(JournalWalk, WalksAtOnceEachGiveTheirOwnBlocks) {
  const auto respostas = yvtest::ao_mesmo_tempo(4, 2, [](int i) {
    std::string j;
    std::vector<std::string> esperados;
    for (int b = 0; b < 200; ++b) {
      esperados.push_back("walk " + std::to_string(i) + " block " + std::to_string(b));
      j += bloco(5, esperados.back());
    }
    for (int vez = 0; vez < 50; ++vez)
      if (percorre(j) != esperados) return "walk " + std::to_string(i) + " got other blocks";
    return std::string("ok");
  });
  for (const auto& r : respostas) EXPECT_EQ(r, "ok");
}

namespace {

// A journal of ten blocks as the library writes it: the start block and
// nine of the caller's. The last starts at byte 511, so that its total
// (bytes 511 and 512) lies across two disk sectors.
struct Dez {
  std::string bytes;
  std::vector<std::size_t> inicio;
  std::vector<std::string> dados;
};

Dez dez_blocos() {
  Dez d;
  d.dados.push_back(kInicio);
  for (std::size_t n : {10, 20, 30, 40, 50, 60, 70, 151, 300})
    d.dados.push_back(std::string(n, static_cast<char>('a' + d.dados.size())));
  for (std::size_t i = 0; i < d.dados.size(); ++i) {
    d.inicio.push_back(d.bytes.size());
    d.bytes += bloco(i == 0 ? 0 : static_cast<int>(i), d.dados[i]);
  }
  return d;
}

void soma16(std::string& s, std::size_t em, int quanto) {
  const auto v = static_cast<uint16_t>((static_cast<unsigned char>(s[em]) | static_cast<unsigned char>(s[em + 1]) << 8) + quanto);
  s[em] = static_cast<char>(v & 0xFF);
  s[em + 1] = static_cast<char>(v >> 8);
}

void controle_de(const char* chave, char status) {
  const std::string k = chave;
  yvtest::write_file("jrn/Lctrl_yfdet.nvl", "{\"chave\":\"" + k + "\",\"nome_com_path\":\"jrn\\/" + status + k +
                                                ".YFDET\",\"status\":" + std::to_string(status) +
                                                ",\"data\":\"2024-03-05\"}");
}

}  // namespace

// A journal damaged anywhere keeps every byte it holds: the walk hands out
// the blocks before the damage, and the operation taken up again (a new
// object after a restart, or the pending file taken back to T) refuses its
// blocks with 11, the file as it was. Only a torn tail, what a cut during
// the last append leaves, is cut off before the next block. Damage used to
// cut the journal back at the damaged block and append there, answering 0.
TEST_F(Journal, DamageKeepsTheJournalAndOnlyATornTailIsCut) {
  const Dez d = dez_blocos();
  ASSERT_EQ(d.inicio.back(), 511u);
  struct Caso {
    std::string nome;
    std::string bytes;
    std::size_t inteiros;  // blocks the walk hands out
    bool rasgado;          // a torn tail, cut before the next block
  };
  std::vector<Caso> casos;
  struct Dano {
    const char* nome;
    int campo;  // offset of the 16-bit field; -1 the whole header zeroed
    int quanto;
  };
  const Dano danos[] = {{"data length + 1", 3, 1}, {"data length - 1", 3, -1}, {"total + 1", 0, 1},
                        {"total - 1", 0, -1},      {"extra + 1", 5, 1},       {"extra - 1", 5, -1},
                        {"zeroed header", -1, 0}};
  for (std::size_t i = 0; i < d.inicio.size(); ++i)
    for (const Dano& x : danos) {
      std::string b = d.bytes;
      if (x.campo < 0)
        b.replace(d.inicio[i], 7, 7, '\0');
      else
        soma16(b, d.inicio[i] + static_cast<std::size_t>(x.campo), x.quanto);
      casos.push_back({"block " + std::to_string(i) + ": " + x.nome, b, i, false});
    }
  // A total torn between the two sectors is a torn tail only where the
  // total lies across them: the same bytes in a block that starts elsewhere
  // are damage.
  Dez curto = d;
  curto.bytes.erase(d.inicio[8], d.inicio[9] - d.inicio[8]);
  std::string fora = curto.bytes;
  fora[d.inicio[8]] = 0;  // 0x133 without its low byte
  casos.push_back({"a total's second byte alone, away from a sector boundary", fora, 8, false});
  // Its first byte alone: a write of the total cut short, anywhere.
  std::string primeiro = curto.bytes;
  primeiro[d.inicio[8] + 1] = 0;  // 0x133 without its high byte
  casos.push_back({"a total's first byte alone", primeiro, 8, true});
  // What a cut during the append of the last block leaves.
  const std::size_t ultimo = d.inicio[9], tam = d.bytes.size() - ultimo;
  for (std::size_t c : {1, 2, 3, 6, 7, 8, 150, 306})
    casos.push_back({"the last block cut at " + std::to_string(c), d.bytes.substr(0, ultimo + c), 9, true});
  for (std::size_t c : {7, 8, 150, 306, 307}) {
    std::string b = d.bytes.substr(0, ultimo + c);
    b[ultimo] = b[ultimo + 1] = 0;
    casos.push_back({"the last block not committed, " + std::to_string(c) + " bytes", b, 9, true});
  }
  for (int byte : {0, 1}) {
    std::string b = d.bytes;
    b[ultimo + static_cast<std::size_t>(byte)] = 0;
    casos.push_back({"the last block's total torn, byte " + std::to_string(byte) + " lost", b, 9, true});
  }
  ASSERT_EQ(tam, 307u);
  ASSERT_EQ(casos.size(), 70u + 2u + 8u + 5u + 2u);

  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::vector<std::string> antes(d.dados.begin(), d.dados.begin() + static_cast<long>(c.inteiros));
    EXPECT_EQ(percorre(c.bytes), antes);
    const std::size_t corte = c.inteiros == 9 ? ultimo : d.inicio[c.inteiros];
    const std::string esperado = c.rasgado ? c.bytes.substr(0, corte) + bloco(0, kInicio) + bloco(1, "new") : c.bytes;
    // A new object after a restart: the control file names the operation,
    // in T; it is closed to P and taken back.
    YFDET_destroi(j);
    std::system("rm -rf jrn/*");
    yvtest::write_file(arquivo('T', K1), c.bytes);
    controle_de(K1, 'T');
    j = YFDET_cria();
    EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "new", 3, 1), c.rasgado ? YFDET_OK : YFDET_ERRO_ARQUIVO);
    EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), esperado);
    EXPECT_FALSE(existe(arquivo('P', K1)));
    // The pending file of a closed operation, taken back to T when it starts
    // again, and asked once more.
    YFDET_destroi(j);
    std::system("rm -rf jrn/*");
    yvtest::write_file(arquivo('P', K1), c.bytes);
    controle_de(K1, 'P');
    j = YFDET_cria();
    EXPECT_EQ(YFDET_novaoperacao(j, K1), c.rasgado ? YFDET_OK : YFDET_ERRO_ARQUIVO);
    EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "new", 3, 1), c.rasgado ? YFDET_OK : YFDET_ERRO_ARQUIVO);
    EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), c.rasgado ? esperado : c.bytes);
    EXPECT_FALSE(existe(arquivo('P', K1)));
  }
}

namespace {

// A writer program: "abre" makes its object, "fecha" destroys it, and
// "<key> <tag> <from> <to>" appends the blocks "<tag> <i>", answering a
// letter for each: 0 answered 0, r refused with 11, ? anything else.
std::string escritor(YFDET*& j, const std::string& pedido) {
  if (pedido == "abre") {
    j = YFDET_cria();
    return j != nullptr ? "ok" : "no object";
  }
  if (pedido == "fecha") {
    YFDET_destroi(j);
    j = nullptr;
    return "ok";
  }
  std::istringstream in(pedido);
  std::string chave, tag;
  int de = 0, ate = 0;
  if (!(in >> chave >> tag >> de >> ate)) return "bad request";
  std::string r;
  for (int i = de; i < ate; ++i) {
    const std::string b = tag + " " + std::to_string(i);
    const int x = YFDET_mais_um_bloco(j, chave.c_str(), b.data(), static_cast<int>(b.size()), 1);
    r += x == YFDET_OK ? '0' : x == YFDET_ERRO_ARQUIVO ? 'r' : '?';
  }
  return r;
}

struct Escrito {
  const char* chave;
  std::string tag;
  std::string respostas;  // a letter per block, as escritor answers
};

// After the writers, one block on a new key: every block answered 0 is in
// its key's journal, in its writer's order, and nothing else is.
void confere_escritos(const std::vector<Escrito>& escritos) {
  const char* const K3 = "00300000012507032024";
  YFDET* j = YFDET_cria();
  EXPECT_EQ(YFDET_mais_um_bloco(j, K3, "last", 4, 1), YFDET_OK);
  YFDET_destroi(j);
  EXPECT_EQ(yvtest::read_file(arquivo('T', K3)), bloco(0, kInicio) + bloco(1, "last"));
  std::vector<std::string> lidos;
  for (const char* k : {K1, K2}) {
    EXPECT_FALSE(existe(arquivo('T', k)) && existe(arquivo('P', k))) << k;
    for (char l : {'T', 'P'})
      if (existe(arquivo(l, k)))
        for (const auto& b : percorre(yvtest::read_file(arquivo(l, k))))
          if (b != kInicio) lidos.push_back(b);
  }
  std::size_t zeros = 0;
  for (const Escrito& e : escritos) {
    SCOPED_TRACE(e.tag);
    std::vector<std::string> esperados, seus;
    for (std::size_t i = 0; i < e.respostas.size(); ++i) {
      EXPECT_NE(e.respostas[i], '?') << "block " << i;
      if (e.respostas[i] == '0') esperados.push_back(e.tag + " " + std::to_string(i));
    }
    for (const auto& b : lidos)
      if (b.compare(0, e.tag.size() + 1, e.tag + " ") == 0) seus.push_back(b);
    EXPECT_EQ(seus, esperados);
    zeros += esperados.size();
  }
  EXPECT_EQ(lidos.size(), zeros);
}

}  // namespace

// Two programs on one journal folder, 400 blocks each on one key and on
// two: the folder has one writer, which holds it until its object is
// destroyed or it ends; the other's calls answer 11 and change nothing.
// Every block answered 0 is in the journal afterwards (blocks answered 0
// were lost: the programs renamed and closed each other's files).
TEST_F(Journal, TwoProgramsOnOneFolderLoseNoBlockAnswered0) {
  YFDET_destroi(j);
  j = nullptr;
  int casos = 0;
  for (const char* outra : {K1, K2})
    for (const bool de_uma_vez : {true, false}) {
      SCOPED_TRACE(outra == K1 ? "one key" : "two keys");
      SCOPED_TRACE(de_uma_vez ? "at once" : "the first holding the folder all along");
      std::system("rm -rf jrn/*");
      YFDET* ja = nullptr;
      YFDET* jb = nullptr;
      yvtest::Child a([&](const std::string& p) { return escritor(ja, p); });
      yvtest::Child b([&](const std::string& p) { return escritor(jb, p); });
      std::vector<Escrito> e = {{K1, "A", ""}, {outra, "B", ""}};
      const std::string pa = std::string(K1) + " A ", pb = std::string(outra) + " B ";
      if (de_uma_vez) {
        // Each program ends its object after its blocks: the other may then
        // take the folder.
        std::thread t([&] {
          a.call("abre");
          e[0].respostas = a.call(pa + "0 400");
          a.call("fecha");
        });
        b.call("abre");
        e[1].respostas = b.call(pb + "0 400");
        b.call("fecha");
        t.join();
      } else {
        a.call("abre");
        e[0].respostas = a.call(pa + "0 1");
        b.call("abre");
        e[1].respostas = b.call(pb + "0 400");
        e[0].respostas += a.call(pa + "1 400");
        a.call("fecha");
        b.call("fecha");
        EXPECT_EQ(e[0].respostas, std::string(400, '0'));
        EXPECT_EQ(e[1].respostas, std::string(400, 'r'));
      }
      EXPECT_EQ(e[0].respostas.size() + e[1].respostas.size(), 800u);
      confere_escritos(e);
      ++casos;
    }
  EXPECT_EQ(casos, 4);
}

// Two objects of one program are two writers as well; a forked child's
// copy of the writer's object holds nothing, and the child keeps no hold
// on the folder once the parent lets go.
TEST_F(Journal, OneWriterPerFolderInAProgramAndItsChildren) {
  ASSERT_EQ(YFDET_mais_um_bloco(j, K1, "a", 1, 1), YFDET_OK);
  const std::string antes = yvtest::read_folder("jrn");
  YFDET* outro = YFDET_cria();
  EXPECT_EQ(YFDET_mais_um_bloco(outro, K1, "b", 1, 1), YFDET_ERRO_ARQUIVO);
  EXPECT_EQ(YFDET_novaoperacao(outro, K2), YFDET_ERRO_ARQUIVO);
  YFDET_fecha_op_corrente(outro);
  EXPECT_EQ(yvtest::read_folder("jrn"), antes);
  {
    yvtest::Child filho([&](const std::string&) { return std::to_string(YFDET_mais_um_bloco(j, K1, "c", 1, 1)); });
    EXPECT_EQ(filho.call("bloco"), std::to_string(YFDET_ERRO_ARQUIVO));
    EXPECT_EQ(yvtest::read_folder("jrn"), antes);
    // Let go, as when the parent ends: the folder is free though the child
    // lives on.
    YFDET_destroi(j);
    j = nullptr;
    EXPECT_EQ(YFDET_mais_um_bloco(outro, K1, "b", 1, 1), YFDET_OK);
  }
  EXPECT_EQ(yvtest::read_file(arquivo('T', K1)), bloco(0, kInicio) + bloco(1, "a") + bloco(0, kInicio) + bloco(1, "b"));
  YFDET_destroi(outro);
}
