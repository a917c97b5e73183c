// The simulated Epson fiscal printer: request frames checked and recorded,
// scripted answers sent on the virtual clock.
#include "epsonsim.hpp"

#include <time.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace yvrig {
namespace {

constexpr unsigned char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kEsc = 0x1B, kFs = 0x1C;

// The bytes that need an ESC before them inside a field. The range takes in ESC and FS themselves,
// so a data byte cannot pass for a separator.
bool escape_set(unsigned char c) { return c == 0x02 || c == 0x03 || (c >= 0x1A && c <= 0x1F); }

// Keeps the low 16 bits, so a sum of 0x10086 is written as "0086".
std::string hex4(unsigned v, bool lower) {
  char b[8];
  std::snprintf(b, sizeof b, lower ? "%04x" : "%04X", v & 0xFFFF);
  return b;
}

// High byte first: 0x0907 becomes 09 07, the order in which take reads a command.
std::string two_bytes(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }

std::string two_digits(size_t n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02zu", n % 100);
  return b;
}

// An answer code for an index outside a table. It shares its value with a command that from_fiscal
// handles, but the two are unrelated uses.
constexpr uint16_t kPastTheTable = 0x0907;

}  // namespace

EpsonPrinter::EpsonPrinter(Line& line) : line_(line) { install(); }

// Kept apart from the constructor because stall takes the handler off and needs to put it back.
void EpsonPrinter::install() {
  line_.on_step([this](Line&, std::string_view bytes) {
    feed(bytes);
    send_due();
  });
}

// With the handler off, steps neither feed nor send, so answers already queued stay in queue_
// until a later step or poll.
void EpsonPrinter::stall(bool on) {
  if (on) {
    // A step reads the terminal before it calls the device, which would take the filling away.
    line_.on_step({});
    line_.stall(true);
  } else {
    line_.stall(false);
    install();
  }
}

EpsonPrinter::~EpsonPrinter() { line_.on_step({}); }

void EpsonPrinter::poll() {
  feed(line_.receive());
  send_due();
}

int64_t EpsonPrinter::now_us() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // the rig's virtual clock while one lives
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string EpsonPrinter::status(uint8_t high, uint8_t low) {
  return {static_cast<char>(high), static_cast<char>(low)};
}

// The checksum adds the bytes from STX through ETX, the inserted ESCs included: sequence 0x81 with
// no fields gives 02 + 81 + 03, written "0086". The sequence goes out unescaped. A nonzero delta
// spoils the sum on purpose.
std::string EpsonPrinter::frame(unsigned char sequence, const std::vector<std::string>& fields, bool lower_case,
                                int checksum_delta) {
  std::string f;
  f += static_cast<char>(kStx);
  f += static_cast<char>(sequence);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) f += static_cast<char>(kFs);
    for (char c : fields[i]) {
      if (escape_set(static_cast<unsigned char>(c))) f += static_cast<char>(kEsc);
      f += c;
    }
  }
  f += static_cast<char>(kEtx);
  unsigned sum = 0;
  for (char c : f) sum += static_cast<unsigned char>(c);
  return f + hex4(sum + static_cast<unsigned>(checksum_delta), lower_case);
}

// Frames may arrive split over several calls, so the state lives in members. checksum_left_ is -1
// until the closing ETX, then counts the four digits down to 0.
void EpsonPrinter::feed(std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (!in_frame_) {
      if (c == kAck) {
        ++acks;
        events.push_back("ack");
      } else if (c == kStx) {
        in_frame_ = true;
        escaped_ = false;
        checksum_left_ = -1;
        pending_.assign(1, ch);
      } else {
        char e[16];
        std::snprintf(e, sizeof e, "noise %02X", c);
        events.push_back(e);
      }
      continue;
    }
    // An STX that is not escaped starts a frame: what came before it was the
    // rest of a frame the line lost.
    if (c == kStx && !escaped_ && checksum_left_ < 0) {
      events.push_back("broken frame");
      pending_.assign(1, ch);
      continue;
    }
    pending_ += ch;
    // Checksum digits are tested first, so no byte among them is read as a control byte. Then
    // comes the escape: in ESC 03 the 03 is data and does not end the frame.
    if (checksum_left_ > 0) {
      if (--checksum_left_ == 0) {
        in_frame_ = false;
        take(pending_);
      }
    } else if (escaped_) {
      escaped_ = false;
    } else if (c == kEsc) {
      escaped_ = true;
    } else if (c == kEtx) {
      checksum_left_ = 4;
    }
  }
}

