// The fixture of the Sweda driver's tests: a simulated printer on port 1 (a
// firmware 1.15 ST200 unless the test asks for another), the virtual clock
// moving 1 ms at every reading, the rig as the POS scheduler hook and a log
// folder in the working directory.
#ifndef YV_FPSWEDA_TESTE_HPP
#define YV_FPSWEDA_TESTE_HPP

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fplog.h"
#include "rig.hpp"
#include "swedasim.hpp"
#include "sweda_interno.hpp"
#include "yvtest.hpp"

class Fpsweda : public ::testing::Test {
 protected:
  using Impressora = yvrig::SwedaPrinter;
  using Firmware = yvrig::SwedaPrinter::Firmware;
  using Resposta = yvrig::SwedaPrinter::Answer;

  void SetUp() override {
    yvtest::log_base_here();
    FPLOG_modo = 0;
    ECFIF_porta_serial = 1;
    FPSHARED_pfunc_escalador = yvrig::step;
    relogio.auto_step_us(1000);
    ecf = std::make_unique<Impressora>(linha, Firmware::k1_15, 'I');
  }
  void TearDown() override {
    ECFIF_pfunc_aviso = nullptr;
    FPSHARED_pfunc_escalador = nullptr;
    ecf.reset();
    FPLOG_fecha();
  }

  // Another printer on the line: the driver forgets what it read of the last one.
  Impressora& impressora(Firmware f, char modelo) {
    ecf.reset();
    ecf = std::make_unique<Impressora>(linha, f, modelo);
    std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
    ECFIF_versao_firmware = 0;
    ECFSW_versao_real = 0;
    sweda::sw_libera_cache();
    return *ecf;
  }
  // The configuration read, so the firmware tests answer without commands;
  // the requests so far forgotten.
  void configurada() {
    ASSERT_EQ(ECFIF_pega_configuracao(), 0);
    ecf->requests.clear();
  }

  // Everything the fiscal-printer log holds.
  static std::string log() {
    FPLOG_fecha();
    return yvtest::read_folder("base/LOG_ECF");
  }
  static std::string retornado() {
    return std::string(reinterpret_cast<const char*>(ECFIF_retornado), static_cast<std::size_t>(ECFIF_tam_retorno));
  }
  // The notices the POS gets from now on: motive and text.
  static std::vector<std::string>& avisos() {
    static std::vector<std::string> a;
    return a;
  }
  static void capta_avisos() {
    avisos().clear();
    ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
      avisos().push_back(std::to_string(motivo) + (texto != nullptr ? texto : ""));
      return 0;
    };
  }
  // The texts of every request of a command, in order.
  std::vector<std::string> textos(int comando) const {
    std::vector<std::string> t;
    for (const auto& r : ecf->requests)
      if (r.command == comando) t.push_back(r.text);
    return t;
  }
  static Resposta resposta(std::string bytes) { return Impressora::with(std::move(bytes)); }
  double segundos() const { return static_cast<double>(relogio.elapsed_us()) / 1e6; }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  std::unique_ptr<Impressora> ecf;
};

#endif
