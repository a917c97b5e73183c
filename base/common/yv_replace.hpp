// A file replaced whole by contents that arrive in pieces: yv::write_file_atomic's steps for a stream.
#ifndef YV_REPLACE_HPP
#define YV_REPLACE_HPP

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

#include "yv_file.hpp"

namespace yv {

// The new contents are written beside the final name (a temporary file in
// the same folder) and put in its place only by commit: synced, renamed
// over the final name, the folder synced. Until then, and when anything
// fails, a file of the final name stays as it was and the temporary one is
// removed (also when the object goes without a commit).
class FileReplacement {
 public:
  explicit FileReplacement(std::string final_path, mode_t mode = 0666)
      : final_(std::move(final_path)), temp_(final_ + ".tmp" + std::to_string(::getpid())) {
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
  bool open() const { return fd_ >= 0; }
  // The temporary file's descriptor, for a writer that takes one.
  int fd() const { return fd_; }
  bool write(const void* data, std::size_t n) {
    return fd_ >= 0 && write_all(fd_, static_cast<const char*>(data), n);
  }
  // False leaves the final file as it was, unless only the folder's sync
  // failed: the new file is then in place but may not outlive a power cut.
  bool commit() {
    if (fd_ < 0) return false;
    bool ok = ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok || ::rename(temp_.c_str(), final_.c_str()) != 0) {
      ::unlink(temp_.c_str());
      return false;
    }
    return sync_parent_dir(final_);
  }

 private:
  std::string final_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace yv

#endif
