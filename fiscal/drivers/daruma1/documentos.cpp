// The Daruma documents that are not sales: non-fiscal vouchers, the linked
// vouchers over the payments kept from the last sale, and the management
// report fed from the line buffer.
#include <cstdio>
#include <cstring>
#include <string>

#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace daruma1 {
namespace {

// Ends a variable-length text inside an argument. The transport passes 0xFF through unfiltered, so
// it still marks the end of the field when it reaches the printer.
constexpr char kFimCampo = static_cast<char>(0xFF);
constexpr int kPrimeiroCnfImpresso = 3;  // vouchers 1 and 2 open nothing on the printer
// Left in drm_o_que_repetir for ECFIF_repete when a step fails. Each operation here needs its own
// nonzero value, since 0 is what the operations store when they start.
constexpr int kRepeteFimRelat = 1, kRepeteFimCnfVinc = 2, kRepeteAbreComRelat = 3, kRepeteFimCnf = 4;
constexpr const char* kArquivoTipoRelatorio = "YRELATG.TMP";

// The block keeps an absent consumer field as an empty text, while the opening functions take null
// for a field to be sent as blanks.
const char* ou_nulo(const char* t) { return t[0] != '\0' ? t : nullptr; }

// Cutting each text at its first byte is enough, because ou_nulo tests no other byte; the rest of
// the old text stays in the block.
void limpa_consumidor() {
  auto& b = drm_nvbloco;
  b.consumidor_cpf[0] = b.consumidor_nome[0] = b.consumidor_endereco[0] = '\0';
  marca_alterado();
}

void limpa_linhas() {
  drm_nvbloco.linhas[0] = '\0';
  marca_alterado();
}

// The lines still waiting go out before a closing; those the printer will
// not take are dropped.
void envia_linhas_pendentes(uint8_t bit) {
  if (drm_nvbloco.linhas[0] == '\0') return;
  int r = dispara_impressao_linhas();
  if (r != 0) {
    // The failure is not passed on, so the closing still goes ahead. The lines are dropped because
    // they would otherwise be printed in the next document.
    loga(bit, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    limpa_linhas();
  }
}

int inicia_cnf(int indice, const char* cpf, const char* nome, const char* endereco) {
  auto& b = drm_nvbloco;
  // The voucher's index is that of its amounts (1 to 20): another would
  // leave the open voucher closed under an index no amount goes to.
  if (indice < 1 || indice > 20) return FPDARUMA1_ERRO_ARGUMENTO;
  // Nothing is sent for these two, so the kept consumer and payments stay as they were. The block
  // alone records that the voucher is open.
  if (indice < kPrimeiroCnfImpresso) {
    b.indice_cnf = indice;
    marca_alterado();
    loga(kLog1, "inicia_cnf(%u), tratado como OK.", static_cast<unsigned>(indice));
    b.cnf_aberto = 1;
    b.dia = kDiaAberto;
    return 0;
  }
  char campos[kTamCamposConsumidor + 1];
  drm_campos_consumidor(campos, cpf, nome, endereco);
  int r = FPDARUMA1_exec_argum('F', 219, campos);
  loga(kLog1, "inicia_cnf(%u,%s,%s,%s)=%d.", static_cast<unsigned>(indice), texto_log(cpf), texto_log(nome),
       texto_log(endereco), r);
  // The index changes only with the voucher the printer opened.
  if (r == 0) {
    b.indice_cnf = indice;
    marca_alterado();
    // The consumer has now been used and the payments belong to an earlier document; left in
    // place, cnf_vinculado would open linked vouchers for them. After a refusal the block is
    // untouched and the opening can be tried again.
    limpa_consumidor();
    b.n_pagamentos = 0;
    std::memset(b.pagamentos, 0, sizeof b.pagamentos);
    b.cnf_aberto = 1;
    b.dia = kDiaAberto;
  }
  return r;
}

int registra_em_cnf(int indice, const char* valor) {
  if (indice < 1 || indice > 20 || valor == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  // Skips leading zeros to find out whether the amount is zero: "000" ends at the NUL and "0050"
  // stops at the 5. An empty text counts as zero too and answers 0 with nothing sent.
  const char* v = valor;
  while (*v == '0') ++v;
  if (*v == '\0') {
    loga(kLog1, "registra_em_cnf() com valor zero, tratado como OK.");
    return 0;
  }
  // The amount's 11 digits whole, or nothing is sent: its first 11 would
  // register another amount.
  const auto campo = quadro_serial::ecfaux_campo_valor(valor, 11);
  if (!campo) return FPDARUMA1_ERRO_ARGUMENTO;
  const std::string onze = *campo;
  int r;
  if (indice <= 2) {
    r = FPDARUMA1_exec_argum('F', indice == 1 ? 227 : 236, (onze + kFimCampo).c_str());
  } else {
    char n[4];
    // The argument is 25 characters: for voucher 7, "07", the 11 digits of the amount, "1" and 11
    // zeros.
    std::snprintf(n, sizeof n, "%02d", indice);
    r = FPDARUMA1_exec_argum('F', 220, (n + onze + "1" + std::string(11, '0')).c_str());
  }
  loga(kLog1, "registra_em_cnf(%u,%s)=%d.", static_cast<unsigned>(indice), valor, r);
  return r;
}

int fim_cnf() {
  drm_o_que_repetir = 0;
  // A voucher of index 1 or 2 was never opened on the printer, so closing it just clears the block
  // below.
  if (drm_nvbloco.indice_cnf >= kPrimeiroCnfImpresso) {
    const char* t[ecfaux::kLinhasPublicit];
    for (int k = 0; k < ecfaux::kLinhasPublicit; ++k)
      t[k] = drm_nvbloco.publicit[k].usada == 1 ? drm_nvbloco.publicit[k].texto : nullptr;
    int r = FPDARUMA1_cnf_fechamento(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    loga(kLog1, "fim_cnf()=%d.", r);
    // The printer may have closed the voucher although its answer was lost. Sending the closing
    // again would then fail, so an idle printer counts as success.
    if (r != 0 && drm_ocioso()) {
      loga(kLog1, "fim_cnf()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r != 0) {
      // Returning here keeps the promotional lines and cnf_aberto, so a repeated closing prints
      // the same texts.
      drm_o_que_repetir = kRepeteFimCnf;
      return r;
    }
  }
  ecfaux::ecfaux_limpa_linhas(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit);
  drm_nvbloco.cnf_aberto = 0;
  marca_alterado();
  return 0;
}

int cnfcd_abertura(int forma, int quantos, const char* coo, const char* valor, const char* cpf, const char* nome,
                   const char* endereco) {
  // Each number whole in its digits (form and copies 2, COO 6, amount 12),
  // or nothing is sent: their last digits would open another voucher.
  const auto c = quadro_serial::ecfaux_campo_valor(coo, 6), v = quadro_serial::ecfaux_campo_valor(valor, 12);
  if (forma < 0 || forma > 99 || quantos < 0 || quantos > 99 || !c || !v) return FPDARUMA1_ERRO_ARGUMENTO;
  char cabeca[8];
  // Form 3 with one copy gives "0301". With the COO and the amount, 22 digits come before the
  // consumer fields.
  std::snprintf(cabeca, sizeof cabeca, "%02d%02d", forma, quantos);
  char campos[kTamCamposConsumidor + 1];
  drm_campos_consumidor(campos, cpf, nome, endereco);
  const std::string a = cabeca + *c + *v + campos;
  int r = FPDARUMA1_exec_argum('F', 212, a.c_str());
  loga(kLog1, "cnfcd_abertura(%u,%u,%s,%s,%s)=%d.", static_cast<unsigned>(forma), static_cast<unsigned>(quantos),
       texto_log(coo), texto_log(valor), texto_log(cpf), r);
  if (r == 0) limpa_consumidor();
  return r;
}

// Tries the kept payments from the newest to the oldest. With three kept, index 2 goes first; if
// the printer refuses it, it is removed and index 1 is tried. The consumer stays through refusals
// and is cleared by the first opening that succeeds.
int cnf_vinculado() {
  limpa_linhas();
  auto& b = drm_nvbloco;
  // The count comes from the persistent block and could hold up to 255, while the table has 30
  // entries; the limit keeps the index below inside it.
  if (b.n_pagamentos > 30) b.n_pagamentos = 30;
  while (b.n_pagamentos > 0) {
    const FPDARUMA1_pagamento_guardado p = b.pagamentos[b.n_pagamentos - 1];
    // The extra byte guarantees a NUL even when the stored field is filled to its last byte.
    char coo[sizeof p.coo + 1] = {}, valor[sizeof p.valor + 1] = {};
    std::memcpy(coo, p.coo, sizeof p.coo);
    std::memcpy(valor, p.valor, sizeof p.valor);
    int r = FPDARUMA1_cnfcd_abertura(static_cast<int>(p.forma), 1, coo, valor, ou_nulo(b.consumidor_cpf),
                                     ou_nulo(b.consumidor_nome), ou_nulo(b.consumidor_endereco));
    // Codes 1 and 19 rule out this payment alone, so the search goes on. Any other failure, such
    // as a time-out, returns with the payment still kept for another call.
    if (r != 0 && r != FPDARUMA1_RECUSADO && r != FPDARUMA1_FORA_DA_TABELA) return r;
    b.pagamentos[--b.n_pagamentos] = {};
    marca_alterado();
    if (r == 0) return 0;
  }
  return FPDARUMA1_RECUSADO;
}

// A closing of a linked voucher or report: the waiting lines, the command,
// the idle printer counting as closed.
int fecha(const char* nome, int comando, int repete) {
  drm_o_que_repetir = 0;
  loga(kLog1, "%s()...", nome);
  // Must come before the closing command, because the lines need the document still open.
  envia_linhas_pendentes(kLog1);
  int r = FPDARUMA1_exec_argum('F', comando, nullptr);
  loga(kLog1, "%s()=%d.", nome, r);
  if (r != 0 && drm_ocioso()) {
    loga(kLog1, "%s()=%d, tratado como OK.", nome, r);
    r = 0;
  }
  if (r != 0) {
    drm_o_que_repetir = repete;
    return r;
  }
  drm_nvbloco.cnf_aberto = 0;
  marca_alterado();
  return 0;
}

int c85_abrir_relatorio(int tipo) {
  loga(kLog2, "c85_abrir_relatorio(%d)", tipo);
  // Two digits: another number would open another report.
  if (tipo < 0 || tipo > 99) return FPDARUMA1_ERRO_ARGUMENTO;
  limpa_linhas();
  int r = executa_leitura("056");
  if (r != 0) return r;
  // A '2' at position 5, the first data byte of the register, makes the open non-fiscal voucher be
  // closed first. If that closing fails, the report is not opened.
  if (resposta_em(5) == '2' && (r = ECFIF_fim_cnf()) != 0) return r;
  char t[4];
  std::snprintf(t, sizeof t, "%02d", tipo);
  return FPDARUMA1_exec_argum('F', 230, t);
}

int abre_relatorio() {
  int tipo = FPDARUMA1_tipo_relger, lido = 0;
  if (ecfaux::ecfaux_le_numero_de_arquivo(kArquivoTipoRelatorio, 2, &lido) == 1) tipo = lido;
  int r = ECFIF_c85_abrir_relatorio(tipo);
  loga(kLog2, "abre_relatorio(%d)=%d.", tipo, r);
  // A type refused as an argument, for example one read from the file, is replaced by the default.
  // The second answer is returned as it is, without the tolerance below.
  if (r == FPDARUMA1_ERRO_ARGUMENTO) {
    r = ECFIF_c85_abrir_relatorio(FPDARUMA1_tipo_relger);
    loga(kLog2, "assume padrao: abre_relatorio(%d)=%d.", FPDARUMA1_tipo_relger, r);
    return r;
  }
  // An answer of 0 therefore does not prove that a report is open; lines printed afterwards may
  // still find none.
  if (r == FPDARUMA1_REDUCAO_PENDENTE || r == FPDARUMA1_RECUSADO) {
    loga(kLog1, "abre_relatorio()=%d, tratado como OK.", r);
    return 0;
  }
  return r;
}

// A failure to start the day is returned and can be repeated. A failure to open the report is
// logged and answered with 0, since the day has started by then.
int abre_com_relat() {
  drm_o_que_repetir = 0;
  int r = ECFIF_abre();
  if (r != 0) {
    drm_o_que_repetir = kRepeteAbreComRelat;
    return r;
  }
  r = ECFIF_abre_relatorio();
  if (r != 0) loga(kLog1, "abre_com_relat()=%d, tratado como OK.", r);
  return 0;
}

}  // namespace
}  // namespace daruma1

using namespace daruma1;

namespace {
// The failure answer given to yv::guard is the same code as a bad argument, so a caller cannot
// tell the two apart.
constexpr int kFalha = FPDARUMA1_ERRO_ARGUMENTO;
}

int FPDARUMA1_inicia_cnf(int indice, const char* cpf, const char* nome, const char* endereco) {
  return yv::guard(kFalha, [&] { return inicia_cnf(indice, cpf, nome, endereco); });
}

int ECFIF_inicia_cnf(int indice) {
  loga(kLog2, "inicia_cnf()...");
  const auto& b = drm_nvbloco;
  // These pointers lead into the block itself. That works because inicia_cnf copies the fields
  // into its argument before it clears them.
  return FPDARUMA1_inicia_cnf(indice, ou_nulo(b.consumidor_cpf), ou_nulo(b.consumidor_nome),
                              ou_nulo(b.consumidor_endereco));
}

int FPDARUMA1_registra_em_cnf(int indice, const char* valor) {
  return yv::guard(kFalha, [&] { return registra_em_cnf(indice, valor); });
}

int ECFIF_registra_em_cnf(int indice, const char* valor) {
  loga(kLog1, "registra_em_cnf()...");
  return FPDARUMA1_registra_em_cnf(indice, valor);
}

int FPDARUMA1_cnf_fechamento(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                             const char* l6, const char* l7, const char* l8) {
  return yv::guard(kFalha, [&] {
    const char* const t[] = {l1, l2, l3, l4, l5, l6, l7, l8};
    int r = FPDARUMA1_exec_argum('F', 226, (drm_linhas_de_fecho(t, 8) + kFimCampo).c_str());
    // When the printer refuses the closing with texts (code 1), a plain closing without them is
    // sent, so the voucher can still close though its promotional lines are not printed. Other
    // failures are returned unchanged.
    return r == FPDARUMA1_RECUSADO ? FPDARUMA1_exec_argum('F', 229, nullptr) : r;
  });
}

int ECFIF_fim_cnf(void) { return yv::guard(kFalha, fim_cnf); }

int FPDARUMA1_cnfcd_abertura(int forma, int quantos, const char* coo, const char* valor, const char* cpf,
                             const char* nome, const char* endereco) {
  return yv::guard(kFalha, [&] { return cnfcd_abertura(forma, quantos, coo, valor, cpf, nome, endereco); });
}

int ECFIF_cnf_vinculado(void) { return yv::guard(kFalha, cnf_vinculado); }

int ECFIF_fim_cnf_vinc(void) {
  return yv::guard(kFalha, [] { return fecha("fim_cnf_vinc", 214, kRepeteFimCnfVinc); });
}

int FPDARUMA1_cnfcd_reimpressao(void) {
  return yv::guard(kFalha, [] { return FPDARUMA1_exec_argum('F', 217, nullptr); });
}

int FPDARUMA1_cnfcd_segunda_via(void) {
  return yv::guard(kFalha, [] { return FPDARUMA1_exec_argum('F', 216, nullptr); });
}

int ECFIF_copia_de_cnf_vinculado(void) {
  loga(kLog2, "copia_de_cnf_vinculado()");
  return FPDARUMA1_cnfcd_reimpressao();
}

int ECFIF_c85_abrir_relatorio(int tipo) {
  return yv::guard(kFalha, [&] { return c85_abrir_relatorio(tipo); });
}

int ECFIF_abre_relatorio(void) { return yv::guard(kFalha, abre_relatorio); }

int ECFIF_fim_relat(void) {
  return yv::guard(kFalha, [] { return fecha("fim_relat", 232, kRepeteFimRelat); });
}

int ECFIF_abre_com_relat(void) { return yv::guard(kFalha, abre_com_relat); }
