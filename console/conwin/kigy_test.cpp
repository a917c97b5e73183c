// The remote presentation link against loopback presentations in both roles: binding and greeting, reconnect timing, the listening server, input blocks, frames by mode, the start-up block, failed and stalled peers; time runs on the rig's virtual clock.
#include "kigy.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <functional>
#include <string>

#include "kigy_peer.hpp"
#include "conwin.h"
#include "rig.hpp"
#include "sock.h"

namespace {

using yvtest::ApresentacaoOuvindo;
using yvtest::bytes;
using yvtest::Conexao;
using yvtest::pausa_real;

std::function<void()> g_passo;
void passo_do_teste() {
  if (g_passo) g_passo();
}

class Kigy : public ::testing::Test {
 protected:
  yvrig::Clock relogio{1700000000};

  void SetUp() override {
    std::strcpy(KIGY_meu_ip, "127.0.0.1");
    KIGY_pf_escalador = passo_do_teste;
  }
  void TearDown() override {
    g_passo = nullptr;
    KIGY_termina();
    KIGY_pf_escalador = nullptr;
  }

  // Slot 0 as a client of the presentation at the first port of a block of
  // two of the test (yvtest::port_block({0, 1})), from the second.
  void aponta_cliente(uint16_t porta) {
    KIGY_muda_ip(0, "127.0.0.1");
    KIGY_muda_porta(0, std::to_string(porta).c_str());
    KIGY_meu_numero = 1;
  }

  // Keys the presentations sent, polling up to about 2 s of real time.
  std::string teclas(size_t n) {
    std::string s;
    for (int k = 0; k < 2000 && s.size() < n; ++k) {
      int t = -1;
      if (KIGY_ha_tecla(&t) != 0) s.push_back(static_cast<char>(t));
      else pausa_real(1);
    }
    return s;
  }
};

}  // namespace

// Slot 0 "#" at port 11011 with number 3: the checkout binds port 11014 of
// its own address (from the host name), greets, sends the start-up block,
// and greets again at the first send after 300 s. The ports are the link's
// default and its neighbour: taken by number.
TEST_F(Kigy, ClientBindsOwnNumberPlusPortAndGreets) {
  if (!yvtest::hold_port(11011) || !yvtest::hold_port(11014)) GTEST_SKIP() << "port 11011 or 11014 is taken";
  ApresentacaoOuvindo p(11011);
  ASSERT_TRUE(p.ok());
  KIGY_meu_ip[0] = '\0';
  char proprio[YSQT_TAM_DESCRICAO];
  YSQT_endereco_local(proprio);
  ASSERT_NE(proprio[0], '\0') << "the host name does not resolve (scripts/deps.sh adds it to /etc/hosts)";
  KIGY_meu_numero = 3;
  const uint8_t flags[4] = {0x55, 1, 2, 3};
  std::memcpy(KIGY_flags_aplic, flags, 4);
  ASSERT_EQ(KIGY_env_ou_buf_inicializa(KIGY_MODO_BUFFER), 0);

  ASSERT_EQ(KIGY_conecta(), 0);
  Conexao c = p.aceita();
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.porta_remota(), 11014);
  sockaddr_in a = {};
  socklen_t n = sizeof a;
  ::getpeername(c.fd(), reinterpret_cast<sockaddr*>(&a), &n);
  char ip[INET_ADDRSTRLEN];
  EXPECT_STREQ(::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip), proprio);
  const std::string ola = bytes({5, 0, 'L', 1, 1, 2, 3, 1, 0, '0'});
  EXPECT_EQ(c.recebe(ola.size()), ola);

  relogio.advance_ms(299000);
  EXPECT_EQ(KIGY_cmd_simples('a'), 0);
  EXPECT_EQ(c.recebe(3), bytes({1, 0, 'a'}));
  relogio.advance_ms(2000);
  EXPECT_EQ(KIGY_cmd_simples('a'), 0);
  EXPECT_EQ(c.recebe(ola.size() + 3), ola + bytes({1, 0, 'a'}));
}

