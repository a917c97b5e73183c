// What the device hub's tests share: the log base in the working directory
// with a reader of the "POSDEVICES" channel's files, the keyboard buffer
// drained as key words, and the stand-ins of the makers' libraries.
#ifndef YV_POSDEVICES_TESTE_HPP
#define YV_POSDEVICES_TESTE_HPP

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "conkbd.h"
#include "posdevices.h"
#include "yvtest.hpp"

namespace pdteste {

namespace fs = std::filesystem;

// The log base in the working directory and the channel's lines.
class Registro {
 public:
  Registro() : base_(fs::current_path() / "base") {
    fs::create_directory(base_);
    yvtest::write_file("GENLOGER.CFG", "BASE=" + base_.string() + "\n");
  }

  // Everything the channel wrote, every file of its directory in turn.
  std::string log() const {
    std::string tudo;
    const fs::path dir = base_ / "LOGPERIF";
    if (!fs::exists(dir)) return tudo;
    for (const auto& e : fs::directory_iterator(dir)) tudo += yvtest::read_file(e.path().string());
    return tudo;
  }
  // The lines of the channel that hold the text.
  std::vector<std::string> linhas_com(const std::string& texto) const {
    std::vector<std::string> achadas;
    std::istringstream s(log());
    for (std::string l; std::getline(s, l);)
      if (l.find(texto) != std::string::npos) achadas.push_back(l);
    return achadas;
  }

 private:
  fs::path base_;
};

// A test of the linked library, which uninstalls the channel at its end.
class Hub : public ::testing::Test, public Registro {
 protected:
  void TearDown() override { POSDEVICESLOG_termina(); }
};

// Every key word waiting in the keyboard buffer, taken.
inline std::vector<int> palavras() {
  std::vector<int> v;
  for (int w; (w = CONKBD_so_func00()) != CONKBD_SEM_TECLA;) v.push_back(w);
  return v;
}

}  // namespace pdteste

#endif
