// The libraries as a POS integrator loads them: two drivers in one process,
// drivers unloaded and loaded again, and the libraries that a driver or a
// facade loads itself going away when they are done with them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace {

std::string caminho(const std::string& arquivo) { return yvtest::libdir() + "/" + arquivo; }

// A library loaded by path with the given mode, closed at the end of scope.
class Carregada {
 public:
  Carregada(const std::string& arquivo, int modo) : h_(dlopen(caminho(arquivo).c_str(), modo)) {
    EXPECT_NE(h_, nullptr) << dlerror();
  }
  ~Carregada() { fecha(); }
  Carregada(const Carregada&) = delete;
  Carregada& operator=(const Carregada&) = delete;

  void fecha() {
    if (h_ != nullptr) dlclose(h_);
    h_ = nullptr;
  }
  template <typename T>
  T* sym(const char* nome) const {
    void* p = h_ != nullptr ? dlsym(h_, nome) : nullptr;
    EXPECT_NE(p, nullptr) << nome;
    return reinterpret_cast<T*>(p);
  }

 private:
  void* h_;
};

bool mapeada(const std::string& arquivo) {
  void* h = dlopen(caminho(arquivo).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

using Operacao = int();
using TextoOp = int(const char*);
using ExecArgum = int(int, const char*);
constexpr int kServico = 27;  // the service command; "%2" sets the emulator's operating mode

class Integracao : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("base");
    yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
    yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=rpestub\n");
    yvtest::write_file("RPESTUB.CFG", "38|*|0|\n3B|*|0|4142\n");
  }
};

// The simulated printer loaded first for the whole process, as a POS that
// links it does, and the receipt-emulator driver after it: each runs its own
// operations and keeps its own reply buffer. Without a state directory the
// simulated printer answers 39; the receipt driver reaches its emulator.
TEST_F(Integracao, DoisDriversCadaUmComOsSeus) {
  Carregada virtual_("libyvfpvirtual.so.u64", RTLD_NOW | RTLD_GLOBAL);
  Carregada recibo("libyvfpreceipt.so.u64", RTLD_NOW | RTLD_GLOBAL);
  EXPECT_EQ(recibo.sym<ExecArgum>("ECFIF_exec_argum")(kServico, "%2"), 0);
  EXPECT_EQ(recibo.sym<Operacao>("ECFIF_inicio_venda")(), 0);
  EXPECT_EQ(recibo.sym<TextoOp>("ECFIF_registra")("ITEM 1"), 0);
  EXPECT_EQ(*recibo.sym<int>("ECFIF_tam_retorno"), 2);
  EXPECT_EQ(std::string(recibo.sym<char>("ECFIF_retornado"), 2), "AB");
  EXPECT_NE(yvtest::read_file("RPESTUB.LOG").find("exec 3B \"ITEM 1\""), std::string::npos);

  EXPECT_EQ(virtual_.sym<Operacao>("ECFIF_inicio_venda")(), 39);
  EXPECT_EQ(std::string(recibo.sym<char>("ECFIF_retornado"), 2), "AB");
  EXPECT_NE(virtual_.sym<char>("ECFIF_retornado"), recibo.sym<char>("ECFIF_retornado"));
}

// The last dlclose unloads a driver and everything it brought; loaded again,
// its state starts over. The receipt driver's end of protocol unloads the
// emulator library it loaded.
TEST_F(Integracao, DescarregaERecarrega) {
  const std::string driver = "libyvfpreceipt.so.u64";
  ASSERT_FALSE(mapeada(driver));
  {
    Carregada recibo(driver, RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(recibo.sym<ExecArgum>("ECFIF_exec_argum")(kServico, "%2"), 0);
    EXPECT_EQ(recibo.sym<Operacao>("ECFIF_inicio_venda")(), 0);
    EXPECT_TRUE(mapeada("libyvrpestub.so.u64"));
    EXPECT_EQ(*recibo.sym<std::int32_t>("ECFIF_ultimo_comando"), 0x38);
    recibo.sym<void()>("ECFIF_fim_protocolo")();
    EXPECT_FALSE(mapeada("libyvrpestub.so.u64"));
    // Loaded again, the emulator starts without an operating mode.
    EXPECT_EQ(recibo.sym<Operacao>("ECFIF_inicio_venda")(), 39);
    EXPECT_TRUE(mapeada("libyvrpestub.so.u64"));
  }
  EXPECT_FALSE(mapeada(driver));
  EXPECT_FALSE(mapeada("libyvrpestub.so.u64"));
  EXPECT_FALSE(mapeada("libyvfpshared.so.u64"));

  Carregada recibo(driver, RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(*recibo.sym<std::int32_t>("ECFIF_ultimo_comando"), 0);
}

// The message-queue facade unloads the AMQP wrapper at its end.
TEST_F(Integracao, FilaDescarregaOEmpacotador) {
  Carregada fila("libyvmsgqueue.so.u64", RTLD_NOW | RTLD_LOCAL);
  ASSERT_EQ(fila.sym<Operacao>("YFILAMSG_inicializa")(), 0);
  void* h = nullptr;
  ASSERT_EQ(fila.sym<int(int*, void**)>("YFILAMSG_cria")(nullptr, &h), 0);
  EXPECT_TRUE(mapeada("libyvamqp.so.u64"));
  EXPECT_EQ(fila.sym<int(void**)>("YFILAMSG_destroi")(&h), 0);
  fila.sym<void()>("YFILAMSG_termina")();
  EXPECT_FALSE(mapeada("libyvamqp.so.u64"));
}

}  // namespace
