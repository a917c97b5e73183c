// The Daruma driver's fiscal day: the opening with the pending
// daylight-saving change, the X reading, the Z reduction with its clock
// correction and its tolerated failures, the last reduction's data, the
// printer's clock and the question whether a reduction may be made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bin.h"
#include "daruma2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"

namespace daruma2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteAbre = 1, kRepeteAbreComRelat = 2, kRepeteRelogio = 25, kRepeteLeituraX = 26,
              kRepeteReducaoZ = 31;
constexpr int kTamRelogio = 8;
constexpr int kEsperaSemPapel = 15, kEsperaAposFalhaZ = 60, kEsperaEstadoZ = 60;
constexpr int kEstadoSemDia = 1;
constexpr int kFalhaFechamentoTolerada = 18;

// The day is closed for the driver: no document, no linked receipt.
void dia_encerrado() {
  ecflocal_d.n_pagamentos = 0;
  quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaFechado);
}

int abre() {
  loga(kLogEntrada, "abre()...");
  quadro2::ecfaux_codigo_repete = 0;
  // The change the POS asked for since; its failure leaves it pending.
  if (ecflocal_d.verao_pendente == 1 || ecflocal_d.verao_pendente == 2) {
    if ((ecflocal_d.verao_pendente == 1 ? ECFIF_entra_verao() : ECFIF_sai_verao()) == 0 &&
        ecflocal_d.verao_pendente != 0) {
      ecflocal_d.verao_pendente = 0;
      quadro2::ecfaux_marca_alterado();
    }
  }
  quadro2::ecfaux_garante_coo_inicial();
  int r = drm_garante_sessao();
  if (r == 0 && ECFIF_inicio_dia_com_lx != 0) r = leitura_x();
  if (r == 0) quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaAberto);
  return termina("abre", r, kRepeteAbre);
}

int abre_com_relat() {
  loga(kLogEntrada, "abre_com_relat()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = abre();
  if (r == 0) {
    auto relatorio = quadro2::valores().operacoes.abre_relatorio;
    const int rel = relatorio != nullptr ? relatorio() : ECFIF_NAO_SUPORTADO;
    if (rel != 0) loga(kLogSaida, "abre_com_relat()=%d, tratado como OK.", rel);
  }
  return termina("abre_com_relat", r, kRepeteAbreComRelat);
}

// The clock answer's seven BCD bytes as the date and time texts.
void data_hora_da_impressora(std::string& data, std::string& hora) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(ECFIF_retornado);
  char t[8];
  std::snprintf(t, sizeof t, "%02X%02X%02X", a[0], a[1], a[3]);
  data = t;
  std::snprintf(t, sizeof t, "%02X%02X%02X", a[4], a[5], a[6]);
  hora = t;
}

int reduz(bool corrige) {
  std::string data, hora;
  int r;
  if (corrige && opcoes.acerta_relogio != 0) {
    r = quadro2::data_hora_da_reducao(le_relogio, true, false, data, hora);
  } else {
    r = le_relogio();
    if (r == 0 && ECFIF_tam_retorno < 7) r = ECFIF_RESPOSTA_CURTA;
    if (r == 0) data_hora_da_impressora(data, hora);
  }
  if (r != 0) return r;
  loga(kLogFornecedor, "iReducaoZ_ECF_Daruma(%s,%s)...", data.c_str(), hora.c_str());
  r = chama_fornecedor<int(const char*, const char*)>(kReducaoZ,
                                                      [&](auto f) { return f(data.c_str(), hora.c_str()); });
  if (r != 0) quadro2::ecfaux_retardo(kEsperaAposFalhaZ);
  return r;
}

// A failed reduction was made all the same when the Z counter moved.
int reduz_conferindo(bool corrige, int crz_antes) {
  int r = reduz(corrige);
  int crz = 0;
  if (r != 0 && le_contador_reducao_z(&crz) == 0 && crz != crz_antes) {
    loga(kLogSaida, "CRZ: reducao_z() tratado como OK.");
    r = 0;
  }
  return r;
}

}  // namespace

