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
#include <string>
#include <vector>

#include "ao_mesmo_tempo.hpp"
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
