// The protocol engine against the simulated printer: exact frames in both
// framings, NAKs and junk, the waits on the virtual clock with CTS held, the
// status decoding, the FS framing's execution status and the long replies.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

using namespace bmtc;

namespace {

// Command 0 is the shortest frame; the FS framing changes only the introducer.
TEST_F(Bmtc, QuadroDoComandoZeroNasDuasMolduras) {
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  ECFBMTCAUX_modo_protocolo = 1;
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x02, 0x04, 0x00, 0x1B, 0x00, 0x1B, 0x00}));
  EXPECT_EQ(ecf.requests[1].frame, bytes({0x02, 0x04, 0x00, 0x1C, 0x00, 0x1C, 0x00}));
  EXPECT_EQ(ecf.requests[1].error, "");
}

// Extended commands go out as two bytes, both in the sum; 6260 keeps its
// arguments as given, while an ordinary command's pass the character filter.
TEST_F(Bmtc, ComandosEstendidos) {
  FPLOG_modo = kLogResultado;
  EXPECT_EQ(ECFBMTC_exec(6248), 0);
  const std::string acentuado = "p\xE3o";
  EXPECT_EQ(ECFBMTC_exec_argum(6260, acentuado.data(), 3), 0);
  EXPECT_EQ(ECFBMTC_exec_argum(5, acentuado.data(), 3), 0);
  ASSERT_EQ(ecf.requests.size(), 3u);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x02, 0x05, 0x00, 0x1B, 0x3E, 0x30, 0x89, 0x00}));
  EXPECT_EQ(ecf.requests[0].error, "");
  EXPECT_EQ(ecf.requests[0].command, 6248);
  EXPECT_EQ(ecf.requests[1].frame.substr(3, 3), bytes({0x1B, 0x3E, 0x3C}));
  EXPECT_EQ(ecf.requests[1].args, acentuado);
  EXPECT_EQ(ecf.requests[2].args, "pao");
  EXPECT_EQ(ECFIF_ultimo_comando, 5);
  std::string l = log();
  EXPECT_NE(l.find("b6248!"), std::string::npos) << l;
  EXPECT_NE(l.find("b6260"), std::string::npos);
  ECFBMTCAUX_modo_protocolo = 1;
  EXPECT_EQ(ECFBMTC_exec(6260), 0);
  EXPECT_NE(log().find("B6260"), std::string::npos);
}

// NAKs: the frame goes again, three tries in all.
TEST_F(Bmtc, NakRepeteOQuadro) {
  ecf.naks = 2;
  ecf.st1 = 0x80;
  ecf.st2 = 0x01;
  EXPECT_EQ(ECFBMTC_exec(5), ECFBMTC_SEM_PAPEL);
  ASSERT_EQ(ecf.requests.size(), 3u);
  EXPECT_EQ(ecf.requests[2].frame, ecf.requests[0].frame);

  ecf.naks = 3;
  EXPECT_EQ(ECFBMTC_exec(5), ECFBMTC_NAK);
  EXPECT_EQ(ecf.requests.size(), 6u);
  ASSERT_NE(ECFIF_buffer_protocolo, nullptr);
  EXPECT_EQ(ECFIF_buffer_protocolo[0], 0);
}

// A byte other than ACK or NAK first is dropped, and the wait for the reply
// goes on under the deadline it had.
TEST_F(Bmtc, LixoAntesDoAck) {
  relogio_rapido();
  Resposta r;
  r.junk = true;
  r.delay_ms = 20000;
  ecf.answers[5] = r;
  EXPECT_EQ(ECFBMTC_exec(5), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}));

  r.junk_gap_ms = 15000;
  ecf.answers[5] = r;
  EXPECT_EQ(ECFBMTC_exec(5), ECFBMTC_TEMPO_ESGOTADO);
}

