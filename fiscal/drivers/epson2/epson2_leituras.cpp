// The Epson driver's fiscal readings and clock: the X reading, which the
// frame's reading entries (with a report after it, the exchanges) and the
// day's opening with ECF_INICIO_DIA_COM_LX reach, the clock read and the
// daylight-saving switch, which the first generation puts off to the next
// Z reduction unless asked twice.
#include <cstdlib>
#include <cstring>
#include <string>

#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace epson2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteLeituraX = 26, kRepeteLeRelogio = 25;
constexpr std::size_t kTamRelogio = 8, kDigitosRelogio = 14;
// Daylight-saving change still to be made by the first generation.
constexpr int32_t kVeraoNenhum = 0, kVeraoEntrar = 1, kVeraoSair = 2;

// Whether daylight-saving time is in force, by the first generation's call.
int le_estado_verao(int* estado) {
  *estado = 0;
  int r = chama_fornecedor<int(int*)>(kObterEstadoHorarioVerao, [&](auto f) { return f(estado); });
  loga(kLogFornecedor, "EPSON_Obter_Estado_Horario_Verao(%d)=%d.", *estado, r);
  return r;
}

int le_relogio() {
  loga(kLogEntrada, "le_relogio()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char a[kTamRelogio] = {};
  int r = epson_garante_sessao();
  Resposta hora;
  if (r == 0 && geracao_scu()) {
    r = scu_obter_dados("9", "0", hora);
    if (r == 0) a[7] = hora.em(kDigitosRelogio) == 'V' ? 1 : 0;
  } else if (r == 0) {
    r = le_texto(kObterHoraRelogio, hora);
    int estado = 0;
    if (r == 0) r = le_estado_verao(&estado);
    if (r == 0) a[7] = estado != 0 ? 1 : 0;
  }
  // A clock with a letter or out of range is no clock: the correction at
  // the reduction would be built from it.
  if (r == 0 && (!hora.digitos(0, kDigitosRelogio) ||
                 !quadro2::data_hora_texto_valida(hora.trecho(0, 8), hora.trecho(8, 6))))
    r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) return termina("le_relogio", r, kRepeteLeRelogio);
  quadro2::para_bcd(a, hora.trecho(0, kDigitosRelogio).c_str(), static_cast<int>(kDigitosRelogio));
  std::memcpy(ECFIF_retornado, a, kTamRelogio);
  ECFIF_tam_retorno = kTamRelogio;
  loga(kLogSaida, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
       a[7]);
  return 0;
}

void define_verao_pendente(int32_t v) {
  ecflocal_d.verao_pendente = v;
  quadro2::ecfaux_marca_alterado();
}

}  // namespace

int epson_pode_reduzir() {
  if (epson_garante_sessao() != 0) return 1;
  Resposta jornada;
  if (geracao_scu()) {
    if (scu_obter_dados("8", "0", jornada) != 0) return 1;
    char c[2];
    epson_pega_campo(c, jornada.texto(), 1, 0, 1, 1);
    return c[0] == '1' || c[0] == '2' ? 1 : 0;
  }
  if (le_texto(kObterDadosJornada, jornada) != 0) return 1;
  return jornada.em(64) == '1' || jornada.em(65) == '1' ? 1 : 0;
}

int epson_horario_verao(int entrar) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (geracao_scu()) {
    Resposta hora;
    r = scu_obter_dados("9", "0", hora);
    if (r != 0) return r;
    const bool em_vigor = hora.em(kDigitosRelogio) == 'V';
    if ((entrar != 0) == em_vigor) return 0;
    return chama_texto(kScuConfigHorarioVerao, entrar != 0 ? "1" : "0");
  }
  int estado = 0;
  r = le_estado_verao(&estado);
  if (r != 0) return r;
  if ((entrar != 0) == (estado != 0)) return 0;
  const int32_t pedido = entrar != 0 ? kVeraoEntrar : kVeraoSair;
  if (ecflocal_d.verao_pendente != pedido) {
    // The printer switches with the next Z reduction.
    define_verao_pendente(pedido);
    return 0;
  }
  r = chama_sem_argumentos(kConfigHorarioVerao);
  if (r == 0) define_verao_pendente(kVeraoNenhum);
  return r;
}

int epson_le_contador_reducao_z(int* crz) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  Resposta contadores;
  if (geracao_scu()) {
    r = scu_obter_dados("1", "0", contadores);
    if (r != 0) return r;
    // The field whole: one past an int's digits is no counter.
    char c[kTamResposta];
    epson_pega_campo(c, contadores.texto(), static_cast<int>(sizeof c) - 1, 6, 1, 30);
    const auto lido = yv::number_as<int>(c);
    if (!lido || *lido < 0) return ECFIF_RESPOSTA_CURTA;
    *crz = *lido;
    return 0;
  }
  r = epson_le_contadores(contadores);
  if (r != 0) return r;
  const auto lido = contadores.numero(6, 6);
  if (!lido) return ECFIF_RESPOSTA_CURTA;
  *crz = *lido;
  return 0;
}

