// Fields of the action's JSON objects as the back-ends read them, and their settings files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "binq.h"
#include "perdas.hpp"
#include "yv_number.hpp"

namespace perdas {

namespace {

// Reads a member of a JSON object as text or as a range-checked integer, whatever kind the member
// is stored as, and loads a numbered settings file into a dictionary. Binary integers are first
// written out as decimal text, so text and binary members go through one decimal parse. The
// integer readers find the node, let numero split it into magnitude and sign, then check the
// target's range. The JSON readers write their output argument only on success, so a caller's
// default survives an absent or refused member.
std::string magnitude(const YJSON* no) {
  char texto[64] = {};
  BINQ16 v;
  std::memcpy(v.b, no->value.bin, sizeof v.b);
  BINQ16_btoa(texto, &v);
  return texto;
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
    // A null text pointer counts as a present but empty member: the caller gets true and "", not
    // the replacement for an absent one.
    case YJSON_T_BINFIXO: t = no->value.texto != nullptr ? no->value.texto : ""; break;
    case YJSON_T_INTEIRO: t = magnitude(no); break;
    // The sign comes from the node's kind, since the stored value holds the magnitude alone. It
    // counts towards n: magnitude 123 with n = 3 gives "-12".
    case YJSON_T_INTEIRO_NEGATIVO: t = "-" + magnitude(no); break;
    default: return false;
  }
  // The cut is silent. A caller that must notice it asks for one character more and checks the
  // size, as campo_ou does.
  saida = t.substr(0, n);
  return true;
}

std::string texto_ou(const YJSON* objeto, const char* chave, std::size_t n, const char* ausente) {
  std::string t;
  return le_texto(objeto, chave, n, t) ? t : std::string(ausente);
}

namespace {

// The member's magnitude and sign; nullopt for a member of another kind.
struct Numero {
  std::optional<uint64_t> magnitude;  // nullopt: no decimal number within 64 bits
  bool negativo;
};

std::optional<Numero> numero(const YJSON* no) {
  switch (no->tipo) {
    case YJSON_T_FALSE: return Numero{0, false};
    case YJSON_T_TRUE: return Numero{1, false};
    case YJSON_T_STRING:
    case YJSON_T_NUMERO_TEXTO:
    case YJSON_T_BINFIXO:
      // The inner nullopt (text that is no decimal number) ends as invalido, while the outer one
      // (a kind that is no number) ends as ausente. The two must stay apart.
      return Numero{yv::decimal_value(no->value.texto != nullptr ? no->value.texto : ""), false};
    case YJSON_T_INTEIRO: return Numero{yv::decimal_value(magnitude(no)), false};
    case YJSON_T_INTEIRO_NEGATIVO: return Numero{yv::decimal_value(magnitude(no)), true};
    default: return std::nullopt;
  }
}

}  // namespace

Lido le_inteiro(const YJSON* objeto, const char* chave, int n, uint64_t& saida) {
  const YJSON* no = YJSON_pega_item_de_objeto(objeto, chave);
  if (no == nullptr || n < 1 || n > 8) return Lido::ausente;
  const auto lido = numero(no);
  if (!lido) return Lido::ausente;
  if (!lido->magnitude) return Lido::invalido;
  const uint64_t m = *lido->magnitude;
  const uint64_t maior = yv::unsigned_max(n);
  // A negative value goes as two's complement of its n bytes: its magnitude
  // may reach half their range.
  if (lido->negativo) {
    // For n = 1, maior is 255 and the limit is 128: -128 is stored as 128 and -1 as 255, while
    // -129 is refused.
    if (m > maior / 2 + 1) return Lido::invalido;
    saida = (~m + 1) & maior;
  } else {
    if (m > maior) return Lido::invalido;
    saida = m;
  }
  return Lido::valor;
}

Lido le_int32(const YJSON* objeto, const char* chave, int32_t& saida) {
  const YJSON* no = YJSON_pega_item_de_objeto(objeto, chave);
  if (no == nullptr) return Lido::ausente;
  const auto lido = numero(no);
  if (!lido) return Lido::ausente;
  if (!lido->magnitude) return Lido::invalido;
  const uint64_t m = *lido->magnitude;
  // A negative magnitude may be one larger than a positive one: 2147483648 passes only with the
  // minus sign.
  if (m > (lido->negativo ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return Lido::invalido;
  // Negated as 64 bits, because the magnitude 2147483648 does not fit in an int32_t before its
  // sign is applied.
  saida = lido->negativo ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
  return Lido::valor;
}

int le_configuracao(int numero, YDIC** dicionario) {
  *dicionario = YDIC_constroi();
  if (*dicionario == nullptr) return -1;
  YDIC_muda_opcoes(*dicionario, 1);
  char nome[32];
  std::snprintf(nome, sizeof nome, "YPPERD%02d.CFG", numero);
  // For numero 2 the name is YPPERD02.CFG. The dictionary stays allocated whatever the read
  // answers, so the caller destroys it on that path too.
  return YDIC_le_de_arquivo(*dicionario, nome);
}

}  // namespace perdas
