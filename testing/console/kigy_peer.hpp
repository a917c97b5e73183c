// A presentation adopted by the checkout's listening server, for the tests of the libraries that send to the presentations.
#ifndef YV_TEST_KIGY_PEER_HPP
#define YV_TEST_KIGY_PEER_HPP

#include <poll.h>

#include <string>

#include "apresentacao.hpp"
#include "kigy.h"

namespace yvtest {

inline void pausa_real(int ms) { ::poll(nullptr, 0, ms); }

// The greeting with KIGY_flags_aplic all zero.
inline const std::string& saudacao() {
  static const std::string s = bytes({5, 0, 'L', 1, 0, 0, 0});
  return s;
}

// The checkout listens on a port of the test (number 1), and slot 0 is no client,
// so that accepted presentations take slots from 0 on. Answers the port.
inline uint16_t kigy_escuta() {
  KIGY_altera_flags(0, 0, 0);
  const uint16_t porta = port();
  KIGY_meu_numero = 1;
  KIGY_servidor_port_base = static_cast<uint16_t>(porta - 1);
  KIGY_conecta();
  return porta;
}

// Polls the checkout until it gave the connected presentation a slot and
// greeted it; reads the greeting and then bloco bytes (the start-up block).
// Answers the slot, -1 when none was given within about 2 s.
inline int kigy_adota(const Conexao& c, size_t bloco = 0) {
  uint32_t antes[4];
  for (int i = 0; i < 4; ++i) antes[i] = KIGY_le_flags(i);
  for (int k = 0; k < 2000; ++k) {
    KIGY_conecta();
    for (int i = 0; i < 4; ++i)
      if (antes[i] != KIGY_FLAG_INTERATIVA && KIGY_le_flags(i) == KIGY_FLAG_INTERATIVA) {
        const std::string ola = c.recebe(saudacao().size() + bloco);
        EXPECT_EQ(ola.substr(0, 4), saudacao().substr(0, 4));
        EXPECT_EQ(ola.size(), saudacao().size() + bloco);
        return i;
      }
    pausa_real(1);
  }
  return -1;
}

// A presentation connected to the checkout's port and adopted.
inline Conexao kigy_apresentacao(uint16_t porta, size_t bloco = 0) {
  Conexao c = conecta(porta);
  EXPECT_TRUE(c.ok());
  EXPECT_GE(kigy_adota(c, bloco), 0);
  return c;
}

}  // namespace yvtest

#endif
