// Letter codes, GUIDs and URL percent-encoding.
#include "letters.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Turns letters, digits, GUIDs and URL text into stored codes and back, working only on memory the
// caller supplies. The classifiers letter, digit and hex answer a value or -1, and the codecs
// build on that single test. Generator state lives in the caller's record: YGUID_prepara fills it,
// YGUID_proximo advances the counter, and both rebuild the text through write_text, so preparation
// has to come first. YGUID_gera needs no record; it parses the kernel's text or falls back to
// random bytes.
constexpr const char* kKernelUuid = "/proc/sys/kernel/random/uuid";

// 0-25 for a letter of either case, -1 for anything else.
int letter(int c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

int digit(int c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 4 and the 8 that open the third and fourth groups are literals, so the start time fills only
// the digits after them. With inicio 0x5F5E1234 and contador 1 the text starts
// "00000001-1234-405e-805f-", and the node follows from its last byte to its first. The 36
// characters and NUL fit the 38 bytes of texto.
void write_text(YGUID_gerador* g) {
  const uint32_t t = g->inicio;
  const unsigned char* n = g->no;
  std::snprintf(g->texto, sizeof g->texto, "%08lx-%02x%02x-40%02x-80%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(g->contador), t >> 8 & 0xFF, t & 0xFF, t >> 16 & 0xFF, t >> 24 & 0xFF,
                n[5], n[4], n[3], n[2], n[1], n[0]);
}

// The newline that fgets keeps does no harm, because YGUID_parse passes over anything that is not
// a hex digit.
bool read_kernel_uuid(char* line, std::size_t size) {
  std::FILE* f = std::fopen(kKernelUuid, "re");
  if (f == nullptr) return false;
  bool ok = std::fgets(line, static_cast<int>(size), f) != nullptr;
  std::fclose(f);
  return ok;
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, hence the loop. On
// false, p may be partly filled.
bool random_bytes(unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t got = ::getrandom(p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

extern "C" {

int LETRABIN_para_binario(int c) { return letter(c) >= 0 ? letter(c) : 0; }
int LETRABIN_para_letra(int code) { return code >= 0 && code <= 25 ? 'A' + code : 'A'; }
int LETR0BIN_para_binario(int c) { return letter(c) >= 0 ? letter(c) + 1 : 0; }
int LETR0BIN_para_letra(int code) { return code >= 1 && code <= 26 ? 'A' + code - 1 : ' '; }

// Digits follow the letters, so '0' gives 26 and '9' gives 35. An unmapped character gives 0, the
// same code as 'A'; LETR0NBIN shifts everything by one to keep the two apart.
int LETRNBIN_para_binario(int c) {
  if (letter(c) >= 0) return letter(c);
  return digit(c) >= 0 ? 26 + digit(c) : 0;
}

int LETRNBIN_para_letra(int code) {
  if (code >= 0 && code <= 25) return 'A' + code;
  return code >= 26 && code <= 35 ? '0' + code - 26 : 'A';
}

int LETR0NBIN_para_binario(int c) {
  if (letter(c) >= 0) return letter(c) + 1;
  return digit(c) >= 0 ? 27 + digit(c) : 0;
}

int LETR0NBIN_para_letra(int code) {
  if (code >= 1 && code <= 26) return 'A' + code - 1;
  return code >= 27 && code <= 36 ? '0' + code - 27 : ' ';
}

void YGUID_prepara(YGUID_gerador* g, const void* no, int len) {
  if (g == nullptr) return;
  unsigned char node[6] = {};
  std::size_t n = len <= 0 || no == nullptr ? 0 : len > 6 ? 6 : static_cast<std::size_t>(len);
  if (n > 0) std::memcpy(node, no, n);  // before the clear: no may be g->no
  std::memset(g, 0, sizeof *g);
  std::memcpy(g->no, node, sizeof node);
  g->inicio = static_cast<uint32_t>(std::time(nullptr));
  write_text(g);
}

const char* YGUID_proximo(YGUID_gerador* g) {
  if (g == nullptr) return "";
  // The counter is unsigned, so 0xFFFFFFFF steps to 0. Preparing again takes a new start time,
  // which keeps the restarted counter from repeating the earlier texts.
  if (++g->contador == 0) {
    YGUID_prepara(g, g->no, 6);
  } else {
    write_text(g);
  }
  return g->texto;
}

const char* YGUID_atual(const YGUID_gerador* g) { return g != nullptr ? g->texto : ""; }

void YGUID_gera(unsigned char dst[16]) {
  if (dst == nullptr) return;
  char line[64];
  if (read_kernel_uuid(line, sizeof line)) {
    YGUID_parse(dst, line);
    return;
  }
  // Without the kernel file a fixed GUID would collide at once: draw the
  // bytes and mark them as a random (version 4, RFC 4122 variant) GUID.
  if (!random_bytes(dst, 16)) {
    // A failed draw may have left some bytes behind, so all 16 are cleared.
    std::memset(dst, 0, 16);
    return;
  }
  dst[6] = static_cast<unsigned char>((dst[6] & 0x0F) | 0x40);
  dst[8] = static_cast<unsigned char>((dst[8] & 0x3F) | 0x80);
}

void YGUID_parse(unsigned char dst[16], const char* texto) {
  if (dst == nullptr) return;
  std::memset(dst, 0, 16);
  int got = 0;
  for (const char* p = texto; p != nullptr && *p != '\0' && got < 32; ++p) {
    int v = hex(static_cast<unsigned char>(*p));
    if (v < 0) continue;
    // Even positions fill the high half of a byte and odd ones the low half: "12" gives 0x10, then
    // 0x12. The OR relies on dst having been zeroed above.
    dst[got / 2] = static_cast<unsigned char>(dst[got / 2] | (got % 2 == 0 ? v << 4 : v));
    ++got;
  }
}

void YGUID_string(char* dst, const unsigned char bytes[16], int opcoes) {
  if (dst == nullptr) return;
  const unsigned char zeros[16] = {};
  if (bytes == nullptr) bytes = zeros;
  const char* digits = (opcoes & YGUID_MAIUSCULAS) ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = dst;
  if (opcoes & YGUID_CHAVES) *p++ = '{';
  for (int i = 0; i < 16; ++i) {
    // Breaks before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if ((opcoes & YGUID_HIFENS) && (i == 4 || i == 6 || i == 8 || i == 10)) *p++ = '-';
    *p++ = digits[bytes[i] >> 4];
    *p++ = digits[bytes[i] & 0x0F];
  }
  if (opcoes & YGUID_CHAVES) *p++ = '}';
  *p = '\0';
}

char* URLENCOD_codifica(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  static const char kHex[] = "0123456789ABCDEF";
  char* p = dst;
  for (const char* s = src; s != nullptr && *s != '\0'; ++s) {
    // Without the unsigned conversion a byte such as 0xE9 could be negative and index kHex out of
    // range.
    unsigned char c = static_cast<unsigned char>(*s);
    if (letter(c) >= 0 || digit(c) >= 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      *p++ = static_cast<char>(c);
    } else {
      *p++ = '%';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 0x0F];
    }
  }
  *p = '\0';
  return dst;
}

char* URLENCOD_decodifica(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  char* p = dst;
  const char* s = src;
  while (s != nullptr && *s != '\0') {
    if (*s != '%') {
      *p++ = *s++;
      continue;
    }
    // At the end of the text s[1] is the NUL, which hex rejects, so s[2] is read only when s[1] is
    // a real digit.
    int hi = hex(static_cast<unsigned char>(s[1]));
    if (hi < 0) {
      s += 1;
      continue;
    }
    int lo = hex(static_cast<unsigned char>(s[2]));
    if (lo < 0) {
      s += 2;
      continue;
    }
    *p++ = static_cast<char>(hi << 4 | lo);
    s += 3;
  }
  *p = '\0';
  return dst;
}

}  // extern "C"

// These offsets hold only while the record stays packed: 4 + 6 + 4 + 38 bytes, with contador
// unaligned at 10.
static_assert(sizeof(YGUID_gerador) == 52);
static_assert(offsetof(YGUID_gerador, no) == 4);
static_assert(offsetof(YGUID_gerador, contador) == 10);
static_assert(offsetof(YGUID_gerador, texto) == 14);
