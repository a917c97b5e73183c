// The simulated Daruma fiscal printer: frames taken by their BCC and recorded,
// answers queued, scripted or made by the persona, sent on the virtual clock,
// with the text lines and MFD blocks that follow some of them.
#include "darumasim.hpp"

#include <time.h>

#include <cstdlib>

namespace yvrig {
namespace {

constexpr unsigned char kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D, kAck = 0x06, kCr = 0x0D, kMarca = 0xC9, kFimLinhas = 0xFF;
constexpr int kRegistro = 200, kTabela = 201, kStatus = 6;
// The type letters of the ESC frames that carry no command byte.
constexpr std::string_view kTiposEsc = "bcdfVtrpY";

// The XOR of a text followed by its own XOR is 0, which is how feed knows a finished frame: 1D 06
// gives 1B, and 1D 06 1B gives 0.
unsigned char xor_de(std::string_view s) {
  unsigned char x = 0;
  for (char c : s) x ^= static_cast<unsigned char>(c);
  return x;
}

bool primeiro_byte(unsigned char c) { return c == kEsc || c == kFs || c == kGs; }

}  // namespace

// The handler holds this, so the destructor has to take it off the line. Feeding before sending
// lets an answer without delay leave in the same step that completed its frame.
DarumaPrinter::DarumaPrinter(Line& line) : line_(line) {
  line_.on_step([this](Line&, std::string_view bytes) {
    feed(bytes);
    send_due();
  });
}

DarumaPrinter::~DarumaPrinter() { line_.on_step({}); }

// An empty receive still goes to feed, where it counts as the line falling quiet and closes a
// pending frame.
void DarumaPrinter::poll() {
  feed(line_.receive());
  send_due();
}

int64_t DarumaPrinter::now_us() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // the rig's virtual clock while one lives
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string DarumaPrinter::with_bcc(std::string_view bytes) {
  std::string s(bytes);
  s += static_cast<char>(xor_de(s));
  return s;
}

// ESC frames get no BCC. For the others it covers ':' through CR: an empty text gives 3A 0D and
// the BCC 37. XOR with the nonzero 0x5A makes a bad BCC differ from the right one.
std::string DarumaPrinter::answer_bytes(std::string_view text, unsigned char first, bool bad_bcc) {
  std::string s = ":" + std::string(text) + "\r";
  if (first == kEsc) return s;
  s += static_cast<char>(xor_de(s) ^ (bad_bcc ? 0x5A : 0));
  return s;
}

// The header carries the number as three digits, 12 as "012", and wraps after 999. The BCC covers
// the header, the data and the CR.
std::string DarumaPrinter::block(std::string_view data, int number) {
  std::string s;
  if (number >= 0) {
    s += ':';
    s += static_cast<char>(kMarca);
    s += static_cast<char>('0' + number / 100 % 10);
    s += static_cast<char>('0' + number / 10 % 10);
    s += static_cast<char>('0' + number % 10);
    s += static_cast<char>(kCr);
    s += static_cast<char>(kMarca);
  }
  s += data;
  s += static_cast<char>(kCr);
  return with_bcc(s);
}

size_t DarumaPrinter::count(int type, int command) const {
  size_t n = 0;
  for (const auto& r : requests) n += r.type == type && r.command == command ? 1 : 0;
  return n;
}

std::vector<std::string> DarumaPrinter::registers_read() const {
  std::vector<std::string> v;
  for (const auto& r : requests)
    if (r.first == kFs && r.type == 'R' && r.command == kRegistro) v.push_back(r.args);
  return v;
}

void DarumaPrinter::feed(std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // The ACK test holds only between frames: inside one, 0x06 is data, such as the type byte of
    // the status query.
    if (pending_.empty()) {
      // Between frames the only byte the host sends is the ACK of a block.
      if (c == kAck && !blocks_.empty()) {
        ++acks;
        std::string b = blocks_.front();
        blocks_.pop_front();
        // A block released by an ACK is due at once; the delay of the answer applies to the first
        // block only.
        queue_.push_back({now_us(), b});
        sent.push_back(b);
        continue;
      }
      if (c == kAck) {
        ++acks;
        continue;
      }
      if (!primeiro_byte(c)) continue;
    }
    pending_ += ch;
  }
  if (pending_.empty()) return;
  // The XOR is tested after the whole chunk is in, so a prefix that comes to 0 inside a chunk does
  // not end the frame. The minimum of three bytes keeps two equal bytes from passing as one.
  if (pending_.size() >= 3 && xor_de(pending_) == 0) {
    take(std::move(pending_), true);
    pending_.clear();
  } else if (bytes.empty()) {
    // The line fell quiet on a frame whose BCC never came out right.
    take(std::move(pending_), false);
    pending_.clear();
  }
}

