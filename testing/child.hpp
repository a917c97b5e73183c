// A second program for tests of what two processes do to one another: a
// forked child that runs the requests it is sent, one at a time, through a
// function the test gives, and sends each answer back. Forked, never a
// thread: its locks, descriptors and memory are its own, as another
// program's are. It ends as a program that exits (end, or the object
// gone) or is killed with SIGKILL (kill), and every wait for it is bounded.
#ifndef YV_TESTING_CHILD_HPP
#define YV_TESTING_CHILD_HPP

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace yvtest {

class Child {
 public:
  // run: called in the child for every request, its result sent back.
  explicit Child(std::function<std::string(const std::string&)> run) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      ADD_FAILURE() << "socketpair: " << std::strerror(errno);
      return;
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // A parent gone ends the child too; the end of its socket cannot tell,
      // since a sibling forked later holds a copy of it.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
      ::close(pair[0]);
      std::string request;
      while (receive(pair[1], request, -1) && request != kEnd && send_all(pair[1], run(request))) {
      }
      ::_exit(0);
    }
    ::close(pair[1]);
    fd_ = pair[0];
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  }
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The child's answer; a test failure (and "") when it gives none.
  std::string call(const std::string& request) {
    std::string answer;
    if (fd_ < 0 || !send_all(fd_, request) || !receive(fd_, answer, kBoundMs)) {
      ADD_FAILURE() << "the child did not answer: " << request;
      return "";
    }
    return answer;
  }
  // Ends the child as a program that exits, and reaps it: its exit status
  // as waitpid gives it, -1 when it is gone already.
  int end() { return reap(false); }
  // Kills it with SIGKILL, as a crash would, and reaps it.
  void kill() { (void)reap(true); }

 private:
  // Long enough for any request of a test under the sanitizers; only a
  // child that hangs meets it.
  static constexpr int kBoundMs = 120000;
  // The request that ends the child as a program that exits.
  static constexpr char kEnd[] = "\xFF(end)";

  int reap(bool with_kill) {
    if (pid_ > 0 && with_kill) ::kill(pid_, SIGKILL);
    if (pid_ > 0 && !with_kill && fd_ >= 0) (void)send_all(fd_, kEnd);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return -1;
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  // MSG_NOSIGNAL: a peer gone is an answer false, not a SIGPIPE.
  static bool send_all(int fd, const std::string& s) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::string frame(reinterpret_cast<const char*>(&n), sizeof n);
    frame += s;
    for (size_t done = 0; done < frame.size();) {
      const ssize_t k = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += static_cast<size_t>(k);
    }
    return true;
  }
  static bool read_all(int fd, char* p, size_t n, int bound_ms) {
    while (n > 0) {
      pollfd pf{fd, POLLIN, 0};
      const int r = ::poll(&pf, 1, bound_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t k = ::recv(fd, p, n, 0);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      p += k;
      n -= static_cast<size_t>(k);
    }
    return true;
  }
  static bool receive(int fd, std::string& s, int bound_ms) {
    uint32_t n = 0;
    if (!read_all(fd, reinterpret_cast<char*>(&n), sizeof n, bound_ms)) return false;
    s.assign(n, '\0');
    return read_all(fd, s.data(), n, bound_ms);
  }

  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace yvtest

#endif
