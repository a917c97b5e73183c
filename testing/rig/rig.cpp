// The device test rig: pseudo-terminal Lines, the open/ioctl redirect, the
// virtual clock and its interposed time and sleep functions.
#undef _FORTIFY_SOURCE
#include "rig.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// RTLD_NEXT gives the definition that follows this one in the linker's search order. The functions
// below carry the C library's own names, so a plain call to one of them from here would come back
// into the rig.
template <typename F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using FopenFn = FILE* (*)(const char*, const char*);
using IoctlFn = int (*)(int, unsigned long, ...);
using TimeFn = time_t (*)(time_t*);
using GetTimeOfDayFn = int (*)(struct timeval*, void*);
using ClockGetTimeFn = int (*)(clockid_t, struct timespec*);
using NanosleepFn = int (*)(const struct timespec*, struct timespec*);
using ClockNanosleepFn = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
using TcsetattrFn = int (*)(int, int, const struct termios*);
using UsleepFn = int (*)(useconds_t);
using SleepFn = unsigned (*)(unsigned);

int real_open(const char* path, int flags, unsigned mode) {
  static OpenFn f = next_symbol<OpenFn>("open");
  return f(path, flags, mode);
}

// Reads the machine's clock even while the virtual one is on; Clock's constructor takes its two
// bases through it.
int real_clock_gettime(clockid_t id, struct timespec* ts) {
  static ClockGetTimeFn f = next_symbol<ClockGetTimeFn>("clock_gettime");
  return f(id, ts);
}

// ---- registry of Lines --------------------------------------------------------

std::mutex& registry_lock() {
  // A local static is built on first use, so an interposed function called by another library's
  // start-up code, before this file's globals are set up, still finds a usable lock and list.
  static std::mutex m;
  return m;
}
std::vector<yvrig::Line*>& registry() {
  static std::vector<yvrig::Line*> v;
  return v;
}

yvrig::Line* line_by_path(const char* path) {
  // The prefix is tested before the lock is taken, so opening an ordinary file costs neither the
  // lock nor the walk through the list.
  if (path == nullptr || std::string_view(path).substr(0, 5) != "/dev/") return nullptr;
  std::lock_guard<std::mutex> g(registry_lock());
  for (auto* l : registry())
    if (l->path() == path) return l;
  // The lock is released on return, so a Line that was found must not be destroyed while the
  // caller still uses it.
  return nullptr;
}

// Goes by the terminal's device number and not by a table of descriptors, so one made by dup, or
// by a second open of the same terminal, finds its Line too.
yvrig::Line* line_by_fd(int fd) {
  std::lock_guard<std::mutex> g(registry_lock());
  for (auto* l : registry())
    if (l->is_terminal_of(fd)) return l;
  return nullptr;
}

// Set while this thread is inside step(). A device that sleeps would otherwise enter step() again
// through virtual_sleep and be called within its own call.
thread_local bool t_in_step = false;

// ---- virtual clock ----------------------------------------------------------------

std::atomic<bool> g_clock_on{false};
// Time passed since virtual 0, shared by the wall and the monotonic clocks: each adds it to its
// own base, so the two move together.
std::atomic<int64_t> g_elapsed_us{0};
// Added after a reading on the driving thread. With 100 here, three readings in a row give 0, 100
// and 200; with 0, a loop that reads the time without sleeping sees it stand still.
std::atomic<int64_t> g_auto_us{0};
int64_t g_base_real_us = 0;  // CLOCK_REALTIME at virtual 0
int64_t g_base_mono_us = 0;  // CLOCK_MONOTONIC at virtual 0
// True on the thread that made the Clock. Other threads read the virtual time but do not move it
// by reading, and their sleeps are real.
thread_local bool t_driver = false;

// Fractions of a microsecond are dropped: 1999 ns count as 1 us.
int64_t us_of(const struct timespec& ts) { return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000; }

