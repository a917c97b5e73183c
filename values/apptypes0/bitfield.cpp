// Bit fields in both bit orders, their log renderings, and boolean tables.
#include "bitfield.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dynstr.h"

namespace {

// A list ends at width 0; a negative width cannot be a field either.
bool is_field(const YBTFIELD_campo* f) { return f != nullptr && f->largura > 0; }

// Bit 10 is the third bit of byte 1: its mask is 0x04 in the plain order and 0x20 in the big
// order.
template <bool Big>
unsigned char mask_of(int n) {
  return static_cast<unsigned char>(1u << (Big ? 7 - n % 8 : n % 8));
}

template <bool Big>
bool test_bit(const void* bits, int n) {
  if (bits == nullptr) return false;
  return (static_cast<const unsigned char*>(bits)[n / 8] & mask_of<Big>(n)) != 0;
}

// Changes only the addressed bit; the other seven keep their values, so neighbouring fields that
// share a byte survive.
template <bool Big>
unsigned char* set_bit(void* bits, int n, bool on) {
  if (bits == nullptr) return nullptr;
  unsigned char* p = static_cast<unsigned char*>(bits) + n / 8;
  if (on) {
    *p = static_cast<unsigned char>(*p | mask_of<Big>(n));
  } else {
    *p = static_cast<unsigned char>(*p & ~mask_of<Big>(n));
  }
  return p;
}

// Position in the bit string of bit i of a field: the big order writes the
// field's most significant bit first.
template <bool Big>
int position(int start, int width, int i) {
  // For a field of width 3 at 4, value bit 0 goes to position 6 in the big order and to position 4
  // in the plain order.
  return Big ? start + width - 1 - i : start + i;
}

template <bool Big>
void put_field(const void* value, void* bits, int start, int width) {
  if (value == nullptr || bits == nullptr) return;
  const auto* v = static_cast<const unsigned char*>(value);
  // The value is read from its lowest bit up in either order; only the position in the string
  // depends on Big. Going bit by bit lets a field cross byte boundaries and be wider than 64 bits.
  for (int i = 0; i < width; ++i) set_bit<Big>(bits, position<Big>(start, width, i), (v[i / 8] >> (i % 8)) & 1);
}

template <bool Big>
void get_field(void* value, const void* bits, int start, int width) {
  if (value == nullptr || bits == nullptr) return;
  // The value is written with set_bit<false> even for the big order, because records hold
  // little-endian integers either way. Bits from width upwards are not touched.
  for (int i = 0; i < width; ++i) set_bit<false>(value, i, test_bit<Big>(bits, position<Big>(start, width, i)));
}

template <bool Big>
void pack(void* bits, const YBTFIELD_campo* list, const void* record) {
  if (bits == nullptr || record == nullptr) return;
  int start = 0;
  // The width is added before the list advances, so start is the sum of the widths already passed:
  // after fields of 3 and 5 bits the next begins at bit 8.
  for (; is_field(list); start += list->largura, ++list)
    put_field<Big>(static_cast<const unsigned char*>(record) + list->deslocamento, bits, start, list->largura);
}

template <bool Big>
void unpack(void* record, const void* bits, const YBTFIELD_campo* list) {
  if (bits == nullptr || record == nullptr) return;
  int start = 0;
  for (; is_field(list); start += list->largura, ++list)
    get_field<Big>(static_cast<unsigned char*>(record) + list->deslocamento, bits, start, list->largura);
}

// Copies the buffer's text: at most size characters, a NUL only when it fits.
void copy_out(char* dst, int size, DYNSTR* b) {
  std::size_t len = DYNSTR_tam(b);
  // size must be positive, which render checks first; a negative one would turn into a huge length
  // here.
  std::size_t room = static_cast<std::size_t>(size);
  std::size_t n = len < room ? len : room;
  std::memcpy(dst, DYNSTR_str(b), n);
  if (n < room) dst[n] = '\0';
}

// Calls each with the buffer, the field's index, its first bit and its width. A false answer ends
// the loop and skips the copy, so dst stays empty rather than holding half a text, and the buffer
// is released either way.
template <typename Render>
void render(char* dst, int size, const YBTFIELD_campo* list, Render&& each) {
  if (dst == nullptr || size <= 0) return;
  dst[0] = '\0';
  DYNSTR* b = nullptr;
  if (DYNSTR_cria(&b) != 0 || b == nullptr) return;
  int start = 0;
  bool ok = true;
  for (int k = 0; ok && is_field(list); start += list->largura, ++list, ++k) ok = each(b, k, start, list->largura);
  if (ok) copy_out(dst, size, b);
  DYNSTR_destroi(b);
}

template <bool Big>
void render_bits(char* dst, int size, const void* bits, const YBTFIELD_campo* list) {
  render(dst, size, list, [bits](DYNSTR* b, int, int start, int width) {
    // Prints the bits in string order. A 3-bit field of value 6 shows as "110." in the big order
    // but "011." in the plain order, where the lowest bit comes first.
    for (int i = 0; i < width; ++i)
      if (DYNSTR_putc(b, test_bit<Big>(bits, start + i) ? '1' : '0') != 0) return false;
    return DYNSTR_putc(b, '.') == 0;
  });
}

template <bool Big>
void render_values(char* dst, int size, const void* bits, const YBTFIELD_campo* list) {
  render(dst, size, list, [bits](DYNSTR* b, int k, int start, int width) {
    char value[24] = "muitos bits";
    // v has 8 bytes, so a wider field would be written past its end; such a field keeps the text
    // set above.
    if (width <= 64) {
      // Must start as zeros, since get_field leaves the bits above the width alone and all 64 go
      // into the number.
      unsigned char v[8] = {};
      get_field<Big>(v, bits, start, width);
      uint64_t n = 0;
      for (int i = 8; i-- > 0;) n = n << 8 | v[i];
      std::snprintf(value, sizeof value, "%llu", static_cast<unsigned long long>(n));
    }
    return DYNSTR_printf(b, "%s[%d;%db]=%s", k == 0 ? "" : " ", k, width, value) == 0;
  });
}

bool in_range(const TABBOOL* t, int i) {
  // The subtraction is done in 64 bits because an int could overflow: index 2147483647 with base
  // -1 is 2147483648 places in.
  int64_t rel = static_cast<int64_t>(i) - t->base;
  return rel >= 0 && rel < t->quantos;
}

void write_flag(TABBOOL* t, int i, bool on) {
  // Checking the range before allocating also guarantees that quantos is at least 1, so the byte
  // count below is never 0.
  if (t == nullptr || !in_range(t, i)) return;
  if (t->bits == nullptr) {
    std::size_t n = (static_cast<std::size_t>(t->quantos) + 7) / 8;
    auto* p = static_cast<unsigned char*>(std::malloc(n));
    if (p == nullptr) return;
    // Every flag starts at the default, so those not yet written go on answering as they did
    // before the bytes existed.
    std::memset(p, t->padrao ? 0xFF : 0x00, n);
    t->bits = p;
  }
  set_bit<false>(t->bits, static_cast<int>(static_cast<int64_t>(i) - t->base), on);
}

}  // namespace

