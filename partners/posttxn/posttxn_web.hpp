// What the partner web-service back-ends share: the HTTP request of a partner's service and the XML documents of its answers.
#ifndef YV_POSTTXN_WEB_HPP
#define YV_POSTTXN_WEB_HPP

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "httpcli.h"
#include "yxml.h"

class CXml;

namespace posttxn {

// One request to a partner, a GET unless prepara makes it a POST: address,
// path and transport options from the layered settings files of the prefix
// ("<prefixo>0000.CFG" ... with the service, the operation and 99 as the
// default operation). prepara, when given, runs on the loaded handle before
// the parameters and header lines are set (the URL, the body); false stops
// the request.
struct PedidoHttp {
  const char* prefixo;
  int servico;
  int operacao;
  std::vector<std::pair<std::string, std::string>> parametros;
  std::vector<std::string> cabecalhos;
  std::function<bool(YURL_CTX*)> prepara;
};

// What http_get answers when prepara stopped the request.
constexpr int kSemPreparo = YURL_ERRO_SEM_ENDERECO;

// Runs the request; the answer's body into corpo. 0 or the URL client's code.
int http_get(const PedidoHttp& p, std::string& corpo);

// Reads a SOAP reply's response element (xml just inside the body): the
// text of its child membro into texto, other children skipped. false, texto
// untouched, when the element is not there. Throws CYExcecao on bad XML.
bool le_resposta_soap(CXml& xml, const char* elemento, const char* membro, std::string& texto);

// An XML handle discarded with the scope.
class Documento {
 public:
  Documento() = default;
  ~Documento() { YXML_descarta(&x_); }
  Documento(const Documento&) = delete;
  Documento& operator=(const Documento&) = delete;
  YXML** operator&() { return &x_; }
  // Loads a text; false when it is no XML document.
  bool carrega(const std::string& texto) { return YXML_carrega_string(&x_, texto.c_str()) == 0; }
  // Loads a document that arrived as the text of another one, already taken
  // to Latin-1: its own declaration of an encoding no longer holds.
  bool carrega_latin1(const std::string& texto) {
    return YXML_opc_carrega_string(&x_, texto.c_str(), YXML_COD_LATIN1, 0) == 0;
  }

 private:
  YXML* x_ = nullptr;
};

// A whole number of the child nome of the node at the cursor (-1: the
// root), read as type T (decimal digits, a sign where T has one, blanks
// around): ausente when there is no such child, or (vazio_ausente) when its
// text is empty or blank; invalido for any other text that is no number of
// T, which read up to a stray character or cut to T would be another
// number. v is 0 unless lido.
enum class Numero { lido, ausente, invalido };
Numero numero_de_texto(const char* texto, bool vazio_ausente, int64_t minimo, int64_t maximo, int64_t& v);
Numero texto_do_numero(Documento& doc, int cursor, const char* nome, std::string& texto);
template <typename T>
Numero numero_de(Documento& doc, int cursor, const char* nome, T& v, bool vazio_ausente = false) {
  v = 0;
  std::string texto;
  const Numero r = texto_do_numero(doc, cursor, nome, texto);
  if (r != Numero::lido) return r;
  int64_t n = 0;
  const Numero lido = numero_de_texto(texto.c_str(), vazio_ausente, std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), n);
  if (lido == Numero::lido) v = static_cast<T>(n);
  return lido;
}

// The money text of the child nome of the document (its first 49
// characters, as YXML_extrai_valor takes them; utf8: converted to Latin-1
// first); zero when the child is missing. false, v zero, when the amount
// does not fit a FIXVAL (le_dinheiro).
bool dinheiro_de(Documento& doc, const char* nome, FIXVAL& v, bool utf8);

}  // namespace posttxn

#endif
