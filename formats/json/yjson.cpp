// The JSON tree: node creation, release, look-up, editing and the printer.
#include <strings.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "json.h"
#include "json_internal.hpp"
#include "yv_boundary.hpp"

// Arena::carva moves its front pointer by this size for each node, so a multiple of 8 also keeps
// the next node aligned. A field added to YJSON has to fit the 64 bytes or this stops the build.
static_assert(sizeof(YJSON) == 64, "node layout");
static_assert(offsetof(YJSON, tipo) == 8 && offsetof(YJSON, value) == 16 &&
                  offsetof(YJSON, proximo) == 40 && offsetof(YJSON, anterior) == 48 &&
                  offsetof(YJSON, filho) == 56,
              "node field order");

namespace {

// calloc leaves links, key, value and alocacao at zero. The zero alocacao is what tells destroi
// that the node and its texts came from malloc and not from an arena.
YJSON* novo_no(uint32_t tipo) {
  auto* n = static_cast<YJSON*>(std::calloc(1, sizeof(YJSON)));
  if (n != nullptr) n->tipo = tipo;
  return n;
}

bool tem_texto(uint32_t t) {
  return t == YJSON_T_STRING || t == YJSON_T_NUMERO_TEXTO || t == YJSON_T_BINFIXO;
}
bool eh_container(const YJSON* n) {
  return n != nullptr && (n->tipo == YJSON_T_ARRAY || n->tipo == YJSON_T_OBJECT);
}

// A null texto gives a node without text, not a failure; null comes back only when memory runs
// out, and then the half-made node is already freed.
YJSON* no_com_texto(uint32_t tipo, const char* texto) {
  YJSON* n = novo_no(tipo);
  if (n == nullptr || texto == nullptr) return n;
  n->value.texto = strdup(texto);
  if (n->value.texto == nullptr) {
    std::free(n);
    return nullptr;
  }
  return n;
}

YJSON* ultimo_filho(YJSON* pai) {
  YJSON* c = pai->filho;
  while (c != nullptr && c->proximo != nullptr) c = c->proximo;
  return c;
}

// Walks to the last child on each call, so filling a long list this way costs quadratic time;
// copia and anexa_apos keep the last child at hand instead. The node's old links are overwritten,
// so it must not still hang in another list.
void anexa(YJSON* pai, YJSON* no) {
  no->proximo = nullptr;
  no->anterior = ultimo_filho(pai);
  if (no->anterior == nullptr)
    pai->filho = no;
  else
    no->anterior->proximo = no;
}

// The neighbours are joined before the node's own links are cleared, as those links are the only
// way to reach them. Clearing them matters: destroi follows proximo, so a detached node that kept
// it would take its former siblings along when freed.
void desliga(YJSON* pai, YJSON* no) {
  if (no->anterior != nullptr)
    no->anterior->proximo = no->proximo;
  else
    pai->filho = no->proximo;
  if (no->proximo != nullptr) no->proximo->anterior = no->anterior;
  no->proximo = no->anterior = nullptr;
}

// Puts novo where velho stands in pai's list; velho leaves with no siblings.
void substitui(YJSON* pai, YJSON* velho, YJSON* novo) {
  novo->anterior = velho->anterior;
  novo->proximo = velho->proximo;
  if (novo->anterior != nullptr)
    novo->anterior->proximo = novo;
  else
    pai->filho = novo;
  if (novo->proximo != nullptr) novo->proximo->anterior = novo;
  velho->proximo = velho->anterior = nullptr;
}

// The new key is copied before the old one is released, so nome may point at the node's own key,
// and a failed copy leaves the node as it was. The new key comes from malloc, hence ALOC_NOME is
// cleared.
bool troca_chave(YJSON* no, const char* nome) {
  char* c = strdup(nome);
  if (c == nullptr) return false;
  yvjson::libera_texto(no->nome, (no->alocacao & yvjson::ALOC_NOME) != 0);
  no->nome = c;
  no->alocacao &= ~yvjson::ALOC_NOME;
  return true;
}

// Keys compare without regard to case and the first match wins: with "Total" and "total" both
// present, either spelling finds whichever stands first. Children without a key are passed over.
YJSON* membro(const YJSON* pai, const char* nome) {
  if (pai == nullptr || nome == nullptr) return nullptr;
  for (YJSON* c = pai->filho; c != nullptr; c = c->proximo)
    if (c->nome != nullptr && strcasecmp(c->nome, nome) == 0) return c;
  return nullptr;
}

// Counts down along the list, so the cost grows with indice; a negative index or one past the end
// gives null.
YJSON* item(const YJSON* pai, int indice) {
  if (pai == nullptr || indice < 0) return nullptr;
  YJSON* c = pai->filho;
  while (c != nullptr && indice-- > 0) c = c->proximo;
  return c;
}

// ---- The printer ----

// The printed text, grown by doubling in one malloc'd area that becomes the
// answer; a failed growth is remembered and the text given up.
class Saida {
 public:
  ~Saida() { std::free(ini_); }
  bool ok() const { return ok_; }
  std::size_t tamanho() const { return static_cast<std::size_t>(p_ - ini_); }
  // Room for n more bytes; false once memory failed.
  bool cabe(std::size_t n) {
    if (static_cast<std::size_t>(fim_ - p_) >= n) return true;
    return cresce(n);
  }
  void poe(char c) {
    if (p_ != fim_ || cresce(1)) *p_++ = c;
  }
  void poe(const char* t, std::size_t n) {
    if (n == 0 || !cabe(n)) return;
    std::memcpy(p_, t, n);
    p_ += n;
  }
  void poe(const char* t) { poe(t, std::strlen(t)); }
  void repete(char c, std::size_t n) {
    if (n == 0 || !cabe(n)) return;
    std::memset(p_, c, n);
    p_ += n;
  }
  // The unchecked tail of cabe(): callers that asked for room write here.
  char*& cursor() { return p_; }
  // The text with its NUL and `reserva` spare bytes after it, now the
  // caller's; null when memory failed.
  char* entrega(std::size_t reserva) {
    // The room is asked for before ini_ is read, since growth may move the text. Clearing ini_
    // then keeps the destructor from freeing what the caller now owns; p_ and fim_ still point
    // into it, so the object must not be written to afterwards.
    if (!ok_ || !cabe(1 + reserva)) return nullptr;
    *p_ = '\0';
    char* t = ini_;
    ini_ = nullptr;
    return t;
  }

