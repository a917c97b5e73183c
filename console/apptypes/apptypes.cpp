// Application value field entry: the parameter string, the conversion rows
// of every width and the replaceable fill handler.
#include "apptypes.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "bin.h"
#include "forms_interno.hpp"
#include "yvfixval.h"

// Prompts for a fixed-width value in the console and stores it in a caller's buffer, guided by a
// parameter string and its arguments. A call reaches the application handler if one is set,
// otherwise the fallback, which starts as builtin. That handler parses the string into a
// ParametrosDePreenchef, shows the old value or an initial text in the window pree_janela, and
// asks again until the entry fits or the user leaves. The width picks a row of kRows, whose
// functions convert between bytes and text. The two handler pointers are globals shared by all
// callers.
static_assert(sizeof(ParametrosDePreenchef) == 80);
static_assert(offsetof(ParametrosDePreenchef, zera_antes) == 8);
static_assert(offsetof(ParametrosDePreenchef, decimais) == 16);
static_assert(offsetof(ParametrosDePreenchef, largura) == 24);
static_assert(offsetof(ParametrosDePreenchef, conversao) == 40);
static_assert(offsetof(ParametrosDePreenchef, carac_mascara) == 48);
static_assert(offsetof(ParametrosDePreenchef, formatador) == 56);
static_assert(offsetof(ParametrosDePreenchef, valor_k) == 72);

