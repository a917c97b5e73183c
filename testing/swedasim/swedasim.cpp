// The simulated Sweda fiscal printer: command frames recorded, answers queued,
// scripted or made by the persona's pages, sent on the virtual clock.
#include "swedasim.hpp"

#include <time.h>

#include <cstdio>

namespace yvrig {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kStatus = 23, kState = 28, kInfo = 27, kTable = 29;
// kContinue is not a number sent on the wire: feed() gives "++" the command -1 so that it shares
// one lookup with the numbered commands.
constexpr int kX = 13, kZ = 14, kSummer = 36, kRz = 59, kContinue = -1;
constexpr int kText = 8, kCancelReceipt = 5, kClose = 12, kOpenReceipt = 17, kOpenDocument = 19;

// Keeps the last n digits, so a register that outgrows its field rolls over on the page:
// digits(12345, 4) gives "2345". Expects v not negative and n below 16, the size of the buffer.
std::string digits(int v, int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", n, v);
  std::string s = b;
  return s.substr(s.size() - static_cast<size_t>(n));
}

// Cuts as well as fills, so a value of the wrong length cannot shift the fields written after it.
std::string padded(std::string_view s, size_t n) {
  std::string t(s.substr(0, n));
  t.resize(n, ' ');
  return t;
}

// A page filled with '0', written at reply positions (position 1 is its first byte).
struct Page {
  std::string s;
  explicit Page(size_t n) : s(n, '0') {}
  // Positions count from 1 as in the reply. A value that runs past the end lengthens the page,
  // with '0' in any gap, so the size given to the constructor is a minimum.
  Page& put(int pos, std::string_view v) {
    size_t at = static_cast<size_t>(pos - 1);
    if (s.size() < at + v.size()) s.resize(at + v.size(), '0');
    s.replace(at, v.size(), v);
    return *this;
  }
  Page& put(int pos, char c) { return put(pos, std::string_view(&c, 1)); }
  // The generic header: four digits and the page character at position 5.
  static Page header(size_t n, char page) { return Page(n).put(1, "0000").put(5, page); }
};

}  // namespace

SwedaPrinter::SwedaPrinter(Line& line, Firmware f, char m) : firmware(f), model(m), line_(line) {
  firmware_text = firmware == Firmware::k1_15 ? "01.00.05    " : "01.00.01    ";
  // The last text is ddmmyyhhmm, which page29() splits into date and time on older firmware.
  owners.push_back({padded("12.345.678/0001-90", 22), padded("123.456.789.012", 21), "0101200830"});
  tax_rates = {{"T01", "1800"}, {"T02", "1200"}, {"S01", "0500"}};
  payment_forms = {"DINHEIRO", "CHEQUE", "CARTAO"};
  // The keys differ because page29() numbers its slots differently: the first slot of page "7" is
  // index 10 on older firmware, while index 0 is the third slot on newer firmware.
  nonfiscal[older() ? 10 : 0] = "+SANGRIA       ";
  nonfiscal[older() ? 11 : 1] = "-SUPRIMENTO    ";
  install();
}

// The step callback holds this object's address, so it has to be taken off the line before the
// object goes.
SwedaPrinter::~SwedaPrinter() { line_.on_step({}); }

// Feeding comes before sending, so an answer with no delay leaves in the same step that brought
// the end of its command.
void SwedaPrinter::install() {
  line_.on_step([this](Line&, std::string_view bytes) {
    feed(bytes);
    send_due();
  });
}

void SwedaPrinter::stall(bool on) {
  if (on) {
    // A step reads the terminal before it calls the device, which would take the filling away.
    line_.on_step({});
    line_.stall(true);
  } else {
    line_.stall(false);
    install();
  }
}

void SwedaPrinter::poll() {
  feed(line_.receive());
  send_due();
}

int64_t SwedaPrinter::now_us() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // the rig's virtual clock while one lives
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// take() looks for this ".+" prefix to decide whether a command changes the day, so a queued or
// scripted acceptance has to start with it too.
std::string SwedaPrinter::ok(std::string_view data) { return ".+" + std::string(data) + "}"; }

std::string SwedaPrinter::error(std::string_view text) { return ".-0000" + padded(text, 16) + "}"; }

std::string SwedaPrinter::status(char aut, char slip, char stat) { return std::string(".-P") + aut + slip + stat + "}"; }

size_t SwedaPrinter::count(int command) const {
  size_t n = 0;
  for (const auto& r : requests) n += r.command == command ? 1 : 0;
  return n;
}

