// The fixture of the Bematech MFD driver's tests: a simulated printer on
// port 1, the virtual clock, the rig as the POS scheduler hook and a log
// folder in the working directory.
#ifndef YV_FPBEMATECHMFD_TESTE_HPP
#define YV_FPBEMATECHMFD_TESTE_HPP

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "bematechsim.hpp"
#include "bmtc_interno.hpp"
#include "fplog.h"
#include "rig.hpp"
#include "yvtest.hpp"

class Bmtc : public ::testing::Test {
 protected:
  using Resposta = yvrig::BematechPrinter::Answer;
  using Pedido = yvrig::BematechPrinter::Request;
  using Leiaute = yvrig::BematechPrinter::Layout;

  void SetUp() override {
    yvtest::log_base_here();
    FPLOG_modo = 0;
    ECFIF_porta_serial = 1;
    FPSHARED_pfunc_escalador = yvrig::step;
  }
  void TearDown() override {
    FPSHARED_pfunc_escalador = nullptr;
    FPLOG_fecha();
  }

  static std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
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
  static Resposta com_status(uint8_t st1, uint8_t st2, uint16_t execucao = 0) {
    Resposta r;
    r.st1 = st1;
    r.st2 = st2;
    r.execution = execucao;
    return r;
  }
  // The payment-form table of variable 49: 16 bytes a name, NUL-filled.
  static std::string formas(std::initializer_list<const char*> nomes) {
    std::string d;
    for (const char* n : nomes) {
      std::string e(n);
      e.resize(16, '\0');
      d += e;
    }
    return d;
  }
  // The arguments of the sound frames of one command, in order.
  std::vector<std::string> args(int comando) const {
    std::vector<std::string> v;
    for (const auto& r : ecf.requests)
      if (r.error.empty() && r.command == comando) v.push_back(r.args);
    return v;
  }
  // An identified MFD printer of 48 columns, the log on.
  static void pronta_para_documentos() {
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 5;
    ECFBMTC_num_col_ecf = 48;
    FPLOG_modo = 3;
  }
  // The sound frames the printer took, by command.
  std::vector<int> comandos() const {
    std::vector<int> v;
    for (const auto& r : ecf.requests)
      if (r.error.empty()) v.push_back(r.command);
    return v;
  }
  double segundos() const { return static_cast<double>(relogio.elapsed_us()) / 1e6; }
  // Waits of a minute or more in few turns: every clock reading moves it.
  void relogio_rapido() { relogio.auto_step_us(5000); }

  // An MFD printer: variable 41 answers the firmware, variable 60 names the model.
  void impressora_mfd(const char* modelo = "MP-4000 TH FI") {
    ecf.variables[41] = bytes({0x01, 0x00, 0x02});
    char nome[21];
    std::snprintf(nome, sizeof nome, "%-20s", modelo);
    ecf.variables[60] = std::string("BEMATECH       ") + nome + "ECF-IF ";
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::BematechPrinter ecf{linha};
};

#endif