// For readings from 0 up: 1500000 us become 1 s and 500000000 ns.
struct timespec ts_of(int64_t us) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(us / 1000000);
  ts.tv_nsec = static_cast<long>(us % 1000000) * 1000;
  return ts;
}

// Other clocks, such as the processor time of a process or thread, keep their real readings and
// real sleeps.
bool virtual_id(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW ||
         id == CLOCK_REALTIME_COARSE || id == CLOCK_MONOTONIC_COARSE || id == CLOCK_BOOTTIME;
}

bool realtime_id(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

// The virtual reading in microseconds; a reading on the driving thread moves
// the clock by the automatic step afterwards.
int64_t virtual_now(clockid_t id) {
  // Loaded before the automatic step is added, so the caller gets the time as it stood before its
  // own reading.
  int64_t e = g_elapsed_us.load();
  if (t_driver) g_elapsed_us.fetch_add(g_auto_us.load());
  return (realtime_id(id) ? g_base_real_us : g_base_mono_us) + e;
}

bool sleep_is_virtual() { return g_clock_on.load() && t_driver; }

// Returns without waiting. A length of zero or less leaves the clock where it is but still gives
// the devices their turn, so a host that loops on sleep(0) gets its answers.
void virtual_sleep(int64_t us) {
  if (us > 0) g_elapsed_us.fetch_add(us);
  yvrig::step();
}

}  // namespace

// ---- interposed functions (reached by every library through the dynamic linker) ----

#define YVRIG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int redirect_open(const char* path, int flags, unsigned mode) {
  if (yvrig::Line* l = line_by_path(path)) return l->open_terminal(flags, mode);
  return real_open(path, flags, mode);
}
unsigned mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(ap, unsigned) : 0u;
}
}  // namespace

// open and open64 are weak: a program that links the power-loss layer too
// takes that layer's, which hands a Line's path to yvrig_abre_linha first.
YVRIG_EXPORT __attribute__((weak)) int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  unsigned mode = mode_arg(flags, ap);
  va_end(ap);
  return redirect_open(path, flags, mode);
}

YVRIG_EXPORT __attribute__((weak)) int open64(const char* path, int flags, ...) __attribute__((alias("open")));

// A Line's terminal opened for `path`, or -2 when no Line has that path.
YVRIG_EXPORT int yvrig_abre_linha(const char* path, int flags, unsigned mode) {
  // An open that fails gives -1, so -2 lets the caller tell "not a Line, open it yourself" from "a
  // Line whose terminal did not open".
  if (yvrig::Line* l = line_by_path(path)) return l->open_terminal(flags, mode);
  return -2;
}

// Device libraries that write to a printer through stdio.
YVRIG_EXPORT FILE* fopen(const char* path, const char* mode) {
  yvrig::Line* l = line_by_path(path);
  // A null mode goes to the C library with the path, since the lines below read its characters.
  if (l == nullptr || mode == nullptr) {
    static FopenFn f = next_symbol<FopenFn>("fopen");
    return f(path, mode);
  }
  // "r+" opens for both ways, "r" for reading, "w" and "a" for writing. The flags have to agree
  // with the mode, or fdopen refuses the descriptor.
  int flags = std::strchr(mode, '+') != nullptr ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  int fd = l->open_terminal(flags, 0);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  // No stream has taken the descriptor over at this point, so it is closed here or it would leak.
  if (f == nullptr) ::close(fd);
  return f;
}

YVRIG_EXPORT FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));

// The C library's fortified headers turn some calls of open without a mode into this name, so a
// library built with them would otherwise bypass the Lines.
YVRIG_EXPORT int __open_2(const char* path, int flags) { return redirect_open(path, flags, 0); }
YVRIG_EXPORT int __open64_2(const char* path, int flags) { return redirect_open(path, flags, 0); }

