// The growable byte buffer: growth, appends, sequential reading, file
// loading and storing, and the in-place edits of its text.
#include "dynstr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "yv_file.hpp"

// Keeps a byte buffer as one heap area with a capacity, a length and a read position, and lets
// callers append to it, read from it, load or store files and edit its text in place. Appended
// data goes through the helpers that first secure room and may move the area, so pointers handed
// out earlier last only until the next growth. Reads, file output and in-place edits start at the
// read position, while appends go to the end. The area stays null until something first needs it,
// and from then on a NUL is kept just past the contents.
static_assert(offsetof(DYNSTR, texto) == 0 && offsetof(DYNSTR, capacidade) == 8);
// Reordering or resizing a field stops the build here; the offsets also require 8-byte pointers
// and sizes.
static_assert(offsetof(DYNSTR, posicao) == 16 && offsetof(DYNSTR, tamanho) == 24);
static_assert(offsetof(DYNSTR, opcoes) == 32 && sizeof(DYNSTR) == 40);

namespace {

// Small appends grow by this much at least, so byte-by-byte writing stays cheap.
constexpr std::size_t kGrowthStep = 128;
constexpr std::size_t kFilePiece = 256;

// Stands in for the text of a null or never-filled buffer, so callers get an empty string and not
// null. It is shared by them all, so nothing may be written through it.
char g_empty[1] = {'\0'};

// Tested at the moment an area is given up, so the option has to be set before sensitive text goes
// in: areas left behind by earlier growth were not wiped.
bool wipes(const DYNSTR* b) { return (b->opcoes & DYNSTR_OPCAO_APAGA) != 0; }

// Leaves texto dangling; each caller then replaces it, nulls it or frees the whole struct. The
// wipe covers capacidade + 1 bytes because the allocation holds one more byte than the capacity,
// for the NUL.
void release_area(DYNSTR* b) {
  if (b->texto == nullptr) return;
  if (wipes(b)) ::explicit_bzero(b->texto, b->capacidade + 1);
  std::free(b->texto);
}

// Moves the text area to a new capacity keeping min(length, capacity) bytes
// and the NUL. A buffer that must be wiped never lets realloc hand its old
// area back unwiped.
bool reallocate(DYNSTR* b, std::size_t capacity) {
  // capacity + 1 would wrap to 0. On this and every other failure the old area and its fields stay
  // as they were.
  if (capacity == SIZE_MAX) return false;
  char* area;
  if (wipes(b) && b->texto != nullptr) {
    area = static_cast<char*>(std::malloc(capacity + 1));
    if (area == nullptr) return false;
    std::memcpy(area, b->texto, (b->tamanho < capacity ? b->tamanho : capacity) + 1);
    release_area(b);
  } else {
    area = static_cast<char*>(std::realloc(b->texto, capacity + 1));
    if (area == nullptr) return false;
    // A fresh area from realloc holds indeterminate bytes, so the empty text has to be ended by
    // hand.
    if (b->texto == nullptr) area[0] = '\0';
  }
  b->texto = area;
  b->capacidade = capacity;
  return true;
}

// Makes the capacity at least length + n + 1, one more than the contents need, because vsnprintf
// is later given capacity minus length as its size and that must include the NUL. The first test
// keeps both this sum and the + 1 in reallocate from overflowing.
bool ensure_room(DYNSTR* b, std::size_t n) {
  if (n > SIZE_MAX - 2 - b->tamanho) return false;
  std::size_t need = b->tamanho + n + 1;
  if (b->texto != nullptr && b->capacidade >= need) return true;
  std::size_t shortfall = need - (b->texto != nullptr ? b->capacidade : 0);
  // A small shortfall adds a whole step, a large one gets exactly what it needs. Five bytes into
  // an empty buffer need 6 and get 128; 200 bytes need 201 and get 201.
  std::size_t capacity =
      shortfall < kGrowthStep && b->capacidade < SIZE_MAX - kGrowthStep ? b->capacidade + kGrowthStep : need;
  return reallocate(b, capacity);
}

// Compares as integers, since ordering pointers into unrelated objects has no defined result in
// C++. The bound is inclusive because the area has capacidade + 1 bytes.
bool inside_area(const DYNSTR* b, const char* p) {
  if (b->texto == nullptr) return false;
  auto at = reinterpret_cast<std::uintptr_t>(p), start = reinterpret_cast<std::uintptr_t>(b->texto);
  return at >= start && at - start <= b->capacidade;
}

unsigned append(DYNSTR* b, const char* bytes, std::size_t n) {
  // The bytes may lie in this buffer's own area, which growing can move.
  bool own = inside_area(b, bytes);
  // The offset is taken before growing, while the old address is still valid, and turned back into
  // a pointer afterwards. This is what lets a buffer be appended to itself.
  std::size_t offset = own ? static_cast<std::size_t>(bytes - b->texto) : 0;
  if (!ensure_room(b, n)) return DYNSTR_ERRO_MEMORIA;
  if (own) bytes = b->texto + offset;
  if (n != 0) std::memmove(b->texto + b->tamanho, bytes, n);
  b->tamanho += n;
  b->texto[b->tamanho] = '\0';
  return DYNSTR_OK;
}

// Formats twice: once to measure, once into the secured room. The first pass consumes its argument
// list, so it works on a copy and leaves args for the second.
unsigned append_formatted(DYNSTR* b, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int len = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (len < 0) return DYNSTR_ERRO_FORMATO;
  if (!ensure_room(b, static_cast<std::size_t>(len))) return DYNSTR_ERRO_MEMORIA;
  int written = std::vsnprintf(b->texto + b->tamanho, b->capacidade - b->tamanho, format, args);
  if (written < 0) {
    // A failed pass may have written part of its output over the old NUL; putting it back restores
    // the contents as they were.
    b->texto[b->tamanho] = '\0';
    return DYNSTR_ERRO_FORMATO;
  }
  b->tamanho += static_cast<std::size_t>(written < len ? written : len);
  b->texto[b->tamanho] = '\0';
  return DYNSTR_OK;
}

// Appends the file to what the buffer already holds. After a read error or a failed allocation,
// the pieces appended so far remain.
unsigned read_file_into(DYNSTR* b, const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DYNSTR_ERRO_ABRE;
  char piece[kFilePiece + 1];
  unsigned rc = DYNSTR_OK;
  for (;;) {
    ssize_t got = ::read(fd, piece, kFilePiece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      rc = DYNSTR_ERRO_LEITURA;
      break;
    }
    if (got == 0) break;
    // The buffer holds text files only: a NUL ends the contents.
    std::size_t len = ::strnlen(piece, static_cast<std::size_t>(got));
    rc = append(b, piece, len);
    // A piece shorter than what was read means a NUL was met: "abc", NUL, "def" appends only "abc"
    // and ends with success.
    if (rc != DYNSTR_OK || len < static_cast<std::size_t>(got)) break;
  }
  ::close(fd);
  return rc;
}

// Builds a buffer by one filling step; never leaves a half-built one behind.
template <typename Fill>
unsigned create_with(DYNSTR** out, Fill fill) {
  if (out == nullptr) return DYNSTR_ERRO_NULO;
  unsigned rc = DYNSTR_cria(out);
  if (rc != DYNSTR_OK) return rc;
  rc = fill(*out);
  // Also sets the caller's pointer to null, so after a failed fill there is nothing to free.
  if (rc != DYNSTR_OK) DYNSTR_ptr_destroi(out);
  return rc;
}

// The comparison comes first because the subtraction is unsigned and would wrap if the position
// were past the end.
std::size_t available(const DYNSTR* b) {
  return b != nullptr && b->tamanho > b->posicao ? b->tamanho - b->posicao : 0;
}

// The region the in-place edits work on: from the read position to the first
// NUL. Answers false when there is no text.
bool edit_region(const DYNSTR* b, std::size_t& from, std::size_t& to) {
  if (b == nullptr || b->texto == nullptr) return false;
  // Contents may hold NULs put there by putc or put_bloco; bytes past the first one are outside
  // the region but still count in the length.
  from = b->posicao < b->tamanho ? b->posicao : b->tamanho;
  to = from + ::strnlen(b->texto + from, b->tamanho - from);
  return true;
}

// Removes bytes [from, to) and shifts everything after them, NUL included.
void cut(DYNSTR* b, std::size_t from, std::size_t to) {
  // The count is never zero, as the final NUL always moves too. With from equal to to nothing
  // changes.
  std::memmove(b->texto + from, b->texto + to, b->tamanho + 1 - to);
  b->tamanho -= to - from;
}

// Trims back from the first NUL, not from the end of the contents. For "ab", two blanks, NUL, "cd"
// the region ends at 4 and the trim at 2, so bytes 2 and 3 go, the length falls from 7 to 5 and
// "cd" is kept after the NUL.
template <typename Trailing>
std::size_t trim_end(DYNSTR* b, Trailing trailing) {
  std::size_t from, to;
  if (!edit_region(b, from, to)) return 0;
  std::size_t end = to;
  while (end > from && trailing(b->texto[end - 1])) --end;
  cut(b, end, to);
  return to - end;
}

}  // namespace

