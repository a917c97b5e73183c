// The Epson driver's data of the last Z reduction in the interface's table:
// from the first generation's fixed record, or from the SCU generation's
// query of reduction n, with the derived total and the tax-rate positions
// counted over both kinds of rate.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bin.h"
#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::loga;

// Only this many positions of each kind fit in the table.
constexpr int kPosicoes = 20;
constexpr int kCamposRz = 21;
// The first generation's record: where the tax-rate entries start and how
// wide each is.
constexpr std::size_t kLetras = 257, kTamLetra = 5, kTotais = 383, kTamTotal = 17, kContagem = 1157;
// The first generation marks a value it does not have with '?'.
constexpr char kSemValor = '?';

using quadro2::TabelaRz;

// Stores one tax-rate entry of kind letra at position k of its kind: the
// total's index when stored, else -1.
int grava_posicao(TabelaRz& t, char letra, int& k, const std::string& taxa, const std::string& total) {
  if (letra != 'T' && letra != 'S') return -1;
  const int posicao = k++;
  if (posicao >= kPosicoes) return -1;
  const int base = letra == 'T' ? 40 : 80;
  t.grava(base + 20 + posicao, taxa);
  t.grava(base + posicao, total);
  return base + posicao;
}

// Field k of the reply whole: a value longer than the width the reply
// gives it is still the printer's number (the table refuses one past 64
// bits), never cut to its first digits.
std::string campo_rz(const char* resposta, int k, int pula = 0) {
  std::string v(kTamResposta, '\0');
  epson_pega_campo(v.data(), resposta, static_cast<int>(kTamResposta) - 1, k, pula, kCamposRz);
  v.resize(std::char_traits<char>::length(v.c_str()));
  loga(kLogEntrada, "le_rz(%d)e:[%s].", k, v.c_str());
  return v;
}

int le_rz_primeira(BIN8* tabela) {
  Resposta registro;
  int r = le_texto(kObterDadosUltimaRZ, registro);
  if (r != 0) return r;
  // The first generation logs every value it stores.
  TabelaRz t(tabela, true);
  auto rec = [&](std::size_t ini, std::size_t n) { return registro.trecho(ini, n); };
  if (registro.em(14) != kSemValor) t.grava(19, rec(14, 6));
  t.grava(0, rec(0, 8));
  t.grava(1, rec(20, 6));
  t.grava(2, rec(26, 6));
  t.grava(3, rec(32, 6));
  if (registro.em(68) != kSemValor) t.grava(4, rec(68, 6));
  t.grava(6, rec(86, 18));
  t.grava(7, rec(206, 17));
  t.grava(8, rec(223, 17));
  t.grava(9, rec(104, 17));
  t.grava(10, rec(121, 17));
  t.grava(11, rec(155, 17));
  t.grava(12, rec(172, 17));
  // The derived total: the sales total less every other total of the day.
  t.grava(5, rec(86, 18));
  for (int i : {9, 10, 11, 12, 7, 8}) t.subtrai_de_5(i);
  // The count of tax positions: a reply without its 2 digits is cut short.
  const auto contagem = registro.numero(kContagem, 2);
  if (!contagem) return ECFIF_RESPOSTA_CURTA;
  const int n = *contagem;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t letra = kLetras + kTamLetra * static_cast<std::size_t>(i);
    const int total = grava_posicao(t, registro.em(letra), k, rec(letra + 1, 4),
                                    rec(kTotais + kTamTotal * static_cast<std::size_t>(i), kTamTotal));
    if (total >= 0) t.subtrai_de_5(total);
  }
  const std::size_t apos = kTotais + kTamTotal * static_cast<std::size_t>(n);
  for (int i : {13, 14, 15}) {
    t.grava(i, rec(apos + kTamTotal * static_cast<std::size_t>(i - 13), kTamTotal));
    t.subtrai_de_5(i);
  }
  t.loga_indice(5);
  return t.valida() ? 0 : ECFIF_RESPOSTA_CURTA;
}

int le_rz_scu(TabelaRz& t, int n) {
  Resposta venda, dados;
  int r = scu_obter_dados("4", "1", venda);
  if (r != 0) return r;
  // Every field read here is a number the reduction has: one empty or blank
  // is the reply cut short, never a zero of the table.
  bool completa = true;
  auto campo_rz = [&completa](const char* resposta, int k, int pula = 0) {
    std::string v = epson2::campo_rz(resposta, k, pula);
    if (v.find_first_not_of(' ') == std::string::npos) completa = false;
    return v;
  };
  const std::string bruta = campo_rz(venda.texto(), 1);
  t.grava(6, bruta);
  t.grava(5, bruta);
  t.loga_indice(6);
  r = scu_obter_dados("17", std::to_string(n).c_str(), dados);
  if (r != 0) return r;
  const char* d = dados.texto();
  t.grava(0, campo_rz(d, 1));
  t.grava(1, campo_rz(d, 5));
  t.grava(2, campo_rz(d, 0));
  t.grava(3, campo_rz(d, 3));
  t.grava(7, campo_rz(d, 9));
  t.grava(8, campo_rz(d, 12));
  t.grava(9, campo_rz(d, 10));
  t.grava(10, campo_rz(d, 13));
  t.grava(11, campo_rz(d, 8));
  t.grava(12, campo_rz(d, 11));
  t.grava(19, campo_rz(d, 4));
  t.loga_indice(19);
  t.subtrai_de_5(campo_rz(d, 7));
  const auto lida = yv::decimal_value(campo_rz(d, 15), 99);
  if (!lida) return ECFIF_RESPOSTA_CURTA;
  const int contagem = static_cast<int>(*lida);
  int k = 0;
  for (int i = 0; i < contagem; ++i) {
    const std::string letra = campo_rz(d, 16, 3 * i);
    grava_posicao(t, letra.empty() ? '\0' : letra[0], k, campo_rz(d, 16, 3 * i + 1),
                  campo_rz(d, 16, 3 * i + 2));
  }
  t.loga_indice(5);
  return t.valida() && completa ? 0 : ECFIF_RESPOSTA_CURTA;
}

// The caller's table of the reduction's values.
constexpr std::size_t kTamTabelaRz = 120;

int le_rz(BIN8* destino, int n) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  // Read into a table of its own: the caller's keeps what it held until
  // every value of this reduction was read whole.
  BIN8 tabela[kTamTabelaRz];
  std::memcpy(tabela, destino, sizeof tabela);
  TabelaRz t(tabela);
  // A file that holds no number is no data of the reduction (30), in both
  // generations.
  std::string coo;
  if (quadro2::ecfaux_le_coo_inicial(coo) == quadro2::kArquivoIlegivel) coo = "0";
  t.grava(19, coo);
  if (!geracao_scu()) t.loga_indice(19);
  r = geracao_scu() ? le_rz_scu(t, n) : le_rz_primeira(tabela);
  if (r == 0 && !t.valida()) r = ECFIF_RESPOSTA_CURTA;
  if (r == 0) {
    std::memcpy(destino, tabela, sizeof tabela);
    ecflocal_d.n_pagamentos = 0;
    ecflocal_d.n_pagamentos_cupom = 0;
    quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaFechado);
  }
  // The next reading's first document is the one after the next reduction.
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  return r;
}

}  // namespace

}  // namespace epson2

extern "C" int ECFIF_le_rz(BIN8* tabela_rz, int n) {
  if (tabela_rz == nullptr) return ECFIF_ERRO_ARGUMENTO;
  return yv::guard(static_cast<int>(FPEPSON2_SEM_MEMORIA), [&] { return epson2::le_rz(tabela_rz, n); });
}
