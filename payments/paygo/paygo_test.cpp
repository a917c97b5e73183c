// The payment terminal client against a loopback terminal server on a test thread: framing, the session's messages, padding, confirmations and every failure.
#include "ypaygo.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "rig.hpp"
#include "servidor_teste.hpp"
#include "yvtest.hpp"

using pagtest::bytes;
using pagtest::Canal;
using pagtest::Servidor;

namespace {

int g_esperas = 0;
yvrig::Clock* g_relogio = nullptr;
int g_avanco_ms = 0;

}  // namespace

// The POS's own hook, found ahead of the library's through the dynamic linker.
extern "C" void YPAYGO_comunic_escalador(void) {
  ++g_esperas;
  if (g_relogio != nullptr) g_relogio->advance_ms(g_avanco_ms);
}

namespace {

constexpr int kChamador = 77;

std::string quadro(const std::string& corpo) {
  return bytes({static_cast<int>(corpo.size() >> 8), static_cast<int>(corpo.size() & 0xFF)}) + corpo;
}

std::string resultado(int id, int comprovante, const std::string& inicio = "") {
  std::string r(YPAYGO_TAM_RETORNO, '\0');
  r.replace(0, inicio.size(), inicio);
  r[139] = static_cast<char>(comprovante);
  return quadro(bytes({3, 2, id}) + r);
}

std::string linha(int id, int tipo, const std::string& numero, const std::string& texto) {
  return quadro(bytes({3, 3, id, tipo}) + numero + "!" + texto);
}

// What the callbacks saw.
struct Visto {
  std::vector<std::string> eventos;
  bool falha_criar = false, falha_destruir = false;
};
Visto* g_visto = nullptr;

int criar(int c, int l, int col, int x) {
  g_visto->eventos.push_back("criar " + std::to_string(c) + " " + std::to_string(l) + " " + std::to_string(col) +
                             " " + std::to_string(x));
  return g_visto->falha_criar ? 1 : 0;
}
int atualizar(int c, const unsigned char* d, int n) {
  std::string s(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
  g_visto->eventos.push_back("display " + std::to_string(c) + " " + s);
  return s == "X" ? 1 : 0;
}
int destruir(int c) {
  g_visto->eventos.push_back("destruir " + std::to_string(c));
  return g_visto->falha_destruir ? 1 : 0;
}
int pin(int c, const unsigned char* d, int n) {
  std::string s(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
  g_visto->eventos.push_back("pin " + std::to_string(c) + " " + s);
  return s == "X" ? 1 : 0;
}
int guardar(int c, int tipo, int numero, int b, const char* texto) {
  g_visto->eventos.push_back("linha " + std::to_string(c) + " " + std::to_string(tipo) + " " +
                             std::to_string(numero) + " " + std::string(1, static_cast<char>(b)) + " " + texto);
  return std::strcmp(texto, "FALHA") == 0 ? 1 : 0;
}

// A session configured for the server, with every callback recording.
struct Sessao {
  YPAYGO_sessao* s = nullptr;
  Visto visto;
  explicit Sessao(int porta) {
    g_visto = &visto;
    EXPECT_EQ(YPAYGO_Inicializar(&s, 1, kChamador), 0);
    EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "ip_servidor=127.0.0.1"), 1);
    const std::string p = "PORT_PDV01=" + std::to_string(porta);
    EXPECT_EQ(YPAYGO_TratouConfiguracao(s, p.c_str()), 1);
    YPAYGO_PFCriarDisplay(s, criar);
    YPAYGO_PFAtualizarDisplay(s, atualizar);
    YPAYGO_PFDestruirDisplay(s, destruir);
    YPAYGO_PFEnviarDadosPIN(s, pin);
    YPAYGO_PFGuardarLinha(s, guardar);
  }
  ~Sessao() {
    YPAYGO_Terminar(&s);
    g_visto = nullptr;
  }
  void inicia(int id) {
    ASSERT_EQ(YPAYGO_Conectar(s), 0);
    ASSERT_EQ(YPAYGO_IniciarSessao(s, id), 0);
  }
  // Steps until the session ends or fails (at most 3 s of real time).
  int ate_o_fim() {
    int fim = 0;
    for (int i = 0; i < 3000; ++i) {
      YPAYGO_Escalador(s);
      if (YPAYGO_FinalizouSessao(s, &fim)) return fim;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
};

// The start message the server reads first: frame of 41 bytes.
constexpr size_t kInicioSessao = 2 + 3 + YPAYGO_TAM_PARAMETROS;

// A framed connection of its own to the server.
struct Conexao {
  YPGCOM_CNX c;
  explicit Conexao(int porta) {
    YPGCOM_cria(&c);
    YPGCOM_muda_ip(&c, "127.0.0.1");
    YPGCOM_muda_port(&c, porta);
    EXPECT_EQ(YPGCOM_conecta(&c), 0);
  }
  ~Conexao() { YPGCOM_destroi(&c); }
};

}  // namespace

// An empty frame is skipped; a body arriving in pieces is assembled over
// several polls, each answering 1 until the last.
TEST(Paygo, FramesSkipEmptyAndAssembleSegments) {
  Servidor srv({[](Canal& k) {
    k.manda(bytes({0, 0}), 30);
    k.manda(bytes({0}), 30);
    k.manda(bytes({5}), 30);
    k.manda("ab", 30);
    k.manda("c", 30);
    k.manda("de");
    k.le_tudo();
  }});
  Conexao cx(srv.porta());
  std::vector<int> vistos;
  int r = 1;
  for (int i = 0; i < 3000 && r == 1; ++i) {
    r = YPGCOM_recebe_dados(&cx.c, 10);
    vistos.push_back(r);
    if (r == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(r, 0);
  EXPECT_GT(vistos.size(), 5u);
  EXPECT_EQ(cx.c.esperado, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cx.c.buffer), 5), "abcde");
}

// Frames go out with their length high byte first; bad calls send nothing.
TEST(Paygo, FrameSendAndArguments) {
  std::string chegou;
  Servidor srv({[&](Canal& k) { chegou = k.le(302); }});
  Conexao cx(srv.porta());
  unsigned char q[2 + 300];
  for (int i = 0; i < 300; ++i) q[2 + i] = static_cast<unsigned char>(i);
  EXPECT_EQ(YPGCOM_envia_dados_puros(&cx.c, q, 0), YPGCOM_ARGUMENTO);
  EXPECT_EQ(YPGCOM_envia_dados_puros(nullptr, q, 3), YPGCOM_ARGUMENTO);
  EXPECT_EQ(YPGCOM_recebe_dados(&cx.c, -1), YPGCOM_ARGUMENTO);
  EXPECT_EQ(YPGCOM_envia_dados(&cx.c, q, 302), 0);
  ASSERT_TRUE(srv.terminou());
  EXPECT_EQ(chegou, std::string(reinterpret_cast<char*>(q), 302));
  EXPECT_EQ(chegou.substr(0, 2), bytes({1, 0x2C}));
  YPGCOM_desconecta(&cx.c);
  EXPECT_EQ(YPGCOM_envia_dados_puros(&cx.c, q, 3), YPGCOM_DESCONECTADO);
  EXPECT_EQ(YPGCOM_recebe_dados(&cx.c, 10), YPGCOM_DESCONECTADO);
}

// The deadline starts at the first length byte: silence after it gives 2
// once the seconds have passed on the clock.
TEST(Paygo, OneLengthByteThenSilenceTimesOut) {
  Servidor srv({[](Canal& k) {
    k.manda(bytes({0}));
    k.le_tudo(1500);
  }});
  Conexao cx(srv.porta());
  yvrig::Clock relogio(1700000000);
  g_relogio = &relogio;
  g_avanco_ms = 50;
  int r = 1;
  int64_t inicio = -1;
  for (int i = 0; i < 100000 && r == 1; ++i) {
    r = YPGCOM_recebe_dados(&cx.c, 3);
    if (cx.c.estado_rx == 1 && inicio < 0) inicio = relogio.elapsed_us();
  }
  g_relogio = nullptr;
  EXPECT_EQ(r, YPGCOM_ERRO);
  EXPECT_EQ(cx.c.estado_rx, 0);
  ASSERT_GE(inicio, 0);
  const int64_t passou_ms = (relogio.elapsed_us() - inicio) / 1000;
  EXPECT_GE(passou_ms, 2000);
  EXPECT_LE(passou_ms, 4100);
}

// Announcing 1029 bytes drops the connection; the session's next step
// then answers 13.
TEST(Paygo, OverlongFrameClosesTheConnection) {
  Servidor srv({[](Canal& k) {
    k.le(kInicioSessao);
    k.manda(bytes({0x04, 0x05}) + std::string(20, 'x'));
    k.le_tudo();
  }});
  Sessao ss(srv.porta());
  ss.inicia(7);
  for (int i = 0; i < 3000 && ss.s->cnx.tcp.conectado; ++i) {
    EXPECT_EQ(YPAYGO_Escalador(ss.s), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ss.s->cnx.tcp.conectado, 0);
  EXPECT_EQ(YPAYGO_Escalador(ss.s), YPAYGO_ERR_DESCONECTADO);
  int fim = 0;
  EXPECT_EQ(YPAYGO_FinalizouSessao(ss.s, &fim), 1);
  EXPECT_EQ(fim, YPAYGO_ERR_DESCONECTADO);
}

TEST(Paygo, Parameters) {
  YPAYGO_sessao* s = nullptr;
  ASSERT_EQ(YPAYGO_Inicializar(&s, 3, 1), 0);
  auto campo = [&](int o, int n) { return std::string(reinterpret_cast<char*>(s->parametros) + o, n); };
  EXPECT_EQ(campo(27, 3), "000");
  EXPECT_EQ(s->parametros[36], 6);
  EXPECT_EQ(s->parametros[37], 24);
  struct Caso {
    int tipo;
    const char* valor;
    int tamanho;
    int resultado;
    int offset, largura;
    std::string campo;
  };
  const Caso casos[] = {
      {3, "1234", 0, 0, 15, 12, "000000001234"},
      {3, "12A4", 0, 7, 15, 12, "000000001234"},
      {3, "1234567890123", 0, 7, 15, 12, "000000001234"},
      {3, "99", 13, 7, 15, 12, "000000001234"},
      {3, "", 0, 7, 15, 12, "000000001234"},
      {3, "98765", 3, 0, 15, 12, "000000000987"},
      {4, "5", 0, 0, 27, 3, "005"},
      {4, "1234", 0, 8, 27, 3, "005"},
      {4, "1 2", 0, 8, 27, 3, "005"},
      {2, "ABCDEFGHIJKLM", 20, 0, 2, 13, "ABCDEFGHIJKLM"},
      // Longer than the field it is refused, never cut; the caller's length
      // takes what the value is.
      {2, "NOPQRSTUVWXYZA", 20, 1, 2, 13, "ABCDEFGHIJKLM"},
      {2, "NOPQRSTUVWXYZAB", 13, 0, 2, 13, "NOPQRSTUVWXYZ"},
      {2, "XY", 20, 0, 2, 13, std::string("XY") + std::string(11, '\0')},
      {0, "V", 1, 0, 0, 1, "V"},
      {1, "W", 1, 0, 1, 1, "W"},
      {5, "1", 1, 9, 0, 1, "V"},
      {3, "1", -1, 1, 15, 12, "000000000987"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.valor) + " type " + std::to_string(c.tipo));
    EXPECT_EQ(YPAYGO_Parametrizar(s, c.tipo, c.valor, c.tamanho), c.resultado);
    EXPECT_EQ(campo(c.offset, c.largura), c.campo);
  }
  EXPECT_EQ(YPAYGO_Parametrizar(s, 0, nullptr, 0), 1);
  EXPECT_EQ(YPAYGO_Parametrizar(nullptr, 0, "1", 0), 1);
  // The settings apply at every call.
  YPAYGO_depura_num_bloco = 3;
  std::strcpy(YPAYGO_depura_ip_destino, "10.1.2.3");
  EXPECT_EQ(YPAYGO_Parametrizar(s, 0, "A", 1), 0);
  EXPECT_EQ(s->num_padding, 3);
  EXPECT_STREQ(s->cnx.tcp.endereco, "10.1.2.3");
  YPAYGO_depura_num_bloco = -1;
  YPAYGO_depura_ip_destino[0] = '\0';
  // Geometry outside its range is consumed and ignored; an address of 29
  // characters is not taken.
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "LINHAS_DISPLAY=7"), 1);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "COLUNAS_DISPLAY=16"), 1);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "IP_SERVIDOR=12345678901234567890123456789"), 0);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV01=5"), 0);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV03=5"), 1);
  EXPECT_EQ(s->parametros[36], 6);
  EXPECT_EQ(s->parametros[37], 16);
  EXPECT_EQ(s->cnx.tcp.porta, 5);
  EXPECT_STREQ(s->cnx.tcp.endereco, "10.1.2.3");
  EXPECT_EQ(YPAYGO_Terminar(&s), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(YPAYGO_Inicializar(nullptr, 1, 1), 1);
  EXPECT_EQ(YPAYGO_Terminar(nullptr), 1);
}