extern "C" {

// The zeroed struct is already a valid empty buffer: no area, no length, no options.
unsigned int DYNSTR_cria(DYNSTR** out) {
  if (out == nullptr) return DYNSTR_ERRO_NULO;
  *out = static_cast<DYNSTR*>(std::calloc(1, sizeof(DYNSTR)));
  return *out != nullptr ? DYNSTR_OK : DYNSTR_ERRO_CRIA;
}

unsigned int DYNSTR_cria_inic(DYNSTR** out, const char* texto) {
  return create_with(out, [texto](DYNSTR* b) { return DYNSTR_puts(b, texto); });
}

// Works on a copy, so the caller's args is not consumed and still needs its own va_end.
unsigned int DYNSTR_cria_vprintf(DYNSTR** out, const char* formato, va_list args) {
  va_list copy;
  va_copy(copy, args);
  unsigned rc = create_with(out, [formato, &copy](DYNSTR* b) { return DYNSTR_vprintf(b, formato, copy); });
  va_end(copy);
  return rc;
}

unsigned int DYNSTR_cria_printf(DYNSTR** out, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  unsigned rc = DYNSTR_cria_vprintf(out, formato, args);
  va_end(args);
  return rc;
}

unsigned int DYNSTR_cria_lendo_arquivo(DYNSTR** out, const char* caminho) {
  return create_with(out, [caminho](DYNSTR* b) { return DYNSTR_le_arquivo(b, caminho); });
}

void DYNSTR_destroi(DYNSTR* b) {
  if (b == nullptr) return;
  release_area(b);
  std::free(b);
}

void DYNSTR_ptr_destroi(DYNSTR** pb) {
  if (pb == nullptr) return;
  DYNSTR_destroi(*pb);
  *pb = nullptr;
}

void DYNSTR_vs_destroi(void* b) { DYNSTR_destroi(static_cast<DYNSTR*>(b)); }

char* DYNSTR_vs_str(void* b) { return DYNSTR_str(static_cast<DYNSTR*>(b)); }

// Replaces the whole set of options; bits missing from opcoes are switched off.
void DYNSTR_salva_opcoes(DYNSTR* b, uint32_t opcoes) {
  if (b != nullptr) b->opcoes = opcoes;
}

// Sets the capacity exactly, so it can also shrink spare room down to the length.
unsigned int DYNSTR_aloca(DYNSTR* b, size_t n) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  // Cutting the contents under a reader is refused, not done.
  if (n < b->tamanho) return DYNSTR_ERRO_MEMORIA;
  return reallocate(b, n) ? DYNSTR_OK : DYNSTR_ERRO_MEMORIA;
}

