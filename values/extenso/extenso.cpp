// Amounts in cents written out in Portuguese words for cheques and documents.
#include "extenso.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "yv_text.hpp"

extern "C" {
// Turns a string of decimal digits, the last two being cents, into the words of the amount.
// EXTENSO_escreve_valor checks the digits and hands them to spell, which splits the whole part
// into groups of three, words each through put_group and adds the scale, joining, currency and
// cents words. The text goes through one Writer, which enforces the destination's size. The two
// arrays below are shared state: EXTENSO_moeda replaces them and spell reads them when it runs, so
// a change shows in later texts.
char EXTENSO_txt_moeda_sing[EXTENSO_TAM_MOEDA] = " REAL";
char EXTENSO_txt_moeda_plur[EXTENSO_TAM_MOEDA] = " REAIS";
}

namespace {

constexpr std::size_t kMaxDigits = 20;
constexpr std::size_t kMaxWord = EXTENSO_TAM_MOEDA - 2;  // after the blank, before the NUL

constexpr const char* kUnits[] = {"",     "UM",   "DOIS", "TRES", "QUATRO",
                                  "CINCO", "SEIS", "SETE", "OITO", "NOVE"};
constexpr const char* kTeens[] = {"DEZ",     "ONZE",      "DOZE",      "TREZE",   "QUATORZE",
                                  "QUINZE",  "DEZESSEIS", "DEZESSETE", "DEZOITO", "DEZENOVE"};
constexpr const char* kTens[] = {"",         "",          "VINTE",    "TRINTA",  "QUARENTA",
                                 "CINQUENTA", "SESSENTA", "SETENTA", "OITENTA", "NOVENTA"};
constexpr const char* kHundreds[] = {"",           "CENTO",      "DUZENTOS",   "TREZENTOS",
                                     "QUATROCENTOS", "QUINHENTOS", "SEISCENTOS", "SETECENTOS",
                                     "OITOCENTOS", "NOVECENTOS"};

struct Scale {
  const char* one;
  const char* many;
};
// By group index, 0 being the units group. Twenty digits reach index 5 only.
constexpr Scale kScales[] = {{"", ""},
                             {" MIL", " MIL"},
                             {" MILHAO", " MILHOES"},
                             {" BILHAO", " BILHOES"},
                             {" TRILHAO", " TRILHOES"},
                             {" QUATRILHAO", " QUATRILHOES"},
                             {" QUINTILHAO", " QUINTILHOES"},
                             {" SEXTILHAO", " SEXTILHOES"},
                             {" SEPTILHAO", " SEPTILHOES"},
                             {" OCTILHAO", " OCTILHOES"},
                             {" NONILHAO", " NONILHOES"}};
static_assert((kMaxDigits - 2 + 2) / 3 < std::size(kScales));

// Appends while the text and its NUL still fit; the rest is dropped.
class Writer {
 public:
  Writer(char* dst, std::size_t cap) : dst_(dst), cap_(cap) {}
  void put(std::string_view s) {
    for (char c : s) {
      // One byte stays reserved for the NUL: capacity 10 keeps 9 characters. Once full, later
      // calls add nothing, so the result is a prefix of the full text.
      if (len_ + 1 >= cap_) return;
      dst_[len_++] = c;
    }
  }
  void finish() { dst_[len_] = '\0'; }

