// Line filter: conditional changes of fixed-position text lines, built from
// a one-line definition or by calls.
#include "lnfilt.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// These sizes hold only with 8-byte pointers: 4 + 4 + 8 = 16 for a column text, 4 + 4 of padding +
// 16 = 24 for a condition, 2 * 24 + 4 * 16 = 112 for the filter. Another layout stops the build.
static_assert(sizeof(LNFILTCPO) == 16 && offsetof(LNFILTCPO, texto) == 8);
static_assert(sizeof(LNFILTCOND) == 24 && offsetof(LNFILTCOND, operando) == 8);
static_assert(sizeof(LNFILT4) == 112 && offsetof(LNFILT4, alteracao) == 48);

namespace {

bool is_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Blanks before an item; a line end is never passed over, so a definition
// stays on its line.
const char* skip_blanks(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\v' || *s == '\f') ++s;
  return s;
}

// A missing line or fallback reads as an empty one.
const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// An unknown character, the NUL included, gives -1, so a definition that ends right after its "C"
// is refused before anything beyond the NUL is read.
int operator_of(char c) {
  switch (c) {
    case '.': return LNFILT_SEMPRE;
    case '=': return LNFILT_IGUAL;
    case '!': return LNFILT_DIFERENTE;
    case '>': return LNFILT_MAIOR;
    case ']': return LNFILT_MAIOR_IGUAL;
    case '<': return LNFILT_MENOR;
    case '[': return LNFILT_MENOR_IGUAL;
    default: return -1;
  }
}

// A column and a delimited text; null when they do not parse.
struct Parsed {
  // Also the success flag: null means that the parse failed and the other fields are not to be
  // used.
  const char* next = nullptr;
  int column = 0;
  // Points into the definition itself and is not NUL-terminated there; it must be used together
  // with length.
  const char* text = nullptr;
  int length = 0;
};

// For "3 'AB' 10 'XY'" the result is column 2, the text AB of length 2, and next at the blank
// before 10.
Parsed parse_column_text(const char* s) {
  Parsed p;
  if (s == nullptr) return p;
  s = skip_blanks(s);
  long value = 0;
  int digits = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    // At most eight digits, leading zeros included, keep the value at or below 99999999, which
    // fits an int.
    if (++digits > 8) return p;
    value = value * 10 + (*s - '0');
  }
  if (digits == 0 || value < 1) return p;
  s = skip_blanks(s);
  // The first character after the blanks is the delimiter, whatever it is, so 3/AB/ works as well
  // as 3 'AB'. There is no escape: a text cannot contain its own delimiter.
  char delimiter = *s;
  if (is_end(delimiter)) return p;
  const char* start = ++s;
  while (*s != delimiter) {
    if (is_end(*s)) return p;
    ++s;
  }
  p.column = static_cast<int>(value - 1);
  p.text = start;
  p.length = static_cast<int>(s - start);
  p.next = s + 1;
  return p;
}

// A length of 0 would make LNFILTCPO_armazena take the rest of the
// definition: an empty text empties the slot instead.
void store(LNFILTCPO* cpo, const Parsed& p) {
  if (p.length > 0) LNFILTCPO_armazena(cpo, p.column, p.text, p.length);
  else LNFILTCPO_libera_memoria(cpo);
}

}  // namespace

extern "C" {

void LNFILTCPO_cria(LNFILTCPO* cpo) {
  if (cpo == nullptr) return;
  cpo->coluna = 0;
  cpo->tamanho = 0;
  cpo->texto = nullptr;
}

// Emptying the slot after the free makes a second call harmless, since free accepts null. A record
// copied by plain assignment shares the same text, so only one of the two may be destroyed.
void LNFILTCPO_libera_memoria(LNFILTCPO* cpo) {
  if (cpo == nullptr) return;
  std::free(cpo->texto);
  LNFILTCPO_cria(cpo);
}

void LNFILTCPO_destroi(LNFILTCPO* cpo) { LNFILTCPO_libera_memoria(cpo); }

int LNFILTCPO_ocupado(const LNFILTCPO* cpo) {
  return cpo != nullptr && cpo->tamanho > 0 && cpo->texto != nullptr ? 1 : 0;
}

void LNFILTCPO_armazena(LNFILTCPO* cpo, int coluna, const char* texto, int tamanho) {
  if (cpo == nullptr) return;
  // The old copy goes first, so texto must not point into this slot's own text. From here on an
  // early return leaves the slot empty.
  LNFILTCPO_libera_memoria(cpo);
  if (texto == nullptr) return;
  // With a positive tamanho no more than that many characters are read, which lets a piece of a
  // definition be stored without a NUL after it.
  std::size_t n = tamanho > 0 ? strnlen(texto, static_cast<std::size_t>(tamanho)) : std::strlen(texto);
  if (n == 0) return;
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, texto, n);
  copy[n] = '\0';
  cpo->coluna = coluna;
  cpo->tamanho = static_cast<int>(n);
  cpo->texto = copy;
}

