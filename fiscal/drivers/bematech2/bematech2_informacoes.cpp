// The Bematech driver's answers to the interface's information codes:
// counters, totals, the printer's and the taxpayer's identity, versions and
// the totals per tax rate. The partial totalisers and the tax table are kept
// in a cache between the calls of one reading, so that a POS that asks for
// every rate in turn queries the printer once.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "alloc.h"
#include "bematech2_chamadas.hpp"
#include "bin.h"
#include "quadro2_leitores.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;

constexpr int kSemMemoriaCache = 42;
constexpr int kEsperaLeitura = 5;

// ---- The totaliser cache ----

// One block per model kind: byte 0 bit 0 says the partial totalisers were
// read into the bytes from 1; then 16 tax entries (a valid byte and the
// 11-byte record of ECFIF_le_tributacao).
struct Cache {
  std::size_t tamanho, resposta, aliquotas;
  void* bloco;
};
Cache g_cache_antiga{654, 447, 462, nullptr};
Cache g_cache_mfd{1083, 879, 891, nullptr};

// The registry keeps the address of each cache pointer: both are freed
// before the driver is unloaded, so that it keeps no address inside it.
struct LiberaNaDescarga {
  ~LiberaNaDescarga() {
    YALLOC_libera(&g_cache_antiga.bloco);
    YALLOC_libera(&g_cache_mfd.bloco);
  }
} g_libera_na_descarga;

constexpr int kPosicoesNaCache = 16, kTamEntrada = 12;
// The tax totals of the answer stand 14 characters apart; 17 of them.
constexpr int kLarguraTotal = 14, kMaiorPosicao = 16;
// The grand total and the day's gross sales.
constexpr std::size_t kLarguraGT = 18;

Cache& cache_do_tipo() { return familia_antiga() ? g_cache_antiga : g_cache_mfd; }

unsigned char* aloca_cache() {
  Cache& c = cache_do_tipo();
  return YALLOC_alocou(&c.bloco, c.tamanho) != 0 ? static_cast<unsigned char*>(c.bloco) : nullptr;
}

void libera_cache() { YALLOC_libera(&cache_do_tipo().bloco); }

// The places the codes read of the partial totalisers: the tax totals side
// by side up to the first comma, then the fields after a comma each, the
// last followed by a comma or the end. A short, long or lettered field
// would move every total after it to another place, so the answer is taken
// whole or not at all.
constexpr int kTotaisLadoALado = 16, kCamposSeparados = 12, kPassoCampo = kLarguraTotal + 1;
bool totalizadores_inteiros(std::string_view r) {
  const std::size_t lado = static_cast<std::size_t>(kTotaisLadoALado) * kLarguraTotal;
  const std::size_t fim = lado + static_cast<std::size_t>(kCamposSeparados) * kPassoCampo;
  if (r.size() < fim || !quadro2::ecfaux_digitos_exatos(r.substr(0, lado), lado)) return false;
  for (int k = 0; k < kCamposSeparados; ++k) {
    const std::size_t ini = lado + static_cast<std::size_t>(k) * kPassoCampo;
    if (r[ini] != ',' || !quadro2::ecfaux_digitos_exatos(r.substr(ini + 1, kLarguraTotal), kLarguraTotal))
      return false;
  }
  return r.size() == fim || r[fim] == ',';
}

int le_totalizadores(unsigned char** bloco) {
  unsigned char* b = aloca_cache();
  if (b == nullptr) return kSemMemoriaCache;
  *bloco = b;
  if ((b[0] & 1) != 0) return 0;
  const Cache& c = cache_do_tipo();
  char resposta[kTamResposta];
  int r = le_texto(familia_antiga() ? kVerificaTotalizadoresParciais : kVerificaTotalizadoresParciaisMFD, resposta);
  if (r != 0) return r;
  if (!totalizadores_inteiros(resposta)) return ECFIF_RESPOSTA_CURTA;
  std::memset(b + 1, 0, c.resposta);
  std::memcpy(b + 1, resposta, strnlen(resposta, c.resposta));
  b[0] |= 1;
  return 0;
}

// The field of `largura` characters at `pos` of the cached answer.
std::string campo_da_cache(const unsigned char* b, int pos, int largura = kLarguraTotal) {
  const char* inicio = reinterpret_cast<const char*>(b + 1 + pos);
  const std::size_t limite = cache_do_tipo().resposta - static_cast<std::size_t>(pos);
  return std::string(inicio, strnlen(inicio, std::min<std::size_t>(largura, limite)));
}

