// More drivers of a save through the power-loss layer (powerloss.hpp).
// Several saves in a row: the cut at each record is checked knowing which
// saves had answered, and what, before it, so that the reader of an
// appended file (a journal) or of a file written record by record (a
// table) is held to every save answered 0 before the cut, not only to the
// last. A save killed or failing at each of its writes, counted whatever
// they reach (stdio's included, which the recorder does not see).
#ifndef YV_POWERLOSS_SEQ_HPP
#define YV_POWERLOSS_SEQ_HPP

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "powerloss.hpp"

namespace powerloss {

// The saves `gravas` run once, in order, over `pastas` as they stand,
// recorded; then, as corta_em_cada_registro does for one save, the folders
// rebuilt in place after a cut before each record and after the last, in
// each loss pattern of `sementes` and with every subset of the unsynced
// sectors where they are at most `max_setores` pieces; `confere` is told
// the answers of the saves that had ended before the cut.
inline void corta_em_cada_registro(const std::vector<std::string>& pastas,
                                   const std::vector<std::function<int()>>& gravas,
                                   const std::function<void(const Corte&)>& confere,
                                   std::initializer_list<unsigned> sementes = {0, 1, 2, 3, kNomes},
                                   size_t max_setores = 10) {
  Gravador g;
  std::vector<std::pair<size_t, int>> fins;
  (void)detalhe::grava_sob(g, pastas, [&] {
    for (const auto& grava : gravas) {
      const int r = grava();
      fins.emplace_back(g.registros.size(), r);
    }
    return 0;
  });
  const size_t n = g.registros.size();
  for (size_t k = 0; k <= n; ++k) {
    const Corte c{detalhe::respondidas(fins, k), false};
    for (unsigned s : sementes) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << " of " << n << ", "
                                      << (s == 0 ? std::string("unsynced writes lost")
                                          : s == kNomes ? std::string("unsynced writes and names lost")
                                                        : "sectors of seed " + std::to_string(s)));
      g.restaura(k, s);
      confere(c);
    }
    const size_t m = g.setores_soltos(k);
    if (m == 0 || m > max_setores) continue;
    for (unsigned long bits = 0; bits < (1ul << m); ++bits) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << " of " << n << ", sectors kept 0x" << std::hex
                                      << bits << " of " << std::dec << m);
      std::vector<bool> mantidos(m);
      for (size_t j = 0; j < m; ++j) mantidos[j] = (bits >> j) & 1;
      g.restaura(k, mantidos);
      confere(c);
    }
  }
  SCOPED_TRACE("a restart after the saves");
  g.restaura(n, kTudo);
  confere({detalhe::respondidas(fins, n), true});
}

// The save `grava` run from the folders as they stand (`pastas`, put back
// before each run and at the end) in a child process killed with SIGKILL at
// each of its writes, before it and with part of it written; and in this
// process with each write failing (EIO). `confere` checks the reader after
// each: a kill is a crash, not a power cut (what was written is there), and
// the save gave no answer; a failed write's save answered as respostas says.
inline void mata_e_falha_em_cada_escrita(const std::vector<std::string>& pastas, const std::function<int()>& grava,
                                         const std::function<void(const Corte&)>& confere) {
  Gravador inicio;
  inicio.inicia(pastas);
  inicio.para();
  namespace e = escritas;
  e::contagem = &e::contagem_propria;
  e::contagem_propria = 0;
  e::armado = true;
  (void)grava();
  e::armado = false;
  const long total = e::contagem_propria;
  ASSERT_GT(total, 0) << "the save writes nothing";
  for (long k = 1; k <= total; ++k) {
    for (bool metade : {false, true}) {
      SCOPED_TRACE(testing::Message() << "killed at write " << k << " of " << total << (metade ? ", half written" : ""));
      inicio.restaura(0, kTudo);
      const pid_t filho = ::fork();
      if (filho == 0) {
        e::contagem_propria = 0;
        e::morre = k;
        e::metade = metade;
        e::armado = true;
        (void)grava();
        ::_exit(0);
      }
      ASSERT_GT(filho, 0);
      int status = 0;
      ASSERT_EQ(::waitpid(filho, &status, 0), filho);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not die: " << status;
      confere({{}, true});
    }
    SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << " fails: EIO");
    inicio.restaura(0, kTudo);
    e::contagem_propria = 0;
    e::falha = k;
    e::armado = true;
    const int r = grava();
    e::armado = false;
    e::falha = -1;
    confere({{r}, true});
  }
  inicio.restaura(0, kTudo);
}

}  // namespace powerloss

#endif