// Hands over the text from the read position on; the caller owns it and releases it with
// DYNSTR_libera_memoria. At position 2, "abcdef" gives "cdef". The buffer ends up empty but
// usable, with its options kept, and if the allocation fails it is unchanged.
char* DYNSTR_destaca(DYNSTR* b) {
  if (b == nullptr || b->texto == nullptr) return nullptr;
  std::size_t from = b->posicao < b->tamanho ? b->posicao : b->tamanho;
  std::size_t n = b->tamanho - from;
  char* text;
  // The area itself can be given away only when the text starts at its first byte and needs no
  // wiping; otherwise the text is copied and the old area released.
  if (from == 0 && !wipes(b)) {
    text = static_cast<char*>(std::realloc(b->texto, n + 1));
    if (text == nullptr) return nullptr;
  } else {
    text = static_cast<char*>(std::malloc(n + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, b->texto + from, n);
    release_area(b);
  }
  text[n] = '\0';
  b->texto = nullptr;
  b->capacidade = b->posicao = b->tamanho = 0;
  return text;
}

void DYNSTR_libera_memoria(char* texto) { std::free(texto); }

unsigned int DYNSTR_puts(DYNSTR* b, const char* texto) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (texto == nullptr) return DYNSTR_ERRO_TEXTO_NULO;
  return append(b, texto, std::strlen(texto));
}

