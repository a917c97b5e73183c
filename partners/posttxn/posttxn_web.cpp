// What the partner web-service back-ends share: one GET to a partner's HTTP service set up from its layered settings files, the reading of a SOAP response element.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dynstr.h"
#include "httpcli.h"
#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "soapfw.hpp"
#include "yv_number.hpp"

namespace posttxn {

// Fetches a partner's answer over HTTP and takes values out of it. http_get returns the body as
// text, le_resposta_soap walks a response element tag by tag, and the number and money readers
// work on the child texts of a loaded Documento. A number is read in two steps, texto_do_numero
// for the text and numero_de_texto for its value, so that absent and invalid stay apart. The
// handle and the buffer of a request are released on every return path.
int http_get(const PedidoHttp& p, std::string& corpo) {
  corpo.clear();
  YURL_CTX* h = nullptr;
  const int criou = YURL_cria(&h, 0);
  if (criou != YURL_OK) return criou;
  std::unique_ptr<YURL_CTX, void (*)(YURL_CTX*)> cliente(h, YURL_destroi);
  DYNSTR* buffer = nullptr;
  if (DYNSTR_cria(&buffer) != 0 || buffer == nullptr) return YURL_ERRO_DYNSTR;
  std::unique_ptr<DYNSTR, void (*)(DYNSTR*)> resposta(buffer, DYNSTR_destroi);
  YURL_carrega_configs(h, p.prefixo, ".CFG", p.servico, p.operacao, 99);
  YURL_guarda_comando_http(h, YURL_CMD_GET);
  if (p.prepara && !p.prepara(h)) return kSemPreparo;
  for (const auto& [nome, valor] : p.parametros) YURL_param_string(h, nome.c_str(), valor.c_str());
  for (const auto& linha : p.cabecalhos) YURL_guarda_http_header(h, linha.c_str());
  const int r = YURL_exec_string(h, buffer);
  if (r != YURL_OK) return r;
  std::size_t n = 0;
  const char* texto = DYNSTR_texto_e_tamanho(buffer, &n);
  // The length comes with the text, so a body holding zero bytes is copied whole.
  if (texto != nullptr) corpo.assign(texto, n);
  return YURL_OK;
}

bool le_resposta_soap(CXml& xml, const char* elemento, const char* membro, std::string& texto) {
  if (!xml.abre_tag(elemento)) return false;
  bool auto_fechada = false;
  while (xml.le_tag(&auto_fechada)) {
    // A self-closed element has no content to consume; when it is membro itself, texto stays as
    // the caller passed it.
    if (auto_fechada) continue;
    if (std::strcmp(xml.pega_nome_local(), membro) == 0)
      basesoap_trata_string(xml, nullptr, texto);
    else
      basesoap_trata_ignorado(xml, nullptr);
  }
  return true;
}

Numero texto_do_numero(Documento& doc, int cursor, const char* nome, std::string& texto) {
  // Longer than any number of 64 bits with blanks around: no number.
  char t[50] = {};
  const int rc = YXML_extrai_UTF8_texto_de_tag(&doc, cursor, nome, t, sizeof t, 1);
  if (rc == YXML_ERRO_TAMANHO) return Numero::invalido;
  if (rc != 0) return Numero::ausente;
  texto = t;
  return Numero::lido;
}

Numero numero_de_texto(const char* texto, bool vazio_ausente, int64_t minimo, int64_t maximo, int64_t& v) {
  v = 0;
  const std::string_view t(texto != nullptr ? texto : "");
  // Blank text is settled before parsing; without vazio_ausente it goes on to signed_value like
  // any other text.
  if (vazio_ausente && t.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) return Numero::ausente;
  // For an int8_t the limits are -128 and 127, so "300" answers invalido with v still 0.
  const auto n = yv::signed_value(t, minimo, maximo);
  if (!n) return Numero::invalido;
  v = *n;
  return Numero::lido;
}

bool dinheiro_de(Documento& doc, const char* nome, FIXVAL& v, bool utf8) {
  char texto[50] = {};
  const int rc = utf8 ? YXML_extrai_UTF8_texto_de_tag(&doc, -1, nome, texto, sizeof texto, 0)
                      : YXML_extrai_texto_de_tag(&doc, -1, nome, texto, sizeof texto, 0);
  // On any failure le_dinheiro gets an empty text, never what the extraction may have left in the
  // buffer.
  if (rc != 0) texto[0] = '\0';
  return le_dinheiro(texto, v);
}

}  // namespace posttxn
