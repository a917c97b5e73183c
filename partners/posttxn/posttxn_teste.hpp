// What the tests of the end-of-transaction library share: a handle that frees itself, money values, the log channel's text.
#ifndef YV_POSTTXN_TESTE_HPP
#define YV_POSTTXN_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "posttxn.h"
#include "yvtest.hpp"

namespace posttxn_teste {

// A handle without a state, or initialised for a partner type.
struct Handle {
  YFIMTRN_objeto h;
  Handle() { YFIMTRN_cria(&h); }
  explicit Handle(int tipo) : Handle() { EXPECT_EQ(YFIMTRN_inicializou_com_valor(&h, tipo), 1); }
  ~Handle() { YFIMTRN_destroi(&h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  YFIMTRN_estado& e() { return *h.estado; }
  YFIMTRN_objeto* operator&() { return &h; }
};

inline FIXVAL valor(const char* texto) {
  FIXVAL v{};
  _VALOR_atov(&v, texto);
  return v;
}

// A reply of the HTTP peer's script with this body (and status).
inline std::string resposta_http(const std::string& corpo, int status = 200) {
  std::string json = "{\"status\": " + std::to_string(status) + ", \"body\": \"";
  for (unsigned char c : corpo) {  // the peer sends the text as Latin-1 bytes
    if (c == '"' || c == '\\') json += '\\';
    if (c >= 0x80) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      json += u;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"}";
}

// "<", ">" and "&" as entities, for a document carried as element text.
inline std::string escapa_xml(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '<')
      r += "&lt;";
    else if (c == '>')
      r += "&gt;";
    else if (c == '&')
      r += "&amp;";
    else
      r += c;
  }
  return r;
}

// A SOAP reply whose response element carries a document in "return", and
// the parking partners' outcome document.
inline std::string resposta_retorno(const std::string& elemento, const std::string& interno) {
  return resposta_http("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns2:" +
                       elemento + " xmlns:ns2=\"urn:p\"><return>" + escapa_xml(interno) + "</return></ns2:" +
                       elemento + "></soap:Body></soap:Envelope>");
}
inline std::string retorno(int tipo, const std::string& descricao = "Descricao", const std::string& resto = "") {
  return "<r><tipoRetorno>" + std::to_string(tipo) + "</tipoRetorno><descricaoRetorno>" + descricao +
         "</descricaoRetorno>" + resto + "</r>";
}

// Everything the library logged so far ("LGYURL", the URL client's channel).
inline std::string log_yurl() { return yvtest::read_folder("LGYURL"); }

}  // namespace posttxn_teste

#endif
