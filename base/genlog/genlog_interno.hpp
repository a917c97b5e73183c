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
  int fd = -1;  // the open file
  // Whole lines not yet handed to the file, and (a fixed-size file) where
  // the first of them goes: they go out together, see genlog::esvazia.
  std::string pendente;
  int64_t pendente_em = 0;
  std::mutex trava;
  GENLOG_bufcirc buf;
  bool descarregando = false;  // a write-out sends bytes to the file, not back to the buffer
};

namespace genlog {

// The bytes of one line (prefix, text, CR LF) as the file takes them, built
// before anything is written so that the line goes out in one buffered
// write. Every LF is preceded by a CR.
class Linha {
 public:
  void poe(char c) {
    if (c == '\n') bruto('\r');
    bruto(c);
  }
  void poe_texto(const char* t) {
    for (; *t != '\0'; ++t) poe(*t);
  }
  // Bytes that already have their CRs.
  void bruto(char c) {
    if (n_ < sizeof dentro_) {
      dentro_[n_++] = c;
    } else {
      if (fora_.empty()) fora_.assign(dentro_, n_);
      fora_.push_back(c);
      ++n_;
    }
  }
  const char* dados() const { return fora_.empty() ? dentro_ : fora_.data(); }
  std::size_t tamanho() const { return n_; }

 private:
  // A prefix and a 499-character text, each LF doubled, fit here.
  char dentro_[1200];
  std::size_t n_ = 0;
  std::string fora_;  // a longer label or banner moves everything here
};

// Bytes of lines, banners and dumps (CRs already in place): into the line
// buffer when active, else into the file (opened on demand).
void escreve(GENLOG_def* def, const char* p, std::size_t n);
inline void escreve(GENLOG_def* def, const Linha& l) { escreve(def, l.dados(), l.tamanho()); }

// Bytes straight to the file: opens it when needed, applies XOR and the
// fixed-size limit. The bytes of one call belong together (a line, a
// banner, a held line): they reach the file whole or not at all.
void bruto(GENLOG_def* def, const char* p, std::size_t n);

// Hands the pending lines to the file.
void esvazia(GENLOG_def* def);

void prefixo(GENLOG_def* def, unsigned flags, Linha& l);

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
