// The tests' port allocator: processes reserving at once never meet, a killed holder's ports come free, the ephemeral range and ports bound outside the tests are never handed out.
#include "ports.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "yv_spawn.hpp"
#include "yvtest.hpp"

namespace {

namespace ports = yvtest::ports;

using yvtest::Programa;

// Python's side of the protocol (ports.py) reserving the offsets in the
// folder within one range, printing the base and holding it until its input
// ends.
Programa python_reserva(const std::string& dir, const std::string& offsets, int primeiro, int ultimo) {
  const std::string programa = "import sys\nsys.path.insert(0, '" + std::filesystem::path(YV_PORTS_PY).parent_path().string() +
                               "')\nimport ports\nb = ports.reserve(" + offsets + ", d='" + dir + "', within=[(" +
                               std::to_string(primeiro) + ", " + std::to_string(ultimo) +
                               ")])\nprint(b.base, flush=True)\nsys.stdin.read()\n";
  return Programa({"python3", "-c", programa});
}

// A folder of locks of the test's own, over ports it holds in the machine's
// folder: what happens there depends on nothing else that runs.
std::string pasta_propria() {
  const std::string dir = std::filesystem::absolute("locks").string();
  std::filesystem::create_directory(dir);
  return dir;
}

// Several processes at once, each reserving blocks of two ports in a row
// among the 64 ports this test holds: every port goes to one process alone,
// though their random starts all but surely meet. Any 16 such blocks fit in
// 64 ports, however the earlier ones lie.
TEST(Ports, ProcessesReservingAtOnceNeverMeet) {
  constexpr int kProcessos = 8, kBlocos = 2, kPortas = 64;
  std::vector<int> tudo;
  for (int o = 0; o < kPortas; ++o) tudo.push_back(o);
  ports::Block meu = ports::reserve(ports::ready_folder(ports::folder()), tudo, ports::ranges());
  ASSERT_NE(meu.base, 0);
  const std::vector<ports::Range> dentro = {{meu.base, meu.base + kPortas - 1}};
  const std::string dir = pasta_propria();
  int saida[2], fim[2];
  ASSERT_EQ(::pipe(saida), 0);
  ASSERT_EQ(::pipe(fim), 0);
  std::vector<pid_t> filhos;
  for (int p = 0; p < kProcessos; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(saida[0]);
      ::close(fim[1]);
      std::vector<ports::Block> meus;
      for (int b = 0; b < kBlocos; ++b) {
        meus.push_back(ports::reserve(dir, {0, 1}, dentro));
        const int bloco[2] = {meus.back().base, meus.back().base + 1};
        if (::write(saida[1], bloco, sizeof bloco) != sizeof bloco) ::_exit(1);
      }
      char c;
      ::close(saida[1]);
      ::_exit(::read(fim[0], &c, 1) == 0 ? 0 : 1);  // holds until the parent has looked
    }
    filhos.push_back(pid);
  }
  ::close(saida[1]);
  ::close(fim[0]);
  std::vector<int> todas;
  int porta;
  while (::read(saida[0], &porta, sizeof porta) == sizeof porta) todas.push_back(porta);
  ::close(saida[0]);
  ASSERT_EQ(todas.size(), static_cast<size_t>(kProcessos * kBlocos * 2));
  EXPECT_EQ(std::set<int>(todas.begin(), todas.end()).size(), todas.size());
  for (const int p : todas) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(p >= meu.base && p < meu.base + kPortas);
    EXPECT_TRUE(ports::held(dir, p));
  }
  ::close(fim[1]);
  for (const pid_t pid : filhos) EXPECT_EQ(yv::exit_code(yv::wait_child(pid)), 0);
  meu.release();
}

// A block held by Python's side is refused to this process until its holder
// is killed; then it comes free at once.
TEST(Ports, AKilledHoldersBlockComesFree) {
  const int base = yvtest::port_block({0, 1, 2});
  const std::string dir = pasta_propria();
  Programa holder = python_reserva(dir, "(0, 1, 2)", base, base + 2);
  ASSERT_EQ(holder.linha(), std::to_string(base));
  for (int p = base; p <= base + 2; ++p) EXPECT_TRUE(ports::held(dir, p)) << p;
  ports::Block b = ports::reserve(dir, {0}, {{base, base + 2}});
  EXPECT_EQ(b.base, 0);
  holder.mata();
  b = ports::reserve(dir, {0, 1, 2}, {{base, base + 2}});
  EXPECT_EQ(b.base, base);
  b.release();
}

// The command form: the command run holds the ports it was given (through
// the exec of a shell and of another program) until it ends.
TEST(Ports, TheCommandRunHoldsItsPorts) {
  Programa run({"python3", YV_PORTS_PY, "run", "3", "sh", "-c", "echo \"$YV_PORT\"; exec cat"});
  const int base = std::atoi(run.linha().c_str());
  ASSERT_GE(base, ports::kFloor);
  for (int p = base; p <= base + 2; ++p) EXPECT_TRUE(ports::held(ports::folder(), p)) << p;
}

// Outside the ranges nothing is handed out, and within them a port some
// program binds outside the protocol (TCP or UDP) is skipped while it holds it.
TEST(Ports, EphemeralRangeAndBoundPortsAreAvoided) {
  int lo = 0, hi = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> lo >> hi;
  for (const ports::Range& r : ports::ranges()) {
    SCOPED_TRACE(r.first);
    EXPECT_LE(r.first, r.last);
    EXPECT_TRUE(r.last < lo || r.first > hi);
    EXPECT_GE(r.first, ports::kFloor);
    EXPECT_LE(r.last, ports::kTop);
  }
  const int porta = yvtest::port();
  EXPECT_TRUE(porta >= ports::kFloor && (porta < lo || porta > hi)) << porta;
  const std::string dir = pasta_propria();
  for (const int tipo : {SOCK_STREAM, SOCK_DGRAM}) {
    SCOPED_TRACE(tipo);
    const int fd = ::socket(AF_INET, tipo, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(ports::reserve(dir, {0}, {{porta, porta}}).base, 0);
    EXPECT_FALSE(ports::held(dir, porta));  // skipped, not kept
    ::close(fd);
    ports::Block b = ports::reserve(dir, {0}, {{porta, porta}});
    EXPECT_EQ(b.base, porta);
    b.release();
  }
  EXPECT_EQ(ports::reserve(dir, {0, 3}, {{porta, porta + 2}}).base, 0);  // does not fit
}

}  // namespace
