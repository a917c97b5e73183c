// libcurl's transfer results in the library's codes, and the request description: a prepared request as JSON in libcurl's option names.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dict.h"
#include "httpcli.h"
#include "httpcli_interno.hpp"
#include "json.h"
#include "yv_boundary.hpp"

namespace {

constexpr char kTagUrl[] = "CURLOPT_URL";
constexpr char kTagComando[] = "CURLOPT_CUSTOMREQUEST";
constexpr char kTagCabecalhos[] = "CURLOPT_HTTPHEADER";
constexpr char kTagPostfields[] = "CURLOPT_POSTFIELDS";
constexpr char kTagTimeout[] = "CURLOPT_TIMEOUT";
constexpr char kTagCnxTimeout[] = "CURLOPT_CONNECTTIMEOUT";
constexpr char kTagVerifypeer[] = "CURLOPT_SSL_VERIFYPEER";
constexpr char kTagReturntransfer[] = "CURLOPT_RETURNTRANSFER";

struct LiberaJson {
  void operator()(YJSON* j) const { YJSON_destroi(j); }
};
using Json = std::unique_ptr<YJSON, LiberaJson>;

struct LiberaEasy {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};

// Adds a node made by the caller; false when it could not be made.
bool adiciona(YJSON* obj, const char* nome, YJSON* no) {
  if (no == nullptr) return false;
  if (YJSON_adiciona_item(obj, nome, no) != 0) return true;
  YJSON_destroi(no);
  return false;
}

// A stored parameter value by its first character: "F" false, "T" true, an
// apostrophe a string of the rest, anything else a string of it all.
YJSON* tipado(const char* valor) {
  if (valor[0] == 'F') return YJSON_cria_um(YJSON_T_FALSE);
  if (valor[0] == 'T') return YJSON_cria_um(YJSON_T_TRUE);
  return YJSON_cria_String(valor[0] == '\'' ? valor + 1 : valor);
}

bool adiciona_cabecalhos(const YURL_CTX* h, YJSON* obj) {
  if (h->cabecalhos.empty()) return adiciona(obj, kTagCabecalhos, YJSON_cria_String(" "));
  YJSON* lista = YJSON_cria_um(YJSON_T_ARRAY);
  if (lista == nullptr) return false;
  for (const auto& c : h->cabecalhos) {
    YJSON* s = YJSON_cria_String(c.linha.c_str());
    if (s == nullptr || YJSON_adiciona_a_array(lista, s) == 0) {
      YJSON_destroi(s);
      YJSON_destroi(lista);
      return false;
    }
  }
  return adiciona(obj, kTagCabecalhos, lista);
}

// The body as JSON; a body that is not JSON goes as a string, so the
// description still carries it.
bool adiciona_corpo(const YURL_CTX* h, YJSON* obj) {
  if (!h->corpo) return true;
  YJSON* corpo = YJSON_parse_string(h->corpo->c_str());
  if (corpo == nullptr) corpo = YJSON_cria_String(h->corpo->c_str());
  return adiciona(obj, kTagPostfields, corpo);
}

YJSON* inteiro(long v) {
  uint64_t u = v < 0 ? 0 : static_cast<uint64_t>(v);
  return YJSON_cria_binario(&u, 8);
}

int prepara_json(YURL_CTX* h, YJSON** out) {
  yvurl::prepara(h);
  if (yvurl::cabecalho_recusado(h)) return YURL_ERRO_CABECALHO;
  Json obj(YJSON_cria_um(YJSON_T_OBJECT));
  if (!obj) return YURL_ERRO_JSON;
  std::string url;
  {
    std::unique_ptr<CURL, LiberaEasy> easy(curl_easy_init());
    if (!easy) return YURL_ERRO_EASY;
    if (int r = yvurl::url_completa(h, easy.get(), url); r != YURL_OK) return r;
  }
  YJSON* o = obj.get();
  if (!adiciona(o, kTagUrl, YJSON_cria_String(url.c_str())) ||
      !adiciona(o, kTagComando, YJSON_cria_String(h->comando == YURL_CMD_POST ? "POST" : "GET")) ||
      !adiciona_cabecalhos(h, o) || !adiciona_corpo(h, o) ||
      !adiciona(o, kTagTimeout, inteiro(h->cfg.timeout)) ||
      !adiciona(o, kTagCnxTimeout, inteiro(h->cfg.cnx_timeout)) ||
      !adiciona(o, kTagVerifypeer, YJSON_cria_um(YJSON_T_FALSE)) ||
      !adiciona(o, kTagReturntransfer, YJSON_cria_um(YJSON_T_TRUE)))
    return YURL_ERRO_JSON;
  *out = obj.release();
  return YURL_OK;
}

int prepara_string(YURL_CTX* h, YJSON** out) {
  yvurl::prepara(h);
  if (yvurl::cabecalho_recusado(h)) return YURL_ERRO_CABECALHO;
  Json obj(YJSON_cria_um(YJSON_T_OBJECT));
  if (!obj) return YURL_ERRO_JSON;
  if (!adiciona_cabecalhos(h, obj.get())) return YURL_ERRO_JSON;
  for (YDIC_IT* it = YDIC_inicio(h->query); it != YDIC_fim(h->query); YDIC_IT_anda(&it))
    if (!adiciona(obj.get(), YDIC_IT_getChave(it), tipado(YDIC_IT_getValor(it)))) return YURL_ERRO_JSON;
  if (!adiciona_corpo(h, obj.get())) return YURL_ERRO_JSON;
  YJSON* copia = YJSON_cria_copia(obj.get());
  if (copia == nullptr) return YURL_ERRO_JSON;
  *out = copia;
  return YURL_OK;
}

}  // namespace

