// The journal through the stream-fault rig (testing/fluxo): a block
// appended to the open operation, and the first block of the next one (the
// open one closed to P), with each write, sync and creation failing and
// killed at each write; then the operation taken up again by a restarted
// program. And the reader's side: a journal damaged at each block, taken up
// again.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fluxo.hpp"
#include "journal.h"
#include "yvtest.hpp"

namespace {

const char* const K1 = "00100000012305032024";
const char* const K2 = "00200000012406032024";
const std::string kInicio = "#IniciouOP#|v1_0|";
// Large enough to span sectors.
const std::string B1(700, 'b'), B2(20, 'c');

std::string arquivo(char letra, const char* chave) { return std::string("jrn/") + letra + chave + ".YFDET"; }

int recebe(const void* d, int n, void* u) {
  static_cast<std::vector<std::string>*>(u)->emplace_back(static_cast<const char*>(d), static_cast<size_t>(n));
  return 0;
}

std::vector<std::string> blocos(const std::string& caminho) {
  std::vector<std::string> r;
  const std::string c = yvtest::read_file(caminho);
  YFDET_extraiu_decodificado(c.data(), static_cast<long>(c.size()), nullptr, recebe, &r);
  return r;
}

// The object of the program under test: one a run, made by the run's fresh
// start (the one before it let go).
YFDET* g_objeto = nullptr;
void objeto_novo() {
  YFDET_destroi(g_objeto);
  g_objeto = YFDET_cria();
}

class JournalFluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("jrn", 0777);
    yvtest::write_file("YFDET.CFG", "path=jrn\n");
    // An operation K1 open with a block, as a run before left it.
    objeto_novo();
    ASSERT_EQ(YFDET_mais_um_bloco(g_objeto, K1, "x", 1, 1), YFDET_OK);
    YFDET_destroi(g_objeto);
    g_objeto = nullptr;
  }
  void TearDown() override {
    YFDET_destroi(g_objeto);
    g_objeto = nullptr;
  }
};

// After a faulty run the program restarts: a new object's next block of
// the operation follows every whole block (a torn one the fault left is
// cut), the journal a prefix of the clean run's blocks and then the block.
void retoma_com_um_bloco(const char* chave, const fluxo::Caso& c) {
  YFDET_destroi(g_objeto);
  g_objeto = nullptr;
  const std::string t = arquivo('T', chave);
  std::vector<std::string> antes = blocos(::access(t.c_str(), F_OK) == 0 ? t : arquivo('P', chave));
  YFDET* j = YFDET_cria();
  ASSERT_EQ(YFDET_mais_um_bloco(j, chave, "novo", 4, 1), YFDET_OK) << c.modo;
  YFDET_destroi(j);
  antes.push_back(kInicio);
  antes.push_back("novo");
  EXPECT_EQ(blocos(t), antes);
}

std::vector<std::string> blocos_de(const std::optional<std::string>& t) {
  std::vector<std::string> r;
  if (t) YFDET_extraiu_decodificado(t->data(), static_cast<long>(t->size()), nullptr, recebe, &r);
  return r;
}

// Whether `t` is the start of `todo` up to the end of one of its blocks.
bool ate_um_bloco(const std::string& t, const std::string& todo) {
  for (std::size_t i = 0; i + 7 <= todo.size();) {
    if (t.size() == i) break;
    i += static_cast<unsigned char>(todo[i]) | static_cast<unsigned char>(todo[i + 1]) << 8;
    if (t.size() == i) return todo.compare(0, i, t) == 0;
  }
  return t.empty();
}

// The journal's rule: a block is committed by its total, written last over
// a header that held 0, so a cut file holds bytes the finished one does not.
// Answered 0: the whole file. A failure: the file cut back to whole blocks
// (those the call had committed before, a start block, among them). Killed:
// what it held, then blocks of the call's whole (the start block, the block)
// and a tail no walk hands out.
std::string regra(const fluxo::Caso& c) {
  if (c.respondeu && c.resposta == YFDET_OK)
    return c.depois == std::optional<std::string>(c.novo) ? "" : "answered 0 without the whole block";
  const std::string antes = c.antes.value_or("");
  if (c.respondeu)
    return c.depois.value_or("").size() >= antes.size() && ate_um_bloco(c.depois.value_or(""), c.novo)
               ? ""
               : "a failed append is not cut back to whole blocks";
  if (c.depois.value_or("").compare(0, antes.size(), antes) != 0) return "killed, and what the file held is not its start";
  const auto lidos = blocos_de(c.depois), antes_ = blocos_de(c.antes), todos = blocos_de(c.novo);
  const bool prefixo = lidos.size() >= antes_.size() && lidos.size() <= todos.size() &&
                       std::equal(lidos.begin(), lidos.end(), todos.begin());
  return prefixo ? "" : "killed, and the walk hands out a block the call never committed";
}

}  // namespace

