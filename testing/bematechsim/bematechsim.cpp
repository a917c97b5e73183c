// The simulated Bematech MFD printer: request frames checked and recorded,
// replies laid out by command and sent on the virtual clock.
#include "bematechsim.hpp"

#include <time.h>

#include <algorithm>
#include <set>

namespace yvrig {
namespace {

constexpr unsigned char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kEsc = 0x1B, kFs = 0x1C;
// First byte of a two-byte command; take() adds the second to 6200, so 62 54 is recorded as 6254,
// the number data_size() knows.
constexpr unsigned char kExtended = 62;
constexpr size_t kMaxLength = 8192;

// The variables the printer lists with their sizes; their replies carry the
// data first.
int variable_size(int v) {
  static const std::map<int, int> sizes = {
      {0, 15},  {1, 2},    {2, 33},    {3, 9},     {4, 7},    {5, 7},   {6, 3},   {7, 3},   {8, 2},   {9, 2},
      {10, 2},  {11, 2},   {12, 2},    {13, 186},  {14, 2},   {15, 2},  {16, 2},  {17, 1},  {18, 2},  {19, 2},
      {20, 1},  {21, 1},   {22, 7},    {23, 6},    {24, 9},   {25, 171}, {26, 6}, {27, 3},  {28, 1},  {29, 2},
      {30, 7},  {31, 3},   {32, 1925}, {33, 1550}, {34, 600}, {40, 20}, {41, 3},  {42, 20}, {43, 20}, {44, 20},
      {45, 2},  {46, 2},   {47, 60},   {48, 570},  {49, 620}, {50, 780}, {51, 570}, {52, 2}, {53, 2},  {54, 3},
      {55, 3},  {56, 3},   {57, 2},    {58, 20},   {59, 2},   {60, 42}, {61, 6},  {62, 10}, {63, 10}, {64, 6},
      {65, 1},  {66, 7},   {67, 3},    {68, 9},    {70, 2},   {71, 2},  {72, 6},  {73, 18}, {74, 1},  {75, 1},
      {253, 3}};
  // An unlisted variable gives -1, which data_first() reads as status first and data_size() turns
  // into a reply of 3 bytes; 69 is such a gap in the table.
  auto it = sizes.find(v);
  return it == sizes.end() ? -1 : it->second;
}

bool data_first(const BematechPrinter::Request& r) {
  static const std::set<int> commands = {23, 26, 27, 29, 30, 71, 76, 87, 88};
  if (r.command == 35) return variable_size(r.variable()) >= 0;
  return commands.count(r.command) != 0;
}

bool streams(const BematechPrinter::Request& r) {
  if (r.command == 69) return true;
  // The size is tested before the 13th byte is read, so a shorter command 8 gets a plain status
  // reply.
  return r.command == 8 && r.args.size() >= 13 && (r.args[12] == 'R' || r.args[12] == 'r');
}

// Low byte first, as take() and feed() read it back: 0x1234 becomes 34 12. Higher bits drop out,
// so a sum past 65535 wraps here just as it is masked in take().
std::string bytes16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

}  // namespace

// -1 means that the reply carries no data at all; answer() then falls back to the status alone.
int BematechPrinter::data_size(const Request& r) {
  switch (r.command) {
    case 23: return 1;
    case 26: return 33;
    case 27: return 219;
    case 29: return 7;
    case 30: return 3;
    case 71: return 2;
    case 76: return 39;
    case 87: return 436;
    case 88: return 621;
    case 6254: return 2;
    case 6255: return 308;
    case 35: {
      int s = variable_size(r.variable());
      return s >= 0 ? s : 3;
    }
    default: return -1;
  }
}

BematechPrinter::BematechPrinter(Line& line) : line_(line) {
  line_.on_step([this](Line&, std::string_view bytes) {
    // Feeding comes before sending, so a reply without a delay goes out in the same step that
    // completed its frame.
    feed(bytes);
    run_due();
  });
}

// The step hook holds this object's address, so it must be replaced before the object is gone.
BematechPrinter::~BematechPrinter() { line_.on_step({}); }

void BematechPrinter::poll() {
  feed(line_.receive());
  run_due();
}

int BematechPrinter::commands(int command) const {
  // Frames refused by naks have an error text too, so they are not counted, while a sound frame
  // left unanswered is.
  return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                        [&](const Request& r) { return r.error.empty() && r.command == command; }));
}

int64_t BematechPrinter::now_us() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // the rig's virtual clock while one lives
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string BematechPrinter::frame(int command, std::string_view args, bool fs) {
  std::string body(1, static_cast<char>(fs ? kFs : kEsc));
  // Here a two-byte command is its bytes as one number, high byte first: 62 and 54 are passed as
  // 15926, not as the 6254 that take() records.
  if (command >= 256) body += static_cast<char>(command >> 8);
  body += static_cast<char>(command & 0xFF);
  body += args;
  // The sum runs from the introducer to the last argument, without STX or length. Command 19 under
  // ESC without arguments sums 1B + 13 = 2E, and the frame is 02 04 00 1B 13 2E 00.
  unsigned sum = 0;
  for (char c : body) sum += static_cast<unsigned char>(c);
  body += bytes16(sum);
  return std::string(1, static_cast<char>(kStx)) + bytes16(static_cast<unsigned>(body.size())) + body;
}

