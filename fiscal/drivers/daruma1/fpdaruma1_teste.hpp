// The fixture of the Daruma serial driver's tests: a simulated printer on
// port 1 (an FS700 H of firmware 01.05 unless the test says otherwise), the
// virtual clock moving 1 ms at every reading, the rig as the POS scheduler
// hook, a log folder in the working directory and the driver's state as at
// load.
#ifndef YV_FPDARUMA1_TESTE_HPP
#define YV_FPDARUMA1_TESTE_HPP

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daruma1_interno.hpp"
#include "darumasim.hpp"
#include "fplog.h"
#include "rig.hpp"
#include "yvtest.hpp"

class Daruma1 : public ::testing::Test {
 protected:
  using Impressora = yvrig::DarumaPrinter;
  using Resposta = yvrig::DarumaPrinter::Answer;

  void SetUp() override {
    yvtest::log_base_here();
    FPLOG_modo = 0;
    ECFIF_porta_serial = 1;
    FPSHARED_pfunc_escalador = yvrig::step;
    relogio.auto_step_us(1000);
    ECFIF_libera_memoria();
    using namespace daruma1;
    drm_serial_configurada = 0;
    drm_o_que_repetir = 0;
    drm_modo_linhas = 0;
    drm_vers_sup_140 = -1;
    drm_papel = 0;
    drm_vb = 0;
    drm_filtra_caracter = 0;
    drm_multiplicacao = 0;
    drm_nvbloco = {};
    ECFIF_nvmem.flags = 0;
    ECFIF_maxtam_resposta = 300;
    ECFIF_versao_firmware = 0;
    ECFIF_inicio_dia_com_lx = 0;
    std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
    FPDARUMA1_modelo_ecf = 0;
    FPDARUMA1_colunas_ecf = 0;
    FPDARUMA1_indice_fpag_vinc = 0;
    std::strcpy(FPDARUMA1_unidade_do_item, "UND");
    ecf.registers = {
        {"020", "00300420003"},  {"026", "000123"},   {"056", "0"},        {"057", "0"},
        {"066", "15032025093000"}, {"070", "15032025"}, {"078", "DR000000000012345678"},
        {"081", "FS700 H             "}, {"083", "010500"}, {"107", "007"}, {"113", "1"},
        {"133", "01"},
    };
  }
  void TearDown() override {
    ECFIF_pfunc_aviso = nullptr;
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
    return std::string(ECFIF_buffer_protocolo, static_cast<std::size_t>(ECFIF_tam_resposta_ecf));
  }
  static std::string retornado() {
    return std::string(reinterpret_cast<const char*>(ECFIF_retornado), static_cast<std::size_t>(ECFIF_tam_retorno));
  }
  static std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
  }
  static Resposta resposta_com(std::string texto) { return Impressora::with(std::move(texto)); }
  // The frames the printer took, as "type,command,args".
  std::vector<std::string> pedidos() const {
    std::vector<std::string> v;
    for (const auto& r : ecf.requests) v.push_back(std::to_string(r.type) + "," + std::to_string(r.command) + "," + r.args);
    return v;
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
  // The arguments of the frames of one command, in order.
  std::vector<std::string> args(int tipo, int comando) const {
    std::vector<std::string> v;
    for (const auto& r : ecf.requests)
      if (r.type == tipo && r.command == comando) v.push_back(r.args);
    return v;
  }
  // An identified FS700 H of 48 columns.
  static void identificada() {
    FPDARUMA1_modelo_ecf = 3;
    FPDARUMA1_colunas_ecf = 48;
  }
  double segundos() const { return static_cast<double>(relogio.elapsed_us()) / 1e6; }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  Impressora ecf{linha};
};

#endif
