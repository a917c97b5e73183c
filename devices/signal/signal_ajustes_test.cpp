// "YSINALIZ_QUADIMOR_ARDUINO.CFG" through the settings rig. The library
// reads the file once per process, at the first start of the Arduino box:
// each run loads it afresh by file name, as a POS does, starts the box (no
// device answers at these paths) and reads the line the start logs.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "yvtest.hpp"

namespace {

TEST(SignalAjustes, TheArduinoSettingsAreReadWholeOrKeepTheirDefaults) {
  yvtest::log_base_here();
  ajustes::Log log("base/LGYSINAL");
  ajustes::Leitor l;
  l.nome = "libyvsignal";
  l.chaves = {ajustes::texto("linux_device", 48), ajustes::natural("modelo", 0, INT32_MAX)};
  l.fora = {{"BASE", "the logger's folder, from GENLOGER.CFG, read as the channel starts"}};
  l.le = [&log](const ajustes::Ajustes& a) {
    std::string cfg;
    for (const auto& [k, v] : a) cfg += k + "=" + v + "\n";
    yvtest::write_file("YSINALIZ_QUADIMOR_ARDUINO.CFG", cfg);
    (void)log.novo();
    {
      yvtest::Library lib("libyvsignal.so.u64");
      EXPECT_EQ(lib.sym<int (*)(int)>("YSINALIZ_iniciou")(4), 0);
      lib.sym<int (*)(int)>("YSINALIZ_encerra")(4);
    }
    const std::string linhas = log.novo();
    std::string dispositivo = ajustes::logado(linhas, "linux_device=").value_or("(not logged)");
    if (!dispositivo.empty() && dispositivo.back() == '.') dispositivo.pop_back();
    return std::map<std::string, std::string>{
        {"linux_device", dispositivo},
        {"modelo", ajustes::logado(linhas, "QUADIMORARDU:modelo=", ' ').value_or("(not logged)")}};
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 5 + 10));
}

}  // namespace
