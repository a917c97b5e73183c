// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: the line at the shared default speed,
// an option taken through the driver, the version and the block descriptor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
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
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libyvfpbematechmfd.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
  }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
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
