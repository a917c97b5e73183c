// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: a command at the shared default
// speed, an option taken through the driver, the block descriptor and the
// identification.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "darumasim.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

// Mirrors the descriptor ECFIF_aponta_nvmem returns. The library is reached by symbol name alone,
// so nothing checks this layout at compile time: order and widths must follow the driver's.
struct Descritor {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
};

// Every driver call goes through a symbol looked up by name and cast to its signature here, so a
// wrong cast compiles and fails only when run. The printer answers on a simulated line and clock,
// and each test gets its own load of the library.
class Daruma1Carga : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libyvfpdaruma1.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
    // The simulated clock moves on by itself in steps of 1000 microseconds.
    relogio.auto_step_us(1000);
  }
  void TearDown() override {
    // Takes the test's function out of the library's hook before the library is released. The
    // check is needed because TearDown also runs when the load failed in SetUp.
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int comando(int tipo, int c, const char* args) {
    return lib->sym<int (*)(int, int, const char*)>("FPDARUMA1_exec_argum")(tipo, c, args);
  }

  // The order matters: the printer is built on the line, and the library, declared last, is
  // released first, while the line and clock it uses still exist.
  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::DarumaPrinter ecf{linha};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(Daruma1Carga, ComandoOpcaoEBloco) {
  // The option must come before the first command, whose line settings are then read back as
  // B19200.
  EXPECT_EQ(opcao("ECF_VELOC=19200"), 1);
  EXPECT_EQ(opcao("FPDARUMA1_PAPEL=1"), 1);
  ecf.registers["026"] = "000042";
  EXPECT_EQ(comando('R', 200, "026"), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B19200);
  // A single request also shows that the answer was taken at the first try.
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].args, "026");
  const char* b = *lib->sym<char**>("ECFIF_buffer_protocolo");
  // The answer as kept by the driver: a colon, the R, the register 026 and its six digits, 11
  // characters in all. The length is given so that what follows them in the buffer is not
  // compared.
  EXPECT_EQ(std::string(b, 11), ":R026000042");
  auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_EQ(d->tamanho, 2232);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_envelope_suportado")(), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_maxtam_resposta"), 300);
}

TEST_F(Daruma1Carga, Identificacao) {
  // The model comes from the text of 081: MACH 2 must give model 6 with 48 columns.
  ecf.registers = {{"081", "MACH 2              "}, {"083", "010500"}, {"133", "01"}, {"113", "0"},
                   {"020", "00300420003"},         {"078", "DR000000000012345678"}, {"107", "007"},
                   {"070", "15032025"},            {"026", "000123"}, {"056", "0"}, {"057", "0"}};
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_pega_configuracao")(), 0);
  EXPECT_EQ(*lib->sym<int32_t*>("FPDARUMA1_modelo_ecf"), 6);
  EXPECT_EQ(*lib->sym<int32_t*>("FPDARUMA1_colunas_ecf"), 48);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_abre")(), 0);
  // The next receipt number, 000123 of register 026 plus one, written without leading zeros.
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "124");
}

// A whole fiscal day through the loaded library: the commands in their
// order, the receipt closed and the day after its reduction.
TEST_F(Daruma1Carga, DiaFiscal) {
  // ECFIF_pega_configuracao is not called in this test, so the model and columns it would set are
  // put straight into the driver's variables below.
  ecf.registers = {{"026", "000123"}, {"056", "0"}, {"057", "0"}, {"066", "15032025093000"}, {"108", "0"}};
  *lib->sym<int32_t*>("FPDARUMA1_modelo_ecf") = 3;
  *lib->sym<int32_t*>("FPDARUMA1_colunas_ecf") = 48;
  using Item = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
  using Pagamento = int (*)(int, const char*, const char*, const char*);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_abre")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_inicio_venda")(), 0);
  EXPECT_EQ(lib->sym<Item>("FPDARUMA1_registra_item")("1", "CAFE", "1000", "UN", "350", "1"), 0);
  EXPECT_EQ(lib->sym<int (*)(const char*)>("ECFIF_imprime_total")(nullptr), 0);
  // The 350 paid equals the 350 of the only item, so the receipt can close with nothing left to
  // pay or return.
  EXPECT_EQ(lib->sym<Pagamento>("ECFIF_forma_de_pagamento")(1, "350", nullptr, nullptr), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_fim_venda")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_leitura_x")(), 0);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_reducao_z")(), 0);
  // Only the F commands are kept, because register reads between them are not part of the order
  // being checked.
  std::vector<int> v;
  for (const auto& r : ecf.requests)
    if (r.type == 'F') v.push_back(r.command);
  EXPECT_EQ(v, std::vector<int>({200, 201, 206, 209, 210, 235, 234}));
  // The block has 2232 bytes, so index 2231 is its last one.
  const auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<const unsigned char*>(d->bloco)[2231], 0);  // the day closed
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "126");
}