// No reply: 37 after 30 s, and the next command sets the port up again;
// a command that works leaves it as it was.
TEST_F(Bmtc, SemRespostaReconfiguraAPorta) {
  relogio_rapido();
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  const int aberturas = linha.opens();
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_EQ(linha.opens(), aberturas);
  Resposta muda;
  muda.silent = true;
  ecf.answers[5] = muda;
  FPLOG_modo = kLogResultado;
  const double inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec(5), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_GE(segundos() - inicio, 30.0);
  EXPECT_LT(segundos() - inicio, 32.0);
  EXPECT_NE(log().find("timeout,0 rec."), std::string::npos);
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_GT(linha.opens(), aberturas);
}

// CTS inactive: no byte is offered, and after 60 s the command gives up
// without setting the port up again.
TEST_F(Bmtc, CtsInativoNadaOferece) {
  relogio_rapido();
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  const int aberturas = linha.opens();
  linha.set_cts(false);
  const double inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec(0), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_GE(segundos() - inicio, 60.0);
  EXPECT_LT(segundos() - inicio, 62.0);
  ecf.poll();
  EXPECT_EQ(ecf.requests.size(), 1u);
  linha.set_cts(true);
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_EQ(linha.opens(), aberturas);
}

// A printer that drops CTS while it works: the wait for a reply without data
// grows by 30 s per expiry; the wait for data does not.
TEST_F(Bmtc, CtsInativoEstendeSoARespostaSemDados) {
  relogio_rapido();
  Resposta ocupada;
  ocupada.cts_off_ms = 75000;
  ecf.answers[5] = ocupada;
  double inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec(5), 0);
  EXPECT_GE(segundos() - inicio, 75.0);

  ecf.answers[23] = ocupada;
  inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec(23), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_LT(segundos() - inicio, 32.0);
}

// A line that takes nothing: a frame that fits the transmit ring waits 5 s
// for it to drain and then has the port set up again; a byte that finds the
// ring full gives up after 60 s and leaves the port as it was.
TEST_F(Bmtc, LinhaQueNadaAceita) {
  relogio_rapido();
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  int aberturas = linha.opens();
  linha.stall(true);
  double inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec(0), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_GE(segundos() - inicio, 5.0);
  EXPECT_LT(segundos() - inicio, 7.0);
  linha.stall(false);
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_GT(linha.opens(), aberturas);

  aberturas = linha.opens();
  linha.stall(true);
  const std::string grande(2000, 'x');
  inicio = segundos();
  EXPECT_EQ(ECFBMTC_executa(5, grande.data(), 2000, 0, kRetorna), ECFBMTC_TEMPO_ESGOTADO);
  // The ring took its 512 bytes before, each read of the clock moving it.
  EXPECT_GE(segundos() - inicio, 60.0);
  EXPECT_LT(segundos() - inicio, 66.0);
  linha.stall(false);
  EXPECT_EQ(linha.opens(), aberturas);
}

// The printer's status as a result: the execution status of the FS framing
// first, then the status bits in their order, else 34 with ST2 kept.
TEST_F(Bmtc, DecodificacaoDoStatus) {
  struct Caso {
    bool fs;
    uint8_t st1, st2;
    uint16_t execucao;
    int resultado, falha;
  };
  const Caso casos[] = {
      {false, 0x80, 0x01, 0, 11, 11}, {false, 0x00, 0x07, 0, 9, 9},   {false, 0x00, 0x01, 0, 34, 1},
      {false, 0x00, 0x41, 0, 5, 5},   {false, 0x20, 0x01, 0, 1, 1},   {false, 0x00, 0x81, 0, 2, 2},
      {false, 0x48, 0x01, 0, 15, 15}, {true, 0x00, 0x01, 66, 0, 1},  {true, 0x80, 0x01, 12, 39, 39},
      {true, 0x00, 0x01, 63, 16, 16}, {true, 0x00, 0x03, 99, 9, 9},   {false, 0x80, 0x00, 0, 0, -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << int(c.st1) << "," << int(c.st2) << "{" << c.execucao << "}");
    ECFBMTCAUX_modo_protocolo = c.fs ? 1 : 0;
    ECFBMTC_ultima_falha = -1;
    ecf.answers[5] = com_status(c.st1, c.st2, c.execucao);
    EXPECT_EQ(ECFBMTC_exec(5), c.resultado);
    EXPECT_EQ(ECFBMTC_ultima_falha, c.falha);
    EXPECT_EQ(ECFBMTCAUX_status_execucao, c.execucao);
    // A refused command leaves its reply.
    EXPECT_EQ(resposta(), bytes({0x06, c.st1, c.st2}));
  }
}