 private:
  bool cresce(std::size_t n) {
    if (!ok_) return false;
    const std::size_t usado = tamanho();
    std::size_t cap = static_cast<std::size_t>(fim_ - ini_);
    // Starts at 4096 bytes and doubles until the request fits: with 4000 bytes used and 5000
    // wanted, 4096 goes to 8192 (4192 free) and then to 16384.
    cap = cap < 4096 ? 4096 : cap;
    while (cap - usado < n) cap *= 2;
    // On the first call ini_ is null and realloc acts as malloc. On failure the old area stays
    // valid and still belongs to ini_, so the destructor frees it.
    char* m = static_cast<char*>(std::realloc(ini_, cap));
    if (m == nullptr) {
      ok_ = false;
      return false;
    }
    ini_ = m;
    p_ = m + usado;
    fim_ = m + cap;
    return true;
  }
  char* ini_ = nullptr;
  char* p_ = nullptr;
  char* fim_ = nullptr;
  bool ok_ = true;
};

// How each byte of a string or key is written: 0 as it stands, else the
// length of its escape.
struct Escapes {
  unsigned char tam[256];
  char texto[256][6];
};
constexpr Escapes monta_escapes() {
  Escapes e{};
  const char hex[] = "0123456789ABCDEF";
  for (int c = 0; c < 256; ++c) {
    auto curto = [&](char letra) {
      e.tam[c] = 2;
      e.texto[c][0] = '\\';
      e.texto[c][1] = letra;
    };
    switch (c) {
      case 8: curto('b'); break;
      case 9: curto('t'); break;
      case 10: curto('n'); break;
      case 12: curto('f'); break;
      case 13: curto('r'); break;
      case '"': curto('"'); break;
      case '/': curto('/'); break;
      case '\\': curto('\\'); break;
      default:
        if (c < 32 || c >= 128) {
          e.tam[c] = 6;
          const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
          for (int i = 0; i < 6; ++i) e.texto[c][i] = u[i];
        }
    }
  }
  return e;
}
constexpr Escapes kEscapes = monta_escapes();

// Copies the longest run of plain bytes at once and then one escape, so a"b goes out as a, \" and
// b between the outer quotes. The zero byte has an entry in the table too, so the end of the text
// is tested before the look-up.
void escapa(Saida& out, const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  out.poe('"');
  for (;;) {
    const unsigned char* q = p;
    while (*q != 0 && kEscapes.tam[*q] == 0) ++q;
    if (q != p) out.poe(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
    if (*q == 0) break;
    out.poe(kEscapes.texto[*q], kEscapes.tam[*q]);
    p = q + 1;
  }
  out.poe('"');
}

// Written with to_chars so that the POS's locale cannot turn the point into
// a comma; the forms are those of "%.0f", "%f" and "%e".
void imprime_double(Saida& out, double v) {
  if (!std::isfinite(v)) {
    out.poe("null", 4);  // JSON has no spelling for these; keeps the text parseable
    return;
  }
  char buf[64];
  std::to_chars_result r;
  // Whole values, and those at most this far above one, print without decimals: 3.0 gives 3. Of
  // the rest, 2.5 gives 2.500000, while 1e-7 falls outside the fixed range and gives 1.000000e-07.
  if (v - std::floor(v) <= 2.220446049250313e-16) {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::fixed, 0);
    // A whole number too long for the 64-byte text keeps every significant
    // digit in exponent form instead.
    if (r.ec != std::errc{}) r = std::to_chars(buf, buf + 63, v, std::chars_format::scientific, 16);
  } else if (std::fabs(v) >= 1e-6 && std::fabs(v) <= 1e9) {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::fixed, 6);
  } else {
    r = std::to_chars(buf, buf + 63, v, std::chars_format::scientific, 6);
  }
  out.poe(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The magnitude's digits: the low word alone (the usual case) without the
// large-decimal writer.
void imprime_inteiro(Saida& out, const YJSON* n) {
  static const unsigned char kZeros[10] = {};
  if (std::memcmp(n->value.bin + 8, kZeros, 10) == 0) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | n->value.bin[i];
    // Twenty digits are the most a 64-bit value can have. The room must be secured before cursor()
    // is taken, because growth may move the text; assigning through the returned reference
    // advances the write position.
    if (!out.cabe(20)) return;
    out.cursor() = std::to_chars(out.cursor(), out.cursor() + 20, v).ptr;
    return;
  }
  char d[48];
  BINQ18 m;
  std::memcpy(&m, n->value.bin, sizeof m);
  out.poe(BINQ18_btoa(d, &m));
}

// Recurses once for each level of nesting, with prof setting the indent. When formatted, the first
// child gets a blank where later ones get their comma, so the children line up, and the closing
// bracket takes the children's indent: {"a":1} becomes {, newline, tab, blank, "a": 1, newline,
// tab, }.
void imprime(Saida& out, const YJSON* n, bool fmt, int prof) {
  switch (n->tipo) {
    case YJSON_T_FALSE: out.poe("false", 5); return;
    case YJSON_T_TRUE: out.poe("true", 4); return;
    case YJSON_T_NULL: out.poe("null", 4); return;
    case YJSON_T_STRING:
      if (n->value.texto != nullptr) escapa(out, n->value.texto);
      return;
    case YJSON_T_NUMERO_TEXTO:
    case YJSON_T_BINFIXO:
      if (n->value.texto != nullptr) out.poe(n->value.texto);
      return;
    case YJSON_T_INTEIRO_NEGATIVO:
      out.poe('-');
      [[fallthrough]];
    case YJSON_T_INTEIRO: imprime_inteiro(out, n); return;
    case YJSON_T_DOUBLE: imprime_double(out, n->value.d); return;
    default: break;
  }
  bool obj = n->tipo == YJSON_T_OBJECT;
  if (n->filho == nullptr) {
    out.poe(obj ? "{}" : "[]", 2);
    return;
  }
  out.poe(obj ? '{' : '[');
  if (fmt) out.poe('\n');
  bool primeiro = true;
  // Testing ok() ends the walk soon after memory fails, as nothing printed from then on could be
  // delivered.
  for (const YJSON* c = n->filho; c != nullptr && out.ok(); c = c->proximo) {
    if (fmt) {
      out.repete('\t', static_cast<std::size_t>(prof + 1));
      out.poe(primeiro ? ' ' : ',');
    } else if (!primeiro) {
      out.poe(',');
    }
    primeiro = false;
    if (obj) {
      if (c->nome != nullptr) escapa(out, c->nome);
      out.poe(':');
      if (fmt) out.poe(' ');
    }
    imprime(out, c, fmt, prof + 1);
    if (fmt) out.poe('\n');
  }
  if (fmt) out.repete('\t', static_cast<std::size_t>(prof + 1));
  out.poe(obj ? '}' : ']');
}

// Takes YJSON_T_BINFIXO as the highest kind: one numbered above it would be refused by
// YJSON_cria_um, copia and the printer until this bound is moved.
bool tipo_valido(uint32_t t) { return t <= YJSON_T_BINFIXO; }

}  // namespace

