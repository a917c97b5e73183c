// The JSON tree: node creation, release, look-up, editing and the printer.
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "json.h"
#include "json_internal.hpp"
#include "yv_boundary.hpp"

static_assert(sizeof(YJSON) == 64, "node layout");
static_assert(offsetof(YJSON, tipo) == 8 && offsetof(YJSON, value) == 16 &&
                  offsetof(YJSON, proximo) == 40 && offsetof(YJSON, anterior) == 48 &&
                  offsetof(YJSON, filho) == 56,
              "node field order");

namespace {

YJSON* novo_no(uint32_t tipo) {
  auto* n = static_cast<YJSON*>(std::calloc(1, sizeof(YJSON)));
  if (n != nullptr) n->tipo = tipo;
  return n;
}

bool tem_texto(uint32_t t) {
  return t == YJSON_T_STRING || t == YJSON_T_NUMERO_TEXTO || t == YJSON_T_BINFIXO;
}
bool eh_container(const YJSON* n) {
  return n != nullptr && (n->tipo == YJSON_T_ARRAY || n->tipo == YJSON_T_OBJECT);
}

YJSON* no_com_texto(uint32_t tipo, const char* texto) {
  YJSON* n = novo_no(tipo);
  if (n == nullptr || texto == nullptr) return n;
  n->value.texto = strdup(texto);
  if (n->value.texto == nullptr) {
    std::free(n);
    return nullptr;
  }
  return n;
}

YJSON* ultimo_filho(YJSON* pai) {
  YJSON* c = pai->filho;
  while (c != nullptr && c->proximo != nullptr) c = c->proximo;
  return c;
}

void anexa(YJSON* pai, YJSON* no) {
  no->proximo = nullptr;
  no->anterior = ultimo_filho(pai);
  if (no->anterior == nullptr)
    pai->filho = no;
  else
    no->anterior->proximo = no;
}

void desliga(YJSON* pai, YJSON* no) {
  if (no->anterior != nullptr)
    no->anterior->proximo = no->proximo;
  else
    pai->filho = no->proximo;
  if (no->proximo != nullptr) no->proximo->anterior = no->anterior;
  no->proximo = no->anterior = nullptr;
}

// Puts novo where velho stands in pai's list; velho leaves with no siblings.
void substitui(YJSON* pai, YJSON* velho, YJSON* novo) {
  novo->anterior = velho->anterior;
  novo->proximo = velho->proximo;
  if (novo->anterior != nullptr)
    novo->anterior->proximo = novo;
  else
    pai->filho = novo;
  if (novo->proximo != nullptr) novo->proximo->anterior = novo;
  velho->proximo = velho->anterior = nullptr;
}

bool troca_chave(YJSON* no, const char* nome) {
  char* c = strdup(nome);
  if (c == nullptr) return false;
  std::free(no->nome);
  no->nome = c;
  return true;
}

YJSON* membro(const YJSON* pai, const char* nome) {
  if (pai == nullptr || nome == nullptr) return nullptr;
  for (YJSON* c = pai->filho; c != nullptr; c = c->proximo)
    if (c->nome != nullptr && strcasecmp(c->nome, nome) == 0) return c;
  return nullptr;
}

YJSON* item(const YJSON* pai, int indice) {
  if (pai == nullptr || indice < 0) return nullptr;
  YJSON* c = pai->filho;
  while (c != nullptr && indice-- > 0) c = c->proximo;
  return c;
}

// ---- The printer ----

void escapa(std::string& out, const char* s) {
  static const char hex[] = "0123456789ABCDEF";
  out.push_back('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
    unsigned char c = *p;
    switch (c) {
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '/': out += "\\/"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 32 || c >= 128) {
          char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
          out.append(u, 6);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Written with to_chars so that the POS's locale cannot turn the point into
// a comma; the forms are those of "%.0f", "%f" and "%e".
void imprime_double(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";  // JSON has no spelling for these; keeps the text parseable
    return;
  }
  char buf[64];
  std::to_chars_result r;
  if (v - std::floor(v) <= 2.220446049250313e-16) {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::fixed, 0);
    // A whole number too long for the 64-byte text keeps every significant
    // digit in exponent form instead.
    if (r.ec != std::errc{}) r = std::to_chars(buf, buf + 63, v, std::chars_format::scientific, 16);
  } else if (std::fabs(v) >= 1e-6 && std::fabs(v) <= 1e9) {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::fixed, 6);
  } else {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::scientific, 6);
  }
  out.append(buf, r.ptr);
}

