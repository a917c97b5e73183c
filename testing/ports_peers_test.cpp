// The peers of a test run hold their ports from the tests' allocator for as long as they run, though the fixtures that started them have ended.
#include <gtest/gtest.h>

#include "peer.hpp"
#include "ports.hpp"
#include "rabbitmq_teste.hpp"

namespace {

namespace ports = yvtest::ports;

// Every peer of the run holds its port for as long as it runs, though the
// fixture that started it has ended: the peers of testing/peers (a Python
// server, and openssl run by a shell), and the broker's three ports.
TEST(Ports, PeersHoldTheirPorts) {
  for (const char* nome : {"http", "tls"}) {
    SCOPED_TRACE(nome);
    yvtest::Peer p(nome);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(ports::held(ports::folder(), p.port()));
  }
  yvtest::Broker b;
  ASSERT_TRUE(b.ok());
  for (int p = b.porta; p <= b.porta + 2; ++p) EXPECT_TRUE(ports::held(ports::folder(), p)) << p;
}

}  // namespace
