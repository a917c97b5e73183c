// The text helpers both Daruma drivers (the serial one and the one over the
// maker's framework) share: the printers' code page 850 seen without its
// accents, and the copy of an information text out of a printer's answer.
#ifndef YV_ECFAUX_DARUMA_HPP
#define YV_ECFAUX_DARUMA_HPP

#include <cstdint>

namespace ecfaux {

// The plain look-alike of a code page 850 character of 128 or more (a
// blank for the signs and frames); characters below 128 unchanged.
int ecfaux_filtra_carac850(int c);
// Every character of the text through ecfaux_filtra_carac850, in place.
void ecfaux_tira_acentos(char* texto);
// At most n bytes of origem (up to its NUL) and a NUL into destino (n + 1
// bytes); with filtra 1 the accents taken off ("filtra_carac=%d." logged
// under bit_log); the trailing blanks removed.
void ecfaux_copia_texto_info(char* destino, const char* origem, int n, int filtra, uint8_t bit_log);

}  // namespace ecfaux

#endif
