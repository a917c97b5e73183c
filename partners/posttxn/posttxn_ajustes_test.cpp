// The end-of-transaction library's own settings files through the settings
// rig: "NEPOS00.CFG" and "LINKC00.CFG" (read back from the line each
// exchange logs: no address or no port, so nothing is tried), the parking
// services' "TESMORA_ESTAC.CFG" and "NEPOS_ESTAC.CFG" (read back from the
// requests the HTTP peer records) and the descriptor file "FIMTRN12.CFG".
// The layered service settings ("TESMORA0100.CFG", "YFIMTRN1200.CFG" ...)
// are the URL client's, in its own table.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "peer.hpp"
#include "posttxn.h"
#include "posttxn_tcp_teste.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::resposta_http;
using posttxn_teste::valor;

// The URL client's keys, asked as the services' settings are loaded.
const char* const kDoCliente[] = {
    "endereco",     "path",          "path_forcado", "ssl",          "opcoes",       "opcoes_or",     "opcoes_and",
    "flags",        "flags_or",      "flags_and",    "depurando",    "depurando_or", "depurando_and", "max_resposta",
    "proxy",        "autorizacao_proxy", "saas_endereco", "saas_path", "saas_indic", "saas_ssl",   "path_base",
    "ftp_modo_envia", "ftp_endereco", "ftp_path",     "ftp_usuario",  "ftp_senha",    "ftp_userpwd",   "ftp_known_hosts",
    "timeout",      "conexao_timeout"};

// The reader of a file beside a partner service the HTTP peer serves: the
// service's settings file written, its reply scripted, the URL client's
// keys out of the table.
ajustes::Leitor do_servico(const std::string& nome, const yvtest::HttpPeer& peer, const std::string& arquivo,
                           const std::string& caminho, const std::string& resposta) {
  yvtest::write_file(arquivo, "endereco=" + peer.endereco() + "\npath=" + peer.tag() + caminho + "\n");
  peer.script(resposta);
  ajustes::Leitor l;
  l.nome = nome;
  for (const char* k : kDoCliente) l.fora[k] = "the URL client's, its own table";
  return l;
}

// "{NEPOS}[ip]pPORT,opc=OPCOES,TIMEOUTs,TENTATIVASx." of the last exchange.
std::map<std::string, std::string> do_log(const std::string& linhas, const std::string& nome) {
  std::map<std::string, std::string> r;
  const std::string inicio = "{" + nome + "}[";
  const std::size_t i = linhas.rfind(inicio);
  if (i == std::string::npos) return r;
  const std::size_t a = i + inicio.size(), b = linhas.find("]p", a), c = linhas.find(",opc=", b),
                    d = linhas.find(',', c + 5), e = linhas.find("s,", d), f = linhas.find("x.", e);
  if (f == std::string::npos) return r;
  r["IP"] = linhas.substr(a, b - a);
  r["PORT"] = linhas.substr(b + 2, c - b - 2);
  r["OPCOES"] = linhas.substr(c + 5, d - c - 5);
  r["TIMEOUT"] = linhas.substr(d + 1, e - d - 1);
  r["TENTATIVAS"] = linhas.substr(e + 2, f - e - 2);
  return r;
}

// The address is a text of at most 49 characters (cut, another address);
// the port 0 to 65535, 0 being none; the time-out at most what the framed
// client's int of seconds holds (4294967295 went to it as -1: no wait).
ajustes::Leitor tcp(const std::string& nome, int tipo, ajustes::Log& log) {
  ajustes::Leitor l;
  l.nome = nome + "00.CFG";
  l.chaves = {ajustes::texto("IP", 49), ajustes::natural("PORT", 0, 65535),
              ajustes::natural("OPCOES", 0, UINT32_MAX), ajustes::natural("TIMEOUT", 0, INT32_MAX),
              ajustes::inteiro("TENTATIVAS", INT32_MIN, INT32_MAX)};
  l.le = [&log, nome, tipo](const ajustes::Ajustes& a) {
    ajustes::escreve(nome + "00.CFG", a);
    (void)log.novo();
    Handle h(tipo);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
    return do_log(log.novo(), nome);
  };
  return l;
}

TEST(PosttxnAjustes, TicketServerSettingsAreReadWholeOrKeepTheirDefault) {
  ajustes::Log log("LGYURL");
  EXPECT_TRUE(ajustes::passa(tcp("NEPOS", 2, log), 5, 51));
  EXPECT_TRUE(ajustes::passa(tcp("LINKC", 3, log), 5, 51));
}

