// The fixture of the Epson driver's tests: the stand-in of the maker's
// library loaded first with its script, then the driver loaded by file name
// as the POS loads it, every log bit set and the logs in the test's
// directory, and the rig's virtual clock so that the driver's waits take no
// real time.
#ifndef YV_EPSON2_TESTE_HPP
#define YV_EPSON2_TESTE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fpshared.h"
#include "interfaceepson_roteiro.hpp"
#include "quadro2.h"
#include "quadro2_carga_teste.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace epson2_teste {

class Epson : public quadro2_teste::Carga {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eps.carregado()) << dlerror();
    prepara_logs();
    relogio.auto_step_us(1000);
    carrega("libyvfpepson2.so.u64");
  }


  // The printer the stand-in plays, identified as the POS does first.
  void modelo(const std::string& nome) {
    eps.define("modelo.nome", nome);
    ASSERT_EQ(op("ECFIF_versao"), 0);
  }

  // Fields of the persistent block.
  static constexpr int kLinhasDescritivo = 424, kTamLinha = 53, kNPagamentos = 653, kNPagamentosCupom = 654,
                       kPagamentos = 655, kTamPagamento = 18, kRepIndiceCnf = 2327, kRepValor = 2331,
                       kTotalPago = 2345, kDocAberto = 2353, kEstadoDia = 2354;
  std::string texto(int pos) { return reinterpret_cast<const char*>(bloco() + pos); }
  void grava(int pos, const std::string& t) { std::memcpy(bloco() + pos, t.c_str(), t.size() + 1); }
  void grava_int(int pos, int32_t v) { std::memcpy(bloco() + pos, &v, sizeof v); }
  uint64_t total_pago() {
    uint64_t v;
    std::memcpy(&v, bloco() + kTotalPago, sizeof v);
    return v;
  }
  struct Pagamento {
    uint32_t indice;
    std::string valor;
  };
  Pagamento pagamento(int i) {
    const unsigned char* p = bloco() + kPagamentos + i * kTamPagamento;
    Pagamento r;
    std::memcpy(&r.indice, p, 4);
    r.valor = reinterpret_cast<const char*>(p + 4);
    return r;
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

  yvrig::Clock relogio;
  interfaceepson::Roteiro eps;
};

}  // namespace epson2_teste

#endif
