// The cheque printer on the device rig: the serial frames byte for byte, line settings, the deadline, the Perto library's commands and the CMC-7 line.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <string>
#include <vector>

#include "cheque.h"
#include "rig.hpp"
#include "serport.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

// Checks the cheque calls against a simulated serial line and a scripted Perto library, comparing
// bytes and commands exactly. The Cheque fixture sets a scheduler hook that keeps the serial
// library and the rig moving while a print waits; its imprime installs a type, prints and returns
// what the line received. Perto builds on it and reads the calls the scripted library recorded.
// The two variables here link the CHEQUE_escalador defined below with the test that removes the
// hook.
int g_escalador_do_pos = 0;
yvrig::Line* g_parada = nullptr;

// The library's installation is global and outlives a test, so each test installs the type it
// needs rather than count on a fresh default.
class Cheque : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    // The print calls this whenever it has to wait. It gives the serial library its turn first and
    // then advances the rig.
    CHEQUE_pf_escalador = [] {
      SERPORT_escalador();
      yvrig::step();
    };
  }
  void TearDown() override {
    // The hook is a global of the library and would carry over into the next test; closing port 1
    // makes the next print open it again.
    CHEQUE_pf_escalador = nullptr;
    nSERIALencerra(1);
  }
  static std::string log() { return yvtest::read_folder("base/LOGCHQ"); }

  std::string imprime(int tipo, const char* fav, const char* cidade, const char* data, const char* banco,
                      const char* valor) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(CHEQUE_instala(tipo, 1, 7), 0);
    EXPECT_EQ(CHEQUE_imprime(fav, cidade, data, banco, valor), 0);
    return linha_.receive();
  }

  yvrig::Line linha_{1};
};

}  // namespace

// The POS's own hook, found ahead of the library's by the dynamic linker.
extern "C" void CHEQUE_escalador(void) {
  // The counter rises even when no line is set. With one set, the first two calls leave it stalled
  // and the third releases it, so a print must go through this function several times before its
  // bytes can leave.
  if (++g_escalador_do_pos == 3 && g_parada != nullptr) g_parada->stall(false);
  SERPORT_escalador();
}

TEST_F(Cheque, EscapeLetterFrames) {
  // The literals are split after \x1B because a hex escape takes in every hex digit that follows:
  // "\x1Bb341" would be read as one oversized character.
  EXPECT_EQ(imprime(5, "Fulano", "Recife", "151226", "341", "000000012345"),
            "\x1B" "b341\x1B" "fFulano$\x1B" "cRecife$\x1B" "d151226\x1B" "v12345$");
  // With zeros stripped, an amount of nothing but zeros must still leave one digit.
  EXPECT_EQ(imprime(5, "F", "C", "151226", "341", "000000000000"),
            "\x1B" "b341\x1B" "fF$\x1B" "cC$\x1B" "d151226\x1B" "v0$");
  // Type 0 keeps the leading zeros, and a '$' in payee or city arrives as a blank, so only the
  // frame's own '$' ends a field.
  EXPECT_EQ(imprime(0, "A$B", "C$", "151226", "341", "000000012345"),
            "\x1B" "b341\x1B" "fA B$\x1B" "cC $\x1B" "d151226\x1B" "v000000012345$");
}

