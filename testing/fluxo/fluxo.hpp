// The stream-fault rig: a file that grows piece by piece (a journal, a log,
// a file received from a peer, a printer memory downloaded block by block)
// is whole when its writer answers done, and a failure never costs what the
// file held before.
//
// A test describes each writer of such a file as a fluxo::Escritor: the file,
// how it grows (at its end, keeping what it held; or a whole new file in
// place of the one there), a fresh start and the call. fluxo::roda runs the
// call once clean, then beneath the power-loss layer (testing/powerloss)
// with each of its records that can fail (every write, sync and creation in
// the file's folder) failing in each way (EIO, ENOSPC, a short write then
// ENOSPC), and in a forked child killed at each of its writes to that
// folder (before the write and with half of it made; every child forked
// from one process made as roda begins, which keeps a single thread). After each run the
// file is read back:
//   - a call that answered done left the whole file, byte for byte as the
//     clean run left it;
//   - a call that answered a failure, or was killed, left the file as it was
//     or the whole new one (a whole new file: a failure may come after the
//     rename, where only the folder's sync failed), or grown by a part of
//     what the clean run added, what it held before its start byte for byte
//     (a file that grows at its end);
//   - a failure answered one of the writer's `falhas`, where it names them.
// An optional `retoma` check then takes the file up again as a restarted
// program would (the next call, a reader).
//
// A writer tested here writes through write, pwrite or writev (as
// yv::FileReplacement and yv::FileAppender do): glibc's stdio writes beneath
// the interposers, where no failure can be injected, and a writer the
// recorder sees no write of fails the rig.
//
// For a reader that takes such a file up again (the journal), fluxo::danifica
// damages the file at each of its blocks in each way a test gives and hands
// each damaged file to the test's check.
//
// A program links the object library yvfluxo with yvpowerloss (and may link
// the device rig too: its serial lines stay pseudo-terminals). Its tests
// carry the CTest label "fluxo"; the fluxo_cobertura test fails when a row of
// docs/logs-and-files.md that grows piece by piece names no test of them.
#ifndef YV_FLUXO_HPP
#define YV_FLUXO_HPP

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fluxo {

enum class Forma {
  Anexa,      // grows at its end: what it held stays its start
  Substitui,  // a whole new file in place of the one there (or of none)
};

// What a check is told of one run.
struct Caso {
  std::string modo;          // "clean", "record 7 (write) fails: ENOSPC", "killed at write 3 of 9" ...
  bool respondeu = true;     // false: the process was killed in the call
  int resposta = 0;          // the call's answer, when it answered
  std::optional<std::string> antes;   // the file before the call (none: no file)
  std::string novo;                   // the file as the clean run left it
  std::optional<std::string> depois;  // the file after this run
};
inline void PrintTo(const Caso& c, std::ostream* os) { *os << c.modo; }

struct Escritor {
  std::string nome;     // the writer, as the tests name it (letters, digits and '_')
  std::string arquivo;  // the file that grows, from the working directory or absolute
  Forma forma = Forma::Substitui;
  // Before each run, in the process that runs it (for the kills, a child
  // forked from a process of one thread that was the test's as roda began:
  // no earlier run's memory reaches it): the objects, peers and state the
  // call needs. The rig puts the file's folder (and `pastas`) back as they
  // were first, every run; the file as this leaves it is the file before
  // the call.
  std::function<void()> prepara = [] {};
  std::function<int()> grava;  // the call; its answer
  int sucesso = 0;             // the answer of a whole file
  // The answers a failure may give, as the call's interface names them
  // (empty: any answer but `sucesso`).
  std::vector<int> falhas;
  // What of the file is the same each run (all of it, but a time of day).
  std::function<std::string(const std::string&)> mesmo = [](const std::string& t) { return t; };
  // After each faulty run, the file taken up again (a restarted program's
  // next call, a reader): EXPECTs of its own.
  std::function<void(const Caso&)> retoma;
  // A rule of the writer's own in place of its form's (viola): empty when
  // the run's file holds, else why not. For a writer with no answer to give
  // (a log: a line that cannot be written is lost, the lines before it and
  // after it whole).
  std::function<std::string(const Caso&)> regra;
  // Other folders the call writes into, put back before each run.
  std::vector<std::string> pastas;
};
inline void PrintTo(const Escritor& e, std::ostream* os) { *os << e.nome; }

// How much a writer's run took: the records of its clean run that can fail,
// its writes counted for the kills, and the runs made in all.
struct Contagem {
  std::size_t registros = 0;
  std::size_t escritas = 0;
  std::size_t casos = 0;
  bool operator==(const Contagem&) const = default;
};
inline void PrintTo(const Contagem& c, std::ostream* os) {
  *os << "{" << c.registros << " records, " << c.escritas << " writes, " << c.casos << " runs}";
}

// Runs the writer through it all (above); each faulty run's file is checked,
// every failure an EXPECT naming the run. Answers what it ran.
Contagem roda(const Escritor& e);

// A writer of a whole new file in place of `arquivo`, answering `sucesso`
// once it is in place and one of `falhas` when it is not.
inline Escritor substitui(std::string nome, std::string arquivo, std::function<int()> grava, int sucesso = 0,
                          std::vector<int> falhas = {}) {
  Escritor e;
  e.nome = std::move(nome);
  e.arquivo = std::move(arquivo);
  e.forma = Forma::Substitui;
  e.grava = std::move(grava);
  e.sucesso = sucesso;
  e.falhas = std::move(falhas);
  return e;
}

// What a writer that replaces its file through one yv::FileReplacement in
// `escritas` writes takes: its temporary's creation, the writes, its sync
// and the folder's sync can fail (each write in three ways, the others in
// two), and each write is killed twice.
inline Contagem substituicao(std::size_t escritas) {
  return {3 + escritas, escritas, 1 + 3 * 2 + 3 * escritas + 2 * escritas};
}

// A row of a program's table: a writer and what its run must take.
struct Linha {
  Escritor escritor;
  Contagem contagem;
};

// Runs each row's writer, its count expected exactly.
void roda_tabela(const std::vector<Linha>& tabela);

// The check of one run by the rule of its form (what roda applies); empty
// when it holds, else why not.
std::string viola(Forma forma, int sucesso, const Caso& c);

// A way to damage a block: changes the file's bytes of the block that spans
// [inicio, fim).
struct Dano {
  std::string nome;
  std::function<void(std::string& arquivo, std::size_t inicio, std::size_t fim)> aplica;
};

struct Leitor {
  std::string nome;
  std::string arquivo;
  std::function<void()> prepara;  // writes the whole file (and what the reader needs)
  // The blocks of the whole file, [start, end) each, in order.
  std::function<std::vector<std::pair<std::size_t, std::size_t>>(const std::string&)> blocos;
  std::vector<Dano> danos;
  // The damaged file is in place: the reader takes it up (EXPECTs of its
  // own), told which block was damaged and the file before the damage.
  std::function<void(std::size_t bloco, const Dano& dano, const std::string& inteiro)> confere;
};

// Each block of the reader's file damaged in each way, one at a time, from
// a fresh `prepara`: answers the cases run.
std::size_t danifica(const Leitor& l);

}  // namespace fluxo

#endif
