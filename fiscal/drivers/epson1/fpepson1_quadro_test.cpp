// The frame layer against the simulated printer: exact frames, escapes,
// sequence numbers, message limits, the receive state machine and its faults
// on the virtual clock, and the fields of an answer.
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// The first command of a process goes out as the exact bytes of the protocol:
// no escape for the zero bytes, no FS before ETX, the sum in upper-case hex.
// The answer is acknowledged once it is complete.
TEST_F(Fpepson1, PrimeiroComandoSaiComoOsBytesDoProtocolo) {
  FPLOG_modo = 0xFF;
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x02, 0x81, 0x0A, 0x01, 0x1C, 0x00, 0x00, 0x03}) + "00AD");
  EXPECT_EQ(ecf.requests[0].error, "");
  ecf.poll();
  EXPECT_EQ(ecf.acks, 1);
  EXPECT_NE(log().find("0A01#=0."), std::string::npos);
}

// Every byte of the escape set, in the command, the extension or a field,
// goes after ESC, and the ESC counts in the sum.
TEST_F(Fpepson1, BytesDeControleVaoAposEsc) {
  ASSERT_EQ(epson_inicia_comando(0x0A01, 0), 0);
  ASSERT_EQ(epson_campo_texto("\x1C\x1B" "A", 3), 0);
  EXPECT_EQ(FPEPSON1_exec(0x0A01), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame,
            bytes({0x02, 0x81, 0x0A, 0x01, 0x1C, 0x00, 0x00, 0x1C, 0x1B, 0x1C, 0x1B, 0x1B, 0x41, 0x03}) + "0177");

  const std::string todos = bytes({0x02, 0x03, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x19, 0x20, 0xFF});
  ASSERT_EQ(epson_inicia_comando(0x1C1B, 0x0203), 0);
  ASSERT_EQ(epson_campo_texto(todos.data(), static_cast<int>(todos.size())), 0);
  ASSERT_EQ(epson_campo_byte(0x1F), 0);
  EXPECT_EQ(FPEPSON1_exec(0x1C1B), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  const auto& r = ecf.requests[1];
  EXPECT_EQ(r.error, "");  // the printer found every control byte escaped and the sum right
  EXPECT_EQ(r.command, 0x1C1B);
  EXPECT_EQ(r.extension, 0x0203);
  ASSERT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.fields[0], todos);
  EXPECT_EQ(r.fields[1], "\x1F");
}

// Each frame takes the next number; 0xFF is followed by 0x81; a resend of
// the last frame carries the same fields under a new number.
TEST_F(Fpepson1, NumerosDeSequencia) {
  for (int i = 0; i < 128; ++i) ASSERT_EQ(FPEPSON1_exec_argum(0x0A01, i), 0) << i;
  ASSERT_EQ(ecf.requests.size(), 128u);
  EXPECT_EQ(ecf.requests[0].sequence, 0x81);
  EXPECT_EQ(ecf.requests[1].sequence, 0x82);
  EXPECT_EQ(ecf.requests[126].sequence, 0xFF);
  EXPECT_EQ(ecf.requests[127].sequence, 0x81);

  ASSERT_EQ(epson_inicia_comando(0x0A03, 7), 0);
  ASSERT_EQ(epson_campo_texto("XYZ", 3), 0);
  ASSERT_EQ(FPEPSON1_exec(0x0A03), 0);
  ASSERT_EQ(ECFIF_repete(), 0);
  ASSERT_EQ(ecf.requests.size(), 130u);
  const auto& original = ecf.requests[128];
  const auto& repetido = ecf.requests[129];
  EXPECT_EQ(original.sequence, 0x82);
  EXPECT_EQ(repetido.sequence, 0x83);
  EXPECT_EQ(repetido.command, 0x0A03);
  EXPECT_EQ(repetido.extension, 7);
  EXPECT_EQ(repetido.fields, original.fields);
}

