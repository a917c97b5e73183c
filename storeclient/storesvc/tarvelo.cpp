// The POS data operations of the store server's main service: loads, login, password change, prize draw, notices and POS data, each a description run by the one runner.
#include <cstdint>
#include <cstring>
#include <memory>

#include "storesvc_interno.hpp"
#include "yv_number.hpp"

namespace storesvc {

// The exported calls hand roda a constant operation description and a list of values, and its
// result becomes the return code unless an argument is refused first. The values follow the order
// of the description's member table, which often differs from the order of the call's parameters,
// so a table and its call have to change together. The PDVYMWS_ forms differ from their PDVSAAS_
// counterparts by a null session alone. The load date and the sale amount are checked before roda
// is entered, and the prize draw reads the reply document after it returns.
const PortaSoap tarvelo = {"tarvelo", "tarveloPortType", "/tarvelo/tarvelo_webservices.php5"};

// The voucher2 calls of vales.cpp fill this table with the caller's request document, loja_trans
// and pdv_trans, in that order.
const Membro membros_xml_envio[3] = {{"Axml_envio", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};

namespace {

// loja_trans and pdv_trans come last here although PDVSAAS_tx_notif_carga takes them first; its
// value list follows this table.
constexpr Membro kNotificaCarga[] = {{"ACodLoja", U},      {"ANumPDV", U},       {"ASequencia", T},
                                     {"ADtaUnixProcessamento", U}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
constexpr Membro kValidaCarga[] = {{"ACodLoja", U},       {"ANumPDV", U},       {"ASequencia841", T},
                                   {"ASequencia842", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// The login type stands before the PDV number here. Both are plain ints, so exchanging them in the
// value list would still compile and send each under the other's name.
constexpr Membro kConsultaLogin[] = {{"ACodLoja", U},   {"ACodFuncionario", T}, {"ATipoLogin", U},
                                     {"ANumPDV", U},    {"ACodLojaTrans", U},   {"ACodPDVTrans", U}};
constexpr Membro kTrocaSenha[] = {
    {"ACodLoja", U}, {"ACodFuncionario", T}, {"ANovaSenha", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// Four ints follow the amount in a row (sale type, PDV, coupon, store), an order the compiler
// cannot check against the call's value list.
constexpr Membro kPremiacao[] = {{"AValor", Tipo::real}, {"ATipoVenda", U},    {"ANumPDV", U},
                                 {"ANumCupom", U},       {"ACodLoja", U},      {"AClienteVenda", T},
                                 {"ACodLojaTrans", U},   {"ACodPDVTrans", U}};
// AValor is text here, unlike the real member of the same name in kPremiacao: the caller's text is
// passed on without an amount check.
constexpr Membro kAviso[] = {{"ACodLoja", U}, {"ANumPDV", U},       {"AAviso", U},
                             {"AValor", T},   {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// Serves both AtualizaDadosPDV descriptions, so a change here reaches the inventory and the
// activity calls alike.
constexpr Membro kDadosPdv[] = {{"AXML", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};

// "NOK" without an error code is a refusal of its own for the load check.
constexpr MapaErro kMapaValidaCarga[] = {{0, 0, PDVYMWS_ERRO_RECUSADO_SEM_CODIGO}};

const Operacao kOpNotificaCarga{.soap = {.porta = &tarvelo, .nome = "NotificaCargaPDV", .membros = kNotificaCarga},
                                .servico = 1, .operacao = 1, .raiz = "CARGA_PDV"};
const Operacao kOpValidaCarga{.soap = {.porta = &tarvelo, .nome = "validarCargaPDV", .membros = kValidaCarga},
                              .servico = 1, .operacao = 2, .raiz = "VALIDA_CARGA_PDV", .mapa = kMapaValidaCarga};
const Operacao kOpConsultaLogin{.soap = {.porta = &tarvelo, .nome = "ConsultaLogin", .membros = kConsultaLogin},
                                .servico = 2, .operacao = 1, .raiz = "FUNCIONARIO"};
// The new password is one of the members, and this is the one description of the file that sets
// sigilo.
const Operacao kOpTrocaSenha{
    .soap = {.porta = &tarvelo, .nome = "TrocaSenha", .membros = kTrocaSenha, .sigilo = true},
    .servico = 2, .operacao = 2, .raiz = "SENHA"};
const Operacao kOpPremiacao{.soap = {.porta = &tarvelo, .nome = "Premiacao", .membros = kPremiacao},
                            .servico = 5, .operacao = 1, .raiz = "PREMIACAO"};
const Operacao kOpAviso{.soap = {.porta = &tarvelo, .nome = "AvisoPDV", .membros = kAviso},
                        .servico = 8, .operacao = 1, .raiz = "AVISO"};
const Operacao kOpInventario{
    .soap = {.porta = &tarvelo, .nome = "AtualizaDadosPDV", .membros = kDadosPdv, .tipo_resposta = Tipo::booleano},
    .servico = 11, .operacao = 1};
// Same name and members as kOpInventario on the wire; only the operation number, 2 instead of 1,
// tells the two apart.
const Operacao kOpAtividade{
    .soap = {.porta = &tarvelo, .nome = "AtualizaDadosPDV", .membros = kDadosPdv, .tipo_resposta = Tipo::booleano},
    .servico = 11, .operacao = 2};

}  // namespace

}  // namespace storesvc

using storesvc::roda;

extern "C" {

int PDVSAAS_tx_notif_carga(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* sequencia, const char* dta_unix) {
  // The server reads signed 32-bit seconds since 1970: a text that is no
  // such number would reach it as another moment ("99999999999" as a day of
  // 2008, "abc" as 1970).
  const auto segundos = yv::decimal_value(dta_unix != nullptr ? dta_unix : "", storesvc::kMaximoMembro);
  // Null was turned into empty text above, so it is never dereferenced. The refusal comes before
  // roda, hence before anything is sent. Cut to 32 bits, 99999999999 would leave 1215752191, which
  // is the day of 2008 mentioned above.
  if (!segundos) return PDVYMWS_ERRO_ARGUMENTO;
  return roda(storesvc::kOpNotificaCarga, sessao,
              {loja, pdv, sequencia, static_cast<int64_t>(*segundos), loja_trans, pdv_trans});
}

int PDVYMWS_tx_notif_carga(int loja_trans, int pdv_trans, int loja, int pdv, const char* sequencia,
                           const char* dta_unix) {
  return PDVSAAS_tx_notif_carga(nullptr, loja_trans, pdv_trans, loja, pdv, sequencia, dta_unix);
}

int PDVSAAS_notifica_carga(const char* sessao, int loja, int pdv, const char* sequencia, const char* dta_unix) {
  // The short form has one store and one PDV, which are sent both as the ones being loaded and as
  // the transmitting ones.
  return PDVSAAS_tx_notif_carga(sessao, loja, pdv, loja, pdv, sequencia, dta_unix);
}

int PDVYMWS_notifica_carga(int loja, int pdv, const char* sequencia, const char* dta_unix) {
  return PDVSAAS_tx_notif_carga(nullptr, loja, pdv, loja, pdv, sequencia, dta_unix);
}

int PDVSAAS_valida_idcarga(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* sequencia_841, const char* sequencia_842, char* mensagem, int tamanho) {
  int codigo = 0;
  // Runs before roda, so the buffer is dealt with before the exchange starts; the size it returns,
  // not the caller's tamanho, is the one roda gets.
  const unsigned n = storesvc::esvazia_mensagem(mensagem, tamanho);
  return roda(storesvc::kOpValidaCarga, sessao, {loja, pdv, sequencia_841, sequencia_842, loja_trans, pdv_trans},
              {.mensagem = mensagem, .tamanho = n, .codigo = &codigo});
}

int PDVYMWS_valida_idcarga(int loja_trans, int pdv_trans, int loja, int pdv, const char* sequencia_841,
                           const char* sequencia_842, char* mensagem, int tamanho) {
  return PDVSAAS_valida_idcarga(nullptr, loja_trans, pdv_trans, loja, pdv, sequencia_841, sequencia_842, mensagem,
                                tamanho);
}

int PDVSAAS_consulta_login(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* funcionario, int tipo_login, char* mensagem, int tamanho) {
  const unsigned n = storesvc::esvazia_mensagem(mensagem, tamanho);
  return roda(storesvc::kOpConsultaLogin, sessao, {loja, funcionario, tipo_login, pdv, loja_trans, pdv_trans},
              {.mensagem = mensagem, .tamanho = n});
}

int PDVYMWS_consulta_login(int loja_trans, int pdv_trans, int loja, int pdv, const char* funcionario,
                           int tipo_login, char* mensagem, int tamanho) {
  return PDVSAAS_consulta_login(nullptr, loja_trans, pdv_trans, loja, pdv, funcionario, tipo_login, mensagem,
                                tamanho);
}

int PDVSAAS_troca_senha(const char* sessao, int loja_trans, int pdv_trans, int loja, const char* funcionario,
                        const char* nova_senha, char* mensagem, int tamanho) {
  const unsigned n = storesvc::esvazia_mensagem(mensagem, tamanho);
  return roda(storesvc::kOpTrocaSenha, sessao, {loja, funcionario, nova_senha, loja_trans, pdv_trans},
              {.mensagem = mensagem, .tamanho = n});
}

int PDVYMWS_troca_senha(int loja_trans, int pdv_trans, int loja, const char* funcionario, const char* nova_senha,
                        char* mensagem, int tamanho) {
  return PDVSAAS_troca_senha(nullptr, loja_trans, pdv_trans, loja, funcionario, nova_senha, mensagem, tamanho);
}

int PDVSAAS_premiacao(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv, int cupom,
                      int tipo_venda, const char* valor, const char* cliente, int* premiado, char* mensagem,
                      int tamanho) {
  // Cleared before the amount is checked, so a refused amount, a failed exchange and a reply
  // without a prize all leave 0. A null premiado means that the caller does not want the answer.
  if (premiado != nullptr) *premiado = 0;
  return soapfw::fronteira([&]() -> int {
    // The sale's amount goes out as a double: a text that is no amount, or
    // one beyond a money value, would reach the server as another amount
    // ("1e400" as inf, "abc" as 0).
    int64_t centavos = 0;
    // The amount passes through whole cents: 1234 cents go out as 12.34. A refusal here returns
    // before the reply handle exists and before roda runs.
    if (!soapfw::centavos_de_texto(valor, centavos)) return PDVYMWS_ERRO_ARGUMENTO;
    YXML* documento = nullptr;
    // The guard holds the address of the handle, not its present null, so it releases whatever
    // roda stores there later, on every way out of the lambda. It is declared after documento and
    // is therefore destroyed before it.
    std::unique_ptr<YXML*, storesvc::DescartaXml> guarda(&documento);
    const int r = roda(storesvc::kOpPremiacao, sessao,
                       {static_cast<double>(centavos) / 100, tipo_venda, pdv, cupom, loja, cliente, loja_trans,
                        pdv_trans},
                       {.documento = &documento,
                        .mensagem = mensagem,
                        .tamanho = storesvc::tamanho_mensagem(mensagem, tamanho)});
    char premio[4];
    // The order of the tests matters: premio is uninitialised until the extraction succeeds, and
    // the reply is worth reading only after PDVYMWS_OK. Just the exact text "S" wins. A missing
    // tag leaves premiado at 0 and does not change the result r.
    if (r == PDVYMWS_OK && premiado != nullptr &&
        YXML_extrai_texto_de_tag(&documento, -1, "PREMIO", premio, sizeof premio, 1) == YXML_OK &&
        std::strcmp(premio, "S") == 0)
      *premiado = 1;
    return r;
  });
}

int PDVYMWS_premiacao(int loja_trans, int pdv_trans, int loja, int pdv, int cupom, int tipo_venda,
                      const char* valor, const char* cliente, int* premiado, char* mensagem, int tamanho) {
  return PDVSAAS_premiacao(nullptr, loja_trans, pdv_trans, loja, pdv, cupom, tipo_venda, valor, cliente, premiado,
                           mensagem, tamanho);
}

int PDVSAAS_aviso(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv, int aviso,
                  const char* valor) {
  // No output block is passed, so the caller learns the outcome from the return code alone.
  return roda(storesvc::kOpAviso, sessao, {loja, pdv, aviso, valor, loja_trans, pdv_trans});
}

int PDVYMWS_aviso(int loja_trans, int pdv_trans, int loja, int pdv, int aviso, const char* valor) {
  return PDVSAAS_aviso(nullptr, loja_trans, pdv_trans, loja, pdv, aviso, valor);
}

int PDVSAAS_tx_inventario(const char* sessao, int loja_trans, int pdv_trans, YXML** documento) {
  return soapfw::fronteira([&]() -> int {
    char* texto = nullptr;
    // A document that cannot be written and one that yields no text end in the same code, before
    // any exchange.
    if (YXML_grava_xml_em_string(documento, &texto) != YXML_OK || texto == nullptr) return PDVYMWS_ERRO_DOCUMENTO;
    std::string axml;
    {
      // The written text is released through the document handle, so it is copied into axml first.
      // The inner block ends its life before roda starts, and texto must not be used after it.
      std::unique_ptr<YXML*, storesvc::LiberaGravado> libera(documento);
      axml = texto;
    }
    return roda(storesvc::kOpInventario, sessao, {std::move(axml), loja_trans, pdv_trans});
  });
}

int PDVYMWS_tx_inventario(int loja_trans, int pdv_trans, YXML** documento) {
  return PDVSAAS_tx_inventario(nullptr, loja_trans, pdv_trans, documento);
}

int PDVSAAS_notifica_atividade(const char* sessao, int, int, int loja_trans, int pdv_trans) {
  // The two unnamed ints are not sent. The first value keeps the place of AXML; without it
  // loja_trans would move into the text member.
  return roda(storesvc::kOpAtividade, sessao, {"", loja_trans, pdv_trans});
}

int PDVYMWS_notifica_atividade(int a, int b, int loja_trans, int pdv_trans) {
  return PDVSAAS_notifica_atividade(nullptr, a, b, loja_trans, pdv_trans);
}

}  // extern "C"
