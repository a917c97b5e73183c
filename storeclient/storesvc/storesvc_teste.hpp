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

// A request document of the caller, loaded from its text.
inline YXML* carrega(const std::string& texto) {
  YXML* h = nullptr;
  EXPECT_EQ(YXML_carrega_string(&h, texto.c_str()), 0) << texto;
  return h;
}

// The text a document is sent as, escaped as a member of the request.
inline std::string como_membro(YXML** documento) {
  char* texto = nullptr;
  EXPECT_EQ(YXML_grava_xml_em_string(documento, &texto), 0);
  std::string escapado;
  for (const char* p = texto; p != nullptr && *p != '\0'; ++p)
    escapado += *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : *p == '&' ? "&amp;" : std::string(1, *p);
  YXML_libera_string_gravado(documento);
  return escapado;
}

// The text of a reply document held in a handle ("" for an empty handle).
inline std::string texto_de(YXML** documento) {
  if (documento == nullptr || *documento == nullptr) return "";
  char* texto = nullptr;
  if (YXML_grava_xml_em_string(documento, &texto) != 0 || texto == nullptr) return "";
  std::string s = texto;
  YXML_libera_string_gravado(documento);
  return s;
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

// The operation element of a recorded request, from its start tag to its end
// tag; empty when it is not there.
inline std::string operacao(const yvtest::HttpRequest& r, const std::string& nome) {
  const size_t i = r.body.find("<ns:" + nome + ">");
  const std::string fim = "</ns:" + nome + ">";
  const size_t j = r.body.find(fim);
  return i == std::string::npos || j == std::string::npos ? "" : r.body.substr(i, j + fim.size() - i);
}

// A test of the document services: a request document of the caller and a
// reply handle, both released at the end.
class ComDocumentos : public ComServidor {
 protected:
  void TearDown() override {
    YXML_descarta(&pedido);
    YXML_descarta(&resposta);
    ComServidor::TearDown();
  }
  YXML* pedido = carrega("<PED><ITEM>a&amp;b</ITEM></PED>");
  YXML* resposta = nullptr;
};

}  // namespace storesvc_teste

#endif