// The one-byte fields take their values whole: a POS number past 255 (its
// port key would name POS 300 % 256) or negative, a session id past 255 or
// below 1 answer 1, where they were cut to their low byte; a port past 16
// bits is consumed and ignored, where it was cut to another port.
TEST(Paygo, CamposDeUmByte) {
  YPAYGO_sessao* s = nullptr;
  for (int pdv : {256, 300, -1}) {
    SCOPED_TRACE(pdv);
    EXPECT_EQ(YPAYGO_Inicializar(&s, pdv, 1), YPAYGO_ERR_ARGUMENTO);
    EXPECT_EQ(s, nullptr);
  }
  ASSERT_EQ(YPAYGO_Inicializar(&s, 255, 1), 0);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV255=70000"), 1);
  EXPECT_EQ(s->cnx.tcp.porta, 0);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV255=65535"), 1);
  EXPECT_EQ(s->cnx.tcp.porta, 65535);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV255=65536"), 1);
  EXPECT_EQ(s->cnx.tcp.porta, 65535);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(s, "PORT_PDV44=5"), 0);
  // Arguments are checked before the link: nothing is sent for them.
  for (int id : {0, 256, 257, -1}) EXPECT_EQ(YPAYGO_IniciarSessao(s, id), YPAYGO_ERR_ARGUMENTO) << id;
  EXPECT_EQ(YPAYGO_IniciarSessao(s, 255), YPAYGO_ERR_DESCONECTADO);
  EXPECT_EQ(YPAYGO_Terminar(&s), 0);
}

