// The receipt-emulator driver's settings through the settings rig, loaded
// by file name as the POS loads it: "BIBLIOTECA" of "FPRECEIPT.CFG", read
// at the first command, answered by the name the driver logs as it loads
// the library ("IYRCB=[name]."), every name a link to the stand-in emulator
// library; a name it refuses ends the process (exit status 90), so each run
// is a process of its own. The front end's one option, kept and read by
// nothing, answers whether it was taken.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "ajustes.hpp"
#include "yvtest.hpp"

namespace {

const std::string kNome59(59, 'x');

std::string log_ecf() {
  std::string tudo;
  const std::filesystem::path dir = std::filesystem::current_path() / "base" / "LOG_ECF";
  if (std::filesystem::exists(dir))
    for (const auto& f : std::filesystem::directory_iterator(dir)) tudo += yvtest::read_file(f.path().string());
  return tudo;
}

ajustes::Leitor leitor(const yvtest::LibraryFolder& pasta) {
  ajustes::Leitor l;
  l.nome = "libyvfpreceipt";
  // A name is needed: an empty one loads nothing, as a name too long.
  ajustes::Chave biblioteca = ajustes::texto("BIBLIOTECA", 59);
  biblioteca.minimo = 1;
  biblioteca.recusado = "(saida 90)";
  ajustes::Chave opcoes = ajustes::inteiro("REDIRECIONADOR_OPCOES=", INT32_MIN, INT32_MAX);
  opcoes.recusado = "(recusado)";
  l.chaves = {biblioteca, opcoes};
  l.fora = {{"BASE", "the logger's folder, from GENLOGER.CFG, read as the channel starts"}};
  l.le = [&pasta](const ajustes::Ajustes& a) {
    ajustes::Ajustes cfg, opcoes;
    for (const auto& kv : a) (kv.first == "BIBLIOTECA" ? cfg : opcoes).push_back(kv);
    // Runs of the option load the stand-in by its own name.
    if (cfg.empty()) cfg.emplace_back("BIBLIOTECA", "rpestub");
    ajustes::escreve("FPRECEIPT.CFG", cfg);
    std::filesystem::remove_all("base");
    int saida = 0;
    auto r = ajustes::em_processo_proprio(
        [&] {
          std::filesystem::create_directory("base");
          yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
          yvtest::Library driver(pasta / "libyvfpreceipt.so.u64");
          *driver.sym<uint8_t*>("FPLOG_modo") = 1;
          std::map<std::string, std::string> r{{"REDIRECIONADOR_OPCOES=", "(nenhum)"}};
          const auto tratou = driver.sym<int (*)(const char*)>("ECFIF_tratou_argumento");
          for (const auto& [k, v] : opcoes) r[k] = tratou((k + v).c_str()) == 1 ? v : "(recusado)";
          (void)driver.sym<int (*)(int, const char*)>("ECFIF_exec_argum")(27, "%2");
          driver.sym<void (*)()>("FPLOG_fecha")();
          const std::string log = log_ecf();
          const std::size_t i = log.rfind("IYRCB=[");
          const std::size_t f = i == std::string::npos ? i : log.find("].", i);
          r["BIBLIOTECA"] = f == std::string::npos ? "(nenhum)" : log.substr(i + 7, f - i - 7);
          return r;
        },
        &saida);
    if (r.empty()) r = {{"BIBLIOTECA", "(saida " + std::to_string(saida) + ")"}, {"REDIRECIONADOR_OPCOES=", "(nenhum)"}};
    return r;
  };
  return l;
}

TEST(FpreceiptAjustes, TheLibraryNameIsTakenWholeOrTheDriverLoadsNone) {
  yvtest::write_file("RPESTUB.CFG", "7FF2|*|0|\n");
  const yvtest::LibraryFolder pasta({{"libyv" + kNome59 + ".so.u64", "libyvrpestub.so.u64"},
                                     {"libyv2147483648.so.u64", "libyvrpestub.so.u64"}});
  EXPECT_TRUE(ajustes::passa(leitor(pasta), 2, 5 + 12));
}

}  // namespace
