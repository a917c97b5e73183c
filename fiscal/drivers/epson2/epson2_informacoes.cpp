// The Epson driver's answers to the interface's information codes: the open
// receipt, the counters, the day's totals, the printer's and the taxpayer's
// data, the header lines, the MFD and the totals per tax rate. Counters,
// printer data, tax table, tax records and the SCU totals are kept between
// the calls with mode 0, so that a POS asking for every counter in turn
// queries the printer once; any other mode reads afresh.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "bin.h"
#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogSaida;
using quadro2::loga;

constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO, kNaoSuportado = ECFIF_NAO_SUPORTADO;

// The parts read once for the calls with mode 0, with the tax records of
// positions 0 to 17.
constexpr int kRegistrosGuardados = 18;
struct Cache {
  std::optional<std::string> contadores, dados, aliquotas, totais_dia, totais_parciais;
  std::optional<registro_aliquota> registros[kRegistrosGuardados];
};
// One per call generation, so that a printer of the other generation never
// gets the first one's replies.
Cache g_caches[2];
Cache& cache() { return g_caches[geracao_scu() ? 1 : 0]; }

// Reads a part into t, from the cache when it holds it; a failed read
// leaves it unread. The part is that of the generation in force when asked,
// whatever the read finds out about the model.
template <typename Leitura>
int em_cache(std::optional<std::string> Cache::*parte, std::string& t, Leitura leitura) {
  std::optional<std::string>& p = cache().*parte;
  if (!p) {
    Resposta r;
    int codigo = leitura(r);
    if (codigo != 0) return codigo;
    p = std::string(r.texto());
  }
  t = *p;
  return 0;
}

int contadores(std::string& t) {
  return em_cache(&Cache::contadores, t, [](Resposta& s) {
    return geracao_scu() ? scu_obter_dados("1", "0", s) : epson_le_contadores(s);
  });
}

int dados_impressora(std::string& t) {
  return em_cache(&Cache::dados, t, [](Resposta& s) {
    RegistroModelo m;
    int c = epson_identifica_modelo(m);
    if (c == 0) yv::copy_text(s.dados(), kTamResposta, m.dados.texto());
    return c;
  });
}

int aliquotas(std::string& t) {
  return em_cache(&Cache::aliquotas, t, [](Resposta& s) { return le_texto(kObterTabelaAliquotas, s); });
}

// The SCU totals queries; the first generation has none.
int totais(std::optional<std::string> Cache::*parte, const char* grupo, const char* item, std::string& t) {
  if (!geracao_scu()) return kNaoSuportado;
  return em_cache(parte, t, [&](Resposta& s) { return scu_obter_dados(grupo, item, s); });
}
int totais_dia(std::string& t) { return totais(&Cache::totais_dia, "4", "0", t); }
int totais_parciais(std::string& t) { return totais(&Cache::totais_parciais, "6", "1", t); }

std::string trecho(const std::string& t, std::size_t ini, std::size_t n) {
  std::string v = ini < t.size() ? t.substr(ini, n) : "";
  v.resize(n, ' ');
  return v;
}

std::string campo(const std::string& t, int maximo, int k) {
  std::string v(static_cast<std::size_t>(maximo) + 1, '\0');
  epson_pega_campo(v.data(), t.c_str(), maximo, k, 0, 40);
  v.resize(std::strlen(v.c_str()));
  return v;
}

std::string decimal(const BIN8& v) {
  char t[32];
  _8toa(t, &v);
  return t;
}

BIN8 valor(const std::string& t) {
  BIN8 v;
  _ato8(&v, t.c_str());
  return v;
}

// a - b, or "0" when b is not below a (never a wrapped-around number).
std::string diferenca(const std::string& a, const std::string& b) {
  BIN8 x = valor(a), y = valor(b), d;
  if (_8compara(&x, &y) <= 0) return "0";
  _8subtrai(&d, &x, &y);
  return decimal(d);
}

std::string soma(const std::string& a, const std::string& b) {
  BIN8 x = valor(a), y = valor(b);
  _8soma(&x, &x, &y);
  return decimal(x);
}

