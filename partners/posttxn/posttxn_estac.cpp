// The parking HTTP services answering in XML: TESMORA (consult and pay a ticket) and WPS (allowance, balance, pay, exemption).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dict.h"
#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

const char kFalhaAcesso[] = "Falha no acesso";

// The reference to a 512-byte array makes the compiler reject a pointer or a field of another
// size, so sizeof gives the real capacity and not the size of a pointer.
void copia(char (&campo)[512], const char* texto) { yv::copy_text(campo, sizeof campo, texto); }

// Every branch of the operations below ends here or in validado(), so the three fields change
// together. In this file cod_falha is 9 for a failed exchange and for a WPS refusal sent back for
// another try, 8 for a TESMORA refusal, and 0 where the result is YFIMTRN_RES_ENCERRADO.
void desfecho(YFIMTRN_estado& e, int timeout, int resultado, int cod_falha) {
  e.timeout = timeout;
  e.resultado = resultado;
  e.cod_falha = cod_falha;
}

std::string duas_casas(const FIXVAL& v) {
  char texto[40];
  _VALOR_vtoa(&v, texto, 2);
  return texto;
}

// A child's text read into a buffer of n bytes, in Latin-1 whatever the
// encoding the answer declares; empty when missing.
std::string texto_de(Documento& doc, int cursor, const char* nome, int n) {
  // The trailing () zeroes the buffer. The extraction's return code is ignored, so those zeros are
  // what turn a missing child into an empty string.
  std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(n)]());
  YXML_extrai_UTF8_texto_de_tag(&doc, cursor, nome, buffer.get(), n, 0);
  return buffer.get();
}

// ---- TESMORA ----

struct RespostaTesmora {
  // The amount stays as text because tesmora_calcula alone converts it; tesmora_confirma ignores
  // it, so an odd amount in a payment answer does not fail the payment.
  std::string mensagem_erro, data_hora_entrada, valor_a_pagar, minutos_restantes;
};

// The store and operator of "TESMORA_ESTAC.CFG", read at every request.
std::pair<std::string, std::string> loja_e_operador() {
  // The unique_ptr frees the dictionary on every return. The returned pair holds std::string
  // copies, built before the dictionary goes, so the pointers from YDIC_recupera do not outlive
  // it.
  std::unique_ptr<YDIC, void (*)(YDIC*)> dic(YDIC_constroi(), YDIC_destroi);
  if (!dic) return {};
  YDIC_muda_opcoes(dic.get(), YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(dic.get(), "TESMORA_ESTAC.CFG");
  const char* loja = YDIC_recupera(dic.get(), "loja");
  const char* operador = YDIC_recupera(dic.get(), "operador");
  // A key that is not found becomes an empty text, and the request still goes out with that
  // parameter empty.
  return {loja != nullptr ? loja : "", operador != nullptr ? operador : ""};
}

// Consult (operation 1, "Consultar") or pay (2, "Pagar"); false when the
// exchange failed or the answer lacks the element or its error message.
bool tesmora(const YFIMTRN_estado& e, const char* ticket, int operacao, const char* elemento, RespostaTesmora& r) {
  const auto [loja, operador] = loja_e_operador();
  PedidoHttp p{"TESMORA", 1, operacao, {}, {}, {}};
  p.parametros = {{"Loja", loja}, {"Operador", operador}, {"Cartao", ticket}, {"VrCompra", duas_casas(e.valor)}};
  p.cabecalhos = {"Accept-Encoding:", "Content-Type: application/xml; charset=UTF-8", "Accept: application/xml"};
  std::string corpo;
  // From here each failure returns before r is touched, so the caller must look at r after true
  // and not after false.
  if (http_get(p, corpo) != 0) return false;
  Documento doc;
  if (!doc.carrega(corpo) || YXML_posiciona_em_tag(&doc, 0, -1, elemento) != 0) return false;
  char mensagem[299] = {};
  if (YXML_extrai_UTF8_texto_de_tag(&doc, 0, "Mensagem_Erro", mensagem, sizeof mensagem, 0) != 0) return false;
  // An empty message is still a valid answer: what counts above is that the element is there.
  // recusou() later decides by length, so "" and "x" both pass as no error.
  r.mensagem_erro = mensagem;
  // Read as the partner sends them; only these three are used.
  r.data_hora_entrada = texto_de(doc, 0, "Data_Hora_Entrada", 20);
  r.valor_a_pagar = texto_de(doc, 0, "Valor_A_Pagar", 14);
  r.minutos_restantes = texto_de(doc, 0, "Minutos_Restantes", 4);
  return true;
}

// A message of fewer than two characters means no error.
bool recusou(const RespostaTesmora& r) { return r.mensagem_erro.size() >= 2; }

}  // namespace

