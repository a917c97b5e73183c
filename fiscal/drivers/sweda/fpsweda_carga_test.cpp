// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: its options, the shared serial speed,
// the version text, the block descriptor and a query.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fpshared.h"
#include "rig.hpp"
#include "swedasim.hpp"
#include "yvtest.hpp"

namespace {

class FpswedaCarga : public ::testing::Test {
 protected:
  void SetUp() override {
    relogio.auto_step_us(1000);
    lib = std::make_unique<yvtest::Library>("libyvfpsweda.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
  }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  speed_t velocidade() {
    struct termios t;
    return linha.host_settings(&t) ? cfgetospeed(&t) : B0;
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::SwedaPrinter ecf{linha, yvrig::SwedaPrinter::Firmware::k1_15, 'I'};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(FpswedaCarga, OpcoesEVelocidade) {
  EXPECT_EQ(opcao("ecfsw_flags2=8"), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFSW_flags"), 8);
  EXPECT_EQ(opcao("ECF_VELOC=19200"), 1);
  EXPECT_EQ(lib->sym<int (*)(int)>("ECFSW_exec")(23), 0);
  EXPECT_EQ(velocidade(), B19200);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, "\x1B.23}");
}

TEST_F(FpswedaCarga, VersaoBlocoEConsulta) {
  EXPECT_STREQ(lib->sym<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFSW ?");
  auto* d = lib->sym<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_EQ(d->bloco, lib->sym<void*>("SWLOCAL_d"));
  EXPECT_EQ(d->tamanho, 971);
  EXPECT_EQ(d->id, 2);
  char t[32];
  EXPECT_EQ(lib->sym<int (*)(char*, int)>("ECFIF_le_info")(t, 34), 0);
  EXPECT_STREQ(t, "IF ST200");
  EXPECT_EQ(lib->sym<int (*)()>("ECFSW_eh_versao_1_15")(), 1);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_maximo_de_itens")(), 999);
  // The frame's entries come along; those the driver has no operation for yet answer 15.
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_pode_ler_dados_antes_da_rz")(), 1);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_pode_ler_rz")(), 1);
  EXPECT_EQ(lib->sym<int (*)(const char*)>("ECFIF_cancela")(nullptr), 15);
}

// A register session through the exported entries: the POS's record, a file
// of LF-ended lines, the block freed at the end.
TEST_F(FpswedaCarga, RegistroAtoCotepe) {
  struct {
    void* bloco;
    int tamanho;
  } sessao{nullptr, 0};
  ASSERT_EQ(lib->sym<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&sessao, 0), 0);
  EXPECT_EQ(sessao.tamanho, 307);
  auto gera = lib->sym<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera");
  ASSERT_EQ(gera(&sessao, const_cast<char*>("E07"), const_cast<char*>("e07.txt"), 0), 0);
  EXPECT_EQ(yvtest::read_file("e07.txt"), "E07SW0000000000000ABCDEAIF ST200            01.00.05          \n");
  EXPECT_EQ(lib->sym<int (*)(void*)>("ECFIF_atocotepe_termina")(&sessao), 0);
  EXPECT_EQ(sessao.bloco, nullptr);
}

// A cheque without its amount or its date is refused with 2, as the other
// drivers refuse it, and nothing reaches the printer: the newer firmware
// would print an amount of zeros or a blank date.
TEST_F(FpswedaCarga, ChequeSemValorOuSemDataRecusado) {
  constexpr int32_t kAssumeCheque = 64;  // ECFSW_FLAG_ASSUME_CHEQUE of fpsweda.h
  *lib->sym<int32_t*>("ECFSW_flags") |= kAssumeCheque;
  ecf.document_pairs = {"00"};
  ASSERT_EQ(lib->sym<int (*)()>("ECFIF_pega_configuracao")(), 0);
  using Cheque = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                         const char*);
  auto imprime = lib->sym<Cheque>("ECFSW_chq_imprime");
  struct Caso {
    const char* nome;
    const char* data;
    const char* valor;
  };
  const Caso casos[] = {{"sem valor", "010124", nullptr}, {"sem data", nullptr, "1234"}, {"data curta", "0101", "1234"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ecf.requests.clear();
    EXPECT_EQ(imprime("FULANO", "SAO PAULO", c.data, "1", c.valor, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ecf.count(44), 0u);
    EXPECT_EQ(ecf.count(24), 0u);
  }
  EXPECT_EQ(imprime("FULANO", "SAO PAULO", "010124", "1", "1234", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ecf.count(24), 1u);
}

}  // namespace
