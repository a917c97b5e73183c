// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: the line at the shared default speed,
// an option taken through the driver, the version and the block descriptor,
// and a voucher carried across a restart of the POS in the saved block.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bematechsim.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

struct Descritor {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
};

class BmtcCarga : public ::testing::Test {
 protected:
  static constexpr const char* kArquivo = "libyvfpbematechmfd.so.u64";

  void SetUp() override { carrega(); }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  void carrega() {
    lib = std::make_unique<yvtest::Library>(kArquivo);
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
  }
  // The POS ends and starts again: the driver unloaded for good and loaded
  // anew, in the state of a fresh process.
  void reinicia() {
    TearDown();
    lib.reset();
    void* ainda = dlopen((yvtest::libdir() + "/" + kArquivo).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (ainda != nullptr) dlclose(ainda);
    ASSERT_EQ(ainda, nullptr) << "the driver stayed loaded";
    carrega();
  }
  // What a POS's identification leaves: an MFD printer of 48 columns.
  void identificada() {
    *lib->sym<int32_t*>("BMTCLOCAL_flg_vers") = 1;
    *lib->sym<int32_t*>("ECFBMTC_modelo_ecf") = 5;
    *lib->sym<int32_t*>("ECFBMTC_num_col_ecf") = 48;
  }
  Descritor* bloco() { return lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")(); }
  int op(const char* nome) { return lib->sym<int (*)()>(nome)(); }
  std::vector<std::string> args(int c) const {
    std::vector<std::string> v;
    for (const auto& r : ecf.requests)
      if (r.error.empty() && r.command == c) v.push_back(r.args);
    return v;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int comando(int c) { return lib->sym<int (*)(int)>("ECFBMTC_exec")(c); }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::BematechPrinter ecf{linha};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(BmtcCarga, ComandoNaVelocidadeCompartilhada) {
  EXPECT_EQ(comando(0), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B9600);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, std::string("\x02\x04\x00\x1B\x00\x1B\x00", 7));
}

TEST_F(BmtcCarga, OpcaoDoDriverEOpcaoCompartilhada) {
  EXPECT_EQ(opcao("ECFBEMATECH_PROTOCOLO=1"), 1);
  EXPECT_EQ(opcao("ECF_VELOC=19200"), 1);
  EXPECT_EQ(comando(0), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B19200);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_TRUE(ecf.requests[0].fs);
}

TEST_F(BmtcCarga, VersaoEBloco) {
  EXPECT_STREQ(lib->sym<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFBMTC ?");
  auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_EQ(d->bloco, lib->sym<void*>("BMTCLOCAL_d"));
  EXPECT_EQ(d->tamanho, 2559);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_envelope_suportado")(), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_maxtam_resposta"), 300);
}

// A whole fiscal day through the loaded library: the commands in their
// order, the receipt closed and the day after its reduction.
TEST_F(BmtcCarga, DiaFiscal) {
  relogio.auto_step_us(5000);
  *lib->sym<int32_t*>("BMTCLOCAL_flg_vers") = 1;
  *lib->sym<int32_t*>("ECFBMTC_modelo_ecf") = 5;
  *lib->sym<int32_t*>("ECFBMTC_num_col_ecf") = 48;
  ecf.variables[49] = std::string("DINHEIRO") + std::string(8 + 16 * 19, '\0');
  using Texto5 = int (*)(const char*, const char*, const char*, const char*, const char*);
  using Pagamento = int (*)(int, const char*, const char*, const char*);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_abre")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_inicio_venda")(), 0);
  EXPECT_EQ(lib->sym<Texto5>("ECFBMTC_registra_item")("1", "ITEM", "T1", "1000", "500"), 0);
  EXPECT_EQ(lib->sym<int (*)(const char*)>("ECFIF_imprime_total")(nullptr), 0);
  EXPECT_EQ(lib->sym<Pagamento>("ECFBMTC_pagamento")(1, "500", nullptr, nullptr), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_fim_venda")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_leitura_x")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_reducao_z")(), 0);
  std::vector<int> v;
  for (const auto& r : ecf.requests)
    if (r.error.empty() && r.command != 35) v.push_back(r.command);
  EXPECT_EQ(v, std::vector<int>({0, 9, 32, 72, 34, 6, 5}));
  const auto* bloco = lib->sym<const unsigned char*>("BMTCLOCAL_d");
  EXPECT_EQ(bloco[2557], 0);  // no document
  EXPECT_EQ(bloco[2558], 5);  // after the reduction
}

