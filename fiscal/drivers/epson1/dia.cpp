// The Epson fiscal day: opening, the X reading, the Z reduction with the
// optional correction of the printer clock, the data of a Z reduction, the
// clock and summer time, the sensors, paper feed and the cash drawer.
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "epson1_interno.hpp"
#include "rtclock.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace epson1 {
namespace {

// Each operation clears epson_o_que_repetir when it starts and stores its own code here when it
// fails. The Relat codes belong to the entries that also open a report: com_relatorio writes them
// over the plain code the inner operation has just left.
constexpr int kRepeteAbre = 1, kRepeteAbreRelat = 2, kRepeteGaveta = 3, kRepeteLeituraX = 15,
              kRepeteLeituraXRelat = 16, kRepeteZ = 20, kRepeteZRelat = 21, kRepeteRelogio = 23;
constexpr int kNaoSuportado = 15, kPoucosCampos = 42;
// Layout of the clock handed back in ECFIF_retornado: two date pairs, the fixed century 0x20, the
// year, hour, minute and second, all in BCD, then the summer-time flag as 0 or 1.
constexpr int kTamRelogio = 8;

// Used after a Z reduction and after reading the data of one. Zeroing the count is enough to
// forget the payments kept for linked vouchers, since the entries are reached only through it.
void fecha_dia() {
  bloco.qtd_vinculaveis = 0;
  ecfaux::define_documento(ecfaux::kSemDocumento, ecfaux::kDiaFechado);
}

int abre() {
  loga(kLogEntrada, "abre()...");
  epson_o_que_repetir = 0;
  ecfaux::ecfaux_garante_coo_inicial();
  int r = FPEPSON1_exec_argum(0x0805, 0);
  // A failure whose last failure code is 0x0802 counts as an opening, so the day is still marked
  // open and no repeat code is left.
  if (r != 0 && FPEPSON1_ultima_falha == 0x0802) {
    loga(kLogErro, "abre()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) ecfaux::define_documento(ecfaux::kSemDocumento, ecfaux::kDiaAberto);
  loga(kLogResultado, "abre()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteAbre;
  return r;
}

int leitura_x() {
  loga(kLogEntrada, "leitura_x()...");
  epson_o_que_repetir = 0;
  int r = FPEPSON1_exec_argum(0x0802, 0);
  loga(kLogResultado, "leitura_x()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteLeituraX;
  return r;
}

// The summer-time switch asked for: runs at once only when already pending.
int verao(int liga) {
  // Stored as 1 for on and 2 for off, so that 0 can mean that no switch is pending.
  const uint8_t pedido = liga != 0 ? 1 : 2;
  // A first request, or one that reverses the pending one, is only stored and reported as 0
  // without a command. A second identical request goes on to the printer; reducao_z_nucleo relies
  // on this by passing the stored request back.
  if (bloco.pedido_verao != pedido) {
    bloco.pedido_verao = pedido;
    ecfaux_marca_alterado();
    return 0;
  }
  // 0x0510 goes out with the same argument for on and off, so the current state is read first with
  // 0x0511 and the switch is sent only when that state differs from the one wanted.
  int r = FPEPSON1_exec_argum(0x0511, 0);
  if (r == 0) {
    const bool ligado = ECFIF_tam_resposta_ecf > 6 && ECFIF_buffer_protocolo[6] == 'S';
    if (ligado != (liga != 0)) r = FPEPSON1_exec_argum(0x0510, 0);
  }
  // The request is forgotten only once the printer is in the wanted state; after a failure it
  // stays pending for the next Z reduction.
  if (r == 0) {
    bloco.pedido_verao = 0;
    ecfaux_marca_alterado();
  }
  return r;
}

// Sends the Z reduction itself. A null data and hora mean no clock correction; otherwise data must
// have 8 characters and hora 6, or nothing is sent.
int reducao_z_nucleo(const char* data, const char* hora) {
  loga(kLogErro, "epRZ...");
  ecfaux::ecfaux_grava_coo_inicial_apos_z();
  if ((data != nullptr && std::strlen(data) != 8) || (hora != nullptr && std::strlen(hora) != 6))
    return FPEPSON1_ERRO_CAMPOS;
  // Both fields go out in either case, empty when null; the extension 1 is what tells the printer
  // that a date or time comes with the command.
  const bool com_hora = data != nullptr || hora != nullptr;
  if (epson_inicia_comando(0x0801, com_hora ? 1 : 0) != 0 ||
      (data != nullptr ? epson_campo_texto(data, 8) : epson_campo_vazio()) != 0 ||
      (hora != nullptr ? epson_campo_texto(hora, 6) : epson_campo_vazio()) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  int r = FPEPSON1_exec(0x0801);
  loga(kLogErro, "epRZ=%d.", r);
  // A protocol error in the answer is taken as a reduction that was done, so the day is closed and
  // a pending summer-time switch still runs.
  if (r == FPEPSON1_ERRO_PROTOCOLO) {
    loga(kLogErro, "Tratando %d como sucesso!", r);
    r = 0;
  }
  if (r != 0) return r;
  bloco.dia_aberto = 0;
  ecfaux_marca_alterado();
  // The switch waits for the end of the day. Its failure does not change the result, because the
  // reduction has already been made.
  if (bloco.pedido_verao == 1 || bloco.pedido_verao == 2) {
    if (verao(bloco.pedido_verao == 1 ? 1 : 0) == 0 && bloco.pedido_verao != 0) {
      bloco.pedido_verao = 0;
      ecfaux_marca_alterado();
    }
  }
  return 0;
}

int reducao_z_acerto() {
  unsigned char ecf[6];
  int r = quadro_serial::hora_da_reducao(ecf, kLogErro);
  if (r != 0) return r;
  char data[12], hora[8];
  // Printing the BCD bytes in hexadecimal gives their decimal digits: 05 03 24 becomes 05032024
  // and 14 30 00 becomes 143000. Each byte gives two characters, which meets the lengths of 8 and
  // 6 that reducao_z_nucleo requires.
  std::snprintf(data, sizeof data, "%02X%02X%02X%02X", ecf[0], ecf[1], 0x20, ecf[2]);
  std::snprintf(hora, sizeof hora, "%02X%02X%02X", ecf[3], ecf[4], ecf[5]);
  loga(kLogErro, "reducao_z(%s,%s)", data, hora);
  return reducao_z_nucleo(data, hora);
}

int reducao_z() {
  loga(kLogEntrada, "reducao_z()...");
  epson_o_que_repetir = 0;
  ecfaux::ecfaux_grava_coo_inicial_apos_z();
  quadro_serial::rz_pendente = false;
  int r = opcoes.acerta_relogio != 0 ? reducao_z_acerto() : reducao_z_nucleo(nullptr, nullptr);
  // Result 18, or any failure whose last failure code is 0x0801, is taken as a day already reduced
  // as far as the driver is concerned: fecha_dia runs and the caller gets 0.
  if (r == 18 || (r != 0 && FPEPSON1_ultima_falha == 0x0801)) {
    loga(kLogErro, "reducao_z()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) fecha_dia();
  loga(kLogResultado, "reducao_z()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteZ;
  return r;
}

// Does nothing and returns 0 unless ECFIF_modo_reducao is 1. After a reduction that worked it
// pauses and then sends the clock query, whose result becomes the answer, so 0 means the printer
// is responding again.
int espera_terminar_reducao() {
  loga(kLogEntrada, "espera_terminar_reducao()...");
  int r = 0;
  if (ECFIF_modo_reducao == 1) {
    quadro_serial::rz_pendente = false;
    r = ECFIF_reducao_z();
    if (r == 0) {
      ecfaux_retardo(10);
      r = FPEPSON1_exec_argum(0x0502, 0);
    }
  }
  loga(kLogResultado, "espera_terminar_reducao()=%d.", r);
  return r;
}

int pode_reduzir() {
  int r = FPEPSON1_exec_argum(0x0810, 0);
  // Only a '2' or '3' at byte 6 forbids the reduction. An answer too short to hold that byte
  // allows it, while a failed command does not.
  const int pode = r == 0 && !(ECFIF_tam_resposta_ecf > 6 &&
                               (ECFIF_buffer_protocolo[6] == '2' || ECFIF_buffer_protocolo[6] == '3'));
  loga(kLogErro, "pode_reduzir=%d.", r);
  return pode ? 1 : 0;
}

bool le_rz_possivel() {
  const int m = FPEPSON1_modelo_ecf;
  return FPEPSON1_versao_sup_120() == 1 || m == 7 || m == 8 || m == 9;
}

// The highest slot written is 100 + 18 = 118. The record is copied in and out whole, so the caller
// must supply 120 values of 64 bits.
constexpr int kSlotsRz = 120;

int le_relogio() {
  loga(kLogDetalhe, "le_relogio()...");
  epson_o_que_repetir = 0;
  int r = FPEPSON1_exec_argum(0x0502, 0);
  // Six bytes come before the data and 14 digits follow, hence the minimum of 20.
  if (r == 0 && ECFIF_tam_resposta_ecf < 20) r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) {
    epson_o_que_repetir = kRepeteRelogio;
    return r;
  }
  // Taken out of the protocol buffer now, because the 0x0511 query below reuses it. With the
  // digits 05032024143000 the pairs read are 05, 03, 24, 14, 30 and 00; the century at offset 10
  // is skipped and set to 0x20.
  unsigned char c[kTamRelogio] = {FPEPSON1_le_bcd2(6),  FPEPSON1_le_bcd2(8),  0x20, FPEPSON1_le_bcd2(12),
                                  FPEPSON1_le_bcd2(14), FPEPSON1_le_bcd2(16), FPEPSON1_le_bcd2(18), 0};
  // Packed from their low bits, a letter or a day past the calendar would be another clock.
  const unsigned char lido[6] = {c[0], c[1], c[3], c[4], c[5], c[6]};
  if (!yv::digits_only(std::string_view(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 14)) ||
      !rotinas::data_hora_bcd_valida(lido)) {
    epson_o_que_repetir = kRepeteRelogio;
    return ECFIF_RESPOSTA_CURTA;
  }
  if ((r = FPEPSON1_exec_argum(0x0511, 0)) != 0) {
    epson_o_que_repetir = kRepeteRelogio;
    return r;
  }
  c[7] = ECFIF_tam_resposta_ecf > 6 && ECFIF_buffer_protocolo[6] == 'S' ? 1 : 0;
  // Written only when both queries have worked, so a failure leaves the previous contents of
  // ECFIF_retornado in place.
  std::memcpy(ECFIF_retornado, c, sizeof c);
  ECFIF_tam_retorno = kTamRelogio;
  loga(kLogDetalhe, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", c[0], c[1], c[2], c[3], c[4], c[5], c[6],
       c[7]);
  return 0;
}

int espaceja(int n) {
  loga(kLogEntrada, "espaceja(%d)...", n);
  // Two digits in the printer's field: a longer feed is refused before the
  // pending lines go out.
  if (n > 99) return FPEPSON1_ERRO_CAMPOS;
  int r = 0;
  const int e = epson_estado();
  // The feed is sent only in states 5 and 9; in another state the request is logged and answered
  // with 0.
  if (e == 5 || e == 9) {
    // Buffered lines must print before the feed or the blank space would come out above them.
    // Lines the printer refuses are dropped so that the feed can go on.
    if (bloco.linhas[0] != '\0') {
      int d = dispara_impressao_linhas();
      if (d != 0) {
        loga(kLogErro, "dispara_impressao_linhas()=%d, tratado como OK.", d);
        bloco.linhas[0] = '\0';
        ecfaux_marca_alterado();
      }
    }
    // Zero uses a command of its own without a count, 1 to 99 go in the two-digit field, and a
    // negative number sends no feed and returns 0.
    if (n == 0) {
      r = FPEPSON1_exec_argum(0x0702, 0);
    } else if (n >= 1) {
      r = epson_inicia_comando(0x0701, 0) != 0 || epson_campo_2digitos(n) != 0 ? FPEPSON1_ERRO_CAMPOS
                                                                                : FPEPSON1_exec(0x0701);
    }
  } else {
    loga(kLogErro, "espaceja(%d), tratado como OK.", n);
  }
  loga(kLogResultado, "espaceja(%d)=%d.", n, r);
  return r;
}

// The bits of selecao do not follow the order of the answer: 2 fills byte 0, 4 byte 1, 16 byte 2,
// 1 byte 3 and 8 byte 4. Bytes not asked for stay 0, so selecao 6 fills just the first two.
int le_sensores(int selecao) {
  int r = epson_le_status();
  if (r != 0) return r;
  const unsigned char* b = ECFIF_buffer_protocolo;
  unsigned char s[5] = {};
  if ((selecao & 2) != 0) {
    bool gaveta = (b[0] & 0x10) != 0;
    // The option inverts the drawer reading for installations whose sensor has the opposite
    // polarity.
    if (opcoes.gaveta_fechada != 0) gaveta = !gaveta;
    s[0] = gaveta ? 0 : 1;
  }
  if ((selecao & 4) != 0) s[1] = epson_sem_papel(b[1]) ? 1 : 0;
  // No sensor is consulted here: the answer is 1 whenever it is asked for.
  if ((selecao & 16) != 0) s[2] = 1;
  if ((selecao & 1) != 0) s[3] = (b[2] & 0x10) != 0 ? 1 : 0;
  if ((selecao & 8) != 0) s[4] = (b[0] & 0x20) != 0 ? 1 : 0;
  std::memcpy(ECFIF_retornado, s, sizeof s);
  ECFIF_tam_retorno = sizeof s;
  return 0;
}

// An answer field as the record's value: a field that is no number is as
// malformed as one that is missing, never the number up to its first letter.
int campo(int n, uint64_t* destino) {
  char t[64];
  int tam = 0;
  if (epson_pega_campo(t, sizeof t, &tam, n) != 0) return FPEPSON1_ERRO_PROTOCOLO;
  const auto v = yv::decimal_value(std::string_view(t, static_cast<std::size_t>(tam)));
  if (!v) return FPEPSON1_ERRO_PROTOCOLO;
  *destino = *v;
  return 0;
}

int dados_rz(int extensao, int numero) {
  int r = 0;
  // Up to five attempts, leaving at the first success; the error of the last one is returned. The
  // answer stays in the protocol buffer, where campo and pares read it.
  for (int i = 0; i < 5; ++i) {
    r = epson_inicia_comando(0x090D, static_cast<unsigned>(extensao)) != 0 ||
                epson_campo_numerico(std::to_string(numero).c_str(), 4) != 0
            ? FPEPSON1_ERRO_CAMPOS
            : FPEPSON1_exec(0x090D);
    if (r == 0) break;
  }
  if (r != 0) return r;
  const int campos = epson_conta_campos();
  if (campos < 6) {
    loga(kLogDetalhe, "le_rz() com poucos campos(%d).", campos);
    return kPoucosCampos;
  }
  return 0;
}

// Pairs of fields from field 31 to the slots first + k and second + k.
int pares(uint64_t* s, int primeiro, int segundo) {
  const int campos = epson_conta_campos();
  // The bound also covers the second field of the pair. With 40 fields k stops at 5, which reads
  // fields 39 and 40; slots beyond that keep what they held. At most fields 31 to 66 are read.
  for (int k = 1; k <= 18 && 29 + 2 * k < campos; ++k) {
    int r = campo(29 + 2 * k, &s[primeiro + k]);
    if (r == 0) r = campo(30 + 2 * k, &s[segundo + k]);
    if (r != 0) return r;
  }
  return 0;
}

int le_rz(uint64_t* destino, int numero) {
  if (destino == nullptr) return FPEPSON1_ERRO_CAMPOS;
  if (!le_rz_possivel()) return kNaoSuportado;
  // Filled apart and copied whole: a field that fails leaves the caller's record.
  uint64_t s[kSlotsRz];
  // Starting from the caller's values means that a slot nothing below fills, such as slot 4,
  // returns unchanged.
  std::memcpy(s, destino, sizeof s);
  s[19] = quadro_serial::ecfaux_coo_inicial_lido();
  int r = dados_rz(0, numero);
  if (r != 0) return r;
  struct Fixo {
    int slot, campo;
  };
  // Pairs of slot and answer field: {7, 22} puts field 22 in slot 7.
  static constexpr Fixo kFixos[] = {{0, 28}, {1, 7},   {2, 6},   {3, 8},   {6, 30},  {7, 22},  {8, 23},
                                    {9, 16}, {10, 17}, {11, 19}, {12, 20}, {13, 10}, {14, 11}, {15, 12},
                                    {16, 13}, {17, 14}, {18, 15}};
  for (const Fixo& f : kFixos)
    if ((r = campo(f.campo, &s[f.slot])) != 0) return r;
  uint64_t cancelados = 0;
  if ((r = campo(9, &cancelados)) != 0) return r;
  // Derived, not read: with 120 in slot 6 and 20 in field 9, slot 5 gets 100. It must come after
  // the loop that fills slot 6.
  s[5] = s[6] - cancelados;
  if ((r = pares(s, 60, 39)) != 0) return r;
  // This second request replaces the first answer in the buffer, so every field of extension 0 has
  // to be taken before it.
  if ((r = dados_rz(1, numero)) != 0) return r;
  if ((r = pares(s, 100, 79)) != 0) return r;
  std::memcpy(destino, s, sizeof s);
  ecfaux::ecfaux_grava_coo_inicial_apos_z();
  fecha_dia();
  return 0;
}

// The frame's entries that follow an operation with a report opening.
int com_relatorio(const char* nome, int (*operacao)(), int repete) {
  epson_o_que_repetir = 0;
  int r = operacao();
  if (r != 0) {
    epson_o_que_repetir = repete;
    return r;
  }
  // The operation is already done by now, so a report that does not open is only logged and the
  // caller still gets 0.
  int a = ECFIF_abre_relatorio();
  if (a != 0) loga(kLogErro, "%s()=%d, tratado como OK.", nome, a);
  return 0;
}

}  // namespace

// The summer-time, may-reduce, wait and sensor calls go straight to their functions, while the X
// reading, reduction and clock go through the guarded public entries.
int epson_verao(int liga) { return verao(liga); }
int epson_leitura_x() { return ECFIF_leitura_x(); }
int epson_reducao_z() { return ECFIF_reducao_z(); }
int epson_le_relogio() { return ECFIF_le_relogio(); }
int epson_pode_reduzir() { return pode_reduzir(); }
int epson_espera_terminar_reducao() { return espera_terminar_reducao(); }
int epson_le_sensores(int selecao) { return le_sensores(selecao); }

}  // namespace epson1

using namespace epson1;

namespace {
constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;
}

int ECFIF_abre(void) { return yv::guard(kFalhaInterna, abre); }

int ECFIF_leitura_x(void) { return yv::guard(kFalhaInterna, leitura_x); }

int ECFIF_leit_x_troca2(void) {
  loga(kLogEntrada, "leit_x_troca2()...");
  int r = ECFIF_leitura_x();
  loga(kLogResultado, "leit_x_troca2()=%d.", r);
  return r;
}

int ECFIF_reducao_z(void) { return yv::guard(kFalhaInterna, reducao_z); }

int ECFIF_abre_com_relat(void) {
  return yv::guard(kFalhaInterna, [] { return com_relatorio("abre", ECFIF_abre, kRepeteAbreRelat); });
}

int ECFIF_leitura_x_com_relat(void) {
  return yv::guard(kFalhaInterna, [] { return com_relatorio("leitura_x", ECFIF_leitura_x, kRepeteLeituraXRelat); });
}

int ECFIF_reducao_z_com_relat(void) {
  return yv::guard(kFalhaInterna, [] { return com_relatorio("reducao_z", ECFIF_reducao_z, kRepeteZRelat); });
}

int ECFIF_pode_ler_rz(void) {
  loga(kLogDetalhe, "pode_ler_rz()");
  // The guard's value here is 0, so an internal failure reads as a printer whose Z data cannot be
  // read.
  return yv::guard(0, [] { return le_rz_possivel() ? 1 : 0; });
}

int ECFIF_le_rz(void* registro, int numero) {
  return yv::guard(kFalhaInterna, [&] { return le_rz(reinterpret_cast<uint64_t*>(registro), numero); });
}

int ECFIF_le_relogio(void) {
  return yv::guard(kFalhaInterna, [] {
    quadro_serial::RetornadoGuardado guardado(ECFIF_retornado, sizeof ECFIF_retornado, &ECFIF_tam_retorno);
    return guardado.feito(le_relogio());
  });
}

int ECFIF_espaceja(int n) { return yv::guard(kFalhaInterna, [&] { return espaceja(n); }); }

int ECFIF_abre_gaveta(void) {
  return yv::guard(kFalhaInterna, [] {
    loga(kLogEntrada, "abre_gaveta()...");
    epson_o_que_repetir = 0;
    int r = FPEPSON1_exec_argum(0x0707, FPEPSON1_gaveta_valores);
    loga(kLogResultado, "abre_gaveta()=%d.", r);
    if (r != 0) epson_o_que_repetir = kRepeteGaveta;
    return r;
  });
}
