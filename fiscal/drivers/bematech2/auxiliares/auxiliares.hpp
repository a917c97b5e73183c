// The small helpers that the fiscal drivers and the receipt-printer emulators
// all compile in: the barcode table lookup, the range check of a numeric
// option and three text copies (the binding of a maker's function is in
// auxiliares_vinculo.hpp). They keep no state and log nothing, so each user
// links them into its own library and logs in its own channel.
#ifndef YV_AUXILIARES_HPP
#define YV_AUXILIARES_HPP

#include <cstddef>
#include <cstdint>
#include <span>

namespace auxiliares {

// One barcode type of the interface (1 EAN-8, 2 EAN-13, 3 Code 39,
// 4 Code 128, 5 Codabar, 6 ITF) with its limits.
struct linha_barscan {
  int32_t tipo;
  int32_t tamanho_maximo;
  uint8_t aceita_menor;  // shorter codes allowed
  uint8_t so_digitos;
};

// The emulator libraries' rows; each driver keeps rows of its own.
extern const linha_barscan tabela_barscan[6];

// 1 with the first row of the table whose type matches copied to *linha;
// 0 (the row untouched) when none matches or linha is null.
int pega_tipo_barscan(std::span<const linha_barscan> tabela, linha_barscan* linha, int tipo);

// *saida := valor when minimo <= valor <= maximo, else padrao.
void pega_valor_na_faixa(int* saida, int padrao, int minimo, int maximo, int valor);

// Removes the trailing blanks of the text in place (null does nothing).
void tira_brancos_do_final(char* texto);

// Copies n bytes (the areas may overlap) and a NUL after them; the
// destination holds n + 1 bytes. A null source or n <= 0 leaves the empty text.
void copia_dado(char* destino, const void* origem, int n);

// The text right-aligned in a field of n characters with '0' on the left,
// and a NUL; a text longer than the field is copied whole. Nothing is written
// past tam_destino bytes (field and text are cut there). Nothing is done for
// null pointers, n <= 0 or tam_destino 0.
void preenche_zeros_esquerda(char* destino, std::size_t tam_destino, const char* origem, int n);

}  // namespace auxiliares

#endif
