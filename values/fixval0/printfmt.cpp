// The small formatted-output engine with its "%v" amount conversion, and its
// input counterpart scanfmt.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editfmt_internal.hpp"
#include "fixval.h"

namespace {

// Arguments of a va_list.
struct VaArgs {
  va_list ap;
  // Reads the four-byte slot that "%d", "%c" and a "*" width share; a char or short argument
  // arrives here already promoted to int.
  int32_t i32() { return va_arg(ap, int32_t); }
  int64_t i64() { return va_arg(ap, int64_t); }
  const void* ptr() { return va_arg(ap, const void*); }
};

// Arguments packed in memory one after the other, without alignment gaps;
// without a block every argument reads as zero (a null text or amount).
struct PackedArgs {
  // Cursor into the caller's block, moved on by take. No length comes with it, so the block must
  // hold at least the arguments that the format consumes.
  const unsigned char* p;
  template <typename T>
  T take() {
    T v{};
    if (p == nullptr) return v;
    // Copied bytewise because a field may sit at an unaligned address, such as an 8-byte integer
    // right after a 4-byte one.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  int32_t i32() { return take<int32_t>(); }
  int64_t i64() { return take<int64_t>(); }
  const void* ptr() { return take<const void*>(); }
};

// Stands for "no precision given", yet it still acts as a limit: a "%s" without a precision prints
// at most 10000 characters.
constexpr int kNoPrecision = 10000;

// Digits of an unsigned number in a base, upper-case hex digits.
std::size_t number_text(char* out, uint64_t v, unsigned base, bool negative) {
  // Digits come out lowest first and are reversed below. Base 8 is the longest case, 22 digits for
  // 64 bits. The do loop runs once even for zero, which gives "0".
  char rev[24];
  std::size_t n = 0;
  do {
    rev[n++] = "0123456789ABCDEF"[v % base];
    v /= base;
  } while (v != 0);
  std::size_t len = 0;
  if (negative) out[len++] = '-';
  while (n > 0) out[len++] = rev[--n];
  out[len] = '\0';
  return len;
}

// Runs the engine: put(c) answers false when the output failed.
template <typename Args, typename Put>
int run(const char* fmt, Args& args, Put&& put) {
  int count = 0;
  // Counts a character only once the output has accepted it, so the final count is what was really
  // delivered.
  auto emit = [&](char c) {
    if (!put(c)) return false;
    ++count;
    return true;
  };
  for (const char* f = fmt; *f != '\0'; ++f) {
    if (*f != '%') {
      if (!emit(*f)) return -1;
      continue;
    }
    ++f;
    bool left = false, zero = false, wide = false;
    // The flags are recognised in this order only, "-" before "0". With both set, the padding goes
    // to the right and is made of blanks.
    if (*f == '-') left = true, ++f;
    if (*f == '0') zero = true, ++f;
    int width = 0;
    bool has_width = false;
    if (*f == '*') {
      // A negative width from the argument gives no padding at all, since pad needs width > 0:
      // "%*d" with -4 and 9 prints "9".
      width = args.i32();
      has_width = true;
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') {
        // Digits past this bound are consumed but ignored, so width stays at or below 999999 and
        // cannot overflow the int.
        if (width < 100000) width = width * 10 + (*f - '0');
        has_width = true;
        ++f;
      }
    }
    int precision = kNoPrecision;
    if (*f == '.') {
      ++f;
      // A point without digits means precision 0, so "%.s" prints nothing, though its argument is
      // still consumed.
      precision = 0;
      if (*f == '*') {
        precision = args.i32();
        if (precision < 0) precision = kNoPrecision;
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') {
          if (precision < 100000) precision = precision * 10 + (*f - '0');
          ++f;
        }
      }
    }
    // "l" selects 64-bit arguments. "h" is accepted and skipped, so the value is still read and
    // printed as 32 bits.
    if (*f == 'l') {
      wide = true;
      ++f;
    } else if (*f == 'h') {
      ++f;
    }
    // The format ended inside a conversion. Leaving the loop here keeps its ++f from stepping past
    // the terminator; "trailing %" prints "trailing ".
    if (*f == '\0') break;