// pending_ outlives the call, so a frame may arrive split over several steps, and several frames
// may come in one.
void BematechPrinter::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (pending_.empty() && static_cast<unsigned char>(c) != kStx) {
      events.push_back("noise");
      continue;
    }
    pending_ += c;
    if (pending_.size() < 3) continue;
    const size_t length = static_cast<unsigned char>(pending_[1]) | (static_cast<unsigned char>(pending_[2]) << 8);
    // Four is the smallest length: introducer, command and the two sum bytes. A bad length is
    // refused as soon as its two bytes are in; what follows is noise up to the next STX.
    if (length < 4 || length > kMaxLength) {
      Request r;
      r.frame = pending_;
      r.error = "length " + std::to_string(length);
      requests.push_back(r);
      pending_.clear();
      queue_nak();
      continue;
    }
    // The length leaves out STX and its own two bytes, hence the 3.
    if (pending_.size() == length + 3) {
      std::string f;
      f.swap(pending_);
      take(f);
    }
  }
}

void BematechPrinter::take(const std::string& f) {
  Request r;
  r.frame = f;
  const unsigned char intro = static_cast<unsigned char>(f[3]);
  r.fs = intro == kFs;
  if (intro != kEsc && intro != kFs) r.error = "introducer";
  unsigned sum = 0;
  // Starts at the introducer and stops before the two sum bytes, the same span that frame() adds
  // up.
  for (size_t i = 3; i + 2 < f.size(); ++i) sum += static_cast<unsigned char>(f[i]);
  const unsigned given = static_cast<unsigned char>(f[f.size() - 2]) | (static_cast<unsigned char>(f[f.size() - 1]) << 8);
  if (given != (sum & 0xFFFF)) r.error += " sum";
  const std::string body = f.substr(4, f.size() - 6);
  size_t k = 0;
  if (!body.empty() && static_cast<unsigned char>(body[0]) == kExtended && body.size() >= 2) {
    r.command = 6200 + static_cast<unsigned char>(body[1]);
    k = 2;
  } else if (!body.empty()) {
    r.command = static_cast<unsigned char>(body[0]);
    k = 1;
  } else {
    r.error += " no command";
  }
  r.args = body.substr(std::min(k, body.size()));
  events.push_back("frame " + std::to_string(r.command));
  const bool sound = r.error.empty();
  // Only a sound frame uses up one of the naks; a damaged one gets its NAK without lowering the
  // count.
  if (sound && naks > 0) {
    --naks;
    r.error = "nak asked";
  }
  requests.push_back(r);
  if (!r.error.empty()) {
    queue_nak();
    return;
  }
  answer(requests.back());
}

BematechPrinter::Answer BematechPrinter::standard(const Request& r) const {
  Answer a;
  a.st1 = st1;
  a.st2 = st2;
  const int n = data_size(r);
  std::string d;
  switch (r.command) {
    case 35: {
      auto it = variables.find(r.variable());
      if (it != variables.end()) d = it->second;
      break;
    }
    case 26: d = tax_rates; break;
    case 29: d = subtotal; break;
    case 23: d = std::string(1, static_cast<char>(drawer)); break;
    default: break;
  }
  if (n >= 0) {
    // Cuts or pads to the listed size, so a subtotal of 2 bytes goes out with five zeros after it
    // and an unset variable as all zeros.
    d.resize(static_cast<size_t>(n), '\0');
    a.data = d;
  }
  return a;
}

