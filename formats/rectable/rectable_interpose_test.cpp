// The library reaches RECTABLE_notifica through the dynamic linker: this
// program's own definition receives the notices. The read-back of a verified
// write is spoiled underneath, in the C library's pread that this program
// replaces, so the record on disk is good and only the comparison fails.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rectable.h"
#include "rectable_fixture.hpp"

namespace {

struct Notice {
  int table;
  std::string text;
};
std::vector<Notice> g_notices;
int g_spoil_reads = 0;  // read-backs still to be spoiled

int count(const std::string& part) {
  int n = 0;
  for (const auto& s : g_notices) n += s.text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void RECTABLE_notifica(int tabela, const char* texto) {
  g_notices.push_back({tabela, texto});
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, std::size_t n, off_t at) {
  using Read = ssize_t (*)(int, void*, std::size_t, off_t);
  static Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "pread"));
  const ssize_t r = real(fd, buffer, n, at);
  // Only the 8-byte records of these tests; the library reads nothing else
  // of that size.
  if (r == 8 && g_spoil_reads > 0) {
    --g_spoil_reads;
    static_cast<unsigned char*>(buffer)[0] ^= 0xFF;
  }
  return r;
}

// A context without a callback, and the default context, send their notices
// to the program's RECTABLE_notifica.
TEST(RectableInterpose, NoticesReachTheProgram) {
  g_notices.clear();
  yvtest::TableContext t(RECTABLE_FLAG_SEM_DIRETO);
  t->notifica = nullptr;
  char buf[8];
  EXPECT_EQ(RECTABLE_Nc_le(t.get(), 301, 0, buf, 8, -1), RECTABLE_FIM);
  ASSERT_EQ(count("agrup_abre(\"TBA\",301,\".1VN\"):arquivo criado"), 1);
  EXPECT_EQ(g_notices.back().table, 301);
  EXPECT_TRUE(t.notices.empty());

  g_notices.clear();
  EXPECT_EQ(RECTABLE_le(400, 0, buf, 8), RECTABLE_FIM);
  EXPECT_EQ(count("agrup_abre(\"TBA\",400,\".1VN\"):arquivo criado"), 1);
}

// A verified write reads its record back; a read-back that differs is
// written again, and after three differing read-backs the write fails.
TEST(RectableInterpose, VerifiedWrites) {
  struct Case {
    int spoiled;
    int result;
    int comparisons;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, RECTABLE_ERRO, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spoiled);
    g_notices.clear();
    yvtest::TableContext t(RECTABLE_FLAG_SEM_DIRETO | RECTABLE_FLAG_VERIFICA);
    t->notifica = nullptr;
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    g_spoil_reads = c.spoiled;
    EXPECT_EQ(RECTABLE_c_grava(t.get(), 12, 0, data, 8), c.result);
    g_spoil_reads = 0;
    EXPECT_EQ(count("na comparacao["), c.comparisons);
    if (c.spoiled == 3) {
      EXPECT_EQ(count("RECTABLE_c_grava(12,0,\"TBA\",\".1VN\"):falha na comparacao[3/3]"), 1);
      EXPECT_EQ(count("na comparacao[4/3]"), 0);
    }
    char back[8];
    EXPECT_EQ(RECTABLE_c_le(t.get(), 12, 0, back, 8), 0);
    EXPECT_EQ(std::string(back, 8), std::string(data, 8));
    RECTABLE_c_zera(t.get(), 12, 8);
  }
}
