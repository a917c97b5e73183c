// The core routines: BCD digits and clock steps, texts, the cheque layout
// lookup, the command log and the serial port set-up on a rig line.
#include "rotinas.hpp"

#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "rig.hpp"
#include "rotinas_serial.hpp"
#include "serport.h"
#include "yvtest.hpp"

namespace {

using DataHora = std::array<unsigned char, 6>;

// Pins both ends of each range: 59 and 99 pack digit by digit, the steps carry between nibbles
// (0x09 to 0x10) and wrap between 0x99 and 0x00, and February is tried in a leap year, a common
// year and year 00.
TEST(Rotinas, BcdDigits) {
  EXPECT_EQ(rotinas::int_para_bcd(0), 0x00);
  EXPECT_EQ(rotinas::int_para_bcd(59), 0x59);
  EXPECT_EQ(rotinas::int_para_bcd(99), 0x99);
  EXPECT_EQ(rotinas::incrementa_bcd(0x09), 0x10);
  EXPECT_EQ(rotinas::incrementa_bcd(0x99), 0x00);
  EXPECT_EQ(rotinas::decrementa_bcd(0x10), 0x09);
  EXPECT_EQ(rotinas::decrementa_bcd(0x00), 0x99);
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x1234), 1234);
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x0050), 50);
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x9999), 9999);
  EXPECT_EQ(rotinas::dias_no_mes(2, 28), 29);
  EXPECT_EQ(rotinas::dias_no_mes(2, 0), 29);
  EXPECT_EQ(rotinas::dias_no_mes(2, 27), 28);
  EXPECT_EQ(rotinas::dias_no_mes(4, 27), 30);
  EXPECT_EQ(rotinas::dias_no_mes(12, 27), 31);
}

// The report dates: local midnights in standard time; two-digit years on the
// clock's pivot (00-40 are 20yy), so "010121" is 2021 and "311299" 1999.
TEST(Rotinas, ReportDates) {
  // Builds the expected value with mktime and tm_isdst 0, as the routine does, so the comparison
  // holds in whatever time zone the test runs.
  const auto meia_noite = [](int dia, int mes, int ano) {
    std::tm tm{};
    tm.tm_mday = dia;
    tm.tm_mon = mes - 1;
    tm.tm_year = ano - 1900;
    tm.tm_isdst = 0;
    return std::mktime(&tm);
  };
  struct Caso {
    const char* texto;
    bool lida;
    std::time_t esperado;
  };
  // The accepted rows cover the four text forms, the pivot between 40 and 41, and 31/02/2021,
  // which normalises to 3 March because February 2021 has 28 days. The refused rows break one rule
  // at a time: a slash at position 1 or 4, a dash, a letter, or a length of 7 as in "01/0120".
  const Caso casos[] = {
      {"31/12/20", true, meia_noite(31, 12, 2020)}, {"01/01/2021", true, meia_noite(1, 1, 2021)},
      {"010121", true, meia_noite(1, 1, 2021)},     {"311299", true, meia_noite(31, 12, 1999)},
      {"01/01/40", true, meia_noite(1, 1, 2040)},   {"01/01/41", true, meia_noite(1, 1, 1941)},
      {"01032020", true, meia_noite(1, 3, 2020)},   {"31/02/2021", true, meia_noite(3, 3, 2021)},
      {"01/01/1970", true, meia_noite(1, 1, 1970)}, {"1/01/2020", false, 0},
      {"01-01-2020", false, 0},                     {"0101/2020", false, 0},
      {"01/0a/2020", false, 0},                     {"01/01/2", false, 0},
      {"01/0120", false, 0},                        {"", false, 0},
      {nullptr, false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto != nullptr ? c.texto : "null");
    // Starts at a value no row expects, so a refusal must really write 0 to pass.
    std::time_t t = 7;
    EXPECT_EQ(rotinas::texto_data_para_time(c.texto, t), c.lida);
    EXPECT_EQ(t, c.esperado);
  }
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x2020), 2020);
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x0931), 931);
  // A nibble above 9 counts with its value: 0xA in the tens gives 10 * 10 + 1 = 101.
  EXPECT_EQ(rotinas::bcd_para_inteiro(0x00A1), 101);
  const unsigned char bcd[4] = {0x29, 0x02, 0x20, 0x24};
  std::time_t t = 0;
  EXPECT_TRUE(rotinas::data_bcd_para_time(bcd, t));
  EXPECT_EQ(t, meia_noite(29, 2, 2024));
  // t still holds the 2024 date here, so the next check shows that a null input clears it.
  EXPECT_FALSE(rotinas::data_bcd_para_time(nullptr, t));
  EXPECT_EQ(t, 0);
}