void EpsonPrinter::take(const std::string& f) {
  Request r;
  r.frame = f;
  // feed hands over a frame right after its fourth checksum digit, so ETX is the fifth byte from
  // the end.
  size_t etx = f.size() - 5;
  unsigned sum = 0;
  for (size_t i = 0; i <= etx; ++i) sum += static_cast<unsigned char>(f[i]);
  std::string given = f.substr(etx + 1);
  // Compared as text with upper-case digits, so a right sum in lower case is an error too. Errors
  // found later are appended to this one.
  if (given != hex4(sum, false)) r.error = "checksum " + given + ", expected " + hex4(sum, false);
  r.sequence = static_cast<unsigned char>(f[1]);
  if (r.sequence < 0x81) r.error += " sequence below 0x81";
  // Starts with one empty field, so back() is valid from the first byte and two separators in a
  // row give an empty field.
  std::vector<std::string> fields(1);
  bool esc = false;
  for (size_t i = 2; i < etx; ++i) {
    auto c = static_cast<unsigned char>(f[i]);
    if (esc) {
      if (!escape_set(c)) r.error += " ESC before a byte that needs none";
      fields.back() += static_cast<char>(c);
      esc = false;
    } else if (c == kEsc) {
      esc = true;
    } else if (c == kFs) {
      fields.emplace_back();
    } else {
      if (escape_set(c)) r.error += " unescaped control byte";
      fields.back() += static_cast<char>(c);
    }
  }
  // The first two fields hold command and extension, two bytes each after unescaping; the rest
  // become the request's own fields.
  if (fields.size() < 2 || fields[0].size() != 2 || fields[1].size() != 2) {
    r.error += " no command and extension";
  } else {
    r.command = static_cast<uint16_t>((static_cast<unsigned char>(fields[0][0]) << 8) | static_cast<unsigned char>(fields[0][1]));
    r.extension = static_cast<uint16_t>((static_cast<unsigned char>(fields[1][0]) << 8) | static_cast<unsigned char>(fields[1][1]));
    r.fields.assign(fields.begin() + 2, fields.end());
  }
  char e[16];
  std::snprintf(e, sizeof e, "request %04X", r.command);
  events.push_back(e);
  requests.push_back(r);
  // A refused request is still recorded, but it gets a NAK at once and never reaches answer, so no
  // scripted code, slip status or fault is used up.
  if (!r.error.empty()) {
    queue_.push_back({now_us(), std::string(1, static_cast<char>(kNak)), "nak"});
    return;
  }
  answer(requests.back());
}

