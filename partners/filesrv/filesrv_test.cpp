// File server against loopback clients: names, options, both directions of the wire, sessions and the worker.
#include "filesrv.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakeclock.hpp"
#include "filesrv_servidor_teste.hpp"
#include "filesrv_teste.hpp"
#include "yvtest.hpp"

namespace {

using filesrv_teste::Cliente;
using filesrv_teste::espera;


int threads_do_processo() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

using filesrv_teste::Servidor;

TEST(FileServerNames, FormatAndDirectory) {
  FILESRV_ctrl h{};
  char nome[256];
  EXPECT_STREQ(FILESRV_nome_arq_rx(&h, nome, 1), "");
  ASSERT_EQ(FILESRV_cria(&h, 1001), FILESRV_OK);
  EXPECT_STREQ(FILESRV_nome_arq_rx(&h, nome, 26), "SRVR001A.001");
  FILESRV_muda_diretorio(&h, "/tmp/x");
  EXPECT_STREQ(FILESRV_nome_arq_rx(&h, nome, 26), "/tmp/x/SRVR001A.001");
  FILESRV_muda_diretorio(&h, "/tmp/x/");
  EXPECT_STREQ(FILESRV_nome_arq_tx(&h, nome, 0xBEEF), "/tmp/x/SRVTBEEF.001");
  // A directory leaving no room for a whole name gives no name, never a cut one.
  FILESRV_muda_diretorio(&h, std::string(242, 'd').c_str());
  EXPECT_EQ(std::string(FILESRV_nome_arq_rx(&h, nome, 1)).size(), 255u);
  FILESRV_muda_diretorio(&h, std::string(243, 'd').c_str());
  EXPECT_STREQ(FILESRV_nome_arq_rx(&h, nome, 1), "");
  uint16_t n = 7;
  EXPECT_STREQ(FILESRV_gera_nome_arq_tx(&h, nome, &n), "");
  EXPECT_EQ(n, 0);
  FILESRV_encerra(&h);
}

// A number outside 0-65535 names no file: cut to 16 bits, 65536 named file 0.
TEST(FileServerNames, NumbersOutsideSixteenBitsHaveNoName) {
  FILESRV_ctrl h{};
  ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  struct Caso {
    int numero;
    const char* rx;
    const char* tx;
  };
  const Caso casos[] = {{0, "SRVR0000.000", "SRVT0000.000"},
                        {65535, "SRVRFFFF.000", "SRVTFFFF.000"},
                        {65536, "", ""},
                        {65536 + 26, "", ""},
                        {-1, "", ""}};
  char nome[256];
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_STREQ(FILESRV_nome_arq_rx(&h, nome, c.numero), c.rx);
    EXPECT_STREQ(FILESRV_nome_arq_tx(&h, nome, c.numero), c.tx);
  }
  FILESRV_encerra(&h);
}

TEST(FileServerNames, SendNamesSkipExistingFiles) {
  FILESRV_ctrl h{};
  ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  yvtest::write_file("SRVT0000.000", "x");
  char nome[256];
  uint16_t n = 0;
  EXPECT_STREQ(FILESRV_gera_nome_arq_tx(&h, nome, &n), "SRVT0001.000");
  EXPECT_EQ(n, 1);
  // Reserved names are not created: the next search starts after the last one.
  EXPECT_FALSE(std::filesystem::exists("SRVT0001.000"));
  EXPECT_STREQ(FILESRV_gera_nome_arq_tx(&h, nome, &n), "SRVT0002.000");
  FILESRV_encerra(&h);
}

