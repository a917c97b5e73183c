// A program run in an 80 x 25 pane of a private tmux server, for the ncurses checks: keys sent as a terminal sends them, the screen captured with its colours, the cursor, and how the program ended.
#ifndef YV_TEST_TMUX_HPP
#define YV_TEST_TMUX_HPP

#include <poll.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace yvtest {

class Tmux {
 public:
  struct Celula {
    char c = ' ';
    int frente = 7, fundo = 0;  // PC colours
  };

  // Starts the program with its arguments in the working directory, on a
  // 256-colour terminal ("tmux-256color"), so the sixteen colours show. Its
  // standard error goes to "err.txt" and its exit status to "rc".
  explicit Tmux(const std::string& programa_e_argumentos) {
    dir_ = std::filesystem::current_path().string();
    write_file("tmux.conf", "set -g default-terminal tmux-256color\nset -g status off\nset -g escape-time 0\n");
    const std::string pane = "cd '" + dir_ + "' && " + programa_e_argumentos + " 2>err.txt; echo $? > rc";
    ok_ = roda("-f '" + dir_ + "/tmux.conf' new-session -d -x 80 -y 25 \"" + pane + "\"") == 0;
  }
  ~Tmux() { roda("kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool ok() const { return ok_; }

  // tmux send-keys arguments: key names ("F1", "Enter", "Left") or text.
  bool teclas(const std::string& nomes) { return roda("send-keys -t 0 " + nomes) == 0; }

  // The screen as the terminal shows it (capture-pane -e): 25 lines of 80.
  std::vector<std::vector<Celula>> tela() {
    std::vector<std::vector<Celula>> linhas;
    for (const std::string& l : separa(saida("capture-pane -e -p -t 0"))) linhas.push_back(celulas(l));
    linhas.resize(25, std::vector<Celula>(80));
    return linhas;
  }

  // The cursor's column and line, from 1.
  std::pair<int, int> cursor() {
    int x = -1, y = -1;
    std::sscanf(saida("display -p -t 0 '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
  }

  // Waits up to ms of real time for a file of the working directory.
  static bool espera(const std::string& arquivo, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
      if (std::filesystem::exists(arquivo)) return true;
      ::poll(nullptr, 0, 10);
    }
    return false;
  }

  // Waits for the program to end: its exit status, -1 when it did not.
  static int fim(int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
      const std::string rc = read_file("rc");
      if (!rc.empty() && rc.back() == '\n') return std::atoi(rc.c_str());
      ::poll(nullptr, 0, 10);
    }
    return -1;
  }

 private:
  int roda(const std::string& args) const {
    return WEXITSTATUS(std::system(("tmux -S '" + dir_ + "/tmux.sock' " + args).c_str()));
  }

  std::string saida(const std::string& args) const {
    std::string s;
    std::FILE* p = ::popen(("tmux -S '" + dir_ + "/tmux.sock' " + args).c_str(), "r");
    if (p == nullptr) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
    ::pclose(p);
    return s;
  }

  static std::vector<std::string> separa(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
      size_t j = s.find('\n', i);
      if (j == std::string::npos) j = s.size();
      out.push_back(s.substr(i, j - i));
      i = j + 1;
    }
    return out;
  }

  // Terminal colour numbers (red 1, blue 4) to PC ones (blue 1, red 4).
  static int pc(int n) {
    constexpr int kMapa[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return n >= 0 && n < 16 ? kMapa[n] : n;
  }

  // One captured line: characters and the SGR sequences before them.
  static std::vector<Celula> celulas(const std::string& l) {
    std::vector<Celula> out;
    Celula atual;
    for (size_t i = 0; i < l.size(); ++i) {
      if (l[i] != '\x1b' || i + 1 >= l.size() || l[i + 1] != '[') {
        atual.c = l[i];
        out.push_back(atual);
        continue;
      }
      size_t fim = l.find('m', i);
      if (fim == std::string::npos) break;
      std::vector<int> p;
      for (size_t k = i + 2; k <= fim;) {
        size_t e = l.find_first_of(";m", k);
        p.push_back(std::atoi(l.substr(k, e - k).c_str()));
        k = e + 1;
      }
      for (size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) atual.frente = 7, atual.fundo = 0;
        else if (v >= 30 && v <= 37) atual.frente = pc(v - 30);
        else if (v >= 90 && v <= 97) atual.frente = pc(v - 90 + 8);
        else if (v == 39) atual.frente = 7;
        else if (v >= 40 && v <= 47) atual.fundo = pc(v - 40);
        else if (v >= 100 && v <= 107) atual.fundo = pc(v - 100 + 8);
        else if (v == 49) atual.fundo = 0;
        else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
          (v == 38 ? atual.frente : atual.fundo) = pc(p[k + 2]);
          k += 2;
        }
      }
      i = fim;
    }
    atual.c = ' ';
    out.resize(80, atual);
    return out;
  }

  std::string dir_;
  bool ok_ = false;
};

}  // namespace yvtest

#endif
