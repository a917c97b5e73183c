// Without a reply buffer (the allocation registry has no slot to give) no
// command is sent: 44.
#include "fpepson1_teste.hpp"

// The registry of this program has no slot at all.
extern "C" __attribute__((visibility("default"))) const int YALLOC_maximo = 0;

namespace {

TEST_F(Fpepson1, SemBufferDeResposta) {
  FPLOG_modo = epson1::kLogEntrada;
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), FPEPSON1_SEM_MEMORIA);
  EXPECT_EQ(ECFIF_repete(), FPEPSON1_SEM_MEMORIA);
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
  ecf.poll();
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(FPEPSON1_porta_configurada, 0);
  std::string l = log();
  EXPECT_NE(l.find("Mem:r50."), std::string::npos);
  EXPECT_NE(l.find("Mem:r=44."), std::string::npos);
}

}  // namespace
