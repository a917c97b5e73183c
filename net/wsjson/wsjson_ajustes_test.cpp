// "YWSJSON.CFG" through the settings rig: each run makes a client record,
// whose context listens on no port, reading the same settings a server
// reads; the record answers them.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "wsjson.h"

namespace {

TEST(WsjsonAjustes, SettingsAreReadWholeOrKeepTheirDefaults) {
  ajustes::Leitor l;
  l.nome = "libyvwsjson";
  // A file name past its 255 characters makes no record; an empty folder is ".".
  ajustes::Chave pasta = ajustes::texto("PATH_LOCAL", 255, false, true);
  ajustes::Chave certificado = ajustes::texto("CERTIFICADO", 255);
  ajustes::Chave chave = ajustes::texto("CHAVE_PRIVADA", 255);
  for (ajustes::Chave* c : {&pasta, &certificado, &chave}) c->recusado = "(no record)";
  // Raised to their floors; a queue at most 65536 long (one of 2^31 could
  // never be allocated).
  const auto piso = [](const char* nome, int64_t minimo, int64_t maximo = INT32_MAX) {
    ajustes::Chave c = ajustes::inteiro(nome, INT32_MIN, maximo);
    c.ajusta = [minimo](int64_t v) { return v < minimo ? minimo : v; };
    return c;
  };
  l.chaves = {ajustes::natural("PORT", 1, 65535),
              pasta,
              ajustes::inteiro("NIVEL_LOG", INT32_MIN, INT32_MAX),
              piso("TIMEOUT", 10),
              piso("TAM_FILA_RX", 16, 65536),
              piso("TAM_FILA_TX", 32, 65536),
              ajustes::inteiro("OPCOES", INT32_MIN, INT32_MAX),
              ajustes::inteiro("VERSAO_IETF", INT32_MIN, INT32_MAX),
              ajustes::inteiro("JSON", INT32_MIN, INT32_MAX),
              ajustes::inteiro("SSL", INT32_MIN, INT32_MAX),
              certificado,
              chave};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("w.cfg", a);
    YWSJSON_SRV* s = YWSJSON_cria_B_cliente("w.cfg");
    if (s == nullptr) {
      std::map<std::string, std::string> nenhum;
      for (const auto& [k, v] : a) nenhum[k] = "(no record)";
      return nenhum;
    }
    std::map<std::string, std::string> r{{"PORT", std::to_string(YWSJSON_pega_porta(s))},
                                         {"PATH_LOCAL", s->diretorio_base},
                                         {"NIVEL_LOG", std::to_string(s->nivel_log)},
                                         {"TIMEOUT", std::to_string(s->timeout)},
                                         {"TAM_FILA_RX", std::to_string(s->tam_fila_rx)},
                                         {"TAM_FILA_TX", std::to_string(s->tam_fila_tx)},
                                         {"OPCOES", std::to_string(s->opcoes)},
                                         {"VERSAO_IETF", std::to_string(s->versao)},
                                         {"JSON", std::to_string(s->json)},
                                         {"SSL", std::to_string(s->ssl)},
                                         {"CERTIFICADO", s->certificado},
                                         {"CHAVE_PRIVADA", s->chave_privada}};
    YWSJSON_destroi(s);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 12, 13 + 3 * 5 + 6 * 12 + 2 * 14));
}

}  // namespace