 private:
  char* dst_;
  std::size_t cap_;
  std::size_t len_ = 0;
};

// The words of h hundreds, t tens and u units; "ZERO" is never written.
void put_group(Writer& w, int h, int t, int u) {
  if (h == 1 && t == 0 && u == 0) {
    w.put("CEM");
    return;
  }
  if (h >= 1) w.put(kHundreds[h]);
  if (h >= 1 && (t != 0 || u != 0)) w.put(" E ");
  if (t == 1) w.put(kTeens[u]);
  if (t >= 2) w.put(kTens[t]);
  if (t >= 2 && u >= 1) w.put(" E ");
  // With t at 1, kTeens has already covered the unit: 15 is QUINZE, with no CINCO after it.
  if (u >= 1 && t != 1) w.put(kUnits[u]);
}

bool all_zero(std::string_view s) { return s.find_first_not_of('0') == std::string_view::npos; }

// The currency words may have been written by the caller directly; never
// read past their arrays.
std::string_view currency(const char (&word)[EXTENSO_TAM_MOEDA]) {
  return {word, yv::bounded_len(word, EXTENSO_TAM_MOEDA)};
}

void set_currency(char (&word)[EXTENSO_TAM_MOEDA], const char* from) {
  if (from == nullptr) return;
  // Built apart first: `from` may point into the word it replaces.
  char text[EXTENSO_TAM_MOEDA] = " ";
  std::size_t n = yv::bounded_len(from, kMaxWord);
  std::memcpy(text + 1, from, n);
  text[n + 1] = '\0';
  // The whole array is copied, its zeroed tail included, so nothing of a longer former word
  // survives.
  std::memcpy(word, text, sizeof text);
}

// Needs 1 to 20 digits, which the caller has checked: back() requires a character and padded holds
// kMaxDigits.
void spell(Writer& w, std::string_view digits) {
  char cents[2] = {'0', digits.back()};
  if (digits.size() >= 2) cents[0] = digits[digits.size() - 2];
  std::string_view whole = digits.size() > 2 ? digits.substr(0, digits.size() - 2) : "";

  char padded[kMaxDigits] = {};
  // Zeros in front complete the first group: "1234" gets 2 and becomes "001234". An empty whole
  // part gets none and yields no groups.
  std::size_t lead = (3 - whole.size() % 3) % 3;
  std::memset(padded, '0', lead);
  std::memcpy(padded + lead, whole.data(), whole.size());
  std::string_view number(padded, lead + whole.size());
  std::size_t groups = number.size() / 3;
  auto value = [&](std::size_t g) {
    return (number[3 * g] - '0') * 100 + (number[3 * g + 1] - '0') * 10 + (number[3 * g + 2] - '0');
  };

  w.put("(");
  int written = 0;
  for (std::size_t g = 0; g < groups;) {
    int v = value(g);
    if (v == 0) {
      ++g;
      continue;
    }
    put_group(w, v / 100, v / 10 % 10, v % 10);
    // g counts from the most significant group and kScales from the least, hence the reversal: in
    // "001234" g 0 takes index 1, MIL.
    const Scale& scale = kScales[groups - 1 - g];
    w.put(v == 1 ? scale.one : scale.many);
    ++written;
    // Zero groups are skipped so that the joining text depends on the next group to be written:
    // 1200 leaves "00" after that group's hundreds digit and gets " E ", while 1001 leaves "01"
    // and gets a comma.
    std::size_t next = g + 1;
    while (next < groups && value(next) == 0) ++next;
    // A round hundred after the scale word is joined by "E": "UM MIL E
    // DUZENTOS", "UM BILHAO E DUZENTOS MIL".
    if (next < groups) w.put(all_zero(number.substr(3 * next + 1)) ? " E " : ", ");
    g = next;
  }

  if (written > 0) {
    // DE follows whole multiples of a million. The length test comes first because size() - 6
    // would wrap for a 3-digit number.
    if (number.size() >= 7 && all_zero(number.substr(number.size() - 6))) {
      w.put(" DE");
      w.put(currency(EXTENSO_txt_moeda_plur));
    } else if (written == 1 && number.substr(number.size() - 3) == "001") {
      // Reached for a whole part of exactly 1. 1001 also ends in 001 but has two written groups,
      // so it takes the plural.
      w.put(currency(EXTENSO_txt_moeda_sing));
    } else {
      w.put(currency(EXTENSO_txt_moeda_plur));
    }
  }

  if (cents[0] != '0' || cents[1] != '0') {
    if (written > 0) w.put(" E ");
    put_group(w, 0, cents[0] - '0', cents[1] - '0');
    w.put(cents[0] == '0' && cents[1] == '1' ? " CENTAVO" : " CENTAVOS");
  }
  w.put(")");
}

}  // namespace

extern "C" {

char* EXTENSO_escreve_valor(char* destino, int capacidade, const char* digitos) {
  if (destino == nullptr || capacidade < 1) return destino;
  Writer w(destino, static_cast<std::size_t>(capacidade));
  // Looks one character past the limit so that a 21-digit text measures 21 and is refused, instead
  // of passing as its first 20 digits.
  std::size_t n = yv::bounded_len(digitos, kMaxDigits + 1);
  std::string_view digits(digitos != nullptr ? digitos : "", n);
  if (n >= 1 && n <= kMaxDigits && digits.find_first_not_of("0123456789") == std::string_view::npos)
    spell(w, digits);
  w.finish();
  return destino;
}

char* EXTENSO_moeda(const char* singular, const char* plural) {
  set_currency(EXTENSO_txt_moeda_sing, singular);
  set_currency(EXTENSO_txt_moeda_plur, plural);
  return EXTENSO_txt_moeda_plur;
}

}  // extern "C"