// Sample contents keyed by command. from_records returns them as they stand, while from_fiscal
// overwrites the counters inside 0x0907 and 0x0A0A, so the number and order of their fields
// matter.
EpsonPrinter::Records EpsonPrinter::Records::tm_t88() {
  Records d;
  d.fields[0x0402] = {"EP031000000000012345", "EPSON", "EPSON DO BRASIL", "TM-T88 FBII", "ECF-IF",
                      "01.05.00", "001", "002", "15032020"};
  d.fields[0x0507] = {"MERCADO MODELO LTDA", "RUA DAS FLORES 100", "CENTRO", "SAO PAULO SP", "",
                      "12.345.678/0001-90", "123.456.789.110", "1234567", "001", "0001", "20032020", "03"};
  d.fields[0x0907] = {"000123", "000045", "000002", "000010", "0003", "0000", "000004",
                      "000020", "0001", "000000", "0000", "0000", "000000", "000000"};
  std::vector<std::string> totals = {"000000000000123456", "00000000001000"};
  // Makes 21 fields in all, the two above and 19 zero totals.
  for (int i = 0; i < 19; ++i) totals.push_back("0000000000000");
  d.fields[0x0906] = totals;
  d.fields[0x080A] = {"15062026", "103000", "14062026", "000000", "000120", "000000", "000000",
                      "000000", "000000", "000000", "N", "N", "N"};
  d.fields[0x090A] = {"050", "000", "N", "N", "N", "N", "N", "N", "N", "000", "480", "N", "N", "N", "N", "048"};
  std::vector<std::string> memory;
  for (int i = 0; i < 16; ++i) memory.push_back("0000000000");
  memory.push_back("N");
  memory.push_back("0000");
  d.fields[0x090B] = memory;
  d.fields[0x0513] = {"N"};
  d.fields[0x0A0A] = {"000123", "00000000000000", "0000000000000", "000", "000", "000",
                      "00", "00", "00", "00", "00"};
  d.fields[0x0A03] = {"00000000000000"};
  d.fields[0x0561] = {"EP03100001"};
  d.fields[0x0581] = {"0107"};
  d.fields[0x090C] = {"0045", "0000000123456"};
  d.tax_rates = {{"T1", "1800", "0000000001000"}, {"S1", "0500", "0000000000500"}};
  d.payment_forms = {{"DINHEIRO", "N"}, {"CARTAO", "S"}};
  d.nonfiscal = {"SANGRIA", "SUPRIMENTO"};
  return d;
}

// Returns false for a command without a record, with only the status bytes filled in; answer then
// decides between those and the standard answer. Requires records to be set.
bool EpsonPrinter::from_records(const Request& r, Answer* a) const {
  const Records& d = *records;
  a->printer_status = d.printer_status;
  a->fiscal_status = d.fiscal_status;
  const bool nonfiscal = r.extension == 1;
  // Counts from 1. A missing or non-numeric field gives 0, and a negative number turns into a huge
  // one; the range check below refuses both.
  const size_t index = r.fields.empty() ? 0 : static_cast<size_t>(std::atoi(r.fields[0].c_str()));
  switch (r.command) {
    case 0x0001:
    // The slip station: currency names, positions, the cheque and its release.
    case 0xEE10:
    case 0xEE12:
    case 0xEE18:
    case 0xEE1A:
    case 0xEE20:
    case 0x0721:
    case 0x0722: return true;
    case 0x0724: a->fields = {d.cmc7_status + d.cmc7}; return true;
    case 0x0542:
      // Flattens the table, three fields per rate: the two sample rates give six fields.
      for (const auto& t : d.tax_rates) a->fields.insert(a->fields.end(), t.begin(), t.end());
      return true;
    case 0x0901:
      a->fields = {two_digits(nonfiscal ? d.nonfiscal.size() : d.payment_forms.size())};
      return true;
    case 0x050D:
    case 0x0902: {
      // Only 0x0902 looks at the extension; 0x050D reads the payment forms whatever it is.
      const bool operations = r.command == 0x0902 && nonfiscal;
      const size_t n = operations ? d.nonfiscal.size() : d.payment_forms.size();
      if (index < 1 || index > n) {
        a->code = kPastTheTable;
        return true;
      }
      const std::string& name = operations ? d.nonfiscal[index - 1] : d.payment_forms[index - 1].first;
      if (r.command == 0x050D)
        a->fields = {name, d.payment_forms[index - 1].second};
      else
        a->fields = {name, "0000000000000", "0000000000000", "0"};
      return true;
    }
    default: {
      auto it = d.fields.find(r.command);
      if (it == d.fields.end()) return false;
      a->fields = it->second;
      return true;
    }
  }
}