// Returns 0 whatever happens; the outcome travels in e. The amount is parsed when the partner did
// not refuse, so a refusal with no usable amount is still reported with the partner's message and
// code 8, not as an access failure with code 9.
int tesmora_calcula(YFIMTRN_estado& e, const Itens& itens) {
  // The cast matches the %ld of the log formats below, whatever integer type the field has.
  const long cupom = static_cast<long>(e.cupom);
  const char* ticket = itens.item[0];
  RespostaTesmora r;
  // Zeroed before the exchange so that the failure and refusal branches cannot leave an amount
  // from an earlier call. The parsed amount waits in a_pagar and is copied in the success branch.
  _VALOR_atr_long(&e.valor_calculado, 0);
  FIXVAL a_pagar{};
  // An amount to pay that does not fit is an unusable answer, never another amount.
  if (!tesmora(e, ticket, 1, "Consultar", r) || (!recusou(r) && !le_dinheiro(r.valor_a_pagar.c_str(), a_pagar))) {
    loga("Tesmora-NEPOS_Consulta(%ld):[%s]", cupom, kFalhaAcesso);
    copia(e.exibicao, kFalhaAcesso);
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
  } else if (recusou(r)) {
    loga("Tesmora-NEPOS_Consulta(%ld):[%s]", cupom, r.mensagem_erro.c_str());
    // The refusal goes to the print text with no display time, while tesmora_confirma puts it on
    // the display for 10 seconds.
    copia(e.impressao, r.mensagem_erro.c_str());
    desfecho(e, 0, YFIMTRN_RES_REFAZER, 8);
  } else {
    loga("Tesmora-NEPOS_Consulta(%ld) ok [%s].", cupom, r.mensagem_erro.c_str());
    e.valor_calculado = a_pagar;
    // The text is Latin-1, like the values texto_de returns. A hex escape runs on while hex digits
    // follow, so these work because "s" and "n" come next; before a letter from a to f the literal
    // would have to be split.
    std::snprintf(e.impressao, sizeof e.impressao,
                  "Ticket %s deu entrada \xE0s %s\n    Restando %s min. de perman\xEAncia.\n", ticket,
                  r.data_hora_entrada.c_str(), r.minutos_restantes.c_str());
    desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
  }
  return 0;
}

// Follows the same three branches as the consult, but valor_calculado stays zero in all of them
// and a success shows a fixed text for 5 seconds.
int tesmora_confirma(YFIMTRN_estado& e, const Itens& itens) {
  const long cupom = static_cast<long>(e.cupom);
  RespostaTesmora r;
  _VALOR_atr_long(&e.valor_calculado, 0);
  if (!tesmora(e, itens.item[0], 2, "Pagar", r)) {
    loga("Tesmora-NEPOS_Paga(%ld):[%s]", cupom, kFalhaAcesso);
    copia(e.exibicao, kFalhaAcesso);
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
  } else if (recusou(r)) {
    loga("Tesmora-NEPOS_Paga(%ld):[%s]", cupom, r.mensagem_erro.c_str());
    copia(e.exibicao, r.mensagem_erro.c_str());
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 8);
  } else {
    loga("Tesmora-NEPOS_Paga(%ld) ok [%s].", cupom, r.mensagem_erro.c_str());
    copia(e.exibicao, "Estacionamento validado");
    desfecho(e, 5, YFIMTRN_RES_ENCERRADO, 0);
  }
  return 0;
}