namespace {

constexpr int kRepeteReducaoZ = 31;
// A paper failure delays a Z reduction, never stops it: the day must close.
constexpr int kEsperaPapel = 15;
// The maker's answers that still count as a reduction made.
constexpr int kRefazSemAcerto = 2, kReducaoJaFeita = 18;
// "EPSON_RelatorioFiscal_RZ"'s daylight-saving argument.
constexpr unsigned kRzEntraVerao = 1, kRzSaiVerao = 0, kRzMantemVerao = 2;
// Bit 0 of epson_le_arquivos_de_configuracao: the tax-rate file.
constexpr int kArquivoAliquotas = 1;

int executa_rz(int acertar) {
  std::string data, hora;
  if (opcoes.acerta_relogio != 0 && acertar != 0) {
    int r = quadro2::data_hora_da_reducao(ECFIF_le_relogio, true, true, data, hora);
    if (r != 0) return r;
  }
  if (geracao_scu()) {
    std::string transmite = opcoes.ativa_transmissao_sefaz != 0 ? "1" : "0";
    int r = chama_fornecedor<int(char*, char*, char*)>(
        kScuRelatorioFiscalRZEX, [&](auto f) { return f(data.data(), hora.data(), transmite.data()); });
    loga(kLogFornecedor, "EPSON_SCU_RelatorioFiscal_RZEX(%s,%s,%s)=%d.", data.c_str(), hora.c_str(),
         transmite.c_str(), r);
    return r;
  }
  const unsigned verao = ecflocal_d.verao_pendente == kVeraoEntrar  ? kRzEntraVerao
                         : ecflocal_d.verao_pendente == kVeraoSair ? kRzSaiVerao
                                                                    : kRzMantemVerao;
  Resposta saida;
  int r = chama_fornecedor<int(char*, char*, unsigned, char*)>(
      kRelatorioFiscalRZ, [&](auto f) { return f(data.data(), hora.data(), verao, saida.dados()); });
  if (r == 0) define_verao_pendente(kVeraoNenhum);
  loga(kLogFornecedor, "EPSON_RelatorioFiscal_RZ(%s,%s,%u,%s)=%d.", data.c_str(), hora.c_str(), verao, saida.texto(),
       r);
  return r;
}

int le_arquivos_de_configuracao(int mascara) {
  int r = 0;
  if ((mascara & kArquivoAliquotas) != 0) r = epson_le_arqconfig_aliquotas();
  if (r != 0) loga(kLogEntrada, "le_arquivos_de_configuracao(0x%02X)=%d.", mascara, r);
  return r;
}

// A failed reduction that moved the Z counter was made all the same.
int executa_rz_conferindo(int acertar, bool conhecido, int antes) {
  int r = executa_rz(acertar);
  int depois = 0;
  if (r != 0 && conhecido && epson_le_contador_reducao_z(&depois) == 0 && depois != antes) {
    loga(kLogSaida, "CRZ: reducao_z() tratado como OK.");
    r = 0;
  }
  return r;
}

}  // namespace

int reducao_z() {
  loga(kLogEntrada, "reducao_z()...");
  quadro2::ecfaux_codigo_repete = 0;
  if (epson_verifica_papel(1) != 0) quadro2::ecfaux_retardo(kEsperaPapel);
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  int antes = 0;
  const int lido = epson_le_contador_reducao_z(&antes);
  if (lido != 0) loga(kLogSaida, "le_contador_reducao_z()=%d.", lido);
  loga(kLogSaida, "CRZ: %d antes.", antes);
  int r = epson_garante_sessao();
  if (r == 0) {
    r = executa_rz_conferindo(1, lido == 0, antes);
    // Refused with the clock the driver sent: once more with the printer's own.
    if (r == kRefazSemAcerto) r = executa_rz_conferindo(0, lido == 0, antes);
    unsigned char estado = 0;
    if (r == kReducaoJaFeita || (r != 0 && le_estado_do_ecf(&estado) == 0 && estado == kEstadoSemDia)) {
      loga(kLogSaida, "reducao_z()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r == 0) {
      ecflocal_d.n_pagamentos = 0;
      ecflocal_d.n_pagamentos_cupom = 0;
      quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaFechado);
      le_arquivos_de_configuracao(kArquivoAliquotas);
    }
  }
  return termina("reducao_z", r, kRepeteReducaoZ);
}

int leitura_x() {
  loga(kLogEntrada, "leitura_x()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(geracao_scu() ? kScuRelatorioFiscalLeituraX : kRelatorioFiscalLeituraX);
  return termina("leitura_x", r, kRepeteLeituraX);
}

}  // namespace epson2

namespace {

// What the reading answers when it could not run at all (out of memory).
constexpr int kSemMemoriaLeitura = FPEPSON2_SEM_MEMORIA;

}  // namespace

extern "C" {

int ECFIF_leitura_x(void) { return yv::guard(kSemMemoriaLeitura, epson2::leitura_x); }
int ECFIF_le_relogio(void) { return yv::guard(kSemMemoriaLeitura, epson2::le_relogio); }
int ECFIF_reducao_z(void) { return yv::guard(kSemMemoriaLeitura, epson2::reducao_z); }

}  // extern "C"
