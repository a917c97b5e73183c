// The reply check of the store server's document answers (RESULTADO, CODIGO_ERRO, MSG under a root of each kind) and the entity decoder of the replies that arrive escaped twice.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "storesvc_interno.hpp"
#include "yv_number.hpp"

namespace storesvc {

namespace {

// Judges the store server's XML replies and, where accented letters arrive as entities, first
// turns those into Latin-1 bytes. verifica_resposta_decodificada decodes a copy and passes it to
// verifica_resposta, which empties the message buffer, lends a document when the caller has none
// and calls verifica_resposta_xml. That step loads the text, compares the root and reads
// RESULTADO; only a NOK goes on to CODIGO_ERRO and MSG. The outcome is a PDVYMWS code, with the
// server's own number in codigo.
struct Entidade {
  const char* nome;
  unsigned char codigo;
};

// The markup entities and the accented letters of the Latin-1 texts.
constexpr Entidade kEntidades[] = {
    {"lt", 60},      {"gt", 62},      {"amp", 38},     {"quot", 34},    {"apos", 39},
    {"aacute", 225}, {"eacute", 233}, {"iacute", 237}, {"oacute", 243}, {"uacute", 250},
    {"Aacute", 193}, {"Eacute", 201}, {"Iacute", 205}, {"Oacute", 211}, {"Uacute", 218},
    {"agrave", 224}, {"egrave", 232}, {"igrave", 236}, {"ograve", 242}, {"ugrave", 249},
    {"Agrave", 192}, {"Egrave", 200}, {"Igrave", 204}, {"Ograve", 210}, {"Ugrave", 217},
    {"acirc", 226},  {"ecirc", 234},  {"icirc", 238},  {"ocirc", 244},  {"ucirc", 251},
    {"Acirc", 194},  {"Ecirc", 202},  {"Icirc", 206},  {"Ocirc", 212},  {"Ucirc", 219},
    {"atilde", 227}, {"otilde", 245}, {"Atilde", 195}, {"Otilde", 213}, {"ccedil", 231},
    {"Ccedil", 199}, {"auml", 228},   {"euml", 235},   {"iuml", 239},   {"ouml", 246},
    {"uuml", 252},   {"Auml", 196},   {"Euml", 203},   {"Iuml", 207},   {"Ouml", 214},
    {"Uuml", 220},   {"ntilde", 241}, {"Ntilde", 209},
};
// A letter added to the table has to raise this count too, or the build stops.
static_assert(sizeof kEntidades / sizeof kEntidades[0] == 53);

constexpr std::size_t kMaximoEntidade = 15;

// Numeric references come first and keep only their low byte: 225 stays 225, 256 becomes 0. Names
// are compared with their case, so Aacute gives 193 and aacute 225.
unsigned char valor_entidade(std::string_view e) {
  unsigned long long v = 0;
  if (soapfw::referencia_numerica(e, v)) return static_cast<unsigned char>(v & 255);
  for (const auto& ent : kEntidades)
    if (e == ent.nome) return ent.codigo;
  // An unknown name becomes a blank; left in place, it would be an undefined entity to the XML
  // parser.
  return ' ';
}

// A size of 3000000000 becomes 2147483647 instead of turning negative.
int limite_int(unsigned n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

// Works in place: a reference takes at least two characters and yields one byte, so w never
// overtakes r.
char* decodifica_entidades(char* texto) {
  if (texto == nullptr) return texto;
  char* w = texto;
  const char* r = texto;
  while (*r != '\0') {
    if (*r != '&') {
      *w++ = *r++;
      continue;
    }
    const char* e = r + 1;
    std::size_t n = 0;
    while (n < kMaximoEntidade && e[n] != '\0' && e[n] != ';') ++n;
    // With no semicolon after at most 15 characters the & is plain text. Only the & is copied, so
    // a reference starting inside the scanned stretch is still found.
    if (e[n] != ';') {
      *w++ = *r++;
      continue;
    }
    const unsigned char v = valor_entidade(std::string_view(e, n));
    // The markup of the document survives, and a NUL would cut it short.
    if (v == '"' || v == '&' || v == '<' || v == '>' || v == 0) {
      *w++ = *r++;
      continue;
    }
    *w++ = static_cast<char>(v);
    r = e + n + 1;
  }
  *w = '\0';
  return texto;
}

int verifica_resposta_xml(int opcoes_log, YXML** documento, const char* texto, const char* raiz, int* codigo,
                          char* mensagem, unsigned tamanho) {
  if (texto == nullptr || raiz == nullptr) return PDVYMWS_ERRO_NAO_XML;
  if (carrega_documento(documento, texto) != YXML_OK) return PDVYMWS_ERRO_NAO_XML;
  if (YXML_root_igual(documento, raiz) != 1) return PDVYMWS_ERRO_OUTRA_RAIZ;
  char resultado[8];
  const int r = YXML_extrai_texto_de_tag(documento, -1, "RESULTADO", resultado, sizeof resultado, 1);
  // A text that overflows the 8 bytes can be neither OK nor NOK: a wrong result, not a malformed
  // reply.
  if (r == YXML_ERRO_TAMANHO) return PDVYMWS_ERRO_RESULTADO;
  if (r != YXML_OK) return PDVYMWS_ERRO_NAO_XML;
  if (std::strcmp(resultado, "OK") == 0) return PDVYMWS_OK;
  if (std::strcmp(resultado, "NOK") != 0) return PDVYMWS_ERRO_RESULTADO;

  int erro = 0;
  char texto_erro[64];
  const int lido = YXML_extrai_texto_de_tag(documento, -1, "CODIGO_ERRO", texto_erro, sizeof texto_erro, 1);
  // A code past 32 bits, or no number, would be taken for another code
  // (4294967296 for "no code"): such a reply is not the document the check
  // reads. An empty element says no more than a missing one.
  if (lido == YXML_ERRO_TAMANHO) return PDVYMWS_ERRO_NAO_XML;
  // When the element is missing, erro stays 0, nothing is logged and the reply still counts as
  // refused.
  if (lido == YXML_OK) {
    if (std::string_view(texto_erro).find_first_not_of(" \t\r\n") != std::string_view::npos) {
      const auto v = yv::number_as<int32_t>(texto_erro);
      if (!v) return PDVYMWS_ERRO_NAO_XML;
      erro = *v;
    }
    if ((opcoes_log & 1) != 0) PDVYMWS_log_print("Servidor:\"%s\",erro %d.", raiz, erro);
  }
  if (codigo != nullptr) *codigo = erro;
  // The result of this read is ignored: the refusal stands with or without a message.
  if (mensagem != nullptr && tamanho > 0)
    YXML_extrai_UTF8_texto_de_tag(documento, -1, "MSG", mensagem, limite_int(tamanho), 0);
  return PDVYMWS_ERRO_RECUSADO;
}

int verifica_resposta(int opcoes_log, const char* texto, const char* raiz, YXML** documento, int* codigo,
                      char* mensagem, unsigned tamanho) {
  if (mensagem != nullptr && tamanho > 0) mensagem[0] = '\0';
  if (documento != nullptr)
    return verifica_resposta_xml(opcoes_log, documento, texto, raiz, codigo, mensagem, tamanho);
  YXML* temporario = nullptr;
  // The check needs a loaded document even when the caller wants none, so this one lives only for
  // the call.
  std::unique_ptr<YXML*, DescartaXml> guarda(&temporario);
  return verifica_resposta_xml(opcoes_log, &temporario, texto, raiz, codigo, mensagem, tamanho);
}

int verifica_resposta_decodificada(int opcoes_log, const char* texto, const char* raiz, YXML** documento,
                                   int* codigo, char* mensagem, unsigned tamanho) {
  // strdup must not get a null pointer; verifica_resposta still empties the message and answers
  // PDVYMWS_ERRO_NAO_XML.
  if (texto == nullptr) return verifica_resposta(opcoes_log, texto, raiz, documento, codigo, mensagem, tamanho);
  std::unique_ptr<char, void (*)(void*)> copia(strdup(texto), std::free);
  if (copia == nullptr) return PDVYMWS_ERRO_MEMORIA_DECODIFICA;
  decodifica_entidades(copia.get());
  return verifica_resposta(opcoes_log, copia.get(), raiz, documento, codigo, mensagem, tamanho);
}

}  // namespace storesvc
