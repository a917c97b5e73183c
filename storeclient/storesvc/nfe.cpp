// The NF-e service of the store server: each invoice operation a description run by the one runner with the caller's service number, the pre-confirmation's operation and time-out by its control code, the reachability test and the discard of a file.
#include <cstdio>
#include <cstdlib>

#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

// Each call builds a temporary description from a row of a shared table and the caller's service
// number, runs it, and drops it on return. The rows outlive the calls, as they hold the trace
// counters. Twelve operations go through simples with the common member list; the pre-confirmation
// has its own list and takes its numbers from the control code. The functions ending in _NF or
// _RPS fix the service at 12, and the PDVYMWS ones also use a null session.
const PortaSoap kNf = {"tarvelonfpdv", "WSNfPDVPortType", "/tarvelo/web_services/ws_nf_pdv/server.php5"};

// Number, series and type stand in this order, while PDVSAAS_nf_pre_efetiva takes type, series and
// number. The value list there makes the change and must follow this one.
constexpr Membro kMembrosPreEfetiva[] = {{"ACodLojaTrans", U}, {"ACodPDVTrans", U}, {"ANumNota", T},   {"ASerieNota", T},
                                  {"ATipoNota", T},     {"AIdTemp", T},      {"ACodControle", U}, {"Axml_envio", T}};
constexpr Membro kDadosPdv[] = {{"AXML", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};

// Each operation numbers its own trace files, 1 to 9 then 0.
struct OperacaoNf {
  const char* nome;
  // The action of the request, null in the rows that name none of their own.
  const char* acao;
  int operacao;
  // The part of the trace name that tells the operations apart.
  const char* etiqueta;
  unsigned contador;
};

// These are positions in operacoes, not operation numbers: kNumerador is 5, but its row holds
// operation 7. A new entry must take the same place in both lists.
enum Nf {
  kValidaCliente, kCalcTotal, kEfetiva, kVerificaStatus, kDanfe, kNumerador, kParamOff, kSobeXml, kCancela,
  kPermissao, kTributacao, kVersaoModulo, kPreEfetiva,
};

// Not const, because the runner advances the counter inside each row. A row serves all service
// numbers: a customer check for service 12 and then one for 13 leave NFWS12_VCLI_01.XML and
// NFWS13_VCLI_02.XML.
OperacaoNf operacoes[] = {
    {"validarClienteNf", nullptr, 1, "VCLI", 0},
    {"calcularTotalOperacaoNf", nullptr, 2, "CALC", 0},
    {"efetivarNf", "tarvelo#efetivarNf", 3, "EFET", 0},
    {"verificarStatusNf", "tarvelo#verificarStatusNf", 4, "VERI", 0},
    {"pegarPDFDANf", nullptr, 5, "DANFE", 0},
    {"pegarNumeroSerieRPS", nullptr, 7, "NUMER", 0},
    {"pegarDadosOFFLine", nullptr, 8, "PARAM", 0},
    {"subirXMLNota", nullptr, 9, "SOBE", 0},
    {"CancelarDocumentoNf", nullptr, 10, "CANC", 0},
    {"PermissaoCancelamentoNf", nullptr, 11, "PERM", 0},
    {"extrairTributNf", nullptr, 12, "TRIBU", 0},
    {"tratarVersaoModulo", nullptr, 13, "VERMOD", 0},
    {"preEfetivarNf", "tarvelo#preEfetivarNf", 50, "PREEFET", 0},
};

constexpr unsigned kAnel = 10;

// The call's description and trace of an operation of service servico.
struct Chamada {
  // rastro.formato points into formato of the same object, so a copy would still refer to the
  // original's buffer. Keep the object in place and alive until roda returns.
  Operacao op;
  char formato[48];
  Rastro rastro;

  Chamada(OperacaoNf& nf, std::span<const Membro> membros, int servico) {
    // modo is derived from the service number, so the two must be set together.
    op = {.soap = {.porta = &kNf, .nome = nf.nome, .membros = membros, .acao = nf.acao},
          .servico = servico,
          .operacao = nf.operacao,
          .modo = modo_servico(servico),
          .documento = true};
    // The service and tag are fixed here; the counter is the runner's.
    std::snprintf(formato, sizeof formato, "NFWS%02d_%s_%%02u.XML", servico, nf.etiqueta);
    // The doubled percent sign left one "%02u" for the runner: service 12 with tag "CALC" gives
    // "NFWS12_CALC_%02u.XML". The longest tag, "PREEFET", fits easily in the 48 characters.
    rastro = {.formato = formato, .contador = &nf.contador, .modulo = kAnel};
  }
};

int simples(Nf qual, int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return soapfw::fronteira([&] {
    // The description is built inside fronteira too, so the whole body of the C functions that use
    // simples runs within it. c is local, and roda gets the address of its trace only for the
    // length of the call.
    Chamada c(operacoes[qual], membros_xml_envio, servico);
    // Only the customer check leaves the caller's handle as it was until an
    // answer arrives.
    const Esvazia quando = qual == kValidaCliente ? Esvazia::na_resposta : Esvazia::na_entrada;
    return roda(c.op, sessao, {pedido, cod_loja, cod_pdv},
                {.documento = resposta, .esvazia = quando, .rastro = &c.rastro});
  });
}

struct Controle {
  int operacao;
  int timeout;
};

// Codes 2 to 9 map to 50 + code, so 2 gives operation 52 and 9 gives 59. Anything else, such as 10
// or -1, also falls to 59. Code 1 has by far the longest time-out, 20 against 3 or 5.
Controle por_controle(int controle) {
  if (controle == 0) return {50, 3};
  if (controle == 1) return {51, 20};
  if (controle >= 2 && controle <= 9) return {50 + controle, 5};
  return {59, 5};
}

// A boolean reply and no trace. The service number and the mode are not fixed here but set for
// each call in PDVSAAS_nf_testa_tarvelo.
const Operacao kOpTesta{
    .soap = {.porta = &tarvelo, .nome = "AtualizaDadosPDV", .membros = kDadosPdv, .tipo_resposta = Tipo::booleano},
    .servico = 0, .operacao = 60, .timeout = 3};

}  // namespace

}  // namespace storesvc

