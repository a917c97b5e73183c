// The logger's line writers, dumps, line buffer, compact code and character mirror.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "genlog_interno.hpp"

namespace {

// Lines keep at most 499 characters: the texts are formatted into this size.
constexpr std::size_t kLinha = 500;

// The text is cut at 499 characters plus the terminator, and a null format becomes an empty text,
// so a line holding just its prefix still goes out. The caller must already hold the record's
// lock, and args is used up on return.
void formata(GENLOG_def* def, unsigned flags, const char* formato, va_list args) {
  char texto[kLinha];
  std::vsnprintf(texto, sizeof texto, formato != nullptr ? formato : "", args);
  genlog::linha(def, flags, texto);
}

// Formatting, writing, flush and close happen under one hold of the lock, so another thread's line
// cannot land between them.
void formata_travado(GENLOG_def* def, const char* formato, va_list args) {
  genlog::travado(def, [&] { formata(def, GENLOG_LOCAL_FLUSH | GENLOG_LOCAL_FECHA, formato, args); });
}

// A set bit in opcoes switches the level off. Returns 1 when the line is dropped here, 0 when it
// was handed on; 0 does not prove that it reached the file, because travado swallows failures.
int nivel(GENLOG_def* def, unsigned bit, const char* formato, va_list args) {
  if (def == nullptr || (def->opcoes & bit)) return 1;
  formata_travado(def, formato, args);
  return 0;
}

// One dump line, cut like every line; dumps flush once at their end.
void linha_dump(GENLOG_def* def, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void linha_dump(GENLOG_def* def, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  formata(def, 0, formato, args);
  va_end(args);
}

std::string contador(int linha, int total) {
  char s[32] = "";
  if (total >= 100)
    std::snprintf(s, sizeof s, ";%3d/%d", linha, total);
  else if (total >= 10)
    std::snprintf(s, sizeof s, ";%2d/%d", linha, total);
  else if (total > 1)
    std::snprintf(s, sizeof s, ";%d/%d", linha, total);
  return s;
}

void hex(std::string& s, unsigned char b) {
  static const char kDig[] = "0123456789ABCDEF";
  s += kDig[b >> 4];
  s += kDig[b & 15];
}

// Rounds up to lines of 24 bytes: n = 25 gives (25 + 23) / 24 = 2. Needs n > 0, which dump checks
// before it calls.
void dump_hex_ascii(GENLOG_def* def, const char* t, const char* st, const unsigned char* p, int n) {
  const int total = (n + 23) / 24;
  for (int l = 0; l < total; ++l) {
    std::string h, a;
    for (int j = 0; j < 24; ++j) {
      const int i = l * 24 + j;
      if (i < n) {
        if (j == 8 || j == 16) h += '-';
        hex(h, p[i]);
        a += p[i] >= 0x20 && p[i] <= 0x7E ? static_cast<char>(p[i]) : '.';
      } else if (total > 1) {
        // The last line is padded so that its ASCII column lines up.
        if (j == 8 || j == 16) h += ' ';
        // Each absent byte takes the two columns of its digits. With n = 25 the second line holds
        // one byte, so 23 * 2 blanks plus 2 for the separators make 48.
        h += "  ";
      }
    }
    linha_dump(def, "%s%s[%d%s]%s %s", t, st, n, contador(l + 1, total).c_str(), h.c_str(), a.c_str());
  }
}

// Lines of 32 bytes without an ASCII column, so a short last line needs no padding.
void dump_hex(GENLOG_def* def, const char* t, const char* st, const unsigned char* p, int n) {
  const int total = (n + 31) / 32;
  for (int l = 0; l < total; ++l) {
    std::string h;
    for (int j = 0; j < 32 && l * 32 + j < n; ++j) {
      if (j == 8 || j == 16 || j == 24) h += '-';
      hex(h, p[l * 32 + j]);
    }
    linha_dump(def, "%s%s[%d%s]%s", t, st, n, contador(l + 1, total).c_str(), h.c_str());
  }
}

// Builds the lines first, because the layout depends on how many there are: one goes beside the
// title, several go between a "*i" and a "*f" line. The limit of 120 counts source bytes, not
// characters: 120 bytes shown as "[90]" make 480 characters, still under the 499 of a line.
void dump_texto(GENLOG_def* def, const char* t, const char* st, const unsigned char* p, int n) {
  std::vector<std::string> linhas;
  std::string atual;
  int na_linha = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    if (b >= 0x20 && b <= 0x7E) {
      atual += static_cast<char>(b);
    } else if (b == '\n') {
      atual += "[LF]";
    } else if (b == '\r') {
      atual += "[CR]";
    } else {
      atual += '[';
      hex(atual, b);
      atual += ']';
    }
    // A line feed ends the line whatever its length, and as the 120th byte it ends it just once.
    // After 120 other bytes it stands alone on the next line as "[LF]".
    if (b == '\n' || ++na_linha == 120) {
      linhas.push_back(std::move(atual));
      // A moved-from string has unspecified content, so it is emptied before the next line is
      // collected.
      atual.clear();
      na_linha = 0;
    }
  }
  // Skipped when the data ended exactly at a cut, for example at 120 printable bytes; otherwise an
  // empty line would be added and the one-line layout lost.
  if (!atual.empty()) linhas.push_back(std::move(atual));
  if (linhas.size() == 1) {
    linha_dump(def, "%s%s[%d]%s", t, st, n, linhas[0].c_str());
    return;
  }
  linha_dump(def, "%s%s[%d*i]", t, st, n);
  // The data goes through "%s" because a percent sign in it would otherwise be read as a format.
  for (const std::string& l : linhas) linha_dump(def, "%s", l.c_str());
  linha_dump(def, "%s%s[%d*f]", t, st, n);
}

// One hold of the lock covers the whole dump, so its lines stay together even when other threads
// are writing. When both option bits are given, text wins over hex.
void dump(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho,
          unsigned opcoes) {
  genlog::travado(def, [&] {
    const char* t = titulo != nullptr ? titulo : "";
    const char* st = subtitulo != nullptr ? subtitulo : "";
    const unsigned char* p = static_cast<const unsigned char*>(dados);
    // A null block is reported as size 0 whatever tamanho says, and the layouts below can rely on
    // having at least one byte.
    if (p == nullptr || tamanho <= 0)
      linha_dump(def, "%s%s[t=%d].", t, st, 0);
    else if (opcoes & GENLOG_DUMP_TEXTO)
      dump_texto(def, t, st, p, tamanho);
    else if (opcoes & GENLOG_DUMP_HEX)
      dump_hex(def, t, st, p, tamanho);
    else
      dump_hex_ascii(def, t, st, p, tamanho);
    genlog::flush(def);
    genlog::fecha_se_necessario(def);
  });
}

int dump_nivel(GENLOG_def* def, unsigned bit, const char* titulo, const char* subtitulo, const void* dados,
               int tamanho, unsigned opcoes) {
  if (def == nullptr || (def->opcoes & bit)) return 1;
  dump(def, titulo, subtitulo, dados, tamanho, opcoes);
  return 0;
}

void guarda_no_buffer(GENLOG_bufcirc& b, int c) {
  try {
    if (b.atual.size() == b.atual.capacity()) b.atual.reserve(b.atual.capacity() + 50);
    b.atual += static_cast<char>(c);
    if (c != '\n') return;
    if (b.retidas == b.n) {
      b.leitura = (b.leitura + 1) % b.n;
      --b.retidas;
      ++b.descartadas;
    }
    // A copy, so that atual keeps its storage for the next line. The write index and the held
    // count move on after the copy, and a failed allocation leaves both as they were.
    b.slots[static_cast<std::size_t>(b.escrita)] = b.atual;
    b.escrita = (b.escrita + 1) % b.n;
    ++b.retidas;
  } catch (...) {
    // The line being collected is lost; the held ones stay.
  }
  // Stands outside the try so that a line that failed halfway does not run into the next one.
  if (c == '\n') b.atual.clear();
}

}  // namespace

