// The edit format defined by the money value and the screen-forms libraries
// alike: a POS built with the address sanitizer loads both (through the SAT
// library, which needs both) and runs on, with one edit format.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixval.h"
#include "yvtest.hpp"

namespace {

constexpr char kFilho[] = "YV_EDITFMT_CARREGA";

// In the child: the libraries loaded by file name as a POS loads them, and
// each library's Yformdef answering the one pointer of the process.
void carrega() {
  for (const char* nome : {"libyvsat.so.u64", "libyvforms0.so.u64", "libyvfixval0.so.u64"}) {
    SCOPED_TRACE(nome);
    void* h = ::dlopen((yvtest::libdir() + "/" + nome).c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(h, nullptr) << ::dlerror();
    auto formdef = reinterpret_cast<formato_edicao** (*)(formato_edicao*)>(::dlsym(h, "Yformdef"));
    if (formdef == nullptr) continue;  // the SAT library only needs the other two
    EXPECT_EQ(formdef(&YYdefform), &_ptrformato);
  }
}

// The test program again, with the sanitizer's options given: its exit
// status, and what it wrote on its error output in `erros`.
int roda_filho(const std::string& opcoes, std::string& erros) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open("erros.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv(kFilho, "1", 1);
    ::setenv("ASAN_OPTIONS", opcoes.c_str(), 1);
    const auto* t = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filtro = "--gtest_filter=" + std::string(t->test_suite_name()) + "." + t->name();
    ::execl("/proc/self/exe", "editfmt_odr_test", filtro.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  erros = yvtest::read_file("erros.txt");
  return status;
}

}  // namespace

// With the project's setting of the one-definition check and with its
// strict one (every pair of definitions of a name, same size or not).
TEST(EditFormatShared, ASanitizedPosLoadsBothDefinitions) {
  if (std::getenv(kFilho) != nullptr) {
    carrega();
    return;
  }
  for (const char* odr : {"detect_odr_violation=1", "detect_odr_violation=2"}) {
    SCOPED_TRACE(odr);
    std::string erros;
    const int status = roda_filho(std::string("detect_leaks=0:") + odr, erros);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << erros;
    EXPECT_EQ(erros.find("odr-violation"), std::string::npos) << erros;
  }
}
