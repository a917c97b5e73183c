// The deliverable loaded by file name, as the POS loads it, with the shared
// fiscal-printer library coming along: the serial speed it configures from
// its own default, its own option and the shared option, which all reach the
// one speed variable of the process; the version and the block descriptor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "epsonsim.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

struct Descritor {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;
  uint8_t flags;
};

class Fpepson1Carga : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = std::make_unique<yvtest::Library>("libyvfpepson1.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
    *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = yvrig::step;
  }
  void TearDown() override {
    if (lib->loaded()) *lib->sym<void (**)()>("FPSHARED_pfunc_escalador") = nullptr;
  }
  int opcao(const char* texto) { return lib->sym<int (*)(const char*)>("ECFIF_tratou_argumento")(texto); }
  int comando() { return lib->sym<int (*)(int, int)>("FPEPSON1_exec_argum")(0x0A01, 0); }
  speed_t velocidade() {
    struct termios t;
    return linha.host_settings(&t) ? cfgetospeed(&t) : B0;
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  yvrig::EpsonPrinter ecf{linha};
  std::unique_ptr<yvtest::Library> lib;
};

TEST_F(Fpepson1Carga, VelocidadePadrao19200) {
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_veloc_serial"), 8);
  EXPECT_EQ(comando(), 0);
  EXPECT_EQ(velocidade(), B19200);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].sequence, 0x81);
}

TEST_F(Fpepson1Carga, OpcaoDoDriverPede38400) {
  EXPECT_EQ(opcao("fpepson1_veloc=38400"), 1);
  EXPECT_EQ(comando(), 0);
  EXPECT_EQ(velocidade(), B38400);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_veloc_serial"), 9);
}

TEST_F(Fpepson1Carga, OutraVelocidadeDoDriverNaoMuda) {
  EXPECT_EQ(opcao("FPEPSON1_VELOC=57600"), 1);
  EXPECT_EQ(comando(), 0);
  EXPECT_EQ(velocidade(), B19200);
}

// The shared parser takes ECF_VELOC= and writes the variable the driver reads.
TEST_F(Fpepson1Carga, OpcaoCompartilhadaChegaAoDriver) {
  EXPECT_EQ(opcao("ECF_VELOC=9600"), 1);
  EXPECT_EQ(*lib->sym<int32_t*>("ECFIF_veloc_serial"), 7);
  EXPECT_EQ(comando(), 0);
  EXPECT_EQ(velocidade(), B9600);
}

TEST_F(Fpepson1Carga, VersaoEBloco) {
  EXPECT_STREQ(lib->sym<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFIF 1.15.2");
  EXPECT_STREQ(lib->sym<const char*>("ECFIF_texto_id_versao"), "ECFIF 1.15.2");
  auto* d = lib->sym<Descritor* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(static_cast<void*>(d), lib->sym<void*>("ECFIF_nvmem"));
  EXPECT_NE(d->bloco, nullptr);
  EXPECT_EQ(d->tamanho, 2684);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(lib->sym<int (*)()>("ECFIF_envelope_suportado")(), 1);
}

// The fiscal memory to a file and a register session through the
// deliverable's own entries (the shared library has bodies of the same
// names that answer 15).
TEST_F(Fpepson1Carga, MemoriasERegistrosPelaBiblioteca) {
  ecf.records = yvrig::EpsonPrinter::Records::tm_t88();
  ecf.memories.emplace();
  ecf.memories->mf_lines = {"A", "B"};
  auto mf_em_arq = lib->sym<int (*)(const char*, int*, const char*, int)>("ECFIF_mf_em_arq_por_reducao");
  EXPECT_EQ(mf_em_arq("mf.txt", nullptr, "00010002", 1), 0);
  EXPECT_EQ(yvtest::read_file("mf.txt"), "A\nB\n");
  struct {
    void* area;
    int32_t tamanho;
  } sessao{};
  EXPECT_EQ(lib->sym<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&sessao, 0), 0);
  EXPECT_EQ(lib->sym<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(
                &sessao, const_cast<char*>("E08"), const_cast<char*>("e08.txt"), 0),
            0);
  EXPECT_EQ(yvtest::read_file("e08.txt").size(), 79u);
  EXPECT_EQ(lib->sym<int (*)(void*)>("ECFIF_atocotepe_termina")(&sessao), 0);
  EXPECT_EQ(sessao.area, nullptr);
}

// An answer belongs to its command. The printer sends a 0x090D answer too
// long to take (refused with 36) and then sends it again while the next
// command waits; it answers a command after the driver gave up on it (37)
// while the next one waits; and it sends the end of another overlong answer
// after the driver refused it. Each next command answers 0 with its own
// answer, never bytes of the earlier one.
TEST_F(Fpepson1Carga, RespostaDeOutroComandoNuncaTomada) {
  using Ecf = yvrig::EpsonPrinter;
  const std::string status(6, '\0');
  auto final_com = [&](unsigned char sequencia, const std::string& campo) {
    return Ecf::frame(sequencia, {status.substr(0, 2), status.substr(0, 2), status.substr(0, 2), "", "", campo});
  };
  int longas = 0;
  ecf.script = [&](const Ecf::Request& r) {
    Ecf::Answer a;
    if (r.command == 0x090D) {
      const std::string longo = final_com(r.sequence, std::string(4600, 'L'));
      a.fault = Ecf::Fault::kSilence;
      if (++longas == 1)
        a.then = {{0, "\x06" + longo}, {500, "\x06" + final_com(r.sequence, std::string(295, 'r'))}};
      else  // the frame's end at the line's pace, after the driver refused it
        a.then = {{0, "\x06" + longo.substr(0, 3000)}, {5, longo.substr(3000, 1400)}, {50, longo.substr(4400)}};
    } else {
      a.fields = {r.command == 0x0A43 ? "tarde" : "proprio"};
      if (r.command == 0x0A43) a.delay_ms = 10000;
    }
    return a;
  };
  auto exec = lib->sym<int (*)(int, int)>("FPEPSON1_exec_argum");
  auto resposta = [&] {
    return std::string(reinterpret_cast<const char*>(*lib->sym<unsigned char**>("ECFIF_buffer_protocolo")),
                       static_cast<std::size_t>(*lib->sym<int32_t*>("ECFIF_tam_resposta_ecf")));
  };
  struct Passo {
    uint16_t comando;
    int resultado;
  };
  const Passo passos[] = {{0x090D, 36}, {0x0A42, 0}, {0x0A43, 37}, {0x0A44, 0}, {0x090D, 36}, {0x0A45, 0}};
  for (const auto& p : passos) {
    SCOPED_TRACE(p.comando);
    EXPECT_EQ(exec(p.comando, 0), p.resultado);
    if (p.resultado == 0) {
      EXPECT_EQ(resposta(), status + "proprio");
    }
  }
  // Every whole answer was acknowledged, the stale ones too.
  ecf.poll();
  EXPECT_EQ(ecf.acks, 5);
}

}  // namespace