namespace genlog {

// Chooses between ring and file. During a write-out the ring is bypassed, since bytes sent through
// here would otherwise join the very lines being emptied.
void escreve(GENLOG_def* def, const char* p, std::size_t n) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr) return;
  if (e->buf.n > 0 && !e->descarregando) {
    for (std::size_t i = 0; i < n; ++i) guarda_no_buffer(e->buf, static_cast<unsigned char>(p[i]));
    return;
  }
  bruto(def, p, n);
}

// The banner is handled first so that it stands above the line. A line feed inside the text starts
// a new line without a prefix, and the line buffer then counts it as two held lines.
void linha(GENLOG_def* def, unsigned flags, const char* texto) {
  anuncia(def);
  Linha l;
  prefixo(def, def->prefixo, l);
  l.poe_texto(texto != nullptr ? texto : "");
  l.poe('\n');
  escreve(def, l);
  if (flags & GENLOG_LOCAL_FLUSH) flush(def);
  if (flags & GENLOG_LOCAL_FECHA) fecha_se_necessario(def);
}

// Dropped lines are older than the held ones, so their count goes first, then the slots from
// oldest to newest. The ring stays active afterwards; a line still being collected in atual is
// left there.
void descarrega(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr || e->buf.n == 0) return;
  GENLOG_bufcirc& b = e->buf;
  e->descarregando = true;
  bool escreveu = false;
  if (b.descartadas > 0) {
    char s[48];
    int n = std::snprintf(s, sizeof s, "--Descarte=%ld.\r\n", static_cast<long>(b.descartadas));
    bruto(def, s, static_cast<std::size_t>(n));
    b.descartadas = 0;
    escreveu = true;
  }
  for (int k = 0; k < b.retidas; ++k) {
    const std::string& l = b.slots[static_cast<std::size_t>((b.leitura + k) % b.n)];
    bruto(def, l.data(), l.size());
    escreveu = true;
  }
  if (escreveu) {
    flush(def);
    fecha_se_necessario(def);
  }
  b.escrita = b.leitura = b.retidas = 0;
  e->descarregando = false;
}

