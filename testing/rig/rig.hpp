// The device test rig: serial devices simulated on pseudo-terminals and a
// virtual clock, for the tests of every library that drives a device.
//
// Link the object library yvrig into a test executable (yv_test ... LINKS
// yvrig). It defines, inside that executable only (no LD_PRELOAD, so the
// sanitizers keep working), functions that the libraries then reach through
// the dynamic linker (test executables link with -rdynamic):
//   - open/open64/fopen: opening a device path that a yvrig::Line registered
//     ("/dev/ttyS0" for port 1 ...) opens the Line's pseudo-terminal instead;
//     every other path goes to the real open. The serial library and its
//     termios code run unchanged.
//   - ioctl: pseudo-terminals have no modem lines, so TIOCMGET, TIOCMSET,
//     TIOCMBIS and TIOCMBIC on a Line's terminal are answered from the Line:
//     CTS, DSR, DCD and RI as the simulated device sets them, RTS and DTR as
//     the host last set them, every change recorded.
//   - tcsetattr: records the settings the host applies to a Line's terminal
//     (Line::host_settings), since a pseudo-terminal drops parity and size.
//   - time, gettimeofday, clock_gettime, sleep, usleep, nanosleep,
//     clock_nanosleep: while a yvrig::Clock lives, readings come from a
//     virtual clock that moves only when the test advances it (or by a fixed
//     step per reading on the driving thread), and sleeps of the driving
//     thread advance it at once and run the simulated devices. Waits of
//     seconds or hours on RTCLOCK_ticks, RTCLOCK_le, the 1 ms timer or plain
//     system readings so run instantly and deterministically; for waits of
//     hours a step device moves the clock itself (Clock::advance_ms) in a few
//     turns. Timed waits inside the C library (condition variables, poll,
//     select) keep real time.
// A simulated device is a function fed with the bytes the host wrote; it runs
// either inside yvrig::step() on the host's own thread (install step() as the
// library's scheduler hook, or call it from the wait loop), or on a thread of
// its own at the other end of the terminal (yvrig::DeviceThread).
// yvrig::PcKeyboardController simulates the PC keyboard controller (data
// port 0x60, command and status port 0x64) for a library whose port access
// goes through three replaceable functions (ioperm, inb, outb): the test
// installs PcKeyboardController::ioperm / inb / outb in that layer's place.
// The rig also defines ioperm itself and always refuses it, so that a test
// program never reaches the machine's ports (tests may run as root).
// yvrig::HighDescriptors makes the next descriptors number 1024 or more, for
// tests of code that must not rely on fd_set.
#ifndef YV_RIG_HPP
#define YV_RIG_HPP

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace yvrig {

class Line;

// A simulated device: called with the bytes the host sent since the last call
// (possibly none).
using Device = std::function<void(Line& line, std::string_view from_host)>;

class Line {
 public:
  // A device at serial port n of the serial library ("/dev/ttyS<n-1>").
  explicit Line(int port);
  // A device at any path (USB adapters, fixed device names).
  explicit Line(std::string device_path);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // Times the host opened the path through the redirect.
  int opens() const { return opens_.load(); }

  // Device to host: writes every byte (waiting up to 2 s of real time while
  // the terminal is full); answers how many were written. The host can read
  // them as soon as this returns.
  size_t send(std::string_view bytes);
  // Host to device: everything the host wrote and the device has not taken.
  std::string receive();
  // The same, waiting up to timeout_ms of real time for n bytes (devices and
  // hosts on different threads).
  std::string receive_wait(size_t n, int timeout_ms = 2000);

  // A device that accepts nothing: fills the terminal so that the host's
  // writes fail as on a device holding its line; false releases it (the host's
  // later bytes arrive in order, nothing of the filling is seen). The step
  // device rests meanwhile, since a step would read the filling away.
  void stall(bool on);

  // Lines the device drives (all active when the Line is made: a powered device).
  void set_cts(bool on) { set_input(kCts, on); }
  void set_dsr(bool on) { set_input(kDsr, on); }
  void set_dcd(bool on) { set_input(kDcd, on); }
  void set_ri(bool on) { set_input(kRi, on); }
  // Lines the host drives, as it last set them (both low until it opens).
  bool rts() const;
  bool dtr() const;
  // Every change of RTS or DTR the host made, in order; line is "RTS"/"DTR".
  struct Change {
    std::string line;
    bool up;
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> changes() const;
  void clear_changes();

  // The terminal settings the host last applied (pseudo-terminals keep only
  // some of them: no parity, always 8 bits). False while it applied none.
  bool host_settings(struct termios* out) const;

  // The device run by yvrig::step() (empty: none).
  void on_step(Device device);

  // Used by the interposed functions.
  bool is_terminal_of(int fd) const;
  int open_terminal(int flags, unsigned mode);
  int modem_request(unsigned long request, int* arg);
  void record_settings(const struct termios& t);

 private:
  static constexpr int kCts = 0x020, kDsr = 0x100, kDcd = 0x040, kRi = 0x080;
  void create();
  void set_input(int bit, bool on);

  std::string path_;
  int master_ = -1;
  int keep_ = -1;  // our own open slave end: keeps the terminal alive between host opens
  std::string slave_path_;
  unsigned long rdev_ = 0;
  size_t skip_ = 0;  // filling bytes still to be discarded
  std::atomic<int> opens_{0};
  mutable std::mutex lock_;
  int modem_ = 0;
  std::vector<Change> changes_;
  struct termios settings_ = {};
  bool settings_set_ = false;
  Device step_device_;
  Device resting_device_;  // the step device while the line is stalled
  friend void step();
};

// Runs the step devices of every Line once (no-op when already inside a step).
// Has the signature of a scheduler hook.
void step();

// A device on its own thread: feeds the device with what the host writes, and
// every few milliseconds with nothing, until destroyed.
class DeviceThread {
 public:
  DeviceThread(Line& line, Device device);
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The virtual clock, running while the object lives. The thread that makes it
// is the driving thread: its sleeps are virtual and its readings move the
// clock by auto_step_us (0: readings never move it).
class Clock {
 public:
  // Starts at the real current time, or at the given UTC time.
  Clock();
  explicit Clock(std::time_t start_utc);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  void advance_ms(int64_t ms);
  void advance_us(int64_t us);
  void auto_step_us(int64_t us);
  // Microseconds of virtual time since the clock started.
  int64_t elapsed_us() const;
};

// The simulated keyboard controller, current while the object lives (one at
// a time). Status bit 0 (output buffer full) is set while queued answers
// wait; bit 1 (input buffer full) while the controller is busy. Writes to a
// busy controller are still recorded: a library must not write then.
class PcKeyboardController {
 public:
  static constexpr int kData = 0x60;
  static constexpr int kCommand = 0x64;

  PcKeyboardController();
  ~PcKeyboardController();
  PcKeyboardController(const PcKeyboardController&) = delete;
  PcKeyboardController& operator=(const PcKeyboardController&) = delete;

  // Whether ioperm grants the ports (granted by default).
  void grant(bool on);
  // Requests for permission seen so far.
  int permission_requests() const;
  // Busy until set otherwise.
  void busy(bool on);
  // Busy for the next n status reads only.
  void busy_for_reads(int64_t n);
  // An answer for the next read of port 0x60.
  void answer(uint8_t byte);

  struct Write {
    int port;
    uint8_t value;
    bool operator==(const Write&) const = default;
  };
  // Every byte written to 0x60 and 0x64, in order.
  std::vector<Write> writes() const;
  // The bytes written to one port, in order.
  std::vector<uint8_t> bytes(int port) const;
  // The bytes written to port 0x60 as upper-case hex, blank-separated.
  std::string data_hex() const;
  void clear_writes();

  // The port-access functions a library takes in place of the machine's.
  // Without a current controller: ioperm refuses, inb answers 0xFF.
  static int ioperm(unsigned long from, unsigned long num, int turn_on);
  static unsigned char inb(unsigned short port);
  static void outb(unsigned char value, unsigned short port);

 private:
  mutable std::mutex lock_;
  bool granted_ = true;
  int requests_ = 0;
  bool busy_ = false;
  int64_t busy_reads_ = 0;
  std::vector<uint8_t> answers_;
  std::vector<Write> writes_;
};

// Makes the next descriptors the process opens number FD_SETSIZE (1024) or
// more, by raising the soft limit and holding low ones, for as long as it
// lives. ok() is false when the hard limit does not allow it.
class HighDescriptors {
 public:
  HighDescriptors();
  ~HighDescriptors();
  HighDescriptors(const HighDescriptors&) = delete;
  HighDescriptors& operator=(const HighDescriptors&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::vector<int> held_;
};

}  // namespace yvrig

#endif