YVRIG_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  // A pseudo-terminal has no modem lines, so these four requests are answered from the Line's own
  // state. Other requests go on to the kernel, even on a Line's terminal.
  if (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) {
    if (yvrig::Line* l = line_by_fd(fd)) return l->modem_request(request, static_cast<int*>(arg));
  }
  static IoctlFn f = next_symbol<IoctlFn>("ioctl");
  return f(fd, request, arg);
}

YVRIG_EXPORT int tcsetattr(int fd, int when, const struct termios* t) noexcept {
  // Recorded before the real call and whatever that call answers: host_settings() tells what the
  // host asked for, not what the terminal took.
  if (yvrig::Line* l = line_by_fd(fd); l != nullptr && t != nullptr) l->record_settings(*t);
  static TcsetattrFn f = next_symbol<TcsetattrFn>("tcsetattr");
  return f(fd, when, t);
}

// A test program never reaches the machine's I/O ports, even as root.
YVRIG_EXPORT int ioperm(unsigned long, unsigned long, int) noexcept {
  errno = EPERM;
  return -1;
}

YVRIG_EXPORT int clock_gettime(clockid_t id, struct timespec* ts) noexcept {
  if (!g_clock_on.load() || !virtual_id(id)) return real_clock_gettime(id, ts);
  *ts = ts_of(virtual_now(id));
  return 0;
}

YVRIG_EXPORT int gettimeofday(struct timeval* tv, void* tz) noexcept {
  if (!g_clock_on.load()) {
    static GetTimeOfDayFn f = next_symbol<GetTimeOfDayFn>("gettimeofday");
    return f(tv, tz);
  }
  int64_t us = virtual_now(CLOCK_REALTIME);
  tv->tv_sec = static_cast<time_t>(us / 1000000);
  tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
  return 0;
}

YVRIG_EXPORT time_t time(time_t* out) noexcept {
  if (!g_clock_on.load()) {
    static TimeFn f = next_symbol<TimeFn>("time");
    return f(out);
  }
  // Whole seconds, rounded down. The reading goes through virtual_now, so it too moves the clock
  // by the automatic step on the driving thread.
  time_t t = static_cast<time_t>(virtual_now(CLOCK_REALTIME) / 1000000);
  if (out != nullptr) *out = t;
  return t;
}

YVRIG_EXPORT int nanosleep(const struct timespec* req, struct timespec* rem) {
  if (!sleep_is_virtual() || req == nullptr) {
    static NanosleepFn f = next_symbol<NanosleepFn>("nanosleep");
    return f(req, rem);
  }
  virtual_sleep(us_of(*req));
  // A virtual sleep is not cut short by a signal, so nothing of it remains.
  if (rem != nullptr) *rem = {0, 0};
  return 0;
}

YVRIG_EXPORT int clock_nanosleep(clockid_t id, int flags, const struct timespec* req, struct timespec* rem) {
  if (!sleep_is_virtual() || req == nullptr || !virtual_id(id)) {
    static ClockNanosleepFn f = next_symbol<ClockNanosleepFn>("clock_nanosleep");
    return f(id, flags, req, rem);
  }
  int64_t us = us_of(*req);
  // An absolute deadline becomes the time left to it: base 1000000, elapsed 500000 and deadline
  // 2000000 leave 500000 us. One already past comes out negative, which virtual_sleep does not
  // add. The elapsed time is read directly, since virtual_now would add the automatic step.
  if (flags & TIMER_ABSTIME) us -= (realtime_id(id) ? g_base_real_us : g_base_mono_us) + g_elapsed_us.load();
  virtual_sleep(us);
  return 0;
}

YVRIG_EXPORT int usleep(useconds_t us) {
  if (!sleep_is_virtual()) {
    static UsleepFn f = next_symbol<UsleepFn>("usleep");
    return f(us);
  }
  virtual_sleep(us);
  return 0;
}