// A date, bank or amount its fields cannot hold answers 2 with nothing sent,
// on every frame and on the Perto printer: the frames took the first 6, 3
// and 12 characters (frames 2 and 6 the amount's characters 3 to 12), the
// binary frame a missing digit or a letter as 0, the Perto fields the last
// digits. A shorter amount goes out with zeros in front, never behind.
TEST_F(Cheque, FieldsThatDoNotFitSendNothing) {
  struct Caso {
    const char *data, *banco, *valor;
  };
  // Each row spoils one field and keeps the other two valid, so the refusal can come only from
  // that field. A blank and a minus sign count as characters that are not digits.
  const Caso recusados[] = {
      {"1512267", "341", "000000012345"}, {"15122", "341", "1"},   {"1512a6", "341", "1"},
      {nullptr, "341", "1"},              {"151226", "3419", "1"}, {"151226", "", "1"},
      {"151226", "3a", "1"},              {"151226", "341", "1234567890123"},
      {"151226", "341", ""},              {"151226", "341", nullptr}, {"151226", "341", "12a45"},
      {"151226", "341", " 12"},           {"151226", "341", "-12"}};
  for (int tipo : {0, 1, 2, 5, 6}) {
    for (const Caso& c : recusados) {
      // Date and amount are null in some rows and cannot be appended to a string as they are; the
      // bank never is.
      SCOPED_TRACE(std::to_string(tipo) + " " + (c.data ? c.data : "null") + " " + c.banco + " " +
                   (c.valor ? c.valor : "null"));
      ASSERT_EQ(CHEQUE_instala(tipo, 1, 7), 0);
      EXPECT_EQ(CHEQUE_imprime("F", "C", c.data, c.banco, c.valor), CHEQUE_ARGUMENTO);
      // Reading the line after every refusal shows that nothing was sent, and pins any stray byte
      // to its own case.
      EXPECT_EQ(linha_.receive(), "");
    }
  }
  // The last ten digits of frames 2 and 6: an eleventh significant one is refused.
  for (int tipo : {2, 6}) {
    SCOPED_TRACE(tipo);
    ASSERT_EQ(CHEQUE_instala(tipo, 1, 7), 0);
    // Twelve characters but eleven significant digits: the first two are "01", and frames 2 and 6
    // would drop the 1.
    EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "341", "012345678901"), CHEQUE_ARGUMENTO);
    EXPECT_EQ(linha_.receive(), "");
  }
  // Ten significant digits are the most this frame can carry: the padded "009999999999" loses only
  // its two zeros.
  EXPECT_EQ(imprime(2, "F", "C", "151226", "341", "9999999999"), "\x2A\x25" "151226\nC\nF\n\n\n1\n341\n\n9999999999\n\n");
  // The amount is padded to ten digits, but the bank "1" goes out as written. An empty payee drops
  // the A0 field.
  EXPECT_EQ(imprime(6, "", "C", "151226", "1", "12345"),
            "\x1Bw\x01\x1B\xA1" "C\r\x1B\xA2" "1\r\x1B\xA3" "0000012345\r\x1B\xA4" "15/12/26\r\x1B\xB0");
  // The length 14 is given because the text holds zero bytes, which would end a plain C string. It
  // runs from the amount, 000000012345 in packed digits, to bank 7 as 00 07.
  const std::string binario = imprime(1, "F", "C", "151226", "7", "12345");
  EXPECT_NE(binario.find(std::string("\x80\xAA\x05\x00\x00\x00\x01\x23\x45\x80\xAA\x04\x00\x07", 14)),
            std::string::npos);
  EXPECT_EQ(imprime(0, "F", "C", "151226", "341", "999999999999"),
            "\x1B" "b341\x1B" "fF$\x1B" "cC$\x1B" "d151226\x1B" "v999999999999$");
}

TEST_F(Cheque, BinaryFieldFrame) {
  const std::string q = imprime(1, "Fulano", "Recife", "151226", "341", "000000012345");
  // The city fills 20 places (6 letters and 14 blanks) and the payee 40 (6 and 34). The bank 341
  // is 0x0155, and the packed amount needs an explicit length for its zero bytes.
  const std::string esperado = std::string("\xAA\x01") + "Recife" + std::string(14, ' ') + "\x80\xAA\x03" + "Fulano" +
                               std::string(34, ' ') + "\x80\xAA\x02" + "\x15\x12\x26" + "\x80\xAA\x05" +
                               std::string("\x00\x00\x00\x01\x23\x45", 6) + "\x80\xAA\x04" + "\x01\x55" + "\x80";
  EXPECT_EQ(q, esperado);
}

