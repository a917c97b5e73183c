// The Epson driver's documents besides the fiscal coupon: non-fiscal
// receipts, the withdrawals and supplies the driver keeps itself until the
// closing prints their sum, linked receipts opened from the recorded
// payments with their reprint and second copy, management reports, and the
// line buffer through which report and linked-receipt lines reach the
// printer; each closing recovering what the printer did all the same.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "epson2.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace epson2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;
using quadro2::termina;
using quadro2::texto_log;

// Codes left in ecfaux_codigo_repete when an operation fails, telling ECFIF_repete what to run
// again. Operations set it to 0 as they start, so a success leaves nothing to repeat.
constexpr int kRepeteC85 = 3, kRepeteCnfVinculado = 12, kRepeteReimpressao = 13, kRepeteSegundaVia = 14,
              kRepeteFimCnf = 15, kRepeteFimCnfVinc = 16, kRepeteFimRelat = 17, kRepeteIniciaCnf = 22,
              kRepeteRegistraEmCnf = 29;
// The general refusal. abre_relatorio tolerates this same value as OK, so it should not be given
// to a failure that must reach the caller there.
constexpr int kRecusa = 1;
constexpr int kSemMemoria = FPEPSON2_SEM_MEMORIA;
// An exclusive bound: indexes 0 to 20 are accepted.
constexpr int kMaxIndiceCnf = 21;
// Indexes of the withdrawal and the supply, which the driver keeps itself.
constexpr int kSangria = 1, kSuprimento = 2;
// The pending lines go out before they would pass this length.
constexpr std::size_t kLimitePendentes = 764;
// The copy handed to the maker's text call.
constexpr std::size_t kTamCopiaPendentes = 865;
// Answers of a line print that the printer refused for the document open.
constexpr int kLinhaRecusada1 = 1, kLinhaRecusada24 = 24;

bool sangria_ou_suprimento(int32_t indice) { return indice == kSangria || indice == kSuprimento; }
// Folds an empty text into null, so that later code has a single "absent" to test for.
const char* ou_nulo(const char* t) { return t != nullptr && t[0] != '\0' ? t : nullptr; }
bool tem(const char* t) { return ou_nulo(t) != nullptr; }

// Set while the pending lines are being printed, so that a report reopened
// from within does not print them again.
bool imprimindo_pendentes = false;

// The total sits in the block as raw bytes, so it is copied in and out rather than read through a
// uint64_t pointer. The field must hold at least eight bytes.
uint64_t total_pago() {
  uint64_t v;
  std::memcpy(&v, ecflocal_d.total_pago, sizeof v);
  return v;
}
// Stores the total and marks the block changed in one step; the sum should not be written any
// other way, or the change would go unmarked.
void define_total_pago(uint64_t v) {
  std::memcpy(ecflocal_d.total_pago, &v, sizeof v);
  quadro2::ecfaux_marca_alterado();
}

// A failure to clear the customer is only logged, because it must not undo a document that has
// already been opened.
void limpa_cliente() {
  int r = ECFIF_identifica_consumidor(0, nullptr);
  if (r != 0) loga(kLogSaida, "identifica_consumidor()=%d, tratado como OK.", r);
}

// A non-fiscal receipt starts: its value, payments and total begin empty.
void inicia_documento_cnf() {
  // Runs after the opening, since the opening call still needs the customer's data that this
  // erases. It leaves rep_indice_cnf alone: inicia_cnf has just set it and the closing depends on
  // it.
  limpa_cliente();
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
  ecflocal_d.n_pagamentos = 0;
  ecflocal_d.n_pagamentos_cupom = 0;
  define_total_pago(0);
  quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
}

}  // namespace

void limpa_pendentes() {
  // Ending the text at its first byte is enough, because the buffer is measured with strlen
  // wherever it is used.
  ecflocal_d.linhas_pendentes[0] = '\0';
  ecflocal_d.pendentes_extra = 0;
  quadro2::ecfaux_marca_alterado();
}

namespace {

// Drops the document but keeps the day's state as it stands.
void termina_documento() { quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia()); }

// The closing message of the used promotional lines.
std::string mensagem_publicit() {
  // Only the lines in use are joined, in order. It must be built before limpa_apos_fim_cnf, which
  // wipes them.
  std::string m;
  for (int k = 0; k < quadro2::kLinhasPublicit; ++k)
    if (quadro2::linha_usada(quadro2::linhas_publicit(), k)) m += linha_da_mensagem(k);
  return m;
}

