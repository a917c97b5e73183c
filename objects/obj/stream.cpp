// YStream and YFileStream: the growable byte buffer with a read cursor, its HTML, accent and '~' codecs, and the file stream.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "obj_interno.hpp"
#include "obj_stream.h"

namespace {

// Declared ahead because the class table below names the functions, and put_bloco_filestream in
// turn reads that table.
void destroi_stream(void* eu);
void destroi_filestream(void* eu);
void put_bloco_stream(YStream* eu, const void* bytes, size_t n);
void put_bloco_filestream(YStream* eu, const void* bytes, size_t n);

// There is no constructor, so the code counts on a new object's fields starting at zero: no
// buffer, no file, cursor and end at 0. Only the destructor and the putBloco slot differ from
// YStream.
YStreamRtti g_YFileStream = {{YStream_rtti, "YFileStream", sizeof(YFileStream), nullptr, destroi_filestream},
                             put_bloco_filestream};

// The cast holds because rtti is the first member of YStreamRtti. A class derived from YStream
// must therefore use a YStreamRtti as its table, not a plain definicaoRtti.
const YStreamRtti* classe_de(const YStream* s) { return reinterpret_cast<const YStreamRtti*>(s->ob.classe); }

void limpa_se_seguro(const YStream* s, void* bloco, size_t n) {
  if (s->modoSeguro && bloco != nullptr) std::memset(bloco, 0, n);
}

void solta_buffer(YStream* s) {
  if (s->buffer != nullptr) {
    // The block is one byte larger than capacidade, for the closing NUL, and that byte is wiped
    // too.
    limpa_se_seguro(s, s->buffer, s->capacidade + 1);
    YOB_LIBERA(s->buffer);
  }
  s->buffer = nullptr;
  s->capacidade = s->cursor = s->fim = 0;
}

void destroi_stream(void* eu) { solta_buffer(static_cast<YStream*>(eu)); }

// Where bytes lie inside the stream's own buffer, their offset; else -1.
int64_t deslocamento_proprio(const YStream* s, const void* bytes) {
  // Compared as integers, since ordering pointers into different blocks has no defined result in
  // C++.
  auto b = reinterpret_cast<uintptr_t>(bytes);
  auto inicio = reinterpret_cast<uintptr_t>(s->buffer);
  if (s->buffer == nullptr || b < inicio || b > inicio + s->capacidade) return -1;
  return static_cast<int64_t>(b - inicio);
}

// The one append every other goes through, except the putBloco slot; bytes
// may lie in the stream's own buffer (YStream_append of itself).
void acrescenta(YStream* s, const void* bytes, size_t n) {
  if (n == 0 || bytes == nullptr) return;
  // Taken before the buffer may grow: growing can move the block, after which bytes would point at
  // freed memory while the offset still holds.
  int64_t proprio = deslocamento_proprio(s, bytes);
  YStream_aloca(s, s->fim + n);
  const char* origem = proprio >= 0 ? s->buffer + proprio : static_cast<const char*>(bytes);
  // Source and destination may both lie in the same buffer, hence memmove.
  std::memmove(s->buffer + s->fim, origem, n);
  s->fim += n;
  // Fits because YStream_aloca left room for one byte past the new end. Appends keep this NUL,
  // which lets YStream_str hand out a C string.
  s->buffer[s->fim] = '\0';
}

void put_bloco_stream(YStream* eu, const void* bytes, size_t n) { acrescenta(eu, bytes, n); }

// Appends through the parent's slot, then writes to the file once more than the limit is unread.
// Only putBloco comes this way: what YStream_put, YStream_puts and YStream_printf add stays in the
// buffer until a later block passes the limit, or until a flush or close.
void put_bloco_filestream(YStream* eu, const void* bytes, size_t n) {
  const auto* pai = reinterpret_cast<const YStreamRtti*>(g_YFileStream.rtti.pai());
  pai->putBloco(eu, bytes, n);
  auto* f = reinterpret_cast<YFileStream*>(eu);
  if (f->escrita && f->arquivo != nullptr && eu->fim - eu->cursor > YFILESTREAM_LIMITE_FLUSH) YFileStream_flush(f);
}

void destroi_filestream(void* eu) { YFileStream_fechaArquivo(static_cast<YFileStream*>(eu)); }

[[noreturn]] void fim_do_stream() { YOB_THROW(YExc_rtti, "Tentativa de ler ap\xF3s o fim de YStream."); }

// The HTML 4 entity names of Latin-1, in code order.
struct Entidade {
  unsigned char codigo;
  const char* nome;
};
// Searched by code when writing and by name when reading. Codes without an entry, such as 215, are
// written by YStream_putHtmlChar as a number: &#xD7;.
constexpr Entidade k_entidades[] = {
    {34, "quot"},     {38, "amp"},      {60, "lt"},      {62, "gt"},       {165, "yen"},     {169, "copy"},
    {174, "reg"},     {178, "sup2"},    {179, "sup3"},   {185, "sup1"},    {191, "iquest"},  {192, "Agrave"},
    {193, "Aacute"},  {194, "Acirc"},   {195, "Atilde"}, {196, "Auml"},    {197, "Aring"},   {198, "AElig"},
    {199, "Ccedil"},  {200, "Egrave"},  {201, "Eacute"}, {202, "Ecirc"},   {203, "Euml"},    {204, "Igrave"},
    {205, "Iacute"},  {206, "Icirc"},   {207, "Iuml"},   {208, "ETH"},     {209, "Ntilde"},  {210, "Ograve"},
    {211, "Oacute"},  {212, "Ocirc"},   {213, "Otilde"}, {214, "Ouml"},    {216, "Oslash"},  {217, "Ugrave"},
    {218, "Uacute"},  {219, "Ucirc"},   {220, "Uuml"},   {221, "Yacute"},  {222, "THORN"},   {223, "szlig"},
    {224, "agrave"},  {225, "aacute"},  {226, "acirc"},  {227, "atilde"},  {228, "auml"},    {229, "aring"},
    {230, "aelig"},   {231, "ccedil"},  {232, "egrave"}, {233, "eacute"},  {234, "ecirc"},   {235, "euml"},
    {236, "igrave"},  {237, "iacute"},  {238, "icirc"},  {239, "iuml"},    {240, "eth"},     {241, "ntilde"},
    {242, "ograve"},  {243, "oacute"},  {244, "ocirc"},  {245, "otilde"},  {246, "ouml"},    {248, "oslash"},
    {249, "ugrave"},  {250, "uacute"},  {251, "ucirc"},  {252, "uuml"},    {253, "yacute"},  {254, "thorn"},
    {255, "yuml"}};
static_assert(sizeof k_entidades / sizeof k_entidades[0] == 73);

const char* entidade_de(unsigned char c) {
  for (const auto& e : k_entidades)
    if (e.codigo == c) return e.nome;
  return nullptr;
}

// The number of an "&#...;" text, saturated instead of overflowing.
int numero(const char* p, size_t n, int base) {
  // Stops at the first character that is no digit of the base, so no digits give 0. The limit is
  // tested after every digit, so v is at most INT32_MAX before the next multiplication, which a
  // 64-bit long holds. "41" in base 16 goes 4, then 4 * 16 + 1 = 65.
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    int d;
    char c = p[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * base + d;
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int>(v);
}

// Low byte first, the order YStream_putExpandindo reads: 0x0102 is stored as 02 01.
void escreve_u16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Appends a work area with putBloco, then wipes (in safe mode) and frees it
// whether the append succeeds or throws.
void entrega_e_solta(YStream* s, unsigned char* area, const unsigned char* bytes, size_t usados, size_t tamanho) {
  YContextoTry t;
  // The parameters do not change after the frame is set up, so they need no volatile to be valid
  // after a jump back.
  YOB_TRY(t) { YStream_putBloco(s, bytes, usados); }
  YContextoTry_voltaContexto(&t);
  limpa_se_seguro(s, area, tamanho);
  YOB_LIBERA(area);
  yvobj::finaliza_interno(&t);
}

}  // namespace

extern "C" {

YStreamRtti YStream_definicaoRtti = {{YOb_rtti, "YStream", sizeof(YStream), nullptr, destroi_stream},
                                     put_bloco_stream};

const definicaoRtti* YStream_rtti(void) { return &YStream_definicaoRtti.rtti; }
const definicaoRtti* YFileStream_rtti(void) { return &g_YFileStream.rtti; }

// One output byte per input byte, so a converted text keeps its length. The index must be an
// unsigned char, as a plain char may be negative.
const unsigned char tabSemAcentos[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0x59, 0xA6, 0xA7, 0xA8, 0x43, 0xAA, 0xAB, 0xAC, 0xAD, 0x52, 0xAF,
    0xB0, 0xB1, 0x32, 0x33, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0x31, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0x3F,
    0x41, 0x41, 0x41, 0x41, 0x41, 0xC5, 0xC6, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0xD0, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0xD7, 0xD8, 0x55, 0x55, 0x55, 0x55, 0x59, 0xDE, 0xDF,
    0x61, 0x61, 0x61, 0x61, 0x61, 0xE5, 0xE6, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x69, 0x69,
    0xF0, 0x6E, 0x6F, 0x6F, 0x6F, 0x6F, 0x6F, 0xF7, 0xF8, 0x75, 0x75, 0x75, 0x75, 0xFD, 0xFE, 0x79,
};

// Makes room for n bytes in all, not n more, and keeps the contents. The smallest capacity is 32.
// Growth by less than 32 is rounded up to a step of 32: from capacity 32, n = 40 needs 41 and gets
// 64, while n = 100 needs 101 and gets exactly that.
void YStream_aloca(YStream* s, size_t n) {
  if (s == nullptr) return;
  // Leaves room for the two additions of 1 below, for the NUL and for the block's extra byte,
  // which would otherwise wrap round to a tiny size.
  if (n >= SIZE_MAX - 1) YOB_THROW(YExc_rtti, "Falha alocando mem\xF3ria.");
  uint64_t preciso = n + 1 < 32 ? 32 : n + 1;
  if (s->buffer != nullptr && s->capacidade >= preciso) return;
  uint64_t nova = preciso;
  if (s->capacidade != 0 && s->capacidade < preciso && preciso - s->capacidade < 32) nova = s->capacidade + 32;
  if (s->buffer != nullptr && s->capacidade >= nova) return;
  char* novo;
  if (s->buffer == nullptr) {
    novo = static_cast<char*>(YOB_ALOCA(nova + 1));
    // The first block starts as an empty string, so YStream_str has a valid text even before
    // anything is put.
    novo[0] = '\0';
    s->cursor = s->fim = 0;
  } else if (s->modoSeguro) {
    // A realloc would free the old bytes without wiping them.
    novo = static_cast<char*>(YOB_ALOCA(nova + 1));
    // Copies the closing NUL as well, then wipes the old block over its full size, not just its
    // used part.
    std::memcpy(novo, s->buffer, s->fim + 1);
    limpa_se_seguro(s, s->buffer, s->capacidade + 1);
    YOB_LIBERA(s->buffer);
  } else {
    novo = static_cast<char*>(YOB_REALOCA(s->buffer, nova + 1));
  }
  s->buffer = novo;
  s->capacidade = nova;
}

void YStream_put(YStream* s, int byte) {
  char c = static_cast<char>(byte);
  // Goes straight to the append and not through the putBloco slot.
  if (s != nullptr) acrescenta(s, &c, 1);
}

void YStream_puts(YStream* s, const char* texto) {
  if (s != nullptr && texto != nullptr) acrescenta(s, texto, std::strlen(texto));
}

// The one place that calls through the class's slot; YStream_append and the two '~' codecs reach
// it from here, so a file stream can write itself out on each of them.
void YStream_putBloco(YStream* s, const void* bytes, size_t n) {
  if (s != nullptr) classe_de(s)->putBloco(s, bytes, n);
}

void YStream_append(YStream* s, YStream* outro) {
  // Takes all that outro holds, bytes already read included, and leaves its cursor alone. A stream
  // may be appended to itself, since acrescenta works from the offset.
  if (s != nullptr && outro != nullptr && outro->buffer != nullptr) YStream_putBloco(s, outro->buffer, outro->fim);
}

void YStream_vprintf(YStream* s, const char* formato, va_list args) {
  if (s == nullptr || formato == nullptr) return;
  // The loop needs a buffer to write into, even for an empty text.
  if (s->buffer == nullptr) YStream_aloca(s, 1);
  // Formats into the free space and, if the text does not fit, grows and formats again. With
  // capacity 32 and 30 bytes held, 2 are free; a text of 5 is cut, the capacity grows to 64, and
  // the second turn fits.
  for (;;) {
    uint64_t livre = s->capacidade - s->fim;
    va_list copia;
    // Formatting uses up an argument list, so each turn needs a fresh copy; args itself stays
    // unread.
    va_copy(copia, args);
    // One more than the free space, because the block has an extra byte for the NUL beyond its
    // capacity.
    int n = std::vsnprintf(s->buffer + s->fim, livre + 1, formato, copia);
    va_end(copia);
    if (n >= 0 && static_cast<uint64_t>(n) <= livre) {
      s->fim += static_cast<uint64_t>(n);
      return;
    }
    s->buffer[s->fim] = '\0';  // the cut text is not the stream's
    // glibc fails only on texts it can never format; growing again would
    // never end.
    if (n < 0) YOB_THROW(YExc_rtti, "Falha formatando texto.");
    YStream_aloca(s, s->fim + static_cast<size_t>(n));
  }
}

void YStream_printf(YStream* s, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YStream_vprintf(s, formato, args);
  va_end(args);
}

void YStream_p_vprintf(YStream* s, const char* formato, va_list* args) {
  if (args != nullptr) YStream_vprintf(s, formato, *args);
}

// Replaces the contents and starts reading at the front. Null bytes just empty the stream.
void YStream_vaiLer(YStream* s, const void* bytes, size_t n) {
  if (s == nullptr) return;
  int64_t proprio = bytes != nullptr ? deslocamento_proprio(s, bytes) : -1;
  if (proprio >= 0) {
    // Bytes from the stream's own buffer are moved to the front before anything is cleared; a
    // clear first would overwrite the first byte with NUL. The n bytes must lie wholly inside the
    // buffer, as nothing is grown here.
    std::memmove(s->buffer, s->buffer + proprio, n);
    s->cursor = 0;
    s->fim = n;
    s->buffer[n] = '\0';
    return;
  }
  YStream_clear(s);
  acrescenta(s, bytes, n);
}

int YStream_get(YStream* s) {
  if (s == nullptr || s->buffer == nullptr || s->cursor >= s->fim) fim_do_stream();
  // Through unsigned char, so byte 0xFF comes back as 255 and not as -1. The end is an exception,
  // not a return value.
  return static_cast<unsigned char>(s->buffer[s->cursor++]);
}

int YStream_peek(YStream* s) {
  if (s == nullptr || s->buffer == nullptr || s->cursor >= s->fim) fim_do_stream();
  return static_cast<unsigned char>(s->buffer[s->cursor]);
}

int64_t YStream_disponiveis(YStream* s) {
  if (s == nullptr) return 0;
  // Unlike YStream_tam, which returns the negative difference, a cursor past the end throws here.
  if (s->cursor > s->fim) YOB_THROW(YExc_rtti, "tamanho negativo!?");
  return static_cast<int64_t>(s->fim - s->cursor);
}

// Gives what is there, up to n, and moves the cursor by that much: with 3 bytes unread and n = 10
// it returns 3. At the end it answers 0 where YStream_get would throw.
size_t YStream_getBloco(YStream* s, void* buffer, size_t n) {
  if (s == nullptr || buffer == nullptr || s->buffer == nullptr || s->cursor >= s->fim) return 0;
  size_t k = s->fim - s->cursor < n ? s->fim - s->cursor : n;
  std::memcpy(buffer, s->buffer + s->cursor, k);
  s->cursor += k;
  return k;
}

int64_t YStream_tam(YStream* s) {
  return s != nullptr ? static_cast<int64_t>(s->fim) - static_cast<int64_t>(s->cursor) : 0;
}

// Points at the unread part inside the buffer itself, so it stops being valid when the stream
// grows, is detached or is released.
char* YStream_str(YStream* s) { return s != nullptr && s->buffer != nullptr ? s->buffer + s->cursor : nullptr; }

// The whole contents from the first byte, whatever the cursor; YSocket_envia relies on that to
// send bytes already read. The pointer is bound to the buffer as in YStream_str.
char* YStream_strTam(YStream* s, uint64_t* tamanho) {
  if (tamanho != nullptr) *tamanho = s != nullptr && s->buffer != nullptr ? s->fim : 0;
  return s != nullptr ? s->buffer : nullptr;
}

void YStream_clear(YStream* s) {
  if (s == nullptr) return;
  // The block and its capacity are kept for the next use.
  s->cursor = s->fim = 0;
  if (s->buffer != nullptr) s->buffer[0] = '\0';
}

void YStream_rewind(YStream* s) {
  if (s != nullptr) s->cursor = 0;
}

// Hands the unread part over as a new NUL-terminated block that the caller must free, and leaves
// the stream without a buffer. An empty stream gives an empty string; only a null stream gives
// null.
char* YStream_detach(YStream* s) {
  if (s == nullptr) return nullptr;
  size_t n = s->buffer != nullptr && s->fim > s->cursor ? s->fim - s->cursor : 0;
  char* bloco = static_cast<char*>(YOB_ALOCA(n + 1));
  if (n > 0) std::memcpy(bloco, s->buffer + s->cursor, n);
  bloco[n] = '\0';
  solta_buffer(s);
  return bloco;
}

int YStream_vscanf(YStream* s, const char* formato, va_list args) {
  if (s == nullptr || s->buffer == nullptr || formato == nullptr) return 0;
  // Scans from the first byte of the buffer, not from the cursor, and leaves the cursor where it
  // was.
  return std::vsscanf(s->buffer, formato, args);
}

int YStream_scanf(YStream* s, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  int n = YStream_vscanf(s, formato, args);
  va_end(args);
  return n;
}

int YStream_p_vscanf(YStream* s, const char* formato, va_list* args) {
  return args != nullptr ? YStream_vscanf(s, formato, *args) : 0;
}

void YStream_setModoSeguro(YStream* s, int modo) {
  // Takes effect from the next growth or release on. Blocks already given up by earlier growth are
  // not wiped, so set it before putting the contents.
  if (s != nullptr) s->modoSeguro = modo;
}

void YStream_putHtmlChar(YStream* s, int c) {
  auto b = static_cast<unsigned char>(c);
  // The name comes first, so the markup characters quot, amp, lt and gt are escaped as well as the
  // accented letters: 233 gives &eacute;. Other bytes from 128 up become a hexadecimal number, and
  // the rest go out unchanged.
  if (const char* nome = entidade_de(b))
    YStream_printf(s, "&%s;", nome);
  else if (b >= 128)
    YStream_printf(s, "&#x%02X;", b);
  else
    YStream_put(s, b);
}

void YStream_putHtmlString(YStream* s, const char* texto) {
  if (texto == nullptr) return;
  for (const char* p = texto; *p != '\0'; ++p) YStream_putHtmlChar(s, *p);
}

int YStream_getHtmlChar(YStream* s) {
  // Reads one character, or one whole escape; a plain byte is returned as it is. Because numbers
  // are accepted, the result may be larger than 255.
  int b = YStream_get(s);
  if (b != '&') return b;
  const char* inicio = s->buffer + s->cursor;
  // Searches only the unread bytes. Without a ';' the call throws with the '&' already consumed.
  const char* fim = static_cast<const char*>(std::memchr(inicio, ';', s->fim - s->cursor));
  if (fim == nullptr) YOB_THROW(YExc_rtti, "Faltou finalizador na seq\xFC\xEAncia de escape.");
  size_t n = static_cast<size_t>(fim - inicio);
  // The cursor passes the ';' before the name is checked, so after an unknown name the next read
  // starts behind the escape. inicio stays valid, as nothing here grows the buffer.
  s->cursor += n + 1;
  if (n > 0 && inicio[0] == '#') {
    // For "&#x41;" the text is "#x41", n is 4, and the two digits "41" give 65; for "&#65;" it is
    // "#65" and the digits start one place earlier.
    if (n > 1 && (inicio[1] == 'x' || inicio[1] == 'X')) return numero(inicio + 2, n - 2, 16);
    return numero(inicio + 1, n - 1, 10);
  }
  // Case counts: "Eacute" is 201 and "eacute" is 233. The comparison covers only the n characters
  // given, so a shortened name takes the first entry that starts with it, and the table's order
  // matters.
  for (const auto& e : k_entidades)
    if (std::strlen(e.nome) >= n && std::strncmp(e.nome, inicio, n) == 0) return e.codigo;
  YOB_THROW(YExc_rtti, "Seq\xFC\xEAncia de escape inv\xE1lida.");
}

void YStream_putTirandoAcentos(YStream* s, const char* texto) {
  if (texto == nullptr) return;
  for (const char* p = texto; *p != '\0'; ++p) YStream_put(s, tabSemAcentos[static_cast<unsigned char>(*p)]);
}

// Writes literals and back references. A reference is '~', a length byte and a two-byte position
// counted from the start of the input; a literal '~' is followed by 0. For "abcdefabcdef" the
// first six bytes go out as they are and the rest becomes '~', 6, 0, 0, ten bytes in all.
void YStream_putComprimindo(YStream* s, const void* bytes, size_t n) {
  if (s == nullptr) return;
  if (n > YSTREAM_MAX_COMPRIMIR) YOB_THROW(YExc_rtti, "Buffer grande demais.");
  if (n == 0 || bytes == nullptr) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  // One block: per input position the next position holding the same byte
  // (first, for its alignment), then the tokens (at most two bytes per input
  // byte).
  constexpr uint32_t nenhum = UINT32_MAX;
  // Four bytes of table and two of output per input byte, so 1000 bytes take 6000. Two is the
  // worst case, reached by an input made only of '~'; a reference writes 4 bytes for at least 5.
  size_t tamanho = n * sizeof(uint32_t) + 2 * n;
  auto* area = static_cast<unsigned char*>(YOB_ALOCA(tamanho));
  auto* proxima = reinterpret_cast<uint32_t*>(area);
  unsigned char* out = area + n * sizeof(uint32_t);
  // Head and tail of a chain for each byte value: primeira is where a search starts, ultima where
  // the next position is linked.
  uint32_t primeira[256];
  uint32_t ultima[256];
  for (int b = 0; b < 256; ++b) primeira[b] = ultima[b] = nenhum;
  size_t k = 0;
  size_t i = 0;
  while (i < n) {
    // The longest earlier match, the lowest position winning a tie; once a
    // position's bound cannot beat the best, no later one can.
    size_t melhor = 0;
    size_t onde = 0;
    for (uint32_t j = primeira[in[i]]; j != nenhum; j = proxima[j]) {
      // A match may not run into the position being coded, since the expander copies only finished
      // bytes, nor past the end of the input. For a fixed i this bound cannot grow as j rises,
      // which is what makes the break right.
      size_t limite = i - j < n - i ? i - j : n - i;
      if (limite <= melhor) break;
      size_t c = 1;
      while (c < limite && in[j + c] == in[i + c]) ++c;
      if (c > melhor) {
        melhor = c;
        onde = j;
      }
    }
    size_t anda;
    // A reference costs four bytes, so a match of four would save nothing. The length has one
    // byte, so a longer match is cut at 255 and the search goes on from there.
    if (melhor >= 5) {
      anda = melhor > 255 ? 255 : melhor;
      out[k++] = '~';
      out[k++] = static_cast<unsigned char>(anda);
      escreve_u16(out + k, static_cast<unsigned>(onde));
      k += 2;
    } else {
      anda = 1;
      out[k++] = in[i];
      // Length 0 cannot be a real match, so it is free to mark a literal '~'.
      if (in[i] == '~') out[k++] = 0;
    }
    // Every position passed over is linked, not just the first of a match, so later matches may
    // start in the middle of it. Linking in rising order keeps each chain sorted, which the search
    // needs.
    for (size_t p = i; p < i + anda; ++p) {
      proxima[p] = nenhum;
      if (ultima[in[p]] == nenhum)
        primeira[in[p]] = static_cast<uint32_t>(p);
      else
        proxima[ultima[in[p]]] = static_cast<uint32_t>(p);
      ultima[in[p]] = static_cast<uint32_t>(p);
    }
    i += anda;
  }
  // Only the tokens are appended. The two-byte expanded length that YStream_putExpandindo expects
  // in front is not written here.
  entrega_e_solta(s, area, out, k, tamanho);
}

// Undoes YStream_putComprimindo for a block that starts with the expanded length, low byte first:
// 12 is stored as 0C 00. The length of the input is not passed, so the caller must hold all the
// tokens that make up that many bytes.
void YStream_putExpandindo(YStream* s, const void* bloco) {
  if (s == nullptr || bloco == nullptr) return;
  const auto* p = static_cast<const unsigned char*>(bloco);
  size_t total = p[0] | (static_cast<size_t>(p[1]) << 8);
  p += 2;
  if (total == 0) return;
  auto* out = static_cast<unsigned char*>(YOB_ALOCA(total));
  size_t feito = 0;
  bool bom = true;
  while (feito < total) {
    unsigned char c = *p++;
    if (c != '~') {
      out[feito++] = c;
      continue;
    }
    size_t n = *p++;
    if (n == 0) {
      out[feito++] = '~';
      continue;
    }
    size_t origem = p[0] | (static_cast<size_t>(p[1]) << 8);
    p += 2;
    // The source must be bytes already written and the result must fit. The first condition also
    // keeps the two ranges apart, so memcpy is allowed.
    if (origem + n > feito || feito + n > total) {
      bom = false;
      break;
    }
    std::memcpy(out + feito, out + origem, n);
    feito += n;
  }
  // The work area is released before the throw, which jumps and would otherwise lose it. The
  // stream has received nothing yet, so a malformed block leaves its contents as they were.
  if (!bom) {
    limpa_se_seguro(s, out, total);
    YOB_LIBERA(out);
    YOB_THROW(YExc_rtti, "Bloco comprimido mal formado.");
  }
  entrega_e_solta(s, out, out, total, total);
}

// ---- File stream ----

void YFileStream_abreArquivo(YFileStream* f, const char* caminho, const char* modo) {
  if (f == nullptr) return;
  // A file still open is flushed and closed first; if that throws, the new one is not opened.
  if (f->arquivo != nullptr) YFileStream_fechaArquivo(f);
  FILE* a = caminho != nullptr && modo != nullptr ? std::fopen(caminho, modo) : nullptr;
  if (a == nullptr) {
    // The text with path and mode is prepared first, and the throw then passes no text of its own.
    YContextoTry_printf("Falha abrindo arquivo \"%s\" no modo \"%s\".", caminho != nullptr ? caminho : "(null)",
                        modo != nullptr ? modo : "(null)");
    YOB_THROW(YExcIOError_rtti, nullptr);
  }
  // The stream is the buffer; without a second one in stdio a failed write
  // leaves in the stream exactly the bytes that did not reach the file.
  std::setvbuf(a, nullptr, _IONBF, 0);
  f->arquivo = a;
  // Append and update modes write as well; without them a stream opened
  // for appending would drop everything put into it.
  f->escrita = std::strpbrk(modo, "wWaA+") != nullptr ? 1 : 0;
}

// Writes the unread part of the buffer. It does nothing for a closed file or one opened only for
// reading, so the buffer then keeps its bytes.
void YFileStream_flush(YFileStream* f) {
  if (f == nullptr || f->arquivo == nullptr || !f->escrita) return;
  YStream* s = &f->stream;
  size_t n = s->buffer != nullptr && s->fim > s->cursor ? s->fim - s->cursor : 0;
  if (n > 0) {
    size_t escritos = std::fwrite(s->buffer + s->cursor, 1, n, f->arquivo);
    // What went out is no longer the stream's, so a retry does not write it twice.
    s->cursor += escritos;
    if (escritos < n) YOB_THROW(YExcIOError_rtti, "Falha escrevendo em arquivo.");
  }
  // Reached only when all of it went out.
  YStream_clear(s);
  std::fflush(f->arquivo);
}

// The flush runs inside a frame so that the file is closed even when the flush throws. Closing
// twice is harmless, since the second call finds no file.
void YFileStream_fechaArquivo(YFileStream* f) {
  if (f == nullptr || f->arquivo == nullptr) return;
  YContextoTry t;
  YOB_TRY(t) { YFileStream_flush(f); }
  YContextoTry_voltaContexto(&t);
  std::fclose(f->arquivo);
  // Cleared before the frame ends, so that a later close or the destructor does not close the same
  // file again.
  f->arquivo = nullptr;
  f->escrita = 0;
  yvobj::finaliza_interno(&t);
}

size_t YFileStream_getBloco(YFileStream* f, void* buffer, size_t n) {
  if (f == nullptr || buffer == nullptr) return 0;
  // With a file open, the bytes come straight from it and the stream's buffer and cursor are not
  // touched; fewer than n come back at the end of the file. Without a file the buffer is read
  // instead.
  if (f->arquivo != nullptr) return std::fread(buffer, 1, n, f->arquivo);
  return YStream_getBloco(&f->stream, buffer, n);
}

}  // extern "C"
