// Exit handlers that belong to the library registering them, so that they
// never run after the library is unloaded.
#ifndef YV_EXIT_HPP
#define YV_EXIT_HPP

#include <cxxabi.h>

// Each shared library (and program) has its own, hidden: the handle that
// ties a handler to the object whose code it is.
extern "C" void* __dso_handle;

namespace yv {

// Runs handler(arg) when the process ends or the calling library is
// unloaded, whichever comes first; true once registered. std::atexit from a
// library means the same with glibc, but ThreadSanitizer's atexit hands the
// handler to the process, to run at its end after an unload, in code no
// longer mapped. Hidden, so that each library's copy takes its own
// &__dso_handle.
__attribute__((visibility("hidden"))) inline bool at_library_exit(void (*handler)(void*),
                                                                  void* arg = nullptr) noexcept {
  return abi::__cxa_atexit(handler, arg, &__dso_handle) == 0;
}

}  // namespace yv

#endif