int leitura_x() {
  loga(kLogEntrada, "leitura_x()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = chama_fornecedor<int()>(kLeituraX, [](auto f) { return f(); });
  return termina("leitura_x", r, kRepeteLeituraX);
}

int reducao_z() {
  loga(kLogEntrada, "reducao_z()...");
  quadro2::ecfaux_codigo_repete = 0;
  if (drm_verifica_papel(1) != 0) quadro2::ecfaux_retardo(kEsperaSemPapel);
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  int antes = 0;
  int r = le_contador_reducao_z(&antes);
  if (r != 0) loga(kLogSaida, "le_contador_reducao_z()=%d.", r);
  loga(kLogSaida, "CRZ: %d antes.", antes);
  if ((r = drm_garante_sessao()) == 0) {
    r = reduz_conferindo(true, antes);
    if (r == ECFIF_ERRO_ARGUMENTO) r = reduz_conferindo(false, antes);
    if (r == kFalhaFechamentoTolerada) {
      loga(kLogSaida, "reducao_z()=%d, tratado como OK.", r);
      r = 0;
    } else {
      unsigned char estado = 0;
      if (le_estado_esperando(&estado, kEsperaEstadoZ) == 0 && estado == kEstadoSemDia) {
        loga(kLogSaida, "reducao_z()=%d, tratado como OK.", r);
        r = 0;
      }
    }
    if (r == 0) dia_encerrado();
  }
  return termina("reducao_z", r, kRepeteReducaoZ);
}

int le_relogio() {
  loga(kLogEntrada, "le_relogio()...");
  quadro2::ecfaux_codigo_repete = 0;
  std::string t, v;
  int r = le_info_inteira(66, t);
  if (r == 0) r = le_info_texto(108, 1, v);
  // A clock that is no day and time would be set or printed as another.
  if (r == 0 && (t.size() != 14 || !rotinas::data_texto_valida(t))) r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) return termina("le_relogio", r, kRepeteRelogio);
  unsigned char a[kTamRelogio];
  quadro2::para_bcd(a, t.c_str(), 14);
  a[7] = v == "1" ? 1 : 0;
  std::memcpy(ECFIF_retornado, a, sizeof a);
  ECFIF_tam_retorno = sizeof a;
  loga(kLogSaida, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
       static_cast<unsigned>(a[7]));
  return 0;
}

int drm_horario_verao(int entrar) {
  int r = drm_garante_sessao();
  std::string v;
  if (r == 0) r = le_info_texto(108, 1, v);
  if (r != 0) return r;
  const bool em_verao = v == "1";
  if ((entrar != 0) == em_verao) return 0;
  const uint8_t quer = entrar != 0 ? 1 : 2;
  // The first request only records the change: the next opening, or a
  // second request, makes it.
  if (ecflocal_d.verao_pendente != quer) {
    ecflocal_d.verao_pendente = quer;
    quadro2::ecfaux_marca_alterado();
    return 0;
  }
  r = chama_fornecedor<int()>(entrar != 0 ? kHabilitarHorarioVerao : kDesabilitarHorarioVerao,
                              [](auto f) { return f(); });
  if (r == 0) {
    ecflocal_d.verao_pendente = 0;
    quadro2::ecfaux_marca_alterado();
  }
  return r;
}

int drm_pode_reduzir() {
  std::string s;
  if (drm_garante_sessao() != 0 || le_status(s) != 0) return 1;
  return s[3] == '1' || s[5] == '1' ? 1 : 0;
}

