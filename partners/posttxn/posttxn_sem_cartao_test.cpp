// The discount-card check where the partner's library is missing: the library set is loaded from a folder of its own without it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "posttxn.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;

// The deliverables seen through links in a folder of the test, where the
// binder finds no "spaceCardInterface.so" beside them.
TEST(CartaoAusente, MissingLibrary) {
  fs::create_directory("sem");
  for (const auto& f : fs::directory_iterator(yvtest::libdir())) {
    const std::string nome = f.path().filename().string();
    if (nome.rfind("libyv", 0) == 0 && nome.size() > 7 && nome.compare(nome.size() - 7, 7, ".so.u64") == 0)
      fs::create_symlink(f.path(), fs::path("sem") / nome);
  }
  ASSERT_FALSE(fs::exists("sem/spaceCardInterface.so"));
  yvtest::Library lib((fs::current_path() / "sem" / "libyvposttxn.so.u64").string());
  ASSERT_TRUE(lib.loaded()) << dlerror();
  auto cria = lib.sym<void (*)(YFIMTRN_objeto*)>("YFIMTRN_cria");
  auto destroi = lib.sym<void (*)(YFIMTRN_objeto*)>("YFIMTRN_destroi");
  auto inicializa = lib.sym<int (*)(YFIMTRN_objeto*, int)>("YFIMTRN_inicializou_com_valor");
  auto notifica = lib.sym<int (*)(YFIMTRN_objeto*, int, int, int, long, const char*, const FIXVAL*)>("YFIMTRN_notifica");
  YFIMTRN_objeto h;
  cria(&h);
  ASSERT_EQ(inicializa(&h, 4), 1);
  const FIXVAL v{};
  for (int vez = 0; vez < 2; ++vez) {  // the failed binding is kept, and answers the same
    SCOPED_TRACE(vez);
    EXPECT_EQ(notifica(&h, 1, 1, 1, 1, "1", &v), 0);
    EXPECT_STREQ(h.estado->exibicao, "Falha de configuracao");
    EXPECT_EQ(h.estado->timeout, 5);
    EXPECT_EQ(h.estado->resultado, 4);
    EXPECT_STREQ(h.estado->titulo, "Estacionamento");
  }
  destroi(&h);
  const std::string log = yvtest::read_folder("LGYURL");
  EXPECT_NE(log.find("{NEPOS2}pega_funcao(,,3,NEPOS2,spaceCardInterface.so,0,spn_initializeDll)=1."),
            std::string::npos) << log;
}
