// The Daruma readings and the day's end: X readings printed or to the port,
// the Z reduction with its clock adjustment and its wait for the printer,
// the RZ data, the clock, spacing and the paper cutter, the drawer and the
// sensors.
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"

namespace daruma1 {
namespace {

// One of these goes into drm_o_que_repetir when a clock reading or a reduction fails, so that it
// tells which of the two to repeat. Both operations put 0 there on entry.
constexpr int kRepeteLeRelogio = 7, kRepeteReducao = 8;
// In the units of ecfaux_retardo, the wait for a closed day is at most 16 + 1950 * 4 = 7816, not
// counting the time of the status queries between the waits.
constexpr int kEsperaReducao = 16, kEsperaEntrePolls = 4, kPollsReducao = 1950;
constexpr int kLinhasEspacamento = 8;
constexpr int kTotalizadores = 16, kMaxPorGrupo = 20;
// The day already reduced: the reduction was made, its answer lost.
constexpr int kDiaJaReduzido = 18;

// The hour comes as six bytes and "%02X" writes each as two characters, so a BCD byte 0x25 becomes
// "25". The 12 characters have the same width as the argument reduz() builds for the same command
// 234.
int reduz_ajustando_relogio() {
  unsigned char h[6];
  int r = quadro_serial::hora_da_reducao_recuando(h, kLog1);
  if (r != 0) return r;
  char t[16];
  std::snprintf(t, sizeof t, "%02X%02X%02X%02X%02X%02X", h[0], h[1], h[2], h[3], h[4], h[5]);
  return FPDARUMA1_exec_argum('F', 234, t);
}

// Reduces with the printer's own clock as it stands. Both readings come first, and a failure of
// either returns before command 234 is sent. Characters 4 and 5 of the clock, the century, are
// dropped, so 14 digits become 12.
int reduz() {
  char atual[15] = {};
  int r = FPDARUMA1_info_atuais(atual);
  if (r != 0) return r;
  if ((r = drm_consulta_estado()) != 0) return r;
  // DDMMYYYYhhmmss less the century.
  const std::string t = std::string(atual, 4) + std::string(atual + 6, 8);
  r = FPDARUMA1_exec_argum('F', 234, t.c_str());
  loga(kLog2, "reducao_z()=%d.", r);
  return r;
}

int reducao_z() {
  loga(kLog2, "ECFIF_reducao_z()");
  drm_o_que_repetir = 0;
  drm_grava_coo_inicial(2);
  int r;
  if (drm_acerta_relogio != 0) {
    r = drm_consulta_estado();
    if (r == 0) {
      r = reduz_ajustando_relogio();
      loga(kLog1, "reduz_ajustando_relogio()=%d.", r);
    }
  } else {
    r = reduz();
  }
  // These three answers do not show that the day is still open, so they go on to the wait below as
  // a success does. With any other failure the block keeps its payments and its day, and the
  // operation is marked for repeating.
  if (r != 0 && r != FPDARUMA1_SEM_PAPEL && r != kDiaJaReduzido && r != FPDARUMA1_TEMPO_ESGOTADO) {
    drm_o_que_repetir = kRepeteReducao;
    return r;
  }
  loga(kLog1, "reducao_z()=%d, tratado como OK.", r);
  drm_nvbloco.n_pagamentos = 0;
  drm_nvbloco.dia = 0;
  marca_alterado();
  // The printer takes a while over a reduction; the day is closed when its
  // status says so.
  ecfaux::ecfaux_retardo(kEsperaReducao);
  // A failed status query counts as "not yet" and is asked again. When the polls run out the
  // answer is still 0, but a pending daylight-saving change then stays in the block, where abre()
  // tries it again.
  for (int i = 0; i < kPollsReducao; ++i) {
    if (drm_consulta_estado() == 0 && !dentro(drm_status_em(3), "13")) {
      aplica_verao_pendente();
      return 0;
    }
    ecfaux::ecfaux_retardo(kEsperaEntrePolls);
  }
  return 0;
}

// The sense is inverted: 0 means the reduction may be made, 1 that it may not. A failed status
// query gives 1, and so does a day that abre() marked open.
int pode_reduzir() {
  int r = 1;
  // The query must stay first in the condition, because drm_status_em() reads the status it
  // brings.
  if (drm_consulta_estado() == 0 && drm_nvbloco.dia != kDiaAberto &&
      (dentro(drm_status_em(3), "02") || dentro(drm_status_em(4), "8AB")))
    r = 0;
  loga(kLog1, "pode_reduzir=%d.", r);
  return r;
}

// ---- the RZ data ----

void poe(BIN8* rz, int slot, const std::string& texto) {
  _ato8(&rz[slot], texto.c_str());
  loga(kLog2, "rz[%d]=%s.", slot, texto.c_str());
}

// Both positions are inclusive, and the answer's last two characters, CR and BCC, are left out.
// With an answer of 100 characters the last usable position is 97: campo(90, 105) gives the 8
// characters 90 to 97, and campo(98, 105) an empty string.
std::string campo(int de, int ate) {
  const int fim = tam_resposta() - 2;
  if (ate >= fim) ate = fim - 1;
  return ate >= de ? trecho(de, ate - de + 1) : std::string();
}

// Adds two amounts of 14 digits each, starting at a and b, into one slot.
void poe_soma(BIN8* rz, int slot, int a, int b) {
  BIN8 x{}, y{};
  _ato8(&x, campo(a, a + 13).c_str());
  _ato8(&y, campo(b, b + 13).c_str());
  _8soma(&rz[slot], &x, &y);
  char t[32];
  loga(kLog2, "rz[%d]=%s.", slot, _8toa(t, &rz[slot]));
}

// Works in two passes over the same answer: the first checks the fields, the second writes them to
// rz. A field added to one pass needs its check or its write in the other. The argument n is only
// logged.
int le_rz(BIN8* rz, int n) {
  loga(kLog2, "le_rz(,%d)", n);
  if (rz == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  int r = executa_leitura("140");
  if (r != 0) return r;
  // A slot of rz and the inclusive positions of its digits: {1, 939, 944} puts six digits into
  // rz[1].
  struct Campo {
    int slot, de, ate;
  };
  static constexpr Campo kCampos[] = {
      {0, 5, 12},     {1, 939, 944},  {2, 931, 934},  {3, 927, 930}, {4, 989, 992},  {5, 31, 48},   {6, 13, 30},
      {7, 105, 118},  {8, 119, 132},  {9, 77, 90},    {10, 91, 104}, {11, 49, 62},   {12, 63, 76},
  };
  // Every number of the register all its digits, before any of the record
  // is written: one cut short or holding a letter would be another number.
  auto numero = [](int de, int ate) {
    // The length asked for is the field's full width, so a field that campo() shortened at the end
    // of the answer is refused here.
    return quadro_serial::ecfaux_so_digitos(campo(de, ate).c_str(), static_cast<std::size_t>(ate - de + 1));
  };
  for (const auto& c : kCampos)
    if (!numero(c.de, c.ate)) return FPDARUMA1_RESPOSTA_CURTA;
  // The reduction's date, zeros on a printer that made none yet.
  if (campo(5, 12) != "00000000" && !rotinas::data_texto_valida(campo(5, 12))) return FPDARUMA1_RESPOSTA_CURTA;
  // Six pairs of 14-digit amounts, 28 characters apart: k = 0 checks 357-370 and 371-384, k = 5
  // checks 497-510 and 511-524.
  for (int k = 0; k < 6; ++k)
    if (!numero(357 + 28 * k, 370 + 28 * k) || !numero(371 + 28 * k, 384 + 28 * k)) return FPDARUMA1_RESPOSTA_CURTA;
  // Entry i has its type and 4-digit rate in one table and its 14-digit total in another. For i =
  // 2 the type is at 857, the rate at 858-861 and the total at 161-174. Entries of a type other
  // than '1' or '2' are neither checked nor stored.
  for (int i = 0; i < kTotalizadores; ++i) {
    const char tipo = resposta_em(847 + 5 * i);
    if ((tipo == '1' || tipo == '2') && (!numero(848 + 5 * i, 851 + 5 * i) || !numero(133 + 14 * i, 146 + 14 * i)))
      return FPDARUMA1_RESPOSTA_CURTA;
  }
  // The day's first COO whole, 0 without one; written with the rest, so a
  // refused register leaves the record as it was.
  poe(rz, 19, std::to_string(quadro_serial::ecfaux_coo_inicial_lido()));
  for (const auto& c : kCampos) poe(rz, c.slot, campo(c.de, c.ate));
  for (int k = 0; k < 6; ++k) poe_soma(rz, 13 + k, 357 + 28 * k, 371 + 28 * k);
  // The two counters pack each group without gaps: with types 1, 2, 1 the third entry goes to
  // rz[61] and rz[41], not to slots numbered by i. The rate is written before the total because
  // the total's line advances the counter.
  int icms = 0, iss = 0;
  for (int i = 0; i < kTotalizadores; ++i) {
    const char tipo = resposta_em(847 + 5 * i);
    const std::string taxa = campo(848 + 5 * i, 851 + 5 * i), total = campo(133 + 14 * i, 146 + 14 * i);
    if (tipo == '1' && icms < kMaxPorGrupo) {
      poe(rz, 60 + icms, taxa);
      poe(rz, 40 + icms++, total);
    } else if (tipo == '2' && iss < kMaxPorGrupo) {
      poe(rz, 100 + iss, taxa);
      poe(rz, 80 + iss++, total);
    }
  }
  drm_grava_coo_inicial(2);
  return 0;
}

// ---- clock, paper and devices ----

unsigned char bcd(const char* d) { return static_cast<unsigned char>(((d[0] & 0x0F) << 4) | (d[1] & 0x0F)); }

// The result goes to ECFIF_retornado only after both the clock and the daylight-saving flag were
// read; a failure of either leaves the code for repeating.
int le_relogio() {
  drm_o_que_repetir = 0;
  loga(kLog2, "le_relogio()...");
  char a[15] = {}, v = 0;
  int r = FPDARUMA1_info_atuais(a);
  // Packed as BCD, a clock that is no day and time would be read as one.
  if (r == 0 && !rotinas::data_texto_valida(std::string(a, 14))) r = FPDARUMA1_RESPOSTA_CURTA;
  if (r == 0) r = FPDARUMA1_info_verao(&v);
  if (r != 0) {
    drm_o_que_repetir = kRepeteLeRelogio;
    return r;
  }
  // DDMMCCYYhhmmss: day, month, century, year, hour, minute, second.
  unsigned char* t = ECFIF_retornado;
  // Two digits go into one byte, "47" becoming 0x47, so the 14 digits fill bytes 0 to 6. Byte 7 is
  // the daylight-saving flag.
  for (int i = 0; i < 7; ++i) t[i] = bcd(a + 2 * i);
  t[7] = v == '1' ? 1 : 0;
  ECFIF_tam_retorno = 8;
  loga(kLog2, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", t[0], t[1], t[2], t[3], t[4], t[5], t[6],
       t[7]);
  return 0;
}

// Model 1 takes the cut without an argument, models 3 to 7 with "1". For other models nothing is
// sent and the answer is 0.
int aciona_guilhotina() {
  const int m = FPDARUMA1_modelo_ecf;
  if (m == 1) return FPDARUMA1_exec_argum('N', 202, nullptr);
  if (m >= 3 && m <= 7) return FPDARUMA1_exec_argum('N', 202, "1");
  return 0;
}

int espaceja(int n) {
  loga(kLog32, "espaceja(%d)...", n);
  unsigned char e = 0;
  // The state starts as 0, which is neither 5 nor 9, so a reading that leaves it unset spaces
  // nothing.
  ECFIF_le_estado_do_ecf(&e);
  if (e != 5 && e != 9) {
    loga(kLog16, "espaceja(%d), tratado como OK.", n);
    return 0;
  }
  // An n below 1 asks for the end of a document: 8 blank lines, then the print and the cut below.
  // From 1 up, n lines just join the line buffer.
  const int linhas = n < 1 ? kLinhasEspacamento : n;
  int r = 0;
  for (int i = 0; i < linhas && r == 0; ++i) r = ECFIF_imprime_linha("");
  if (n < 1 && r == 0) {
    // The buffered lines must reach the paper before the cutter acts. If their print fails they
    // are dropped, or they would come out with the next lines printed.
    if (drm_nvbloco.linhas[0] != '\0') {
      int d = dispara_impressao_linhas();
      if (d != 0) {
        loga(kLog16, "dispara_impressao_linhas()=%d, tratado como OK.", d);
        drm_nvbloco.linhas[0] = '\0';
        marca_alterado();
      }
    }
    if (drm_guilhotina != 0) {
      int g = aciona_guilhotina();
      if (g != 0) loga(kLog1, "aciona_guilhotina()=%d, tratado como OK.", g);
    }
  }
  loga(kLog16, "espaceja(%d)=%d.", n, r);
  return r;
}

}  // namespace

int drm_le_sensores(int mascara) {
  int r = drm_consulta_estado();
  if (r != 0) return r;
  unsigned char* s = ECFIF_retornado;
  // A sensor not asked for in the mask reads as 0. The bit values do not follow the byte order: 2,
  // 4, 16, 1 and 8 fill bytes 0 to 4.
  std::memset(s, 0, 5);
  // The digits 8 to F have the high bit set, and the inverted-drawer option turns the result
  // round: a '9' gives 1 normally and 0 with the option on.
  if ((mascara & 2) != 0) s[0] = static_cast<unsigned char>(dentro(drm_status_em(5), "89ABCDEF") != (drm_gaveta_invertida != 0));
  if ((mascara & 4) != 0) s[1] = static_cast<unsigned char>(drm_papel_acabou());
  if ((mascara & 16) != 0) s[2] = dentro(drm_status_em(8), "4567") ? 0 : 1;
  if ((mascara & 1) != 0) s[3] = dentro(drm_status_em(1), "CDEF") ? 1 : 0;
  if ((mascara & 8) != 0) s[4] = dentro(drm_status_em(9), "13579BDF") ? 1 : 0;
  ECFIF_tam_retorno = 5;
  return 0;
}

int drm_pode_reduzir() { return pode_reduzir(); }

}  // namespace daruma1

using namespace daruma1;

namespace {
constexpr int kFalha = FPDARUMA1_ERRO_ARGUMENTO;

// An operation and then the report; the report's failure only logged.
int com_relatorio(int (*operacao)(), const char* nome, const char* nome_da_falha) {
  loga(kLog2, "%s()", nome);
  int r = operacao();
  if (r != 0) return r;
  // The operation is already done here, so a report that does not open must not make the caller
  // repeat it.
  r = ECFIF_abre_relatorio();
  if (r != 0) loga(kLog1, "%s()=%d, tratado como OK.", nome_da_falha, r);
  return 0;
}
}  // namespace

int ECFIF_leitura_x(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "leitura_x()");
    return FPDARUMA1_exec_argum('F', 235, "0");
  });
}

