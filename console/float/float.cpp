// Double conversions and arithmetic of the field entry, done step by step on
// the digit and rounding tables so that every caller rounds alike.
#include "yvfloat.h"

#include <climits>
#include <cmath>
#include <cstring>

extern "C" {
// The include of yvfloat.h matters here: its extern declarations give these const tables external
// linkage, while a plain C++ const would stay private to this file.
const double _dy_digitos[11] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
// Entry 0 is 1.0, not 5.0: a fixed text with no digit to write rounds up
// only what is already 0.9 or more of its first position (0.009 -> 0.01).
const double _dy_arredond[17] = {1.0,   0.5,   0.05,  5e-3,  5e-4,  5e-5,  5e-6,  5e-7, 5e-8,
                                 5e-9, 5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16};
}

namespace {

const double kBase = _dy_digitos[10];
// Exponents beyond this already give infinity or zero; reading stops growing
// the scale there so a long digit run cannot loop for ever.
constexpr long kMaxScale = 100000;

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Keeps no size: the caller's buffer must hold the whole text.
class Out {
 public:
  explicit Out(char* p) : p_(p) {}
  void put(char c) { *p_++ = c; }
  void end() { *p_ = '\0'; }

 private:
  char* p_;
};

// Scales x into 1 up to 10 with e as its power of ten, adds half a unit of the last of the c
// digits to write, then peels the digits off from the left. In fixed mode 1234.5678 with n = 2
// gives e = 3, c = 6, the rounding entry 5e-6 and the digits 123457.
void ftoa(double value, char* text, int n, int mode) {
  Out out(text);
  if (std::isnan(value)) {
    std::strcpy(text, "nan");
    return;
  }
  int c = n + 1;
  int e = 0;
  double x = value;
  if (x < 0) {
    out.put('-');
    x = -x;
  }
  if (std::isinf(x)) {
    std::strcpy(text + (value < 0 ? 1 : 0), "inf");
    return;
  }
  // Zero must skip the scaling: multiplied by ten it stays below 1 and the loop would not end.
  if (x > 0) {
    while (x < _dy_digitos[1]) {
      x *= kBase;
      --e;
    }
    while (x >= kBase) {
      x /= kBase;
      ++e;
    }
  }
  if (mode == 2) {
    c = n;
    if (e < -4 || e > n) mode = 0;
  } else if (mode == 1) {
    c = n + 1 + e;
  }
  if (c >= 0) {
    x += _dy_arredond[c > 16 ? 16 : c];
    // Rounding can carry into a new leading digit: 9.999 with n = 2 becomes 10.004, so x restarts
    // at 1 with e = 1 and one more digit, giving 10.00. Scientific keeps its digit count, as only
    // the exponent moves.
    if (x >= kBase) {
      x = _dy_digitos[1];
      ++e;
      if (mode != 0) ++c;
    }
  }
  // Digits still to write before the point; 0 means there is no point left to place.
  int p;
  if (mode == 0) {
    p = 1;
  } else if (e < 0) {
    out.put('0');
    out.put('.');
    // With no digit to write (0.0001 at n = 2 has c = -1) the n decimals are all zeros; otherwise
    // zeros fill the places ahead of the first digit.
    for (int z = c <= 0 ? n : -e - 1; z > 0; --z) out.put('0');
    p = 0;
  } else {
    p = e + 1;
  }
  for (int i = 0; i < c; ++i) {
    if (i < 16) {
      int d = static_cast<int>(x);
      if (d > 9) d = 9;  // a last ulp of drift never writes a colon
      out.put(static_cast<char>('0' + d));
      x = (x - _dy_digitos[d]) * kBase;
    } else {
      out.put('0');
    }
    // The point goes out only when another digit follows, so 100 with n = 0 has none.
    if (i + 1 < c && p != 0 && --p == 0) out.put('.');
  }
  if (mode == 0) {
    out.put('e');
    if (e < 0) {
      out.put('-');
      e = -e;
    } else {
      out.put('+');
    }
    if (e > 99) {
      out.put(static_cast<char>('0' + e / 100));
      e %= 100;
    }
    out.put(static_cast<char>('0' + e / 10));
    out.put(static_cast<char>('0' + e % 10));
  }
  out.end();
}

// Collects the digits as one whole number while scale counts the decimals: -12.50e1 reads 1250
// with scale -2, the exponent makes it -1, and one division gives 125 before the sign is applied.
double atof_dy(const char* s) {
  while (is_space(*s)) ++s;
  bool negative = false;
  if (*s == '-') {
    negative = true;
    ++s;
  } else if (*s == '+') {
    ++s;
  }
  double r = 0;
  long scale = 0;
  bool point = false;
  for (;; ++s) {
    if (is_digit(*s)) {
      r = r * kBase + _dy_digitos[*s - '0'];
      if (point && scale > -kMaxScale) --scale;
    } else if (*s == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (*s == 'e' || *s == 'E') {
    ++s;
    bool neg_exp = false;
    if (*s == '-' || *s == '+') neg_exp = *s++ == '-';
    long exp = 0;
    for (; is_digit(*s); ++s) {
      // Growth stops once exp reaches kMaxScale, so it cannot overflow and the scaling loops below
      // stay bounded.
      if (exp < kMaxScale) exp = exp * 10 + (*s - '0');
    }
    scale += neg_exp ? -exp : exp;
  }
  for (; scale < 0; ++scale) r /= kBase;
  for (; scale > 0 && !std::isinf(r); --scale) r *= kBase;
  return negative ? -r : r;
}

}  // namespace

extern "C" {

const double* _dy_aponta_digitos(void) { return _dy_digitos; }
const double* _dy_aponta_arredond(void) { return _dy_arredond; }

void _dy_atof(double* out, const char* text) {
  if (out == nullptr) return;
  *out = text == nullptr ? 0.0 : atof_dy(text);
}

void _dy_ftoa(const double* value, char* out, int n, int mode) {
  if (out == nullptr) return;
  if (value == nullptr) {
    out[0] = '\0';
    return;
  }
  ftoa(*value, out, n, mode);
}

void _dy_op_mais(double* out, const double* a, const double* b) {
  if (out != nullptr && a != nullptr && b != nullptr) *out = *a + *b;
}
void _dy_op_menos(double* out, const double* a, const double* b) {
  if (out != nullptr && a != nullptr && b != nullptr) *out = *a - *b;
}
void _dy_op_vezes(double* out, const double* a, const double* b) {
  if (out != nullptr && a != nullptr && b != nullptr) *out = *a * *b;
}
void _dy_op_divide(double* out, const double* a, const double* b) {
  if (out != nullptr && a != nullptr && b != nullptr) *out = *a / *b;
}

int _dy_compara(const double* a, const double* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (*a > *b) return 1;
  if (*a < *b) return -1;
  return 0;
}

void _dy_op_inverte(double* value) {
  // copysign works on the sign bit alone, so zeros change sign too.
  if (value != nullptr) *value = std::copysign(*value, std::signbit(*value) ? 1.0 : -1.0);
}

int _dy_dtoi(const double* value) {
  if (value == nullptr || std::isnan(*value)) return 0;
  // The ends are tested before the cast, because converting a double outside the int range is
  // undefined.
  if (*value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (*value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(*value);
}

void _dy_atribui(double* out, const double* value) {
  if (out != nullptr && value != nullptr) *out = *value;
}

}  // extern "C"
