// Base64 codec: streaming encoder and decoder records and the whole-buffer forms over them.
#include "b64.h"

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

int escreve_codificado(long pos, int byte, void* destino, long tamanho) {
  return escreve(pos, byte, destino, tamanho, YB64_COD_NAO_CABE);
}

int escreve_decodificado(long pos, int byte, void* destino, long tamanho) {
  return escreve(pos, byte, destino, tamanho, YB64_DEC_NAO_CABE);
}

int saida(YB64CODIF* c, YB64_escritor w, void* d, long t, int byte) {
  int rc = w(c->pos, byte, d, t);
  if (rc == 0) ++c->pos;
  return rc;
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
  YB64CODIF* c = nullptr;
  int rc = YB64CODIF_cria(&c, largura);
  if (rc != 0) return rc;
  const unsigned char* p = static_cast<const unsigned char*>(origem);
  if (p == nullptr) n = 0;
  long i = 0;
  for (;;) {
    rc = YB64CODIF_trata_um_byte(c, i < n ? p[i] : -1);
    if (i < n) ++i;
    if (rc == YB64_COD_MAIS) continue;
    if (rc != YB64_COD_GRUPO_PRONTO) break;
    if (YB64CODIF_salva_bloco(c, escreve_codificado, destino, tamanho) != 0) {
      rc = YB64_COD_NAO_CABE;
      break;
    }
  }
  YB64CODIF_destroi(c);
  return rc;
}

int YBASE64_decodifica(void* destino, long tamanho, long* tam_decodificado, const char* texto) {
  YB64DECOD* dc = nullptr;
  int rc = YB64DECOD_cria(&dc);
  if (rc != 0) return rc;
  const char* s = texto != nullptr ? texto : "";
  for (;; ++s) {
    rc = YB64DECOD_trata_um_caracter(dc, static_cast<unsigned char>(*s));
    if (rc == YB64_DEC_GRUPO_PRONTO) rc = YB64DECOD_salva_bloco(dc, escreve_decodificado, destino, tamanho);
    if (rc != YB64_OK && rc != YB64_DEC_MAIS) break;
    if (*s == '\0') break;
  }
  if (rc == YB64_OK && tam_decodificado != nullptr) *tam_decodificado = dc->total;
  YB64DECOD_destroi(dc);
  return rc;
}

}  // extern "C"
