// The ticket-validation SOAP services: WPST (allowance by purchase value, balance, payment, exemption) and AVCESTACI (allowance), with envelopes written by the XML writer and posted over HTTP.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

// Sends one parking-ticket operation to a SOAP service and turns the code in the reply into the
// state the caller reads. Each public function hands a constant Operacao and the ticket to
// executa. It calls troca, which builds and posts the envelope and unwraps the reply into a
// Retorno. executa then maps the code to texts, timeout, result and failure code in
// YFIMTRN_estado, by separate rules for the two services. Only wpst_confirma chains two
// operations. termina closes each call and returns 0 whatever happened, so a failure shows only in
// the state.
const char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kFalhaAcesso[] = "Falha no acesso";
const char kFalhaCaixa[] = "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.";

// The WPST service namespace belongs to the partner's deployment: a setting
// of its files, with this default.
const char kChaveNsWpst[] = "namespace";
const char kNsWpstPadrao[] = "urn:validacaoTicketsService";

enum class Modo { saldo = 0, abono = 2, paga = 3, isenta = 4 };

// What varies between operations. The mode picks the tags of the request body and, for WPST, the
// rules for the reply's code. The name is both the element sent and, with "Response" added, the
// element looked for in the reply, so the two cannot drift apart.
struct Operacao {
  const char* nome;
  Modo modo;
  bool avcestaci;
  int operacao;          // of the settings files
  const char* linha_falha;  // logged with the ticket on the failure outcome
};

const Operacao kSaldo{"consultarSaldoTicket", Modo::saldo, false, 1, "WPST,consultarTicket(%s):[%s]"};
const Operacao kAbono{"abonarTicketPorValorCompra", Modo::abono, false, 5,
                      "WPST,abonarTicketPorValorCompra(%s):[%s]"};
const Operacao kPaga{"pagarTicket", Modo::paga, false, 2, "WPST,pagarTicket(%s):[%s]"};
const Operacao kIsenta{"isentarTicket", Modo::isenta, false, 3, "WPST,isentarTicket(%s):[%s]"};
// Shares its name, mode and operation number with kAbono. The avcestaci flag alone switches the
// prefixes, service namespace, tag spelling, path, extra "tarifa" tag and code rules, and leaves
// the token out.
const Operacao kAbonoAvc{"abonarTicketPorValorCompra", Modo::abono, true, 5,
                         "AVCESTACI,abonarTicketPorValorCompra(%s):[%s]"};

std::string dinheiro(const FIXVAL& v) {
  char t[40];
  _VALOR_vtoa(&v, t, _VALOR_centavos);
  return t;
}

// The purchase value granting the allowance: what the customer did not pay
// at the parking already.
FIXVAL valor_compra(const YFIMTRN_estado& e) {
  if (_VALOR_se_zero(&e.valor) == 0) return e.valor;
  FIXVAL r{};
  _VALOR_op_menos(&r, &e.valor, &e.valorPagamento);
  // A payment above the purchase makes the difference negative, and then the whole purchase
  // counts: 50.00 less 8.00 gives 42.00, but 50.00 less 60.00 gives 50.00 again.
  return _VALOR_se_zero(&r) < 0 ? e.valor : r;
}

// The request envelope; false when the writer failed.
bool envelope(const YFIMTRN_estado& e, const Operacao& op, const char* ticket, const char* ns_web, std::string& saida) {
  Documento doc;
  const char* env = op.avcestaci ? "x" : "soapenv";
  const char* svc = op.avcestaci ? "urn" : "web";
  // From here r carries the first writer error. Each step runs only while r is 0, so a failure
  // skips all the later ones and is tested once at the end.
  int r = YXML_escritorNS_cria(&doc, env, "Envelope", nullptr);
  if (r == 0) r = YXML_escritorNS_escreve_atributo(&doc, "xmlns", env, kEnvelopeNs, nullptr);
  const char* ns_svc = op.avcestaci ? "urn:moduloServer-IdmServer" : ns_web;
  if (r == 0) r = YXML_escritorNS_escreve_atributo(&doc, "xmlns", svc, ns_svc, nullptr);
  if (r == 0) r = YXML_escritorNS_abre_elemento(&doc, env, "Header", nullptr);
  // Header is closed at once, so that Body becomes its sibling. Body, the operation and the
  // envelope stay open until the writer is closed.
  if (r == 0) r = YXML_escritor_fecha_elemento(&doc);
  if (r == 0) r = YXML_escritorNS_abre_elemento(&doc, env, "Body", nullptr);
  if (r == 0) r = YXML_escritorNS_abre_elemento(&doc, svc, op.nome, nullptr);
  const auto tag = [&](const char* nome, const std::string& texto) {
    if (r == 0) r = YXML_escritor_grava_tag(&doc, nome, texto.c_str());
  };
  // The two services spell this tag with a different first letter.
  tag(op.avcestaci ? "NumeroTicket" : "numeroTicket", ticket);
  switch (op.modo) {
    case Modo::saldo: {
      char abono[24];
      std::snprintf(abono, sizeof abono, "%" PRId64, e.tempoAbono);
      tag("tempoAbono", abono);
      break;
    }
    case Modo::abono:
      tag("valorCompra", dinheiro(valor_compra(e)));
      if (op.avcestaci) tag("tarifa", "1");
      break;
    case Modo::paga:
      tag("valorPagamento", dinheiro(e.valorPagamento));
      tag("tempoAbono", "0");
      break;
    case Modo::isenta:
      break;
  }
  char* texto = nullptr;
  if (r == 0) r = YXML_fecha_escritor(&doc);
  if (r == 0) r = YXML_grava_xml_em_string(&doc, &texto);
  if (r != 0 || texto == nullptr) return false;
  // Copied into the caller's string, which then does not depend on the local document.
  saida = texto;
  return true;
}

