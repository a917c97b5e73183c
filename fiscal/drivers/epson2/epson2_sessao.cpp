// The Epson driver's own start-up and checks: the options, the opening of the
// fiscal day, the version answer, the periodic check, the application
// identification and the answers of the frame that this brand gives alike.
#include <cstring>

#include "argopt.h"
#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "quadro2_marca.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace epson2 {

// Shared state of the driver's options: tratou_argumento hands out the addresses of its fields,
// and verifica, limite_de_itens and ECFIF_permite_imprimir_barscanras read them at the time of
// each call. It stands outside the unnamed namespace, so it has external linkage.
Opcoes opcoes;

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteAbre = 1, kRepeteVersao = 33;

constexpr std::size_t kTamIdAplicacao = 84;
// Room for 84 characters and the terminator. Being static it starts zeroed, so it reads as an
// empty text until id_aplicacao fills it.
char g_id_aplicacao[kTamIdAplicacao + 1];

constexpr int kTamVersao = quadro2::VersaoGuardada::kTamanho;
quadro2::VersaoGuardada g_versao;

int tratou_argumento(const char* opcao) {
  // The last member is true exactly for the names ending in '=', which carry a value, and false
  // for the plain switches; a new entry has to keep the two in step.
  const quadro2::ChaveOpcao chaves[] = {
      {"ACERTA_RELOGIO", &opcoes.acerta_relogio, false},
      {"AUTENT_POR_CIMA", &opcoes.autent_por_cima, false},
      {"ATIVA_LOG", &opcoes.ativa_log, false},
      {"ATIVA_TRANSMISSAO_SEFAZ", &opcoes.ativa_transmissao_sefaz, false},
      {"CODPROD_SEM_ZEROS_ESQUERDA", &opcoes.codprod_sem_zeros_esquerda, false},
      {"DESATIVA_CORTE_EM_DOCUMENTO", &opcoes.desativa_corte_em_documento, false},
      {"GAVETA_FECHADA", &opcoes.gaveta_fechada, false},
      {"MAXIMO_DE_ITENS=", &opcoes.maximo_de_itens, true},
      {"MULTIPLIC=", &opcoes.multiplic, true},
      {"PAPEL=", &opcoes.papel, true},
      {"REGITEM_1LINHA", &opcoes.regitem_1linha, false},
      {"TIPO_BARSCAN=", &opcoes.tipo_barscan, true},
      {"ALTURA_BARSCAN=", &opcoes.altura_barscan, true},
      {"LARGURA_BARSCAN=", &opcoes.largura_barscan, true},
      {"PROIBE_BARSCAN", &opcoes.proibe_barscan, false},
  };
  return quadro2::trata_opcao(opcao, "FPEPSON1_", chaves);
}

int abre() {
  loga(kLogEntrada, "abre()...");
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_garante_coo_inicial();
  int r = epson_garante_sessao();
  if (r == 0) {
    // The X reading has to come before the day is opened. Its result is not kept: r is taken from
    // the opening call alone.
    if (ECFIF_inicio_dia_com_lx != 0) leitura_x();
    r = chama_fornecedor<int()>(kRelatorioFiscalAbrirJornada, [](auto f) { return f(); });
    loga(kLogFornecedor, "EPSON_RelatorioFiscal_Abrir_Jornada()=%d.", r);
  }
  // The document state moves to an open day only on success; after a failure it stays as it was.
  if (r == 0) quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaAberto);
  return termina("abre", r, kRepeteAbre);
}

// Three checks in order, the first non-zero result ending the call: the session, the periodic
// status, then whether the day has to be closed, answered as FPEPSON2_DIA.
int verifica() {
  loga(kLogEntrada, "verifica()...");
  auto fim = [](int r) {
    loga(kLogSaida, "verifica()=%d.", r);
    return r;
  };
  int r = epson_garante_sessao();
  if (r != 0) return fim(r);
  Status s;
  // A status that cannot be read leaves the day's check to answer.
  if (le_status(s).ok()) {
    r = verifica_status_periodico(s, opcoes.papel);
    if (r != 0) return fim(r);
  }
  Resposta dia;
  if (geracao_scu()) {
    r = scu_obter_dados("8", "0", dia);
    // One character and its terminator. It is filled only when the query succeeded, so the
    // comparison below tests r first and never reads it uninitialised.
    char estado[2];
    if (r == 0) epson_pega_campo(estado, dia.texto(), 1, 0, 0, 1);
    if (r == 0 && estado[0] == '2') r = FPEPSON2_DIA;
  } else {
    // The first generation tells the same condition by a '1' at position 65 of its record, where
    // the SCU reply has a '2' in its first field.
    r = le_texto(kObterDadosJornada, dia);
    if (r == 0 && dia.em(65) == '1') r = FPEPSON2_DIA;
  }
  return fim(r);
}

// Two digit characters as one packed-BCD byte, kept to 8 bits.
int bcd(char alto, char baixo) {
  // For '1' and '2': 0x31 << 4 is 0x310, plus 2 is 0x312, and the mask drops the high digit to
  // leave 0x12.
  return ((static_cast<unsigned char>(alto) << 4) + (static_cast<unsigned char>(baixo) & 0x0F)) & 0xFF;
}

