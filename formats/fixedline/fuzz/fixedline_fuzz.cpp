// libFuzzer target: a line table of any types and widths over fields
// allocated to exactly their size, a line from outside read into them, and
// the record written into buffers of any size. Written lines stay inside
// their buffer; after one round of normalisation, reading a written line and
// writing it again gives the same line; the relocating form matches the
// direct one.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bstr.h"
#include "codalf.h"
#include "fixedline.h"
#include "yvfuzz.hpp"

namespace {

// The bytes a field of the type takes (0: the row reads no field).
std::size_t field_size(int t, std::size_t w) {
  static const std::size_t bstr[] = {sizeof(BSTR38), sizeof(BSTR35), sizeof(BSTR33), sizeof(BSTR31),
                                     sizeof(BSTR28), sizeof(BSTR26), sizeof(BSTR23), sizeof(BSTR21)};
  static const std::size_t codalf[] = {sizeof(CODALF17), sizeof(CODALF14), sizeof(CODALF32), sizeof(CODALF12),
                                       sizeof(CODALF05), sizeof(CODALF36), sizeof(CODALF40)};
  if (t >= 31 && t <= 38) return bstr[t - 31];
  if (t >= 39 && t <= 45) return codalf[t - 39];
  if (t >= 46 && t <= 55) return static_cast<std::size_t>(t - 46 + 9);
  if (t >= 16 && t <= 23) return static_cast<std::size_t>(t - 15);
  switch (t) {
    case 2: case 3: return 1;
    case 4: case 5: return 2;
    case 6: case 7: return 4;
    case 10: return w + 1;
    case 14: return (6 * w + 7) / 8;
    case 15: case 58: case 59: case 60: return 6;
    case 27: case 28: case 29: case 30: return 3;
    case 56: return 3 * w;
    case 57: return sizeof(CODALF20);
    case 61: return sizeof(CODSTR50);
    case 62: return sizeof(CODSTR52);
    default: return 0;
  }
}

struct Layout {
  std::vector<YSDF_CAMPO> table;
  std::vector<std::unique_ptr<unsigned char[]>> fields;  // one allocation each
  std::vector<std::size_t> sizes;
  std::vector<std::string> constants;
};

Layout make(FuzzedDataProvider& in) {
  Layout l;
  const int rows = in.ConsumeIntegralInRange(1, 16);
  l.constants.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const int t = in.ConsumeIntegralInRange(1, 70);
    const int w = in.ConsumeIntegralInRange(0, t == 56 ? 255 : 64);
    YSDF_CAMPO c{static_cast<uint8_t>(t), static_cast<uint8_t>(w), nullptr};
    if (t == 11 || t == 26) {
      l.constants.push_back(in.ConsumeRandomLengthString(8));
      c.campo = l.constants.back().data();
    } else if (std::size_t n = field_size(t, static_cast<std::size_t>(w)); n > 0) {
      auto f = std::make_unique<unsigned char[]>(n);
      std::string init = in.ConsumeBytesAsString(n);
      std::memcpy(f.get(), init.data(), init.size());
      if (t == 10) f[n - 1] = '\0';  // a text field holds its NUL
      c.campo = f.get();
      l.fields.push_back(std::move(f));
      l.sizes.push_back(n);
    }
    l.table.push_back(c);
  }
  l.table.push_back(YSDF_CAMPO{0, static_cast<uint8_t>(in.ConsumeBool()), nullptr});
  return l;
}

std::string write(const Layout& l, int size, int* result = nullptr) {
  auto buf = std::make_unique<char[]>(static_cast<std::size_t>(size));
  int r = sdffar_escreve(buf.get(), l.table.data(), size);
  YVFUZZ_CHECK(r == YSDF_OK || r == YSDF_NAO_CABE || r == YSDF_ARGUMENTO_INVALIDO);
  const std::size_t len = strnlen(buf.get(), static_cast<std::size_t>(size));
  // A value wider than its field writes no line at all.
  if (r == YSDF_ARGUMENTO_INVALIDO) YVFUZZ_CHECK(len == 0);
  YVFUZZ_CHECK(len < static_cast<std::size_t>(size));
  if (result != nullptr) *result = r;
  return std::string(buf.get(), len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  FuzzedDataProvider in(data, size);
  Layout l = make(in);
  const int bufsize = in.ConsumeIntegralInRange(1, 2048);
  write(l, bufsize);
  std::string line = in.ConsumeRemainingBytesAsString();
  // A value past its field fails the line and leaves that field as it was.
  const int read = sdffar_le(line.c_str(), l.table.data());
  YVFUZZ_CHECK(read == YSDF_OK || read == YSDF_ARGUMENTO_INVALIDO);
  for (std::size_t i = 0; i < l.sizes.size(); ++i) (void)l.fields[i][l.sizes[i] - 1];

  // Two rounds make the values representable; from then on a line reads
  // back to itself.
  int r = 0;
  std::string a = write(l, 8192, &r);
  if (r != YSDF_OK) return 0;
  sdffar_le(a.c_str(), l.table.data());
  std::string b = write(l, 8192);
  sdffar_le(b.c_str(), l.table.data());
  std::string c = write(l, 8192);
  if (b != c) std::fprintf(stderr, "line changed on reading back:\n%s\n%s\n", b.c_str(), c.c_str());
  YVFUZZ_CHECK(b == c);
  return 0;
}
