// The store-server client's exports against the substitute store server: server choice and settings names, the requests on the wire, the reply envelope, the server's verdicts, transport failures and the secrecy of a password.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

using storesvc_teste::documento;
using storesvc_teste::json;
using storesvc_teste::log_yurl;
using storesvc_teste::operacao;
using yvtest::read_file;
using yvtest::write_file;
namespace fs = std::filesystem;

const std::string kCaminho = "/tarvelo/tarvelo_webservices.php5";

std::string envelope(const std::string& corpo) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns=\"urn:tarvelo\">"
         "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
         corpo + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

// ---- Server selection and settings names ----

std::string texto(const std::function<char*(char*, int)>& f, int tamanho = 64) {
  std::vector<char> b(static_cast<size_t>(tamanho) + 1, 'x');
  EXPECT_EQ(f(b.data(), tamanho), b.data());
  return b.data();
}

TEST(StoresvcSelecao, MarcadoresEscolhemOServidor) {
  const auto prefixo = [] { return texto(PDVYMWS_prefixo_cfg); };
  EXPECT_EQ(prefixo(), "YMWS");
  write_file("YMBBSERV.TXT", "YMBB");
  EXPECT_EQ(prefixo(), "YMBB");
  write_file("YMAASERV.TXT", "YMAA");
  EXPECT_EQ(prefixo(), "YMAA");

  PDVYMWS_seta_servidor(2);
  EXPECT_FALSE(fs::exists("YMAASERV.TXT"));
  EXPECT_EQ(read_file("YMBBSERV.TXT"), "YMBB");
  EXPECT_EQ(prefixo(), "YMBB");
  PDVYMWS_seta_servidor(1);
  EXPECT_EQ(read_file("YMAASERV.TXT"), "YMAA");
  EXPECT_FALSE(fs::exists("YMBBSERV.TXT"));
  PDVYMWS_seta_servidor(7);
  EXPECT_FALSE(fs::exists("YMAASERV.TXT"));
  EXPECT_EQ(prefixo(), "YMWS");
  PDVYMWS_seta_servidor(0);
  EXPECT_EQ(prefixo(), "YMWS");
}

// Copies are cut to the buffer; a buffer of 0 bytes is left alone.
TEST(StoresvcSelecao, Nomes) {
  using namespace std::placeholders;
  EXPECT_EQ(texto(std::bind(PDVYMWS_nome_cfg, _1, _2, 112, 3)), "YMWS1203.CFG");
  EXPECT_EQ(texto(std::bind(PDVYMWS_nome_cfg, _1, _2, 112, 3), 5), "YMWS");
  EXPECT_EQ(texto(std::bind(PDVYMWS_nome_cfg, _1, _2, 8, 1)), "YMWS0801.CFG");
  EXPECT_EQ(texto(PDVYMWS_sufixo_cfg), ".CFG");
  EXPECT_EQ(texto(PDVYMWS_retag_prefixo_cfg), "RT01");
  EXPECT_EQ(texto(PDVYMWS_prefixo_cfg, 1), "");
  char b[4] = "abc";
  PDVYMWS_nome_cfg(b, 0, 1, 1);
  PDVYMWS_descreve_servidor(b, 0, 1);
  PDVYMWS_retag_pega_url(b, -3);
  EXPECT_STREQ(b, "abc");
  EXPECT_EQ(PDVYMWS_prefixo_cfg(nullptr, 10), nullptr);
  write_file("YMAASERV.TXT", "YMAA");
  EXPECT_EQ(texto(std::bind(PDVYMWS_nome_cfg, _1, _2, 8, 1)), "YMAA0801.CFG");
}

