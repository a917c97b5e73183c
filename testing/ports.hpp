// Loopback ports for tests, fuzz targets and peers: outside the kernel's
// ephemeral range, free when handed out, and reserved against every other
// test process of the machine by one lock file per port (testing/ports.py
// keeps the same files for the peers and scripts).
//
// The protocol, shared with ports.py:
//  - the folder is /tmp/yvtest-ports, the same for every build and run of
//    the machine; port p's lock file is its decimal number in it;
//  - a process holds p while it holds flock(LOCK_EX) on that file, so the
//    reservation ends with the process, however it ends;
//  - the ports handed out lie from kFloor up, outside the range of
//    /proc/sys/net/ipv4/ip_local_port_range, and each one is bound once
//    (TCP and UDP, IPv4 and IPv6) before it is handed out, since a program
//    outside the tests may hold it;
//  - a port a test must use by number (a library's default) lies below
//    kFloor and is taken through the same lock file (hold_port), so it waits
//    only for another test of that same port.
#ifndef YV_TEST_PORTS_HPP
#define YV_TEST_PORTS_HPP

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace yvtest {

namespace ports {

// The numbers tests name themselves (29999, 11011, 8877 ...) lie below: no
// reservation of the allocator ever meets them.
constexpr int kFloor = 30000;
constexpr int kTop = 65535;

inline const char* folder() { return "/tmp/yvtest-ports"; }

struct Range {
  int first, last;
};

// [kFloor, kTop] without the kernel's ephemeral range.
inline std::vector<Range> ranges() {
  int lo = 32768, hi = 60999;  // the kernel's default, should /proc not say
  std::ifstream f("/proc/sys/net/ipv4/ip_local_port_range");
  int a = 0, b = 0;
  if (f >> a >> b) {
    lo = a;
    hi = b;
  }
  std::vector<Range> out;
  if (lo - 1 >= kFloor) out.push_back({kFloor, lo - 1});
  if (hi + 1 <= kTop) out.push_back({hi + 1 > kFloor ? hi + 1 : kFloor, kTop});
  return out;
}

// The folder, made once by whichever user comes first and open to all, the
// sticky bit keeping each user's files from the others.
inline std::string ready_folder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 01777) == 0) ::chmod(dir.c_str(), 01777);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("test port folder " + dir + " is not a folder");
  return dir;
}

// The lock of one port in the folder: the open file, or -1 when another
// process holds it and wait is false. Another user's file in a sticky folder
// may not be opened with O_CREAT (fs.protected_regular), hence the two steps;
// a file removed or replaced while it was being locked is locked again.
inline int lock(const std::string& dir, int port, bool wait) {
  const std::string path = dir + "/" + std::to_string(port);
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT)
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST || errno == ENOENT) continue;
      throw std::runtime_error("test port lock " + path + " cannot be opened");
    }
    int r;
    while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(fd);
      if (errno == EWOULDBLOCK) return -1;
      throw std::runtime_error("test port lock " + path + " cannot be locked");
    }
    struct stat mine {}, now {};
    if (::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &now) == 0 && mine.st_dev == now.st_dev &&
        mine.st_ino == now.st_ino)
      return fd;
    ::close(fd);
  }
}

// Whether some process holds the port's lock in the folder (taken and
// let go again when none does).
inline bool held(const std::string& dir, int port) {
  const int fd = lock(dir, port, false);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

// Whether nothing holds the port: it binds on every address for TCP and UDP,
// over IPv4 and IPv6 (where the machine has it). Without address reuse a
// connection of a closed server that lingers in TIME_WAIT counts as holding
// the port, since the server a test starts may not reuse addresses either.
inline bool bindable(int port, bool reuse) {
  for (const int family : {AF_INET, AF_INET6}) {
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
      const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        if (family == AF_INET6) continue;
        return false;
      }
      const int um = 1;
      if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
      int r = 0;
      if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        r = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &um, sizeof um);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        r = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      }
      const int e = errno;
      ::close(fd);
      // A machine whose IPv6 is switched off may refuse the address itself.
      if (r != 0 && (family == AF_INET || e == EADDRINUSE || e == EACCES)) return false;
    }
  }
  return true;
}

// A block reserved by this process: base + each offset, its locks in fds.
struct Block {
  int base = 0;
  std::vector<int> fds;
  void release() {
    for (const int fd : fds) ::close(fd);
    fds.clear();
    base = 0;
  }
};

// The first base, from a random start, whose ports base + offset all lie in
// one of the ranges and are locked and bound here; base 0 when there is none.
inline Block reserve(const std::string& dir, const std::vector<int>& offsets, const std::vector<Range>& within) {
  int span = 0;
  for (const int o : offsets) {
    if (o < 0) throw std::invalid_argument("test port offsets are never negative");
    if (o > span) span = o;
  }
  const auto bases_in = [span](const Range& r) { return r.last - span >= r.first ? r.last - span - r.first + 1 : 0; };
  int bases = 0;
  for (const Range& r : within) bases += bases_in(r);
  Block b;
  if (offsets.empty() || bases == 0) return b;
  std::random_device seed;
  const int start = static_cast<int>(seed() % static_cast<unsigned>(bases));
  for (int k = 0; k < bases; ++k) {
    int base = (start + k) % bases;
    for (const Range& r : within) {
      const int n = bases_in(r);
      if (base < n) {
        base += r.first;
        break;
      }
      base -= n;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < offsets.size(); ++i) {
      const int fd = lock(dir, base + offsets[i], false);
      if (fd < 0) ok = false;
      else b.fds.push_back(fd);
    }
    for (size_t i = 0; ok && i < offsets.size(); ++i) ok = bindable(base + offsets[i], false);
    if (ok) {
      b.base = base;
      return b;
    }
    b.release();
  }
  return b;
}

// The locks this process keeps until it ends.
inline void keep(Block& b) {
  static std::mutex m;
  static std::vector<int> kept;
  std::lock_guard<std::mutex> l(m);
  kept.insert(kept.end(), b.fds.begin(), b.fds.end());
  b.fds.clear();
}

}  // namespace ports

// A base port of this process whose ports base + each offset (a server
// that listens on several ports derived from one: {0, 256, 259}) are all
// reserved until the process ends. Throws std::runtime_error when the
// machine has no such block left.
inline uint16_t port_block(std::initializer_list<int> offsets) {
  const std::string dir = ports::ready_folder(ports::folder());
  ports::Block b = ports::reserve(dir, offsets, ports::ranges());
  if (b.base == 0)
    throw std::runtime_error("no free block of test ports from " + std::to_string(ports::kFloor) +
                             " outside ip_local_port_range");
  ports::keep(b);
  return static_cast<uint16_t>(b.base);
}

// One loopback port reserved for this process until it ends.
inline uint16_t port() { return port_block({0}); }

// The given port, for a test that must use that very number (a library's
// default): waits while another test holds it, then keeps it until this
// process ends. False, and nothing kept, when a program outside the tests
// holds the port (bound or listening; a connection of the last test's server
// lingering in TIME_WAIT does not count, as a server reusing addresses
// listens beside it).
inline bool hold_port(uint16_t port) {
  const std::string dir = ports::ready_folder(ports::folder());
  ports::Block b;
  b.fds.push_back(ports::lock(dir, port, true));
  if (!ports::bindable(port, true)) {
    b.release();
    return false;
  }
  ports::keep(b);
  return true;
}

}  // namespace yvtest

#endif
