// The block library reaches NVBLOCK_notifica, the data sync and the
// allocation registry through the dynamic linker: this program's own
// definitions receive the notices, watch (or fail) every sync, and give the
// registry no slots at all.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nvblock.h"
#include "rectable_fixture.hpp"
#include "yvtest.hpp"

namespace {

std::vector<int> g_codes;
int g_syncs = 0;
bool g_sync_was_osync = false;
bool g_fail_sync = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) const int YALLOC_maximo = 0;

// Replacing the registry's variable is the point here; the sanitizer would
// call two definitions a one-definition-rule fault unless the sizes differ.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1";
}

extern "C" __attribute__((visibility("default"))) void NVBLOCK_notifica(NVBLOCK_bloco*, int codigo) {
  g_codes.push_back(codigo);
}

extern "C" __attribute__((visibility("default"))) int YntFlushEmHandle(int fd) {
  using Sync = int (*)(int);
  static Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "YntFlushEmHandle"));
  ++g_syncs;
  g_sync_was_osync = (::fcntl(fd, F_GETFL) & O_SYNC) == O_SYNC;
  return g_fail_sync ? -1 : real(fd);
}

// Without a function pointer the notices reach the program's
// NVBLOCK_notifica; with one, only the pointer sees them.
TEST(NvblockInterpose, NoticesReachTheProgram) {
  unsigned char bytes[10];
  NVBLOCK_bloco b{bytes, 10, 3, 0};
  g_codes.clear();
  EXPECT_EQ(NVBLOCK_le(&b), NVBLOCK_NAO_ABRIU);
  EXPECT_EQ(g_codes, std::vector<int>{NVBLOCK_AVISO_LE_ABRIR});

  static std::vector<int> seen;
  NVBLOCK_pf_notifica = [](NVBLOCK_bloco*, int code) { seen.push_back(code); };
  g_codes.clear();
  NVBLOCK_remove(&b);
  NVBLOCK_pf_notifica = nullptr;
  EXPECT_TRUE(g_codes.empty());
  EXPECT_EQ(seen, std::vector<int>{NVBLOCK_AVISO_REMOVIDO});
}

// "opcoes" of NVBLOCK0.CFG, read once per process: bit 0 clear opens with
// O_SYNC, bit 1 clear syncs the data before closing. Each case runs in a
// child, since the settings are read once.
TEST(NvblockInterpose, SettingsDecideTheSyncs) {
  struct Case {
    const char* cfg;  // null: no file
    int syncs;
    bool osync;
  };
  const Case cases[] = {
      {nullptr, 0, false}, {"opcoes=3\n", 0, false}, {"OPCOES = 0\n", 2, true},
      {"opcoes=1\n", 2, false}, {"opcoes=2\n", 0, false}, {"# nada\n", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg != nullptr ? c.cfg : "none");
    std::remove("NVBLOCK0.CFG");
    if (c.cfg != nullptr) yvtest::write_file("NVBLOCK0.CFG", c.cfg);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      unsigned char bytes[32] = {1};
      NVBLOCK_bloco b{bytes, 32, 1, 0};
      int r = NVBLOCK_grava(&b);
      yvtest::write_file("NVBLOCK0.CFG", "opcoes=3\n");  // too late: read once
      r |= NVBLOCK_grava(&b);
      ::_exit(r != 0 ? 99 : g_syncs * 2 + (g_sync_was_osync ? 1 : 0));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.syncs * 2 + (c.osync ? 1 : 0));
  }
}

