// Packed alphanumeric codes (6 bits a character over a 50-character
// alphabet) and plain fixed code fields.
#include "codalf.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Packs text into 6-bit codes and back, and stores plain text in fixed byte fields. A character's
// code is its position in this alphabet plus one, which leaves 0 free to mark the end. The fixed
// types, the any-length functions and the allocated CODALFNN all pass through the same pack,
// unpack, holds_char and compare, so a change there reaches every packed type. The plain fields
// have their own functions and share nothing with the packed ones. Reordering the alphabet would
// change the meaning of codes already stored.
constexpr char kAlphabet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-._/+,:#@*$%!";
constexpr int kCodes = 50;
static_assert(sizeof kAlphabet - 1 == kCodes);

// Code 1-50 of a character (lower case as upper case), 0 when outside.
constexpr int code_of(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  // The bound leaves out the literal's closing NUL, so character 0 gets code 0 like any other
  // outsider.
  for (int i = 0; i < kCodes; ++i)
    if (static_cast<unsigned char>(kAlphabet[i]) == c) return i + 1;
  return 0;
}

// Built at compile time so that pack finds a code with one lookup instead of a search through the
// alphabet. It has an entry for each of the 256 byte values, so an unsigned char is always a valid
// index.
struct CodeTable {
  unsigned char code[256] = {};
  constexpr CodeTable() {
    for (int c = 0; c < 256; ++c) code[c] = static_cast<unsigned char>(code_of(static_cast<unsigned char>(c)));
  }
};
constexpr CodeTable kTable;

// '0' is code 2 and '9' is code 11, because the blank takes code 1.
bool is_digit_code(int code) { return code >= 2 && code <= 11; }
// Needs a code from 1 to 50; 0 would read before the alphabet. Callers test the code first or stay
// below count_codes.
char char_of(int code) { return kAlphabet[code - 1]; }

// Rounds up to whole bytes: 5 characters take 30 bits, (30 + 7) / 8 = 4 bytes.
std::size_t packed_bytes(int n) { return (static_cast<std::size_t>(n) * 6 + 7) / 8; }

// Collects six bits, highest first, and may cross a byte: code 1 is the last two bits of byte 0
// and the first four of byte 1. The caller keeps i below the packed length.
int get_code(const unsigned char* p, int i) {
  int bit = i * 6, v = 0;
  for (int k = 0; k < 6; ++k, ++bit) v = v << 1 | (p[bit / 8] >> (7 - bit % 8) & 1);
  return v;
}

// The number of characters of a packed code: up to n, its first end code or
// a code above 50 (never written, also an end).
int count_codes(const unsigned char* p, int n) {
  int c = 0;
  while (c < n && get_code(p, c) != 0 && get_code(p, c) <= kCodes) ++c;
  return c;
}

// Works in passes: the first finds where the text really ends, the second whether it is all
// digits, and the last writes n codes. The length must be known first because both the left fill
// and the cut on the left depend on it. A count below 1 answers 1 and leaves dst untouched.
int pack(unsigned char* dst, const char* text, int n, int options) {
  if (n <= 0) return 1;
  const auto* s = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  // Significant characters: those of the alphabet up to the last non-blank.
  int counted = 0, significant = 0;
  bool digits = true;
  for (const unsigned char* p = s; *p != '\0'; ++p) {
    int code = kTable.code[*p];
    if (code == 0) continue;
    ++counted;
    // Code 1 is the blank, so trailing blanks never move the end, while inner ones count once a
    // later character follows: "A B  " has 3 significant characters.
    if (code != 1) significant = counted;
  }
  int seen = 0;
  for (const unsigned char* p = s; *p != '\0' && seen < significant; ++p) {
    int code = kTable.code[*p];
    if (code == 0) continue;
    ++seen;
    // An inner blank also counts as a non-digit, so "1 2" is not a number.
    if (!is_digit_code(code)) digits = false;
  }
  digits = digits && significant > 0;
  // With n = 5, "ABCDEFG" has 7 significant characters, so 2 are skipped and "CDEFG" is kept.
  int skip = (options & CODALF_MANTEM_DIREITA) && significant > n ? significant - n : 0;
  // With n = 5, "42" gets 3 zeros and becomes "00042". An empty text is filled with n zeros,
  // unless CODALF_SO_NUMEROS is set, since no digits is not a number.
  int fill = (options & CODALF_ZEROS_A_ESQUERDA) && significant < n &&
                     (!(options & CODALF_SO_NUMEROS) || digits)
                 ? n - significant
                 : 0;
  int result = 1, taken = 0;
  const unsigned char* p = s;
  // The bits are only ORed in below, so the bytes must start at zero. Positions left without a
  // character then hold the end code.
  std::memset(dst, 0, packed_bytes(n));
  for (int pos = 0, bit = 0; pos < n; ++pos) {
    int code = 0;
    if (fill > 0) {
      code = kTable.code['0'];
      --fill;
    } else {
      // Takes the next character to store. One outside the alphabet sets the result to 0 without
      // using a position, and a skipped one counts as taken. Characters beyond the last one needed
      // are not looked at here.
      while (taken < significant && *p != '\0') {
        int c = kTable.code[*p++];
        if (c == 0) {
          result = 0;
          continue;
        }
        ++taken;
        if (skip > 0) {
          --skip;
          continue;
        }
        code = c;
        break;
      }
    }
    // 'A' is code 12, 001100, so as first character it sets bits 2 and 3 and byte 0 becomes 0x30.
    for (int k = 5; k >= 0; --k, ++bit)
      if (code >> k & 1) dst[bit / 8] = static_cast<unsigned char>(dst[bit / 8] | 0x80 >> (bit % 8));
  }
  return result;
}