// Day, month, year, hour, minute, second: one hour of carry at most.
TEST(Rotinas, ClockSteps) {
  struct Caso {
    DataHora antes;
    unsigned n;
    DataHora soma;
  };
  // The rows carry progressively: 23:59:50 plus 15 crosses the year, 28 February goes to the 29th
  // in year 28 but to 1 March in year 27, and 23:58:00 plus 293 seconds (4 min 53 s) lands at
  // 00:02:53 on the next day. The row with n = 0 must stay unchanged.
  const Caso casos[] = {
      {{0x31, 0x12, 0x26, 0x23, 0x59, 0x50}, 15, {0x01, 0x01, 0x27, 0x00, 0x00, 0x05}},
      {{0x28, 0x02, 0x28, 0x23, 0x59, 0x59}, 1, {0x29, 0x02, 0x28, 0x00, 0x00, 0x00}},
      {{0x28, 0x02, 0x27, 0x23, 0x59, 0x59}, 1, {0x01, 0x03, 0x27, 0x00, 0x00, 0x00}},
      {{0x30, 0x04, 0x27, 0x23, 0x58, 0x00}, 293, {0x01, 0x05, 0x27, 0x00, 0x02, 0x53}},
      {{0x15, 0x06, 0x27, 0x10, 0x20, 0x30}, 0, {0x15, 0x06, 0x27, 0x10, 0x20, 0x30}},
      {{0x15, 0x06, 0x27, 0x10, 0x20, 0x30}, 45, {0x15, 0x06, 0x27, 0x10, 0x21, 0x15}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.antes) + " + " + std::to_string(c.n));
    // Works on a copy, because the original is compared again after the subtraction.
    DataHora t = c.antes;
    rotinas::soma_segundos_bcd(t.data(), c.n);
    EXPECT_EQ(t, c.soma);
    // Subtracting undoes it.
    rotinas::subtrai_segundos_bcd(t.data(), c.n);
    EXPECT_EQ(t, c.antes);
  }
  // Borrows through every part but the year: second 10 - 11 is -1, so the minute, hour and day all
  // go back, and the day becomes 29 because February of year 28 is a leap month.
  DataHora virada = {0x01, 0x03, 0x28, 0x00, 0x00, 0x10};
  rotinas::subtrai_segundos_bcd(virada.data(), 11);
  EXPECT_EQ(virada, (DataHora{0x29, 0x02, 0x28, 0x23, 0x59, 0x59}));
}

// A printer's date and time is taken only when every part is in its range.
TEST(Rotinas, ClockReadingsInRange) {
  struct Caso {
    DataHora t;
    // data judges the first three bytes and data_hora all six, so a bad date makes both false
    // while a bad time spoils only the second.
    bool data, data_hora;
  };
  // Some rows fail only on the nibble check: 0x1A as a day would convert to 20, and 0x0A as an
  // hour to 10, both within range. Others have clean digits but no such day, such as 29/02/27 and
  // 31/04/27.
  const Caso casos[] = {
      {{0x29, 0x02, 0x28, 0x23, 0x59, 0x59}, true, true},   {{0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, true, true},
      {{0x29, 0x02, 0x27, 0x10, 0x00, 0x00}, false, false}, {{0x31, 0x04, 0x27, 0x10, 0x00, 0x00}, false, false},
      {{0x00, 0x05, 0x27, 0x10, 0x00, 0x00}, false, false}, {{0x10, 0x13, 0x27, 0x10, 0x00, 0x00}, false, false},
      {{0x10, 0x00, 0x27, 0x10, 0x00, 0x00}, false, false}, {{0x1A, 0x05, 0x27, 0x10, 0x00, 0x00}, false, false},
      {{0x10, 0x05, 0x2A, 0x10, 0x00, 0x00}, false, false}, {{0x10, 0x05, 0x27, 0x25, 0x00, 0x00}, true, false},
      {{0x10, 0x05, 0x27, 0x24, 0x00, 0x00}, true, false},  {{0x10, 0x05, 0x27, 0x10, 0x60, 0x00}, true, false},
      {{0x10, 0x05, 0x27, 0x10, 0x00, 0x60}, true, false},  {{0x10, 0x05, 0x27, 0x0A, 0x00, 0x00}, true, false},
      {{0x10, 0x05, 0x27, 0x10, 0x00, 0xA0}, true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.t));
    EXPECT_EQ(rotinas::data_bcd_valida(c.t.data()), c.data);
    EXPECT_EQ(rotinas::data_hora_bcd_valida(c.t.data()), c.data_hora);
  }
  EXPECT_FALSE(rotinas::data_bcd_valida(nullptr));
  // The only bad nibble sits in the last byte, so the answer changes between n = 3 and n = 4; the
  // byte 0xA0 below tries the high nibble instead.
  const unsigned char numero[] = {0x00, 0x99, 0x12, 0x9A};
  EXPECT_TRUE(rotinas::bcd_valido(numero, 3));
  EXPECT_FALSE(rotinas::bcd_valido(numero, 4));
  EXPECT_FALSE(rotinas::bcd_valido(numero + 3, 1));
  const unsigned char alto[] = {0xA0};
  EXPECT_FALSE(rotinas::bcd_valido(alto, 1));
}

