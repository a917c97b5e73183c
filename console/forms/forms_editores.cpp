// The field editors: each fills one window record for its field type and
// variant, runs the entry engine and answers the typed value.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "forms.h"
#include "forms_interno.hpp"

extern "C" int bip(void);

namespace {


// The plain modes are FORMS_MOSTRA_PROMPT, FORMS_REINICIA and FORMS_LE_TECLAS together; the Sl
// ones drop the prompt bit. Decimals add FORMS_PONTO (0x100), and texts add FORMS_TEXTO (0x10) as
// well.
constexpr unsigned kInt = 7, kIntSl = 6, kMasked = FORMS_MASCARADO;
constexpr unsigned kDoub = 0x107, kDoubSl = 0x106;
constexpr unsigned kChar = 0x117, kCharSl = 0x116;

// Answer of the text editors when there is no window. Static, so the pointer stays valid after the
// call.
char g_empty[1];

using namespace yv::forms;

// Hands out the record's own buffer, not a copy, which is why the text lasts only until the next
// entry on that window.
char* as_text(FORMS_janela* j) { return j == nullptr ? g_empty : j->texto_entrada; }

// long_field may run the entry several times, until the number fits a long, and show runs again
// before each one.
template <typename Show>
long int_field(int n, Prompt p, Show s, int max, Terms t, unsigned modo, Formatter f = Yformint) {
  return long_field(n, p, s, f, max, t, modo);
}
// Both maxima are clamped to a byte by field: 300 becomes 255 and -1 becomes 0.
template <typename Show>
char* doub_field(int n, Prompt p, Show s, int mi, int md, Terms t, unsigned modo, Formatter f = Yformdoub) {
  return as_text(field(n, p, s, f, mi, md, t, modo));
}
template <typename Show>
char* char_field(int n, Prompt p, Show s, int max, Terms t, unsigned modo, Formatter f = Yformchar) {
  return as_text(field(n, p, s, f, max, 0, t, modo));
}

// Sets only the prompt and the display text, leaving the formatter, terminators and maxima of the
// record alone. Both must be in place before _manip_info draws them.
template <typename Show>
void message(int n, Prompt p, Show show, unsigned modo) {
  FORMS_janela* j = yv::forms::window(n);
  if (j == nullptr) return;
  if (p.given) j->prompt = p.text;
  show(j);
  _manip_info(j, modo);
}

// Yalteratexto's text: one at a time, kept between its entries.
struct Edit {
  // The caller's memory, length + 1 bytes, edited in place.
  char* buffer = nullptr;
  int length = 0;
  const char* source = nullptr;
  // Index of the character to change; it stays within 0 to length - 1, or at 0 for an empty text.
  int cursor = 0;
  // Index of the first character shown; it may reach length, where the prompt is just the
  // terminator.
  int view = 0;

  // Fills the buffer from source, cut at length or padded with blanks: "AB" with length 5 gives
  // "AB" and three blanks. A null source gives blanks only. Since a restore runs this again,
  // source must stay readable and unchanged during the whole edit.
  void load() {
    const std::size_t n = source != nullptr ? strnlen(source, static_cast<std::size_t>(length)) : 0;
    if (n > 0) std::memcpy(buffer, source, n);
    std::memset(buffer + n, ' ', static_cast<std::size_t>(length) - n);
    buffer[length] = '\0';
    cursor = 0;
    view = 0;
  }
};
Edit g_edit;

// Lies outside the codes 32 to 95 that can be typed, so no typed character looks like the cursor.
constexpr unsigned char kCursorMark = 0xFE;

// Position of the last key among the first seven terminators (the actions),
// or -1.
int action_of(Terms term, int key) {
  // The list ends at 0xFF, so a shorter one simply lacks the later actions; for a repeated key the
  // first position wins.
  for (int i = 0; term != nullptr && i < 7 && term[i] != 0xFF; ++i) {
    if (term[i] == key) return i;
  }
  return -1;
}

// Works on a record the caller already holds, keeping its prompt and display text; the typed text
// is left in the record for the caller to read.
void common(FORMS_janela* j, Formatter f, int max, Terms terminadores, unsigned modo) {
  if (j == nullptr) return;
  j->formatador = f;
  j->terminadores = terminadores;
  j->max_inteiros = limit(max);
  j->max_decimais = 0;
  _manip_info(j, modo);
}

}  // namespace

