// What the second-generation drivers check of a download's or a legal
// file's arguments before they touch any file or ask the printer anything,
// and how a file the maker's library made is put in place of the POS's:
// whole, or the POS's file left as it was.
#ifndef YV_QUADRO2_ARQUIVOS_HPP
#define YV_QUADRO2_ARQUIVOS_HPP

#include <cstddef>
#include <cstdint>

namespace quadro2 {

// A path that can name the POS's file: given, not empty, ending in a name
// (not "/", "." or ".."), in a folder that exists.
bool caminho_valido(const char* caminho);

// A range in one text, two halves of digits and nothing else: dates ddmmyy
// (12: each a day 01-31 of a month 01-12, of the years 20yy), reductions
// (8: two of 4 digits) or COOs (12: two of 6); the first not after the
// last.
enum class Faixa { Datas, Reducoes, Coos };
bool faixa_valida(const char* faixa, Faixa tipo);

// A range given as two texts: dates ddmmyyyy (8 digits each, a day 01-31 of
// a month 01-12), or numbers of 1 to `maximo` digits; the first not after
// the last.
bool datas_validas(const char* inicio, const char* fim);
bool numeros_validos(const char* inicio, const char* fim, std::size_t maximo);

// Puts the file the maker's library made (`feito`) in place of the POS's
// path, whole (yv::install_file): 0; or 82 when it cannot be (the POS's file
// then as it was, `feito` left for a look), logged "<nome>(): falhou ao
// renomear arquivo." under `bit`.
int entrega(const char* nome, const char* feito, const char* caminho, uint8_t bit);

}  // namespace quadro2

#endif