using storesvc::simples;

extern "C" {

int PDVSAAS_nf_valida_cliente(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta) {
  return simples(storesvc::kValidaCliente, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_calc_total(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                          YXML** resposta) {
  return simples(storesvc::kCalcTotal, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_efetiva(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                       YXML** resposta) {
  return simples(storesvc::kEfetiva, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_verifica_status(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                               YXML** resposta) {
  return simples(storesvc::kVerificaStatus, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_pega_DANFE(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                          YXML** resposta) {
  return simples(storesvc::kDanfe, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_pega_numerador(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta) {
  return simples(storesvc::kNumerador, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_pega_param_off(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta) {
  return simples(storesvc::kParamOff, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_sobe_xml(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                        YXML** resposta) {
  return simples(storesvc::kSobeXml, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_CancelarDocumentoNf(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                YXML** resposta) {
  return simples(storesvc::kCancela, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_PermissaoCancelamentoNf(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                    YXML** resposta) {
  return simples(storesvc::kPermissao, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_extrair_tributacao(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                  YXML** resposta) {
  return simples(storesvc::kTributacao, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_trata_versao_modulo(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                   YXML** resposta) {
  return simples(storesvc::kVersaoModulo, servico, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_nf_pre_efetiva(int servico, const char* sessao, int cod_loja, int cod_pdv, int controle,
                           const char* tipo_nota, const char* serie_nota, const char* num_nota,
                           const char* id_temp, YXML** pedido, YXML** resposta) {
  return soapfw::fronteira([&] {
    storesvc::Chamada c(storesvc::operacoes[storesvc::kPreEfetiva], storesvc::kMembrosPreEfetiva, servico);
    const auto numeros = storesvc::por_controle(controle);
    // Chamada took operation 50 from the table and left the time-out unset; both are replaced
    // before the run. The trace keeps the PREEFET tag and one counter for all control codes.
    c.op.operacao = numeros.operacao;
    c.op.timeout = numeros.timeout;
    // controle is sent as given, even where its operation was folded: code 12 runs as operation 59
    // with ACodControle 12.
    return storesvc::roda(c.op, sessao,
                          {cod_loja, cod_pdv, num_nota, serie_nota, tipo_nota, id_temp, controle, pedido},
                          {.documento = resposta, .rastro = &c.rastro});
  });
}

int PDVSAAS_nf_testa_tarvelo(int servico, const char* sessao, int cod_loja, int cod_pdv) {
  // Works on a copy, as kOpTesta is constant and shared by all calls.
  storesvc::Operacao op = storesvc::kOpTesta;
  op.servico = servico;
  op.modo = storesvc::modo_servico(servico);
  return storesvc::roda(op, sessao, {"", cod_loja, cod_pdv});
}

// From here on the functions only fix arguments. With service 12 they use the same table rows as
// the general functions, and so the same trace counters.
int PDVSAAS_valida_cliente_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_nf_valida_cliente(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_pega_total_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_nf_calc_total(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_efetiva_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_nf_efetiva(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_verifica_status_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_nf_verifica_status(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_pega_PDF_DANFE_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_nf_pega_DANFE(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVSAAS_pegar_numero_serie_RPS(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                   YXML** resposta) {
  return PDVSAAS_nf_pega_numerador(12, sessao, cod_loja, cod_pdv, pedido, resposta);
}

int PDVYMWS_valida_cliente_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_valida_cliente_NF(nullptr, cod_loja, cod_pdv, pedido, resposta);
}

int PDVYMWS_pega_total_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_pega_total_NF(nullptr, cod_loja, cod_pdv, pedido, resposta);
}

int PDVYMWS_efetiva_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_efetiva_NF(nullptr, cod_loja, cod_pdv, pedido, resposta);
}

int PDVYMWS_verifica_status_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_verifica_status_NF(nullptr, cod_loja, cod_pdv, pedido, resposta);
}

int PDVYMWS_pega_PDF_DANFE_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta) {
  return PDVSAAS_pega_PDF_DANFE_NF(nullptr, cod_loja, cod_pdv, pedido, resposta);
}

char** PDVYMWS_descarta_arquivo(char** caminho) {
  // Null means there was nothing to discard. After a discard the caller's pointer is null, so a
  // second call with the same handle ends here and frees nothing twice.
  if (caminho == nullptr || *caminho == nullptr) return nullptr;
  // The file goes first, because its name is in the memory freed next. The result of the removal
  // is not looked at: the memory is released even if the file was already gone.
  std::remove(*caminho);
  // The path must come from malloc or a relative of it, and the caller hands over its ownership
  // with this call.
  std::free(*caminho);
  *caminho = nullptr;
  return caminho;
}

}  // extern "C"