void imprime(std::string& out, const YJSON* n, bool fmt, int prof) {
  switch (n->tipo) {
    case YJSON_T_FALSE: out += "false"; return;
    case YJSON_T_TRUE: out += "true"; return;
    case YJSON_T_NULL: out += "null"; return;
    case YJSON_T_STRING:
      if (n->value.texto != nullptr) escapa(out, n->value.texto);
      return;
    case YJSON_T_NUMERO_TEXTO:
    case YJSON_T_BINFIXO:
      if (n->value.texto != nullptr) out += n->value.texto;
      return;
    case YJSON_T_INTEIRO_NEGATIVO:
      out.push_back('-');
      [[fallthrough]];
    case YJSON_T_INTEIRO: {
      char d[48];
      BINQ18 m;
      std::memcpy(&m, n->value.bin, sizeof m);
      out += BINQ18_btoa(d, &m);
      return;
    }
    case YJSON_T_DOUBLE: imprime_double(out, n->value.d); return;
    default: break;
  }
  bool obj = n->tipo == YJSON_T_OBJECT;
  if (n->filho == nullptr) {
    out += obj ? "{}" : "[]";
    return;
  }
  out.push_back(obj ? '{' : '[');
  if (fmt) out.push_back('\n');
  bool primeiro = true;
  for (const YJSON* c = n->filho; c != nullptr; c = c->proximo) {
    if (fmt) {
      out.append(static_cast<std::size_t>(prof + 1), '\t');
      out.push_back(primeiro ? ' ' : ',');
    } else if (!primeiro) {
      out.push_back(',');
    }
    primeiro = false;
    if (obj) {
      if (c->nome != nullptr) escapa(out, c->nome);
      out.push_back(':');
      if (fmt) out.push_back(' ');
    }
    imprime(out, c, fmt, prof + 1);
    if (fmt) out.push_back('\n');
  }
  if (fmt) out.append(static_cast<std::size_t>(prof + 1), '\t');
  out.push_back(obj ? '}' : ']');
}

bool tipo_valido(uint32_t t) { return t <= YJSON_T_BINFIXO; }

}  // namespace

namespace yvjson {

YJSON* copia(const YJSON* n) {
  if (n == nullptr || !tipo_valido(n->tipo)) return nullptr;
  YJSON* c = novo_no(n->tipo);
  if (c == nullptr) return nullptr;
  if (tem_texto(n->tipo)) {
    if (n->value.texto != nullptr && (c->value.texto = strdup(n->value.texto)) == nullptr) {
      std::free(c);
      return nullptr;
    }
  } else {
    std::memcpy(&c->value, &n->value, sizeof c->value);
  }
  YJSON* ultimo = nullptr;
  for (const YJSON* f = n->filho; f != nullptr; f = f->proximo) {
    YJSON* k = copia(f);
    if (k == nullptr || (f->nome != nullptr && !troca_chave(k, f->nome))) {
      YJSON_destroi(k);
      YJSON_destroi(c);
      return nullptr;
    }
    k->anterior = ultimo;
    if (ultimo == nullptr)
      c->filho = k;
    else
      ultimo->proximo = k;
    ultimo = k;
  }
  return c;
}

void anexa_apos(YJSON* pai, YJSON* ultimo, YJSON* no) {
  no->proximo = nullptr;
  no->anterior = ultimo;
  if (ultimo == nullptr)
    pai->filho = no;
  else
    ultimo->proximo = no;
}

bool digitos_cabem(const char* d) {
  while (*d == '0') ++d;
  std::size_t n = 0;
  while (d[n] >= '0' && d[n] <= '9') ++n;
  return n <= 42;
}

}  // namespace yvjson

