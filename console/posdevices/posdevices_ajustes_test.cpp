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

// Each option after an earlier one: a value that is no number of its
// variable answers 0 and the earlier value stays. The two switches are the
// key alone (and, as every option of the hub, taken when the option begins
// with it): in the table for their coverage.
TEST(PosdevicesAjustes, StartOptionsAreReadWholeOrKeepTheValueBefore) {
  ajustes::Leitor l;
  l.nome = "libyvposdevices options";
  l.chaves = {ajustes::inteiro("VISOR_OP_ESPERA_MS_ESCRCARAC=", INT64_MIN, INT64_MAX, true),
              ajustes::inteiro("VISOR_OP_ESPERA_MS_POSCURSOR=", INT64_MIN, INT64_MAX, true),
              ajustes::inteiro("VISOR_OP_COM_CLOSE=", INT32_MIN, INT32_MAX, true),
              ajustes::so_cobertura("VISOR_OP_PROIBE_SERIAL"), ajustes::so_cobertura("TRM7100_ATIVO")};
  l.le = [](const ajustes::Ajustes& a) {
    YVIS_tespera_escrcarac = YVIS_tespera_poscursor = 0;
    YVIS_com_close = YVIS_proibe_serial = 0;
    for (const auto& [k, v] : a) (void)ECF9GERAL_tratou_arg_de_partida((k + v).c_str());
    std::map<std::string, std::string> r;
    r["VISOR_OP_ESPERA_MS_ESCRCARAC="] = std::to_string(YVIS_tespera_escrcarac);
    r["VISOR_OP_ESPERA_MS_POSCURSOR="] = std::to_string(YVIS_tespera_poscursor);
    r["VISOR_OP_COM_CLOSE="] = std::to_string(YVIS_com_close);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 5, 13 + 13 + 12));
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
  l.chaves = {ajustes::natural("tipo", 0, 9), ajustes::natural("porta", 1, 8)};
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
  EXPECT_TRUE(ajustes::passa(l, 2, 12 + 13));
}

}  // namespace
