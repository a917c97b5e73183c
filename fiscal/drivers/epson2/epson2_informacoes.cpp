// The Epson driver's answers to the interface's information codes that the
// open receipt, the counters, the printer data, the tax table and the SCU
// totals give. Counters, printer data, tax table and totals are kept between
// the calls with mode 0, so that a POS asking for every counter in turn
// queries the printer once; any other mode reads afresh.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "bin.h"
#include "epson2.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogSaida;
using quadro2::loga;

constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO, kNaoSuportado = ECFIF_NAO_SUPORTADO;

// The parts read once for the calls with mode 0.
struct Cache {
  std::optional<std::string> contadores, dados, aliquotas, totais_dia, totais_parciais;
};
Cache g_cache;

// Reads a part when the cache lacks it; a failed read leaves it unread.
template <typename Leitura>
int em_cache(std::optional<std::string>& parte, Leitura leitura) {
  if (parte) return 0;
  Resposta r;
  int codigo = leitura(r);
  if (codigo == 0) parte = std::string(r.texto());
  return codigo;
}

int contadores(std::string& t) {
  int r = em_cache(g_cache.contadores, [](Resposta& s) {
    return geracao_scu() ? scu_obter_dados("1", "0", s) : epson_le_contadores(s);
  });
  if (r == 0) t = *g_cache.contadores;
  return r;
}

int dados_impressora(std::string& t) {
  int r = em_cache(g_cache.dados, [](Resposta& s) {
    RegistroModelo m;
    int c = epson_identifica_modelo(m);
    if (c == 0) yv::copy_text(s.dados(), kTamResposta, m.dados.texto());
    return c;
  });
  if (r == 0) t = *g_cache.dados;
  return r;
}

int aliquotas(std::string& t) {
  int r = em_cache(g_cache.aliquotas, [](Resposta& s) { return le_texto(kObterTabelaAliquotas, s); });
  if (r == 0) t = *g_cache.aliquotas;
  return r;
}

// The SCU totals queries; the first generation has none.
int totais(std::optional<std::string>& parte, const char* grupo, const char* item, std::string& t) {
  if (!geracao_scu()) return kNaoSuportado;
  int r = em_cache(parte, [&](Resposta& s) { return scu_obter_dados(grupo, item, s); });
  if (r == 0) t = *parte;
  return r;
}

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

std::string mais_um(const std::string& t) {
  BIN8 um = valor("1"), v = valor(t);
  _8soma(&v, &v, &um);
  return decimal(v);
}

// Counter positions: first generation offset (6 characters), SCU field.
struct Contador {
  int codigo;
  std::size_t posicao;
  int campo;
};
constexpr Contador kContadores[] = {{51, 0, 1},  {53, 6, 7},   {55, 12, 5}, {57, 18, 3},
                                    {59, 24, 15}, {58, 36, 17}, {56, 42, 9}, {54, 48, 21}};

int le_contador(int codigo, std::string& saida) {
  std::string t;
  int r = contadores(t);
  if (r != 0) return r;
  for (const Contador& c : kContadores)
    if (c.codigo == codigo) saida = geracao_scu() ? campo(t, 9, c.campo) : trecho(t, c.posicao, 6);
  return 0;
}

// A withdrawal or supply the driver keeps without a printer document.
bool cnf_simulado() {
  return ecflocal_d.doc_aberto == 2 && (ecflocal_d.rep_indice_cnf == 1 || ecflocal_d.rep_indice_cnf == 2);
}

int coo_inicial(std::string& saida) {
  Resposta j;
  int r = 0;
  if (geracao_scu()) {
    r = scu_obter_dados("8", "0", j);
    if (r == 0) {
      saida = campo(j.texto(), 9, 2);
      if (!saida.empty()) return 0;
    }
  } else {
    r = le_texto(kObterDadosJornada, j);
    if (r == 0) {
      saida = j.em(64) == '1' || j.em(65) == '1' ? j.trecho(28, 6) : mais_um(j.trecho(34, 6));
      return 0;
    }
  }
  // The day's first document as the driver noted it, else the current one.
  char coo[8] = "";
  if (quadro2::ecfaux_le_de_arquivo_coo_inicial(coo) == 0) {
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
  subtotal = aberto ? c.trecho(8, 13) : "0";
  pago = aberto ? c.trecho(21, 13) : "0";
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
  for (std::size_t i = 0; i < 24 && i * 23 < t.size(); ++i)
    if (t[i * 23] == letra) {
      saida = trecho(t, i * 23 + 6, 17);
      break;
    }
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
        BIN8 sub = valor(a), pago = valor(b), falta;
        _8subtrai(&falta, &sub, &pago);
        saida = _8compara(&sub, &pago) > 0 ? decimal(falta) : "0";
      }
      return 0;
    }
    case 31: {
      Resposta n;
      if ((r = le_texto(kObterNumeroEcfLoja, n)) == 0) saida = n.trecho(0, 3);
      return r;
    }
    case 42: {
      Resposta n;
      if ((r = le_texto(kObterNumeroUsuario, n)) == 0) saida = n.trecho(0, 2);
      return r;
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
        saida = mais_um(saida);
        loga(kLogEntrada, "COO incrementado=%s.", saida.c_str());
      }
      return r;
    case 52: return coo_inicial(saida);
    case 53:
      if ((r = le_contador(53, saida)) == 0 && quadro2::ecflocal_rz_adiada != 0) saida = mais_um(saida);
      return r;
    case 54: case 55: case 56: case 57: case 58: case 59: return le_contador(codigo, saida);
    case 100:
    case 110:
    case 120: {
      if (!geracao_scu()) return total_por_letra(codigo == 100 ? 'F' : codigo == 110 ? 'I' : 'N', saida);
      if ((r = totais(g_cache.totais_parciais, "6", "1", a)) == 0) saida = campo(a, 18, (codigo - 100) / 10 * 2 + 1);
      return r;
    }
    default: return kNaoSuportado;
  }
}

int le_info(char* buffer, int codigo, int modo) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (modo != 0) g_cache = Cache{};
  if (buffer != nullptr) buffer[0] = '\0';
  if (codigo == 0) return 0;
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
