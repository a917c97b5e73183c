// The one guard every export uses so that no C++ exception crosses the C interface.
#ifndef YV_BOUNDARY_HPP
#define YV_BOUNDARY_HPP

#include <cxxabi.h>

#include <exception>
#include <utility>

namespace yv {

// Runs body() and answers its result; any exception becomes `failure`.
// Exports whose failure must also be logged pass a body that logs itself:
// the guard cannot know which channel a library writes to.
template <typename R, typename F>
R guard(R failure, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through, or the process aborts
  } catch (...) {
    return failure;
  }
}

// For exports without a result.
template <typename F>
void guard_void(F&& body) {
  try {
    std::forward<F>(body)();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
}

}  // namespace yv

#endif
