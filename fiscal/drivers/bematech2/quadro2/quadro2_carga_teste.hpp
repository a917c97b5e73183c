// What the tests of every second-generation driver share: the driver loaded
// by file name as the POS loads it, every log bit set and the logs in the
// test's working directory, and the accessors to its exports.
#ifndef YV_QUADRO2_CARGA_TESTE_HPP
#define YV_QUADRO2_CARGA_TESTE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fpshared.h"
#include "yvtest.hpp"

namespace quadro2_teste {

class Carga : public ::testing::Test {
 protected:
  // The driver goes before the fixture's stand-in and clock do.
  void TearDown() override { lib.reset(); }

  // The logs go into "base" of the test's directory.
  static void prepara_logs() {
    std::filesystem::create_directory("base");
    yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
  }

  // Loads the driver (again: as after a restart of the POS).
  void carrega(const char* arquivo) {
    lib.reset();
    lib = std::make_unique<yvtest::Library>(arquivo);
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *f<uint8_t*>("FPLOG_modo") = 0xFF;
  }

  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  int op(const char* nome) { return f<int (*)()>(nome)(); }
  int opcao(const char* texto) { return f<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int32_t& dado(const char* nome) { return *f<int32_t*>(nome); }
  unsigned char* bloco() {
    return static_cast<unsigned char*>(f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")()->bloco);
  }
  const unsigned char* retornado() { return f<unsigned char*>("ECFIF_retornado"); }
  std::vector<int> retornado(int n) { return std::vector<int>(retornado(), retornado() + n); }

  std::unique_ptr<yvtest::Library> lib;
};

}  // namespace quadro2_teste

#endif