void BematechPrinter::answer(const Request& r) {
  // The first source that has an answer wins: script, answers, after_z, state. A script returning
  // nullopt passes the request on.
  std::optional<Answer> scripted = script ? script(r) : std::nullopt;
  Answer a;
  if (scripted) a = *scripted;
  else if (auto it = answers.find(r.command); it != answers.end()) a = it->second;
  else if (z_done_ && r.variable() == 17 && !after_z.empty()) {
    a = after_z.front();
    after_z.pop_front();
  } else a = standard(r);
  // A command answered with a nonzero status counts as refused and leaves the flags and the COO as
  // they were.
  if (!a.silent && a.st1 == 0 && a.st2 == 0) advance(r);
  if (a.silent) return;
  // An answer that sets only its status or timing still gets data of the command's full size from
  // the state.
  if (!a.data) {
    Answer s = standard(r);
    a.data = s.data ? *s.data : std::string();
  }
  Layout layout = a.layout;
  if (layout == Layout::kByCommand) {
    if (streams(r)) layout = Layout::kStream;
    else if (data_first(r)) layout = Layout::kDataFirst;
    else if (data_size(r) >= 0) layout = Layout::kStatusThenData;
    else layout = Layout::kStatus;
  }
  const std::string status = {static_cast<char>(a.st1), static_cast<char>(a.st2)};
  const std::string execution = r.fs ? bytes16(a.execution) : std::string();
  const std::string head(1, static_cast<char>(kAck));
  std::vector<std::string> pieces;
  switch (layout) {
    case Layout::kStatus: pieces = {head + status + execution}; break;
    case Layout::kDataFirst: pieces = {head + *a.data + status + execution}; break;
    case Layout::kStatusThenData: pieces = {head + status + execution + *a.data}; break;
    default: {
      std::string text = a.stream + static_cast<char>(kEtx);
      pieces.push_back(head + status);
      // The text holds at least the ETX, so the step is never 0. Five characters with piece 4 make
      // six bytes, sent as 4 and 2.
      const size_t step = a.piece > 0 ? a.piece : text.size();
      for (size_t i = 0; i < text.size(); i += step) pieces.push_back(text.substr(i, step));
      break;
    }
  }
  // One running time for the whole reply: cts_off_ms 50 and delay_ms 20 put the status at 70 ms,
  // and due times never go backwards within a reply.
  int64_t t = now_us();
  if (a.cts_off_ms > 0) {
    queue_.push_back({t, [this] { line_.set_cts(false); }});
    t += a.cts_off_ms * 1000;
    queue_.push_back({t, [this] { line_.set_cts(true); }});
  }
  t += a.delay_ms * 1000;
  if (a.junk) {
    queue_.push_back({t, [this] {
                        line_.send("\x55");
                        sent.push_back("\x55");
                      }});
    t += a.junk_gap_ms * 1000;
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Piece 0 is the status and piece 1 the first text, sent together; the gap starts at piece 2.
    // With gap_ms 10, three text pieces leave at t, t + 10 and t + 20.
    if (i > 1) t += a.gap_ms * 1000;
    std::string p = pieces[i];
    // The piece is captured by value, since pieces is gone by the time the action runs.
    queue_.push_back({t, [this, p] {
                        line_.send(p);
                        sent.push_back(p);
                      }});
  }
  queue_.push_back({t, [this] { events.push_back("reply"); }});
}

void BematechPrinter::advance(const Request& r) {
  if (!stateful) return;
  std::string& v17 = variables[17];
  if (v17.empty()) v17.assign(1, '\0');
  auto flags = [&](uint8_t set, uint8_t clear) {
    // Clearing comes after setting, so a bit named in both ends at 0.
    v17[0] = static_cast<char>((static_cast<uint8_t>(v17[0]) | set) & ~clear);
  };
  auto next_coo = [&] {
    std::string& coo = variables[6];
    coo.resize(3, '\0');
    // Adds one to a BCD number whose last byte is the lowest: 00 01 99 turns 99 into 00, carries,
    // and ends as 00 02 00. 99 99 99 wraps to zeros.
    for (int i = 2; i >= 0; --i) {
      auto b = static_cast<uint8_t>(coo[static_cast<size_t>(i)]);
      if ((b & 0x0F) < 9) {
        coo[static_cast<size_t>(i)] = static_cast<char>(b + 1);
        return;
      }
      b = static_cast<uint8_t>((b & 0xF0) + 0x10);
      coo[static_cast<size_t>(i)] = static_cast<char>(b >= 0xA0 ? 0 : b);
      if (b < 0xA0) return;
    }
  };
  switch (r.command) {
    case 0: flags(0x01, 0x02); next_coo(); break;
    // Without an open receipt the totalization changes no flag.
    case 32: if ((v17[0] & 0x01) != 0) flags(0x02, 0); break;
    case 34: case 14: flags(0, 0x03); break;
    case 18: v17[0] = static_cast<char>(static_cast<uint8_t>(v17[0]) ^ 0x04); break;
    case 5: z_done_ = true; next_coo(); break;
    case 6: next_coo(); break;
    default: break;
  }
}

void BematechPrinter::queue_nak() {
  // Queued rather than sent at once, so a NAK stays behind replies still waiting for their time.
  queue_.push_back({now_us(), [this] {
                      const std::string nak(1, static_cast<char>(kNak));
                      line_.send(nak);
                      sent.push_back(nak);
                      events.push_back("nak");
                    }});
}

void BematechPrinter::run_due() {
  const int64_t now = now_us();
  // In order: a later item waits for an earlier one even when due.
  while (!queue_.empty() && queue_.front().due_us <= now) {
    // The item leaves the queue before it runs, so an action that touches the queue cannot meet
    // itself again or invalidate what is running.
    auto action = std::move(queue_.front().action);
    queue_.erase(queue_.begin());
    action();
  }
}

}  // namespace yvrig
