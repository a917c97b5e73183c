// The keyboard controller's ports and the PS/2 display protocols, against
// the rig's simulated controller.
#include "tecpc_teste.hpp"

#include <string>

namespace {

using pdteste::Controlador;
using K = yvrig::PcKeyboardController;

class TecPc : public Controlador {};

TEST_F(TecPc, WithoutPermissionNothingIsWritten) {
  kbc.grant(false);
  kbc.answer(0x55);
  EXPECT_EQ(TECPC_inbyte(), -1);
  EXPECT_EQ(TECPC_status(), 0);
  EXPECT_EQ(TECPC_comando(0xAE), 0);
  TECPC_outbyte(0x41);
  YVISL_pc_envia_byte(0x01, 1, 0);
  EXPECT_TRUE(kbc.writes().empty());
  // Asked again each time, and granted later.
  const int pedidos = kbc.permission_requests();
  EXPECT_GE(pedidos, 4);
  kbc.grant(true);
  EXPECT_EQ(TECPC_status(), 0x01);
  EXPECT_EQ(TECPC_inbyte(), 0x55);
  EXPECT_EQ(TECPC_inbyte(), -1);
}

TEST_F(TecPc, PrefixedDisplayByte) {
  YVISL_pc_envia_byte(0x0C, 1, 0);
  EXPECT_EQ(kbc.writes(), (std::vector<K::Write>{{0x64, 0xAD}, {0x60, 0xA0}, {0x60, 0x0C}, {0x64, 0xAE}}));
  EXPECT_EQ(TECPC_ultimo_comando, 0xAE);
  EXPECT_EQ(TECPC_ultimo_dado, 0x0C);
  kbc.clear_writes();
  TECPC_ignora_controlador = 1;
  YVISL_pc_envia_byte(0x01, 1, 0);
  EXPECT_EQ(kbc.writes(), (std::vector<K::Write>{{0x60, 0xA0}, {0x60, 0x01}}));
  kbc.clear_writes();
  YVISL_pc_envia_byte('x', 0, 0);
  EXPECT_EQ(kbc.data_hex(), "78");
}

TEST_F(TecPc, GertecCursorAndCommands) {
  fora_do_modo_display(17);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(17, 5, 2, 0, 0, 1), 1);
  EXPECT_EQ(kbc.data_hex(), "E7 C4 E8");

  fora_do_modo_display(4);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(4, 5, 2, 0, 0, 1), 1);
  EXPECT_EQ(kbc.data_hex(), "FB 09 05 02 FC");

  fora_do_modo_display(5);
  YVISL_gtec_ps2_habilita_display(5, 0);
  kbc.clear_writes();
  EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(5, 0x41, 1, 0), 1);
  EXPECT_EQ(kbc.data_hex(), "E8 DB 41 E7");
  kbc.clear_writes();
  // Already in display mode: mode 0 enters nothing, and leaves.
  EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(5, 0x42, 0, 0), 1);
  EXPECT_EQ(kbc.data_hex(), "42 E8");
  kbc.clear_writes();
  EXPECT_EQ(YVISL_gtec_ps2_limpa_display(16, 2, 0), 1);
  EXPECT_EQ(kbc.data_hex(), "0C");
  EXPECT_TRUE(kbc.bytes(K::kCommand).empty());
}

// Every byte goes to the controller as one byte: at the limit it is written,
// past it nothing is (not the prefix, not a mode byte), never its low byte.
TEST_F(TecPc, ValuesPastTheirByteWriteNothing) {
  fora_do_modo_display(4);
  TECPC_outbyte(0xFF);
  EXPECT_EQ(TECPC_comando(0xFF), 1);
  YVISL_pc_envia_byte(0xFF, 1, 0);
  EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(4, 0xFF, 2, 0), 1);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(4, 255, 255, 0, 0, 1), 1);
  EXPECT_EQ(kbc.data_hex(), "FF A0 FF FF FB 09 FF FF FC");
  kbc.clear_writes();
  for (int fora : {0x100, 0x141, -1}) {
    SCOPED_TRACE(fora);
    TECPC_outbyte(fora);
    EXPECT_EQ(TECPC_comando(fora), 0);
    YVISL_pc_envia_byte(fora, 1, 0);
    YVISL_pc_envia_byte(fora, 0, 0);
    EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(4, fora, 0, 0), 0);
    EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(4, fora, 1, 0, 0, 1), 0);
    EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(4, 1, fora, 1, 0, 1), 0);
    EXPECT_TRUE(kbc.writes().empty());
  }
  EXPECT_EQ(TECPC_ultimo_dado, 0xFC);  // the last byte written
  EXPECT_EQ(TECPC_ultimo_comando, 0xAE);
}

// Type 17 addresses a column inside its line's 64 addresses: column 64 of
// line 1 is 0xBF; column 65 would be 0xC0, line 2's first, and is refused.
TEST_F(TecPc, Type17CursorStaysInsideItsLine) {
  fora_do_modo_display(17);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(17, 64, 1, 0, 0, 1), 1);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(17, 64, 2, 0, 0, 1), 1);
  EXPECT_EQ(kbc.data_hex(), "E7 BF E8 E7 FF E8");
  kbc.clear_writes();
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(17, 65, 1, 0, 0, 1), 0);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(17, 65, 2, 0, 0, 1), 0);
  EXPECT_TRUE(kbc.writes().empty());
}

// A busy controller loses the byte; the check re-enables the keyboard with
// 0xF4 and the command is tried again, up to ten times.
TEST_F(TecPc, BusyControllerIsRetried) {
  yvrig::Clock relogio;
  relogio.auto_step_us(200000);
  fora_do_modo_display(5);
  kbc.busy_for_reads(70000);  // longer than the polls before the deadline
  EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(5, 0x41, 2, 0), 1);
  EXPECT_EQ(kbc.data_hex(), "F4 41");
  EXPECT_EQ(TECPC_houve_timeout, 0);

  kbc.clear_writes();
  kbc.busy(true);
  EXPECT_EQ(YVISL_gtec_ps2_envia_comando_simples(5, 0x41, 2, 0), 0);
  EXPECT_EQ(kbc.data_hex(), "F4 F4 F4 F4 F4 F4 F4 F4 F4 F4");
  // The prefix path ignores the time-out: the flag stays for the next check.
  kbc.clear_writes();
  YVISL_pc_envia_byte(0x01, 1, 0);
  EXPECT_TRUE(kbc.writes().empty());
  EXPECT_EQ(TECPC_houve_timeout, 1);
  EXPECT_EQ(YVISL_gtec_ps2_posic_cursor(4, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(kbc.data_hex(), "F4 F4 F4 F4 F4");
}

// The waits run on the virtual clock: about 3 s for an answer, 0.9 s after
// a passed self-test.
TEST_F(TecPc, Reset) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  kbc.answer(0xAA);
  EXPECT_EQ(TECPC_reset(), 0);
  EXPECT_EQ(kbc.data_hex(), "FF");
  kbc.answer(0xFC);
  EXPECT_EQ(TECPC_reset(), 1);
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(TECPC_reset(), 2);
  EXPECT_GE(relogio.elapsed_us() - antes, 2900000);
}

}  // namespace
