// XML event server against loopback clients of both of its file servers.
#include "xmlevsrv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "filesrv_teste.hpp"
#include "recxml.h"
#include "tmpfs.hpp"
#include "yvtest.hpp"

namespace {

using filesrv_teste::Cliente;
using filesrv_teste::espera;


std::string xml_evento(const std::string& raiz, int tipo, const std::string& chave, const std::string& mensagem) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><" + raiz + "><tipo>" + std::to_string(tipo) +
         "</tipo><resultado>7</resultado><chave>" + chave + "</chave><mensagem>" + mensagem + "</mensagem></" + raiz +
         ">";
}

// One whole file from the server: its length, then its data.
std::string recebe_arquivo(Cliente& c) {
  const std::string n = c.recebe(2);
  if (n.size() != 2) return "";
  const std::size_t tamanho = static_cast<unsigned char>(n[0]) | (static_cast<unsigned char>(n[1]) << 8);
  return c.recebe(tamanho);
}

class Eventos : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    ASSERT_EQ(XMLEVSRV_cria(&h), XMLEVSRV_OK);
    // Server a listens on the base plus the offset (0, or 3 and 5 as the
    // cases set it), server b 256 above.
    porta = yvtest::port_block({0, 3, 5, 256, 256 + 3, 256 + 5});
  }
  void TearDown() override { XMLEVSRV_encerra(&h); }
  bool evento(XMLEVSRV_evento* ev) {
    return espera([&] { return XMLEVSRV_ha_evento(&h, ev) == 1; });
  }

  XMLEVSRV_ctrl h{};
  int porta = 0;
};

TEST_F(Eventos, ServerBListens256AboveWithTheSameOffset) {
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_muda_relativo(&h, 3);
  EXPECT_EQ(XMLEVSRV_pega_porta_base(&h), porta);
  EXPECT_EQ(XMLEVSRV_pega_porta_relativa(&h), 3);
  XMLEVSRV_ativa(&h);
  Cliente a(porta + 3);
  Cliente b(porta + 256 + 3);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  b.envia_arquivo(xml_evento("evento", 2, "K", "de b"));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.servidor), 1);
  EXPECT_STREQ(ev.mensagem, "de b");
  char nome[256];
  EXPECT_STREQ(XMLEVSRV_nome_ev(&h, nome, &ev), "SRVR0000.001");
  a.envia_arquivo(xml_evento("evento", 2, "K", "de a"));
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.servidor), 0);
  EXPECT_STREQ(XMLEVSRV_nome_ev(&h, nome, &ev), "SRVR0000.000");
}

TEST_F(Eventos, LogsItsVersionFirstWithLabelledServers) {
  XMLEVSRV_log_muda_opcoes(&h, 1);
  EXPECT_EQ(XMLEVSRV_log_pega_opcoes(&h), 1);
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  const std::string log = yvtest::read_folder("base/LGFILESRV");
  const auto versao = log.find("XMLEVSRV 1.2.1");
  ASSERT_NE(versao, std::string::npos) << log;
  EXPECT_GT(log.find("Criando servidor XML("), versao);
  EXPECT_NE(log.find("{XML_a}Listen(" + std::to_string(porta) + ") disparado."), std::string::npos) << log;
  EXPECT_NE(log.find("{XML_b}Listen(" + std::to_string(porta + 256) + ") disparado."), std::string::npos);
}

TEST_F(Eventos, OptionsTakenByAReachB) {
  EXPECT_EQ(XMLEVSRV_tratou_argumento(&h, ("SERVIDOR.PORTA=" + std::to_string(porta)).c_str()), 1);
  EXPECT_EQ(XMLEVSRV_tratou_argumento(&h, "SERVIDOR.FIXO=5"), 1);
  EXPECT_EQ(XMLEVSRV_tratou_argumento(&h, "SERVIDOR.PORTA=70000"), 0);
  EXPECT_EQ(XMLEVSRV_tratou_argumento(&h, "OUTRA=1"), 0);
  EXPECT_EQ(XMLEVSRV_pega_porta_base(&h), porta);
  EXPECT_EQ(XMLEVSRV_pega_numero_fixo(&h), 5);
  XMLEVSRV_ativa(&h);
  Cliente b(porta + 256 + 5);
  ASSERT_TRUE(b.ok());
  b.envia_arquivo(xml_evento("evento", 0, "", ""));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.servidor), 1);
}

