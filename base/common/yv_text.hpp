// Text helpers shared by every library: bounded copies (nothing written past the size given), the one-line check of protocol lines, caller text made printable, secrets masked in what is logged.
#ifndef YV_TEXT_HPP
#define YV_TEXT_HPP

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace yv {

// Copies at most size - 1 bytes of src and a NUL into dst; answers the
// number of bytes copied. A null src copies an empty text; size 0 writes nothing.
inline std::size_t copy_text(char* dst, std::size_t size, const char* src) noexcept {
  if (dst == nullptr || size == 0) return 0;
  std::size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < size && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
  }
  dst[n] = '\0';
  return n;
}

inline std::size_t copy_text(char* dst, std::size_t size, std::string_view src) noexcept {
  if (dst == nullptr || size == 0) return 0;
  std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
  if (n > 0) std::memcpy(dst, src.data(), n);  // an empty view may hold a null pointer
  dst[n] = '\0';
  return n;
}

// Length of a text of at most max bytes (the text need not be terminated).
inline std::size_t bounded_len(const char* s, std::size_t max) noexcept {
  if (s == nullptr) return 0;
  std::size_t n = 0;
  while (n < max && s[n] != '\0') ++n;
  return n;
}

// Copies src and its NUL into dst when they fit size bytes whole; false,
// dst as it was, when they do not or src is null: a setting read into a
// field (a path, a host, a key, a name) cut to the field is another one.
inline bool copy_whole(char* dst, std::size_t size, const char* src) noexcept {
  if (dst == nullptr || src == nullptr) return false;
  const std::size_t n = bounded_len(src, size);
  if (n >= size) return false;
  std::memcpy(dst, src, n + 1);
  return true;
}

// Whether a text can stand within one line of a protocol (a header value,
// a status, a command): a CR or LF in it would end the line there and make
// the rest lines of its own, so outside or caller text holding one is
// refused or dropped wherever it would be written into such a line.
inline bool one_line(std::string_view s) noexcept { return s.find_first_of("\r\n") == std::string_view::npos; }

// A byte of a caller's text as it may reach a printer or a device protocol:
// control bytes (below 0x20, and 0x7F) and the bytes the protocol reserves
// for its own framing become blanks, so that the text is printed and never
// obeyed as a command or taken as the end of a frame.
inline char printable(char c, std::string_view reserved = {}) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || reserved.find(c) != std::string_view::npos ? ' ' : c;
}

// Masks with '*' every occurrence of each secret in `s`. A piece of a longer
// stream (a chunk of a transfer as it is sent or received) may hold a
// secret cut at its edges, which no search for the whole secret finds: with
// `piece`, a start of `s` that lies inside a secret (or ends one) and an end
// of `s` that begins one are masked too, so that neither piece shows a part
// of it. That may mask a few bytes at the edges that only look like a
// secret's start or end; a log can spare them.
inline void mask_secrets(std::string& s, const std::vector<std::string>& secrets, bool piece) {
  for (const std::string& secret : secrets) {
    const std::size_t m = secret.size();
    if (m == 0) continue;
    std::size_t head = 0, tail = 0;
    if (piece) {
      for (std::size_t j = 1; j < m; ++j) {
        const std::size_t k = std::min(m - j, s.size());
        if (k > head && s.compare(0, k, secret, j, k) == 0) head = k;
      }
      for (std::size_t k = std::min(m - 1, s.size()); k > tail; --k)
        if (s.compare(s.size() - k, k, secret, 0, k) == 0) tail = k;
    }
    for (std::size_t p = s.find(secret); p != std::string::npos; p = s.find(secret, p + m)) s.replace(p, m, m, '*');
    s.replace(0, head, head, '*');
    s.replace(s.size() - tail, tail, tail, '*');
  }
}

}  // namespace yv

#endif
