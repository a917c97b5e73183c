// The stand-in emulator library, loaded by name as the driver loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "iyrcb.h"
#include "yvtest.hpp"

namespace {

class Rpestub : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library reads this script once, on its first command, so the file has to be in place
    // before any exec call. Order counts, as the first matching line answers: the limited line for
    // 53 must stand before its "*" line.
    yvtest::write_file("RPESTUB.CFG",
                       "# old firmware, busy twice\n"
                       "30|*|0|0120010230\n"
                       "53||43||2\n"
                       "53|*|0|00\n"
                       "50|000102|0|0001\n"
                       "7FF4|01x|5|\n"
                       "61|*|0|" + std::string(200, 'A') + "\n");
    h = dlopen((yvtest::libdir() + "/libyvrpestub.so.u64").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    exec = reinterpret_cast<IYRCB_executa_comando_t>(dlsym(h, "IYRCB_executa_comando"));
    ASSERT_NE(exec, nullptr);
  }
  void TearDown() override {
    if (h != nullptr) dlclose(h);
  }
  void* h = nullptr;
  IYRCB_executa_comando_t exec = nullptr;
  unsigned char r[IYRCB_MAX_RESPOSTA + 8] = {};
  int n = -1;
};

TEST_F(Rpestub, ScriptedAnswersAfterTheMode) {
  auto porta = reinterpret_cast<IYRCB_acerta_porta_serial_t>(dlsym(h, "IYRCB_acerta_porta_serial"));
  auto base = reinterpret_cast<IYRCB_pega_base_especial_t>(dlsym(h, "IYRCB_pega_base_especial"));
  ASSERT_NE(porta, nullptr);
  ASSERT_EQ(base(), 0x7FF0);
  porta(3);
  // The script has a line for 30, but with no mode set yet ordinary codes get 39 before the script
  // is searched.
  EXPECT_EQ(exec(0x30, "", r, &n), 39);
  // 7FF2 has no script line, so it answers 0, yet it still sets the mode that the ordinary codes
  // below need.
  EXPECT_EQ(exec(base() + 2, "%2", r, &n), 0);
  EXPECT_EQ(exec(0x30, "Z", r, &n), 0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(r[0], 0x01);
  EXPECT_EQ(r[1], 0x20);
  // A null text is matched as an empty one, so this call and the next use up the two answers of
  // 43; the third falls through to the "*" line and gets 0.
  EXPECT_EQ(exec(0x53, nullptr, r, &n), 43);
  EXPECT_EQ(exec(0x53, "", r, &n), 43);
  EXPECT_EQ(exec(0x53, "", r, &n), 0);
  EXPECT_EQ(exec(0x50, "000102", r, &n), 0);
  EXPECT_EQ(exec(0x50, "117207", r, &n), 15);
  EXPECT_EQ(exec(base() + 4, "01x", r, &n), 5);
  EXPECT_EQ(exec(0x79, "9930", nullptr, nullptr), 15);
  // A scripted reply is cut to the longest reply of the interface.
  EXPECT_EQ(exec(0x61, "", r, &n), 0);
  // The script's 200 hex digits decode to 100 bytes, which the library cuts before copying.
  EXPECT_EQ(n, IYRCB_MAX_RESPOSTA);
  std::string log = yvtest::read_file("RPESTUB.LOG");
  EXPECT_NE(log.find("exec 30 \"\" porta=3 => 39\n"), std::string::npos);
  EXPECT_NE(log.find("exec 7FF2 \"%2\" porta=3 => 0\n"), std::string::npos);
}

TEST_F(Rpestub, ReportAndVersions) {
  auto descreve = reinterpret_cast<IYRCB_descreve_t>(dlsym(h, "IYRCB_descreve"));
  auto versao = reinterpret_cast<IYRCB_versao_da_biblioteca_t>(dlsym(h, "IYRCB_versao_da_biblioteca"));
  auto interna = reinterpret_cast<IYRCB_versao_interna_t>(dlsym(h, "IYRCB_versao_interna"));
  EXPECT_STREQ(versao(), "RPESTUB 1.0.0");
  EXPECT_STREQ(interna(), "IY9X 2.0.25");
  EXPECT_EQ(descreve(nullptr, 1), 0);
  EXPECT_NE(yvtest::read_file("IY9X_CONFIG.TXT").find("detalhe=1"), std::string::npos);
  // fopen creates no directories, so the missing path makes the report fail with 81.
  EXPECT_EQ(descreve("nao/existe/x.txt", 1), 81);
}

}  // namespace