// Builds the text from left to right: zeros up to the width, the characters, then blanks up to the
// width. Filling and skipping cannot both happen, since one needs fewer characters than the width
// and the other more.
void unpack(char* dst, const unsigned char* code, int n, int options, int width) {
  int c = count_codes(code, n);
  bool digits = c > 0;
  for (int i = 0; i < c; ++i) digits = digits && is_digit_code(get_code(code, i));
  int skip = (options & CODALF_MANTEM_DIREITA) && width >= 1 && c > width ? c - width : 0;
  char* o = dst;
  if ((options & CODALF_ZEROS_A_ESQUERDA) && c < width && (!(options & CODALF_SO_NUMEROS) || digits)) {
    std::memset(o, '0', static_cast<std::size_t>(width - c));
    o += width - c;
  }
  for (int i = skip; i < c; ++i) *o++ = char_of(get_code(code, i));
  while (width >= 1 && o - dst < width) *o++ = ' ';
  *o = '\0';
  // Without a width the zero option works in reverse and strips: "00042" becomes "42" and "000"
  // becomes the empty text. With CODALF_SO_NUMEROS the zeros stay.
  if (width <= 0 && (options & CODALF_ZEROS_A_ESQUERDA) && !(options & CODALF_SO_NUMEROS)) {
    std::size_t z = std::strspn(dst, "0");
    // The two ranges overlap, hence memmove; the extra byte carries the NUL along.
    std::memmove(dst, dst + z, std::strlen(dst + z) + 1);
  }
}

// Stops at the first character that counts, or at the end code. With CODALF_ZEROS_SAO_VAZIO "000"
// gives 0 and "0A" gives 1; a blank before other characters counts as a character.
int holds_char(const unsigned char* code, int n, int options) {
  for (int i = 0; i < n; ++i) {
    int c = get_code(code, i);
    if (c == 0 || c > kCodes) return 0;
    if (!(options & CODALF_ZEROS_SAO_VAZIO) || char_of(c) != '0') return 1;
  }
  return 0;
}

int compare(const unsigned char* a, const unsigned char* b, int n) {
  for (int i = 0; i < n; ++i) {
    int x = get_code(a, i), y = get_code(b, i);
    bool xe = x == 0 || x > kCodes, ye = y == 0 || y > kCodes;
    // A code that ends first sorts first, so "AB" comes before "ABC". Bits after a common end are
    // never compared.
    if (xe || ye) return xe && ye ? 0 : xe ? -1 : 1;
    // By the characters' byte values, so the order is that of the texts.
    unsigned char cx = static_cast<unsigned char>(char_of(x)), cy = static_cast<unsigned char>(char_of(y));
    // Code order would differ: '-' is code 38 and '0' is code 2, but as bytes '-' (45) comes
    // before '0' (48).
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return 0;
}

// The count alone is not enough, since CODALFNN_cria stores it even when the allocation fails.
bool usable(const CODALFNN* r) { return r->quantos > 0 && r->empacotado != nullptr; }

// 0 means not computed yet, which no character of the alphabet can be mistaken for.
std::atomic<int> g_greatest{0};

}  // namespace