// Unmapped codes add nothing; the 17th key and the 701st PIN byte do not fit.
TEST(Paygo, KeyAndPinQueues) {
  YPAYGO_sessao* s = nullptr;
  ASSERT_EQ(YPAYGO_Inicializar(&s, 1, 1), 0);
  YPAYGO_ConfiguraTecla(s, 10, 'A');
  YPAYGO_ConfiguraTecla(s, 11, '#');  // not a key character: refused
  YPAYGO_ConfiguraTecla(s, 12, 5);
  YPAYGO_ConfiguraTecla(s, 12, -1);
  const unsigned char nao_mapeadas[] = {11, 12, 200};
  EXPECT_EQ(YPAYGO_ReceberTeclas(s, nao_mapeadas, 3), 0);
  EXPECT_EQ(s->n_teclas, 0);
  const unsigned char dezesseis[16] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  EXPECT_EQ(YPAYGO_ReceberTeclas(s, dezesseis, 16), 0);
  EXPECT_EQ(YPAYGO_ReceberTeclas(s, nao_mapeadas, 1), 0);
  EXPECT_EQ(YPAYGO_ReceberTeclas(s, dezesseis, 1), YPAYGO_ERR_TECLAS_CHEIO);
  EXPECT_EQ(s->n_teclas, 16);
  EXPECT_EQ(YPAYGO_ReceberTeclas(s, nullptr, 1), 1);
  std::vector<unsigned char> dados(700, 7);
  EXPECT_EQ(YPAYGO_ReceberDadosPIN(s, dados.data(), 700), 0);
  EXPECT_EQ(YPAYGO_ReceberDadosPIN(s, dados.data(), 1), YPAYGO_ERR_PIN_CHEIO);
  EXPECT_EQ(YPAYGO_ReceberDadosPIN(s, dados.data(), -1), 1);
  YPAYGO_Terminar(&s);
}

