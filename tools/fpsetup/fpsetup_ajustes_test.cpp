// fpsetup's option texts through the settings rig: each run a set-up of a
// fresh state directory in a process of its own, as the program runs,
// answered by the identity the printer then reads from it and by the
// intervention flag file; a value it refuses stops it with exit status 2
// before it writes anything. The identity keys are the printer's own
// (engine_ajustes_test holds the file's reader).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ajustes.hpp"
#include "fpsetup.hpp"
#include "motor_identidade_ajustes.hpp"
#include "motor_programacao.h"

namespace {

constexpr const char* kDir = "ecf";

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "fpsetup";
  // The printer's reader of the identity runs here too.
  motor_identidade_ajustes::acrescenta(l, "", false);
  l.chaves.push_back(ajustes::escolha("INTERVENCAO=", {"0", "1"}));
  for (ajustes::Chave& c : l.chaves) c.recusado = "(saida 2)";
  // The programming file has its reader in the engine; -v, compared by
  // hand, only shows the steps.
  for (const char* k : {"PROGRAMACAO=", "CONTADORES", "-v"}) l.chaves.push_back(ajustes::so_cobertura(k));
  l.le = [](const ajustes::Ajustes& a) {
    std::vector<std::string> args = {"fpsetup", kDir};
    bool ecf = false, fabricacao = false;
    for (const auto& [k, v] : a) {
      args.push_back(k + v);
      ecf = ecf || k == "ECF=";
      fabricacao = fabricacao || k == "FABRICACAO=";
    }
    if (!ecf) args.emplace_back("ECF=0001");
    if (!fabricacao) args.emplace_back("FABRICACAO=1234567A");
    std::filesystem::remove_all(kDir);
    return ajustes::em_processo_proprio([&args, &a] {
      std::vector<char*> argv;
      for (std::string& s : args) argv.push_back(s.data());
      argv.push_back(nullptr);
      // Its messages are no part of the answer.
      (void)std::freopen("/dev/null", "w", stderr);
      const int saida = fpsetup_executa(static_cast<int>(argv.size()) - 1, argv.data());
      std::map<std::string, std::string> r;
      if (saida != 0) {
        for (const auto& kv : a) r[kv.first] = "(saida " + std::to_string(saida) + ")";
        return r;
      }
      if (motor_le_identidade(kDir) != 1) return r;
      motor_identidade_ajustes::responde(r);
      r["INTERVENCAO="] = ::access((std::string(kDir) + "/Q47Q0003.XXX").c_str(), F_OK) == 0 ? "1" : "0";
      return r;
    });
  };
  return l;
}

TEST(FpsetupAjustes, EveryOptionIsTakenWholeOrTheSetUpStops) { EXPECT_TRUE(ajustes::passa(leitor(), 18, 75)); }

}  // namespace
