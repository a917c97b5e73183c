// The fixture of the Daruma driver's tests: the stand-in of the framework
// loaded first with its script, then the driver loaded by file name as the
// POS loads it, every log bit set and the logs in the test's directory, and
// the rig's virtual clock so that the driver's waits take no real time.
#ifndef YV_DARUMA2_TESTE_HPP
#define YV_DARUMA2_TESTE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "darumaframework_teste.hpp"
#include "fpshared.h"
#include "quadro2.h"
#include "quadro2_carga_teste.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace daruma2_teste {

class Daruma : public quadro2_teste::Carga {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drm.carregado()) << dlerror();
    prepara_logs();
    relogio = inicio_utc() != 0 ? std::make_unique<yvrig::Clock>(inicio_utc()) : std::make_unique<yvrig::Clock>();
    relogio->auto_step_us(1000);
    carrega("libyvfpdaruma2.so.u64");
  }


  // Information code of the interface: the result, the answer in `texto`.
  int info(int codigo, std::string& texto, int modo = 1) {
    char b[128] = {};
    int r = f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, codigo, modo);
    texto = b;
    return r;
  }

  // The printer the stand-in plays, identified as the POS does first.
  void modelo(const std::string& nome) {
    drm.define("modelo.nome", nome);
    ASSERT_EQ(op("ECFIF_versao"), 0);
  }

  // Fields of the persistent block.
  static constexpr int kVeraoPendente = 600, kNPagamentos = 601, kRepIndiceCnf = 2575, kDocAberto = 2600,
                       kEstadoDia = 2601;
  void grava_int(int pos, int32_t v) { std::memcpy(bloco() + pos, &v, sizeof v); }

  // The last call of a framework function as the journal holds it.
  std::string ultima(const std::string& nome) {
    auto v = drm.chamadas(nome + "(");
    return v.empty() ? "" : v.back();
  }

  // The notices the driver shows the operator, "<motive><text>".
  std::vector<std::string>& avisos() {
    static std::vector<std::string> v;
    *f<ECFIF_pfunc_aviso_t* (*)()>("ECFIF_aponta_pfunc_aviso")() = [](int motivo, const char* t) {
      v.push_back(std::to_string(motivo) + (t != nullptr ? t : ""));
      return 0;
    };
    return v;
  }

  // The whole log text written so far.
  std::string log() {
    f<void (*)()>("FPLOG_fecha")();
    std::string s;
    std::filesystem::path dir = std::filesystem::current_path() / "base" / "LOG_ECF";
    if (std::filesystem::exists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir)) s += yvtest::read_file(e.path().string());
    return s;
  }

  // Virtual seconds the call took.
  template <typename F>
  double segundos(F&& chamada) {
    const int64_t antes = relogio->elapsed_us();
    chamada();
    return static_cast<double>(relogio->elapsed_us() - antes) / 1e6;
  }

  // The computer's clock at the start (UTC; 0: the real time).
  virtual std::time_t inicio_utc() const { return 0; }

  std::unique_ptr<yvrig::Clock> relogio;
  darumaframework::Roteiro drm;
};

}  // namespace daruma2_teste

#endif