// Serves a download block by block, with the position kept in memories between requests. A false
// return sends the request on to the records.
bool EpsonPrinter::from_memories(const Request& r, Answer* a) {
  Memories& m = *memories;
  if (records) {
    a->printer_status = records->printer_status;
    a->fiscal_status = records->fiscal_status;
  }
  if (r.command == 0x0910 && (r.extension & 8) != 0) {
    // Without bit 4 the reading starts over; with it, it goes on from the last block. Five lines
    // at two per block go out as 2, 2 and 1, marked "S", "S" and "N".
    if ((r.extension & 4) == 0) m.mf_next = 0;
    const size_t end = std::min(m.mf_next + m.lines_per_block, m.mf_lines.size());
    a->fields.assign(m.mf_lines.begin() + static_cast<long>(std::min(m.mf_next, end)),
                     m.mf_lines.begin() + static_cast<long>(end));
    m.mf_next = end;
    a->fields.push_back(end >= m.mf_lines.size() ? "N" : "S");
    return true;
  }
  if ((r.command == 0x0940 || r.command == 0x0942) && r.extension >= 1 && r.extension <= 3) {
    // Extension 1 rewinds; 2 and 3 both continue from the last position.
    if (r.extension == 1) m.mfd_next = m.mfd_block = 0;
    const size_t start = std::min(m.mfd_next, m.mfd.size());
    const std::string data = m.mfd.substr(start, m.block_size);
    m.mfd_next = start + data.size();
    // Blocks are numbered from 0 after the rewind, so a test can replace the length reported for
    // one of them without changing its data.
    const auto length = m.length_fields.find(m.mfd_block++);
    // Here the end is a block of its own: ten bytes in blocks of four give 4, 4 and 2 marked "S",
    // then an empty one marked "N".
    a->fields = {data.empty() ? "N" : "S", length != m.length_fields.end() ? length->second : std::to_string(data.size()),
                 data};
    return true;
  }
  return false;
}