// A whole session: the start with the parameters, display and PIN-pad
// data to the callbacks, a result without receipt that finishes it, and
// its fields in the POS's form.
TEST(Paygo, SessionToItsResult) {
  std::string inicio;
  std::string r(YPAYGO_TAM_RETORNO, '\0');
  r.replace(0, 4, "APRO");
  r[45] = 7;
  r.replace(72, 12, "261215093000");
  r.replace(102, 6, "261216");
  r.replace(127, 12, "270101235959");
  Servidor srv({[&](Canal& k) {
    inicio = k.le(kInicioSessao);
    k.manda(quadro(bytes({3, 6}) + "OLA"));
    k.manda(quadro(bytes({3, 7}) + "PIN"));
    k.manda(quadro(bytes({3, 2, 9}) + r));
    k.le_tudo();
  }});
  Sessao ss(srv.porta());
  ASSERT_EQ(YPAYGO_Parametrizar(ss.s, 3, "1234", 0), 0);
  ss.inicia(9);
  EXPECT_EQ(ss.ate_o_fim(), 0);
  ASSERT_TRUE(srv.terminou());
  EXPECT_EQ(inicio.substr(0, 5), bytes({0, 41, 3, 1, 9}));
  EXPECT_EQ(inicio.substr(5), std::string(reinterpret_cast<char*>(ss.s->parametros), 15) + "000000001234" +
                                  "000" + std::string(6, '\0') + bytes({6, 24}));
  EXPECT_EQ(ss.s->estado, YPAYGO_FINALIZADA);
  EXPECT_EQ(YPAYGO_PossuiComprovante(ss.s), 0);
  const std::vector<std::string> eventos = {"criar 77 6 24 13", "display 77 OLA", "pin 77 PIN", "destruir 77"};
  EXPECT_EQ(ss.visto.eventos, eventos);
  // The result clears the transaction's parameters.
  EXPECT_EQ(ss.s->parametros[15], 0);
  struct Caso {
    int campo, tamanho, resultado;
    const char* texto;
  };
  const Caso casos[] = {{0, 5, 0, "APRO"},          {0, 4, 3, ""},        {2, 4, 0, "007"},
                        {3, 3, 3, ""},              {7, 13, 0, "151226093000"}, {7, 12, 3, ""},
                        {13, 7, 0, "161226"},       {16, 13, 0, "010127235959"}, {17, 99, 41, ""},
                        {-1, 99, 41, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campo);
    char saida[100] = "";
    EXPECT_EQ(YPAYGO_LerDadosDeRetorno(ss.s, c.campo, saida, c.tamanho), c.resultado);
    if (c.resultado == 0) {
      EXPECT_STREQ(saida, c.texto);
    }
  }
  EXPECT_EQ(YPAYGO_LerDadosDeRetorno(ss.s, 0, nullptr, 5), 1);
}

