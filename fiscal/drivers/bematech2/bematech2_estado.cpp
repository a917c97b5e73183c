// The Bematech driver's readings of the printer's state and tables: the state
// code that every recovery of a failed operation decides on, the sensors, the
// configuration record, the fabrication answer, the tax positions and the
// names of the non-fiscal totalisers and payment forms.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bematech2.hpp"
#include "quadro2_leitores.hpp"
#include "fplog.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;

constexpr int kEsperaLeitura = 5;
constexpr int kTentativasConfiguracao = 3;
constexpr int kRepeteFabricacao = 24;

// The sensor reply and its selection bits.
constexpr int kTamSensores = 5;
constexpr int kSelModo = 0x01, kSelGaveta = 0x02, kSelPapel = 0x04, kSelZero = 0x08, kSelFixo = 0x10;
constexpr int kTodosSensores = 31;

// Offsets of ECFIF_cfg as this driver fills it.
constexpr int kCfgVersao = 2, kTamCfgVersao = 24, kCfgFabricacao = 26, kCfgNumeroEcf = 44, kCfgEstado = 46,
              kCfgData = 47, kCfgCoo = 50, kCfgMarca = 53, kCfgModelo = 74, kLarguraMarca = 20;
constexpr int kTamCfg = 100;

// The non-fiscal totaliser names and payment-form names handed out.
constexpr int kTamNome = 16;

using quadro2::bcd;
using quadro2::bcd_para_numero;
using quadro2::numero_para_bcd;
using quadro2::para_bcd;
using quadro2::Prefixo;
using quadro2::vinculo_falhou;

bool em_branco(char c) { return c == ' ' || c == '\0'; }

// ---- State ----

// What the driver's open document says, the printer reporting none open:
// with a movement date a fiscal receipt the driver believes open is not
// there; without one the day has not started.
unsigned char estado_pelo_documento(bool com_movimento) {
  switch (quadro2::doc_aberto()) {
    case quadro2::kRelatorioGerencial: return kEstadoRelatorio;
    case quadro2::kNaoFiscal: return kEstadoNaoFiscal;
    case quadro2::kVinculado: return kEstadoVinculado;
    case quadro2::kSemDocumento:
      if (com_movimento || quadro2::estado_dia() == quadro2::kDiaAberto) return kEstadoLivre;
      return kEstadoSemMovimento;
    case quadro2::kCupomFiscal:
      quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia());
      return com_movimento ? kEstadoIncoerente : kEstadoLivre;
    default:
      if (com_movimento) return kEstadoIncoerente;
      quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia());
      return kEstadoLivre;
  }
}

int le_estado(unsigned char* estado) {
  loga(kLogSaida, "le_estado_do_ecf()...");
  short flags = 0;
  int r = le_flags_fiscais(&flags);
  if (r == 0) {
    if ((flags & kFlagCupomAberto) != 0) {
      *estado = (flags & kFlagCupomTotalizado) != 0 ? kEstadoCupomTotalizado : kEstadoCupomAberto;
    } else if ((flags & kFlagDiaFechado) != 0) {
      *estado = kEstadoDiaFechado;
      if (quadro2::estado_dia() != quadro2::kDiaFechado)
        quadro2::define_documento(quadro2::doc_aberto(), quadro2::kDiaFechado);
    } else {
      char data[kTamResposta];
      r = le_texto(kDataMovimento, data);
      if (r == 0) *estado = estado_pelo_documento(std::strncmp(data, "000000", 6) != 0);
    }
  }
  loga(kLogSaida, "le_estado_do_ecf()=%d.", r);
  return r;
}

}  // namespace

int le_estado_do_ecf(unsigned char* estado) { return quadro2::le_estado_esperando(le_estado, estado); }