// Operation 1 of the service in the layers of the server in use; the URL is
// address, "/" and path even without a path.
TEST(StoresvcSelecao, EnderecoPathEUrl) {
  using namespace std::placeholders;
  const auto ender = [](int s) { return texto(std::bind(PDVYMWS_descreve_servidor, _1, _2, s)); };
  const auto path = [](int s) { return texto(std::bind(PDVYMWS_pega_path_servidor, _1, _2, s)); };
  const auto url = [](int s, int t = 64) { return texto(std::bind(PDVYMWS_pega_url, _1, _2, s), t); };
  EXPECT_EQ(ender(3), "");
  EXPECT_EQ(path(3), "");
  EXPECT_EQ(url(3), "/");
  write_file("YMWS0000.CFG", "endereco=geral:1\n");
  EXPECT_EQ(url(3), "geral:1/");
  write_file("YMWS0300.CFG", "path=/p/servico\n");
  write_file("YMWS0399.CFG", "endereco=padrao:2\n");
  write_file("YMWS0302.CFG", "endereco=operacao2:3\n");
  EXPECT_EQ(ender(3), "padrao:2");
  EXPECT_EQ(path(3), "p/servico");
  EXPECT_EQ(url(3), "padrao:2/p/servico");
  EXPECT_EQ(url(3, 9), "padrao:2");
  write_file("YMWS0301.CFG", "endereco=operacao1:4\n");
  EXPECT_EQ(ender(3), "operacao1:4");
  // The alternative server reads its own files.
  write_file("YMBBSERV.TXT", "YMBB");
  EXPECT_EQ(ender(3), "");
  write_file("YMBB0000.CFG", "endereco=bb:5\n");
  EXPECT_EQ(url(3), "bb:5/");
}

// A buffer with room for the NUL alone reads no file: the settings that would
// log their summary leave the channel empty.
TEST(StoresvcSelecao, BufferDeUmByteNaoLeArquivo) {
  using namespace std::placeholders;
  write_file("YMWS0000.CFG", "endereco=geral:1\nopcoes=1\n");
  write_file("RT010000.CFG", "endereco=rt:1\nopcoes=1\n");
  EXPECT_EQ(texto(std::bind(PDVYMWS_descreve_servidor, _1, _2, 1), 1), "");
  EXPECT_EQ(texto(std::bind(PDVYMWS_pega_url, _1, _2, 1), 1), "");
  EXPECT_EQ(texto(PDVYMWS_retag_pega_url, 1), "");
  EXPECT_EQ(log_yurl(), "");
  EXPECT_EQ(texto(std::bind(PDVYMWS_descreve_servidor, _1, _2, 1), 2), "g");
  EXPECT_NE(log_yurl().find("[geral:1]"), std::string::npos);
}

// The back office reads its general layer and "RT01-100.CFG", no other.
TEST(StoresvcSelecao, Retaguarda) {
  write_file("RT010000.CFG", "endereco=geral:1\npath=rt/geral\n");
  EXPECT_EQ(texto(PDVYMWS_retag_descreve_servidor), "geral:1");
  write_file("RT01-100.CFG", "endereco=menos1:2\n");
  write_file("RT01-1-1.CFG", "endereco=nunca:3\n");
  write_file("RT01-199.CFG", "endereco=nunca:4\n");
  EXPECT_EQ(texto(PDVYMWS_retag_descreve_servidor), "menos1:2");
  EXPECT_EQ(texto(PDVYMWS_retag_pega_path_servidor), "rt/geral");
  EXPECT_EQ(texto(PDVYMWS_retag_pega_url), "menos1:2/rt/geral");
}

// ---- Operations ----

using StoresvcOperacoes = storesvc_teste::ComServidor;

TEST_F(StoresvcOperacoes, AvisoNoFio) {
  responde_retorno(documento("AVISO", "OK"));
  EXPECT_EQ(PDVYMWS_aviso(12, 3, 12, 3, 5, "10,50"), 0);
  const auto r = ultima();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/" + servidor.tag() + kCaminho);
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#AvisoPDV\"");
  EXPECT_EQ(r.body, envelope("<ns:AvisoPDV><ACodLoja>12</ACodLoja><ANumPDV>3</ANumPDV><AAviso>5</AAviso>"
                             "<AValor>10,50</AValor><ACodLojaTrans>12</ACodLojaTrans><ACodPDVTrans>3</ACodPDVTrans>"
                             "</ns:AvisoPDV>"));
}