int chama_int(int slot, int n) {
  int r = chama_fornecedor<int(int)>(slot, [&](auto f) { return f(n); });
  loga(kLogFornecedor, "%s(%d)=%d.", nome_funcao(slot), n, r);
  return r;
}

// ---- Non-fiscal receipts ----

int inicia_cnf(unsigned indice) {
  // For a withdrawal or a supply nothing is sent to the printer: the document exists only in the
  // driver's block until fim_cnf. Any other index opens a real receipt.
  loga(kLogEntrada, "inicia_cnf(%u)...", indice);
  quadro2::ecfaux_codigo_repete = 0;
  // Stored before the outcome is known, so that a repeat after a failure still finds the index.
  ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
  quadro2::ecfaux_marca_alterado();
  int r = 0;
  if (sangria_ou_suprimento(static_cast<int32_t>(indice))) {
    inicia_documento_cnf();
  } else {
    const char *cpf = ou_nulo(ecflocal_d.cliente_cpf_cnpj), *nome = ou_nulo(ecflocal_d.cliente_nome),
               *end = ou_nulo(ecflocal_d.cliente_endereco);
    r = epson_garante_sessao();
    if (r == 0)
      r = abre_com_cliente({kNaoFiscalAbrirComprovante, kScuNaoFiscalAbrirComprovante,
                            "EPSON_NaoFiscal_Abrir_Comprovante", "EPSON_SCU_NaoFiscal_Abrir_ComprovanteEX"},
                           cpf, nome, end, tem(cpf) || tem(nome) || tem(end) ? 2 : 1);
    // An error answer is overruled when the printer's state shows the receipt open after all.
    // Results from QUADRO2_VINCULO up are left alone, since there the printer did not refuse
    // anything.
    if (r != 0 && r < QUADRO2_VINCULO && estado_em({kEstadoNaoFiscal})) {
      loga(kLogSaida, "inicia_cnf()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r == 0) inicia_documento_cnf();
  }
  loga(kLogSaida, "inicia_cnf(%u)=%d.", indice, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteIniciaCnf;
  return r;
}

// Expects valor as digits already scaled to the printer's decimals. The SCU generation has a
// 13-digit field and is not told the decimals; the other has 11 digits and receives casas_valor
// with them.
int vende_em_cnf(unsigned indice, const std::string& valor) {
  if (indice >= kMaxIndiceCnf) return ECFIF_ERRO_ARGUMENTO;
  int r = epson_garante_sessao();
  if (r != 0) return r;
  std::string i = std::to_string(indice);
  if (geracao_scu()) {
    if (valor.size() > 13) return ECFIF_ERRO_ARGUMENTO;
    std::string v = zeros(valor, 13);
    loga(kLogEntrada, "EPSON_SCU_NaoFiscal_Vender_ItemEX(%s;%s)...", i.c_str(), v.c_str());
    return chama_fornecedor<int(char*, char*)>(kScuNaoFiscalVenderItem,
                                              [&](auto f) { return f(i.data(), v.data()); });
  }
  if (valor.size() > 11) return ECFIF_ERRO_ARGUMENTO;
  std::string v = zeros(valor, 11);
  const int cv = casas_valor;
  loga(kLogEntrada, "EPSON_NaoFiscal_Vender_Item(%s;%s;%u)...", i.c_str(), v.c_str(), cv);
  return chama_fornecedor<int(char*, char*, int)>(kNaoFiscalVenderItem,
                                                 [&](auto f) { return f(i.data(), v.data(), cv); });
}

// An empty text passes, so emptiness has to be caught by other checks.
bool so_digitos(const char* t) {
  for (; *t != '\0'; ++t)
    if (*t < '0' || *t > '9') return false;
  return true;
}

// The withdrawal's or supply's amount, scaled, fits the maker's field.
bool cabe_na_sangria(const std::string& valor) { return valor.size() <= (geracao_scu() ? 13u : 11u); }

// The registered amounts, scaled to the printer's decimals.
int soma_escalada(uint64_t soma, std::string* saida) {
  // A casas_valor of 0 means the decimals have not been read yet, so they are fetched on first
  // need.
  if (casas_valor == 0) {
    int r = epson_le_casas_decimais();
    if (r != 0) return r;
  }
  // The sum is kept in hundredths, and three decimals only need one more digit: 1234 stays "1234"
  // with two and becomes "12340" with three. No other count of decimals is handled.
  if (casas_valor != 2 && casas_valor != 3) return FPEPSON2_DECIMAIS;
  *saida = std::to_string(casas_valor == 3 ? soma * 10 : soma);
  return 0;
}

// A withdrawal or supply takes its amount at the closing: a sum the maker's
// field cannot hold is refused now, while the registration can still be
// told apart; the sum stays as it was. With soma_ja false it only tells
// whether the value would be refused.
int soma_a_sangria(const char* valor, bool soma_ja) {
  // No field holds more than 13 digits: a longer value, or a sum past them
  // already (a damaged block), never fits, and the sum stays far inside 64
  // bits.
  constexpr uint64_t kAlemDoCampo = 10000000000000ULL;
  const auto lido = yv::decimal_value(valor, kAlemDoCampo - 1);
  // The length test also refuses long runs of leading zeros. With both terms under 10000000000000,
  // the addition below stays under twice that and cannot overflow.
  if (std::strlen(valor) > 13 || !so_digitos(valor) || !lido || total_pago() >= kAlemDoCampo)
    return ECFIF_ERRO_ARGUMENTO;
  const uint64_t soma = total_pago() + *lido;
  std::string escalada;
  int r = soma_escalada(soma, &escalada);
  if (r != 0) return r;
  // The field is tested after scaling. With three decimals and the 11-digit field, a sum of
  // 9999999999 still fits as 99999999990, while 10000000000 would take twelve digits and is
  // refused.
  if (!cabe_na_sangria(escalada)) return ECFIF_ERRO_ARGUMENTO;
  if (soma_ja) define_total_pago(soma);
  return 0;
}

// Works in two phases: checks that leave through recusa and touch nothing, then the registration
// proper, which leaves its failures through fim so that they can be repeated.
int registra_em_cnf(unsigned indice, const char* valor) {
  loga(kLogEntrada, "registra_em_cnf(%u,%s)...", indice, texto_log(valor));
  // A refused registration changes nothing: not the document's index and
  // value the closing prints, the sum, nor what ECFIF_repete runs.
  auto recusa = [](int r) {
    loga(kLogSaida, "registra_em_cnf()=%d.", r);
    return r;
  };
  if (valor == nullptr || valor_zero(valor) || !so_digitos(valor) ||
      indice >= static_cast<unsigned>(kMaxIndiceCnf))
    return recusa(ECFIF_ERRO_ARGUMENTO);
  // A receipt must have been started by inicia_cnf; the test is on the driver's own note of the
  // open document, not on the printer's state.
  if (quadro2::doc_aberto() != quadro2::kNaoFiscal) return recusa(kRecusa);
  const bool guardada = sangria_ou_suprimento(static_cast<int32_t>(indice));
  // A trial run that adds nothing. Only an argument error is a refusal here; a failure to read the
  // decimals passes on and comes up again in the second call, where it is recorded for the repeat.
  if (guardada && soma_a_sangria(valor, false) == ECFIF_ERRO_ARGUMENTO) return recusa(ECFIF_ERRO_ARGUMENTO);
  // From here on the block changes, so every check that must leave it intact belongs above this
  // line.
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
  quadro2::copia_para_bloco(quadro2::valores().bloco.rep_valor, valor);
  auto fim = [](int r) {
    loga(kLogSaida, "registra_em_cnf()=%d.", r);
    if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteRegistraEmCnf;
    return r;
  };
  if (guardada) {
    // The amount is only added to the running total. Several registrations under one withdrawal
    // are summed and printed as a single amount at the closing.
    int r = soma_a_sangria(valor, true);
    if (r != 0) return fim(r);
    loga(kLogSaida, "registra_em_cnf(), tratado como OK.");
    quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
    return 0;
  }
  std::string v;
  // An ordinary item is sold at the printer at once, so no total is kept for it and the sum is put
  // back to 0.
  int r = escala_valor(valor, &v, false);
  if (r == 0) r = vende_em_cnf(indice, v);
  if (r == 0) {
    define_total_pago(0);
    quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
  }
  return fim(r);
}

// Expects the session's decimals to be known and valor scaled to them, as soma_escalada does. A
// length beyond the field is refused rather than cut, since a cut would print another amount.
int sangria_suprimento(int tipo, const std::string& valor, const std::string& mensagem) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (!cabe_na_sangria(valor) || (tipo != kSangria && tipo != kSuprimento)) return ECFIF_ERRO_ARGUMENTO;
  // This generation's calls carry the value and its decimals but no message, so mensagem goes
  // unused on this branch.
  if (!geracao_scu()) {
    std::string v = zeros(valor, 11);
    const int cv = casas_valor;
    const int slot = tipo == kSangria ? kNaoFiscalSangria : kNaoFiscalFundoTroco;
    loga(kLogEntrada, "%s(%s;%u)...", nome_funcao(slot), v.c_str(), cv);
    return chama_fornecedor<int(char*, int)>(slot, [&](auto f) { return f(v.data(), cv); });
  }
  std::string v = zeros(valor, 13);
  std::string m = campo(mensagem.c_str(), 0, static_cast<int>(mensagem.size()));
  // The maker's numbering is the reverse of the driver's: a withdrawal, 1 here, is sent as "2",
  // and a supply, 2 here, as "1".
  std::string k = tipo == kSangria ? "2" : "1";
  loga(kLogEntrada, "EPSON_SCU_NaoFiscal_Sangria_Fundo_TrocoEX(%s;%s;%s)...", k.c_str(), v.c_str(), m.c_str());
  return chama_fornecedor<int(char*, char*, char*)>(kScuNaoFiscalSangriaFundoTroco,
                                                   [&](auto f) { return f(k.data(), v.data(), m.data()); });
}

// Runs only once the receipt is closed or cancelled: a repeat of a failed closing still needs the
// sum and the promotional lines. rep_indice_cnf is kept.
void limpa_apos_fim_cnf() {
  quadro2::ecfaux_limpa_linhas(quadro2::linhas_publicit(), quadro2::kLinhasPublicit);
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  define_total_pago(0);
}

// Takes one of three ways: a coupon open at the printer is closed as a sale, a withdrawal or
// supply is printed from the driver's sum, and an ordinary receipt is closed at the printer.
int fim_cnf_do_documento() {
  if (estado_em({kEstadoCupom})) return ECFIF_fim_venda();
  loga(kLogEntrada, "fim_cnf()...");
  quadro2::ecfaux_codigo_repete = 0;
  std::string mensagem = mensagem_publicit();
  int r = 0;
  if (sangria_ou_suprimento(ecflocal_d.rep_indice_cnf)) {
    // With no non-fiscal document noted there is nothing to print; r stays 0 and the clearing
    // below still runs.
    if (quadro2::doc_aberto() != quadro2::kNaoFiscal) {
      loga(kLogSaida, "fim_cnf_simulado(), tratado como OK.");
    } else if (valor_zero(ecflocal_d.rep_valor) || total_pago() == 0) {
      // Nothing registered (every registration refused) is a withdrawal of
      // zero: cancelled, never printed as 0,00.
      r = ECFIF_canc_cupom();
    } else {
      std::string total;
      r = soma_escalada(total_pago(), &total);
      // Returns before anything is cleared, so the sum survives for the repeat.
      if (r != 0) return termina("fim_cnf", r, kRepeteFimCnf);
      r = sangria_suprimento(ecflocal_d.rep_indice_cnf, total, mensagem);
      // The printer has no document of it: its state says nothing about the
      // withdrawal, which is printed or still waits here for the repeat.
      if (r == 0) {
        limpa_apos_fim_cnf();
        termina_documento();
      }
      return termina("fim_cnf", r, kRepeteFimCnf);
    }
  } else {
    r = epson_garante_sessao();
    // Here the message is a separate call made before the closing, and its answer is ignored. The
    // SCU generation takes the message inside the closing call itself.
    if (r == 0 && !geracao_scu()) {
      // The promotional lines are a courtesy: the receipt closes without them.
      chama_texto(kFiscalImprimirMensagem, mensagem);
      r = chama_int(kNaoFiscalFecharComprovante, 1);
    } else if (r == 0) {
      std::string um = "1";
      r = chama_fornecedor<int(char*, char*)>(kScuNaoFiscalFecharComprovante,
                                             [&](auto f) { return f(um.data(), mensagem.data()); });
      loga(kLogFornecedor, "EPSON_SCU_NaoFiscal_Fechar_ComprovanteEX(1;%s)=%d.", mensagem.c_str(), r);
    }
  }
  loga(kLogSaida, "fim_cnf()=%d.", r);
  if (r == 0) {
    limpa_apos_fim_cnf();
    // Reported as failed, yet the printer has no document open: the closing did happen, so it is
    // cleared up like a success. Without this a repeat would try to close a receipt that is gone.
    termina_documento();
  } else if (r < QUADRO2_VINCULO && estado_em({kEstadoSemDia, kEstadoLivre})) {
    loga(kLogSaida, "fim_cnf()=%d, tratado como OK.", r);
    r = 0;
    limpa_apos_fim_cnf();
    termina_documento();
  } else if (r < QUADRO2_VINCULO && estado_em({kEstadoNaoFiscal})) {
    if (ECFIF_canc_cupom() == 0) limpa_apos_fim_cnf();
  }
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimCnf;
  return r;
}

// ---- Linked receipts ----

int abre_ccd(const char* cpf_in, const char* nome_in, const char* end_in) {
  // Opens the linked receipt for the last recorded payment and, when the printer refuses it, for
  // the ones before it in turn.
  int r = epson_garante_sessao();
  if (r != 0) return r;
  // Lines left from an earlier document must not come out on this receipt.
  limpa_pendentes();
  char cpf[21], nome[31], end[80];
  if (quadro2::ecfaux_formata_dados_cliente(cpf, nome, end, cpf_in, nome_in, end_in) != 0) return kRecusa;
  std::string id = std::string(cpf).substr(0, 14);
  // Trims trailing blanks; when there is nothing else, "not found" plus one wraps to 0 and the
  // text ends up empty.
  id.erase(id.find_last_not_of(' ') + 1);
  // Each refused payment is taken off the list, so the loop ends when none is left. Of three
  // payments, with the third refused and the second accepted, one remains for a later linked
  // receipt.
  while (true) {
    if (ecflocal_d.n_pagamentos == 0) return kRecusa;
    const int n = ecflocal_d.n_pagamentos;
    const Pagamento& p = ecflocal_d.pagamentos[n - 1];
    std::string forma = std::to_string(p.indice);
    if (geracao_scu()) {
      // The payment's position counted from 1, which is n itself because the last one is used.
      std::string numero = std::to_string(n), um = "1";
      loga(kLogEntrada, "EPSON_SCU_NaoFiscal_Abrir_CCDEX(%s;%s;%s;%s;%s;%s;%s)...", numero.c_str(), forma.c_str(),
           um.c_str(), um.c_str(), id.c_str(), nome, end);
      r = chama_fornecedor<int(char*, char*, char*, char*, char*, char*, char*)>(
          kScuNaoFiscalAbrirCcd,
          [&](auto f) { return f(numero.data(), forma.data(), um.data(), um.data(), id.data(), nome, end); });
    } else {
      char valor[sizeof p.valor];
      // The stored field may lack a terminator, so it is copied and ended by force before being
      // read as text.
      std::memcpy(valor, p.valor, sizeof valor);
      valor[sizeof valor - 1] = '\0';
      if (valor_zero(valor)) return ECFIF_ERRO_ARGUMENTO;
      // The answer is not looked at here: if the reading failed, casas_valor is neither 2 nor 3
      // and the receipt is refused just below.
      if (casas_valor == 0) epson_le_casas_decimais();
      std::string v = valor;
      // The recorded value is in hundredths, so three decimals only add a digit: "1234" becomes
      // "12340".
      if (casas_valor == 3) v += '0';
      else if (casas_valor != 2) return kRecusa;
      std::string um = "1";
      const int cv = casas_valor;
      loga(kLogEntrada, "EPSON_NaoFiscal_Abrir_CCD(%s;%s;%u;%s)...", forma.c_str(), v.c_str(), cv, um.c_str());
      r = chama_fornecedor<int(char*, char*, int, char*)>(
          kNaoFiscalAbrirCcd, [&](auto f) { return f(forma.data(), v.data(), cv, um.data()); });
    }
    // The state is asked before the payment is given up: if the receipt did open, trying an
    // earlier payment would be wrong.
    if (r != 0 && r < QUADRO2_VINCULO && estado_em({kEstadoVinculado})) {
      loga(kLogSaida, "cnf_vinculado()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r == 0) {
      // The customer is forgotten only after success, so a repeat of a failed opening can still
      // print it.
      limpa_cliente();
      --ecflocal_d.n_pagamentos;
      if (ecflocal_d.n_pagamentos_cupom > 0) --ecflocal_d.n_pagamentos_cupom;
      quadro2::ecfaux_marca_alterado();
      return 0;
    }
    // A failure of this kind is no judgement on the payment, so the list is left intact for the
    // repeat.
    if (r >= QUADRO2_VINCULO) return r;
    // The printer refused this payment: the one before may take it.
    --ecflocal_d.n_pagamentos;
    quadro2::ecfaux_marca_alterado();
  }
}

int cnf_vinculado() {
  loga(kLogEntrada, "cnf_vinculado()...");
  quadro2::ecfaux_codigo_repete = 0;
  // The paper is checked before a payment is spent on a receipt that could not be printed.
  int r = epson_verifica_papel(opcoes.papel);
  if (r == 0)
    r = abre_ccd(ou_nulo(ecflocal_d.cliente_cpf_cnpj), ou_nulo(ecflocal_d.cliente_nome),
                 ou_nulo(ecflocal_d.cliente_endereco));
  // Marked open whatever the outcome: the next state read puts it right.
  quadro2::define_documento(quadro2::kVinculado, quadro2::kDiaAberto);
  return termina("cnf_vinculado", r, kRepeteCnfVinculado);
}

// Shared by the reprint and the second copy, which differ only in the maker's function and the
// repeat code. The driver's note of the open document is not touched.
int copia_ccd(const char* nome, int slot, int slot_scu, int codigo) {
  loga(kLogEntrada, "%s()...", nome);
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_verifica_papel(opcoes.papel);
  if (r == 0) r = epson_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(geracao_scu() ? slot_scu : slot);
  return termina(nome, r, codigo);
}

// Pending lines go out before a closing; when they cannot, they are given up.
void dispara_ou_descarta() {
  // Giving the lines up keeps them from blocking a closing, or from coming out in the next
  // document.
  int r = epson_dispara_impressao_linhas();
  if (r != 0) {
    loga(kLogBruto, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    limpa_pendentes();
  }
}

int fim_relat();

// Closes the linked receipt or the report; the printer having the other
// open closes that one.
int fecha_ccd_ou_relatorio(const char* nome, unsigned char outro, int (*do_outro)(), int slot, int codigo) {
  // The state asked here is the printer's, not the driver's note, so an application that mixes up
  // the two closings still closes what is really open. The forwarded closing then finds its own
  // document and does not hand it back.
  if (estado_em({outro})) return do_outro();
  loga(kLogEntrada, "%s()...", nome);
  quadro2::ecfaux_codigo_repete = 0;
  // The buffered lines belong to the document being closed, so they have to reach the printer
  // first.
  dispara_ou_descarta();
  int r = epson_garante_sessao();
  if (r == 0 && !geracao_scu()) {
    r = chama_int(slot, 1);
  } else if (r == 0) {
    // The SCU generation closes both kinds with one function; slot matters only for the other
    // generation.
    r = chama_texto(kScuNaoFiscalFecharCcdRg, "1");
  }
  // Refused, but with no document left at the printer: it is closed already, and the error is
  // dropped.
  if (r != 0 && r < QUADRO2_VINCULO && estado_em({kEstadoSemDia, kEstadoLivre})) {
    loga(kLogBruto, "%s()=%d, tratado como OK.", nome, r);
    r = 0;
  }
  if (r == 0) termina_documento();
  loga(kLogBruto, "%s()=%d.", nome, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = codigo;
  return r;
}

int fim_cnf_vinc() {
  return fecha_ccd_ou_relatorio("fim_cnf_vinc", kEstadoRelatorio, ECFIF_fim_relat, kNaoFiscalFecharCcd,
                                kRepeteFimCnfVinc);
}

int fim_relat() {
  return fecha_ccd_ou_relatorio("fim_relat", kEstadoVinculado, ECFIF_fim_cnf_vinc, kNaoFiscalFecharRelatorio,
                                kRepeteFimRelat);
}

// ---- Management reports ----

int c85_abrir_relatorio(int tipo) {
  loga(kLogEntrada, "c85_abrir_relatorio(%d)...", tipo);
  quadro2::ecfaux_codigo_repete = 0;
  // The type is kept in the block before the opening is tried, so that a repeat asks for the same
  // report.
  ecflocal_d.rep_tipo_relatorio = tipo;
  quadro2::ecfaux_marca_alterado();
  int r = epson_garante_sessao();
  if (r == 0) {
    // A report reopened for the lines being printed goes on with them.
    if (!imprimindo_pendentes) limpa_pendentes();
    const bool scu = geracao_scu();
    // The two generations write a negative type differently: -1 becomes "4294967295" for the SCU
    // call and "-1" for the other.
    std::string t = scu ? std::to_string(static_cast<unsigned>(tipo)) : std::to_string(tipo);
    r = chama_texto(scu ? kScuNaoFiscalAbrirRelatorio : kNaoFiscalAbrirRelatorio, t);
  }
  if (r == 0) quadro2::define_documento(quadro2::kRelatorioGerencial, quadro2::estado_dia());
  loga(kLogSaida, "c85_abrir_relatorio(%d)=%d", tipo, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteC85;
  return r;
}

// The report type comes from YRELATG.TMP when a number can be read from it, and otherwise from
// FPEPSON2_tipo_relger.
int abre_relatorio() {
  loga(kLogEntrada, "abre_relatorio()...");
  int tipo = FPEPSON2_tipo_relger;
  int lido = 0;
  if (quadro2::ecfaux_le_numero_de_arquivo("YRELATG.TMP", 2, &lido) != 0) tipo = lido;
  int r = ECFIF_c85_abrir_relatorio(tipo);
  loga(kLogSaida, "abre_relatorio()=%d.", r);
  // A type the printer does not accept falls back to the default once, so a bad number in the file
  // does not keep reports from opening.
  if (r == ECFIF_ERRO_ARGUMENTO) {
    r = ECFIF_c85_abrir_relatorio(FPEPSON2_tipo_relger);
    loga(kLogVinculo, "assume padrao: abre_relatorio()=%d.", r);
  }
  // Both answers become 0, so a 0 from here does not prove that a report was opened.
  // imprime_pendentes accepts that and simply tries its lines once more.
  if (r == FPEPSON2_DIA || r == kRecusa) {
    loga(kLogBruto, "abre_relatorio()=%d, tratado como OK.", r);
    r = 0;
  }
  return r;
}

// ---- The line buffer ----

int acumula_linha(const char* texto) {
  if (texto == nullptr) texto = "";
  if (FPEPSON2_colunas_ecf < 1) return ECFIF_ERRO_ARGUMENTO;
  // Measures the caller's text before it is cut to the columns, plus two. With 700 characters
  // pending, a text of 62 gives 764 and is stored, while one of 63 makes the pending lines go out
  // first.
  if (std::strlen(ecflocal_d.linhas_pendentes) + std::strlen(texto) + 2 > kLimitePendentes) {
    int r = epson_dispara_impressao_linhas();
    if (r != 0) return r;
  }
  std::string linha;
  for (const char* p = texto; *p != '\0' && linha.size() < static_cast<std::size_t>(FPEPSON2_colunas_ecf); ++p)
    linha += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
  // An empty text becomes one blank, so that it still takes up a line on the paper.
  if (linha.empty()) linha = " ";
  linha += '\n';
  std::string todas = std::string(ecflocal_d.linhas_pendentes) + linha;
  // A print under way (its reopened report) left the lines in place.
  if (todas.size() >= sizeof ecflocal_d.linhas_pendentes) return ECFIF_ERRO_ARGUMENTO;
  std::memcpy(ecflocal_d.linhas_pendentes, todas.c_str(), todas.size() + 1);
  quadro2::ecfaux_marca_alterado();
  return 0;
}

// Sends all pending lines in one call and, when the printer refuses them for its document state,
// brings a report into place and tries once more. copia must stay valid through both calls.
int imprime_pendentes(char* copia) {
  int r = epson_garante_sessao();
  if (r == 0) r = chama_texto(kNaoFiscalImprimirLinhaEX, copia);
  unsigned char estado = 0;
  if ((r == kLinhaRecusada1 || r == kLinhaRecusada24) && le_estado_do_ecf(&estado) == 0) {
    // The lines were refused for the document open: the report reopened
    // takes them.
    int a = -1;
    // Which document is in the way decides the step: a linked receipt or a report is closed first,
    // and with none open the report is simply opened. In any other state, such as an open coupon,
    // a stays -1 and nothing is retried.
    if (estado == kEstadoVinculado) {
      chama_int(kNaoFiscalFecharCcd, 1);
      a = ECFIF_abre_relatorio();
    } else if (estado == kEstadoSemDia || estado == kEstadoLivre) {
      a = ECFIF_abre_relatorio();
    } else if (estado == kEstadoRelatorio) {
      chama_int(kNaoFiscalFecharRelatorio, 1);
      a = ECFIF_abre_relatorio();
    }
    if (a == 0) r = chama_texto(kNaoFiscalImprimirLinhaEX, copia);
  }
  if (r == kLinhaRecusada1 || r == kLinhaRecusada24) {
    loga(kLogSaida, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    // Answers 0 with the lines still in the block, so a caller must not take 0 to mean an empty
    // buffer; acumula_linha tests the size again for this reason.
    return 0;
  }
  if (r == 0) limpa_pendentes();
  return r;
}

// Prints at once, without the buffer. The style tags put in front do not count towards the line
// width.
int imprime_linha_formatada(int estilo, const char* texto) {
  if (texto == nullptr) texto = "";
  if (FPEPSON2_colunas_ecf < 1) return ECFIF_ERRO_ARGUMENTO;
  int r = epson_garante_sessao();
  if (r != 0) return r;
  std::string linha = estilo == 0 ? "<DT>" : estilo == 1 ? "<AL><AA>" : "";
  const int largura = FPEPSON2_colunas_ecf;
  int n = 0;
  for (const char* p = texto; *p != '\0' && n < largura; ++p) {
    linha += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
    ++n;
    // Style 2 puts a blank after each character, and the blanks count: with five columns "ABC"
    // becomes "A B C" and the line is full.
    if (estilo == 2 && n < largura) {
      linha += ' ';
      ++n;
    }
  }
  loga(kLogEntrada, "EPSON_NaoFiscal_Imprimir_Linha(%s)...", linha.c_str());
  r = chama_texto(kNaoFiscalImprimirLinha, linha);
  if (r == kLinhaRecusada1 || r == kLinhaRecusada24) {
    loga(kLogSaida, "imprime_linha()=%d, tratado como OK.", r);
    r = 0;
  }
  return r;
}

int imprime_linha(const char* texto) {
  int r = acumula_linha(texto);
  loga(kLogBruto, "imprime_linha(%s)=%d.", texto_log(texto), r);
  return r;
}

int imprime_expandido(const char* texto) {
  // This line goes out immediately, so the lines buffered before it must be printed first or the
  // order on paper would be reversed.
  if (ecflocal_d.linhas_pendentes[0] != '\0') dispara_ou_descarta();
  int r = imprime_linha_formatada(1, texto);
  loga(kLogBruto, "imprime_expandido(%s)=%d.", texto_log(texto), r);
  return r;
}

int inicio_nao_icms() {
  loga(kLogEntrada, "inicio_nao_icms()...");
  loga(kLogSaida, "inicio_nao_icms()=%d.", ECFIF_NAO_SUPORTADO);
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

int fim_cnf() { return fim_cnf_do_documento(); }

int epson_dispara_impressao_linhas() {
  // The flag stops a flush from starting another: reopening a report in the middle of a print
  // comes back through here and has to find nothing to do.
  if (imprimindo_pendentes || ecflocal_d.linhas_pendentes[0] == '\0') return 0;
  // Allocated without throwing, so that a lack of memory gives a plain result and leaves the lines
  // pending.
  std::unique_ptr<char[]> copia(new (std::nothrow) char[kTamCopiaPendentes]);
  if (copia == nullptr) return kSemMemoria;
  // The zeros supply the terminator, because the copy below takes only the characters.
  std::memset(copia.get(), 0, kTamCopiaPendentes);
  std::memcpy(copia.get(), ecflocal_d.linhas_pendentes, std::strlen(ecflocal_d.linhas_pendentes));
  imprimindo_pendentes = true;
  int r = imprime_pendentes(copia.get());
  imprimindo_pendentes = false;
  return r;
}

}  // namespace epson2

namespace {

using namespace epson2;

// What an operation answers when it could not run at all (out of memory).
constexpr int kSemMemoriaFora = FPEPSON2_SEM_MEMORIA;

template <typename F>
int guarda(F&& f) {
  return yv::guard(kSemMemoriaFora, std::forward<F>(f));
}

}  // namespace

extern "C" {

// The C entries from here on only add the guard. Some are also called from inside the driver:
// abre_relatorio goes through ECFIF_c85_abrir_relatorio, so a failure there comes back as a result
// code that it can weigh.
int ECFIF_inicia_cnf(unsigned indice) {
  return guarda([&] { return inicia_cnf(indice); });
}
int ECFIF_registra_em_cnf(unsigned indice, const char* valor) {
  return guarda([&] { return registra_em_cnf(indice, valor); });
}
int ECFIF_fim_cnf(void) { return guarda(epson2::fim_cnf); }
int ECFIF_cnf_vinculado(void) { return guarda(cnf_vinculado); }
int ECFIF_fim_cnf_vinc(void) { return guarda(fim_cnf_vinc); }
int FPEPSON2_cnfcd_reimpressao(void) {
  return guarda([] {
    return copia_ccd("cnfcd_reimpressao", kNaoFiscalReimprimirCcd, kScuNaoFiscalReimprimirCcd, kRepeteReimpressao);
  });
}
int FPEPSON2_cnfcd_segunda_via(void) {
  return guarda([] {
    return copia_ccd("cnfcd_segunda_via", kNaoFiscalNovaViaCcd, kScuNaoFiscalNovaViaCcd, kRepeteSegundaVia);
  });
}
int ECFIF_c85_abrir_relatorio(int tipo) {
  return guarda([&] { return c85_abrir_relatorio(tipo); });
}
int ECFIF_abre_relatorio(void) { return guarda(abre_relatorio); }
int ECFIF_fim_relat(void) { return guarda(fim_relat); }
int ECFIF_imprime_linha(const char* texto) {
  return guarda([&] { return imprime_linha(texto); });
}
int ECFIF_imprime_expandido(const char* texto) {
  return guarda([&] { return imprime_expandido(texto); });
}
int ECFIF_inicio_nao_icms(void) { return guarda(inicio_nao_icms); }

}  // extern "C"