// Counter positions: first generation offset (6 characters), SCU field.
struct Contador {
  int codigo;
  std::size_t posicao;
  int campo;
};
constexpr Contador kContadores[] = {{51, 0, 1},  {53, 6, 7},   {55, 12, 5}, {57, 18, 3},
                                    {59, 24, 15}, {58, 36, 17}, {56, 42, 9}, {54, 48, 21}};
constexpr int kDigitosContadorScu = 9;

int le_contador(int codigo, std::string& saida) {
  std::string t;
  int r = contadores(t);
  if (r != 0) return r;
  for (const Contador& c : kContadores) {
    if (c.codigo != codigo) continue;
    // The counter whole: an SCU field of at most 9 digits, the first
    // generation's 6 digits at their place in the record.
    const auto v = geracao_scu() ? epson_campo_numerico(t.c_str(), c.campo, kDigitosContadorScu)
                                 : epson_contador(t, c.posicao);
    if (!v) return ECFIF_RESPOSTA_CURTA;
    saida = *v;
  }
  return 0;
}

// A withdrawal or supply the driver keeps without a printer document.
bool cnf_simulado() {
  return ecflocal_d.doc_aberto == 2 && (ecflocal_d.rep_indice_cnf == 1 || ecflocal_d.rep_indice_cnf == 2);
}

// The day's data of the first generation ends with its two flags.
constexpr std::size_t kTamJornada = 66;

int coo_inicial(std::string& saida) {
  Resposta j;
  int r = 0;
  // A field that is there but no COO is the reading's failure: only a
  // failed query or an empty field sends it to the fallbacks.
  if (geracao_scu()) {
    r = scu_obter_dados("8", "0", j);
    if (r == 0 && !campo(j.texto(), 1, 2).empty()) {
      const auto coo = epson_campo_numerico(j.texto(), 2, kDigitosContadorScu);
      if (!coo) return ECFIF_RESPOSTA_CURTA;
      saida = *coo;
      return 0;
    }
  } else {
    r = le_texto(kObterDadosJornada, j);
    if (r == 0) {
      const std::string primeiro = j.trecho(28, 6), ultimo = j.trecho(34, 6);
      if (j.tamanho() != kTamJornada || !quadro2::ecfaux_digitos_exatos(primeiro, 6) ||
          !quadro2::ecfaux_digitos_exatos(ultimo, 6))
        return ECFIF_RESPOSTA_CURTA;
      if (j.em(64) == '1' || j.em(65) == '1') {
        saida = primeiro;
        return 0;
      }
      saida = ultimo;
      return quadro2::contador_mais_um(saida);
    }
  }
  // The day's first document as the driver noted it, else the current one.
  if (std::string coo; quadro2::ecfaux_le_coo_inicial(coo) == 0) {
    saida = coo;
    return 0;
  }
  return le_contador(51, saida);
}

// The receipt's subtotal and the amount paid, "0" with no receipt open.
int estado_cupom(std::string& subtotal, std::string& pago) {
  Resposta c;
  int r = le_texto(kObterEstadoCupom, c);
  if (r != 0) return r;
  const bool aberto = c.em(1) == '1' || c.em(1) == '5';
  if (!aberto) {
    subtotal = pago = "0";
    return 0;
  }
  // The two amounts side by side end the reply.
  const auto s = c.digitos(8, 13, 34), p = c.digitos(21, 13, 34);
  if (!s || !p) return ECFIF_RESPOSTA_CURTA;
  subtotal = *s;
  pago = *p;
  return 0;
}

std::string codigo_modelo() {
  static const char* const kCodigos[] = {"00", "01", "05", "09", "04", "08", "02", "06", "07", "10", "11"};
  const int m = FPEPSON2_modelo_ecf;
  return m >= 1 && m <= 10 ? kCodigos[m] : "00";
}

