// The helpers every fiscal driver and receipt-printer emulator compiles in:
// barcode rows, option ranges and text copies.
#include "auxiliares.hpp"

#include <cstring>

namespace auxiliares {

// Rows are found by their tipo, not by position, so their order carries no meaning as long as each
// type appears once.
const linha_barscan tabela_barscan[6] = {
    {5, 20, 1, 0},  // Codabar
    {4, 42, 1, 0},  // Code 128
    {3, 15, 1, 0},  // Code 39
    {2, 13, 1, 1},  // EAN-13
    {1, 8, 1, 1},   // EAN-8
    {6, 30, 1, 1},  // ITF
};

int pega_tipo_barscan(std::span<const linha_barscan> tabela, linha_barscan* linha, int tipo) {
  if (linha == nullptr) return 0;
  for (const linha_barscan& l : tabela) {
    if (l.tipo == tipo) {
      *linha = l;
      return 1;
    }
  }
  return 0;
}

// Both limits are inclusive. A value outside is replaced by padrao, not moved to the nearest
// limit: 300 in 1 to 255 with padrao 82 gives 82. padrao itself is not checked against the range.
void pega_valor_na_faixa(int* saida, int padrao, int minimo, int maximo, int valor) {
  if (saida == nullptr) return;
  *saida = (valor >= minimo && valor <= maximo) ? valor : padrao;
}

// Only the space character is removed; tabs and line ends stay, and a text of spaces alone becomes
// empty.
void tira_brancos_do_final(char* texto) {
  if (texto == nullptr) return;
  std::size_t n = std::strlen(texto);
  while (n > 0 && texto[n - 1] == ' ') --n;
  texto[n] = '\0';
}

void copia_dado(char* destino, const void* origem, int n) {
  if (destino == nullptr) return;
  if (origem == nullptr || n <= 0) {
    destino[0] = '\0';
    return;
  }
  // memmove, because source and destination may overlap; the NUL goes in last, once all the source
  // bytes have been read.
  std::memmove(destino, origem, static_cast<std::size_t>(n));
  destino[n] = '\0';
}

void preenche_zeros_esquerda(char* destino, std::size_t tam_destino, const char* origem, int n) {
  if (destino == nullptr || origem == nullptr || n <= 0 || tam_destino == 0) return;
  // One byte is reserved for the NUL, and the later sizes are all limited by what remains.
  std::size_t cabe = tam_destino - 1;
  std::size_t campo = static_cast<std::size_t>(n) < cabe ? static_cast<std::size_t>(n) : cabe;
  std::size_t tam = std::strlen(origem);
  // With 5 bytes, n = 9 and "7", cabe and campo are 4, zeros is 3 and copia is 1, giving "0007".
  // With "1234567" and n = 4, zeros is 0 and copia is 4, giving "1234".
  std::size_t zeros = tam < campo ? campo - tam : 0;
  std::size_t copia = tam < cabe - zeros ? tam : cabe - zeros;
  std::memset(destino, '0', zeros);
  std::memmove(destino + zeros, origem, copia);
  destino[zeros + copia] = '\0';
}

}  // namespace auxiliares