// The request's path: a forced one, or the fixed one under "path_base".
std::string caminho(YURL_CTX* h, bool avcestaci) {
  const char* path = YURL_pega_path(h);
  if (YURL_usando_path_forcado(h)) return std::string("/") + (path != nullptr ? path : "");
  const char* fixo = avcestaci ? "WS/ws.dll/soap/IdmServer" : "parkingplustickets/ws/validacaoTicketsService";
  // The configured base replaces the first segment of the fixed path, and its leading slashes are
  // skipped because one is added here. With "//loja" the WPST path becomes
  // "/loja/ws/validacaoTicketsService", and the AVCESTACI one "/loja/ws.dll/soap/IdmServer".
  if (const char* base = YURL_cfg_le_token(h, "path_base")) {
    while (*base == '/') ++base;
    return std::string("/") + base + std::strchr(fixo, '/');
  }
  return std::string("/") + fixo;
}

struct Retorno {
  int32_t tipo = 0;
  std::string descricao;
  FIXVAL valor_total{}, valor_a_pagar{}, valor_pre_validado{};
  int32_t tempo_pre_validado = 0;
};

// invalida: the reply or the request cannot be used; the failure outcome
// without a transport failure.
enum class Troca { ok, falhou, invalida, sem_resposta, sem_pedido };

// The inner document of the response's "return".
Troca le_retorno(const std::string& corpo, const Operacao& op, Retorno& r) {
  // Two documents are read in turn: the SOAP envelope, and the XML that the "return" element
  // carries as plain text. A missing Body, response element or "return", or an inner text that
  // does not load, gives sem_resposta, which executa treats as no answer rather than as a failure.
  Documento envelope;
  const std::string resposta = std::string(op.nome) + "Response";
  char texto[512] = {};
  if (!envelope.carrega(corpo) || YXML_posiciona_em_tag(&envelope, 0, -1, "Body") != 0 ||
      YXML_posiciona_em_tag(&envelope, 1, 0, resposta.c_str()) != 0 ||
      YXML_extrai_UTF8_texto_de_tag(&envelope, 1, "return", texto, sizeof texto, 0) != 0)
    return Troca::sem_resposta;
  Documento interno;
  if (!interno.carrega_latin1(texto)) return Troca::sem_resposta;
  // A code past 32 bits or no number would be read as another code (an
  // empty one as 0, validated).
  switch (numero_de(interno, -1, "tipoRetorno", r.tipo)) {
    case Numero::ausente: return Troca::ok;
    case Numero::invalido:
      loga("%s: tipoRetorno fora da faixa.", op.avcestaci ? "AVCESTACI" : "TOKENWPS");
      return Troca::invalida;
    case Numero::lido: break;
  }
  char descricao[63] = {};
  if (YXML_extrai_UTF8_texto_de_tag(&interno, -1, "descricaoRetorno", descricao, sizeof descricao, 0) != 0)
    return Troca::ok;
  r.descricao = descricao;
  // An exemption reads no amounts, so valor_a_pagar stays zero and executa stores that zero as the
  // calculated value.
  if (op.modo != Modo::isenta) {
    // An amount that does not fit would be taken as another amount to pay.
    for (auto [nome, v] : {std::pair<const char*, FIXVAL*>{"valorTotal", &r.valor_total},
                           {"valorAPagar", &r.valor_a_pagar}, {"valorPreValidado", &r.valor_pre_validado}}) {
      if (!dinheiro_de(interno, nome, *v, true)) {
        loga("%s: %s fora da faixa.", op.avcestaci ? "AVCESTACI" : "TOKENWPS", nome);
        return Troca::invalida;
      }
    }
    // Only an unusable number refuses the reply here; an absent one is accepted.
    if (numero_de(interno, -1, "tempoPreValidado", r.tempo_pre_validado, true) == Numero::invalido) {
      loga("%s: tempoPreValidado fora da faixa.", op.avcestaci ? "AVCESTACI" : "TOKENWPS");
      return Troca::invalida;
    }
  }
  return Troca::ok;
}

