// The version registry's JSON form: entries and lists as JSON, official lists, summaries.
#include "versjson.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "dynstr.h"
#include "yjson_monta.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"

namespace {

constexpr int kTamValor = 256;  // values up to 255 characters

bool g_registrou = false;

// Registers the JSON part once per process, at its first process-wide use.
void registra_se() {
  if (g_registrou) return;
  g_registrou = true;
  const YVERSMOD_PAR proprio[] = {{YVERSMOD_NOME, "yvers"}, {YVERSMOD_VERSAO, "1.1.1"}};
  YVERSGLOB_registrou_versao(proprio, 2);
}

using yjson::adiciona;
using yjson::adiciona_texto;

// Adds the long as an unsigned integer member. Made from its decimal text,
// since the magnitude of a value above 10^19 is not a plain 8-byte copy.
bool adiciona_longo(YJSON* obj, const char* chave, long valor) {
  char digitos[24];
  std::snprintf(digitos, sizeof digitos, "%lu", static_cast<unsigned long>(valor));
  return adiciona(obj, chave, YJSON_cria_int_lendo_string(digitos));
}

// The long of an "inst" or "flg" member: a negative one, or the unsigned
// form written for a negative long, which reads back as that long. Nothing
// for a value past 64 bits or a text that is no number: the member counts
// as absent, rather than as its wrapped or leading digits.
std::optional<long> le_longo(const char* t) {
  if (const auto negativo = yv::signed_value(t, LONG_MIN, -1)) return static_cast<long>(*negativo);
  if (const auto u = yv::decimal_value(t)) return static_cast<long>(*u);
  return std::nullopt;
}

YJSON* array_da_lista(YVERSLIST* l) {
  YJSON* arr = YJSON_cria_um(YJSON_T_ARRAY);
  if (arr == nullptr) return nullptr;
  YVERSLIST_percorre(
      l,
      [](YVERSMOD* m, void* u) {
        YJSON* o = YVERS_modulo_gera_json(m);
        if (o == nullptr) return 1;
        if (YJSON_adiciona_a_array(static_cast<YJSON*>(u), o) == 1) return 0;
        YJSON_destroi(o);
        return 1;
      },
      arr);
  return arr;
}

char* imprime(YJSON* j, int formatado) {
  if (j == nullptr) return nullptr;
  char* t = YJSON_print(j, formatado);
  YJSON_destroi(j);
  return t;
}

void grava(char* texto, const char* caminho) {
  if (texto == nullptr || caminho == nullptr) {
    YJSON_free(texto);
    return;
  }
  yv::guard_void([&] { yv::write_file_atomic(caminho, texto); });
  YJSON_free(texto);
}

struct Resumo {
  DYNSTR* texto;
  YVERS_funcao_resumo f;
  void* usuario;
  std::size_t limite;
};

}  // namespace