TEST_F(Cheque, LineFeedAndEscapeCodeFrames) {
  EXPECT_EQ(imprime(2, "Fulano", "Recife", "151226", "341", "000000012345"),
            "\x2A\x25" "151226\nRecife\nFulano\n\n\n1\n341\n\n0000012345\n\n");
  EXPECT_EQ(imprime(6, "", "Recife", "151226", "341", "000000012345"),
            "\x1Bw\x01\x1B\xA1Recife\r\x1B\xA2" "341\r\x1B\xA3" "0000012345\r\x1B\xA4" "15/12/26\r\x1B\xB0");
  // The reverse of the case before: the payee is present and the empty city still sends its A1
  // code and carriage return.
  EXPECT_EQ(imprime(6, "Fulano", "", "151226", "1", "0"),
            "\x1Bw\x01\x1B\xA0" "Fulano\r\x1B\xA1\r\x1B\xA2" "1\r\x1B\xA3" "0000000000\r\x1B\xA4" "15/12/26\r\x1B\xB0");
  // A type without a frame of its own takes the letter frame. Null payee and city become empty
  // fields that keep their closing '$'.
  EXPECT_EQ(imprime(3, nullptr, nullptr, "151226", "1", "0"), "\x1B" "b1\x1B" "f$\x1B" "c$\x1B" "d151226\x1B" "v0$");
}

TEST_F(Cheque, LineSettingsByType) {
  struct Caso {
    int tipo;
    tcflag_t tamanho;
    bool paridade, impar, dois_stop;
  };
  // The last two rows have a higher byte set: the line settings must follow the low byte alone, 4
  // giving the default and 5 the two stop bits.
  const Caso casos[] = {{1, CS8, false, false, false}, {2, CS7, true, true, true}, {5, CS8, false, false, true},
                        {6, CS8, false, false, false}, {0x104, CS8, false, false, false}, {0x105, CS8, false, false, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    // Printing is what configures the port, as installing a serial type only stores the settings,
    // so they can be read back only afterwards. The frame itself is not checked here.
    imprime(c.tipo, "F", "C", "151226", "341", "000000012345");
    struct termios t {};
    ASSERT_TRUE(linha_.host_settings(&t));
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, c.tamanho);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.paridade);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.impar);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.dois_stop);
    EXPECT_FALSE(linha_.rts());  // dropped after the print
  }
}

// A printer that takes nothing: 1 after 10 s of the virtual clock, RTS dropped.
TEST_F(Cheque, PrinterThatTakesNothing) {
  yvrig::Clock relogio;
  // Only a lambda without captures converts to the plain function pointer of the hook, so it
  // reaches the clock through a static.
  static yvrig::Clock* r = &relogio;
  CHEQUE_pf_escalador = [] {
    SERPORT_escalador();
    // Virtual time moves only 100 ms a call, so reaching the deadline takes about a hundred turns
    // of the hook and no real waiting.
    r->advance_ms(100);
  };
  ASSERT_EQ(CHEQUE_instala(5, 1, 7), 0);
  linha_.stall(true);
  EXPECT_EQ(CHEQUE_imprime(std::string(65, 'F').c_str(), "C", "151226", "341", "000000012345"), 1);
  EXPECT_GE(relogio.elapsed_us(), 10000000);
  // The deadline is passed only when the clock reads more than ten seconds after the start, so the
  // end may come a little over ten seconds; the upper bound leaves room for that.
  EXPECT_LT(relogio.elapsed_us(), 12000000);
  EXPECT_FALSE(linha_.rts());
  linha_.stall(false);
}

