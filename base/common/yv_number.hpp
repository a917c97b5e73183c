// Decimal texts read exactly: the value libraries' readers (_ato8 and its
// kin) wrap modulo 2^64 and read "abc" as 0, so a value past its type, or no
// number at all, would be taken as another number; a text checked here first
// is either its own value or refused.
#ifndef YV_NUMBER_HPP
#define YV_NUMBER_HPP

#include <cstdint>
#include <optional>
#include <string_view>

namespace yv {

// The largest unsigned integer `bytes` bytes wide (1 to 8).
constexpr uint64_t unsigned_max(int bytes) noexcept {
  return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}

// The value of a decimal text when it is at most `max`: decimal digits
// only, with blanks and the characters 9 to 13 allowed around them (as the
// value readers skip them in front). Nothing for an empty text, a sign, a
// point or any other character, and for a value past `max`, however many
// digits it has; leading zeros count for nothing.
constexpr std::optional<uint64_t> decimal_value(std::string_view text, uint64_t max = ~uint64_t{0}) noexcept {
  auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<unsigned>(c - '0');
    if (d > max || v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace yv

#endif
