// Default receive hooks. They live apart from the port code so that the
// library's own calls to them always go through the dynamic linker, where a
// device library's definitions replace them.
#include "serport.h"

extern "C" {

int SERPORT_tratou_byte_rec1(int, int) { return 0; }
void SERPORT_trata_byte_recebido(int, int) {}
void SERPORT_limpa_aux_rx(int) {}
int SERPORT_tratou_byte_rec2(int, int) { return 0; }
int SERPORT_tratou_byte_rec3(int, int) { return 0; }
int SERPORT_tratou_byte_rec4(int, int) { return 0; }
int SERPORT_buffer_enchendo(int) { return 0; }

}  // extern "C"
