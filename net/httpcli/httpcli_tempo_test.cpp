// URL client time-outs against a peer that never answers, on a monotonic clock twenty times faster than the real one.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "httpcli.h"
#include "httpcli_teste.hpp"
#include "monoclock.hpp"
#include "peer.hpp"

namespace {

using httpcli_teste::Buffer;
using httpcli_teste::Handle;

// Nothing of the request sent counts as a connection failure unless flag 16
// turns the progress count off; a body that went out makes it a time-out.
TEST(YurlTempo, ServidorMudo) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  peer.script(R"({"silent":true})");
  yvtest::write_file("F16.CFG", "flags=16\n");
  struct Caso {
    const char* nome;
    const char* cfg;
    const char* corpo;
    int esperado;
  };
  const Caso casos[] = {
      {"GET", nullptr, nullptr, YURL_ERRO_CONEXAO},
      {"GET flag 16", "F16.CFG", nullptr, YURL_ERRO_TIMEOUT},
      {"POST", nullptr, "<dados/>", YURL_ERRO_TIMEOUT},
  };
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    const auto& c = casos[i];
    SCOPED_TRACE(c.nome);
    Handle h;
    if (c.cfg != nullptr) YURL_carrega_uma_config(h, c.cfg);
    YURL_guarda_url(h, peer.url("/mudo").c_str());
    if (c.corpo != nullptr) YURL_guarda_http_dados(h, c.corpo, -1);
    Buffer b;
    // The time-out runs fast only once the peer holds the whole request:
    // how a time-out is reported depends on whether the body went out, and
    // a loaded machine may not have sent it within a fast second.
    yvtest::AceleraQuando acelera(20, [&] { return peer.requests().size() > i; });
    EXPECT_EQ(YURL_exec_string(h, b), c.esperado);
    EXPECT_TRUE(acelera.acelerou());
  }
  EXPECT_EQ(peer.requests().size(), 3u);
}

}  // namespace
