// Whole-file helpers shared by every library: read a file, replace one whole, put one another writer made in place, append to one, open one beneath a folder.
#ifndef YV_FILE_HPP
#define YV_FILE_HPP

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yv {

// At most `max` bytes from the start of a file, every byte as it is (a NUL
// included): the whole of a file no longer than that, the first `max` of
// a longer one. A reader that must see a small file whole asks for one
// byte more than it takes and refuses a file that fills it. Nothing when
// the file cannot be opened or read.
inline std::optional<std::string> read_file_head(const std::string& path, std::size_t max) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  while (out.size() < max) {
    const std::size_t want = max - out.size() < sizeof buf ? max - out.size() : sizeof buf;
    ssize_t n = ::read(fd, buf, want);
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

// The whole contents, or nothing when the file cannot be opened or read.
inline std::optional<std::string> read_file(const std::string& path) { return read_file_head(path, std::string::npos); }

// What read_regular_file found.
enum class RegularRead { ok, cannot_open, unreadable, too_large };

// The whole contents of the regular file at `path` into `out`, when it
// holds at most `max` bytes. It is opened without waiting (a FIFO with no
// writer, a device) and read to its end as it then stands: a file that
// grows or shrinks meanwhile gives the bytes read, never a size taken
// before. cannot_open; unreadable for anything but a regular file (a
// folder, a FIFO, a device) and for a failed read; too_large past `max`,
// with `size` (when given) as much of its size as was seen (its size when
// opened, or how far the read went). `out` stays empty unless ok.
inline RegularRead read_regular_file(const std::string& path, std::size_t max, std::string& out,
                                     unsigned long long* size = nullptr) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return RegularRead::cannot_open;
  struct Closes {
    int fd;
    ~Closes() { ::close(fd); }
  } closes{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return RegularRead::unreadable;
  const auto too_large = [&](unsigned long long seen) {
    if (size != nullptr) *size = seen;
    return RegularRead::too_large;
  };
  if (static_cast<unsigned long long>(st.st_size) > max) return too_large(static_cast<unsigned long long>(st.st_size));
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return RegularRead::unreadable;
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > max) return too_large(data.size());
  }
  out = std::move(data);
  return RegularRead::ok;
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

// All n bytes at `offset`, through short writes and interruptions.
inline bool pwrite_all(int fd, const char* p, std::size_t n, off_t offset) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

// Syncs the folder holding `path` ("." for a bare name): the names made or
// changed in it survive a power cut, which a file system need not give
// with the file's own sync.
inline bool sync_parent_dir(const std::string& path) {
  std::string dir = ".";
  if (auto slash = path.rfind('/'); slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = ::fsync(dfd) == 0;
  return (::close(dfd) == 0) && ok;
}

// A temporary file of its own beside `path`, created empty and exclusively
// (`mode` less the umask): "<path>.tmp<pid>.<n>", a name met (another
// writer's, or one a crash left) passed over, never reused, so that writers
// of one file at once each have theirs; readers of a folder skip names that
// start "<file>.tmp". Its descriptor, the name in `temp`; -1 when none can
// be made.
inline int create_temp_beside(const std::string& path, mode_t mode, std::string& temp) {
  static std::atomic<unsigned long> next{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(next.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A file replaced whole, by contents that may arrive in pieces: the new
// contents are written beside the final name (a temporary file in the same
// folder) and put in its place only by commit: synced, renamed over the
// final name, the folder synced. Until then, and when anything fails, a
// file of the final name stays as it was and the temporary one is removed
// (also when the object goes without a commit), so that a reader, or the
// disk after a power cut, sees either the old contents or the new, never a
// mix. A link is followed: the file it names is replaced and the link
// stays. A path that names no regular file (a device, a pipe) is written as
// it stands, as there is no file to replace: renaming over it would put a
// file in the device's place. A file replaced keeps its permission bits, as
// it would written in place, less those `mode` leaves out; `mode` (less the
// umask) is a new file's.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path, mode_t mode = 0666) : final_(path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      final_ = real;
      std::free(real);
    }
    struct stat st;
    const bool exists = ::stat(final_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
      return;
    }
    fd_ = create_temp_beside(final_, mode, temp_);
    if (fd_ >= 0 && exists) (void)::fchmod(fd_, st.st_mode & mode & 07777);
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
  // The temporary is this replacement's own (create_temp_beside): other
  // threads and processes replacing the same file at once each write
  // theirs, so each rename puts one writer's whole contents in place.
  std::string final_;
  std::string temp_;  // empty: written as it stands
  int fd_ = -1;
};

// A file grown at its end by pieces that belong together (a record, a
// received file, the blocks of a download): what one object appends is kept
// only by commit. A write that fails, or an object that goes without a
// commit, cuts the file back to the length it had when the object opened
// it, so the file never ends in part of the pieces and never loses what it
// held; a file the object created is removed again. One writer at a time:
// two objects appending to one file at once would cut each other's pieces.
class FileAppender {
 public:
  explicit FileAppender(const std::string& path, mode_t mode = 0666) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 && errno == ENOENT) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      created_ = fd_ >= 0;
    }
    struct stat st;
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) start_ = st.st_size;
  }
  FileAppender(const FileAppender&) = delete;
  FileAppender& operator=(const FileAppender&) = delete;
  ~FileAppender() { undo(); }
  bool open() const { return fd_ >= 0; }
  // False when the piece did not go whole: the file is cut back at once and
  // every later write and the commit fail.
  bool write(const void* data, std::size_t n) {
    if (fd_ < 0) return false;
    if (write_all(fd_, static_cast<const char*>(data), n)) return true;
    undo();
    return false;
  }
  // Keeps what was appended: closed, and with `sync` its data synced (and
  // the folder of a file this object created). False cuts it back.
  bool commit(bool sync = true) {
    if (fd_ < 0) return false;
    if (sync && ::fdatasync(fd_) != 0) {
      undo();
      return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      cut();
      return false;
    }
    return !sync || !created_ || sync_parent_dir(path_);
  }

 private:
  void undo() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    cut();
  }
  void cut() {
    if (created_) {
      ::unlink(path_.c_str());
    } else if (int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); fd >= 0) {
      if (::ftruncate(fd, start_) == 0) (void)::fdatasync(fd);
      ::close(fd);
    }
  }

  std::string path_;
  int fd_ = -1;
  off_t start_ = 0;
  bool created_ = false;
};

