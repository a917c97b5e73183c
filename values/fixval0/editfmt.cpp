// The edits of amounts for display over the process-wide edit format:
// money values, static areas, protection.
#include <cstddef>
#include <cstring>

#include "editfmt_internal.hpp"
#include "fixval.h"
#include "yv_text.hpp"

namespace {

constexpr std::size_t kWork = 512;

char* formata_to(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  char buf[kWork];
  std::size_t n = yv::fixval::edit_text(buf, sizeof buf, src);
  std::memcpy(dst, buf, n + 1);
  return dst;
}

// An edit longer than the area loses the end of its currency text, never
// the end of the amount: with the currency in front, a cut at the end of
// the edit would drop digits, or the sign put after the amount, and a
// negative amount would read as positive. With the currency after the
// amount the cut falls in the currency already. An amount that with its
// sign alone passes the area (many decimals shown) is shown as "%31v"
// shows it without the currency: marked as cut, never read as another
// amount.
char* edit_static(char (&area)[32], const FIXVAL* v) {
  constexpr std::size_t kCabe = sizeof area - 1;
  char buf[kWork];
  const std::size_t n = yv::fixval::edit_amount(buf, sizeof buf, v);
  const formato_edicao& f = yv::fixval::active_format();
  if (n <= kCabe) {
    std::memcpy(area, buf, n + 1);
    return area;
  }
  formato_edicao sem_moeda = f;
  sem_moeda.com_moeda = 0;
  char valor[kWork];
  const std::size_t k = yv::fixval::edit_amount(valor, sizeof valor, v, sem_moeda);
  if (k > kCabe) {
    std::memcpy(area, yv::fixval::overflow_mark(valor, k, kCabe), kCabe);
    area[kCabe] = '\0';
  } else if (f.moeda_depois != 0) {
    yv::copy_text(area, sizeof area, buf);
  } else {
    const std::size_t moeda = kCabe - k;
    std::memcpy(area, buf, moeda);
    std::memcpy(area + moeda, valor, k + 1);
  }
  return area;
}

char g_ed[10][32];

}  // namespace

namespace yv::fixval {

char* overflow_mark(char* text, std::size_t len, std::size_t width) {
  char* kept = text + (len - width);
  if (width > 0) kept[0] = '^';
  return kept;
}

std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v) {
  return edit_amount(out, cap, v, active_format());
}

std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v, const formato_edicao& f) {
  char plain[40];
  _VALOR_vtoa(v, plain, _VALOR_centavos);
  if (v == nullptr) plain[0] = '\0';
  return yv::fixval::edit_text(out, cap, plain, f);
}

}  // namespace yv::fixval

extern "C" {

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
  std::size_t n = yv::fixval::edit_text(buf, sizeof buf, src);
  std::memcpy(dst + 1, buf, n + 1);
  dst[0] = yv::fixval::active_format().carac_protecao;
  return dst;
}

}  // extern "C"