BIN8 valor_de(const std::string& t) {
  BIN8 v;
  _ato8(&v, t.c_str());
  return v;
}

std::string texto_de(const BIN8& v) {
  char t[32];
  _8toa(t, &v);
  return t;
}

// The answer position of the n-th tax position of the kind; 15 when there
// is none, 19 past the answer's positions.
int procura_aliquota(int tipo, int n, int* posicao) {
  unsigned char* b = aloca_cache();
  if (b == nullptr) return kSemMemoriaCache;
  const Cache& c = cache_do_tipo();
  int achadas = 0;
  for (int p = 0;; ++p) {
    registro_aliquota reg;
    if (p < kPosicoesNaCache) {
      unsigned char* e = b + c.aliquotas + static_cast<std::size_t>(kTamEntrada) * p;
      if (e[0] != 1) {
        if (ECFIF_le_tributacao(p, reinterpret_cast<registro_aliquota*>(e + 1)) != 0) return ECFIF_NAO_SUPORTADO;
        e[0] = 1;
      }
      std::memcpy(&reg, e + 1, sizeof reg);
    } else if (ECFIF_le_tributacao(p, &reg) != 0) {
      return ECFIF_NAO_SUPORTADO;
    }
    if (reg.tipo != tipo) continue;
    if (achadas++ < n) continue;
    if (p > kMaiorPosicao) return ECFIF_SEM_MAIS_REGISTROS;
    *posicao = p;
    return 0;
  }
}

// ---- Texts of the answers ----

// The first n characters of a text.
std::string ate(const char* t, std::size_t n) { return std::string(t, strnlen(t, n)); }

// "0310" as "03.10": a point after every pair but the last.
std::string versao_com_pontos(const std::string& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0 && i % 2 == 0) s += '.';
    s += v[i];
  }
  return s;
}

// A header line cleaned of the printer's control sequences. Joining lets a
// line feed become a blank so that two header lines read as one.
std::string limpa_linha_cliche(const char* t, int largura, bool juntando) {
  const int n = static_cast<int>(strnlen(t, static_cast<std::size_t>(std::max(largura, 0))));
  int i = 0;
  while (i < n && t[i] == ' ') ++i;
  std::string s;
  if (i == n) return s;
  for (; i < n; ++i) {
    const char c = t[i];
    if (c == 27) {
      if (i + 1 < n && std::strchr("EFM\x0E", t[i + 1]) != nullptr && t[i + 1] != '\0') ++i;
      continue;
    }
    if (c == '\n') {
      if (!juntando) break;
      s += ' ';
      continue;
    }
    s += c;
  }
  return s;
}

// Code 49: the answer "dd,dd" free, as hundredths of a percent used;
// nothing for an answer that is no percentage, whose characters would be
// read as zeros of a fuller memory.
std::optional<std::string> mfd_usada(const char* livre) {
  const std::string_view t(livre);
  // "dd,dd", or the whole memory free; a field short or long by a digit is
  // another percentage.
  const bool forma = t == "100,00" || (t.size() == 5 && t[2] == ',' &&
                                       quadro2::ecfaux_digitos_exatos(t.substr(0, 2), 2) &&
                                       quadro2::ecfaux_digitos_exatos(t.substr(3, 2), 2));
  const auto v = forma ? yv::decimal_fixed(livre, 2, 0, 10000) : std::nullopt;
  if (!v) return std::nullopt;
  return std::to_string(10000 - *v);
}

std::string modelo_de_codigo() {
  static const char* const kCodigos[] = {"00", "05", "10", "13", "16", "01", "08", "09", "19",
                                         "21", "22", "23", "17", "20", "01", "12"};
  return ecflocal_familia >= 1 && ecflocal_familia <= 15 ? kCodigos[ecflocal_familia] : "00";
}

struct Ordem {
  const char* versao;
  const char* codigo;
};

