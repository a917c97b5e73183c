// A small disk of a test's own: a tmpfs of a given size mounted on a folder
// of the working directory while the object lives, so that a writer meets a
// full disk for real (ENOSPC at the write that finds no room). Mounting
// takes root, as CI runs the tests; where it is not permitted, ok() is
// false and motivo() says why, for the test to skip:
//   yvtest::Tmpfs disco("disco", 64 * 1024);
//   if (!disco.ok()) GTEST_SKIP() << disco.motivo();
#ifndef YV_TEST_TMPFS_HPP
#define YV_TEST_TMPFS_HPP

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "yv_file.hpp"

namespace yvtest {

class Tmpfs {
 public:
  Tmpfs(const std::string& pasta, std::size_t bytes) : pasta_(std::filesystem::absolute(pasta).string()) {
    std::filesystem::create_directories(pasta_);
    const std::string opcoes = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("yvtest", pasta_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, opcoes.c_str()) != 0) {
      motivo_ = "a tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) + "): the test needs root";
      return;
    }
    montado_ = true;
  }
  ~Tmpfs() {
    if (montado_) ::umount2(pasta_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool ok() const { return montado_; }
  const std::string& motivo() const { return motivo_; }

  // Bytes a file may still take.
  std::size_t livres() const {
    struct statvfs s {};
    if (::statvfs(pasta_.c_str(), &s) != 0) return 0;
    return static_cast<std::size_t>(s.f_bavail) * s.f_frsize;
  }
  // Fills the disk with the file `nome` until `bytes` (whole pages) stay
  // free: true when they are all that is free.
  bool deixa_livres(const std::string& nome, std::size_t bytes) {
    const std::size_t agora = livres();
    if (agora < bytes) return false;
    const std::string enche(agora - bytes, 'x');
    const int fd = ::open((pasta_ + "/" + nome).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool escreveu = yv::write_all(fd, enche.data(), enche.size());
    return ::close(fd) == 0 && escreveu && livres() == bytes;
  }

 private:
  std::string pasta_;
  std::string motivo_;
  bool montado_ = false;
};

}  // namespace yvtest

#endif
