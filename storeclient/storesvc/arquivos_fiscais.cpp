// The fiscal-file service of the store server: registers, file generation, its poll and download, the last reduction's data and the lock of the fiscal process, the session sent inside every request as well.
#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

// Five of the six operations exchange an XML document and share one member list, one trace counter
// and one time-out. One documento overload builds their descriptions when the program loads, and
// the other runs a description for the exported functions. The lock has its own members and a
// boolean reply, so it calls roda directly. Generation, poll and download are separate calls that
// the caller must chain, as nothing here repeats or links them.
const PortaSoap kPaf = {"tarvelo", "wsArquivosFiscaisPortType", "/tarvelo/web_services/ws_mov_fiscal/server.php5"};

// Values reach roda without names, so the list in the running documento must keep this order:
// pedido, loja, pdv, session.
constexpr Membro kDocumento[] = {{"xml_entrada", T}, {"loja", U}, {"pdv", U}, {"sessao", T}};
// forcar_ultimo stands before bloquear here, the reverse of the parameters of
// PDVSAAS_paf_lock_unlock.
constexpr Membro kBloqueio[] = {{"forcar_ultimo", U}, {"bloquear", U}, {"data", T},
                                {"loja", U},          {"pdv", U},      {"sessao", T}};

// One counter for the five document operations.
unsigned rastros = 0;
constexpr int kTimeout = 25;

// The description keeps pointers to kPaf, kDocumento and rastros, so these must have static
// storage.
Operacao documento(const char* nome, int operacao, const char* rastro) {
  return {.soap = {.porta = &kPaf, .nome = nome, .membros = kDocumento},
          .servico = 60,
          .operacao = operacao,
          .timeout = kTimeout,
          .documento = true,
          .rastro = {.formato = rastro, .contador = &rastros, .modulo = 10}};
}

// The digits before %02u repeat the operation number. As the counter is shared, a save followed by
// a generation leaves gPAF1001.xml and gPAF2002.xml, which shows their order across operations.
const Operacao kOpGrava = documento("gravarRegistroFiscal", 10, "gPAF10%02u.xml");
const Operacao kOpGeracao = documento("gerarArquivoFiscal", 20, "gPAF20%02u.xml");
const Operacao kOpVerifica = documento("verificarGeracaoArquivo", 21, "gPAF21%02u.xml");
const Operacao kOpBaixa = documento("retornarArquivoFiscal", 22, "gPAF22%02u.xml");
const Operacao kOpRecupera = documento("buscarUltimaReducao", 30, "gPAF30%02u.xml");
const Operacao kOpBloqueio{
    .soap = {.porta = &kPaf, .nome = "bloquearProcesso", .membros = kBloqueio, .tipo_resposta = Tipo::booleano},
    .servico = 60, .operacao = 40, .timeout = 10};

// A null session is sent as an empty one.
const char* texto_de(const char* sessao) { return sessao != nullptr ? sessao : ""; }

// The session goes out twice: as the argument of roda and as the last member. With na_resposta the
// caller's answer handle stays as it was until an answer arrives.
int documento(const Operacao& op, const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return roda(op, sessao, {pedido, loja, pdv, texto_de(sessao)},
              {.documento = resposta, .esvazia = Esvazia::na_resposta});
}

}  // namespace

}  // namespace storesvc

using storesvc::documento;

extern "C" {

int PDVSAAS_paf_grava_registro(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return documento(storesvc::kOpGrava, sessao, loja, pdv, pedido, resposta);
}

int PDVSAAS_paf_solicita_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return documento(storesvc::kOpGeracao, sessao, loja, pdv, pedido, resposta);
}

int PDVSAAS_paf_verifica_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return documento(storesvc::kOpVerifica, sessao, loja, pdv, pedido, resposta);
}

int PDVSAAS_paf_baixa_arquivo(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return documento(storesvc::kOpBaixa, sessao, loja, pdv, pedido, resposta);
}

int PDVSAAS_paf_solic_dados_para_recup(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return documento(storesvc::kOpRecupera, sessao, loja, pdv, pedido, resposta);
}

int PDVSAAS_paf_lock_unlock(const char* sessao, int loja, int pdv, int bloquear, int forcar_ultimo,
                            const char* data) {
  // Any nonzero forcar_ultimo is sent as 1, so 5 becomes 1, while bloquear goes out with the value
  // given.
  const int r = storesvc::roda(storesvc::kOpBloqueio, sessao,
                               {forcar_ultimo != 0 ? 1 : 0, bloquear, data, loja, pdv, storesvc::texto_de(sessao)});
  // Unlike the document calls, which return the status code, the lock returns 1 for success and 0
  // for any failure, so the cause is lost to the caller.
  return r == PDVYMWS_OK ? 1 : 0;
}

// These PDVYMWS names still take a session and pass it on, because the service expects it as a
// member.
int PDVYMWS_paf_grava_registro(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_paf_grava_registro(sessao, loja, pdv, pedido, resposta);
}

int PDVYMWS_paf_solicita_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_paf_solicita_geracao(sessao, loja, pdv, pedido, resposta);
}

int PDVYMWS_paf_verifica_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_paf_verifica_geracao(sessao, loja, pdv, pedido, resposta);
}

int PDVYMWS_paf_baixa_arquivo(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_paf_baixa_arquivo(sessao, loja, pdv, pedido, resposta);
}

int PDVYMWS_paf_solic_dados_para_recup(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_paf_solic_dados_para_recup(sessao, loja, pdv, pedido, resposta);
}

int PDVYMWS_paf_lock_unlock(const char* sessao, int loja, int pdv, int bloquear, int forcar_ultimo,
                            const char* data) {
  return PDVSAAS_paf_lock_unlock(sessao, loja, pdv, bloquear, forcar_ultimo, data);
}

}  // extern "C"