// A failed connect keeps the slot; a send 5 s later answers 56 without a
// new attempt; 20 s after the attempt the next send connects.
TEST_F(Kigy, FailedConnectIsRetriedAfterTwentySeconds) {
  const uint16_t porta = yvtest::port_block({0, 1});
  aponta_cliente(porta);
  const int primeiro = KIGY_cmd_simples('a');
  EXPECT_NE(primeiro, 0);
  EXPECT_NE(primeiro, KIGY_ESPERA_RECONEXAO);
  ApresentacaoOuvindo p(porta);
  ASSERT_TRUE(p.ok());
  relogio.advance_ms(5000);
  EXPECT_EQ(KIGY_cmd_simples('a'), KIGY_ESPERA_RECONEXAO);
  EXPECT_EQ(KIGY_le_flags(0), 3u);
  EXPECT_FALSE(p.aceita(50).ok());
  relogio.advance_ms(15000);
  EXPECT_EQ(KIGY_cmd_simples('b'), 0);
  Conexao c = p.aceita();
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.recebe(yvtest::saudacao().size() + 3), yvtest::saudacao() + bytes({1, 0, 'b'}));
}

// Base and number 3 listen on port base + 3 of every interface; a fixed
// number 9 moves it to base + 9.
TEST_F(Kigy, ServerListensOnBasePlusNumberOfEveryInterface) {
  const uint16_t base = yvtest::port_block({3, 9});
  KIGY_altera_flags(0, 0, 0);
  KIGY_servidor_port_base = base;
  KIGY_meu_numero = 3;
  KIGY_conecta();
  EXPECT_TRUE(yvtest::conecta(base + 3, "127.0.0.2").ok());
  KIGY_numero_fixo = 9;
  KIGY_muda_meu_numero(4);  // a changed number stops the server
  KIGY_conecta();
  EXPECT_FALSE(yvtest::conecta(base + 3).ok());
  EXPECT_TRUE(yvtest::conecta(base + 9, "127.0.0.2").ok());
}

// A port that is a sum past 16 bits, or a negative fixed number, is no port
// of this checkout: wrapped, the server would listen on another's, and the
// client would bind another's. Each sum here wraps onto a test port.
TEST_F(Kigy, APortSumPastSixteenBitsIsNoPort) {
  const uint16_t envolto = yvtest::port_block({0, 1});
  KIGY_altera_flags(0, 0, 0);
  KIGY_servidor_port_base = 65535;
  KIGY_meu_numero = envolto + 1u;
  KIGY_conecta();
  EXPECT_FALSE(yvtest::conecta(envolto).ok());
  KIGY_servidor_port_base = static_cast<uint16_t>(envolto + 1);
  KIGY_numero_fixo = -1;
  KIGY_conecta();
  EXPECT_FALSE(yvtest::conecta(envolto).ok());
  KIGY_numero_fixo = 0;
  KIGY_servidor_port_base = envolto;
  KIGY_meu_numero = 1;
  KIGY_conecta();  // a sum in range listens
  EXPECT_TRUE(yvtest::conecta(envolto + 1).ok());
  KIGY_desconecta();

  const uint16_t remota = yvtest::port();
  ApresentacaoOuvindo p(remota);
  ASSERT_TRUE(p.ok());
  KIGY_servidor_port_base = 0;
  KIGY_altera_flags(0, 0, 3);
  aponta_cliente(remota);
  KIGY_meu_numero = 65536u + envolto - remota;
  EXPECT_EQ(KIGY_conecta(), KIGY_ERR_IP_LOCAL);
  EXPECT_FALSE(p.aceita(50).ok());
}

