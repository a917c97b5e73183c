// Helpers shared by the tests: files in the working directory, the library folder.
#ifndef YV_TEST_HPP
#define YV_TEST_HPP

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

}  // namespace yvtest

#endif
