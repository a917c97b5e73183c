// Helpers shared by the tests: files in the working directory, the library folder.
#ifndef YV_TEST_HPP
#define YV_TEST_HPP

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ports.hpp"
#include "yv_spawn.hpp"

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

// Every file of a folder, concatenated in directory order; empty when the
// folder is missing (a log channel's folder, say).
inline std::string read_folder(const std::string& dir) {
  std::string all;
  if (!std::filesystem::exists(dir)) return all;
  for (const auto& f : std::filesystem::directory_iterator(dir)) all += read_file(f.path().string());
  return all;
}

// Points the logger's base folder (GENLOGER.CFG) at "base" in the working
// directory, so a test reads what its library logged.
inline void log_base_here() {
  std::filesystem::create_directory("base");
  write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
}

// The folder where every built library lies (set by the test runner).
inline std::string libdir() {
  const char* d = std::getenv("YV_LIBDIR");
  return d != nullptr ? d : ".";
}

// A library of the library folder loaded by file name, as the POS loads a
// driver (a path with a '/' is loaded as it stands); closed when the object
// goes. A missing symbol fails the test.
class Library {
 public:
  explicit Library(const std::string& file)
      : h_(dlopen((file.find('/') == std::string::npos ? libdir() + "/" + file : file).c_str(),
                  RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (h_ != nullptr) dlclose(h_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return h_ != nullptr; }
  // Whether the library exports the name (no test failure when it does not).
  bool has(const char* name) const { return h_ != nullptr && dlsym(h_, name) != nullptr; }
  template <typename F>
  F sym(const char* name) const {
    void* p = h_ != nullptr ? dlsym(h_, name) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
  }

 private:
  void* h_;
};

// A library folder of the test's own, "libs" in the working directory: a
// link to every file of the library folder, except that each name of the
// list links to another file of the library folder instead, or is left out
// when mapped to "". A library loaded from it (before any of its neighbours
// is loaded from the real folder) finds these neighbours through its
// RUNPATH: a maker's library missing, or replaced by a variant.
class LibraryFolder {
 public:
  explicit LibraryFolder(std::initializer_list<std::pair<std::string, std::string>> lista)
      : dir_(std::filesystem::absolute("libs").string()) {
    const std::map<std::string, std::string> trocas(lista.begin(), lista.end());
    namespace fs = std::filesystem;
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(libdir())) {
      const std::string nome = e.path().filename().string();
      auto t = trocas.find(nome);
      const std::string alvo = t == trocas.end() ? nome : t->second;
      if (!alvo.empty()) fs::create_symlink(fs::path(libdir()) / alvo, fs::path(dir_) / nome);
    }
    for (const auto& [nome, alvo] : trocas) {
      if (!alvo.empty() && !fs::exists(fs::path(dir_) / nome))
        fs::create_symlink(fs::path(libdir()) / alvo, fs::path(dir_) / nome);
    }
  }
  // The path of a file of the folder, for Library.
  std::string operator/(const std::string& file) const { return dir_ + "/" + file; }

 private:
  std::string dir_;
};

// While it lives, a thread of its own exchanges each pair of names
// (renameat2 with RENAME_EXCHANGE, so each name always exists) and exchanges
// them back, again and again: a file or folder and a link planted beside it
// trade places while the code under test resolves and opens them. Every
// pair has been exchanged at least once by the time the object is gone, and
// is back as it was.
class NameSwapper {
 public:
  explicit NameSwapper(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)), thread_([this] { run(); }) {}
  ~NameSwapper() {
    stop_ = true;
    thread_.join();
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  // Exchanges that failed (a name missing, say): each one a fault of the test.
  int failures() const { return failures_; }
  long rounds() const { return rounds_; }

 private:
  void run() {
    do {
      for (int twice = 0; twice < 2; ++twice)
        for (const auto& [a, b] : pairs_)
          if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) ++failures_;
      ++rounds_;
    } while (!stop_);
  }
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::atomic<bool> stop_{false};
  std::atomic<int> failures_{0};
  std::atomic<long> rounds_{0};
  std::thread thread_;
};

// While it lives, the files this process writes cannot grow past `bytes`
// (RLIMIT_FSIZE), and a write beyond fails instead of raising SIGXFSZ: a
// full disk where a test needs one.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : sinal_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &antes_);
    rlimit limite = antes_;
    limite.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limite);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &antes_);
    std::signal(SIGXFSZ, sinal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit antes_{};
  void (*sinal_)(int);
};

// A loopback port that refuses every connection until the test program
// ends: bound and never listening, and held, so that no other program can
// take it between the test's choosing it and its connecting (a port freed
// again for the purpose may be taken and answered by a stranger).
inline uint16_t refused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    ADD_FAILURE() << "no loopback port to hold";
    if (fd >= 0) ::close(fd);
    return 0;
  }
  return ntohs(a.sin_port);
}

// A program of the test (a peer of its own, say) with its input and output
// on pipes: it ends at the end of its input, or killed; the destructor ends
// it and waits for it.
class Programa {
 public:
  explicit Programa(const std::vector<std::string>& args) {
    int entrada[2], saida[2];
    if (::pipe2(entrada, O_CLOEXEC) != 0 || ::pipe2(saida, O_CLOEXEC) != 0) return;
    pid_ = yv::spawn(args, true, entrada[0], saida[1]).pid;
    ::close(entrada[0]);
    ::close(saida[1]);
    escreve_ = entrada[1];
    le_ = saida[0];
  }
  ~Programa() {
    termina();
    if (le_ >= 0) ::close(le_);
  }
  Programa(const Programa&) = delete;
  Programa& operator=(const Programa&) = delete;
  // Text to its input.
  bool escreve(std::string_view texto) {
    while (!texto.empty() && escreve_ >= 0) {
      const ssize_t n = ::write(escreve_, texto.data(), texto.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      texto.remove_prefix(static_cast<size_t>(n));
    }
    return texto.empty();
  }
  // The next line it wrote; empty when it ended first.
  std::string linha() {
    std::string s;
    char c;
    while (::read(le_, &c, 1) == 1 && c != '\n') s += c;
    return s;
  }
  void mata() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    termina();
  }
  void termina() {
    if (escreve_ >= 0) ::close(escreve_);
    escreve_ = -1;
    if (pid_ > 0) yv::wait_child(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int escreve_ = -1, le_ = -1;
};

}  // namespace yvtest

#endif
