// The exports around the X and Z readings that behave alike in every
// second-generation driver: the deferred Z reduction, the readings followed
// by a management report, the clock copy, daylight-saving time and the
// question whether a reduction may be made, each over the brand's
// operations and routines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "quadro2.hpp"
#include "rtclock.h"
#include "rtclock0.h"
#include "yv_boundary.hpp"

namespace quadro2 {

int32_t ecflocal_rz_adiada = 0;

namespace {

// The clock correction: a minute either way is left alone; the printer
// takes at most this much per reduction.
constexpr int64_t kTolerancia = 60, kMaxCorrecao = 293;
enum { kDia, kMes, kSeculo, kAno, kHora, kMinuto, kSegundo };

// Day, month, two-digit year, hour, minute and second of the clock answer.
int le_relogio_da_impressora(int (*le_relogio)(), unsigned char ecf[6]) {
  int r = le_relogio();
  if (r != 0) return r;
  if (ECFIF_tam_retorno < 7) return ECFIF_RESPOSTA_CURTA;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(ECFIF_retornado);
  const unsigned char v[6] = {a[kDia], a[kMes], a[kAno], a[kHora], a[kMinuto], a[kSegundo]};
  std::memcpy(ecf, v, sizeof v);
  return 0;
}

}  // namespace

int data_hora_da_reducao(int (*le_relogio)(), bool rele_apos_espera, bool com_seculo, std::string& data,
                         std::string& hora) {
  data.clear();
  hora.clear();
  unsigned char ecf[6];
  int r = le_relogio_da_impressora(le_relogio, ecf);
  if (r != 0) return r;
  unsigned char cpu[6];
  RTCLOCK_le(cpu);
  const RTCLOCK_momento d = RTCLOCK_calc_momento(cpu) - RTCLOCK_calc_momento(ecf);
  loga(kLogBruto,
       "ECF: %2x/%02x/%02x %2x:%02x:%02x    CPU: %2x/%02x/%02x %2x:%02x:%02x    Diferenca:%7ld segundos", ecf[0],
       ecf[1], ecf[2], ecf[3], ecf[4], ecf[5], cpu[0], cpu[1], cpu[2], cpu[3], cpu[4], cpu[5], static_cast<long>(d));
  if (d < -kTolerancia) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "AjustandoRelogio");
    const bool muito = d < -kMaxCorrecao;
    const int64_t n = muito ? kMaxCorrecao : -d;
    ecfaux_retardo(static_cast<int>(muito ? kMaxCorrecao : kTolerancia));
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
    if (rele_apos_espera && (r = le_relogio_da_impressora(le_relogio, ecf)) != 0) return r;
    rotinas::subtrai_segundos_bcd(ecf, static_cast<unsigned>(n));
  } else if (d > kTolerancia) {
    rotinas::soma_segundos_bcd(ecf, static_cast<unsigned>(d < kMaxCorrecao ? d : kMaxCorrecao));
  }
  char t[12];
  if (com_seculo)
    std::snprintf(t, sizeof t, "%02X%02X20%02X", ecf[0], ecf[1], ecf[2]);
  else
    std::snprintf(t, sizeof t, "%02X%02X%02X", ecf[0], ecf[1], ecf[2]);
  data = t;
  std::snprintf(t, sizeof t, "%02X%02X%02X", ecf[3], ecf[4], ecf[5]);
  hora = t;
  return 0;
}

}  // namespace quadro2