// ---- The parser's arena ----

namespace yvjson {
// Lives inside the memory it describes, right after page 0's back pointer. The block goes back
// when vivos reaches zero, and paginas then tells its size and list.
struct Bloco {
  std::atomic<long> vivos;  // live objects, and the arena's hold while it carves here
  int paginas;
};
}  // namespace yvjson

namespace {

using yvjson::Bloco;

// Has to be a power of two and the alignment of every block, because bloco_de finds a page's start
// by masking the low bits of an address.
constexpr std::size_t kPagina = 4096;
constexpr int kMaxPaginas = 16;
constexpr std::size_t kMaxTextoArena = 256;  // longer texts go to malloc
// Page 0 holds the back pointer and the block; the others the back pointer.
constexpr std::size_t kCabecaPagina0 = 32, kCabecaPagina = sizeof(void*);
static_assert(sizeof(Bloco*) + sizeof(Bloco) <= kCabecaPagina0);

// For arena objects only. One is never carved across a page boundary, so clearing the low 12 bits
// reaches its page's back pointer: 0x5003A40 gives 0x5003000. With a pointer from malloc this
// would read unrelated memory as a block.
Bloco* bloco_de(const void* p) {
  const auto pagina = reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(kPagina - 1);
  return *reinterpret_cast<Bloco* const*>(pagina);
}

// Freed blocks wait here for the next parse, one list per size (1, 2, 4, 8,
// 16 pages) threaded through their first word. Handing a large document's
// blocks back to malloc lets it give the heap back to the kernel, and the
// next parse of that size then pays a page fault for every 4 KiB it touches;
// kept here, they cost nothing. The lists never hold more blocks than were
// alive at once (a block is made only when its list is empty), and at most
// kMaxGuardado bytes. Plain data, never destroyed: trees freed by exit
// handlers still find them.
constexpr std::size_t kMaxGuardado = std::size_t{64} << 20;
// The flag is a spin lock over both the lists and the byte total. The work done under it is a few
// pointer moves, with malloc and free kept outside.
struct Reserva {
  std::atomic_flag trava = ATOMIC_FLAG_INIT;
  void* listas[5] = {};
  std::size_t bytes = 0;
};
Reserva g_reserva;

// novo_bloco asks only for 1, 2, 4, 8 or 16 pages, so each list holds a single size. Other counts
// would round down to a smaller list and upset the byte total.
int classe(int paginas) { return paginas >= 16 ? 4 : paginas >= 8 ? 3 : paginas >= 4 ? 2 : paginas >= 2 ? 1 : 0; }

// Runs f with the lock held and hands on its result. f must neither throw, which would leave the
// flag set, nor enter com_reserva again, which would spin forever.
template <typename F>
auto com_reserva(F&& f) {
  while (g_reserva.trava.test_and_set(std::memory_order_acquire)) {
  }
  auto r = f();
  g_reserva.trava.clear(std::memory_order_release);
  return r;
}

void* pega_bloco(int paginas) {
  void* m = com_reserva([&]() -> void* {
    void*& l = g_reserva.listas[classe(paginas)];
    void* b = l;
    if (b != nullptr) {
      // The first word of a waiting block is its link to the next; novo_bloco later overwrites it
      // with page 0's back pointer.
      l = *static_cast<void**>(b);
      g_reserva.bytes -= kPagina * static_cast<std::size_t>(paginas);
    }
    return b;
  });
  return m != nullptr ? m : std::aligned_alloc(kPagina, kPagina * static_cast<std::size_t>(paginas));
}

void devolve_bloco(void* m, int paginas) {
  const std::size_t n = kPagina * static_cast<std::size_t>(paginas);
  const bool guardado = com_reserva([&] {
    // At the limit the block is refused here and freed after the lock is released. A 16-page block
    // is 65536 bytes, so 1024 of them fill the reserve.
    if (g_reserva.bytes + n > kMaxGuardado) return false;
    void*& l = g_reserva.listas[classe(paginas)];
    *static_cast<void**>(m) = l;
    l = m;
    g_reserva.bytes += n;
    return true;
  });
  if (!guardado) std::free(m);
}

void solta(Bloco* b, long n) {
  // fetch_sub returns the count before the subtraction, so equality with n means these were the
  // last holds. The acquire-release order makes other threads' work on the block finish before it
  // is recycled.
  if (b->vivos.fetch_sub(n, std::memory_order_acq_rel) == n) {
    // Read before the Bloco is destroyed: once handed back, the block may be taken and overwritten
    // by another thread at once.
    const int paginas = b->paginas;
    b->~Bloco();
    devolve_bloco(reinterpret_cast<char*>(b) - sizeof(Bloco*), paginas);  // the block starts with page 0's pointer
  }
}

// Frees of a whole tree come in allocation order, so the objects of one
// block arrive together: they are counted here and the block told once.
class Liberador {
 public:
  Liberador() = default;
  Liberador(const Liberador&) = delete;
  Liberador& operator=(const Liberador&) = delete;
  ~Liberador() { descarrega(); }
  void objeto(const void* p) {
    Bloco* b = bloco_de(p);
    if (b != bloco_) {
      descarrega();
      bloco_ = b;
    }
    ++n_;
  }
  void texto(char* t, bool na_arena) {
    if (t == nullptr) return;
    if (na_arena)
      objeto(t);
    else
      std::free(t);
  }