// "loja" and "operador" go to the TESMORA query as they stand, any length.
TEST(PosttxnAjustes, TesmoraStoreAndOperatorGoAsTheyStand) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  ajustes::Leitor l =
      do_servico("TESMORA_ESTAC.CFG", peer, "TESMORA0100.CFG", "/TESMORA",
                 resposta_http("<Retorno><Consultar><Mensagem_Erro>x</Mensagem_Erro></Consultar></Retorno>"));
  l.chaves = {ajustes::texto("loja", ajustes::kSemLimite), ajustes::texto("operador", ajustes::kSemLimite)};
  l.le = [&peer](const ajustes::Ajustes& a) {
    ajustes::escreve("TESMORA_ESTAC.CFG", a);
    const std::size_t antes = peer.requests().size();
    Handle h(5);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 4321L, "777", &v, 0), 0);
    std::map<std::string, std::string> r;
    const auto reqs = peer.requests();
    if (reqs.size() != antes + 1) return r;
    const std::string& alvo = reqs.back().target;
    for (const auto& [chave, parametro] : {std::pair<std::string, std::string>{"loja", "Loja="}, {"operador", "Operador="}}) {
      std::size_t i = alvo.find("?" + parametro);
      if (i == std::string::npos) i = alvo.find("&" + parametro);
      if (i == std::string::npos) continue;
      i += 1 + parametro.size();
      const std::size_t fim = alvo.find('&', i);
      r[chave] = alvo.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
    }
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 8));
}

// "id_shopping" goes into the NEPOS payment service's URL; one that is no
// int stops the request (empty is 0, as absent).
TEST(PosttxnAjustes, NeposShoppingIsAnIntOrNoRequest) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  ajustes::Leitor l = do_servico("NEPOS_ESTAC.CFG", peer, "NEPOSPAG0100.CFG", "/nepos",
                                 resposta_http("<r><iTipoMensagem>1</iTipoMensagem></r>"));
  ajustes::Chave id = ajustes::inteiro("id_shopping", INT32_MIN, INT32_MAX);
  id.vazio_padrao = true;
  id.recusado = "(no request)";
  l.chaves = {id};
  for (const char* k : {"IP", "PORT", "OPCOES", "TIMEOUT", "TENTATIVAS"}) l.fora[k] = "NEPOS00.CFG's, its own table";
  l.le = [&peer](const ajustes::Ajustes& a) {
    ajustes::escreve("NEPOS_ESTAC.CFG", a);
    posttxn_tcp_teste::Servidor s(0, 1, [](const std::string& p) {
      return posttxn_tcp_teste::Resposta{posttxn_tcp_teste::Resposta::texto,
                                         posttxn_tcp_teste::resposta_nepos(p, 0, "Tempo Excedido", "")};
    });
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    const std::size_t antes = peer.requests().size();
    Handle h(6);
    h.e().duracao = 9;
    const FIXVAL v = valor("1.00");
    // 2 when the value is refused, no request sent.
    (void)YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "|0713|123", &v);
    const auto reqs = peer.requests();
    if (reqs.size() == antes) return std::map<std::string, std::string>{{"id_shopping", "(no request)"}};
    // ".../nepos/0713/<id>/0/0/0"
    const std::string alvo = reqs.back().target, depois = "/nepos/0713/";
    const std::size_t i = alvo.find(depois);
    if (i == std::string::npos) return std::map<std::string, std::string>{};
    const std::size_t j = i + depois.size();
    return std::map<std::string, std::string>{{"id_shopping", alvo.substr(j, alvo.find('/', j) - j)}};
  };
  EXPECT_TRUE(ajustes::passa(l, 1, 12));
}

// "DESCRITOR": the field descriptor as it stands, at most 299 characters (a
// cut one would be another field list); empty, absent or refused, the
// partner is asked for it.
TEST(PosttxnAjustes, DescriptorIsWholeOrThePartnersOwn) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  ajustes::Leitor l = do_servico("FIMTRN12.CFG", peer, "YFIMTRN1200.CFG", "/ws/", resposta_http(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
      "<ns:YFimTrnAcessoResponse xmlns:ns=\"urn:YFimTrnNs\"><xml_de_resposta>" +
      posttxn_teste::escapa_xml("<YFimTrn><descritor>|1|PARCEIRO        0712010000|</descritor></YFimTrn>") +
      "</xml_de_resposta></ns:YFimTrnAcessoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
  l.chaves = {ajustes::texto("DESCRITOR", 299, false, true)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("FIMTRN12.CFG", a);
    char d[1024] = "";
    YFIMTRN_objeto h;
    YFIMTRN_cria(&h);
    EXPECT_EQ(YFIMTRN_inicializou(&h, 12, d, sizeof d), 1);
    YFIMTRN_destroi(&h);
    return std::map<std::string, std::string>{{"DESCRITOR", d}};
  };
  EXPECT_TRUE(ajustes::passa(l, 1, 5));
}

}  // namespace