namespace {

// ---- WPS ----

enum class OpWps { saldo = 1, paga = 2, isenta = 3, abona = 4 };

// The default tipo_retorno of 0 is also the success code, so these fields mean nothing until
// le_wps has returned true. The amounts and the time are filled for the balance operation alone.
struct RespostaWps {
  int32_t tipo_retorno = 0;
  std::string descricao;
  FIXVAL valor_total{}, valor_a_pagar{}, valor_pre_validado{};
  int32_t tempo_pre_validado = 0;
};

const char* elemento_wps(OpWps op) {
  switch (op) {
    case OpWps::saldo: return "consultarSaldoTicketResponse";
    case OpWps::paga: return "pagarTicketResponse";
    case OpWps::isenta: return "isentarTicketResponse";
    case OpWps::abona: return "abonarTicketResponse";
  }
  // Reached just for a value outside the enumerators; the cases return by themselves.
  return "";
}

// The step numbers of the answer reading, logged with their labels.
int passo_elemento(OpWps op) {
  switch (op) {
    case OpWps::saldo: return 91;
    case OpWps::paga: return 98;
    case OpWps::isenta: return 105;
    case OpWps::abona: return 112;
  }
  return 0;
}

// Returning false lets each check in le_wps log its step and leave in a single statement.
bool falha_wps(const char* rotulo, int passo) {
  loga("WPS,extraiu_dados_de_xml():%s[%d].", rotulo, passo);
  return false;
}

// The envelope's response element holds, in "return", an XML document of its
// own with the outcome.
bool le_wps(const std::string& corpo, OpWps op, RespostaWps& r) {
  // Cursor 0 is set on Body and cursor 1 is searched from there, so the response element is looked
  // for from Body and "return" is read through cursor 1.
  Documento envelope;
  if (!envelope.carrega(corpo)) return falha_wps("carrega", 80);
  if (YXML_posiciona_em_tag(&envelope, 0, -1, "Body") != 0) return falha_wps("Body", 85);
  if (YXML_posiciona_em_tag(&envelope, 1, 0, elemento_wps(op)) != 0)
    return falha_wps(elemento_wps(op), passo_elemento(op));
  char retorno[511] = {};
  if (YXML_extrai_UTF8_texto_de_tag(&envelope, 1, "return", retorno, sizeof retorno, 0) != 0)
    return falha_wps("return", 124);
  // The inner document was extracted as Latin-1 text, so it is loaded as such, whatever encoding
  // its own declaration names.
  Documento interno;
  if (!interno.carrega_latin1(retorno)) return falha_wps("carrega2", 132);
  // A code past 32 bits or no number would be read as another code (an
  // empty one as 0, validated).
  if (numero_de(interno, -1, "tipoRetorno", r.tipo_retorno) != Numero::lido) return falha_wps("tipoRetorno", 137);
  char descricao[63] = {};
  if (YXML_extrai_UTF8_texto_de_tag(&interno, -1, "descricaoRetorno", descricao, sizeof descricao, 0) != 0)
    return falha_wps("descricaoRetorno", 142);
  r.descricao = descricao;
  // The other operations skip this block, so their answers are accepted without amounts. The time
  // is more lenient than tipoRetorno: here just Numero::invalido fails, while there anything but
  // Numero::lido does.
  if (op == OpWps::saldo) {
    // An amount that does not fit makes the answer unusable, never another amount.
    if (!dinheiro_de(interno, "valorTotal", r.valor_total, false)) return falha_wps("valorTotal", 150);
    if (!dinheiro_de(interno, "valorAPagar", r.valor_a_pagar, false)) return falha_wps("valorAPagar", 151);
    if (!dinheiro_de(interno, "valorPreValidado", r.valor_pre_validado, false))
      return falha_wps("valorPreValidado", 152);
    if (numero_de(interno, -1, "tempoPreValidado", r.tempo_pre_validado, true) == Numero::invalido)
      return falha_wps("tempoPreValidado", 153);
  }
  loga("WPS,extraiu_dados_de_xml():%s[%d].", "ok", 156);
  return true;
}

// One operation; false when the exchange failed or the answer is unusable.
bool wps(const YFIMTRN_estado& e, const char* ticket, OpWps op, RespostaWps& r) {
  // The enumerator's value is sent on as the operation number, so renumbering OpWps would change
  // which operation is requested.
  PedidoHttp p{"WPS", 1, static_cast<int>(op), {{"numeroTicket", ticket}}, {}, {}};
  // An exemption carries the ticket alone. Balance and payment send tempoAbono as 0 even when
  // e.tempoAbono is 30, because the allowance is granted by its own request.
  if (op != OpWps::isenta) {
    char abono[24];
    // The longest int64_t takes 20 characters with its sign, so 24 bytes hold it with the
    // terminator.
    std::snprintf(abono, sizeof abono, "%" PRId64, op == OpWps::abona ? e.tempoAbono : int64_t{0});
    p.parametros.emplace_back("tempoAbono", abono);
  }
  if (op == OpWps::paga) p.parametros.emplace_back("valorPagamento", duas_casas(e.valorPagamento));
  p.cabecalhos = {"Accept-Encoding:", "Content-Type: application/xml; charset=UTF-8"};
  p.cabecalhos.emplace_back(op == OpWps::abona || op == OpWps::saldo
                                ? "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"
                                : "Accept: application/xml");
  std::string corpo;
  if (http_get(p, corpo) != 0) return false;
  return le_wps(corpo, op, r);
}

// Clears the display so that no earlier message stays beside the printed confirmation.
void validado(YFIMTRN_estado& e, const char* ticket) {
  std::snprintf(e.impressao, sizeof e.impressao, "Ticket %s validado.\n", ticket);
  e.exibicao[0] = '\0';
  desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
}

const char kFalhaWpsRefaz[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";

}  // namespace

// Makes up to two requests: the allowance when tempoAbono is positive, then the balance. A refused
// allowance ends the call with the partner's description, and the balance is not asked.
int wps_calcula(YFIMTRN_estado& e, const Itens& itens) {
  const char* ticket = itens.item[0];
  RespostaWps r;
  bool ok = true;
  if (e.tempoAbono > 0) {
    ok = wps(e, ticket, OpWps::abona, r);
    if (ok && r.tipo_retorno != 0) {
      copia(e.exibicao, r.descricao.c_str());
      desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
      return 0;
    }
  }
  if (ok) {
    // Starts from a fresh answer so that nothing of the allowance's outcome carries over into the
    // balance.
    r = RespostaWps{};
    ok = wps(e, ticket, OpWps::saldo, r);
  }
  // Also covers a failed allowance exchange, which skipped the balance request above.
  if (!ok) {
    loga("WPS_Consulta(%ld):[%s]", static_cast<long>(e.cupom), kFalhaAcesso);
    _VALOR_atr_long(&e.valor_calculado, 0);
    copia(e.exibicao, kFalhaWpsRefaz);
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
    return 0;
  }
  e.valor_calculado = r.valor_a_pagar;
  // The accepted codes depend on the operation: 3 counts as validated here but is a refusal in
  // wps_confirma, which accepts 2 instead.
  if (r.tipo_retorno == 0 || r.tipo_retorno == 3) {
    validado(e, ticket);
  } else {
    copia(e.exibicao, r.descricao.c_str());
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
  }
  return 0;
}

// Unlike the balance, no branch asks for the ticket again: even a failed exchange ends with
// YFIMTRN_RES_ENCERRADO and code 0, and the display text sends the customer to the parking's
// cashier.
int wps_confirma(YFIMTRN_estado& e, const Itens& itens) {
  RespostaWps r;
  _VALOR_atr_long(&e.valor_calculado, 0);
  if (!wps(e, itens.item[0], OpWps::paga, r)) {
    loga("WPS_Paga(%ld):[%s]", static_cast<long>(e.cupom), kFalhaAcesso);
    copia(e.exibicao, "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.");
    desfecho(e, 10, YFIMTRN_RES_ENCERRADO, 0);
  } else if (r.tipo_retorno == 0 || r.tipo_retorno == 2) {
    validado(e, itens.item[0]);
  } else {
    // Refused, yet the sale goes on: the operator sends the customer to the
    // parking's own cashier.
    copia(e.exibicao, r.descricao.c_str());
    desfecho(e, 10, YFIMTRN_RES_ENCERRADO, 0);
  }
  return 0;
}

// Shows the partner's description on success as well as on refusal, for 10 seconds; tipo_retorno
// decides just whether the step is closed or repeated.
int wps_isenta(YFIMTRN_estado& e, const Itens& itens) {
  RespostaWps r;
  _VALOR_atr_long(&e.valor_calculado, 0);
  if (!wps(e, itens.item[0], OpWps::isenta, r)) {
    loga("WPS_Isentar(%ld):[%s]", static_cast<long>(e.cupom), kFalhaAcesso);
    copia(e.exibicao, kFalhaWpsRefaz);
    desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
  } else {
    copia(e.exibicao, r.descricao.c_str());
    if (r.tipo_retorno == 0)
      desfecho(e, 10, YFIMTRN_RES_ENCERRADO, 0);
    else
      desfecho(e, 10, YFIMTRN_RES_REFAZER, 9);
  }
  return 0;
}

}  // namespace posttxn
