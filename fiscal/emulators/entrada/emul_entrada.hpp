// The IYRCB entry of the receipt-printer emulator libraries: the seven
// exports of iyrcb.h, written once for every libyvrpe*. A library gives the
// entry what makes it that library (its engine profile, engine version text,
// adapter and, in generation 2, the journal layer over the adapter) by
// defining emul::esta_biblioteca() and the text IYRCB_texto_id_versao; the
// entry installs them on the first call and runs the special codes, the
// sub-commands, the once-only start-up and the engine's guarded executor of
// the library's generation.
//
// Special codes (base IYRCB_BASE_ESPECIAL): base + 2 and base + 5 (when the
// profile has it) set mode 1, base + 3 mode 2, each when the state report
// it then writes answers 0 (a refused start sets no mode); base + 4 runs
// the sub-command "nn" + argument:
//   01 "nnnn"  ECF number of the next state load (BCD 0x nn nn); anything
//              but four digits answers 2
//   02 text    the model name of the document footer, "Yelvane  IYRCB  %s"
//   21, 22     technical intervention on (state flag file 3), off; 10 when
//              the flag could not be made or removed
//   23 digits  the COO (1 to 6 digits, else 2), written at once; 39 while
//              the folder's working memory is not loaded, 10 when it could
//              not be written (the COO then as it was)
// Ordinary codes run only once a mode is set (39 before, the reply left as
// it was).
#ifndef YV_EMUL_ENTRADA_HPP
#define YV_EMUL_ENTRADA_HPP

#include "emul_perfil.hpp"
#include "motor_porta.h"

namespace emul {

// What makes an emulator library that library.
struct biblioteca {
  const perfil& p;
  const char* versao_interna;  // the engine's version text, "IY9X 2.0.25"
  motor_porta& adaptador;
  camada* jornal;              // the journal layer over the adapter; null without journal
};

// Defined by each emulator library; its objects live as long as the library.
const biblioteca& esta_biblioteca();

// The generation-2 engine: the journal-layer profiles. It drops flag file 9
// from the guarded executor, adds the option byte and the two reserved bytes
// to the state report, and echoes no programming lines.
inline bool geracao2(const perfil& p) { return p.porta_jornal; }

// The port number last given to IYRCB_acerta_porta_serial (0 before any),
// for the adapters that open a serial device; apart from the entry, so an
// adapter's tests link it alone.
int porta_serial();
void define_porta_serial(int porta);

}  // namespace emul

#endif