// An accepted presentation takes the first free slot without the client
// flag: flags 2, greeting and start-up block at once, marked as needing
// synchronisation. With all four slots busy a fifth is closed at once.
TEST_F(Kigy, AcceptedPresentationsTakeFreeSlots) {
  const uint16_t porta = yvtest::kigy_escuta();
  KIGY_altera_flags(0, 0, KIGY_FLAG_CLIENTE);  // slot 0 stays a client: not taken
  KIGY_meu_numero = 1;
  KIGY_apresent[0].endereco[0] = 'x';  // an address that is refused at once
  ASSERT_EQ(KIGY_env_ou_buf_def_janela(KIGY_MODO_BUFFER, 1, 2, 3), 0);
  Conexao a = yvtest::conecta(porta);
  ASSERT_EQ(yvtest::kigy_adota(a), 1);
  EXPECT_EQ(a.recebe(8), bytes({6, 0, '=', 1, 2, 0, 3, 0}));
  EXPECT_EQ(KIGY_precisa_sincronizar(), 1);
  KIGY_fim_sincro();
  EXPECT_EQ(KIGY_precisa_sincronizar(), 0);

  KIGY_altera_flags(0, 0, 0);
  Conexao outras[3];
  for (auto& c : outras) {
    c = yvtest::conecta(porta);
    EXPECT_GE(yvtest::kigy_adota(c), 0);
    EXPECT_EQ(c.recebe(8).size(), 8u);  // the start-up block
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(KIGY_le_flags(i), 2u) << i;
  Conexao quinta = yvtest::conecta(porta);
  ASSERT_TRUE(quinta.ok());
  for (int k = 0; k < 200 && !quinta.fechou(1); ++k) KIGY_conecta();
  EXPECT_TRUE(quinta.fechou(0));
  EXPECT_EQ(KIGY_cmd_simples('a'), 0);
  for (auto& c : outras) EXPECT_EQ(c.recebe(3), bytes({1, 0, 'a'}));
}

// Keys, blocks and selections in one stream.
TEST_F(Kigy, InputDeliversKeysAndQueuesSelections) {
  Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  ASSERT_TRUE(c.envia(bytes({0x41, 0x00, 0x05, 0x00, 0x47, 0x01, 0x00, 0x02, 0x00, 0x42})));
  EXPECT_EQ(teclas(1), "A");
  KIGYSELEC_selecao s = {};
  EXPECT_EQ(KIGYSELEC_veio(&s), 0);
  EXPECT_EQ(teclas(1), "B");
  ASSERT_EQ(KIGYSELEC_veio(&s), 1);
  EXPECT_EQ(s.primeiro, 1);
  EXPECT_EQ(s.segundo, 2);
  // A key block delivers its byte, even 0; a capability block sets what the
  // presentation supports.
  ASSERT_TRUE(c.envia(bytes({0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x01, 0x09, 'z'})));
  EXPECT_EQ(teclas(2), std::string("\0z", 2));
  EXPECT_EQ(KIGY_interacao_possivel(), 1);
  EXPECT_EQ(KIGY_suporta_menu_funcao(), 1);
  EXPECT_EQ(KIGY_suporta_tratamento_mensagem_erro(), 0);
  EXPECT_EQ(KIGY_apresentacoes_suportam(6, 1), 1);
  EXPECT_EQ(KIGY_apresentacoes_suportam(7, 0), 0);
  // The menu command goes out only now that the presentation has the menu.
  EXPECT_EQ(KIGY_controla_exibicao_menu(1), 0);
  EXPECT_EQ(c.recebe(4), bytes({2, 0, 'O', '1'}));
}

// Every kind of block, and the ones ignored.
TEST_F(Kigy, SpecialBlocks) {
  struct Case {
    std::string bloco;
    int resultado;
    int tecla;  // -1: none
    int primeiro, segundo, extra;  // the selection queued, primeiro -1: none
    int comando;                   // -1: none
  };
  const Case cases[] = {
      {bytes({0x00, 0x07}), 0, 7, -1, 0, 0, -1},
      {bytes({0x00}), 1, -1, -1, 0, 0, -1},
      {bytes({0x03, 0x34, 0x12}), 1, -1, -1, 0, 0, 0x1234},
      {bytes({'G', 0x01, 0x00, 0x02, 0x00}), 1, -1, 1, 2, 0, -1},
      {bytes({'N', 0x05, 0x00, 0x39, 0x30}), 1, -1, 5, 12345 % 10000 + 10000, 0, -1},
      {bytes({'R', 0x01, 0x02, 0x07}), 1, -1, 0x0102, 20007, 0, -1},
      {bytes({'S', 0x01, 0x02, 0x07, 0x09}), 1, -1, 0x0102, 20007, 9, -1},
      {bytes({'S', 0x01, 0x02, 0x07}), 1, -1, -1, 0, 0, -1},
      {bytes({'G', 0x01, 0x00, 0x02}), 1, -1, -1, 0, 0, -1},
      {bytes({'Z', 0x01, 0x00, 0x02, 0x00}), 1, -1, -1, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bloco));
    KIGYSELEC_limpa_fila();
    KIGY_limpa_fila_comandos();
    unsigned char tecla = 0xEE;
    const auto* b = reinterpret_cast<const unsigned char*>(c.bloco.data());
    EXPECT_EQ(KIGY_tratou_bloco_especial(b, static_cast<int>(c.bloco.size()), 0, &tecla), c.resultado);
    EXPECT_EQ(tecla, c.tecla < 0 ? 0xEE : c.tecla);
    KIGYSELEC_selecao s = {};
    EXPECT_EQ(KIGYSELEC_veio(&s), c.primeiro < 0 ? 0 : 1);
    if (c.primeiro >= 0) {
      EXPECT_EQ(s.primeiro, c.primeiro);
      EXPECT_EQ(s.segundo, c.segundo);
      EXPECT_EQ(s.extra, c.extra);
    }
    int16_t cmd = 0;
    EXPECT_EQ(KIGY_veio_comando(&cmd), c.comando < 0 ? 0 : 1);
    if (c.comando >= 0) {
      EXPECT_EQ(cmd, c.comando);
    }
  }
  EXPECT_EQ(KIGY_tratou_bloco_especial(nullptr, 2, 0, nullptr), 1);
}

