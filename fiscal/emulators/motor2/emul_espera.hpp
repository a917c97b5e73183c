// The one wait of the emulator adapters (document insert and remove loops,
// notice pauses): it turns the POS's scheduler step between short sleeps, so
// the POS keeps its screen and devices alive while a printer is waited for.
#ifndef YV_EMUL_ESPERA_HPP
#define YV_EMUL_ESPERA_HPP

#include <cstdint>

namespace emul {

// The scheduler step turned on every turn of a wait: the adapter frame sets
// FPSHARED_escalador in the libraries that link libyvfpshared; null (the
// libraries without it) sleeps only.
extern void (*passo_espera)();

// Waits ms milliseconds of the monotonic clock (nothing for ms <= 0).
void espera_ms(int64_t ms);

}  // namespace emul

#endif
