// What the two halves of the logger share: the run-time part, character output, prefixes and banners.
#ifndef YV_GENLOG_INTERNO_HPP
#define YV_GENLOG_INTERNO_HPP

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "genlog.h"

// The line buffer: the last n lines, held until written out or dropped.
struct GENLOG_bufcirc {
  int n = 0;  // 0 while inactive
  int escrita = 0;
  int leitura = 0;
  int retidas = 0;
  uint64_t descartadas = 0;
  std::vector<std::string> slots;
  std::string atual;
};

struct GENLOG_estado {
  std::FILE* arquivo = nullptr;
  std::mutex trava;
  GENLOG_bufcirc buf;
  bool descarregando = false;  // a write-out sends bytes to the file, not back to the buffer
};

namespace genlog {

// Every byte of lines, banners and dumps: LF is preceded by CR; into the
// line buffer when active, else into the file (opened on demand).
void saida(GENLOG_def* def, int c);
void saida_texto(GENLOG_def* def, const char* texto);

// A byte straight to the file: opens it when needed, applies XOR and the
// fixed-size limit.
void bruto(GENLOG_def* def, int c);

void prefixo(GENLOG_def* def, unsigned flags);

// Handles the "aberto(lnx)" banner once per installation.
void anuncia(GENLOG_def* def);

void flush(GENLOG_def* def);
void fecha_se_necessario(GENLOG_def* def);
void fecha_com_texto(GENLOG_def* def, const char* texto);

// One line of text (already cut) with prefix and CR LF; flags GENLOG_LOCAL_*.
void linha(GENLOG_def* def, unsigned flags, const char* texto);

// The line buffer is written out (dropped count, then the held lines).
void descarrega(GENLOG_def* def);
void desativa_buffer(GENLOG_def* def);
void descarta_buffer(GENLOG_def* def);

// Runs f with the record's lock held, creating the run-time part when
// missing; nothing runs when it cannot be created. Nothing escapes.
template <typename F>
void travado(GENLOG_def* def, F&& f) noexcept {
  if (def == nullptr) return;
  GENLOGLOCAL_requisita(def);
  if (def->estado == nullptr) return;
  try {
    f();
  } catch (...) {
  }
  GENLOGLOCAL_libera(def);
}

}  // namespace genlog

#endif