// A withdrawal voucher kept in the driver, open when the POS stops, is closed
// by the next process from the restored block with the whole command 25: the
// operation, the amount and the name of the form it was paid with, read
// again from the printer. While the printer does not give its forms nothing
// is sent, the failure is the answer and the voucher stays open for
// ECFIF_repete.
TEST_F(BmtcCarga, ComprovanteAtravessaReinicio) {
  using Pagamento = int (*)(int, const char*, const char*, const char*);
  using Registro = int (*)(int, const char*);
  ecf.variables[49] = std::string("DINHEIRO") + std::string(8 + 16 * 19, '\0');
  identificada();
  ASSERT_EQ(lib->sym<int (*)(int)>("ECFIF_inicia_cnf")(29), 0);
  ASSERT_EQ(lib->sym<Registro>("ECFBMTC_registra_em_cnf")(29, "1234"), 0);
  ASSERT_EQ(lib->sym<Pagamento>("ECFBMTC_pagamento")(1, "1234", nullptr, nullptr), 0);
  ASSERT_NE(bloco()->flags & 1, 0);
  const std::string salvo(static_cast<const char*>(bloco()->bloco), bloco()->tamanho);
  EXPECT_TRUE(args(25).empty());

  struct Caso {
    const char* nome;
    bool recusa_formas;
    int resultado;
  };
  const Caso casos[] = {{"the forms refused", true, 34}, {"the forms read", false, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    reinicia();
    ASSERT_EQ(*lib->sym<char**>("ECFBMTC_formas_pagto"), nullptr);
    ASSERT_EQ(bloco()->tamanho, salvo.size());
    std::memcpy(bloco()->bloco, salvo.data(), salvo.size());
    identificada();
    ecf.requests.clear();
    ecf.script = [&](const yvrig::BematechPrinter::Request& p) -> std::optional<yvrig::BematechPrinter::Answer> {
      if (!c.recusa_formas || p.variable() != 49) return std::nullopt;
      yvrig::BematechPrinter::Answer a;
      a.st2 = 0x01;  // refused without a listed cause
      return a;
    };
    ASSERT_EQ(op("ECFIF_abre"), 0);
    EXPECT_EQ(op("ECFIF_fim_cnf"), c.resultado);
    const auto* d = static_cast<const unsigned char*>(bloco()->bloco);
    if (c.resultado != 0) {
      EXPECT_TRUE(args(25).empty());
      EXPECT_EQ(d[2557], 3);  // still open
      EXPECT_EQ(*lib->sym<int32_t*>("ECFBMTCAUX_o_que_repetir"), 4);
      // The printer answers again: the repetition closes it in full.
      ecf.script = nullptr;
      EXPECT_EQ(op("ECFIF_repete"), 0);
    }
    EXPECT_EQ(args(25), std::vector<std::string>({"29" "00000000001234" "DINHEIRO        "}));
    EXPECT_EQ(d[2557], 0);
  }
}

// The application identity through the loaded library: a null text refused
// with nothing sent, the text sent once in its 84-character field and later
// calls answered without a command; on a model without the feature the
// printer's refusal counts as accepted.
TEST_F(BmtcCarga, IdentificacaoDaAplicacao) {
  using Id = int (*)(const char*);
  const auto id = lib->sym<Id>("ECFIF_id_aplicacao");
  ASSERT_NE(id, nullptr);
  auto* modelo = lib->sym<int32_t*>("ECFBMTC_modelo_ecf");
  auto* aceita = lib->sym<int32_t*>("ECFBMTCAUX_configurada_idaplica");
  const char* guardada = lib->sym<const char*>("ECFBMTCAUX_idaplica");
  *modelo = 12;
  EXPECT_EQ(id(nullptr), 2);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(*aceita, 0);
  EXPECT_EQ(id("PDV 1.0"), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].command, 6264);
  EXPECT_EQ(ecf.requests[0].args, "PDV 1.0" + std::string(84 - 7, ' '));
  EXPECT_EQ(*aceita, 1);
  EXPECT_EQ(id("OUTRO"), 0);
  EXPECT_EQ(ecf.requests.size(), 1u);
  EXPECT_STREQ(guardada, "PDV 1.0");

  *aceita = 0;
  *modelo = 5;
  EXPECT_EQ(id("PDV 2.0"), 0);
  EXPECT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(*aceita, 1);
  EXPECT_STREQ(guardada, "PDV 2.0");
}

// An information code and a register session through the exported entries.
TEST_F(BmtcCarga, InformacaoERegistro) {
  char t[97];
  ASSERT_EQ(lib->sym<int (*)(char*, int)>("ECFIF_le_info")(t, 41), 0);
  EXPECT_STREQ(t, "20070103090807");
  struct {
    void* area;
    int32_t tamanho;
  } sessao{nullptr, 0};
  ASSERT_EQ(lib->sym<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&sessao, 0), 0);
  EXPECT_EQ(sessao.tamanho, 1589);
  EXPECT_EQ(lib->sym<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(
                &sessao, const_cast<char*>("E05"), const_cast<char*>("reg.txt"), 0),
            15);
  EXPECT_EQ(lib->sym<int (*)(void*)>("ECFIF_atocotepe_termina")(&sessao), 0);
  EXPECT_EQ(sessao.area, nullptr);
}

}  // namespace
