// libFuzzer target: amounts typed, read from files or received as text.
// Read as a money value, written back and read again (the same value);
// edited into a destination of the size the interface promises, with the
// default format and with the sign after and the currency; read by scanfmt
// under the formats the libraries use, into destinations of the documented
// sizes; the four-decimal value likewise.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fixval.h"
#include "fixval4.h"
#include "yvfuzz.hpp"

namespace {

const std::string* source = nullptr;
std::size_t position = 0;

int next(int command) {
  if (command == 1) {
    if (position == 0) return -1;
    --position;
    return position < source->size() ? static_cast<unsigned char>((*source)[position]) : -1;
  }
  if (position >= source->size()) {
    ++position;  // stepping back from the end gives the end again
    return -1;
  }
  return static_cast<unsigned char>((*source)[position++]);
}

void scans(const std::string& text) {
  source = &text;
  struct Form {
    const char* fmt;
    int items;
  };
  static const Form kForms[] = {{"%d %s", 2}, {"%v", 1}, {"%lx%c", 2}, {"%s", 1}, {"%*d%h%o", 2}, {"%D %X", 2},
                                {"%5v%3s", 2}, {"%143v", 1}, {"x%%%d", 1}, {" %c %c", 2}};
  for (const auto& f : kForms) {
    position = 0;
    int64_t a = 0, b = 0;
    FIXVAL v{};
    auto s = std::make_unique<char[]>(128);  // %s: width + 1, 128 by default
    char c[2] = {0, 0};
    void* args[2];
    if (std::strcmp(f.fmt, "%d %s") == 0) {
      args[0] = &a, args[1] = s.get();
    } else if (std::strcmp(f.fmt, "%5v%3s") == 0) {
      args[0] = &v, args[1] = s.get();
    } else if (std::strcmp(f.fmt, "%lx%c") == 0) {
      args[0] = &a, args[1] = c;
    } else if (std::strcmp(f.fmt, " %c %c") == 0) {
      args[0] = c, args[1] = c + 1;
    } else if (f.fmt[1] == 'v' || f.fmt[1] == '1') {
      args[0] = &v, args[1] = nullptr;
    } else if (std::strcmp(f.fmt, "%s") == 0) {
      args[0] = s.get(), args[1] = nullptr;
    } else {
      args[0] = &a, args[1] = &b;
    }
    int r = scanfmt(next, f.fmt, args);
    YVFUZZ_CHECK(r >= -1 && r <= f.items);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  scans(text);
  text = text.substr(0, std::strlen(text.c_str()));

  // Read, written, read again: the same value.
  FIXVAL v{}, w{};
  _VALOR_atov(&v, text.c_str());
  char plain[32];
  _VALOR_vtoa(&v, plain, _VALOR_fixo);
  YVFUZZ_CHECK(std::strlen(plain) < sizeof plain);
  _VALOR_atov(&w, plain);
  YVFUZZ_CHECK(std::memcmp(&v, &w, sizeof v) == 0);
  FIXVAL4 v4{}, w4{};
  FIXVAL4_atov(&v4, text.c_str());
  FIXVAL4_vtoa(&v4, plain, 4);
  FIXVAL4_atov(&w4, plain);
  YVFUZZ_CHECK(std::memcmp(&v4, &w4, sizeof v4) == 0);

  // Edits into exactly the documented room.
  formato_edicao fmt = YYdefform;
  for (int variant = 0; variant < 3; ++variant) {
    fmt.sinal_depois = variant == 1;
    fmt.com_moeda = variant >= 1;
    fmt.moeda_depois = variant == 2;
    Yformdef(&fmt);
    auto ed = std::make_unique<char[]>(24);
    _VALOR_edita(ed.get(), &v);
    YVFUZZ_CHECK(std::strlen(ed.get()) <= 23);
    const std::size_t n = text.size() < 255 ? text.size() : 255;
    const std::size_t room = n + n / 3 + 3 + std::strlen(fmt.txt_moeda) + 1;
    auto out = std::make_unique<char[]>(room);
    _VALOR_formata(out.get(), text.c_str());
    YVFUZZ_CHECK(std::strlen(out.get()) < room);
    char printed[96];
    int k = FIXVAL_sprintf(printed, "%v|%5v|%-30v|%.3v", &v, &v, &v, &v);
    YVFUZZ_CHECK(k >= 0 && static_cast<std::size_t>(k) == std::strlen(printed));
  }
  Yformdef(&YYdefform);
  return 0;
}
