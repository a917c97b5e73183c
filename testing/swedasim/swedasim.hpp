// A simulated Sweda fiscal printer speaking its serial protocol on a rig Line,
// for the tests of the Sweda driver.
//
// It runs as the Line's step device (yvrig::step, installed as the POS
// scheduler hook or reached from the driver's waits and sleeps). Every
// command frame (ESC '.', two digits or "++", the text, '}') is recorded with
// the bytes that came before it and the virtual time its bytes arrived. The
// answer is the first of: an answer queued for the command, the script's, or
// the persona's. The persona is a printer of one firmware generation (0.2,
// 0.3, 1.0, 1.A, 1.10, 1.14, 1.15) and one model letter (A to L): it answers
// the status query 23 with the command sequence number (advanced by every
// command it executes other than 23, also when it does not answer), the state
// query 28 with its document text, day flags and clock digits (and its pages
// "C" to "F" with the linkable entries), and the information and table
// pages of commands 27 and 29 laid out as that firmware lays them out; any
// other command is accepted. Executed commands
// (not those refused) move the day: an X, a Z, a receipt or a voucher opened
// advances the COO and sets the document text and mark of the state query
// (closings and the end of a report put the mark back to rest, a linked
// voucher raises flag 123 on newer firmware), a Z closes the day and counts
// the reduction, command 36 switches summer time, and a Z-data reading (59)
// answers its blocks to "++" until the short answer "]". An answer may come
// late, after DSR was held inactive for a while, or not at all.
#ifndef YV_SWEDASIM_HPP
#define YV_SWEDASIM_HPP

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

class SwedaPrinter {
 public:
  enum class Firmware { k0_2, k0_3, k1_0, k1_A, k1_10, k1_14, k1_15 };

  struct Request {
    int command = 0;   // -1 for "++"
    std::string text;  // the argument text
    std::string frame; // ESC to '}'
    std::string noise; // bytes that came before the ESC
    // When the frame's bytes arrived (µs of the virtual clock) and how many each time.
    std::vector<std::pair<int64_t, size_t>> pieces;
  };

  struct Answer {
    std::string bytes;        // exactly what goes to the host
    bool silent = false;      // nothing goes back
    bool executed = true;     // counts in the sequence number
    int64_t delay_ms = 0;     // virtual time before the answer
    int64_t dsr_low_ms = 0;   // DSR held inactive this long first
  };

  // A printer of that firmware and model letter, with the registers below.
  SwedaPrinter(Line& line, Firmware firmware, char model);
  ~SwedaPrinter();
  SwedaPrinter(const SwedaPrinter&) = delete;
  SwedaPrinter& operator=(const SwedaPrinter&) = delete;

  // Answers used once each, in order, for their command.
  std::map<int, std::deque<Answer>> queued;
  // Consulted after the queue; nullopt leaves the request to the persona.
  std::function<std::optional<Answer>(const Request&)> script;

  // ".+" data "}": an accepted command.
  static std::string ok(std::string_view data);
  // ".-" four characters and a 16-character error text (blank-padded) "}".
  static std::string error(std::string_view text);
  // ".-P" AUT SLIP Stat "}": the status form of a refusal.
  static std::string status(char aut, char slip, char stat);
  static Answer with(std::string bytes) {
    Answer a;
    a.bytes = std::move(bytes);
    return a;
  }