// The firmware's order number among the versions of the family.
std::string ordem_do_firmware(const std::string& versao) {
  static const Ordem k13[] = {{"0300", "01"}, {"0305", "02"}, {"0310", "03"}, {"0321", "04"}, {"0322", "05"},
                              {"0325", "06"}, {"0326", "07"}, {"0330", "09"}, {"0331", "08"}};
  static const Ordem kCv[] = {{"010000", "01"}, {"010001", "02"}, {"010002", "03"}};
  static const Ordem k2[] = {{"010000", "01"}, {"010101", "02"}, {"010202", "03"},
                             {"010302", "04"}, {"010303", "05"}, {"010304", "06"}};
  static const Ordem k4[] = {{"010000", "02"}};
  static const Ordem k6[] = {{"010000", "01"}, {"010001", "02"}, {"010101", "03"}, {"010202", "04"},
                             {"010302", "05"}, {"010303", "06"}, {"010304", "07"}};
  static const Ordem k78[] = {{"010000", "01"}, {"010100", "02"}, {"010101", "03"}};
  static const Ordem k9[] = {{"010001", "01"}, {"010002", "02"}};
  static const Ordem k14[] = {{"010000", "01"}, {"010102", "02"}, {"010302", "03"}, {"010303", "04"}, {"010304", "05"}};
  auto procura = [&](const auto& tabela) -> std::string {
    for (const Ordem& o : tabela)
      if (versao == o.versao) return o.codigo;
    return "00";
  };
  switch (ecflocal_familia) {
    case 1: case 3: return procura(k13);
    case 10: case 11: return procura(kCv);
    case 2: case 12: return procura(k2);
    case 4: return procura(k4);
    case 6: return procura(k6);
    case 7: case 8: return procura(k78);
    case 9: case 13: case 15: return procura(k9);
    case 14: return procura(k14);
    default: return "00";
  }
}

bool ibm() { return ecflocal_familia == 5 || ecflocal_familia == 14 || ecflocal_familia == 15; }

bool cnf_simulado_aberto() {
  return quadro2::doc_aberto() == quadro2::kNaoFiscal && ecflocal_cnf_simulado(ecflocal_d.rep_indice_cnf) != 0;
}

// ---- The reader ----

class Leitor {
 public:
  explicit Leitor(std::string& saida) : saida_(saida) {}

  // One text answer of the slot, cut to n characters.
  int texto(int slot, std::size_t n = kTamResposta - 1) {
    int r = le_texto(slot, resposta_);
    if (r == 0) saida_ = ate(resposta_, n);
    return r;
  }
  // A number of the slot's answer at its width exactly: a letter, a blank or
  // a field short or long by a digit is no number of the printer (30),
  // never the number of the digits that are there, nor its first n.
  int numero(int slot, std::size_t n) {
    int r = le_texto(slot, resposta_);
    if (r != 0) return r;
    if (!quadro2::ecfaux_digitos_exatos(resposta_, n)) return nao_e_numero(slot);
    saida_ = resposta_;
    return 0;
  }
  int nao_e_numero(int slot) const {
    loga(kLogFornecedor, "%s[%s]?", nome_funcao(slot), resposta_);
    return ECFIF_RESPOSTA_CURTA;
  }
  // The answer of the slot kept for the caller's own use.
  int le(int slot) { return le_texto(slot, resposta_); }
  const char* resposta() const { return resposta_; }

  int subtotal() {
    short flags = 0;
    int r = le_flags_fiscais(&flags);
    if (r != 0) return r;
    if ((flags & kFlagCupomAberto) != 0) return numero(kSubTotal, kLarguraTotal);
    if (quadro2::doc_aberto() != quadro2::kNaoFiscal) {
      saida_ = "0";
      return 0;
    }
    if (ecflocal_cnf_simulado(ecflocal_d.rep_indice_cnf) != 0) {
      saida_ = ate(ecflocal_d.rep_valor, 14);
      return 0;
    }
    return numero(kSubTotalComprovanteNaoFiscalMFD, kLarguraTotal);
  }

  int falta_pagar() {
    int r = subtotal();
    if (r != 0) return r;
    BIN8 sub = valor_de(saida_), pago = total_pago();
    if (_8compara(&sub, &pago) <= 0) {
      saida_ = "0";
      return 0;
    }
    _8subtrai(&sub, &sub, &pago);
    saida_ = texto_de(sub);
    return 0;
  }

  static BIN8 total_pago() {
    BIN8 v;
    static_assert(sizeof v == sizeof ecflocal_d.total_pago);
    std::memcpy(&v, ecflocal_d.total_pago, sizeof v);
    return v;
  }

