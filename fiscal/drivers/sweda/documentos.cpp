// What a Sweda printer prints besides sale items: text lines (gathered in the
// block's line buffer on 1.15 models I to L), line feeds, the management
// report after an X reading, non-fiscal vouchers and vouchers linked to a
// payment, with the closings that a printer at rest shows as done.
#include <cstdio>
#include <cstring>
#include <string>

#include "sweda_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace sweda {
namespace {

constexpr int kFalha = ECFSW_TEMPO_ESGOTADO;
constexpr int kTexto = 8, kFecha = 12, kAbreDoc = 19, kInfo = 27;
constexpr std::size_t kMaxLinha = 52, kMaxBuffer = 287;
constexpr int kRepeteAbreComRelat = 1, kRepeteFimCnf = 3, kRepeteFimCnfVincPub = 5, kRepeteIniciaCnf = 6;
constexpr int kRepeteFimRelat = 9, kRepeteFimCnfVinc = 10;
constexpr int kPromocionais = 8;

const char* nulo(const char* t) { return t != nullptr ? t : "(null)"; }
bool v115() { return sw_eh(ECFSW_FIRMWARE_1_15); }
bool v1() { return ECFSW_versao_a_partir_de(ECFSW_FIRMWARE_1_0) != 0; }
bool a_partir_de_110() { return ECFSW_versao_a_partir_de(ECFSW_FIRMWARE_1_10) != 0 && !sw_eh(ECFSW_FIRMWARE_1_A); }
bool guarda_linhas() {
  const char m = sw_letra_modelo();
  return v115() && m >= 'I' && m <= 'L';
}
void marca_alterado() { ecfaux::ecfaux_marca_alterado(); }

// The openings here store 2 for a voucher and 1 for a linked one, and the closings store 0.
void documento_antigo(uint8_t tipo) {
  SWLOCAL_d.documento_antigo = tipo;
  marca_alterado();
}

// The command is the mode character, a 'D' on older firmware, then at most 52 characters of text;
// the rest of a longer line is dropped. A null text sends the mode alone.
int imprime_texto(char modo, const char* texto) {
  std::string t(1, modo);
  if (sw_antigo()) t += 'D';
  // The line feeds of a caller's line are blanks: the print text keeps
  // them for the gathered lines alone.
  if (texto != nullptr)
    for (std::size_t i = 0; i < kMaxLinha && texto[i] != '\0'; ++i) t += yv::printable(texto[i]);
  int r = (ECFSW_flags & ECFSW_FLAG_LINHAS_VALIDADAS) != 0 ? ECFSW_exec_repetindo(kTexto, t.c_str(), 0)
                                                           : ECFSW_exec_argum(kTexto, t.c_str());
  // Older printers get this pause after a failed line too.
  if (sw_antigo()) ECFSW_dorme_ms(750);
  return r;
}

// Lines waiting go before any other print; their failure never stops it.
void imprime_buffer() {
  // The first byte is the mode character whenever lines are waiting, so a '\0' there means there
  // is nothing to print.
  if (SWLOCAL_d.linhas[0] == '\0') return;
  int r = ECFSWAUX_dispara_impressao_linhas();
  if (r != 0) {
    loga(kLogResultado, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    // Dropped after a failure, so the next print does not send the same lines again.
    SWLOCAL_d.linhas[0] = '\0';
    marca_alterado();
  }
}

// Keeps one mode character at the front and the lines after it: "AB" and then "CD" leave
// "0AB\nCD\n". The 0 returned means stored, not printed; a later print failure is only logged by
// imprime_buffer.
int guarda_texto(char modo, const char* texto) {
  if (texto == nullptr) return ECFSW_ERRO_ARGUMENTO;
  char* b = SWLOCAL_d.linhas;
  // Printed like before any other print: a failure empties the buffer too,
  // so the new line is never cut against lines that stayed.
  if (std::strlen(texto) + std::strlen(b) + 2 > kMaxBuffer) imprime_buffer();
  std::size_t n = std::strlen(b);
  if (n == 0) b[n++] = modo;
  std::size_t tomados = 0;
  for (; texto[tomados] != '\0' && tomados < kMaxLinha && n < kMaxBuffer; ++tomados) b[n++] = yv::printable(texto[tomados]);
  // Only a line shorter than 52 characters gets a newline; one that fills the width, or was cut to
  // it, is followed directly by the next.
  if (texto[tomados] == '\0' && tomados < kMaxLinha && n < kMaxBuffer) b[n++] = '\n';
  b[n] = '\0';
  marca_alterado();
  return 0;
}

// A state query that fails counts as not at rest, so a closing is never taken as done on an
// unknown state.
bool em_repouso() {
  unsigned char e = 0;
  return ECFSW_le_estado_do_ecf(&e) == 0 && (e == 1 || e == 2);
}

// Zero asks for the default of four lines; a negative count sends no feed and returns 0. Gathered
// lines go first, or the blank space would come out above them.
int espaceja(int n) {
  loga(kLogEntrada, "espaceja(%d)", n);
  if (v115()) imprime_buffer();
  if (n == 0) n = 4;
  while (n > 0) {
    // The count travels as a single digit, so 20 lines go as 9, 9 and 2. A failure part way stops
    // the loop with the earlier feeds already printed.
    const int k = n > 9 ? 9 : n;
    std::string t = "9";
    if (sw_antigo()) t += 'D';
    t += static_cast<char>('0' + k);
    int r = ECFSW_exec_espera(kTexto, t.c_str());
    if (r != 0) return r;
    n -= k;
  }
  return 0;
}

// The X reading with S opens the report. A result of 1 or a pending reduction is logged and
// returned as success.
int abre_relatorio() {
  int r = ECFSW_leitura_x(1);
  loga(kLogEntrada, "abre_relatorio()=%d.", r);
  if (r == 1 || r == ECFSW_REDUCAO_PENDENTE) {
    loga(kLogResultado, "abre_relatorio()=%d, tratado como OK.", r);
    r = 0;
  }
  return r;
}

// Only a failed opening of the day reaches the caller, along with its repeat code. A report that
// does not open is logged and the call still returns 0.
int abre_com_relat() {
  loga(kLogEntrada, "abre_com_relat()");
  ECFSWAUX_o_que_repetir = 0;
  int r = ECFIF_abre();
  if (r != 0) {
    ECFSWAUX_o_que_repetir = kRepeteAbreComRelat;
    return r;
  }
  r = ECFIF_abre_relatorio();
  if (r != 0) loga(kLogResultado, "abre_com_relat()=%d, tratado como OK.", r);
  return 0;
}

int fim_relat() {
  ECFSWAUX_o_que_repetir = 0;
  loga(kLogResultado, "fim_relat()...");
  // Older firmware closes with its own command, and its result goes back without the check for a
  // printer at rest.
  if (sw_antigo()) return ECFSW_exec_espera1(kFecha, nullptr, 3);
  if (v115()) imprime_buffer();
  // On newer firmware the text command with no text ends the report, so gathered lines must be out
  // before it.
  int r = ECFSW_exec_espera1(kTexto, nullptr, 5);
  loga(kLogResultado, "fim_relat()=%d.", r);
  if (r == 0) return 0;
  // The command may fail after the report has already closed; a printer at rest settles it as
  // done.
  if (em_repouso()) {
    loga(kLogResultado, "fim_relat()=%d, tratado como OK.", r);
    return 0;
  }
  ECFSWAUX_o_que_repetir = kRepeteFimRelat;
  return r;
}

// Opens a non-fiscal voucher. indice counts from 1 while the table is read from 0, hence the
// indice - 1. Each failure goes through falha, which records that this opening is the step to
// repeat.
int inicia_cnf(int indice, const char* cpf) {
  loga(kLogResultado, "inicia_cnf(%d,%s)", indice, nulo(cpf));
  ECFSWAUX_o_que_repetir = 0;
  // Saved before anything can fail, because documentos_repete_inicia_cnf reads the index from
  // here.
  SWLOCAL_d.indice_cnf = static_cast<uint32_t>(indice);
  marca_alterado();
  unsigned char entrada[18];
  // The entry's contents are not used below; the read serves to stop an index the table refuses.
  int r = ECFIF_le_cnf(indice - 1, entrada);
  auto falha = [&](int f) {
    ECFSWAUX_o_que_repetir = kRepeteIniciaCnf;
    return f;
  };
  if (r != 0) return falha(r);
  if (!v1()) {
    ECFSW_dorme(1);
    r = ECFSW_exec_espera(kAbreDoc, nullptr);
    if (r == 0) documento_antigo(2);
    loga(kLogResultado, "inicia_cnf(%u,%s)=%d.", static_cast<unsigned>(indice - 1), nulo(cpf), r);
    return r != 0 ? falha(r) : 0;
  }
  // The voucher's group is the nearest '&' entry before it.
  int grupo = 0;
  // Walks back from the entry just before the voucher. With indice 5 and an '&' at position 2, k
  // goes 3, 2 and the group is 3; with no '&' it stays 0.
  for (int k = indice - 2; k >= 0; --k) {
    char bruto[16] = {};
    r = ECFSW_le_cnf(k, bruto);
    if (r != 0) return falha(r);
    if (bruto[0] == '&') {
      grupo = k + 1;
      break;
    }
  }
  char t[40];
  // Two digits of group, six blanks and the CPF padded or cut to 20 make 28 characters; firmware
  // from 1.10 on, except 1_A, gets "00" after them.
  std::snprintf(t, sizeof t, "%02d      %-20.20s%s", grupo, cpf != nullptr ? cpf : "",
                a_partir_de_110() ? "00" : "");
  r = ECFSW_exec_espera(kAbreDoc, t);
  loga(kLogResultado, "inicia_cnf(%u,%s)=%d.", static_cast<unsigned>(indice - 1), nulo(cpf), r);
  if (r != 0) return falha(r);
  // Reached only once the voucher is open; a failed opening returns earlier and leaves the
  // consumer data for the repeat.
  ECFIF_identifica_consumidor(0, nullptr);
  return 0;
}

void limpa_promocionais() { ECFSWAUX_limpa_linhas(SWLOCAL_d.publicit, kPromocionais); }

// Shared by two closings that differ in the name logged and the repeat code. A real failure
// returns before the promotional lines are cleared, so a repeat still has them.
int fim_cnf(const char* nome, int repete) {
  ECFSWAUX_o_que_repetir = 0;
  int r = sw_fecha_com_promocionais();
  loga(kLogResultado, "%s()=%d.", nome, r);
  if (r != 0 && !em_repouso()) {
    ECFSWAUX_o_que_repetir = repete;
    return r;
  }
  if (r != 0) loga(kLogResultado, "%s()=%d, tratado como OK.", nome, r);
  if (sw_antigo()) documento_antigo(0);
  limpa_promocionais();
  return 0;
}

// The payment form of the sale is not known here, so forms 1 to 10 are tried until one opens, the
// last one used first. COO 0123 with form 3 sends "00012303". If none opens, the error of the last
// attempt is returned.
int tenta_formas(const std::string& coo) {
  auto abre = [&](uint32_t forma) {
    char t[16];
    std::snprintf(t, sizeof t, "00%.4s%02u", coo.c_str(), forma);
    return ECFSW_exec_espera(kAbreDoc, t);
  };
  const uint32_t ultima = SWLOCAL_d.ultima_forma_pagamento;
  int r = 0;
  // A stored form outside 1 to 10 is not tried here, and the loop then goes through all ten.
  if (ultima >= 1 && ultima <= 10 && (r = abre(ultima)) == 0) return 0;
  for (uint32_t f = 1; f <= 10; ++f) {
    if (f == ultima) continue;
    if ((r = abre(f)) == 0) return 0;
  }
  return r;
}

int cnf_vinculado() {
  loga(kLogEntrada, "cnf_vinculado().");
  if (!v1()) {
    ECFSW_dorme(1);
    int r = ECFSW_exec_espera1(kAbreDoc, nullptr, 3);
    if (r == 0) documento_antigo(1);
    return r;
  }
  int r = sw_pagina(kInfo, '1');
  if (r != 0) return r;
  // Taken before the next command, whose reply would replace the one it is cut from.
  const std::string coo = sw_trecho(12, 15);
  if (!a_partir_de_110()) return tenta_formas(coo);
  std::string escolhida, maior;
  for (int g = 0; g < 12; ++g) {
    char e[33] = {};
    if ((r = ECFSW_le_vinculavel(g, e)) != 0) return r;
    // Built with a fixed length of 32, so an entry holding '\0' still has the characters that
    // compare and substr take.
    const std::string s(e, 32);
    // The first entry with the COO of the current document wins. Meanwhile maior keeps the highest
    // number seen; comparing text works because all have four digits.
    if (escolhida.empty() && s.compare(0, 4, coo) == 0) escolhida = s;
    if (maior.empty() || s.compare(0, 4, maior, 0, 4) > 0) maior = s;
  }
  if (escolhida.empty()) {
    // Without a match the highest entry is linked instead, unless ECFSW_nao_vincula_qualquer
    // forbids it or even the highest is 0000.
    if (ECFSW_nao_vincula_qualquer != 0 || maior.compare(0, 4, "0000") == 0) return ECFSW_RECUSADO;
    escolhida = maior;
  }
  const std::string t = "00" + escolhida.substr(0, 6) + std::string(20, ' ') + "01";
  return ECFSW_exec_espera(kAbreDoc, t.c_str());
}

int fim_cnf_vinc() {
  ECFSWAUX_o_que_repetir = 0;
  loga(kLogResultado, "fim_cnf_vinc()...");
  // This firmware closes with the argument "NN", and its result is returned as it is, with no
  // check for a printer at rest.
  if (sw_eh(ECFSW_FIRMWARE_1_A)) return ECFSW_exec_espera1(kFecha, "NN", 5);
  if (v115()) imprime_buffer();
  int r = ECFSW_exec_espera1(kFecha, nullptr, 6);
  loga(kLogResultado, "fim_cnf_vinc()=%d.", r);
  if (r != 0) {
    if (!em_repouso()) {
      ECFSWAUX_o_que_repetir = kRepeteFimCnfVinc;
      return r;
    }
    loga(kLogResultado, "fim_cnf_vinc()=%d, tratado como OK.", r);
  }
  if (sw_antigo()) documento_antigo(0);
  return 0;
}

}  // namespace

// Runs the opening again from what SWLOCAL_d kept. An empty CPF is passed as null, just as
// ECFIF_inicia_cnf does.
int documentos_repete_inicia_cnf() {
  return ECFSW_inicia_cnf(static_cast<int>(SWLOCAL_d.indice_cnf),
                          SWLOCAL_d.consumidor_cpf[0] != '\0' ? SWLOCAL_d.consumidor_cpf : nullptr);
}

}  // namespace sweda

