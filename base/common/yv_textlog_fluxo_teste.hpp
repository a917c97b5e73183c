// A converter's text log (yv_textlog.hpp) through the stream-fault rig
// (testing/fluxo), shared by the converters whose logs it writes: a text
// appended to a log that held a line, with its one write failing and killed
// at it, is in the log whole or not at all.
#ifndef YV_TEXTLOG_FLUXO_TESTE_HPP
#define YV_TEXTLOG_FLUXO_TESTE_HPP

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "fluxo.hpp"
#include "yvtest.hpp"

namespace yvtest {

// The log "d/log.txt", written by `escreve` (the converter's printlog after
// it was pointed there). A log text has no answer; a kill may leave part of
// it, as a crash cuts a write short.
inline fluxo::Escritor texto_de_log(std::string nome, std::function<void()> escreve) {
  ::mkdir("d", 0777);
  write_file("d/log.txt", "antes\n");
  fluxo::Escritor e;
  e.nome = std::move(nome);
  e.arquivo = "d/log.txt";
  e.forma = fluxo::Forma::Anexa;
  e.regra = [](const fluxo::Caso& c) -> std::string {
    if (!c.respondeu) return fluxo::viola(fluxo::Forma::Anexa, 0, c);
    return c.depois == c.antes || c.depois == std::optional<std::string>(c.novo) ? ""
                                                                                 : "part of the text stays in the log";
  };
  e.grava = [escreve = std::move(escreve)] {
    escreve();
    return 0;
  };
  return e;
}

// Opened, one write, closed (not synced): three ways to fail the write,
// killed before it and half made.
inline const fluxo::Contagem kTextoDeLog{1, 1, 1 + 3 + 2};

}  // namespace yvtest

#endif