// The firmware's sequence number in its model group.
std::string sequencia_firmware(const std::string& versao) {
  struct Grupo {
    std::initializer_list<int> modelos;
    std::initializer_list<const char*> versoes;
    std::initializer_list<const char*> codigos;
  };
  const Grupo grupos[] = {
      {{1, 6}, {"01.00.00", "01.01.00", "01.02.00", "01.06.00"}, {"01", "02", "03", "04"}},
      {{2, 7}, {"01.02.00", "01.03.00", "01.05.00", "01.07.00", "01.10.00"}, {"01", "02", "03", "04", "05"}},
      {{4},
       {"01.00.00", "01.00.04", "01.02.00", "01.03.00", "01.05.00", "01.07.00", "01.10.00"},
       {"01", "02", "03", "04", "05", "06", "07"}},
      {{3, 5, 8}, {"01.00.01", "01.00.04"}, {"01", "02"}},
      {{9, 10}, {"01.00.00", "01.01.00", "01.02.01"}, {"01", "02", "04"}},
  };
  for (const Grupo& g : grupos) {
    bool do_grupo = false;
    for (int m : g.modelos) do_grupo = do_grupo || m == FPEPSON2_modelo_ecf;
    if (!do_grupo) continue;
    auto c = g.codigos.begin();
    for (const char* v : g.versoes) {
      if (versao == v) return *c;
      ++c;
    }
  }
  return "00";
}

// The total of the first of the first 24 tax rows of the letter.
int total_por_letra(char letra, std::string& saida) {
  std::string t;
  int r = aliquotas(t);
  if (r != 0) return r;
  for (std::size_t i = 0; i < 24 && i * 23 < t.size(); ++i) {
    // A row that begins with a digit is the table shifted.
    if (t[i * 23] >= '0' && t[i * 23] <= '9') return ECFIF_RESPOSTA_CURTA;
    if (t[i * 23] == letra) {
      const auto total = epson_digitos(t, i * 23 + 6, 17);
      if (!total) return ECFIF_RESPOSTA_CURTA;
      saida = *total;
      break;
    }
  }
  return 0;
}

// The day's totals of codes 20-22, 300-360 and 900-960. The first
// generation has a call per total (the grand total, the gross sales, and
// ICMS and ISS totals side by side for cancellations, discounts and
// increases); the SCU one the fields of the day-totals query.
constexpr int kDigitosTotal = 18;
struct TotalDoDia {
  int slot;              // first generation
  int icms, iss;         // SCU fields; icms 0: the ISS field alone
};

int total_do_dia(int codigo, std::string& saida) {
  const bool iss_so = codigo >= 900;
  const TotalDoDia t = codigo % 300 == 0 ? TotalDoDia{kObterTotalCancelado, 5, 9}
                       : codigo % 300 == 30 ? TotalDoDia{kObterTotalDescontos, 7, 11}
                                           : TotalDoDia{kObterTotalAcrescimos, 15, 17};
  std::optional<std::string> icms, iss;
  if (geracao_scu()) {
    std::string d;
    int r = totais_dia(d);
    if (r != 0) return r;
    icms = epson_campo_numerico(d.c_str(), t.icms, kDigitosTotal);
    iss = epson_campo_numerico(d.c_str(), t.iss, kDigitosTotal);
  } else {
    Resposta v;
    int r = le_texto(t.slot, v);
    if (r != 0) return r;
    icms = v.digitos(0, 17, 34);
    iss = v.digitos(17, 17, 34);
  }
  if (!icms || !iss) return ECFIF_RESPOSTA_CURTA;
  saida = iss_so ? decimal(valor(*iss)) : soma(*icms, *iss);
  return 0;
}

// The grand total (GT) and the day's gross sales, 18 characters each.
int gt_e_bruto(std::string* gt, std::string* bruto) {
  std::optional<std::string> g, b;
  if (geracao_scu()) {
    std::string d;
    int r = totais_dia(d);
    if (r != 0) return r;
    if (gt != nullptr && !(g = epson_campo_numerico(d.c_str(), 1, kDigitosTotal))) return ECFIF_RESPOSTA_CURTA;
    if (bruto != nullptr && !(b = epson_campo_numerico(d.c_str(), 3, kDigitosTotal))) return ECFIF_RESPOSTA_CURTA;
  } else {
    Resposta v;
    int r = 0;
    if (gt != nullptr && (r = le_texto(kObterGT, v)) != 0) return r;
    if (gt != nullptr && !(g = v.digitos(0, kDigitosTotal))) return ECFIF_RESPOSTA_CURTA;
    if (bruto != nullptr && (r = le_texto(kObterTotalBruto, v)) != 0) return r;
    if (bruto != nullptr && !(b = v.digitos(0, kDigitosTotal))) return ECFIF_RESPOSTA_CURTA;
  }
  if (gt != nullptr) *gt = *g;
  if (bruto != nullptr) *bruto = *b;
  return 0;
}

