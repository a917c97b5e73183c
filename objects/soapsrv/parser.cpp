// YSoapParser: the tokenizer and element reader that turn a request text into a YNo tree, with a bound on nesting.
#include <cstring>

#include "soapsrv_interno.hpp"
#include "soapsrv_no.h"

namespace {

void constroi_parser(void* eu) {
  auto* p = static_cast<YSoapParser*>(eu);
  YOB_NOVO(&p->texto, YStream_rtti);
  YOB_NOVO(&p->nome, YStream_rtti);
}

void destroi_parser(void* eu) {
  auto* p = static_cast<YSoapParser*>(eu);
  YOB_SOLTA(p->texto);
  YOB_SOLTA(p->nome);
  p->texto = p->nome = nullptr;
  p->entrada = nullptr;
}

definicaoRtti g_YSoapParser = {YOb_rtti, "YSoapParser", sizeof(YSoapParser), constroi_parser, destroi_parser};

// Refusals of a request too deep to read; the server lets them end the
// connection instead of answering them.
definicaoRtti g_YExcSoapLimite = {YExcSoap_rtti, "YExcSoapLimite", 0, nullptr, nullptr};
const definicaoRtti* YExcSoapLimite_rtti() { return &g_YExcSoapLimite; }

bool branco(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool pontuacao(int c) { return c == '=' || c == '<' || c == '>' || c == '/'; }

bool ha_mais(YStream* s) { return YStream_disponiveis(s) > 0; }

void pula_brancos(YStream* s) {
  while (ha_mais(s) && branco(YStream_peek(s))) YStream_get(s);
}

const char* texto_de(YStream* s) {
  const char* t = YStream_str(s);
  return t != nullptr ? t : "";
}

[[noreturn]] void inesperado() { YSOAP_THROW("Token inesperado."); }

int proximo(YSoapParser* p) {
  YStream* s = p->entrada;
  if (!ha_mais(s)) return p->token = YSOAP_TOKEN_FIM;
  pula_brancos(s);
  int c = YStream_get(s);
  if (pontuacao(c)) return p->token = c;
  if (c == '"') {
    YStream_clear(p->texto);
    while (YStream_peek(s) != '"') YStream_put(p->texto, YStream_getHtmlChar(s));
    YStream_get(s);
    return p->token = YSOAP_TOKEN_STRING;
  }
  YStream_clear(p->nome);
  YStream_put(p->nome, c);
  for (;;) {
    int d = YStream_peek(s);
    if (pontuacao(d)) break;
    YStream_get(s);
    if (branco(d)) break;
    YStream_put(p->nome, d);
  }
  return p->token = YSOAP_TOKEN_NOME;
}

enum Tag { ABERTA, VAZIA, FECHANDO };

// One tag after its '<': the name and attributes go into no (nothing is
// kept for a null no). The current token is left on what follows the tag's
// contents (the '>' when it is well formed).
Tag le_tag(YSoapParser* p, YNo* no, YStream* chave) {
  proximo(p);
  if (p->token == '/') {
    if (proximo(p) != YSOAP_TOKEN_NOME) inesperado();
    proximo(p);
    return FECHANDO;
  }
  if (p->token != YSOAP_TOKEN_NOME) inesperado();
  if (no != nullptr) YNo_setNome(no, texto_de(p->nome));
  proximo(p);
  while (p->token == YSOAP_TOKEN_NOME) {
    // A value that is a name token reuses the name buffer.
    YStream_clear(chave);
    YStream_puts(chave, texto_de(p->nome));
    if (proximo(p) != '=') inesperado();
    proximo(p);
    if (p->token != YSOAP_TOKEN_STRING && p->token != YSOAP_TOKEN_NOME) YSOAP_THROW("Mensagem SOAP mal formada.");
    const char* valor = texto_de(p->token == YSOAP_TOKEN_STRING ? p->texto : p->nome);
    const char* k = texto_de(chave);
    const char* dois_pontos = std::strchr(k, ':');
    if (no != nullptr) YNo_setAtributo(no, dois_pontos != nullptr ? dois_pontos + 1 : k, valor);
    proximo(p);
  }
  if (p->token == '/') {
    proximo(p);
    return VAZIA;
  }
  return ABERTA;
}

// The element whose '<' is the current token; null for a closing tag or a
// tag beginning with '!'. Recursion is bounded: a request must not be able
// to exhaust a connection thread's stack.
YNo* le_elemento(YSoapParser* p, YStream* chave, int profundidade) {
  if (p->token != '<') inesperado();
  if (profundidade > YSOAP_MAX_PROFUNDIDADE)
    YOB_THROW(YExcSoapLimite_rtti, "Mensagem SOAP aninhada demais.");
  YStream* s = p->entrada;
  YNo* volatile no = nullptr;
  YNo* volatile filho = nullptr;
  YNo* volatile lido = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    pula_brancos(s);
    YOB_NOVO(const_cast<YNo**>(&no), YNo_rtti);
    const bool exclamacao = ha_mais(s) && YStream_peek(s) == '!';
    Tag tag = le_tag(p, no, chave);
    if (p->token != '>') inesperado();
    if (tag == VAZIA && !exclamacao) {
      lido = no;
      no = nullptr;
    } else if (tag == ABERTA && !exclamacao) {
      pula_brancos(s);
      if (YStream_peek(s) == '<') {
        proximo(p);
        for (;;) {
          filho = le_elemento(p, chave, profundidade + 1);
          if (filho == nullptr) break;
          proximo(p);
          const char* nil = YNo_getAtributo(filho, "nil");
          if (nil == nullptr || std::strcmp(nil, "true") != 0) YNo_acrescentaFilho(no, filho);
          else YOB_SOLTA(filho);
          filho = nullptr;
        }
      } else {
        YStream_clear(p->texto);
        while (YStream_peek(s) != '<') YStream_put(p->texto, YStream_getHtmlChar(s));
        YNo_setValor(no, texto_de(p->texto));
        proximo(p);
        if (le_tag(p, nullptr, chave) != FECHANDO) YSOAP_THROW("Mensagem SOAP mal formada. Esperava tag fechando.");
        if (p->token != '>') inesperado();
      }
      lido = no;
      no = nullptr;
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(filho);
  YOB_SOLTA(no);
  YContextoTry_finaliza(&t);
  return lido;
}

}  // namespace

namespace soapsrv {

const definicaoRtti* limite_rtti() { return YExcSoapLimite_rtti(); }

}  // namespace soapsrv

extern "C" {

const definicaoRtti* YSoapParser_rtti(void) { return &g_YSoapParser; }

void YSoapParser_leNo(YSoapParser* parser, YNo** saida, YStream* s) {
  if (parser == nullptr || saida == nullptr || s == nullptr) return;
  YStream* volatile chave = nullptr;
  YNo* volatile lido = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    chave = soapsrv::novo_stream();
    parser->entrada = s;
    proximo(parser);
    lido = le_elemento(parser, chave, 1);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(chave);
  YContextoTry_finaliza(&t);
  *saida = lido;
}

}  // extern "C"