size_t SwedaPrinter::count(int command, std::string_view text) const {
  size_t n = 0;
  for (const auto& r : requests) n += r.command == command && r.text == text ? 1 : 0;
  return n;
}

// Cuts the byte stream into frames and keeps its state between calls, since a frame may arrive in
// parts. Bytes outside a frame gather as noise and go with the next request. Inside a frame
// another ESC is plain content, and the first '}' ends it.
void SwedaPrinter::feed(std::string_view bytes) {
  const int64_t now = now_us();
  size_t in_frame = 0;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (stage_ == 0) {
      if (c == kEsc) {
        stage_ = 1;
        pending_.frame.assign(1, ch);
        in_frame = 1;
      } else {
        pending_.noise += ch;
      }
      continue;
    }
    pending_.frame += ch;
    ++in_frame;
    if (c == '}') {
      // One piece is noted per call that brought bytes of the frame. A 6-byte frame arriving as 2
      // and then 4 bytes gets two pieces, with the time of each call.
      pending_.pieces.emplace_back(now, in_frame);
      in_frame = 0;
      stage_ = 0;
      Request r = std::move(pending_);
      // Moving leaves the old contents unspecified, so the next frame and its noise need a fresh
      // request.
      pending_ = Request();
      const std::string& f = r.frame;
      // A frame below four bytes has no room for a command and gets -2, which the persona answers
      // like any command it has no case for.
      r.command = f.size() >= 4 && f[2] == '+' && f[3] == '+' ? -1
                  : f.size() >= 4                            ? (f[2] - '0') * 10 + (f[3] - '0')
                                                             : -2;
      // Drops ESC, '.', the two command characters and the final '}': ESC ".28C}" is six bytes and
      // leaves "C".
      if (f.size() > 5) r.text = f.substr(4, f.size() - 5);
      take(std::move(r));
    }
  }
  if (in_frame > 0) pending_.pieces.emplace_back(now, in_frame);
}

// Records the request first, so it counts even when no answer goes back. The answer is chosen
// before the sequence number and the day move, so a reply shows the state before its own command
// and the next query shows the result.
void SwedaPrinter::take(Request r) {
  requests.push_back(r);
  Answer a;
  auto q = queued.find(r.command);
  if (q != queued.end() && !q->second.empty()) {
    a = q->second.front();
    q->second.pop_front();
  } else if (auto s = script ? script(r) : std::nullopt) {
    a = *s;
  } else {
    a = persona(r);
  }
  // A refusal with executed set still advances the sequence number, though it leaves the day
  // alone. The number runs from 9999 back to 0.
  if (a.executed && r.command != kStatus) {
    sequence = (sequence + 1) % 10000;
    // A refusal moves nothing; an answer lost on the way was executed.
    if (a.silent || a.bytes.compare(0, 2, ".+") == 0) moves(r);
  }
  // A silent answer ends here, so its delay and DSR settings have no effect.
  if (a.silent) return;
  int64_t due = now_us() + a.delay_ms * 1000;
  // DSR drops at once and stays low through delay_ms too. With a delay of 200 and dsr_low_ms of
  // 500, both entries fall due at 700 ms; the one raising DSR is queued first, so the line is up
  // before the bytes go.
  if (a.dsr_low_ms > 0) {
    line_.set_dsr(false);
    due += a.dsr_low_ms * 1000;
    queue_.push_back({due, "", 1});
  }
  queue_.push_back({due, a.bytes, -1});
  send_due();
}

// Looks only at the front, so answers leave in the order of their commands: one with a short delay
// waits behind an earlier one that is not yet due.
void SwedaPrinter::send_due() {
  const int64_t now = now_us();
  while (!queue_.empty() && queue_.front().due_us <= now) {
    Out o = queue_.front();
    queue_.erase(queue_.begin());
    if (o.dsr >= 0) line_.set_dsr(o.dsr != 0);
    if (!o.bytes.empty()) line_.send(o.bytes);
  }
}

