// The non-fiscal side of the Bematech MFD driver: text lines through the
// line buffer, feeds and the paper cut, the drawer, the management report,
// the non-fiscal voucher (real or kept inside the driver) and the linked
// voucher with its copies. A refused command is forgiven when the printer
// already is where the operation wanted it.
#include <cstdio>
#include <cstring>
#include <string>

#include "bmtc_interno.hpp"
#include "ecfaux.hpp"
#include "fpshared.h"
#include "quadro_serial.h"
#include "yv_boundary.hpp"

namespace bmtc {
namespace {

// Serves both as the answer of operations that need the MFD protocol on an older printer and as
// the value each entry point hands to yv::guard.
constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;
// One byte of the array is kept for the NUL: 620 bytes hold 619 characters.
constexpr int kTamBuffer = sizeof BMTCLOCAL_d.linha_buffer - 1;

// Operations set 0 when they start and their own code when they fail: 4 voucher closing, 5 linked
// voucher end, 6 report end, 8 voucher opening, 9 linked voucher opening.
void repetir(int codigo) { ECFBMTCAUX_o_que_repetir = codigo; }

// The printer state, or 0 when it cannot be read.
int estado_impressora() {
  unsigned char e = 0;
  // 0 matches none of the states the callers test for, so a refusal is not forgiven when the state
  // cannot be read.
  return ECFBMTC_le_estado_do_ecf(&e) == 0 ? e : 0;
}
bool sem_documento(int e) { return e == 1 || e == 2 || e == 51 || e == 52; }

// The pending text is NUL-terminated, so clearing its first byte empties it.
void descarta_buffer() {
  BMTCLOCAL_d.linha_buffer[0] = '\0';
  ecfaux_marca_alterado();
}
// Flushes the pending text; a failure drops it, so the document can close.
int descarrega() {
  const int r = BMTCLOCAL_imprime_buffer();
  if (r != 0) {
    loga(kLogResultado, "imprime_buffer()=%d, tratado como OK.", r);
    descarta_buffer();
  }
  return r;
}

// An empty stored field becomes null, which is how cnfcd_abrir recognizes that no consumer was
// given.
const char* ou_nulo(const char* c) { return c[0] != '\0' ? c : nullptr; }

std::string bloco_cliente(const char* documento, const char* nome, const char* endereco) {
  char saida[141] = {};
  const int n = BMTCLOCAL_formata_dados_cliente(saida, documento, nome, endereco);
  // The length comes from the formatter's answer; zero or a negative one gives an empty block.
  return std::string(saida, n > 0 ? static_cast<size_t>(n) : 0);
}

// Called once the printer has accepted the document, so a failure here is only logged and cannot
// turn the opening into a refusal.
void limpa_consumidor() {
  const int c = ECFIF_identifica_consumidor(0, nullptr);
  if (c != 0) loga(kLogResultado, "identifica_consumidor()=%d, tratado como OK.", c);
}

// The configuration record is read by byte offset: espaceja takes the number of feed lines from
// byte 6 and the cut flag from bit 0 of byte 9.
const unsigned char* cfg() { return reinterpret_cast<const unsigned char*>(&ECFIF_cfg); }

int espaceja(int n) {
  loga(kLogEntrada, "espaceja(%d)", n);
  // Outside a linked voucher (2) or a report (4) nothing is buffered and the answer is still
  // success.
  if (BMTCLOCAL_d.estado_doc != 2 && BMTCLOCAL_d.estado_doc != 4) return 0;
  if (n >= 1) {
    // A requested feed stops at the first failure and reports it, unlike the closing feed below,
    // which logs a failure and goes on.
    for (int i = 0; i < n; ++i)
      if (const int r = BMTCLOCAL_bufferiza_linha(0, ""); r != 0) return r;
    return 0;
  }
  const int linhas = ECFIF_pega_configuracao() == 0 ? cfg()[6] : 0;
  for (int i = 0; i < linhas; ++i)
    if (const int r = BMTCLOCAL_bufferiza_linha(0, ""); r != 0) loga(kLogResultado, "avanca_linhas()=%d, tratado como OK.", r);
  if (ECFBMTCAUX_desativa_corte != 0) return descarrega();
  if ((cfg()[9] & 1) != 0) {
    // strcat checks no bound, so room is made first. The cut sequence is two bytes, ESC and m: a
    // pending text of 616 characters grows to 618 and still fits, while one of 617 is flushed
    // before the append.
    if (std::strlen(BMTCLOCAL_d.linha_buffer) + 3 > static_cast<size_t>(kTamBuffer)) descarrega();
    std::strcat(BMTCLOCAL_d.linha_buffer, "\x1Bm");
    ecfaux_marca_alterado();
    if (const int r = BMTCLOCAL_bufferiza_linha(0, ""); r != 0)
      loga(kLogResultado, "bufferiza_linha()=%d, tratado como OK.", r);
  }
  // The flush result is ignored: ending the document with the cut enabled answers 0 even when the
  // text had to be dropped.
  descarrega();
  return 0;
}

int abre_relatorio() {
  if (!protocolo_mfd()) return kFalha;
  int tipo = ECFBMTC_tipo_relger;
  ecfaux::ecfaux_le_numero_de_arquivo("YRELATG.TMP", 2, &tipo);
  // Two digits: another number would open another report.
  if (tipo < 0 || tipo > 99) {
    loga(kLogEntrada, "abre_relatorio_cmd83(%d)=%d.", tipo, ECFBMTC_ERRO_ARGUMENTO);
    return ECFBMTC_ERRO_ARGUMENTO;
  }
  // Two digits and the NUL, of which only the digits are sent: report 7 goes out as "07".
  char a[3];
  std::snprintf(a, sizeof a, "%02d", tipo);
  const int r = ECFBMTC_exec_argum(83, a, 2);
  loga(kLogEntrada, "abre_relatorio_cmd83(%d)=%d.", tipo, r);
  // State 4 is what lets espaceja feed and cut in the report.
  if (r == 0) define_estado_doc(4);
  return r;
}

// The end of a report and of a linked voucher: command 21.
int fecha_com_21(const char* nome, int codigo_repeticao) {
  repetir(0);
  loga(kLogResultado, "%s()...", nome);
  // Flushed before the command because descarrega drops a text that fails to print, so such a text
  // cannot keep the document from closing.
  if (BMTCLOCAL_d.linha_buffer[0] != '\0') descarrega();
  const int r = ECFBMTC_exec(21);
  loga(kLogResultado, "%s()=%d.", nome, r);
  // The printer is asked for its state only after a refusal. A result of 34 with the printer in
  // state 2, for example, counts as closed and answers 0.
  if (r == 0 || sem_documento(estado_impressora())) {
    if (r != 0) loga(kLogResultado, "%s()=%d, tratado como OK.", nome, r);
    define_estado_doc(0);
    ecfaux_marca_alterado();
    return 0;
  }
  repetir(codigo_repeticao);
  return r;
}

// Shared by the real and the simulated opening; fim_cnf_simulado sends its command only while
// estado_doc is the 3 set here.
void abriu_cnf() {
  BMTCLOCAL_d.valor_pago = 0;
  BMTCLOCAL_d.situacao_dia = 6;
  BMTCLOCAL_d.estado_doc = 3;
  ecfaux_marca_alterado();
}

int abre_cnf(const char* documento, const char* nome, const char* endereco) {
  loga(kLogEntrada, "abre_cnf(%s,%s,%s)...", documento != nullptr ? documento : "(null)",
       nome != nullptr ? nome : "(null)", endereco != nullptr ? endereco : "(null)");
  if (!protocolo_mfd()) return kFalha;
  const std::string a = bloco_cliente(documento, nome, endereco);
  const int r = ECFBMTC_exec_argum(77, a.data(), static_cast<int>(a.size()));
  loga(kLogResultado, "abre_cnf()=%d.", r);
  if (r == 0) {
    limpa_consumidor();
  } else {
    // State 4 is taken as the voucher being open already, so a repeated opening succeeds. Any
    // other state returns the refusal with the driver's data untouched.
    if (estado_impressora() != 4) return r;
    loga(kLogResultado, "abre_cnf()=%d, tratado como OK.", r);
  }
  // The amount must start at zero because fim_cnf cancels a real voucher whose amount is still 0.
  // The payments kept for linked vouchers are discarded as well.
  BMTCLOCAL_d.cnf_valor = 0;
  BMTCLOCAL_d.num_pagtos_vinc = 0;
  std::memset(BMTCLOCAL_d.pagtos_vinc, 0, sizeof BMTCLOCAL_d.pagtos_vinc);
  abriu_cnf();
  return 0;
}

int inicia_cnf(int operacao) {
  loga(kLogEntrada, "inicia_cnf()...");
  repetir(0);
  // The voucher's closing sends the operation in two digits.
  if (operacao < 0 || operacao > 99) return ECFBMTC_ERRO_ARGUMENTO;
  // Stored before the simulation test because fim_cnf reads it again to choose between the two
  // ways of closing.
  BMTCLOCAL_d.cnf_operacao = operacao;
  ecfaux_marca_alterado();
  // A simulated voucher sends nothing at its opening; the printer first hears of it at the
  // closing, through command 25.
  if (BMTCLOCAL_cnf_eh_simulado(operacao) != 0) {
    abriu_cnf();
    return 0;
  }
  const int r = abre_cnf(ou_nulo(BMTCLOCAL_d.consumidor_documento), ou_nulo(BMTCLOCAL_d.consumidor_nome),
                         ou_nulo(BMTCLOCAL_d.consumidor_endereco));
  loga(kLogResultado, "inicia_cnf()=%d.", r);
  if (r != 0) repetir(8);
  return r;
}

// Zeroing the amount here matters most for simulated vouchers, whose opening does not reset it.
void fechou_cnf() {
  BMTCLOCAL_d.cnf_valor = 0;
  define_estado_doc(0);
  ecfaux_marca_alterado();
}

int fim_cnf_simulado() {
  // With no voucher open in the driver there is nothing to send, so the closing just settles the
  // state and succeeds.
  if (BMTCLOCAL_d.estado_doc != 3) {
    define_estado_doc(0);
    ecfaux_marca_alterado();
    return 0;
  }
  const int op = BMTCLOCAL_d.cnf_operacao;
  // Operations 51 and 52 go as letter codes, the others as two digits: operation 7 becomes "07".
  std::string a = op == 51 ? "SU" : op == 52 ? "SA" : "";
  if (a.empty()) {
    char d[12];
    std::snprintf(d, sizeof d, "%02d", op);
    a = d;
  }
  char valor[15];
  // Right-aligned in 14 characters, then the blanks become zeros: 1250 is sent as
  // "00000000001250".
  std::snprintf(valor, sizeof valor, "%14llu", static_cast<unsigned long long>(BMTCLOCAL_d.cnf_valor));
  BMTCLOCAL_troca_brancos_por_zeros(valor, 14);
  a += valor;
  // The printer takes the command only whole: without the form's name
  // nothing is sent and the voucher stays open for the repetition.
  const char* forma = nullptr;
  int r = nome_da_forma(BMTCLOCAL_d.cnf_forma_pagto, &forma);
  if (r != 0) {
    loga(kLogResultado, "fim_cnf()=%d.", r);
    repetir(4);
    return r;
  }
  // Table entries are blank-padded to 16 characters, so the full width is copied without the NUL.
  // The argument totals 2 + 14 + 16 = 32 bytes.
  a.append(forma, ECFBMTC_TAM_FORMA - 1);
  r = ECFBMTC_exec_argum(25, a.data(), static_cast<int>(a.size()));
  loga(kLogResultado, "fim_cnf()=%d.", r);
  if (r == 0 || sem_documento(estado_impressora())) {
    if (r != 0) loga(kLogResultado, "fim_relat()=%d, tratado como OK.", r);
    fechou_cnf();
    return 0;
  }
  repetir(4);
  return r;
}

// Reached from fim_cnf with the amount already 0, which is why the accepted path resets the
// document state but not cnf_valor.
int cancela_cnf() {
  loga(kLogResultado, "cancela_oper_nao_fiscal()...");
  const std::string a = bloco_cliente(nullptr, nullptr, nullptr);
  const int r = ECFBMTC_exec_argum(81, a.data(), static_cast<int>(a.size()));
  if (r == 0) {
    define_estado_doc(0);
    ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit);
    ecfaux_marca_alterado();
  }
  loga(kLogResultado, "cancela_oper_nao_fiscal()=%d.", r);
  loga(kLogResultado, "fim_cnf()=%d.", r);
  if (r == 0) return 0;
  const int e = estado_impressora();
  // Narrower than sem_documento: a refused cancellation is forgiven in states 1 and 2 but not in
  // 51 or 52.
  if (e == 1 || e == 2) {
    loga(kLogResultado, "fim_cnf()=%d, tratado como OK.", r);
    fechou_cnf();
    return 0;
  }
  repetir(4);
  return r;
}

int fim_cnf() {
  loga(kLogResultado, "fim_cnf()...");
  repetir(0);
  // Must come before the amount test; otherwise a simulated voucher with amount 0 would send a
  // cancellation for a voucher the printer never opened.
  if (BMTCLOCAL_cnf_eh_simulado(BMTCLOCAL_d.cnf_operacao) != 0) return fim_cnf_simulado();
  if (BMTCLOCAL_d.cnf_valor == 0) return cancela_cnf();
  const int r = yv::guard(kFalha, fecha_com_publicit);
  loga(kLogResultado, "fim_cnf()=%d.", r);
  if (r != 0) {
    repetir(4);
    return r;
  }
  fechou_cnf();
  return 0;
}

// Walks the kept payments from the newest to the oldest until the printer accepts one, and answers
// 1 when none is left.
int cnfcd_abrir(const char* documento, const char* nome, const char* endereco) {
  for (;;) {
    if (BMTCLOCAL_d.num_pagtos_vinc == 0) return 1;
    const BMTCLOCAL_pagamento& p = BMTCLOCAL_d.pagtos_vinc[BMTCLOCAL_d.num_pagtos_vinc - 1];
    // Fixed 36-byte layout padded with NULs: form name at 0 (16 bytes), amount at 16 (14), receipt
    // number at 30 (6).
    std::string a(36, '\0');
    std::memcpy(a.data(), p.forma, strnlen(p.forma, 16));
    std::memcpy(a.data() + 16, p.valor, strnlen(p.valor, 14));
    std::memcpy(a.data() + 30, p.coo, strnlen(p.coo, 6));
    if (protocolo_mfd() && (documento != nullptr || nome != nullptr || endereco != nullptr))
      a += bloco_cliente(documento, nome, endereco);
    const int r = ECFBMTC_exec_argum(66, a.data(), static_cast<int>(a.size()));
    if (r == 0) {
      limpa_consumidor();
    } else if (estado_impressora() == 5) {
      loga(kLogResultado, "cnf_vinculado()=%d, tratado como OK.", r);
    } else {
      // A refused payment is removed for good. With three kept and the newest refused, the count
      // drops to 2 and pagtos_vinc[1] is tried next.
      --BMTCLOCAL_d.num_pagtos_vinc;
      ecfaux_marca_alterado();
      continue;
    }
    // The payment used is consumed too, so the next call opens the voucher of the one before it.
    --BMTCLOCAL_d.num_pagtos_vinc;
    BMTCLOCAL_d.estado_doc = 2;
    // Text left from an earlier document must not print inside this voucher. The call also marks
    // the block as changed, which covers the two assignments above.
    descarta_buffer();
    return 0;
  }
}

int copia(int comando) { return protocolo_mfd() ? ECFBMTC_exec(comando) : kFalha; }

}  // namespace

}  // namespace bmtc