// Every export: its action, request members in order and its own settings
// layer (the address is only in the operation's file).
TEST_F(StoresvcOperacoes, RequisicoesDeCadaOperacao) {
  fs::remove("YMWS0000.CFG");
  YXML* inventario = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&inventario, "INV"), 0);
  ASSERT_EQ(YXML_escritor_grava_tag(&inventario, "ITEM", "a&b"), 0);
  ASSERT_EQ(YXML_fecha_escritor(&inventario), 0);
  char* texto_inv = nullptr;
  ASSERT_EQ(YXML_grava_xml_em_string(&inventario, &texto_inv), 0);
  std::string esperado_inv = texto_inv;
  YXML_libera_string_gravado(&inventario);
  std::string escapado;
  for (char c : esperado_inv) escapado += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);

  struct Caso {
    const char* arquivo;
    const char* acao;
    std::string corpo;
    std::function<int()> chama;
  };
  char m[16];
  int premiado = 0;
  const Caso casos[] = {
      {"YMWS0101.CFG", "NotificaCargaPDV",
       "<ACodLoja>1</ACodLoja><ANumPDV>2</ANumPDV><ASequencia>S&lt;1</ASequencia>"
       "<ADtaUnixProcessamento>1</ADtaUnixProcessamento><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [] { return PDVYMWS_tx_notif_carga(3, 4, 1, 2, "S<1", "1"); }},
      {"YMWS0101.CFG", "NotificaCargaPDV",
       "<ACodLoja>5</ACodLoja><ANumPDV>6</ANumPDV><ASequencia></ASequencia>"
       "<ADtaUnixProcessamento>2147483647</ADtaUnixProcessamento><ACodLojaTrans>5</ACodLojaTrans><ACodPDVTrans>6</ACodPDVTrans>",
       [] { return PDVYMWS_notifica_carga(5, 6, nullptr, "2147483647"); }},
      {"YMWS0102.CFG", "validarCargaPDV",
       "<ACodLoja>1</ACodLoja><ANumPDV>2</ANumPDV><ASequencia841>a</ASequencia841><ASequencia842>b</ASequencia842>"
       "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [&] { return PDVYMWS_valida_idcarga(3, 4, 1, 2, "a", "b", m, sizeof m); }},
      {"YMWS0201.CFG", "ConsultaLogin",
       "<ACodLoja>1</ACodLoja><ACodFuncionario>F9</ACodFuncionario><ATipoLogin>7</ATipoLogin><ANumPDV>2</ANumPDV>"
       "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [&] { return PDVYMWS_consulta_login(3, 4, 1, 2, "F9", 7, m, sizeof m); }},
      {"YMWS0202.CFG", "TrocaSenha",
       "<ACodLoja>1</ACodLoja><ACodFuncionario>F9</ACodFuncionario><ANovaSenha>x&amp;y</ANovaSenha>"
       "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [&] { return PDVYMWS_troca_senha(3, 4, 1, "F9", "x&y", m, sizeof m); }},
      {"YMWS0501.CFG", "Premiacao",
       "<AValor>10.500000</AValor><ATipoVenda>2</ATipoVenda><ANumPDV>6</ANumPDV><ANumCupom>1234</ANumCupom>"
       "<ACodLoja>5</ACodLoja><AClienteVenda>Jos&#xE9;</AClienteVenda><ACodLojaTrans>3</ACodLojaTrans>"
       "<ACodPDVTrans>4</ACodPDVTrans>",
       [&] { return PDVYMWS_premiacao(3, 4, 5, 6, 1234, 2, "10.5", "Jos\xE9", &premiado, m, sizeof m); }},
      {"YMWS0801.CFG", "AvisoPDV",
       "<ACodLoja>1</ACodLoja><ANumPDV>2</ANumPDV><AAviso>-5</AAviso><AValor></AValor>"
       "<ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [] { return PDVYMWS_aviso(3, 4, 1, 2, -5, nullptr); }},
      {"YMWS1101.CFG", "AtualizaDadosPDV",
       "<AXML>" + escapado + "</AXML><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [&] { return PDVYMWS_tx_inventario(3, 4, &inventario); }},
      {"YMWS1102.CFG", "AtualizaDadosPDV",
       "<AXML></AXML><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4</ACodPDVTrans>",
       [] { return PDVYMWS_notifica_atividade(1, 2, 3, 4); }},
  };
  responde("{\"return\":\"nada\"}");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.acao);
    configura(c.arquivo);
    const size_t antes = servidor.requests().size();
    c.chama();
    fs::remove(c.arquivo);
    ASSERT_EQ(servidor.requests().size(), antes + 1);
    const auto r = ultima();
    EXPECT_EQ(r.header("SOAPAction"), std::string("\"urn:tarvelo#") + c.acao + "\"");
    EXPECT_EQ(r.body, envelope(std::string("<ns:") + c.acao + ">" + c.corpo + "</ns:" + c.acao + ">"));
  }
  // The caller's document stays, without a save buffer left behind.
  EXPECT_EQ(YXML_root_igual(&inventario, "INV"), 1);
  EXPECT_EQ(inventario->buffer, nullptr);
  YXML_descarta(&inventario);
}

// The server's verdict: the document of the reply under the root of each
// operation.
TEST_F(StoresvcOperacoes, Veredictos) {
  char m[32];
  const auto notifica = [] { return PDVYMWS_notifica_carga(1, 2, "1", "0"); };
  const auto login = [&] { return PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, m, sizeof m); };
  const auto valida = [&] { return PDVYMWS_valida_idcarga(1, 2, 1, 2, "a", "b", m, sizeof m); };
  const auto senha = [&] { return PDVYMWS_troca_senha(1, 2, 1, "F", "s", m, sizeof m); };
  const auto aviso = [] { return PDVYMWS_aviso(1, 2, 1, 2, 3, "v"); };
  struct Tabela {
    std::string documento;
    std::function<int()> chama;
    int resultado;
  };
  const Tabela casos[] = {
      {documento("CARGA_PDV", "OK"), notifica, 0},
      {documento("CARGA_PDV", "OK"), login, 54},
      {documento("FUNCIONARIO", "ok"), login, 55},
      {documento("FUNCIONARIO", "OK"), login, 0},
      {documento("FUNCIONARIO", "NOK"), login, 51},
      {documento("VALIDA_CARGA_PDV", "NOK"), valida, 50},
      {documento("VALIDA_CARGA_PDV", "NOK", "<CODIGO_ERRO>0</CODIGO_ERRO>"), valida, 50},
      {documento("VALIDA_CARGA_PDV", "NOK", "<CODIGO_ERRO>7</CODIGO_ERRO>"), valida, 51},
      {documento("VALIDA_CARGA_PDV", "OK"), valida, 0},
      {documento("SENHA", "NOK", "<CODIGO_ERRO>2</CODIGO_ERRO>"), senha, 51},
      {documento("SENHA", "OK"), senha, 0},
      {documento("AVISO", "OK"), aviso, 0},
      {"<AVISO><MSG>x</MSG></AVISO>", aviso, 53},
      {"nao e xml", aviso, 53},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    responde_retorno(c.documento);
    EXPECT_EQ(c.chama(), c.resultado);
  }
}

// The load's moment goes out as the server's signed 32-bit seconds, the
// text's own number up to 2147483647; past it, negative or no number at
// all it is refused with 59 and nothing is sent, where it went out cut to
// 32 bits ("99999999999" as 1215752191, a day of 2008; "4294967296" and
// "abc" as 0).
TEST_F(StoresvcOperacoes, NotificaCargaSoComUmMomentoQueCabe) {
  responde_retorno(documento("CARGA_PDV", "OK"));
  struct Aceito {
    const char* dta_unix;
    const char* enviado;
  };
  for (const Aceito& c : {Aceito{"0", "0"}, Aceito{"2147483647", "2147483647"}, Aceito{" 1700000000 ", "1700000000"},
                          Aceito{"00000000001", "1"}}) {
    SCOPED_TRACE(c.dta_unix);
    EXPECT_EQ(PDVYMWS_notifica_carga(1, 2, "7", c.dta_unix), 0);
    EXPECT_NE(operacao(ultima(), "NotificaCargaPDV")
                  .find(std::string("<ADtaUnixProcessamento>") + c.enviado + "</ADtaUnixProcessamento>"),
              std::string::npos);
  }
  const size_t enviados = servidor.requests().size();
  for (const char* dta : {"2147483648", "4294967295", "4294967296", "99999999999", "-1", "abc", "", "12x", "1.5",
                          "+-1", "0x10", "18446744073709551616"}) {
    SCOPED_TRACE(dta);
    EXPECT_EQ(PDVYMWS_notifica_carga(1, 2, "7", dta), 59);
    EXPECT_EQ(PDVSAAS_notifica_carga("s", 1, 2, "7", dta), 59);
    EXPECT_EQ(PDVYMWS_tx_notif_carga(3, 4, 1, 2, "7", dta), 59);
    EXPECT_EQ(PDVSAAS_tx_notif_carga("s", 3, 4, 1, 2, "7", dta), 59);
  }
  EXPECT_EQ(PDVYMWS_notifica_carga(1, 2, "7", nullptr), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

// The server's error code of a refusal is its own 32-bit number: a code past
// it, or no number, makes the reply no document the check reads (53), where
// it was cut to 32 bits (4294967296 read as "no code", 50; 99999999999 as
// 1215752191, 51). An empty element says no more than a missing one.
TEST_F(StoresvcOperacoes, CodigoDeErroSoQuandoCabe) {
  char m[16];
  const auto valida = [&] { return PDVYMWS_valida_idcarga(1, 2, 1, 2, "a", "b", m, sizeof m); };
  const auto login = [&] { return PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, m, sizeof m); };
  struct Caso {
    const char* raiz;
    std::function<int()> chama;
    const char* codigo;
    int resultado;
  };
  const Caso casos[] = {
      {"VALIDA_CARGA_PDV", valida, "2147483647", 51},  {"VALIDA_CARGA_PDV", valida, "-2147483648", 51},
      {"VALIDA_CARGA_PDV", valida, " 7 ", 51},         {"VALIDA_CARGA_PDV", valida, "", 50},
      {"VALIDA_CARGA_PDV", valida, "000", 50},         {"VALIDA_CARGA_PDV", valida, "2147483648", 53},
      {"VALIDA_CARGA_PDV", valida, "-2147483649", 53}, {"VALIDA_CARGA_PDV", valida, "4294967296", 53},
      {"VALIDA_CARGA_PDV", valida, "99999999999", 53}, {"VALIDA_CARGA_PDV", valida, "7x", 53},
      {"VALIDA_CARGA_PDV", valida, "abc", 53},         {"FUNCIONARIO", login, "4294967298", 53},
      {"FUNCIONARIO", login, "2", 51},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    responde_retorno(documento(c.raiz, "NOK", std::string("<CODIGO_ERRO>") + c.codigo + "</CODIGO_ERRO><MSG>x</MSG>"));
    EXPECT_EQ(c.chama(), c.resultado);
  }
  // A code longer than any number is no code either.
  responde_retorno(documento("VALIDA_CARGA_PDV", "NOK", "<CODIGO_ERRO>" + std::string(80, '1') + "</CODIGO_ERRO>"));
  EXPECT_EQ(valida(), 53);
}

// The message of a refusal, in Latin-1 and cut to the buffer; a buffer of
// 0 bytes or none receives nothing; an accepted call empties it.
TEST_F(StoresvcOperacoes, Mensagem) {
  responde_retorno(documento("FUNCIONARIO", "NOK", "<CODIGO_ERRO>4</CODIGO_ERRO><MSG>Senha inv\xE1lida</MSG>"));
  char m[32];
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, m, sizeof m), 51);
  EXPECT_STREQ(m, "Senha inv\xE1lida");
  char curta[7];
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, curta, sizeof curta), 51);
  EXPECT_STREQ(curta, "Senha ");
  char nada[4] = "abc";
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, nada, 0), 51);
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, nada, -1), 51);
  EXPECT_STREQ(nada, "abc");
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, nullptr, 10), 51);
  responde_retorno(documento("FUNCIONARIO", "OK", "<MSG>bem-vindo</MSG>"));
  EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, "F", 0, m, sizeof m), 0);
  EXPECT_STREQ(m, "");
}

