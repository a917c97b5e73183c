// libFuzzer target: any EPC text decodes or leaves the tag record as it was;
// a decoded tag holds a 13-digit product code and a serial of 1 to 12
// digits, each field terminated inside its width.
#include <cstring>

#include "../rfid_interno.hpp"
#include "yvfuzz.hpp"

namespace rfid {
void log_traco(const char*, ...) {}
}  // namespace rfid

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YELRFID_tag t;
  std::memset(&t, 'x', sizeof t);
  const size_t n = size < 24 ? size : 24;
  if (n > 0) std::memcpy(t.epc, data, n);
  t.epc[n] = '\0';
  const YELRFID_tag antes = t;
  if (!rfid::decodifica(t)) {
    YVFUZZ_CHECK(std::memcmp(&t, &antes, sizeof t) == 0);
    return 0;
  }
  YVFUZZ_CHECK(std::strlen(t.merc) == 13);
  YVFUZZ_CHECK(std::strspn(t.merc, "0123456789") == 13);
  YVFUZZ_CHECK(std::strlen(t.ns) >= 1 && std::strlen(t.ns) <= 12);
  YVFUZZ_CHECK(std::strspn(t.ns, "0123456789") == std::strlen(t.ns));
  return 0;
}
