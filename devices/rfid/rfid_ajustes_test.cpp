// "YELRFID.CFG" through the settings rig: every key given every value past
// its type, read by YELRFID_configura as the POS calls it (a type with no
// link to open, so the reader alone runs) and answered by the exports that
// hand the settings over, or, for those with none, by the lines the
// configuration logs.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "rfid.h"
#include "yv_number.hpp"
#include "yvtest.hpp"

namespace {

// A time logged in seconds, answered in the unit the file gives it.
std::string em_unidades(const std::optional<std::string>& segundos, int64_t unidade) {
  const auto s = segundos ? yv::decimal_value(*segundos) : std::nullopt;
  if (!s) return "(not logged)";
  return *s % static_cast<uint64_t>(unidade) == 0 ? std::to_string(*s / static_cast<uint64_t>(unidade))
                                                  : *segundos + " s";
}

ajustes::Leitor leitor(ajustes::Log& log) {
  ajustes::Leitor l;
  l.nome = "libyvrfid";
  // The times are minutes and hours, held in seconds: at most an int of
  // them, 0 and less keep the default. The ids are held to the 9
  // characters YELRFID_pega_config hands over.
  l.chaves = {
      ajustes::natural("tempo_sem_ler", 1, INT32_MAX),
      ajustes::natural("tempo_remover_tag", 1, INT32_MAX),
      ajustes::natural("nivel_log", 0, INT32_MAX),
      ajustes::texto("serv_ip", 30),
      ajustes::natural("serv_porta", 1, 65535),
      ajustes::texto("carga", 64),
      ajustes::texto("id_eas", 9),
      ajustes::texto("id_loja", 9),
      ajustes::natural("flag", 0, 255),
  };
  l.fora = {{"BASE", "the logger's folder, from GENLOGER.CFG, read as the channel starts"}};
  l.le = [&log](const ajustes::Ajustes& a) {
    std::string cfg;
    for (const auto& [k, v] : a) cfg += k + "=" + v + "\n";
    yvtest::write_file("YELRFID.CFG", cfg);
    (void)log.novo();
    const YELRFID_serial serial{7, 3, 0, 8};
    EXPECT_EQ(YELRFID_configura(0, &serial), 0);
    const std::string linhas = log.novo();
    std::map<std::string, std::string> r;
    char ip[64];
    r["serv_ip"] = YELRFID_pega_ip_serv_segura(ip, sizeof ip);
    r["serv_porta"] = std::to_string(YELRFID_pega_porta_serv_segura());
    YELRFID_loja loja;
    YELRFID_pega_config(&loja);
    r["id_eas"] = loja.id_eas;
    r["id_loja"] = loja.id_loja;
    r["flag"] = std::to_string(loja.flag);
    // A mask without the general bits (0x43) logs none of these lines; 0 is
    // the one such mask the table gives.
    const auto mascara = ajustes::logado(linhas, "nivel_log:", '.');
    r["nivel_log"] = mascara.value_or("0");
    if (mascara) {
      r["tempo_sem_ler"] = em_unidades(ajustes::logado(linhas, "t_sem_ler:", ';'), 60);
      r["tempo_remover_tag"] = em_unidades(ajustes::logado(linhas, "t_remover_tag:", ';'), 3600);
      r["carga"] = ajustes::logado(linhas, "carga:").value_or("(not logged)");
    }
    return r;
  };
  return l;
}

// The issue's own: "serv_porta=4294967297" was handed over as 1 and
// "99999999999" as 1215752191; a time or a flag past its type, digits
// before a letter, an id cut to its field were other settings too.
TEST(RfidAjustes, EverySettingIsReadWholeOrKeepsItsDefault) {
  yvtest::log_base_here();
  ajustes::Log log("base/LGRFID");
  EXPECT_TRUE(ajustes::passa(leitor(log), 9, 77));
}

// The two values of the issue, as the POS's secure-server client would
// have asked for them: no port, never port 1 or 1215752191.
TEST(RfidAjustes, APortPastItsTypeIsNoPort) {
  const YELRFID_serial serial{7, 3, 0, 8};
  for (const char* v : {"4294967297", "99999999999", "65536", "5040x"}) {
    SCOPED_TRACE(v);
    yvtest::write_file("YELRFID.CFG", std::string("serv_porta=") + v + "\n");
    YELRFID_configura(0, &serial);
    EXPECT_EQ(YELRFID_pega_porta_serv_segura(), 0);
  }
  yvtest::write_file("YELRFID.CFG", "serv_porta=65535\n");
  YELRFID_configura(0, &serial);
  EXPECT_EQ(YELRFID_pega_porta_serv_segura(), 65535);
}

}  // namespace