TEST_F(StoresvcOperacoes, Premiacao) {
  char m[16];
  int premiado = -1;
  responde_retorno(documento("PREMIACAO", "OK", "<PREMIO>S</PREMIO>"));
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, "5", "c", &premiado, m, sizeof m), 0);
  EXPECT_EQ(premiado, 1);
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, "5", "c", nullptr, nullptr, 0), 0);
  responde_retorno(documento("PREMIACAO", "OK", "<PREMIO>N</PREMIO>"));
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, "5", "c", &premiado, m, sizeof m), 0);
  EXPECT_EQ(premiado, 0);
  responde_retorno(documento("PREMIACAO", "NOK", "<PREMIO>S</PREMIO><MSG>fora</MSG>"));
  premiado = -1;
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, "5", "c", &premiado, m, sizeof m), 51);
  EXPECT_EQ(premiado, 0);
  EXPECT_STREQ(m, "fora");
  // Before an answer is examined the message stays as given.
  responde("{\"status\":500}");
  std::strcpy(m, "antes");
  premiado = -1;
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, "5", "c", &premiado, m, sizeof m), 13);
  EXPECT_EQ(premiado, 0);
  EXPECT_STREQ(m, "antes");
}

// The amount of the draw goes out as the amount given, to the cent, up to a
// money value's limit; a text that is no amount, or one beyond it, is
// refused with 59 and nothing is sent, where it went out as another amount
// ("1e400" as inf, "abc" as 0.000000).
TEST_F(StoresvcOperacoes, PremiacaoSoComUmValorQueCabe) {
  responde_retorno(documento("PREMIACAO", "OK", "<PREMIO>S</PREMIO>"));
  char m[16];
  int premiado = -1;
  struct Aceito {
    const char* valor;
    const char* enviado;
  };
  const Aceito aceitos[] = {{"1407374883553.27", "1407374883553.270000"},
                            {"0", "0.000000"},
                            {" +12.5 ", "12.500000"},
                            {"1.230", "1.230000"},
                            {".05", "0.050000"},
                            {"0001407374883553.2700", "1407374883553.270000"}};
  for (const auto& c : aceitos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, c.valor, "c", &premiado, m, sizeof m), 0);
    EXPECT_EQ(premiado, 1);
    const std::string inicio = std::string("<ns:Premiacao><AValor>") + c.enviado + "</AValor><ATipoVenda>";
    EXPECT_EQ(operacao(ultima(), "Premiacao").substr(0, inicio.size()), inicio);
  }
  const size_t enviados = servidor.requests().size();
  for (const char* valor : {"1e400", "abc", "", "-1", "1407374883553.28", "99999999999999999999", "10,50", "1.005",
                            "inf", "nan", "0x10", "1e2", "5 5", ".", "+", "-0"}) {
    SCOPED_TRACE(valor);
    std::strcpy(m, "antes");
    premiado = -1;
    EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, valor, "c", &premiado, m, sizeof m), 59);
    EXPECT_EQ(PDVSAAS_premiacao("s", 1, 2, 1, 2, 10, 1, valor, "c", &premiado, m, sizeof m), 59);
    EXPECT_EQ(premiado, 0);
    EXPECT_STREQ(m, "antes");
  }
  EXPECT_EQ(PDVYMWS_premiacao(1, 2, 1, 2, 10, 1, nullptr, "c", &premiado, m, sizeof m), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

// AtualizaDadosPDV answers a boolean; a document that cannot be written
// sends nothing.
TEST_F(StoresvcOperacoes, DadosDoPdv) {
  responde("{\"return\":true}");
  EXPECT_EQ(PDVYMWS_notifica_atividade(0, 0, 1, 2), 0);
  EXPECT_EQ(PDVYMWS_notifica_atividade(99, -4, 1, 2), 0);
  auto rs = servidor.requests();
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].body, rs[1].body);
  responde("{\"return\":false}");
  EXPECT_EQ(PDVSAAS_notifica_atividade(nullptr, 0, 0, 1, 2), 51);

  YXML* vazio = nullptr;
  EXPECT_EQ(PDVYMWS_tx_inventario(1, 2, &vazio), 56);
  EXPECT_EQ(PDVYMWS_tx_inventario(1, 2, nullptr), 56);
  EXPECT_EQ(servidor.requests().size(), 3u);
}

