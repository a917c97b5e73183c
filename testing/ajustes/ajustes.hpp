// The settings rig: a setting is read exactly or refused, never taken as
// another setting. A value past its type read whole and then narrowed (a
// port of 4294967297 taken as 1), digits taken as far as they go ("5040x"
// as 5040), a text cut to its field: each makes the library run with a
// setting nobody gave it.
//
// A test describes a library's reader as an ajustes::Leitor: the table of
// the keys it takes, each with its type and the range the library holds (as
// the settings tables of the docs pages give them), and a function that
// runs the reader afresh with the settings given (written where the library
// reads them: its configuration file, or option texts handed to its
// tratou_argumento in order) and answers, for every key of the table, the
// value the library then holds, as text (an accessor's answer, a field of
// its record). ajustes::roda then gives every key each of these values:
// 2^31-1, 2^31, 2^32+1, 2^63, -1, 0, its range's ends and one past each,
// letters, digits followed by a letter, empty, 300 characters (texts: their
// width and one past it; hexadecimal numbers: their ends in hexadecimal and
// digits followed by a letter past 'f'). It reports each value that the library holds as
// another value than the one given where the value is in range, or as
// anything but its default (or, for a key marked `anterior`, the value given
// before it) where it is not, and each key whose value changed another key.
//
// Coverage: while the reader runs, every key it asks of the dictionary
// (YDIC_recupera, YDIC_cript_recupera) or of the option parser
// (ARGOPT_compara and the ARGOPT_pegou_ readers) is noted, the reader given
// an option no library takes so that option readers ask theirs; a key asked
// that is not in the table (nor named in `fora`, with why) is reported. A
// key a library compares by hand is not seen: such a key goes into the
// table by the test's own reading of the reader.
//
// A program links the object library yvajustes (the dictionary and option
// parser interposed in that program); its tests carry the label "ajustes".
#ifndef YV_AJUSTES_HPP
#define YV_AJUSTES_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ajustes {

enum class Tipo {
  Inteiro,  // a decimal number with an optional '-', in [minimo, maximo]
  Natural,  // decimal digits alone, in [minimo, maximo]
  Texto,    // any text of at least `minimo` and at most `largura` characters
  Escolha,  // one of `escolhas`, as written
  Hexa,     // hexadecimal digits alone (either case, no "0x"), in [minimo, maximo]
};

struct Chave {
  std::string nome;  // as the file or option text spells it ("serv_porta", "SERVIDOR.PORTA")
  Tipo tipo = Tipo::Natural;
  int64_t minimo = 0, maximo = 0;  // numbers
  std::size_t largura = 0;         // texts, at most; `minimo` their least length
  std::vector<std::string> escolhas;
  // A refused value keeps the value given before it (an option text handed
  // after an earlier one), rather than the default.
  bool anterior = false;
  // A value in range that the library answers in another spelling (a port
  // held as a number answers "80" for "080"): the rig compares numbers as
  // numbers; texts as they stand.
  //
  // A switch (the key alone, with no value: "FPEPSON1_ACERTA_RELOGIO") or a
  // value the library keeps and nothing reads back: in the table for its
  // coverage, given no values (counted in `chaves`, not in `valores`).
  bool so_cobertura = false;
  // An empty value is the key's absence: the library keeps its default (or
  // the earlier value) for it, as for a key not given.
  bool vazio_padrao = false;
  // A value not taken stops the library's work instead (a save refused, no
  // library loaded), which the reader answers as this text (an empty value
  // of a `vazio_padrao` key aside); empty: the default (or the earlier
  // value) stays.
  std::string recusado;
  // A number the library takes and then adjusts as its documentation says
  // (a time-out below its floor raised to it): what it holds for a value
  // taken. Empty: the value itself.
  std::function<int64_t(int64_t)> ajusta;
  // A text longer than its width is held cut to it, as the documentation
  // says, where the cut cannot make it another setting (a title shown).
  bool corta = false;
};

// The width of a text the library holds whatever its length (a string of
// its own, no field): given texts of every length, refused for none.
constexpr std::size_t kSemLimite = static_cast<std::size_t>(-1);