namespace {

// ---- Sensors ----

int le_sensores(int selecao) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  unsigned char s[kTamSensores] = {};
  if ((selecao & kSelModo) != 0) {
    char modo[kTamResposta];
    r = le_texto(kVerificaModoOperacao, modo);
    if (r != 0) return r;
    s[3] = modo[0] == '0' ? 1 : 0;
  }
  if ((selecao & kSelGaveta) != 0) {
    short gaveta = 0;
    r = chama_fornecedor<int(short*)>(kVerificaEstadoGaveta, [&](auto f) { return f(&gaveta); });
    loga(kLogFornecedor, "Bematech_FI_VerificaEstadoGaveta(%d)=%d.", gaveta, r);
    if (r != 0) return r;
    bool aberta = gaveta != 0;
    if (opcoes.gaveta_fechada != 0) aberta = !aberta;
    s[0] = aberta ? 1 : 0;
  }
  if ((selecao & kSelFixo) != 0) s[2] = 1;
  if ((selecao & kSelPapel) != 0) s[1] = ecflocal_verifica_sensor_papel(opcoes.papel) == FPBEMATECH2_SEM_PAPEL ? 1 : 0;
  if ((selecao & kSelZero) != 0) s[4] = 0;
  std::memcpy(ECFIF_retornado, s, kTamSensores);
  ECFIF_tam_retorno = kTamSensores;
  return 0;
}

int le_selec_sensores(int selecao) {
  int r = quadro2::le_esperando("Lendo sensores", kEsperaLeitura, [&] { return le_sensores(selecao); });
  if (r != 0) return r;
  if (quadro2::log_ligado(kLogSaida)) FPLOG_dump("le_sensores()", ECFIF_retornado, ECFIF_tam_retorno);
  return 0;
}

}  // namespace

// ---- Fabrication ----

