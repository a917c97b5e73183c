// Exchange vouchers, returnable containers, orders and tabs, and the store's records by key on the main service: each a description run by the one runner, the reply document handed to the caller.
#include <cstring>
#include <string>

#include "storesvc_interno.hpp"

namespace storesvc {

namespace {

// The descriptions are built once by documento and com_mapa, and the exported calls hand them to
// roda with values in the order of the member table and with the caller's reply handle. The forms
// with a prefix first join prefix and code, then delegate to the plain form; a joined text that is
// too long goes to recusa, which empties the outputs and returns without an exchange. The PDVYMWS_
// forms delegate with a null session. Some parameters fill two members, so the value lists have to
// be read against the tables.
constexpr Membro kVale[] = {{"ACodLoja", U}, {"ACodValeTroca", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// Two members take a store, ACodLoja and ACodLojaReceptora, and the call fills both from its
// single loja.
constexpr Membro kEmpenha[] = {{"ACodLoja", U},          {"ACodValeTroca", T},  {"ANumPDV", U},
                               {"ACodLojaReceptora", U}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
constexpr Membro kVasilhame[] = {
    {"ACodLoja", U}, {"ACodVasilhame", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// Shared by the order query and the three tab operations; the external query needs its own table
// for the order type.
constexpr Membro kPedido[] = {{"ACodLoja", U}, {"ACodPedido", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
constexpr Membro kPedidoExterno[] = {
    {"ACodLoja", U}, {"ACodPedido", T}, {"ATipoPedido", U}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};
// The file number comes before the store, the reverse of the parameters of
// PDVSAAS_solicita_por_chave. Both are ints, so a mix-up would compile.
constexpr Membro kChave[] = {
    {"ACodArquivo", U}, {"ACodLoja", U}, {"AChave", T}, {"ACodLojaTrans", U}, {"ACodPDVTrans", U}};

constexpr MapaErro kMapaVasilhame[] = {{3, 3, PDVYMWS_ERRO_INEXISTENTE}};
// All five order and tab operations use this map, so an entry added here changes the return codes
// of each of them.
constexpr MapaErro kMapaPedido[] = {{3, 3, PDVYMWS_ERRO_INEXISTENTE}, {20, 39, 50, true}};
constexpr MapaErro kMapaChave[] = {{3, 3, PDVYMWS_ERRO_INEXISTENTE}, {4, 4, PDVYMWS_ERRO_REGISTRO}};

constexpr char kVales[] = "VALE_TROCA";
constexpr char kPedidos[] = "PEDIDO";

// Builds a description whose reply document goes to the caller. The member table is held as a span
// and not copied, so it has to outlive the description; the tables passed here have static
// storage. A null rastro leaves the trace name to be given with the call.
Operacao documento(const char* nome, std::span<const Membro> membros, int servico, int operacao, const char* raiz,
                   const char* rastro) {
  return {.soap = {.porta = &tarvelo, .nome = nome, .membros = membros},
          .servico = servico,
          .operacao = operacao,
          .documento = true,
          .raiz = raiz,
          .rastro = {.formato = rastro}};
}

const Operacao kOpConsulta = documento("ConsultaValeTroca", kVale, 3, 1, kVales, "voucher0.XML");
const Operacao kOpEmpenha = documento("EmpenhaValeTroca", kEmpenha, 3, 2, kVales, "voucher1.XML");
const Operacao kOpCancela = documento("CancelaEmpenhoValeTroca", kVale, 3, 3, kVales, "voucher2.XML");
// The request-document forms repeat the service and operation numbers, the root and the trace name
// of the plain forms above; only the operation's name and its members differ. Just the address and
// the length of membros_xml_envio are taken here, so it does not matter which source file's
// constants are initialised first.
const Operacao kOpConsulta2 = documento("Consulta2ValeTroca", membros_xml_envio, 3, 1, kVales, "voucher0.XML");
const Operacao kOpEmpenha2 = documento("Empenha2ValeTroca", membros_xml_envio, 3, 2, kVales, "voucher1.XML");
const Operacao kOpCancela2 =
    documento("Cancela2EmpenhoValeTroca", membros_xml_envio, 3, 3, kVales, "voucher2.XML");

// Works on its own copy of the description and returns it, which lets the results stay const. The
// map is held by reference like the member table and must live as long.
Operacao com_mapa(Operacao op, std::span<const MapaErro> mapa) {
  op.mapa = mapa;
  return op;
}

const Operacao kOpVasilhame =
    com_mapa(documento("ConsultaVasilhame", kVasilhame, 4, 1, "VASILHAME", "vasi.XML"), kMapaVasilhame);
const Operacao kOpPedido = com_mapa(documento("ConsultaPedido", kPedido, 6, 1, kPedidos, "pedido.XML"), kMapaPedido);
// A tab is asked for with the order's members, root, map and trace name; the operation's name and
// the number 2 are what set it apart from kOpPedido.
const Operacao kOpComanda =
    com_mapa(documento("ConsultaComanda", kPedido, 6, 2, kPedidos, "pedido.XML"), kMapaPedido);
const Operacao kOpPedidoExterno =
    com_mapa(documento("ConsultaPedidoExterno", kPedidoExterno, 6, 3, kPedidos, "pedido.XML"), kMapaPedido);
const Operacao kOpDesbloqueia =
    com_mapa(documento("desbloquearComanda", kPedido, 6, 4, kPedidos, "pedido.XML"), kMapaPedido);
const Operacao kOpBloqueia = com_mapa(documento("bloquearComanda", kPedido, 6, 5, kPedidos, "pedido.XML"), kMapaPedido);

// Two more fields have to be set after com_mapa, so a function finishes the description before it
// becomes const. No trace name is given because it depends on the file number, known only at the
// call. The code in tambem_rastreado is the one the second entry of kMapaChave yields.
Operacao registro() {
  Operacao op = com_mapa(documento("SolicitaRegistroPorChave", kChave, 7, 1, "REGISTRO", nullptr), kMapaChave);
  op.decodifica = true;
  op.tambem_rastreado = PDVYMWS_ERRO_REGISTRO;
  return op;
}
const Operacao kOpRegistro = registro();

// prefixo (null or empty: none) and the code, at most limite characters
// together; false when they do not fit.
bool com_prefixo(const char* prefixo, const char* codigo, std::size_t limite, std::string& saida) {
  // A null prefix or code counts as empty, so a prefix alone is a possible result. The full text
  // is stored even when it proves too long, which is why callers must check the result before
  // using saida.
  saida = prefixo != nullptr ? prefixo : "";
  saida += codigo != nullptr ? codigo : "";
  // The limit counts bytes and is inclusive. With 49, a prefix of 9 and a code of 40 fit; a prefix
  // of 10 with the same code makes 50 and is refused.
  return saida.size() <= limite;
}

// A voucher code fits the 50-byte buffer the server's form was made for.
constexpr std::size_t kMaximoVale = 49;
// One more than a voucher code may have, and checked only when a prefix is joined to the key.
constexpr std::size_t kMaximoChave = 50;

// A code refused before any exchange still empties what every call empties
// at entry, so that no reply of an earlier call is taken for this one's.
int recusa(YXML** documento, char* mensagem = nullptr, int tamanho = 0) {
  // A null handle is skipped. Calls without a message buffer rely on the defaults, null and 0, for
  // the next step.
  if (documento != nullptr) YXML_inicializa(documento);
  esvazia_mensagem(mensagem, tamanho);
  return PDVYMWS_ERRO_ARGUMENTO;
}

// Called while the arguments of roda are being built, so the message is emptied before roda itself
// begins.
Saida com_mensagem(YXML** documento, char* mensagem, int tamanho) {
  return {.documento = documento, .mensagem = mensagem, .tamanho = esvazia_mensagem(mensagem, tamanho)};
}

}  // namespace

}  // namespace storesvc

using storesvc::roda;

extern "C" {

int PDVSAAS_voucher_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                             const char* vale, char* mensagem, int tamanho) {
  // There is no separate store parameter: loja_trans is sent both as ACodLoja and as
  // ACodLojaTrans.
  return roda(storesvc::kOpConsulta, sessao, {loja_trans, vale, loja_trans, pdv_trans},
              storesvc::com_mensagem(documento, mensagem, tamanho));
}

int PDVYMWS_voucher_consulta(int loja_trans, int pdv_trans, YXML** documento, const char* vale, char* mensagem,
                             int tamanho) {
  return PDVSAAS_voucher_consulta(nullptr, loja_trans, pdv_trans, documento, vale, mensagem, tamanho);
}

int PDVSAAS_voucher_consulta_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                         const char* vale, char* mensagem, int tamanho, const char* prefixo) {
  std::string codigo;
  // The length is checked before delegating, so a joined code is refused whole and never cut to
  // fit.
  if (!storesvc::com_prefixo(prefixo, vale, storesvc::kMaximoVale, codigo))
    return storesvc::recusa(documento, mensagem, tamanho);
  // codigo lives until this call returns, which keeps the pointer from c_str valid throughout the
  // exchange.
  return PDVSAAS_voucher_consulta(sessao, loja_trans, pdv_trans, documento, codigo.c_str(), mensagem, tamanho);
}

int PDVSAAS_voucher_empenha(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                            YXML** documento, const char* vale, char* mensagem, int tamanho) {
  // loja appears twice on purpose of the table: first as ACodLoja, then after pdv as
  // ACodLojaReceptora.
  return roda(storesvc::kOpEmpenha, sessao, {loja, vale, pdv, loja, loja_trans, pdv_trans},
              storesvc::com_mensagem(documento, mensagem, tamanho));
}

int PDVYMWS_voucher_empenha(int loja_trans, int pdv_trans, int loja, int pdv, YXML** documento,
                            const char* vale, char* mensagem, int tamanho) {
  return PDVSAAS_voucher_empenha(nullptr, loja_trans, pdv_trans, loja, pdv, documento, vale, mensagem, tamanho);
}

int PDVSAAS_voucher_empenha_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                                        YXML** documento, const char* vale, char* mensagem, int tamanho,
                                        const char* prefixo) {
  std::string codigo;
  // On refusal the caller finds the reply handle and the message emptied, just as at the start of
  // a real call.
  if (!storesvc::com_prefixo(prefixo, vale, storesvc::kMaximoVale, codigo))
    return storesvc::recusa(documento, mensagem, tamanho);
  return PDVSAAS_voucher_empenha(sessao, loja_trans, pdv_trans, loja, pdv, documento, codigo.c_str(), mensagem,
                                 tamanho);
}

int PDVSAAS_voucher_cancela_empenho(const char* sessao, int loja_trans, int pdv_trans, int loja,
                                    YXML** documento, const char* vale, char* mensagem, int tamanho) {
  // Uses the same member table as the query, but ACodLoja is the caller's loja here, not
  // loja_trans.
  return roda(storesvc::kOpCancela, sessao, {loja, vale, loja_trans, pdv_trans},
              storesvc::com_mensagem(documento, mensagem, tamanho));
}

int PDVYMWS_voucher_cancela_empenho(int loja_trans, int pdv_trans, int loja, YXML** documento,
                                    const char* vale, char* mensagem, int tamanho) {
  return PDVSAAS_voucher_cancela_empenho(nullptr, loja_trans, pdv_trans, loja, documento, vale, mensagem, tamanho);
}

int PDVSAAS_voucher_cancela_empenho_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, int loja,
                                                YXML** documento, const char* vale, char* mensagem,
                                                int tamanho, const char* prefixo) {
  std::string codigo;
  // The same 49-byte limit as for the query and the commitment, so a code accepted by one prefixed
  // form is accepted by the others.
  if (!storesvc::com_prefixo(prefixo, vale, storesvc::kMaximoVale, codigo))
    return storesvc::recusa(documento, mensagem, tamanho);
  return PDVSAAS_voucher_cancela_empenho(sessao, loja_trans, pdv_trans, loja, documento, codigo.c_str(), mensagem,
                                         tamanho);
}

int PDVSAAS_voucher2_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                              YXML** documento, char* mensagem, int tamanho) {
  // The caller's request document takes the place of the store and voucher values. pedido is what
  // is sent and documento what is received; both are YXML**, so the compiler would not notice an
  // exchange.
  return roda(storesvc::kOpConsulta2, sessao, {pedido, loja_trans, pdv_trans},
              {.documento = documento, .mensagem = mensagem, .tamanho = storesvc::tamanho_mensagem(mensagem, tamanho)});
}

int PDVSAAS_voucher2_empenha(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                             YXML** documento, char* mensagem, int tamanho) {
  return roda(storesvc::kOpEmpenha2, sessao, {pedido, loja_trans, pdv_trans},
              {.documento = documento, .mensagem = mensagem, .tamanho = storesvc::tamanho_mensagem(mensagem, tamanho)});
}

int PDVSAAS_voucher2_cancela_empenho(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                                     YXML** documento, char* mensagem, int tamanho) {
  return roda(storesvc::kOpCancela2, sessao, {pedido, loja_trans, pdv_trans},
              {.documento = documento, .mensagem = mensagem, .tamanho = storesvc::tamanho_mensagem(mensagem, tamanho)});
}

int PDVSAAS_vasilhame_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                               const char* vasilhame) {
  // No message buffer is offered, so a refusal shows only in the return code.
  return roda(storesvc::kOpVasilhame, sessao, {loja, vasilhame, loja_trans, pdv_trans}, {.documento = documento});
}

int PDVYMWS_vasilhame_consulta(int loja_trans, int pdv_trans, YXML** documento, int loja, const char* vasilhame) {
  return PDVSAAS_vasilhame_consulta(nullptr, loja_trans, pdv_trans, documento, loja, vasilhame);
}

int PDVSAAS_pedido_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                            const char* pedido) {
  return roda(storesvc::kOpPedido, sessao, {loja, pedido, loja_trans, pdv_trans}, {.documento = documento});
}

int PDVYMWS_pedido_consulta(int loja_trans, int pdv_trans, YXML** documento, int loja, const char* pedido) {
  return PDVSAAS_pedido_consulta(nullptr, loja_trans, pdv_trans, documento, loja, pedido);
}

int PDVSAAS_comanda_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                             const char* pedido) {
  return roda(storesvc::kOpComanda, sessao, {loja, pedido, loja_trans, pdv_trans}, {.documento = documento});
}