    char buf[160];
    const char* text = buf;
    std::size_t len = 0;
    switch (*f) {
      case 'd': {
        int64_t v = wide ? args.i64() : args.i32();
        // Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude 2^63 has no
        // int64_t form.
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        len = number_text(buf, mag, 10, v < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        // The cast through uint32_t stops sign extension: -1 under "%x" prints FFFFFFFF, not
        // sixteen F digits.
        uint64_t v = wide ? static_cast<uint64_t>(args.i64()) : static_cast<uint32_t>(args.i32());
        unsigned base = *f == 'u' ? 10 : (*f == 'o' ? 8 : 16);
        len = number_text(buf, v, base, false);
        break;
      }
      case 'c': {
        int64_t v = wide ? args.i64() : args.i32();
        buf[0] = static_cast<char>(v);
        // A zero character produces no text, so FIXVAL_sprintf does not get a terminator in the
        // middle of its result.
        len = buf[0] != '\0' ? 1 : 0;
        break;
      }
      case 's': {
        const char* s = static_cast<const char*>(args.ptr());
        text = s != nullptr ? s : "";
        // Only as much of the string as the precision lets through is read.
        while (len < static_cast<std::size_t>(precision) && text[len] != '\0') ++len;
        break;
      }
      case 'v': {
        const FIXVAL* v = static_cast<const FIXVAL*>(args.ptr());
        len = v != nullptr ? yv::fixval::edit_amount(buf, sizeof buf, v) : 0;
        // An amount wider than its field is replaced by a marked text of exactly the field's
        // width, so columns hold and the loss shows: "1.234,56" under "%5v" becomes "^4,56".
        if (has_width && width > 0 && len > static_cast<std::size_t>(width)) {
          text = yv::fixval::overflow_mark(buf, len, static_cast<std::size_t>(width));
          len = static_cast<std::size_t>(width);
        }
        break;
      }
      default:
        // An unknown letter prints itself and consumes no argument; "%%" gets its single "%"
        // through this case too.
        buf[0] = *f;
        len = 1;
        break;
    }
    // Precision cuts the finished text from the right for numbers and amounts as well as strings:
    // "%.2d" of 12345 prints "12".
    if (len > static_cast<std::size_t>(precision)) len = static_cast<std::size_t>(precision);
    // Computed after the cut, so the padding makes up for removed characters. The comparison comes
    // first because the unsigned subtraction would wrap for a text longer than the field.
    std::size_t pad = width > 0 && static_cast<std::size_t>(width) > len ? static_cast<std::size_t>(width) - len : 0;
    // Zeros go in front of the whole text, sign included: "%05d" of -12 prints "00-12".
    if (!left) {
      for (std::size_t i = 0; i < pad; ++i)
        if (!emit(zero ? '0' : ' ')) return -1;
    }
    for (std::size_t i = 0; i < len; ++i)
      if (!emit(text[i])) return -1;
    if (left) {
      for (std::size_t i = 0; i < pad; ++i)
        if (!emit(' ')) return -1;
    }
  }
  return count;
}

// A sink reports failure through the low 16 bits being all ones, so -1 and 0x7FFFFFFF both fail.
// Callers pass characters as unsigned char: byte 0xFF is then 255, and a sink that echoes it is
// not mistaken for a failing one.
bool sink_ok(int r) { return (r & 0xFFFF) != 0xFFFF; }

// ---- input ----

constexpr int kDefaultWidth = 127;
// The "%v" token is gathered in a work area of this size.
constexpr int kAmountArea = 144;

// Wraps the source function, where command 0 reads a character and command 1 steps back by one.
// The scanning code looks at one character ahead and returns it with back when it does not belong
// to the item.
class Input {
 public:
  explicit Input(FIXVAL_fonte_carac src) : src_(src) {}
  int next() { return src_(0); }
  void back() { src_(1); }
  // Skips blanks and tabs; answers the first other character, left unread
  // (-1 at the end).
  int skip_blanks() {
    for (;;) {
      int c = next();
      if (c == ' ' || c == '\t') continue;
      // Steps back even when the end was read, so a source that counts reads past its end stays in
      // balance.
      back();
      return c;
    }
  }