extern "C" {

YJSON* YJSON_cria_um(uint32_t tipo) { return tipo_valido(tipo) ? novo_no(tipo) : nullptr; }

YJSON* YJSON_cria_String(const char* texto) { return no_com_texto(YJSON_T_STRING, texto); }

YJSON* YJSON_cria_FloatComoString(const char* texto) { return no_com_texto(YJSON_T_NUMERO_TEXTO, texto); }

YJSON* YJSON_cria_NumeroDoub(double valor) {
  YJSON* n = novo_no(YJSON_T_DOUBLE);
  if (n != nullptr) n->value.d = valor;
  return n;
}

YJSON* YJSON_cria_inteiro(int32_t valor) {
  YJSON* n = novo_no(valor < 0 ? YJSON_T_INTEIRO_NEGATIVO : YJSON_T_INTEIRO);
  if (n == nullptr) return nullptr;
  uint64_t m = valor < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(valor)) : static_cast<uint64_t>(valor);
  for (int i = 0; i < 8; ++i) n->value.bin[i] = static_cast<unsigned char>(m >> (8 * i));
  return n;
}

YJSON* YJSON_cria_binario(const void* valor, int n) {
  YJSON* no = novo_no(YJSON_T_INTEIRO);
  if (no == nullptr || valor == nullptr || n <= 0) return no;
  std::memcpy(no->value.bin, valor, static_cast<std::size_t>(n > 18 ? 18 : n));
  return no;
}

YJSON* YJSON_cria_int_lendo_string(const char* texto) {
  if (texto == nullptr) texto = "";
  bool neg = texto[0] == '-';
  const char* d = neg ? texto + 1 : texto;
  if (!yvjson::digitos_cabem(d)) return no_com_texto(YJSON_T_NUMERO_TEXTO, texto);
  YJSON* n = novo_no(neg ? YJSON_T_INTEIRO_NEGATIVO : YJSON_T_INTEIRO);
  if (n == nullptr) return nullptr;
  BINQ18 m;
  std::memset(&m, 0, sizeof m);
  BINQ18_atob(&m, d);
  std::memcpy(n->value.bin, &m, sizeof m);
  return n;
}

YJSON* YJSON_cria_binfixo(const void* valor, int n, int decimais) {
  if (decimais < 1) return YJSON_cria_binario(valor, n);
  if (valor == nullptr || n <= 0 || n > 18) return nullptr;
  char t[64];
  const auto* b = static_cast<const unsigned char*>(valor);
  switch (n) {
    case 1: _1toafixo(t, reinterpret_cast<const BIN1*>(b), decimais); break;
    case 2: _2toafixo(t, reinterpret_cast<const BIN2*>(b), decimais); break;
    case 3: _3toafixo(t, reinterpret_cast<const BIN3*>(b), decimais); break;
    case 4: _4toafixo(t, reinterpret_cast<const BIN4*>(b), decimais); break;
    case 5: _5toafixo(t, reinterpret_cast<const BIN5*>(b), decimais); break;
    case 6: _6toafixo(t, reinterpret_cast<const BIN6*>(b), decimais); break;
    case 7: _7toafixo(t, reinterpret_cast<const BIN7*>(b), decimais); break;
    case 8: _8toafixo(t, reinterpret_cast<const BIN8*>(b), decimais); break;
    default: {
      if (decimais > 28) decimais = 28;  // keeps the text within t
#define YV_BQ(k) case k: BINQ##k##_btoafixo(t, reinterpret_cast<const BINQ##k*>(b), decimais); break;
      switch (n) { YV_BQ(9) YV_BQ(10) YV_BQ(11) YV_BQ(12) YV_BQ(13) YV_BQ(14) YV_BQ(15) YV_BQ(16) YV_BQ(17) YV_BQ(18) }
#undef YV_BQ
    }
  }
  return no_com_texto(YJSON_T_BINFIXO, t);
}

YJSON* YJSON_cria_copia(const YJSON* no) { return yvjson::copia(no); }

void YJSON_destroi(YJSON* no) {
  while (no != nullptr) {
    YJSON* prox = no->proximo;
    YJSON_destroi(no->filho);
    if (tem_texto(no->tipo)) std::free(no->value.texto);
    std::free(no->nome);
    std::free(no);
    no = prox;
  }
}

void YJSON_free(char* texto) { std::free(texto); }

uint32_t YJSON_tipo(const YJSON* no) { return no != nullptr ? no->tipo : YJSON_T_INVALIDO; }

char* YJSON_conteudo_pstring(YJSON* no) {
  return no != nullptr && tem_texto(no->tipo) ? no->value.texto : nullptr;
}