using namespace sweda;

int ECFIF_imprime_linha(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLogResultado, "imprime_linha(%s)", nulo(texto));
    return guarda_linhas() ? guarda_texto('0', texto) : imprime_texto('0', texto);
  });
}

// Expanded lines are never gathered, since the buffer has one mode character for all its lines.
// Those waiting are printed first to keep the order.
int ECFIF_imprime_expandido(const char* texto) {
  return yv::guard(kFalha, [&] {
    loga(kLogResultado, "imprime_expandido(%s)", nulo(texto));
    imprime_buffer();
    return imprime_texto('2', texto);
  });
}

int ECFIF_espaceja(int n) { return yv::guard(kFalha, [=] { return espaceja(n); }); }

int ECFIF_abre_relatorio(void) { return yv::guard(kFalha, abre_relatorio); }

int ECFIF_leitura_x_com_relat(void) {
  int r = ECFIF_abre_relatorio();
  loga(kLogEntrada, "leitura_x_com_relat()=%d.", r);
  return r;
}

int ECFIF_abre_com_relat(void) { return yv::guard(kFalha, abre_com_relat); }

int ECFIF_tem_relger(void) { return ECFIF_versao_firmware == ECFSW_FIRMWARE_1_15 ? 1 : 0; }

int ECFIF_fim_relat(void) { return yv::guard(kFalha, fim_relat); }