extern "C" {

int CODALFA_opc_salvou(unsigned char* code, const char* texto, int n, int opcoes) {
  return pack(code, texto, n, opcoes);
}
int CODALFA_opc_salva(unsigned char* code, const char* texto, int n, int opcoes) {
  return pack(code, texto, n, opcoes);
}
void CODALFA_opc_extrai(char* dst, const unsigned char* code, int n, int opcoes, int largura) {
  unpack(dst, code, n, opcoes, largura);
}
void CODALFA_extrai(char* dst, const unsigned char* code, int n) { unpack(dst, code, n, 0, 0); }
int CODALFA_nao_zero(const unsigned char* code, int n, int opcoes) { return holds_char(code, n, opcoes); }
int CODALFA_compara(const unsigned char* a, const unsigned char* b, int n) { return compare(a, b, n); }
int CODALFA_menor_caracter(void) { return ' '; }
int CODALFA_menor_carac_para_trailler(void) { return '0'; }

int CODALFA_maior_caracter(void) {
  int v = g_greatest.load(std::memory_order_relaxed);
  if (v == 0) {
    for (int i = 0; i < kCodes; ++i)
      if (static_cast<unsigned char>(kAlphabet[i]) > v) v = static_cast<unsigned char>(kAlphabet[i]);
    // Threads that get here together each compute the same value, so relaxed ordering is enough
    // and a repeated store does no harm.
    g_greatest.store(v, std::memory_order_relaxed);
  }
  return v;
}

// NN is the suffix pasted into the names and N the character count, kept apart because 05 is
// needed in the names. The assertion ties the array size in the header to N: for 14 characters,
// (84 + 7) / 8 = 11 bytes.
#define YV_CODALF(NN, N)                                                                                      \
  int CODALF##NN##_opc_atob(CODALF##NN* code, const char* texto, int opcoes) {                                \
    return pack(code->b, texto, N, opcoes);                                                                   \
  }                                                                                                           \
  int CODALF##NN##_opc_salvou(CODALF##NN* code, const char* texto, int opcoes) {                              \
    return pack(code->b, texto, N, opcoes);                                                                   \
  }                                                                                                           \
  char* CODALF##NN##_opc_btoa(char* dst, const CODALF##NN* code, int opcoes, int largura) {                   \
    unpack(dst, code->b, N, opcoes, largura);                                                                 \
    return dst;                                                                                               \
  }                                                                                                           \
  char* CODALF##NN##_btoa(char* dst, const CODALF##NN* code) {                                                \
    unpack(dst, code->b, N, 0, 0);                                                                            \
    return dst;                                                                                               \
  }                                                                                                           \
  int CODALF##NN##_compara(const CODALF##NN* a, const CODALF##NN* b) { return compare(a->b, b->b, N); }       \
  int CODALF##NN##_igual(const CODALF##NN* a, const CODALF##NN* b) { return compare(a->b, b->b, N) == 0; }    \
  int CODALF##NN##_nao_zero(const CODALF##NN* code, int opcoes) { return holds_char(code->b, N, opcoes); }   \
  static_assert(sizeof(CODALF##NN) == (N * 6 + 7) / 8);

YV_CODALF(05, 5)
YV_CODALF(12, 12)
YV_CODALF(14, 14)
YV_CODALF(17, 17)
YV_CODALF(20, 20)
YV_CODALF(32, 32)
YV_CODALF(36, 36)
YV_CODALF(40, 40)

void CODALFNN_cria(CODALFNN* r, int quantos, int opcoes) {
  r->quantos = quantos;
  r->opcoes = opcoes;
  // The old pointer is overwritten without being freed, so a record that owns a buffer must go
  // through CODALFNN_destroi first. Pack a text before unpacking or comparing, because the new
  // bytes are indeterminate.
  r->empacotado = quantos > 0 ? static_cast<unsigned char*>(std::malloc(packed_bytes(quantos))) : nullptr;
}

// May be called again on the same record, since free accepts null. The options are kept, but the
// record needs a new CODALFNN_cria before it can hold a code.
CODALFNN* CODALFNN_destroi(CODALFNN* r) {
  std::free(r->empacotado);
  r->empacotado = nullptr;
  r->quantos = 0;
  return r;
}

int CODALFNN_ok(const CODALFNN* r) { return usable(r) ? 1 : 0; }
int CODALFNN_numero_de_caracteres(const CODALFNN* r) { return usable(r) ? r->quantos : 0; }

int CODALFNN_opc_atob(CODALFNN* r, const char* texto, int opcoes) {
  // 0 also means that a character was passed over; CODALFNN_ok tells the two cases apart.
  return usable(r) ? pack(r->empacotado, texto, r->quantos, opcoes) : 0;
}
int CODALFNN_opc_salvou(CODALFNN* r, const char* texto, int opcoes) { return CODALFNN_opc_atob(r, texto, opcoes); }
int CODALFNN_atob(CODALFNN* r, const char* texto) { return CODALFNN_opc_atob(r, texto, r->opcoes); }

char* CODALFNN_opc_btoa(char* dst, const CODALFNN* r, int opcoes, int largura) {
  if (usable(r)) {
    unpack(dst, r->empacotado, r->quantos, opcoes, largura);
  } else {
    dst[0] = '\0';
  }
  return dst;
}

// With CODALF_ZEROS_A_ESQUERDA alone in the record, the zeros added by CODALFNN_atob are stripped
// here: "42" is packed as "00042" and read back as "42".
char* CODALFNN_btoa(char* dst, const CODALFNN* r) { return CODALFNN_opc_btoa(dst, r, r->opcoes, 0); }

int CODALFNN_nao_zero(const CODALFNN* r, int opcoes) {
  return usable(r) ? holds_char(r->empacotado, r->quantos, opcoes) : 0;
}

int CODALFNN_compara(const CODALFNN* a, const CODALFNN* b) {
  bool ua = usable(a), ub = usable(b);
  // Different counts answer 0 as well, so 0 alone does not prove that the texts are equal.
  if (ua && ub) return a->quantos == b->quantos ? compare(a->empacotado, b->empacotado, a->quantos) : 0;
  if (ua) return -1;
  return ub ? 1 : 0;
}

void CODSTR_opc_salva(unsigned char* campo, const char* texto, int n, int opcoes) {
  if (n <= 0) return;
  const char* t = texto != nullptr ? texto : "";
  std::size_t len = std::strlen(t), size = static_cast<std::size_t>(n);
  // Strictly shorter, so that the NUL fits inside the field; a text of exactly n characters fills
  // it without one.
  if (len < size) {
    std::memcpy(campo, t, len + 1);
  } else {
    // For n = 50 and a text of 53 characters, the right-hand option starts at character 3. At
    // exactly n both choices copy the same bytes.
    std::memcpy(campo, (opcoes & CODSTR_MANTEM_DIREITA) ? t + len - size : t, size);
  }
}

void CODSTR_opc_extrai(char* dst, const unsigned char* campo, int n, int largura, int opcoes) {
  std::size_t stored = 0;
  while (static_cast<int>(stored) < n && campo[stored] != 0) ++stored;
  // A width of 0 or less gives the empty text here, whereas unpack takes it as no width at all. A
  // width beyond the stored text adds no blanks.
  std::size_t width = largura > 0 ? static_cast<std::size_t>(largura) : 0;
  const unsigned char* from = campo;
  std::size_t len = stored;
  if (width < stored) {
    len = width;
    if (opcoes & CODSTR_MANTEM_DIREITA) from += stored - width;
  }
  std::memcpy(dst, from, len);
  dst[len] = '\0';
}

// The width n is never below the stored length, so nothing is cut.
void CODSTR_extrai(char* dst, const unsigned char* campo, int n) { CODSTR_opc_extrai(dst, campo, n, n, 0); }

int CODSTR_nao_zero(const unsigned char* campo, int n, int) { return n >= 1 && campo[0] != 0 ? 1 : 0; }

int CODSTR_compara(const unsigned char* a, const unsigned char* b, int n) {
  // memcmp promises only a sign, so the result is reduced to -1, 0 or 1. As bytes after the NUL
  // count too, fields holding the same text compare equal only if those bytes match, for example
  // when both were zeroed before storing.
  int c = n > 0 ? std::memcmp(a, b, static_cast<std::size_t>(n)) : 0;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The _opc_btoa functions made here take the width before the options, the reverse of the CODALF
// ones. Both are int, so the compiler accepts them swapped.
#define YV_CODSTR(N)                                                                                          \
  void CODSTR##N##_opc_atob(CODSTR##N* campo, const char* texto, int opcoes) {                                \
    CODSTR_opc_salva(campo->b, texto, N, opcoes);                                                             \
  }                                                                                                           \
  void CODSTR##N##_atob(CODSTR##N* campo, const char* texto) { CODSTR_opc_salva(campo->b, texto, N, 0); }     \
  char* CODSTR##N##_opc_btoa(char* dst, const CODSTR##N* campo, int largura, int opcoes) {                    \
    CODSTR_opc_extrai(dst, campo->b, N, largura, opcoes);                                                     \
    return dst;                                                                                               \
  }                                                                                                           \
  char* CODSTR##N##_btoa(char* dst, const CODSTR##N* campo) {                                                 \
    CODSTR_opc_extrai(dst, campo->b, N, N, 0);                                                                \
    return dst;                                                                                               \
  }                                                                                                           \
  int CODSTR##N##_compara(const CODSTR##N* a, const CODSTR##N* b) { return CODSTR_compara(a->b, b->b, N); }   \
  int CODSTR##N##_igual(const CODSTR##N* a, const CODSTR##N* b) { return CODSTR_compara(a->b, b->b, N) == 0; } \
  int CODSTR##N##_nao_zero(const CODSTR##N* campo, int opcoes) { return CODSTR_nao_zero(campo->b, N, opcoes); }

YV_CODSTR(50)
YV_CODSTR(52)

}  // extern "C"

// The stores write N bytes through b, so the types must be exactly that long, with no padding.
static_assert(sizeof(CODSTR50) == 50 && sizeof(CODSTR52) == 52);
