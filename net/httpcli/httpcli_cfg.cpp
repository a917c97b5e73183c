// The handle's configuration record: loads of one file or of the layered files, the values taken after each load, and their accessors.
#include <optional>
#include <string>

#include "dict.h"
#include "httpcli.h"
#include "httpcli_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace {

constexpr char kEnderecoPadrao[] = "127.0.0.1:9090";

std::string sem_barras_iniciais(const char* s) {
  while (*s == '/') ++s;
  return s;
}

// A number key's value as T, when it is one: a value that is no whole
// decimal number of T ("7x", past the type) leaves the field as an absent
// key does, never read up to a stray character or cut to the field.
template <typename T>
std::optional<T> numero(const YURL_CTX* h, const std::string& chave) {
  return yv::number_as<T>(yvurl::cfg_valor(h, chave.c_str()));
}
template <typename T>
void toma_numero(const YURL_CTX* h, const char* chave, T& valor) {
  valor = numero<T>(h, chave).value_or(valor);
}

// A number key with its "_or" and "_and" companions, each acting on the
// value current at that point; absent keys leave the value as it was.
template <typename T>
void toma_bits(const YURL_CTX* h, const char* chave, T& valor) {
  const std::string k = chave;
  toma_numero(h, chave, valor);
  if (const auto v = numero<T>(h, k + "_or")) valor = static_cast<T>(valor | *v);
  if (const auto v = numero<T>(h, k + "_and")) valor = static_cast<T>(valor & ~*v);
}

void toma_valores(YURL_CTX* h, unsigned int opcoes_carga) {
  YURL_CFG& c = h->cfg;
  if ((opcoes_carga & YURL_CARGA_ENDERECO_PADRAO) != 0 && yvurl::cfg_valor(h, "endereco") == nullptr)
    YDIC_guarda(c.dic, "endereco", kEnderecoPadrao);
  if (const char* p = yvurl::cfg_valor(h, "path_forcado")) {
    c.path = sem_barras_iniciais(p);
    c.path_forcado = 1;
  } else if (const char* p = yvurl::cfg_valor(h, "path")) {
    c.path = sem_barras_iniciais(p);
    c.path_forcado = 0;
  } else {
    c.path.reset();
    c.path_forcado = 0;
  }
  toma_numero(h, "ssl", c.ssl);
  toma_numero(h, "timeout", c.timeout);
  toma_numero(h, "conexao_timeout", c.cnx_timeout);
  toma_numero(h, "max_resposta", c.max_resposta);
  toma_bits(h, "opcoes", c.opcoes_log);
  toma_bits(h, "flags", c.flags);
  toma_bits(h, "depurando", c.depurando);
}

const char* ou_null(const char* s) { return s != nullptr ? s : "(null)"; }

// A password written into the address or the proxy ("user:password@")
// shows as "****".
std::string sem_senha(const char* valor) { return valor != nullptr ? yvurl::url_no_log(valor) : "(null)"; }

void loga_resumo(const YURL_CTX* h) {
  const YURL_CFG& c = h->cfg;
  yvurl::loga(h, YURL_LOG_PASSOS, "s%d[%s][%s]%s[%s]%lds/%lds;log=%ld;f=%d;cmd=%d;depu=%d.", c.ssl,
              sem_senha(yvurl::cfg_valor(h, "endereco")).c_str(), sem_senha(yvurl::cfg_valor(h, "proxy")).c_str(),
              c.path_forcado ? "+" : "", c.path ? c.path->c_str() : "(null)", c.timeout, c.cnx_timeout,
              c.opcoes_log, static_cast<int>(c.flags), h->comando, static_cast<int>(c.depurando));
}

void ajusta_timeouts(YURL_CFG& c) {
  if (c.timeout < 3) c.timeout = 3;
  if (c.cnx_timeout > 0 && c.cnx_timeout < c.timeout) {
    if (c.cnx_timeout == 1) c.cnx_timeout = 2;
  } else {
    c.cnx_timeout = c.timeout - 1 < 2 ? 2 : c.timeout - 1;
  }
}

}  // namespace

namespace yvurl {

const char* cfg_valor(const YURL_CTX* h, const char* chave) {
  if (h == nullptr || h->cfg.dic == nullptr || chave == nullptr) return nullptr;
  return YDIC_recupera(h->cfg.dic, chave);
}

long long max_resposta(const YURL_CTX* h) {
  return h->cfg.max_resposta > 0 ? h->cfg.max_resposta : YURL_MAX_RESPOSTA_PADRAO;
}

void prepara(YURL_CTX* h) {
  ajusta_timeouts(h->cfg);
  if ((h->cfg.flags & YURL_FLAG_POST) != 0) h->comando = YURL_CMD_POST;
  if ((h->cfg.flags & YURL_FLAG_PATCH) != 0) h->comando = YURL_CMD_PATCH;
  h->seguro = h->cfg.ssl;
}

}  // namespace yvurl