TEST(FileServerOptions, TakenAndRefused) {
  FILESRV_ctrl h{};
  ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  struct Caso {
    std::string opcao;
    int tomada;
  };
  const Caso casos[] = {
      {"PATH=" + std::string(242, 'p'), 1}, {"PATH=" + std::string(243, 'p'), 0},
      {"path=sub", 1},
      {"SERVIDOR.PORTA=65535", 1},          {"SERVIDOR.PORTA=65536", 0},
      {"servidor.porta=4000", 1},           {"SERVIDOR.FIXO=3", 1},
      {"SERVIDOR.MODO=2", 1},               {"SERVIDOR.OUTRA=1", 0},
      {"PORTA=1", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcao);
    EXPECT_EQ(FILESRV_tratou_argumento(&h, c.opcao.c_str()), c.tomada);
  }
  EXPECT_EQ(FILESRV_pega_porta_base(&h), 4000);
  EXPECT_EQ(FILESRV_pega_numero_fixo(&h), 3);
  char nome[256];
  EXPECT_EQ(std::string(FILESRV_nome_arq_rx(&h, nome, 0)), "sub/SRVR0000.000");
  FILESRV_encerra(&h);
  FILESRV_ctrl nulo{};
  EXPECT_EQ(FILESRV_tratou_argumento(&nulo, "SERVIDOR.PORTA=1"), 0);
  EXPECT_EQ(FILESRV_envia_arquivo(&nulo, "x"), FILESRV_SEM_ESTADO);
}

// A port setting outside 1-65535 leaves the setting as it was: cut to 16
// bits, 70000 listened on 4464 and 65536 cleared the setting.
TEST(FileServerOptions, PortSettingsOutsideThePortsRefused) {
  FILESRV_ctrl h{};
  ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  struct Porta {
    const char* nome;
    void (*muda)(FILESRV_ctrl*, int);
    int (*pega)(FILESRV_ctrl*);
  };
  const Porta portas[] = {{"base", FILESRV_muda_porta_base, FILESRV_pega_porta_base},
                          {"relative", FILESRV_muda_relativo, FILESRV_pega_porta_relativa},
                          {"fixed", FILESRV_muda_fixo, FILESRV_pega_numero_fixo}};
  struct Caso {
    int valor;
    int fica;
  };
  const Caso casos[] = {{65535, 65535}, {65536, 65535}, {70000, 65535}, {65536 + 7, 65535},
                        {1, 1},         {0, 1},         {-1, 1}};
  for (const auto& p : portas) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(p.nome) + " " + std::to_string(c.valor));
      p.muda(&h, c.valor);
      EXPECT_EQ(p.pega(&h), c.fica);
    }
  }
  FILESRV_encerra(&h);
}

// The server listens on the base plus the fixed number (or the relative one)
// when that sum is a port, and on nothing past 65535 (cut to 16 bits, the
// sum listened on another port).
TEST(FileServerPorts, ListensOnTheSumOnlyWhenItIsAPort) {
  yvtest::log_base_here();
  const int porta = yvtest::port_block({0, 3});
  struct Caso {
    const char* nome;
    int base, relativo, fixo;
    int escuta;  // 0: neither port listens
  };
  const Caso casos[] = {
      {"base and relative", porta, 3, 0, porta + 3},
      {"fixed before relative", porta - 3, 1, 6, porta + 3},
      {"relative past 16 bits kept out", porta, 65536 + 3, 0, porta},
      {"fixed past 16 bits kept out", porta, 0, 65536 + 3, porta},
      {"base and fixed past 65535", 65535, 0, porta + 1, 0},
      {"base and relative past 65535", 65535, porta + 4, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    FILESRV_ctrl h{};
    ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
    FILESRV_muda_porta_base(&h, c.base);
    FILESRV_muda_relativo(&h, c.relativo);
    FILESRV_muda_fixo(&h, c.fixo);
    FILESRV_ativa(&h);
    for (const int p : {porta, porta + 3}) {
      Cliente cliente(p, 0, 1000);
      EXPECT_EQ(cliente.ok(), p == c.escuta) << p;
    }
    FILESRV_encerra(&h);
  }
}

TEST_F(Servidor, EmptyFilesBothWays) {
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(conecta());
  c.envia_arquivo("");
  FILESRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.tamanho), 0);
  EXPECT_EQ(static_cast<int>(ev.resultado), 0);
  char nome[256];
  EXPECT_STREQ(FILESRV_nome_ev(&h, nome, &ev), "SRVR0000.000");
  EXPECT_EQ(yvtest::read_file(nome), "");
  yvtest::write_file("vazio", "");
  EXPECT_EQ(FILESRV_envia_arquivo(&h, "vazio"), FILESRV_OK);
  EXPECT_EQ(c.recebe(2), std::string(2, '\0'));
}