void SwedaPrinter::moves(const Request& r) {
  // The document text and mark of the state query follow the documents:
  // 'E' while one is open, 'C' once it is closed.
  auto documento = [&](const char* texto, char m) {
    document = texto;
    mark = m;
  };
  switch (r.command) {
    case kX:
      ++x_count;
      ++coo;
      // An X with the argument "S" leaves its report open; a text command with no text closes it
      // later.
      documento("LEIT. X ", r.text == "S" ? 'E' : 'C');
      break;
    case kZ:
      ++z_count;
      ++coo;
      crz = (crz + 1) % 10000;
      day_flag = 'S';
      end_of_day = 'N';
      flag_123 = 'N';
      documento("REDUCAO ", 'C');
      // persona() counts this down, one refused information query at a time: with busy_after_z at
      // 2, the third query 27 gets its page.
      if (firmware == Firmware::k1_15) busy_ = busy_after_z;
      break;
    case kOpenReceipt:
      ++coo;
      documento(" VENDAS ", 'E');
      break;
    case kOpenDocument:
      ++coo;
      documento("N.FISCAL", 'E');
      // A linked voucher's text starts with "00"; the newer firmware flags it.
      if (!older() && r.text.compare(0, 2, "00") == 0) flag_123 = 'S';
      break;
    case kCancelReceipt: documento("CANCELOU", 'C'); break;
    case kClose:
      mark = 'C';
      flag_123 = 'N';
      break;
    case kText:
      if (r.text.empty()) mark = 'C';  // the end of a report
      break;
    case kSummer:
      if (!r.text.empty()) summer = r.text[0];
      break;
    // The readings that answer in blocks: Z data, fiscal memory by reductions
    // or dates, detail memory by COO or dates.
    case kRz:
    case 15:
    case 16:
    case 55:
    // Opens the block reading that "++" continues. Until then blocks waiting in rz_blocks are not
    // handed out, and "++" gets the short answer.
    case 56: in_rz_ = true; break;
    default: break;
  }
}

SwedaPrinter::Answer SwedaPrinter::persona(const Request& r) {
  const char page = r.text.empty() ? '\0' : r.text[0];
  switch (r.command) {
    case kStatus:
      // The reply is built while its pair is still in front, and the pair is dropped afterwards.
      // The size test keeps the last pair for good.
      if (document_pairs.size() > 1) {
        std::string s = status23();
        document_pairs.pop_front();
        return with(ok(s));
      }
      return with(ok(status23()));
    case kContinue:
      if (in_rz_ && !rz_blocks.empty()) {
        std::string b = rz_blocks.front();
        rz_blocks.pop_front();
        return with(ok(b));
      }
      in_rz_ = false;
      return with(".]}");
    case kInfo:
      if (busy_ > 0) {
        --busy_;
        return with(error("ECF OCUPADO"));
      }
      return with(ok(page27(page)));
    case kState: return with(ok(page >= 'C' && page <= 'F' ? linkable28(page) : state28()));
    case kTable: return with(ok(page29(page)));
    default: return with(ok("0000"));
  }
}

// With sequence 42, no document in place and paper '0', the reply is "010000004200". A document
// pair overwrites positions 2 and 3, and so overrides document_in_place.
std::string SwedaPrinter::status23() const {
  Page p(12);
  p.put(2, document_in_place ? '0' : '1').put(4, paper).put(7, digits(sequence, 4));
  if (!document_pairs.empty()) p.put(2, std::string_view(document_pairs.front()).substr(0, 2));
  return p.s;
}

std::string SwedaPrinter::state28() const {
  // Older firmware has the fields up to the summer flag three positions earlier, so the mark is at
  // 5 instead of 8. The day flag and drawer near the end do not follow this shift and are placed
  // separately below.
  const int d = older() ? 3 : 0;
  Page p(130);
  p.put(8 - d, mark).put(9 - d, padded(document, 8)).put(19 - d, end_of_day);
  std::string c = clock;
  if (clock_offset_s) {
    const time_t t = ::time(nullptr) + *clock_offset_s;
    struct tm tm;
    ::localtime_r(&t, &tm);
    char b[64];
    std::snprintf(b, sizeof b, "%02d%02d%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour,
                  tm.tm_min);
    c = b;
  }
  p.put(45 - d, c).put(55 - d, summer);
  if (older()) {
    p.put(123, day_flag).put(124, drawer);
  } else {
    p.put(121, day_flag).put(122, drawer).put(123, flag_123);
  }
  return p.s;
}

std::string SwedaPrinter::linkable28(char page) const {
  // The page's letter right after the indicator, where the driver takes a
  // letter of a state page for an accepted answer.
  const bool c = page == 'C';
  // Three groups of 32 fill the page exactly: 14 to 109 on page "C", 2 to 97 on the others.
  Page p(c ? 109 : 97);
  p.put(1, page);
  for (int k = 0; k < 3; ++k) {
    // Page "D" takes groups 3 to 5 and page "F" ends at 11, read without a bounds check, so
    // linkable must keep its 12 entries.
    std::string g = linkable[static_cast<size_t>(3 * (page - 'C') + k)].substr(0, 32);
    g.resize(32, '0');
    p.put((c ? 14 : 2) + 32 * k, g);
  }
  return p.s;
}

