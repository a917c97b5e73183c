// A faster monotonic clock for the tests of libraries that time themselves out (libcurl): waits of seconds end in a fraction of that.
#ifndef YV_TEST_MONOCLOCK_HPP
#define YV_TEST_MONOCLOCK_HPP

#include <atomic>
#include <functional>
#include <thread>

namespace yvtest {

// From now on the monotonic clocks of the whole process run `fator` times
// faster (1 gives back the real pace); they never go back, and the pace may
// change while other threads read the clock. Link testing/monoclock.cpp
// into the test program: it replaces clock_gettime, which every library of
// the process then calls. The wall clock is untouched.
void acelera_monotonico(int fator);

// The clock at `fator` times its pace from the moment `pronto` holds
// (looked at every 2 ms on a thread of its own), and at the real pace again
// once the object is gone. A case whose outcome depends on how far a
// request got before a time-out fires (its peer must hold it first) starts
// the faster clock only when it has got there, so the outcome is the same
// on a fast machine and on a loaded one; `pronto` never holding leaves the
// real pace, and the case waits its real time-out.
class AceleraQuando {
 public:
  AceleraQuando(int fator, std::function<bool()> pronto);
  ~AceleraQuando();
  AceleraQuando(const AceleraQuando&) = delete;
  AceleraQuando& operator=(const AceleraQuando&) = delete;
  // True once the faster pace began.
  bool acelerou() const { return acelerou_.load(); }

 private:
  std::atomic<bool> fim_{false};
  std::atomic<bool> acelerou_{false};
  std::thread vigia_;
};

}  // namespace yvtest

#endif