// The drivers' text dates: the digits of a moment of the calendar, or none.
TEST(Rotinas, DigitDatesInRange) {
  struct Caso {
    const char* texto;
    bool valida;
  };
  // "3104202" and "310420270" fail on length alone. "10052027 00000" has the right 14 characters,
  // so its blank must be caught as a non-digit, and "10052A27" fails on a century digit that never
  // reaches the packed date.
  const Caso casos[] = {
      {"29022028", true},       {"29022028235959", true}, {"31122099", true},      {"29022027", false},
      {"3104202", false},       {"310420270", false},     {"1A052027", false},     {"10052A27", false},
      {"10052027 00000", false}, {"10052027240000", false}, {"10052027106000", false}, {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(rotinas::data_texto_valida(c.texto), c.valida) << c.texto;
  // The 0x11 filler differs from the expected result in every byte, so each one is seen to be
  // written.
  DataHora t{0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  EXPECT_TRUE(rotinas::digitos_data_hora_bcd(t.data(), "290228", "235958"));
  EXPECT_EQ(t, (DataHora{0x29, 0x02, 0x28, 0x23, 0x59, 0x58}));
  // One fault per pair: a day missing from the calendar, a short date, a short time, a blank and a
  // letter. The filler must survive each of them, since nothing may be written on refusal.
  for (const auto& [d, h] : {std::pair{"290227", "000000"}, {"29022", "000000"}, {"290228", "2359"},
                             {"2902 8", "000000"}, {"290228", "23595A"}}) {
    DataHora u{0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    EXPECT_FALSE(rotinas::digitos_data_hora_bcd(u.data(), d, h)) << d << ' ' << h;
    EXPECT_EQ(u, (DataHora{0x11, 0x11, 0x11, 0x11, 0x11, 0x11})) << d << ' ' << h;
  }
}

TEST(Rotinas, Texts) {
  // Static so that the lambdas below can use it without a capture; only a captureless lambda
  // converts to the plain function pointer FuncaoCaracter.
  static std::string recebidos;
  recebidos.clear();
  auto todos = [](int c) {
    recebidos += static_cast<char>(c);
    return 0;
  };
  // Records the character before asking to stop, so the one that stops the reading is still
  // received: "ABC", not "AB".
  auto para_no_c = [](int c) {
    recebidos += static_cast<char>(c);
    return c == 'C' ? 1 : 0;
  };
  EXPECT_EQ(rotinas::escreve_texto_pela_funcao("ABCD", todos), 0);
  EXPECT_EQ(recebidos, "ABCD");
  recebidos.clear();
  EXPECT_EQ(rotinas::escreve_texto_pela_funcao("ABCD", para_no_c), -1);
  EXPECT_EQ(recebidos, "ABC");
  EXPECT_EQ(rotinas::escreve_texto_pela_funcao("ABCD", nullptr), 0);
  EXPECT_EQ(rotinas::escreve_texto_pela_funcao(nullptr, todos), 0);

  // A text longer than its field once its own leading zeros are dropped is
  // refused: its last characters were another number (123456 in 4 was 3456).
  struct Caso {
    const char* texto;
    int n;
    bool cabe;
    const char* saida;
  };
  // Only leading zeros may be dropped to make a text fit: "0001234" shrinks to 1234, but "A12"
  // keeps its A and is too long for 2. With n = 0 even "7" is refused.
  const Caso casos[] = {{"12", 4, true, "0012"},  {"123456", 4, false, ""}, {"0001234", 4, true, "1234"},
                        {"", 3, true, "000"},     {nullptr, 2, true, "00"}, {"7", 0, false, ""},
                        {"00000", 2, true, "00"}, {"A12", 2, false, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto != nullptr ? c.texto : "(null)");
    // Starts as "x", so a refusal has to empty the buffer to match the expected "".
    char saida[8] = "x";
    EXPECT_EQ(rotinas::copia_com_zeros_a_esquerda(saida, c.texto, c.n), c.cabe);
    EXPECT_STREQ(saida, c.saida);
    EXPECT_EQ(rotinas::com_zeros_a_esquerda(c.texto, c.n), c.cabe ? std::optional<std::string>(c.saida) : std::nullopt);
  }
  // Two digits or nothing: read by their low bits, "0:" was 10 and "A1" 11.
  EXPECT_EQ(rotinas::le_dois_digitos("47"), 47);
  // Only the first two characters are read; what follows them is ignored.
  EXPECT_EQ(rotinas::le_dois_digitos("09x"), 9);
  // The cast gives the null the same type as the literals, without which the list's element type
  // could not be deduced.
  for (const char* t : {"0:", "A1", "1 ", " 1", "4", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(rotinas::le_dois_digitos(t), std::nullopt) << (t != nullptr ? t : "(null)");
}

TEST(Rotinas, ChequeLayoutLine) {
  // The short key "001" must not answer for bank 1, whose line starts with 0001. The lines mix
  // CRLF and LF endings, and bank 237's is longer than the buffer.
  yvtest::write_file("BANCOS.CFG", "001\r\n0001 05 10 20\r\n0237 " + std::string(100, 'x') + "\n0341 07 08\n");
  // Room for 31 characters and the NUL, so the line of bank 237 is cut to its 5-character start
  // plus 26 x's.
  char linha[32];
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "341"), 1);
  EXPECT_STREQ(linha, "0341 07 08");
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "1"), 1);
  EXPECT_STREQ(linha, "0001 05 10 20");
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "237"), 1);
  EXPECT_EQ(std::string(linha), "0237 " + std::string(26, 'x'));
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "999"), 0);
  EXPECT_STREQ(linha, "0999");
  EXPECT_EQ(rotinas::le_definchq("NADA.CFG", linha, sizeof linha, "12"), 0);
  EXPECT_STREQ(linha, "0012");
  // A bank past four digits is none of them: 10341 found bank 341's line.
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "10341"), -1);
  EXPECT_STREQ(linha, "");
  EXPECT_EQ(rotinas::le_definchq("BANCOS.CFG", linha, sizeof linha, "000341"), 1);
  EXPECT_STREQ(linha, "0341 07 08");
}

