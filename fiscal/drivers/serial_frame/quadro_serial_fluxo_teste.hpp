// What the stream-fault rig programs of the serial drivers share: a row of a
// driver's table of writers (the export that writes a file, the file, the
// counts its run must come to) and the run of one row over the driver's
// simulated printer.
//
// The printer is made afresh for each run (in the forked child for the
// kills, so that no state of an earlier run or of a killed child's exchange
// is left) and taken off the line when the call returns.
#ifndef YV_QUADRO_SERIAL_FLUXO_TESTE_HPP
#define YV_QUADRO_SERIAL_FLUXO_TESTE_HPP

#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "fluxo.hpp"
#include "fplog.h"
#include "fpshared.h"
#include "rig.hpp"
#include "yvtest.hpp"

namespace quadro_serial_fluxo {

struct Linha {
  const char* nome;     // the writer, as the tests name it
  const char* arquivo;  // the file it writes
  int (*grava)();       // the export's call
  fluxo::Contagem esperada;
  bool grande = false;  // a memory a little over one piece of the file: two writes
};
inline void PrintTo(const Linha& l, std::ostream* os) { *os << l.nome; }
inline std::string nome(const ::testing::TestParamInfo<Linha>& i) { return i.param.nome; }

// Nothing of an earlier exchange left on the line, either way.
inline void limpa(yvrig::Line& linha) {
  (void)linha.receive();
  ::tcflush(linha.master(), TCIOFLUSH);
}

// The row through fluxo::roda, an earlier download at its path: before each
// run `impressora` makes the printer, after the call `tira` takes it off.
inline fluxo::Contagem roda(const Linha& l, const std::function<void()>& impressora,
                            const std::function<void()>& tira) {
  yvtest::write_file(l.arquivo, "download anterior\n");
  fluxo::Escritor e;
  e.nome = l.nome;
  e.arquivo = l.arquivo;
  e.forma = fluxo::Forma::Substitui;
  e.prepara = impressora;
  e.grava = [&l, &tira] {
    const int r = l.grava();
    tira();
    return r;
  };
  return fluxo::roda(e);
}

// A driver's program with a printer of its own: the log in the working
// directory, the printer on port 1 with the rig as the scheduler hook, the
// folder "saida" for the files.
template <typename Impressora>
class Programa : public ::testing::TestWithParam<Linha> {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    FPLOG_modo = 0;
    ECFIF_porta_serial = 1;
    FPSHARED_pfunc_escalador = yvrig::step;
    std::filesystem::create_directory("saida");
  }
  void TearDown() override {
    ecf.reset();
    FPSHARED_pfunc_escalador = nullptr;
    FPLOG_fecha();
  }
  // A new printer on a clean line.
  template <typename... Argumentos>
  Impressora& nova(Argumentos&&... a) {
    ecf.reset();
    limpa(linha);
    return ecf.emplace(linha, std::forward<Argumentos>(a)...);
  }
  // The row, `impressora` making the printer for each run.
  fluxo::Contagem roda_linha(const std::function<void()>& impressora) {
    return roda(this->GetParam(), impressora, [this] { ecf.reset(); });
  }

  yvrig::Clock relogio;
  yvrig::Line linha{1};
  std::optional<Impressora> ecf;
};

}  // namespace quadro_serial_fluxo

#endif
