// Whole-file helpers shared by every library: read a file, write one atomically.
#ifndef YV_FILE_HPP
#define YV_FILE_HPP

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace yv {

// The whole contents, or nothing when the file cannot be opened or read.
inline std::optional<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

inline bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Replaces the file so that a reader, or the disk after a power cut, sees
// either the old contents or the new, never a mix: temporary file in the same
// directory, write, sync, rename, sync the directory.
inline bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode = 0666) {
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = write_all(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::string dir = ".";
  if (auto slash = path.rfind('/'); slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Opens a file of a served folder only where its resolved path (every link
// followed) stays inside the folder, so that a link planted there reaches
// nothing outside it. The descriptor, or -1 with errno: EXDEV when the path
// leads outside (the kernel's word for an escape from a folder), else what
// resolving or opening gave (ENOENT for a missing file or a dangling link).
// The resolved path is opened without following a last link, so a link
// swapped in after the check is refused too.
inline int open_inside(const std::string& folder, const std::string& path, int flags = O_RDONLY) {
  struct Resolved {
    char* p;
    ~Resolved() { std::free(p); }
  };
  Resolved base{::realpath(folder.empty() ? "/" : folder.c_str(), nullptr)};
  if (base.p == nullptr) return -1;
  Resolved target{::realpath(path.c_str(), nullptr)};
  if (target.p == nullptr) return -1;
  const std::string_view b(base.p), t(target.p);
  const bool inside = b == "/" || (t.substr(0, b.size()) == b && (t.size() == b.size() || t[b.size()] == '/'));
  if (!inside) {
    errno = EXDEV;
    return -1;
  }
  return ::open(target.p, flags | O_NOFOLLOW | O_CLOEXEC);
}

inline bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace yv

#endif