// A result announcing a receipt waits for lines; a line of kind 0 ends the
// session after its callback.
TEST(Paygo, ReceiptLinesUntilTheLast) {
  Servidor srv({[&](Canal& k) {
    k.le(kInicioSessao);
    k.manda(resultado(4, 1), 30);
    k.manda(linha(4, 1, "001", "PRIMEIRA LINHA"), 30);
    k.manda(linha(4, 0, "002", std::string(40, 'Z')));
    k.le_tudo();
  }});
  Sessao ss(srv.porta());
  ss.inicia(4);
  for (int i = 0; i < 3000 && ss.s->estado == YPAYGO_INICIADA; ++i) {
    ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ss.s->estado, YPAYGO_COMPROVANTE);
  EXPECT_EQ(YPAYGO_PossuiComprovante(ss.s), 1);
  EXPECT_EQ(ss.ate_o_fim(), 0);
  EXPECT_EQ(ss.s->estado, YPAYGO_FINALIZADA);
  const std::vector<std::string> eventos = {"criar 77 6 24 13", "destruir 77", "linha 77 1 1 ! PRIMEIRA LINHA",
                                            "linha 77 0 2 ! " + std::string(32, 'Z')};
  EXPECT_EQ(ss.visto.eventos, eventos);
}

// Two padding passes after a 10-byte key frame: 1400 bytes, then 1410, in
// zero-filled key messages of at most 1024 bytes.
TEST(Paygo, PaddingAfterKeys) {
  std::string chegou;
  Servidor srv({[&](Canal& k) {
    k.le(kInicioSessao);
    chegou = k.le(10 + 1400 + 1410);
    k.le_tudo();
  }});
  Sessao ss(srv.porta());
  EXPECT_EQ(YPAYGO_TratouConfiguracao(ss.s, "NUM_PADDING=2"), 1);
  EXPECT_EQ(YPAYGO_TratouConfiguracao(ss.s, "TAM_PADDING=0"), 1);
  ss.inicia(1);
  for (int c = 1; c <= 6; ++c) YPAYGO_ConfiguraTecla(ss.s, c, '0' + c);
  const unsigned char teclas[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(YPAYGO_ReceberTeclas(ss.s, teclas, 6), 0);
  ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);
  ASSERT_TRUE(srv.terminou());
  ASSERT_EQ(chegou.size(), 2820u);
  EXPECT_EQ(chegou.substr(0, 10), bytes({0, 8, 3, 5}) + "123456");
  std::vector<size_t> quadros;
  for (size_t p = 10; p + 2 <= chegou.size();) {
    const size_t n = static_cast<unsigned char>(chegou[p]) * 256u + static_cast<unsigned char>(chegou[p + 1]);
    EXPECT_EQ(chegou.substr(p + 2, n), bytes({3, 5}) + std::string(n - 2, '\0'));
    quadros.push_back(n + 2);
    p += n + 2;
  }
  EXPECT_EQ(quadros, (std::vector<size_t>{1024, 376, 1024, 386}));
}

