// A simulated Bematech MFD fiscal printer speaking its serial protocol on a
// rig Line, for the tests of the Bematech MFD serial driver.
//
// It runs as the Line's step device (yvrig::step, installed as the POS
// scheduler hook or reached from the driver's waits). Every request frame
// (STX, 16-bit length, ESC or FS introducer, command, arguments, 16-bit sum)
// is checked and recorded; a bad one is answered with NAK. A good one is
// answered, after an optional delay of the virtual clock, with ACK and the
// reply laid out as the printer lays it out for that command: the two status
// bytes alone; the data first (commands 23, 26, 27, 29, 30, 71, 76, 87, 88
// and the variables of 35 the printer lists); the status first and then the
// data (the extended commands 62 54 and 62 55, the variables it does not
// list); or a long text ended by ETX (command 8 with 'R' or 'r' as its 13th
// argument byte, command 69). A frame in the FS framing gets the 16-bit
// execution status after the status bytes. The replies come from the script,
// else the answer kept for the command, else the printer's state: its
// variables (command 35), the status (19), the tax-rate table (26), the
// subtotal (29) and the drawer (23), each zero-filled to its size.
#ifndef YV_BEMATECHSIM_HPP
#define YV_BEMATECHSIM_HPP

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig.hpp"

namespace yvrig {

class BematechPrinter {
 public:
  struct Request {
    bool fs = false;   // FS introducer (else ESC)
    int command = -1;  // one byte; 62nn for the extended commands (first byte 62)
    std::string args;
    std::string frame;  // the bytes as they came, STX to the sum
    std::string error;  // what was wrong with the frame; empty when sound
    // The variable of command 35, or -1.
    int variable() const { return command == 35 && !args.empty() ? static_cast<unsigned char>(args[0]) : -1; }
  };

  enum class Layout { kByCommand, kStatus, kDataFirst, kStatusThenData, kStream };

  struct Answer {
    uint8_t st1 = 0, st2 = 0;
    uint16_t execution = 0;           // the FS framing's execution status
    std::optional<std::string> data;  // else from the printer's state
    std::string stream;               // the long reply's text, before the ETX
    Layout layout = Layout::kByCommand;
    bool silent = false;
    bool junk = false;                // a byte other than ACK or NAK first,
    int64_t junk_gap_ms = 0;          // this long before the rest
    int64_t delay_ms = 0;             // virtual time before the reply
    int64_t cts_off_ms = 0;           // CTS inactive from the frame on, for this long
    // The long reply sent in pieces of this many bytes, gap_ms apart (0: at once).
    size_t piece = 0;
    int64_t gap_ms = 0;
  };

  explicit BematechPrinter(Line& line);
  ~BematechPrinter();
  BematechPrinter(const BematechPrinter&) = delete;
  BematechPrinter& operator=(const BematechPrinter&) = delete;

  std::function<std::optional<Answer>(const Request&)> script;
  std::map<int, Answer> answers;  // by command
  // The next sound frames answered NAK (and not recorded as executed).
  int naks = 0;

  // The printer's state.
  std::map<int, std::string> variables;  // command 35, by variable
  uint8_t st1 = 0, st2 = 0;              // of the standard answers
  std::string tax_rates;                 // command 26: 33 bytes
  std::string subtotal;                  // command 29: 7 BCD bytes
  uint8_t drawer = 0;                    // command 23
  // The state moved by the commands it accepts: the fiscal flags of variable
  // 17 (bit 0 receipt open, bit 1 totalizing, bit 2 summer time) by the
  // opening (0), the totalization (32), the closing (34), the cancellation
  // (14) and the summer-time switch (18); the COO of variable 6 by every
  // opening, closing and reading. After a Z reduction (5) the variable-17
  // answers come from after_z in turn, while it lasts.
  bool stateful = true;
  std::deque<Answer> after_z;

  // The printer's own reply sizes, by command and by variable (-1: none listed).
  static int data_size(const Request& r);

  std::vector<Request> requests;  // every frame, sound or not
  std::vector<std::string> sent;  // every reply, as sent
  // In order: "frame <n>" for each frame taken (n its command), "nak", "reply".
  std::vector<std::string> events;
  int commands(int command) const;  // frames of the command so far
  // A frame as the driver must build it.
  static std::string frame(int command, std::string_view args, bool fs = false);

  // Takes what the host wrote and sends what is due, as a step would.
  void poll();

 private:
  void feed(std::string_view bytes);
  void take(const std::string& f);
  void answer(const Request& r);
  void advance(const Request& r);
  bool z_done_ = false;
  void queue_nak();
  Answer standard(const Request& r) const;
  void run_due();
  static int64_t now_us();

  struct Due {
    int64_t due_us;
    std::function<void()> action;
  };
  Line& line_;
  std::string pending_;
  std::vector<Due> queue_;
};

}  // namespace yvrig

#endif
