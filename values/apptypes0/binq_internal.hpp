// The BINQ operations by size, shared inside this library by the BINQ
// exports, the size dispatcher and the digit strings.
#ifndef YV_APPTYPES0_BINQ_INTERNAL_HPP
#define YV_APPTYPES0_BINQ_INTERNAL_HPP

#include <cstddef>
#include <cstdint>

namespace yv::binq {

// Room for any plain or fixed-point text of the work: a damaged high word
// adds a digit, step 6 appends up to 10 zeros, the reader appends up to the
// capacity in zeros behind its 69 digits.
constexpr std::size_t kTextMax = 128;

// n is the size in bytes, 9 to 21; p points to its bytes.
int capacity(int n);
int atob(unsigned char* p, int n, const char* text);
int atob_fixed(unsigned char* p, int n, const char* text, int decimals);
std::size_t plain(char* out, const unsigned char* p, int n);
char* btoa_fixed(char* dst, const unsigned char* p, int n, int decimals);
int compare(const unsigned char* a, const unsigned char* b, int n);
int32_t div_pow10(unsigned char* dst, const unsigned char* src, int n, unsigned k);
void mul_pow10(unsigned char* dst, const unsigned char* src, int n, unsigned k);

}  // namespace yv::binq

#endif