  int gt_inicial() {
    int r = numero(kGrandeTotal, kLarguraGT);
    if (r != 0) return r;
    BIN8 gt = valor_de(resposta_);
    r = numero(kVendaBruta, kLarguraGT);
    if (r != 0) return r;
    BIN8 vb = valor_de(resposta_);
    // Gross sales above the grand total are no pair of the printer's: the
    // difference would wrap round to a total near 2^64.
    if (_8compara(&vb, &gt) > 0) return ECFIF_RESPOSTA_CURTA;
    _8subtrai(&gt, &gt, &vb);
    saida_ = texto_de(gt);
    return 0;
  }

  int desconto_iss() {
    if (familia_antiga()) {
      saida_ = "0";
      return 0;
    }
    short flags = 0;
    int r = quadro2::chama_fornecedor<int(short*)>(kFlagsFiscais3MFD, [&](auto f) { return f(&flags); });
    loga(kLogFornecedor, "Bematech_FI_FlagsFiscais3MFD(0x%04X)=%d.", static_cast<unsigned short>(flags), r);
    if (r == 0) saida_ = (flags & 0x08) != 0 ? "1" : "0";
    return r;
  }

  int modelo() {
    switch (ecflocal_familia) {
      case 1: return fixo("MP-20 FI");
      case 3: return fixo("MP-40 FI");
      case 5: return fixo("4679-3B4");
      case 10: return fixo("MP-4200 TH FI");
      case 11: return fixo("MP-4200 TH FI II");
      default: break;
    }
    char marca[kTamResposta] = {}, modelo[kTamResposta] = {}, tipo[kTamResposta] = {};
    int r = quadro2::chama_fornecedor<int(char*, char*, char*)>(kMarcaModeloTipoImpressoraMFD,
                                                                [&](auto f) { return f(marca, modelo, tipo); });
    loga(kLogFornecedor, "Bematech_FI_MarcaModeloTipoImpressoraMFD(%s,%s,%s)=%d.", marca, modelo, tipo, r);
    if (r == 0) saida_ = ate(modelo, 20);
    return r;
  }

  int firmware(bool ordem) {
    if (ordem && ecflocal_familia == 5) return fixo("01");
    const bool antiga = familia_antiga();
    const int slot = antiga ? kVersaoFirmware : familia_cv0909() ? kVersaoFirmwareCV0909 : kVersaoFirmwareMFD;
    int r = le(slot);
    if (r != 0) return r;
    // The version whole: a letter or another length is no firmware's.
    const std::string v = resposta_;
    if (!quadro2::ecfaux_digitos_exatos(v, antiga ? 4 : 6)) return nao_e_numero(slot);
    saida_ = ordem ? ordem_do_firmware(v) : versao_com_pontos(v);
    return 0;
  }

  // Codes 43 and 44 on the older models: the CNPJ or the IE of CGC_IE.
  int cgc_ie(bool cnpj) {
    char c[kTamResposta] = {}, ie[kTamResposta] = {};
    int r = quadro2::chama_fornecedor<int(char*, char*)>(kCGC_IE, [&](auto f) { return f(c, ie); });
    loga(kLogFornecedor, "Bematech_FI_CGC_IE(%s,%s)=%d.", c, ie, r);
    if (r == 0) sem_separadores(cnpj ? c : ie, cnpj ? 18 : 15);
    return r;
  }

  int registro(int slot, int n) {
    int r = le(slot);
    if (r == 0) sem_separadores(resposta_, n);
    return r;
  }

  void sem_separadores(const char* t, int n) {
    char s[kTamResposta];
    quadro2::ecfaux_tira_separadores(s, t, n);
    saida_ = s;
  }

  int cliche(bool segunda) {
    int r = le(kClicheProprietario);
    if (r != 0) return r;
    const int colunas = std::max<int>(FPBEMATECH2_colunas_ecf, 0);
    if (!segunda) {
      saida_ = limpa_linha_cliche(resposta_, colunas, false);
      return 0;
    }
    const std::size_t tam = std::strlen(resposta_);
    const char* lf = static_cast<const char*>(std::memchr(resposta_, '\n', std::min<std::size_t>(tam, colunas)));
    const std::size_t inicio = lf != nullptr ? static_cast<std::size_t>(lf - resposta_) + 1 : std::min<std::size_t>(tam, colunas);
    saida_ = limpa_linha_cliche(resposta_ + inicio, 2 * colunas, true);
    return 0;
  }

