// The intent file of a table: a record write that spans sectors, announced
// whole before it is made in place, so that a power cut in the middle of it
// is finished at the next open instead of leaving a record of old and new
// bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "rectable_impl.hpp"
#include "yv_file.hpp"
#include "yv_hash.hpp"

namespace yv::rectable {
namespace {

// "<table file>.int": a header and the bytes of the last write announced.
// Its magic is cleared once the write is synced in place.
struct __attribute__((packed)) IntentHeader {
  char magic[4];     // "RTI1"; zeros once the write is done
  uint64_t offset;   // where the bytes go in the table file
  uint32_t length;   // how many
  uint32_t reserved; // 0
  uint64_t hash;     // of the header with hash 0, then of the bytes
};
static_assert(sizeof(IntentHeader) == 28 && offsetof(IntentHeader, offset) == 4 &&
                  offsetof(IntentHeader, length) == 12 && offsetof(IntentHeader, hash) == 20,
              "intent header");

constexpr char kMagic[4] = {'R', 'T', 'I', '1'};
constexpr std::size_t kSector = 512;
constexpr uint64_t kSeed = 0x5254493100000000ull;

std::string intent_name(const std::string& table_file) { return table_file + ".int"; }

// Tables whose intent file may still announce a write: every write to them
// goes through it until it is cleared, so that it never announces bytes a
// later write replaced. One set for the process, and contexts may write
// on threads of their own.
std::mutex pending_lock;
std::set<std::string> pending_tables;

bool is_pending(const std::string& table_file) {
  std::lock_guard<std::mutex> l(pending_lock);
  return pending_tables.count(table_file) != 0;
}

void set_pending(const std::string& table_file, bool on) {
  std::lock_guard<std::mutex> l(pending_lock);
  if (on)
    pending_tables.insert(table_file);
  else
    pending_tables.erase(table_file);
}

uint64_t hash_of(IntentHeader h, const void* data, std::size_t n) {
  h.hash = 0;
  return yv::hash64(data, n, yv::hash64(&h, sizeof h, kSeed));
}

bool clear(const std::string& table_file) {
  const int fd = ::open(intent_name(table_file).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const char zeros[sizeof kMagic] = {};
  bool ok = pwrite_full(fd, zeros, sizeof zeros, 0) == static_cast<ssize_t>(sizeof zeros) && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

template <typename Io, typename P>
ssize_t move_at(Io io, int fd, P p, std::size_t n, off_t at) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t k = io(fd, p + done, n - done, at + static_cast<off_t>(done));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    if (k == 0) break;
    done += static_cast<std::size_t>(k);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

ssize_t pwrite_full(int fd, const void* data, std::size_t n, off_t at) {
  return move_at(::pwrite, fd, static_cast<const char*>(data), n, at);
}

ssize_t pread_full(int fd, void* buffer, std::size_t n, off_t at) {
  return move_at(::pread, fd, static_cast<char*>(buffer), n, at);
}

bool intent_needed(const std::string& table_file, off_t offset, std::size_t n, bool synced) {
  if (n == 0) return false;
  const auto first = static_cast<uint64_t>(offset) / kSector;
  const auto last = (static_cast<uint64_t>(offset) + n - 1) / kSector;
  return (synced && first != last) || is_pending(table_file);
}

bool intent_announce(const std::string& table_file, off_t offset, const void* data, std::size_t n) {
  IntentHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.offset = static_cast<uint64_t>(offset);
  h.length = static_cast<uint32_t>(n);
  h.hash = hash_of(h, data, n);
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.append(static_cast<const char*>(data), n);
  const std::string name = intent_name(table_file);
  // Made once a table: its name must then outlive a power cut too.
  bool made = false;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    made = true;
  } else if (errno == EEXIST) {
    fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  set_pending(table_file, true);
  bool ok = pwrite_full(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && (!made || yv::sync_parent_dir(name));
}

bool intent_done(const std::string& table_file) {
  if (!clear(table_file)) return false;
  set_pending(table_file, false);
  return true;
}

bool intent_replay(const std::string& table_file, int table_fd) {
  // Most tables never had one: no descriptor is spent on them.
  struct stat st;
  if (::stat(intent_name(table_file).c_str(), &st) != 0 && errno == ENOENT) return true;
  const auto text = yv::read_file(intent_name(table_file));
  if (!text) return errno == ENOENT;
  IntentHeader h{};
  if (text->size() >= sizeof h) std::memcpy(&h, text->data(), sizeof h);
  const std::size_t n = h.length;
  const bool whole = text->size() >= sizeof h && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 &&
                     text->size() - sizeof h >= n && h.offset <= static_cast<uint64_t>(INT64_MAX) - n &&
                     hash_of(h, text->data() + sizeof h, n) == h.hash;
  // A torn announcement was never followed by its write: the table holds
  // the old bytes, and nothing is to be done.
  if (whole && (pwrite_full(table_fd, text->data() + sizeof h, n, static_cast<off_t>(h.offset)) != static_cast<ssize_t>(n) ||
                ::fdatasync(table_fd) != 0))
    return false;
  // Cleared once done, so that it is never applied over a later write.
  const std::size_t lead = text->size() < sizeof kMagic ? text->size() : sizeof kMagic;
  const char zeros[sizeof kMagic] = {};
  if (std::memcmp(text->data(), zeros, lead) != 0) return intent_done(table_file);
  return true;
}

void intent_remove(const std::string& table_file) {
  ::unlink(intent_name(table_file).c_str());
  set_pending(table_file, false);
}

}  // namespace yv::rectable
