// The process-wide edit format and the edit of a number text by it: one
// source built into the money value library and the screen-forms library.
#include <cstddef>

#include "editfmt_internal.hpp"
#include "fixval.h"
#include "yv_text.hpp"

// Defined in C layout that the forms library shares; the natural alignment
// leaves the 11 reserved bytes at the end of a 56-byte record.
static_assert(sizeof(formato_edicao) == 56);
static_assert(offsetof(formato_edicao, opcoes) == 4);
static_assert(offsetof(formato_edicao, sep_milhar) == 8);
static_assert(offsetof(formato_edicao, txt_moeda) == 16);
static_assert(offsetof(formato_edicao, sep_data) == 25);
static_assert(offsetof(formato_edicao, sep_hora) == 27);
static_assert(offsetof(formato_edicao, txt_lista) == 32);
static_assert(offsetof(formato_edicao, casas_dv) == 41);
static_assert(offsetof(formato_edicao, carac_senha) == 44);
static_assert(offsetof(formato_edicao, reservado4) == 45);

// These three are also defined by the forms library; the definition loaded
// first serves the process, so every access here goes through the dynamic
// linker (no symbolic binding anywhere in the build). The two records are
// weak: the dynamic linker still takes the first loaded, and the address
// sanitizer leaves weak data alone, which it would otherwise register once
// from each library at the one address the linker chose and report as a
// violation of the one-definition rule, stopping a sanitized POS that
// loads both libraries.
__attribute__((weak)) formato_edicao YYdefform = {2, ',', 0, '.', 0, '+', 0, 0, "R$", 0, '/', 0, ':', 0, ", ", 0, 1, '-', '*', '*', {}};
__attribute__((weak)) formato_edicao* _ptrformato = &YYdefform;

namespace {

// A bounded text under construction: insertions beyond the capacity are
// dropped, so an edit never writes past its work area.
class Work {
 public:
  Work(char* buf, std::size_t cap) : buf_(buf), cap_(cap) { buf_[0] = '\0'; }
  std::size_t size() const { return len_; }
  char at(std::size_t i) const { return i < len_ ? buf_[i] : '\0'; }
  void set(std::size_t i, char c) {
    if (i < len_) buf_[i] = c;
  }
  void insert(std::size_t i, char c) {
    if (len_ + 1 >= cap_ || i > len_) return;
    std::memmove(buf_ + i + 1, buf_ + i, len_ - i + 1);
    buf_[i] = c;
    ++len_;
  }
  void erase(std::size_t i) {
    if (i >= len_) return;
    std::memmove(buf_ + i, buf_ + i + 1, len_ - i);
    --len_;
  }
  void insert_text(std::size_t i, const char* s) {
    for (std::size_t k = 0; s != nullptr && s[k] != '\0'; ++k) insert(i + k, s[k]);
  }
  void append_text(const char* s) { insert_text(len_, s); }
  void assign(const char* s, std::size_t max) {
    len_ = yv::copy_text(buf_, max + 1 < cap_ ? max + 1 : cap_, s);
  }

 private:
  char* buf_;
  std::size_t cap_;
  std::size_t len_ = 0;
};

constexpr std::size_t kMaxSource = 255;

bool is_sign(char c) { return c == '-' || c == '+'; }

void edit(Work& t, const formato_edicao& f) {
  // Decimal point: the last ".", a leading one getting a "0" before it.
  long last_digit = static_cast<long>(t.size()) - 1;
  for (long i = last_digit; i >= 0; --i) {
    if (t.at(static_cast<std::size_t>(i)) != '.') continue;
    std::size_t at = static_cast<std::size_t>(i);
    if (at == 0 || is_sign(t.at(at - 1))) t.insert(at++, '0');
    t.erase(at);
    if ((f.opcoes & 1) == 0) t.insert(at, f.sep_decimal);
    last_digit = static_cast<long>(at) - 1;
    break;
  }
  // Thousands groups, each with its own bit; a sign never gets a separator
  // after it, and a "," group separator of the source is replaced.
  long j = last_digit;
  uint32_t g = static_cast<uint32_t>(f.opcoes) >> 1;
  while (j > 2) {
    j -= 3;
    if (!(j <= 0 && is_sign(t.at(0))) && (g & 1) == 0) {
      std::size_t at = static_cast<std::size_t>(j);
      if (t.at(at) == ',') {
        t.erase(at);
      } else {
        ++at;
      }
      t.insert(at, f.sep_milhar);
      j = static_cast<long>(at) - 1;
    }
    g >>= 1;
  }
  char first = t.at(0);
  if (is_sign(first)) {
    char s = first == '+' ? f.carac_mais : '-';
    if (f.sinal_depois != 0) {
      t.erase(0);
      t.insert(t.size(), s);
    } else {
      t.set(0, s);
    }
  }
  if (f.com_moeda != 0) {
    if (f.moeda_depois != 0) {
      t.append_text(f.txt_moeda);
    } else {
      t.insert_text(0, f.txt_moeda);
    }
  }
}

}  // namespace

namespace yv::fixval {

const formato_edicao& active_format() { return _ptrformato != nullptr ? *_ptrformato : YYdefform; }

std::size_t edit_text(char* buf, std::size_t cap, const char* src) { return edit_text(buf, cap, src, active_format()); }

std::size_t edit_text(char* buf, std::size_t cap, const char* src, const formato_edicao& f) {
  Work t(buf, cap);
  t.assign(src, kMaxSource);
  edit(t, f);
  return t.size();
}

}  // namespace yv::fixval

extern "C" {

formato_edicao** Yformdef(formato_edicao* f) {
  _ptrformato = f;
  return &_ptrformato;
}

}  // extern "C"