TEST_F(Cheque, PosOwnHookWhenNoPointer) {
  // With SetUp's hook removed, the library falls back to CHEQUE_escalador, and the definition in
  // this program must be the one that runs.
  CHEQUE_pf_escalador = nullptr;
  EXPECT_EQ(*CHEQUE_aponta_pf_escalador(), nullptr);
  g_escalador_do_pos = 0;
  g_parada = &linha_;  // the printer takes the bytes once the POS's hook ran
  linha_.stall(true);
  ASSERT_EQ(CHEQUE_instala(5, 1, 7), 0);
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "341", "1"), 0);
  EXPECT_GT(g_escalador_do_pos, 0);
  EXPECT_EQ(linha_.receive(), "\x1B" "b341\x1B" "fF$\x1B" "cC$\x1B" "d151226\x1B" "v1$");
}

TEST_F(Cheque, CmcOnASerialPrinterLeavesTheBuffer) {
  ASSERT_EQ(CHEQUE_instala(1, 1, 7), 0);
  char b[40] = "intacto";
  EXPECT_EQ(CHEQUE_le_cmc7(b, sizeof b), 0);
  EXPECT_STREQ(b, "intacto");
}

TEST_F(Cheque, TextHelpersAndWaits) {
  char campo[32];
  char* p = campo;
  // Flags 7 combine zeros, right alignment and whole width, and a text too wide for 3 places keeps
  // its end, "345". With flag 4 alone "ab" stays left and is filled with blanks; the cursor moves
  // 3 + 4 = 7.
  IMPCHEQUE_insere_campo(&p, "12345", 7, 3, 0);
  IMPCHEQUE_insere_campo(&p, "ab", 4, 4, 0);
  EXPECT_STREQ(campo, "345ab  ");
  EXPECT_EQ(p, campo + 7);
  char t[16] = "abc   ";
  IMPCHEQUE_tira_brancos_do_final(t);
  EXPECT_STREQ(t, "abc");
  // Source and target overlap by design: "bc" moves one place down and gets its terminator.
  IMPCHEQUE_copia_dado(t, t + 1, 2);
  EXPECT_STREQ(t, "bc");

  // Waits past the 16-bit timer's reach come out right.
  yvrig::Clock relogio;
  // 0 must not wait at all, 5 fits in one timer run, 40000 takes two pieces and 70000 three.
  for (int ms : {0, 5, 40000, 70000}) {
    SCOPED_TRACE(ms);
    const int64_t antes = relogio.elapsed_us();
    IMPCHEQUE_espera_em_milisegundos(ms);
    const int64_t passou = (relogio.elapsed_us() - antes) / 1000;
    // The timer counts changes of the millisecond: the first may come at once.
    EXPECT_GE(passou, ms - 1);
    // The allowance grows with the wait, since each poll sleeps a little: 70000 ms may take up to
    // 70705.
    EXPECT_LE(passou, ms + ms / 100 + 5);
  }
}

class Perto : public Cheque {
 protected:
  void SetUp() override {
    Cheque::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without the
    // scripted library.
    ASSERT_TRUE(lib.carregado());
    lib.limpa();
  }
  void TearDown() override {
    // The link is closed before the base teardown, so that the next test opens and binds it anew.
    IMPCHEQUE_pertochk_encerra();
    Cheque::TearDown();
  }
  std::vector<std::string> comandos() const {
    std::vector<std::string> r;
    // Keeps only what was sent to the printer, in order, leaving out the opening, busy and reply
    // calls that the same record holds.
    for (const auto& c : lib.chamadas())
      if (c.rfind("EnvComm(", 0) == 0) r.push_back(c);
    return r;
  }
  tecladosusb::Roteiro lib{"libPertoChekSer.so.1"};
};

