// A simulated Epson fiscal printer speaking its serial protocol on a rig Line,
// for the tests of the Epson serial driver.
//
// It runs as the Line's step device (yvrig::step, installed as the POS
// scheduler hook or reached from the driver's waits). Every request frame is
// checked (STX, sequence 0x81..0xFF, escapes, ETX, the four upper-case
// hexadecimal checksum characters) and recorded; a bad one is answered with
// NAK. A good one is answered, after an optional delay of the virtual clock,
// with ACK, the intermediate frames asked for (sequence 0x80) and the final
// frame: printer status, fiscal status, return code, fields 4 and 5 and the
// command's own fields, from the script. A fault replaces the answer: NAK, a
// wrong or lower-case checksum, a frame without its STX, or silence. ACKs the
// host sends are counted. With `records` set it also serves its information
// records (identification, owner data, counters, totals, tax rates, dates,
// capabilities, memory, the open receipt, payment forms and non-fiscal
// operations) the way the printer sends them; otherwise what it answers is
// what the script says.
#ifndef YV_EPSONSIM_HPP
#define YV_EPSONSIM_HPP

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

class EpsonPrinter {
 public:
  struct Request {
    unsigned char sequence = 0;
    uint16_t command = 0;
    uint16_t extension = 0;
    std::vector<std::string> fields;  // the command's own fields, unescaped
    std::string frame;                // the bytes as they came, STX to checksum
    std::string error;                // what was wrong with the frame; empty when sound
  };

  enum class Fault { kNone, kNak, kWrongChecksum, kLowerCaseChecksum, kNoStx, kSilence };

  struct Answer {
    std::string printer_status = std::string(2, '\0');
    std::string fiscal_status = std::string(2, '\0');
    uint16_t code = 0;
    std::string field4;
    std::string field5;
    std::vector<std::string> fields;  // the command's own fields (6 on)
    // Every field of the final frame, status fields included, when set.
    std::optional<std::vector<std::string>> all_fields;
    int intermediates = 0;        // frames of sequence 0x80 before the final one
    int64_t delay_ms = 0;  // virtual time before the ACK
    int64_t gap_ms = 0;    // virtual time from the ACK to each frame after it, frame by frame
    Fault fault = Fault::kNone;
    // Bytes sent after the answer (after nothing with kSilence), each piece
    // the given virtual time after the one before: a frame sent in pieces,
    // an answer repeated or another one come late.
    std::vector<std::pair<int64_t, std::string>> then;
  };

  explicit EpsonPrinter(Line& line);
  ~EpsonPrinter();
  EpsonPrinter(const EpsonPrinter&) = delete;
  EpsonPrinter& operator=(const EpsonPrinter&) = delete;

  // What answers a request: the script when set, else the answer kept for
  // the request's command, else `standard` (success, no own fields).
  std::function<Answer(const Request&)> script;
  std::map<uint16_t, Answer> answers;
  Answer standard;

  // The information records, each as the fields the printer sends (before
  // the driver's formatting). The tables answer by index: 0x0901 the count
  // (extension 0 payment forms, 1 non-fiscal operations), 0x050D and 0x0902
  // the item of the 1-based index field (past the table: return code
  // 0x0907). Every answer, the status query 0x0001 included, carries the two
  // status fields below.
  struct Records {
    std::map<uint16_t, std::vector<std::string>> fields;
    std::vector<std::vector<std::string>> tax_rates;                   // 0x0542: code, rate, value
    std::vector<std::pair<std::string, std::string>> payment_forms;    // name, flag
    std::vector<std::string> nonfiscal;                                // names
    std::string printer_status = std::string(2, '\0');
    std::string fiscal_status = std::string("\0\x80", 2);              // day open, no document
    // The CMC-7 reader (0x0721 starts, 0x0724 answers, 0x0722 ends): the
    // status byte and the characters read, in one field.
    std::string cmc7_status = std::string(1, '\x01');
    std::string cmc7;
    // A TM-T88 FBII with firmware 01.05.00, 48 columns, COO 123, CRZ 45.
    static Records tm_t88();
  };
  // Served after the script and `answers`, before `standard`.
  std::optional<Records> records;