namespace {

// Fields of information 140: offset, length, field of the record.
struct CampoRz {
  int pos, tamanho, campo;
};
constexpr CampoRz kCamposRz[] = {{0, 8, 0},     {8, 18, 6},    {26, 18, 5},   {44, 14, 11},  {58, 14, 12},
                                 {72, 14, 9},   {86, 14, 10},  {100, 14, 7},  {114, 14, 8},  {352, 14, 13},
                                 {380, 14, 14}, {408, 14, 15}, {922, 4, 3},   {926, 4, 2},   {934, 6, 1},
                                 {984, 4, 4}};
constexpr std::size_t kTamInfo140 = 2176;
// The interface's record of the last Z reduction.
constexpr int kCamposRegistroRz = 120;
constexpr int kCampoCooInicial = 19;
constexpr int kPosicoesRz = 16, kTiposRz = 842, kTotaisRz = 128, kMaxPosicoes = 20;

int le_rz(BIN8* tabela, int) {
  int r = drm_garante_sessao();
  if (r != 0) return r;
  if (tabela == nullptr) return ECFIF_ERRO_ARGUMENTO;
  // Filled apart and handed over whole: a reading that fails leaves the
  // caller's record as it was.
  BIN8 lida[kCamposRegistroRz];
  std::memcpy(lida, tabela, sizeof lida);
  quadro2::TabelaRz t(lida, true);
  // A file that holds no number is no data of the reduction (30).
  std::string coo;
  if (quadro2::ecfaux_le_coo_inicial(coo) == quadro2::kArquivoIlegivel) coo = "0";
  t.grava(kCampoCooInicial, coo);
  // One character past the answer's length shows an answer too long.
  std::unique_ptr<char[]> b(new (std::nothrow) char[kTamInfo140 + 2]());
  if (b == nullptr) return FPDARUMA2_SEM_BUFFER;
  r = drm_le_info(b.get(), kTamInfo140 + 2, 140, -1);
  if (r == 0) {
    // The fields lie side by side: an answer of another length has moved
    // them, and each is all its digits (a blank one too is no value).
    if (std::strlen(b.get()) != kTamInfo140) t.invalida(b.get());
    auto campo = [&](int pos, int n) {
      const std::string d(b.get() + pos, strnlen(b.get() + pos, static_cast<std::size_t>(n)));
      if (!quadro2::ecfaux_digitos_exatos(d, static_cast<std::size_t>(n))) t.invalida(d);
      return d;
    };
    if (t.valida()) {
      for (const CampoRz& c : kCamposRz) t.grava(c.campo, campo(c.pos, c.tamanho));
      int k = 0;
      for (int s = 0; s < kPosicoesRz; ++s) {
        const char tipo = b[static_cast<std::size_t>(kTiposRz + 5 * s)];
        if (tipo != '1' && tipo != '2') continue;
        const int base_taxa = tipo == '1' ? 60 : 100, base_total = tipo == '1' ? 40 : 80;
        if (k < kMaxPosicoes) {
          t.grava(base_taxa + k, campo(kTiposRz + 5 * s + 1, 4));
          t.grava(base_total + k, campo(kTotaisRz + 14 * s, 14));
        }
        ++k;
      }
    }
    if (t.valida()) {
      std::memcpy(tabela, lida, sizeof lida);
      dia_encerrado();
    } else {
      r = ECFIF_RESPOSTA_CURTA;
    }
  }
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  return r;
}

// An answer fixed for this brand, logged.
int fixa(const char* nome, int valor) {
  loga(kLogEntrada, "%s()", nome);
  return valor;
}

constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;

}  // namespace

}  // namespace daruma2

extern "C" {

int ECFIF_abre(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::abre); }

int ECFIF_abre_com_relat(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::abre_com_relat); }

int ECFIF_leitura_x(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::leitura_x); }

int ECFIF_reducao_z(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::reducao_z); }

int ECFIF_le_relogio(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::le_relogio); }

int ECFIF_le_rz(BIN8* tabela_rz, int n) {
  return yv::guard(daruma2::kFalhaInterna, [&] { return daruma2::le_rz(tabela_rz, n); });
}

int ECFIF_pode_ler_rz(void) { return daruma2::fixa("pode_ler_rz", 1); }

int ECFIF_pode_ler_dados_antes_da_rz(void) { return daruma2::fixa("pode_ler_dados_antes_da_rz", 1); }

}  // extern "C"
