// Archive selector with both libraries present: forwarding to A and to B.
#include "archsel.h"

#include <gtest/gtest.h>

#include <string>

#include "yvtest.hpp"

using yvtest::read_file;
using yvtest::write_file;

namespace {

// Runs the selector against real copies of both libraries. Calls to library A are judged by the
// files and codes they produce, while library B is asked through its parameters what it last
// received: 0 gives the function name and 1 a string argument. This helper reads them from library
// B whatever the selection is; its buffer starts as "unset", so a value that was never written
// fails the comparison. The selection is process-wide and outlives a test, so the tests depend on
// the one in force when they start.
std::string b_param(int id) {
  char buf[128] = "unset";
  EXPECT_EQ(YZIPSEL_param_get(1, id, buf, sizeof buf), 0);
  return buf;
}

}  // namespace

// The first check needs a process in which nothing has been selected yet.
TEST(Archsel, SelectionValues) {
  EXPECT_EQ(YZIPx_qual_biblioteca(-1), 0);
  EXPECT_EQ(YZIPx_qual_biblioteca(1), 1);
  EXPECT_EQ(YZIPx_qual_biblioteca(-1), 1);
  EXPECT_EQ(YZIPx_qual_biblioteca(5), 5);
  // An index outside 0-1 means library A.
  write_file("in.txt", "selected");
  // Goes through the selection, still 5 here, while the next call passes its index directly.
  EXPECT_EQ(YZIPx_puro_zip_arq("in.txt", "in.gz"), YZIP_OK);
  EXPECT_EQ(YZIPSEL_puro_unzip_arq(-3, "in.gz", "back.txt"), YZIP_OK);
  EXPECT_EQ(read_file("back.txt"), "selected");
}

// Makes no selection of its own, so it needs one other than 1 in force.
TEST(Archsel, ForwardsASessionToLibraryA) {
  write_file("one", "1");
  write_file("two", "22");
  YZIP_holder h{};
  ASSERT_EQ(YZIPx_sessao_inicia(&h), YZIP_OK);
  ASSERT_EQ(YZIPx_configura(&h, ".", nullptr, "pack.gz", 0), YZIP_OK);
  EXPECT_EQ(YZIPx_sessao_insere_arq(&h, "one", nullptr, "d"), YZIP_OK);
  // No sub-directory is given, yet the file is later read from d/two: the "d" of the entry before
  // it stays in force.
  EXPECT_EQ(YZIPx_sessao_insere_arq(&h, "two", nullptr, nullptr), YZIP_OK);
  EXPECT_EQ(YZIPx_fecha_zip(&h), YZIP_OK);
  // The library's own results come back unchanged.
  EXPECT_EQ(YZIPx_fecha_zip(&h), YZIP_ERR_SEM_ARQUIVO);
  YZIPx_sessao_encerra(&h);
  EXPECT_EQ(h.sessao, nullptr);
  ASSERT_EQ(YZIPx_unzip_arq("pack.gz", ".", 0, nullptr, nullptr), YZIP_OK);
  EXPECT_EQ(read_file("d/one"), "1");
  EXPECT_EQ(read_file("d/two"), "22");
  int x = 0;
  EXPECT_EQ(YZIPx_mini_beta_unzipa_um_arquivo(&x), YZIP_ERR_RESERVADO);
  EXPECT_EQ(YZIPx_mini_beta_unzipa_com_subdirs(nullptr), YZIP_ERR_ARGUMENTO);
  // Library A offers no parameters: not obtained, then remembered.
  EXPECT_EQ(YZIPx_param_get(0, &x, sizeof x), YZIPSEL_ERR_OBTER);
  // This is a slot of its own, so its failure is found separately from that of YZIPx_param_get.
  EXPECT_EQ(YZIPx_param_set(0, &x), YZIPSEL_ERR_OBTER);
  EXPECT_EQ(YZIPx_param_get(0, &x, sizeof x), YZIPSEL_ERR_OBTER);
}

TEST(Archsel, ForwardsToLibraryBWhenPresent) {
  ASSERT_EQ(YZIPx_qual_biblioteca(1), 1);
  YZIP_holder h{};
  EXPECT_EQ(YZIPx_sessao_inicia(&h), 0);
  EXPECT_EQ(b_param(0), "YZIP_sessao_inicia");
  EXPECT_EQ(YZIPx_configura(&h, "some/dir", nullptr, nullptr, 0), 0);
  EXPECT_EQ(b_param(1), "some/dir");
  EXPECT_EQ(YZIPx_sessao_insere_arq(&h, "file.txt", nullptr, nullptr), 0);
  EXPECT_EQ(b_param(0), "YZIP_sessao_insere_arq");
  EXPECT_EQ(b_param(1), "file.txt");
  EXPECT_EQ(YZIPx_fecha_zip(&h), 0);
  YZIPx_sessao_encerra(&h);
  EXPECT_EQ(b_param(0), "YZIP_sessao_encerra");
  EXPECT_EQ(h.sessao, nullptr);

  // B's results pass through unchanged.
  int code = 77;
  // Parameter 0 is written here as a number: the result library B gives to the calls that follow.
  ASSERT_EQ(YZIPx_param_set(0, &code), 0);
  struct Case {
    const char* name;
    int rc;
  };
  int x = 0;
  // The calls run while the array is being filled, in the order written, so the last row is the
  // function name that library B reports after the loop.
  const Case cases[] = {
      {"YZIP_unzip_arq", YZIPx_unzip_arq("a.gz", ".", 0, nullptr, nullptr)},
      {"YZIP_puro_zip_arq", YZIPx_puro_zip_arq("p", "q")},
      {"YZIP_puro_unzip_arq", YZIPSEL_puro_unzip_arq(1, "p", "q")},
      {"YZIP_mini_beta_unzipa_um_arquivo", YZIPx_mini_beta_unzipa_um_arquivo(&x)},
      {"YZIP_mini_beta_unzipa_com_subdirs", YZIPx_mini_beta_unzipa_com_subdirs(&x)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rc, 77);
  }
  EXPECT_EQ(b_param(0), "YZIP_mini_beta_unzipa_com_subdirs");
  // Both libraries stay open side by side in the one set.
  write_file("in.txt", "a");
  EXPECT_EQ(YZIPSEL_puro_zip_arq(0, "in.txt", "in.gz"), YZIP_OK);
  // The 77 was set before library A was called, so library B has kept its state.
  EXPECT_EQ(YZIPSEL_puro_zip_arq(1, "in.txt", "in.gz"), 77);
}