// Rings of four: a fifth put is refused, order is kept.
TEST_F(Kigy, QueuesHoldFour) {
  for (int16_t i = 1; i <= 4; ++i) {
    KIGYSELEC_selecao s = {};
    s.primeiro = i;
    EXPECT_EQ(KIGYSELEC_poe_na_fila(&s), 0);
    EXPECT_EQ(KIGY_poe_na_fila_comandos(i), 0);
  }
  KIGYSELEC_selecao s = {};
  EXPECT_EQ(KIGYSELEC_poe_na_fila(&s), 1);
  EXPECT_EQ(KIGY_poe_na_fila_comandos(5), 1);
  for (int16_t i = 1; i <= 4; ++i) {
    int16_t c = 0;
    ASSERT_EQ(KIGYSELEC_veio(&s), 1);
    EXPECT_EQ(s.primeiro, i);
    ASSERT_EQ(KIGY_veio_comando(&c), 1);
    EXPECT_EQ(c, i);
  }
  EXPECT_EQ(KIGYSELEC_veio(&s), 0);
}

// A scheduler step run while keys are read (here: during a pending client
// connect) cannot read keys itself: the key waiting on another slot comes
// out of the outer call.
TEST_F(Kigy, KeyReadingRefusesReentry) {
  ApresentacaoOuvindo cheia(yvtest::port_block({0, 1}), 0);
  Conexao ocupa = yvtest::conecta(cheia.porta());  // the backlog is full: connects wait
  const uint16_t porta = yvtest::kigy_escuta();
  KIGY_altera_flags(0, 0, 3);
  std::strcpy(KIGY_apresent[0].endereco, "x");  // refused at once while slot 1 is adopted
  Conexao c = yvtest::conecta(porta);
  ASSERT_EQ(yvtest::kigy_adota(c), 1);
  ASSERT_TRUE(c.envia("X"));
  pausa_real(20);
  relogio.advance_ms(21000);
  std::strcpy(KIGY_apresent[0].endereco, "127.0.0.1");
  KIGY_apresent[0].porta = cheia.porta();
  KIGY_meu_numero = 1;  // from the block's second port
  int interna = -1, passos = 0;
  g_passo = [&] {
    int t = 0;
    if (passos++ == 0) interna = KIGY_ha_tecla(&t);
    relogio.advance_ms(500);
  };
  int t = 0;
  EXPECT_EQ(KIGY_ha_tecla(&t), 1);
  EXPECT_EQ(t, 'X');
  EXPECT_GT(passos, 0);
  EXPECT_EQ(interna, 0);
}

