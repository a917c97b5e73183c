// Sales movements sent to the store server and sales recovered from it, and the gift-card authoriser: descriptions run by the one runner, with the process-wide numbering of their trace files.
#include "storesvc_interno.hpp"
#include "yv_number.hpp"

namespace storesvc {

namespace {

// Each exported function turns its arguments into the value list of one constant description and
// gives both to roda. Receipt numbers arrive as text and pass through coo_de first, and one that
// is refused ends the call before any request. The trace counters for movements and gift cards are
// shared by the whole process and advanced by the runner. Functions without a session parameter
// use a null session.
const PortaSoap kGiftcard = {"giftcard", "giftcardPortType", "/tarvelo/giftcard_autorizador.php5"};

constexpr Membro kMovimento[] = {{"AXMLMovimento", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// This order differs from the parameters of PDVSAAS_tx_2binmov: the pair that identifies the
// sender comes last here and first there. A value out of place would go out under another member's
// name.
constexpr Membro kBinario[] = {{"APK", T},         {"ACodLoja", U}, {"ANumPDV", U},       {"AData", T},
                               {"AFlg37", T},      {"APKInicial", T}, {"ADados", T},     {"ACOO", U},
                               {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// Same rule as for kBinario: the sending store and terminal close the list.
constexpr Membro kRecupera[] = {{"ACodLoja", U}, {"ANumPDV", U},       {"AData", T},
                                {"ACOO", U},     {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
constexpr Membro kGift[] = {{"strXML", T}};

// Numbered from 1 as the traces are written; never saved.
unsigned movimentos = 0;
// The format has four digits but the modulus is 1000, so names run from gift0001.XML to
// gift0999.XML, then gift0000.XML.
unsigned presentes = 0;

constexpr int kTimeoutMovimento = 9;

}  // namespace

// The receipt number of a movement: null is none (0); any other text must
// be the number itself within what the member carries, never read up to a
// stray character or cut to 32 bits as another receipt.
bool coo_de(const char* coo, int64_t& numero) {
  // Set before the checks, so a refused text leaves 0 and not an earlier value: "123" gives 123
  // and true, "12x" gives 0 and false. The function stands outside the unnamed namespaces and so
  // has external linkage.
  numero = 0;
  if (coo == nullptr) return true;
  const auto v = yv::decimal_value(coo, kMaximoMembro);
  if (!v) return false;
  numero = static_cast<int64_t>(*v);
  return true;
}

namespace {

// With three digits and modulus 1000, movDB999.XML is followed by movDB000.XML and the names are
// then reused.
const Operacao kOpMovimento{.soap = {.porta = &tarvelo, .nome = "AtualizaMovimento", .membros = kMovimento},
                            .servico = 10,
                            .operacao = 2,
                            .timeout = kTimeoutMovimento,
                            .documento = true,
                            .rastro = {.formato = "movDB%03u.XML", .contador = &movimentos, .modulo = 1000}};
// The answer is a boolean, not a document, so no trace is described and the caller gets only a
// code. falso sets PDVYMWS_ERRO_RECUSADO_57 as the code for a reply of false.
const Operacao kOpBinario{.soap = {.porta = &tarvelo,
                                   .nome = "GravaBinarioMovimento",
                                   .membros = kBinario,
                                   .tipo_resposta = Tipo::booleano},
                          .servico = 10,
                          .operacao = 1,
                          .timeout = kTimeoutMovimento,
                          .falso = PDVYMWS_ERRO_RECUSADO_57};
// The trace name has no number and no counter, so all recoveries share the one name recupmov.XML.
const Operacao kOpRecupera{.soap = {.porta = &tarvelo, .nome = "RecuperaCupom", .membros = kRecupera},
                           .servico = 10,
                           .operacao = 3,
                           .timeout = kTimeoutMovimento,
                           .documento = true,
                           .raiz = "CUPOM",
                           .rastro = {.formato = "recupmov.XML"}};
const Operacao kOpGift{.soap = {.porta = &kGiftcard, .nome = "Autorizador", .membros = kGift},
                       .servico = 9,
                       .operacao = 1,
                       .documento = true,
                       .rastro = {.formato = "gift%04u.XML", .contador = &presentes, .modulo = 1000}};

}  // namespace

}  // namespace storesvc

using storesvc::roda;

extern "C" {

// Movements have no variant with a session; null is passed in its place.
int PDVYMWS_tx_mov(int loja_trans, int pdv_trans, YXML** pedido, YXML** resposta) {
  return roda(storesvc::kOpMovimento, nullptr, {pedido, loja_trans, pdv_trans}, {.documento = resposta});
}

int PDVSAAS_tx_2binmov(const char* sessao, int loja_trans, int pdv_trans, const char* pk, int loja, int pdv,
                       const char* data, const char* coo, int flag37, const char* pk_inicial, const char* dados) {
  int64_t numero = 0;
  if (!storesvc::coo_de(coo, numero)) return PDVYMWS_ERRO_ARGUMENTO;
  // The flag travels as text: 0 becomes "N" and any other value, negative ones too, becomes "S".
  return roda(storesvc::kOpBinario, sessao,
              {pk, loja, pdv, data, flag37 != 0 ? "S" : "N", pk_inicial, dados, numero, loja_trans, pdv_trans});
}

int PDVYMWS_tx_2binmov(int loja_trans, int pdv_trans, const char* pk, int loja, int pdv, const char* data,
                       const char* coo, int flag37, const char* pk_inicial, const char* dados) {
  return PDVSAAS_tx_2binmov(nullptr, loja_trans, pdv_trans, pk, loja, pdv, data, coo, flag37, pk_inicial, dados);
}

int PDVYMWS_tx_binmov(int loja_trans, int pdv_trans, const char* pk, int loja, int pdv, const char* data,
                      int flag37, const char* pk_inicial, const char* dados) {
  // This older shape has no receipt parameter. The null passed here becomes 0 in coo_de, so ACOO
  // is still sent, as 0.
  return PDVSAAS_tx_2binmov(nullptr, loja_trans, pdv_trans, pk, loja, pdv, data, nullptr, flag37, pk_inicial,
                            dados);
}

int PDVSAAS_recupmov(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja, int pdv,
                     const char* data, const char* coo) {
  int64_t numero = 0;
  if (!storesvc::coo_de(coo, numero)) {
    // The runner is not reached with a refused number, so the answer handle is initialised here.
    // The caller can then inspect it after this failure, and a null handle is tolerated.
    if (documento != nullptr) YXML_inicializa(documento);
    return PDVYMWS_ERRO_ARGUMENTO;
  }
  return roda(storesvc::kOpRecupera, sessao, {loja, pdv, data, numero, loja_trans, pdv_trans},
              {.documento = documento});
}

int PDVYMWS_recupmov(int loja_trans, int pdv_trans, YXML** documento, int loja, int pdv, const char* data,
                     const char* coo) {
  return PDVSAAS_recupmov(nullptr, loja_trans, pdv_trans, documento, loja, pdv, data, coo);
}

// The two unnamed integers are accepted but not sent, because strXML is the only member of this
// request.
int PDVSAAS_giftcard(const char* sessao, int, int, YXML** pedido, YXML** resposta) {
  return roda(storesvc::kOpGift, sessao, {pedido}, {.documento = resposta});
}

int PDVYMWS_giftcard(int a, int b, YXML** pedido, YXML** resposta) {
  return PDVSAAS_giftcard(nullptr, a, b, pedido, resposta);
}

}  // extern "C"