  int mfd() {
    if (familia_antiga()) return ECFIF_NAO_SUPORTADO;
    int r = le(kPercentualLivreMFD);
    if (r != 0) return r;
    const auto usada = mfd_usada(resposta_);
    if (!usada) return ECFIF_RESPOSTA_CURTA;
    saida_ = *usada;
    return 0;
  }

  int coo() {
    int r = numero(familia_cv0909() ? kNumeroCupomCV0909 : kNumeroCupom, familia_cv0909() ? 9 : 6);
    if (r == 0 && cnf_simulado_aberto()) r = quadro2::contador_mais_um(saida_);
    return r;
  }

  int coo_inicial() {
    if (std::string c; quadro2::ecfaux_le_coo_inicial(c) == 0) {
      saida_ = c;
      return 0;
    }
    return numero(familia_cv0909() ? kNumeroCupomCV0909 : kNumeroCupom, familia_cv0909() ? 9 : 6);
  }

  int crz() {
    int r = numero(kNumeroReducoes, 4);
    if (r == 0 && quadro2::ecflocal_rz_adiada == 1) r = quadro2::contador_mais_um(saida_);
    return r;
  }

  int so_mfd(int slot, std::size_t n) { return familia_antiga() ? ECFIF_NAO_SUPORTADO : numero(slot, n); }

  int im() {
    if (familia_cv0909()) return fixo("");
    return registro(familia_antiga() ? kInscricaoMunicipal : kInscricaoMunicipalMFD, 20);
  }

  int campo_cache(int pos) {
    unsigned char* b = nullptr;
    int r = le_totalizadores(&b);
    if (r == 0) saida_ = campo_da_cache(b, pos);
    return r;
  }

  int soma_cache(std::initializer_list<int> posicoes) {
    unsigned char* b = nullptr;
    int r = le_totalizadores(&b);
    if (r != 0) return r;
    BIN8 total = valor_de("0");
    for (int p : posicoes) {
      BIN8 v = valor_de(campo_da_cache(b, p));
      _8soma(&total, &total, &v);
    }
    saida_ = texto_de(total);
    return 0;
  }

  // Codes 300, 330 and 360: the older models answer them whole, unlogged.
  int do_dia(int slot, int a, int b) {
    if (!familia_antiga()) return soma_cache({a, b});
    resposta_[0] = '\0';
    int r = quadro2::chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(resposta_); });
    if (r != 0) return r;
    if (!quadro2::ecfaux_digitos_exatos(resposta_, kLarguraTotal)) return ECFIF_RESPOSTA_CURTA;
    saida_ = resposta_;
    return 0;
  }

  int total_aliquota(int tipo, int n) {
    int p = 0;
    int r = procura_aliquota(tipo, n, &p);
    if (r != 0) return r;
    r = ecflocal_garante_sessao();
    if (r == 0) r = campo_cache(kLarguraTotal * p);
    return r;
  }

  int fixo(const char* t) {
    saida_ = t;
    return 0;
  }

 private:
  std::string& saida_;
  char resposta_[kTamResposta] = {};
};

