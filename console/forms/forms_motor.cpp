// The window table and the field entry engine: keys offered in turn to the
// terminators, the special keys, the digits and the letters, the entry text
// kept in the window record and drawn through the window's output routine.
#include <unistd.h>

#include <cstring>

#include "forms.h"
#include "forms_interno.hpp"

// The POS device hub's key and beep, found in the process.
extern "C" int letec(unsigned char* tecla);
extern "C" int bip(void);

namespace {

// Longest entry text in characters; its ending zero takes one more byte of texto_entrada.
constexpr std::size_t kEntryMax = 41;
constexpr std::size_t kDrawMax = 70;
// State bits the engine sets while it works. run() strips them from the caller's mode, so an old
// ended bit can't stop a new entry before its first key.
constexpr unsigned kEngineBits = FORMS_PRIMEIRA_NOTADA | FORMS_APOS_PONTO | FORMS_TERMINOU;
// 0xFF closes a terminator list, stands for "no key" after a reset, and as a key code ends the
// entry whatever the list holds.
constexpr unsigned char kFim = 0xFF;

FORMS_janela g_load_table[6];
FORMS_janela g_startup_table[4];

// Keypad codes of the start-up layout: digits 0-9 then A-F, and the special
// keys by position (Clear, double zero, point, two ignored keys, sign).
const unsigned char kStartupDigits[16] = {0x1C, 0x1B, 0x25, 0x2F, 0x1A, 0x24, 0x2E, 0x19,
                                          0x23, 0x2D, 0x32, 0x3C, 0x46, 0x50, 0x5A, 0x64};
const unsigned char kStartupSpecial[11] = {0x02, 0xFF, 0x26, 0xFF, 0x30, 0xFF, 0x00, 0x0A, 0xFF, 0xFF, 0x14};

// An empty poll of letec waits this long before the next: the POS thread
// does nothing else meanwhile, and a key is still taken within a tick.
constexpr useconds_t kPollPause = 1000;

// Blocks until letec delivers a key and returns the bare code, with no class in the second byte.
int wait_key() {
  unsigned char k = 0;
  while (letec(&k) == 0) ::usleep(kPollPause);
  return k;
}

int startup_reader() {
  for (;;) {
    // Runs before each poll, so it is called at least once per key even when one is already
    // waiting.
    simultaneo();
    unsigned char k = 0;
    if (letec(&k) != 0) return FORMS_TECLA_NORMAL + k;
    ::usleep(kPollPause);
  }
}

bool is_text(const FORMS_janela* j) { return (j->modo & FORMS_TEXTO) != 0; }
bool after_point(const FORMS_janela* j) { return (j->modo & FORMS_APOS_PONTO) != 0; }
bool ended(const FORMS_janela* j) { return (j->modo & FORMS_TERMINOU) != 0; }

// Empties the entry and its counts but leaves the prompt, limits, key tables and reader alone.
// Clear uses it in mid-entry too, so the next noted key becomes the first one again: Clear then
// Enter reports Enter as both first and last key.
void reset(FORMS_janela* j) {
  j->deslocamento = 0;
  j->primeira_tecla = kFim;
  j->ultima_tecla = kFim;
  j->n_inteiros = 0;
  j->n_decimais = 0;
  j->modo &= ~(FORMS_APOS_PONTO | FORMS_PRIMEIRA_NOTADA);
  j->texto_entrada[0] = '\0';
}

void note_first(FORMS_janela* j, int k) {
  if ((j->modo & FORMS_PRIMEIRA_NOTADA) != 0) return;
  j->primeira_tecla = static_cast<uint8_t>(k);
  j->modo |= FORMS_PRIMEIRA_NOTADA;
}

// Draws the value flush right, one blank before it, with the prompt showing in the columns the
// value leaves free. The copy takes no ending zero, because len bounds every read of it.
void draw(const FORMS_janela* j, const char* t) {
  char copy[kDrawMax + 2];
  copy[0] = ' ';  // the blank that parts the value from the prompt
  std::size_t n = 0;
  const char fill = yv::forms::masked_fill();
  const bool masked = (j->modo & FORMS_MASCARADO) != 0;
  for (; t != nullptr && t[n] != '\0' && n < kDrawMax; ++n) copy[n + 1] = masked ? fill : t[n];
  // A fill of blank or below, which includes bytes from 0x80 up, hides even the length of the
  // value: just the prompt is drawn.
  if (masked && static_cast<signed char>(fill) <= 32) n = 0;
  if ((j->tipo_saida & 8) == 0 || j->saida == nullptr) return;
  const char* v = copy;
  const long len = n == 0 ? 0 : static_cast<long>(n) + 1;
  const long width = j->largura;
  const std::size_t prompt_len = j->prompt != nullptr ? std::strlen(j->prompt) : 0;
  for (long i = 0; i < width; ++i) {
    // Maps window column i to a place in the value. With width 5, "123456789" and its blank make
    // len 10, so pos runs 5 to 9 and shows "56789"; a shift of 1 makes it 4 to 8, "45678". A
    // negative pos lies left of the value.
    const long pos = len - width - j->deslocamento + i;
    char c = ' ';
    if (pos >= 0 && pos < len) {
      c = v[pos];
    } else if ((j->modo & FORMS_MOSTRA_PROMPT) != 0 && static_cast<std::size_t>(i) < prompt_len) {
      c = j->prompt[i];
    }
    j->saida(static_cast<int>(j->coluna + i), static_cast<signed char>(c));
  }
  // Column -1 tells the output routine that the redraw is complete.
  j->saida(-1, 0);
}

// The formatter changes just what is shown; texto_entrada keeps the plain typed text. A formatter
// returning null is taken to have written into out, whose last byte is forced to zero so that
// draw() stops there.
void redraw(FORMS_janela* j) {
  if (j->formatador == nullptr) {
    draw(j, j->texto_entrada);
    return;
  }
  char out[FORMS_TAM_FORMATADO] = {};
  const char* shown = j->formatador(out, j->texto_entrada);
  out[FORMS_TAM_FORMATADO - 1] = '\0';
  draw(j, shown != nullptr ? shown : out);
}

// Tells whether one more digit fits on the side of the point being typed.
bool room(const FORMS_janela* j) {
  return after_point(j) ? j->n_decimais < j->max_decimais : j->n_inteiros < j->max_inteiros;
}

// Decides the automatic end. A field that accepts a point is full when its decimals are, not its
// integers: with 5 and 2 places, "1.55" is full and "12345" is not.
bool full(const FORMS_janela* j) {
  if (is_text(j) || (j->modo & FORMS_PONTO) == 0) return j->n_inteiros == j->max_inteiros;
  return j->n_decimais == j->max_decimais;
}

// Callers check the room first; this adds the character, counts it and may end the entry. The
// point of a number is not counted, while in a text field it counts like a letter.
void append(FORMS_janela* j, char c) {
  char* e = j->texto_entrada;
  std::size_t len = std::strlen(e);
  if (len >= kEntryMax) {
    // Moves len bytes, which takes the ending zero along.
    std::memmove(e, e + 1, len);  // the oldest character gives way
    --len;
  }
  e[len] = c;
  e[len + 1] = '\0';
  if (c != '.' || is_text(j)) {
    if (after_point(j)) {
      ++j->n_decimais;
    } else {
      ++j->n_inteiros;
    }
  }
  // No key is recorded here, so after a reset an entry that ends by itself reports 0xFF as its
  // last key.
  if ((j->modo & FORMS_FIM_AUTOMATICO) != 0 && full(j)) j->modo |= FORMS_TERMINOU;
}

// Ends the entry when the reader's class byte is 1, the code is 0xFF, or the code is in the
// window's list. The first two work without a list.
bool terminator(FORMS_janela* j, int key) {
  const int k = key & 0xFF;
  bool match = ((key >> 8) & 0xFF) == 1 || k == kFim;
  for (const unsigned char* t = j->terminadores; !match && t != nullptr; ++t) {
    if (*t == k) match = true;
    if (*t == kFim) break;
  }
  if (!match) return false;
  j->ultima_tecla = static_cast<uint8_t>(k);
  note_first(j, k);
  j->modo |= FORMS_TERMINOU;
  return true;
}

void backspace(FORMS_janela* j) {
  char* e = j->texto_entrada;
  const std::size_t len = std::strlen(e);
  if (len == 0) {
    bip();
    return;
  }
  // The removed character tells which count goes down. Taking the point away returns to the
  // integer side: "1.5", two backspaces and 7 give "17" with two integers.
  const char c = e[len - 1];
  e[len - 1] = '\0';
  if (c == '.' && !is_text(j)) {
    j->modo &= ~FORMS_APOS_PONTO;
  } else if (c == '-' && len == 1) {
    // the sign alone was counted nowhere
  } else if (after_point(j)) {
    if (j->n_decimais > 0) --j->n_decimais;
  } else if (j->n_inteiros > 0) {
    --j->n_inteiros;
  }
  redraw(j);
}

// Beeps when not even one zero fits; otherwise adds as many as fit and drops the rest silently.
// With three places, "1" and a triple zero give "100".
void zeros(FORMS_janela* j, int count) {
  if (!room(j)) {
    bip();
    return;
  }
  append(j, '0');
  for (int i = 1; i < count && !ended(j) && room(j); ++i) append(j, '0');
  redraw(j);
}

void point(FORMS_janela* j) {
  const bool allowed = (j->modo & FORMS_PONTO) != 0 &&
                       (is_text(j) ? j->n_inteiros < j->max_inteiros : !after_point(j));
  if (!allowed) {
    bip();
    return;
  }
  append(j, '.');
  // Set after the append, so the point itself is handled while still on the integer side.
  if (!is_text(j)) j->modo |= FORMS_APOS_PONTO;
  redraw(j);
}

// Toggles a leading minus wherever typing stands, so "12.5" and two signs give "12.5" again. The
// counts stay as they are: the sign uses up none of the allowed digits.
void sign(FORMS_janela* j) {
  char* e = j->texto_entrada;
  const std::size_t len = std::strlen(e);
  if (is_text(j)) {
    bip();
    return;
  }
  if (e[0] == '-') {
    std::memmove(e, e + 1, len);
  } else if (len >= kEntryMax) {
    // a full entry has no room in front; dropping a digit would change it
    bip();
    return;
  } else {
    std::memmove(e + 1, e, len + 1);
    e[0] = '-';
  }
  redraw(j);
}

// The key's position in the 11-entry table selects the function. Unused places can hold 0xFF,
// since terminator() takes that code before it gets here.
bool special(FORMS_janela* j, int k) {
  if (j->teclas_especiais == nullptr) return false;
  int pos = 0;
  while (pos < 11 && j->teclas_especiais[pos] != k) ++pos;
  if (pos == 11) return false;
  switch (pos) {
    case FORMS_ESP_DUPLO_ZERO:
    case FORMS_ESP_TRIPLO_ZERO:
    case FORMS_ESP_PONTO:
    case FORMS_ESP_SINAL:
      // Noted before the action, so one of these keys counts as the first key even if it is then
      // refused with a beep. Clear, backspace and the view shifts are not noted.
      note_first(j, k);
      break;
    default:
      break;
  }
  switch (pos) {
    case FORMS_ESP_LIMPA:
      reset(j);
      draw(j, j->texto_display);
      break;
    case FORMS_ESP_RETROCESSO:
      backspace(j);
      break;
    case FORMS_ESP_DUPLO_ZERO:
      zeros(j, 2);
      break;
    case FORMS_ESP_TRIPLO_ZERO:
      zeros(j, 3);
      break;
    case FORMS_ESP_PONTO:
      point(j);
      break;
    case FORMS_ESP_DESLOCA_MENOS:
    case FORMS_ESP_DESLOCA_MAIS:
      j->deslocamento = static_cast<int8_t>(j->deslocamento + (pos == FORMS_ESP_DESLOCA_MAIS ? 1 : -1));
      redraw(j);
      break;
    case FORMS_ESP_SINAL:
      sign(j);
      break;
    default:
      break;  // the ignored keys
  }
  return true;
}

// The table must hold 10 codes, or 16 with FORMS_HEXA, where position 15 types 'F'. A digit
// without room still returns true: it has beeped, and must not go on to the letters.
bool digit(FORMS_janela* j, int k) {
  if (j->teclas_digitos == nullptr) return false;
  const int n = (j->modo & FORMS_HEXA) != 0 ? 16 : 10;
  int p = 0;
  while (p < n && j->teclas_digitos[p] != k) ++p;
  if (p == n) return false;
  if (!room(j)) {
    bip();
    return true;
  }
  note_first(j, k);
  append(j, static_cast<char>(p < 10 ? '0' + p : 'A' + p - 10));
  redraw(j);
  return true;
}

// The table holds 95 codes for the characters from blank to '~'; position 65 types 'a' (32 + 65).
bool letter(FORMS_janela* j, int k) {
  if (!is_text(j) || j->teclas_letras == nullptr) return false;
  int p = 0;
  while (p < 95 && j->teclas_letras[p] != k) ++p;
  if (p == 95) return false;
  if (j->n_inteiros >= j->max_inteiros) {
    bip();
    return true;
  }
  note_first(j, k);
  append(j, static_cast<char>(32 + p));
  redraw(j);
  return true;
}

void run(FORMS_janela* j, unsigned modo) {
  j->modo = modo & ~kEngineBits;
  if ((modo & FORMS_REINICIA) != 0) {
    reset(j);
    draw(j, j->texto_display);
  } else {
    // Without a reset the window shows no value until a key redraws it, but the stored text and
    // counts are kept.
    draw(j, "");
  }
  if ((modo & FORMS_LE_TECLAS) == 0) return;
  while (!ended(j)) {
    if (j->leitor == nullptr) break;
    const int key = j->leitor();
    // Class 3 leaves the loop without recording a last key or changing the text.
    if (((key >> 8) & 0xFF) == 3) break;
    const int k = key & 0xFF;
    // The order decides when a code is in several tables: a terminator beats a special key, which
    // beats a digit, then a letter. A key nobody takes beeps.
    if (!terminator(j, key) && !special(j, k) && !digit(j, k) && !letter(j, k)) bip();
  }
  // Results for the caller, written after the loop, so a call that just draws leaves the earlier
  // ones standing.
  tecinic = j->primeira_tecla;
  tecfim = j->ultima_tecla;
  nantes = j->n_inteiros;
  ndepois = j->n_decimais;
  ndigit = nantes + ndepois;
}

// The window record keeps its width and output kind in one byte: 256 would
// be width 0, and kind 0x108 a kind 8 that draws. Past a byte the record
// keeps what it had.
constexpr bool cabe_u8(int v) { return v >= 0 && v <= 0xFF; }

template <typename F>
void each_window(F f) {
  for (int i = 0; _JAN != nullptr && i < _maxjan; ++i) f(&_JAN[i]);
}

}  // namespace

