// The loss-prevention forwarder's files through the settings rig:
// "YPPERD00.CFG" (the back-ends and the log bits, read back from what
// YPPERDAS_salva_configuracao counts and what the forwarder logs),
// "YPPERD01.CFG" (the UDP destination, read back from the datagram a
// receiver gets) and "YPPERD02.CFG" (the plug-in's address, read back from
// the stand-in plug-in's record of its start). The key lists were taken
// from the readers.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "lossprev_teste.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"
#include "ypperdas.h"

namespace {

using lossprev_teste::j;

const char kCabecalho[] = R"({"NumPDV":7,"Operador":12,"NomeOperador":"ANA","NumOperacao":"345"})";

// The forwarder's file, read with each back-end's: its own table.
const std::map<std::string, std::string> kDoForwarder = {{"TIPO01", "YPPERD00.CFG's"},
                                                         {"TIPO02", "YPPERD00.CFG's"},
                                                         {"TIPO03", "YPPERD00.CFG's"},
                                                         {"OPCOES_LOG", "YPPERD00.CFG's"},
                                                         {"BASE", "the logger's folder, from GENLOGER.CFG"}};

class LossprevAjustes : public ::testing::Test {
 protected:
  void SetUp() override { yvtest::log_base_here(); }
  void TearDown() override { YPPERDAS_termina(); }
};

// The settings without the key k.
ajustes::Ajustes sem(const ajustes::Ajustes& a, const std::string& k) {
  ajustes::Ajustes r;
  for (const auto& kv : a)
    if (kv.first != k) r.push_back(kv);
  return r;
}

bool dada(const ajustes::Ajustes& a, const std::string& k) { return sem(a, k).size() != a.size(); }

// TIPO01 to TIPO03: 1 UDP, 2 the plug-in, 3 TCP, in digits (another value
// is no back-end), read back as the back-end the forwarder counts and ends
// (its end logged). OPCOES_LOG: an unsigned int, of which bits 0 (the
// forwarder's lines) and 1 (the back-ends') are used; a value that is no
// such number keeps the bits as they were (the value read before).
TEST_F(LossprevAjustes, BackEndsAndLogBitsAreReadWholeOrKeepWhatTheyWere) {
  ajustes::Log log("base/LGPERDAS");
  ajustes::Leitor l;
  l.nome = "YPPERD00.CFG";
  for (const char* k : {"TIPO01", "TIPO02", "TIPO03"}) l.chaves.push_back(ajustes::escolha(k, {"1", "2", "3"}));
  ajustes::Chave bits = ajustes::natural("OPCOES_LOG", 0, UINT32_MAX, true);
  bits.ajusta = [](int64_t v) { return v & 3; };
  l.chaves.push_back(bits);
  l.fora = {{"BASE", "the logger's folder, from GENLOGER.CFG"}};
  l.le = [&log](const ajustes::Ajustes& a) {
    std::map<std::string, std::string> r;
    // The bits start from the library's own 0, then take each value given
    // in turn; the TCP back-end logs a line of each kind.
    yvtest::write_file("YPPERD00.CFG", "OPCOES_LOG=0\n");
    (void)YPPERDAS_inicia();
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].first != "OPCOES_LOG" || i + 1 == a.size()) continue;
      ajustes::escreve("YPPERD00.CFG", {a[i]});
      (void)YPPERDAS_inicia();
    }
    if (a.empty() || dada(a, "OPCOES_LOG")) {
      ajustes::Ajustes f{{"TIPO01", "3"}};
      if (!a.empty()) f.push_back(a.back());
      ajustes::escreve("YPPERD00.CFG", f);
      (void)log.novo();
      (void)YPPERDAS_inicia();
      (void)YPPERDAS_salva_configuracao("127.0.0.1:1");
      YPPERDAS_termina();
      const std::string linhas = log.novo();
      int64_t b = 0;
      if (linhas.find("inicia()=") != std::string::npos) b |= 1;
      if (linhas.find("YINTBL_salva_configuracao(") != std::string::npos) b |= 2;
      r["OPCOES_LOG"] = std::to_string(b);
    }
    for (const char* k : {"TIPO01", "TIPO02", "TIPO03"}) {
      if (!a.empty() && !dada(a, k)) continue;
      ajustes::Ajustes f = sem(a, "OPCOES_LOG");
      f.emplace_back("OPCOES_LOG", "1");
      ajustes::escreve("YPPERD00.CFG", f);
      (void)log.novo();
      (void)YPPERDAS_inicia();
      const int n = YPPERDAS_salva_configuracao("");
      YPPERDAS_termina();
      const std::string linhas = log.novo();
      r[k] = n == 0                                                         ? ""
             : linhas.find("YGCPLUG_Finaliza()=") != std::string::npos ? "2"
             : linhas.find("YINTBL_finaliza()=") != std::string::npos  ? "3"
                                                                        : "1";
    }
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 4, 30));
}