int PDVSAAS_consulta_pedido_externo(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                    int loja, const char* pedido, int tipo_pedido) {
  // tipo_pedido is the last parameter but the third member, ahead of the transmitting store and
  // PDV.
  return roda(storesvc::kOpPedidoExterno, sessao, {loja, pedido, tipo_pedido, loja_trans, pdv_trans},
              {.documento = documento});
}

int PDVSAAS_desbloquear_comanda(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                                const char* pedido) {
  return roda(storesvc::kOpDesbloqueia, sessao, {loja, pedido, loja_trans, pdv_trans}, {.documento = documento});
}

int PDVSAAS_bloquear_comanda(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                             const char* pedido) {
  // Locking and unlocking take identical values; the description alone decides which one happens.
  return roda(storesvc::kOpBloqueia, sessao, {loja, pedido, loja_trans, pdv_trans}, {.documento = documento});
}

int PDVSAAS_solicita_por_chave(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                               int arquivo, const char* chave) {
  char nome[24];
  // At least two digits: file 7 gives pesq07.XML and file 123 gives pesq123.XML. The longest int
  // has 11 characters, which makes 19 with the fixed part, so the name fits with its terminator.
  std::snprintf(nome, sizeof nome, "pesq%02d.XML", arquivo);
  // Points into nome, and roda receives the address of rastro; both are locals of this frame and
  // outlive the call.
  const storesvc::Rastro rastro{.formato = nome};
  return roda(storesvc::kOpRegistro, sessao, {arquivo, loja, chave, loja_trans, pdv_trans},
              {.documento = documento, .rastro = &rastro});
}

int PDVYMWS_solicita_por_chave(int loja_trans, int pdv_trans, YXML** documento, int loja, int arquivo,
                               const char* chave) {
  return PDVSAAS_solicita_por_chave(nullptr, loja_trans, pdv_trans, documento, loja, arquivo, chave);
}

int PDVSAAS_solicita_por_prefixo_chave(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                       int loja, int arquivo, const char* chave, const char* prefixo) {
  // Without a prefix the key goes on untouched: the 50-byte limit is not applied and a null key
  // stays null. With a prefix, a null key becomes the prefix alone.
  if (prefixo == nullptr || *prefixo == '\0')
    return PDVSAAS_solicita_por_chave(sessao, loja_trans, pdv_trans, documento, loja, arquivo, chave);
  std::string completa;
  // This call has no message buffer, so recusa has only the reply handle to empty.
  if (!storesvc::com_prefixo(prefixo, chave, storesvc::kMaximoChave, completa)) return storesvc::recusa(documento);
  return PDVSAAS_solicita_por_chave(sessao, loja_trans, pdv_trans, documento, loja, arquivo, completa.c_str());
}

}  // extern "C"
