// A program that defines the receive hooks gets the bytes of a port with
// special handling, with the port lock released while each hook runs.
#include <gtest/gtest.h>

#include <string>

#include "rig.hpp"
#include "serport.h"

namespace {
std::string g_rec1, g_rest;
int g_handler = 0;
int g_cleared = 0;
}  // namespace

// Consumes the letters; everything else goes on to trata_byte_recebido. An
// 'E' is echoed from inside the hook, which needs the lock released.
extern "C" __attribute__((visibility("default"))) int SERPORT_tratou_byte_rec1(int handler, int byte) {
  g_handler = handler;
  g_rec1 += static_cast<char>(byte);
  if (byte == 'E') nSERIALtransm(1, 'e');
  return (byte >= 'A' && byte <= 'Z') ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void SERPORT_trata_byte_recebido(int, int byte) {
  g_rest += static_cast<char>(byte);
}

extern "C" __attribute__((visibility("default"))) void SERPORT_limpa_aux_rx(int) { ++g_cleared; }

TEST(SerportHooks, SpecialHandlingReachesTheProgramHooks) {
  yvrig::Line line(1);
  nSERIALconf(1, 7, 1, 0, 8, 0);
  EXPECT_EQ(g_cleared, 1);
  nSERIALiniciaRX(1);
  EXPECT_EQ(g_cleared, 2);
  ASSERT_EQ(SERPORT_tratamento_especial(1, 5), 0);
  line.send("AbE1");
  SERPORT_escalador();
  EXPECT_EQ(g_rec1, "AbE1");
  EXPECT_EQ(g_rest, "b1");
  EXPECT_EQ(g_handler, 5);
  EXPECT_EQ(nSERIALleRX(1), -1);  // nothing went to the ring
  SERPORT_escalador();
  EXPECT_EQ(line.receive(), "e");
}
