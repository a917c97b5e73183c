// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: a command at the shared default
// speed, an option taken through the driver, the block descriptor and the
// identification.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "darumasim.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

struct Descritor {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
};

class Daruma1Carga : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libyvfpdaruma1.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
    relogio.auto_step_us(1000);
  }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int comando(int tipo, int c, const char* args) {
    return lib->sym<int (*)(int, int, const char*)>("FPDARUMA1_exec_argum")(tipo, c, args);
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::DarumaPrinter ecf{linha};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(Daruma1Carga, ComandoOpcaoEBloco) {
  EXPECT_EQ(opcao("ECF_VELOC=19200"), 1);
  EXPECT_EQ(opcao("FPDARUMA1_PAPEL=1"), 1);
  ecf.registers["026"] = "000042";
  EXPECT_EQ(comando('R', 200, "026"), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B19200);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].args, "026");
  const char* b = *lib->sym<char**>("ECFIF_buffer_protocolo");
  EXPECT_EQ(std::string(b, 11), ":R026000042");
  auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_EQ(d->tamanho, 2232);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_envelope_suportado")(), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_maxtam_resposta"), 300);
}

TEST_F(Daruma1Carga, Identificacao) {
  ecf.registers = {{"081", "MACH 2              "}, {"083", "010500"}, {"133", "01"}, {"113", "0"},
                   {"020", "00300420003"},         {"078", "DR000000000012345678"}, {"107", "007"},
                   {"070", "15032025"},            {"026", "000123"}, {"056", "0"}, {"057", "0"}};
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_pega_configuracao")(), 0);
  EXPECT_EQ(*lib->sym<int32_t*>("FPDARUMA1_modelo_ecf"), 6);
  EXPECT_EQ(*lib->sym<int32_t*>("FPDARUMA1_colunas_ecf"), 48);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_abre")(), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "124");
}

// A whole fiscal day through the loaded library: the commands in their
// order, the receipt closed and the day after its reduction.
TEST_F(Daruma1Carga, DiaFiscal) {
  ecf.registers = {{"026", "000123"}, {"056", "0"}, {"057", "0"}, {"066", "15032025093000"}, {"108", "0"}};
  *lib->sym<int32_t*>("FPDARUMA1_modelo_ecf") = 3;
  *lib->sym<int32_t*>("FPDARUMA1_colunas_ecf") = 48;
  using Item = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
  using Pagamento = int (*)(int, const char*, const char*, const char*);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_abre")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_inicio_venda")(), 0);
  EXPECT_EQ(lib->sym<Item>("FPDARUMA1_registra_item")("1", "CAFE", "1000", "UN", "350", "1"), 0);
  EXPECT_EQ(lib->sym<int (*)(const char*)>("ECFIF_imprime_total")(nullptr), 0);
  EXPECT_EQ(lib->sym<Pagamento>("ECFIF_forma_de_pagamento")(1, "350", nullptr, nullptr), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_fim_venda")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_leitura_x")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_reducao_z")(), 0);
  std::vector<int> v;
  for (const auto& r : ecf.requests)
    if (r.type == 'F') v.push_back(r.command);
  EXPECT_EQ(v, std::vector<int>({200, 201, 206, 209, 210, 235, 234}));
  const auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<const unsigned char*>(d->bloco)[2231], 0);  // the day closed
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "126");
}

}  // namespace