YVRIG_EXPORT unsigned sleep(unsigned s) {
  if (!sleep_is_virtual()) {
    static SleepFn f = next_symbol<SleepFn>("sleep");
    return f(s);
  }
  // Widened before the product: 5000 s are 5000000000 us, more than 32 bits hold.
  virtual_sleep(int64_t(s) * 1000000);
  return 0;
}

namespace yvrig {

// ---- Line -------------------------------------------------------------------------

Line::Line(int port) : path_("/dev/ttyS" + std::to_string(port - 1)) { create(); }

Line::Line(std::string device_path) : path_(std::move(device_path)) { create(); }

void Line::create() {
  // Non-blocking, because receive() reads until nothing is left and must then return instead of
  // waiting.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  char name[128];
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0)
    throw std::runtime_error("yvrig: no pseudo-terminal");
  slave_path_ = name;
  // Kept open for the Line's whole life. On Linux, reads of the master fail once nobody holds the
  // terminal open, as when the host closes its port between two operations. stall() also writes
  // its filling through this descriptor.
  keep_ = real_open(name, O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
  struct stat st;
  if (keep_ < 0 || ::fstat(keep_, &st) != 0) throw std::runtime_error("yvrig: pseudo-terminal not opened");
  rdev_ = st.st_rdev;
  // Raw until the host sets it up: an echoing terminal would send the
  // device's bytes straight back.
  struct termios t;
  ::tcgetattr(keep_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(keep_, TCSANOW, &t);
  modem_ = kCts | kDsr | kDcd;
  // Registered last: the tcsetattr above passes through the interposed one, which does not find
  // this Line yet and so does not record the rig's raw mode as the host's settings.
  std::lock_guard<std::mutex> g(registry_lock());
  registry().push_back(this);
}

// Taken off the list before its descriptors are closed, so that a later lookup cannot match it by
// a device number the system may give to the next terminal. The inner block frees the registry
// lock before the closes.
Line::~Line() {
  {
    std::lock_guard<std::mutex> g(registry_lock());
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }
  ::close(keep_);
  ::close(master_);
}

bool Line::is_terminal_of(int fd) const {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev_;
}

int Line::open_terminal(int flags, unsigned mode) {
  // Counts attempts, including those where the open then fails.
  ++opens_;
  // O_NOCTTY keeps the terminal from becoming the test program's controlling terminal; the host's
  // other flags go through as given.
  return real_open(slave_path_.c_str(), flags | O_NOCTTY, mode);
}

int Line::modem_request(unsigned long request, int* arg) {
  if (arg == nullptr) {
    errno = EFAULT;
    return -1;
  }
  // The host drives these two lines alone. A TIOCMSET of 0 lowers RTS and DTR and leaves the bits
  // that set_input() holds as they were.
  constexpr int kOut = TIOCM_RTS | TIOCM_DTR;
  std::lock_guard<std::mutex> g(lock_);
  int before = modem_;
  switch (request) {
    case TIOCMGET: *arg = modem_; return 0;
    case TIOCMSET: modem_ = (modem_ & ~kOut) | (*arg & kOut); break;
    case TIOCMBIS: modem_ |= *arg & kOut; break;
    case TIOCMBIC: modem_ &= ~(*arg & kOut); break;
    default: errno = EINVAL; return -1;
  }
  for (int bit : {TIOCM_RTS, TIOCM_DTR}) {
    // A line is noted when its level really changes: raising RTS while it is up adds nothing. When
    // one request moves both, RTS is noted before DTR.
    if ((before ^ modem_) & bit) changes_.push_back({bit == TIOCM_RTS ? "RTS" : "DTR", (modem_ & bit) != 0});
  }
  return 0;
}

void Line::record_settings(const struct termios& t) {
  std::lock_guard<std::mutex> g(lock_);
  settings_ = t;
  settings_set_ = true;
}

bool Line::host_settings(struct termios* out) const {
  std::lock_guard<std::mutex> g(lock_);
  // Until the host has set the terminal up, `out` is left untouched and the answer is false.
  if (settings_set_ && out != nullptr) *out = settings_;
  return settings_set_;
}

void Line::set_input(int bit, bool on) {
  std::lock_guard<std::mutex> g(lock_);
  modem_ = on ? (modem_ | bit) : (modem_ & ~bit);
}

bool Line::rts() const {
  std::lock_guard<std::mutex> g(lock_);
  return (modem_ & TIOCM_RTS) != 0;
}

bool Line::dtr() const {
  std::lock_guard<std::mutex> g(lock_);
  return (modem_ & TIOCM_DTR) != 0;
}

std::vector<Line::Change> Line::changes() const {
  std::lock_guard<std::mutex> g(lock_);
  return changes_;
}

void Line::clear_changes() {
  std::lock_guard<std::mutex> g(lock_);
  changes_.clear();
}

size_t Line::send(std::string_view bytes) {
  size_t done = 0;
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (done < bytes.size()) {
    ssize_t k = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    // A full buffer or a signal is tried again after a short wait for room. Another error ends the
    // sending, and the count returned may then be less than what was given.
    if (k < 0 && errno != EAGAIN && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > limit) break;
    struct pollfd p = {master_, POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
  return done;
}

std::string Line::receive() {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t k = ::read(master_, buf, sizeof buf);
    if (k <= 0) break;
    // skip_ counts stall()'s filling still in the terminal, which is not the host's. With 5000 to
    // skip, a read of 4096 is dropped whole, and the next loses its first 904 bytes and keeps the
    // rest.
    size_t from = std::min(skip_, static_cast<size_t>(k));
    skip_ -= from;
    out.append(buf + from, static_cast<size_t>(k) - from);
  }
  return out;
}

// Gives whatever has arrived, so the result may be longer than n, or shorter when the time runs
// out.
std::string Line::receive_wait(size_t n, int timeout_ms) {
  std::string out = receive();
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out.size() < n && std::chrono::steady_clock::now() < limit) {
    struct pollfd p = {master_, POLLIN, 0};
    ::poll(&p, 1, 5);
    out += receive();
  }
  return out;
}

void Line::stall(bool on) {
  if (on) {
    {
      std::lock_guard<std::mutex> g(lock_);
      // The device is set aside because its step would read the filling and make room. The test
      // keeps a second stall(true) from replacing the resting device with an empty one.
      if (step_device_) resting_device_ = std::move(step_device_);
      // A moved-from std::function may hold anything, so it is emptied explicitly; step() tests
      // it.
      step_device_ = {};
    }
    // The kernel moves bytes between its buffers behind our back and so frees
    // room again: fill until the terminal stays full for a while.
    char fill[4096] = {};
    for (;;) {
      ssize_t k = ::write(keep_, fill, sizeof fill);
      // When a whole block is refused, a single byte may still fit.
      if (k <= 0) k = ::write(keep_, fill, 1);
      if (k > 0) {
        skip_ += static_cast<size_t>(k);
        continue;
      }
      struct pollfd p = {keep_, POLLOUT, 0};
      // Full means no room for 20 ms on end. If room shows up within that time, the filling goes
      // on.
      if (::poll(&p, 1, 20) <= 0) break;
    }
    return;
  }
  // Drain the filling; what the host wrote after it stays for receive().
  char buf[4096];
  // Reads no more than the filling still counted. If the reads stop early, the remainder stays in
  // skip_ and receive() drops it later.
  while (skip_ > 0) {
    ssize_t k = ::read(master_, buf, std::min(skip_, sizeof buf));
    if (k <= 0) break;
    skip_ -= static_cast<size_t>(k);
  }
  std::lock_guard<std::mutex> g(lock_);
  // A device given by on_step() during the stall is kept in place of the one set aside.
  if (!step_device_) step_device_ = std::move(resting_device_);
  resting_device_ = {};
}

void Line::on_step(Device device) {
  std::lock_guard<std::mutex> g(lock_);
  step_device_ = std::move(device);
}

void step() {
  if (t_in_step) return;
  t_in_step = true;
  std::vector<Line*> lines;
  {
    std::lock_guard<std::mutex> g(registry_lock());
    // Worked from a copy, with the lock released: a device that opens a port or reads the modem
    // lines takes this same lock through line_by_path or line_by_fd and would block for good.
    lines = registry();
  }
  for (Line* l : lines) {
    Device d;
    {
      std::lock_guard<std::mutex> g(l->lock_);
      // Copied for the same reason: the device may call set_input() or on_step() on its own Line,
      // and both take lock_.
      d = l->step_device_;
    }
    // Without a device the Line is not read, and its bytes wait for the test's own receive(). With
    // one, the call is made even when nothing came, so the device can act on time alone.
    if (d) {
      std::string got = l->receive();
      d(*l, got);
    }
  }
  t_in_step = false;
}

// ---- DeviceThread -------------------------------------------------------------------

DeviceThread::DeviceThread(Line& line, Device device)
    : thread_([this, &line, device = std::move(device)] {
        while (!stop_.load()) {
          // Waits 2 ms at most, so the stop flag is seen soon; the device is called each round,
          // with an empty string when nothing came. The Line must outlive this thread.
          struct pollfd p = {line.master(), POLLIN, 0};
          ::poll(&p, 1, 2);
          device(line, line.receive());
        }
      }) {}

DeviceThread::~DeviceThread() {
  // The join waits for a device call in progress to end, so the device must return by itself.
  stop_.store(true);
  thread_.join();
}

// ---- Clock -------------------------------------------------------------------------

Clock::Clock() {
  // Bases and counters are set before g_clock_on, so a thread that sees the clock on does not read
  // the bases of an earlier one. The state is global: one Clock at a time.
  struct timespec r, m;
  real_clock_gettime(CLOCK_REALTIME, &r);
  real_clock_gettime(CLOCK_MONOTONIC, &m);
  g_base_real_us = us_of(r);
  g_base_mono_us = us_of(m);
  g_elapsed_us.store(0);
  g_auto_us.store(0);
  t_driver = true;
  g_clock_on.store(true);
}

// Moves the wall clock alone; the monotonic one still starts from the machine's reading.
Clock::Clock(std::time_t start_utc) : Clock() { g_base_real_us = int64_t(start_utc) * 1000000; }

Clock::~Clock() {
  g_clock_on.store(false);
  // Clears the mark of the calling thread, so a Clock is to be destroyed on the thread that made
  // it.
  t_driver = false;
}

// Moves the time without a step(): the devices see it at the host's next virtual sleep or the
// test's own step().
void Clock::advance_ms(int64_t ms) { g_elapsed_us.fetch_add(ms * 1000); }
void Clock::advance_us(int64_t us) { g_elapsed_us.fetch_add(us); }
void Clock::auto_step_us(int64_t us) { g_auto_us.store(us); }
int64_t Clock::elapsed_us() const { return g_elapsed_us.load(); }

// ---- PcKeyboardController ------------------------------------------------------------

namespace {
// The controller that the static port functions below act on. They have no object of their own, so
// the one constructed last answers.
std::atomic<PcKeyboardController*> g_kbc{nullptr};
}  // namespace

PcKeyboardController::PcKeyboardController() { g_kbc.store(this); }
PcKeyboardController::~PcKeyboardController() { g_kbc.store(nullptr); }

void PcKeyboardController::grant(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  granted_ = on;
}
int PcKeyboardController::permission_requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}
void PcKeyboardController::busy(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  busy_ = on;
}
void PcKeyboardController::busy_for_reads(int64_t n) {
  std::lock_guard<std::mutex> g(lock_);
  busy_reads_ = n;
}
void PcKeyboardController::answer(uint8_t byte) {
  std::lock_guard<std::mutex> g(lock_);
  answers_.push_back(byte);
}
std::vector<PcKeyboardController::Write> PcKeyboardController::writes() const {
  std::lock_guard<std::mutex> g(lock_);
  return writes_;
}
std::vector<uint8_t> PcKeyboardController::bytes(int port) const {
  std::vector<uint8_t> v;
  // writes() locks and returns a copy. Taking lock_ here as well would block, since the mutex is
  // not recursive.
  for (const Write& w : writes())
    if (w.port == port) v.push_back(w.value);
  return v;
}
// Bytes ED and 02 written to the data port read "ED 02"; what went to the command port is left
// out.
std::string PcKeyboardController::data_hex() const {
  std::string s;
  char b[4];
  for (uint8_t v : bytes(kData)) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}
void PcKeyboardController::clear_writes() {
  std::lock_guard<std::mutex> g(lock_);
  writes_.clear();
}

int PcKeyboardController::ioperm(unsigned long from, unsigned long num, int turn_on) {
  PcKeyboardController* k = g_kbc.load();
  if (k == nullptr) return -1;
  std::lock_guard<std::mutex> g(k->lock_);
  ++k->requests_;
  // from + num is one past the last port asked for, so the range must take in both ports; a
  // request for the data port alone is refused. Refused requests are counted too.
  const bool covered = from <= kData && from + num >= kCommand + 1;
  return k->granted_ && covered && turn_on != 0 ? 0 : -1;
}

unsigned char PcKeyboardController::inb(unsigned short port) {
  PcKeyboardController* k = g_kbc.load();
  if (k == nullptr) return 0xFF;
  std::lock_guard<std::mutex> g(k->lock_);
  if (port == kCommand) {
    bool busy = k->busy_;
    // After busy_for_reads(3), three reads of the status show busy and the fourth shows what
    // busy() last set. Reads of the data port do not use the count up.
    if (k->busy_reads_ > 0) {
      --k->busy_reads_;
      busy = true;
    }
    // Bit 0 says that an answer waits to be read, bit 1 that the controller is busy.
    return static_cast<unsigned char>((k->answers_.empty() ? 0 : 0x01) | (busy ? 0x02 : 0));
  }
  // Answers come out in the order the test queued them, one per read; with none waiting, the port
  // reads 0.
  if (port == kData && !k->answers_.empty()) {
    const uint8_t b = k->answers_.front();
    k->answers_.erase(k->answers_.begin());
    return b;
  }
  return 0;
}

void PcKeyboardController::outb(unsigned char value, unsigned short port) {
  PcKeyboardController* k = g_kbc.load();
  if (k == nullptr) return;
  std::lock_guard<std::mutex> g(k->lock_);
  k->writes_.push_back({port, value});
}

// ---- HighDescriptors ---------------------------------------------------------------

HighDescriptors::HighDescriptors() {
  struct rlimit rl;
  // The hard limit must leave room above FD_SETSIZE, the first number that no longer fits in
  // select()'s sets; otherwise ok_ is not set here.
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_max < FD_SETSIZE + 64) return;
  rl.rlim_cur = rl.rlim_max < 4096 ? rl.rlim_max : 4096;
  if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return;
  // The system hands out the lowest free number, so copies of descriptor 0 fill the gaps from
  // below and later opens land above FD_SETSIZE. With descriptor 0 closed, nothing is held.
  for (int fd; (fd = ::dup(0)) >= 0;) {
    held_.push_back(fd);
    if (fd >= FD_SETSIZE + 4) break;
  }
  // The copies may run out before the target, so success is judged by the last number reached.
  ok_ = !held_.empty() && held_.back() >= FD_SETSIZE;
}

HighDescriptors::~HighDescriptors() {
  for (int fd : held_) ::close(fd);
}

}  // namespace yvrig