int le_fabricacao() {
  loga(kLogEntrada, "le_fabricacao()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char f[QUADRO2_TAM_FABRICACAO] = {};
  auto falha = [](int r) {
    loga(kLogSaida, "le_fabricacao()=%d.", r);
    quadro2::ecfaux_codigo_repete = kRepeteFabricacao;
    return r;
  };
  int r = ecflocal_garante_sessao();
  if (r != 0) return falha(r);
  numero_para_bcd(f + 8, 9);
  numero_para_bcd(f + 10, 10);
  char resposta[kTamResposta];
  // Each count is its four digits exactly: a letter or a blank would pack
  // into another number of the record.
  auto quatro_digitos = [&](int slot, unsigned char* destino) {
    int x = le_texto(slot, resposta);
    if (x == 0 && !quadro2::ecfaux_digitos_exatos(resposta, 4)) x = ECFIF_RESPOSTA_CURTA;
    if (x == 0) para_bcd(destino, resposta, 4);
    return x;
  };
  r = quatro_digitos(kNumeroIntervencoes, f + 4);
  if (r != 0) return falha(r);
  r = quatro_digitos(kNumeroReducoes, f + 6);
  if (r != 0) return falha(r);
  const int crz = bcd_para_numero(f + 6, 2);
  int total = 0, restantes = 0;
  int serie_slot = kNumeroSerieMFD;
  std::size_t serie_tam = 20;  // the fabrication number its last 8
  if (familia_antiga()) {
    total = 2280;
    restantes = total - crz;
    serie_slot = kNumeroSerie;
    serie_tam = 15;
  } else if (familia_cv0909()) {
    total = 3650;
    restantes = total - crz;
    serie_slot = kNumeroSerieCV0909;
  } else {
    total = 2046;
    unsigned char b[2];
    r = quatro_digitos(kReducoesRestantesMFD, b);
    if (r != 0) return falha(r);
    restantes = bcd_para_numero(b, 2);
  }
  r = le_texto(serie_slot, resposta);
  if (r != 0) return falha(r);
  if (std::strlen(resposta) != serie_tam || !quadro2::digitos_para_bcd(f, std::string(resposta + serie_tam - 8)))
    return falha(ECFIF_RESPOSTA_CURTA);
  numero_para_bcd(f + 12, restantes);
  numero_para_bcd(f + 16, total);
  std::memcpy(ECFIF_retornado, f, sizeof f);
  ECFIF_tam_retorno = sizeof f;
  loga(kLogVinculo,
       "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x CRO=%02x%02x CRZ=%02x%02x FAB=%02x%02x%02x%02x.", f[8],
       f[9], f[10], f[11], f[16], f[17], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

// ---- Configuration ----

namespace {

struct MarcaModelo {
  int familia;
  const char* marca;
  const char* modelo;
};

// The families whose library has no brand and model query.
constexpr MarcaModelo kMarcasFixas[] = {
    {1, "BEMATECH", "MP-20 FI"},       {3, "BEMATECH", "MP-40 FI"},          {5, "IBM", "4679-3B4"},
    {10, "BEMATECH", "MP-4200 TH FI"}, {11, "BEMATECH", "MP-4200 TH FI II"},
};

// Blank-padded to 20 characters and a NUL.
void campo_marca(unsigned char* destino, const char* texto, std::size_t maximo) {
  char c[kLarguraMarca + 1];
  yv::copy_text(c, std::min<std::size_t>(maximo, kLarguraMarca) + 1, texto);
  quadro2::ecfaux_completa_com_brancos(c, kLarguraMarca);
  std::memcpy(destino, c, kLarguraMarca + 1);
}

int le_uma_configuracao(unsigned char* cfg) {
  loga(kLogEntrada, "le_configuracao()...");
  std::memset(cfg, 0, kTamCfg);
  // So that the version is read from the printer again, not from its cache.
  ECFIF_versao_firmware = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  std::memcpy(cfg + kCfgVersao, ECFIF_retornado,
              static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, kTamCfgVersao)));
  const uint16_t codigo = static_cast<uint16_t>(cfg[kCfgVersao] * 256 + cfg[kCfgVersao + 1]);
  std::memcpy(cfg, &codigo, sizeof codigo);
  r = le_fabricacao();
  if (r != 0) return r;
  std::memcpy(cfg + kCfgFabricacao, ECFIF_retornado,
              static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, QUADRO2_TAM_FABRICACAO)));
  auto falha = [](int r) {
    loga(kLogSaida, "le_configuracao()=%d.", r);
    return r;
  };
  r = ecflocal_garante_sessao();
  if (r != 0) return falha(r);
  char resposta[kTamResposta];
  // The ECF number, the movement date and the COO are their digits exactly:
  // a letter or a blank would pack into another number of the record.
  r = le_texto(kNumeroCaixa, resposta);
  if (r != 0) return falha(r);
  if (!quadro2::ecfaux_digitos_exatos(resposta, familia_cv0909() ? 3 : 4)) return falha(ECFIF_RESPOSTA_CURTA);
  if (familia_cv0909()) {
    cfg[kCfgNumeroEcf] = bcd('0', resposta[0]);
    cfg[kCfgNumeroEcf + 1] = bcd(resposta[1], resposta[2]);
  } else {
    para_bcd(cfg + kCfgNumeroEcf, resposta, 4);
  }
  r = le_texto(kDataMovimento, resposta);
  if (r != 0) return falha(r);
  // "000000" is a printer with no movement yet; any other answer is a day.
  if (std::strcmp(resposta, "000000") != 0 && !quadro2::data_para_bcd(cfg + kCfgData, resposta))
    return falha(ECFIF_RESPOSTA_CURTA);
  r = le_texto(familia_cv0909() ? kNumeroCupomCV0909 : kNumeroCupom, resposta);
  if (r != 0) return falha(r);
  // The CV0909 models number coupons with 9 digits: the record keeps the
  // last 6, so a COO past them is none the record can hold.
  const std::string_view coo(resposta);
  const bool coo_cabe = familia_cv0909() ? quadro2::ecfaux_digitos_exatos(coo, 9) && coo.substr(0, 3) == "000"
                                         : quadro2::ecfaux_digitos_exatos(coo, 6);
  if (!coo_cabe) return falha(ECFIF_RESPOSTA_CURTA);
  para_bcd(cfg + kCfgCoo, resposta + (familia_cv0909() ? 3 : 0), 6);
  const MarcaModelo* fixa = nullptr;
  for (const auto& m : kMarcasFixas)
    if (m.familia == ecflocal_familia) fixa = &m;
  if (fixa != nullptr) {
    campo_marca(cfg + kCfgMarca, fixa->marca, kLarguraMarca);
    campo_marca(cfg + kCfgModelo, fixa->modelo, kLarguraMarca);
  } else {
    char marca[kTamResposta] = {}, modelo[kTamResposta] = {}, tipo[kTamResposta] = {};
    r = chama_fornecedor<int(char*, char*, char*)>(kMarcaModeloTipoImpressoraMFD,
                                                   [&](auto f) { return f(marca, modelo, tipo); });
    loga(kLogFornecedor, "Bematech_FI_MarcaModeloTipoImpressoraMFD(%s,%s,%s)=%d.", marca, modelo, tipo, r);
    if (r != 0) return falha(r);
    campo_marca(cfg + kCfgMarca, marca, 15);
    campo_marca(cfg + kCfgModelo, modelo, kLarguraMarca);
  }
  unsigned char estado = 0;
  r = le_estado_do_ecf(&estado);
  if (r != 0) return falha(r);
  cfg[kCfgEstado] = estado;
  loga(kLogSaida, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[kCfgVersao],
       reinterpret_cast<const char*>(cfg + kCfgMarca), reinterpret_cast<const char*>(cfg + kCfgModelo),
       cfg[kCfgNumeroEcf], cfg[kCfgNumeroEcf + 1], cfg[kCfgData], cfg[kCfgData + 1], cfg[kCfgData + 2], cfg[kCfgCoo],
       cfg[kCfgCoo + 1], cfg[kCfgCoo + 2], static_cast<unsigned>(estado));
  return 0;
}

}  // namespace