  // ---- the persona ----
  Firmware firmware;
  char model;
  int sequence = 0;
  // State query 28.
  char mark = 'C';                  // 'C' at rest, 'E', or another character
  std::string document = "        "; // 8 characters: "LEIT. X ", " VENDAS " ...
  char day_flag = 'N';              // 'N' or 'F' day started, 'S' closed
  char flag_123 = 'N';              // newer firmware: 'S' a linked document is open
  char end_of_day = 'N';            // 'F': the day must be closed
  std::string clock = "1503250930"; // ddmmyyhhmm
  // The linkable entries, 12 groups of 32 characters that the state query's
  // pages "C" (groups 0-2) to "F" (9-11) hold, '0'-filled; one that starts
  // with "0000" is no entry. A new printer holds none.
  std::vector<std::string> linkable = std::vector<std::string>(12, std::string(32, '0'));
  // When set, the clock follows the computer's (local time) this many seconds ahead.
  std::optional<int64_t> clock_offset_s;
  char summer = 'N';
  char drawer = 'N';
  // Status query 23.
  bool document_in_place = false;
  char paper = '0';                 // '5': out of paper
  // Registers.
  std::string ecf_number = "007";
  std::string date = "150325";      // ddmmyy
  int coo = 123, crz = 12, cro = 3, ccf = 100, gnf = 5, grg = 2, cdc = 1, cfd = 77;
  std::string serial = "SW0000000000000ABCDE";   // 20
  char extra = 'A';
  std::string firmware_text;        // 12 characters, from the firmware by default
  std::string fabrication = "1234ABCD";  // 8 hexadecimal digits
  std::string maker = "SWEDA";
  std::string day_total = "00000000000123456";   // 17
  std::string gross = "00000012345678";           // 14 (12 on page 27 "1")
  std::string mfd_total = "000100000", mfd_used = "000025000";  // 9 digits each
  char page_f_89 = 'N';
  std::string currency = "R$";                    // table page "F", positions 79-82
  struct Owner {
    std::string tax_id;   // 22
    std::string state_id; // 21
    std::string since;    // ddmmyyhhmm
    std::string mfd_serial = "MF0000000000042";  // newer firmware, positions 83-98
  };
  std::vector<Owner> owners;                                  // up to 5
  std::vector<std::pair<std::string, std::string>> tax_rates; // code (3), rate (4 digits); up to 15
  std::vector<std::string> payment_forms;                     // names; up to 20
  std::map<int, std::string> nonfiscal;                       // interface index -> type and 14 characters
  // The totals the information pages of command 27 hold: the grand total
  // (18 digits, page "H"), each non-fiscal totalizer's (12 digits, pages "7"
  // to "E"), each payment form's (12 digits, pages "6" and "7"; 11 from
  // form 10 on, page "L") and the change (page "7").
  std::string grand_total = "000000000012345678";
  std::map<int, std::string> nonfiscal_totals;
  std::map<int, std::string> payment_totals;
  std::string change_total = "000000000000";

  // ---- the day as the commands move it ----
  // A 1.15 printer finishing a reduction refuses this many information
  // queries (27) after the Z command.
  int busy_after_z = 0;
  // The blocks of a Z-data (59), fiscal-memory (15, 16) or detail-memory
  // (55, 56) reading, one per "++" (data after the
  // indicator), then the short answer "]".
  std::deque<std::string> rz_blocks;
  // AUT and SLIP pairs the status query answers in turn ("00", "50", "55");
  // the last one stays.
  std::deque<std::string> document_pairs;
  // The Z reductions and X readings executed.
  int z_count = 0, x_count = 0;

  // The pages as the printer sends them after the indicator (reply position 1 on).
  std::string page27(char page) const;
  std::string page29(char page) const;
  // The total pages "6" to "E" of command 27.
  std::string totals27(char page) const;
  std::string state28() const;
  // A page "C" to "F" of the state query: its letter, then its three groups
  // of linkable entries ("C" from position 14, the others from 2).
  std::string linkable28(char page) const;
  std::string status23() const;

  std::vector<Request> requests;
  size_t count(int command) const;
  size_t count(int command, std::string_view text) const;

  // Takes what the host wrote and sends what is due, as a step would.
  void poll();
  // A printer that takes nothing from the line (Line::stall); off again, it
  // reads on from what the host wrote after the filling.
  void stall(bool on);

 private:
  void install();
  void feed(std::string_view bytes);
  void take(Request r);
  Answer persona(const Request& r);
  // What an executed command changes of the day.
  void moves(const Request& r);
  int busy_ = 0;
  bool in_rz_ = false;
  void send_due();
  static int64_t now_us();
  bool older() const { return firmware == Firmware::k0_2 || firmware == Firmware::k0_3; }

  struct Out {
    int64_t due_us;
    std::string bytes;
    int dsr;  // -1 unchanged, else the DSR state set before the bytes go
  };
  Line& line_;
  Request pending_;
  int stage_ = 0;  // 0 before ESC, 1 after ESC, 2 in the frame
  std::vector<Out> queue_;
};

}  // namespace yvrig

#endif
