// A driver built from the front end, loaded by path: its exports are there
// and win over the fallbacks of the shared fiscal-printer library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include <cstdint>
#include <string>

#include "yvtest.hpp"

namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libfrontend_testdriver.so");
    ASSERT_TRUE(lib->loaded()) << dlerror();
  }
  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(Driver, ExportsOfTheFrontEndWin) {
  using Texto = const char* (*)();
  using Int = int (*)();
  using Opcao = int (*)(const char*);
  EXPECT_STREQ(f<Texto>("ECFIF_versao_da_biblioteca")(), "ECFIY TESTE");
  // The shared library's fallback answers 15; the driver sends 0x34.
  EXPECT_EQ(f<Int>("ECFIF_rz_sem_esperar")(), 0);
  auto* retornado = f<unsigned char*>("ECFIF_retornado");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  ASSERT_EQ(*tam, 1);
  EXPECT_EQ(retornado[0], 0x34);
  // The driver keeps its options to itself: the shared ones are not taken.
  Opcao trata = f<Opcao>("ECFIF_tratou_argumento");
  EXPECT_EQ(trata("ECF_VELOC=19200"), 0);
  EXPECT_EQ(trata("redirecionador_opcoes=3"), 1);
  EXPECT_EQ(trata("REDIRECIONADOR"), 0);
  // Operations the front end does not define stay with the shared library.
  EXPECT_EQ(f<Int>("ECFIF_modo_multiplicacao")(), -1);
}

// ECFIF_modo_driver of the shared library, set through its accessor, stops
// the driver's commands.
TEST_F(Driver, DriverModeOneAnswers39) {
  using Int = int (*)();
  auto modo = f<uint8_t* (*)()>("ECFIF_aponta_modo_driver")();
  *modo = 1;
  EXPECT_EQ(f<Int>("ECFIF_abre")(), 39);
  *modo = 2;
  EXPECT_EQ(f<Int>("ECFIF_abre")(), 0);
  *modo = 0;
}

}  // namespace
