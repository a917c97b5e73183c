// The script, call journal and capture gate every fingerprint SDK stand-in
// is built with (sdkbio.cpp compiled into each). Guarded by one mutex: the
// capture workers call the stand-ins while the test sets and reads them.
#ifndef YV_CISSDK_SDKBIO_HPP
#define YV_CISSDK_SDKBIO_HPP

#include <initializer_list>
#include <string>

#define SDKBIO_EXPORTA extern "C" __attribute__((visibility("default")))

namespace sdkbio {

// One journal line, "Name(arg,arg)".
void anota(const std::string& nome, std::initializer_list<std::string> argumentos = {});
// The next answer of "<nome>" (a '|' list, the last one repeating), or
// padrao when the script has none.
long resposta(const std::string& nome, long padrao);
// The text under chave, or padrao.
std::string texto(const std::string& chave, const std::string& padrao = "");
// The capture gate: while the script has "segura=1" a capture waits here
// until the test lets one capture through (sdkbio_solta) or opens the gate
// (sdkbio_abre); a cancel opens it too.
void espera();
void abre();

}  // namespace sdkbio

#endif
