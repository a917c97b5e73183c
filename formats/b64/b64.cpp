// Base64 codec: streaming encoder and decoder records and the whole-buffer forms over them.
#include "b64.h"

#include <cstdint>
#include <cstring>
#include <new>

struct YB64CODIF {
  int grupos_por_linha = 0;
  int grupos_na_linha = 0;
  long pos = 0;
  unsigned char pendentes[3] = {0, 0, 0};
  int n_pendentes = 0;
  bool pronto = false;
  bool fim = false;
  bool terminado = false;
};

struct YB64DECOD {
  unsigned char valores[4] = {0, 0, 0, 0};
  int n_valores = 0;
  int enchimentos = 0;  // never goes back to 0: padding ends the text
  bool pronto = false;
  long vistos = 0;
  long total = 0;
};

namespace {

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor_do_caracter(int c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The library's own writers: store at the position, or only count when the
// destination is null. A real destination without room (size 0 or less)
// takes nothing.
int escreve(long pos, int byte, void* destino, long tamanho, int cheio) {
  if (tamanho > 0 ? pos >= tamanho : destino != nullptr) return cheio;
  if (destino != nullptr) static_cast<unsigned char*>(destino)[pos] = static_cast<unsigned char>(byte);
  return 0;
}

int saida(YB64CODIF* c, YB64_escritor w, void* d, long t, int byte) {
  int rc = w(c->pos, byte, d, t);
  if (rc == 0) ++c->pos;
  return rc;
}

// ---- Whole buffers: the same output as the streaming codecs fed one byte at
// a time through the library's own writers, without a call per byte.

// Every pair of characters of a 12-bit value, so that three bytes take two
// look-ups.
struct Pares {
  uint16_t v[4096];
};
constexpr Pares monta_pares() {
  Pares t{};
  for (int i = 0; i < 4096; ++i) {
    const unsigned char a = static_cast<unsigned char>(kAlfabeto[i >> 6]);
    const unsigned char b = static_cast<unsigned char>(kAlfabeto[i & 63]);
    // Stored in memory order: the first character at the lower address.
    t.v[i] = static_cast<uint16_t>(a | (b << 8));
  }
  return t;
}
constexpr Pares kPares = monta_pares();

// Decoder classes of a byte: its value, or one of these.
constexpr unsigned char D_IGNORA = 0x40, D_ENCHIMENTO = 0x41, D_FIM = 0x42;
struct Valores {
  unsigned char v[256];
};
constexpr Valores monta_valores() {
  Valores t{};
  for (int i = 0; i < 256; ++i) t.v[i] = D_IGNORA;
  for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<unsigned char>(i);
  t.v[static_cast<unsigned char>('=')] = D_ENCHIMENTO;
  t.v[0] = D_FIM;
  return t;
}
constexpr Valores kValores = monta_valores();

// What the streaming encoder writes for n bytes: four characters a group, a
// LF ending every line when lines are on, and the NUL.
long tamanho_codificado(long n, long grupos_por_linha) {
  const long grupos = (n + 2) / 3;
  const long linhas = grupos_por_linha > 0 ? (grupos + grupos_por_linha - 1) / grupos_por_linha : 0;
  return 4 * grupos + linhas + 1;
}

// Whether the library's writer takes all `total` bytes (see escreve).
bool cabe(const void* destino, long tamanho, long total) { return tamanho > 0 ? total <= tamanho : destino == nullptr; }

void grupo(unsigned char* o, const unsigned char* p, long k) {
  const unsigned b0 = p[0], b1 = k > 1 ? p[1] : 0, b2 = k > 2 ? p[2] : 0;
  o[0] = static_cast<unsigned char>(kAlfabeto[b0 >> 2]);
  o[1] = static_cast<unsigned char>(kAlfabeto[((b0 << 4) & 63) | (b1 >> 4)]);
  o[2] = k >= 2 ? static_cast<unsigned char>(kAlfabeto[((b1 << 2) & 63) | (b2 >> 6)]) : '=';
  o[3] = k == 3 ? static_cast<unsigned char>(kAlfabeto[b2 & 63]) : '=';
}

// Whole groups of one line, two table look-ups for three bytes.
unsigned char* grupos_cheios(unsigned char* o, const unsigned char* p, long grupos) {
  for (long g = 0; g < grupos; ++g, p += 3, o += 4) {
    const unsigned v = (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
    std::memcpy(o, &kPares.v[v >> 12], 2);
    std::memcpy(o + 2, &kPares.v[v & 0xFFF], 2);
  }
  return o;
}

// The text when it fits: null destination only counts.
void codifica_rapido(unsigned char* o, const unsigned char* p, long n, long grupos_por_linha) {
  if (o == nullptr) return;
  const long cheios = n / 3, resto = n % 3;
  const long total = cheios + (resto != 0 ? 1 : 0);
  const long por_linha = grupos_por_linha > 0 ? grupos_por_linha : total;
  for (long feitos = 0; feitos < total;) {
    long nesta = total - feitos < por_linha ? total - feitos : por_linha;
    long inteiros = nesta;
    if (feitos + nesta == total && resto != 0) --inteiros;
    o = grupos_cheios(o, p, inteiros);
    p += 3 * inteiros;
    if (inteiros < nesta) {
      grupo(o, p, resto);
      o += 4;
    }
    feitos += nesta;
    if (grupos_por_linha > 0) *o++ = '\n';
  }
  *o = '\0';
}

// The text that does not fit: written byte by byte as the streaming encoder
// does, up to the first byte that does not fit.
int codifica_limitado(char* destino, long tamanho, const unsigned char* p, long n, long grupos_por_linha) {
  long pos = 0;
  auto poe = [&](int byte) {
    if (escreve(pos, byte, destino, tamanho, YB64_COD_NAO_CABE) != 0) return false;
    ++pos;
    return true;
  };
  long na_linha = 0;
  for (long i = 0; i < n; i += 3) {
    if (grupos_por_linha > 0 && na_linha == grupos_por_linha) {
      if (!poe('\n')) return YB64_COD_NAO_CABE;
      na_linha = 0;
    }
    unsigned char g[4];
    grupo(g, p + i, n - i < 3 ? n - i : 3);
    for (unsigned char c : g)
      if (!poe(c)) return YB64_COD_NAO_CABE;
    ++na_linha;
  }
  if (grupos_por_linha > 0 && na_linha > 0 && !poe('\n')) return YB64_COD_NAO_CABE;
  return poe('\0') ? YB64_OK : YB64_COD_NAO_CABE;
}

// The decoded bytes, stored as the library's writer does.
struct Saida_decodificada {
  unsigned char* destino;
  long tamanho;
  long pos = 0;
  // Room for k more bytes without a check each: a null destination of size 0
  // only counts and never fills.
  bool tem_espaco(long k) const { return tamanho > 0 ? pos + k <= tamanho : destino == nullptr; }
  bool poe(int byte) {
    if (escreve(pos, byte, destino, tamanho, YB64_DEC_NAO_CABE) != 0) return false;
    ++pos;
    return true;
  }
};

// The streaming decoder's rules over a whole text of n characters (its NUL at
// s[n]): runs of four alphabet characters take the fast path, everything else
// (noise, padding, the end) goes through the same steps as
// YB64DECOD_trata_um_caracter.
int decodifica(Saida_decodificada& out, const unsigned char* s, long n) {
  unsigned char v[4];
  int pendentes = 0, enchimentos = 0;
  long i = 0;
  for (;;) {
    if (pendentes == 0 && enchimentos == 0) {
      while (i + 4 <= n) {
        const unsigned a = kValores.v[s[i]], b = kValores.v[s[i + 1]], c = kValores.v[s[i + 2]],
                       d = kValores.v[s[i + 3]];
        if ((a | b | c | d) & 0x40) break;
        if (!out.tem_espaco(3)) break;
        if (out.destino != nullptr) {
          unsigned char* o = out.destino + out.pos;
          o[0] = static_cast<unsigned char>((a << 2) | (b >> 4));
          o[1] = static_cast<unsigned char>((b << 4) | (c >> 2));
          o[2] = static_cast<unsigned char>((c << 6) | d);
        }
        out.pos += 3;
        i += 4;
      }
    }
    const unsigned c = kValores.v[s[i]];
    if (c == D_FIM) return pendentes == 0 ? YB64_OK : YB64_DEC_GRUPO_CORTADO;
    ++i;
    if (c == D_IGNORA) continue;
    unsigned valor;
    if (c == D_ENCHIMENTO) {
      if (enchimentos >= 2) continue;
      ++enchimentos;
      valor = 0;
    } else {
      if (enchimentos > 0) return YB64_DEC_APOS_ENCHIMENTO;
      valor = c;
    }
    v[pendentes++] = static_cast<unsigned char>(valor);
    if (pendentes < 4) continue;
    pendentes = 0;
    const int bytes[3] = {(v[0] << 2) | (v[1] >> 4), ((v[1] << 4) | (v[2] >> 2)) & 255, ((v[2] << 6) & 255) | v[3]};
    const int k = enchimentos == 0 ? 3 : enchimentos == 1 ? 2 : 1;
    for (int j = 0; j < k; ++j)
      if (!out.poe(bytes[j])) return YB64_DEC_NAO_CABE;
  }
}

}  // namespace

extern "C" {

int YB64CODIF_cria(YB64CODIF** codif, int largura) {
  if (codif == nullptr) return YB64_COD_SEM_MEMORIA;
  *codif = new (std::nothrow) YB64CODIF;
  if (*codif == nullptr) return YB64_COD_SEM_MEMORIA;
  (*codif)->grupos_por_linha = largura > 0 ? (largura + 3) / 4 : 0;
  return YB64_OK;
}

int YB64CODIF_trata_um_byte(YB64CODIF* c, int byte) {
  if (c == nullptr) return YB64_COD_MAU_USO;
  if (c->pronto) return YB64_COD_MAU_USO;
  if (byte >= 0) {
    if (c->fim) return YB64_OK;
    c->pendentes[c->n_pendentes++] = static_cast<unsigned char>(byte);
    if (c->n_pendentes < 3) return YB64_COD_MAIS;
    c->pronto = true;
    return YB64_COD_GRUPO_PRONTO;
  }
  c->fim = true;
  if (c->n_pendentes > 0) {
    for (int i = c->n_pendentes; i < 3; ++i) c->pendentes[i] = 0;
    c->pronto = true;
    return YB64_COD_GRUPO_PRONTO;
  }
  return c->terminado ? YB64_OK : YB64_COD_GRUPO_PRONTO;
}

int YB64CODIF_salva_bloco(YB64CODIF* c, YB64_escritor w, void* d, long t) {
  if (c == nullptr || w == nullptr) return YB64_COD_MAU_USO;
  int rc;
  if (c->pronto) {
    if (c->grupos_por_linha > 0 && c->grupos_na_linha >= c->grupos_por_linha) {
      if ((rc = saida(c, w, d, t, '\n')) != 0) return rc;
      c->grupos_na_linha = 0;
    }
    const unsigned char b0 = c->pendentes[0], b1 = c->pendentes[1], b2 = c->pendentes[2];
    const int k = c->n_pendentes;
    const int chars[4] = {kAlfabeto[b0 >> 2], kAlfabeto[((b0 << 4) & 63) | (b1 >> 4)],
                          k >= 2 ? kAlfabeto[((b1 << 2) & 63) | (b2 >> 6)] : '=',
                          k == 3 ? kAlfabeto[b2 & 63] : '='};
    for (int ch : chars)
      if ((rc = saida(c, w, d, t, ch)) != 0) return rc;
    ++c->grupos_na_linha;
    c->pronto = false;
    c->n_pendentes = 0;
  }
  if (c->fim) {
    if (c->grupos_por_linha > 0 && c->grupos_na_linha > 0) {
      if ((rc = saida(c, w, d, t, '\n')) != 0) return rc;
      c->grupos_na_linha = 0;
    }
    if (!c->terminado) {
      if ((rc = saida(c, w, d, t, '\0')) != 0) return rc;
      c->terminado = true;
    }
  }
  return YB64_OK;
}

void YB64CODIF_destroi(YB64CODIF* codif) { delete codif; }

int YB64DECOD_cria(YB64DECOD** decod) {
  if (decod == nullptr) return YB64_DEC_SEM_MEMORIA;
  *decod = new (std::nothrow) YB64DECOD;
  return *decod == nullptr ? YB64_DEC_SEM_MEMORIA : YB64_OK;
}

int YB64DECOD_trata_um_caracter(YB64DECOD* dc, int caracter) {
  if (dc == nullptr || dc->pronto) return YB64_DEC_MAU_USO;
  ++dc->vistos;
  const int c = caracter & 0xFF;
  if (c == 0) return dc->n_valores == 0 ? YB64_OK : YB64_DEC_GRUPO_CORTADO;
  int v;
  if (c == '=') {
    if (dc->enchimentos >= 2) return YB64_DEC_MAIS;
    ++dc->enchimentos;
    v = 0;
  } else {
    v = valor_do_caracter(c);
    if (v < 0) return YB64_DEC_MAIS;
    if (dc->enchimentos > 0) return YB64_DEC_APOS_ENCHIMENTO;
  }
  dc->valores[dc->n_valores++] = static_cast<unsigned char>(v);
  if (dc->n_valores < 4) return YB64_DEC_MAIS;
  dc->pronto = true;
  return YB64_DEC_GRUPO_PRONTO;
}

int YB64DECOD_salva_bloco(YB64DECOD* dc, YB64_escritor w, void* d, long t) {
  if (dc == nullptr || w == nullptr) return YB64_DEC_MAU_USO;
  if (!dc->pronto) return YB64_OK;
  const unsigned char* c = dc->valores;
  const int bytes[3] = {(c[0] << 2) | (c[1] >> 4), ((c[1] << 4) | (c[2] >> 2)) & 255,
                        ((c[2] << 6) & 255) | c[3]};
  const int n = dc->enchimentos == 0 ? 3 : dc->enchimentos == 1 ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    int rc = w(dc->total, bytes[i], d, t);
    if (rc != 0) return rc;
    ++dc->total;
  }
  dc->pronto = false;
  dc->n_valores = 0;
  return YB64_OK;
}

long YB64DECOD_tot_decodificados(const YB64DECOD* decod) { return decod != nullptr ? decod->total : 0; }

void YB64DECOD_destroi(YB64DECOD* decod) { delete decod; }

int YBASE64_codifica(char* destino, long tamanho, const void* origem, long n, int largura) {
  const unsigned char* p = static_cast<const unsigned char*>(origem);
  if (p == nullptr || n < 0) n = 0;
  const long grupos_por_linha = largura > 0 ? (largura + 3) / 4 : 0;
  if (cabe(destino, tamanho, tamanho_codificado(n, grupos_por_linha))) {
    codifica_rapido(reinterpret_cast<unsigned char*>(destino), p, n, grupos_por_linha);
    return YB64_OK;
  }
  return codifica_limitado(destino, tamanho, p, n, grupos_por_linha);
}

int YBASE64_decodifica(void* destino, long tamanho, long* tam_decodificado, const char* texto) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(texto != nullptr ? texto : "");
  Saida_decodificada out{static_cast<unsigned char*>(destino), tamanho};
  int rc = decodifica(out, s, static_cast<long>(std::strlen(reinterpret_cast<const char*>(s))));
  if (rc == YB64_OK && tam_decodificado != nullptr) *tam_decodificado = out.pos;
  return rc;
}

}  // extern "C"