// The taxpayer's CNPJ, IE or IM without punctuation: from the user data on
// the first generation, from the query's own reply on the SCU one.
struct Contribuinte {
  int codigo;
  std::size_t posicao, largura;
  const char* item;
};
constexpr Contribuinte kContribuinte[] = {{43, 0, 18, "8"}, {44, 18, 15, "9"}, {64, 33, 15, "10"}};

int contribuinte(int codigo, std::string& saida) {
  for (const Contribuinte& c : kContribuinte) {
    if (c.codigo != codigo) continue;
    Resposta v;
    int r = geracao_scu() ? scu_obter_dados("15", c.item, v) : le_texto(kObterDadosUsuario, v);
    if (r != 0) return r;
    const std::string t = v.trecho(geracao_scu() ? 0 : c.posicao, c.largura);
    char s[32];
    quadro2::ecfaux_tira_separadores(s, t.c_str(), static_cast<int>(c.largura));
    saida = s;
    return 0;
  }
  return kNaoSuportado;
}

std::string normalizado(const std::string& t, int n) { return normaliza(t.c_str(), std::max(n, 0)); }

// The header lines: the first, or the second with the third.
int cliche(bool segunda, std::string& saida) {
  Resposta v;
  const int colunas = std::max<int>(FPEPSON2_colunas_ecf, 0);
  if (geracao_scu()) {
    int r = scu_obter_dados("15", segunda ? "17" : "15", v);
    if (r == 0) saida = normalizado(v.trecho(0, segunda ? 102 : 51), segunda ? 2 * colunas : colunas);
    return r;
  }
  int r = le_texto(kObterClicheUsuarioEX, v);
  if (r != 0) return r;
  constexpr std::size_t kLinha = 56;
  if (!segunda) {
    saida = normalizado(v.trecho(0, kLinha), kLinha);
    return 0;
  }
  saida = normalizado(v.trecho(2 * kLinha, kLinha), kLinha);
  if (saida.size() < kLinha) saida += ' ';
  saida += normalizado(v.trecho(3 * kLinha, kLinha), kLinha);
  return 0;
}

// The firmware's recording date and time as YYYYMMDDhhmmss.
int data_firmware(std::string& saida) {
  Resposta versao, data, hora;
  int r = le_textos(kObterVersaoSWBasicoEX, versao, data, hora);
  if (r != 0) return r;
  if (data.tamanho() != 8 || hora.tamanho() != 6 || !quadro2::data_hora_texto_valida(data.texto(), hora.texto()))
    return ECFIF_RESPOSTA_CURTA;
  saida = data.trecho(4, 4) + data.trecho(2, 2) + data.trecho(0, 2) + hora.trecho(0, 6);
  return 0;
}

// The share of the MFD in use, in hundredths of percent, from its capacity
// A and the figure B: "0" unless B is below A.
int mfd_em_uso(std::string& saida) {
  Resposta v;
  int r = le_texto(kObterEstadoMFD, v);
  if (r != 0) return r;
  const auto ta = v.digitos(0, 9, 18), tb = v.digitos(9, 9, 18);
  if (!ta || !tb) return ECFIF_RESPOSTA_CURTA;
  const auto a = v.numero(0, 9), b = v.numero(9, 9);
  if (*a <= *b) {
    saida = "0";
    return 0;
  }
  char t[24];
  std::snprintf(t, sizeof t, "%04lld", static_cast<long long>(*b) * 10000 / *a);
  saida = t;
  return 0;
}

