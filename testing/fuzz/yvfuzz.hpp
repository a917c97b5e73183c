// Helpers shared by the fuzz targets: a failed property aborts with its
// reason, a scratch folder per input, and the files found under a folder.
#ifndef YV_FUZZ_HPP
#define YV_FUZZ_HPP

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace yvfuzz {

// A property that must hold beyond "no crash": a failure is a finding.
#define YVFUZZ_CHECK(cond)                                                              \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

inline void write_file(const std::string& path, std::string_view data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every path under `dir` (files and folders), relative to it.
inline std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.insert(std::filesystem::relative(it->path(), dir, ec).string());
  return out;
}

// `from` copied to `to` with all it holds. libFuzzer's time-out alarm
// interrupts system calls without restarting them, and std::filesystem::copy
// gives up on an interrupted sendfile: an interrupted copy starts again.
inline void copy_tree(const std::string& from, const std::string& to) {
  for (;;) {
    std::error_code ec;
    std::filesystem::remove_all(to, ec);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (!ec) return;
    if (ec != std::errc::interrupted) throw std::filesystem::filesystem_error("copy_tree", from, to, ec);
  }
}

// A fresh, empty folder for one input, made the working directory while the
// input runs and removed with everything in it afterwards. The runner gives
// libFuzzer absolute paths, so changing directory does not disturb it.
class Scratch {
 public:
  Scratch() : origin_(std::filesystem::current_path()), dir_(origin_ / "scratch") {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    std::filesystem::create_directory(dir_);
    std::filesystem::current_path(dir_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::current_path(origin_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path() const { return dir_.string(); }

 private:
  std::filesystem::path origin_;
  std::filesystem::path dir_;
};

}  // namespace yvfuzz

#endif
