// The device hub's settings through the settings rig: the start options of
// ECF9GERAL_tratou_arg_de_partida and the keypad's text of YPIN_configura.
// Both compare their keys by hand: the key list was taken from the readers.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "posdevices.h"
#include "rig.hpp"
#include "visor.h"
#include "ypin.h"

namespace {

using ajustes::Tipo;

// Each option after an earlier one: a value that is no number of its
// variable answers 0 and the earlier value stays. The two flags are the key
// alone; the key followed by any text is taken the same way (a prefix
// match, as every option of the hub), so they hold "on" for every value.
TEST(PosdevicesAjustes, StartOptionsAreReadWholeOrKeepTheValueBefore) {
  ajustes::Leitor l;
  l.nome = "libyvposdevices options";
  ajustes::Chave proibe{"VISOR_OP_PROIBE_SERIAL", Tipo::Escolha, 0, 0, 0, {""}};
  proibe.recusado = "";
  ajustes::Chave trm = proibe;
  trm.nome = "TRM7100_ATIVO";
  l.chaves = {{"VISOR_OP_ESPERA_MS_ESCRCARAC=", Tipo::Inteiro, INT64_MIN, INT64_MAX},
              {"VISOR_OP_ESPERA_MS_POSCURSOR=", Tipo::Inteiro, INT64_MIN, INT64_MAX},
              {"VISOR_OP_COM_CLOSE=", Tipo::Inteiro, INT32_MIN, INT32_MAX},
              proibe,
              trm};
  for (size_t i = 0; i < 3; ++i) l.chaves[i].anterior = true;
  l.le = [](const ajustes::Ajustes& a) {
    YVIS_tespera_escrcarac = YVIS_tespera_poscursor = 0;
    YVIS_com_close = YVIS_proibe_serial = 0;
    std::map<std::string, std::string> r;
    for (const auto& [k, v] : a) {
      const int tomou = ECF9GERAL_tratou_arg_de_partida((k + v).c_str());
      if (k == "TRM7100_ATIVO") r[k] = tomou == 1 ? "" : "(not taken)";
    }
    r["VISOR_OP_ESPERA_MS_ESCRCARAC="] = std::to_string(YVIS_tespera_escrcarac);
    r["VISOR_OP_ESPERA_MS_POSCURSOR="] = std::to_string(YVIS_tespera_poscursor);
    r["VISOR_OP_COM_CLOSE="] = std::to_string(YVIS_com_close);
    r["VISOR_OP_PROIBE_SERIAL"] = YVIS_proibe_serial == 1 ? "" : "(off)";
    if (r.count("TRM7100_ATIVO") == 0) r["TRM7100_ATIVO"] = "(not given)";
    return r;
  };
  const auto r = ajustes::roda(l);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.chaves, 5);
  EXPECT_EQ(r.valores, 13 + 13 + 12 + 3 + 3);
}

// "type,port" after the keypad was set to type 1 on port 2: a type that is
// no number of 0 to 9 answers 1 and changes nothing (an empty text or a
// letter was type 0, no keypad); a port that is no number of 1 to 8 is
// port 2. The Gertec and KT44 types program the keyboard on the port.
TEST(PosdevicesAjustes, KeypadTextIsReadWholeOrChangesNothing) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  yvrig::Line linha(2);
  ajustes::Leitor l;
  l.nome = "libyvposdevices YPIN_configura";
  l.chaves = {{"tipo", Tipo::Natural, 0, 9}, {"porta", Tipo::Natural, 1, 8}};
  l.le = [](const ajustes::Ajustes& a) {
    EXPECT_EQ(YPIN_configura("1"), 0);
    std::string tipo = "1", porta;
    bool com_porta = false;
    for (const auto& [k, v] : a) {
      if (k == "tipo") tipo = v;
      if (k == "porta") {
        porta = v;
        com_porta = true;
      }
    }
    (void)YPIN_configura((com_porta ? tipo + "," + porta : tipo).c_str());
    return std::map<std::string, std::string>{{"tipo", std::to_string(YPIN_tipo)},
                                              {"porta", std::to_string(YPIN_porta)}};
  };
  const auto r = ajustes::roda(l);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.chaves, 2);
  EXPECT_EQ(r.valores, 12 + 13);
}

}  // namespace