TEST_F(Perto, LinkTextBySpeedAndPort) {
  struct Caso {
    int porta, velocidade;
    const char* ligacao;
  };
  // Port 9 is out of range and falls back to ttyS0, and speed code 6 has no rate of its own and
  // gives 4800. Elsewhere the device number is the port less one: 3 is ttyS2.
  const Caso casos[] = {{9, 6, "/dev/ttyS0:4800:8:n:1"}, {1, 4, "/dev/ttyS0:1200:8:n:1"},
                        {3, 5, "/dev/ttyS2:2400:8:n:1"}, {8, 7, "/dev/ttyS7:9600:8:n:1"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ligacao);
    // Clears the calls of the round before, so that entry 0 is this round's IniComm.
    lib.limpa();
    EXPECT_EQ(CHEQUE_instala(7, c.porta, c.velocidade), 0);
    EXPECT_EQ(lib.chamadas()[0], std::string("IniComm(\"") + c.ligacao + "\")");
    EXPECT_EQ(IMPCHEQUE_pertochk_encerra(), 0);
  }
  // This library answers 0 for failure, the opposite of the cheque calls, so 0 must come out as
  // 40.
  lib.define("IniComm", "0");
  EXPECT_EQ(CHEQUE_instala(7, 1, 7), CHEQUE_RECUSADO);
  EXPECT_NE(log().find("pertochkser_inicia(/dev/ttyS0:9600:8:n:1)=0(*)."), std::string::npos);
}

TEST_F(Perto, PrintCommands) {
  ASSERT_EQ(CHEQUE_instala(7, 1, 7), 0);
  EXPECT_EQ(CHEQUE_imprime("Fulano de Tal", "Recife", "151226", "001", "000000012345"), 0);
  // The last command joins "$4", the 12-digit amount and the 3-digit bank: 000000012345 and 001.
  // City, date and payee must have been sent before it.
  const std::vector<std::string> esperado = {"EnvComm(\"#Recife\")", "EnvComm(\"!151226\")",
                                             "EnvComm(\"%Fulano de Tal\")", "EnvComm(\"$4000000012345001\")"};
  EXPECT_EQ(comandos(), esperado);
  EXPECT_EQ(lib.conta("SerialBusy"), 1);  // only the last command waits
  EXPECT_EQ(lib.conta("RecComm"), 4);
}

// The Perto fields keep the last digits of a wider value: refused first,
// nothing sent, through either door.
TEST_F(Perto, FieldsThatDoNotFitSendNothing) {
  ASSERT_EQ(CHEQUE_instala(7, 1, 7), 0);
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "1", "1234567890123"), CHEQUE_ARGUMENTO);
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "1001", "1"), CHEQUE_ARGUMENTO);
  // The Perto function is called directly here, so this passes only if it checks the fields itself
  // and does not leave that to CHEQUE_imprime.
  EXPECT_EQ(IMPCHEQUE_pertochk_imprime("F", "C", "151226", "1", ""), CHEQUE_ARGUMENTO);
  EXPECT_EQ(IMPCHEQUE_pertochk_imprime("F", "C", "1512", "1", "1"), CHEQUE_ARGUMENTO);
  EXPECT_TRUE(comandos().empty());
  // The widest values still fit: twelve nines for the amount and three for the bank follow the
  // "$4".
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "999", "999999999999"), 0);
  EXPECT_EQ(comandos().back(), "EnvComm(\"$4999999999999999\")");
}

TEST_F(Perto, BusyAndRefusedPrinter) {
  ASSERT_EQ(CHEQUE_instala(7, 1, 7), 0);
  // 0 stands for a printer that is still busy, so each try fails until the sixtieth gives up.
  lib.define("SerialBusy", "0");
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "1", "1"), CHEQUE_OCUPADA);
  EXPECT_EQ(lib.conta("SerialBusy"), 60);
  EXPECT_NE(log().find("SerialBusy():[60/60]."), std::string::npos);
  lib.limpa();
  lib.define("EnvComm", "0");
  EXPECT_EQ(CHEQUE_imprime("F", "C", "151226", "1", "1"), CHEQUE_RECUSADO);
  EXPECT_EQ(comandos().size(), 1u);  // the first refusal stops the cheque
  lib.define("EndComm", "0");
  EXPECT_EQ(IMPCHEQUE_pertochk_encerra(), CHEQUE_RECUSADO);
}

