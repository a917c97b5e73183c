// What the customer display's window layer and its refresh engine share:
// the type table and the engine's image operations.
#ifndef YV_VISOR_INTERNO_HPP
#define YV_VISOR_INTERNO_HPP

#include <cstdint>

namespace yvposdev::visor {

constexpr int kPosicoes = 80;
constexpr int kColunasLinha = 40;

struct Tipo {
  uint8_t linhas, colunas, flag, rajada;
};
// The row of YVIS_tipo; a type outside the table counts as 0 (no device).
const Tipo& tipo_atual();
const Tipo& tipo(int t);

// A display position gets a character: a difference starts a refresh there.
void poe_posicao(int posicao, unsigned char caracter);
// Desired image all blanks and the sent image reset.
void zera_imagem();
// The whole display to be written again from position 0.
void reinicia_envio();
// A refresh is under way (a new type is being started).
void marca_refresh();
// After a device clear: the device cursor and the scan are at position 0.
void cursor_no_inicio();

}  // namespace yvposdev::visor

#endif