// The UDP destination: "endereco" a dotted IPv4 address, "porta" digits of
// a port; another value answers 5 and sends nothing. A datagram can be seen
// only at the receiver's port: the table's port is that one, and any other
// is answered as not reaching it (refused, or sent elsewhere); 127.0.0.1
// is the address a receiver can have.
TEST_F(LossprevAjustes, UdpDestinationIsWholeOrNothingIsSent) {
  lossprev_teste::ReceptorUdp udp;
  const std::string porta = std::to_string(udp.porta());
  yvtest::write_file("YPPERD00.CFG", "TIPO01=1\n");
  ajustes::Leitor l;
  l.nome = "YPPERD01.CFG";
  ajustes::Chave endereco = ajustes::escolha("endereco", {"127.0.0.1"});
  endereco.recusado = "(not received)";
  ajustes::Chave p = ajustes::natural("porta", udp.porta(), udp.porta());
  p.recusado = "(not received)";
  l.chaves = {endereco, p};
  l.fora = kDoForwarder;
  // The destination is read at the first datagram of a process, and kept:
  // each run in a process of its own.
  l.le = [&](const ajustes::Ajustes& a) {
    ajustes::Ajustes f;
    if (!dada(a, "endereco")) f.emplace_back("endereco", "127.0.0.1");
    if (!dada(a, "porta")) f.emplace_back("porta", porta);
    f.insert(f.end(), a.begin(), a.end());
    ajustes::escreve("YPPERD01.CFG", f);
    return ajustes::em_processo_proprio([&] {
      EXPECT_EQ(YPPERDAS_inicia(), 0);
      // A refused destination (5) sends nothing: no wait for it.
      const int enviou = YPPERDAS_trata_e_envia_acao(j(kCabecalho), YPPERDAS_ACAO_FECHA_CAIXA, 0, j("{}"));
      // One datagram stands for the two keys: only the key given answers
      // (both, at the first run).
      const bool recebido = enviou != YPPERDAS_CONFIGURACAO && !udp.recebe(200).empty();
      std::map<std::string, std::string> r;
      if (a.empty() || dada(a, "endereco")) r["endereco"] = recebido ? "127.0.0.1" : "(not received)";
      if (a.empty() || dada(a, "porta")) r["porta"] = recebido ? porta : "(not received)";
      return r;
    });
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 17));
}

// The TCP back-end's configuration text, ";remote;port;local;port" (the
// first character the delimiter), as YPPERDAS_salva_configuracao hands it
// over: each field a key of the table, read back from the line the
// back-end logs. An address is at most 29 characters (longer: none), a port
// 0 to 65535 read whole (another text: none, 0).
std::map<std::string, std::string> tcp_logado(const std::string& texto, ajustes::Log& log) {
  yvtest::write_file("YPPERD00.CFG", "TIPO01=3\nOPCOES_LOG=2\n");
  EXPECT_EQ(YPPERDAS_inicia(), 0);
  (void)log.novo();
  EXPECT_EQ(YPPERDAS_salva_configuracao(texto.c_str()), 1);
  // "Intelbras: [;] remoto <address>:<port>; local <address>:<port>"
  const std::string l = log.novo(), inicio = "Intelbras: [;] remoto ";
  std::size_t a = l.rfind(inicio);
  if (a == std::string::npos) return {};
  a += inicio.size();
  const std::size_t b = l.find(':', a), c = l.find("; local ", b), d = l.find(':', c + 8);
  std::size_t e = l.find_first_of("\r\n", d);
  if (e == std::string::npos) e = l.size();
  return {{"remoto", l.substr(a, b - a)},
          {"porta_remota", l.substr(b + 1, c - b - 1)},
          {"local", l.substr(c + 8, d - c - 8)},
          {"porta_local", l.substr(d + 1, e - d - 1)}};
}

TEST_F(LossprevAjustes, TcpConfigurationFieldsAreWholeOrNone) {
  ajustes::Log log("base/LGPERDAS");
  ajustes::Leitor l;
  l.nome = "YPPERDAS_salva_configuracao";
  l.chaves = {ajustes::texto("remoto", 29), ajustes::natural("porta_remota", 0, 65535), ajustes::texto("local", 29),
              ajustes::natural("porta_local", 0, 65535)};
  l.fora = kDoForwarder;
  l.le = [&log](const ajustes::Ajustes& a) {
    std::string texto;
    for (const char* k : {"remoto", "porta_remota", "local", "porta_local"}) {
      std::string v;
      for (const auto& kv : a)
        if (kv.first == k) v = kv.second;
      texto += ";" + v;
    }
    return tcp_logado(texto, log);
  };
  EXPECT_TRUE(ajustes::passa(l, 4, 34));
  // Leading zeros are the same port; its first 19 characters were port 8.
  EXPECT_EQ(tcp_logado(";127.0.0.1;00000000000000000080;;", log)["porta_remota"], "80");
}

// The plug-in's address goes to its start as it stands, any length.
TEST_F(LossprevAjustes, PluginAddressGoesAsItStands) {
  tecladosusb::Roteiro plugin("libGCPlug.so");
  ASSERT_TRUE(plugin.carregado());
  yvtest::write_file("YPPERD00.CFG", "TIPO01=2\n");
  ajustes::Leitor l;
  l.nome = "YPPERD02.CFG";
  l.chaves = {ajustes::texto("endereco", ajustes::kSemLimite)};
  l.fora = kDoForwarder;
  l.le = [&plugin](const ajustes::Ajustes& a) {
    ajustes::escreve("YPPERD02.CFG", a);
    plugin.limpa();
    EXPECT_EQ(YPPERDAS_inicia(), 0);
    (void)YPPERDAS_trata_e_envia_acao(j(kCabecalho), YPPERDAS_ACAO_FECHA_CAIXA, 0, j("{}"));
    YPPERDAS_termina();
    // GATECASH_InicializaEx(".","<address>",7)
    const std::string t = plugin.texto(), inicio = "GATECASH_InicializaEx(\".\",\"";
    const std::size_t i = t.find(inicio);
    if (i == std::string::npos) return std::map<std::string, std::string>{{"endereco", "(no start)"}};
    const std::size_t k = i + inicio.size();
    return std::map<std::string, std::string>{{"endereco", t.substr(k, t.find("\",7)", k) - k)}};
  };
  EXPECT_TRUE(ajustes::passa(l, 1, 4));
}

}  // namespace
