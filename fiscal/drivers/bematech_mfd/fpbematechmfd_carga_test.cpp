// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: the line at the shared default speed,
// an option taken through the driver, the version and the block descriptor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bematechsim.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

struct Descritor {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
};

class BmtcCarga : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libyvfpbematechmfd.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
  }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int comando(int c) { return lib->sym<int (*)(int)>("ECFBMTC_exec")(c); }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::BematechPrinter ecf{linha};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(BmtcCarga, ComandoNaVelocidadeCompartilhada) {
  EXPECT_EQ(comando(0), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B9600);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, std::string("\x02\x04\x00\x1B\x00\x1B\x00", 7));
}

TEST_F(BmtcCarga, OpcaoDoDriverEOpcaoCompartilhada) {
  EXPECT_EQ(opcao("ECFBEMATECH_PROTOCOLO=1"), 1);
  EXPECT_EQ(opcao("ECF_VELOC=19200"), 1);
  EXPECT_EQ(comando(0), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B19200);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_TRUE(ecf.requests[0].fs);
}

TEST_F(BmtcCarga, VersaoEBloco) {
  EXPECT_STREQ(lib->sym<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFBMTC ?");
  auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_EQ(d->bloco, lib->sym<void*>("BMTCLOCAL_d"));
  EXPECT_EQ(d->tamanho, 2559);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_envelope_suportado")(), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_maxtam_resposta"), 300);
}

}  // namespace