std::string SwedaPrinter::page27(char page) const {
  switch (page) {
    case '1': {
      Page p(130);
      p.put(1, '1').put(2, ecf_number).put(6, date).put(12, digits(coo, 4));
      p.put(17, firmware == Firmware::k0_2 ? ' ' : '1').put(18, day_total).put(39, digits(crz, 4));
      // Takes the last 12 of the 14 digits, "000012345678" by default; gross must hold at least 12
      // characters.
      p.put(43, gross.substr(gross.size() - 12)).put(119, digits(ccf, 4)).put(123, model);
      return p.s;
    }
    case 'G': {
      // Firmware 0.3 does not know the page and answers page 1's header.
      Page p = Page::header(60, firmware == Firmware::k0_3 ? '1' : 'G');
      char minor = '0';
      if (firmware == Firmware::k1_A) minor = '5';
      if (firmware == Firmware::k1_10) minor = '1';
      // Positions 26 to 28 read as a version: "1.5" for 1.A, "1.1" for 1.10 and "1.0" for the
      // others.
      p.put(14, digits(cro, 4)).put(26, '1').put(27, '.').put(28, minor).put(29, day_total);
      return p.s;
    }
    case 'H': {
      Page p = Page::header(124, 'H');
      p.put(6, padded(serial, 20)).put(26, extra).put(27, padded(firmware_text, 12)).put(39, digits(cro, 4));
      p.put(43, digits(crz, 4)).put(47, digits(gnf, 6)).put(53, digits(grg, 6)).put(59, digits(ccf, 6));
      p.put(65, digits(cfd, 6)).put(71, digits(coo, 6)).put(77, digits(cdc, 4)).put(93, padded(grand_total, 18)).put(111, gross);
      return p.s;
    }
    case '6':
    case '7':
    case '8':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E': return totals27(page);
    case 'L': {
      Page p = Page::header(126, 'L');
      for (int k = 0; k < 10; ++k) {
        auto e = payment_totals.find(10 + k);
        // Form 10 starts at position 6 and form 19 at 114. Each slot is 11 digits and a closing
        // "0".
        p.put(6 + 12 * k, padded(e != payment_totals.end() ? e->second : std::string(11, '0'), 11) + "0");
      }
      return p.s;
    }
    case 'M': return Page::header(30, 'M').put(6, mfd_total).put(15, mfd_used).s;
    case '3': return Page::header(30, '3').put(6, padded(maker, 5)).put(11, ' ').put(12, fabrication).s;
    case '2': return Page::header(30, '2').put(8, ' ').put(9, fabrication).s;
    // The older firmware keeps the CRO on page "9"; the newer its totals.
    case '9': return older() ? Page::header(120, '9').put(114, digits(cro, 4)).s : totals27(page);
    default: return Page::header(30, page).s;
  }
}

std::string SwedaPrinter::totals27(char page) const {
  // Slots of 16 characters from position 6, the total in the last 12.
  Page p = Page::header(118, page);
  auto slot = [&](int k, const std::string& total) { p.put(6 + 16 * k, "0000" + padded(total, 12)); };
  auto total = [](const std::map<int, std::string>& m, int i) {
    auto e = m.find(i);
    return e != m.end() ? e->second : std::string(12, '0');
  };
  if (page == '6')
    for (int k = 0; k < 7; ++k) slot(k, total(payment_totals, k));
  if (page == '7') {
    for (int k = 0; k < 3; ++k) slot(k, total(payment_totals, 7 + k));
    slot(3, change_total);
  }
  if (page != '6') {
    // Numbers the pages "7" to "E" from 0 to 7 across the gap between '9' and 'A'.
    const int n = page <= '9' ? page - '7' : page - 'A' + 3;
    for (int k = 0; k < 7; ++k) {
      // Non-fiscal totals begin in slot 5 of page "7", behind the payment forms and the change:
      // slots 5 and 6 hold totalizers 0 and 1, page "8" holds 2 to 8, and page "E" ends with 50.
      const int i = 7 * n + k - 5;
      if (i >= 0) slot(k, total(nonfiscal_totals, i));
    }
  }
  return p.s;
}