int ECFIF_inicia_cnf(int indice) {
  return yv::guard(kFalha, [=] {
    loga(kLogEntrada, "inicia_cnf()...");
    return ECFSW_inicia_cnf(indice, SWLOCAL_d.consumidor_cpf[0] != '\0' ? SWLOCAL_d.consumidor_cpf : nullptr);
  });
}

int ECFSW_inicia_cnf(int indice, const char* cpf) { return yv::guard(kFalha, [&] { return inicia_cnf(indice, cpf); }); }

int ECFIF_fim_cnf(void) { return yv::guard(kFalha, [] { return fim_cnf("fim_cnf", kRepeteFimCnf); }); }

int ECFSW_fim_cnf_pub(void) { return ECFIF_fim_cnf(); }

int ECFSW_fim_cnf_vinc_pub(void) {
  return yv::guard(kFalha, [] { return fim_cnf("fim_cnf_vinc_pub", kRepeteFimCnfVincPub); });
}

int ECFIF_cnf_vinculado(void) { return yv::guard(kFalha, cnf_vinculado); }

int ECFIF_fim_cnf_vinc(void) { return yv::guard(kFalha, fim_cnf_vinc); }

// Firmware outside these two cases is sent nothing and the call returns 0.
int ECFIF_copia_de_cnf_vinculado(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "copia_de_cnf_vinculado()");
    if (sw_eh(ECFSW_FIRMWARE_1_A) || a_partir_de_110()) return ECFSW_exec_espera(kAbreDoc, "00");
    return 0;
  });
}