// Puts a whole file that another writer made (a maker's library, a program
// it was given the name) in place of `path`: its data synced, renamed over
// `path` (a link there followed, as a FileReplacement follows it), the
// folder synced, so that `path` holds the old file or the whole new one,
// never a part. Where `path` lies on another file system, or names no
// regular file (a device), the file is copied through a FileReplacement
// and then removed. False when any step failed: `path` then holds what it
// held, unless only the folder's sync failed (the new file in place, not
// promised durable); `made` stays where it was unless it was moved.
inline bool install_file(const std::string& made, const std::string& path) {
  const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) == 0;
  std::string final = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    final = real;
    std::free(real);
  }
  struct stat there;
  const bool device = ::stat(final.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode);
  if (ok && !device && ::rename(made.c_str(), final.c_str()) == 0) {
    ::close(fd);
    return sync_parent_dir(final);
  }
  if (!ok || (!device && errno != EXDEV)) {
    ::close(fd);
    return false;
  }
  FileReplacement copy(path);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!copy.write(buf, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok || !copy.commit()) return false;
  return ::unlink(made.c_str()) == 0 || errno == ENOENT;
}

// The whole text as the file's new contents, through a FileReplacement.
// False when any step failed, the last sync included: the new contents may
// then be in place without being durable.
inline bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode = 0666) {
  FileReplacement f(path, mode);
  return f.write(data.data(), data.size()) && f.commit();
}