// The field builders: fixed-width numbers, digits, raw bytes and empty
// fields. A number that does not fit its field whole, or a text that is not
// digits, adds no field and answers 2: its last digits would be another.
TEST_F(Fpepson1, ConstrutoresDeCampos) {
  ASSERT_EQ(epson_inicia_comando(0x0A01, 0), 0);
  EXPECT_EQ(epson_campo_numerico("000123", 5), 0);
  EXPECT_EQ(epson_campo_numerico("7654321", 5), 2);
  EXPECT_EQ(epson_campo_numerico("123456", 5), 2);
  EXPECT_EQ(epson_campo_numerico("12a", 5), 2);
  EXPECT_EQ(epson_campo_numerico("12 ", 5), 2);
  EXPECT_EQ(epson_campo_numerico("54321", 5), 0);
  EXPECT_EQ(epson_campo_numerico(nullptr, 4), 0);
  EXPECT_EQ(epson_campo_numerico("12", 60), 0);
  EXPECT_EQ(epson_campo_numerico("0000", 3), 0);
  EXPECT_EQ(epson_campo_2digitos(7), 0);
  EXPECT_EQ(epson_campo_2digitos(123), 2);
  EXPECT_EQ(epson_campo_2digitos(100), 2);
  EXPECT_EQ(epson_campo_2digitos(-1), 2);
  EXPECT_EQ(epson_campo_2digitos(99), 0);
  EXPECT_EQ(epson_campo_3digitos(1234), 2);
  EXPECT_EQ(epson_campo_3digitos(1000), 2);
  EXPECT_EQ(epson_campo_3digitos(999), 0);
  EXPECT_EQ(epson_campo_vazio(), 0);
  EXPECT_EQ(epson_campo_texto(nullptr, 5), 0);
  ASSERT_EQ(FPEPSON1_exec(0x0A01), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  const std::vector<std::string> esperado = {"00123", "54321", "0000", std::string(38, '0') + "12", "000",
                                             "07",    "99",    "999",  "",  ""};
  EXPECT_EQ(ecf.requests[0].fields, esperado);
}

// A message holds at most 2048 field bytes before escaping; escapes may not
// take it past its 4096 bytes, and a frame that would is not sent. An empty
// message is framed without reading before its start.
TEST_F(Fpepson1, LimitesDaMensagem) {
  FPLOG_modo = kLogErro;
  // Nothing built: the frame goes out without a command, and the printer refuses it.
  EXPECT_EQ(FPEPSON1_exec(0x0A01), FPEPSON1_ERRO_PROTOCOLO);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x02, 0x81, 0x03}) + "0086");
  ecf.requests.clear();

  std::string grande(2044, 'a');  // with the 4 bytes of command and extension: 2048
  ASSERT_EQ(epson_inicia_comando(0x0A01, 0), 0);
  EXPECT_EQ(epson_campo_texto(grande.data(), 2044), 0);
  EXPECT_EQ(epson_campo_byte('b'), 2);
  EXPECT_EQ(AddF("b", 1), 9);
  EXPECT_EQ(FPEPSON1_exec(0x0A01), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  ASSERT_EQ(ecf.requests[0].fields.size(), 1u);
  EXPECT_EQ(ecf.requests[0].fields[0], grande);

  // Empty fields take a byte each, then a field of escapes would double past the end.
  ASSERT_EQ(epson_inicia_comando(0x0A01, 0), 0);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(epson_campo_vazio(), 0) << i;
  std::string escapes(89, '\x1B');
  EXPECT_EQ(AddF(escapes.data(), 89), 9);
  // And the frame of these 4006 bytes is too long to send.
  for (int i = 0; i < 89; ++i) ASSERT_EQ(epson_campo_vazio(), 0) << i;
  EXPECT_EQ(FPEPSON1_exec(0x0A01), FPEPSON1_ERRO_PROTOCOLO);
  EXPECT_EQ(ecf.requests.size(), 1u);
  EXPECT_NE(log().find("SendSerialMessage()=9."), std::string::npos);
}

// Faults of the answer end the exchange with 36 at once: a NAK instead of
// ACK, a wrong or lower-case checksum, an answer without STX, or an answer
// longer than the receive buffer. The driver never acknowledges them.
TEST_F(Fpepson1, FalhasDoQuadroDaResposta) {
  FPLOG_modo = kLogErro;
  struct Caso {
    const char* nome;
    Falha falha;
    std::vector<std::string> campos;
  };
  const Caso casos[] = {
      {"NAK", Falha::kNak, {}},
      {"soma errada", Falha::kWrongChecksum, {}},
      {"soma em minusculas", Falha::kLowerCaseChecksum, {}},
      {"sem STX", Falha::kNoStx, {}},
      {"maior que o buffer", Falha::kNone, {std::string(5000, 'x')}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ecf.standard = com_campos(c.campos);
    ecf.standard.fault = c.falha;
    ecf.acks = 0;
    ecf.sent.clear();
    double inicio = segundos();
    EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), FPEPSON1_ERRO_PROTOCOLO);
    EXPECT_LT(segundos() - inicio, 1.0);
    ecf.poll();
    EXPECT_EQ(ecf.acks, 0);
    if (c.falha == Falha::kLowerCaseChecksum) {
      ASSERT_EQ(ecf.sent.size(), 2u);
      std::string soma = ecf.sent[1].substr(ecf.sent[1].size() - 4);
      EXPECT_NE(soma.find_first_of("abcdef"), std::string::npos) << soma;
    }
  }
  std::string l = log();
  EXPECT_NE(l.find("Csum=x"), std::string::npos);
  EXPECT_NE(l.find("Rx:falha("), std::string::npos);
}

