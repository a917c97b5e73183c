// The Bematech MFD information codes (ECFIF_le_info, ECFIF_le_info_modo):
// counters, totals, identification texts and codes from printer commands and
// variables, the driver's block or tables by model, over a cache that lets
// mode 0 answer several codes from one snapshot of the printer's totals.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "bmtc_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace bmtc {
namespace {

constexpr int kTotalizadores = 27, kSubtotal = 29, kTotaisDia = 87, kDadosRz = 88, kDadosRzAntigo = 6255;
constexpr int kTentativas = 5;
constexpr int kTamVariavel60 = 45;
constexpr int kMaxRespostaSerie = 23;
constexpr int kNaoSuportado = ECFBMTC_NAO_SUPORTADO;

// One heap block through the allocation registry, freed by a nonzero mode.
struct Cache {
  uint8_t totais;                 // 1 once command 27 was read
  uint8_t identificacao;          // bit 0 once maker, model and type were read
  char totalizadores[16][15];     // '0' and the 14 digits of 7 BCD bytes
  char extras[3][15];             // of reply bytes 115, 122 and 129
  char grande_total[19];          // '0' and 18 digits
  char fabricante[15], modelo[20], tipo[7];
  unsigned char aliquotas[16][11];  // unused here: the rate records are read afresh
} __attribute__((packed));
static_assert(sizeof(Cache) == 524);
static_assert(offsetof(Cache, extras) == 242 && offsetof(Cache, grande_total) == 287 &&
              offsetof(Cache, fabricante) == 306 && offsetof(Cache, aliquotas) == 348);

Cache* g_cache = nullptr;

struct Resposta {
  int r = 0;
  std::string texto;
};
Resposta falha(int r) { return {r, {}}; }
Resposta fixo(std::string t) { return {0, std::move(t)}; }

// A command read up to five times, sent again at once after each failure.
int com_tentativas(int comando) {
  int r = 0;
  for (int i = 0; i < kTentativas; ++i)
    if ((r = ECFBMTC_exec(comando)) == 0) break;
  return r;
}

// n packed-BCD bytes of the normalized reply from byte p, as 2n digits;
// nothing when the reply ends before them or holds no BCD there: a number
// the printer did not send whole is no number (12), never zeros or the
// digits of another.
std::optional<std::string> bcd(int p, int n) {
  if (ECFIF_buffer_protocolo == nullptr || p < 0 || p + n > ECFIF_tam_resposta_ecf) return std::nullopt;
  return quadro_serial::ecfaux_digitos_bcd(ECFIF_buffer_protocolo + p, n);
}
// Of the data bytes (reply byte 3 on).
std::optional<std::string> bcd_dados(int k, int n) { return bcd(kDados + k, n); }
std::string texto_dados(int de, int n) {
  std::string s;
  for (int i = de; i < de + n && i < tam_dados(); ++i) s += static_cast<char>(dados()[i]);
  return s;
}

// The digits of a BCD field, or of an answer built from them.
std::optional<uint64_t> valor(const std::optional<std::string>& digitos) {
  return digitos ? yv::decimal_value(*digitos) : std::nullopt;
}
std::string decimal(uint64_t v) { return std::to_string(v); }
// a less b, 0 when b is not smaller.
std::string diferenca(uint64_t a, uint64_t b) { return a > b ? decimal(a - b) : "0"; }
// A BCD field as the answer, or the printer's failure.
Resposta digitos(const std::optional<std::string>& d) { return d ? fixo(*d) : falha(ECFBMTC_TAMANHO_INESPERADO); }

int cache(Cache** c) {
  if (g_cache == nullptr && YALLOC_alocou(reinterpret_cast<void**>(&g_cache), sizeof(Cache)) == 0)
    return ECFBMTC_SEM_AREA;
  *c = g_cache;
  return 0;
}

int carrega_totais(Cache** c) {
  int r = cache(c);
  if (r != 0 || (*c)->totais != 0) return r;
  if ((r = com_tentativas(kTotalizadores)) != 0) return r;
  // Whole or not at all: a total the reply lacks is never cached as zeros.
  std::optional<std::string> t[16], extras[3];
  for (int i = 0; i < 16; ++i) t[i] = bcd_dados(7 * i, 7);
  static constexpr int kExtras[] = {115, 122, 129};
  for (int i = 0; i < 3; ++i) extras[i] = bcd(kExtras[i], 7);
  const std::optional<std::string> gt = bcd(213, 9);
  for (const auto& d : t)
    if (!d) return ECFBMTC_TAMANHO_INESPERADO;
  for (const auto& d : extras)
    if (!d) return ECFBMTC_TAMANHO_INESPERADO;
  if (!gt) return ECFBMTC_TAMANHO_INESPERADO;
  for (int i = 0; i < 16; ++i) std::memcpy((*c)->totalizadores[i], ("0" + *t[i]).data(), 15);
  for (int i = 0; i < 3; ++i) std::memcpy((*c)->extras[i], ("0" + *extras[i]).data(), 15);
  std::memcpy((*c)->grande_total, ("0" + *gt).data(), 19);
  (*c)->totais = 1;
  return 0;
}

int carrega_identificacao(Cache** c) {
  int r = cache(c);
  if (r != 0 || ((*c)->identificacao & 1) != 0) return r;
  if (protocolo_mfd()) {
    if ((r = ECFBMTC_le_parametro(60)) != 0) return r;
    if (ECFIF_tam_resposta_ecf != kTamVariavel60) return ECFBMTC_TAMANHO_INESPERADO;
    std::memcpy((*c)->fabricante, dados(), 42);
  } else {
    static constexpr const char* kModelos[] = {"MP-20 FI II ECF-IF", "MP-25 FI", "MP-40 FI II ECF-IF", "MP-50 FI"};
    const int m = ECFBMTC_modelo_ecf;
    auto campo = [](char* destino, std::size_t n, const char* texto) {
      std::memset(destino, ' ', n);
      std::memcpy(destino, texto, std::min(n, std::strlen(texto)));
    };
    campo((*c)->fabricante, sizeof(*c)->fabricante, "BEMATECH");
    campo((*c)->modelo, sizeof(*c)->modelo, m >= 1 && m <= 4 ? kModelos[m - 1] : "");
    campo((*c)->tipo, sizeof(*c)->tipo, "ECF-IF");
  }
  (*c)->identificacao |= 1;
  return 0;
}

// A variable's data as 2n digits of n BCD bytes, or its first n bytes.
Resposta variavel_bcd(int v, int n) {
  int r = ECFBMTC_le_parametro(v);
  return r != 0 ? falha(r) : digitos(bcd_dados(0, n));
}
Resposta variavel_texto(int v, int de, int n) {
  int r = ECFBMTC_le_parametro(v);
  return r != 0 ? falha(r) : fixo(texto_dados(de, n));
}
Resposta so_mfd(Resposta (*f)(int, int), int v, int n) { return protocolo_mfd() ? f(v, n) : falha(kNaoSuportado); }

Resposta subtotal() {
  if (BMTCLOCAL_d.estado_doc == 3) return fixo(decimal(BMTCLOCAL_d.cnf_valor));
  int r = com_tentativas(kSubtotal);
  return r != 0 ? falha(r) : digitos(bcd_dados(0, 7));
}

Resposta gt_inicio_do_dia() {
  const bool mfd = protocolo_mfd();
  int r = com_tentativas(mfd ? kDadosRz : kDadosRzAntigo);
  return r != 0 ? falha(r) : digitos(bcd(mfd ? 153 : 2, 9));
}

Resposta grande_total() {
  Cache* c = nullptr;
  int r = carrega_totais(&c);
  return r != 0 ? falha(r) : fixo(std::string(c->grande_total, 19));
}

// Header line 1 or 2 of variable 13, without the printer's control bytes.
Resposta cabecalho(int linha) {
  int r = ECFBMTC_le_parametro(13);
  if (r != 0) return falha(r);
  const std::string d = texto_dados(0, tam_dados());
  std::size_t de = 0, n = 48;
  if (linha == 2) {
    const std::size_t lf = d.substr(0, 48).find('\n');
    de = lf != std::string::npos ? lf + 1 : 48;
    n = 96;
  }
  const std::string t = de < d.size() ? d.substr(de, n) : std::string();
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string s;
  for (; i < t.size() && t[i] != '\0'; ++i) {
    const char ch = t[i];
    if (ch == '\n') {
      if (linha == 2) s += ' ';
      break;
    }
    if (ch == 0x1B) {
      const char seguinte = i + 1 < t.size() ? t[i + 1] : '\0';
      if (seguinte == 'E' || seguinte == 'F' || seguinte == 'M' || seguinte == 0x0E) ++i;
      continue;
    }
    s += ch;
  }
  return fixo(s);
}

Resposta serie() {
  int r = ECFBMTC_le_parametro(protocolo_mfd() ? 40 : 0);
  if (r != 0) return falha(r);
  if (ECFIF_tam_resposta_ecf > kMaxRespostaSerie) return falha(ECFBMTC_TAMANHO_INESPERADO);
  std::string s;
  for (int i = 0; i < tam_dados() && s.size() < 20; ++i)
    if (dados()[i] != ' ' && dados()[i] != '\0') s += static_cast<char>(dados()[i]);
  return fixo(s);
}

Resposta versao_firmware() {
  return protocolo_mfd() ? variavel_bcd(41, 3) : variavel_bcd(1, 2);
}

// The firmware code of the version text, by model.
Resposta codigo_firmware() {
  Resposta v = versao_firmware();
  if (v.r != 0) return v;
  struct Lista {
    const char* modelos;  // model codes as characters ('a' = 10 ...), "" for the older protocol
    const char* pares;    // version text and code, blank separated
  };
  static constexpr Lista kListas[] = {
      {"", "0300 01 0305 02 0310 03 0321 04 0322 05 0325 06 0326 07 0330 09 0331 08"},
      {"\x02\x06\x08", "010000 01 010101 02 010202 03 010302 04 010303 05 010304 06"},
      {"\x04", "010000 02"},
      {"\x05", "010000 01 010001 02 010101 03 010202 04 010302 05 010303 06 010304 07"},
      {"\x07\x0A\x0C", "010001 01 010002 02"},
      {"\x09", "010000 01 010102 02 010302 03 010303 04 010304 05"},
      {"\x0B\x0D", "010000 01 010100 02 010101 03"},
      {"\x0E", "010102 01 010302 02 010303 03"},
  };
  const bool mfd = protocolo_mfd();
  for (const auto& l : kListas) {
    const bool desta = mfd ? l.modelos[0] != '\0' && std::strchr(l.modelos, ECFBMTC_modelo_ecf) != nullptr &&
                                 ECFBMTC_modelo_ecf != 0
                           : l.modelos[0] == '\0';
    if (!desta) continue;
    const std::string pares = l.pares;
    for (std::size_t p = 0; p < pares.size();) {
      const std::size_t fim = pares.find(' ', p);
      const std::size_t depois = pares.find(' ', fim + 1);
      if (pares.compare(p, fim - p, v.texto) == 0) return fixo(pares.substr(fim + 1, depois - fim - 1));
      if (depois == std::string::npos) break;
      p = depois + 1;
    }
  }
  return fixo("00");
}

Resposta soma_totais() {
  const bool mfd = protocolo_mfd();
  int r = com_tentativas(mfd ? kDadosRz : kDadosRzAntigo);
  if (r != 0) return falha(r);
  std::vector<int> campos;
  if (mfd) {
    for (int i = 0; i < 28; ++i) campos.push_back(162 + 7 * i);
  } else {
    campos = {11, 18};
    for (int i = 0; i < 19; ++i) campos.push_back(57 + 7 * i);
  }
  // At most 47 values of 14 digits: the sum stays far inside 64 bits.
  uint64_t s = 0;
  for (int p : campos) {
    const auto v = valor(bcd(p, 7));
    if (!v) return falha(ECFBMTC_TAMANHO_INESPERADO);
    s += *v;
  }
  return fixo(decimal(s));
}

Resposta do_dia(int a, int b, int variavel_antiga) {
  if (!protocolo_mfd()) return variavel_bcd(variavel_antiga, 7);
  int r = com_tentativas(kTotaisDia);
  if (r != 0) return falha(r);
  const auto va = valor(bcd(a, 7)), vb = valor(bcd(b, 7));
  return va && vb ? fixo(decimal(*va + *vb)) : falha(ECFBMTC_TAMANHO_INESPERADO);
}

// The total of the (n+1)-th rate of the kind among the printer's positions 0..15.
Resposta total_da_aliquota(int n, int tipo) {
  int vistos = 0;
  for (int p = 0; p < 16; ++p) {
    unsigned char registro[10];
    int r = ECFIF_le_tributacao(p, registro);
    if (r != 0) return falha(r);
    if (registro[0] != tipo) continue;
    if (vistos++ < n) continue;
    Cache* c = nullptr;
    if ((r = carrega_totais(&c)) != 0) return falha(r);
    return fixo(std::string(c->totalizadores[p], 15));
  }
  return falha(kNaoSuportado);
}

const char* codigo_do_modelo(int m) {
  static constexpr const char* kCodigos[] = {"00", "05", "10", "13", "16", "08", "17", "20",
                                             "13", "01", "12", "19", "21", "09", "18"};
  return m >= 1 && m <= 14 ? kCodigos[m] : "00";
}

Resposta responde(int codigo) {
  const int m = ECFBMTC_modelo_ecf;
  const bool mfd = protocolo_mfd();
  if ((codigo >= 200 && codigo <= 229) || (codigo >= 250 && codigo <= 279))
    return codigo < 250 ? total_da_aliquota(codigo - 200, 0) : total_da_aliquota(codigo - 250, 20);
  Cache* c = nullptr;
  switch (codigo) {
    case 1: return subtotal();
    case 2: return fixo(decimal(BMTCLOCAL_d.valor_pago));
    case 3: {
      Resposta s = subtotal();
      if (s.r != 0) return s;
      const auto v = valor(s.texto);
      return v ? fixo(diferenca(*v, BMTCLOCAL_d.valor_pago)) : falha(ECFBMTC_TAMANHO_INESPERADO);
    }
    case 20: return gt_inicio_do_dia();
    case 21: return grande_total();
    case 22: {
      Resposta inicio = gt_inicio_do_dia();
      if (inicio.r != 0) return inicio;
      Resposta gt = grande_total();
      if (gt.r != 0) return gt;
      const auto fim = valor(gt.texto), comeco = valor(inicio.texto);
      return fim && comeco ? fixo(diferenca(*fim, *comeco)) : falha(ECFBMTC_TAMANHO_INESPERADO);
    }
    case 30: return fixo("0");
    case 31: return variavel_bcd(14, 2);
    case 32: return serie();
    case 33:
    case 34:
    case 38:
    case 36: {
      int r = carrega_identificacao(&c);
      if (r != 0) return falha(r);
      if (codigo == 33) return fixo(std::string(c->fabricante, 15));
      if (codigo != 36) return fixo(std::string(c->modelo, 20));
      const std::string f(c->fabricante, 15);
      if (f.compare(0, 8, "BEMATECH") == 0) return fixo("BE");
      if (f.compare(0, 3, "IBM") == 0) return fixo("IB");
      if (f.compare(0, 6, "UNISYS") == 0) return fixo("UN");
      return falha(kNaoSuportado);
    }
    case 35: return fixo(m >= 1 && m <= 4 ? "0" : "1");
    case 37: {
      static constexpr const char* kLetras[] = {"6", "B", "8", "C"};
      return fixo(m >= 1 && m <= 4 ? kLetras[m - 1] : "_");
    }
    case 39: return fixo(" ");
    case 40: return versao_firmware();
    case 41: return fixo("20070103090807");
    case 42: return variavel_bcd(11, 2);
    case 43: return mfd ? variavel_texto(42, 0, 20) : variavel_texto(2, 0, 18);
    case 44: return mfd ? variavel_texto(43, 0, 20) : variavel_texto(2, 18, 14);
    case 45: return cabecalho(1);
    case 46: return cabecalho(2);
    case 49: {
      if (!mfd) return falha(kNaoSuportado);
      int r = ECFBMTC_le_parametro(61);
      if (r != 0) return falha(r);
      // Four digits around a separator; anything else is not the share used.
      const std::string d = texto_dados(0, 5);
      const std::string n = d.size() >= 5 ? d.substr(0, 2) + d.substr(3, 2) : std::string();
      if (n.size() != 4 || n.find_first_not_of("0123456789") != std::string::npos)
        return falha(ECFBMTC_TAMANHO_INESPERADO);
      return fixo(std::to_string(10000 - *yv::decimal_value(n)));
    }
    case 51: {
      Resposta coo = variavel_bcd(6, 3);
      if (coo.r == 0 && BMTCLOCAL_d.estado_doc == 3 && BMTCLOCAL_cnf_eh_simulado(BMTCLOCAL_d.cnf_operacao) != 0)
        return fixo(std::to_string(*valor(coo.texto) + 1));
      return coo;
    }
    case 52: {
      int r = com_tentativas(mfd ? kDadosRz : kDadosRzAntigo);
      return r != 0 ? falha(r) : digitos(bcd(mfd ? 8 : 285, 3));
    }
    case 53: return variavel_bcd(9, 2);
    case 54: return variavel_bcd(8, 2);
    case 55: return variavel_bcd(10, 2);
    case 56: return so_mfd(variavel_bcd, 55, 3);
    case 57: return variavel_bcd(7, 3);
    case 58: return so_mfd(variavel_bcd, 54, 3);
    case 59: return so_mfd(variavel_bcd, 52, 2);
    case 61: return fixo(m == 8 ? "45" : m == 9 || m == 10 ? "18" : "03");
    case 62: return fixo(codigo_do_modelo(m));
    case 63: return codigo_firmware();
    case 70: return soma_totais();
    case 100:
    case 110:
    case 120: {
      int r = carrega_totais(&c);
      if (r != 0) return falha(r);
      const int k = codigo == 100 ? 2 : codigo == 110 ? 0 : 1;
      return fixo(std::string(c->extras[k], 15));
    }
    case 300: return do_dia(171, 192, 4);
    case 330: return do_dia(157, 178, 5);
    case 360: return do_dia(164, 185, 30);
    default: return falha(kNaoSuportado);
  }
}

int le_info_modo(char* texto, int codigo, int modo, bool com_modo) {
  if (modo != 0) libera_itens();
  if (texto != nullptr) texto[0] = '\0';
  int r = 0;
  if (codigo == 0) {
    r = 0;
  } else if (texto == nullptr) {
    r = ECFBMTC_ERRO_ARGUMENTO;
  } else {
    Resposta a = responde(codigo);
    r = a.r;
    if (r == 0) {
      const std::size_t n = std::min<std::size_t>(a.texto.size(), ECFBMTC_TAM_INFO - 1);
      std::memcpy(texto, a.texto.data(), n);
      texto[n] = '\0';
    }
  }
  if (com_modo) {
    if (r == 0) loga(kLogEntrada, "le_info_modo(%d,%d):%s.", codigo, modo, texto != nullptr ? texto : "");
    else if (r != kNaoSuportado) loga(kLogEntrada, "le_info_modo(%d,%d)=%d.", codigo, modo, r);
  } else {
    if (r == 0) loga(kLogEntrada, "le_info(%d):%s.", codigo, texto != nullptr ? texto : "");
    else if (r != kNaoSuportado) loga(kLogEntrada, "le_info(%d)=%d.", codigo, r);
  }
  return r;
}

// Frees the cache when the library is unloaded: the allocation registry
// outlives a driver the POS closes.
struct Descarga {
  ~Descarga() { libera_itens(); }
} g_descarga;

}  // namespace

void libera_itens() { YALLOC_libera(reinterpret_cast<void**>(&g_cache)); }

}  // namespace bmtc

int ECFIF_le_info_modo(char* texto, int codigo, int modo) {
  return yv::guard(static_cast<int>(ECFBMTC_SEM_AREA), [&] { return bmtc::le_info_modo(texto, codigo, modo, true); });
}

int ECFIF_le_info(char* texto, int codigo) {
  return yv::guard(static_cast<int>(ECFBMTC_SEM_AREA), [&] { return bmtc::le_info_modo(texto, codigo, 1, false); });
}