namespace detail {

// The components of a path or link text, put in front of those still to
// walk (kept last first). A trailing "/" names a folder: "." stands for it.
inline void push_components(std::vector<std::string>& todo, std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = text.find('/', i);
    if (end == std::string_view::npos) end = text.size();
    if (end > i) parts.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
  if (!text.empty() && text.back() == '/') parts.emplace_back(".");
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// The folders walked through, each open beneath the one before; ".." goes
// back to the one we came from, never to a parent the file system names.
struct Walked {
  int root;
  std::vector<int> owned;
  int top() const { return owned.empty() ? root : owned.back(); }
  ~Walked() {
    for (int fd : owned) ::close(fd);
  }
};

inline int fail(int e) {
  errno = e;
  return -1;
}

// The object reached, opened with the caller's flags; nothing waits on a
// FIFO or a device meanwhile.
inline int open_last(int dir, const char* name, int flags) {
  int fd = ::openat(dir, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace detail

// Opens `path`, taken relative to the folder open at `root`, reaching
// nothing outside that folder, whatever is renamed or linked meanwhile: each
// name is opened beneath the descriptor of the folder before it, never
// following a link by itself, and a link is followed only by walking its
// target from the link's own folder, so it may lead anywhere inside but not
// out. The kernel's openat2 with RESOLVE_BENEATH gives the same answer; this
// walk gives it on every kernel and sandbox, and knows the name it reached.
// The descriptor of the object reached, opened with `flags`, which is what
// the caller reads, checks and serves, never the name again. -1 with errno:
// EXDEV when the path or a link leads out (an absolute path or link, or ".."
// above the folder), else what opening gave (ENOENT for a missing entry or
// a dangling link, ENOTDIR, ELOOP past 40 links). `name`, when given,
// receives the last name reached after links ("." when the path ends at a
// folder by "." or "..").
inline int open_beneath(int root, std::string_view path, int flags = O_RDONLY, std::string* name = nullptr) {
  constexpr int kMaxLinks = 40;
  if (path.find('\0') != std::string_view::npos) return detail::fail(EINVAL);
  if (!path.empty() && path.front() == '/') return detail::fail(EXDEV);
  detail::Walked walked{root, {}};
  std::vector<std::string> todo;
  detail::push_components(todo, path);
  int links = 0;
  for (;;) {
    if (todo.empty()) {
      if (name != nullptr) *name = ".";
      return detail::open_last(walked.top(), ".", flags);
    }
    const std::string c = std::move(todo.back());
    todo.pop_back();
    if (c == ".") continue;
    if (c == "..") {
      if (walked.owned.empty()) return detail::fail(EXDEV);
      ::close(walked.owned.back());
      walked.owned.pop_back();
      continue;
    }
    if (todo.empty()) {
      const int fd = detail::open_last(walked.top(), c.c_str(), flags);
      if (fd >= 0 && name != nullptr) *name = c;
      if (fd >= 0 || errno != ELOOP) return fd;
      // A link stands under the last name: walked below like any other.
    }
    const int e = ::openat(walked.top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (e < 0) return -1;
    struct stat st;
    if (::fstat(e, &st) != 0) {
      const int err = errno;
      ::close(e);
      return detail::fail(err);
    }
    if (S_ISDIR(st.st_mode) && !todo.empty()) {
      walked.owned.push_back(e);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      ::close(e);
      // The last name was a link when opened and is none now: opened again.
      if (todo.empty()) {
        if (++links > kMaxLinks) return detail::fail(ELOOP);
        todo.push_back(c);
        continue;
      }
      return detail::fail(ENOTDIR);
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(e, "", target, sizeof target);
    const int err = errno;
    ::close(e);
    if (n < 0) return detail::fail(err);
    if (static_cast<std::size_t>(n) >= sizeof target) return detail::fail(ENAMETOOLONG);
    if (++links > kMaxLinks) return detail::fail(ELOOP);
    if (n == 0) return detail::fail(ENOENT);
    if (target[0] == '/') return detail::fail(EXDEV);
    detail::push_components(todo, std::string_view(target, static_cast<std::size_t>(n)));
  }
}

// The same beneath a folder given by name (itself opened as named: it is
// the operator's setting; an empty name is the root of the file system).
inline int open_inside(const std::string& folder, std::string_view path, int flags = O_RDONLY,
                       std::string* name = nullptr) {
  const int root = ::open(folder.empty() ? "/" : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return -1;
  const int fd = open_beneath(root, path, flags, name);
  const int err = errno;
  ::close(root);
  errno = err;
  return fd;
}

inline bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace yv

#endif