// In the FS framing the execution status leaves the reply, and the copy for
// the interface is shorter by two more bytes.
TEST_F(Bmtc, MolduraFsTiraOStatusDeExecucao) {
  ECFBMTCAUX_modo_protocolo = 1;
  ecf.answers[5] = com_status(0x00, 0x00, 0x1234);
  EXPECT_EQ(ECFBMTC_exec(5), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}));
  EXPECT_EQ(retornado(), bytes({0x06}));
  EXPECT_EQ(ECFBMTCAUX_status_execucao, 0x1234);

  // Data before the status, and data after it.
  ecf.variables[17] = "\x05";
  const unsigned char var17 = 17;
  EXPECT_EQ(ECFBMTC_exec_argum(35, &var17, 1), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0, 0x05}));
  ecf.variables[35] = "abc";
  const unsigned char var35 = 35;
  EXPECT_EQ(ECFBMTC_exec_argum(35, &var35, 1), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}) + "abc");
}

// Without the FS framing the data moves behind the status bytes, and the
// copy for the interface is the whole reply while it fits its limit.
TEST_F(Bmtc, RespostaNormalizada) {
  ecf.st1 = 0x00;
  ecf.subtotal = bytes({0, 0, 0, 0, 0x12, 0x34, 0x56});
  EXPECT_EQ(ECFBMTC_exec(29), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56}));
  EXPECT_EQ(retornado(), resposta());
  ECFIF_maxtam_resposta = 5;
  ECFIF_tam_retorno = 99;
  EXPECT_EQ(ECFBMTC_exec(29), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
}

// Command 8 returning the memory: the stream lands in a fresh "ARQ_MF.TXT"
// in pieces of the reply size, the reply keeps only the status; printed,
// only the status comes and nothing is captured.
TEST_F(Bmtc, LeituraMfCapturada) {
  yvtest::write_file("ARQ_MF.TXT", "velho");
  std::string texto;
  for (int i = 0; i < 300; ++i) texto += "linha " + std::to_string(i) + " da memoria fiscal\n";
  Resposta r;
  r.stream = texto;
  r.piece = 700;
  ecf.answers[8] = r;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_MF.TXT"), texto);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}));

  ECFBMTCAUX_modo_protocolo = 1;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_MF.TXT"), texto);

  ECFBMTCAUX_modo_protocolo = 0;
  std::remove("ARQ_MF.TXT");
  ecf.answers.erase(8);
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999I", 13), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}));
  EXPECT_FALSE(std::filesystem::exists("ARQ_MF.TXT"));
  EXPECT_EQ(ECFBMTC_exec(8), ECFBMTC_ERRO_ARGUMENTO);

  ecf.answers[69] = r;
  EXPECT_EQ(ECFBMTC_exec(69), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), texto);
}

// A stream that flows for longer than the reply wait is not cut off.
TEST_F(Bmtc, LeituraLongaNaoExpira) {
  relogio_rapido();
  Resposta r;
  r.stream = std::string(4000, 'm');
  r.piece = 400;
  r.gap_ms = 6000;
  ecf.answers[8] = r;
  const double inicio = segundos();
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), 0);
  EXPECT_GE(segundos() - inicio, 54.0);
  EXPECT_EQ(yvtest::read_file("ARQ_MF.TXT"), r.stream);
}

