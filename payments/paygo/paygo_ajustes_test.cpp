// The payment terminal client's configuration tokens through the settings
// rig, handed to YPAYGO_TratouConfiguracao one after another as the POS
// does and read back from the session record (its fields are the
// library's, readable). A value that does not fit keeps the value before
// it: a port outside 0-65535 or a geometry out of range is consumed and
// ignored, any other is not consumed. The key list was taken from the
// reader; the port key carries the POS number (7 here).
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "ypaygo.h"

namespace {

TEST(PaygoAjustes, TokensAreReadWholeOrKeepTheValueBefore) {
  ajustes::Leitor l;
  l.nome = "YPAYGO_TratouConfiguracao";
  l.chaves = {ajustes::natural("PORT_PDV07=", 0, 65535, true),
              ajustes::texto("IP_SERVIDOR=", 28, true),
              ajustes::natural("LINHAS_DISPLAY=", 2, 6, true),
              ajustes::natural("COLUNAS_DISPLAY=", 16, 24, true),
              ajustes::inteiro("TAM_PADDING=", INT32_MIN, INT32_MAX, true),
              ajustes::inteiro("NUM_PADDING=", INT32_MIN, INT32_MAX, true),
              ajustes::inteiro("MAX_PADDING=", INT32_MIN, INT32_MAX, true)};
  l.le = [](const ajustes::Ajustes& a) {
    YPAYGO_sessao* s = nullptr;
    EXPECT_EQ(YPAYGO_Inicializar(&s, 7, 0), 0);
    for (const auto& [k, v] : a) (void)YPAYGO_TratouConfiguracao(s, (k + v).c_str());
    std::map<std::string, std::string> r{{"PORT_PDV07=", std::to_string(s->cnx.tcp.porta)},
                                         {"IP_SERVIDOR=", s->cnx.tcp.endereco},
                                         {"LINHAS_DISPLAY=", std::to_string(s->parametros[36])},
                                         {"COLUNAS_DISPLAY=", std::to_string(s->parametros[37])},
                                         {"TAM_PADDING=", std::to_string(s->tam_padding)},
                                         {"NUM_PADDING=", std::to_string(s->num_padding)},
                                         {"MAX_PADDING=", std::to_string(s->max_bloco_teclas)}};
    (void)YPAYGO_Terminar(&s);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 7, 81));
}

}  // namespace