int le_configuracao(unsigned char* cfg) {
  if (cfg == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = 0;
  // The caller's record changes only when the whole record was read.
  unsigned char lido[kTamCfg];
  for (int tentativa = 1; tentativa <= kTentativasConfiguracao; ++tentativa) {
    r = le_uma_configuracao(lido);
    if (r == 0) std::memcpy(cfg, lido, kTamCfg);
    loga(kLogSaida, "le_configuracao()=%d.", r);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativasConfiguracao, r);
  }
  return r;
}

// ---- Tax positions ----

namespace {

static_assert(sizeof(registro_aliquota) == 11);
static_assert(offsetof(registro_aliquota, taxa) == 5);

constexpr int kPosicoesAliquota = 16;
constexpr int kPosicoesTotal = 22;
// The rate answers: four characters a position, at intervals of five.
constexpr int kPassoAliquota = 5;

struct Totalizador {
  unsigned char tipo;
  const char* antiga;
  const char* cv0909;
  const char* mfd;
};

// Positions 16 to 21; the older models have no ISS totalisers.
constexpr Totalizador kTotalizadores[] = {
    {QUADRO2_ALIQUOTA_F, "FF", "F1", "FF"},         {QUADRO2_ALIQUOTA_I, "II", "I1", "II"},
    {QUADRO2_ALIQUOTA_N, "NN", "N1", "NN"},         {QUADRO2_ALIQUOTA_ISS_F, nullptr, "FS1", "SF"},
    {QUADRO2_ALIQUOTA_ISS_I, nullptr, "IS1", "SI"}, {QUADRO2_ALIQUOTA_ISS_N, nullptr, "NS1", "SN"},
};

// The rate answers hold all 16 positions, four digits each and a comma
// between: a short, long or lettered one would place another rate (or
// none) at a position.
bool tabela_de_taxas(std::string_view resposta) {
  if (resposta.size() != kPosicoesAliquota * kPassoAliquota - 1) return false;
  for (int p = 0; p < kPosicoesAliquota; ++p) {
    const std::size_t ini = static_cast<std::size_t>(p) * kPassoAliquota;
    if (!quadro2::ecfaux_digitos_exatos(resposta.substr(ini, 4), 4)) return false;
    if (p + 1 < kPosicoesAliquota && resposta[ini + 4] != ',') return false;
  }
  return true;
}

// The four rate digits of a position of an answer tabela_de_taxas took.
std::string taxa_da_posicao(const char* resposta, int indice) {
  return std::string(resposta + static_cast<std::size_t>(indice) * kPassoAliquota, 4);
}

int le_tributacao_em(int indice, registro_aliquota* registro) {
  const Prefixo prefixo("le_trib", indice);
  int r = ecflocal_garante_sessao();
  if (r != 0) return prefixo.falha(r);
  std::memset(registro, 0, sizeof *registro);
  if (indice < 0 || indice >= kPosicoesTotal) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
  if (indice >= kPosicoesAliquota) {
    const Totalizador& t = kTotalizadores[indice - kPosicoesAliquota];
    const char* codigo = familia_antiga() ? t.antiga : familia_cv0909() ? t.cv0909 : t.mfd;
    if (codigo == nullptr) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
    registro->tipo = t.tipo;
    yv::copy_text(registro->codigo, sizeof registro->codigo, codigo);
    yv::copy_text(registro->taxa, sizeof registro->taxa, "00.00");
  } else {
    char resposta[kTamResposta];
    r = le_texto(kRetornoAliquotas, resposta);
    if (r == 0 && !tabela_de_taxas(resposta)) r = ECFIF_RESPOSTA_CURTA;
    if (r != 0) return prefixo.falha(r);
    const std::string taxa = taxa_da_posicao(resposta, indice);
    if (taxa == "0000") {
      registro->tipo = QUADRO2_ALIQUOTA_VAZIA;
      loga(kLogBruto, "%s r=%d.", prefixo.texto, 0);
      return 0;
    }
    registro->tipo = QUADRO2_ALIQUOTA_ICMS;
    std::snprintf(registro->codigo, sizeof registro->codigo, "%s%02d", familia_cv0909() ? "T" : "", indice + 1);
    std::snprintf(registro->taxa, sizeof registro->taxa, "%.2s.%.2s", taxa.c_str(), taxa.c_str() + 2);
    r = le_texto(kVerificaAliquotasIss, resposta);
    if (r == 0 && !tabela_de_taxas(resposta)) r = ECFIF_RESPOSTA_CURTA;
    for (int i = 0; r == 0 && i < kPosicoesAliquota; ++i) {
      if (taxa_da_posicao(resposta, i) != taxa) continue;
      registro->tipo = QUADRO2_ALIQUOTA_ISS;
      if (familia_cv0909()) registro->codigo[0] = 'S';
      break;
    }
    if (r != 0) return prefixo.falha(r);
  }
  loga(kLogSaida, "%s%d %s %s%%.", prefixo.texto, registro->tipo, registro->codigo, registro->taxa);
  return 0;
}

// The caller's record changes only when the position was read whole.
int le_tributacao(int indice, registro_aliquota* registro) {
  if (registro == nullptr) return ECFIF_ERRO_ARGUMENTO;
  registro_aliquota lido;
  const int r = le_tributacao_em(indice, &lido);
  if (r == 0) std::memcpy(registro, &lido, sizeof lido);
  return r;
}

// ---- Names of the non-fiscal totalisers and payment forms ----

// The first 16 characters of a table entry through the printer's filter,
// when its first two characters are not blank; else the empty text.
void nome_da_entrada(char* saida, const char* entrada) {
  if (em_branco(entrada[0]) || em_branco(entrada[1])) {
    saida[0] = '\0';
    return;
  }
  quadro2::ecfaux_copia_ajustando(saida, entrada, kTamNome);
}

int le_cnf(int indice, unsigned char* saida) {
  const Prefixo prefixo("le_cnf", indice);
  if (saida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return prefixo.falha(r);
  const int limite = familia_antiga() ? 9 : 30;
  if (indice < 0 || indice >= limite) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
  const int slot = familia_antiga()   ? kVerificaTotalizadoresNaoFiscais
                   : familia_cv0909() ? kVerificaTotalizadoresNaoFiscaisCV0909
                                      : kVerificaTotalizadoresNaoFiscaisMFD;
  char resposta[kTamResposta] = {};
  r = le_texto(slot, resposta);
  if (r != 0) return prefixo.falha(r);
  constexpr int kTamEntrada = 20;
  char nome[kTamNome + 1];
  nome_da_entrada(nome, resposta + indice * kTamEntrada);
  saida[0] = 2;
  std::memcpy(saida + 1, nome, std::strlen(nome) + 1);
  loga(kLogSaida, "%s [%s]", prefixo.texto, nome[0] != '\0' ? nome : "(null)");
  return 0;
}

}  // namespace

// Field n of a comma-separated answer, at most `maximo` characters; false
// when the answer ends before it.
bool ecflocal_campo_da_lista(char* saida, const char* lista, int n, int maximo) {
  const char* p = lista;
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, ',');
    if (p == nullptr) return false;
    ++p;
  }
  if (*p == '\0') return false;
  int i = 0;
  for (; i < maximo && p[i] != '\0' && p[i] != ','; ++i) saida[i] = p[i];
  saida[i] = '\0';
  return true;
}