void DarumaPrinter::take(std::string frame, bool bcc_ok) {
  Request r;
  r.frame = frame;
  r.bcc_ok = bcc_ok;
  r.at_us = now_us();
  r.first = static_cast<unsigned char>(frame[0]);
  // The last byte is dropped as the BCC even when it is wrong; a frame of one byte leaves nothing
  // to parse.
  const std::string corpo = frame.size() >= 2 ? frame.substr(1, frame.size() - 2) : std::string();
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(corpo[k]); };
  if (r.first == kFs) {
    if (i < corpo.size()) r.type = byte(i++);
    if (i < corpo.size()) r.command = byte(i++);
  } else if (r.first == kGs) {
    if (i < corpo.size()) r.type = byte(i++);
  } else if (i < corpo.size()) {
    if (kTiposEsc.find(corpo[i]) != std::string_view::npos) r.type = byte(i++);
    else r.command = byte(i++);
  }
  r.args = corpo.substr(i);
  // Recorded before an answer is chosen, so the script already finds this request in the list.
  requests.push_back(r);

  Answer a;
  auto q = queued.find({r.type, r.command});
  if (q != queued.end() && !q->second.empty()) {
    a = q->second.front();
    q->second.pop_front();
  } else if (auto s = script ? script(r) : std::nullopt) {
    a = *s;
  } else {
    a = persona(r);
  }
  // Silence is checked after the choice, so a queued answer is used up and the persona's registers
  // have moved even though nothing goes back.
  if (a.silent || silent) return;
  std::string out;
  if (!a.blocks.empty()) {
    out = block(a.blocks[0], a.first_block);
    // Replaces whatever an earlier download left unsent. These blocks are framed now, without a
    // header, and wait for their ACKs.
    blocks_.assign(a.blocks.begin() + 1, a.blocks.end());
    for (auto& b : blocks_) b = block(b);
  } else {
    out = a.bytes ? *a.bytes : answer_bytes(a.text, r.first, a.bad_bcc);
    for (const auto& l : a.lines) out += l;
    if (!a.lines.empty() && a.end_lines) out += static_cast<char>(kFimLinhas);
  }
  // Recorded when queued, so a delayed answer shows here before its bytes reach the line.
  sent.push_back(out);
  queue_.push_back({now_us() + a.delay_ms * 1000, out});
  send_due();
}

DarumaPrinter::Answer DarumaPrinter::persona(const Request& r) {
  if (r.first == kFs && r.type == 'R' && r.command == kRegistro) {
    auto v = registers.find(r.args);
    return with("R" + r.args + (v != registers.end() ? v->second : std::string()));
  }
  if (r.first == kFs && r.type == 'R' && r.command == kTabela) {
    auto v = tables.find(r.args);
    return with("R" + r.args.substr(0, 3) + (v != tables.end() ? v->second : std::string(60, ' ')));
  }
  if (r.first == kGs && r.type == kStatus) {
    if (statuses.empty()) return with(status);
    std::string s = statuses.front();
    statuses.pop_front();
    return with(s);
  }
  if (r.first == kFs && (r.type == 'C' || r.type == 'F')) {
    // The repeat answer returns before moves, so a refused command leaves the registers as they
    // were and the host's retry counts once.
    if (busy_140 > 0) {
      --busy_140;
      return with("F0140" + warning);
    }
    if (error == "000") moves(r);
    return with("F0" + error + warning);
  }
  return with("");
}

// Called only for accepted commands. Type 'C' commands get the same answer format but move
// nothing.
void DarumaPrinter::moves(const Request& r) {
  if (!stateful || r.type != 'F') return;
  auto tres = [](int v) {
    std::string s = std::to_string(v % 1000);
    return std::string(3 - s.size(), '0') + s;
  };
  switch (r.command) {
    case 200: {
      // "000123" becomes "000124" and "999999" wraps to "000000"; a register not set yet reads as
      // 0 and gives "000001".
      const int coo = (std::atoi(registers["026"].c_str()) + 1) % 1000000;
      std::string c = std::to_string(coo);
      registers["026"] = std::string(6 - c.size(), '0') + c;
      registers["056"] = "1";
      registers["057"] = "1";
      registers["058"] = "000";
      break;
    }
    case 201:
    case 207: registers["058"] = tres(std::atoi(registers["058"].c_str()) + 1); break;
    case 206: registers["057"] = "2"; break;
    case 209: registers["057"] = "3"; break;
    case 210:
    case 211:
      // Closing resets the document and the phase but keeps the last item in 058 until the next
      // opening.
      registers["056"] = "0";
      registers["057"] = "0";
      break;
    default: break;
  }
}

void DarumaPrinter::send_due() {
  const int64_t now = now_us();
  // Stops at the first item not yet due, so a delayed answer holds back those queued after it and
  // the order is kept.
  while (!queue_.empty() && queue_.front().due_us <= now) {
    Out o = queue_.front();
    queue_.erase(queue_.begin());
    if (!o.bytes.empty()) line_.send(o.bytes);
  }
}

}  // namespace yvrig
