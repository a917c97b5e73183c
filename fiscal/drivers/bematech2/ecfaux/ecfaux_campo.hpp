// The fixed-width field insertion of the driver frames, apart from the other
// text routines so that a library outside the frames (the cheque printer)
// compiles it alone: no state, no dependencies.
#ifndef YV_ECFAUX_CAMPO_HPP
#define YV_ECFAUX_CAMPO_HPP

namespace ecfaux {

// Field flags of ecfaux_insere_campo.
constexpr int kZeros = 1;     // pad with '0' (else blanks)
constexpr int kDireita = 2;   // right-align
constexpr int kCompleto = 4;  // always fill the whole width

// Writes texto into a field of largura characters at *cursor and moves the
// cursor past it; kDireita keeps the rightmost characters of a longer text;
// without kCompleto and with a passo of 1 or more the padding stops at the
// next column that is a multiple of passo. The output is always terminated.
void ecfaux_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo);

}  // namespace ecfaux

#endif
