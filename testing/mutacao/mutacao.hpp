// The answer-mutation rig: runs every reading of a driver or module with its
// clean answers, then once for each numeric field of those answers mutated
// each way a printer or module can get it wrong, and holds the reading to
// "read whole or not at all": a mutated answer either fails the reading with
// the caller's buffer as it was, or gives byte for byte what the clean one
// gave (the field does not feed that output).
//
// A driver's test describes its readings as a table of `Leitura`: the clean
// answers the stand-in gives (one string per answer, in the order asked),
// the fields of each answer with their kind and width, and a function that
// scripts the stand-in with a set of answers, runs the export and returns its
// result code with everything the caller then holds. `roda` runs the table
// and returns the report; `cobertura` checks that every function its
// headers declare is in the table or named with why it reads nothing.
#ifndef YV_TESTING_MUTACAO_HPP
#define YV_TESTING_MUTACAO_HPP

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mutacao {

// What a field stands for, which says how it is mutated:
//   digitos  decimal digits: a letter at the first, middle and last place,
//            one character short, one past its width (a '1' before it),
//            empty, all blank;
//   sinal    digits after an optional sign: the same, and a '-' in the
//            middle;
//   hex      hexadecimal digits: the same with 'G' as the letter;
//   bcd      packed BCD bytes: a nibble above 9 in the first, middle and
//            last byte, one byte short, one byte past, empty;
//   data     digit characters laid out as `forma` says (D day, M month,
//            A year, h hour, m minute, s second; "DDMMAAAA", "hhmmss",
//            "AAAAMMDDhhmmss" ...): the mutations of digitos, and each part
//            out of its range (day 00 and 32, month 00 and 13, 30 February,
//            hour 24, minute 60, second 60);
//   bcd_data packed BCD laid out as `forma` says, two letters a byte: the
//            mutations of bcd and each part out of its range;
//   texto    a text (a name, a message) taken as it stands: not mutated,
//            listed so that the table names every field of an answer.
enum class Tipo { digitos, sinal, hex, bcd, data, bcd_data, texto };

struct Campo {
  std::string nome;
  Tipo tipo = Tipo::digitos;
  std::size_t inicio = 0;   // offset in its answer (bytes)
  std::size_t largura = 0;  // characters, or bytes for the BCD kinds
  int resposta = 0;         // which answer of the reading holds it
  std::string forma;        // the layout of a date or time
  // A field whose width the answer does not fix (a number between
  // separators, read to its end): not mutated short or long.
  bool variavel = false;
};

// Constructors that read as the table's rows.
Campo digitos(std::string nome, std::size_t inicio, std::size_t largura, int resposta = 0);
Campo sinal(std::string nome, std::size_t inicio, std::size_t largura, int resposta = 0);
Campo hex(std::string nome, std::size_t inicio, std::size_t largura, int resposta = 0);
Campo bcd(std::string nome, std::size_t inicio, std::size_t bytes, int resposta = 0);
Campo data(std::string nome, std::size_t inicio, std::string forma, int resposta = 0);
Campo bcd_data(std::string nome, std::size_t inicio, std::string forma, int resposta = 0);
Campo texto(std::string nome, std::size_t inicio, std::size_t largura, int resposta = 0);
// The same field with a width the answer does not fix.
Campo variavel(Campo c);

// What a reading gave: its result code and everything the caller holds
// after it (its buffer, the driver's return area ...), as bytes.
struct Saida {
  int rc = 0;
  std::string dados;
  bool operator==(const Saida& o) const { return rc == o.rc && dados == o.dados; }
};

struct Leitura {
  std::string nome;                    // the export and its arguments, for the report
  std::vector<std::string> respostas;  // the clean answers, in the order the reading asks
  std::vector<Campo> campos;
  // Scripts the stand-in with these answers, runs the reading on a caller's
  // buffer filled as for `intocada`, and returns what it gave. Called once
  // per mutation: it starts each time from the same driver state.
  std::function<Saida(const std::vector<std::string>& respostas)> le;
  // What the caller holds when the reading changes nothing.
  std::string intocada;
  // The code the clean answers give (0 but for a reading whose success is
  // another code).
  int rc_limpo = 0;
};

// One mutation of a field: the answers with that field mutated.
struct Mutante {
  std::string descricao;  // "letra no meio", "dia 32" ...
  std::vector<std::string> respostas;
};
std::vector<Mutante> mutantes(const std::vector<std::string>& limpas, const Campo& campo);

struct Relatorio {
  int leituras = 0;
  int campos = 0;
  int mutacoes = 0;
  std::vector<std::string> falhas;  // one line per mutation read as another value
  double segundos = 0;
  std::string texto() const;  // the counts and every failure, for the test's message
};

// Runs every reading clean and with each mutation of each field.
Relatorio roda(const std::vector<Leitura>& tabela);

// Runs `f` in a forked child of this process and returns what it gave: a
// reading that changes the driver's state in memory leaves the next one
// untouched. The child holds the process as it was at the call (the driver
// loaded, the stand-in scripted); one thread only.
Saida em_filho(const std::function<Saida()>& f);

// The functions a C header declares (typedefs, macros, comments and the
// function pointers of its structures aside), whatever their prefix.
std::set<std::string> funcoes_do_cabecalho(const std::string& caminho);

// Every function the headers declare is the name of a reading of the table
// (its `nome` up to the first '(' or blank) or a key of `sem_leitura`, with
// why it reads no number from an answer; and neither names a function that
// none of the headers declares, so that a function added to a header later,
// of any prefix, cannot be left out. A header that cannot be read, or
// declares no function, is a mismatch too. The mismatches, one a line (""
// when none).
std::string cobertura(const std::vector<std::string>& cabecalhos, const std::set<std::string>& lidas,
                      const std::map<std::string, std::string>& sem_leitura);
// The same over the functions of one header that begin with `prefixo`: for
// a header of which only one family reads a number from an answer (the
// member readers of json.h among its builders and parser).
std::string cobertura_da_familia(const std::string& cabecalho, const std::string& prefixo,
                                 const std::set<std::string>& lidas,
                                 const std::map<std::string, std::string>& sem_leitura);
// The export names of a table's readings, for cobertura.
std::set<std::string> nomes(const std::vector<Leitura>& tabela);

// Bytes as text for a report: printable characters as they are, others as
// \xNN.
std::string mostra(const std::string& bytes);

}  // namespace mutacao

#endif