 private:
  FIXVAL_fonte_carac src_;
};

// Value of a digit in the base, or -1 for other characters and for the end of input; '8' in base 8
// and 'A' in base 10 both answer -1.
int digit_value(int c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d >= 0 && d < base ? d : -1;
}

// Reads a number; false when it took no character.
bool read_number(Input& in, int base, int width, int64_t& out) {
  if (in.skip_blanks() < 0) return false;
  int taken = 0;
  bool neg = false;
  uint64_t v = 0;
  int c = in.next();
  if (c == '-' || c == '+') {
    neg = c == '-';
    // The sign uses up one position of the width: "%2d" on "-12" reads -1 and leaves the "2".
    ++taken;
    c = in.next();
  }
  // c is always one character ahead of those taken. Both ways out of the loop therefore leave
  // exactly one character to give back.
  for (; taken < width; c = in.next()) {
    int d = digit_value(c, base);
    if (d >= 0) {
      // Overlong numbers wrap modulo 2^64 instead of stopping the scan.
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    } else if (base == 16 && v == 0 && (c == 'x' || c == 'X')) {
      // "0x" prefix, accepted while nothing but zeros was read
    } else {
      break;
    }
    ++taken;
  }
  in.back();
  if (taken == 0) return false;
  out = static_cast<int64_t>(neg ? 0 - v : v);
  return true;
}

// Copies bytewise, so the destination needs no alignment. A null destination drops the value,
// while the conversion still counts as assigned.
template <typename T>
void store(void* p, T v) {
  if (p != nullptr) std::memcpy(p, &v, sizeof v);
}

}  // namespace