// Tables run on across pages, so each branch starts at the entry where the page before it stopped.
// A slot without an entry gets blanks for its text, and a tax rate "0000".
std::string SwedaPrinter::page29(char page) const {
  const bool v1 = firmware == Firmware::k1_0 || firmware == Firmware::k1_A;
  const int step = older() ? 16 : 7;
  const size_t width = older() || v1 ? 15 : 16;
  auto rate = [&](Page& p, size_t i, int at) {
    std::string code = "   ", value = "0000";
    if (i < tax_rates.size()) {
      code = padded(tax_rates[i].first, 3);
      value = tax_rates[i].second;
    }
    p.put(at, code).put(older() ? at + 8 : at + 3, value);
  };
  auto form = [&](Page& p, size_t i, int at, size_t w) {
    p.put(at, padded(i < payment_forms.size() ? payment_forms[i] : "", w));
  };
  auto owner = [&](Page& p, size_t i, int b) {
    if (i >= owners.size()) {
      p.put(b, std::string(older() ? 53 : 75, ' '));
      return;
    }
    const Owner& o = owners[i];
    if (older()) {
      p.put(b, padded(o.tax_id, 22)).put(b + 22, padded(o.state_id, 21));
      // The split needs a since of at least six characters, because substr(6) throws on a shorter
      // one.
      p.put(b + 43, padded(o.since.substr(0, 6), 6)).put(b + 49, padded(o.since.substr(6), 4));
    } else {
      p.put(b, padded(o.tax_id, 22)).put(b + 22, padded(o.state_id, 21)).put(b + 43, std::string(16, ' '));
      // These positions are absolute, which works because newer pages hold one owner, starting at
      // 6. The serial ends at 98 and lengthens the 80-character page; a page without an owner
      // stays at 80.
      p.put(65, padded(o.since, 10)).put(83, padded(o.mfd_serial, 16));
    }
  };
  Page p = Page::header(120, page);
  if (!older() && page >= 'H' && page <= 'L') {
    p = Page::header(80, page);
    // Pages "H" to "L" hold owners 0 to 4, one each. Older firmware puts two on a page, so its "B"
    // holds owners 2 and 3.
    owner(p, static_cast<size_t>(page - 'H'), 6);
  } else if (older() && page >= 'A' && page <= 'C') {
    p = Page::header(112, page);
    owner(p, static_cast<size_t>(page - 'A') * 2, 6);
    owner(p, static_cast<size_t>(page - 'A') * 2 + 1, 59);
  } else if (page == '3') {
    for (int k = 0; k < 4; ++k) rate(p, static_cast<size_t>(k), 47 + step * k);
  } else if (page == '4') {
    for (int k = 0; k < 7; ++k) rate(p, static_cast<size_t>(4 + k), 6 + step * k);
  } else if (page == '5') {
    for (int k = 0; k < 4; ++k) rate(p, static_cast<size_t>(11 + k), 6 + step * k);
    // The forms start after the four tax rates, which end at 64 on older firmware and at 33 on
    // newer. The spacing of the starts equals the name width, 15 or 16.
    static constexpr int kOlder[] = {70, 85, 100}, kV1[] = {34, 49, 64}, kNewer[] = {35, 51, 67};
    for (size_t i = 0; i < 3; ++i) form(p, i, older() ? kOlder[i] : v1 ? kV1[i] : kNewer[i], width);
  } else if (page == '6') {
    for (int k = 0; k < 7; ++k)
      form(p, static_cast<size_t>(3 + k), older() || v1 ? 6 + 15 * k : 7 + 16 * k, width);
  } else if ((page == 'Q' || page == 'R') && firmware == Firmware::k1_15) {
    for (int k = 0; k < 5; ++k) form(p, static_cast<size_t>((page == 'Q' ? 10 : 15) + k), 7 + 16 * k, 16);
  } else if (page >= '7' && page <= 'D' && (page <= '9' || page >= 'A')) {
    const int number = page <= '9' ? page - '7' : page - 'A' + 3;
    for (int slot = 0; slot < 8; ++slot) {
      const int s = number * 8 + slot;
      // On newer firmware the first two slots of page "7" give -2 and -1, which have no entry and
      // stay blank, so index 0 lands at position 36. On older firmware index 10 lands at position
      // 6.
      const int i = older() ? s + 10 : s - 2;
      auto e = nonfiscal.find(i);
      // The eighth slot ends at position 125, so these pages grow past their initial 120
      // characters.
      p.put(6 + 15 * slot, e != nonfiscal.end() ? padded(e->second, 15) : std::string(15, ' '));
    }
  } else if (page == 'F') {
    p = Page::header(100, page).put(79, padded(currency, 4)).put(89, page_f_89);
  }
  return p.s;
}

}  // namespace yvrig