  // The memories the transfers read, served before `records`: the
  // fiscal-memory report lines (0x0910 with extension bit 8; bit 4 clear
  // starts again from the first line), `lines_per_block` to an answer and
  // then the continuation flag ('S', 'N' on the last block); the detail
  // memory (0x0940 and 0x0942 with extension 1, which starts again, 2 or 3)
  // in blocks of `block_size` bytes, each answer the flag, the length in
  // decimal and the bytes, the data followed by an empty block flagged 'N'.
  // `length_fields` puts another text in the length field of a detail block
  // (by its number from 0, the closing one counted): a block whose data
  // falls short of its length, or runs past it.
  struct Memories {
    std::vector<std::string> mf_lines;
    size_t lines_per_block = 3;
    std::string mfd;
    size_t block_size = 4;
    std::map<size_t, std::string> length_fields;
    size_t mf_next = 0, mfd_next = 0, mfd_block = 0;
  };
  std::optional<Memories> memories;

  // With `records`: a printer whose fiscal state follows the commands. The
  // fiscal status carries the day bit (0x80) and the document nibble; the
  // commands that open and close the day, receipts, vouchers and reports
  // move them and count the COO; items are counted (0x0903); the counters
  // (0x0907) and the receipt record (0x0A0A) carry the COO and the phase;
  // the clock (0x0502) runs at an offset from the virtual clock and the
  // summer-time flag (0x0511) flips with 0x0510.
  struct Fiscal {
    int document = 0;   // 0 none, 1 receipt, 2 voucher, 3 linked voucher, 4 report, 8 voucher payment
    bool day_open = true;
    int items = 0;
    int coo = 123;
    int phase = 0;      // of the open receipt: 0 items, 3 payment
    bool summer = false;
    int64_t clock_offset_s = 0;  // the printer's clock minus the virtual clock
    // Return codes of the next requests of a command, one taken per request;
    // a nonzero one refuses the command and changes nothing.
    std::map<uint16_t, std::deque<uint16_t>> codes;
    // Printer status of the next status queries (0x0001), one taken per
    // query (the slip station: document waited for, inserted, removed).
    std::deque<std::string> slip;
    // Faults of the next requests of a command, after the command took
    // effect or was refused (an answer lost while the printer worked).
    std::map<uint16_t, std::deque<Fault>> faults;
  };
  std::optional<Fiscal> fiscal;

  std::vector<Request> requests;
  // In order: "request XXXX" (command in hex) for every request, "nak",
  // "intermediate", "final" and "then" for what was sent, "ack" for every ACK
  // received from the host.
  std::vector<std::string> events;
  int acks = 0;
  // Everything sent to the host, answer by answer.
  std::vector<std::string> sent;

  // Takes what the host wrote and sends what is due, as a step would.
  void poll();

  // A printer that takes nothing from the line (Line::stall): its step stops
  // reading, so the host's writes fail once the terminal is full. Off again,
  // it reads on from what the host wrote after the filling.
  void stall(bool on);

  // An answer frame as the printer sends it: STX, sequence, the escaped
  // fields separated by FS, ETX and the checksum characters.
  static std::string frame(unsigned char sequence, const std::vector<std::string>& fields, bool lower_case = false,
                           int checksum_delta = 0);
  // Two status bytes (high, low).
  static std::string status(uint8_t high, uint8_t low);

 private:
  void install();
  void feed(std::string_view bytes);
  void take(const std::string& frame);
  void answer(const Request& r);
  bool from_records(const Request& r, Answer* a) const;
  bool from_memories(const Request& r, Answer* a);
  void from_fiscal(const Request& r, Answer* a);
  void send_due();
  static int64_t now_us();

  struct Out {
    int64_t due_us;
    std::string bytes;
    std::string event;
  };
  Line& line_;
  std::string pending_;  // a request frame still arriving
  bool in_frame_ = false;
  bool escaped_ = false;
  int checksum_left_ = -1;  // checksum characters still to come after ETX; -1 before ETX
  std::vector<Out> queue_;
};

}  // namespace yvrig

#endif