extern "C" {

int FIXVAL_p_format(FIXVAL_saida_carac sink, const char* fmt, va_list ap) {
  if (sink == nullptr) return -1;
  if (fmt == nullptr) return 0;
  VaArgs args;
  // Works on a copy, so the caller's ap is left where it was and the caller still ends it.
  va_copy(args.ap, ap);
  int r = run(fmt, args, [sink](char c) { return sink_ok(sink(static_cast<unsigned char>(c))); });
  va_end(args.ap);
  return r;
}

int FIXVAL_format(FIXVAL_saida_carac sink, const char* fmt, const void* args) {
  if (sink == nullptr) return -1;
  if (fmt == nullptr) return 0;
  PackedArgs a{static_cast<const unsigned char*>(args)};
  return run(fmt, a, [sink](char c) { return sink_ok(sink(static_cast<unsigned char>(c))); });
}

// Writes without a limit, so dst must have room for the whole result and the terminator. A null
// format leaves an empty string.
int FIXVAL_sprintf(char* dst, const char* fmt, ...) {
  if (dst == nullptr) return 0;
  std::size_t pos = 0;
  int r = 0;
  if (fmt != nullptr) {
    VaArgs args;
    va_start(args.ap, fmt);
    r = run(fmt, args, [dst, &pos](char c) {
      dst[pos++] = c;
      return true;
    });
    va_end(args.ap);
  }
  dst[pos] = '\0';
  return r;
}

// Answers the number of stored items, or -1 when nothing was stored and the input is at its end.
// The first mismatch stops the scan, and items stored before it keep their values.
int scanfmt(FIXVAL_fonte_carac fonte, const char* fmt, void** args) {
  if (fonte == nullptr) return -1;
  Input in(fonte);
  int assigned = 0;
  std::size_t argi = 0;
  // Takes the next pointer only when called, so a suppressed "%*d" uses up no entry of args.
  auto target = [&]() -> void* { return args != nullptr ? args[argi++] : nullptr; };
  const char* f = fmt != nullptr ? fmt : "";
  bool stop = false;
  for (; *f != '\0' && !stop; ++f) {
    if (*f == ' ' || *f == '\t') {
      // A blank in the format matches zero or more blanks and tabs but no newline; reaching the
      // end of input here ends the scan.
      if (in.skip_blanks() < 0) stop = true;
      continue;
    }
    if (*f != '%') {
      int c = in.next();
      if (c != static_cast<unsigned char>(*f)) {
        in.back();
        stop = true;
      }
      continue;
    }
    ++f;
    bool suppress = false, wide = false;
    if (*f == '*') suppress = true, ++f;
    int width = 0;
    bool has_width = false;
    while (*f >= '0' && *f <= '9') {
      if (width < 100000) width = width * 10 + (*f - '0');
      has_width = true;
      ++f;
    }
    // An absent width becomes 127, so a plain "%s" may fill 128 bytes with its terminator.
    if (!has_width) width = kDefaultWidth;
    if (*f == 'l') wide = true, ++f;
    if (*f == '\0') break;
    bool ok = true;
    bool assigns = false;
    switch (*f) {
      case '%': {
        int c = in.next();
        if (c != '%') {
          in.back();
          stop = true;
        }
        break;
      }
      case 'd':
      case 'o':
      case 'x':
      case 'D':
      case 'O':
      case 'X':
      case 'h': {
        char k = *f;
        int base = (k == 'o' || k == 'O') ? 8 : ((k == 'x' || k == 'X') ? 16 : 10);
        // "D", "O" and "X" store 8 bytes even without "l". "h" is decimal and stores 4 bytes, not
        // 2, so its destination must be an int32_t.
        bool as64 = (wide && k != 'h') || k == 'D' || k == 'O' || k == 'X';
        int64_t v = 0;
        ok = read_number(in, base, width, v);
        if (ok && !suppress) {
          void* p = target();
          if (as64) store<int64_t>(p, v);
          else store<int32_t>(p, static_cast<int32_t>(v));
          assigns = true;
        }
        break;
      }
      case 'c': {
        // Takes the very next character, blanks included, and stores it without a terminator.
        int c = in.next();
        if (c < 0) {
          ok = false;
        } else if (!suppress) {
          store<char>(target(), static_cast<char>(c));
          assigns = true;
        }
        break;
      }
      case 's': {
        in.skip_blanks();
        char* p = suppress ? nullptr : static_cast<char*>(target());
        int n = 0;
        // Only the width or the end of input ends the text; inner blanks are kept, so "a b cdef"
        // under "%5s" gives "a b c". The width is tested before reading, so no extra character is
        // lost.
        for (int c; n < width && (c = in.next()) >= 0; ++n)
          if (p != nullptr) p[n] = static_cast<char>(c);
        if (n == 0) {
          in.back();
          ok = false;
        } else if (!suppress) {
          if (p != nullptr) p[n] = '\0';
          assigns = true;
        }
        break;
      }
      case 'v': {
        // The token area is fixed, so the width is held to it.
        if (width > kAmountArea - 1) width = kAmountArea - 1;
        in.skip_blanks();
        char token[kAmountArea];
        int n = 0;
        bool point = false;
        for (; n < width; ++n) {
          int c = in.next();
          // A sign fits only in first place and a point only once. A comma ends the token:
          // "-12,50" yields -12 and leaves ",50" unread.
          bool fits = (c >= '0' && c <= '9') || (n == 0 && (c == '-' || c == '+')) || (c == '.' && !point);
          if (!fits) {
            in.back();
            break;
          }
          if (c == '.') point = true;
          token[n] = static_cast<char>(c);
        }
        // The width was held to 143, so the terminator still fits in the 144 bytes.
        token[n] = '\0';
        if (n == 0) {
          ok = false;
        } else if (!suppress) {
          FIXVAL* p = static_cast<FIXVAL*>(target());
          if (p != nullptr) _VALOR_atov(p, token);
          assigns = true;
        }
        break;
      }
      default:
        break;
    }
    if (assigns) ++assigned;
    if (!ok) stop = true;
  }
  // With nothing stored, one character is read ahead to tell exhausted input (-1) from a mismatch
  // (0), then given back.
  if (assigned == 0) {
    if (in.next() < 0) return -1;
    in.back();
  }
  return assigned;
}

}  // extern "C"