namespace yvurl {

int codigo_de_curl(int resultado) {
  switch (resultado) {
    case CURLE_OK: return YURL_OK;
    case CURLE_COULDNT_RESOLVE_HOST: return YURL_ERRO_RESOLVE;
    case CURLE_COULDNT_CONNECT: return YURL_ERRO_CONEXAO;
    case CURLE_REMOTE_ACCESS_DENIED: return YURL_ERRO_ACESSO_NEGADO;
    case CURLE_FTP_COULDNT_RETR_FILE: return YURL_ERRO_NAO_ENCONTRADO;
    case CURLE_HTTP_RETURNED_ERROR: return YURL_ERRO_HTTP;
    case CURLE_UPLOAD_FAILED: return YURL_ERRO_UPLOAD;
    case CURLE_READ_ERROR: return YURL_ERRO_LEITURA;
    case CURLE_OUT_OF_MEMORY: return YURL_ERRO_MEMORIA;
    case CURLE_OPERATION_TIMEDOUT: return YURL_ERRO_TIMEOUT;
    case CURLE_LOGIN_DENIED: return YURL_ERRO_LOGIN;
    case CURLE_REMOTE_FILE_NOT_FOUND: return YURL_ERRO_NAO_ENCONTRADO;
    default: return YURL_ERRO_OUTRO;
  }
}

}  // namespace yvurl

extern "C" {

int YURL_indireto_prepara_json(YURL_CTX* h, YJSON** out) {
  if (out == nullptr) return YURL_ERRO_JSON;
  *out = nullptr;
  if (h == nullptr) return YURL_ERRO_ALOCA;
  return yv::guard(YURL_ERRO_JSON, [&] { return prepara_json(h, out); });
}

int YURL_indireto_prepara_string(YURL_CTX* h, YJSON** out) {
  if (out == nullptr) return YURL_ERRO_JSON;
  *out = nullptr;
  if (h == nullptr) return YURL_ERRO_ALOCA;
  return yv::guard(YURL_ERRO_JSON, [&] { return prepara_string(h, out); });
}

void YURL_indireto_param_string(YURL_CTX* h, const char* nome, const char* texto) {
  if (h == nullptr) return;
  yv::guard_void([&] {
    std::string v = "'";
    if (texto != nullptr) v += texto;
    YURL_param_string(h, nome, v.c_str());
  });
}

void YURL_indireto_param_inteiro(YURL_CTX* h, const char* nome, int valor) { YURL_param_inteiro(h, nome, valor); }

void YURL_indireto_param_booleano(YURL_CTX* h, const char* nome, int valor) {
  YURL_param_string(h, nome, valor != 0 ? "TRUE" : "FALSE");
}

const char* YURL_indireto_tag_url(void) { return kTagUrl; }
const char* YURL_indireto_tag_comando(void) { return kTagComando; }
const char* YURL_indireto_tag_postfields(void) { return kTagPostfields; }
const char* YURL_indireto_tag_verifypeer(void) { return kTagVerifypeer; }
const char* YURL_indireto_tag_returntransfer(void) { return kTagReturntransfer; }

}  // extern "C"
