// The store-server services that carry documents, against the substitute store server: vouchers, containers, orders and keyed records, movements and gift cards, NF-e and fiscal files; their requests on the wire, the reply handles, result mappings and trace files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "monoclock.hpp"
#include "storesvc.h"
#include "storesvc_teste.hpp"
#include "yvtest.hpp"

namespace {

using storesvc_teste::carrega;
using storesvc_teste::como_membro;
using storesvc_teste::documento;
using storesvc_teste::json;
using storesvc_teste::texto_de;
using yvtest::read_file;
using yvtest::write_file;
namespace fs = std::filesystem;

using StoresvcDocumentos = storesvc_teste::ComDocumentos;
using storesvc_teste::operacao;

// ---- Vouchers, containers, orders and keyed records ----

using StoresvcVales = StoresvcDocumentos;

// Each export's action, members in order and settings layer; the transmitting
// store is the voucher query's ACodLoja.
TEST_F(StoresvcVales, Requisicoes) {
  // With the general settings file gone, a call reaches the substitute server just through the
  // per-operation file written for its row, so an export that read another operation's file would
  // fail its row.
  fs::remove("YMWS0000.CFG");
  const std::string doc = como_membro(&pedido);
  // The first two numbers of each call, 3 and 4, close each expected body. The other store is
  // mostly 7, so a swap of the two would show.
  const std::string trans = "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>";
  struct Caso {
    const char* arquivo;
    const char* nome;
    // The members between the operation's tags, compared as one string: an extra, absent or
    // reordered member fails the row.
    std::string corpo;
    std::function<int()> chama;
  };
  char m[16];
  // Two rows join a prefix to a code: "P" with "V1" goes out as PV1, "AB" with "123" as AB123. The
  // single-code and whole-document forms of a voucher operation share one settings file, as
  // YMWS0301.CFG does for both queries.
  const Caso casos[] = {
      {"YMWS0301.CFG", "ConsultaValeTroca", "<ACodLoja>3</ACodLoja><ACodValeTroca>V1</ACodValeTroca>" + trans,
       [&] { return PDVYMWS_voucher_consulta(3, 4, &resposta, "V1", m, sizeof m); }},
      {"YMWS0302.CFG", "EmpenhaValeTroca",
       "<ACodLoja>7</ACodLoja><ACodValeTroca>PV1</ACodValeTroca><ANumPDV>8</ANumPDV>"
       "<ACodLojaReceptora>7</ACodLojaReceptora>" + trans,
       [&] { return PDVSAAS_voucher_empenha_por_prefixo(nullptr, 3, 4, 7, 8, &resposta, "V1", m, sizeof m, "P"); }},
      {"YMWS0303.CFG", "CancelaEmpenhoValeTroca", "<ACodLoja>7</ACodLoja><ACodValeTroca>V1</ACodValeTroca>" + trans,
       [&] { return PDVYMWS_voucher_cancela_empenho(3, 4, 7, &resposta, "V1", m, sizeof m); }},
      {"YMWS0301.CFG", "Consulta2ValeTroca", "<Axml_envio>" + doc + "</Axml_envio>" + trans,
       [&] { return PDVSAAS_voucher2_consulta(nullptr, 3, 4, &pedido, &resposta, m, sizeof m); }},
      {"YMWS0302.CFG", "Empenha2ValeTroca", "<Axml_envio>" + doc + "</Axml_envio>" + trans,
       [&] { return PDVSAAS_voucher2_empenha(nullptr, 3, 4, &pedido, &resposta, m, sizeof m); }},
      {"YMWS0303.CFG", "Cancela2EmpenhoValeTroca", "<Axml_envio>" + doc + "</Axml_envio>" + trans,
       [&] { return PDVSAAS_voucher2_cancela_empenho(nullptr, 3, 4, &pedido, &resposta, m, sizeof m); }},
      {"YMWS0401.CFG", "ConsultaVasilhame", "<ACodLoja>7</ACodLoja><ACodVasilhame>C9</ACodVasilhame>" + trans,
       [&] { return PDVYMWS_vasilhame_consulta(3, 4, &resposta, 7, "C9"); }},
      {"YMWS0601.CFG", "ConsultaPedido", "<ACodLoja>7</ACodLoja><ACodPedido>P1</ACodPedido>" + trans,
       [&] { return PDVYMWS_pedido_consulta(3, 4, &resposta, 7, "P1"); }},
      {"YMWS0602.CFG", "ConsultaComanda", "<ACodLoja>7</ACodLoja><ACodPedido>P1</ACodPedido>" + trans,
       [&] { return PDVSAAS_comanda_consulta(nullptr, 3, 4, &resposta, 7, "P1"); }},
      {"YMWS0603.CFG", "ConsultaPedidoExterno",
       "<ACodLoja>7</ACodLoja><ACodPedido>P1</ACodPedido><ATipoPedido>2</ATipoPedido>" + trans,
       [&] { return PDVSAAS_consulta_pedido_externo(nullptr, 3, 4, &resposta, 7, "P1", 2); }},
      {"YMWS0604.CFG", "desbloquearComanda", "<ACodLoja>7</ACodLoja><ACodPedido>P1</ACodPedido>" + trans,
       [&] { return PDVSAAS_desbloquear_comanda(nullptr, 3, 4, &resposta, 7, "P1"); }},
      {"YMWS0605.CFG", "bloquearComanda", "<ACodLoja>7</ACodLoja><ACodPedido>P1</ACodPedido>" + trans,
       [&] { return PDVSAAS_bloquear_comanda(nullptr, 3, 4, &resposta, 7, "P1"); }},
      {"YMWS0701.CFG", "SolicitaRegistroPorChave",
       "<ACodArquivo>5</ACodArquivo><ACodLoja>7</ACodLoja><AChave>AB123</AChave>" + trans,
       [&] { return PDVSAAS_solicita_por_prefixo_chave(nullptr, 3, 4, &resposta, 7, 5, "123", "AB"); }},
  };
  // None of the operations expects a root named X, so one scripted reply serves the whole table
  // and each call ends in 54, after its request has gone out.
  responde_retorno(documento("X", "OK"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    configura(c.arquivo);
    // The server keeps the requests of earlier rows, hence a count taken for each row.
    const size_t antes = servidor.requests().size();
    EXPECT_EQ(c.chama(), 54);
    // Removed before the next row, which must not find the settings of this one.
    fs::remove(c.arquivo);
    // An ASSERT, since without a new request ultima() would hand back the previous row's and the
    // checks below would compare the wrong one.
    ASSERT_EQ(servidor.requests().size(), antes + 1);
    const auto r = ultima();
    EXPECT_EQ(r.header("SOAPAction"), std::string("\"urn:tarvelo#") + c.nome + "\"");
    EXPECT_EQ(operacao(r, c.nome), std::string("<ns:") + c.nome + ">" + c.corpo + "</ns:" + c.nome + ">");
    // The document of another kind stays the caller's.
    EXPECT_NE(resposta, nullptr);
    // The next call empties the handle without freeing it, so the document has to be discarded
    // here or it would leak.
    YXML_descarta(&resposta);
  }
  // The request document went through several calls and must come back as it was: same root, and
  // no text buffer left hanging on the caller's node.
  EXPECT_EQ(YXML_root_igual(&pedido, "PED"), 1);
  EXPECT_EQ(pedido->buffer, nullptr);
}

// A code refused with 59 empties the reply handle and the message first, as
// every call does at entry: an earlier reply is never taken for this one's.
TEST_F(StoresvcVales, RecusaComPrefixoEsvaziaAResposta) {
  // One character past the 49 that a voucher code may have, so it is refused even where the prefix
  // is empty or null.
  const std::string v50(50, '9');
  // A second handle keeps hold of the old document, because the calls set resposta to null without
  // freeing what it held.
  YXML* anterior = nullptr;
  ASSERT_EQ(YXML_carrega_string(&anterior, "<VALE_TROCA><r>velho</r></VALE_TROCA>"), 0);
  // The message size is written as 8 because m is a pointer in these lambdas and sizeof would give
  // the pointer's size. It has to match the array declared in the loop.
  const std::function<int(char*)> chamadas[] = {
      [&](char* m) { return PDVSAAS_voucher_consulta_por_prefixo(nullptr, 1, 2, &resposta, v50.c_str(), m, 8, ""); },
      [&](char* m) {
        return PDVSAAS_voucher_empenha_por_prefixo(nullptr, 1, 2, 3, 4, &resposta, v50.c_str(), m, 8, "P");
      },
      [&](char* m) {
        return PDVSAAS_voucher_cancela_empenho_por_prefixo(nullptr, 1, 2, 3, &resposta, v50.c_str(), m, 8, nullptr);
      },
      [&](char* m) {
        // This export takes no message buffer, so the test empties m itself to let the common
        // check below hold for all four calls.
        std::strcpy(m, "");
        return PDVSAAS_solicita_por_prefixo_chave(nullptr, 1, 2, &resposta, 3, 4, v50.c_str(), "A");
      },
  };
  for (const auto& chama : chamadas) {
    // Starts with text in it, so that an empty buffer afterwards can come just from the call.
    char m[8] = "antes";
    resposta = anterior;
    EXPECT_EQ(chama(m), 59);
    EXPECT_EQ(resposta, nullptr);
    EXPECT_STREQ(m, "");
    // If the handle was not emptied, the alias is dropped here, so that resposta does not go on
    // pointing at the document discarded after the loop.
    if (resposta == anterior) resposta = nullptr;
  }
  YXML_descarta(&anterior);
}

// Codes with a prefix: 49 characters go, 50 do not; a key of 51 with its
// prefix neither, and nothing is sent for them.
TEST_F(StoresvcVales, CodigosComPrefixo) {
  responde_retorno(documento("VALE_TROCA", "OK"));
  const std::string v49(49, '9');
  const std::string v50(50, '9');
  char m[8];
  // A null prefix and an empty one (the next query) both leave the 49 characters as they are, and
  // both are accepted.
  EXPECT_EQ(PDVSAAS_voucher_consulta_por_prefixo(nullptr, 1, 2, &resposta, v49.c_str(), m, sizeof m, nullptr), 0);
  EXPECT_NE(operacao(ultima(), "ConsultaValeTroca").find("<ACodValeTroca>" + v49 + "<"), std::string::npos);
  YXML_descarta(&resposta);
  EXPECT_EQ(PDVSAAS_voucher_consulta_por_prefixo(nullptr, 1, 2, &resposta, v49.c_str(), m, sizeof m, ""), 0);
  YXML_descarta(&resposta);
  // Counted after the accepted calls, so that the refusals below can be shown to send nothing.
  const size_t enviados = servidor.requests().size();
  EXPECT_EQ(PDVSAAS_voucher_consulta_por_prefixo(nullptr, 1, 2, &resposta, v50.c_str(), m, sizeof m, ""), 59);
  // The limit is on prefix and code together: 49 characters pass alone, but with "A" they make 50
  // and are refused.
  EXPECT_EQ(PDVSAAS_voucher_consulta_por_prefixo(nullptr, 1, 2, &resposta, v49.c_str(), m, sizeof m, "A"), 59);
  EXPECT_EQ(PDVSAAS_voucher_cancela_empenho_por_prefixo(nullptr, 1, 2, 3, &resposta, v50.c_str(), m, sizeof m,
                                                        nullptr),
            59);
  // 50 characters that become 51 with the prefix "A", the length refused for a key.
  const std::string k50(50, 'k');
  EXPECT_EQ(PDVSAAS_solicita_por_prefixo_chave(nullptr, 1, 2, &resposta, 3, 4, k50.c_str(), "A"), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
  // Without a prefix the key goes as it is, whatever its length.
  responde_retorno(documento("REGISTRO", "OK"));
  // Longer than the joined key refused above, yet accepted: with an empty prefix the key has no
  // such limit, whereas a voucher code of 50 is refused even then.
  const std::string k60(60, 'k');
  EXPECT_EQ(PDVSAAS_solicita_por_prefixo_chave(nullptr, 1, 2, &resposta, 3, 4, k60.c_str(), ""), 0);
  EXPECT_NE(operacao(ultima(), "SolicitaRegistroPorChave").find("<AChave>" + k60 + "<"), std::string::npos);
}

// The server's error codes mapped by operation, and the message of a voucher.
TEST_F(StoresvcVales, Mapeamentos) {
  // Builds a refusal with the given root, error code and message, so that each row of the table
  // varies just the operation and the code.
  const auto nok = [](const char* raiz, int codigo) {
    return documento(raiz, "NOK", "<CODIGO_ERRO>" + std::to_string(codigo) + "</CODIGO_ERRO><MSG>recusado</MSG>");
  };
  char m[16];
  const auto pedido_ = [&] { return PDVYMWS_pedido_consulta(1, 2, &resposta, 3, "P"); };
  const auto comanda = [&] { return PDVSAAS_bloquear_comanda(nullptr, 1, 2, &resposta, 3, "P"); };
  const auto vasilhame = [&] { return PDVYMWS_vasilhame_consulta(1, 2, &resposta, 3, "C"); };
  const auto registro = [&] { return PDVYMWS_solicita_por_chave(1, 2, &resposta, 3, 7, "K"); };
  const auto vale = [&] { return PDVYMWS_voucher_empenha(1, 2, 3, 4, &resposta, "V", m, sizeof m); };
  struct Caso {
    std::string documento;
    std::function<int()> chama;
    int resultado;
  };
  // The same code means different results by operation: 3 gives 50 for orders, containers and
  // records but 51 for a voucher, and 4 gives 69 just for a record. For orders 20, 25 and 39 come
  // out as the code plus 50 (25 as 75), while 40 falls back to 51. A lower-case "ok" is not taken
  // as OK and gives 55.
  const Caso casos[] = {
      {nok("PEDIDO", 25), pedido_, 75}, {nok("PEDIDO", 20), comanda, 70}, {nok("PEDIDO", 39), pedido_, 89},
      {nok("PEDIDO", 40), pedido_, 51}, {nok("PEDIDO", 3), comanda, 50},  {nok("PEDIDO", 4), pedido_, 51},
      {nok("VASILHAME", 3), vasilhame, 50}, {nok("VASILHAME", 25), vasilhame, 51},
      {nok("REGISTRO", 3), registro, 50}, {nok("REGISTRO", 4), registro, 69}, {nok("REGISTRO", 25), registro, 51},
      {nok("VALE_TROCA", 3), vale, 51},   {documento("VALE_TROCA", "ok"), vale, 55},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    responde_retorno(c.documento);
    EXPECT_EQ(c.chama(), c.resultado);
    // The refused document stays with the caller.
    EXPECT_NE(texto_de(&resposta).find("RESULTADO"), std::string::npos);
    YXML_descarta(&resposta);
  }
  // Relies on the order of the table: the row before the last left "recusado" in m, and the last
  // one's reply has no MSG, so the empty buffer shows that an old message does not survive a new
  // call.
  EXPECT_STREQ(m, "");
  responde_retorno(nok("VALE_TROCA", 3));
  EXPECT_EQ(vale(), 51);
  EXPECT_STREQ(m, "recusado");
  YXML_descarta(&resposta);
}

// The keyed record's reply decoded before the check; traces with bit 3, the
// record's also for error code 4 (pesq07.XML for file 7).
TEST_F(StoresvcVales, RegistroERastros) {
  responde_retorno(documento("REGISTRO", "OK", "<NOME>Jo&atilde;o</NOME>"));
  EXPECT_EQ(PDVYMWS_solicita_por_chave(1, 2, &resposta, 3, 7, "K"), 0);
  // The entity becomes the single Latin-1 byte E3, not the two bytes of UTF-8. The escape ends
  // before the "o" because that is no hexadecimal digit.
  EXPECT_NE(texto_de(&resposta).find("<NOME>Jo\xE3o</NOME>"), std::string::npos);
  YXML_descarta(&resposta);
  // An accepted reply leaves no trace while bit 3 is off.
  EXPECT_FALSE(fs::exists("pesq07.XML"));
  // 8 is 1 << 3, the trace bit; it stays on for the rest of the test.
  PDVYMWS_log_opcoes = 8;
  responde_retorno(documento("REGISTRO", "NOK", "<CODIGO_ERRO>4</CODIGO_ERRO>"));
  EXPECT_EQ(PDVYMWS_solicita_por_chave(1, 2, &resposta, 3, 7, "K"), 69);
  YXML_descarta(&resposta);
  EXPECT_NE(read_file("pesq07.XML").find("<CODIGO_ERRO>4</CODIGO_ERRO>"), std::string::npos);
  responde_retorno(documento("REGISTRO", "NOK", "<CODIGO_ERRO>3</CODIGO_ERRO>"));
  // File 12 is used so that the trace would have a name of its own, pesq12.XML. Error code 3 gives
  // 50 and writes none, although the trace bit is on.
  EXPECT_EQ(PDVYMWS_solicita_por_chave(1, 2, &resposta, 3, 12, "K"), 50);
  YXML_descarta(&resposta);
  EXPECT_FALSE(fs::exists("pesq12.XML"));

  char m[8];
  struct Caso {
    const char* raiz;
    const char* arquivo;
    std::function<int()> chama;
  };
  // The voucher traces are numbered by operation (0 query, 1 reserve, 2 cancel), and the
  // whole-document form shares the number of the plain one. The tab query writes the same
  // pedido.XML that is named for orders.
  const Caso casos[] = {
      {"VALE_TROCA", "voucher0.XML", [&] { return PDVYMWS_voucher_consulta(1, 2, &resposta, "V", m, sizeof m); }},
      {"VALE_TROCA", "voucher1.XML",
       [&] { return PDVSAAS_voucher2_empenha(nullptr, 1, 2, &pedido, &resposta, m, sizeof m); }},
      {"VALE_TROCA", "voucher2.XML",
       [&] { return PDVYMWS_voucher_cancela_empenho(1, 2, 3, &resposta, "V", m, sizeof m); }},
      {"VASILHAME", "vasi.XML", [&] { return PDVYMWS_vasilhame_consulta(1, 2, &resposta, 3, "C"); }},
      {"PEDIDO", "pedido.XML", [&] { return PDVSAAS_comanda_consulta(nullptr, 1, 2, &resposta, 3, "P"); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    responde_retorno(documento(c.raiz, "OK"));
    EXPECT_EQ(c.chama(), 0);
    YXML_descarta(&resposta);
    EXPECT_NE(read_file(c.arquivo).find(c.raiz), std::string::npos);
  }
}

// A reply handle is emptied at entry without freeing what it held; a null one,
// or a null request document, is refused before anything is sent; a request
// document that cannot be written sends nothing.
TEST_F(StoresvcVales, Handles) {
  char m[8];
  YXML* antigo = carrega("<ANTIGO/>");
  // Two pointers to one document: h is what the call empties, antigo is what the test frees
  // afterwards. A call that freed the old reply would make that a double free.
  YXML* h = antigo;
  responde("{\"status\":500}");
  EXPECT_EQ(PDVYMWS_vasilhame_consulta(1, 2, &h, 3, "C"), 13);
  EXPECT_EQ(h, nullptr);
  YXML_descarta(&antigo);
  // No handle at all is 59. The case further down, a good handle that holds no document, is told
  // apart from it by 56.
  EXPECT_EQ(PDVYMWS_vasilhame_consulta(1, 2, nullptr, 3, "C"), 59);
  EXPECT_EQ(PDVYMWS_voucher_consulta(1, 2, nullptr, "V", m, sizeof m), 59);
  EXPECT_EQ(PDVSAAS_voucher2_consulta(nullptr, 1, 2, nullptr, &resposta, m, sizeof m), 59);
  YXML* vazio = nullptr;
  EXPECT_EQ(PDVSAAS_voucher2_consulta(nullptr, 1, 2, &vazio, &resposta, m, sizeof m), 56);
  // Just the first call, the one answered with status 500, reached the server; the four refusals
  // after it sent nothing.
  EXPECT_EQ(servidor.requests().size(), 1u);
}

// ---- Movements and gift cards ----

using StoresvcMovimentos = StoresvcDocumentos;

// The binary movement on the wire, in both forms. The flag argument goes out as S or N (2 gives S,
// 0 gives N), and the form without a COO sends 0 for it. A false answer and an empty body both end
// in 57.
TEST_F(StoresvcMovimentos, BinarioNoFio) {
  responde("{\"return\":true}");
  EXPECT_EQ(PDVYMWS_tx_binmov(3, 4, "pk", 5, 6, "2020-01-01", 2, "pki", "dados"), 0);
  EXPECT_EQ(operacao(ultima(), "GravaBinarioMovimento"),
            "<ns:GravaBinarioMovimento><APK>pk</APK><ACodLoja>5</ACodLoja><ANumPDV>6</ANumPDV>"
            "<AData>2020-01-01</AData><AFlg37>S</AFlg37><APKInicial>pki</APKInicial><ADados>dados</ADados>"
            "<ACOO>0</ACOO><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans></ns:GravaBinarioMovimento>");
  EXPECT_EQ(PDVYMWS_tx_2binmov(3, 4, "pk", 5, 6, "d", "123", 0, "pki", "dados"), 0);
  const std::string corpo = operacao(ultima(), "GravaBinarioMovimento");
  EXPECT_NE(corpo.find("<AFlg37>N</AFlg37>"), std::string::npos);
  EXPECT_NE(corpo.find("<ACOO>123</ACOO>"), std::string::npos);
  responde("{\"return\":false}");
  // A null COO is accepted here and the request goes out; the 57 comes from the server's false,
  // not from the argument, which would give 59.
  EXPECT_EQ(PDVSAAS_tx_2binmov("", 3, 4, "pk", 5, 6, "d", nullptr, 1, "pki", "dados"), 57);
  responde("{\"body\":\"\"}");
  EXPECT_EQ(PDVYMWS_tx_binmov(3, 4, "pk", 5, 6, "d", 1, "pki", "dados"), 57);
}

// The movement and gift-card replies are any document; an empty or broken one
// is 53 with the handle empty. Traces only with bit 3, numbered from 1.
TEST_F(StoresvcMovimentos, DocumentosERastros) {
  // The general file is removed and two per-operation files are written, so each of the two calls
  // has to find the server through one of these.
  fs::remove("YMWS0000.CFG");
  configura("YMWS1002.CFG");
  configura("YMWS0901.CFG");
  responde_retorno("<MOV><OK/></MOV>");
  EXPECT_EQ(PDVYMWS_tx_mov(3, 4, &pedido, &resposta), 0);
  EXPECT_NE(texto_de(&resposta).find("<MOV>"), std::string::npos);
  auto r = ultima();
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#AtualizaMovimento\"");
  EXPECT_EQ(operacao(r, "AtualizaMovimento"), "<ns:AtualizaMovimento><AXMLMovimento>" + como_membro(&pedido) +
                                                  "</AXMLMovimento><ACodLojaTrans>3</ACodLojaTrans>"
                                                  "<ACodPDVTrans>4</ACodPDVTrans></ns:AtualizaMovimento>");
  YXML_descarta(&resposta);
  // The store and POS, 8 and 9, are arguments but not members of this request: the body compared
  // below holds the document alone.
  EXPECT_EQ(PDVYMWS_giftcard(8, 9, &pedido, &resposta), 0);
  r = ultima();
  // The gift card has its own script and its own namespace in the action, apart from the
  // movement's.
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/giftcard_autorizador.php5");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:giftcard#Autorizador\"");
  EXPECT_EQ(operacao(r, "Autorizador"), "<ns:Autorizador><strXML>" + como_membro(&pedido) + "</strXML></ns:Autorizador>");
  YXML_descarta(&resposta);
  // The two calls so far ran with bit 3 off. They leave no file and also use up no number, as the
  // traced calls below start from 0001.
  EXPECT_FALSE(fs::exists("gift0001.XML"));
  EXPECT_FALSE(fs::exists("movDB001.XML"));

  PDVYMWS_log_opcoes = 8;
  // Two rounds that alternate the operations show that each has its own counter: with a shared one
  // the files would run up to 0004 and gift0003.XML would exist.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(PDVSAAS_giftcard(nullptr, 0, 0, &pedido, &resposta), 0);
    YXML_descarta(&resposta);
    EXPECT_EQ(PDVYMWS_tx_mov(3, 4, &pedido, &resposta), 0);
    YXML_descarta(&resposta);
  }
  EXPECT_TRUE(fs::exists("gift0001.XML"));
  EXPECT_TRUE(fs::exists("gift0002.XML"));
  EXPECT_TRUE(fs::exists("movDB002.XML"));
  EXPECT_FALSE(fs::exists("gift0003.XML"));

  // An empty text and one that is not XML. Both calls give 53 and leave no document to discard.
  for (const char* texto : {"", "nao xml"}) {
    SCOPED_TRACE(texto);
    responde_retorno(texto);
    EXPECT_EQ(PDVYMWS_tx_mov(3, 4, &pedido, &resposta), 53);
    EXPECT_EQ(resposta, nullptr);
    EXPECT_EQ(PDVYMWS_giftcard(0, 0, &pedido, &resposta), 53);
    EXPECT_EQ(resposta, nullptr);
  }
  // Bit 3 is still on, but a reply that could not be read is not traced.
  EXPECT_FALSE(fs::exists("movDB003.XML"));
  EXPECT_EQ(PDVYMWS_tx_mov(3, 4, &pedido, nullptr), 59);
  EXPECT_EQ(PDVYMWS_giftcard(0, 0, nullptr, &resposta), 59);
}

// Recovery of a receipt: the store and POS asked about (5 and 6) come before the transmitting ones
// (3 and 4), and the date goes out as given. A NOK with no error code is 51, and a root other than
// CUPOM is 54.
TEST_F(StoresvcMovimentos, RecuperaCupom) {
  responde_retorno(documento("CUPOM", "OK", "<ITEM>1</ITEM>"));
  EXPECT_EQ(PDVYMWS_recupmov(3, 4, &resposta, 5, 6, "01/02/2020", "77"), 0);
  EXPECT_EQ(operacao(ultima(), "RecuperaCupom"),
            "<ns:RecuperaCupom><ACodLoja>5</ACodLoja><ANumPDV>6</ANumPDV><AData>01/02/2020</AData><ACOO>77</ACOO>"
            "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans></ns:RecuperaCupom>");
  YXML_descarta(&resposta);
  PDVYMWS_log_opcoes = 8;
  // A null COO goes out as 0, unlike an empty string, which is refused.
  EXPECT_EQ(PDVSAAS_recupmov("", 3, 4, &resposta, 5, 6, "d", nullptr), 0);
  EXPECT_NE(operacao(ultima(), "RecuperaCupom").find("<ACOO>0</ACOO>"), std::string::npos);
  // This trace has one fixed name without a counter, so there is a single file for the operation.
  EXPECT_NE(read_file("recupmov.XML").find("<ITEM>1</ITEM>"), std::string::npos);
  YXML_descarta(&resposta);
  responde_retorno(documento("CUPOM", "NOK"));
  EXPECT_EQ(PDVYMWS_recupmov(3, 4, &resposta, 5, 6, "d", "1"), 51);
  YXML_descarta(&resposta);
  responde_retorno(documento("OUTRO", "OK"));
  EXPECT_EQ(PDVYMWS_recupmov(3, 4, &resposta, 5, 6, "d", "1"), 54);
}

// The COO of a movement goes out as its own number up to 2147483647, the
// largest the member carries; past it or no number it is refused with 59,
// nothing sent and the reply handle empty, where it went out cut to 32 bits
// ("4294967297" as 1, "12x" as 12, "abc" as 0).
TEST_F(StoresvcMovimentos, CooSoQuandoCabe) {
  responde("{\"return\":true}");
  // 2147483647 is 2^31 - 1, the last value accepted; the list below begins with the one after it.
  EXPECT_EQ(PDVYMWS_tx_2binmov(3, 4, "pk", 5, 6, "d", "2147483647", 0, "pki", "dados"), 0);
  EXPECT_NE(operacao(ultima(), "GravaBinarioMovimento").find("<ACOO>2147483647</ACOO>"), std::string::npos);
  responde_retorno(documento("CUPOM", "OK"));
  // Spaces around the number and leading zeros are allowed, and the number itself is sent: "
  // 000123 " becomes 123.
  EXPECT_EQ(PDVYMWS_recupmov(3, 4, &resposta, 5, 6, "d", " 000123 "), 0);
  EXPECT_NE(operacao(ultima(), "RecuperaCupom").find("<ACOO>123</ACOO>"), std::string::npos);
  YXML_descarta(&resposta);
  const size_t enviados = servidor.requests().size();
  // Keeps the old document reachable while the refused calls set resposta to null; it is discarded
  // once, after the loop.
  YXML* anterior = nullptr;
  ASSERT_EQ(YXML_carrega_string(&anterior, "<CUPOM><r>velho</r></CUPOM>"), 0);
  // Past the limit by one, past 32 bits, negative, with letters, empty and with a decimal point:
  // each is refused in both forms of both operations. The empty string counts as no number, though
  // a null pointer stands for 0.
  for (const char* coo : {"2147483648", "4294967297", "99999999999", "-1", "12x", "abc", "", "1.0"}) {
    SCOPED_TRACE(coo);
    EXPECT_EQ(PDVYMWS_tx_2binmov(3, 4, "pk", 5, 6, "d", coo, 0, "pki", "dados"), 59);
    EXPECT_EQ(PDVSAAS_tx_2binmov("s", 3, 4, "pk", 5, 6, "d", coo, 0, "pki", "dados"), 59);
    // Set again for each value, since the call of the previous round emptied it.
    resposta = anterior;
    EXPECT_EQ(PDVYMWS_recupmov(3, 4, &resposta, 5, 6, "d", coo), 59);
    EXPECT_EQ(resposta, nullptr);
    EXPECT_EQ(PDVSAAS_recupmov("s", 3, 4, &resposta, 5, 6, "d", coo), 59);
  }
  YXML_descarta(&anterior);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

// ---- NF-e ----

using StoresvcNfe = StoresvcDocumentos;

using FuncaoNf = int (*)(int, const char*, int, int, YXML**, YXML**);

// Each operation: its action (three naming "tarvelo"), settings operation,
// path and trace tag.
TEST_F(StoresvcNfe, Operacoes) {
  fs::remove("YMWS0000.CFG");
  struct Caso {
    FuncaoNf f;
    const char* nome;
    // The namespace of the action header alone. The body declares urn:tarvelonfpdv for each
    // operation, including those whose action names "tarvelo".
    const char* ns;
    // The last two digits of the settings file: 3 makes YMWS1303.CFG, the 13 before it being the
    // service passed as first argument.
    int operacao;
    const char* etiqueta;
  };
  const Caso casos[] = {
      {PDVSAAS_nf_valida_cliente, "validarClienteNf", "tarvelonfpdv", 1, "VCLI"},
      {PDVSAAS_nf_calc_total, "calcularTotalOperacaoNf", "tarvelonfpdv", 2, "CALC"},
      {PDVSAAS_nf_efetiva, "efetivarNf", "tarvelo", 3, "EFET"},
      {PDVSAAS_nf_verifica_status, "verificarStatusNf", "tarvelo", 4, "VERI"},
      {PDVSAAS_nf_pega_DANFE, "pegarPDFDANf", "tarvelonfpdv", 5, "DANFE"},
      {PDVSAAS_nf_pega_numerador, "pegarNumeroSerieRPS", "tarvelonfpdv", 7, "NUMER"},
      {PDVSAAS_nf_pega_param_off, "pegarDadosOFFLine", "tarvelonfpdv", 8, "PARAM"},
      {PDVSAAS_nf_sobe_xml, "subirXMLNota", "tarvelonfpdv", 9, "SOBE"},
      {PDVSAAS_CancelarDocumentoNf, "CancelarDocumentoNf", "tarvelonfpdv", 10, "CANC"},
      {PDVSAAS_PermissaoCancelamentoNf, "PermissaoCancelamentoNf", "tarvelonfpdv", 11, "PERM"},
      {PDVSAAS_nf_extrair_tributacao, "extrairTributNf", "tarvelonfpdv", 12, "TRIBU"},
      {PDVSAAS_nf_trata_versao_modulo, "tratarVersaoModulo", "tarvelonfpdv", 13, "VERMOD"},
  };
  // Bit 3 on from the start, so that each row also leaves the trace checked at its end.
  PDVYMWS_log_opcoes = 8;
  responde_retorno("<NF><OK/></NF>");
  const std::string doc = como_membro(&pedido);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    char arquivo[32];
    std::snprintf(arquivo, sizeof arquivo, "YMWS13%02d.CFG", c.operacao);
    configura(arquivo);
    // The service, 13, picks the settings file and also goes into the trace name, as in
    // NFWS13_EFET_01.XML.
    EXPECT_EQ(c.f(13, nullptr, 3, 4, &pedido, &resposta), 0);
    fs::remove(arquivo);
    const auto r = ultima();
    EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/web_services/ws_nf_pdv/server.php5");
    EXPECT_EQ(r.header("SOAPAction"), std::string("\"urn:") + c.ns + "#" + c.nome + "\"");
    EXPECT_NE(r.body.find("xmlns:ns=\"urn:tarvelonfpdv\""), std::string::npos);
    EXPECT_EQ(operacao(r, c.nome), std::string("<ns:") + c.nome + "><Axml_envio>" + doc +
                                       "</Axml_envio><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>"
                                       "</ns:" + c.nome + ">");
    EXPECT_EQ(texto_de(&resposta).find("<NF>") != std::string::npos, true);
    YXML_descarta(&resposta);
    // The number is 01 in each row, although the calls follow one another: each operation counts
    // its own traces.
    EXPECT_TRUE(fs::exists(std::string("NFWS13_") + c.etiqueta + "_01.XML"));
  }
}

// Eleven traced calls of one operation: 01 to 09, 00, then 01 again.
TEST_F(StoresvcNfe, RastrosEmAnel) {
  PDVYMWS_log_opcoes = 8;
  for (int i = 1; i <= 11; ++i) {
    // The reply carries the number of the call, so the content of a trace tells which call wrote
    // it.
    responde_retorno("<NF><N>" + std::to_string(i) + "</N></NF>");
    EXPECT_EQ(PDVYMWS_valida_cliente_NF(3, 4, &pedido, &resposta), 0);
    YXML_descarta(&resposta);
  }
  for (const char* n : {"02", "09", "00"}) EXPECT_TRUE(fs::exists(std::string("NFWS12_VCLI_") + n + ".XML")) << n;
  // The name holds the count modulo 10: call 10 wrote 00, and call 11 came back to 01 and replaced
  // what call 1 had left there.
  EXPECT_NE(read_file("NFWS12_VCLI_01.XML").find("<N>11</N>"), std::string::npos);
  EXPECT_NE(read_file("NFWS12_VCLI_00.XML").find("<N>10</N>"), std::string::npos);
}

// The pre-confirmation: its members, and the operation and time-out by the
// control code (the value sent as given). A server that takes 10 s (seen on
// a clock twenty times faster) is waited for only by the 20-s one.
TEST_F(StoresvcNfe, PreEfetivaPorControle) {
  fs::remove("YMWS0000.CFG");
  responde_retorno("<NF/>");
  struct Caso {
    int controle;
    const char* arquivo;
  };
  // Controls 0, 1 and 2 have a file of their own, whose last digit is the control. 9, 10 and -1
  // all read YMWS1259.CFG, so a value out of range does not make a file name of its own.
  const Caso casos[] = {{0, "YMWS1250.CFG"}, {1, "YMWS1251.CFG"}, {2, "YMWS1252.CFG"},
                        {9, "YMWS1259.CFG"}, {10, "YMWS1259.CFG"}, {-1, "YMWS1259.CFG"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.controle);
    configura(c.arquivo);
    // The letters follow the order of the arguments: type, series, number and temporary id. On the
    // wire the number comes first and the type third, so swapped strings would show in the body.
    EXPECT_EQ(PDVSAAS_nf_pre_efetiva(12, nullptr, 3, 4, c.controle, "T", "S", "N", "I", &pedido, &resposta), 0);
    fs::remove(c.arquivo);
    YXML_descarta(&resposta);
    const auto r = ultima();
    EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#preEfetivarNf\"");
    EXPECT_EQ(operacao(r, "preEfetivarNf"),
              "<ns:preEfetivarNf><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans><ANumNota>N</ANumNota>"
              "<ASerieNota>S</ASerieNota><ATipoNota>T</ATipoNota><AIdTemp>I</AIdTemp><ACodControle>" +
                  std::to_string(c.controle) + "</ACodControle><Axml_envio>" + como_membro(&pedido) +
                  "</Axml_envio></ns:preEfetivarNf>");
  }
  // The per-control files were removed one by one; from here on the general file leads the three
  // controls to the server, and just their time-outs differ.
  configura("YMWS0000.CFG");
  // The server answers after half a second, 10 s of a clock twenty times
  // faster. The 20-s control waits for it on the real clock (a loaded
  // machine may take longer than 20 fast seconds, a whole second, to pass
  // the answer on); the others' time-outs run fast only once the server
  // holds the request (one that had not gone out would be a connection
  // failure), and the answer's half second is more than their fast 3 and 5 s.
  responde("{\"return\":\"<NF/>\",\"delay\":0.5}");
  struct Espera {
    int controle;
    int esperado;
  };
  // Control 1 gets the answer and returns 0; controls 10 and 0 give up and return 30.
  for (const Espera c : {Espera{1, 0}, Espera{10, 30}, Espera{0, 30}}) {
    SCOPED_TRACE(c.controle);
    const size_t antes = servidor.requests().size();
    // Factor 1 leaves the clock as it is. At factor 20, time-outs of 3 and 5 s last 0.15 and 0.25
    // s, less than the answer's 0.5 s. The object lives to the end of the round, so it covers the
    // whole call, and the count in antes makes it wait for this round's request, not an earlier
    // one.
    yvtest::AceleraQuando acelera(c.esperado == 0 ? 1 : 20, [&] { return servidor.requests().size() > antes; });
    EXPECT_EQ(PDVSAAS_nf_pre_efetiva(12, nullptr, 3, 4, c.controle, "T", "S", "N", "I", &pedido, &resposta),
              c.esperado);
    YXML_descarta(&resposta);
  }
}

// The customer check leaves its reply handle as given until an answer
// arrives; the others empty theirs at entry; after 53 every one is empty.
TEST_F(StoresvcNfe, HandlesDeResposta) {
  YXML* antigo = carrega("<ANTIGO/>");
  struct Caso {
    const char* nome;
    std::function<int(YXML**, YXML**)> chama;
    // True where the handle keeps the caller's pointer when the call fails before a usable answer.
    bool fica;
  };
  const Caso casos[] = {
      {"valida_cliente", [](YXML** p, YXML** r) { return PDVSAAS_nf_valida_cliente(12, "", 1, 2, p, r); }, true},
      {"calc_total", [](YXML** p, YXML** r) { return PDVSAAS_nf_calc_total(12, "", 1, 2, p, r); }, false},
      {"pre_efetiva",
       [](YXML** p, YXML** r) { return PDVSAAS_nf_pre_efetiva(12, "", 1, 2, 0, "", "", "", "", p, r); }, false},
  };
  YXML* vazio = nullptr;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Set back to the old document before each failing call, because the call before may have
    // emptied it.
    YXML* h = antigo;
    responde("{\"status\":500}");
    // A status 500 does not count as an answer: the customer check keeps the handle, the others
    // have already emptied it.
    EXPECT_EQ(c.chama(&pedido, &h), 13);
    EXPECT_EQ(h == antigo, c.fica);
    h = antigo;
    // The request document is absent, so the call ends in 56; the handle follows the same rule as
    // with the failed request.
    EXPECT_EQ(c.chama(&vazio, &h), 56);
    EXPECT_EQ(h == antigo, c.fica);
    h = antigo;
    responde_retorno("nao xml");
    // Here an answer did arrive but is no document, and even the customer check gives up the old
    // pointer.
    EXPECT_EQ(c.chama(&pedido, &h), 53);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(c.chama(&pedido, nullptr), 59);
    EXPECT_EQ(c.chama(nullptr, &resposta), 59);
  }
  // Freed once here, after all the cases: it relies on no call having freed the document behind
  // the handle.
  YXML_descarta(&antigo);
}

// An empty session is none; services 16 and 17 read no general settings file.
TEST_F(StoresvcNfe, SessaoEModo) {
  // The file holds both routes, the usual one and the SaaS one, so the session alone decides which
  // is taken.
  configura("YMWS0000.CFG", "saas_endereco=" + servidor.endereco() + "\nsaas_path=" + servidor.tag() + "/saas.php5\n");
  responde_retorno("<NF/>");
  EXPECT_EQ(PDVSAAS_nf_sobe_xml(12, "", 1, 2, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  EXPECT_EQ(ultima().target, "/" + servidor.tag() + "/tarvelo/web_services/ws_nf_pdv/server.php5");
  // A session that is not empty moves the same call to the SaaS path, with sou_pdv=1 added to it.
  EXPECT_EQ(PDVSAAS_nf_sobe_xml(12, "S1", 1, 2, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  EXPECT_EQ(ultima().target, "/" + servidor.tag() + "/saas.php5?sou_pdv=1");

  const size_t enviados = servidor.requests().size();
  // YMWS0000.CFG is present and good, yet these two services do not get as far as sending: for
  // them it is not read.
  EXPECT_NE(PDVSAAS_nf_sobe_xml(16, nullptr, 1, 2, &pedido, &resposta), 0);
  EXPECT_NE(PDVSAAS_nf_sobe_xml(17, nullptr, 1, 2, &pedido, &resposta), 0);
  EXPECT_EQ(servidor.requests().size(), enviados);
  // With its own file, service 16 operation 09, the call that has just failed goes through.
  configura("YMWS1609.CFG");
  EXPECT_EQ(PDVSAAS_nf_sobe_xml(16, nullptr, 1, 2, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  // Service 15 has no file of its own here and does fall back on the general one, which shows that
  // the exception is not for all high numbers.
  EXPECT_EQ(PDVSAAS_nf_sobe_xml(15, nullptr, 1, 2, &pedido, &resposta), 0);
}

// The connection test sends a data update with an empty AXML member and judges the answer; the
// second half covers the disposal of a returned file, which removes it from disk and sets the
// caller's pointer to null.
TEST_F(StoresvcNfe, TestaTarveloEDescarta) {
  fs::remove("YMWS0000.CFG");
  configura("YMWS1260.CFG");
  struct Caso {
    std::string script;
    int resultado;
  };
  // False and an empty body both give 51, while text that is no boolean gives 22. The binary
  // movement maps false and an empty body to 57 instead.
  const Caso casos[] = {{"{\"return\":true}", 0}, {"{\"return\":false}", 51}, {"{\"return\":\"talvez\"}", 22},
                        {"{\"body\":\"\"}", 51}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.script);
    responde(c.script);
    EXPECT_EQ(PDVSAAS_nf_testa_tarvelo(12, nullptr, 3, 4), c.resultado);
  }
  const auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/tarvelo_webservices.php5");
  EXPECT_EQ(operacao(r, "AtualizaDadosPDV"), "<ns:AtualizaDadosPDV><AXML></AXML><ACodLojaTrans>3</ACodLojaTrans>"
                                             "<ACodPDVTrans>4</ACodPDVTrans></ns:AtualizaDadosPDV>");

  char* nulo = nullptr;
  // A null path and a null address of the path are both accepted, and both return null.
  EXPECT_EQ(PDVYMWS_descarta_arquivo(&nulo), nullptr);
  EXPECT_EQ(PDVYMWS_descarta_arquivo(nullptr), nullptr);
  write_file("danfe.pdf", "%PDF");
  // A heap copy and not a literal: the call sets the pointer to null, and the test has nothing
  // left to free afterwards.
  char* caminho = strdup("danfe.pdf");
  // On success the address that was passed in comes back, which tells it from the two null cases
  // above.
  EXPECT_EQ(PDVYMWS_descarta_arquivo(&caminho), &caminho);
  EXPECT_EQ(caminho, nullptr);
  EXPECT_FALSE(fs::exists("danfe.pdf"));
}

// ---- Fiscal files ----

using StoresvcArquivosFiscais = StoresvcDocumentos;

// Both forms use and send the session; an empty one is sent empty with no
// SaaS; one counter numbers the traces of all five.
TEST_F(StoresvcArquivosFiscais, SessaoERastros) {
  configura("YMWS0000.CFG", "saas_endereco=" + servidor.endereco() + "\nsaas_path=" + servidor.tag() + "/saas.php5\n");
  responde_retorno("<PAF><OK/></PAF>");
  // The PDVYMWS form takes a session too, and with "S1" it goes by the SaaS path and repeats the
  // session as the last member.
  EXPECT_EQ(PDVYMWS_paf_grava_registro("S1", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/saas.php5?sou_pdv=1");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#gravarRegistroFiscal\"");
  EXPECT_EQ(operacao(r, "gravarRegistroFiscal"), "<ns:gravarRegistroFiscal><xml_entrada>" + como_membro(&pedido) +
                                                     "</xml_entrada><loja>3</loja><pdv>4</pdv><sessao>S1</sessao>"
                                                     "</ns:gravarRegistroFiscal>");
  // The PDVSAAS form with an empty session takes the usual path: the route follows the session,
  // not the name of the export. The member is still sent, with nothing in it.
  EXPECT_EQ(PDVSAAS_paf_baixa_arquivo("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/web_services/ws_mov_fiscal/server.php5");
  EXPECT_NE(operacao(r, "retornarArquivoFiscal").find("<sessao></sessao>"), std::string::npos);

  // Turned on after two untraced calls, which use up no number: the first trace below is 01.
  PDVYMWS_log_opcoes = 8;
  EXPECT_EQ(PDVYMWS_paf_grava_registro("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  EXPECT_EQ(PDVYMWS_paf_solicita_geracao("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  EXPECT_EQ(PDVSAAS_paf_verifica_geracao("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  // The name joins the settings operation and the shared count, two digits each: gPAF2103.xml is
  // operation 21 and the third trace.
  EXPECT_TRUE(fs::exists("gPAF1001.xml"));
  EXPECT_TRUE(fs::exists("gPAF2002.xml"));
  EXPECT_TRUE(fs::exists("gPAF2103.xml"));
  EXPECT_EQ(PDVYMWS_paf_solic_dados_para_recup("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  // The count went on to 04 for operation 30, though this is its first trace; with a counter for
  // each operation it would be 01.
  EXPECT_TRUE(fs::exists("gPAF3004.xml"));
}

// Settings of operations 10 ... 40 of service 60; the reply handle stays as
// given until an answer arrives, and is empty after 53.
TEST_F(StoresvcArquivosFiscais, OperacoesEHandles) {
  fs::remove("YMWS0000.CFG");
  responde_retorno("<PAF/>");
  using Funcao = int (*)(const char*, int, int, YXML**, YXML**);
  const std::pair<Funcao, const char*> casos[] = {
      {PDVSAAS_paf_grava_registro, "YMWS6010.CFG"},  {PDVSAAS_paf_solicita_geracao, "YMWS6020.CFG"},
      {PDVSAAS_paf_verifica_geracao, "YMWS6021.CFG"}, {PDVSAAS_paf_baixa_arquivo, "YMWS6022.CFG"},
      {PDVSAAS_paf_solic_dados_para_recup, "YMWS6030.CFG"}};
  YXML* antigo = carrega("<ANTIGO/>");
  for (const auto& [f, arquivo] : casos) {
    SCOPED_TRACE(arquivo);
    YXML* h = antigo;
    // No settings file exists yet, so the call ends in 13 and the handle keeps the old document.
    EXPECT_EQ(f("", 1, 2, &pedido, &h), 13);
    EXPECT_EQ(h, antigo);
    // The same call succeeds once this one file exists, which ties the operation to its file name.
    configura(arquivo);
    EXPECT_EQ(f("", 1, 2, &pedido, &resposta), 0);
    YXML_descarta(&resposta);
    // The next round begins with a call that has to find no settings.
    fs::remove(arquivo);
  }
  configura("YMWS0000.CFG");
  YXML* h = antigo;
  YXML* vazio = nullptr;
  // An absent request document gives 56 and, with no answer received, leaves the handle as given.
  EXPECT_EQ(PDVSAAS_paf_grava_registro("", 1, 2, &vazio, &h), 56);
  EXPECT_EQ(h, antigo);
  // An element that is not closed: the answer arrived but cannot be read, so the old pointer is
  // dropped.
  responde_retorno("<PAF>");
  EXPECT_EQ(PDVSAAS_paf_grava_registro("", 1, 2, &pedido, &h), 53);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(PDVSAAS_paf_grava_registro(nullptr, 1, 2, &pedido, nullptr), 59);
  YXML_descarta(&antigo);
}

// The lock: the force flag as 1 or 0, the lock value as given; 1 only for a
// true answer.
TEST_F(StoresvcArquivosFiscais, Bloqueio) {
  fs::remove("YMWS0000.CFG");
  // Just the operation's own file is there, and it also carries the SaaS route that session "S"
  // uses.
  configura("YMWS6040.CFG", "saas_endereco=" + servidor.endereco() + "\nsaas_path=" + servidor.tag() + "/saas.php5\n");
  responde("{\"return\":true}");
  // The same 5 is passed as force flag and as lock value to show the difference: the first is
  // reduced to 1, the second goes out as 5.
  EXPECT_EQ(PDVSAAS_paf_lock_unlock("S", 3, 4, 5, 5, "01/02/2020"), 1);
  const auto r = ultima();
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#bloquearProcesso\"");
  EXPECT_EQ(operacao(r, "bloquearProcesso"),
            "<ns:bloquearProcesso><forcar_ultimo>1</forcar_ultimo><bloquear>5</bloquear><data>01/02/2020</data>"
            "<loja>3</loja><pdv>4</pdv><sessao>S</sessao></ns:bloquearProcesso>");
  // A null session and a null date are both accepted, and the request is still sent.
  EXPECT_EQ(PDVYMWS_paf_lock_unlock(nullptr, 3, 4, 0, 0, nullptr), 1);
  EXPECT_NE(operacao(ultima(), "bloquearProcesso").find("<forcar_ultimo>0</forcar_ultimo><bloquear>0</bloquear>"),
            std::string::npos);
  responde("{\"return\":false}");
  EXPECT_EQ(PDVSAAS_paf_lock_unlock("", 3, 4, 1, 0, "d"), 0);
  // The text "1" is not taken as true, so the lock counts as not granted.
  responde("{\"return\":\"1\"}");
  EXPECT_EQ(PDVSAAS_paf_lock_unlock("", 3, 4, 1, 0, "d"), 0);
  // A failed request gives the same 0 as a refusal: the result does not let the caller tell the
  // two apart.
  responde("{\"status\":500}");
  EXPECT_EQ(PDVSAAS_paf_lock_unlock("", 3, 4, 1, 0, "d"), 0);
}

}  // namespace