// A setting that is no number (or past 65535) is no durability to guess:
// every save answers 2 with notice 103 and writes nothing.
TEST(NvblockInterpose, AnUnreadableSettingRefusesEverySave) {
  for (const char* cfg : {"opcoes=0x\n", "opcoes=-1\n", "opcoes=70000\n", "opcoes=\n", "opcoes=3 # padrao\n"}) {
    SCOPED_TRACE(cfg);
    yvtest::write_file("NVBLOCK0.CFG", cfg);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      unsigned char bytes[32] = {1};
      NVBLOCK_bloco b{bytes, 32, 1, NVBLOCK_ALTERADO};
      g_codes.clear();
      const bool refused = NVBLOCK_grava(&b) == NVBLOCK_ERRO_GRAVA && NVBLOCK_grava(&b) == NVBLOCK_ERRO_GRAVA;
      const bool nothing = ::access("MEM001.NVL", F_OK) != 0 && (b.flags & NVBLOCK_ALTERADO);
      ::_exit(refused && nothing && g_codes == std::vector<int>{NVBLOCK_AVISO_GRAVA_DADOS, NVBLOCK_AVISO_GRAVA_DADOS}
                  ? 0
                  : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// A sync that fails is a failed save: 2, notice 103, the block still changed.
TEST(NvblockInterpose, FailedSyncIsNoSave) {
  yvtest::write_file("NVBLOCK0.CFG", "opcoes=0\n");
  unsigned char bytes[8] = {7};
  NVBLOCK_bloco b{bytes, 8, 4, NVBLOCK_ALTERADO};
  g_codes.clear();
  g_fail_sync = true;
  EXPECT_EQ(NVBLOCK_grava(&b), NVBLOCK_ERRO_GRAVA);
  g_fail_sync = false;
  EXPECT_EQ(g_codes, std::vector<int>{NVBLOCK_AVISO_GRAVA_DADOS});
  EXPECT_TRUE(b.flags & NVBLOCK_ALTERADO);
  EXPECT_EQ(NVBLOCK_grava(&b), NVBLOCK_OK);
  EXPECT_EQ(b.flags, 0);
}

// With a registry of no slots nothing can be allocated: a block that should
// allocate stays inert (notice 200), and a mirror without storage of its own
// reports failure, never success.
TEST(NvblockInterpose, NoMemory) {
  static NVBLOCK_bloco b{nullptr, 16, 5, NVBLOCK_ALOCA};
  g_codes.clear();
  EXPECT_EQ(NVBLOCK_aponta(&b), nullptr);
  EXPECT_EQ(g_codes, std::vector<int>{NVBLOCK_AVISO_MEMORIA});
  EXPECT_EQ(NVBLOCK_le(&b), NVBLOCK_OK);
  EXPECT_EQ(NVBLOCK_grava(&b), NVBLOCK_OK);
  EXPECT_EQ(::access("MEM005.NVL", F_OK), -1);

  yvtest::TableContext ctx;
  static NVTAB t{};
  t.registros = 4;
  t.tam_registro = 8;
  t.tabela = 30;
  EXPECT_EQ(NVTAB_controle_ok(&t), 0);
  EXPECT_EQ(NVTAB_ptr_flags(&t), nullptr);
  EXPECT_EQ(NVTAB_aponta(&t, 0), nullptr);
  EXPECT_EQ(NVTAB_le(&t, ctx.get()), NVTAB_ERRO_LE);
  int wrote = -1;
  EXPECT_EQ(NVTAB_grava(&t, ctx.get(), 3, &wrote), NVTAB_ERRO_GRAVA);
  EXPECT_EQ(wrote, 0);

  uint8_t marks[4];
  uint8_t data[32];
  NVTAB_salva_ponteiros(&t, marks, data);
  EXPECT_EQ(NVTAB_controle_ok(&t), 1);
  EXPECT_EQ(NVTAB_le(&t, ctx.get()), NVTAB_ERRO_LE);  // the table is empty
  EXPECT_EQ(NVTAB_grava(&t, ctx.get(), 0, &wrote), NVTAB_OK);
  EXPECT_EQ(wrote, 1);
  EXPECT_EQ(NVTAB_le(&t, ctx.get()), NVTAB_OK);
  NVTAB_salva_ponteiros(&t, nullptr, nullptr);
}