// The reply envelope: the declaration skipped, the body found, a Fault first
// in it refused, the member read only where it stands.
TEST_F(StoresvcOperacoes, EnvelopeDaResposta) {
  const std::string ok = "&lt;AVISO&gt;&lt;RESULTADO&gt;OK&lt;/RESULTADO&gt;&lt;/AVISO&gt;";
  const std::string resposta = "<ns1:AvisoPDVResponse xmlns:ns1=\"urn:tarvelo\"><return xsi:type=\"xsd:string\">" +
                               ok + "</return></ns1:AvisoPDVResponse>";
  const std::string falha = "<SOAP-ENV:Fault><faultcode>x</faultcode></SOAP-ENV:Fault>";
  struct Caso {
    std::string script;
    int resultado;
  };
  const Caso casos[] = {
      {"{\"body\":" + json(resposta) + "}", 0},
      {"{\"body\":" + json(resposta) + ",\"declaration\":false}", 0},
      {"{\"envelope\":\"<?xml version=\\\"1.0\\\"?>\"}", 31},
      {"{\"envelope\":\"<?xml version=\\\"1.0\\\"?><SOAP-ENV:Envelope>\"}", 31},
      {"{\"fault\":\"recusado\"}", 1},
      {"{\"body\":" + json(resposta + falha) + "}", 0},
      {"{\"body\":\"\"}", 53},
      {"{\"body\":" + json("<ns1:AvisoPDVResponse><return xsi:nil=\"true\"/></ns1:AvisoPDVResponse>") + "}", 53},
      {"{\"body\":" + json("<ns1:OutraResponse><return>" + ok + "</return></ns1:OutraResponse>") + "}", 53},
      {"{\"body\":" + json("<ns1:AvisoPDVResponse><return>&bogus;</return></ns1:AvisoPDVResponse>") + "}", 21},
      {"{\"return\":" + json(documento("AVISO", "OK")) + ",\"cut\":-75}", 31},
      {"{\"return\":" + json(documento("AVISO", "OK")) + ",\"cut\":-40}", 31},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.script);
    responde(c.script);
    EXPECT_EQ(PDVYMWS_aviso(1, 2, 1, 2, 3, "v"), c.resultado);
  }
}

