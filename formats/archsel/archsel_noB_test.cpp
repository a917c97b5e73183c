// Archive selector loaded by file name from a private library folder that
// holds copies of the selector, the binder and library A only: library B
// absent, and the selector unloaded before the process ends.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archsel.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// The selector loaded from the private folder; its binder then searches
// that folder for the archive libraries.
struct PrivateSelector {
  void* handle = nullptr;
  PrivateSelector() {
    fs::path dir = fs::absolute("lib");
    fs::create_directory(dir);
    for (const char* f : {"libyvarchsel.so.u64", "libyvdynbind.so.u64", "libyvarchive.so.u64"})
      fs::copy_file(fs::path(yvtest::libdir()) / f, dir / f);
    handle = dlopen((dir / "libyvarchsel.so.u64").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  template <typename F>
  F* get(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
};

}  // namespace

TEST(ArchselWithoutB, EveryForwardedCallAnswersItsOwnCode) {
  PrivateSelector sel;
  ASSERT_NE(sel.handle, nullptr) << dlerror();
  auto* qual = sel.get<decltype(YZIPx_qual_biblioteca)>("YZIPx_qual_biblioteca");
  auto* inicia = sel.get<decltype(YZIPx_sessao_inicia)>("YZIPx_sessao_inicia");
  auto* encerra = sel.get<decltype(YZIPx_sessao_encerra)>("YZIPx_sessao_encerra");
  auto* zip = sel.get<decltype(YZIPx_puro_zip_arq)>("YZIPx_puro_zip_arq");
  auto* unzip = sel.get<decltype(YZIPx_unzip_arq)>("YZIPx_unzip_arq");
  auto* get = sel.get<decltype(YZIPx_param_get)>("YZIPx_param_get");
  auto* sel_zip = sel.get<decltype(YZIPSEL_puro_zip_arq)>("YZIPSEL_puro_zip_arq");
  ASSERT_TRUE(qual && inicia && encerra && zip && unzip && get && sel_zip);

  yvtest::write_file("in.txt", "x");
  ASSERT_EQ(qual(1), 1);
  YZIP_holder h{};
  EXPECT_EQ(inicia(&h), YZIPSEL_ERR_OBTER);
  EXPECT_EQ(h.sessao, nullptr);
  encerra(&h);
  EXPECT_EQ(zip("in.txt", "in.gz"), YZIPSEL_ERR_OBTER);
  EXPECT_EQ(unzip("in.gz", ".", 0, nullptr, nullptr), YZIPSEL_ERR_OBTER);
  int v = 0;
  EXPECT_EQ(get(0, &v, sizeof v), YZIPSEL_ERR_OBTER);
  EXPECT_EQ(zip("in.txt", "in.gz"), YZIPSEL_ERR_OBTER);  // remembered
  EXPECT_FALSE(fs::exists("in.gz"));
  // Library A in the same folder still serves, with no fallback from B.
  EXPECT_EQ(sel_zip(0, "in.txt", "in.gz"), YZIP_OK);
  EXPECT_TRUE(fs::exists("in.gz"));
}

// Unloaded before the end, the selector lets the library it loaded go then,
// not at the process's end, when its own code is no longer there to run.
TEST(ArchselWithoutB, UnloadingTheSelectorUnloadsLibraryA) {
  PrivateSelector sel;
  ASSERT_NE(sel.handle, nullptr) << dlerror();
  auto* sel_zip = sel.get<decltype(YZIPSEL_puro_zip_arq)>("YZIPSEL_puro_zip_arq");
  ASSERT_NE(sel_zip, nullptr);
  yvtest::write_file("in.txt", "x");
  ASSERT_EQ(sel_zip(0, "in.txt", "in.gz"), YZIP_OK);
  const std::string a = fs::absolute("lib/libyvarchive.so.u64").string();
  void* carregada = dlopen(a.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(carregada, nullptr);
  dlclose(carregada);
  ASSERT_EQ(dlclose(sel.handle), 0);
  EXPECT_EQ(dlopen(a.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}