// The grand total at the start of the day as the reduction reports it: the
// gross sales call, or reduction n's data (n the CRZ, 1 when unknown).
int gt_da_reducao(std::string& saida) {
  if (!geracao_scu()) {
    Resposta a, b;
    int r = le_textos(kObterVendaBruta, a, b);
    if (r != 0) return r;
    const auto v = b.digitos(0, 15);
    if (!v) return ECFIF_RESPOSTA_CURTA;
    saida = *v;
    return 0;
  }
  Resposta c;
  int n = 0;
  if (scu_obter_dados("1", "4", c) == 0) {
    // The CRZ whole: a number past its 4 digits or none is no reduction.
    const auto crz = epson_campo_numerico(c.texto(), 1, 4);
    if (!crz) return ECFIF_RESPOSTA_CURTA;
    n = static_cast<int>(*yv::decimal_value(*crz));
  }
  if (n <= 0) n = 1;
  Resposta d;
  int r = scu_obter_dados("17", std::to_string(n).c_str(), d);
  if (r != 0) return r;
  const auto v = epson_campo_numerico(d.texto(), 7, kDigitosTotal);
  if (!v) return ECFIF_RESPOSTA_CURTA;
  saida = *v;
  return 0;
}

// The tax record of position p, from the cache for positions 0-17.
int registro_da_posicao(int p, registro_aliquota& reg) {
  if (p >= kRegistrosGuardados) return le_tributacao(p, &reg);
  std::optional<registro_aliquota>& guardado = cache().registros[p];
  if (!guardado) {
    int r = le_tributacao(p, &reg);
    if (r != 0) return r;
    guardado = reg;
  }
  reg = *guardado;
  return 0;
}

// The position of the n-th (from 0) tax rate of the kind, or -1.
int procura_aliquota(int tipo, int n) {
  for (int p = 0;; ++p) {
    registro_aliquota reg;
    if (registro_da_posicao(p, reg) != 0) return -1;
    if (reg.tipo == tipo && n-- == 0) return p;
  }
}

// The day's total of the n-th rate of the kind: 15 without it, 19 past the
// table's rate positions.
int total_aliquota(int tipo, int n, std::string& saida) {
  const int p = procura_aliquota(tipo, n);
  if (p < 0) return kNaoSuportado;
  if (p > 18) return ECFIF_SEM_MAIS_REGISTROS;
  std::string t;
  int r = aliquotas(t);
  if (r != 0) return r;
  const auto total = epson_digitos(t, static_cast<std::size_t>(p) * 23 + 6, 17);
  if (!total) return ECFIF_RESPOSTA_CURTA;
  saida = *total;
  return 0;
}

