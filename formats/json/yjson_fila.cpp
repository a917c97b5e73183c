// FILAJSON, the bounded queue of trees between threads, and typed access to
// object members (money, percentages, dates, base64 data).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "b64.h"
#include "fixval_texto.hpp"
#include "json.h"
#include "json_internal.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

struct FILAJSON {
  int escrita = 0;
  int leitura = 0;
  int quantos = 0;
  int capacidade = 2;
  int alocados = 0;
  YJSON* inline_[2] = {nullptr, nullptr};
  YJSON** slots = inline_;
  std::mutex mutex;
};

namespace {

// The member's text as the string reader sees it; false for kinds it refuses.
bool texto_do_membro(const YJSON* m, std::string& out) {
  if (m == nullptr) return false;
  switch (m->tipo) {
    case YJSON_T_FALSE: out.assign(1, '0'); return true;
    case YJSON_T_TRUE: out.assign(1, '1'); return true;
    case YJSON_T_STRING:
    case YJSON_T_BINFIXO:
      out.clear();
      if (m->value.texto != nullptr) out.append(m->value.texto);
      return true;
    case YJSON_T_INTEIRO:
    case YJSON_T_INTEIRO_NEGATIVO: {
      char d[48];
      BINQ18 v;
      std::memcpy(&v, m->value.bin, sizeof v);
      out.clear();
      if (m->tipo == YJSON_T_INTEIRO_NEGATIVO) out.push_back('-');
      out.append(BINQ18_btoa(d, &v));
      return true;
    }
    default: return false;
  }
}

// The text of a numeric member for the value readers: kinds 3, 9, 10 and
// the integers; negative integers only when `com_sinal`.
bool texto_numerico(const YJSON* m, bool com_sinal, std::string& out) {
  if (m == nullptr) return false;
  if (m->tipo == YJSON_T_NUMERO_TEXTO) {
    out = m->value.texto != nullptr ? m->value.texto : "";
    return true;
  }
  if (m->tipo == YJSON_T_INTEIRO_NEGATIVO && !com_sinal) return false;
  if (m->tipo != YJSON_T_STRING && m->tipo != YJSON_T_BINFIXO && m->tipo != YJSON_T_INTEIRO &&
      m->tipo != YJSON_T_INTEIRO_NEGATIVO)
    return false;
  return texto_do_membro(m, out);
}

// The member's number through its value reader, which reads up to the
// first other character, cuts surplus decimals and keeps the low bytes of a
// value past the type: the text must be the value whole (digits, one point,
// at most `decimais` decimals, a sign only where `com_sinal`, within
// `maximo`) or the member answers 0 with the value untouched; "1e5" is no
// 1, "1.005" no 1.00. A ',' point reads as '.', which is the one the value
// readers take. The signed readers are the money ones, which wrap the
// magnitude before the sign: -(2^47) is no amount to them.
template <typename F>
int le_numero(const YJSON* obj, const char* chave, bool com_sinal, int decimais, uint64_t maximo, F&& converte) {
  return yv::guard(0, [&] {
    std::string t;
    if (!texto_numerico(YJSON_pega_item_de_objeto(obj, chave), com_sinal, t)) return 0;
    const auto m = static_cast<int64_t>(maximo);
    if (!yv::decimal_fixed(t, decimais, com_sinal ? -m : 0, m)) return 0;
    for (char& c : t)
      if (c == ',') c = '.';
    if (com_sinal ? !yv::magnitude_fits(t.c_str(), decimais, maximo) : !yv::reader_fits(t.c_str(), decimais, false, maximo))
      return 0;
    converte(t.c_str());
    return 1;
  });
}

constexpr uint64_t kMaxDinheiro = yv::fixval::kTextMax;
int decimais_fixval() { return yv::fixval::text_decimals(); }

// A fixed-width field of a date's text: its digits whole, or nothing (a
// letter or blank in it is no day, month or year).
std::optional<int> campo(const std::string& t, std::size_t de, std::size_t largura) {
  if (de + largura > t.size() || !yv::digits_only(std::string_view(t).substr(de, largura))) return std::nullopt;
  return static_cast<int>(*yv::decimal_value(std::string_view(t).substr(de, largura)));
}

// The date of three fields into d when it is a date of the calendar; d
// untouched otherwise.
int monta_data(DATAC* d, std::optional<int> dia, std::optional<int> mes, std::optional<int> ano) {
  if (!dia || !mes || !ano) return 0;
  DATAC v;
  DATAC_monta(&v, *dia, *mes, *ano);
  if (!DATAC_valida(&v)) return 0;
  *d = v;
  return 1;
}

// Reads the member as the string reader would into 19 bytes.
bool texto_da_data(const YJSON* obj, const char* chave, std::string& t, std::size_t minimo) {
  char buf[19];
  if (!YJSON_extraiu_string(obj, chave, buf, sizeof buf)) return false;
  t = buf;
  return t.size() >= minimo;
}

int adiciona_string(YJSON* obj, const char* chave, const char* texto) {
  if (obj == nullptr || chave == nullptr) return 0;
  YJSON* s = YJSON_cria_String(texto);
  if (s == nullptr) return 0;
  if (!YJSON_adiciona_item(obj, chave, s)) {
    YJSON_destroi(s);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

FILAJSON* FILAJSON_cria(int n) {
  auto* f = new (std::nothrow) FILAJSON;
  if (f == nullptr) return nullptr;
  if (n >= 1) {
    auto* s = static_cast<YJSON**>(std::calloc(static_cast<std::size_t>(n), sizeof(YJSON*)));
    if (s != nullptr) {
      f->slots = s;
      f->capacidade = n;
      f->alocados = 1;
    }
  }
  return f;
}

void FILAJSON_destroi(FILAJSON* f) {
  if (f == nullptr) return;
  for (int i = 0; i < f->quantos; ++i) YJSON_destroi(f->slots[(f->leitura + i) % f->capacidade]);
  if (f->alocados) std::free(f->slots);
  delete f;
}

int FILAJSON_poe(FILAJSON* f, const YJSON* arvore) {
  if (f == nullptr) return FILAJSON_NULA;
  if (arvore == nullptr) return FILAJSON_OK;
  // Copied before the lock: the taker need not wait for a large copy.
  YJSON* c = yvjson::copia(arvore);
  if (c == nullptr) return FILAJSON_SEM_MEMORIA;
  std::lock_guard<std::mutex> l(f->mutex);
  if (f->quantos == f->capacidade) {
    YJSON_destroi(c);
    return FILAJSON_CHEIA;
  }
  f->slots[f->escrita] = c;
  f->escrita = (f->escrita + 1) % f->capacidade;
  ++f->quantos;
  return FILAJSON_OK;
}

YJSON* FILAJSON_proximo(FILAJSON* f) {
  if (f == nullptr) return nullptr;
  std::lock_guard<std::mutex> l(f->mutex);
  if (f->quantos == 0) return nullptr;
  YJSON* t = f->slots[f->leitura];
  f->slots[f->leitura] = nullptr;
  f->leitura = (f->leitura + 1) % f->capacidade;
  --f->quantos;
  return t;
}

YJSON* FILAJSON_copia_primeiro(FILAJSON* f) {
  if (f == nullptr) return nullptr;
  std::lock_guard<std::mutex> l(f->mutex);
  return f->quantos == 0 ? nullptr : yvjson::copia(f->slots[f->leitura]);
}

int FILAJSON_quantos(FILAJSON* f) {
  if (f == nullptr) return 0;
  std::lock_guard<std::mutex> l(f->mutex);
  return f->quantos;
}

int YJSON_extraiu_string(const YJSON* obj, const char* chave, char* buf, int tamanho) {
  if (buf == nullptr || tamanho < 1) return 0;
  return yv::guard(0, [&] {
    std::string t;
    if (!texto_do_membro(YJSON_pega_item_de_objeto(obj, chave), t)) return 0;
    yv::copy_text(buf, static_cast<std::size_t>(tamanho), std::string_view(t));
    return 1;
  });
}

int YJSON_extraiu_fixval(const YJSON* obj, const char* chave, FIXVAL* v) {
  if (v == nullptr) return 0;
  return le_numero(obj, chave, true, decimais_fixval(), kMaxDinheiro, [&](const char* t) { _VALOR_atov(v, t); });
}

int YJSON_extraiu_fixval4(const YJSON* obj, const char* chave, FIXVAL4* v) {
  if (v == nullptr) return 0;
  return le_numero(obj, chave, true, 4, kMaxDinheiro, [&](const char* t) { FIXVAL4_atov(v, t); });
}

int YJSON_extraiu_porc2(const YJSON* obj, const char* chave, PORC2* p) {
  if (p == nullptr) return 0;
  return le_numero(obj, chave, false, 2, 0xFFFF, [&](const char* t) { _ato2fixo(reinterpret_cast<BIN2*>(p), t, 2); });
}

int YJSON_extraiu_porc4(const YJSON* obj, const char* chave, PORC4* p) {
  if (p == nullptr) return 0;
  return le_numero(obj, chave, false, 4, 0xFFFFFFFF,
                   [&](const char* t) { _ato4fixo(reinterpret_cast<BIN4*>(p), t, 4); });
}

int YJSON_extraiu_data_DD_MM_AAAA(const YJSON* obj, const char* chave, DATAC* d) {
  std::string t;
  if (d == nullptr || !yv::guard(false, [&] { return texto_da_data(obj, chave, t, 10); })) return 0;
  return monta_data(d, campo(t, 0, 2), campo(t, 3, 2), campo(t, 6, 4));
}

int YJSON_extraiu_data_AAAA_MM_DD(const YJSON* obj, const char* chave, DATAC* d) {
  std::string t;
  if (d == nullptr || !yv::guard(false, [&] { return texto_da_data(obj, chave, t, 10); })) return 0;
  return monta_data(d, campo(t, 8, 2), campo(t, 5, 2), campo(t, 0, 4));
}

int YJSON_extraiu_data_DDMMAAAA(const YJSON* obj, const char* chave, DATAC* d) {
  std::string t;
  if (d == nullptr || !yv::guard(false, [&] { return texto_da_data(obj, chave, t, 8); })) return 0;
  return monta_data(d, campo(t, 0, 2), campo(t, 2, 2), campo(t, 4, 4));
}

int YJSON_extraiu_base64_de_objeto(const YJSON* obj, const char* chave, void* buf, long tamanho, long* tam) {
  return yv::guard(0, [&] {
    std::string t;
    if (!texto_do_membro(YJSON_pega_item_de_objeto(obj, chave), t)) return 0;
    long n = 0;
    if (YBASE64_decodifica(buf, tamanho, &n, t.c_str()) != YB64_OK) return 0;
    if (tam != nullptr) *tam = n;
    return 1;
  });
}

int YJSON_monta_data_AAAAMMDD(YJSON* obj, const char* chave, const DATAC* d) {
  if (d == nullptr) return 0;
  char t[40];
  std::snprintf(t, sizeof t, "%04d-%02d-%02d", DATAC_ano1(d), DATAC_mes(d), DATAC_dia(d));
  return adiciona_string(obj, chave, t);
}

int YJSON_monta_data_DDMMAAAA(YJSON* obj, const char* chave, const DATAC* d) {
  if (d == nullptr) return 0;
  char t[40];
  std::snprintf(t, sizeof t, "%02d-%02d-%04d", DATAC_dia(d), DATAC_mes(d), DATAC_ano1(d));
  return adiciona_string(obj, chave, t);
}

int YJSON_monta_data_editada(YJSON* obj, const char* chave, const DATAC* d) {
  if (d == nullptr) return 0;
  char t[16];
  DATAC_edita4(t, d);
  return adiciona_string(obj, chave, t);
}

int YJSON_adiciona_item_base64(YJSON* obj, const char* chave, const void* bytes, long n) {
  if (obj == nullptr || chave == nullptr || n < 0 || (bytes == nullptr && n > 0)) return 0;
  long tam = 4 * ((n + 2) / 3) + 1;
  auto* t = static_cast<char*>(std::malloc(static_cast<std::size_t>(tam)));
  if (t == nullptr) return 0;
  int r = YBASE64_codifica(t, tam, bytes, n, 0) == YB64_OK ? adiciona_string(obj, chave, t) : 0;
  std::free(t);
  return r;
}

}  // extern "C"
