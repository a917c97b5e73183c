// Operations of the readings and documents that the session and the sale
// already call but whose bodies are not in this driver yet: each answers 15
// (not supported) until its own source takes its place.
#include "epson2.hpp"

namespace epson2 {

// The X reading that opens the day with ECF_INICIO_DIA_COM_LX (its result
// is not looked at).
int leitura_x() { return ECFIF_NAO_SUPORTADO; }

}  // namespace epson2