// Server b listens 256 above the base, so a base above 65279 (or below 0)
// is refused for both servers, by call and by option: b went on the base
// + 256 cut to 16 bits (65400 put it on port 120) or kept its old port.
TEST_F(Eventos, BaseWithNoPortForBChangesNeither) {
  const auto opcao = [&](int base) {
    return XMLEVSRV_tratou_argumento(&h, ("SERVIDOR.PORTA=" + std::to_string(base)).c_str());
  };
  XMLEVSRV_muda_porta_base(&h, 65279);
  EXPECT_EQ(XMLEVSRV_pega_porta_base(&h), 65279);
  EXPECT_EQ(opcao(65279), 1);
  XMLEVSRV_muda_porta_base(&h, porta);
  // The last one, cut to 16 bits, is a's port 3 above, b's 259 above.
  const int recusadas[] = {65280, 65400, 70000, -1, 65536 + porta + 3};
  for (const int base : recusadas) {
    SCOPED_TRACE(base);
    XMLEVSRV_muda_porta_base(&h, base);
    EXPECT_EQ(XMLEVSRV_pega_porta_base(&h), porta);
    EXPECT_EQ(opcao(base), 0);
    EXPECT_EQ(XMLEVSRV_pega_porta_base(&h), porta);
  }
  XMLEVSRV_ativa(&h);
  for (const int p : {porta, porta + 256}) {
    Cliente c(p, 0, 1000);
    EXPECT_TRUE(c.ok()) << p;
  }
  for (const int p : {porta + 3, porta + 256 + 3}) {
    Cliente c(p, 0, 1000);
    EXPECT_FALSE(c.ok()) << p;
  }
}

TEST_F(Eventos, AcknowledgedOnTheServerThatReceived) {
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  Cliente a(porta);
  ASSERT_TRUE(espera([&] { return XMLEVSRV_disponivel(&h) == 1; }));
  a.envia_arquivo(xml_evento("evento", 1, "CHAVE-1", "ola"));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.tipo), 1);
  EXPECT_EQ(static_cast<int>(ev.resultado), 7);
  EXPECT_STREQ(ev.chave, "CHAVE-1");
  EXPECT_EQ(static_cast<int>(ev.servidor), 0);
  EXPECT_EQ(static_cast<int>(ev.canal), 0);
  const std::string resposta = recebe_arquivo(a);
  ASSERT_FALSE(resposta.empty());
  EXPECT_NE(resposta.find("<resultado>0</resultado>"), std::string::npos) << resposta;
  EXPECT_NE(resposta.find("<chave>CHAVE-1</chave>"), std::string::npos);
  EXPECT_NE(resposta.find("<mensagem>ola</mensagem>"), std::string::npos);
  // The acknowledgement's send file is gone; the received file stays.
  EXPECT_FALSE(std::filesystem::exists("SRVT0000.000"));
  EXPECT_TRUE(std::filesystem::exists("SRVR0000.000"));
}

TEST_F(Eventos, ForeignRootIsDeletedWithoutEvent) {
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  Cliente a(porta);
  a.envia_arquivo(xml_evento("outro", 0, "X", "Y"));
  a.envia_arquivo("nem xml");
  a.envia_arquivo(xml_evento("evento", 0, "BOA", ""));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_STREQ(ev.chave, "BOA");
  EXPECT_EQ(static_cast<int>(ev.canal), 2);
  EXPECT_FALSE(std::filesystem::exists("SRVR0000.000"));
  EXPECT_FALSE(std::filesystem::exists("SRVR0001.000"));
  EXPECT_EQ(XMLEVSRV_ha_evento(&h, &ev), 0);
}

// An event whose kind, result, key or message does not fit its field is no
// event: its file is deleted as a foreign one is, never delivered with
// another kind (99999999 as 0) or a key cut to 19 characters, another key.
// Values at the limits are delivered as they were sent.
TEST_F(Eventos, AFieldPastItsLimitIsNoEvent) {
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  Cliente a(porta);
  const std::string chave19(19, 'C'), mensagem31(31, 'M');
  a.envia_arquivo(xml_evento("evento", 99999999, "K", ""));
  a.envia_arquivo(xml_evento("evento", 65536, "K", ""));
  a.envia_arquivo(xml_evento("evento", 0, chave19 + "X", ""));
  a.envia_arquivo(xml_evento("evento", 0, "K", mensagem31 + "X"));
  a.envia_arquivo("<evento><tipo>2</tipo><resultado>65536</resultado></evento>");
  a.envia_arquivo(xml_evento("evento", 65534, chave19, mensagem31));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.tipo), 65534);
  EXPECT_EQ(ev.chave, chave19);
  EXPECT_EQ(ev.mensagem, mensagem31);
  EXPECT_EQ(static_cast<int>(ev.canal), 5);
  for (const char* nome : {"SRVR0000.000", "SRVR0001.000", "SRVR0002.000", "SRVR0003.000", "SRVR0004.000"})
    EXPECT_FALSE(std::filesystem::exists(nome)) << nome;
  EXPECT_EQ(XMLEVSRV_ha_evento(&h, &ev), 0);
}

