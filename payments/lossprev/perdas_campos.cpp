// Fields of the action's JSON objects as the back-ends read them, and their settings files.
#include <cstdio>
#include <cstring>

#include "binq.h"
#include "perdas.hpp"

namespace perdas {

namespace {

std::string magnitude(const YJSON* no) {
  char texto[64] = {};
  BINQ16 v;
  std::memcpy(v.b, no->value.bin, sizeof v.b);
  BINQ16_btoa(texto, &v);
  return texto;
}

// The decimal digits at the start of the text, modulo 2^64: the low 64 bits exactly.
uint64_t decimal(const std::string& t) {
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

bool le_texto(const YJSON* objeto, const char* chave, std::size_t n, std::string& saida) {
  const YJSON* no = YJSON_pega_item_de_objeto(objeto, chave);
  if (no == nullptr) return false;
  std::string t;
  switch (no->tipo) {
    case YJSON_T_FALSE: t = "0"; break;
    case YJSON_T_TRUE: t = "1"; break;
    case YJSON_T_STRING:
    case YJSON_T_NUMERO_TEXTO:
    case YJSON_T_BINFIXO: t = no->value.texto != nullptr ? no->value.texto : ""; break;
    case YJSON_T_INTEIRO: t = magnitude(no); break;
    case YJSON_T_INTEIRO_NEGATIVO: t = "-" + magnitude(no); break;
    default: return false;
  }
  saida = t.substr(0, n);
  return true;
}

std::string texto_ou(const YJSON* objeto, const char* chave, std::size_t n, const char* ausente) {
  std::string t;
  return le_texto(objeto, chave, n, t) ? t : std::string(ausente);
}

bool le_inteiro(const YJSON* objeto, const char* chave, int n, uint64_t& saida) {
  const YJSON* no = YJSON_pega_item_de_objeto(objeto, chave);
  if (no == nullptr || n < 1 || n > 8) return false;
  uint64_t v = 0;
  switch (no->tipo) {
    case YJSON_T_FALSE: v = 0; break;
    case YJSON_T_TRUE: v = 1; break;
    case YJSON_T_STRING:
    case YJSON_T_NUMERO_TEXTO:
    case YJSON_T_BINFIXO: v = decimal(no->value.texto != nullptr ? no->value.texto : ""); break;
    case YJSON_T_INTEIRO: v = decimal(magnitude(no)); break;
    case YJSON_T_INTEIRO_NEGATIVO: v = ~decimal(magnitude(no)) + 1; break;
    default: return false;
  }
  saida = n == 8 ? v : v & ((uint64_t{1} << (8 * n)) - 1);
  return true;
}

bool le_int32(const YJSON* objeto, const char* chave, int32_t& saida) {
  uint64_t v = 0;
  if (!le_inteiro(objeto, chave, 4, v)) return false;
  saida = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool so_digitos(const char* t) {
  if (t == nullptr || *t == '\0') return false;
  for (; *t != '\0'; ++t)
    if (*t < '0' || *t > '9') return false;
  return true;
}

int le_configuracao(int numero, YDIC** dicionario) {
  *dicionario = YDIC_constroi();
  if (*dicionario == nullptr) return -1;
  YDIC_muda_opcoes(*dicionario, 1);
  char nome[32];
  std::snprintf(nome, sizeof nome, "YPPERD%02d.CFG", numero);
  return YDIC_le_de_arquivo(*dicionario, nome);
}

}  // namespace perdas