// The write-out comes first because it still needs the slots and n. With n back at 0, escreve
// sends later lines straight to the file.
void desativa_buffer(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr) return;
  descarrega(def);
  e->buf.slots.clear();
  e->buf.slots.shrink_to_fit();
  e->buf.n = 0;
  e->buf.atual.clear();
}

// The held lines are added to the dropped count, so the next write-out still reports them. Needs
// an existing estado.
void descarta_buffer(GENLOG_def* def) {
  GENLOG_bufcirc& b = def->estado->buf;
  b.descartadas += static_cast<uint64_t>(b.retidas);
  b.escrita = b.leitura = b.retidas = 0;
}

}  // namespace genlog

extern "C" {

int GENLOG_print(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL0, f, a); }
int GENLOG_p_print(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL0, f, a); }
int GENLOG_print1(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL1, f, a); }
int GENLOG_p_print1(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL1, f, a); }
int GENLOG_print2(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL2, f, a); }
int GENLOG_p_print2(GENLOG_def* def, const char* f, va_list a) { return nivel(def, GENLOG_OPC_SEM_NIVEL2, f, a); }

int GENLOG_printf(GENLOG_def* def, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  int r = nivel(def, GENLOG_OPC_SEM_NIVEL0, formato, args);
  va_end(args);
  return r;
}

void GENLOG_formata(GENLOG_def* def, const char* f, va_list a) { formata_travado(def, f, a); }
void GENLOG_p_formata(GENLOG_def* def, const char* f, va_list a) { formata_travado(def, f, a); }

void GENLOG_puts(GENLOG_def* def, const char* texto) {
  genlog::travado(def, [&] { genlog::linha(def, GENLOG_LOCAL_FLUSH | GENLOG_LOCAL_FECHA, texto); });
}

// Takes no lock and creates no run-time part: it is for callers already between
// GENLOGLOCAL_requisita and GENLOGLOCAL_libera, who choose flush and close through flags.
void GENLOGLOCAL_formata(GENLOG_def* def, unsigned int flags, const char* f, va_list a) {
  if (def != nullptr && def->estado != nullptr) formata(def, flags, f, a);
}