extern "C" {

int YBTFIELD_total_de_bits(const YBTFIELD_campo* lista) {
  int n = 0;
  for (; is_field(lista); ++lista) n += lista->largura;
  return n;
}

// Rounds up to whole bytes: 9 bits give (9 + 7) / 8 = 2, and an empty list gives 0.
int YBTFIELD_total_de_bytes(const YBTFIELD_campo* lista) { return (YBTFIELD_total_de_bits(lista) + 7) / 8; }

void YBTFIELD_monta_dados(void* bits, const YBTFIELD_campo* lista, const void* registro) {
  pack<false>(bits, lista, registro);
}
void YBTFIELD_extrai_dados(void* registro, const void* bits, const YBTFIELD_campo* lista) {
  unpack<false>(registro, bits, lista);
}
void YBTFIELD_monta_campo(const void* valor, void* bits, int inicio, int largura) {
  put_field<false>(valor, bits, inicio, largura);
}
void YBTFIELD_extrai_campo(void* valor, const void* bits, int inicio, int largura) {
  get_field<false>(valor, bits, inicio, largura);
}
unsigned char* YBTFIELD_seta_bit(void* bits, int n) { return set_bit<false>(bits, n, true); }
unsigned char* YBTFIELD_reseta_bit(void* bits, int n) { return set_bit<false>(bits, n, false); }
int YBTFIELD_testa_bit(const void* bits, int n) { return test_bit<false>(bits, n) ? 1 : 0; }
void YBTFIELD_depura_binario(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista) {
  render_bits<false>(dst, dst_size, bits, lista);
}
void YBTFIELD_depura_conteudo(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista) {
  render_values<false>(dst, dst_size, bits, lista);
}

void YBTFIELD_big_monta_dados(void* bits, const YBTFIELD_campo* lista, const void* registro) {
  pack<true>(bits, lista, registro);
}
void YBTFIELD_big_extrai_dados(void* registro, const void* bits, const YBTFIELD_campo* lista) {
  unpack<true>(registro, bits, lista);
}
void YBTFIELD_big_monta_campo(const void* valor, void* bits, int inicio, int largura) {
  put_field<true>(valor, bits, inicio, largura);
}
void YBTFIELD_big_extrai_campo(void* valor, const void* bits, int inicio, int largura) {
  get_field<true>(valor, bits, inicio, largura);
}
unsigned char* YBTFIELD_big_seta_bit(void* bits, int n) { return set_bit<true>(bits, n, true); }
unsigned char* YBTFIELD_big_reseta_bit(void* bits, int n) { return set_bit<true>(bits, n, false); }
int YBTFIELD_big_testa_bit(const void* bits, int n) { return test_bit<true>(bits, n) ? 1 : 0; }
void YBTFIELD_big_depura_binario(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista) {
  render_bits<true>(dst, dst_size, bits, lista);
}
void YBTFIELD_big_depura_conteudo(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista) {
  render_values<true>(dst, dst_size, bits, lista);
}

// Has to run before the other calls on a table: they take a non-null bits as an allocated array,
// so an unset pointer would be written through or freed.
void TABBOOL_cria(TABBOOL* t, int quantos, int base, int padrao) {
  if (t == nullptr) return;
  t->bits = nullptr;
  t->quantos = quantos;
  t->base = base;
  t->padrao = static_cast<unsigned char>(padrao);
}

void TABBOOL_destroi(TABBOOL* t) {
  if (t == nullptr) return;
  std::free(t->bits);
  // With the pointer null a second call does no harm, and a later write allocates afresh from the
  // quantos, base and padrao that remain.
  t->bits = nullptr;
}

void TABBOOL_seta(TABBOOL* t, int indice) { write_flag(t, indice, true); }
// Clearing also allocates on the first write, which is needed when the default is set and one flag
// must differ from it.
void TABBOOL_reseta(TABBOOL* t, int indice) { write_flag(t, indice, false); }

int TABBOOL_testa(const TABBOOL* t, int indice) {
  if (t == nullptr) return 0;
  // The default is returned as it was stored, so it can be a nonzero number other than 1.
  if (t->bits == nullptr || !in_range(t, indice)) return t->padrao;
  return test_bit<false>(t->bits, static_cast<int>(static_cast<int64_t>(indice) - t->base)) ? 1 : 0;
}

}  // extern "C"

// Pins two adjacent 32-bit members without padding, so a change to the layout of field lists stops
// the build.
static_assert(sizeof(YBTFIELD_campo) == 8 && offsetof(YBTFIELD_campo, deslocamento) == 4);