// Calls FPLOG_fecha before reading the folder, so a test that logs again afterwards starts from a
// closed log.
std::string log_ecf() {
  FPLOG_fecha();
  return yvtest::read_folder("base/LOG_ECF");
}

// Lines under their bit; the command log only with bits 1 and 2 together.
TEST(Rotinas, LogLines) {
  yvtest::log_base_here();
  // With only bit 1 set, the line under bit 2 and the command line must both stay out; with 3 the
  // command line appears, ending in ">".
  FPLOG_modo = 1;
  rotinas::loga(2, "escondida %d", 1);
  rotinas::loga(1, "visivel %d", 2);
  rotinas::loga_comando(7, "CMD-sozinho");
  FPLOG_modo = 3;
  rotinas::loga_comando(7, "CMD-com-os-dois");
  std::string log = log_ecf();
  // FPLOG_modo is shared by the whole process, so it goes back to 0 before the checks.
  FPLOG_modo = 0;
  EXPECT_EQ(log.find("escondida"), std::string::npos);
  EXPECT_NE(log.find("visivel 2"), std::string::npos);
  EXPECT_EQ(log.find("CMD-sozinho"), std::string::npos);
  EXPECT_NE(log.find("CMD-com-os-dois>"), std::string::npos);
}

// The port opens with the stop bits asked, DTR and RTS raised.
TEST(Rotinas, SerialPortSetUp) {
  struct Caso {
    int porta;
    int stop_bits;
    bool dois;
  };
  // Each stop-bit code gets its own port: code 1 must leave CSTOPB clear and code 3 must set it.
  for (const Caso& c : {Caso{3, 1, false}, Caso{4, 3, true}}) {
    yvrig::Line linha(c.porta);
    rotinas::configura_porta_serial(c.porta, 8, c.stop_bits);
    struct termios t = {};
    // Asserted rather than expected, since the checks below read t and mean nothing if it was not
    // filled.
    ASSERT_TRUE(linha.host_settings(&t));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.dois);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(linha.dtr());
    EXPECT_TRUE(linha.rts());
    // Ends the port while its rig line still exists; linha is destroyed at the close of each pass.
    nSERIALencerra(c.porta);
  }
}

}  // namespace