// The head by mode, the window definition, the text cut at 200 and the
// commands that exist only in situation mode.
TEST_F(Kigy, FramesByMode) {
  Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  YIG_situacao = 0x0102;
  const std::string longo(250, 'x');
  struct Case {
    uint32_t modo;
    std::function<int()> envia;
    std::string quadro;
  };
  const Case cases[] = {
      {2, [] { return KIGY_limpa(3); }, bytes({4, 0, 'D', 2, 1, 3})},
      {0, [] { return KIGY_limpa(3); }, bytes({2, 0, '4', 3})},
      {2, [] { return KIGY_define_janela(7, 2, 300); }, bytes({6, 0, '=', 7, 2, 0, 0x2C, 1})},
      {2, [] { return KIGY_escreve_caracter(5, 0x0102, 'k'); }, bytes({7, 0, 'B', 2, 1, 5, 2, 1, 'k'})},
      {2, [] { return KIGY_acessa_URL("u"); }, bytes({4, 0, 'R', 2, 1, 'u'})},
      {0, [] { return KIGY_acessa_URL("u"); }, ""},
      {0, [] { return KIGY_cmd_novo_simples('F'); }, ""},
      {0, [] { return KIGY_msg_depuracao("oi"); }, bytes({4, 0, '!', 'o', 'i', 0})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.quadro));
    YIGK_modo_console = k.modo;
    EXPECT_EQ(k.envia(), 0);
    EXPECT_EQ(c.disponivel(k.quadro.empty() ? 20 : 1000), k.quadro);
  }
  YIGK_modo_console = 0;
  EXPECT_EQ(KIGY_escreve_texto(1, longo.c_str()), 0);
  const auto q = yvtest::quadros(c.recebe(205));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0], "3" + bytes({1}) + std::string(200, 'x') + bytes({0}));
  EXPECT_EQ(KIGY_env_cmd('x', nullptr, 1), KIGY_ERR_SEM_DADOS);
  EXPECT_EQ(KIGY_env_cmd('x', longo.data(), 351), KIGY_ERR_DADOS_LONGOS);
  EXPECT_EQ(c.disponivel(20), "");
}

// Buffering past 139 bytes answers 181 and keeps what the block held, which
// a new presentation receives after its greeting.
TEST_F(Kigy, StartupBlockHoldsAtMost139Bytes) {
  int aceitos = 0, r = 0;
  while ((r = KIGY_env_ou_buf_def_janela(KIGY_MODO_BUFFER, aceitos, 1, 1)) == 0) ++aceitos;
  EXPECT_EQ(r, KIGY_ERR_BLOCO_CHEIO);
  EXPECT_EQ(aceitos, 17);  // 8 bytes each
  Conexao c = yvtest::conecta(yvtest::kigy_escuta());
  ASSERT_GE(yvtest::kigy_adota(c), 0);
  const auto q = yvtest::quadros(c.recebe(17 * 8));
  ASSERT_EQ(q.size(), 17u);
  EXPECT_EQ(q[16], bytes({'=', 16, 1, 0, 1, 0}));
  EXPECT_EQ(c.disponivel(20), "");
}

