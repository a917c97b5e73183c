// The fingerprint library where a maker's SDK is missing: loaded from a
// library folder of the test's own without that SDK, as the POS loads it.
#include <gtest/gtest.h>

#include <string>

#include "biometric.h"
#include "yvtest.hpp"

namespace {

// Members are built in declaration order, so pasta exists before lib loads from it; destruction
// runs in reverse, so lib goes before the folder. Swapping the two fields would break both.
struct Biblioteca {
  yvtest::LibraryFolder pasta;
  yvtest::Library lib;
  explicit Biblioteca(const char* ausente) : pasta({{ausente, ""}}), lib(pasta / "libyvbiometric.so.u64") {}
  // F has to repeat the export's signature from biometric.h by hand; the compiler cannot check it
  // against the header.
  template <typename F>
  F f(const char* nome) const {
    return lib.sym<F>(nome);
  }
};

// The failed start still leaves CIS current, so the later calls reach its back-end. There the
// compares answer YBIOM_DIFERENTES, not a binding code.
TEST(BiomAusente, CisWithoutItsLibrary) {
  yvtest::log_base_here();
  Biblioteca b("libcis_sdk.so");
  ASSERT_TRUE(b.lib.loaded());
  EXPECT_EQ(b.f<int (*)(int)>("YBIOM_inicia")(YBIOM_SDK_CIS), 25953);
  EXPECT_NE(yvtest::read_folder("base/LGYBIOM").find("[CIS]Biometrico_Iniciar():DYNBIND=1"), std::string::npos);
  BIOMTMPL t{};
  EXPECT_EQ(b.f<int (*)(BIOMTMPL*, BIOMTMPL*)>("YBIOM_compara")(&t, &t), YBIOM_DIFERENTES);
  EXPECT_EQ(b.f<int (*)(BIOMTMPL*, BIOMTMPL*)>("YBIOM_so_compara")(&t, &t), YBIOM_DIFERENTES);
  YBIOM_contexto* ctx = nullptr;
  ASSERT_EQ(b.f<int (*)(YBIOM_contexto**)>("YBIOM_cria")(&ctx), 0);
  // The cancel stores its failure as the context's result, which is why the next call reads 25953
  // although no capture ran.
  EXPECT_EQ(b.f<int (*)(YBIOM_contexto*)>("YBIOM_cancelar_leitura")(ctx), 25953);
  EXPECT_EQ(b.f<int (*)(YBIOM_contexto*)>("YBIOM_pega_retorno")(ctx), 25953);
  EXPECT_EQ(b.f<int (*)(YBIOM_contexto**)>("YBIOM_destroi")(&ctx), 0);
  EXPECT_EQ(b.f<int (*)()>("YBIOM_finaliza")(), 25953);
}

TEST(BiomAusente, NbiobspAndCidbioWithoutTheirLibraries) {
  yvtest::log_base_here();
  {
    Biblioteca b("libNBioBSP.so");
    // Binder code 1: the library cannot be opened.
    EXPECT_EQ(b.f<int (*)(int)>("YBIOM_inicia")(YBIOM_SDK_NBIOBSP), 25901);
    uint32_t n = 0;
    EXPECT_EQ(b.f<int (*)(uint32_t*)>("YBIOM_pega_indice_de_busca")(&n), YBIOM_ERR_BIBLIOTECA);
    EXPECT_EQ(b.f<int (*)()>("YBIOM_limpa_indice_de_busca")(), 0);
    b.f<int (*)()>("YBIOM_finaliza")();
  }
  EXPECT_NE(yvtest::read_folder("base/LGYBIOM").find("pega_funcao(,,28,NBIOBSP,libNBioBSP.so,0,NBioAPI_Init)=25901."),
            std::string::npos);
}

TEST(BiomAusente, VeridisWithoutItsLibrary) {
  yvtest::log_base_here();
  Biblioteca b("libVrBio.so");
  // VERIDIS starts its SDK in YBIOM_cria, so the missing library goes unnoticed here and shows up
  // as 25921 there.
  EXPECT_EQ(b.f<int (*)(int)>("YBIOM_inicia")(YBIOM_SDK_VERIDIS), 0);
  YBIOM_contexto* ctx = nullptr;
  EXPECT_EQ(b.f<int (*)(YBIOM_contexto**)>("YBIOM_cria")(&ctx), 25921);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(b.f<int (*)(YBIOM_contexto**)>("YBIOM_destroi")(&ctx), 0);
  EXPECT_NE(yvtest::read_folder("base/LGYBIOM").find("[VERIDIS]VStartSDK():DYNBIND=1"), std::string::npos);
  b.f<int (*)()>("YBIOM_finaliza")();
}

}  // namespace
