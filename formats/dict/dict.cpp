// Dictionary of text keys and values: sorted table, key=value files, layered series, scrambled entries.
#include "dict.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "b64.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

struct YDIC {
  std::vector<YDIC_IT> entradas;
  unsigned int opcoes = 0;
  unsigned int metodo = YDIC_METODO_A;
  char* parametro = nullptr;
  bool precisa_ordenar = false;
  // Every entry by the hash of its key as the comparison in force folds it
  // (slot value: index + 1), so that a store or a look-up compares with one
  // or two keys. Emptied when indices move (a sort, a removal) and rebuilt
  // on the next use.
  std::vector<uint32_t> indice;
  bool indice_sem_caixa = false;
};

namespace {

constexpr std::size_t kLinha = 1024;
constexpr std::size_t kMaxChaveCript = 93;   // the entry name must fit in 99
constexpr std::size_t kMaxTrabalho = 297;    // "A" + Base64 of it + NUL fit in 399
constexpr char kSufixoCript[] = "_cript";

bool espaco(unsigned char c) { return std::isspace(c) != 0; }

// A text between two pointers, never copied for a look-up.
struct Trecho {
  const char* ini;
  const char* fim;
  std::size_t tamanho() const { return static_cast<std::size_t>(fim - ini); }
};

Trecho apara(const char* ini, const char* fim) {
  while (ini < fim && espaco(static_cast<unsigned char>(*ini))) ++ini;
  while (fim > ini && espaco(static_cast<unsigned char>(fim[-1]))) --fim;
  return {ini, fim};
}

std::string apara_copia(const char* texto) {
  Trecho t = apara(texto, texto + std::strlen(texto));
  return std::string(t.ini, t.fim);
}

char* copia(Trecho t) { return ::strndup(t.ini, t.tamanho()); }

// Settings texts may hold passwords: under the wipe option they are zeroed
// before the memory goes back to the allocator.
void libera_texto(const YDIC* d, char*& s) {
  if (s == nullptr) return;
  if (d->opcoes & YDIC_OPC_APAGA_MEMORIA) ::explicit_bzero(s, std::strlen(s));
  std::free(s);
  s = nullptr;
}

void libera_entrada(const YDIC* d, YDIC_IT& e) {
  libera_texto(d, e.chave);
  libera_texto(d, e.valor);
  libera_texto(d, e.decript);
}

bool sem_caixa(const YDIC* d) { return (d->opcoes & YDIC_OPC_IGNORA_CAIXA) != 0; }

int compara(const YDIC* d, const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return sem_caixa(d) ? ::strcasecmp(a, b) : std::strcmp(a, b);
}

// The same order as compara(chave, the text of t) without making that text.
int compara(const YDIC* d, const char* chave, Trecho t) {
  if (chave == nullptr) return -1;
  const std::size_t n = t.tamanho();
  int r = sem_caixa(d) ? ::strncasecmp(chave, t.ini, n) : std::strncmp(chave, t.ini, n);
  if (r != 0) return r;
  return chave[n] != '\0' ? 1 : 0;  // a longer key sorts after
}

// Equal keys hash alike: under the case option each byte is folded with the
// table strcasecmp folds with (the locale's).
uint64_t hash(const char* p, std::size_t n, bool caixa) {
  const int32_t* minusculas = caixa ? *__ctype_tolower_loc() : nullptr;
  uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    h = (h ^ static_cast<unsigned char>(caixa ? minusculas[c] : c)) * 1099511628211ull;
  }
  // The low bits of FNV barely depend on the high bits of the bytes: mixed
  // down so that the slot does.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

void indexa(YDIC* d, std::size_t i, uint64_t h) {
  const std::size_t mascara = d->indice.size() - 1;
  for (std::size_t s = h & mascara;; s = (s + 1) & mascara) {
    if (d->indice[s] == 0) {
      d->indice[s] = static_cast<uint32_t>(i + 1);
      return;
    }
  }
}

void reindexa(YDIC* d) {
  const std::size_t n = d->entradas.size();
  std::size_t cap = 16;
  while (cap < n + n / 2 + 2) cap *= 2;
  d->indice.assign(cap, 0);
  d->indice_sem_caixa = sem_caixa(d);
  for (std::size_t i = 0; i < n; ++i) {
    const char* k = d->entradas[i].chave;
    indexa(d, i, hash(k, std::strlen(k), d->indice_sem_caixa));
  }
}

bool indice_valido(const YDIC* d) { return !d->indice.empty() && d->indice_sem_caixa == sem_caixa(d); }

void ordena(YDIC* d) {
  if (!d->precisa_ordenar) return;
  std::sort(d->entradas.begin(), d->entradas.end(),
            [d](const YDIC_IT& x, const YDIC_IT& y) { return compara(d, x.chave, y.chave) < 0; });
  d->precisa_ordenar = false;
  d->indice.clear();
}

// The look-up key as the rules take it: trimmed unless exact.
Trecho chave_procurada(const YDIC* d, const char* chave) {
  Trecho k{chave, chave + std::strlen(chave)};
  return (d->opcoes & YDIC_OPC_CHAVE_EXATA) ? k : apara(k.ini, k.fim);
}

YDIC_IT* procura(YDIC* d, Trecho k, uint64_t h) {
  if (!indice_valido(d)) reindexa(d);
  const std::size_t mascara = d->indice.size() - 1;
  for (std::size_t s = h & mascara; d->indice[s] != 0; s = (s + 1) & mascara) {
    YDIC_IT& e = d->entradas[d->indice[s] - 1];
    if (compara(d, e.chave, k) == 0) return &e;
  }
  return nullptr;
}

YDIC_IT* procura(YDIC* d, const char* chave) {
  if (d == nullptr || chave == nullptr) return nullptr;
  const Trecho k = chave_procurada(d, chave);
  return procura(d, k, hash(k.ini, k.tamanho(), sem_caixa(d)));
}

// Whether the entry's line "key=value" reads back as itself. The file has
// no escapes: a line feed would end the line there and read the rest as
// lines of their own, other keys among them; a "=" in a key would split it
// there; the reader trims blanks around key and value and reads no line of
// more than 1023 characters. A key beginning with "#" is
// written indented, which the reader trims; a carriage return inside a
// text reads back as itself.
bool linha_legivel(const YDIC_IT& e) {
  const std::size_t nk = std::strlen(e.chave), nv = std::strlen(e.valor);
  auto aparado = [](const char* s, std::size_t n) {
    return n == 0 || (!espaco(static_cast<unsigned char>(s[0])) && !espaco(static_cast<unsigned char>(s[n - 1])));
  };
  return std::strpbrk(e.chave, "=\n") == nullptr && std::strchr(e.valor, '\n') == nullptr && aparado(e.chave, nk) &&
         aparado(e.valor, nv) && (e.chave[0] == '#' ? 1 : 0) + nk + 1 + nv <= kLinha - 1;
}

// Stores a copy; false when memory failed, leaving the dictionary as it was.
bool guarda(YDIC* d, const char* chave, Trecho valor) {
  const Trecho k = chave_procurada(d, chave);
  const uint64_t h = hash(k.ini, k.tamanho(), sem_caixa(d));
  char* v = copia(valor);
  if (v == nullptr) return false;
  if (YDIC_IT* e = procura(d, k, h)) {
    libera_texto(d, e->valor);
    libera_texto(d, e->decript);
    e->valor = v;
    return true;
  }
  // A new entry keeps its key as given, blanks and all, and is indexed by it.
  const std::size_t n = std::strlen(chave);
  const uint64_t h_guardada = k.ini == chave && k.tamanho() == n ? h : hash(chave, n, sem_caixa(d));
  char* nova = ::strdup(chave);
  bool ok = nova != nullptr && yv::guard(false, [&] {
              if (d->entradas.size() == d->entradas.capacity()) d->entradas.reserve(2 * d->entradas.capacity());
              d->entradas.push_back(YDIC_IT{nova, v, nullptr});
              const std::size_t n = d->entradas.size();
              if (n + n / 3 + 2 > d->indice.size())
                reindexa(d);
              else
                indexa(d, d->entradas.size() - 1, h_guardada);
              return true;
            });
  if (!ok) {
    // Taken back whole: the entry, if it went in, and its index.
    if (!d->entradas.empty() && d->entradas.back().chave == nova) d->entradas.pop_back();
    d->indice.clear();
    std::free(nova);
    std::free(v);
    return false;
  }
  d->precisa_ordenar = true;
  return true;
}

bool guarda(YDIC* d, const char* chave, const char* valor) {
  return guarda(d, chave, Trecho{valor, valor + std::strlen(valor)});
}

bool trata_linha(YDIC* d, const char* linha, int separador) {
  if (d == nullptr || linha == nullptr || separador == 0 || linha[0] == '#') return false;
  const char* sep = std::strchr(linha, separador);
  if (sep == nullptr) return false;
  return yv::guard(false, [&] {
    // The key is looked up and stored trimmed; a short one is cut on the stack.
    const Trecho k = apara(linha, sep);
    char curta[128];
    std::string longa;
    const char* chave = curta;
    if (k.tamanho() < sizeof curta) {
      std::memcpy(curta, k.ini, k.tamanho());
      curta[k.tamanho()] = '\0';
    } else {
      longa.assign(k.ini, k.fim);
      chave = longa.c_str();
    }
    const bool ok = guarda(d, chave, apara(sep + 1, sep + 1 + std::strlen(sep + 1)));
    ::explicit_bzero(curta, sizeof curta);
    return ok;
  });
}

// Method A: marker letter, mask byte and suffix derived from the key alone.
// The key is folded to lower case and trimmed first, so that every spelling
// that finds the entry also reads it back.
struct Regra {
  unsigned char marcador;
  unsigned char mascara;
  const char* sufixo;
};

Regra regra_de(const char* chave) {
  static const char* const kSufixos[6] = {"kq7", "Zp2w", "x9", "Rb4mT", "h3Jd8s", "v"};
  std::string k = apara_copia(chave);
  unsigned soma = 0, ponderada = 0, mistura = 5381;
  for (std::size_t i = 0; i < k.size(); ++i) {
    unsigned c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(k[i])));
    soma += c;
    ponderada += c * static_cast<unsigned>(i + 1);
    mistura = mistura * 33 + c;
  }
  // The mask is a control byte (1-31), so a printable character never turns
  // into zero under it.
  return Regra{static_cast<unsigned char>('A' + soma % 26), static_cast<unsigned char>(1 + ponderada % 31),
               kSufixos[mistura % 6]};
}

