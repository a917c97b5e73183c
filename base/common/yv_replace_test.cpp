// The whole-file replacement: a link keeps naming the replaced file, a pipe
// or device is written as it stands (never a file renamed into its place), and
// a replacement not committed leaves the old file and no temporary one.
#include "yv_replace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "yvtest.hpp"

namespace fs = std::filesystem;

TEST(YvReplace, LinksStayDevicesAreWrittenInPlaceAndAnAbandonedOneLeavesTheOld) {
  yvtest::write_file("alvo", "velho");
  fs::create_symlink("alvo", "elo");
  ASSERT_TRUE(yv::replace_file("elo", "novo"));
  EXPECT_TRUE(fs::is_symlink("elo"));
  EXPECT_EQ(yvtest::read_file("alvo"), "novo");

  // A pipe (as a device would be) is written as it stands and stays a pipe.
  ASSERT_EQ(::mkfifo("tubo", 0600), 0);
  const int leitor = ::open("tubo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  ASSERT_TRUE(yv::replace_file("tubo", "pelo tubo"));
  char buf[32] = {};
  EXPECT_EQ(::read(leitor, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "pelo tubo");
  ::close(leitor);
  struct stat st {};
  ASSERT_EQ(::lstat("tubo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  {
    yv::FileReplacement r("alvo");
    ASSERT_TRUE(r.write("meio", 4));
  }
  EXPECT_EQ(yvtest::read_file("alvo"), "novo");
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
  EXPECT_FALSE(yv::replace_file("sem/pasta", "x"));
}