// Keys go at most so many a message; PIN-pad data at most 256 a message,
// with padding after a frame longer than 200 bytes.
TEST(Paygo, KeyAndPinMessages) {
  std::string chegou;
  Servidor srv({[&](Canal& k) {
    k.le(kInicioSessao);
    chegou = k.le(7 + 6 + 260 + 40 + 48);
    k.le_tudo();
  }});
  Sessao ss(srv.porta());
  YPAYGO_TratouConfiguracao(ss.s, "MAX_PADDING=3");
    YPAYGO_TratouConfiguracao(ss.s, "TAM_PADDING=300");
  ss.inicia(1);
  YPAYGO_ConfiguraTecla(ss.s, 200, 'K');
  const unsigned char teclas[] = {200, 200, 200, 200, 200};
  ASSERT_EQ(YPAYGO_ReceberTeclas(ss.s, teclas, 5), 0);
  // Padding after keys would fill the pass too: none for them here.
  ss.s->num_padding = 0;
  ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);  // 3 keys
  ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);  // 2 keys
  ss.s->num_padding = 1;
  std::string dados(300, '\0');
  for (size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>(i);
  ASSERT_EQ(YPAYGO_ReceberDadosPIN(ss.s, reinterpret_cast<const unsigned char*>(dados.data()), 300), 0);
  ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);  // 256 PIN bytes, then 40 of padding
  ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);  // the last 44, no padding
  ASSERT_TRUE(srv.terminou());
  // Padding frames hold at most 4 + the keys of a message: 7 bytes here.
  std::string padding;
  for (int i = 0; i < 5; ++i) padding += quadro(bytes({3, 5, 0, 0, 0}));
  const std::string esperado = quadro(bytes({3, 5}) + "KKK") + quadro(bytes({3, 5}) + "KK") +
                               quadro(bytes({3, 8}) + dados.substr(0, 256)) +
                               padding + quadro(bytes({3, 5, 0})) +
                               quadro(bytes({3, 8}) + dados.substr(256));
  EXPECT_EQ(chegou, esperado);
}

// With a forced local port the connection leaves from that port (when the
// host's own address can be found).
TEST(Paygo, ForcedLocalPort) {
  int porta_vista = -1;
  Servidor srv({[&](Canal& k) {
    sockaddr_in a = {};
    socklen_t n = sizeof a;
    ::getpeername(k.fd(), reinterpret_cast<sockaddr*>(&a), &n);
    porta_vista = ntohs(a.sin_port);
  }});
  const int local = yvtest::port();
  YPGCOM_CNX c;
  YPGCOM_cria_com_port_forcado(&c, local);
  if (c.tcp.ender_local == nullptr) {
    YPGCOM_destroi(&c);
    GTEST_SKIP() << "no local host address";
  }
  YPGCOM_muda_ip(&c, "127.0.0.1");
  YPGCOM_muda_port(&c, srv.porta());
  const int r = YPGCOM_conecta(&c);
  ASSERT_TRUE(srv.terminou());
  YPGCOM_destroi(&c);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(porta_vista, local);
}