// Runs on the answer from_records has filled and lays the live state over it. Requires fiscal to
// be set.
void EpsonPrinter::from_fiscal(const Request& r, Answer* a) {
  Fiscal& f = *fiscal;
  auto digits = [](int v, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", n, v);
    return std::string(b);
  };
  auto status = [&] {
    // The braces build a two-byte string that keeps the leading zero byte. The second byte has
    // 0x80 for an open day and the document in its low four bits: 0x81 is an open day with
    // document 1.
    a->fiscal_status = std::string{'\0', static_cast<char>((f.day_open ? 0x80 : 0) | (f.document & 0x0F))};
  };
  status();
  if (r.command == 0x0001 && !f.slip.empty()) {
    a->printer_status = f.slip.front();
    f.slip.pop_front();
  }
  // One scripted code is used per request. A 0 lets that request through, so a later one can be
  // made to fail.
  if (auto c = f.codes.find(r.command); c != f.codes.end() && !c->second.empty()) {
    const uint16_t code = c->second.front();
    c->second.pop_front();
    if (code != 0) {
      a->code = code;
      a->fields.clear();
    }
  }
  // A refused command switches on 0, which has no case, so the state stays as it was.
  switch (a->code != 0 ? 0 : r.command) {
    case 0x0805: f.day_open = true; break;
    case 0x0A01: f.document = 1, f.items = 0, f.phase = 0, ++f.coo; break;
    case 0x0A02: ++f.items; break;
    case 0x0A05: f.phase = 3; break;
    case 0x0A06: f.document = 0, f.phase = 0; break;
    case 0x0A18:
      if (r.extension == 8) f.document = 0;
      break;
    case 0x0E01: f.document = r.extension == 4 ? 4 : 2, ++f.coo; break;
    case 0x0E15: f.document = 8; break;
    case 0x0E30:
      if (r.extension == 0) f.document = 3, ++f.coo;
      break;
    case 0x0E06: f.document = 0; break;
    case 0x0802: ++f.coo; break;
    case 0x0801: f.day_open = false, f.document = 0, ++f.coo; break;
    case 0x0510: f.summer = !f.summer; break;
    case 0x0903: a->fields = {digits(f.items, 3)}; break;
    case 0x0907:
      if (!a->fields.empty()) a->fields[0] = digits(f.coo, 6);
      break;
    case 0x0A0A:
      // The guard keeps front and back from being taken on an empty list.
      if (!a->fields.empty()) {
        a->fields.front() = digits(f.coo, 6);
        a->fields.back() = digits(f.phase, 2);
      }
      break;
    case 0x0502: {
      const time_t t = ::time(nullptr) + f.clock_offset_s;
      struct tm tm;
      ::localtime_r(&t, &tm);
      char d[40], h[40];
      std::snprintf(d, sizeof d, "%02d%02d%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
      std::snprintf(h, sizeof h, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
      a->fields = {d, h};
      break;
    }
    case 0x0511: a->fields = {f.summer ? "S" : "N"}; break;
    default: break;
  }
  // Taken again after the switch, so the answer shows the state the command has just produced.
  status();
  // The fault touches only the transmission: the state above has already moved, so a host that
  // hears nothing and repeats the command runs it twice.
  if (auto c = f.faults.find(r.command); c != f.faults.end() && !c->second.empty()) {
    a->fault = c->second.front();
    c->second.pop_front();
  }
}

// The first source that applies wins: script, fixed answer, memories, then records with the live
// state. The earlier ones bypass from_fiscal, so they move no state.
void EpsonPrinter::answer(const Request& r) {
  Answer a;
  if (script) {
    a = script(r);
  } else if (auto it = answers.find(r.command); it != answers.end()) {
    a = it->second;
  } else if (memories && from_memories(r, &a)) {
  } else {
    // With records but no entry for the command, a live fiscal state keeps the bare status answer;
    // otherwise the standard one is used.
    if (!records || (!from_records(r, &a) && !fiscal)) a = standard;
    if (records && fiscal) from_fiscal(r, &a);
  }
  int64_t t = now_us() + a.delay_ms * 1000;
  // Shares t by reference, so the extra items are timed from the last thing queued, each one after
  // the item before it.
  auto then = [&] {
    for (const auto& [ms, bytes] : a.then) {
      t += ms * 1000;
      queue_.push_back({t, bytes, "then"});
    }
  };
  switch (a.fault) {
    case Fault::kSilence: then(); return;
    case Fault::kNak: queue_.push_back({t, std::string(1, static_cast<char>(kNak)), "nak"}); then(); return;
    default: break;
  }
  std::vector<std::string> status = {a.printer_status, a.fiscal_status, two_bytes(a.code), a.field4, a.field5};
  // The empty event keeps this ACK out of events, though its byte still goes into sent.
  queue_.push_back({t, std::string(1, static_cast<char>(kAck)), ""});
  // Each frame moves t on by the gap: with no delay, a gap of 50 and two intermediates, the ACK is
  // due at 0, the intermediates at 50 and 100 ms, the final at 150. Their sequence 0x80 lies below
  // those accepted from requests.
  for (int i = 0; i < a.intermediates; ++i) {
    t += a.gap_ms * 1000;
    queue_.push_back({t, frame(0x80, status), "intermediate"});
  }
  // all_fields replaces the five status fields as well, which allows an answer of any shape.
  std::vector<std::string> fields = a.all_fields ? *a.all_fields : status;
  if (!a.all_fields) fields.insert(fields.end(), a.fields.begin(), a.fields.end());
  std::string f = frame(r.sequence, fields, a.fault == Fault::kLowerCaseChecksum,
                        a.fault == Fault::kWrongChecksum ? 1 : 0);
  // Removed after the checksum was computed, so the missing STX is the only thing wrong with the
  // frame.
  if (a.fault == Fault::kNoStx) f.erase(0, 1);
  t += a.gap_ms * 1000;
  queue_.push_back({t, f, "final"});
  then();
}

void EpsonPrinter::send_due() {
  int64_t now = now_us();
  // In order: a later item waits for an earlier one even when due.
  while (!queue_.empty() && queue_.front().due_us <= now) {
    Out o = queue_.front();
    queue_.erase(queue_.begin());
    line_.send(o.bytes);
    // Recorded as it leaves, so sent and events follow the order on the line and omit what is
    // still waiting.
    sent.push_back(o.bytes);
    if (!o.event.empty()) events.push_back(o.event);
  }
}

}  // namespace yvrig