double* YJSON_conteudo_pdouble(YJSON* no) {
  return no != nullptr && no->tipo == YJSON_T_DOUBLE ? &no->value.d : nullptr;
}

BINQ16* YJSON_conteudo_pbinq16(YJSON* no) { return reinterpret_cast<BINQ16*>(YJSON_conteudo_pbinq18(no)); }

BINQ18* YJSON_conteudo_pbinq18(YJSON* no) {
  if (no == nullptr || (no->tipo != YJSON_T_INTEIRO && no->tipo != YJSON_T_INTEIRO_NEGATIVO)) return nullptr;
  return reinterpret_cast<BINQ18*>(no->value.bin);
}

int YJSON_quantos_filhos(const YJSON* no) {
  int n = 0;
  if (no != nullptr)
    for (const YJSON* c = no->filho; c != nullptr; c = c->proximo) ++n;
  return n;
}

YJSON* YJSON_pega_item_de_array(const YJSON* no, int indice) { return item(no, indice); }

YJSON* YJSON_pega_item_de_objeto(const YJSON* no, const char* nome) { return membro(no, nome); }

int YJSON_adiciona_a_array(YJSON* pai, YJSON* no) {
  if (!eh_container(pai) || no == nullptr || no == pai) return 0;
  anexa(pai, no);
  return 1;
}

int YJSON_adiciona_item(YJSON* pai, const char* nome, YJSON* no) {
  if (!eh_container(pai) || no == nullptr || no == pai || nome == nullptr) return 0;
  if (!troca_chave(no, nome)) return 0;
  anexa(pai, no);
  return 1;
}

YJSON* YJSON_destaca_item_de_array(YJSON* pai, int indice) {
  YJSON* c = item(pai, indice);
  if (c != nullptr) desliga(pai, c);
  return c;
}

YJSON* YJSON_destaca_item_de_objeto(YJSON* pai, const char* nome) {
  YJSON* c = membro(pai, nome);
  if (c != nullptr) desliga(pai, c);
  return c;
}

void YJSON_remove_item_de_array(YJSON* pai, int indice) { YJSON_destroi(YJSON_destaca_item_de_array(pai, indice)); }

void YJSON_remove_item_de_objeto(YJSON* pai, const char* nome) {
  YJSON_destroi(YJSON_destaca_item_de_objeto(pai, nome));
}

int YJSON_atualiza_item_em_array(YJSON* pai, int indice, YJSON* novo) {
  YJSON* velho = item(pai, indice);
  if (velho == nullptr || novo == nullptr || novo == velho) return 0;
  substitui(pai, velho, novo);
  YJSON_destroi(velho);
  return 1;
}

int YJSON_atualiza_item_em_objeto(YJSON* pai, const char* nome, YJSON* novo) {
  YJSON* velho = membro(pai, nome);
  if (velho == nullptr || novo == nullptr || novo == velho || !troca_chave(novo, nome)) return 0;
  substitui(pai, velho, novo);
  YJSON_destroi(velho);
  return 1;
}

char* YJSON_print_com_reserva(const YJSON* no, int formatado, int brancos, int reserva) {
  if (no == nullptr || !tipo_valido(no->tipo)) return nullptr;
  return yv::guard(static_cast<char*>(nullptr), [&]() -> char* {
    std::string out(static_cast<std::size_t>(brancos > 0 ? brancos : 0), ' ');
    imprime(out, no, formatado != 0, 0);
    std::size_t r = static_cast<std::size_t>(reserva > 0 ? reserva : 0);
    auto* t = static_cast<char*>(std::malloc(out.size() + 1 + r));
    if (t == nullptr) return nullptr;
    std::memcpy(t, out.c_str(), out.size() + 1);
    return t;
  });
}

char* YJSON_print(const YJSON* no, int formatado) { return YJSON_print_com_reserva(no, formatado, 0, 0); }

int YJSON_DYNSTR_editou(const YJSON* no, int formatado, DYNSTR** saida) {
  if (saida == nullptr) return 0;
  *saida = nullptr;
  char* t = YJSON_print(no, formatado);
  if (t == nullptr) return 0;
  unsigned int r = DYNSTR_cria_inic(saida, t);
  std::free(t);
  return r == DYNSTR_OK ? 1 : 0;
}

}  // extern "C"