// A long reply outside capture and disk mode stays in the reply buffer with
// its ETX; one that does not fit it answers 12.
TEST_F(Bmtc, RespostaLongaSemCaptura) {
  Resposta r;
  r.layout = Leiaute::kStream;
  r.stream = "curta";
  ecf.answers[5] = r;
  EXPECT_EQ(ECFBMTC_executa(5, nullptr, 0, 0, kRetorna | kLonga), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}) + "curta\x03");
  r.stream = std::string(300, 'z');
  ecf.answers[5] = r;
  EXPECT_EQ(ECFBMTC_executa(5, nullptr, 0, 0, kRetorna | kLonga), ECFBMTC_TAMANHO_INESPERADO);
}

// A capture file that cannot be opened or written answers 44 or 45.
TEST_F(Bmtc, CapturaQueFalha) {
  Resposta r;
  r.stream = std::string(100, 'q');
  ecf.answers[8] = r;
  // A folder in the way, which the removal of the old capture leaves.
  std::filesystem::create_directory("ARQ_MF.TXT");
  yvtest::write_file("ARQ_MF.TXT/x", "x");
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), ECFBMTC_SEM_MEMORIA);
  std::filesystem::remove_all("ARQ_MF.TXT");

  struct rlimit antes;
  getrlimit(RLIMIT_FSIZE, &antes);
  struct rlimit limite = antes;
  limite.rlim_cur = 10;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limite);
  int resultado = ECFBMTC_exec_argum(8, "000000009999R", 13);
  setrlimit(RLIMIT_FSIZE, &antes);
  EXPECT_EQ(resultado, ECFBMTC_ERRO_CAPTURA);
}

std::vector<std::string> g_linhas;
int guarda_linha(const char* linha) {
  g_linhas.emplace_back(linha);
  return std::string(linha) == "para\n" ? 1 : 0;
}

// Disk mode: every line of the stream reaches the consumer as it ends; a line
// longer than the reply buffer goes over as the buffer full; the text before
// the ETX and then the end marker follow; a consumer that stops answers 45.
TEST_F(Bmtc, ModoDisco) {
  bmtc_linha_em_disco = guarda_linha;
  BMTCLOCAL_chamou_em_disco = 1;
  const std::string comprida(3000, 'c');
  Resposta r;
  r.stream = "L1\nL2\n" + comprida + "\nfim";
  r.piece = 500;
  ecf.answers[8] = r;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), 0);
  const std::vector<std::string> esperado = {"L1\n", "L2\n", comprida.substr(0, 1925), comprida.substr(1925) + "\n",
                                             "fim", "\x03"};
  EXPECT_EQ(g_linhas, esperado);
  EXPECT_FALSE(std::filesystem::exists("ARQ_MF.TXT"));

  // The last line ended with its LF: the end marker still closes the reading.
  g_linhas.clear();
  r.stream = "L1\n";
  ecf.answers[8] = r;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), 0);
  EXPECT_EQ(g_linhas, (std::vector<std::string>{"L1\n", "\x03"}));

  g_linhas.clear();
  r.stream = "a\nb\nc\nd\ne\npara\nmais\n";
  ecf.answers[8] = r;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), ECFBMTC_ERRO_CAPTURA);
  EXPECT_EQ(g_linhas.back(), "para\n");

  // Nobody to take the lines.
  bmtc_linha_em_disco = nullptr;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), ECFBMTC_ERRO_CAPTURA);
  BMTCLOCAL_chamou_em_disco = 0;
}

// Bad arguments of an exchange answer before anything is sent.
TEST_F(Bmtc, ArgumentosRecusados) {
  EXPECT_EQ(ECFBMTC_executa(-1, nullptr, 0, 0, 1), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(ECFBMTC_exec(-5), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(ECFBMTC_executa(5, nullptr, 3, 0, 1), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFBMTC_executa(5, "abc", -1, 0, 1), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFBMTC_executa(5, "abc", 3, -2, 1), ECFBMTC_ERRO_ARGUMENTO);
  ecf.poll();
  EXPECT_TRUE(ecf.requests.empty());
}

}  // namespace