TEST_F(Perto, CmcLine) {
  ASSERT_EQ(CHEQUE_instala(7, 1, 7), 0);
  // The first four characters and the last two of this reply are not used. The line regroups
  // 2370123, then 222 with 111111, then 4567890123; the digits 2, 5, 8 and 7 beside them are not
  // copied from the reply.
  lib.define("RecComm.resposta", "abcd2370123456789012311111122299");
  char b[40];
  std::memset(b, 'Q', sizeof b);
  // 35 is the smallest size that works: 34 characters and the terminator.
  EXPECT_EQ(CHEQUE_le_cmc7(b, 35), 0);
  EXPECT_STREQ(b, "<23701232<2221111115>845678901237:");
  EXPECT_EQ(comandos().back(), "EnvComm(\">\")");

  // Too small for the line: an empty text, and the cheque still goes out.
  lib.limpa();
  lib.define("RecComm.resposta", "abcd2370123456789012311111122299");
  // Filled with Q so that an empty text can only come from the call having written a terminator.
  std::memset(b, 'Q', sizeof b);
  EXPECT_EQ(CHEQUE_le_cmc7(b, 34), 0);
  EXPECT_STREQ(b, "");
  const std::vector<std::string> esperado = {"EnvComm(\"=\")", "EnvComm(\">\")"};
  EXPECT_EQ(comandos(), esperado);

  EXPECT_EQ(CHEQUE_le_cmc7(nullptr, 40), CHEQUE_BUFFER_INVALIDO);
  EXPECT_EQ(CHEQUE_le_cmc7(b, 0), CHEQUE_BUFFER_INVALIDO);
  lib.limpa();
  lib.define("RecComm", "0");
  EXPECT_EQ(CHEQUE_le_cmc7(b, 40), CHEQUE_RECUSADO);
  // Even when reading fails, ">" is still the last command sent, and the call answers with the
  // failure all the same.
  EXPECT_EQ(comandos().back(), "EnvComm(\">\")");
  EXPECT_NE(log().find("le_cmc7()=40."), std::string::npos);
}

TEST_F(Perto, BinderCodes) {
  void* conjunto = nullptr;
  void* f = nullptr;
  // The part above 20900 is the binder's code: 1 for a library that cannot be loaded, 2 for a name
  // it does not have, 11 for slot 7 in a set of 5.
  EXPECT_EQ(IMPCHEQUE_pega_funcao(&f, &conjunto, 5, "X", "libNaoExiste.so.9", 0, "IniComm"), 20901);
  // The set has room for one library, so it is destroyed before the next call names another; the
  // pointer must come back null for the set to be made again.
  IMPCHEQUE_funcao_para_terminar(&conjunto);
  EXPECT_EQ(conjunto, nullptr);
  EXPECT_EQ(IMPCHEQUE_pega_funcao(&f, &conjunto, 5, "X", "libPertoChekSer.so.1", 1, "Nada"), 20902);
  IMPCHEQUE_funcao_para_terminar(&conjunto);
  EXPECT_EQ(IMPCHEQUE_pega_funcao(&f, &conjunto, 5, "X", "libPertoChekSer.so.1", 7, "IniComm"), 20911);
  // Uses the set left by the refused slot above, showing that a bad slot does not spoil it.
  EXPECT_EQ(IMPCHEQUE_pega_funcao(&f, &conjunto, 5, "X", "libPertoChekSer.so.1", 0, "IniComm"), 0);
  EXPECT_NE(f, nullptr);
  IMPCHEQUE_funcao_para_terminar(&conjunto);
  EXPECT_NE(log().find("pega_funcao(,,5,X,libNaoExiste.so.9,0,IniComm)=20901."), std::string::npos);
  EXPECT_EQ(IMPCHEQUELOG_instalado, 1);
  IMPCHEQUELOG_termina();
  EXPECT_EQ(IMPCHEQUELOG_instalado, 0);
}