bool nome_cript(const char* chave, std::string& nome) {
  if (chave == nullptr || std::strlen(chave) > kMaxChaveCript) return false;
  nome = std::string(chave) + kSufixoCript;
  return true;
}

void cript_guarda(YDIC* d, const char* chave, const char* valor) {
  std::string nome;
  if (!nome_cript(chave, nome)) return;
  if (valor == nullptr) {
    YDIC_remove(d, nome.c_str());
    return;
  }
  const Regra r = regra_de(chave);
  const std::size_t n = std::strlen(valor), ns = std::strlen(r.sufixo);
  if (2 * n + ns > kMaxTrabalho) return;
  unsigned char trabalho[kMaxTrabalho];
  std::size_t t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    trabalho[t++] = r.marcador;
    trabalho[t++] = static_cast<unsigned char>(valor[i]);
  }
  for (std::size_t i = 0; i < ns; ++i) trabalho[t++] = static_cast<unsigned char>(r.sufixo[i]);
  for (std::size_t i = 0; i < t; ++i) trabalho[i] ^= r.mascara;
  char guardado[399];
  guardado[0] = 'A';
  if (YBASE64_codifica(guardado + 1, sizeof guardado - 1, trabalho, static_cast<long>(t), 0) == 0)
    guarda(d, nome.c_str(), guardado);
  ::explicit_bzero(trabalho, sizeof trabalho);
}

