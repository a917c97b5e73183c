// Test helpers of the store-server client: the substitute store server of one test, its settings file, the reply documents and the text of the "LGYURL" channel.
#ifndef YV_STORESVC_TESTE_HPP
#define YV_STORESVC_TESTE_HPP

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "peer.hpp"
#include "storesvc.h"
#include "yvtest.hpp"

namespace storesvc_teste {

// The server's answer of an operation: its document escaped into "return".
inline std::string documento(const std::string& raiz, const std::string& resultado,
                             const std::string& resto = "") {
  return "<" + raiz + "><RESULTADO>" + resultado + "</RESULTADO>" + resto + "</" + raiz + ">";
}

// A JSON string of a Latin-1 text (the server reads its scripts as Latin-1).
inline std::string json(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      r += u;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// Every file of the channel, which writes under the working directory when
// "GENLOGER.CFG" names no base.
inline std::string log_yurl() {
  std::string s;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator("LGYURL", ec))
    if (e.is_regular_file()) s += yvtest::read_file(e.path().string());
  return s;
}

// A test with the substitute store server: the regular server's general
// settings file points at it, under the test's own tag.
class ComServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servidor.ok()) << "the store server runs under CTest only";
    PDVYMWS_log_opcoes = 0;
    configura("YMWS0000.CFG");
  }
  void TearDown() override { PDVYMWS_log_opcoes = 0; }

  void configura(const std::string& arquivo, const std::string& mais = "") {
    yvtest::write_file(arquivo, "endereco=" + servidor.lugar() + "\n" + mais);
  }
  // One reply for every operation, or a JSON object by operation.
  void responde(const std::string& resposta) { servidor.script("{\"*\":" + resposta + "}"); }
  void responde_retorno(const std::string& texto) { responde("{\"return\":" + json(texto) + "}"); }
  yvtest::HttpRequest ultima() const {
    auto rs = servidor.requests();
    return rs.empty() ? yvtest::HttpRequest{} : rs.back();
  }

  yvtest::HttpPeer servidor{"storesrv"};
};

}  // namespace storesvc_teste

#endif