// Line and fallback advance in step, and the fallback's character counts only where the line has
// ended. With line "AB", fallback "..Z" and the text "BZ" at column 1, B comes from the line and Z
// from the fallback: equal.
int LNFILTCPO_compara(const LNFILTCPO* cpo, const char* linha, const char* reserva, int sem_caixa) {
  if (!LNFILTCPO_ocupado(cpo)) return LNFILT_CMP_NENHUMA;
  const char* l = text_or_empty(linha);
  const char* r = text_or_empty(reserva);
  auto advance = [&] {
    if (!is_end(*l)) ++l;
    if (!is_end(*r)) ++r;
  };
  // Once both texts have ended nothing moves: a column of millions costs no
  // more than the texts are long.
  for (int i = 0; i < cpo->coluna && !(is_end(*l) && is_end(*r)); ++i) advance();
  if (is_end(*l) && is_end(*r)) return LNFILT_CMP_NENHUMA;
  int diff = 0;
  for (int i = 0; i < cpo->tamanho; ++i) {
    // The first difference decides the order, but the loop still runs over the whole width: if
    // both texts end before it is covered, the answer is "no comparison", even after a difference.
    if (is_end(*l) && is_end(*r)) return LNFILT_CMP_NENHUMA;
    if (diff == 0) {
      // Reading the bytes as signed makes the order the same whether plain char is signed or not:
      // bytes from 0x80 up sort below ASCII.
      int c = static_cast<signed char>(!is_end(*l) ? *l : *r);
      int o = static_cast<signed char>(cpo->texto[i]);
      if (sem_caixa) {
        c = upper(c);
        o = upper(o);
      }
      diff = c - o;
    }
    advance();
  }
  return diff == 0 ? LNFILT_CMP_IGUAL : diff < 0 ? LNFILT_CMP_MENOR : LNFILT_CMP_MAIOR;
}

int LNFILTCPO_modifica(const LNFILTCPO* cpo, char* destino, int capacidade, const char* reserva) {
  if (!LNFILTCPO_ocupado(cpo) || destino == nullptr) return 0;
  const char* r = text_or_empty(reserva);
  int pos = 0;
  for (; pos < cpo->coluna; ++pos) {
    // The capacity is tested only where the line ends, since characters already in the line are
    // overwritten in place. The destination must therefore not be longer than capacidade on entry.
    if (is_end(destino[pos])) {
      if (pos >= capacidade) return pos;
      // Characters already copied from the fallback stay in the line, although the change itself
      // is not written.
      if (is_end(*r)) return 1;
      destino[pos] = *r;
      destino[pos + 1] = '\0';
    }
    // Moves along even while the line still has characters of its own, so that the fallback is
    // read at the same column: a line of 5 characters continues with the fallback's sixth.
    if (!is_end(*r)) ++r;
  }
  // Inside the line only the text's own width changes: XY at column 9 turns "abcdefghijklmn" into
  // "abcdefghiXYlmn". At a CR or LF the NUL written after the new character drops the rest.
  for (int i = 0; i < cpo->tamanho; ++i, ++pos) {
    if (is_end(destino[pos])) {
      if (pos >= capacidade) return pos;
      destino[pos] = cpo->texto[i];
      destino[pos + 1] = '\0';
    } else {
      destino[pos] = cpo->texto[i];
    }
  }
  return cpo->tamanho;
}

const char* LNFILTCPO_pega_definicao(LNFILTCPO* cpo, const char* texto, int guarda) {
  Parsed p = parse_column_text(texto);
  // The position is returned whether or not the item is stored, so guarda 0 or a null cpo can be
  // used to step over an item.
  if (p.next != nullptr && guarda && cpo != nullptr) store(cpo, p);
  return p.next;
}

void LNFILTCOND_cria(LNFILTCOND* cond) {
  if (cond == nullptr) return;
  cond->modo = LNFILT_NUNCA;
  LNFILTCPO_cria(&cond->operando);
}

void LNFILTCOND_destroi(LNFILTCOND* cond) {
  if (cond == nullptr) return;
  cond->modo = LNFILT_NUNCA;
  LNFILTCPO_destroi(&cond->operando);
}

void LNFILTCOND_armazena(LNFILTCOND* cond, int modo, int coluna, const char* texto, int tamanho) {
  if (cond == nullptr) return;
  cond->modo = modo;
  LNFILTCPO_armazena(&cond->operando, coluna, texto, tamanho);
}

