// The rig itself: the device redirect, the modem lines, the devices and the
// virtual clock, seen from a program that uses the plain system calls.
#include "rig.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string read_now(int fd) {
  char buf[256];
  ssize_t k = ::read(fd, buf, sizeof buf);
  return k > 0 ? std::string(buf, static_cast<size_t>(k)) : std::string();
}

}  // namespace

// Opening the port path reaches the Line's terminal both ways; other paths
// still open the real files.
TEST(Rig, RedirectsTheDevicePath) {
  yvrig::Line line(3);
  EXPECT_EQ(line.path(), "/dev/ttyS2");
  int fd = ::open("/dev/ttyS2", O_RDWR | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(line.opens(), 1);
  ASSERT_EQ(::write(fd, "ping", 4), 4);
  EXPECT_EQ(line.receive(), "ping");
  EXPECT_EQ(line.send("pong"), 4u);
  EXPECT_EQ(read_now(fd), "pong");
  ::close(fd);

  FILE* f = std::fopen("/dev/ttyS2", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("stdio", f);
  std::fclose(f);
  EXPECT_EQ(line.receive(), "stdio");
  EXPECT_EQ(line.opens(), 2);

  int other = ::open("probe.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(other, 0);
  ::close(other);
  EXPECT_EQ(line.opens(), 2);
}

// The modem requests answer the device's lines and record the host's.
TEST(Rig, ModemLines) {
  yvrig::Line line(1);
  int fd = ::open("/dev/ttyS0", O_RDWR | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  int bits = 0;
  ASSERT_EQ(::ioctl(fd, TIOCMGET, &bits), 0);
  EXPECT_TRUE(bits & TIOCM_CTS);
  EXPECT_TRUE(bits & TIOCM_DSR);
  EXPECT_FALSE(bits & TIOCM_RTS);
  line.set_cts(false);
  ASSERT_EQ(::ioctl(fd, TIOCMGET, &bits), 0);
  EXPECT_FALSE(bits & TIOCM_CTS);

  bits |= TIOCM_RTS | TIOCM_CTS;  // input lines cannot be set by the host
  ASSERT_EQ(::ioctl(fd, TIOCMSET, &bits), 0);
  int dtr = TIOCM_DTR;
  ASSERT_EQ(::ioctl(fd, TIOCMBIS, &dtr), 0);
  ASSERT_EQ(::ioctl(fd, TIOCMBIC, &dtr), 0);
  EXPECT_TRUE(line.rts());
  EXPECT_FALSE(line.dtr());
  ASSERT_EQ(::ioctl(fd, TIOCMGET, &bits), 0);
  EXPECT_FALSE(bits & TIOCM_CTS);
  std::vector<yvrig::Line::Change> want = {{"RTS", true}, {"DTR", true}, {"DTR", false}};
  EXPECT_EQ(line.changes(), want);
  ::close(fd);
}

// A stalled device takes nothing; released, it gets exactly the host's bytes.
TEST(Rig, StallHoldsTheHostOutput) {
  yvrig::Line line(2);
  int fd = ::open("/dev/ttyS1", O_RDWR | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  line.stall(true);
  EXPECT_LT(::write(fd, "x", 1), 1);
  line.stall(false);
  ASSERT_EQ(::write(fd, "after", 5), 5);
  EXPECT_EQ(line.receive(), "after");
  ::close(fd);
}

// A step device answers inside step(); a thread device on its own.
TEST(Rig, Devices) {
  yvrig::Line line(1);
  int fd = ::open("/dev/ttyS0", O_RDWR | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  line.on_step([](yvrig::Line& l, std::string_view in) {
    if (!in.empty()) l.send("<" + std::string(in) + ">");
  });
  ASSERT_EQ(::write(fd, "a", 1), 1);
  yvrig::step();
  EXPECT_EQ(read_now(fd), "<a>");
  line.on_step(nullptr);

  {
    yvrig::DeviceThread dev(line, [](yvrig::Line& l, std::string_view in) {
      if (!in.empty()) l.send(std::string(in.size(), '!'));
    });
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    std::string got;
    for (int i = 0; i < 2000 && got.size() < 3; ++i) {
      ::usleep(1000);
      got += read_now(fd);
    }
    EXPECT_EQ(got, "!!!");
  }
  ::close(fd);
}

// The virtual clock: readings stand still until advanced, sleeps of the
// driving thread advance it at once and run the step devices.
TEST(Rig, VirtualClock) {
  yvrig::Line line(1);
  int steps = 0;
  line.on_step([&](yvrig::Line&, std::string_view) { ++steps; });
  yvrig::Clock clock(1700000000);
  EXPECT_EQ(::time(nullptr), 1700000000);
  clock.advance_ms(2500);
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  EXPECT_EQ(tv.tv_sec, 1700000002);
  EXPECT_EQ(tv.tv_usec, 500000);
  struct timespec m0, m1;
  ::clock_gettime(CLOCK_MONOTONIC, &m0);
  ::sleep(3600);  // an hour, at once
  ::usleep(1000);
  ::clock_gettime(CLOCK_MONOTONIC, &m1);
  EXPECT_EQ((m1.tv_sec - m0.tv_sec) * 1000000 + (m1.tv_nsec - m0.tv_nsec) / 1000, 3600001000);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(::time(nullptr), 1700003602);

  clock.auto_step_us(1000);
  ::gettimeofday(&tv, nullptr);
  struct timeval tv2;
  ::gettimeofday(&tv2, nullptr);
  EXPECT_EQ((tv2.tv_sec - tv.tv_sec) * 1000000 + (tv2.tv_usec - tv.tv_usec), 1000);
}

// The simulated keyboard controller: permission, status bits, queued answers
// and the writes in order; the machine's ioperm is never granted.
TEST(Rig, PcKeyboardController) {
  using K = yvrig::PcKeyboardController;
  EXPECT_EQ(K::ioperm(0x60, 5, 1), -1);  // no controller
  EXPECT_EQ(::ioperm(0x60, 5, 1), -1);
  {
    K kbc;
    EXPECT_EQ(K::ioperm(0x60, 5, 1), 0);
    EXPECT_EQ(K::ioperm(0x61, 1, 1), -1);  // not both ports
    kbc.grant(false);
    EXPECT_EQ(K::ioperm(0x60, 5, 1), -1);
    EXPECT_EQ(kbc.permission_requests(), 3);

    EXPECT_EQ(K::inb(0x64), 0);
    kbc.answer(0xAA);
    kbc.answer(0xFC);
    EXPECT_EQ(K::inb(0x64), 0x01);
    EXPECT_EQ(K::inb(0x60), 0xAA);
    EXPECT_EQ(K::inb(0x60), 0xFC);
    EXPECT_EQ(K::inb(0x64), 0);
    kbc.busy_for_reads(2);
    EXPECT_EQ(K::inb(0x64), 0x02);
    EXPECT_EQ(K::inb(0x64), 0x02);
    EXPECT_EQ(K::inb(0x64), 0);
    kbc.busy(true);
    EXPECT_EQ(K::inb(0x64), 0x02);

    K::outb(0xAD, 0x64);
    K::outb(0xA0, 0x60);
    K::outb(0x0C, 0x60);
    EXPECT_EQ(kbc.writes(), (std::vector<K::Write>{{0x64, 0xAD}, {0x60, 0xA0}, {0x60, 0x0C}}));
    EXPECT_EQ(kbc.data_hex(), "A0 0C");
    kbc.clear_writes();
    EXPECT_TRUE(kbc.writes().empty());
  }
  K::outb(0x01, 0x60);  // no controller: dropped
}