int ECFIF_leit_x_troca2(void) {
  loga(kLog2, "leit_x_troca2()");
  return ECFIF_leitura_x();
}

int ECFIF_leitura_x_com_relat(void) {
  return yv::guard(kFalha, [] { return com_relatorio(ECFIF_leitura_x, "leitura_x_com_relat", "abre_com_relat"); });
}

// The same command 235 as the printed X reading; the argument "1" instead of "0" sends it to the
// port.
int FPDARUMA1_leitura_x_pela_serial(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "leitura_x_pela_serial()");
    return FPDARUMA1_exec_argum('F', 235, "1");
  });
}

int ECFIF_reducao_z(void) { return yv::guard(kFalha, reducao_z); }

int ECFIF_reducao_z_com_relat(void) {
  return yv::guard(kFalha, [] { return com_relatorio(ECFIF_reducao_z, "reducao_z_com_relat", "reducao_z_com_relat"); });
}

int ECFIF_pode_ler_rz(void) { return 1; }

int ECFIF_le_rz(BIN8* rz, int n) {
  return yv::guard(kFalha, [&] { return le_rz(rz, n); });
}

int ECFIF_le_relogio(void) { return yv::guard(kFalha, le_relogio); }

int ECFIF_espaceja(int n) {
  return yv::guard(kFalha, [&] { return espaceja(n); });
}

int ECFIF_abre_gaveta(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "abre_gaveta()");
    return FPDARUMA1_exec_argum('p', 0, "000");
  });
}

int ECFIF_canc_anterior(void) {
  return yv::guard(kFalha, [] {
    loga(kLog2, "canc_anterior()");
    return FPDARUMA1_exec_argum('F', 211, nullptr);
  });
}

int ECFIF_pode_canc_anterior(void) { return 0; }