extern "C" {

YJSON* YVERS_modulo_gera_json(const YVERSMOD* m) {
  if (m == nullptr) return nullptr;
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  if (o == nullptr) return nullptr;
  struct Texto {
    const char* chave;
    const char* valor;
  };
  const Texto textos[] = {{"n", YVERSMOD_pega_nome(m)},
                          {"v", YVERSMOD_pega_versao(m)},
                          {"ofi", YVERSMOD_atualizado(m) ? "" : YVERSMOD_pega_oficial(m)},
                          {"descri", YVERSMOD_pega_descricao(m)}};
  bool ok = true;
  for (const Texto& t : textos)
    if (ok && t.valor[0] != '\0') ok = adiciona_texto(o, t.chave, t.valor);
  if (ok && m->inst != 0) ok = adiciona_longo(o, "inst", m->inst);
  if (ok && m->flg != 0) ok = adiciona_longo(o, "flg", m->flg);
  if (!ok) {
    YJSON_destroi(o);
    return nullptr;
  }
  return o;
}

YVERSMOD* YVERS_modulo_extrai_de_json(YJSON* objeto) {
  if (objeto == nullptr) return nullptr;
  char valor[kTamValor];
  if (YJSON_extraiu_string(objeto, "n", valor, kTamValor) != 1) return nullptr;
  YVERSMOD* m = YVERSMOD_cria();
  if (m == nullptr) return nullptr;
  bool ok = YVERSMOD_guarda(m, YVERSMOD_NOME, valor) == YVERSMOD_OK;
  if (ok && YJSON_extraiu_string(objeto, "v", valor, kTamValor) == 1)
    ok = YVERSMOD_guarda(m, YVERSMOD_VERSAO, valor) == YVERSMOD_OK;
  if (ok && YJSON_extraiu_string(objeto, "descri", valor, kTamValor) == 1)
    ok = YVERSMOD_guarda(m, YVERSMOD_DESCRICAO, valor) == YVERSMOD_OK;
  if (YJSON_extraiu_string(objeto, "inst", valor, kTamValor) == 1)
    if (const auto v = le_longo(valor)) m->inst = *v;
  if (YJSON_extraiu_string(objeto, "flg", valor, kTamValor) == 1)
    if (const auto v = le_longo(valor)) m->flg = *v;
  if (!ok) {
    YVERSMOD_destroi(m);
    return nullptr;
  }
  return m;
}

YJSON* YVERS_lista_gera_json(YVERSLIST* l) {
  YJSON* raiz = YJSON_cria_um(YJSON_T_OBJECT);
  if (raiz == nullptr) return nullptr;
  YJSON* arr = array_da_lista(l);
  if (arr == nullptr) {
    YJSON_destroi(raiz);
    return nullptr;
  }
  if (!adiciona(raiz, "versoes", arr)) {
    YJSON_destroi(raiz);
    return nullptr;
  }
  return raiz;
}

char* YVERS_lista_gera_texto_json(YVERSLIST* l, int formatado) { return imprime(YVERS_lista_gera_json(l), formatado); }

void YVERS_lista_grava_json_em_arquivo(YVERSLIST* l, const char* caminho, int formatado) {
  grava(YVERS_lista_gera_texto_json(l, formatado), caminho);
}

char* YVERS_gera_texto_json(int formatado) {
  registra_se();
  return YVERS_lista_gera_texto_json(YVERSGLOB_pega_lista(), formatado);
}

void YVERS_grava_json_em_arquivo(const char* caminho, int formatado) {
  grava(YVERS_gera_texto_json(formatado), caminho);
}

YJSON* YVERS_gera_json(void) {
  registra_se();
  return array_da_lista(YVERSGLOB_pega_lista());
}

void YVERS_libera_texto_json(char* texto) {
  if (texto != nullptr) YJSON_free(texto);
}

void YVERS_trata_json_oficial(YJSON* lista) {
  registra_se();
  if (lista == nullptr || YJSON_tipo(lista) != YJSON_T_ARRAY) return;
  int n = YJSON_quantos_filhos(lista);
  for (int i = 0; i < n; ++i) {
    YVERSMOD* oficial = YVERS_modulo_extrai_de_json(YJSON_pega_item_de_array(lista, i));
    if (oficial == nullptr) continue;
    YVERSGLOB_verifica_versao_de_um(oficial, 0);
    YVERSMOD_destroi(oficial);
  }
}

void YVERS_trata_lista_oficial(const char* texto) {
  if (texto == nullptr) return;
  // The parser takes white space before the top value as an empty document.
  while (std::isspace(static_cast<unsigned char>(*texto))) ++texto;
  YJSON* j = YJSON_parse_string(texto);
  YVERS_trata_json_oficial(j);
  if (j != nullptr) YJSON_destroi(j);
}

void YVERS_le_arquivo_com_lista_oficial(const char* caminho) {
  if (caminho == nullptr) return;
  std::FILE* f = std::fopen(caminho, "r");
  if (f == nullptr) return;
  YJPARSER* p = YJPARSER_cria();
  YJSON* j = nullptr;
  bool completo = false;
  for (int c; p != nullptr && (c = std::fgetc(f)) != EOF;) {
    if (YJPARSER_tratou_caracter(p, c) != 1) break;
    // Asked only after a byte that is not white space: before the top value
    // the parser would answer done with no document.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (YJPARSER_terminou(p, &j) == 1) {
      completo = true;
      break;
    }
  }
  std::fclose(f);
  if (p != nullptr) YJPARSER_destroi(p);
  if (completo && j != nullptr) {
    YVERS_trata_json_oficial(j);
    YJSON_destroi(j);
  }
}

void YVERS_varre_resumos(YVERS_funcao_resumo f, void* usuario, int limite, const char* prefixo,
                         const char* sufixo) {
  registra_se();
  if (f == nullptr) return;
  Resumo r{nullptr, f, usuario, limite > 0 ? static_cast<std::size_t>(limite) : 0};
  if (DYNSTR_cria(&r.texto) != DYNSTR_OK) return;
  if (prefixo != nullptr) DYNSTR_puts(r.texto, prefixo);
  YVERSGLOB_percorre(
      [](YVERSMOD* m, void* u) {
        auto* r = static_cast<Resumo*>(u);
        DYNSTR_printf(r->texto, " %s %s", YVERSMOD_pega_nome(m), YVERSMOD_pega_versao(m));
        if (!YVERSMOD_atualizado(m)) DYNSTR_printf(r->texto, " [%s]", YVERSMOD_pega_oficial(m));
        DYNSTR_putc(r->texto, ';');
        if (DYNSTR_tam(r->texto) >= r->limite) {
          r->f(DYNSTR_str(r->texto), r->usuario);
          DYNSTR_limpa(r->texto);
        }
        return 0;
      },
      &r);
  if (sufixo != nullptr) DYNSTR_puts(r.texto, sufixo);
  if (DYNSTR_tam(r.texto) > 0) f(DYNSTR_str(r.texto), usuario);
  DYNSTR_destroi(r.texto);
}

}  // extern "C"
