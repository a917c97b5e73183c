// An in-process curses screen for the console tests: the console library started on a 256-colour terminal whose output goes to a file, and its cells read back with their PC colours.
#ifndef YV_TEST_TELA_HPP
#define YV_TEST_TELA_HPP

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "conio_iface.hpp"
#include "yvtest.hpp"

namespace yvtest {

// While it lives the console library draws into "tela.out" (YCONIO_TERMINAL)
// and the process's input comes from /dev/null, so curses reads no key but
// those pushed back with ungetch. Start the console (initconio) after making
// it; it ends the console when it goes.
class TelaEmArquivo {
 public:
  TelaEmArquivo() {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    ::setenv("YCONIO_TERMINAL", "tela.out", 1);
    entrada_ = ::dup(0);
    int n = ::open("/dev/null", O_RDONLY);
    ::dup2(n, 0);
    ::close(n);
  }
  ~TelaEmArquivo() {
    doneconio();
    ::dup2(entrada_, 0);
    ::close(entrada_);
    ::unsetenv("YCONIO_TERMINAL");
  }
  TelaEmArquivo(const TelaEmArquivo&) = delete;
  TelaEmArquivo& operator=(const TelaEmArquivo&) = delete;

  struct Celula {
    char c;
    int frente, fundo;  // PC colours
  };

  // The cell at column and line (from 1) of the 80 x 25 screen.
  static Celula celula(int coluna, int linha) {
    WINDOW* w = YCONIO_janela_25x80;
    if (w == nullptr) return {'\0', -1, -1};
    const int y = getcury(w), x = getcurx(w);
    const chtype ch = mvwinch(w, linha - 1, coluna - 1);
    wmove(w, y, x);
    short f = 7, b = 0;
    pair_content(static_cast<short>(PAIR_NUMBER(ch & A_COLOR)), &f, &b);
    return {static_cast<char>(ch & A_CHARTEXT), pc(f), pc(b)};
  }

  // The characters of a line (from 1), columns de to ate.
  static std::string texto(int linha, int de = 1, int ate = 80) {
    std::string s;
    for (int c = de; c <= ate; ++c) s.push_back(celula(c, linha).c);
    return s;
  }

  // What curses wrote to the terminal so far.
  static std::string saida() { return read_file("tela.out"); }

 private:
  // Curses counts red as 1 and blue as 4, the PC the other way round; the
  // mapping is its own inverse.
  static int pc(short curses) {
    constexpr int kMapa[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return curses >= 0 && curses < 16 ? kMapa[curses] : -1;
  }

  int entrada_ = -1;
};

}  // namespace yvtest

#endif
