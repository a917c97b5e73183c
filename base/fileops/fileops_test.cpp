// File copy (local results, remote copy through rsync), memory routines.
#include "fileops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace fs = std::filesystem;
using yvtest::read_file;
using yvtest::write_file;

TEST(Fileops, LocalCopy) {
  std::string data(50000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  write_file("src.bin", data);
  long size = -1;
  ASSERT_EQ(YELSOPER_copia_arq_modo(0, "src.bin", "dst.bin", &size), YELSOPER_OK);
  EXPECT_EQ(size, 50000);
  EXPECT_EQ(read_file("dst.bin"), data);
  // An existing destination is truncated first.
  write_file("small", "ab");
  EXPECT_EQ(YELSOPER_copia_arquivo("small", "dst.bin", nullptr), YELSOPER_OK);
  EXPECT_EQ(read_file("dst.bin"), "ab");
  write_file("empty", "");
  EXPECT_EQ(YELSOPER_copia_arq_modo(7, "empty", "empty.copy", &size), YELSOPER_OK);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(fs::exists("empty.copy"));
}

TEST(Fileops, LocalCopyFailures) {
  write_file("src", "data");
  fs::create_directory("adir");
  struct Case {
    const char *what, *src, *dst;
    int want;
  };
  const Case cases[] = {
      {"source missing", "absent", "out1", YELSOPER_SEM_ORIGEM},
      {"source unreadable", "adir", "out2", YELSOPER_ERRO_LEITURA},
      {"destination in a missing directory", "src", "no/such/out", YELSOPER_ERRO_ESCRITA},
      {"destination is a directory", "src", "adir", YELSOPER_ERRO_ESCRITA},
      {"destination is the source", "src", "./src", YELSOPER_ERRO_ESCRITA},
      {"empty source", "", "out3", YELSOPER_SEM_ORIGEM},
      {"empty destination", "src", "", YELSOPER_ERRO_ESCRITA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    long size = 99;
    EXPECT_EQ(YELSOPER_copia_arq_modo(0, c.src, c.dst, &size), c.want);
    EXPECT_EQ(size, 0);
  }
  EXPECT_FALSE(fs::exists("out2"));
  EXPECT_EQ(read_file("src"), "data");
  EXPECT_TRUE(fs::is_directory("adir"));
}

// A copy the disk cannot hold whole (the file size limit falls inside it)
// answers 36 and leaves the destination as it was, byte for byte, or no
// file where there was none; the next copy that fits replaces it whole.
TEST(Fileops, AFailedCopyLeavesTheDestinationAsItWas) {
  std::string data(50000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  write_file("src.bin", data);
  write_file("dst.bin", "what the destination held");
  long size = 5;
  {
    yvtest::FileSizeLimit disco(20000);
    EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src.bin", "dst.bin", &size), YELSOPER_ERRO_ESCRITA);
    EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src.bin", "new.bin", &size), YELSOPER_ERRO_ESCRITA);
  }
  EXPECT_EQ(size, 0);
  EXPECT_EQ(read_file("dst.bin"), "what the destination held");
  EXPECT_FALSE(fs::exists("new.bin"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2) << "no temporary is left";
  EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src.bin", "dst.bin", &size), YELSOPER_OK);
  EXPECT_EQ(read_file("dst.bin"), data);
}

// A write error leaves no partial file behind, and never removes a device.
TEST(Fileops, WriteErrorOnADevice) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  write_file("src", std::string(1000, 'x'));
  long size = 5;
  EXPECT_EQ(YELSOPER_copia_arq_modo(0, "src", "/dev/full", &size), YELSOPER_ERRO_ESCRITA);
  EXPECT_EQ(size, 0);
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

namespace {

// Fake mount and rsync programs first on the PATH: mount prints a mount
// table, rsync writes its arguments to rsync.args and exits with
// $FAKE_RSYNC_EXIT.
class RemoteCopy : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("bin");
    write_file("bin/mount",
               "#!/bin/sh\n"
               "echo 'proc on /proc type proc (rw)'\n"
               "echo 'server:/export on /mnt/remote type nfs (rw)'\n"
               "echo 'host2:/data/ on /mnt/slash/ type nfs (rw)'\n"
               "echo '/dev/sda1 on / type ext4 (rw)'\n");
    write_file("bin/rsync",
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > rsync.args\n"
               "echo 'sending incremental file list'\n"
               "echo \"total size is ${FAKE_RSYNC_TOTAL-1234}  speedup is 1.00\"\n"
               "exit ${FAKE_RSYNC_EXIT:-0}\n");
    fs::permissions("bin/mount", fs::perms::owner_all);
    fs::permissions("bin/rsync", fs::perms::owner_all);
    std::string path = fs::absolute("bin").string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    unsetenv("FAKE_RSYNC_EXIT");
    unsetenv("FAKE_RSYNC_TOTAL");
  }
  std::string args() { return read_file("rsync.args"); }
};

}  // namespace

TEST_F(RemoteCopy, MapsNetworkMountsAndEndsTheOptions) {
  struct Case {
    const char *dst, *mapped;
  };
  const Case cases[] = {
      {"/mnt/remote/dir/f", "server:/export/dir/f"},
      {"/mnt/slash/f", "host2:/data/f"},
      {"/mnt/remotex/f", "/mnt/remotex/f"},
      {"/procedures/f", "/procedures/f"},
      {"relative/f", "relative/f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dst);
    long size = 0;
    ASSERT_EQ(YELSOPER_copia_arq_modo(YELSOPER_MODO_REMOTO, "-n", c.dst, &size), YELSOPER_OK);
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(args(), std::string("-trv\n-e\nssh\n--\n-n\n") + c.mapped + "\n");
  }
  YELSOPER_modo_copia_arq = YELSOPER_MODO_REMOTO;
  EXPECT_EQ(YELSOPER_copia_arquivo("a b", "--delete", nullptr), YELSOPER_OK);
  EXPECT_EQ(args(), "-trv\n-e\nssh\n--\na b\n--delete\n");
  YELSOPER_modo_copia_arq = 0;
}

// rsync groups the digits of the size by the locale's separator; a size
// read to its first separator, past a long or that is no number would be
// another size: such a report is not taken, and the size stays 0.
TEST_F(RemoteCopy, TheReportedSizeIsReadWhole) {
  struct Case {
    const char* total;
    long size;
  };
  const Case cases[] = {{"1,234,567", 1234567},
                        {"1.234.567", 1234567},
                        {"123,456", 123456},
                        {"0", 0},
                        {"9,223,372,036,854,775,807", 9223372036854775807L},
                        {"9223372036854775808", 0},
                        {"99,999,999,999,999,999,999", 0},
                        {"1,23", 0},
                        {"1,2345", 0},
                        {"1234,567", 0},
                        {"abc", 0},
                        {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    setenv("FAKE_RSYNC_TOTAL", c.total, 1);
    long size = -7;
    ASSERT_EQ(YELSOPER_copia_arq_modo(YELSOPER_MODO_REMOTO, "a", "b", &size), YELSOPER_OK);
    EXPECT_EQ(size, c.size);
  }
}

TEST_F(RemoteCopy, FailureOfRsync) {
  setenv("FAKE_RSYNC_EXIT", "23", 1);
  long size = 0;
  EXPECT_EQ(YELSOPER_copia_arq_modo(YELSOPER_MODO_REMOTO, "a", "b", &size), YELSOPER_REMOTA_FALHOU);
  // Without rsync on the PATH it cannot be started.
  fs::remove("bin/rsync");
  setenv("PATH", fs::absolute("bin").c_str(), 1);
  EXPECT_EQ(YELSOPER_copia_arq_modo(YELSOPER_MODO_REMOTO, "a", "b", &size), YELSOPER_REMOTA_FALHOU);
  EXPECT_EQ(YELSOPER_copia_arq_modo(YELSOPER_MODO_REMOTO, nullptr, "b", &size), YELSOPER_REMOTA_FALHOU);
}

TEST(Fileops, MemoryRoutines) {
  unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(YELSOPER_seta_memoria(buf, 0xAB, 3), buf + 2);
  EXPECT_EQ(buf[2], 0xAB);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(YELSOPER_seta_memoria(buf, 0, 0), buf);
  EXPECT_EQ(YELSOPER_zera_memoria(buf, 8), buf + 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), std::string(8, '\0'));
  char text[] = "abcdef";
  YELSOPER_copia_memoria(text + 1, text, 5);  // forward: the first byte repeats
  EXPECT_STREQ(text, "aaaaaa");
  char out[4] = "xyz";
  YELSOPER_copia_memoria(out, "ab", 2);
  EXPECT_STREQ(out, "abz");
}

TEST(Fileops, ExecutaProgramaRunsItsThread) {
  EXPECT_EQ(YntExecutaPrograma("ls", "-l", "/", nullptr), 0);
  EXPECT_EQ(YntExecutaPrograma("x", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr), 0);
  EXPECT_EQ(YntExecutaPrograma(nullptr), 0);
}
