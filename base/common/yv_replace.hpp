// A file replaced whole, by contents that may arrive in pieces: yv::write_file_atomic's steps, safe for any path.
#ifndef YV_REPLACE_HPP
#define YV_REPLACE_HPP

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "yv_file.hpp"

namespace yv {

// The new contents are written beside the final name (a temporary file in
// the same folder) and put in its place only by commit: synced, renamed
// over the final name, the folder synced. Until then, and when anything
// fails, a file of the final name stays as it was and the temporary one is
// removed (also when the object goes without a commit). A link is followed:
// the file it names is replaced and the link stays. A path that names no
// regular file (a device, a pipe) is written as it stands, as there is no
// file to replace: renaming over it would put a file in the device's place.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path, mode_t mode = 0666) : final_(path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      final_ = real;
      std::free(real);
    }
    struct stat st;
    if (::stat(final_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
      return;
    }
    temp_ = final_ + ".tmp" + std::to_string(::getpid());
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  bool open() const { return fd_ >= 0; }
  // The descriptor written to, for a writer that takes one.
  int fd() const { return fd_; }
  bool write(const void* data, std::size_t n) {
    return fd_ >= 0 && write_all(fd_, static_cast<const char*>(data), n);
  }
  // False leaves the final file as it was, unless only the folder's sync
  // failed: the new file is then in place but may not outlive a power cut.
  bool commit() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (temp_.empty()) return ::close(fd) == 0;
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp_.c_str(), final_.c_str()) != 0) {
      ::unlink(temp_.c_str());
      return false;
    }
    return sync_parent_dir(final_);
  }

 private:
  std::string final_;
  std::string temp_;  // empty: written as it stands
  int fd_ = -1;
};

// The whole text as the file's new contents, through a FileReplacement.
inline bool replace_file(const std::string& path, std::string_view data, mode_t mode = 0666) {
  FileReplacement f(path, mode);
  return f.write(data.data(), data.size()) && f.commit();
}

}  // namespace yv

#endif