TEST_F(Servidor, LargestFileBothWaysAndOneMoreRefused) {
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  std::string dados(FILESRV_MAIOR_ARQUIVO, '\0');
  for (std::size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>(i * 7);
  c.envia_arquivo(dados);
  FILESRV_evento ev{};
  ASSERT_TRUE(evento_enquanto_cresce(&ev, nome_rx(0)));
  EXPECT_EQ(static_cast<int>(ev.tamanho), FILESRV_MAIOR_ARQUIVO);
  char nome[256];
  EXPECT_EQ(yvtest::read_file(FILESRV_nome_ev(&h, nome, &ev)), dados);

  yvtest::write_file("grande", dados);
  EXPECT_EQ(FILESRV_envia_arquivo(&h, "grande"), FILESRV_OK);
  EXPECT_EQ(c.recebe(dados.size() + 2), std::string("\xFD\xFF", 2) + dados);
  yvtest::write_file("maior", dados + "x");
  EXPECT_EQ(FILESRV_envia_arquivo(&h, "maior"), FILESRV_MUITO_GRANDE);
  EXPECT_EQ(FILESRV_envia_arquivo(&h, "nao-existe"), FILESRV_FALHA_ARQUIVO);
}

TEST_F(Servidor, InvalidLengthDropsTheSession) {
  FILESRV_ativa(&h);
  for (const char* tamanho : {"\xFE\xFF", "\xFF\xFF"}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(tamanho[0])));
    Cliente c(porta);
    ASSERT_TRUE(conecta());
    c.envia_bruto(std::string(tamanho, 2) + "abc");
    EXPECT_TRUE(c.fechado_pelo_outro());
    EXPECT_TRUE(espera([&] { return FILESRV_disponivel(&h) == 0; }));
  }
  FILESRV_evento ev{};
  EXPECT_EQ(FILESRV_ha_evento(&h, &ev), 0);
  EXPECT_FALSE(std::filesystem::exists(nome_rx(0)));
}

TEST_F(Servidor, ClientLeavingMidFileLeavesNothing) {
  FILESRV_ativa(&h);
  {
    Cliente c(porta);
    ASSERT_TRUE(conecta());
    c.envia_bruto(std::string("\x10\x00", 2) + "meio");
    // The file is open once the length is in.
    ASSERT_TRUE(espera([&] { return std::filesystem::exists(nome_rx(0)); }));
  }
  EXPECT_TRUE(espera([&] { return FILESRV_disponivel(&h) == 0; }));
  FILESRV_evento ev{};
  EXPECT_EQ(FILESRV_ha_evento(&h, &ev), 0);
  EXPECT_FALSE(std::filesystem::exists(nome_rx(0)));
}

// With every event slot taken the next file waits in the connection: read
// then, it had no event and the POS never learnt of it. Once an event is
// taken, it comes with its own.
TEST_F(Servidor, FullQueueWaitsForRoomAndLosesNoEvent) {
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  for (int i = 0; i <= FILESRV_EVENTOS; ++i) c.envia_arquivo(std::to_string(i));
  ASSERT_TRUE(espera([&] {
    FILESRV_disponivel(&h);
    return std::filesystem::exists(nome_rx(FILESRV_EVENTOS - 1)) &&
           yvtest::read_file(nome_rx(FILESRV_EVENTOS - 1)) == std::to_string(FILESRV_EVENTOS - 1);
  }));
  // Steps enough for the three bytes of the next file, which are in the
  // connection by now: still not read.
  for (int i = 0; i < 100; ++i) FILESRV_disponivel(&h);
  EXPECT_FALSE(std::filesystem::exists(nome_rx(FILESRV_EVENTOS)));
  c.envia_arquivo("depois");
  FILESRV_evento ev{};
  for (int i = 0; i <= FILESRV_EVENTOS + 1; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(evento(&ev));
    EXPECT_EQ(static_cast<int>(ev.canal), i);
    const std::string esperado = i <= FILESRV_EVENTOS ? std::to_string(i) : "depois";
    EXPECT_EQ(yvtest::read_file(nome_rx(i)), esperado);
  }
  EXPECT_EQ(FILESRV_ha_evento(&h, &ev), 0);
}

