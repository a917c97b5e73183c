// The process-wide edit format and the edits of amounts for display:
// decimal and thousands separators, sign placement, currency, protection.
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
// linker (no symbolic binding anywhere in the build).
formato_edicao YYdefform = {2, ',', 0, '.', 0, '+', 0, 0, "R$", 0, '/', 0, ':', 0, ", ", 0, 1, '-', '*', '*', {}};
formato_edicao* _ptrformato = &YYdefform;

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
constexpr std::size_t kWork = 512;

const formato_edicao& active() { return _ptrformato != nullptr ? *_ptrformato : YYdefform; }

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

// Edits src into the work area; answers the length.
std::size_t edit_into(char* buf, std::size_t cap, const char* src) {
  Work t(buf, cap);
  t.assign(src, kMaxSource);
  edit(t, active());
  return t.size();
}

char* formata_to(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  char buf[kWork];
  std::size_t n = edit_into(buf, sizeof buf, src);
  std::memcpy(dst, buf, n + 1);
  return dst;
}

char* edit_static(char (&area)[32], const FIXVAL* v) {
  char buf[kWork];
  yv::fixval::edit_amount(buf, sizeof buf, v);
  yv::copy_text(area, sizeof area, buf);
  return area;
}

char g_ed[10][32];

}  // namespace

namespace yv::fixval {

std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v) {
  char plain[40];
  _VALOR_vtoa(v, plain, _VALOR_centavos);
  if (v == nullptr) plain[0] = '\0';
  return edit_into(out, cap, plain);
}

}  // namespace yv::fixval

extern "C" {

formato_edicao** Yformdef(formato_edicao* f) {
  _ptrformato = f;
  return &_ptrformato;
}

char* _VALOR_formata(char* dst, const char* src) { return formata_to(dst, src); }

char* _VALOR_edita(char* dst, const FIXVAL* v) {
  if (dst == nullptr) return dst;
  char buf[kWork];
  std::size_t n = yv::fixval::edit_amount(buf, sizeof buf, v);
  std::memcpy(dst, buf, n + 1);
  return dst;
}

char* _VALOR_ed(const FIXVAL* v) { return edit_static(g_ed[0], v); }
char* _VALOR_ed1(const FIXVAL* v) { return edit_static(g_ed[1], v); }
char* _VALOR_ed2(const FIXVAL* v) { return edit_static(g_ed[2], v); }
char* _VALOR_ed3(const FIXVAL* v) { return edit_static(g_ed[3], v); }
char* _VALOR_ed4(const FIXVAL* v) { return edit_static(g_ed[4], v); }
char* _VALOR_ed5(const FIXVAL* v) { return edit_static(g_ed[5], v); }
char* _VALOR_ed6(const FIXVAL* v) { return edit_static(g_ed[6], v); }
char* _VALOR_ed7(const FIXVAL* v) { return edit_static(g_ed[7], v); }
char* _VALOR_ed8(const FIXVAL* v) { return edit_static(g_ed[8], v); }
char* _VALOR_ed9(const FIXVAL* v) { return edit_static(g_ed[9], v); }

char* _VALOR_form_prot(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  char buf[kWork];
  std::size_t n = edit_into(buf, sizeof buf, src);
  std::memcpy(dst + 1, buf, n + 1);
  dst[0] = active().carac_protecao;
  return dst;
}

}  // extern "C"
