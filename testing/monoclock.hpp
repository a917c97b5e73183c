// A faster monotonic clock for the tests of libraries that time themselves out (libcurl): waits of seconds end in a fraction of that.
#ifndef YV_TEST_MONOCLOCK_HPP
#define YV_TEST_MONOCLOCK_HPP

namespace yvtest {

// From now on the monotonic clocks of the whole process run `fator` times
// faster (1 gives back the real pace); they never go back. Link
// testing/monoclock.cpp into the test program: it replaces clock_gettime,
// which every library of the process then calls. The wall clock is untouched.
// Call it while no other thread is reading the clock.
void acelera_monotonico(int fator);

}  // namespace yvtest

#endif
