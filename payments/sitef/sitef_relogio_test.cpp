// The bridge's clock shim hands the call to the C library's clock, without the device rig in the program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <time.h>

#include <cerrno>
#include <string>

#include "sitef.h"
#include "yvtest.hpp"

namespace {

using Relogio = int (*)(clockid_t, struct timespec*);

// The bridge's own definition (the program's lookup would find the
// sanitizer's first).
Relogio do_bridge() {
  void* h = dlopen((yvtest::libdir() + "/libyvsitef.so.u64").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return nullptr;
  auto f = reinterpret_cast<Relogio>(dlsym(h, "clock_gettime"));
  dlclose(h);
  return f;
}

}  // namespace

TEST(SitefRelogio, ForwardsToTheCLibrary) {
  ASSERT_STREQ(YCLISTF_versao_da_biblioteca(), "YCLISTF 1.11.0");  // keeps the bridge linked
  const Relogio f = do_bridge();
  ASSERT_NE(f, nullptr);
  struct timespec t {};
  ASSERT_EQ(f(CLOCK_REALTIME, &t), 0);
  EXPECT_LE(std::llabs(static_cast<long long>(t.tv_sec) - static_cast<long long>(::time(nullptr))), 2);
  struct timespec m1 {}, m2 {};
  ASSERT_EQ(f(CLOCK_MONOTONIC, &m1), 0);
  ASSERT_EQ(f(CLOCK_MONOTONIC, &m2), 0);
  EXPECT_GE(m2.tv_sec * 1000000000LL + m2.tv_nsec, m1.tv_sec * 1000000000LL + m1.tv_nsec);
  // A bad clock is the C library's answer, never "not implemented".
  errno = 0;
  EXPECT_EQ(f(static_cast<clockid_t>(12345), &t), -1);
  EXPECT_EQ(errno, EINVAL);
}
