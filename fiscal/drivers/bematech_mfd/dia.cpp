// The fiscal day of the Bematech MFD driver: the opening with the item-line
// programming and the payment forms, the X readings, the Z reduction with
// its optional clock correction and its wait for the printer, the reading of
// the last reduction, the clock and the summer-time switch.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bin.h"
#include "bmtc_interno.hpp"
#include "rtclock.h"
#include "rtclock0.h"
#include "fpshared.h"
#include "quadro_serial.h"
#include "yv_boundary.hpp"

extern "C" {
// The access texts of command 6260 for the one-line and the two-line item
// layouts, as the printer expects them; empty sends nothing.
char ECFBMTCAUX_acesso_nlinha1[10] = "";
char ECFBMTCAUX_acesso_nlinha2[10] = "";
}

namespace bmtc {
namespace {

constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;

void define_situacao_dia(uint8_t s) {
  BMTCLOCAL_d.situacao_dia = s;
  ecfaux_marca_alterado();
}

void repetir(int codigo) { ECFBMTCAUX_o_que_repetir = codigo; }

// The end of a step that opened a report: the report state, or the repeat
// code of the step.
int com_relatorio(int r, int codigo_repeticao) {
  if (r != 0) {
    repetir(codigo_repeticao);
    return r;
  }
  BMTCLOCAL_d.estado_doc = 4;
  BMTCLOCAL_d.situacao_dia = 6;
  BMTCLOCAL_d.linha_buffer[0] = '\0';
  ecfaux_marca_alterado();
  return 0;
}

int abre() {
  loga(kLogEntrada, "abre()");
  ECFBMTCAUX_garante_coo_inicial();
  if (protocolo_mfd()) {
    const char* acesso = ECFBMTCAUX_regitem_nlinha == 1   ? ECFBMTCAUX_acesso_nlinha1
                         : ECFBMTCAUX_regitem_nlinha == 2 ? ECFBMTCAUX_acesso_nlinha2
                                                          : "";
    const size_t n = strnlen(acesso, 9);
    if (n > 0) {
      char a[10];
      std::snprintf(a, sizeof a, "%-9.9s", acesso);
      ECFBMTC_exec_argum(6260, a, 9);
    }
  }
  ECFBMTC_le_arquivo_CFG(nullptr);
  if (ECFIF_inicio_dia_com_lx != 0) {
    const int r = ECFIF_leitura_x();
    if (r != 0) return r;
  }
  define_situacao_dia(6);
  return 0;
}

constexpr int kEsperaBitmap = 7800;

int le_relogio() {
  loga(kLogEntrada, "le_relogio()...");
  repetir(0);
  int r = ECFBMTC_le_parametro(23);
  unsigned char c[8] = {};
  if (r == 0 && tam_dados() < 6) r = ECFBMTC_TAMANHO_INESPERADO;
  // A clock that is no day and time would be corrected, or printed, as one.
  if (r == 0 && !rotinas::data_hora_bcd_valida(dados())) r = ECFBMTC_TAMANHO_INESPERADO;
  if (r == 0) {
    const unsigned char* d = dados();
    c[0] = d[0];
    c[1] = d[1];
    c[2] = 0x20;
    c[3] = d[2];
    c[4] = d[3];
    c[5] = d[4];
    c[6] = d[5];
    r = ECFBMTC_le_parametro(17);
  }
  if (r != 0) {
    repetir(2);
    return r;
  }
  c[7] = tam_dados() > 0 && (dados()[0] & 0x04) != 0 ? 1 : 0;
  std::memcpy(ECFIF_retornado, c, sizeof c);
  ECFIF_tam_retorno = sizeof c;
  loga(kLogEntrada, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", c[0], c[1], c[2], c[3], c[4], c[5], c[6],
       static_cast<unsigned>(c[7]));
  return 0;
}

int reduz_ajustando_relogio() {
  unsigned char ecf[6];
  int r = quadro_serial::hora_da_reducao(ecf, kLogResultado);
  if (r != 0) return r;
  const int modelo = ECFBMTC_modelo_ecf;
  const bool junto = (ECFBMTCAUX_modo_acerta_relogio & 1) != 0 || modelo == 7 || modelo == 10 || modelo == 12;
  char a[14];
  std::snprintf(a, sizeof a, junto ? "%02X%02X%02X%02X%02X%02X" : "%02X%02X%02X %02X%02X%02X", ecf[0], ecf[1], ecf[2],
                ecf[3], ecf[4], ecf[5]);
  return ECFBMTC_exec_argum(5, a, static_cast<int>(std::strlen(a)));
}

// The printer prints the reduction's image after answering: two answers of
// variable 17 in a row tell that it is done. Only the waiting depends on it.
void espera_bitmap() {
  loga(kLogEntrada, "RZ:vai esperar bitmap(%dm).", kEsperaBitmap / 60);
  ECFBMTCAUX_retardo(5);
  const int64_t limite = agora() + kEsperaBitmap;
  int seguidas = 0;
  for (;;) {
    if (agora() > limite) {
      loga(kLogEntrada, "RZ:timeout.");
      return;
    }
    ECFBMTCAUX_retardo(1);
    const unsigned char variavel = 17;
    const int r = ECFBMTC_exec_argum(35, &variavel, 1);
    if (r == ECFBMTC_TEMPO_ESGOTADO) {
      seguidas = 0;
      continue;
    }
    if (r != 0) {
      loga(kLogEntrada, "RZ:saindo da espera(falha %d).", r);
      return;
    }
    if (++seguidas == 2) {
      loga(kLogEntrada, "RZ:fim do bitmap.");
      return;
    }
  }
}

int reducao_z() {
  repetir(0);
  ECFBMTCAUX_grava_coo_inicial(2);
  int r;
  if (ECFBMTCAUX_acerta_relogio != 0) {
    r = reduz_ajustando_relogio();
    loga(kLogResultado, "reduz_ajustando_relogio()=%d.", r);
  } else {
    r = ECFBMTC_exec(5);
    loga(kLogEntrada, "reducao_z()=%d.", r);
  }
  ECFIF_libera_memoria();
  if (r != 0) {
    repetir(12);
    return r;
  }
  if (protocolo_mfd()) {
    espera_bitmap();
    // The wait's reads took the protocol buffers again.
    ECFIF_libera_memoria();
  }
  BMTCLOCAL_d.estado_doc = 0;
  BMTCLOCAL_d.situacao_dia = 5;
  BMTCLOCAL_d.num_pagtos_vinc = 0;
  ecfaux_marca_alterado();
  return 0;
}

int verao(int liga) {
  const int r = ECFBMTC_le_parametro(17);
  if (r != 0) return r;
  const bool ligado = tam_dados() > 0 && (dados()[0] & 0x04) != 0;
  if (ligado == (liga != 0)) return 0;
  return ECFBMTC_exec(18);
}

int verifica() {
  loga(kLogEntrada, "verifica()");
  const int r = ECFBMTC_le_status();
  if (r != 0) return r;
  const unsigned char st1 = ECFIF_buffer_protocolo != nullptr ? ECFIF_buffer_protocolo[kSt1] : 0;
  if ((st1 & 0x80) != 0) return ECFBMTC_SEM_PAPEL;
  if ((st1 & 0x10) != 0) return ECFBMTC_TAMANHO_INESPERADO;
  return BMTCLOCAL_verifica_ReducaoZ();
}

int leitura_x() {
  const uint8_t situacao = BMTCLOCAL_d.situacao_dia;
  const int r = ECFBMTC_exec(6);
  if (r == 0 && situacao != 5) define_estado_doc(0);
  return r;
}

int abre_com_relat() {
  loga(kLogEntrada, "abre_com_relat()");
  repetir(0);
  int r;
  if (protocolo_mfd()) {
    if ((r = abre()) != 0) return r;
    r = ECFIF_abre_relatorio();
  } else {
    ECFBMTCAUX_garante_coo_inicial();
    ECFBMTC_le_arquivo_CFG(nullptr);
    r = ECFBMTC_exec(20);
  }
  return com_relatorio(r, 1);
}

int leitura_x_com_relat() {
  loga(kLogEntrada, "leitura_x_com_relat()");
  repetir(0);
  int r;
  if (protocolo_mfd()) {
    if ((r = ECFBMTC_exec(6)) == 0) r = ECFIF_abre_relatorio();
  } else {
    r = ECFBMTC_exec(20);
  }
  return com_relatorio(r, 11);
}

int le_rz(BIN8* slots) {
  if (!protocolo_mfd()) return kFalha;
  char texto[40];
  int r = 0;
  unsigned char tipos[2] = {};
  for (int tentativa = 0; tentativa < 5; ++tentativa) {
    tipos[0] = tipos[1] = 0;
    if (ECFBMTC_le_parametro(29) == 0 && tam_dados() >= 2) {
      tipos[0] = dados()[0];
      tipos[1] = dados()[1];
    }
    if ((r = ECFBMTC_exec(88)) == 0) break;
  }
  if (r != 0) return r;
  if (tam_dados() < 621) return ECFBMTC_TAMANHO_INESPERADO;
  // A field that is no BCD would be read as another number (up to its
  // first letter): the record is refused before its totals are written.
  std::vector<std::pair<int, int>> campos = {{150, 9}, {348, 7}, {5, 3}, {3, 2}, {1, 2}, {22, 2}, {618, 3}};
  for (int i = 0; i < 16; ++i) campos.insert(campos.end(), {{586 + 2 * i, 2}, {159 + 7 * i, 7}});
  for (int p = 271; p <= 341; p += 7) campos.emplace_back(p, 7);
  for (const auto& [p, n] : campos)
    if (!quadro_serial::ecfaux_digitos_bcd(dados() + p, n)) return ECFBMTC_TAMANHO_INESPERADO;
  // A printer that made no reduction yet answers its date as zeros.
  static const unsigned char kSemReducao[3] = {};
  if (std::memcmp(dados() + 618, kSemReducao, 3) != 0 && !rotinas::data_bcd_valida(dados() + 618))
    return ECFBMTC_TAMANHO_INESPERADO;
  // The day's first COO whole, 0 without one; written with the rest, so a
  // refused reply leaves the record as it was.
  _ato8(&slots[19], std::to_string(quadro_serial::ecfaux_coo_inicial_lido()).c_str());
  BIN8 resto{};
  auto escreve = [&](int slot, int p, int n) {
    ECFBMTCAUX_bcd_para_asciiz(texto, dados() + p, n);
    _ato8(&slots[slot], texto);
  };
  auto desconta = [&](int slot) { _8subtrai(&resto, &resto, &slots[slot]); };
  escreve(6, 150, 9);
  resto = slots[6];
  int primeiros = 0, segundos = 0;
  for (int i = 0; i < 16; ++i) {
    const bool segundo = i < 8 ? (tipos[0] & (0x80 >> i)) != 0 : (tipos[1] & (0x80 >> (i - 8))) != 0;
    int& k = segundo ? segundos : primeiros;
    if (k >= 20) continue;
    const int base = segundo ? 80 : 40;
    escreve(base + 20 + k, 586 + 2 * i, 2);
    escreve(base + k, 159 + 7 * i, 7);
    desconta(base + k);
    ++k;
  }
  const struct {
    int slot, p;
  } totais[] = {{14, 271}, {15, 278}, {13, 285}, {17, 292}, {18, 299}, {16, 306},
                {11, 313}, {12, 320}, {7, 327},  {8, 334},  {9, 341}};
  for (const auto& t : totais) {
    escreve(t.slot, t.p, 7);
    desconta(t.slot);
  }
  escreve(10, 348, 7);
  _8subtrai(&slots[5], &resto, &slots[10]);
  escreve(1, 5, 3);
  escreve(2, 3, 2);
  escreve(3, 1, 2);
  escreve(4, 22, 2);
  const unsigned char* d = dados();
  std::snprintf(texto, sizeof texto, "%02X%02X20%02X", d[618], d[619], d[620]);
  _ato8(&slots[0], texto);
  ECFBMTCAUX_grava_coo_inicial(2);
  return 0;
}

}  // namespace

int papel_verao(int liga) { return yv::guard(kFalha, [&] { return verao(liga); }); }

}  // namespace bmtc