int le_forma_de_pagamento(int indice, char* saida) {
  const Prefixo prefixo("le_fpg", indice);
  if (saida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return prefixo.falha(r);
  const int limite = familia_antiga() ? 50 : 20;
  if (indice < 0 || indice >= limite) {
    if (familia_cv0909()) saida[0] = '\0';
    return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
  }
  char resposta[kTamResposta] = {};
  char nome[kTamNome + 1];
  if (familia_cv0909()) {
    saida[0] = '\0';
    r = le_texto(kTabelaFormasPagamento, resposta);
    if (r != 0) return prefixo.falha(r);
    if (!ecflocal_campo_da_lista(nome, resposta, 2 * indice, kTamNome)) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
  } else {
    const bool antiga = familia_antiga();
    r = le_texto(antiga ? kVerificaFormasPagamento : kVerificaFormasPagamentoMFD, resposta);
    if (r != 0) return prefixo.falha(r);
    nome_da_entrada(nome, resposta + indice * (antiga ? 58 : 46));
  }
  std::memcpy(saida, nome, std::strlen(nome) + 1);
  loga(kLogSaida, "%s [%s]", prefixo.texto, saida);
  return 0;
}

}  // namespace bematech2

namespace {

// What a reader answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPBEMATECH2_SEM_RESPOSTA;

}  // namespace

