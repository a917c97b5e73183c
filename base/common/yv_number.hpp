// Decimal texts read exactly, and values written into fixed-width fields
// only when they fit: atoi and its kin wrap a value past their type, read
// "abc" as 0 and "12x" as 12, and a field cut to its width or zero-filled
// sends another number; a text checked here first is either its own value
// or refused, and a field built here either holds the value or is refused.
// Every conversion of a text from outside the process or from a caller goes
// through these readers (testing/conversions.py keeps it so).
#ifndef YV_NUMBER_HPP
#define YV_NUMBER_HPP

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace yv {

// The largest unsigned integer `bytes` bytes wide (1 to 8).
constexpr uint64_t unsigned_max(int bytes) noexcept {
  return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}

namespace detail {

constexpr bool blank(char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

constexpr std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr int digit_of(char c, unsigned base) noexcept {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
  return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// Digits only, in `base`, at most `max`; nothing for an empty text.
constexpr std::optional<uint64_t> digits_value(std::string_view text, uint64_t max, unsigned base) noexcept {
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    const int d = digit_of(c, base);
    if (d < 0) return std::nullopt;
    const auto u = static_cast<uint64_t>(d);
    if (u > max || v > (max - u) / base) return std::nullopt;
    v = v * base + u;
  }
  return v;
}

}  // namespace detail

// The value of a decimal text when it is at most `max`: decimal digits
// only, with blanks and the characters 9 to 13 allowed around them (as the
// value readers skip them in front). Nothing for an empty text, a sign, a
// point or any other character, and for a value past `max`, however many
// digits it has; leading zeros count for nothing.
constexpr std::optional<uint64_t> decimal_value(std::string_view text, uint64_t max = ~uint64_t{0}) noexcept {
  return detail::digits_value(detail::trimmed(text), max, 10);
}

// The same in hexadecimal (digits and a-f in either case, no "0x").
constexpr std::optional<uint64_t> hex_value(std::string_view text, uint64_t max = ~uint64_t{0}) noexcept {
  return detail::digits_value(detail::trimmed(text), max, 16);
}

// The value of a decimal text with an optional sign ('+' or '-') right
// before its digits, when it lies in [min, max]; blanks around as above.
constexpr std::optional<int64_t> signed_value(std::string_view text, int64_t min = std::numeric_limits<int64_t>::min(),
                                              int64_t max = std::numeric_limits<int64_t>::max()) noexcept {
  text = detail::trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // The magnitude may reach 2^63 for the smallest value.
  const uint64_t limit = negative ? (min >= 0 ? 0 : uint64_t{0} - static_cast<uint64_t>(min))
                                  : (max < 0 ? 0 : static_cast<uint64_t>(max));
  if (negative && min >= 0) return std::nullopt;
  if (!negative && max < 0) return std::nullopt;
  const auto m = detail::digits_value(text, limit, 10);
  if (!m) return std::nullopt;
  const int64_t v = negative ? static_cast<int64_t>(uint64_t{0} - *m) : static_cast<int64_t>(*m);
  if (v < min || v > max) return std::nullopt;
  return v;
}

// A decimal text as an integer type T, its whole range: a sign only where
// T is signed. A null text is no number.
template <class T>
constexpr std::optional<T> number_as(std::string_view text) noexcept {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  if constexpr (std::is_signed_v<T>) {
    const auto v = signed_value(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    return v ? std::optional<T>(static_cast<T>(*v)) : std::nullopt;
  } else {
    const auto v = decimal_value(text, std::numeric_limits<T>::max());
    return v ? std::optional<T>(static_cast<T>(*v)) : std::nullopt;
  }
}
template <class T>
constexpr std::optional<T> number_as(const char* text) noexcept {
  return text == nullptr ? std::nullopt : number_as<T>(std::string_view(text));
}

// The number at the start of a text that goes on with something else (a
// port after a colon, hours before minutes): its value and the characters
// it took. At least one digit, no blanks or sign; nothing when the digits
// pass `max`. Where the whole text must be the number, use the readers above.
struct Leading {
  uint64_t value;
  std::size_t used;
};
constexpr std::optional<Leading> leading_decimal(std::string_view text, uint64_t max = ~uint64_t{0}) noexcept {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  const auto v = detail::digits_value(text.substr(0, n), max, 10);
  if (!v) return std::nullopt;
  return Leading{*v, n};
}

// The value of a decimal text with at most `decimals` digits after its
// point (',' or '.'), scaled to an integer of that many decimals: "12,5"
// with 2 decimals is 1250. An optional sign in front, blanks around; no
// digits on one side of the point is allowed ("5," ",5"), none on both is
// not. Nothing for more decimals than `decimals` (a value the field cannot
// hold exactly) and for a result outside [min, max].
constexpr std::optional<int64_t> decimal_fixed(std::string_view text, int decimals,
                                               int64_t min = std::numeric_limits<int64_t>::min(),
                                               int64_t max = std::numeric_limits<int64_t>::max()) noexcept {
  text = detail::trimmed(text);
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == ',' || text[i] == '.') {
      if (point != std::string_view::npos) return std::nullopt;
      point = i;
    }
  std::string_view whole = text, fraction{};
  if (point != std::string_view::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  if (fraction.size() > static_cast<std::size_t>(decimals < 0 ? 0 : decimals)) return std::nullopt;
  std::string_view sign{};
  if (!whole.empty() && (whole.front() == '-' || whole.front() == '+')) {
    sign = whole.substr(0, 1);
    whole.remove_prefix(1);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Sign, whole digits, fraction digits padded to `decimals`: one integer.
  char digits[40] = {};
  std::size_t n = 0;
  if (whole.size() + static_cast<std::size_t>(decimals) + 1 > sizeof digits) return std::nullopt;
  if (!sign.empty()) digits[n++] = sign.front();
  for (char c : whole) digits[n++] = c;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    digits[n++] = c;
  }
  for (std::size_t i = fraction.size(); i < static_cast<std::size_t>(decimals); ++i) digits[n++] = '0';
  return signed_value(std::string_view(digits, n), min, max);
}

// True when `value` is written in at most `width` decimal digits.
constexpr bool fits_digits(uint64_t value, std::size_t width) noexcept {
  std::size_t n = 1;
  for (uint64_t v = value; v >= 10; v /= 10) ++n;
  return n <= width;
}

// `value` in exactly `width` decimal digits, zeros in front; nothing when
// it needs more.
inline std::optional<std::string> zero_padded(uint64_t value, std::size_t width) {
  if (!fits_digits(value, width)) return std::nullopt;
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), '0') + digits;
}

// Whether a text is decimal digits only, at least one, with at most
// `commas` ',' among them and nothing else (no blanks, no sign): a code or
// an amount in cents as a caller gives it, "0237", "1234,56". A field that
// takes such a text whole checks it here before its width.
constexpr bool digits_only(std::string_view text, int commas = 0) noexcept {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ',' || --commas < 0) {
      return false;
    }
  }
  return digit;
}

