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
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bemafiscal_roteiro.hpp"
#include "fpshared.h"
#include "quadro2_carga_teste.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace bematech2_teste {

class Bematech : public quadro2_teste::Carga {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bema.carregado()) << dlerror();
    prepara_logs();
    relogio.auto_step_us(1000);
    carrega();
  }

  // Loads the driver (again: as after a restart of the POS).
  void carrega() { Carga::carrega("libyvfpbematech2.so.u64"); }

  // The printer the stand-in plays.
  void modelo(const std::string& texto) { bema.define("ModeloImpressora.saida", texto); }

  // The printer the stand-in plays, with the answers every register of the
  // electronic fiscal file reads.
  void responde_registros(const char* modelo_) {
    modelo(modelo_);
    bema.define("NumeroSerieMFD.saida", "00000000BE0123456789");
    bema.define("NumeroSerieCV0909.saida", "00000000BE0123456789");
    bema.define("NumeroSerie.saida", "00000000ABC1234");
    bema.define("MarcaModeloTipoImpressoraMFD.saida", "BEMATECH|MP-4000 TH FI|ECF-IF");
    bema.define("NumeroSubstituicoesProprietario.saida", "0003");
    bema.define("NumeroReducoes.saida", "0041");
    bema.define("CNPJMFD.saida", "12.345.678/0001-90");
    bema.define("CGC_IE.saida", "98.765.432/0001-10|123");
    // The counters, version and clock the registers read, as a printer
    // answers them.
    for (const char* c : {"ContadorFitaDetalheMFD", "NumeroCupom", "NumeroOperacoesNaoFiscais", "ContadorCupomFiscal",
                          "ContadorCupomFiscalMFD", "ContadorRelatoriosGerenciaisMFD"})
      bema.define(std::string(c) + ".saida", "000000");
    bema.define("NumeroCupomCV0909.saida", "000000000");
    bema.define("NumeroOperacoesNaoFiscaisCV0909.saida", "000000000");
    bema.define("NumeroIntervencoes.saida", "0000");
    bema.define("GrandeTotal.saida", std::string(18, '0'));
    bema.define("DataHoraImpressora.saida", "251224|103000");
    bema.define("VersaoFirmware.saida", "0100");
    bema.define("VersaoFirmwareMFD.saida", "010000");
    bema.define("VersaoFirmwareCV0909.saida", "010000");
  }

  // A key pair for the MFD mirror and legal file, in a file named by the
  // option.
  void chave_paf() {
    yvtest::write_file("chave.txt", std::string(256, 'A') + "\n" + std::string(255, 'B') + "7\n");
    ASSERT_EQ(opcao("ECFBEMATECH_CHAVE_PAF=chave.txt"), 1);
  }

  // Fields of the persistent block.
  static constexpr int kFormaUltimoPgto = 600, kTotalPago = 617, kNPagamentos = 625, kPagamentos = 626,
                       kTamPagamento = 46, kRepIndiceCnf = 3946, kRepValor = 3950, kDocAberto = 3965,
                       kEstadoDia = 3966, kCpf = 3293, kNome = 3314, kEndereco = 3345, kLinhasDescritivo = 400;
  std::string texto(int pos) { return reinterpret_cast<const char*>(bloco() + pos); }
  void grava(int pos, const std::string& t) { std::memcpy(bloco() + pos, t.c_str(), t.size() + 1); }
  void grava_int(int pos, int32_t v) { std::memcpy(bloco() + pos, &v, sizeof v); }
  uint64_t total_pago() {
    uint64_t v;
    std::memcpy(&v, bloco() + kTotalPago, sizeof v);
    return v;
  }
  // Payment record i: form index, name, value, COO.
  struct Pagamento {
    uint32_t indice;
    std::string forma, valor, coo;
  };
  Pagamento pagamento(int i) {
    const unsigned char* p = bloco() + kPagamentos + i * kTamPagamento;
    Pagamento r;
    std::memcpy(&r.indice, p, 4);
    r.forma = reinterpret_cast<const char*>(p + 4);
    r.valor = reinterpret_cast<const char*>(p + 21);
    r.coo = reinterpret_cast<const char*>(p + 36);
    return r;
  }
  bool linha_descritiva_usada(int k) { return bloco()[kLinhasDescritivo + 50 * k] == 1; }

  // The repetition code's operation again.
  int repete() { return op("ECFIF_repete"); }

  // The notices the driver shows the operator, "<motive><text>".
  std::vector<std::string>& avisos() {
    static std::vector<std::string> v;
    *f<ECFIF_pfunc_aviso_t* (*)()>("ECFIF_aponta_pfunc_aviso")() = [](int motivo, const char* t) {
      v.push_back(std::to_string(motivo) + (t != nullptr ? t : ""));
      return 0;
    };
    return v;
  }

  // Calls of the maker's functions whose names begin with one of the texts,
  // in order.
  std::vector<std::string> chamadas_de(std::initializer_list<std::string> nomes) {
    std::vector<std::string> v;
    for (const auto& c : bema.chamadas())
      for (const auto& n : nomes)
        if (c.compare(0, n.size(), n) == 0) {
          v.push_back(c);
          break;
        }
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
  bemafiscal::Roteiro bema;
};

// The 37 comma fields of an MFD's last-reduction data: counters, gross
// sales, two tax totals, the fields 17-28, the opening and the date.
inline std::vector<std::string> campos_rz_mfd() {
  std::vector<std::string> campo(37, "0");
  campo[1] = "0007";
  campo[2] = "0008";
  campo[3] = "000555";
  campo[9] = "0009";
  campo[15] = "000000000001000000";
  campo[16] = "00000000001000" "00000000002000";
  for (int f = 17; f <= 28; ++f) campo[f] = "0000000000" + std::to_string(1000 + f).substr(2);
  campo[35] = "18000700";
  campo[36] = "311224";
  return campo;
}

}  // namespace bematech2_teste

#endif