namespace {

// Both the widest value in bytes and the number of rows in kRows, so raising it needs a new row
// too.
constexpr int kMaxWidth = 21;
constexpr std::size_t kParsed = 41;
// Beyond this many decimals a shown value is zeros only.
constexpr int kMaxShownDecimals = 4096;

// Row operations over the typed functions of each width.
template <typename T, void (*Parse)(T*, const char*, int32_t)>
void parse_bin(void* out, const char* text, int d) {
  Parse(static_cast<T*>(out), text, d);
}
template <typename T, char* (*Format)(char*, const T*, uint32_t)>
char* format_bin(char* out, const void* v, int d) {
  // A negative count becomes 0 first; cast directly, -1 would ask for 4294967295 decimals.
  return Format(out, static_cast<const T*>(v), static_cast<uint32_t>(std::max(0, d)));
}
// Width 8 has its own wrapper because its function takes the decimal separator as a fourth
// argument, which format_bin does not pass.
char* format_bin8(char* out, const void* v, int d) {
  return _8toafixo_carac(out, static_cast<const BIN8*>(v), static_cast<uint32_t>(std::max(0, d)), ',');
}
template <typename T, int (*Parse)(T*, const char*, int)>
void parse_binq(void* out, const char* text, int d) {
  Parse(static_cast<T*>(out), text, d);
}
template <typename T, char* (*Format)(char*, const T*, int)>
char* format_binq(char* out, const void* v, int d) {
  return Format(out, static_cast<const T*>(v), std::max(0, d));
}
template <typename T, int (*Compare)(const T*, const T*)>
int compare(const void* a, const void* b) {
  return Compare(static_cast<const T*>(a), static_cast<const T*>(b));
}

// The number is pasted into the names: 3 gives _ato3fixo, _3toafixo and BIN3_compara.
#define YV_ROW_BIN(N) {parse_bin<BIN##N, _ato##N##fixo>, format_bin<BIN##N, _##N##toafixo>, compare<BIN##N, BIN##N##_compara>}
#define YV_ROW_BINQ(N) \
  {parse_binq<BINQ##N, BINQ##N##_atob_fixo>, format_binq<BINQ##N, BINQ##N##_btoafixo>, compare<BINQ##N, BINQ##N##_compara>}

// Order matters, as a row is found by width minus one: kRows[7] serves 8 bytes and kRows[8] serves
// 9.
const MISTERBIN_bin kRows[kMaxWidth] = {
    YV_ROW_BIN(1),   YV_ROW_BIN(2),   YV_ROW_BIN(3),   YV_ROW_BIN(4),   YV_ROW_BIN(5),   YV_ROW_BIN(6),
    YV_ROW_BIN(7),   {parse_bin<BIN8, _ato8fixo>, format_bin8, compare<BIN8, BIN8_compara>},
    YV_ROW_BINQ(9),  YV_ROW_BINQ(10), YV_ROW_BINQ(11), YV_ROW_BINQ(12), YV_ROW_BINQ(13), YV_ROW_BINQ(14),
    YV_ROW_BINQ(15), YV_ROW_BINQ(16), YV_ROW_BINQ(17), YV_ROW_BINQ(18), YV_ROW_BINQ(19), YV_ROW_BINQ(20),
    YV_ROW_BINQ(21),
};
#undef YV_ROW_BIN
#undef YV_ROW_BINQ

APPTYPES_tratador g_application = nullptr;
int builtin(const char*, int, void*, const unsigned char*, const char*, va_list*);
APPTYPES_tratador g_fallback = builtin;

// Frees the parameters on every return path of builtin. A null pointer is fine, but a copy of this
// object would free them twice.
struct Record {
  ParametrosDePreenchef* p;
  ~Record() { APPTYPES_liberaParametrosDePreenchef(p); }
};

// The decimal number at s as strtol reads it (no number is 0), and s past
// it; a value past the field leaves the field as it was, rather than the
// saturated and then cut value.
template <class T>
void number_at(const char*& s, T& campo) {
  const char* p = s;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  // Without digits s does not move. In "c=+,s=4" parse then meets '+' as an unknown letter, skips
  // to the comma and still reads the width 4.
  if (p == digits) p = s;
  // The limits are passed as int64_t, so a uint64_t field accepts at most INT64_MAX from text.
  constexpr auto kMax = std::numeric_limits<T>::max() > static_cast<uint64_t>(INT64_MAX)
                            ? INT64_MAX
                            : static_cast<int64_t>(std::numeric_limits<T>::max());
  if (const auto v = yv::leading_signed(std::string_view(s, static_cast<std::size_t>(p - s)),
                                        static_cast<int64_t>(std::numeric_limits<T>::min()), kMax))
    campo = static_cast<T>(*v);
  // Moves on even when the value was out of range, so its digits are not read again as option
  // letters.
  s = p;
}

// Reads one-letter options: "c=2,s=4,z" sets decimais 2, largura 4 and zera_antes 1. Letters that
// need a value and lack '=' take it from args, in string order, so the caller's argument types
// must match each va_arg exactly. Since args is a pointer, whoever holds the list sees it
// advanced.
void parse(ParametrosDePreenchef* p, const char* s, va_list* args) {
  if (s == nullptr) return;
  while (*s != '\0') {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (*s == '\0') break;
    const char letter = *s++;
    const bool eq = *s == '=';
    if (eq) ++s;
    switch (letter) {
      // The argument is read as int64_t although the field is narrower; a caller passing a plain
      // int must cast it.
      case 'c':
        if (eq)
          number_at(s, p->decimais);
        else
          p->decimais = static_cast<int32_t>(va_arg(*args, int64_t));
        break;
      case 's':
        if (eq)
          number_at(s, p->largura);
        else
          p->largura = va_arg(*args, uint64_t);
        break;
      case 'o':
        if (eq) {
          // Any character can be the mask, even a comma; the test keeps s from stepping over the
          // terminator.
          if (*s != '\0') p->carac_mascara = static_cast<uint8_t>(*s++);
        } else {
          p->carac_mascara = static_cast<uint8_t>(va_arg(*args, int));
        }
        p->mascarado = 1;
        p->zera_antes = 1;
        break;
      case 'v':
        // The text runs to the end of the string; reading goes on after '='.
        p->texto_inicial = eq ? s : va_arg(*args, const char*);
        break;
      case 'f':
        // This option takes its value from args only. Stepping back makes the next pass read '='
        // as an unknown letter, which skips whatever follows it up to the comma.
        if (eq) --s;
        p->formatador = va_arg(*args, char* (*)(char*, const char*));
        break;
      case 'd':
        if (eq) --s;
        p->valor_d = va_arg(*args, uint64_t);
        break;
      case 'k':
        if (eq) --s;
        p->valor_k = va_arg(*args, uint64_t);
        break;
      // Takes two arguments, a string and a pointer to its own va_list, and fills the same record.
      // Options after it in the outer string override what it set.
      case 'b': {
        if (eq) --s;
        const char* nested = va_arg(*args, const char*);
        va_list* nested_args = va_arg(*args, va_list*);
        parse(p, nested, nested_args);
        break;
      }
      case 'g':
        if (eq) --s;
        p->mascarado = 1;
        p->zera_antes = 1;
        break;
      case 'z':
        if (eq) --s;
        p->zera_antes = 1;
        break;
      default:
        while (*s != '\0' && *s != ',') ++s;
        break;
    }
    if (*s == ',') ++s;
  }
}

// True when nothing was written above the width. For width 1 on a little-endian machine, 300 is
// 0x012C and leaves 1 in the second byte, so it is refused.
bool fits(const unsigned char* parsed, std::size_t width) {
  for (std::size_t i = width; i < kParsed; ++i) {
    if (parsed[i] != 0) return false;
  }
  return true;
}

// Returns 1 with the value stored, or 0 when the record, width, pointer or window is unusable or
// the user leaves the field.
int builtin(const char* prompt, int max, void* valor, const unsigned char* term, const char* params,
            va_list* args) {
  Record r{APPTYPES_criaParametrosDePreenchef()};
  ParametrosDePreenchef* p = r.p;
  if (p == nullptr) return 0;
  APPTYPES_p_quebra_param(p, params, args);
  // The value is the caller's and of the given width: beyond the widest
  // type nothing can be written safely.
  if (p->largura > static_cast<uint64_t>(kMaxWidth) || (valor == nullptr && p->largura > 0)) return 0;
  const std::size_t width = static_cast<std::size_t>(p->largura);
  // Happens before the prompt, so the caller's value stays zero even if the user leaves without an
  // entry.
  if (p->zera_antes != 0 && width > 0) std::memset(valor, 0, width);
  FORMS_janela* j = yv::forms::window(pree_janela);
  if (j == nullptr) return 0;
  const int d = p->decimais;
  if (p->texto_inicial != nullptr) {
    _form_chari(j, p->texto_inicial);
  } else if (p->mascarado != 0 || width == 0) {
    j->texto_display[0] = '\0';
  } else {
    // The buffer grows with the decimals; the extra 64 bytes leave room for the 51 digits of the
    // largest 21-byte number, a sign, the separator and the terminator.
    const int shown_d = std::clamp(d, 0, kMaxShownDecimals);
    std::string text(static_cast<std::size_t>(shown_d) + 64, '\0');
    p->conversao->formata(text.data(), valor, shown_d);
    _form_chari(j, text.c_str());
  }
  for (;;) {
    j->prompt = prompt;
    j->formatador = p->formatador;
    j->terminadores = term;
    // max counts integer and decimal digits together: max 10 with 2 decimals leaves 8 before the
    // separator.
    j->max_inteiros = yv::forms::limit(max - d);
    j->max_decimais = yv::forms::limit(d);
    if (p->carac_mascara != 0) (_ptrformato != nullptr ? _ptrformato : &YYdefform)->carac_senha = static_cast<char>(p->carac_mascara);
    _manip_info(j, (d > 0 ? 0x107u : 7u) | (p->mascarado != 0 ? FORMS_MASCARADO : 0u));
    if (tecinic == tecfim) return 0;
    // Cleared on each pass, since fits needs zeros above the width and a refused entry may have
    // left bytes there.
    unsigned char parsed[kParsed] = {};
    // Up to 8 bytes the text is read at full 64 bits, so a value too wide
    // for a narrower width shows in the bytes above it; past 64 bits the
    // reading itself wraps, so the typed digits are measured first.
    if (width <= 8 && !yv::reader_fits(j->texto_entrada, d, false, yv::unsigned_max(width))) continue;
    if (width <= 8) {
      _ato8fixo(reinterpret_cast<BIN8*>(parsed), j->texto_entrada, d);
    } else {
      p->conversao->analisa(parsed, j->texto_entrada, d);
    }
    // With width 0 the check starts at the first byte, so only an entry that reads as zero is
    // accepted, and nothing is stored.
    if (!fits(parsed, width)) continue;
    // The caller's bytes change only here, once the entry is accepted; copying also puts no
    // alignment demand on valor.
    if (width > 0) std::memcpy(valor, parsed, width);
    return 1;
  }
}

// Simpler prompt for one wide integer: no parameter string, no decimals and no second try. The old
// value is shown first and is kept when the user leaves.
template <typename T, int (*Atob)(T*, const char*), char* (*Btoa)(char*, const T*)>
void binq_pree(const char* prompt, int max, T* valor, const unsigned char* term) {
  FORMS_janela* j = yv::forms::window(pree_janela);
  if (j == nullptr || valor == nullptr) return;
  char text[64];
  Btoa(text, valor);
  _form_chari(j, text);
  j->prompt = prompt;
  j->formatador = Yformint;
  j->terminadores = term;
  j->max_inteiros = yv::forms::limit(max);
  j->max_decimais = 0;
  FORMS_manip_info(j, 7);
  if (tecinic != tecfim) Atob(valor, j->texto_entrada);
}

}  // namespace

extern "C" {

// The answer is not null for any width: 0 or 22 gets the one-byte row, so callers must check the
// range themselves, as builtin does.
const MISTERBIN_bin* MISTERBIN_getBin(uint64_t largura) {
  return largura >= 1 && largura <= static_cast<uint64_t>(kMaxWidth) ? &kRows[largura - 1] : &kRows[0];
}

ParametrosDePreenchef* APPTYPES_criaParametrosDePreenchef(void) {
  // Zeroed memory is the default state: width 0, no decimals, no mask and no initial text.
  auto* p = static_cast<ParametrosDePreenchef*>(std::calloc(1, sizeof(ParametrosDePreenchef)));
  if (p == nullptr) return nullptr;
  p->tamanho = sizeof(ParametrosDePreenchef);
  p->formatador = Yformint;
  return p;
}

void APPTYPES_liberaParametrosDePreenchef(ParametrosDePreenchef* p) { std::free(p); }

void APPTYPES_p_quebra_param(ParametrosDePreenchef* p, const char* parametros, va_list* argumentos) {
  if (p == nullptr) return;
  parse(p, parametros, argumentos);
  // Chosen after the whole string is read, because the width may come last or from a nested
  // string.
  p->conversao = MISTERBIN_getBin(p->largura);
}

int APPTYPES_p_vpreenche(const char* prompt, int max, void* valor, const unsigned char* term,
                         const char* parametros, va_list* argumentos) {
  // Exactly one handler runs. An application handler replaces the fallback entirely and must
  // consume the arguments itself.
  APPTYPES_tratador h = g_application != nullptr ? g_application : g_fallback;
  return h != nullptr ? h(prompt, max, valor, term, parametros, argumentos) : 0;
}

int APPTYPES_preenchef(const char* prompt, int max, void* valor, const unsigned char* term,
                       const char* parametros, ...) {
  va_list ap;
  va_start(ap, parametros);
  const int r = APPTYPES_p_vpreenche(prompt, max, valor, term, parametros, &ap);
  va_end(ap);
  return r;
}

int APPTYPES_p_preenche(const char* prompt, int max, void* valor, const unsigned char* term,
                        const char* parametros, ...) {
  va_list ap;
  va_start(ap, parametros);
  const int r = APPTYPES_p_vpreenche(prompt, max, valor, term, parametros, &ap);
  va_end(ap);
  return r;
}

// Passing null gives prompts back to the fallback.
void APPTYPES_setTratadorDePreenchef(APPTYPES_tratador tratador) { g_application = tratador; }
APPTYPES_tratador APPTYPES_getTratadorDePreenchef(void) { return g_application; }
// Replaces builtin as the fallback. With null here and no application handler, prompts return 0 at
// once.
void APPTYPES_p_salva_tratador(APPTYPES_tratador tratador) { g_fallback = tratador; }

// The _pree_z form clears the value first, so the prompt starts from zero and the value stays zero
// if the user leaves.
#define YV_BINQ_PREE(N)                                                                        \
  void BINQ##N##_pree(const char* p, int max, BINQ##N* v, const unsigned char* t) {           \
    binq_pree<BINQ##N, BINQ##N##_atob, BINQ##N##_btoa>(p, max, v, t);                         \
  }                                                                                            \
  void BINQ##N##_pree_z(const char* p, int max, BINQ##N* v, const unsigned char* t) {         \
    if (v != nullptr) std::memset(v->b, 0, sizeof v->b);                                       \
    BINQ##N##_pree(p, max, v, t);                                                              \
  }
YV_BINQ_PREE(9)
YV_BINQ_PREE(10)
YV_BINQ_PREE(11)
YV_BINQ_PREE(12)
YV_BINQ_PREE(13)
YV_BINQ_PREE(14)
YV_BINQ_PREE(15)
YV_BINQ_PREE(16)
YV_BINQ_PREE(17)
YV_BINQ_PREE(18)
YV_BINQ_PREE(19)
YV_BINQ_PREE(20)
YV_BINQ_PREE(21)
#undef YV_BINQ_PREE

}  // extern "C"