using namespace bmtc;

int ECFIF_abre(void) { return yv::guard(kFalha, abre); }

int ECFIF_leitura_x(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "leitura_x()");
    return leitura_x();
  });
}

int ECFIF_leit_x_troca2(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "leit_x_troca2()");
    return leitura_x();
  });
}

int ECFIF_le_relogio(void) { return yv::guard(kFalha, le_relogio); }

int ECFIF_reducao_z(void) { return yv::guard(kFalha, reducao_z); }

int ECFIF_reducao_z_com_relat(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "reducao_z_com_relat()");
    return reducao_z();
  });
}

int ECFIF_verifica(void) { return yv::guard(kFalha, verifica); }

int ECFIF_pode_ler_rz(void) {
  loga(kLogEntrada, "pode_ler_rz()");
  return protocolo_mfd() ? 1 : 0;
}

int ECFIF_abre_com_relat(void) { return yv::guard(kFalha, abre_com_relat); }

int ECFIF_leitura_x_com_relat(void) { return yv::guard(kFalha, leitura_x_com_relat); }

int ECFIF_le_rz(void* registro, int numero) {
  (void)numero;
  return yv::guard(kFalha, [&] {
    if (registro == nullptr) return static_cast<int>(ECFBMTC_ERRO_ARGUMENTO);
    return le_rz(static_cast<BIN8*>(registro));
  });
}