// After a confirmation every later session starts by sending it again.
TEST(Paygo, ConfirmationResentAtEveryStart) {
  std::string confirmacao, primeira, segunda;
  const std::string esperada = quadro(bytes({3, 4, 5, 2}));
  // The client closes once the confirmation went: read until then, however
  // long the client takes to send it.
  Servidor srv({[&](Canal& k) { confirmacao = k.le_tudo(60000); },
                [&](Canal& k) {
                  primeira = k.le(6 + kInicioSessao);
                  segunda = k.le(6 + kInicioSessao);
                }});
  Sessao ss(srv.porta());
  ss.s->id_sessao = 5;
  YPAYGO_nvmem.flags = 0;
  ASSERT_EQ(YPAYGO_EnviarConfirmacao(ss.s, 1), 0);
  EXPECT_EQ(ss.s->cnx.tcp.conectado, 0);
  EXPECT_EQ(YPAYGO_nvmem.flags & 1, 1);
  EXPECT_EQ(YPAYGO_nvmem.tamanho, 3);
  EXPECT_EQ(YPAYGO_nvmem.id, 4);
  EXPECT_EQ(std::memcmp(YPAYGO_nvmem.dados, "\x01\x05\x02", 3), 0);
  ss.inicia(8);
  EXPECT_EQ(YPAYGO_FecharSessao(ss.s), 0);
  ASSERT_EQ(YPAYGO_IniciarSessao(ss.s, 9), 0);
  ASSERT_TRUE(srv.terminou());
  EXPECT_EQ(confirmacao, esperada);
  EXPECT_EQ(primeira.substr(0, 11), esperada + bytes({0, 41, 3, 1, 8}));
  EXPECT_EQ(segunda.substr(0, 11), esperada + bytes({0, 41, 3, 1, 9}));
}

