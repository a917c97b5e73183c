// The HTTP file server's "YSRVHTTP.CFG" through the settings rig: each run
// makes a server with port 0, a context that listens on no port, so the
// settings are read as at every creation and answered by the record. The
// port itself is the creation's argument here; a port of the file is
// listened on at once (see websock_srvhttp_test), and is in the table for
// its coverage.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "srvhttp.h"
#include "yvtest.hpp"

namespace {

TEST(WebsockAjustes, FileServerSettingsAreReadWholeOrKeepTheirDefaults) {
  ajustes::Leitor l;
  l.nome = "libyvwebsock YSRVHTTP.CFG";
  // A folder past its 255 characters makes no server; an empty one is ".".
  ajustes::Chave pasta = ajustes::texto("PATH_LOCAL", YSRVHTTP_MAX_DIRETORIO - 1, false, true);
  pasta.recusado = "(no server)";
  ajustes::Chave timeout = ajustes::inteiro("TIMEOUT", INT32_MIN, INT32_MAX);
  timeout.ajusta = [](int64_t v) { return v < 10 ? 10 : v; };  // milliseconds, at least 10
  l.chaves = {ajustes::so_cobertura("PORT"), pasta, ajustes::inteiro("NIVEL_LOG", INT32_MIN, INT32_MAX), timeout,
              ajustes::inteiro("MAX_CONEXOES", INT32_MIN, INT32_MAX), ajustes::inteiro("OPCOES", INT32_MIN, INT32_MAX)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("YSRVHTTP.CFG", a);
    YSRVHTTP_SRV* srv = YSRVHTTP_cria_com_porta_servidor(0, nullptr);
    if (srv == nullptr) {
      std::map<std::string, std::string> nenhum;
      for (const auto& [k, v] : a) nenhum[k] = "(no server)";
      return nenhum;
    }
    std::map<std::string, std::string> r{{"PATH_LOCAL", YSRVHTTP_pega_diretorio_base(srv)},
                                         {"NIVEL_LOG", std::to_string(srv->nivel_log)},
                                         {"TIMEOUT", std::to_string(srv->timeout)},
                                         {"MAX_CONEXOES", std::to_string(srv->max_conexoes)},
                                         {"OPCOES", std::to_string(srv->opcoes)}};
    YSRVHTTP_destroi(srv);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 6, 5 + 4 * 12));
}

// The file's port, listened on: one of 1 to 65535 is taken, anything else
// (0, which listened on none, past 16 bits, which made no server) leaves the
// default 8877.
TEST(WebsockAjustes, FileServerPortIsAPortOrTheDefault) {
  if (!yvtest::hold_port(8877)) GTEST_SKIP() << "port 8877 is taken on this machine";
  const uint16_t porta = yvtest::port();
  for (const std::string& v : {std::string("0"), std::string("65536"), std::string("-1"), std::string("80x"),
                               std::string("4294967297"), std::to_string(porta)}) {
    SCOPED_TRACE(v);
    yvtest::write_file("YSRVHTTP.CFG", "PORT=" + v + "\n");
    YSRVHTTP_SRV* srv = YSRVHTTP_cria_servidor(nullptr);
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(YSRVHTTP_pega_porta(srv), v == std::to_string(porta) ? porta : 8877);
    YSRVHTTP_destroi(srv);
  }
}

}  // namespace
