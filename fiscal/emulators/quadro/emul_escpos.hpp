// The ESC/POS barcode of the emulator libraries that send printer bytes
// themselves (through a maker's raw-command call or straight to the device):
// the symbology table of the interface's barcode types and the command that
// prints one code. It depends on nothing, so a library without the adapter
// frame compiles it in as well.
#ifndef YV_EMUL_ESCPOS_HPP
#define YV_EMUL_ESCPOS_HPP

#include <cstdint>
#include <span>
#include <vector>

namespace emul {

// One barcode type of the interface (1 EAN-8 ... 6 ITF) as ESC/POS prints
// it with GS k m.
struct linha_barscan_escpos {
  int tipo;
  int simbologia;  // m of GS k
  int tamanho_minimo, tamanho_maximo;
  bool so_digitos;
};

extern const linha_barscan_escpos tabela_barscan_escpos[6];

// GS k m of Code 128, whose data carries its own count and code set.
constexpr int kEscposCode128 = 73;

// m of the type for this text, or -1 when the text is null, the type is not
// in the table, the length is outside its range or a digit is required and
// missing.
int pega_tipo_barscan_escpos(int tipo, const char* texto);

// Where GS H puts the human-readable text (0 none, 1 above, 2 below, 3 both)
// and which font GS f takes for it.
struct legenda_escpos {
  int posicao = 0;
  int fonte = 1;
};

// The whole command: GS w width, GS h height, GS H position, GS f font,
// GS k m and the data. Empty when pega_tipo_barscan_escpos refuses the code.
// Code 128 is sent in code set C, two digits a byte; the last digit of an
// odd count goes in code set B, so the count byte always equals the bytes
// that follow it.
std::vector<uint8_t> monta_barscan_escpos(int tipo, const char* texto, int altura, int largura,
                                          legenda_escpos legenda = {});

}  // namespace emul

#endif
