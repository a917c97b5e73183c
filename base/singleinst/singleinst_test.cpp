// Single-instance lock against a real second process.
#include "singleinst.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A child process that takes the lock, reports, and releases it when told.
struct Holder {
  pid_t pid = -1;
  int to_child = -1, from_child = -1;
  // The child's answer as a character, '1' locked or '0' refused; it stays 0 when a pipe, the fork
  // or the read failed.
  char took = 0;

  explicit Holder(const char* file) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      // The child drops its copy of the write end, or its reads would never see end of file when
      // the parent closes to_child.
      close(down[1]);
      close(up[0]);
      char r = static_cast<char>('0' + SINGLEINST_arq_pode_executar(file));
      if (write(up[1], &r, 1) != 1) _exit(2);
      char c;
      if (read(down[0], &c, 1) == 1) SINGLEINST_arq_termina();
      r = 'r';
      if (write(up[1], &r, 1) != 1) _exit(2);
      // Stays alive after the release until finish() closes the pipe, so the lock is seen to go by
      // the call and not by process exit.
      if (read(down[0], &c, 1) < 0) _exit(2);
      _exit(0);
    }
    close(down[0]);
    // With this copy closed, a child that dies early gives the read below end of file instead of
    // blocking it.
    close(up[1]);
    to_child = down[1];
    from_child = up[0];
    if (read(from_child, &took, 1) != 1) took = 0;
  }
  bool release() {
    char c = 'x';
    return write(to_child, &c, 1) == 1 && read(from_child, &c, 1) == 1 && c == 'r';
  }
  int finish() {
    close(to_child);
    close(from_child);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

}  // namespace

TEST(Singleinst, SecondProcessIsRefusedUntilTheFirstReleases) {
  Holder first("app.lock");
  ASSERT_EQ(first.took, '1');
  EXPECT_EQ(SINGLEINST_arq_pode_executar("app.lock"), 0);
  // A refused attempt closes its descriptor and keeps no state, so asking again really tries the
  // lock again.
  EXPECT_EQ(SINGLEINST_arq_pode_executar("app.lock"), 0);
  ASSERT_TRUE(first.release());
  EXPECT_EQ(SINGLEINST_arq_pode_executar("app.lock"), 1);
  EXPECT_EQ(SINGLEINST_arq_pode_executar("app.lock"), 1);  // already held
  EXPECT_EQ(first.finish(), 0);

  // Now this process holds it: another program is refused, and the lock is
  // not handed down to programs this process starts.
  if (access("/usr/bin/flock", X_OK) == 0) {
    EXPECT_NE(std::system("/usr/bin/flock -n app.lock true"), 0);
    SINGLEINST_arq_termina();
    EXPECT_EQ(std::system("/usr/bin/flock -n app.lock true"), 0);
  }
  SINGLEINST_arq_termina();
  SINGLEINST_arq_termina();
  EXPECT_TRUE(std::filesystem::exists("app.lock"));
}

TEST(Singleinst, UnopenableFileAndVersion) {
  // These need the lock not held: while it is, the function answers 1 before looking at the path.
  EXPECT_EQ(SINGLEINST_arq_pode_executar("no/such/dir/app.lock"), 0);
  EXPECT_EQ(SINGLEINST_arq_pode_executar(""), 0);
  EXPECT_EQ(SINGLEINST_arq_pode_executar(nullptr), 0);
  EXPECT_STREQ(SINGLEINST_versao_da_biblioteca(), "SINGLEINST 1.0.0");
  EXPECT_EQ(SINGLEINST_versao_da_biblioteca(), SINGLEINST_texto_id_versao);
}