// Intermediate answers restart the 3 s window and are not acknowledged: a
// printer busy for 10 s with an intermediate answer every 2.5 s completes,
// and the one ACK follows the final answer.
TEST_F(Fpepson1, RespostasIntermediarias) {
  ecf.standard.intermediates = 3;
  ecf.standard.gap_ms = 2500;
  double inicio = segundos();
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  EXPECT_GE(segundos() - inicio, 10.0);
  ecf.poll();
  const std::vector<std::string> esperado = {"request 0A01", "intermediate", "intermediate", "intermediate", "final",
                                             "ack"};
  EXPECT_EQ(ecf.events, esperado);
  EXPECT_EQ(ecf.acks, 1);
  EXPECT_EQ(resposta(), status(0, 0, 0));
}

// A silent printer: 37 after two expired 3 s windows, both time-out lines logged.
TEST_F(Fpepson1, ImpressoraMuda) {
  FPLOG_modo = kLogErro;
  ecf.standard.fault = Falha::kSilence;
  double inicio = segundos();
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), FPEPSON1_TEMPO_ESGOTADO);
  double gasto = segundos() - inicio;
  EXPECT_GE(gasto, 6.0);
  EXPECT_LT(gasto, 9.0);
  std::string l = log();
  EXPECT_NE(l.find("Rx:timeout2(2,0b)."), std::string::npos) << l;
  EXPECT_NE(l.find("Rx:timeout(2,0b)."), std::string::npos);

  // A printer that answers too late is as silent.
  ecf.standard.fault = Falha::kNone;
  ecf.standard.gap_ms = 9000;
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), FPEPSON1_TEMPO_ESGOTADO);
}

// A line that takes nothing: the transmit ring fills and the command gives up
// after 10 s with 37; the next command goes out once the line takes bytes again.
TEST_F(Fpepson1, LinhaQueNadaAceita) {
  FPLOG_modo = kLogErro;
  // The first command sets the port up, which empties the terminal.
  ASSERT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  ecf.stall(true);
  std::string grande(2000, 'c');
  ASSERT_EQ(epson_inicia_comando(0x0A01, 0), 0);
  ASSERT_EQ(epson_campo_texto(grande.data(), 2000), 0);
  double inicio = segundos();
  EXPECT_EQ(FPEPSON1_exec(0x0A01), FPEPSON1_TEMPO_ESGOTADO);
  double gasto = segundos() - inicio;
  EXPECT_GE(gasto, 10.0);
  EXPECT_LT(gasto, 12.0);
  EXPECT_NE(log().find("timeout."), std::string::npos);
  EXPECT_NE(log().find("Tx["), std::string::npos);

  ecf.stall(false);
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A02, 0), 0);
  ASSERT_FALSE(ecf.requests.empty());
  EXPECT_EQ(ecf.requests.back().command, 0x0A02);
}

// The fields of the last answer: counted, read by number, an empty one of
// length 0, none below 1 or beyond the count.
TEST_F(Fpepson1, CamposDaUltimaResposta) {
  FPLOG_modo = 0xFF;
  ecf.standard = com_campos({"AB", "", "C\x1C" "D"});
  ASSERT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  EXPECT_EQ(epson_conta_campos(), 8);
  char campo[16];
  int n = -1;
  EXPECT_EQ(GetF(campo, sizeof campo, &n, 6), 0);
  EXPECT_EQ(std::string(campo, n), "AB");
  EXPECT_EQ(GetF(campo, sizeof campo, &n, 7), 0);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(campo, "");
  EXPECT_EQ(GetF(campo, sizeof campo, &n, 8), 0);
  EXPECT_EQ(std::string(campo, n), "C\x1C" "D");
  for (int k : {0, -1, 9}) {
    SCOPED_TRACE(k);
    n = -1;
    EXPECT_EQ(GetF(campo, sizeof campo, &n, k), 11);
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(GetF(nullptr, 0, &n, 6), 14);
  EXPECT_EQ(GetF(campo, sizeof campo, nullptr, 6), 14);
  EXPECT_EQ(epson_pega_campo(campo, sizeof campo, &n, 9), 1);
  EXPECT_NE(log().find("GetF9=11."), std::string::npos);
  // A field is cut to the destination.
  EXPECT_EQ(GetF(campo, 2, &n, 6), 0);
  EXPECT_STREQ(campo, "A");
}

}  // namespace