int responde(int codigo, std::string& saida) {
  Leitor l(saida);
  const bool antiga = familia_antiga(), cv = familia_cv0909();
  switch (codigo) {
    case 1: return l.subtotal();
    case 2: return l.fixo(texto_de(Leitor::total_pago()).c_str());
    case 3: return l.falta_pagar();
    case 20: case 70: return l.gt_inicial();
    case 21: return l.numero(kGrandeTotal, kLarguraGT);
    case 22: return l.numero(kVendaBruta, kLarguraGT);
    case 30: return l.desconto_iss();
    case 31: return l.numero(kNumeroCaixa, cv ? 3 : 4);
    case 32: return antiga ? l.texto(kNumeroSerie, 15) : l.texto(cv ? kNumeroSerieCV0909 : kNumeroSerieMFD, 20);
    case 33: return l.fixo(ibm() ? "IBM" : "BEMATECH");
    case 34: case 38: return l.modelo();
    case 35: return l.fixo(antiga ? "0" : "1");
    case 36: return l.fixo(ibm() ? "IB" : "BE");
    case 37:
      if (!antiga) return l.fixo("_");
      return l.fixo(ecflocal_familia == 1 ? "6" : ecflocal_familia == 3 ? "8" : "1");
    case 39: return l.fixo(" ");
    case 40: return l.firmware(false);
    case 41: return l.fixo(cv ? "20140711090807" : "20070103090807");
    case 42: return l.numero(kNumeroSubstituicoesProprietario, 4);
    case 43: return antiga ? l.cgc_ie(true) : l.registro(kCNPJMFD, 20);
    case 44: return antiga ? l.cgc_ie(false) : l.registro(kInscricaoEstadualMFD, 20);
    case 45: return l.cliche(false);
    case 46: return l.cliche(true);
    case 49: return l.mfd();
    case 51: return l.coo();
    case 52: return l.coo_inicial();
    case 53: return l.crz();
    case 55: return l.numero(kNumeroIntervencoes, 4);
    case 56: return l.numero(antiga ? kContadorCupomFiscal : kContadorCupomFiscalMFD, 6);
    case 57: return cv ? l.numero(kNumeroOperacoesNaoFiscaisCV0909, 9) : l.numero(kNumeroOperacoesNaoFiscais, 6);
    case 58: return l.so_mfd(kContadorRelatoriosGerenciaisMFD, 6);
    case 59: return l.so_mfd(kContadorComprovantesCredito, 4);
    case 61: return l.fixo(ibm() ? "18" : "03");
    case 62: return l.fixo(modelo_de_codigo().c_str());
    case 63: return l.firmware(true);
    case 64: return l.im();
    case 65: return l.fixo(cv ? "1" : "0");
    case 100: return l.campo_cache(255);
    case 110: return l.campo_cache(225);
    case 120: return l.campo_cache(240);
    case 300: return l.do_dia(kCancelamentos, 345, 390);
    case 330: return l.do_dia(kDescontos, 315, 360);
    case 360: return l.do_dia(kAcrescimos, 330, 375);
    case 900: return antiga ? ECFIF_NAO_SUPORTADO : l.soma_cache({390});
    case 930: return antiga ? ECFIF_NAO_SUPORTADO : l.soma_cache({360});
    case 960: return antiga ? ECFIF_NAO_SUPORTADO : l.soma_cache({375});
    default: break;
  }
  if (codigo >= 200 && codigo <= 229) return l.total_aliquota(QUADRO2_ALIQUOTA_ICMS, codigo - 200);
  if (codigo >= 250 && codigo <= 279) return l.total_aliquota(QUADRO2_ALIQUOTA_ISS, codigo - 250);
  return ECFIF_NAO_SUPORTADO;
}

int le_info(char* buffer, int codigo, int modo) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  if (modo != 0) libera_cache();
  // The caller's buffer changes only with an answer: a reading that fails
  // leaves it as it was.
  if (codigo == 0) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
  }
  if (buffer == nullptr) return ECFIF_ERRO_ARGUMENTO;
  std::string saida;
  r = responde(codigo, saida);
  if (r == 0) std::memcpy(buffer, saida.c_str(), saida.size() + 1);
  return r;
}

// Answers that asking again cannot change: a code the driver has not, no
// such tax position, or the maker's library that cannot be bound (which
// never heals in the process). A null buffer answers 2 at once.
bool definitiva(int r, const char* buffer, int codigo) {
  return r == 0 || r == ECFIF_NAO_SUPORTADO || r == ECFIF_SEM_MAIS_REGISTROS || r >= QUADRO2_VINCULO ||
         (buffer == nullptr && codigo != 0);
}

int le_info_modo(char* buffer, int codigo, int modo) {
  loga(kLogEntrada, "le_info_modo(%d,%d)...", codigo, modo);
  int r = quadro2::le_esperando("Lendo informacao", kEsperaLeitura, [&] { return le_info(buffer, codigo, modo); },
                                 [&](int x) { return definitiva(x, buffer, codigo); });
  if (buffer != nullptr)
    loga(kLogSaida, "le_info_modo(%d,%d):[%s].", codigo, modo, buffer);
  else
    loga(kLogSaida, "le_info_modo(%d,%d).", codigo, modo);
  return r;
}

}  // namespace

}  // namespace bematech2

extern "C" int ECFIF_le_info_modo(char* buffer, int codigo, int modo) {
  return bematech2::guarda([&] { return bematech2::le_info_modo(buffer, codigo, modo); });
}