// Reverses the scrambling with every check; null when one fails.
const char* cript_le(YDIC* d, YDIC_IT* e, const char* chave) {
  const Regra r = regra_de(chave);
  if (e->valor[0] != 'A') return nullptr;
  unsigned char bytes[kMaxTrabalho + 3];
  long n = 0;
  if (YBASE64_decodifica(bytes, sizeof bytes, &n, e->valor + 1) != 0) return nullptr;
  const std::size_t ns = std::strlen(r.sufixo);
  std::size_t total = static_cast<std::size_t>(n);
  const char* resultado = nullptr;
  if (total >= ns + 2) {
    for (std::size_t i = 0; i < total; ++i) bytes[i] ^= r.mascara;
    std::size_t resto = total - ns;
    bool ok = std::memcmp(bytes + resto, r.sufixo, ns) == 0 && resto % 2 == 0;
    for (std::size_t i = 0; ok && i < resto; i += 2) ok = bytes[i] == r.marcador;
    char* claro = ok ? static_cast<char*>(std::malloc(resto / 2 + 1)) : nullptr;
    if (claro != nullptr) {
      for (std::size_t i = 0; i < resto / 2; ++i) claro[i] = static_cast<char>(bytes[2 * i + 1]);
      claro[resto / 2] = '\0';
      libera_texto(d, e->decript);
      e->decript = claro;
      resultado = claro;
    }
  }
  ::explicit_bzero(bytes, sizeof bytes);
  return resultado;
}