TEST_F(Servidor, SecondClientClosedAtOnce) {
  FILESRV_ativa(&h);
  Cliente primeiro(porta);
  ASSERT_TRUE(conecta());
  Cliente segundo(porta);
  EXPECT_TRUE(segundo.fechado_pelo_outro());
  primeiro.envia_arquivo("ainda");
  FILESRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  char nome[256];
  EXPECT_EQ(yvtest::read_file(FILESRV_nome_ev(&h, nome, &ev)), "ainda");
}

TEST_F(Servidor, NextReceivedNameAfterExistingOnes) {
  for (int i = 0; i < 5; ++i) yvtest::write_file(nome_rx(i), "velho");
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  c.envia_arquivo("a");
  FILESRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.canal), 5);
  std::filesystem::remove(nome_rx(0));
  c.envia_arquivo("b");
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.canal), 6);
}

// Links planted in the folder under free names (to a file outside, a
// folder outside, nothing) are never written through: the received file
// takes the next name that nothing stands on.
TEST_F(Servidor, LinksUnderFreeNamesAreNotFollowed) {
  namespace fs = std::filesystem;
  fs::create_directories("pasta");
  fs::create_directories("fora/sub");
  yvtest::write_file("fora/alvo.txt", "intacto");
  FILESRV_muda_diretorio(&h, "pasta");
  fs::create_symlink("../fora/alvo.txt", nome_rx(0));
  fs::create_symlink("../fora/sub", nome_rx(1));
  fs::create_symlink("../fora/nada.txt", nome_rx(2));
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  c.envia_arquivo("do par");
  FILESRV_evento ev{};
  ASSERT_TRUE(evento(&ev));
  EXPECT_EQ(static_cast<int>(ev.canal), 3);
  EXPECT_EQ(yvtest::read_file(nome_rx(3)), "do par");
  EXPECT_FALSE(fs::is_symlink(nome_rx(3)));
  EXPECT_EQ(yvtest::read_file("fora/alvo.txt"), "intacto");
  EXPECT_FALSE(fs::exists(fs::symlink_status("fora/nada.txt")));
  EXPECT_TRUE(fs::is_empty("fora/sub"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::is_symlink(nome_rx(i))) << i;
}

TEST(FileServerNames, SendNamesSkipLinks) {
  FILESRV_ctrl h{};
  ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  std::filesystem::create_symlink("fora/nada.txt", "SRVT0000.000");
  char nome[256];
  uint16_t n = 0;
  EXPECT_STREQ(FILESRV_gera_nome_arq_tx(&h, nome, &n), "SRVT0001.000");
  EXPECT_EQ(n, 1);
  FILESRV_encerra(&h);
}

TEST_F(Servidor, SendWithoutClientAnswers103AndLogs) {
  FILESRV_ativa(&h);
  yvtest::write_file("arq", "abc");
  EXPECT_EQ(FILESRV_envia_arquivo(&h, "arq"), FILESRV_SEM_SESSAO);
  const std::string log = yvtest::read_folder("base/LGFILESRV");
  EXPECT_NE(log.find("{T}Enviando arq(3b)."), std::string::npos) << log;
  EXPECT_NE(log.find("{T}Tx(5b)."), std::string::npos);
  EXPECT_NE(log.find("{T}arq:falha ao enviar."), std::string::npos);
}

TEST_F(Servidor, StopLeavesNoWorkerAndListensAgain) {
  // A first round starts what the libraries below keep for the process (the clock's reader).
  FILESRV_ativa(&h);
  FILESRV_desativa(&h);
  const int antes = threads_do_processo();
  FILESRV_ativa(&h);
  FILESRV_ativa(&h);
  {
    Cliente c(porta);
    ASSERT_TRUE(conecta());
  }
  FILESRV_desativa(&h);
  EXPECT_EQ(FILESRV_disponivel(&h), 0);
  // The socket library's own threads end on their own a moment later; a
  // worker still running would never let the count come down.
  EXPECT_TRUE(espera([&] { return threads_do_processo() <= antes; })) << threads_do_processo() << " " << antes;
  FILESRV_ativa(&h);
  Cliente c(porta);
  EXPECT_TRUE(conecta());
}

std::atomic<int> g_chamadas{0};
FILESRV_ctrl* g_servidor = nullptr;

// A POS hook that polls the server it waits for: with the lock held during
// the send, this deadlocked.
void escalador_que_consulta() {
  ++g_chamadas;
  FILESRV_disponivel(g_servidor);
}

TEST_F(Servidor, HookMayPollTheServerDuringASend) {
  // The clock stands still: each file's 5 s to go would otherwise race the
  // reader, which starts only once a send had to wait.
  yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
  g_servidor = &h;
  g_chamadas = 0;
  FILESRV_programa_escalador(&h, escalador_que_consulta);
  // Without dumping every block, so that the buffers fill quickly.
  FILESRV_log_muda_opcoes(&h, nullptr, 0);
  FILESRV_ativa(&h);
  Cliente c(porta, 1024);
  ASSERT_TRUE(conecta());
  const std::string dados(FILESRV_MAIOR_ARQUIVO, 'z');
  yvtest::write_file("grande", dados);
  // Enough files to fill the socket's buffers while the client does not read yet.
  constexpr int kArquivos = 40;
  const std::size_t total = kArquivos * (dados.size() + 2);
  std::string recebido;
  std::thread leitor([&] {
    // Reads only once a send had to wait (or after 15 s, and the test fails).
    for (int i = 0; i < 1500 && g_chamadas.load() == 0; ++i) ::usleep(10 * 1000);
    recebido = c.recebe(total, 4000);
  });
  for (int i = 0; i < kArquivos; ++i) ASSERT_EQ(FILESRV_envia_arquivo(&h, "grande"), FILESRV_OK) << i;
  leitor.join();
  yvtest::fakeclock_clear();
  EXPECT_EQ(recebido.size(), total);
  EXPECT_GT(g_chamadas.load(), 0);
}

// A call that may wait on the FIFO `fifo` (opening it for reading waits for
// a writer), made on a thread of its own: its answer, or -1 when it was
// still waiting after the bounded wait, and a writer was given to end it.
int sem_esperar_pelo_fifo(const std::function<int()>& chamada, const char* fifo) {
  std::atomic<int> resposta{-2};
  std::thread t([&] { resposta = chamada(); });
  const bool respondeu = espera([&] { return resposta.load() != -2; });
  if (!respondeu) {
    const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  t.join();
  return respondeu ? resposta.load() : -1;
}

// What is no regular file cannot be sent as one: a folder answered 102
// (logged "-1b:muito grande"), a device went as an empty file, and a FIFO
// held the caller until a writer came. Each answers 101 and nothing goes
// to the client; the log dump of a FIFO does not wait either.
TEST_F(Servidor, WhatIsNoRegularFileAnswers101AndNothingIsSent) {
  std::filesystem::create_directory("pasta");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  for (const char* caminho : {"pasta", "fifo", "/dev/zero", "/dev/null", "nao-existe"}) {
    SCOPED_TRACE(caminho);
    EXPECT_EQ(sem_esperar_pelo_fifo([&] { return FILESRV_envia_arquivo(&h, caminho); }, "fifo"),
              FILESRV_FALHA_ARQUIVO);
  }
  EXPECT_EQ(sem_esperar_pelo_fifo(
                [] {
                  FILESRV_log_arqdump("{T}", "Rx", "fifo");
                  return 0;
                },
                "fifo"),
            0);
  yvtest::write_file("fim", "fim");
  ASSERT_EQ(FILESRV_envia_arquivo(&h, "fim"), FILESRV_OK);
  std::string primeiro;
  ASSERT_EQ(c.recebe_arquivo(primeiro, 4000), 1);
  EXPECT_EQ(primeiro, "fim");
  const std::string log = yvtest::read_folder("base/LGFILESRV");
  EXPECT_NE(log.find("{T}pasta:falha ao ler."), std::string::npos) << log;
  EXPECT_EQ(log.find("muito grande"), std::string::npos) << log;
}

std::atomic<bool> g_mudou{false};
void (*g_muda)() = nullptr;

// Changes the file being sent, once, while a send waits for the client.
void escalador_que_muda_o_arquivo() {
  if (!g_mudou.exchange(true)) g_muda();
}

// The length goes out first, and the client takes it as the truth: a file
// that shrank while it was sent answered 101 with its length and part of
// its bytes gone, so the client read the next file's bytes as the rest of
// this one. Every file goes as the bytes its length counts, the file as it
// was read.
TEST_F(Servidor, AFileChangingWhileSentGoesAsItWasRead) {
  // The clock stands still, as in the test above: each file's 5 s to go
  // would race the reader.
  yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
  FILESRV_programa_escalador(&h, escalador_que_muda_o_arquivo);
  FILESRV_log_muda_opcoes(&h, nullptr, 0);
  FILESRV_ativa(&h);
  Cliente c(porta, 1024);
  ASSERT_TRUE(conecta());
  struct Caso {
    const char* nome;
    std::string antes, depois;
    void (*muda)();
  };
  static const std::string kCurto = "curto";
  static const std::string kAcrescimo(5000, 'c');
  const Caso casos[] = {
      {"shrinks", std::string(FILESRV_MAIOR_ARQUIVO, 'a'), kCurto, [] { yvtest::write_file("arq", kCurto); }},
      {"grows", std::string(60000, 'b'), std::string(60000, 'b') + kAcrescimo,
       [] {
         std::ofstream f("arq", std::ios::binary | std::ios::app);
         f << kAcrescimo;
       }},
  };
  // Enough files to fill the socket's buffers while the client does not read yet.
  constexpr int kArquivos = 40;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    yvtest::write_file("arq", caso.antes);
    g_muda = caso.muda;
    g_mudou = false;
    std::vector<std::string> recebidos;
    std::thread leitor([&] {
      // Reads only once the file changed (or after 15 s, and the test fails).
      for (int i = 0; i < 1500 && !g_mudou.load(); ++i) ::usleep(10 * 1000);
      std::string arquivo;
      while (recebidos.size() < kArquivos && c.recebe_arquivo(arquivo, 4000) == 1) recebidos.push_back(arquivo);
    });
    for (int i = 0; i < kArquivos; ++i) EXPECT_EQ(FILESRV_envia_arquivo(&h, "arq"), FILESRV_OK) << i;
    leitor.join();
    EXPECT_TRUE(g_mudou.load());
    ASSERT_EQ(recebidos.size(), static_cast<std::size_t>(kArquivos));
    // The file as it was, then as it became: never a length of one with
    // bytes of the other.
    std::size_t k = 0;
    while (k < recebidos.size() && recebidos[k] == caso.antes) ++k;
    EXPECT_GT(k, 0u);
    while (k < recebidos.size() && recebidos[k] == caso.depois) ++k;
    EXPECT_EQ(k, recebidos.size()) << "file " << k << " has " << (k < recebidos.size() ? recebidos[k].size() : 0)
                                   << " bytes";
  }
  yvtest::fakeclock_clear();
}

}  // namespace