// Keeps the low 8 bits of c. A zero is stored as a byte of the contents and counted in the length.
unsigned int DYNSTR_putc(DYNSTR* b, int c) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  const char byte = static_cast<char>(c & 0xFF);
  return append(b, &byte, 1);
}

unsigned int DYNSTR_put_bloco(DYNSTR* b, const void* bytes, size_t n) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (bytes == nullptr && n != 0) return DYNSTR_ERRO_TEXTO_NULO;
  return append(b, static_cast<const char*>(bytes), n);
}

unsigned int DYNSTR_append(DYNSTR* b, const DYNSTR* b2) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (b2 == nullptr) return DYNSTR_ERRO_SEGUNDO_NULO;
  // Takes all of b2, whatever its read position. b2 may be b itself, since append copes with bytes
  // from its own area.
  return append(b, b2->texto != nullptr ? b2->texto : g_empty, b2->texto != nullptr ? b2->tamanho : 0);
}

unsigned int DYNSTR_vprintf(DYNSTR* b, const char* formato, va_list args) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (formato == nullptr) return DYNSTR_ERRO_TEXTO_NULO;
  return append_formatted(b, formato, args);
}

unsigned int DYNSTR_printf(DYNSTR* b, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  unsigned rc = DYNSTR_vprintf(b, formato, args);
  va_end(args);
  return rc;
}

unsigned int DYNSTR_le_arquivo(DYNSTR* b, const char* caminho) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (caminho == nullptr) return DYNSTR_ERRO_TEXTO_NULO;
  return read_file_into(b, caminho);
}

// Never answers null. The pointer goes stale once the buffer grows, is detached or is destroyed.
char* DYNSTR_str(DYNSTR* b) {
  if (b == nullptr || b->texto == nullptr) return g_empty;
  return b->texto + (b->posicao < b->tamanho ? b->posicao : b->tamanho);
}

size_t DYNSTR_tam(const DYNSTR* b) { return available(b); }

size_t DYNSTR_disponiveis(const DYNSTR* b) { return available(b); }

// Unlike DYNSTR_str, this starts at the first byte and ignores the read position.
char* DYNSTR_texto_e_tamanho(DYNSTR* b, size_t* tamanho) {
  bool has = b != nullptr && b->texto != nullptr;
  if (tamanho != nullptr) *tamanho = has ? b->tamanho : 0;
  return has ? b->texto : g_empty;
}

int DYNSTR_getc(DYNSTR* b) {
  int c = DYNSTR_peek(b);
  if (c >= 0) ++b->posicao;
  return c;
}

int DYNSTR_peek(const DYNSTR* b) {
  if (b == nullptr || b->texto == nullptr || b->posicao >= b->tamanho) return -1;
  // The unsigned cast keeps byte 0xFF as 255, distinct from the -1 that means the end.
  return static_cast<unsigned char>(b->texto[b->posicao]);
}

size_t DYNSTR_get_bloco(DYNSTR* b, void* dst, size_t n) {
  if (b == nullptr || b->texto == nullptr || dst == nullptr) return 0;
  std::size_t count = available(b) < n ? available(b) : n;
  if (count == 0) return 0;
  std::memcpy(dst, b->texto + b->posicao, count);
  b->posicao += count;
  return count;
}