Troca troca(const YFIMTRN_estado& e, const Operacao& op, const char* ticket, Retorno& r) {
  // The token goes into a header line of its own: a CR or LF in it would
  // add header lines of the caller's to the request.
  if (!op.avcestaci && !yv::one_line(e.token)) {
    loga("TOKENWPS: token com CR ou LF recusado.");
    return Troca::invalida;
  }
  PedidoHttp p{op.avcestaci ? "AVCESTACI" : "WPST", 1, op.operacao, {}, {}, {}};
  // Set by the callback below, which http_get runs, to tell an envelope that could not be written
  // from a missing address or a transport error.
  bool sem_envelope = false;
  p.prepara = [&](YURL_CTX* h) {
    const char* ns = YURL_cfg_le_token(h, kChaveNsWpst);
    std::string corpo;
    if (!envelope(e, op, ticket, ns != nullptr && ns[0] != '\0' ? ns : kNsWpstPadrao, corpo)) {
      sem_envelope = true;
      return false;
    }
    const char* endereco = YURL_le_endereco(h);
    if (endereco == nullptr) return false;
    // caminho's result starts with a slash, so it follows the address directly.
    const std::string url = std::string(YURL_prefixo_protocolo(h)) + "//" + endereco + caminho(h, op.avcestaci);
    YURL_guarda_default_url(h, url.c_str());
    YURL_guarda_http_version(h, "1.1");
    YURL_guarda_http_dados(h, corpo.data(), static_cast<int>(corpo.size()));
    YURL_guarda_comando_http(h, YURL_CMD_POST);
    return true;
  };
  p.cabecalhos = {"Accept: text/xml", "Accept-Encoding:", "Content-Type: application/xml; charset=UTF-8",
                  "Accept: application/xml", "Connection: close"};
  // An empty token sends no header at all, rather than one without a value.
  if (!op.avcestaci && e.token[0] != '\0') p.cabecalhos.push_back(std::string("TokenWPS: ") + e.token);
  std::string corpo;
  const int rc = http_get(p, corpo);
  // Tested before rc, so that a request never written ends as sem_pedido, which changes no
  // outcome, whatever code http_get returned.
  if (sem_envelope) return Troca::sem_pedido;
  if (rc != 0) {
    loga("%s: falha %d em YURL.", op.avcestaci ? "AVCESTACI" : "TOKENWPS", rc);
    return Troca::falhou;
  }
  return le_retorno(corpo, op, r);
}

// Sets the three outcome fields together, so that none keeps a value from an earlier step.
void desfecho(YFIMTRN_estado& e, int timeout, int resultado, int cod_falha) {
  e.timeout = timeout;
  e.resultado = resultado;
  e.cod_falha = cod_falha;
}

void validado(YFIMTRN_estado& e, const char* ticket) {
  std::snprintf(e.impressao, sizeof e.impressao, "Ticket %s validado.", ticket);
}

void falha(YFIMTRN_estado& e, const Operacao& op, const char* ticket) {
  // linha_falha is itself the format string: each Operacao must supply exactly two %s, the ticket
  // first and the message second.
  loga(op.linha_falha, ticket, kFalhaAcesso);
  // The amount is zeroed but impressao is left alone; executa clears it itself when the exchange
  // failed or was unusable. An unknown code therefore keeps the earlier printed text.
  _VALOR_atr_long(&e.valor_calculado, 0);
  yv::copy_text(e.exibicao, sizeof e.exibicao, kFalhaCaixa);
  desfecho(e, 10, YFIMTRN_RES_ENCERRADO, 9);
}

// Shows the service's own description to the customer. A successful exemption uses it too, with
// the closing result and failure code 0.
void recusa(YFIMTRN_estado& e, const Retorno& r, int resultado, int cod_falha) {
  yv::copy_text(e.exibicao, sizeof e.exibicao, r.descricao);
  desfecho(e, 10, resultado, cod_falha);
}

template <std::size_t N>
bool um_de(int32_t tipo, const int32_t (&lista)[N]) {
  for (int32_t t : lista)
    if (t == tipo) return true;
  return false;
}