int LNFILTCOND_verdadeira(const LNFILTCOND* cond, const char* linha, const char* reserva) {
  if (cond == nullptr) return 0;
  int op = cond->modo & 0xFF;
  if (op == LNFILT_NUNCA) return 0;
  // Decided before the comparison because "always" needs no operand: the default second condition
  // has an empty one, which could not be compared.
  if (op == LNFILT_SEMPRE) return 1;
  int r = LNFILTCPO_compara(&cond->operando, linha, reserva, (cond->modo & LNFILT_SEM_CAIXA) != 0);
  // Needed before the switch: "no comparison" differs from equal, less and greater, so the
  // operators tested with != would otherwise come out true.
  if (r == LNFILT_CMP_NENHUMA) return 0;
  switch (op) {
    case LNFILT_IGUAL: return r == LNFILT_CMP_IGUAL;
    case LNFILT_DIFERENTE: return r != LNFILT_CMP_IGUAL;
    case LNFILT_MAIOR: return r == LNFILT_CMP_MAIOR;
    case LNFILT_MAIOR_IGUAL: return r != LNFILT_CMP_MENOR;
    case LNFILT_MENOR: return r == LNFILT_CMP_MENOR;
    case LNFILT_MENOR_IGUAL: return r != LNFILT_CMP_MAIOR;
    default: return 0;
  }
}

// The slot changes only once the whole item has parsed: a second condition
// that fails keeps its "always" and ends the condition list.
const char* LNFILTCOND_pega_definicao(LNFILTCOND* cond, const char* texto) {
  if (texto == nullptr) return nullptr;
  const char* s = skip_blanks(texto);
  if (*s != 'C' && *s != 'c') return nullptr;
  int op = operator_of(s[1]);
  if (op < 0) return nullptr;
  Parsed p = parse_column_text(s + 2);
  if (p.next == nullptr) return nullptr;
  if (cond != nullptr) {
    // For "C=3 'AB'" the mode is 2 | 256 = 258 and the operand's column 2.
    cond->modo = op | (*s == 'C' ? LNFILT_SEM_CAIXA : 0);
    store(&cond->operando, p);
  }
  return p.next;
}

void LNFILT4_cria_simples(LNFILT4* filtro) {
  if (filtro == nullptr) return;
  LNFILTCOND_cria(&filtro->condicao[0]);
  LNFILTCOND_cria(&filtro->condicao[1]);
  // Lets a filter with a single condition depend on that one alone, as both have to be true.
  filtro->condicao[1].modo = LNFILT_SEMPRE;
  for (auto& a : filtro->alteracao) LNFILTCPO_cria(&a);
}

void LNFILT4_cria_com_condicao(LNFILT4* filtro, int modo, int coluna, const char* texto, int tamanho) {
  LNFILT4_cria_simples(filtro);
  if (filtro != nullptr) LNFILTCOND_armazena(&filtro->condicao[0], modo, coluna, texto, tamanho);
}

void LNFILT4_guarda_alteracao(LNFILT4* filtro, int coluna, const char* texto, int tamanho) {
  if (filtro == nullptr) return;
  for (auto& a : filtro->alteracao) {
    // A change with an empty text leaves its slot unoccupied, so the next call fills that same
    // slot.
    if (!LNFILTCPO_ocupado(&a)) {
      LNFILTCPO_armazena(&a, coluna, texto, tamanho);
      return;
    }
  }
}

int LNFILT4_pegou_definicao(LNFILT4* filtro, const char* definicao) {
  if (filtro == nullptr) return 0;
  LNFILT4_cria_simples(filtro);
  const char* s = definicao;
  int conditions = 0, changes = 0;
  // Where the second item is not a condition, s stays in place and the changes are read from
  // there: in "c=3 'AB' 10 'XY'" the second try meets the 1 of 10 and stops.
  while (s != nullptr && conditions < 2) {
    const char* next = LNFILTCOND_pega_definicao(&filtro->condicao[conditions], s);
    if (next == nullptr) break;
    s = next;
    ++conditions;
  }
  while (conditions > 0 && s != nullptr && changes < 4) {
    // Slots go by position here, so a change with an empty text uses up its slot and counts: "c.1
    // '' 2 ''" answers 1 though nothing is stored.
    const char* next = LNFILTCPO_pega_definicao(&filtro->alteracao[changes], s, 1);
    if (next == nullptr) break;
    s = next;
    ++changes;
  }
  if (changes > 0) return 1;
  // Frees the operands of conditions already read and sets both modes to never, so the refused
  // filter applies nothing.
  LNFILT4_destroi(filtro);
  return 0;
}

void LNFILT4_processa(LNFILT4* filtro, char* destino, const char* origem, int capacidade, const char* reserva) {
  if (filtro == nullptr || destino == nullptr) return;
  // Both conditions are settled before the first write, so the changes cannot influence them.
  if (!LNFILTCOND_verdadeira(&filtro->condicao[0], origem, reserva) ||
      !LNFILTCOND_verdadeira(&filtro->condicao[1], origem, reserva))
    return;
  // Each change works on the line as the earlier ones left it. Results are ignored: a change that
  // stops at the capacity does not hold back the next, and empty slots write nothing.
  for (const auto& a : filtro->alteracao) LNFILTCPO_modifica(&a, destino, capacidade, reserva);
}

void LNFILT4_destroi(LNFILT4* filtro) {
  if (filtro == nullptr) return;
  LNFILTCOND_destroi(&filtro->condicao[0]);
  LNFILTCOND_destroi(&filtro->condicao[1]);
  for (auto& a : filtro->alteracao) LNFILTCPO_destroi(&a);
}

}  // extern "C"
