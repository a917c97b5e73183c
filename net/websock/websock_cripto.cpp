// Base64, MD5 and SHA-1 of the handshakes, and the random bytes of keys, nonces and masks, drawn from the system's source.
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "websock_interno.hpp"
#include "yv_base64.hpp"

namespace yvws {

namespace {

// Gives the 6-bit value of one Base64 character, 'b' as 27 and '9' as 61, and -1 for what is
// outside the alphabet, '=' included.
int valor_b64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// n has to stay between 1 and 31: with 0 the right shift would be by 32, undefined for a 32-bit
// value. The digests below rotate by 1 to 30.
uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The padding both digests share: 0x80, zeros, and the bit count in 8 bytes
// (little-endian for MD5, big-endian for SHA-1), then block by block.
template <typename Bloco>
void em_blocos(const void* dados, size_t n, bool big_endian, Bloco&& bloco) {
  const auto* p = static_cast<const unsigned char*>(dados);
  // Whole blocks are read straight from the caller's memory; only the rest is copied, into fim, to
  // be padded there.
  size_t inteiros = n / 64;
  for (size_t i = 0; i < inteiros; ++i) bloco(p + 64 * i);
  unsigned char fim[128] = {};
  size_t resto = n % 64;
  // With n = 0 the pointer may be null, and memcpy must not get a null pointer even for a length
  // of 0.
  if (resto > 0) std::memcpy(fim, p + 64 * inteiros, resto);
  fim[resto] = 0x80;
  // The 0x80 and the 8 bytes of the count need 9 free bytes: a rest of 55 just fits in one block,
  // a rest of 56 spills into a second.
  size_t total = resto < 56 ? 64 : 128;
  uint64_t bits = static_cast<uint64_t>(n) * 8;
  for (int i = 0; i < 8; ++i) {
    unsigned char b = static_cast<unsigned char>(bits >> (8 * i));
    // i = 0 is the lowest byte of the count: in a single block it lands in fim[63] for SHA-1 and
    // in fim[56] for MD5.
    fim[big_endian ? total - 1 - i : total - 8 + i] = b;
  }
  bloco(fim);
  if (total == 128) bloco(fim + 64);
}

}  // namespace

// Returns the length without the NUL, or -1 when text and NUL do not fit: 16 bytes give 24
// characters and need 25 of room.
int base64_codifica(const unsigned char* dados, size_t n, char* saida, size_t espaco) {
  const std::string texto = yv::base64(std::string_view(reinterpret_cast<const char*>(dados), n));
  if (texto.size() + 1 > espaco) return -1;
  std::memcpy(saida, texto.c_str(), texto.size() + 1);
  return static_cast<int>(texto.size());
}

// Reads up to the NUL or the first '=' and skips what is no Base64 character, such as line breaks.
// The output gets no NUL, and leftover bits short of a byte are dropped.
int base64_decodifica(const char* texto, unsigned char* saida, size_t espaco) {
  size_t o = 0;
  uint32_t acumulado = 0;
  int bits = 0;
  for (const char* p = texto; *p != '\0' && *p != '='; ++p) {
    int v = valor_b64(*p);
    if (v < 0) continue;
    acumulado = (acumulado << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (o >= espaco) return -1;
      // For "YX" the values 24 and 23 make 1559 in 12 bits; shifted right by the 4 left over that
      // is 97, 'a'. The cast cuts off bits already written.
      saida[o++] = static_cast<unsigned char>(acumulado >> bits);
    }
  }
  return static_cast<int>(o);
}

bool autoteste_base64() {
  static const char kTexto[] = "autoteste de base 64";
  static const char kEsperado[] = "YXV0b3Rlc3RlIGRlIGJhc2UgNjQ=";
  char codificado[64];
  int n = base64_codifica(reinterpret_cast<const unsigned char*>(kTexto), sizeof kTexto - 1, codificado,
                          sizeof codificado);
  if (n != static_cast<int>(sizeof kEsperado - 1) || std::strcmp(codificado, kEsperado) != 0) return false;
  unsigned char decodificado[64];
  int m = base64_decodifica(kEsperado, decodificado, sizeof decodificado);
  return m == static_cast<int>(sizeof kTexto - 1) && std::memcmp(decodificado, kTexto, sizeof kTexto - 1) == 0;
}

void md5(const void* dados, size_t n, unsigned char saida[16]) {
  static const uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static const int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // The block function holds h by reference, so each block goes on from the state the one before
  // it left.
  em_blocos(dados, n, false, [&](const unsigned char* b) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
      m[i] = static_cast<uint32_t>(b[4 * i]) | static_cast<uint32_t>(b[4 * i + 1]) << 8 |
             static_cast<uint32_t>(b[4 * i + 2]) << 16 | static_cast<uint32_t>(b[4 * i + 3]) << 24;
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (bb & c) | (~bb & d);
        g = i;
      } else if (i < 32) {
        f = (d & bb) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = bb ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (bb | ~d);
        g = (7 * i) % 16;
      }
      uint32_t t = d;
      d = c;
      c = bb;
      // The sums are meant to wrap at 32 bits, so the operands have to stay uint32_t.
      bb = bb + rol(a + f + K[i] + m[g], R[i]);
      a = t;
    }
    h[0] += a;
    h[1] += bb;
    h[2] += c;
    h[3] += d;
  });
  // Lowest byte first: saida[5] is h[1] shifted right by 8.
  for (int i = 0; i < 16; ++i) saida[i] = static_cast<unsigned char>(h[i / 4] >> (8 * (i % 4)));
}

void sha1(const void* dados, size_t n, unsigned char saida[20]) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  em_blocos(dados, n, true, [&](const unsigned char* b) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = static_cast<uint32_t>(b[4 * i]) << 24 | static_cast<uint32_t>(b[4 * i + 1]) << 16 |
             static_cast<uint32_t>(b[4 * i + 2]) << 8 | static_cast<uint32_t>(b[4 * i + 3]);
    // Each word draws on earlier ones, so they have to be filled in ascending order.
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (bb & c) | (~bb & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = bb ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (bb & c) | (bb & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = bb ^ c ^ d;
        k = 0xCA62C1D6;
      }
      // t takes in all five old values, so it is computed before any of them moves on.
      uint32_t t = rol(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rol(bb, 30);
      bb = a;
      a = t;
    }
    h[0] += a;
    h[1] += bb;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  });
  // Highest byte first, unlike md5: saida[5] is h[1] shifted right by 16.
  for (int i = 0; i < 20; ++i) saida[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
}

// Keys and masks must not be guessable by a peer, and the C library's
// generator belongs to the process: neither is used.
void aleatorios(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    // The call may give fewer bytes than asked for, so p and n advance by what came; an
    // interrupted one is repeated.
    ssize_t got = ::getrandom(p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    p += got;
    n -= static_cast<size_t>(got);
  }
  if (n == 0) return;
  // Reached only when getrandom failed: p and n still mark the unfilled part, and each draw gives
  // one byte of it.
  std::random_device dispositivo;
  for (; n > 0; --n) *p++ = static_cast<unsigned char>(dispositivo());
}

}  // namespace yvws
