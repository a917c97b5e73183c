// The fixture of the Epson serial driver's tests: a simulated printer on port
// 1, the virtual clock, the rig as the POS scheduler hook and a log folder in
// the working directory.
#ifndef YV_FPEPSON1_TESTE_HPP
#define YV_FPEPSON1_TESTE_HPP

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "epson1_interno.hpp"
#include "epsonsim.hpp"
#include "fplog.h"
#include "rig.hpp"
#include "yvtest.hpp"

class Fpepson1 : public ::testing::Test {
 protected:
  using Resposta = yvrig::EpsonPrinter::Answer;
  using Falha = yvrig::EpsonPrinter::Fault;

  void SetUp() override {
    yvtest::log_base_here();
    // Every log line is synced to disk: the tests that read the log turn on what they read.
    FPLOG_modo = 0;
    ECFIF_porta_serial = 1;
    FPSHARED_pfunc_escalador = yvrig::step;
  }
  void TearDown() override {
    FPSHARED_pfunc_escalador = nullptr;
    FPLOG_fecha();
  }

  // Everything the fiscal-printer log holds.
  static std::string log() {
    FPLOG_fecha();
    return yvtest::read_folder("base/LOG_ECF");
  }

  static std::string resposta() {
    if (ECFIF_buffer_protocolo == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(ECFIF_buffer_protocolo), ECFIF_tam_resposta_ecf);
  }
  static std::string retornado() {
    return std::string(reinterpret_cast<const char*>(ECFIF_retornado), ECFIF_tam_retorno);
  }
  // The six status bytes of an answer with empty fields 4 and 5.
  static std::string status(uint8_t p0, uint8_t p1, uint16_t codigo) {
    return {static_cast<char>(p0), static_cast<char>(p1), 0, 0, static_cast<char>(codigo >> 8),
            static_cast<char>(codigo & 0xFF)};
  }
  // The answer of a command whose own fields are given.
  static Resposta com_campos(std::vector<std::string> campos) {
    Resposta r;
    r.fields = std::move(campos);
    return r;
  }
  double segundos() const { return static_cast<double>(relogio.elapsed_us()) / 1e6; }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::EpsonPrinter ecf{linha};
};

// The same printer serving its information records (a TM-T88 FBII).
class Fpepson1Registros : public Fpepson1 {
 protected:
  void SetUp() override {
    Fpepson1::SetUp();
    ecf.records = yvrig::EpsonPrinter::Records::tm_t88();
  }
  yvrig::EpsonPrinter::Records& reg() { return *ecf.records; }
  // Requests of the command so far.
  int pedidos(uint16_t comando) const {
    int n = 0;
    for (const auto& r : ecf.requests) n += r.command == comando;
    return n;
  }
};

// The printer keeping its fiscal state (yvrig::EpsonPrinter::Fiscal), known
// as a TM-T88 FBII of 48 columns, the POS notices kept. Log lines are
// synced one by one: the tests that read the log turn it on (loga_tudo).
class Fpepson1Dia : public Fpepson1Registros {
 protected:
  void SetUp() override {
    Fpepson1Registros::SetUp();
    ecf.fiscal.emplace();
    // The driver's busy waits read the clock; each reading moves it.
    relogio.auto_step_us(10000);
    FPEPSON1_modelo_ecf = 6;
    FPEPSON1_colunas_ecf = 48;
    avisos().clear();
    ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
      if (motivo == ECFIF_AVISO_TEXTO && texto != nullptr) avisos().push_back(texto);
      return 0;
    };
  }
  void TearDown() override {
    ECFIF_pfunc_aviso = nullptr;
    Fpepson1Registros::TearDown();
  }
  static std::vector<std::string>& avisos() {
    static std::vector<std::string> v;
    return v;
  }
  static void loga_tudo() { FPLOG_modo = epson1::kLogErro | epson1::kLogResultado | epson1::kLogEntrada; }
  yvrig::EpsonPrinter::Fiscal& fis() { return *ecf.fiscal; }
  std::size_t marca() const { return ecf.requests.size(); }
  // The commands sent since the mark, less the status, receipt-record and
  // identification reads the driver makes on its way.
  std::vector<uint16_t> comandos(std::size_t desde) const {
    std::vector<uint16_t> v;
    for (std::size_t i = desde; i < ecf.requests.size(); ++i) {
      const uint16_t c = ecf.requests[i].command;
      if (c != 0x0001 && c != 0x0A0A && c != 0x0402) v.push_back(c);
    }
    return v;
  }
  // The last request of the command (an empty one when none).
  yvrig::EpsonPrinter::Request ultimo(uint16_t comando) const {
    for (auto it = ecf.requests.rbegin(); it != ecf.requests.rend(); ++it)
      if (it->command == comando) return *it;
    return {};
  }
  static std::string pad(const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); }
};

#endif