namespace yv::forms {

// Looked up at each draw, so a change of the active format shows at the next redraw.
char masked_fill() { return (_ptrformato != nullptr ? _ptrformato : &YYdefform)->carac_senha; }

}  // namespace yv::forms

extern "C" {

FORMS_janela* _JAN = g_load_table;
int _maxjan = 6;
int tecinic, tecfim, nantes, ndepois, ndigit;
int _dispforms;

void simultaneo(void) {}

int pegatecla(void) { return wait_key(); }
int _peg_tec(void) { return FORMS_TECLA_NORMAL + wait_key(); }

void inicia_FORMS(void) {
  // The start-up table must be in place before the windows are used through _JAN.
  YYjump(g_startup_table, 4);
  // Column and width of each window: 1 and 2 share columns 3 to 15, and 3 covers all 16.
  const int layout[4][2] = {{0, 3}, {3, 13}, {3, 13}, {0, 16}};
  for (int i = 0; i < 4; ++i) {
    FORMS_janela& j = g_startup_table[i];
    j.coluna = static_cast<uint32_t>(layout[i][0]);
    j.largura = static_cast<uint8_t>(layout[i][1]);
    j.teclas_digitos = kStartupDigits;
    j.teclas_especiais = kStartupSpecial;
    j.leitor = startup_reader;
    // Bit 8 is clear, so nothing is drawn until an output kind with that bit and a routine are
    // set.
    j.tipo_saida = 1;
  }
}

void _Yjanela(int janela, int coluna, int largura) {
  if (coluna < 0 || !cabe_u8(largura)) return;
  if (FORMS_janela* j = yv::forms::window(janela)) {
    j->coluna = static_cast<uint32_t>(coluna);
    j->largura = static_cast<uint8_t>(largura);
  }
}

// Mode 4 installs _peg_tec and ignores leitor; 0 changes nothing here, whereas YYentra has no such
// exception.
void Yentra(int como, int (*leitor)(void)) {
  if (como == 0) return;
  each_window([&](FORMS_janela* j) { j->leitor = como == 4 ? _peg_tec : leitor; });
}

void YYentra(int janela, int como, int (*leitor)(void)) {
  if (FORMS_janela* j = yv::forms::window(janela)) j->leitor = como == 4 ? _peg_tec : leitor;
}

void Ysaida(int como, int tipo) {
  if (como == 1 && cabe_u8(tipo)) each_window([&](FORMS_janela* j) { j->tipo_saida = static_cast<uint8_t>(tipo); });
}

void _YYsaida(int janela, int tipo, void (*saida)(int coluna, int carac)) {
  if (!cabe_u8(tipo)) return;
  if (FORMS_janela* j = yv::forms::window(janela)) {
    j->tipo_saida = static_cast<uint8_t>(tipo);
    j->saida = saida;
  }
}

// The window keeps the pointer, not a copy, so the table must outlive its use; the same holds for
// the setters below.
void Ynumer(const unsigned char* teclas) { each_window([&](FORMS_janela* j) { j->teclas_digitos = teclas; }); }
void Yalfa(const unsigned char* teclas) { each_window([&](FORMS_janela* j) { j->teclas_letras = teclas; }); }
void Yespec(const unsigned char* teclas) { each_window([&](FORMS_janela* j) { j->teclas_especiais = teclas; }); }

void YYnumer(int janela, const unsigned char* teclas) {
  if (FORMS_janela* j = yv::forms::window(janela)) j->teclas_digitos = teclas;
}
void YYalfa(int janela, const unsigned char* teclas) {
  if (FORMS_janela* j = yv::forms::window(janela)) j->teclas_letras = teclas;
}
void YYespec(int janela, const unsigned char* teclas) {
  if (FORMS_janela* j = yv::forms::window(janela)) j->teclas_especiais = teclas;
}

void _manip_info(FORMS_janela* j, unsigned int modo) {
  if (j != nullptr) run(j, modo);
}

void FORMS_manip_info(FORMS_janela* j, unsigned int modo) { _manip_info(j, modo); }

}  // extern "C"