// A presentation that is gone answers 132 and is dropped; the others still
// get the frame, and the next send finds only them.
TEST_F(Kigy, LostPresentationIsDroppedOthersServed) {
  const uint16_t porta = yvtest::kigy_escuta();
  Conexao a = yvtest::kigy_apresentacao(porta);
  Conexao b = yvtest::kigy_apresentacao(porta);
  a.derruba();
  pausa_real(50);
  EXPECT_EQ(KIGY_cmd_simples('a'), KIGY_ERR_PERDIDA);
  EXPECT_EQ(b.recebe(3), bytes({1, 0, 'a'}));
  EXPECT_EQ(KIGY_cmd_simples('b'), 0);
  EXPECT_EQ(b.recebe(3), bytes({1, 0, 'b'}));
}

// A presentation that reads nothing holds a send for 5 s, then 131 drops it.
TEST_F(Kigy, StalledPresentationTimesOut) {
  Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  g_passo = [&] { relogio.advance_ms(1000); };
  const std::string grande(60000, 'g');
  int r = 0;
  for (int k = 0; k < 2000 && r == 0; ++k) r = KIGY_envia(grande.data(), static_cast<int>(grande.size()));
  EXPECT_EQ(r, KIGY_ERR_PRAZO_ENVIO);
  EXPECT_EQ(KIGY_apresentacoes_suportam(1, 0), 0);
}

// The end command, 3 s for the presentations to read it, then every link
// closed, the accepted ones too.
TEST_F(Kigy, EndWaitsThreeSecondsAndCloses) {
  Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(KIGY_termina(), 0);
  EXPECT_GE(relogio.elapsed_us() - antes, 3000000);
  EXPECT_EQ(c.recebe(3), bytes({1, 0, '1'}));
  EXPECT_TRUE(c.fechou());
}

TEST_F(Kigy, StartOptionsAndSlotSettings) {
  struct Case {
    const char* opcao;
    int tratou;
  };
  const Case cases[] = {{"SERVIDOR.PORTA=12000", 1}, {"servidor.porta=7", 1}, {"SERVIDOR.FIXO=9", 1},
                        {"Servidor.Modo=2", 1},      {"SERVIDOR.OUTRO=1", 0}, {"PORTA=1", 0},
                        {"SERVIDOR.PORTA=70000", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(KIGY_tratou_argumento(c.opcao), c.tratou) << (c.opcao ? c.opcao : "null");
  EXPECT_EQ(KIGY_servidor_port_base, 7);
  EXPECT_EQ(KIGY_numero_fixo, 9);
  EXPECT_EQ(KIGY_servidor_modo_handshake, 2);

  EXPECT_EQ(KIGY_muda_ip(2, "10.1.2.3"), 0);
  EXPECT_STREQ(KIGY_apresent[2].endereco, "10.1.2.3");
  EXPECT_EQ(KIGY_muda_ip(2, "nao.e.ip"), 0);
  EXPECT_STREQ(KIGY_apresent[2].endereco, "10.1.2.3");
  EXPECT_EQ(KIGY_muda_ip(2, "#qualquer"), 0);
  EXPECT_STREQ(KIGY_apresent[2].endereco, "#");
  KIGY_default_para_port_base = 11500;
  const struct {
    const char* texto;
    int porta;
  } portas[] = {{"1234", 1234}, {"-1", 11500}, {nullptr, 11500}, {"abc", 11500}, {"70000", 11500},
                 {"65535", 65535}, {"65536", 11500}, {"12x", 11500}, {" 80 ", 80}, {"4294968530", 11500}};
  for (const auto& p : portas) {
    EXPECT_EQ(KIGY_muda_porta(1, p.texto), 0);
    EXPECT_EQ(KIGY_apresent[1].porta, p.porta);
  }
  EXPECT_EQ(KIGY_muda_porta(4, "1"), KIGY_INUTILIZAVEL);
  EXPECT_EQ(KIGY_altera_flags(3, 0, 6), 0);
  EXPECT_EQ(KIGY_le_flags(3), 6u);
  EXPECT_EQ(KIGY_le_flags(-1), 0u);
}