// A boolean member: nil is passed over (false stays), an empty element is a
// text that is no boolean, and a member after a foreign element is never
// reached.
TEST_F(StoresvcOperacoes, MembroBooleano) {
  const auto corpo = [](const std::string& dentro) {
    return "{\"body\":" + json("<ns1:AtualizaDadosPDVResponse>" + dentro + "</ns1:AtualizaDadosPDVResponse>") + "}";
  };
  struct Caso {
    std::string script;
    int resultado;
  };
  const Caso casos[] = {
      {corpo("<return xsi:type=\"xsd:boolean\">true</return>"), 0},
      {corpo("<return xsi:nil=\"true\"/>"), 51},
      {corpo("<return/>"), 22},
      {corpo("<return>1</return>"), 22},
      {corpo("<outro>x</outro><return>true</return>"), 51},
      {corpo("<outro/><return>true</return>"), 0},
      {"{\"body\":\"\"}", 51},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.script);
    responde(c.script);
    EXPECT_EQ(PDVYMWS_notifica_atividade(0, 0, 1, 2), c.resultado);
  }
}

// Failures of the exchange, each with its code.
TEST_F(StoresvcOperacoes, FalhasDoTransporte) {
  struct Caso {
    const char* nome;
    std::string cfg;  // empty: no settings file at all
    std::string script;
    int resultado;
  };
  const Caso casos[] = {
      {"HTTP 500", "endereco=" + servidor.lugar() + "\n", "{\"status\":500}", 13},
      {"sem endereco", "", "{}", 13},
      {"recusa", "endereco=127.0.0.1:" + std::to_string(yvtest::refused_port()) + "\n", "{}", 43},
      {"host", "endereco=servico.invalid:1\n", "{}", 12},
      {"cortada", "endereco=" + servidor.lugar() + "\n", "{\"return\":\"x\",\"drop\":100}", 13},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove("YMWS0000.CFG");
    if (!c.cfg.empty()) write_file("YMWS0000.CFG", c.cfg);
    responde(c.script);
    EXPECT_EQ(PDVYMWS_aviso(1, 2, 1, 2, 3, "v"), c.resultado);
  }
}

