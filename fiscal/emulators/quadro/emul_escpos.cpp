// The ESC/POS barcode table and command builder shared by the emulator libraries that send printer bytes.
#include "emul_escpos.hpp"

#include <cstring>

#include "yv_number.hpp"
#include "yv_text.hpp"

namespace emul {

const linha_barscan_escpos tabela_barscan_escpos[6] = {
    {1, 3, 7, 8, true},    // EAN-8
    {2, 2, 12, 13, true},  // EAN-13
    {3, 4, 1, 28, false},  // Code 39
    {4, kEscposCode128, 2, 50, false},
    {5, 6, 1, 28, false},  // Codabar
    {6, 5, 2, 30, true},   // ITF
};

namespace {

constexpr uint8_t GS = 0x1D;
// GS k m with m <= 6 takes the data ended by NUL; the table's only other
// symbology is Code 128 (m = 73), which takes a count byte.
constexpr int kSimbologiasComNul = 6;

// A character of the data as a digit of code set C.
uint8_t valor_digito(char c) { return static_cast<uint8_t>((static_cast<uint8_t>(c) & 0x0F) % 10); }

}  // namespace

int pega_tipo_barscan_escpos(int tipo, const char* texto) {
  if (texto == nullptr) return -1;
  const size_t n = std::strlen(texto);
  for (const linha_barscan_escpos& l : tabela_barscan_escpos) {
    if (l.tipo != tipo) continue;
    if (n < static_cast<size_t>(l.tamanho_minimo) || n > static_cast<size_t>(l.tamanho_maximo)) return -1;
    if (l.so_digitos && !yv::digits_only(std::string_view(texto, n))) return -1;
    return l.simbologia;
  }
  return -1;
}

std::vector<uint8_t> monta_barscan_escpos(int tipo, const char* texto, int altura, int largura,
                                          legenda_escpos legenda) {
  const int m = pega_tipo_barscan_escpos(tipo, texto);
  if (m < 0) return {};
  const size_t n = std::strlen(texto);
  std::vector<uint8_t> c = {GS,
                            'w',
                            static_cast<uint8_t>(largura),
                            GS,
                            'h',
                            static_cast<uint8_t>(altura),
                            GS,
                            'H',
                            static_cast<uint8_t>(legenda.posicao),
                            GS,
                            'f',
                            static_cast<uint8_t>(legenda.fonte),
                            GS,
                            'k',
                            static_cast<uint8_t>(m)};
  if (m <= kSimbologiasComNul) {
    // ITF encodes digit pairs.
    if (tipo == 6 && n % 2 != 0) c.push_back('0');
    // A byte the symbology does not take ends the code there and the printer
    // reads the rest as its input: a caller's control byte (ESC p opens the
    // drawer) goes as a blank.
    for (size_t i = 0; i < n; ++i) c.push_back(static_cast<uint8_t>(yv::printable(texto[i])));
    c.push_back(0);
  } else {
    std::vector<uint8_t> d = {'{', 'C'};
    for (size_t i = 0; i + 1 < n; i += 2)
      d.push_back(static_cast<uint8_t>(10 * valor_digito(texto[i]) + valor_digito(texto[i + 1])));
    if (n % 2 != 0) {
      d.insert(d.end(), {'{', 'B'});
      d.push_back(static_cast<uint8_t>('0' + valor_digito(texto[n - 1])));
    }
    c.push_back(static_cast<uint8_t>(d.size()));
    c.insert(c.end(), d.begin(), d.end());
  }
  return c;
}

}  // namespace emul