 private:
  void descarrega() {
    if (bloco_ != nullptr) solta(bloco_, n_);
    bloco_ = nullptr;
    n_ = 0;
  }
  Bloco* bloco_ = nullptr;
  long n_ = 0;
};

// Frees the node, everything below it and every sibling after it, so a single node must be
// unlinked first. Siblings are handled by the loop and only children by recursion, which ties
// stack use to nesting depth, not list length.
void destroi(Liberador& l, YJSON* no) {
  while (no != nullptr) {
    YJSON* prox = no->proximo;
    destroi(l, no->filho);
    // value is shared between texts and numbers, so the kind has to be checked before it is taken
    // as a pointer. Texts and key go before the node because the node's flags say how to release
    // them.
    if (tem_texto(no->tipo)) l.texto(no->value.texto, no->alocacao & yvjson::ALOC_TEXTO);
    l.texto(no->nome, no->alocacao & yvjson::ALOC_NOME);
    if (no->alocacao & yvjson::ALOC_NO)
      l.objeto(no);
    else
      std::free(no);
    no = prox;
  }
}

}  // namespace

namespace yvjson {

void libera_texto(char* t, bool na_arena) {
  if (t == nullptr) return;
  if (na_arena)
    solta(bloco_de(t), 1);
  else
    std::free(t);
}

// Gives up only the arena's own hold: a block with live nodes or texts survives the arena and goes
// back when the last of them is freed.
Arena::~Arena() {
  if (bloco_ != nullptr) solta(bloco_, 1);
}

bool Arena::novo_bloco() {
  // Successive blocks have 1, 2, 4, 8, 16 and then always 16 pages, so small documents stay small
  // and large ones need few blocks.
  const int paginas = paginas_ == 0 ? 1 : paginas_ * 2 > kMaxPaginas ? kMaxPaginas : paginas_ * 2;
  void* m = pega_bloco(paginas);
  if (m == nullptr) return false;
  char* base = static_cast<char*>(m);
  // The count starts at one for the arena's hold, which keeps the block from being recycled during
  // carving even if everything carved so far has been freed.
  auto* b = new (base + sizeof(Bloco*)) Bloco{{1}, paginas};
  for (int i = 0; i < paginas; ++i) *reinterpret_cast<Bloco**>(base + kPagina * static_cast<std::size_t>(i)) = b;
  // The old block is let go only once the new one is ready, so a failed allocation leaves the
  // arena's state as it was.
  if (bloco_ != nullptr) solta(bloco_, 1);
  bloco_ = b;
  paginas_ = paginas;
  pagina_ = 0;
  frente_ = base + kCabecaPagina0;
  fundo_ = base + kPagina;
  return true;
}

// n bytes inside one page of the current block: nodes from the front (8-byte
// aligned), texts from the back.
void* Arena::carva(std::size_t n, bool no) {
  for (;;) {
    if (bloco_ != nullptr) {
      char* p = no ? frente_ : fundo_ - n;
      if (p + (no ? n : 0) <= fundo_ && p >= frente_) {
        if (no)
          frente_ += n;
        else
          fundo_ = p;
        // Only the parsing thread touches a block while it carves there
        // (a tree is handed over after its parse), so the count needs no
        // locked increment.
        bloco_->vivos.store(bloco_->vivos.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return p;
      }
      // What is left of the current page is abandoned. The loop ends because a node, or a text of
      // at most 256 bytes with its NUL, fits in an empty page.
      if (pagina_ + 1 < paginas_) {
        char* base = reinterpret_cast<char*>(bloco_) - sizeof(Bloco*);
        ++pagina_;
        frente_ = base + kPagina * static_cast<std::size_t>(pagina_) + kCabecaPagina;
        fundo_ = base + kPagina * static_cast<std::size_t>(pagina_ + 1);
        continue;
      }
    }
    if (!novo_bloco()) return nullptr;
  }
}

YJSON* Arena::no(uint32_t tipo) {
  void* m = carva(sizeof(YJSON), true);
  if (m == nullptr) return nullptr;
  // Blocks are reused without being wiped, so the node must be cleared here; old bytes would
  // otherwise pass for links or flags.
  auto* n = static_cast<YJSON*>(std::memset(m, 0, sizeof(YJSON)));
  n->tipo = tipo;
  n->alocacao = ALOC_NO;
  return n;
}

// p need not end in NUL. na_arena has to be kept in the owner's alocacao flags, since the release
// depends on it: up to 255 bytes are carved from the block, while 256 or more come from malloc. It
// means something only when the result is not null.
char* Arena::texto(const char* p, std::size_t n, bool& na_arena) {
  char* t = nullptr;
  na_arena = n < kMaxTextoArena;
  t = static_cast<char*>(na_arena ? carva(n + 1, false) : std::malloc(n + 1));
  if (t == nullptr) return nullptr;
  std::memcpy(t, p, n);
  t[n] = '\0';
  return t;
}

}  // namespace yvjson

namespace yvjson {

// A deep copy made wholly with malloc, so it holds no arena block and may outlive the source. The
// root's own key is not copied; each child's key is set by the level above it. If any descendant
// fails, the whole copy is undone.
YJSON* copia(const YJSON* n) {
  if (n == nullptr || !tipo_valido(n->tipo)) return nullptr;
  YJSON* c = novo_no(n->tipo);
  if (c == nullptr) return nullptr;
  if (tem_texto(n->tipo)) {
    if (n->value.texto != nullptr && (c->value.texto = strdup(n->value.texto)) == nullptr) {
      std::free(c);
      return nullptr;
    }
  } else {
    std::memcpy(&c->value, &n->value, sizeof c->value);
  }
  YJSON* ultimo = nullptr;
  for (const YJSON* f = n->filho; f != nullptr; f = f->proximo) {
    YJSON* k = copia(f);
    if (k == nullptr || (f->nome != nullptr && !troca_chave(k, f->nome))) {
      // k is not linked to c yet, so both have to be freed; a null k is accepted.
      YJSON_destroi(k);
      YJSON_destroi(c);
      return nullptr;
    }
    k->anterior = ultimo;
    if (ultimo == nullptr)
      c->filho = k;
    else
      ultimo->proximo = k;
    ultimo = k;
  }
  return c;
}

// The constant-time form of anexa. ultimo must really be the last child, or null for an empty
// parent: otherwise the children after it drop out of the list.
void anexa_apos(YJSON* pai, YJSON* ultimo, YJSON* no) {
  no->proximo = nullptr;
  no->anterior = ultimo;
  if (ultimo == nullptr)
    pai->filho = no;
  else
    ultimo->proximo = no;
}

// Leading zeros do not count and the scan stops at the first other character, so "00042" has two
// digits. Up to 42 digits stay below 2^144, about 2.2e43, and thus fit the 18 bytes.
bool digitos_cabem(const char* d) {
  while (*d == '0') ++d;
  std::size_t n = 0;
  while (d[n] >= '0' && d[n] <= '9') ++n;
  return n <= 42;
}

}  // namespace yvjson

extern "C" {

YJSON* YJSON_cria_um(uint32_t tipo) { return tipo_valido(tipo) ? novo_no(tipo) : nullptr; }

YJSON* YJSON_cria_String(const char* texto) { return no_com_texto(YJSON_T_STRING, texto); }

YJSON* YJSON_cria_FloatComoString(const char* texto) { return no_com_texto(YJSON_T_NUMERO_TEXTO, texto); }

YJSON* YJSON_cria_NumeroDoub(double valor) {
  YJSON* n = novo_no(YJSON_T_DOUBLE);
  if (n != nullptr) n->value.d = valor;
  return n;
}

YJSON* YJSON_cria_inteiro(int32_t valor) {
  YJSON* n = novo_no(valor < 0 ? YJSON_T_INTEIRO_NEGATIVO : YJSON_T_INTEIRO);
  if (n == nullptr) return nullptr;
  // Widened before it is negated, because -2147483648 has no positive counterpart in 32 bits. The
  // loop then stores the magnitude lowest byte first: 258 becomes 2, 1 and zeros.
  uint64_t m = valor < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(valor)) : static_cast<uint64_t>(valor);
  for (int i = 0; i < 8; ++i) n->value.bin[i] = static_cast<unsigned char>(m >> (8 * i));
  return n;
}

// The bytes are taken as a magnitude, lowest first, and the node is never negative. Past 18 bytes
// the rest is dropped; a null valor or n below 1 gives zero.
YJSON* YJSON_cria_binario(const void* valor, int n) {
  YJSON* no = novo_no(YJSON_T_INTEIRO);
  if (no == nullptr || valor == nullptr || n <= 0) return no;
  std::memcpy(no->value.bin, valor, static_cast<std::size_t>(n > 18 ? 18 : n));
  return no;
}

YJSON* YJSON_cria_int_lendo_string(const char* texto) {
  if (texto == nullptr) texto = "";
  bool neg = texto[0] == '-';
  const char* d = neg ? texto + 1 : texto;
  // A number too long for the binary form keeps its text, sign included, so no digits are lost and
  // it prints as given.
  if (!yvjson::digitos_cabem(d)) return no_com_texto(YJSON_T_NUMERO_TEXTO, texto);
  YJSON* n = novo_no(neg ? YJSON_T_INTEIRO_NEGATIVO : YJSON_T_INTEIRO);
  if (n == nullptr) return nullptr;
  BINQ18 m;
  std::memset(&m, 0, sizeof m);
  BINQ18_atob(&m, d);
  std::memcpy(n->value.bin, &m, sizeof m);
  return n;
}

// Without decimals this is a plain integer node, with the lenient length handling of
// YJSON_cria_binario. With decimals the width picks the converter, so n outside 1 to 18 is
// refused, and the result is kept as text.
YJSON* YJSON_cria_binfixo(const void* valor, int n, int decimais) {
  if (decimais < 1) return YJSON_cria_binario(valor, n);
  if (valor == nullptr || n <= 0 || n > 18) return nullptr;
  char t[64];
  const auto* b = static_cast<const unsigned char*>(valor);
  switch (n) {
    case 1: _1toafixo(t, reinterpret_cast<const BIN1*>(b), decimais); break;
    case 2: _2toafixo(t, reinterpret_cast<const BIN2*>(b), decimais); break;
    case 3: _3toafixo(t, reinterpret_cast<const BIN3*>(b), decimais); break;
    case 4: _4toafixo(t, reinterpret_cast<const BIN4*>(b), decimais); break;
    case 5: _5toafixo(t, reinterpret_cast<const BIN5*>(b), decimais); break;
    case 6: _6toafixo(t, reinterpret_cast<const BIN6*>(b), decimais); break;
    case 7: _7toafixo(t, reinterpret_cast<const BIN7*>(b), decimais); break;
    case 8: _8toafixo(t, reinterpret_cast<const BIN8*>(b), decimais); break;
    default: {
      if (decimais > 28) decimais = 28;  // keeps the text within t
#define YV_BQ(k) case k: BINQ##k##_btoafixo(t, reinterpret_cast<const BINQ##k*>(b), decimais); break;
      switch (n) { YV_BQ(9) YV_BQ(10) YV_BQ(11) YV_BQ(12) YV_BQ(13) YV_BQ(14) YV_BQ(15) YV_BQ(16) YV_BQ(17) YV_BQ(18) }
#undef YV_BQ
    }
  }
  return no_com_texto(YJSON_T_BINFIXO, t);
}

YJSON* YJSON_cria_copia(const YJSON* no) { return yvjson::copia(no); }

// Accepts null. The Liberador gives back its last pending count when it goes out of scope, after
// the walk has finished. Siblings after no are freed too, so detach a child before passing it
// here.
void YJSON_destroi(YJSON* no) {
  Liberador l;
  destroi(l, no);
}

void YJSON_free(char* texto) { std::free(texto); }

uint32_t YJSON_tipo(const YJSON* no) { return no != nullptr ? no->tipo : YJSON_T_INVALIDO; }

// Points into the node itself, with no copy made: it dies with the node and must not be freed by
// the caller.
char* YJSON_conteudo_pstring(YJSON* no) {
  return no != nullptr && tem_texto(no->tipo) ? no->value.texto : nullptr;
}

double* YJSON_conteudo_pdouble(YJSON* no) {
  return no != nullptr && no->tipo == YJSON_T_DOUBLE ? &no->value.d : nullptr;
}

BINQ16* YJSON_conteudo_pbinq16(YJSON* no) { return reinterpret_cast<BINQ16*>(YJSON_conteudo_pbinq18(no)); }

// Shows the magnitude only; a caller that needs the sign must ask YJSON_tipo.
BINQ18* YJSON_conteudo_pbinq18(YJSON* no) {
  if (no == nullptr || (no->tipo != YJSON_T_INTEIRO && no->tipo != YJSON_T_INTEIRO_NEGATIVO)) return nullptr;
  return reinterpret_cast<BINQ18*>(no->value.bin);
}

int YJSON_quantos_filhos(const YJSON* no) {
  int n = 0;
  if (no != nullptr)
    for (const YJSON* c = no->filho; c != nullptr; c = c->proximo) ++n;
  return n;
}

YJSON* YJSON_pega_item_de_array(const YJSON* no, int indice) { return item(no, indice); }

YJSON* YJSON_pega_item_de_objeto(const YJSON* no, const char* nome) { return membro(no, nome); }

// On 1 the parent owns the node; on 0 it is still the caller's to free. The node must not already
// belong to a tree.
int YJSON_adiciona_a_array(YJSON* pai, YJSON* no) {
  if (!eh_container(pai) || no == nullptr || no == pai) return 0;
  anexa(pai, no);
  return 1;
}

int YJSON_adiciona_item(YJSON* pai, const char* nome, YJSON* no) {
  if (!eh_container(pai) || no == nullptr || no == pai || nome == nullptr) return 0;
  // The key is set before the node is linked, so running out of memory leaves the parent
  // unchanged. An equal key already present is not replaced: both stay, and look-ups find the
  // older one.
  if (!troca_chave(no, nome)) return 0;
  anexa(pai, no);
  return 1;
}

// The detached node passes to the caller, who must free it with YJSON_destroi; null means there
// was no such item.
YJSON* YJSON_destaca_item_de_array(YJSON* pai, int indice) {
  YJSON* c = item(pai, indice);
  if (c != nullptr) desliga(pai, c);
  return c;
}

YJSON* YJSON_destaca_item_de_objeto(YJSON* pai, const char* nome) {
  YJSON* c = membro(pai, nome);
  if (c != nullptr) desliga(pai, c);
  return c;
}

void YJSON_remove_item_de_array(YJSON* pai, int indice) { YJSON_destroi(YJSON_destaca_item_de_array(pai, indice)); }

void YJSON_remove_item_de_objeto(YJSON* pai, const char* nome) {
  YJSON_destroi(YJSON_destaca_item_de_objeto(pai, nome));
}

int YJSON_atualiza_item_em_array(YJSON* pai, int indice, YJSON* novo) {
  YJSON* velho = item(pai, indice);
  // Replacing an item with itself is refused, since the node just put in place would then be
  // destroyed as the old one.
  if (velho == nullptr || novo == nullptr || novo == velho) return 0;
  substitui(pai, velho, novo);
  YJSON_destroi(velho);
  return 1;
}

int YJSON_atualiza_item_em_objeto(YJSON* pai, const char* nome, YJSON* novo) {
  YJSON* velho = membro(pai, nome);
  // troca_chave comes last so that a refusal leaves novo's key alone. It also copies nome before
  // velho is destroyed, so nome may be velho's own key.
  if (velho == nullptr || novo == nullptr || novo == velho || !troca_chave(novo, nome)) return 0;
  substitui(pai, velho, novo);
  YJSON_destroi(velho);
  return 1;
}

// brancos puts that many blanks before the text and reserva leaves that many bytes after its NUL,
// uninitialised, for the caller to append in place. Negative values count as zero. The result is
// released with YJSON_free.
char* YJSON_print_com_reserva(const YJSON* no, int formatado, int brancos, int reserva) {
  if (no == nullptr || !tipo_valido(no->tipo)) return nullptr;
  Saida out;
  out.repete(' ', static_cast<std::size_t>(brancos > 0 ? brancos : 0));
  imprime(out, no, formatado != 0, 0);
  return out.entrega(static_cast<std::size_t>(reserva > 0 ? reserva : 0));
}

char* YJSON_print(const YJSON* no, int formatado) { return YJSON_print_com_reserva(no, formatado, 0, 0); }

int YJSON_DYNSTR_editou(const YJSON* no, int formatado, DYNSTR** saida) {
  if (saida == nullptr) return 0;
  *saida = nullptr;
  // A null or invalid tree gives no text, so the answer is 0 with *saida already null.
  char* t = YJSON_print(no, formatado);
  if (t == nullptr) return 0;
  unsigned int r = DYNSTR_cria_inic(saida, t);
  std::free(t);
  return r == DYNSTR_OK ? 1 : 0;
}

}  // extern "C"
