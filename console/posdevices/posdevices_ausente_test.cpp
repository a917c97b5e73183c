// The hub loaded, as a POS loads it, from a library folder without the keyboard makers' libraries: each layer answers its failure and the binder's one log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "posdevices_teste.hpp"
#include "yvtest.hpp"

namespace {

class SemFabricantes : public ::testing::Test, public pdteste::Registro {
 protected:
  ~SemFabricantes() override {
    if (hub.loaded()) hub.sym<void (*)()>("POSDEVICESLOG_termina")();
  }

  yvtest::LibraryFolder pasta{{"libTecMgertec.so.1", ""},
                              {"libMopGertec.so.2", ""},
                              {"libTecEGertec.so.1", ""},
                              {"libsk_access.so", ""}};
  yvtest::Library hub{pasta / "libyvposdevices.so.u64"};
};

}  // namespace

TEST_F(SemFabricantes, EachLayerAnswersItsFailure) {
  ASSERT_TRUE(hub.loaded());
  EXPECT_EQ(hub.sym<int (*)()>("YVISL_gtec44usb_limpa")(), -1);  // the open's -2 is no 1
  EXPECT_EQ(linhas_com("G44U").size(), 1u);
  EXPECT_EQ(linhas_com("pega_funcao(,,9,G44U,libTecMgertec.so.1,0,OpenTecM)=20901.").size(), 1u);

  EXPECT_EQ(hub.sym<int (*)()>("ECF9L_itec55usb_inicia_teclado")(), 20901);
  EXPECT_EQ(hub.sym<int (*)(int)>("ECF9L_gertec_tec_inicia_teclado")(21), 20901);
  EXPECT_EQ(linhas_com("pega_funcao(,,10,GTEC,libTecEGertec.so.1,0,TEC_Open_USB_55)=20901.").size(), 1u);
  EXPECT_EQ(hub.sym<int (*)()>("ECF9L_smaktec_inicia_teclado")(), -2);
  EXPECT_EQ(linhas_com("smaktec_inicia_teclado()=20901.").size(), 1u);

  *hub.sym<int32_t*>("YVIS_tipo") = 13;
  EXPECT_EQ(hub.sym<int (*)()>("ECF9GERAL_inicializa")(), 0);  // the start's failure is not passed on
}

// A binding failure of the SMAK key data is logged with the length of the
// caller's buffer text, never the text.
TEST_F(SemFabricantes, SmakDataFailureLogsNoKeys) {
  ASSERT_TRUE(hub.loaded());
  *hub.sym<int32_t*>("YVIS_proibe_serial") = 1;  // the open binds nothing
  char bloco[8] = "4321";
  EXPECT_EQ(hub.sym<int (*)(char*, int)>("YVISL_smaktec_trata_dados_serial")(bloco, sizeof bloco), 0);
  EXPECT_EQ(linhas_com("smaktec_trata_dados_serial(4 caracteres,8)=20901.").size(), 1u);
  EXPECT_EQ(log().find("4321"), std::string::npos);
  EXPECT_EQ(hub.sym<int (*)()>("YVISL_smaktec_tem_dados_serial")(), 0);
  EXPECT_EQ(hub.sym<int (*)()>("YVISL_smaktec_limpa")(), -2);
}