// The server that does not answer in time, on a clock twenty times faster.
TEST_F(StoresvcOperacoes, TempoEsgotado) {
  responde("{\"delay\":3}");
  // Fast only once the server holds the request: a request that had not
  // gone out when the time-out fired would be a connection failure.
  const size_t antes = servidor.requests().size();
  yvtest::AceleraQuando acelera(20, [&] { return servidor.requests().size() > antes; });
  EXPECT_EQ(PDVYMWS_aviso(1, 2, 1, 2, 3, "v"), 30);
  EXPECT_TRUE(acelera.acelerou());
}

// A session goes through the SaaS redirector with the session in the
// envelope; an empty one counts as none.
TEST_F(StoresvcOperacoes, SessaoSaaS) {
  configura("YMWS0000.CFG", "saas_endereco=" + servidor.endereco() + "\nsaas_path=" + servidor.tag() + "/saas.php5\n");
  responde_retorno(documento("AVISO", "OK"));
  EXPECT_EQ(PDVSAAS_aviso("S1", 1, 2, 1, 2, 3, "v"), 0);
  auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/saas.php5?sou_pdv=1");
  EXPECT_NE(r.body.find("<service_sessao_saas>S1</service_sessao_saas>"), std::string::npos);
  EXPECT_EQ(PDVSAAS_aviso("", 1, 2, 1, 2, 3, "v"), 0);
  r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + kCaminho);
  EXPECT_EQ(r.body.find("SOAP-ENV:Header"), std::string::npos);
  responde("{\"status\":500}");
  EXPECT_EQ(PDVSAAS_aviso("S1", 1, 2, 1, 2, 3, "v"), 14);
}

