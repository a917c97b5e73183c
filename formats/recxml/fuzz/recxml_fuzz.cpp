// libFuzzer target: a record file from outside read through a field table
// (types, widths and parameters from the input, fields laid out one after
// the other in a record of exactly their size), the record written again and
// read back (the second writing equals the first), and the file extended:
// what the converter saves loads again. Counted texts are released at the
// end, so a text lost on the way is a leak report.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bstr.h"
#include "codalf.h"
#include "recxml.h"
#include "yvfuzz.hpp"

namespace {

const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};

// The bytes a field takes, as the type table gives them.
std::size_t footprint(int type, std::size_t w) {
  static const std::size_t bstr[] = {sizeof(BSTR38), sizeof(BSTR35), sizeof(BSTR33), sizeof(BSTR31),
                                     sizeof(BSTR28), sizeof(BSTR26), sizeof(BSTR23), sizeof(BSTR21)};
  static const std::size_t codalf[] = {sizeof(CODALF17), sizeof(CODALF14), sizeof(CODALF32), sizeof(CODALF12),
                                       sizeof(CODALF05), sizeof(CODALF36), sizeof(CODALF40), sizeof(CODALF20)};
  if (type >= 32 && type <= 39) return bstr[type - 32];
  if (type >= 42 && type <= 49) return codalf[type - 42];
  switch (type) {
    case 1: return w + 1;
    case 3: return (6 * w + 7) / 8;
    case 6:
    case 15: return 6;
    case 26:
    case 29:
    case 30:
    case 40:
    case 41: return 3;
    case 31: return sizeof(char*);
    default: return w;
  }
}

struct Table {
  std::vector<RECXML_CAMPO> rows;
  bool repeated_names = false;  // only the first row of a name is read
  std::size_t size = 0;
  std::vector<std::size_t> counted;  // offsets of type-31 fields
};

Table make_table(FuzzedDataProvider& in) {
  Table t;
  std::vector<std::size_t> outside;
  t.repeated_names = in.ConsumeBool();
  for (int i = in.ConsumeIntegralInRange(1, 12); i > 0; --i) {
    RECXML_CAMPO r{};
    r.nome = kNames[t.repeated_names ? in.ConsumeIntegralInRange(0, 7) : static_cast<int>(t.rows.size())];
    r.tipo = static_cast<int8_t>(in.ConsumeIntegralInRange(-1, 52));
    // Widths within what the tables of the system use (type 0 at most 15
    // bytes); parameters of any value.
    r.largura = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, r.tipo == 0 || r.tipo == 9 ? 15 : 24));
    r.parametro = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() : in.ConsumeIntegralInRange<uint32_t>(0, 40);
    if (in.ConsumeIntegralInRange(0, 9) == 0) {
      // A row outside the record (placed once its size is known): negative,
      // or at or beyond its end.
      r.offset = static_cast<int16_t>(-in.ConsumeIntegralInRange(1, 4));
      if (in.ConsumeBool()) outside.push_back(t.rows.size());
    } else {
      r.offset = static_cast<int16_t>(t.size);
      if (r.tipo == 31) t.counted.push_back(t.size);
      t.size += footprint(r.tipo, r.largura);
    }
    t.rows.push_back(r);
  }
  if (t.size == 0) t.size = 1;
  for (std::size_t i : outside) t.rows[i].offset = static_cast<int16_t>(t.size + i);
  return t;
}

struct Record {
  explicit Record(const Table& t) : table(t), bytes(new unsigned char[t.size]()) {}
  ~Record() {
    for (std::size_t off : table.counted) {
      char* p = nullptr;
      std::memcpy(&p, bytes.get() + off, sizeof p);
      RECXML_libera_string(p);
    }
  }
  const Table& table;
  std::unique_ptr<unsigned char[]> bytes;
};

int read(const char* path, const Table& t, int flags, Record& r, const char* uri, const char* root) {
  return RECXML_le_arquivo(path, t.rows.data(), static_cast<int>(t.rows.size()), flags, r.bytes.get(),
                           static_cast<int>(t.size), uri, root, "p", nullptr);
}

int write(const char* path, const Table& t, int flags, const Record& r) {
  return RECXML_grava_arquivo(path, t.rows.data(), static_cast<int>(t.rows.size()), flags, r.bytes.get(),
                              static_cast<int>(t.size), nullptr, "r", "p", nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32768) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  Table t = make_table(in);
  const int flags = in.ConsumeIntegralInRange(0, 63);
  const bool sorted = in.ConsumeBool();
  if (sorted)
    std::stable_sort(t.rows.begin(), t.rows.end(),
                     [](const RECXML_CAMPO& a, const RECXML_CAMPO& b) { return std::strcmp(a.nome, b.nome) < 0; });
  const int rflags = (flags & ~1) | (sorted ? 1 : 0);
  std::string uri = in.ConsumeBool() ? in.ConsumeRandomLengthString(16) : std::string();
  std::string root = in.ConsumeBool() ? "r" : in.ConsumeRandomLengthString(6);
  yvfuzz::write_file("in.xml", in.ConsumeRemainingBytesAsString());

  Record first(t);
  int r = read("in.xml", t, rflags, first, uri.empty() ? nullptr : uri.c_str(), root.c_str());
  YVFUZZ_CHECK(r >= RECXML_OK && r <= RECXML_ERRO_CAMINHO);

  // What was read is written, and reads back to the same writing.
  if (!t.repeated_names && write("out.xml", t, flags, first) == RECXML_OK) {
    Record second(t);
    r = read("out.xml", t, rflags, second, nullptr, "r");
    if (r != RECXML_OK) std::fprintf(stderr, "written record does not read back (%d)\n", r);
    YVFUZZ_CHECK(r == RECXML_OK);
    YVFUZZ_CHECK(write("out2.xml", t, flags, second) == RECXML_OK);
    YVFUZZ_CHECK(yvfuzz::read_file("out.xml") == yvfuzz::read_file("out2.xml"));
  }

  // The file extended by the record still loads.
  if (RECXML_modifica_arquivo("in.xml", t.rows.data(), static_cast<int>(t.rows.size()), flags, first.bytes.get(),
                              static_cast<int>(t.size), nullptr, root.c_str(), "p", "q", nullptr) == RECXML_OK) {
    // Read without the table: elements from outside may still not fit it,
    // which fails the reading too.
    Record third(t);
    r = RECXML_le_arquivo("in.xml", nullptr, 0, rflags, third.bytes.get(), static_cast<int>(t.size), nullptr,
                          root.c_str(), "p", nullptr);
    YVFUZZ_CHECK(r != RECXML_ERRO_LEITURA);
  }
  return 0;
}
