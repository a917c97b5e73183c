// The refused-call rig: holds a driver to "a call that answers a failure
// changes nothing a later call uses". A test gives a day (named steps, each
// answering its code), the place in it where a document is open, and calls
// that must be refused there (each export that takes a value, with each
// value its field refuses). The rig runs the day once clean, then once per
// refused call, each run from a fresh start: the call made at that place
// must answer a failure, and from then on the day must go exactly as the
// clean one: every later step's code, everything sent to the printer or the
// maker's library after the refused call, and the persistent block right
// after the call and at the end, byte for byte; and the working folder
// (every file's name and contents) is right after the refused call what it
// was right before it.
#ifndef YV_TESTING_RECUSA_HPP
#define YV_TESTING_RECUSA_HPP

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace recusa {

struct Passo {
  std::string nome;
  std::function<int()> faz;  // the step's call; its code is compared with the clean day's
};

struct Recusada {
  std::string nome;          // the export and its value, for the report
  std::function<int()> faz;  // must answer other than 0
};

struct Dia {
  std::string nome;
  // Starts each run afresh: a new printer or stand-in, the driver as the POS
  // finds it at the start of a day. Called before every run.
  std::function<void()> prepara;
  std::vector<Passo> passos;
  // The refused calls are made after this many steps (the document open).
  std::size_t depois_de = 0;
  std::vector<Recusada> recusadas;
  // Everything sent to the printer or the maker's library since prepara,
  // in order: a journal of calls or the bytes written to the line.
  std::function<std::string()> enviado;
  // The driver's persistent block (ECFIF_aponta_nvmem), as bytes.
  std::function<std::string()> bloco;
  // Folders and files of the working folder that the comparison leaves out
  // (paths from it, each with what lies beneath): by default the log base of
  // yvtest::log_base_here, where every call logs its lines.
  std::vector<std::string> fora_da_pasta = {"base"};
  // Each run in a forked child (the driver's memory its own every time);
  // false where prepara alone starts afresh (threads a fork would lose).
  bool em_filho = true;
};

struct Relatorio {
  int dias = 0;
  int recusadas = 0;
  std::vector<std::string> falhas;
  double segundos = 0;
  std::string texto() const;
};

// Runs each day clean and once per refused call.
Relatorio roda(const std::vector<Dia>& dias);

}  // namespace recusa

#endif
