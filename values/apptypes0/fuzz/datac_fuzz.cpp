// libFuzzer target: dates and times as texts from files and devices, and as
// the three bytes of damaged records. Read in both encodings and both
// lengths, written back in every form into buffers of exactly the size the
// interface gives, and a valid date read back from its digits is the same.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "datac.h"
#include "yvfuzz.hpp"

namespace {

// Exact buffers: a text longer than the interface says is a sanitizer report.
template <typename F>
std::string edit(std::size_t room, F f) {
  auto b = std::make_unique<char[]>(room);
  f(b.get());
  YVFUZZ_CHECK(std::strlen(b.get()) < room);
  return b.get();
}

void every_form(const DATAC& d) {
  edit(7, [&](char* t) { DATAC_dtoa(t, &d); });
  edit(9, [&](char* t) { DATAC_dtoa_DDMMAAAA(t, &d); });
  edit(9, [&](char* t) { DATAC_edita(t, &d); });
  edit(11, [&](char* t) { DATAC_edita4(t, &d); });
  edit(11, [&](char* t) { DATAC_edita_1sep(t, &d, '-', 1); });
  DATAC_dia(&d), DATAC_mes(&d), DATAC_ano(&d), DATAC_ano1(&d), DATAC_dia_da_semana(&d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 256) return 0;
  // Three bytes as a record holds them, damaged or not.
  DATAC raw;
  std::memcpy(raw.b, data, 3);
  every_form(raw);
  DATAC converted = raw;
  DATAC_converteu_formato(&converted, data[0] & 1);
  every_form(converted);
  HORAC h;
  std::memcpy(&h, data, sizeof h);
  edit(6, [&](char* t) { HORAC_edita(t, &h); });
  HHMMSS s;
  std::memcpy(&s, data, sizeof s);
  edit(9, [&](char* t) { HHMMSS_edita(t, &s); });
  edit(6, [&](char* t) { HHMMSS_edita_hhmm(t, &s); });

  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  text = text.substr(0, std::strlen(text.c_str()));
  for (int formato = 0; formato < 2; ++formato) {
    for (int quatro = 0; quatro < 2; ++quatro) {
      DATAC d;
      DATAC_fmt_atod(&d, formato, quatro, text.c_str());
      every_form(d);
      if (!DATAC_valida(&d)) continue;
      // A valid date's digits read back to the same date.
      char digits[9];
      DATAC back;
      if (quatro) {
        DATAC_dtoa_DDMMAAAA(digits, &d);
      } else {
        DATAC_dtoa(digits, &d);
      }
      DATAC_fmt_atod(&back, formato, quatro, digits);
      YVFUZZ_CHECK(DATAC_igual(&d, &back) == 1);
    }
  }
  return 0;
}
