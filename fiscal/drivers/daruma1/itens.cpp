// The Daruma information readers: ECFIF_le_info by code over the printer's
// registers, the raw register readers FPDARUMA1_info_*, the cache of the
// registers read together, the rate lookup, the last reduction's gross
// sales, and the summer-time switch.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "alloc.h"
#include "bin.h"
#include "daruma1_interno.hpp"
#include "ecfaux_daruma.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace daruma1 {
namespace {

constexpr int kPosValor = 5;
constexpr int kTentativas = 5, kEsperaTentativa = 5;
constexpr int kTentativasRegistro047 = 3;
constexpr int kTamCache = 647;
constexpr int kSemMemoria = 42;
constexpr int kTamValor = 13, kEntradasValores = 28, kEntradasAliquotas = 16, kTamAliquota = 5;

// A part of the cache: where it lies, its flag and its reader.
struct Parte {
  int pos, tamanho;
  uint8_t flag;
  int (*le)(void*);
};
constexpr Parte kContadores1{1, 11, 16, FPDARUMA1_info_contadores_1};
constexpr Parte kContadores2{12, 66, 32, FPDARUMA1_info_contadores_2};
constexpr Parte kContadores3{78, 24, 64, FPDARUMA1_info_contadores_3};
constexpr Parte kSerie{102, 20, 1, FPDARUMA1_info_nfabr};
constexpr Parte kTotaisIcms{122, 39, 2, FPDARUMA1_info_totalizadores_icms};
constexpr Parte kValores{161, 364, 8, FPDARUMA1_info_vac_aliquota};
constexpr Parte kAliquotas{525, 80, 4, FPDARUMA1_info_tab_aliquotas};
constexpr Parte kFiscalizacao{605, 3, 128, FPDARUMA1_info_fiscalizacao};
constexpr Parte kTotaisIss{608, 39, 2, FPDARUMA1_info_totalizadores_iss};

unsigned char* g_cache = nullptr;

void libera_cache() { YALLOC_libera(reinterpret_cast<void**>(&g_cache)); }
struct Descarga {
  ~Descarga() { libera_cache(); }
} g_descarga;

// A part of the cache, read when not yet there: 0, 42 or the read's code.
int parte(const Parte& p, const char** dados) {
  if (g_cache == nullptr && YALLOC_alocou(reinterpret_cast<void**>(&g_cache), kTamCache) == 0) return kSemMemoria;
  if ((g_cache[0] & p.flag) == 0) {
    int r = p.le(g_cache + p.pos);
    // The ISS totalisers come with the ICMS ones, under one flag.
    if (r == 0 && &p == &kTotaisIcms) r = kTotaisIss.le(g_cache + kTotaisIss.pos);
    if (r != 0) return r;
    g_cache[0] = static_cast<unsigned char>(g_cache[0] | p.flag);
  }
  *dados = reinterpret_cast<const char*>(g_cache + p.pos);
  return 0;
}

// n answer characters from pos, never the CR and BCC that end the answer.
std::string campo(int pos, int n) {
  const int fim = tam_resposta() - 2;
  if (pos + n > fim) n = fim - pos;
  return n > 0 ? trecho(pos, n) : std::string();
}

void copia(char* saida, const char* origem, int n) {
  ecfaux::ecfaux_copia_texto_info(saida, origem, n, drm_filtra_caracter, kLog32);
}

// The value of a number the printer answered in n digits, or nothing when
// they are not all there or not all digits: read as it came (up to a
// letter, short of the CR) it would be another number.
std::optional<BIN8> valor(const std::string& s, std::size_t n) {
  if (!quadro_serial::ecfaux_so_digitos(s.c_str(), n)) return std::nullopt;
  BIN8 v{};
  _ato8(&v, s.c_str());
  return v;
}
std::optional<BIN8> valor(const char* t, int n) {
  return valor(std::string(t, static_cast<std::size_t>(n)), static_cast<std::size_t>(n));
}
constexpr int kNumeroInvalido = FPDARUMA1_RESPOSTA_CURTA;

void escreve(char* saida, const BIN8& v) {
  char t[32];
  _8toa(t, &v);
  std::strcpy(saida, t);
}

// a - b, 0 when b is the larger: a count that went backwards is no amount.
BIN8 diferenca(const BIN8& a, const BIN8& b) {
  BIN8 d{};
  if (_8compara(&a, &b) > 0) _8subtrai(&d, &a, &b);
  return d;
}

// n characters at pos of register reg.
int registro(char* saida, const char* reg, int pos, int n) {
  int r = executa_leitura(reg);
  if (r == 0) copia(saida, campo(pos, n).c_str(), n);
  return r;
}

// A register that is one number of n digits, whole.
int numero(char* saida, const char* reg, int n) {
  int r = executa_leitura(reg);
  if (r != 0) return r;
  const auto v = drm_numero_lido(n);
  if (!v) return kNumeroInvalido;
  copia(saida, v->c_str(), n);
  return 0;
}

// Register 085 or 093 as a date and time: positions 9-12, 7-8, 5-6, 13-18.
int data_hora(char* saida, const char* reg) {
  int r = executa_leitura(reg);
  if (r != 0) return r;
  if (!rotinas::data_texto_valida(campo(kPosValor, 14))) return kNumeroInvalido;
  std::string t = campo(9, 4) + campo(7, 2) + campo(5, 2) + campo(13, 6);
  copia(saida, t.c_str(), 14);
  return 0;
}

// The text from the first non-blank character at or after position 5, up
// to the position before fim.
int texto_livre(char* saida, const char* reg, int fim) {
  int r = executa_leitura(reg);
  if (r != 0) return r;
  int i = kPosValor;
  while (i < fim && resposta_em(i) == ' ') ++i;
  std::string t = campo(i, fim - i);
  copia(saida, t.c_str(), static_cast<int>(t.size()));
  return 0;
}

int cache_texto(char* saida, const Parte& p, int de, int n) {
  const char* d = nullptr;
  int r = parte(p, &d);
  if (r != 0) return r;
  std::string t(d + de, static_cast<std::size_t>(n));
  copia(saida, t.c_str(), n);
  return 0;
}

// A counter of the cache: its n characters, all digits.
int cache_numero(char* saida, const Parte& p, int de, int n) {
  const char* d = nullptr;
  int r = parte(p, &d);
  if (r != 0) return r;
  if (!quadro_serial::ecfaux_so_digitos(std::string(d + de, static_cast<std::size_t>(n)).c_str(),
                                        static_cast<std::size_t>(n)))
    return kNumeroInvalido;
  return cache_texto(saida, p, de, n);
}

int cache_mais_um(char* saida, const Parte& p, int de, int n, bool soma) {
  const char* d = nullptr;
  int r = parte(p, &d);
  if (r != 0) return r;
  const std::string t(d + de, static_cast<std::size_t>(n));
  if (!quadro_serial::ecfaux_so_digitos(t.c_str(), static_cast<std::size_t>(n))) return kNumeroInvalido;
  long v = static_cast<long>(*yv::decimal_value(t));
  if (soma) {
    ++v;
    loga(kLog2, "COO incrementado=%ld.", v);
  }
  std::sprintf(saida, "%ld", v);
  return 0;
}

// Totaliser value k (0 to 2) of the ICMS and ISS registers added.
int soma_totais(char* saida, int k) {
  const char* icms = nullptr;
  int r = parte(kTotaisIcms, &icms);
  if (r != 0) return r;
  const char* iss = reinterpret_cast<const char*>(g_cache + kTotaisIss.pos);
  const auto a = valor(icms + kTamValor * k, kTamValor), b = valor(iss + kTamValor * k, kTamValor);
  if (!a || !b) return kNumeroInvalido;
  BIN8 s{};
  _8soma(&s, &*a, &*b);
  escreve(saida, s);
  return 0;
}

int valor_da_posicao(char* saida, int posicao) {
  const char* v = nullptr;
  int r = parte(kValores, &v);
  if (r != 0) return r;
  if (!valor(v + kTamValor * posicao, kTamValor)) return kNumeroInvalido;
  copia(saida, v + kTamValor * posicao, kTamValor);
  return 0;
}

// The amount of an ICMS rate by table position, or of the n-th ISS rate.
int aliquota(char* saida, int n, bool iss) {
  const char* t = nullptr;
  int r = parte(kAliquotas, &t);
  if (r != 0) return r;
  int achada = -1, contagem = 0;
  for (int p = 0; p < kEntradasAliquotas && achada < 0; ++p) {
    const char* e = t + kTamAliquota * p;
    if (static_cast<unsigned char>(e[0]) == 0xFF || std::memcmp(e + 1, "0000", 4) == 0) continue;
    const bool eh_iss = e[0] != '0';
    if (iss && eh_iss && contagem++ == n) achada = p;
    if (!iss && !eh_iss && p == n) achada = p;
  }
  if (achada < 0) return ECFIF_NAO_SUPORTADO;
  return valor_da_posicao(saida, achada);
}

int ultimo_vb(char* saida) {
  if (drm_modo_vb == 1) {
    int r = registro(saida, "002", kPosValor, 18);
    if (r == 0) loga(kLog2, "ultVB(GTinicial)=%s.", saida);
    return r;
  }
  const bool diferenca_ = drm_vb == 1 || (drm_vb != 2 && drm_gti != 0);
  int r = executa_leitura("140");
  if (r != 0) return r;
  BIN8 v{};
  if (diferenca_) {
    const auto a = valor(campo(13, 18), 18), b = valor(campo(31, 18), 18);
    if (!a || !b) return kNumeroInvalido;
    v = diferenca(*a, *b);
  } else {
    for (int i = 0; i <= 33; ++i) {
      if (i == 4 || i == 5) continue;
      const auto p = valor(campo(31 + 14 * i, 14), 14);
      if (!p) return kNumeroInvalido;
      _8soma(&v, &v, &*p);
    }
  }
  escreve(saida, v);
  loga(kLog2, "ultVB=%s.", saida);
  return 0;
}

const char* firmware_codigo(const std::string& f) {
  struct Linha {
    const char *firmware, *codigo;
  };
  static constexpr Linha kTabela[] = {{"010000", "01"}, {"010100", "01"}, {"010200", "02"},
                                      {"010300", "03"}, {"010400", "04"}, {"010500", "05"}};
  for (const auto& l : kTabela)
    if (f == l.firmware) return l.codigo;
  return "00";
}

int le(char* saida, int codigo, int modo) {
  if (modo != 0) libera_cache();
  if (saida != nullptr) saida[0] = '\0';
  if (codigo == 0) return 0;
  if (saida == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  // The rate table has 16 entries: codes 216 to 229 name none.
  if (codigo >= 200 && codigo <= 229) return codigo - 200 < kEntradasAliquotas ? aliquota(saida, codigo - 200, false) : ECFIF_NAO_SUPORTADO;
  if (codigo >= 250 && codigo <= 279) return aliquota(saida, codigo - 250, true);
  if ((codigo >= 500 && codigo <= 549) || codigo > 360) return ECFIF_NAO_SUPORTADO;
  switch (codigo) {
    case 1: {
      int r = 0;
      for (int i = 0; i < kTentativasRegistro047; ++i)
        if ((r = FPDARUMA1_exec_argum('R', kRegistro, "047")) == 0) break;
      if (r != 0) return r;
      const auto v = drm_numero_lido(12);
      if (!v) return kNumeroInvalido;
      copia(saida, v->c_str(), 12);
      return 0;
    }
    case 2: return numero(saida, "048", 12);
    case 3: return numero(saida, "049", 12);
    case 20: return numero(saida, "002", 18);
    case 21: return numero(saida, "001", 18);
    case 22: {
      int r = executa_leitura("001");
      if (r != 0) return r;
      const auto t_gt = drm_numero_lido(18);
      const auto gt = t_gt ? valor(*t_gt, 18) : std::nullopt;
      if (!gt) return kNumeroInvalido;
      if ((r = executa_leitura("002")) != 0) return r;
      const auto t_inicio = drm_numero_lido(18);
      const auto inicio = t_inicio ? valor(*t_inicio, 18) : std::nullopt;
      if (!inicio) return kNumeroInvalido;
      escreve(saida, diferenca(*gt, *inicio));
      return 0;
    }
    case 30: return registro(saida, "109", kPosValor, 1);
    case 31: return cache_numero(saida, kFiscalizacao, 0, 3);
    case 32: return cache_texto(saida, kSerie, 0, 20);
    case 33: return registro(saida, "080", kPosValor, 20);
    case 34:
    case 38: return registro(saida, "081", kPosValor, 20);
    case 35: std::strcpy(saida, "1"); return 0;
    case 36: std::strcpy(saida, "DR"); return 0;
    case 37: std::strcpy(saida, "_"); return 0;
    case 39: std::strcpy(saida, " "); return 0;
    case 40: {
      int r = executa_leitura("083");
      if (r != 0) return r;
      if (!drm_numero_lido(6)) return kNumeroInvalido;
      std::string t = campo(5, 2) + "." + campo(7, 2) + "." + campo(9, 2);
      copia(saida, t.c_str(), 8);
      return 0;
    }
    case 41: return data_hora(saida, "085");
    case 42: return numero(saida, "094", 2);
    case 43: return registro(saida, "090", kPosValor, 20);
    case 44: return registro(saida, "091", kPosValor, 20);
    case 45: return texto_livre(saida, "087", 45);
    case 46: return texto_livre(saida, "089", 74);
    case 47: return data_hora(saida, "093");
    case 48: return registro(saida, "093", 23, 3);
    case 49: {
      int r = executa_leitura("103");
      if (r != 0) return r;
      // Cut at position 10 it could be the first digits of another number.
      const auto t = drm_numero_lido(5);
      if (!t) return kNumeroInvalido;
      const long v = static_cast<long>(*yv::decimal_value(*t));
      std::sprintf(saida, "%ld", v <= 10000 ? 10000 - v : 0L);
      return 0;
    }
    case 51: {
      const bool mais_um = drm_nvbloco.cnf_aberto == 1 && drm_nvbloco.indice_cnf <= 2;
      return cache_mais_um(saida, kContadores2, 0, 6, mais_um);
    }
    case 52: return cache_mais_um(saida, kContadores2, 6, 6, true);
    case 53: return cache_numero(saida, kContadores1, 3, 4);
    case 54: return cache_numero(saida, kContadores3, 8, 4);
    case 55: return cache_numero(saida, kContadores1, 0, 3);
    case 56: return cache_numero(saida, kContadores2, 24, 6);
    case 57: return cache_numero(saida, kContadores2, 12, 6);
    case 58: return cache_numero(saida, kContadores2, 42, 6);
    case 59: {
      char d[5] = {};
      int r = FPDARUMA1_info_contador_debcred(d);
      if (r != 0) return r;
      copia(saida, d, 4);
      return 0;
    }
    case 61: std::strcpy(saida, "08"); return 0;
    case 62: {
      static constexpr const char* kCodigos[] = {"00", "08", "02", "12", "11", "13", "14", "15"};
      const int m = FPDARUMA1_modelo_ecf;
      std::strcpy(saida, m >= 1 && m <= 7 ? kCodigos[m] : "00");
      return 0;
    }
    case 63: {
      int r = executa_leitura("083");
      if (r != 0) return r;
      const auto f = drm_numero_lido(6);
      if (!f) return kNumeroInvalido;
      std::strcpy(saida, firmware_codigo(*f));
      return 0;
    }
    case 64: return registro(saida, "092", kPosValor, 20);
    case 70: return ultimo_vb(saida);
    case 100: return valor_da_posicao(saida, 16);
    case 110: return valor_da_posicao(saida, 18);
    case 120: return valor_da_posicao(saida, 20);
    case 300: return soma_totais(saida, 2);
    case 330: return soma_totais(saida, 0);
    case 360: return soma_totais(saida, 1);
    default: return ECFIF_NAO_SUPORTADO;
  }
}

int le_info_modo(char* saida, int codigo, int modo) {
  loga(kLog4, "le_info_modo(%d,%d)...", codigo, modo);
  int r = 0;
  for (int i = 1; i <= kTentativas; ++i) {
    r = le(saida, codigo, modo);
    if (r != 0 || saida == nullptr) loga(kLog2, "le_info_modo(%d,%d)=%d.", codigo, modo, r);
    else loga(kLog2, "le_info_modo(%d,%d):[%s].", codigo, modo, saida);
    // A missing buffer does not come with a new try.
    if (r == 0 || r == ECFIF_NAO_SUPORTADO || r == FPDARUMA1_ERRO_ARGUMENTO) return r;
    if (i < kTentativas) {
      ecfaux::ecfaux_retardo(kEsperaTentativa);
      quadro_serial::ecfaux_limpa_serial();
    }
  }
  return r;
}

// What a register read whole holds, which says when its bytes are the
// values they stand for.
enum class Forma {
  texto,      // names and lines, taken as they come
  digitos,    // counters and amounts side by side
  data_hora,  // DDMMYYYYhhmmss
  serie,      // the fabrication number: 12 characters, then its 8 digits
  aliquotas,  // entries of 5: the group, then 4 digits (a first byte 0xFF: unused)
  bandeira    // '0' or '1'
};

bool digitos(const char* v, int n) {
  return quadro_serial::ecfaux_so_digitos(std::string(v, static_cast<std::size_t>(n)).c_str(),
                                          static_cast<std::size_t>(n));
}

bool conforme(const char* v, int n, Forma forma) {
  switch (forma) {
    case Forma::texto: return true;
    case Forma::digitos: return digitos(v, n);
    case Forma::data_hora: return rotinas::data_texto_valida(std::string(v, static_cast<std::size_t>(n)));
    case Forma::serie: return n > 8 && digitos(v + n - 8, 8);
    case Forma::aliquotas:
      for (int i = 0; i + kTamAliquota <= n; i += kTamAliquota)
        if (static_cast<unsigned char>(v[i]) != 0xFF && !digitos(v + i + 1, kTamAliquota - 1)) return false;
      return n % kTamAliquota == 0;
    case Forma::bandeira: return n == 1 && (v[0] == '0' || v[0] == '1');
  }
  return false;
}

// Register reg whole into destino: exactly its size, in its form. A longer
// answer is not the first bytes of one (a 200-byte answer for a one-byte
// flag): it is another register or a garbled one. The caller's bytes are
// written only for an answer it can use.
int le_inteiro(void* destino, const char* reg, int tamanho, Forma forma) {
  if (destino == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  std::string v(static_cast<std::size_t>(tamanho), '\0');
  int r = drm_le_registro(v.data(), tamanho, reg, 0);
  if (r != 0) return r;
  if (tam_texto() - kPosValor != tamanho || !conforme(v.data(), tamanho, forma)) return FPDARUMA1_RESPOSTA_CURTA;
  std::memcpy(destino, v.data(), v.size());
  return 0;
}

}  // namespace

int drm_muda_verao(int entra) {
  char v = 0;
  int r = FPDARUMA1_info_verao(&v);
  if (r != 0) return r;
  const uint8_t pedido = entra != 0 ? 1 : 2;
  if (drm_nvbloco.verao_pendente != pedido) {
    drm_nvbloco.verao_pendente = pedido;
    marca_alterado();
    return 0;
  }
  if (entra != 0 && v != '1') r = FPDARUMA1_exec_argum('C', 200, "1");
  else if (entra == 0 && v == '1') r = FPDARUMA1_exec_argum('C', 200, "0");
  if (r != 0) return r;
  drm_nvbloco.verao_pendente = 0;
  marca_alterado();
  return 0;
}

}  // namespace daruma1

using namespace daruma1;

int ECFIF_le_info_modo(char* saida, int codigo, int modo) {
  return yv::guard(static_cast<int>(ECFIF_NAO_SUPORTADO), [&] { return le_info_modo(saida, codigo, modo); });
}

int ECFIF_le_info(char* saida, int codigo) { return ECFIF_le_info_modo(saida, codigo, 1); }

#define DRM_INFO(nome, reg, tamanho, forma) \
  int FPDARUMA1_info_##nome(void* destino) { \
    return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), \
                     [&] { return le_inteiro(destino, reg, tamanho, Forma::forma); }); \
  }
DRM_INFO(atuais, "066", 14, data_hora)
DRM_INFO(cliche, "132", 219, texto)
DRM_INFO(contadores_1, "020", 11, digitos)
DRM_INFO(contadores_2, "021", 66, digitos)
DRM_INFO(contadores_3, "022", 24, digitos)
DRM_INFO(contador_debcred, "045", 4, digitos)
DRM_INFO(fiscalizacao, "107", 3, digitos)
DRM_INFO(nfabr, "078", 20, serie)
DRM_INFO(tab_aliquotas, "125", 80, aliquotas)
DRM_INFO(totalizadores_icms, "004", 39, digitos)
DRM_INFO(vac_aliquota, "003", 364, digitos)
DRM_INFO(verao, "108", 1, bandeira)
DRM_INFO(totalizadores_iss, "005", 39, digitos)
#undef DRM_INFO
