// Test main: every test case runs in a fresh temporary working directory,
// so no test sees another's files and configuration files can be written freely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace {

class FreshDirectory : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    origin_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/yvtest.XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (dir == nullptr) std::abort();
    dir_ = dir;
    std::filesystem::current_path(dir_);
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    std::filesystem::current_path(origin_);
    std::error_code ec;
    // A failed test keeps its directory so its files can be read.
    if (info.result()->Passed() || std::getenv("YV_KEEP_TMP") == nullptr)
      std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path origin_;
  std::filesystem::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshDirectory);
  return RUN_ALL_TESTS();
}