// A register file holds only the printer's characters: an element or a
// register answered short (the frame's CR and check byte would fill the
// missing fields) is refused with 15 and writes no line, and so is an element
// of another table. The raw register readers refuse a short element with 19.
TEST_F(Daruma1Carga, RespostaCurtaNaoChegaAoRegistro) {
  ecf.registers = {{"020", "00300420003"},          {"078", "DR000000000012345678"}, {"081", "FS700 H             "},
                   {"090", "12.345.678/0001-90  "}, {"094", "03"},                   {"021", std::string(66, '0')},
                   {"022", std::string(24, '0')},   {"001", "000000000001234567"},   {"066", "15032025093012"},
                   {"008", "0000000001500"}};
  // Stands in the place of the driver's context, a pointer and a size, and starts zeroed; the same
  // session serves all the cases below.
  struct {
    void* area;
    int32_t tamanho;
  } sessao{};
  ASSERT_EQ(lib->sym<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&sessao, 0), 0);
  auto gera = [&](const char* tipo) {
    return lib->sym<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(&sessao, const_cast<char*>(tipo),
                                                                               const_cast<char*>("reg.txt"), 0);
  };
  // The pointer says which of the printer's maps the case spoils, so tables and registers go
  // through the same loop.
  struct Caso {
    const char* nome;
    const char* tipo;
    std::map<std::string, std::string>* onde;
    std::string chave, valor;
  };
  // Each value falls short of its full width: 3 of 20 characters for E08, 21 of 22 for E05, 12 of
  // 18 for E06, 10 of 12 for E07, 16 of 18 for the E11 total and 11 of 13 for the E17 one.
  const Caso casos[] = {
      {"E08 de 3 caracteres", "E08", &ecf.tables, "02001", "ABC"},
      {"E05 um caractere curto", "E05", &ecf.tables, "01901", "ABCDEFGHIJ15032512345"},
      {"E06 curto", "E06", &ecf.tables, "01801", "    42150325"},
      {"E07 curto", "E07", &ecf.tables, "01701", "0102031503"},
      {"E11 com o total curto", "E11", &ecf.registers, "001", "0000000000012345"},
      {"E17 com a sangria curta", "E17", &ecf.registers, "008", "00000000015"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The whole map is copied and put back after the case, so one short value does not carry over
    // into the next.
    const auto antes = *c.onde;
    (*c.onde)[c.chave] = c.valor;
    EXPECT_EQ(gera(c.tipo), 15);
    EXPECT_EQ(yvtest::read_file("reg.txt"), "");
    *c.onde = antes;
  }
  // The length is right here and only the table is wrong, 21 where 20 was asked, so the refusal
  // cannot come from the size.
  ecf.queued[{'R', 201}] = {yvrig::DarumaPrinter::with("R021USUARIO PRIMEIRO    ")};
  EXPECT_EQ(gera("E08"), 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "");
  // With the right element the same session gives its line, which shows that the refusals before
  // left it usable.
  ecf.tables["02001"] = "USUARIO PRIMEIRO    ";
  EXPECT_EQ(gera("E08"), 0);
  EXPECT_EQ(yvtest::read_file("reg.txt"),
            "E08DR000000000012345678 FS700 H             12345678000190USUARIO PRIMEIRO    \n");
  EXPECT_EQ(lib->sym<int (*)(void*)>("ECFIF_atocotepe_termina")(&sessao), 0);

  auto contadores = lib->sym<int (*)(void*)>("FPDARUMA1_info_contadores_1");
  // Eleven digits and a final zero.
  char c[12] = {};
  // One and two characters short of the 11 in register 020.
  for (const char* curto : {"003004200", "0030042000"}) {
    SCOPED_TRACE(curto);
    ecf.registers["020"] = curto;
    EXPECT_EQ(contadores(c), 19);
  }
  ecf.registers["020"] = "00300420003";
  EXPECT_EQ(contadores(c), 0);
  EXPECT_EQ(std::string(c, 11), "00300420003");
}

}  // namespace
