// libyvrpeescpos loaded by file name as the receipt-emulator driver loads it, on the USB printer's device file of the rig: its versions, the report's banner, the start and a day start byte for byte in part, and the closing "0000ZA" then "9930" of the driver printing nothing.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "rig.hpp"

namespace {

TEST(EscposBiblioteca, VersionsReportDayStartAndClosing) {
  yvrig::Clock relogio;
  yvrig::Line impressora("/dev/usb/lp0");
  yvtest::write_file("EMUL.INI", "FW_PORTA_USB\n");
  std::string dia;
  emul_teste::inicia_dia({"libyvrpeescpos.so.u64", "IY9X 1.2.5", "IYRCB 1.2.6"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           dia = impressora.receive();
                           unsigned char resposta[IYRCB_MAX_RESPOSTA];
                           int tam = 0;
                           EXPECT_EQ(executa(0x79, "0000ZA", resposta, &tam), 0);
                           EXPECT_NE(executa(0x79, "9930", resposta, &tam), 0);
                         });
  EXPECT_EQ(dia.substr(0, 8), std::string("\x1B\x40\x1B\x74\x02\x1B\x33\x28", 8));
  EXPECT_NE(dia.find("\x1B\x21\x01"), std::string::npos);
  EXPECT_NE(dia.find("\x1D\x56\x01"), std::string::npos);
  EXPECT_EQ(impressora.receive().find("ZA"), std::string::npos);
}

// A POS text holding printer commands (ESC d 9 would feed nine lines, ESC p
// open the drawer) is printed with blanks in their place; a line feed still
// ends the line.
TEST(EscposBiblioteca, FreeTextIsPrintedNeverObeyed) {
  yvrig::Clock relogio;
  yvrig::Line impressora("/dev/usb/lp0");
  yvtest::write_file("EMUL.INI", "FW_PORTA_USB\n");
  std::string livre;
  emul_teste::inicia_dia({"libyvrpeescpos.so.u64", "IY9X 1.2.5", "IYRCB 1.2.6"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           (void)impressora.receive();
                           emul_teste::relatorio_com_textos(executa, {{0x21, "AVANCA\x1B" "d\x09" "FIM\x7F"},
                                                                      {0x22, "GAVETA\x1Bp\x01\x0A\x32"}});
                           livre = impressora.receive();
                         });
  EXPECT_NE(livre.find("AVANCA d FIM\n"), std::string::npos) << livre;
  EXPECT_NE(livre.find("GAVETA p\n"), std::string::npos) << livre;
  EXPECT_EQ(livre.find("\x1B" "d"), std::string::npos);
  EXPECT_EQ(livre.find("\x1B" "p"), std::string::npos);
  EXPECT_EQ(livre.find('\x7F'), std::string::npos);
}

}  // namespace
