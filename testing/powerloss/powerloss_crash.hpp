// A driver of a save through the power-loss layer (powerloss.hpp) for
// writers the recorder does not see whole: a save killed or failing at each
// of its writes, counted whatever they reach (stdio's included).
#ifndef YV_POWERLOSS_CRASH_HPP
#define YV_POWERLOSS_CRASH_HPP

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "powerloss.hpp"

namespace powerloss {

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
