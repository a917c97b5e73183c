// The converters' small append-only text log: one formatted text appended
// per call to a file named by the caller, and the hex dump written to it.
#ifndef YV_TEXTLOG_HPP
#define YV_TEXTLOG_HPP

#include <cstdarg>
#include <cstdio>
#include <string>

#include "yv_file.hpp"

namespace yv::textlog {

// Opened and closed on every call, so that a crash loses nothing written;
// each text is appended whole or, when the disk takes only part of it, cut
// off again, so that the log never ends in part of a text. Not synced.
inline void append(const char* path, const char* fmt, va_list ap) {
  if (path == nullptr || fmt == nullptr) return;
  va_list measure;
  va_copy(measure, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (n < 0) return;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  text.pop_back();
  FileAppender f(path);
  if (f.write(text.data(), text.size())) (void)f.commit(false);
}

// "0x<address>, <n> bytes:", then each byte in hex with a line break before
// bytes 0, 32, 64 ... and a blank before the other multiples of 8.
inline std::string dump_text(const void* address, int size) {
  if (address == nullptr) return "Ponteiro = NULL!\n";
  char head[64];
  std::snprintf(head, sizeof head, "0x%lx, %d bytes:", reinterpret_cast<unsigned long>(address), size);
  std::string s = head;
  const auto* p = static_cast<const unsigned char*>(address);
  for (int i = 0; i < size; ++i) {
    char b[8];
    std::snprintf(b, sizeof b, "%s%02x", i % 32 == 0 ? "\n" : (i % 8 == 0 ? " " : ""), p[i]);
    s += b;
  }
  s += '\n';
  return s;
}

}  // namespace yv::textlog

#endif
