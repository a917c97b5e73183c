// Library inventory: a folder's library files as JSON, the identity file and the duplicates report.
#include "libinventory.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "yjson_monta.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

namespace {

// Room of each field of a name breakdown, the NUL not counted.
constexpr std::size_t kMaxNome = 119;
constexpr std::size_t kMaxParte = 59;

struct Sufixo {
  int codigo;
  const char* texto;
};
// The codes end up in Nome::plataforma and texto_do_sufixo turns them back into text. None of them
// is 0, which is left for names without a suffix from this table.
constexpr Sufixo kSufixos[] = {{10, ".rh9"}, {20, ".co5"}, {30, ".ubu"}, {40, ".r64"}, {50, ".u64"}, {60, ".u22"}};

// base and versao stay empty when the name has no ".so" part; plataforma stays 0 when its ending
// is not in kSufixos.
struct Nome {
  std::string completo;
  int plataforma = 0;
  std::string base;
  std::string versao;
};

const char* texto_do_sufixo(int codigo) {
  for (const Sufixo& s : kSufixos)
    if (s.codigo == codigo) return s.texto;
  return "";
}

// Splits a file name from the right, then from the left. "libabc.so.1.2.rh9" gives plataforma 10,
// then base "libabc" and versao "1.2"; completo keeps the whole name.
Nome decompoe(const char* arquivo) {
  Nome n;
  // The cut comes first, so a suffix or version beyond 119 characters is not seen by the steps
  // below.
  n.completo.assign(arquivo, std::min(std::strlen(arquivo), kMaxNome));
  std::string resto = n.completo;
  // Only the text from the last dot on is compared, dot included, and it must match a suffix
  // exactly.
  if (auto ponto = resto.rfind('.'); ponto != std::string::npos) {
    for (const Sufixo& s : kSufixos) {
      if (resto.compare(ponto, std::string::npos, s.texto) == 0) {
        n.plataforma = s.codigo;
        // Removed so that the suffix does not end up in the version. An ending not in the table
        // stays: "libabc.so.7" keeps "7" as its version.
        resto.erase(ponto);
        break;
      }
    }
  }
  // The first ".so" followed by "." or the end of the name.
  for (std::size_t i = resto.find(".so"); i != std::string::npos; i = resto.find(".so", i + 1)) {
    std::size_t fim = i + 3;
    // Rejects a ".so" that merely begins a longer word: in "lib.sound.so" the first hit is
    // followed by 'u', the second ends the name, and the base is "lib.sound".
    if (fim == resto.size() || resto[fim] == '.') {
      n.base = resto.substr(0, std::min(i, kMaxParte));
      if (fim < resto.size()) n.versao = resto.substr(fim + 1, kMaxParte);
      break;
    }
  }
  return n;
}

// The folder's entries in directory order, hidden ones skipped; empty when
// the folder cannot be opened.
std::vector<std::string> entradas(const char* pasta) {
  std::vector<std::string> v;
  if (pasta == nullptr) return v;
  DIR* d = ::opendir(pasta);
  if (d == nullptr) return v;
  while (struct dirent* e = ::readdir(d)) {
    // Also drops "." and "..". The entry type is not looked at, so subfolders and files that are
    // not libraries are listed too.
    if (e->d_name[0] == '\0' || e->d_name[0] == '.') continue;
    // The name is copied because the entry belongs to the directory stream and may be overwritten
    // by the next readdir.
    v.emplace_back(e->d_name);
  }
  ::closedir(d);
  return v;
}

using yjson::adiciona;
using yjson::adiciona_texto;

// Answers a complete object, which the caller then owns, or null; a partly filled one is destroyed
// here.
YJSON* objeto_da_entrada(int modo, const std::string& arquivo) {
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  if (o == nullptr) return nullptr;
  bool ok;
  if (modo == LIBINVENTORY_MODO_NOMES) {
    // The plain name list takes the name whole, without the 119-character cut of decompoe.
    ok = adiciona_texto(o, "n", arquivo.c_str());
  } else {
    Nome n = decompoe(arquivo.c_str());
    ok = adiciona_texto(o, "n", n.completo.c_str());
    // An empty version or base leaves its member out, while "t" is added even when it is empty.
    // Once ok is false no further member is tried.
    if (ok && !n.versao.empty()) ok = adiciona_texto(o, "v", n.versao.c_str());
    if (ok && !n.base.empty()) ok = adiciona_texto(o, "x", n.base.c_str());
    if (ok) ok = adiciona_texto(o, "t", texto_do_sufixo(n.plataforma));
  }
  if (!ok) {
    YJSON_destroi(o);
    return nullptr;
  }
  return o;
}

bool modo_lista(int modo) {
  return modo == LIBINVENTORY_MODO_DESCRITO || modo == LIBINVENTORY_MODO_NOMES || modo == LIBINVENTORY_MODO_DESCRITO_4;
}

// The inventory array, null when nothing was listed or memory failed.
YJSON* monta_lista(int modo, const char* pasta) {
  if (!modo_lista(modo)) return nullptr;
  std::vector<std::string> nomes = entradas(pasta);
  if (nomes.empty()) return nullptr;
  YJSON* arr = YJSON_cria_um(YJSON_T_ARRAY);
  if (arr == nullptr) return nullptr;
  for (const std::string& a : nomes) {
    YJSON* o = objeto_da_entrada(modo, a);
    // Until the array accepts it the object is still owned here and has to be freed here;
    // afterwards it goes with the array.
    if (o != nullptr && YJSON_adiciona_a_array(arr, o) != 1) {
      YJSON_destroi(o);
      o = nullptr;
    }
    // One failed entry drops the whole array, so a caller does not get a shortened list that looks
    // complete.
    if (o == nullptr) {
      YJSON_destroi(arr);
      return nullptr;
    }
  }
  return arr;
}

// In names mode the platform is ignored. An unknown platform gives an empty text, which is still
// added as "ambiente" and does not fail the build.
const char* ambiente(int modo, int plataforma) {
  if (modo == LIBINVENTORY_MODO_NOMES) return "W32";
  switch (plataforma) {
    case LIBINVENTORY_PLAT_L32: return "L32";
    case LIBINVENTORY_PLAT_L64: return "L64";
    case LIBINVENTORY_PLAT_U22: return "U22";
    default: return "";
  }
}

YJSON* monta_ident(int modo, int plataforma, const char* pasta, const char* chave1, const char* valor1,
                   const char* chave2, const char* valor2, const char* chave_lista) {
  if (chave_lista == nullptr) return nullptr;
  // Built first, so an empty or unreadable folder gives no identity at all.
  YJSON* lista = monta_lista(modo, pasta);
  if (lista == nullptr) return nullptr;
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  bool ok = o != nullptr && adiciona_texto(o, "ambiente", ambiente(modo, plataforma));
  // A pair with a null key or value is left out without counting as a failure.
  if (ok && chave1 != nullptr && valor1 != nullptr) ok = adiciona_texto(o, chave1, valor1);
  if (ok && chave2 != nullptr && valor2 != nullptr) ok = adiciona_texto(o, chave2, valor2);
  if (!ok) {
    // The list is not yet part of o, so each has to be freed separately.
    YJSON_destroi(lista);
    if (o != nullptr) YJSON_destroi(o);
    return nullptr;
  }
  // On failure adiciona has already freed the list, so only o is left to destroy; freeing the list
  // again would be a double free.
  if (!adiciona(o, chave_lista, lista)) {
    YJSON_destroi(o);
    return nullptr;
  }
  return o;
}

std::string relatorio(const char* pasta, int* duplicatas) {
  std::string r;
  // Formats twice: the first snprintf only measures, the second fills a string with room for the
  // NUL, which pop_back then removes so it does not end up inside the report.
  auto printf_em = [&r](const char* formato, auto... args) {
    int n = std::snprintf(nullptr, 0, formato, args...);
    if (n <= 0) return;
    std::string t(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(t.data(), t.size(), formato, args...);
    t.pop_back();
    r += t;
  };
  printf_em("\nDuplicidades de bibliotecas (so)\n===== pasta [%s]\n", pasta != nullptr ? pasta : "");
  *duplicatas = 0;
  std::vector<Nome> nomes;
  for (const std::string& a : entradas(pasta)) nomes.push_back(decompoe(a.c_str()));
  // With nothing listed the report is the heading alone, without the closing totals.
  if (nomes.empty()) return r;
  // Brings files of the same base and platform together and fixes the order in which they are
  // reported. Versions compare as text, so "10" comes before "9".
  std::stable_sort(nomes.begin(), nomes.end(), [](const Nome& a, const Nome& b) {
    if (a.base != b.base) return a.base < b.base;
    if (a.plataforma != b.plataforma) return a.plataforma < b.plataforma;
    return a.versao < b.versao;
  });
  std::vector<bool> marcado(nomes.size(), false);
  int bibliotecas = 0;
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    if (marcado[i]) continue;
    for (std::size_t j = i + 1; j < nomes.size(); ++j) {
      if (marcado[j] || nomes[j].base != nomes[i].base || nomes[j].plataforma != nomes[i].plataforma) continue;
      // The first match opens the group and prints the file at i along with the heading; later
      // matches add only their own line. Three files with the same base and platform count as 1
      // library and 2 duplicates.
      if (!marcado[i]) {
        ++bibliotecas;
        printf_em("\n=====%3d: %s\n%s\n", bibliotecas, nomes[i].base.c_str(), nomes[i].completo.c_str());
        marcado[i] = true;
      }
      printf_em("%s\n", nomes[j].completo.c_str());
      marcado[j] = true;
      ++*duplicatas;
    }
  }
  printf_em("\n===== Fim.\nBibliotecas: %d.  Duplicatas: %d.\n\n", bibliotecas, *duplicatas);
  return r;
}

}  // namespace