extern "C" {

int ECFIF_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::le_estado_do_ecf(estado); });
}

int ECFIF_le_sensores(void) {
  return yv::guard(kFalhaInterna, [] {
    quadro2::loga(quadro2::kLogEntrada, "le_sensores()...");
    return bematech2::le_selec_sensores(bematech2::kTodosSensores);
  });
}

int ECFIF_le_selec_sensores(int selecao) {
  return yv::guard(kFalhaInterna, [&] {
    quadro2::loga(quadro2::kLogEntrada, "le_selec_sensores(%d)...", selecao);
    return bematech2::le_selec_sensores(selecao);
  });
}

int ECFIF_le_configuracao(unsigned char* cfg) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::le_configuracao(cfg); });
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalhaInterna, bematech2::le_fabricacao); }

int ECFIF_le_tributacao(int indice, registro_aliquota* registro) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::le_tributacao(indice, registro); });
}

int ECFIF_le_cnf(int indice, unsigned char* saida) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::le_cnf(indice, saida); });
}

int ECFIF_le_forma_de_pagamento(int indice, char* saida) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::le_forma_de_pagamento(indice, saida); });
}

int ECFIF_tem_doc_autent(void) {
  quadro2::loga(quadro2::kLogEntrada, "tem_doc_autent()");
  return 0;
}

}  // extern "C"
