// A channel library loaded at run time uninstalls its log when it is unloaded, not only at exit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "fakeclock.hpp"
#include "genlog_teste.hpp"
#include "yvtest.hpp"

// Loads the SAT channel library at run time, logs one line through a looked-up function and
// unloads it, then checks that the file already ends in "desinstalado" while the process is still
// running. The file is compared only after dlclose, since unloading is what writes that last line.
TEST(LogfrontUnload, UnloadingTheLibraryUninstallsItsLog) {
  const time_t inicio = ::time(nullptr);
  yvtest::fakeclock_set(14, 12, 2026, 10, 20, 30);
  const std::string base = std::filesystem::current_path().string() + "/base";
  std::filesystem::create_directory(base);
  yvtest::write_file("GENLOGER.CFG", "BASE=" + base + "\n");
  void* lib = ::dlopen((yvtest::libdir() + "/libyvsatlog.so.u64").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  // RTLD_LOCAL keeps the library's names out of the global scope, so the function is found through
  // the handle; the pointer is dead once dlclose unmaps the library.
  auto print = reinterpret_cast<void (*)(const char*, const char*, ...)>(::dlsym(lib, "YSATLOG_print"));
  ASSERT_NE(print, nullptr);
  print("T", "linha");
  ASSERT_EQ(::dlclose(lib), 0);

  const std::string t = genlog_teste::tid();
  genlog_teste::expect_arquivo(base + "/LGYSAT/20261214.YL1",
                               "~$|LGYSAT|66|0|13|0|102400|26|12|10|\r\n14/12/2026 10:20:30" + t +
                                   " LGYSAT criado(lnx){T}.\r\n\r\nAKU " + t + " LGYSAT aberto(lnx){T}.\r\nAKU " + t +
                                   " [T]linha\r\nAKU " + t + " LGYSAT desinstalado{T}.\r\n",
                               inicio);
}
