// One process's hold on a folder: an exclusive flock on a lock file in it, for a folder that must have one writer.
#ifndef YV_LOCK_HPP
#define YV_LOCK_HPP

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace yv {

namespace detail {

// The descriptors of the locks this library holds (each + 1; 0 a free
// place), closed in a forked child at once.
inline constexpr int kHeldLocks = 64;
inline std::atomic<int> held_locks[kHeldLocks];

inline void drop_held_locks_in_child() {
  for (auto& place : held_locks)
    if (const int v = place.exchange(0); v > 0) ::close(v - 1);
}

}  // namespace detail

// An exclusive advisory lock on a lock file: flock, not fcntl record locks,
// which belong to the process and go with any close of the file by it. A
// flock lock belongs to the open file: another open of the file, in another
// process or in this one (another object), is refused it. The kernel
// releases it when the process ends, however it ends, so the file's
// presence means nothing and a crash leaves nothing to clean up. A fork
// shares the open file with the child, which would hold the folder with its
// parent and keep it held after the parent has gone: the child closes its
// copies at once (an object copied into it holds nothing), and a child that
// execs drops them anyway (O_CLOEXEC).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Takes the lock of the file `path` (created when missing), letting go of
  // the one held before: 0, or the errno of the failure (also left in
  // errno): EWOULDBLOCK another open file holds it; ENOENT or ENOTDIR no
  // such folder; else why the file could not be opened or locked.
  int take(const std::string& path) {
    release();
    static const bool at_fork = ::pthread_atfork(nullptr, nullptr, detail::drop_held_locks_in_child) == 0;
    (void)at_fork;
    // Opened for writing where it can be (a lock over NFS needs it); a file
    // made by another user, read-only to this one, still takes a local lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return e;
    }
    fd_ = fd;
    pid_ = ::getpid();
    for (int i = 0; i < detail::kHeldLocks && place_ < 0; ++i) {
      int free_place = 0;
      if (detail::held_locks[i].compare_exchange_strong(free_place, fd + 1)) place_ = i;
    }
    return 0;
  }

  // Whether this process holds the lock of `path`: taken here, not in a
  // parent before a fork, and `path` still the file locked (a folder
  // removed and made again is another folder, with a lock of its own).
  bool holds(const std::string& path) const {
    if (fd_ < 0 || pid_ != ::getpid()) return false;
    struct stat a, b;
    return ::fstat(fd_, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

  // Lets go of the lock, if any. In a forked child the copy is only
  // forgotten: the fork closed it, and its number may be another file's now.
  void release() {
    if (fd_ < 0) return;
    if (pid_ == ::getpid()) {
      if (place_ >= 0) detail::held_locks[place_].store(0);
      ::close(fd_);
    } else if (place_ < 0) {
      ::close(fd_);  // a copy no fork handler knew of
    }
    fd_ = -1;
    pid_ = 0;
    place_ = -1;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = 0;
  int place_ = -1;  // in detail::held_locks, or -1 when they were all taken
};

}  // namespace yv

#endif
