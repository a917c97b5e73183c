// Stand-in for the SMAK keyboard library "libsk_access.so": every function records its call and answers from the script; keys come from the data list of Get_Data_Rs.
//
// Enable_Keyboard resets the keyboard through the library's own exported
// Keyb_Reset, a call that goes through the dynamic linker as the maker's
// library's does: whatever else in the process is named Keyb_Reset and
// comes first in the lookup order is what runs.
// Data key: "Get_Data_Rs.saida", one block per call (at most the size
// asked); while a block waits, Buffer_In_Data answers 1 unless scripted.
#include <cstring>
#include <string>

#include "roteiro.hpp"

using roteiro::anota;
using roteiro::resposta;
using std::to_string;

TECUSB_EXPORTA __attribute__((noinline)) int Keyb_Reset() {
  anota("Keyb_Reset");
  return resposta("Keyb_Reset", 0);
}
TECUSB_EXPORTA int Enable_Keyboard() {
  anota("Enable_Keyboard");
  Keyb_Reset();
  return resposta("Enable_Keyboard", 0);
}
TECUSB_FUNCAO0(Disable_Keyboard, 0)
TECUSB_FUNCAO0(Free_Sk_Access, 0)
TECUSB_FUNCAO0(Redirect, 0)
TECUSB_FUNCAO0(Clear_Disp, 0)
TECUSB_FUNCAO0(Cursor_Off, 0)
TECUSB_FUNCAO0(Cursor_On, 0)
TECUSB_FUNCAO2(Gotoxy, 0)
TECUSB_FUNCAO_TEXTO(Disp, 0)
TECUSB_EXPORTA int Buffer_In_Data() {
  anota("Buffer_In_Data");
  return resposta("Buffer_In_Data", roteiro::pendente("Get_Data_Rs.saida") ? 1 : 0);
}
TECUSB_EXPORTA int Get_Data_Rs(char* buffer, int tamanho) {
  anota("Get_Data_Rs", {to_string(tamanho)});
  std::string d;
  roteiro::dados("Get_Data_Rs.saida", d);
  if (tamanho < 0) tamanho = 0;
  if (d.size() > static_cast<std::size_t>(tamanho)) d.resize(static_cast<std::size_t>(tamanho));
  if (buffer != nullptr) std::memcpy(buffer, d.data(), d.size());
  return resposta("Get_Data_Rs", static_cast<int>(d.size()));
}