// Table entries without every field of the aggregate.
inline Chave natural(std::string nome, int64_t minimo, int64_t maximo, bool anterior = false) {
  Chave c;
  c.nome = std::move(nome);
  c.tipo = Tipo::Natural;
  c.minimo = minimo;
  c.maximo = maximo;
  c.anterior = anterior;
  return c;
}
inline Chave inteiro(std::string nome, int64_t minimo, int64_t maximo, bool anterior = false) {
  Chave c = natural(std::move(nome), minimo, maximo, anterior);
  c.tipo = Tipo::Inteiro;
  return c;
}
inline Chave hexa(std::string nome, int64_t minimo, int64_t maximo, bool anterior = false) {
  Chave c = natural(std::move(nome), minimo, maximo, anterior);
  c.tipo = Tipo::Hexa;
  return c;
}
inline Chave texto(std::string nome, std::size_t largura, bool anterior = false, bool vazio_padrao = false) {
  Chave c;
  c.vazio_padrao = vazio_padrao;
  c.nome = std::move(nome);
  c.tipo = Tipo::Texto;
  c.largura = largura;
  c.anterior = anterior;
  return c;
}
inline Chave escolha(std::string nome, std::vector<std::string> escolhas, bool anterior = false) {
  Chave c;
  c.nome = std::move(nome);
  c.tipo = Tipo::Escolha;
  c.escolhas = std::move(escolhas);
  c.anterior = anterior;
  return c;
}
inline Chave so_cobertura(std::string nome) {
  Chave c;
  c.nome = std::move(nome);
  c.so_cobertura = true;
  return c;
}

// The settings given to one run: key and value, in order.
using Ajustes = std::vector<std::pair<std::string, std::string>>;

struct Leitor {
  std::string nome;  // the library, for the report
  std::vector<Chave> chaves;
  // Runs the reader afresh with `a` and answers every key's value as the
  // library then holds it (keys the library cannot answer for may be left
  // out: they are checked for coverage only).
  std::function<std::map<std::string, std::string>(const Ajustes& a)> le;
  // Keys the reader asks that are no setting of its own (another library's,
  // read through it), each with why.
  std::map<std::string, std::string> fora;
  // Prefixes an option reader matches before the key that follows them
  // ("FPEPSON1_" of "FPEPSON1_PAPEL=", the key then asked as "PAPEL="): the
  // prefix asked is covered, and so is a key asked after it that the
  // table holds behind the prefix.
  std::vector<std::string> prefixos;
};

struct Relatorio {
  int chaves = 0;
  int valores = 0;  // values given in all
  std::vector<std::string> falhas;
  std::string texto() const;
};

Relatorio roda(const Leitor& l);

// roda, for a test: success when no value was read as another setting and
// the table holds `chaves` keys given `valores` values in all; else the
// report. EXPECT_TRUE(ajustes::passa(leitor(), 7, 48)).
::testing::AssertionResult passa(const Leitor& l, int chaves, int valores);

// Writes the settings as the lines of a file, each key, `separador` and its
// value (the KEY=value of a dictionary file; "" for option tokens whose
// keys end in their "=").
void escreve(const std::string& arquivo, const Ajustes& a, const std::string& separador = "=");

// Runs `le` in a process of its own, forked, for a reader that reads its
// file once per process: answers what `le` answered there, and notes the
// keys the reader asked there as asked here. A process that ends before
// `le` answers (a library that ends it) answers nothing, its exit status in
// *saida (a signal as its number, negative), when saida is not null; a
// test failure when saida is null.
std::map<std::string, std::string> em_processo_proprio(const std::function<std::map<std::string, std::string>()>& le,
                                                       int* saida = nullptr);

// The values every key is given (the rig's list, for a test's own use).
std::vector<std::string> valores(const Chave& c);

// For a reader whose settings show only in the lines it logs: what a log
// channel's folder gained since the last call (its files in name order,
// which is their date order, each file only growing).
class Log {
 public:
  explicit Log(std::string pasta) : pasta_(std::move(pasta)) {}
  std::string novo();

 private:
  std::string pasta_;
  std::size_t lido_ = 0;
};

// The value logged after the last `rotulo` of `texto`, up to `fim` or the
// line's end; nothing when `rotulo` is not there.
std::optional<std::string> logado(const std::string& texto, const std::string& rotulo, char fim = '\r');

}  // namespace ajustes

#endif