int le_serie(YDIC* d, const char* prefixo, const std::string& nome, int a, int b, int c, unsigned int flags) {
  int lidas = 0;
  auto camada = [&](int x, int y) {
    if (y < 0) return;
    char arquivo[4096];
    std::snprintf(arquivo, sizeof arquivo, "%s%02d%02d%s", prefixo, x, y, nome.c_str());
    lidas += YDIC_le_de_arquivo(d, arquivo);
  };
  if (!(flags & YDIC_CFG_SEM_00)) camada(0, 0);
  camada(a, 0);
  camada(a, c);
  camada(a, b);
  return lidas;
}

}  // namespace

extern "C" {

YDIC* YDIC_constroi(void) {
  YDIC* d = new (std::nothrow) YDIC;
  if (d == nullptr) return nullptr;
  if (!yv::guard(false, [d] {
        d->entradas.reserve(8);
        return true;
      })) {
    delete d;
    return nullptr;
  }
  return d;
}

void YDIC_destroi(YDIC* d) {
  if (d == nullptr) return;
  for (YDIC_IT& e : d->entradas) libera_entrada(d, e);
  libera_texto(d, d->parametro);
  delete d;
}

void YDIC_muda_opcoes(YDIC* d, unsigned int opcoes) {
  if (d != nullptr) d->opcoes = opcoes;
}

int YDIC_mudou_criptografia(YDIC* d, unsigned int metodo, const char* parametro) {
  if (d == nullptr || metodo != YDIC_METODO_A) return 0;
  char* copia = nullptr;
  if (parametro != nullptr && (copia = ::strdup(parametro)) == nullptr) return 0;
  libera_texto(d, d->parametro);
  d->parametro = copia;
  d->metodo = metodo;
  return 1;
}

void YDIC_guarda(YDIC* d, const char* chave, const char* valor) {
  if (d == nullptr || chave == nullptr) return;
  if (valor == nullptr) {
    YDIC_remove(d, chave);
    return;
  }
  yv::guard(false, [&] { return guarda(d, chave, valor); });
}

const char* YDIC_recupera(YDIC* d, const char* chave) {
  YDIC_IT* e = yv::guard<YDIC_IT*>(nullptr, [&] { return procura(d, chave); });
  return e != nullptr ? e->valor : nullptr;
}

void YDIC_remove(YDIC* d, const char* chave) {
  YDIC_IT* e = yv::guard<YDIC_IT*>(nullptr, [&] { return procura(d, chave); });
  if (e == nullptr) return;
  libera_entrada(d, *e);
  std::size_t i = static_cast<std::size_t>(e - d->entradas.data());
  d->entradas.erase(d->entradas.begin() + static_cast<std::ptrdiff_t>(i));
  d->indice.clear();  // the later entries moved down
}

void YDIC_cript_guarda(YDIC* d, const char* chave, const char* valor) {
  if (d == nullptr) return;
  yv::guard_void([&] { cript_guarda(d, chave, valor); });
}

const char* YDIC_cript_recupera(YDIC* d, const char* chave) {
  if (d == nullptr || chave == nullptr) return nullptr;
  return yv::guard<const char*>(nullptr, [&]() -> const char* {
    std::string nome;
    if (nome_cript(chave, nome)) {
      if (YDIC_IT* e = procura(d, nome.c_str())) return cript_le(d, e, chave);
    }
    return YDIC_recupera(d, chave);
  });
}

void YDIC_cript_remove(YDIC* d, const char* chave) {
  yv::guard_void([&] {
    std::string nome;
    if (nome_cript(chave, nome)) YDIC_remove(d, nome.c_str());
  });
}

unsigned long YDIC_tam(const YDIC* d) { return d != nullptr ? d->entradas.size() : 0; }

int YDIC_estaVazio(const YDIC* d) { return YDIC_tam(d) == 0 ? 1 : 0; }

YDIC_IT* YDIC_inicio(YDIC* d) {
  if (d == nullptr) return nullptr;
  ordena(d);
  return d->entradas.data();
}

YDIC_IT* YDIC_fim(YDIC* d) { return d != nullptr ? d->entradas.data() + d->entradas.size() : nullptr; }

void YDIC_IT_anda(YDIC_IT** it) {
  if (it != nullptr && *it != nullptr) ++*it;
}

const char* YDIC_IT_getChave(const YDIC_IT* it) { return it != nullptr ? it->chave : nullptr; }
const char* YDIC_IT_getValor(const YDIC_IT* it) { return it != nullptr ? it->valor : nullptr; }
const char* YDIC_IT_getDecript(const YDIC_IT* it) { return it != nullptr ? it->decript : nullptr; }

int YDIC_trata_linha(YDIC* d, const char* linha, int separador) {
  return trata_linha(d, linha, separador) ? 1 : 0;
}

int YDIC_le_de_arquivo(YDIC* d, const char* caminho) {
  if (d == nullptr || caminho == nullptr) return 0;
  std::FILE* f = std::fopen(caminho, "r");
  if (f == nullptr) return 0;
  char linha[kLinha];
  int lidas = 0;
  for (;;) {
    // The last byte tells a buffer that filled: fgets puts its NUL there.
    linha[kLinha - 1] = 'x';
    if (std::fgets(linha, sizeof linha, f) == nullptr) break;
    if (linha[kLinha - 1] == '\0' && linha[kLinha - 2] != '\n') {
      int c = std::getc(f);
      if (c != EOF && c != '\n') {
        // A line longer than the buffer is not read at all: its first piece
        // would be a value cut short, and a later piece holding "=" a key
        // nobody wrote.
        while (c != EOF && c != '\n') c = std::getc(f);
        continue;
      }
    }
    lidas += trata_linha(d, linha, '=') ? 1 : 0;
  }
  std::fclose(f);
  ::explicit_bzero(linha, sizeof linha);
  return lidas;
}

int YDIC_salva_em_arquivo(YDIC* d, const char* caminho) {
  if (d == nullptr || caminho == nullptr) return 0;
  return yv::guard(0, [&] {
    ordena(d);
    // A file that would read back as other entries is not written at all.
    for (const YDIC_IT& e : d->entradas)
      if (!linha_legivel(e)) return 0;
    std::string texto;
    bool embaralhado = false;
    for (const YDIC_IT& e : d->entradas) {
      // A "#" in column 1 starts a comment, and the reader trims keys: an
      // indented key beginning with "#" reads back as itself.
      if (e.chave[0] == '#') texto.append(" ");
      texto.append(e.chave).append("=").append(e.valor).append("\n");
      std::size_t n = std::strlen(e.chave), ns = sizeof kSufixoCript - 1;
      if (n >= ns && std::strcmp(e.chave + n - ns, kSufixoCript) == 0) embaralhado = true;
    }
    // Method A is reversible by anyone who can read the file.
    bool ok = yv::write_file_atomic(caminho, texto, embaralhado ? 0600 : 0666);
    ::explicit_bzero(texto.data(), texto.size());
    return ok ? static_cast<int>(d->entradas.size()) : 0;
  });
}

int YDIC_le_arquivos_3cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c,
                          const char* segundo_prefixo, unsigned int flags) {
  if (d == nullptr) return 0;
  return yv::guard(0, [&] {
    const char* p = prefixo != nullptr ? prefixo : "";
    std::string n = nome != nullptr ? nome : "";
    int lidas = le_serie(d, p, n, a, b, c, flags);
    if (segundo_prefixo != nullptr && *segundo_prefixo != '\0')
      lidas += le_serie(d, p, std::string(segundo_prefixo).substr(0, 20) + n.substr(0, 20), a, b, c, flags);
    return lidas;
  });
}

