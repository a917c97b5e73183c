// The Daruma printers' code page 850 without accents and the copy of an
// information text, for both Daruma drivers.
#include "ecfaux_daruma.hpp"

#include "rotinas.hpp"

namespace ecfaux {
namespace {

// Characters 128 to 255, sixteen a row.
constexpr char kSemAcentos[] =
    "CueaaaaceeeiiiAA"
    "E  ooouuyOU     "
    "aiounN          "
    "     AAA        "
    "      aA        "
    "  EEE III     I "
    "O OOoO   UUUyY  "
    "-        \"      ";
static_assert(sizeof kSemAcentos == 129);

}  // namespace

int ecfaux_filtra_carac850(int c) {
  c &= 0xFF;
  return c < 128 ? c : static_cast<unsigned char>(kSemAcentos[c - 128]);
}

void ecfaux_tira_acentos(char* texto) {
  if (texto == nullptr) return;
  for (char* p = texto; *p != '\0'; ++p) *p = static_cast<char>(ecfaux_filtra_carac850(static_cast<unsigned char>(*p)));
}

void ecfaux_copia_texto_info(char* destino, const char* origem, int n, int filtra, uint8_t bit_log) {
  if (destino == nullptr) return;
  int k = 0;
  // The source is an answer that may end before n: never read past its NUL.
  if (origem != nullptr)
    for (; k < n && origem[k] != '\0'; ++k) destino[k] = origem[k];
  destino[k] = '\0';
  filtra = filtra == 1 ? 1 : 0;
  rotinas::loga(bit_log, "filtra_carac=%d.", filtra);
  if (filtra == 1) ecfaux_tira_acentos(destino);
  while (k > 0 && destino[k - 1] == ' ') destino[--k] = '\0';
}

}  // namespace ecfaux
