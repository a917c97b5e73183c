// Clock readers and (inert) setters of the application date and time types.
#include "apptypes1.h"

#include "rtclock.h"

namespace {

int bcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace

extern "C" {

DATAC* DATAC_le(DATAC* dst) {
  if (dst == nullptr) return dst;
  unsigned char r[6];
  RTCLOCK_le(r);
  return DATAC_monta(dst, bcd(r[0]), bcd(r[1]), RTCLOCK_ano_com_quatro(bcd(r[2])));
}

HORAC* HORAC_le(HORAC* dst) {
  if (dst == nullptr) return dst;
  unsigned char r[6];
  RTCLOCK_le(r);
  unsigned v = static_cast<unsigned>(bcd(r[3]) * 100 + bcd(r[4]));
  // Byte-wise: the value may lie unaligned inside a packed record.
  auto* p = reinterpret_cast<unsigned char*>(dst);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  return dst;
}

HHMMSS* HHMMSS_le(HHMMSS* dst) {
  if (dst == nullptr) return dst;
  unsigned char r[6];
  RTCLOCK_le(r);
  dst->hora = static_cast<unsigned char>(bcd(r[3]));
  dst->minuto = static_cast<unsigned char>(bcd(r[4]));
  dst->segundo = static_cast<unsigned char>(bcd(r[5]));
  return dst;
}

void DATAC_acerta(const DATAC*) {}
void HORAC_acerta(const HORAC*) {}
void HHMMSS_acerta(const HHMMSS*) {}

}  // extern "C"