extern "C" {

void _comum_int(FORMS_janela* j, int max, Terms terminadores, unsigned int modo) {
  common(j, Yformint, max, terminadores, modo);
}

void _comum_char(FORMS_janela* j, int max, Terms terminadores, unsigned int modo) {
  common(j, Yformchar, max, terminadores, modo);
}

// The editors below differ only in what they pass on: with(p) replaces the window's prompt, even
// by a null one, while kKeep leaves it; Empty, Long, Double or Text chooses what shows before
// typing; the mode picks the field type.
long Yint(int n, const char* p, int max, Terms t) { return int_field(n, with(p), Empty{}, max, t, kInt); }
long Yintsl(int n, int max, Terms t) { return int_field(n, kKeep, Empty{}, max, t, kIntSl); }
long Yintsg(int n, const char* p, int max, Terms t) { return int_field(n, with(p), Empty{}, max, t, kInt | kMasked); }
long _Yinti(int n, const char* p, long v, int max, Terms t) { return int_field(n, with(p), Long{v}, max, t, kInt); }
long _Yintd(int n, const char* p, const double* v, int casas, int max, Terms t) {
  return int_field(n, with(p), Double{v, casas}, max, t, kInt);
}
long _Yintc(int n, const char* p, const char* s, int max, Terms t) { return int_field(n, with(p), Text{s}, max, t, kInt); }
long _Yintisl(int n, long v, int max, Terms t) { return int_field(n, kKeep, Long{v}, max, t, kIntSl); }
long _Yintdsl(int n, const double* v, int casas, int max, Terms t) {
  return int_field(n, kKeep, Double{v, casas}, max, t, kIntSl);
}
long _Yintcsl(int n, const char* s, int max, Terms t) { return int_field(n, kKeep, Text{s}, max, t, kIntSl); }
long Yintform(int n, const char* p, int max, Terms t, Formatter f) {
  // The formatter is the only difference from Yint: the result is still read from texto_entrada as
  // a decimal number.
  return int_field(n, with(p), Empty{}, max, t, kInt, f);
}

char* _Ydoub(int n, const char* p, int mi, int md, Terms t) { return doub_field(n, with(p), Empty{}, mi, md, t, kDoub); }
char* _Ydoubsl(int n, int mi, int md, Terms t) { return doub_field(n, kKeep, Empty{}, mi, md, t, kDoubSl); }
char* _Ydoubsg(int n, const char* p, int mi, int md, Terms t) {
  return doub_field(n, with(p), Empty{}, mi, md, t, kDoub | kMasked);
}
char* _Ydoubi(int n, const char* p, long v, int mi, int md, Terms t) {
  return doub_field(n, with(p), Long{v}, mi, md, t, kDoub);
}
char* _Ydoubd(int n, const char* p, const double* v, int casas, int mi, int md, Terms t) {
  return doub_field(n, with(p), Double{v, casas}, mi, md, t, kDoub);
}
char* _Ydoubc(int n, const char* p, const char* s, int mi, int md, Terms t) {
  return doub_field(n, with(p), Text{s}, mi, md, t, kDoub);
}
char* _Ydoubisl(int n, long v, int mi, int md, Terms t) { return doub_field(n, kKeep, Long{v}, mi, md, t, kDoubSl); }
char* _Ydoubdsl(int n, const double* v, int casas, int mi, int md, Terms t) {
  return doub_field(n, kKeep, Double{v, casas}, mi, md, t, kDoubSl);
}
char* _Ydoubcsl(int n, const char* s, int mi, int md, Terms t) { return doub_field(n, kKeep, Text{s}, mi, md, t, kDoubSl); }
char* _Ydoubform(int n, const char* p, int mi, int md, Terms t, Formatter f) {
  return doub_field(n, with(p), Empty{}, mi, md, t, kDoub, f);
}

char* Ychar(int n, const char* p, int max, Terms t) { return char_field(n, with(p), Empty{}, max, t, kChar); }
char* Ycharsl(int n, int max, Terms t) { return char_field(n, kKeep, Empty{}, max, t, kCharSl); }
char* Ycharsg(int n, const char* p, int max, Terms t) { return char_field(n, with(p), Empty{}, max, t, kChar | kMasked); }
char* _Ychari(int n, const char* p, long v, int max, Terms t) { return char_field(n, with(p), Long{v}, max, t, kChar); }
char* _Ychard(int n, const char* p, const double* v, int casas, int max, Terms t) {
  return char_field(n, with(p), Double{v, casas}, max, t, kChar);
}
char* _Ycharc(int n, const char* p, const char* s, int max, Terms t) { return char_field(n, with(p), Text{s}, max, t, kChar); }
char* _Ycharisl(int n, long v, int max, Terms t) { return char_field(n, kKeep, Long{v}, max, t, kCharSl); }
char* _Ychardsl(int n, const double* v, int casas, int max, Terms t) {
  return char_field(n, kKeep, Double{v, casas}, max, t, kCharSl);
}
char* _Ycharcsl(int n, const char* s, int max, Terms t) { return char_field(n, kKeep, Text{s}, max, t, kCharSl); }
char* Ycharform(int n, const char* p, int max, Terms t, Formatter f) {
  return char_field(n, with(p), Empty{}, max, t, kChar, f);
}

void Ymsg(int n, const char* p) {
  // The empty lambda leaves the display text as it was, and the mode has only the prompt bit.
  message(n, with(p), [](FORMS_janela*) {}, FORMS_MOSTRA_PROMPT);
}
// Mode 3 is prompt and restart without FORMS_LE_TECLAS, so no key is awaited; the calls without a
// prompt use 2.
void _Ymsgi(int n, const char* p, long v) { message(n, with(p), Long{v}, 3); }
void _Ymsgd(int n, const char* p, const double* v, int casas) { message(n, with(p), Double{v, casas}, 3); }
void _Ymsgc(int n, const char* p, const char* s) { message(n, with(p), Text{s}, 3); }
void Yi(int n, long v) { message(n, kKeep, Long{v}, 2); }
void _Yd(int n, const double* v, int casas) { message(n, kKeep, Double{v, casas}, 2); }
void Yc(int n, const char* s) { message(n, kKeep, Text{s}, 2); }

// Each pass shows the text as the prompt of an integer field, then acts on the terminator that
// ended the entry. The changes go straight into buffer, so leaving needs no copy back.
void Yalteratexto(int janela, const char* fonte, char* buffer, int tamanho, Terms term) {
  if (buffer == nullptr) return;
  Edit& e = g_edit;
  e.buffer = buffer;
  e.length = std::max(0, tamanho);
  e.source = fonte;
  e.load();
  for (;;) {
    // False only for an empty text, where the cursor position holds the terminator and must not be
    // overwritten.
    const bool marked = e.cursor < e.length;
    const char saved = marked ? e.buffer[e.cursor] : '\0';
    if (marked) e.buffer[e.cursor] = static_cast<char>(kCursorMark);
    // The prompt points into the buffer itself, so moving view scrolls the text. Three digits are
    // enough for the codes accepted below.
    const long c = Yint(janela, e.buffer + e.view, 3, term);
    // The real character must return before any action, or the mark would stay in the caller's
    // text.
    if (marked) e.buffer[e.cursor] = saved;
    switch (action_of(term, tecfim)) {
      case 0:
        // Typing 65 puts an 'A' and moves on; at the last character the cursor stays, so the next
        // code replaces it. An empty entry reads as 0 and is refused with a beep.
        if (e.cursor < e.length && c >= 32 && c <= 95) {
          e.buffer[e.cursor] = static_cast<char>(c);
          if (e.cursor < e.length - 1) ++e.cursor;
        } else {
          bip();
        }
        break;
      case 1:
        // Leaves the padded source in buffer, dropping every change made so far.
        e.load();
        return;
      case 2:
        // Also takes cursor and view back to the start, and the edit goes on.
        e.load();
        break;
      case 3:
        if (e.view >= e.length) {
          bip();
        } else {
          ++e.view;
        }
        break;
      case 4:
        if (e.view == 0) {
          bip();
        } else {
          --e.view;
        }
        break;
      case 5:
        if (e.cursor >= e.length - 1) {
          bip();
        } else {
          ++e.cursor;
        }
        break;
      case 6:
        // At the first character the key does nothing and does not beep.
        if (e.cursor > 0) --e.cursor;
        break;
      default:
        // Reached by any other terminator, or when term is null and no action can match.
        return;
    }
  }
}

}  // extern "C"