TEST_F(Eventos, EmptyMessageLeftOutAndSendFileDeleted) {
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  XMLEVSRV_evento ev{};
  ev.tipo = 4;
  std::strcpy(ev.chave, "K1");
  EXPECT_EQ(XMLEVSRV_envia_evento_simples(&h, &ev), FILESRV_SEM_SESSAO);
  EXPECT_FALSE(std::filesystem::exists("SRVT0000.000"));
  Cliente a(porta);
  ASSERT_TRUE(espera([&] { return XMLEVSRV_disponivel(&h) == 1; }));
  EXPECT_EQ(XMLEVSRV_envia_evento_simples(&h, &ev), XMLEVSRV_OK);
  const std::string xml = recebe_arquivo(a);
  EXPECT_NE(xml.find("<tipo>4</tipo>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<resultado>0</resultado>"), std::string::npos);
  EXPECT_EQ(xml.find("mensagem"), std::string::npos);
  // Back through the server: the message reads back empty.
  a.envia_arquivo(xml);
  XMLEVSRV_evento lido{};
  std::memset(lido.mensagem, 'x', sizeof lido.mensagem);
  ASSERT_TRUE(evento(&lido));
  EXPECT_STREQ(lido.chave, "K1");
  EXPECT_STREQ(lido.mensagem, "");
}

// On a full disk nothing is lost that was announced, and nothing announced
// that was lost: an event received too large for the disk is no event and
// takes no room from the next one, which is delivered and acknowledged; an
// event the POS sends that cannot be written answers 1001, with nothing
// sent and no file left.
TEST_F(Eventos, AFullDiskAnnouncesNothingItCouldNotStore) {
  yvtest::Tmpfs disco("disco", 64 * 1024);
  if (!disco.ok()) GTEST_SKIP() << disco.motivo();
  ASSERT_TRUE(disco.deixa_livres("cheio", 12 * 1024));
  XMLEVSRV_muda_diretorio(&h, "disco");
  XMLEVSRV_muda_porta_base(&h, porta);
  XMLEVSRV_ativa(&h);
  Cliente a(porta);
  ASSERT_TRUE(espera([&] { return XMLEVSRV_disponivel(&h) == 1; }));
  std::string grande = xml_evento("evento", 2, "GRANDE", "g");
  grande.insert(grande.find("<tipo>"), "<!--" + std::string(20000, 'x') + "-->");
  a.envia_arquivo(grande);
  a.envia_arquivo(xml_evento("evento", 1, "PEQUENO", "p"));
  XMLEVSRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_STREQ(ev.chave, "PEQUENO");
  EXPECT_EQ(static_cast<int>(ev.canal), 1);
  EXPECT_NE(recebe_arquivo(a).find("<chave>PEQUENO</chave>"), std::string::npos);
  EXPECT_EQ(XMLEVSRV_ha_evento(&h, &ev), 0);

  ASSERT_TRUE(disco.deixa_livres("cheio2", 0));
  XMLEVSRV_evento enviado{};
  enviado.tipo = 4;
  std::strcpy(enviado.chave, "DO-PDV");
  EXPECT_EQ(XMLEVSRV_envia_evento_simples(&h, &enviado), XMLEVSRV_FALHA_GRAVACAO);
  std::set<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator("disco")) nomes.insert(e.path().filename().string());
  EXPECT_EQ(nomes, (std::set<std::string>{"cheio", "cheio2", "SRVR0001.000"}));
  std::filesystem::remove("disco/cheio2");
  EXPECT_EQ(XMLEVSRV_envia_evento_simples(&h, &enviado), XMLEVSRV_OK);
  // The first file the client gets after the acknowledgement.
  EXPECT_NE(recebe_arquivo(a).find("<chave>DO-PDV</chave>"), std::string::npos);
}

TEST(EventosSemEstado, NullStateAnswers) {
  XMLEVSRV_ctrl h{};
  XMLEVSRV_evento ev{};
  char nome[256] = "x";
  uint16_t n = 9;
  EXPECT_EQ(XMLEVSRV_ha_evento(&h, &ev), 0);
  EXPECT_EQ(XMLEVSRV_envia_arquivo(&h, "a"), XMLEVSRV_SEM_ESTADO);
  EXPECT_EQ(XMLEVSRV_prepara_cab_evento(&h, nome, &ev), XMLEVSRV_SEM_ESTADO);
  EXPECT_STREQ(XMLEVSRV_gera_nome_arq_tx(&h, nome, &n, 0), "");
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(XMLEVSRV_node_root(), "evento");
  EXPECT_STREQ(XMLEVSRV_versao_da_biblioteca(), "XMLEVSRV 1.2.1");
}

}  // namespace
