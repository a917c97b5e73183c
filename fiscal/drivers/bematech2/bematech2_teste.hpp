// The fixture of the Bematech driver's tests: the stand-in of the maker's
// library loaded first with its script, then the driver loaded by file name
// as the POS loads it, every log bit set and the logs in the test's
// directory, and the rig's virtual clock so that the driver's waits take no
// real time.
#ifndef YV_BEMATECH2_TESTE_HPP
#define YV_BEMATECH2_TESTE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bemafiscal_roteiro.hpp"
#include "fpshared.h"
#include "rig.hpp"
#include "yvtest.hpp"

namespace bematech2_teste {

class Bematech : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bema.carregado()) << dlerror();
    std::filesystem::create_directory("base");
    yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
    relogio.auto_step_us(1000);
    carrega();
  }

  // Loads the driver (again: as after a restart of the POS).
  void carrega() {
    lib.reset();
    lib = std::make_unique<yvtest::Library>("libyvfpbematech2.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *f<uint8_t*>("FPLOG_modo") = 0xFF;
  }

  template <typename F>
  F f(const char* nome) {
    return lib->sym<F>(nome);
  }
  int op(const char* nome) { return f<int (*)()>(nome)(); }
  int opcao(const char* texto) { return f<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  unsigned char* bloco() { return static_cast<unsigned char*>(f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")()->bloco); }

  // The printer the stand-in plays.
  void modelo(const std::string& texto) { bema.define("ModeloImpressora.saida", texto); }

  // The whole log text written so far.
  std::string log() {
    f<void (*)()>("FPLOG_fecha")();
    std::string s;
    std::filesystem::path dir = std::filesystem::current_path() / "base" / "LOG_ECF";
    if (std::filesystem::exists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir)) s += yvtest::read_file(e.path().string());
    return s;
  }

  yvrig::Clock relogio;
  bemafiscal::Roteiro bema;
  std::unique_ptr<yvtest::Library> lib;
};

}  // namespace bematech2_teste

#endif
