// What the command stream of the presentation link needs of the links themselves: the server step, preparing, sending to and dropping one slot, the start-up block.
#ifndef YV_KIGY_INTERNO_HPP
#define YV_KIGY_INTERNO_HPP

#include <cstdint>

namespace kigy {

constexpr int kSlots = 4;

// The start-up block: frames (length and payload) one after another.
struct BlocoMontagem {
  uint8_t dados[140];
  int tamanho;
};
BlocoMontagem& bloco_montagem();

// Adopts a presentation that connected to the checkout; starts listening
// when needed. 0, or the code of why there is no server.
int passo_servidor();

// Connects the slot when needed and sends the greeting when due: 0 ready,
// 1 not usable, or the code of the failure.
int prepara(int slot);

// Sends n bytes to the slot within 5 s: 0, 131 or 132.
int envia_com_prazo(int slot, const uint8_t* dados, int n);

// Closes the slot's connection and frees its records.
void desconecta(int slot);
// The same for every link the server accepted.
void desconecta_aceitos();

bool precisa_sincronizar(int slot);

// One turn of the POS's scheduler step.
void escala();

}  // namespace kigy

#endif