void GENLOGLOCAL_p_formata(GENLOG_def* def, unsigned int flags, const char* f, va_list a) {
  GENLOGLOCAL_formata(def, flags, f, a);
}

void GENLOGLOCAL_puts(GENLOG_def* def, unsigned int flags, const char* texto) {
  if (def != nullptr && def->estado != nullptr) genlog::linha(def, flags, texto);
}

void GENLOG_dump(GENLOG_def* def, const char* t, const char* st, const void* d, int n) { dump(def, t, st, d, n, 0); }

void GENLOG_opc_dump(GENLOG_def* def, const char* t, const char* st, const void* d, int n, unsigned int o) {
  dump(def, t, st, d, n, o);
}

int GENLOG_dump0(GENLOG_def* def, const char* t, const char* st, const void* d, int n) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL0, t, st, d, n, 0);
}
int GENLOG_dump1(GENLOG_def* def, const char* t, const char* st, const void* d, int n) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL1, t, st, d, n, 0);
}
int GENLOG_dump2(GENLOG_def* def, const char* t, const char* st, const void* d, int n) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL2, t, st, d, n, 0);
}
int GENLOG_opc_dump0(GENLOG_def* def, const char* t, const char* st, const void* d, int n, unsigned int o) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL0, t, st, d, n, o);
}
int GENLOG_opc_dump1(GENLOG_def* def, const char* t, const char* st, const void* d, int n, unsigned int o) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL1, t, st, d, n, o);
}
int GENLOG_opc_dump2(GENLOG_def* def, const char* t, const char* st, const void* d, int n, unsigned int o) {
  return dump_nivel(def, GENLOG_OPC_SEM_NIVEL2, t, st, d, n, o);
}

// estado is tested first because travado would create it for a record that was not installed. An
// active buffer keeps its size, so a new n needs a deactivation before it.
void GENLOG_bufcirc_ativa(GENLOG_def* def, int n) {
  if (def == nullptr || def->estado == nullptr) return;
  genlog::travado(def, [&] {
    GENLOG_bufcirc& b = def->estado->buf;
    if (n <= 0) {
      genlog::desativa_buffer(def);
    } else if (b.n == 0) {
      // Allocated before n is set: if memory runs out, n stays 0 and lines go on to the file.
      b.slots.assign(static_cast<std::size_t>(n), std::string());
      b.n = n;
      b.escrita = b.leitura = b.retidas = 0;
    }
  });
}

void GENLOG_bufcirc_desativa(GENLOG_def* def) {
  if (def == nullptr || def->estado == nullptr) return;
  genlog::travado(def, [&] { genlog::desativa_buffer(def); });
}

void GENLOG_bufcirc_flush(GENLOG_def* def) {
  if (def == nullptr || def->estado == nullptr) return;
  genlog::travado(def, [&] { genlog::descarrega(def); });
}

void GENLOG_bufcirc_descarta(GENLOG_def* def) {
  if (def == nullptr || def->estado == nullptr) return;
  genlog::travado(def, [&] { genlog::descarta_buffer(def); });
}

// One character for 0 to 61: digits, then capitals from 10, then small letters from 36. An hour of
// 20 gives 'A' + 10 = 'K'.
char GENLOG_byte_compactado(unsigned int v) {
  if (v <= 9) return static_cast<char>('0' + v);
  if (v <= 35) return static_cast<char>('A' + v - 10);
  if (v <= 61) return static_cast<char>('a' + v - 36);
  return '?';
}

// Reads the two nibbles as decimal digits: 0x59 becomes 59, and 'a' + 59 - 36 is 'x'.
char GENLOG_bcd_compactado(unsigned char b) { return GENLOG_byte_compactado((b >> 4) * 10u + (b & 0x0Fu)); }

// Mirrors c inside the range and leaves the rest alone. Applying it twice with the same limits
// gives c back, since baixo + alto - (baixo + alto - c) = c.
int GENLOG_embaralha_caracter(int c, int baixo, int alto) { return c < baixo || c > alto ? c : baixo + alto - c; }

}  // extern "C"