int YDIC_le_arquivos_2cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c,
                          const char* segundo_prefixo) {
  return YDIC_le_arquivos_3cfg(d, prefixo, nome, a, b, c, segundo_prefixo, 0);
}

int YDIC_le_arquivos_cfg(YDIC* d, const char* prefixo, const char* nome, int a, int b, int c) {
  return YDIC_le_arquivos_3cfg(d, prefixo, nome, a, b, c, nullptr, 0);
}

YDIC* YDIC_cria_lendo_3cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c,
                           const char* segundo_prefixo, unsigned int flags) {
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return nullptr;
  YDIC_muda_opcoes(d, opcoes);
  YDIC_le_arquivos_3cfg(d, prefixo, nome, a, b, c, segundo_prefixo, flags);
  return d;
}

YDIC* YDIC_cria_lendo_2cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c,
                           const char* segundo_prefixo) {
  return YDIC_cria_lendo_3cfg(opcoes, prefixo, nome, a, b, c, segundo_prefixo, 0);
}

YDIC* YDIC_cria_lendo_cfg(unsigned int opcoes, const char* prefixo, const char* nome, int a, int b, int c) {
  return YDIC_cria_lendo_3cfg(opcoes, prefixo, nome, a, b, c, nullptr, 0);
}

void YDIC_dump(void) {}

}  // extern "C"
