// libFuzzer target: values of every kind (texts, integers, doubles of any
// bits, currency, packed decimals that claim any digit count) stored into
// fields of every type, each field and value allocated to exactly its size,
// through a field description and through a table.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "variant.h"
#include "yvfuzz.hpp"

namespace {

std::size_t field_size(int t, std::size_t w) {
  switch (t) {
    case 1: return w + 1;
    case 3: return (6 * w + 7) / 8;
    case 4: case 5: case 8: case 9: case 10: case 11: case 12: return w < 4 ? w : 4;
    case 6: case 13: return 6;
    case 27: return 3;
    case 28: return 2 * w + 1;
    case 29: return 4 * w + 1;
    case 30: return 8 * w + 1;
    case 31: return 16 * w + 1;
    default: return w;
  }
}

const int kKinds[] = {0, 1, 2, 3, 4, 5, 90, 6, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider in(data, size);
  CNVDELPH_DESCRITOR d{};
  d.tipo = static_cast<int8_t>(in.ConsumeIntegralInRange(-1, 42));
  d.largura = in.ConsumeIntegral<uint8_t>();
  d.parametro = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() : in.ConsumeIntegralInRange<uint32_t>(0, 64);
  const int kind = kKinds[in.ConsumeIntegralInRange(0, 8)];
  const std::size_t n = field_size(d.tipo, d.largura);
  const int placement = in.ConsumeIntegralInRange(0, 3);

  // The value record, or the text itself for kind 90.
  CNVDELPH_VARIANTE v{};
  std::string text = in.ConsumeRandomLengthString(64);
  auto owned_text = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(owned_text.get(), text.c_str(), text.size() + 1);
  std::unique_ptr<unsigned char[]> decimal;
  const void* value = &v;
  switch (kind) {
    case 0:
    case 4: {
      char* p = in.ConsumeBool() ? owned_text.get() : nullptr;
      std::memcpy(v.valor, &p, sizeof p);
      break;
    }
    case 5: {
      unsigned char* p = nullptr;
      if (in.ConsumeBool()) {
        const int digits = in.ConsumeIntegral<uint8_t>();
        const std::size_t len = 6 + static_cast<std::size_t>((digits + 1) / 2);
        decimal = std::make_unique<unsigned char[]>(len);
        std::string b = in.ConsumeBytesAsString(len);
        std::memcpy(decimal.get(), b.data(), b.size());
        decimal[4] = static_cast<unsigned char>(digits);
        p = decimal.get();
      }
      std::memcpy(v.valor, &p, sizeof p);
      break;
    }
    case 90: value = owned_text.get(); break;
    default: {
      std::string b = in.ConsumeBytesAsString(8);
      std::memcpy(v.valor, b.data(), b.size());
      break;
    }
  }

  auto field = std::unique_ptr<unsigned char[]>(new unsigned char[n]);
  std::memset(field.get(), 0xA5, n);
  int r = 0;
  if (placement == 0 && n > 0) {  // (a record size of 0 checks no offset)
    // Beyond the record: nothing is stored.
    d.deslocamento = static_cast<int32_t>(n) + in.ConsumeIntegralInRange(0, 9);
    r = CNVDELPH_converte_um(&d, value, kind, field.get(), static_cast<int>(n));
    YVFUZZ_CHECK(r == 0);
    for (std::size_t i = 0; i < n; ++i) YVFUZZ_CHECK(field[i] == 0xA5);
  } else if (placement == 1) {
    d.deslocamento = -in.ConsumeIntegralInRange(1, 9);
    YVFUZZ_CHECK(CNVDELPH_converte_um(&d, value, kind, field.get(), static_cast<int>(n) + 1) == 0);
  } else if (placement <= 2) {
    d.deslocamento = 0;
    r = CNVDELPH_converte_um(&d, value, kind, field.get(), static_cast<int>(n));
  } else {
    // Through a table of a few rows, sorted or not.
    std::vector<CNVDELPH_CAMPO> rows;
    d.deslocamento = 0;
    for (int i = 0; i < 5; ++i) rows.push_back(CNVDELPH_CAMPO{i * 3, d});
    const int flags = in.ConsumeIntegralInRange(0, 1);
    r = CNVDELPH_trata_tabela(rows.data(), 5, flags, in.ConsumeIntegralInRange(-1, 13), value, kind, field.get(),
                              static_cast<int>(n));
  }
  YVFUZZ_CHECK(r == 0 || r == 1);
  // A text field of w characters and its NUL ends in a NUL when stored.
  if (r == 1 && d.tipo == 1) YVFUZZ_CHECK(field[n - 1] == '\0');
  return 0;
}
