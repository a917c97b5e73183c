// A simulated Daruma fiscal printer speaking its serial protocol on a rig
// Line, for the tests of the Daruma serial driver.
//
// It runs as the Line's step device (yvrig::step, installed as the POS
// scheduler hook or reached from the driver's waits). A frame is the first
// byte (ESC, FS or GS), the type byte, the command byte when the command is
// not 0, the argument text and a BCC, the XOR of every byte before it; the
// frame has no end mark, so the printer takes the bytes as one frame once
// their XOR comes to 0, and a frame whose BCC is wrong when the line falls
// quiet. Every frame is recorded with its type, command, arguments and
// whether its BCC was right.
//
// The answer is ':' , a text and CR, followed after FS and GS frames by the
// BCC of ':' through CR. The text is the first of: an answer queued for the
// type and command, the script's, or the persona's: a register read (type
// 'R', command 200, three-digit register) answers 'R', the register number
// and the register's value; the status query (type 6) its hexadecimal status
// digits; an error-checked command (types 'C' and 'F') "F0", three error
// digits and two warning digits, and an accepted command of the sale moves
// the registers of the receipt's state; any other frame an empty text. An answer
// may come late, be followed by text lines up to 0xFF, by the blocks of an
// MFD download (one per ACK the host sends), or not come at all.
#ifndef YV_DARUMASIM_HPP
#define YV_DARUMASIM_HPP

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rig.hpp"

namespace yvrig {

class DarumaPrinter {
 public:
  struct Request {
    unsigned char first = 0;  // 0x1B, 0x1C or 0x1D
    int type = 0;             // 0 when the frame has no type byte
    int command = 0;          // 0 when the frame has no command byte
    std::string args;
    std::string frame;        // as it came, the BCC included
    bool bcc_ok = true;
    int64_t at_us = 0;        // when it was taken, on the virtual clock
  };

  struct Answer {
    std::string text;                  // between ':' and CR
    std::optional<std::string> bytes;  // exactly what goes back, in place of the text
    bool bad_bcc = false;              // the BCC sent wrong
    bool silent = false;               // nothing goes back
    int64_t delay_ms = 0;              // virtual time before the answer
    // Text lines after the answer (each sent as it stands), then 0xFF.
    std::vector<std::string> lines;
    bool end_lines = true;
    // An MFD download: the first block with its header, one more block per
    // ACK; a block of fewer than 7 bytes (CR and BCC counted) ends it.
    std::vector<std::string> blocks;
    int first_block = 1;
  };

  explicit DarumaPrinter(Line& line);
  ~DarumaPrinter();
  DarumaPrinter(const DarumaPrinter&) = delete;
  DarumaPrinter& operator=(const DarumaPrinter&) = delete;

  // Answers used once each, in order, by type and command.
  std::map<std::pair<int, int>, std::deque<Answer>> queued;
  // Consulted after the queue; nullopt leaves the request to the persona.
  std::function<std::optional<Answer>(const Request&)> script;

  // ---- the persona ----
  std::map<std::string, std::string> registers;  // value from answer position 5
  // Table elements read with type 'R', command 201, by the argument text
  // (three-digit table and two-digit element): answered as 'R', the table
  // number and the value from position 5; a missing one is blank.
  std::map<std::string, std::string> tables;
  std::string status = "0000000000";             // hexadecimal digits from position 1
  std::string error = "000", warning = "00";     // of the error-checked commands
  // Status answers used once each before `status`, in order.
  std::deque<std::string> statuses;
  // The sale moves registers 056 (document), 057 (phase), 058 (last item)
  // and 026 (COO) as the printer accepts its commands.
  bool stateful = true;
  // The next error-checked commands answer error 140 (repeat) this many times.
  int busy_140 = 0;
  // Nothing is answered while set.
  bool silent = false;

  // The answer bytes for a text after a frame of that first byte.
  static std::string answer_bytes(std::string_view text, unsigned char first, bool bad_bcc = false);
  static std::string block(std::string_view data, int number = -1);  // -1: no header
  static std::string with_bcc(std::string_view bytes);
  static Answer with(std::string text) {
    Answer a;
    a.text = std::move(text);
    return a;
  }

  std::vector<Request> requests;
  std::vector<std::string> sent;  // every answer and block as sent
  int acks = 0;                   // ACKs the host sent
  size_t count(int type, int command) const;
  // The register numbers read, in order.
  std::vector<std::string> registers_read() const;

  // Takes what the host wrote and sends what is due, as a step would.
  void poll();

 private:
  void feed(std::string_view bytes);
  void take(std::string frame, bool bcc_ok);
  Answer persona(const Request& r);
  void moves(const Request& r);
  void send_due();
  static int64_t now_us();

  struct Out {
    int64_t due_us;
    std::string bytes;
  };
  Line& line_;
  std::string pending_;
  std::vector<Out> queue_;
  std::deque<std::string> blocks_;  // the blocks still to send, one per ACK
};

}  // namespace yvrig

#endif
