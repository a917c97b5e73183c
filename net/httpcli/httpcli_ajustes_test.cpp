// The URL client's configuration through the settings rig: a file loaded
// into a new handle with YURL_carrega_uma_config, as every caller loads its
// settings, each value answered by the handle's accessors. The text keys
// read at each request (the proxy, the SaaS redirector, the FTP keys) are
// held as the dictionary has them and answered through YURL_cfg_le_token.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "httpcli.h"
#include "yvtest.hpp"

namespace {

ajustes::Chave texto(const char* nome) { return ajustes::texto(nome, ajustes::kSemLimite); }

bool dada(const ajustes::Ajustes& a, const char* chave) {
  for (const auto& [k, v] : a)
    if (k == chave) return true;
  return false;
}

// The bits an "_and" key clears, seen on a word that had them all.
std::string limpos(unsigned long long antes, unsigned long long depois) { return std::to_string(antes & ~depois); }

TEST(HttpcliAjustes, EveryKeyIsReadWholeOrLeavesTheValueAsItWas) {
  ajustes::Leitor l;
  l.nome = "libyvhttpcli";
  // The timeouts are raised into range after each load (3 s at least; the
  // connection's below the whole request's, 2 s at least).
  ajustes::Chave timeout = ajustes::inteiro("timeout", INT64_MIN, INT64_MAX);
  timeout.ajusta = [](int64_t v) { return v < 3 ? 3 : v; };
  ajustes::Chave cnx = ajustes::inteiro("conexao_timeout", INT64_MIN, INT64_MAX);
  cnx.ajusta = [](int64_t v) { return v > 0 && v < 3 ? (v == 1 ? 2 : v) : 2; };
  l.chaves = {
      texto("endereco"),
      texto("path"),
      texto("path_forcado"),
      ajustes::inteiro("ssl", INT32_MIN, INT32_MAX),
      timeout,
      cnx,
      ajustes::inteiro("opcoes", INT64_MIN, INT64_MAX),
      ajustes::inteiro("opcoes_or", INT64_MIN, INT64_MAX),
      ajustes::inteiro("opcoes_and", INT64_MIN, INT64_MAX),
      ajustes::natural("flags", 0, UINT32_MAX),
      ajustes::natural("flags_or", 0, UINT32_MAX),
      ajustes::natural("flags_and", 0, UINT32_MAX),
      ajustes::natural("depurando", 0, UINT32_MAX),
      ajustes::natural("depurando_or", 0, UINT32_MAX),
      ajustes::natural("depurando_and", 0, UINT32_MAX),
      // The reply limit (below 1: 128 MiB), seen only in a transfer.
      ajustes::so_cobertura("max_resposta"),
      texto("proxy"),
      texto("autorizacao_proxy"),
      texto("saas_endereco"),
      texto("saas_path"),
      texto("saas_indic"),
      // Read at each request of a SaaS session, seen only in its scheme.
      ajustes::so_cobertura("saas_ssl"),
      texto("path_base"),
      // Read as an FTP client loads its files, seen only in an upload.
      ajustes::so_cobertura("ftp_modo_envia"),
      texto("ftp_endereco"),
      texto("ftp_path"),
      texto("ftp_usuario"),
      texto("ftp_senha"),
      texto("ftp_userpwd"),
      texto("ftp_known_hosts"),
  };
  l.le = [](const ajustes::Ajustes& a) {
    std::string cfg;
    bool opcoes_and = false, flags_and = false, depurando_and = false;
    for (const auto& [k, v] : a) {
      cfg += k + "=" + v + "\n";
      opcoes_and = opcoes_and || k == "opcoes_and";
      flags_and = flags_and || k == "flags_and";
      depurando_and = depurando_and || k == "depurando_and";
    }
    // An "_and" acts on the word as it stands: every bit, so that each bit
    // it clears shows.
    if (opcoes_and) cfg = "opcoes=-1\n" + cfg;
    if (flags_and) cfg = "flags=4294967295\n" + cfg;
    if (depurando_and) cfg = "depurando=4294967295\n" + cfg;
    yvtest::write_file("T.CFG", cfg);
    YURL_CTX* h = nullptr;
    EXPECT_EQ(YURL_cria(&h, YURL_CRIA_SEM_GLOBAIS), 0);
    YURL_carrega_uma_config(h, "T.CFG");
    std::map<std::string, std::string> r;
    for (const char* k : {"endereco", "proxy", "autorizacao_proxy", "saas_endereco", "saas_path", "saas_indic",
                          "path_base", "ftp_endereco", "ftp_path", "ftp_usuario", "ftp_senha", "ftp_userpwd",
                          "ftp_known_hosts"}) {
      const char* v = YURL_cfg_le_token(h, k);
      r[k] = v != nullptr ? v : "(absent)";
    }
    r[YURL_usando_path_forcado(h) != 0 ? "path_forcado" : "path"] = YURL_pega_path(h);
    r["ssl"] = std::to_string(YURL_pega_modo_seguro(h));
    // Keys that set one value (a word and its "_or" and "_and"; the two
    // timeouts, brought into range together) answer for the one given, or
    // all of them, at their defaults, when none is.
    const auto grupo = [&](std::initializer_list<std::pair<const char*, std::string>> chaves) {
      bool algum = false;
      for (const auto& [k, v] : chaves) algum = algum || dada(a, k);
      for (const auto& [k, v] : chaves)
        if (!algum || dada(a, k)) r[k] = v;
    };
    grupo({{"timeout", std::to_string(YURL_timeout_em_segundos(h))},
           {"conexao_timeout", std::to_string(YURL_cnx_timeout_em_segundos(h))}});
    const long opcoes = YURL_opcoes_de_log(h);
    const unsigned flags = YURL_flags_gerais(h), depurando = YURL_flags_depuracao(h);
    grupo({{"opcoes", std::to_string(opcoes)},
           {"opcoes_or", std::to_string(opcoes)},
           {"opcoes_and", opcoes_and ? std::to_string(~opcoes) : "0"}});
    grupo({{"flags", std::to_string(flags)},
           {"flags_or", std::to_string(flags)},
           {"flags_and", flags_and ? limpos(UINT32_MAX, flags) : "0"}});
    grupo({{"depurando", std::to_string(depurando)},
           {"depurando_or", std::to_string(depurando)},
           {"depurando_and", depurando_and ? limpos(UINT32_MAX, depurando) : "0"}});
    YURL_destroi(h);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 30, 15 * 4 + 12 + 2 * 13 + 3 * 13 + 6 * 12));
}

}  // namespace
