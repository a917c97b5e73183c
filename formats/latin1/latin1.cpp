// The Latin-1 look-alike table and the HTML entity coder and decoder.
#include "latin1.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Look-alikes of 128-255; a 0 here stands for a blank.
constexpr unsigned char look_alike(int v) {
  // Both ends of a span are included and no two spans overlap, so their order does not change the
  // answer. The gaps matter: 0xC6 falls between the span 0xC0-0xC5 and the single code 0xC7,
  // matches neither and ends as a blank.
  constexpr struct {
    int from, to;
    char c;
  } spans[] = {{0x8A, 0x8A, 'S'}, {0x8E, 0x8E, 'Z'}, {0x98, 0x98, '~'}, {0x9A, 0x9A, 's'},
               {0x9E, 0x9E, 'z'}, {0x9F, 0x9F, 'Y'}, {0xA6, 0xA6, '|'}, {0xA8, 0xA8, '"'},
               {0xAD, 0xAD, '-'}, {0xB4, 0xB4, '\''}, {0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'},
               {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'},
               {0xD7, 0xD7, 'x'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'}, {0xE0, 0xE5, 'a'},
               {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'}, {0xEC, 0xEF, 'i'}, {0xF1, 0xF1, 'n'},
               {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'}, {0xFD, 0xFD, 'y'}, {0xFF, 0xFF, 'y'}};
  for (const auto& s : spans)
    if (v >= s.from && v <= s.to) return static_cast<unsigned char>(s.c);
  return ' ';
}

// One row serves both directions: by_value goes from the byte to the name when coding, by_name
// from the name to the byte when decoding. Names are kept without the "&" and ";".
struct Entity {
  unsigned char value;
  const char* name;
};

// The HTML names and their ISO 8859-1 codes. The look-alike of a row is its
// character for the markup rows, else the name's first letter.
constexpr Entity kEntities[] = {
    {'<', "lt"},       {'>', "gt"},       {'&', "amp"},      {'"', "quot"},     {'\'', "apos"},
    {0xE1, "aacute"},  {0xE9, "eacute"},  {0xED, "iacute"},  {0xF3, "oacute"},  {0xFA, "uacute"},
    {0xC1, "Aacute"},  {0xC9, "Eacute"},  {0xCD, "Iacute"},  {0xD3, "Oacute"},  {0xDA, "Uacute"},
    {0xE0, "agrave"},  {0xE8, "egrave"},  {0xEC, "igrave"},  {0xF2, "ograve"},  {0xF9, "ugrave"},
    {0xC0, "Agrave"},  {0xC8, "Egrave"},  {0xCC, "Igrave"},  {0xD2, "Ograve"},  {0xD9, "Ugrave"},
    {0xE2, "acirc"},   {0xEA, "ecirc"},   {0xEE, "icirc"},   {0xF4, "ocirc"},   {0xFB, "ucirc"},
    {0xC2, "Acirc"},   {0xCA, "Ecirc"},   {0xCE, "Icirc"},   {0xD4, "Ocirc"},   {0xDB, "Ucirc"},
    {0xE3, "atilde"},  {0xF5, "otilde"},  {0xC3, "Atilde"},  {0xD5, "Otilde"},  {0xE7, "ccedil"},
    {0xC7, "Ccedil"},  {0xE4, "auml"},    {0xEB, "euml"},    {0xEF, "iuml"},    {0xF6, "ouml"},
    {0xFC, "uuml"},    {0xC4, "Auml"},    {0xCB, "Euml"},    {0xCF, "Iuml"},    {0xD6, "Ouml"},
    {0xDC, "Uuml"},    {0xF1, "ntilde"},  {0xD1, "Ntilde"}};
// 5 markup rows and 48 letter rows. A row added or dropped stops the build here until the count is
// changed too.
static_assert(sizeof kEntities / sizeof kEntities[0] == 53);
// by_name tells markup from letters by row index alone, so the markup rows must stay first and
// this count must follow them. A markup row placed further down would decode by its first letter
// in ASCII mode, as "lt" to 'l'.
constexpr int kMarkupRows = 5;

// Null means the byte has no name in the table; the coder then falls back to the numeric form.
const Entity* by_value(unsigned char v) {
  for (const auto& e : kEntities)
    if (e.value == v) return &e;
  return nullptr;
}

// The byte an entity name stands for, or a blank for an unknown name.
unsigned char by_name(std::string_view name, int mode) {
  // The match is exact and case matters: "Eacute" and "eacute" are different rows, and "EACUTE" is
  // none.
  for (int i = 0; i < static_cast<int>(sizeof kEntities / sizeof kEntities[0]); ++i) {
    const Entity& e = kEntities[i];
    if (name != e.name) continue;
    // Markup characters are ASCII already, so they come back as themselves in either mode. For the
    // letters, ASCII mode takes the first letter of the name: "ccedil" gives 'c', "Ntilde" gives
    // 'N'.
    if (mode == Y8859_MODO_LATIN1 || i < kMarkupRows) return e.value;
    return static_cast<unsigned char>(e.name[0]);
  }
  // Malformed numbers such as "#12a" and the empty name of "&;" also end here, because decode
  // passes on whatever number_of refuses.
  return ' ';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A numeric entity "#xHH" / "#DD": its low 8 bits, or -1 when the name is not
// all digits of its base.
int number_of(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return -1;
  int base = 10;
  size_t at = 1;
  if (name[1] == 'x' || name[1] == 'X') {
    base = 16;
    at = 2;
  }
  // "#x" with no digit after it passes the length test above but has nothing to convert.
  if (at >= name.size()) return -1;
  unsigned v = 0;
  for (size_t i = at; i < name.size(); ++i) {
    int d = base == 16 ? hex_digit(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
    if (d < 0) return -1;
    // Masking at each step keeps v below 4096, so a long run of digits cannot overflow, and the
    // low 8 bits come out the same as without the mask. For "#x141" v goes 1, 0x14, 0x141, and the
    // result is 0x41, 'A'.
    v = (v * static_cast<unsigned>(base) + static_cast<unsigned>(d)) & 0xFFFu;  // only 8 bits are kept
  }
  return static_cast<int>(v & 0xFF);
}

// Where the longest entity name (14 characters) can end.
constexpr size_t kMaxName = 14;

// Decodes into out(byte) callbacks; answers the first non-zero result of out.
template <typename Out>
unsigned decode(const char* s, int mode, Out out) {
  while (*s != '\0') {
    if (*s != '&') {
      if (unsigned r = out(static_cast<unsigned char>(*s++))) return r;
      continue;
    }
    // The count stops at ";", at the NUL or at 15, so the scan does not read past the end of the
    // text.
    size_t len = 0;
    while (len <= kMaxName && s[1 + len] != '\0' && s[1 + len] != ';') ++len;
    // No ";" in reach: only the "&" is given out and the scan resumes at the very next byte, so a
    // later "&" can still open an entity.
    if (len > kMaxName || s[1 + len] != ';') {
      if (unsigned r = out('&')) return r;
      ++s;
      continue;
    }
    std::string_view name(s + 1, len);
    int n = number_of(name);
    // The test is n >= 0 because 0 is a number too; only -1 sends the name to the table.
    if (unsigned r = out(n >= 0 ? static_cast<unsigned char>(n) : by_name(name, mode))) return r;
    // The name plus its "&" and ";".
    s += len + 2;
  }
  return 0;
}

// Upper-case hex without padding: byte 9 gives "&#x9;" and 0xC6 gives "&#xC6;", forms that
// number_of reads back.
unsigned put_numeric(DYNSTR* b, unsigned char v) { return DYNSTR_printf(b, "&#x%X;", v); }

// dst must hold n + 1 bytes and n must not be negative, since the casts would turn it into a huge
// size; the callers return early on a negative n. A buffer with no text yet counts as length 0.
void copy_out(char* dst, int n, const DYNSTR* b) {
  size_t len = b->texto != nullptr ? static_cast<size_t>(b->tamanho) : 0;
  if (len > static_cast<size_t>(n)) len = static_cast<size_t>(n);
  if (len > 0) std::memcpy(dst, b->texto, len);
  dst[len] = '\0';
}

// Copies at most n bytes and a NUL without change.
char* copy_plain(char* dst, int n, const char* src) {
  size_t len = 0;
  while (len < static_cast<size_t>(n) && src[len] != '\0') ++len;
  std::memcpy(dst, src, len);
  dst[len] = '\0';
  return dst;
}

}  // namespace

extern "C" {

int Y8859_filtra_carac(int c) {
  // For a byte held in a signed char: -23 & 0x7F is 105, plus 128 is 233 (0xE9), which then gives
  // 'e'.
  if (c < 0) c = (c & 0x7F) + 128;
  if (c < 128) return c;
  return look_alike(c & 0xFF);
}

char* Y8859_filtra_string(char* texto) {
  if (texto == nullptr) return nullptr;
  // Each byte is replaced by exactly one non-zero byte, so the text keeps its length and its NUL.
  for (char* p = texto; *p != '\0'; ++p) *p = static_cast<char>(Y8859_filtra_carac(*p));
  return texto;
}

char* Y8859_copia_filtrando(char* destino, int n, const char* origem) {
  if (destino == nullptr || n < 0) return destino;
  // Declared outside the loop so that a null source leaves it at 0 and the NUL lands on the first
  // byte.
  int i = 0;
  if (origem != nullptr)
    for (; i < n && origem[i] != '\0'; ++i) destino[i] = static_cast<char>(Y8859_filtra_carac(origem[i]));
  destino[i] = '\0';
  return destino;
}

unsigned int Y8859_html_codifica_para_DYNSTR(DYNSTR* buffer, const char* texto) {
  if (buffer == nullptr) return DYNSTR_ERRO_NULO;
  if (texto == nullptr) return DYNSTR_OK;
  for (const char* p = texto; *p != '\0'; ++p) {
    unsigned char v = static_cast<unsigned char>(*p);
    unsigned r;
    // The loop ends before v can be 0, a value strchr would find at the end of the set.
    if (v >= 128 || std::strchr("\"&'<>", v) != nullptr) {
      const Entity* e = by_value(v);
      r = e != nullptr ? DYNSTR_printf(buffer, "&%s;", e->name) : put_numeric(buffer, v);
    } else if (v < 32) {
      r = put_numeric(buffer, v);
    } else {
      r = DYNSTR_putc(buffer, v);
    }
    // Stops at the first failure; what was appended before it stays in the buffer.
    if (r != DYNSTR_OK) return r;
  }
  return DYNSTR_OK;
}

char* Y8859_html_copia_codificando(char* destino, int n, const char* origem) {
  if (destino == nullptr || n < 0) return destino;
  if (origem == nullptr) origem = "";
  DYNSTR* b = nullptr;
  // The coding is skipped when the buffer could not be created. On either failure the copy starts
  // again from the source, so no half-coded text reaches the destination.
  if (DYNSTR_cria(&b) != DYNSTR_OK || Y8859_html_codifica_para_DYNSTR(b, origem) != DYNSTR_OK) {
    DYNSTR_destroi(b);
    return copy_plain(destino, n, origem);
  }
  copy_out(destino, n, b);
  DYNSTR_destroi(b);
  return destino;
}

unsigned int Y8859_html_decodifica_para_DYNSTR(DYNSTR* buffer, const char* texto, int modo) {
  if (buffer == nullptr) return DYNSTR_ERRO_NULO;
  if (texto == nullptr) return DYNSTR_OK;
  // Handing back the result of DYNSTR_putc makes decode stop at the first byte that cannot be
  // stored and answer that code.
  return decode(texto, modo, [buffer](unsigned char c) { return DYNSTR_putc(buffer, c); });
}

char* Y8859_html_copia_decodificando(char* destino, int n, const char* origem, int modo) {
  if (destino == nullptr || n < 0) return destino;
  if (origem == nullptr) origem = "";
  DYNSTR* b = nullptr;
  if (DYNSTR_cria(&b) != DYNSTR_OK || Y8859_html_decodifica_para_DYNSTR(b, origem, modo) != DYNSTR_OK) {
    DYNSTR_destroi(b);
    return modo == Y8859_MODO_LATIN1 ? copy_plain(destino, n, origem) : Y8859_copia_filtrando(destino, n, origem);
  }
  copy_out(destino, n, b);
  DYNSTR_destroi(b);
  return destino;
}

char* Y8859_html_decodifica_string(char* texto, int modo) {
  if (texto == nullptr) return nullptr;
  // Every entity is longer than the byte it gives, so the writer never
  // overtakes the reader.
  char* w = texto;
  // Reader and writer start at the same byte. In "&lt;b" the '<' goes to offset 0, 'b' moves from
  // offset 4 to 1 and the NUL lands on 2.
  decode(texto, modo, [&w](unsigned char c) {
    *w++ = static_cast<char>(c);
    // Zero tells decode to go on, so the whole text is read.
    return 0u;
  });
  *w = '\0';
  return texto;
}

}  // extern "C"