// Every bad message from the server fails the step with its code and
// closes the session and the connection.
TEST(Paygo, BadMessagesFailTheStep) {
  struct Caso {
    const char* nome;
    std::string mensagem;
    int codigo;
    bool falha_destruir = false;
  };
  const Caso casos[] = {
      {"short", quadro(bytes({3})), YPAYGO_ERR_MSG_CURTA},
      {"not 03", quadro(bytes({4, 2})), YPAYGO_ERR_NAO_03},
      {"short result", quadro(bytes({3, 2, 6}) + std::string(139, '\0')), YPAYGO_ERR_MSG_CURTA},
      {"other session", resultado(5, 0), YPAYGO_ERR_OUTRA_SESSAO},
      {"line of another session", linha(5, 1, "001", "A"), YPAYGO_ERR_OUTRA_SESSAO},
      {"unknown type", quadro(bytes({3, 9})), YPAYGO_ERR_TIPO_MSG},
      {"short line", quadro(bytes({3, 3, 6, 1, '1', '2', '3'})), YPAYGO_ERR_LINHA_CURTA},
      {"line number", linha(6, 1, "0A1", "A"), YPAYGO_ERR_LINHA_NUMERO},
      {"line callback", linha(6, 1, "001", "FALHA"), YPAYGO_ERR_PF_LINHA},
      {"display callback", quadro(bytes({3, 6}) + "X"), YPAYGO_ERR_PF_ATUALIZAR},
      {"PIN-pad callback", quadro(bytes({3, 7}) + "X"), YPAYGO_ERR_PF_PIN},
      {"destroy callback", resultado(6, 0), YPAYGO_ERR_PF_DESTRUIR, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor srv({[&](Canal& k) {
      k.le(kInicioSessao);
      k.manda(c.mensagem);
      k.le_tudo();
    }});
    Sessao ss(srv.porta());
    ss.visto.falha_destruir = c.falha_destruir;
    ss.inicia(6);
    EXPECT_EQ(ss.ate_o_fim(), c.codigo);
    EXPECT_EQ(ss.s->estado, YPAYGO_FINALIZADA);
    EXPECT_EQ(ss.s->cnx.tcp.conectado, 0);
    EXPECT_EQ(YPAYGO_Escalador(ss.s), YPAYGO_ERR_SEM_SESSAO);
  }
}

// A message begun and never finished fails the step with 19 after its 10
// seconds, counted on the clock that the hook moves 100 ms a turn.
TEST(Paygo, StalledMessageTimesOut) {
  Servidor srv({[](Canal& k) {
    k.le(kInicioSessao);
    k.manda(bytes({0, 10, 3}));
    // Open until the client leaves: closed earlier, the message would end
    // in a lost connection, not in its time-out.
    k.le_tudo(60000);
  }});
  Sessao ss(srv.porta());
  ss.inicia(2);
  YPAYGO_ConfiguraTecla(ss.s, 1, '1');
  // Wait for the message's start, so that its deadline runs from here.
  for (int i = 0; i < 2000 && ss.s->cnx.estado_rx != 2; ++i) {
    ASSERT_EQ(YPAYGO_Escalador(ss.s), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ss.s->cnx.estado_rx, 2);
  yvrig::Clock relogio;
  g_relogio = &relogio;
  g_avanco_ms = 100;
  g_esperas = 0;
  int r = 0;
  // A key goes out at every step: the sends' own deadline must not move
  // the message's.
  const unsigned char t = 1;
  for (int i = 0; i < 100000 && r == 0; ++i) {
    YPAYGO_ReceberTeclas(ss.s, &t, 1);
    r = YPAYGO_Escalador(ss.s);
  }
  g_relogio = nullptr;
  EXPECT_EQ(r, YPAYGO_ERR_RECEPCAO);
  EXPECT_GE(g_esperas, 85);
  EXPECT_LE(g_esperas, 115);
}

// Failures of connecting, starting and sending.
TEST(Paygo, ConnectStartAndSendFailures) {
  YPAYGO_sessao* s = nullptr;
  ASSERT_EQ(YPAYGO_Inicializar(&s, 2, 1), 0);
  EXPECT_EQ(YPAYGO_Conectar(s), YPAYGO_ERR_SEM_ENDERECO);
  YPAYGO_TratouConfiguracao(s, "IP_SERVIDOR=127.0.0.1");
  EXPECT_EQ(YPAYGO_Conectar(s), YPAYGO_ERR_SEM_PORTA);
  EXPECT_EQ(YPAYGO_IniciarSessao(s, 1), YPAYGO_ERR_DESCONECTADO);
  EXPECT_EQ(YPAYGO_Escalador(s), YPAYGO_ERR_SEM_SESSAO);
  {
    const std::string p = "PORT_PDV02=" + std::to_string(yvtest::refused_port());
    YPAYGO_TratouConfiguracao(s, p.c_str());
  }
  EXPECT_EQ(YPAYGO_Conectar(s), YPAYGO_ERR_CONEXAO);
  EXPECT_EQ(YPAYGO_EnviarConfirmacao(s, 1), YPAYGO_ERR_CONEXAO);
  YPAYGO_TratouConfiguracao(s, "IP_SERVIDOR=nao.e.ip");
  EXPECT_EQ(YPAYGO_Conectar(s), YPAYGO_ERR_CONEXAO);
  EXPECT_EQ(YPAYGO_Terminar(&s), 0);

  // The create-display callback refusing; the id's low byte 0.
  Servidor srv({[](Canal& k) { k.le_tudo(); }});
  Sessao ss(srv.porta());
  ss.visto.falha_criar = true;
  ASSERT_EQ(YPAYGO_Conectar(ss.s), 0);
  EXPECT_EQ(YPAYGO_IniciarSessao(ss.s, 0x100), YPAYGO_ERR_ARGUMENTO);
  EXPECT_EQ(YPAYGO_IniciarSessao(ss.s, 3), YPAYGO_ERR_PF_CRIAR);
  EXPECT_EQ(ss.s->estado, YPAYGO_PARADA);
}

// A server that resets the connection: the session start cannot go (23).
// The server resets only once the client has seen its connection made (a
// reset before that is a failed connect, 12), and the session starts only
// once the reset has reached the client's socket.
TEST(Paygo, SendToAResetConnectionFails) {
  std::promise<void> conectou;
  std::shared_future<void> visto = conectou.get_future().share();
  Servidor srv({[visto](Canal& k) {
    visto.wait_for(std::chrono::seconds(10));
    k.reseta();
  }});
  Sessao ss(srv.porta());
  ASSERT_EQ(YPAYGO_Conectar(ss.s), 0);
  conectou.set_value();
  ASSERT_TRUE(srv.terminou());
  // The socket is the first field of the control block.
  pollfd p = {*reinterpret_cast<const int*>(ss.s->cnx.tcp.controle), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  EXPECT_EQ(YPAYGO_IniciarSessao(ss.s, 3), YPAYGO_ERR_ENVIO);
  EXPECT_EQ(ss.s->estado, YPAYGO_PARADA);
}

// The POS's hook runs in every wait of the library.
TEST(Paygo, PosHookRunsInWaits) {
  Servidor srv({[](Canal& k) { k.le_tudo(); }});
  g_esperas = 0;
  Conexao cx(srv.porta());
  EXPECT_EQ(YPGCOM_recebe_dados(&cx.c, 1), YPGCOM_NADA);
  EXPECT_GT(g_esperas, 0);
}