// Runs one operation and applies its outcome; true when the allowance left
// the ticket still to be paid.
bool executa(YFIMTRN_estado& e, const Operacao& op, const char* ticket) {
  // Cleared before the exchange, so for AVCESTACI old texts are gone even when no usable reply
  // arrives.
  if (op.avcestaci) {
    e.impressao[0] = '\0';
    e.exibicao[0] = '\0';
  }
  Retorno r;
  const Troca t = troca(e, op, ticket, r);
  // Nothing more is written: for WPST the caller finds the state as it was before the call.
  if (t == Troca::sem_pedido || t == Troca::sem_resposta) return false;
  if (t == Troca::falhou || t == Troca::invalida) {
    e.impressao[0] = '\0';
    falha(e, op, ticket);
    return false;
  }
  // A balance query takes the amount only under code 3, further down; for its other accepted or
  // refused codes the earlier value must survive.
  if (op.modo != Modo::saldo) e.valor_calculado = r.valor_a_pagar;
  const int32_t tipo = r.tipo;
  if (op.avcestaci) {
    if (tipo == 0 || tipo == 2) {
      validado(e, ticket);
      yv::copy_text(e.exibicao, sizeof e.exibicao, e.impressao);
      desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
    } else if (tipo == 1) {
      recusa(e, r, YFIMTRN_RES_REFAZER, 9);
    } else if (tipo == 5 || tipo == 6) {
      recusa(e, r, YFIMTRN_RES_ENCERRADO, 0);
    } else {
      falha(e, op, ticket);
    }
    return false;
  }
  switch (op.modo) {
    case Modo::saldo:
      if (tipo == 0 || tipo == 2) {
        validado(e, ticket);
        e.exibicao[0] = '\0';
        desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
      } else if (tipo == 3) {
        // Still to be paid: the amount due is handed over, while impressao and cod_falha keep what
        // they held, which is why desfecho is not used.
        e.exibicao[0] = '\0';
        e.timeout = 0;
        e.resultado = YFIMTRN_RES_ENCERRADO;
        e.valor_calculado = r.valor_a_pagar;
      } else if (tipo == 1 || tipo == 100) {
        recusa(e, r, YFIMTRN_RES_REFAZER, 9);
      } else {
        falha(e, op, ticket);
      }
      return false;
    case Modo::abono: {
      static constexpr int32_t kRecusas[] = {1, 4, 7, 8, 9, 11, 12, 13, 100, 200, 401, 403};
      static constexpr int32_t kAPagar[] = {3, 5, 6};
      if (tipo == 0 || tipo == 2 || tipo == 10) {
        validado(e, ticket);
        e.exibicao[0] = '\0';
        desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
      } else if (um_de(tipo, kRecusas)) {
        recusa(e, r, YFIMTRN_RES_REFAZER, 9);
      } else if (um_de(tipo, kAPagar)) {
        // Apart from valor_calculado the state is untouched. wpst_confirma takes this as the
        // signal to pay; wpst_notifica ignores it.
        return true;
      } else {
        falha(e, op, ticket);
      }
      return false;
    }
    case Modo::paga:
      if (tipo == 0 || tipo == 2) {
        validado(e, ticket);
        desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
      } else if (tipo == 3) {
        // Ends the transaction like a validation, but without the printed text.
        desfecho(e, 0, YFIMTRN_RES_ENCERRADO, 0);
      } else if (tipo == 1 || tipo == 100) {
        recusa(e, r, YFIMTRN_RES_REFAZER, 9);
      } else {
        falha(e, op, ticket);
      }
      return false;
    case Modo::isenta:
      if (tipo == 0 || tipo == 2) {
        validado(e, ticket);
        // Sets both texts: the validation line to print and the service's description to display.
        recusa(e, r, YFIMTRN_RES_ENCERRADO, 0);
      } else if (tipo == 1 || tipo == 100) {
        recusa(e, r, YFIMTRN_RES_REFAZER, 9);
      } else {
        falha(e, op, ticket);
      }
      return false;
  }
  return false;
}

int termina(YFIMTRN_estado& e) {
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  e.rodape[0] = '\0';
  return 0;
}

}  // namespace

int wpst_notifica(YFIMTRN_estado& e, const Itens& itens) {
  executa(e, kAbono, itens.item[0]);
  return termina(e);
}

int wpst_calcula(YFIMTRN_estado& e, const Itens& itens) {
  executa(e, kSaldo, itens.item[0]);
  return termina(e);
}

// Payment goes out only if the allowance left the ticket to be paid. With a purchase of 10.00 and
// a payment of 3.00, the allowance is asked for 7.00; on code 5 a second request pays 3.00, while
// on code 0 or any failure there is none.
int wpst_confirma(YFIMTRN_estado& e, const Itens& itens) {
  if (executa(e, kAbono, itens.item[0])) executa(e, kPaga, itens.item[0]);
  return termina(e);
}

int wpst_isenta(YFIMTRN_estado& e, const Itens& itens) {
  executa(e, kIsenta, itens.item[0]);
  return termina(e);
}

int avcestaci_notifica(YFIMTRN_estado& e, const Itens& itens) {
  executa(e, kAbonoAvc, itens.item[0]);
  return termina(e);
}

}  // namespace posttxn