int responde(int codigo, std::string& saida) {
  std::string a, b;
  int r = 0;
  switch (codigo) {
    case 1:
    case 2:
    case 3: {
      if ((r = estado_cupom(a, b)) != 0) return r;
      if (codigo == 1) saida = a;
      if (codigo == 2) saida = b;
      if (codigo == 3) {
        saida = diferenca(a, b);
      }
      return 0;
    }
    case 20:
      if ((r = gt_e_bruto(&a, &b)) == 0) saida = diferenca(a, b);
      return r;
    case 21: return gt_e_bruto(&saida, nullptr);
    case 22: return gt_e_bruto(nullptr, &saida);
    case 300: case 330: case 360: case 900: case 930: case 960: return total_do_dia(codigo, saida);
    case 30: {
      Resposta d;
      if ((r = le_texto(kObterDescontoIss, d)) == 0) saida = d.em(0) == 'S' ? "1" : "0";
      return r;
    }
    case 41: return data_firmware(saida);
    case 43: case 44: case 64: return contribuinte(codigo, saida);
    case 45: case 46: return cliche(codigo == 46, saida);
    case 49: return mfd_em_uso(saida);
    case 70: return gt_da_reducao(saida);
    case 31: {
      Resposta n;
      if ((r = le_texto(kObterNumeroEcfLoja, n)) != 0) return r;
      const auto v = epson_numero_ecf(n);
      if (!v) return ECFIF_RESPOSTA_CURTA;
      saida = *v;
      return 0;
    }
    case 42: {
      Resposta n;
      if ((r = le_texto(kObterNumeroUsuario, n)) != 0) return r;
      const auto v = n.digitos(0, 2);
      if (!v) return ECFIF_RESPOSTA_CURTA;
      saida = *v;
      return 0;
    }
    case 32:
    case 33:
    case 34:
    case 38:
    case 40:
    case 63: {
      if ((r = dados_impressora(a)) != 0) return r;
      if (codigo == 32) saida = trecho(a, 0, 20);
      if (codigo == 40 || codigo == 63) saida = trecho(a, kDadosFirmware, 8);
      if (codigo == 63) saida = sequencia_firmware(saida);
      if (codigo == 33 || codigo == 34 || codigo == 38) {
        char t[kLarguraNomeModelo + 1];
        const std::string n = trecho(a, codigo == 33 ? kDadosMarca : kDadosModelo, kLarguraNomeModelo);
        quadro2::ecfaux_normaliza_texto(t, n.c_str(), kLarguraNomeModelo);
        saida = t;
      }
      return 0;
    }
    case 35: saida = "1"; return 0;
    case 36: saida = "EP"; return 0;
    case 37: saida = geracao_scu() ? "_" : FPEPSON2_modelo_ecf == 3 ? "9" : FPEPSON2_modelo_ecf == 5 ? "8" : "_"; return 0;
    case 39: saida = " "; return 0;
    case 61: saida = "15"; return 0;
    case 62: saida = codigo_modelo(); return 0;
    case 65:
    case 66: saida = geracao_scu() ? "1" : "0"; return 0;
    case 51:
      if ((r = le_contador(51, saida)) == 0 && cnf_simulado()) {
        if ((r = quadro2::contador_mais_um(saida)) != 0) return r;
        loga(kLogEntrada, "COO incrementado=%s.", saida.c_str());
      }
      return r;
    case 52: return coo_inicial(saida);
    case 53:
      if ((r = le_contador(53, saida)) == 0 && quadro2::ecflocal_rz_adiada != 0) r = quadro2::contador_mais_um(saida);
      return r;
    case 54: case 55: case 56: case 57: case 58: case 59: return le_contador(codigo, saida);
    case 100:
    case 110:
    case 120: {
      if (!geracao_scu()) return total_por_letra(codigo == 100 ? 'F' : codigo == 110 ? 'I' : 'N', saida);
      if ((r = totais_parciais(a)) != 0) return r;
      const auto v = epson_campo_numerico(a.c_str(), (codigo - 100) / 10 * 2 + 1, kDigitosTotal);
      if (!v) return ECFIF_RESPOSTA_CURTA;
      saida = *v;
      return 0;
    }
    default:
      if (codigo >= 200 && codigo <= 229) return total_aliquota(QUADRO2_ALIQUOTA_ICMS, codigo - 200, saida);
      if (codigo >= 250 && codigo <= 279) return total_aliquota(QUADRO2_ALIQUOTA_ISS, codigo - 250, saida);
      return kNaoSuportado;
  }
}

int le_info(char* buffer, int codigo, int modo) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (modo != 0)
    for (Cache& c : g_caches) c = Cache{};
  // The caller's buffer changes only with an answer.
  if (codigo == 0) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
  }
  if (buffer == nullptr) return kErroArgumento;
  std::string saida;
  r = responde(codigo, saida);
  if (r == 0) yv::copy_text(buffer, FPEPSON2_TAM_INFO, saida);
  return r;
}

}  // namespace

int le_info_modo(char* buffer, int codigo, int modo) {
  loga(kLogEntrada, "le_info_modo(%d,%d)...", codigo, modo);
  int r = le_info(buffer, codigo, modo);
  if (r == 0)
    loga(kLogSaida, "le_info_modo(%d,%d):[%s].", codigo, modo, buffer != nullptr ? buffer : "");
  else
    loga(kLogSaida, "le_info_modo(%d,%d)=%d.", codigo, modo, r);
  return r;
}

}  // namespace epson2

extern "C" int ECFIF_le_info_modo(char* buffer, int codigo, int modo) {
  return yv::guard(static_cast<int>(FPEPSON2_SEM_MEMORIA), [&] { return epson2::le_info_modo(buffer, codigo, modo); });
}