// A text of decimal digits right-aligned in `width` characters, `fill` in
// front; nothing when it is empty, holds anything but digits, or is longer
// than the field. The caller's digits go out as they are: "0012" in 6 is
// "000012", and "1234567" in 6 is refused, never cut to either end.
inline std::optional<std::string> digits_field(std::string_view digits, std::size_t width, char fill = '0') {
  if (digits.size() > width || !digits_only(digits)) return std::nullopt;
  return std::string(width - digits.size(), fill) + std::string(digits);
}

// The number at the start of a text as strtol reads it, for the texts whose
// readers stop at the first other character and read a text that is no
// number as 0: blanks (and 9 to 13) skipped, an optional sign, the digits up
// to the first other character ("12x" is 12, "abc" and "" are 0). Nothing
// when those digits pass [min, max], where strtol would saturate and a cast
// would wrap into another value.
constexpr std::optional<int64_t> leading_signed(std::string_view text,
                                                int64_t min = std::numeric_limits<int64_t>::min(),
                                                int64_t max = std::numeric_limits<int64_t>::max()) noexcept {
  while (!text.empty() && detail::blank(text.front())) text.remove_prefix(1);
  std::size_t n = 0;
  if (n < text.size() && (text[n] == '-' || text[n] == '+')) ++n;
  const std::size_t digits = n;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == digits) return min <= 0 && max >= 0 ? std::optional<int64_t>(0) : std::nullopt;
  return signed_value(text.substr(0, n), min, max);
}

// The value of a decimal floating-point text read whole ("1.5", "-2e3",
// "+.5", and "inf" or "nan" as strtod reads them), blanks around allowed,
// '.' as its point whatever the locale. Nothing for an empty text, any
// other character (strtod would stop there: "1.5x" is 1.5) and for a value
// past double's range, which strtod would answer as infinity.
inline std::optional<double> double_value(std::string_view text) noexcept {
  text = detail::trimmed(text);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && (text.front() == '+' || text.front() == '-'))) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Whether a value reader that wraps (_ato8fixo and its narrow forms,
// _VALOR_atov) reads the text as a value within `max`: blanks, a sign where
// `with_sign` (elsewhere a sign reads as 0), digits with one '.' and
// `decimals` implied decimals (surplus ones cut, missing ones zeros), up to
// the first other character. The largest magnitude is `max`, one more for a
// negative value (two's complement). The readers themselves keep the low
// bytes of a larger value, so such a text must be caught before they run.
constexpr bool reader_fits(const char* text, int decimals, bool with_sign, uint64_t max) noexcept {
  if (text == nullptr) return true;
  while (detail::blank(*text)) ++text;
  bool negative = false;
  if (with_sign && (*text == '-' || *text == '+')) negative = *text++ == '-';
  const unsigned __int128 limit = static_cast<unsigned __int128>(max) + (negative ? 1 : 0);
  const int want = decimals > 0 ? decimals : 0;
  unsigned __int128 v = 0;
  bool point = false;
  int taken = 0;
  for (;; ++text) {
    if (*text >= '0' && *text <= '9') {
      if (point && taken == want) break;
      v = v * 10 + static_cast<unsigned>(*text - '0');
      if (point) ++taken;
      if (v > limit) return false;
    } else if (*text == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  for (; taken < want; ++taken) {
    v *= 10;
    if (v > limit) return false;
  }
  return true;
}

// Whether a value reader that takes the magnitude within `max` and only then
// applies the sign (the money readers _VALOR_atov, _VALOR_atob, FIXVAL4_atov
// and FIXVAL4_atob, `max` 2^47 - 1) reads the text as itself: as
// reader_fits, but a negative value reaches -max, not -(max + 1), whose
// magnitude such a reader has already wrapped (to 0, for the money values).
constexpr bool magnitude_fits(const char* text, int decimals, uint64_t max) noexcept {
  if (text == nullptr) return true;
  const char* s = text;
  while (detail::blank(*s)) ++s;
  return reader_fits(text, decimals, true, *s == '-' && max > 0 ? max - 1 : max);
}

}  // namespace yv

#endif