namespace {

using namespace quadro2;

constexpr int kNaoSuportado = ECFIF_NAO_SUPORTADO;
constexpr int kRepeteLeituraXComRelat = 27, kRepeteReducaoZComRelat = 32;
// The clock answer: day, month, century, year, hour, minute, second, and
// the daylight-saving flag.
constexpr int kTamRelogio = 8;

// The driver's operation, or 15 when it has none.
int operacao(int (*f)()) { return f != nullptr ? f() : kNaoSuportado; }

const Operacoes& ops() { return valores().operacoes; }

int rz_sem_esperar() {
  loga(kLogEntrada, "rz_sem_esperar()...");
  int r = 0;
  if (ECFIF_modo_reducao == 1)
    ecflocal_rz_adiada = 1;
  else
    r = operacao(ops().reducao_z);
  loga(kLogSaida, "rz_sem_esperar()=%d.", r);
  return r;
}

int espera_terminar_reducao() {
  loga(kLogEntrada, "espera_terminar_reducao()...");
  int r = 0;
  // Only the Z that was noted: the POS calls this from its loop, and a Z
  // made without one would close the next day at its first call.
  if (ECFIF_modo_reducao == 1 && ecflocal_rz_adiada != 0) {
    ecflocal_rz_adiada = 0;
    r = operacao(ops().reducao_z);
  }
  loga(kLogSaida, "espera_terminar_reducao()=%d.", r);
  return r;
}

// The report after a Z reduction is a courtesy: the day is closed already.
int reducao_z_com_relat() {
  loga(kLogEntrada, "reducao_z_com_relat()...");
  ecfaux_codigo_repete = 0;
  int r = operacao(ops().reducao_z);
  if (r == 0) {
    int relatorio = operacao(ops().abre_relatorio);
    if (relatorio != 0) loga(kLogSaida, "reducao_z_com_relat()=%d, tratado como OK.", relatorio);
  }
  loga(kLogSaida, "abre_com_relat()=%d.", r);
  if (r != 0) ecfaux_codigo_repete = kRepeteReducaoZComRelat;
  return r;
}

int leitura_x_com_relat() {
  loga(kLogEntrada, "leitura_x_com_relat()...");
  ecfaux_codigo_repete = 0;
  int r = operacao(ops().leitura_x);
  if (r == 0) {
    int relatorio = operacao(ops().abre_relatorio);
    if (relatorio != 0 && valores().relatorio_apos_x_tolerado)
      loga(kLogSaida, "leitura_x_com_relat()=%d, tratado como OK.", relatorio);
    else
      r = relatorio;
  }
  return termina("leitura_x_com_relat", r, kRepeteLeituraXComRelat);
}

int leit_x_troca(const char* nome) {
  loga(kLogEntrada, "%s()...", nome);
  int r = operacao(ops().leitura_x);
  loga(kLogSaida, "%s()=%d.", nome, r);
  return r;
}

int le_datalida(uint64_t* saida) {
  loga(kLogEntrada, "le_datalida()...");
  int r = saida != nullptr ? operacao(ops().le_relogio) : ECFIF_ERRO_ARGUMENTO;
  if (r == 0 && ECFIF_tam_retorno < kTamRelogio) r = ECFIF_RESPOSTA_CURTA;
  if (r == 0) std::memcpy(saida, ECFIF_retornado, kTamRelogio);
  loga(kLogSaida, "le_datalida()=%d.", r);
  return r;
}

int verao(int entrar) {
  const char* nome = entrar != 0 ? "entra_verao" : "sai_verao";
  const int tentativas = std::max(1, valores().tentativas_verao);
  int r = 0;
  for (int tentativa = 1; tentativa <= tentativas; ++tentativa) {
    loga(kLogEntrada, "%s()...", nome);
    r = marca().programa_verao(entrar);
    loga(kLogSaida, "%s()=%d.", nome, r);
    if (r == 0) break;
    if (tentativas > 1) loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, tentativas, r);
  }
  return r;
}

int pode_reduzir() {
  loga(kLogEntrada, "pode_reduzir()...");
  int r = marca().pode_reduzir();
  loga(kLogSaida, "pode_reduzir()=%d.", r);
  return r;
}

}  // namespace

extern "C" {

int ECFIF_rz_sem_esperar(void) { return yv::guard(kNaoSuportado, rz_sem_esperar); }

int ECFIF_espera_terminar_reducao(void) { return yv::guard(kNaoSuportado, espera_terminar_reducao); }

int ECFIF_reducao_z_com_relat(void) { return yv::guard(kNaoSuportado, reducao_z_com_relat); }

int ECFIF_leitura_x_com_relat(void) { return yv::guard(kNaoSuportado, leitura_x_com_relat); }

int ECFIF_leit_x_troca1(void) {
  return yv::guard(kNaoSuportado, [] { return leit_x_troca("leit_x_troca1"); });
}

int ECFIF_leit_x_troca2(void) {
  return yv::guard(kNaoSuportado, [] { return leit_x_troca("leit_x_troca2"); });
}

int ECFIF_le_datalida(uint64_t* saida) {
  return yv::guard(kNaoSuportado, [&] { return le_datalida(saida); });
}

int ECFIF_entra_verao(void) {
  return yv::guard(kNaoSuportado, [] { return verao(1); });
}

int ECFIF_sai_verao(void) {
  return yv::guard(kNaoSuportado, [] { return verao(0); });
}

int ECFIF_pode_reduzir(void) { return yv::guard(1, pode_reduzir); }

}  // extern "C"
