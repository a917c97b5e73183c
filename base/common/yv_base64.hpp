// The standard base64 text of a block (RFC 4648, with padding), shared by
// the libraries that put bytes into a text protocol themselves.
#ifndef YV_BASE64_HPP
#define YV_BASE64_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace yv {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t rest = bytes.size() - i;
    const unsigned v = byte(i) << 16 | (rest > 1 ? byte(i + 1) << 8 : 0u) | (rest > 2 ? byte(i + 2) : 0u);
    out += kBase64Alphabet[v >> 18 & 63];
    out += kBase64Alphabet[v >> 12 & 63];
    out += rest > 1 ? kBase64Alphabet[v >> 6 & 63] : '=';
    out += rest > 2 ? kBase64Alphabet[v & 63] : '=';
  }
  return out;
}

}  // namespace yv

#endif