// Reads ECFIF_versao_firmware, so versao must set it first. The entries are positional: inserting
// or dropping one shifts all those after it.
void monta_versao(const RegistroModelo& m) {
  const bool estacao = (m.bytes[3] & 0x02) != 0;
  const unsigned char v[kTamVersao] = {
      static_cast<unsigned char>(ECFIF_versao_firmware >> 8),
      static_cast<unsigned char>(ECFIF_versao_firmware),
      '[',
      m.colunas,
      m.bytes[1],
      1,
      '-',
      m.bytes[0],
      m.bytes[3],
      0,
      1,
      0,
      0,
      4,
      2,
      static_cast<unsigned char>(geracao_scu() ? 30 : 20),
      20,
      1,
      static_cast<unsigned char>(estacao ? 1 : 0),
      static_cast<unsigned char>(estacao ? '(' : 0),
      12,
      6,
      m.bytes[2],
      0,
  };
  g_versao.guarda(v);
}

// Once a version is stored, later calls answer 0 without asking the printer or logging. A failed
// reading never reaches monta_versao, so it stores nothing.
int versao() {
  if (g_versao.ja_lida()) return 0;
  loga(kLogEntrada, "versao()...");
  quadro2::ecfaux_codigo_repete = 0;
  RegistroModelo m;
  int r = epson_identifica_modelo(m);
  Resposta& d = m.dados;
  const std::size_t f = kDadosFirmware;
  // The firmware "dd.dd.dd" whole: a letter would pack into another version.
  if (r == 0 && (!d.digitos(f, 2) || d.em(f + 2) != '.' || !d.digitos(f + 3, 2) || d.em(f + 5) != '.' ||
                 !d.digitos(f + 6, 2)))
    r = ECFIF_RESPOSTA_CURTA;
  if (r == 0) {
    // "01.20.35" gives 0x01 * 256 + 0x35 = 0x0135, logged as 135. The middle pair is checked above
    // but takes no part in the value.
    ECFIF_versao_firmware = bcd(d.em(f), d.em(f + 1)) * 256 + bcd(d.em(f + 6), d.em(f + 7));
    loga(kLogFornecedor, "vfw=%x[%s].", static_cast<unsigned>(ECFIF_versao_firmware), d.desde(f));
    monta_versao(m);
  }
  return termina("versao", r, kRepeteVersao);
}

int id_aplicacao(const char* texto) {
  loga(kLogEntrada, "id_aplicacao(%s)...", quadro2::texto_log(texto));
  int r = ECFIF_ERRO_ARGUMENTO;
  // A null text answers ECFIF_ERRO_ARGUMENTO and leaves the identification stored earlier
  // untouched.
  if (texto != nullptr) {
    yv::copy_text(g_id_aplicacao, sizeof g_id_aplicacao, texto);
    r = 0;
  }
  loga(kLogSaida, "id_aplicacao()=%d.", r);
  return r;
}

// Kept apart from maximo_de_itens so that ECFIF_max_itens_anteriores gets the same number without
// disturbing that function's record of the last value logged.
int limite_de_itens() {
  int n = 0;
  auxiliares::pega_valor_na_faixa(&n, 999, 1, 999, opcoes.maximo_de_itens);
  return n;
}

int maximo_de_itens() {
  // Logs only when the limit changes: answers of 999, 999 and 50 write two lines.
  static int ultimo_logado = -1;
  const int n = limite_de_itens();
  if (n != ultimo_logado) {
    loga(kLogSaida, "maximo_de_itens()=%d.", n);
    ultimo_logado = n;
  }
  return n;
}

// An answer fixed for this brand, logged with its entry line or without.
int fixa(const char* nome, int valor, bool com_entrada) {
  if (com_entrada) loga(kLogEntrada, "%s()...", nome);
  loga(kLogSaida, "%s()=%d.", nome, valor);
  return valor;
}

}  // namespace

}  // namespace epson2

namespace {

// What an operation answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPEPSON2_SEM_MEMORIA;

}  // namespace

extern "C" {

int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] { return epson2::tratou_argumento(opcao); });
}

int ECFIF_abre(void) { return yv::guard(kFalhaInterna, epson2::abre); }

int ECFIF_verifica(void) { return yv::guard(kFalhaInterna, epson2::verifica); }

int ECFIF_versao(void) { return yv::guard(kFalhaInterna, epson2::versao); }

int ECFIF_id_aplicacao(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return epson2::id_aplicacao(texto); });
}

int ECFIF_tem_relger(void) { return epson2::fixa("tem_relger", 1, true); }

int ECFIF_pode_desc_item(void) { return epson2::fixa("pode_desc_item", 0, false); }

int ECFIF_pode_acres_item(void) { return epson2::fixa("pode_acres_item", 0, false); }

// The fallback is 999, the top of the range in limite_de_itens, and not kFalhaInterna, because the
// caller takes this answer as a count of items and not as an error code.
int ECFIF_maximo_de_itens(void) { return yv::guard(999, epson2::maximo_de_itens); }

int ECFIF_max_itens_anteriores(void) {
  return yv::guard(999, [] { return epson2::fixa("max_itens_anteriores", epson2::limite_de_itens(), false); });
}

int ECFIF_permite_imprimir_barscanras(void) {
  quadro2::loga(quadro2::kLogEntrada, "permite_imprimir_barscanras().");
  const int r = epson2::opcoes.proibe_barscan != 0 ? ECFIF_NAO_SUPORTADO : 0;
  quadro2::loga(quadro2::kLogSaida, "permite_imprimir_barscanras()=%d.", r);
  return r;
}

}  // extern "C"