extern "C" {

// The output is set on failure too, to null. On 1 the array belongs to the caller, who must
// destroy it.
int LIBINVENTORY_montou_lista(int modo, YJSON** lista, const char* pasta) {
  if (lista == nullptr) return 0;
  *lista = yv::guard<YJSON*>(nullptr, [&] { return monta_lista(modo, pasta); });
  return *lista != nullptr ? 1 : 0;
}

// Follows the same contract as LIBINVENTORY_montou_lista: 1 hands the object to the caller, 0
// leaves null in ident.
int LIBINVENTORY_gerou_ident(int modo, int plataforma, YJSON** ident, const char* pasta, const char* chave1,
                             const char* valor1, const char* chave2, const char* valor2,
                             const char* chave_lista) {
  if (ident == nullptr) return 0;
  *ident = yv::guard<YJSON*>(
      nullptr, [&] { return monta_ident(modo, plataforma, pasta, chave1, valor1, chave2, valor2, chave_lista); });
  return *ident != nullptr ? 1 : 0;
}

int LIBINVENTORY_gerou_arq_ident(int modo, int plataforma, const char* arquivo, const char* pasta,
                                 const char* chave1, const char* valor1, const char* chave2, const char* valor2,
                                 const char* chave_lista) {
  if (arquivo == nullptr) return 0;
  YJSON* ident = nullptr;
  if (LIBINVENTORY_gerou_ident(modo, plataforma, &ident, pasta, chave1, valor1, chave2, valor2, chave_lista) != 1)
    return 0;
  char* texto = YJSON_print(ident, 0);
  // The printed text is separate from the tree, so the tree can go before the file is written.
  YJSON_destroi(ident);
  if (texto == nullptr) return 0;
  // A file that could not be written is a failure, not a done identity.
  bool gravou = yv::guard(false, [&] { return yv::write_file_atomic(arquivo, texto); });
  // Reached whether or not the write worked, so the text is released either way.
  YJSON_free(texto);
  return gravou ? 1 : 0;
}

int LIBINVENTORY_analisou_pasta(const char* pasta, const char* arquivo, int* duplicatas) {
  if (arquivo == nullptr) return 0;
  return yv::guard(0, [&] {
    int n = 0;
    std::string texto = relatorio(pasta, &n);
    // The count is handed out only once the report is on disk; after a failed write the caller's
    // variable keeps its old value. A folder that cannot be opened is no failure here: its report
    // holds just the heading and the count is 0.
    if (!yv::write_file_atomic(arquivo, texto)) return 0;
    if (duplicatas != nullptr) *duplicatas = n;
    return 1;
  });
}

}  // extern "C"