using namespace bmtc;

int ECFIF_imprime_linha(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLogResultado, "imprime_linha(%s)", texto != nullptr ? texto : "(null)");
    return BMTCLOCAL_bufferiza_linha(0, texto);
  });
}
int ECFIF_imprime_expandido(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLogResultado, "imprime_expandido(%s)", texto != nullptr ? texto : "(null)");
    return BMTCLOCAL_bufferiza_linha(1, texto);
  });
}
int ECFIF_espaceja(int linhas) { return yv::guard(kFalha, [&] { return espaceja(linhas); }); }
int ECFIF_abre_gaveta(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "abre_gaveta()");
    // The pulse time travels as one binary byte, not as digits.
    const unsigned char pulso = ECFBMTC_tempo_pulso_gaveta;
    return ECFBMTC_exec_argum(22, &pulso, 1);
  });
}
int ECFIF_tem_relger(void) {
  loga(kLogEntrada, "tem_relger()");
  return protocolo_mfd() ? 1 : 0;
}
int ECFIF_abre_relatorio(void) { return yv::guard(kFalha, abre_relatorio); }
int ECFIF_fim_relat(void) { return yv::guard(kFalha, [] { return fecha_com_21("fim_relat", 6); }); }
int ECFIF_fim_cnf_vinc(void) { return yv::guard(kFalha, [] { return fecha_com_21("fim_cnf_vinc", 5); }); }
int ECFIF_inicia_cnf(int operacao) { return yv::guard(kFalha, [&] { return inicia_cnf(operacao); }); }
// Opens with the caller's consumer and leaves the repeat code alone, unlike ECFIF_inicia_cnf.
int ECFBMTC_abre_cnf(const char* documento, const char* nome, const char* endereco) {
  return yv::guard(kFalha, [&] { return abre_cnf(documento, nome, endereco); });
}
int ECFIF_fim_cnf(void) { return yv::guard(kFalha, fim_cnf); }
int ECFIF_cnf_vinculado(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "cnf_vinculado()...");
    repetir(0);
    const int r = cnfcd_abrir(ou_nulo(BMTCLOCAL_d.consumidor_documento), ou_nulo(BMTCLOCAL_d.consumidor_nome),
                              ou_nulo(BMTCLOCAL_d.consumidor_endereco));
    loga(kLogResultado, "cnf_vinculado()=%d.", r);
    // Set here and not in cnfcd_abrir, so ECFBMTC_cnfcd_abrir, which shares that function, does
    // not change what is repeated.
    if (r != 0) repetir(9);
    return r;
  });
}
int ECFBMTC_cnfcd_abrir(const char* documento, const char* nome, const char* endereco) {
  return yv::guard(kFalha, [&] {
    loga(kLogEntrada, "cnfcd_abrir(%s,%s,%s)...", documento != nullptr ? documento : "(null)",
         nome != nullptr ? nome : "(null)", endereco != nullptr ? endereco : "(null)");
    const int r = cnfcd_abrir(documento, nome, endereco);
    loga(kLogResultado, "cnfcd_abrir()=%d.", r);
    return r;
  });
}
// The copy is the reprint of command 92, not the second copy of command 91.
int ECFIF_copia_de_cnf_vinculado(void) {
  loga(kLogEntrada, "copia_de_cnf_vinculado()");
  return ECFBMTC_cnfcd_reimpressao();
}
int ECFBMTC_cnfcd_segunda_via(void) { return yv::guard(kFalha, [] { return copia(91); }); }
int ECFBMTC_cnfcd_reimpressao(void) { return yv::guard(kFalha, [] { return copia(92); }); }