// Appending to the open operation: the file grows by a whole block or not
// at all (a failed append is cut back; a kill leaves a torn tail the next
// append cuts).
TEST_F(JournalFluxo, ABlockIsAppendedWholeOrNotAtAll) {
  fluxo::Escritor e;
  e.nome = "YFDET_mais_um_bloco";
  e.arquivo = arquivo('T', K1);
  e.forma = fluxo::Forma::Anexa;
  // The program's object, its operation taken up (a start block of its own).
  e.prepara = [] {
    objeto_novo();
    (void)YFDET_mais_um_bloco(g_objeto, K1, "y", 1, 1);
  };
  e.grava = [] { return YFDET_mais_um_bloco(g_objeto, K1, B1.data(), static_cast<int>(B1.size()), 1); };
  e.retoma = [](const fluxo::Caso& c) { retoma_com_um_bloco(K1, c); };
  e.regra = regra;
  // Three writes (header, data, total), each synced.
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{6, 3, 1 + 3 * 3 + 3 * 2 + 3 * 2}));
}

// The first block of the next operation: the open one closed (renamed to
// P, the control file replaced), the new file made with its start block,
// then the block: K2's journal grows whole or not at all.
TEST_F(JournalFluxo, TheNextOperationStartsWholeOrNotAtAll) {
  fluxo::Escritor e;
  e.nome = "YFDET_mais_um_bloco_next_key";
  e.arquivo = arquivo('T', K2);
  e.forma = fluxo::Forma::Anexa;
  e.prepara = [] {
    objeto_novo();
    (void)YFDET_mais_um_bloco(g_objeto, K1, "y", 1, 1);
  };
  e.grava = [] { return YFDET_mais_um_bloco(g_objeto, K2, B2.data(), static_cast<int>(B2.size()), 1); };
  e.retoma = [](const fluxo::Caso& c) {
    // K1 keeps every block it had, in T or P.
    const std::string t1 = arquivo('T', K1);
    const std::vector<std::string> k1 = blocos(::access(t1.c_str(), F_OK) == 0 ? t1 : arquivo('P', K1));
    EXPECT_EQ(k1, (std::vector<std::string>{kInicio, "x", kInicio, "y"})) << c.modo;
    retoma_com_um_bloco(K2, c);
  };
  e.regra = regra;
  // The control file replaced twice (the close, the start: a temporary's
  // creation, write, sync, the folder's sync each), K2's file made, its
  // start block and the block (three writes, each synced) and its folder
  // synced: 22 records, 8 writes; 52 ways to fail, 16 kills.
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{22, 8, 1 + 52 + 16}));
}

// A journal of ten blocks damaged at each block, each header field off by
// one either way or the header zeroed: the walk hands out the blocks before
// the damage, and the operation taken up again refuses its block (11) with
// the file byte for byte as it was.
TEST_F(JournalFluxo, ADamagedJournalKeepsEveryByte) {
  fluxo::Leitor l;
  l.nome = "journal";
  l.arquivo = arquivo('T', K1);
  l.prepara = [] {
    YFDET_destroi(g_objeto);
    g_objeto = nullptr;
    std::system("rm -rf jrn/*");
    YFDET* j = YFDET_cria();
    for (int i = 0; i < 9; ++i) (void)YFDET_mais_um_bloco(j, K1, std::string(10 + i, 'a' + i).data(), 10 + i, 1);
    YFDET_destroi(j);
  };
  l.blocos = [](const std::string& t) {
    std::vector<std::pair<std::size_t, std::size_t>> b;
    for (std::size_t i = 0; i + 7 <= t.size();) {
      const std::size_t total = static_cast<unsigned char>(t[i]) | static_cast<unsigned char>(t[i + 1]) << 8;
      b.emplace_back(i, i + total);
      i += total;
    }
    return b;
  };
  const auto soma = [](int campo, int quanto) {
    return [=](std::string& t, std::size_t i, std::size_t) {
      const std::size_t em = i + static_cast<std::size_t>(campo);
      const auto v = static_cast<uint16_t>((static_cast<unsigned char>(t[em]) | static_cast<unsigned char>(t[em + 1]) << 8) + quanto);
      t[em] = static_cast<char>(v & 0xFF);
      t[em + 1] = static_cast<char>(v >> 8);
    };
  };
  l.danos = {{"data length + 1", soma(3, 1)}, {"data length - 1", soma(3, -1)}, {"total + 1", soma(0, 1)},
             {"total - 1", soma(0, -1)},      {"extra + 1", soma(5, 1)},       {"extra - 1", soma(5, -1)},
             {"zeroed header", [](std::string& t, std::size_t i, std::size_t) { t.replace(i, 7, 7, '\0'); }}};
  std::vector<std::string> todos;
  l.confere = [&](std::size_t bloco, const fluxo::Dano&, const std::string& inteiro) {
    if (todos.empty()) {
      const std::string guardado = yvtest::read_file(l.arquivo);
      yvtest::write_file(l.arquivo, inteiro);
      todos = blocos(l.arquivo);
      yvtest::write_file(l.arquivo, guardado);
    }
    const std::string danificado = yvtest::read_file(l.arquivo);
    EXPECT_EQ(blocos(l.arquivo), std::vector<std::string>(todos.begin(), todos.begin() + static_cast<long>(bloco)));
    YFDET* j = YFDET_cria();
    EXPECT_EQ(YFDET_mais_um_bloco(j, K1, "novo", 4, 1), YFDET_ERRO_ARQUIVO);
    YFDET_destroi(j);
    EXPECT_EQ(yvtest::read_file(l.arquivo), danificado);
  };
  EXPECT_EQ(fluxo::danifica(l), 10u * 7u);
}