// With every log and trace bit on, from the caller and from the settings
// (libcurl's trace with its data, or the SOAP client's own dumps), the new
// password reaches the server and no file here; the login, which is no
// secret, is dumped.
TEST_F(StoresvcOperacoes, SenhaNuncaNoLog) {
  const std::string senha = "S3nh4Secreta";
  for (const char* opcoes : {"-1", "15"}) {
    SCOPED_TRACE(opcoes);
    configura("YMWS0000.CFG", std::string("opcoes=") + opcoes + "\n");
    PDVYMWS_log_opcoes = std::atoi(opcoes);
    responde_retorno(documento("SENHA", "OK"));
    char m[16];
    EXPECT_EQ(PDVYMWS_troca_senha(1, 2, 1, "F", senha.c_str(), m, sizeof m), 0);
    EXPECT_NE(ultima().body.find(senha), std::string::npos);
    responde_retorno(documento("FUNCIONARIO", "OK"));
    const std::string login = std::string("Visivel") + opcoes;
    EXPECT_EQ(PDVYMWS_consulta_login(1, 2, 1, 2, login.c_str(), 0, m, sizeof m), 0);

    EXPECT_NE(log_yurl().find(login), std::string::npos);
    size_t arquivos = 0;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
      if (!e.is_regular_file()) continue;
      ++arquivos;
      SCOPED_TRACE(e.path().string());
      EXPECT_EQ(read_file(e.path().string()).find(senha), std::string::npos);
    }
    EXPECT_GT(arquivos, 1u);
  }
}

}  // namespace
