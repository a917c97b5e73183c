// Helpers shared by the tests: files in the working directory, the library folder.
#ifndef YV_TEST_HPP
#define YV_TEST_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace yvtest {

inline void write_file(const std::string& path, std::string_view data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder where every built library lies (set by the test runner).
inline std::string libdir() {
  const char* d = std::getenv("YV_LIBDIR");
  return d != nullptr ? d : ".";
}

// A library of the library folder loaded by file name, as the POS loads a
// driver; closed when the object goes. A missing symbol fails the test.
class Library {
 public:
  explicit Library(const std::string& file) : h_(dlopen((libdir() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (h_ != nullptr) dlclose(h_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return h_ != nullptr; }
  template <typename F>
  F sym(const char* name) const {
    void* p = h_ != nullptr ? dlsym(h_, name) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
  }

 private:
  void* h_;
};

}  // namespace yvtest

#endif
