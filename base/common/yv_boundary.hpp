// The one guard every export uses so that no C++ exception crosses the C interface.
#ifndef YV_BOUNDARY_HPP
#define YV_BOUNDARY_HPP

#include <exception>
#include <utility>

namespace yv {

// Runs body() and answers its result; any exception becomes `failure`.
// Exports whose failure must also be logged pass a body that logs itself:
// the guard cannot know which channel a library writes to.
template <typename R, typename F>
R guard(R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

// For exports without a result.
template <typename F>
void guard_void(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace yv

#endif