extern "C" {

void YURL_carrega_uma_config(YURL_CTX* h, const char* arquivo) {
  if (h == nullptr || arquivo == nullptr) return;
  yv::guard_void([&] {
    YDIC_le_de_arquivo(h->cfg.dic, arquivo);
    toma_valores(h, 0);
    yvurl::prepara(h);
    yvurl::loga(h, YURL_LOG_PASSOS, "====CFG(\"%s\").", arquivo);
    loga_resumo(h);
  });
}

void YURL_C_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c,
                            const char* complemento, unsigned int opcoes_carga) {
  if (h == nullptr) return;
  yv::guard_void([&] {
    YDIC_le_arquivos_3cfg(h->cfg.dic, prefixo, sufixo, a, b, c, complemento, opcoes_carga & YURL_CARGA_SEM_GERAL);
    toma_valores(h, opcoes_carga);
    yvurl::prepara(h);
    if (complemento != nullptr)
      yvurl::loga(h, YURL_LOG_PASSOS, "====CFG(\"%s\",\"%s\",%d,%d,%d,\"%s\",%u).", ou_null(prefixo),
                  ou_null(sufixo), a, b, c, complemento, opcoes_carga);
    else
      yvurl::loga(h, YURL_LOG_PASSOS, "====CFG(\"%s\",\"%s\",%d,%d,%d,%u).", ou_null(prefixo), ou_null(sufixo), a,
                  b, c, opcoes_carga);
    loga_resumo(h);
  });
}

void YURL_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c) {
  YURL_C_carrega_configs(h, prefixo, sufixo, a, b, c, nullptr, 0);
}

void YURL_B_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c,
                            const char* complemento) {
  YURL_C_carrega_configs(h, prefixo, sufixo, a, b, c, complemento, 0);
}

const char* YURL_cfg_le_token(YURL_CTX* h, const char* chave) { return yvurl::cfg_valor(h, chave); }

const char* YURL_le_endereco(YURL_CTX* h) { return yvurl::cfg_valor(h, "endereco"); }

const char* YURL_pega_path(YURL_CTX* h) {
  if (h == nullptr) return "";
  if (h->cfg.path) return h->cfg.path->c_str();
  if (h->default_url) return h->default_url->c_str();
  return "";
}

void YURL_guarda_path(YURL_CTX* h, const char* path) {
  if (h == nullptr) return;
  yv::guard_void([&] {
    if (path == nullptr)
      h->cfg.path.reset();
    else
      h->cfg.path = sem_barras_iniciais(path);
  });
}

int YURL_usando_path_forcado(YURL_CTX* h) { return h != nullptr ? h->cfg.path_forcado : 0; }

void YURL_muda_timeout(YURL_CTX* h, long segundos) {
  if (h == nullptr) return;
  h->cfg.timeout = segundos;
  ajusta_timeouts(h->cfg);
}

void YURL_muda_cnx_timeout(YURL_CTX* h, long segundos) {
  if (h == nullptr) return;
  h->cfg.cnx_timeout = segundos;
  ajusta_timeouts(h->cfg);
}

long YURL_timeout_em_segundos(YURL_CTX* h) { return h != nullptr ? h->cfg.timeout : 0; }
long YURL_pega_timeout(YURL_CTX* h) { return YURL_timeout_em_segundos(h); }
long YURL_cnx_timeout_em_segundos(YURL_CTX* h) { return h != nullptr ? h->cfg.cnx_timeout : 0; }
long YURL_pega_cnx_timeout(YURL_CTX* h) { return YURL_cnx_timeout_em_segundos(h); }

void YURL_muda_opcoes_de_log(YURL_CTX* h, long opcoes) {
  if (h != nullptr) h->cfg.opcoes_log = opcoes;
}

long YURL_opcoes_de_log(YURL_CTX* h) { return h != nullptr ? h->cfg.opcoes_log : 0; }
long YURL_pega_opcoes_de_log(YURL_CTX* h) { return YURL_opcoes_de_log(h); }
unsigned int YURL_flags_gerais(YURL_CTX* h) { return h != nullptr ? h->cfg.flags : 0; }
unsigned int YURL_flags_depuracao(YURL_CTX* h) { return h != nullptr ? h->cfg.depurando : 0; }

int YURL_descartando_sessao_SaaS(YURL_CTX* h) {
  return h != nullptr && (h->cfg.flags & YURL_FLAG_SEM_SAAS) != 0 ? 1 : 0;
}

void YURL_muda_ssl(YURL_CTX* h, int ssl) {
  if (h == nullptr) return;
  h->cfg.ssl = ssl;
  yvurl::prepara(h);
}

int YURL_pega_modo_seguro(YURL_CTX* h) { return h != nullptr ? h->cfg.ssl : 0; }

}  // extern "C"