// Only the returned pointer skips the blanks; the read position stays put.
char* DYNSTR_pulando_brancos(DYNSTR* b) {
  char* p = DYNSTR_str(b);
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

void DYNSTR_rewind(DYNSTR* b) {
  if (b != nullptr) b->posicao = 0;
}

// Keeps the area and its capacity for the next appends.
void DYNSTR_limpa(DYNSTR* b) {
  if (b == nullptr) return;
  b->tamanho = b->posicao = 0;
  if (b->texto != nullptr) b->texto[0] = '\0';
}

unsigned int DYNSTR_escreve_arquivo(const DYNSTR* b, const char* caminho) {
  if (b == nullptr) return DYNSTR_ERRO_NULO;
  if (caminho == nullptr) return DYNSTR_ERRO_TEXTO_NULO;
  // Written beside the file and put in its place only whole: a power cut or
  // a failed write leaves the file as it was or the new one, never a mix.
  yv::FileReplacement f(caminho, 0777);
  if (!f.open()) return DYNSTR_ERRO_ABRE;
  std::size_t n = available(b);
  // With nothing to write the text pointer, possibly null, is not touched, yet the commit still
  // runs. Commit is reached only after a complete write.
  return (n == 0 || f.write(b->texto + b->posicao, n)) && f.commit() ? DYNSTR_OK : DYNSTR_ERRO_ESCRITA;
}

size_t DYNSTR_tirou_caracteres_consecutivos(DYNSTR* b, char c) {
  std::size_t from, to;
  if (!edit_region(b, from, to)) return 0;
  std::size_t w = from;
  for (std::size_t r = from; r < to; ++r) {
    // Compares with the last byte kept, not the last one read. The w > from test stops a match
    // with a byte before the read position. "a--b---c" squeezed on '-' becomes "a-b-c" and answers
    // 3.
    if (b->texto[r] == c && w > from && b->texto[w - 1] == c) continue;
    b->texto[w++] = b->texto[r];
  }
  cut(b, w, to);
  return to - w;
}

size_t DYNSTR_tirou_brancos_do_final(DYNSTR* b) {
  return trim_end(b, [](char c) { return c == ' '; });
}

size_t DYNSTR_tirou_brancos_e_lf_do_final(DYNSTR* b) {
  return trim_end(b, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
}

// With '0', "007" becomes "7" and "000" becomes "0"; both answer 2.
size_t DYNSTR_tirou_caracteres_do_inicio(DYNSTR* b, char c) {
  std::size_t from, to;
  if (!edit_region(b, from, to)) return 0;
  std::size_t end = from;
  while (end < to && b->texto[end] == c) ++end;
  if (end == to && end > from) --end;  // a text of nothing but c keeps one
  cut(b, from, end);
  return end - from;
}

int DYNSTR_trocou_primeira_ocorrencia(DYNSTR* b, char c, char substituto) {
  std::size_t from, to;
  if (!edit_region(b, from, to) || c == '\0') return 0;
  void* hit = std::memchr(b->texto + from, c, to - from);
  if (hit == nullptr) return 0;
  char* p = static_cast<char*>(hit);
  *p = substituto;
  // A NUL as substitute ends the contents there, dropping everything after it from the length.
  if (substituto == '\0') b->tamanho = static_cast<std::size_t>(p - b->texto);
  return 1;
}

// Wraps by turning blanks into line feeds, so the length never changes. With a width of 5, "ab cd
// efg" breaks at index 2 when i reaches 5, then at index 5 when i reaches 8. A word longer than
// the width stays whole, and the line breaks at the first blank after it once the scan has passed
// that blank.
void DYNSTR_ajusta_quebras_de_linha(DYNSTR* b, int largura) {
  std::size_t from, to;
  if (!edit_region(b, from, to)) return;
  std::size_t width = largura > 0 ? static_cast<std::size_t>(largura) : 0;
  char* t = b->texto + from;
  std::size_t len = to - from;
  std::size_t start = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (t[i] == '\n') {
      start = i + 1;
      continue;
    }
    if (i - start < width) continue;
    // Break at the last blank of the line; one at its very start would
    // leave an empty line and is not taken.
    for (std::size_t j = i; j-- > start + 1;) {
      if (t[j] == ' ') {
        t[j] = '\n';
        start = j + 1;
        // The scan resumes at the new line's first character, so text already passed is measured
        // again from there.
        i = j;
        break;
      }
    }
  }
}

}  // extern "C"
