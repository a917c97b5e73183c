// The frame's character, digit, field and bit helpers.
#include <cstring>
#include <ctime>
#include <string>

#include "quadro_serial.hpp"
#include "rotinas.hpp"
#include "yv_text.hpp"

namespace quadro_serial {

namespace {

// Turns text, amounts, dates, BCD and bits between the forms callers hold and the fixed-width
// fields of the frame. Amounts are checked by ecfaux_valor_no_campo before ecfaux_campo_valor pads
// them, and the two append helpers take their limits from valores(). The helpers keep no state, so
// they can be called in whatever order suits.
bool eh_letra_ou_digito(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ignorado_no_valor(char c) { return c == '$' || c == ' ' || c == ',' || c == '.' || c == 'R'; }

}  // namespace

// The codes are Windows-1252 and must arrive as 0 to 255: a negative char matches no case and
// comes back unchanged.
int ecfaux_converte_acento(int caracter) {
  switch (caracter) {
    case 151: return '-';
    case 193: case 195: return 'A';
    case 199: return 'C';
    case 205: return 'I';
    case 211: case 213: return 'O';
    case 225: case 227: return 'a';
    case 231: return 'c';
    case 245: return 'o';
    case 250: return 'u';
    default: return caracter;
  }
}

// "R$ 1.234,56" becomes "123456". Other characters, letters included, pass through, so the result
// still needs a digit check. destino needs room for all of valor plus the terminator.
int ecfaux_extrai_digitos_valor(char* destino, const char* valor) {
  if (destino == nullptr) return 0;
  char* p = destino;
  if (valor != nullptr) {
    while (*valor == ' ') ++valor;
    for (; *valor != '\0' && *valor != '\n'; ++valor)
      if (!ignorado_no_valor(*valor)) *p++ = *valor;
  }
  *p = '\0';
  return 0;
}

// Returns a pointer into the caller's text, past blanks and zeros, so it lives only as long as
// that text. "000" gives "", a valid zero; only nullptr means refused.
const char* ecfaux_valor_no_campo(const char* valor, std::size_t largura, bool exigido) {
  if (valor == nullptr) return exigido ? nullptr : "";
  while (*valor == ' ') ++valor;
  if (exigido && *valor == '\0') return nullptr;
  while (*valor == '0') ++valor;
  const std::size_t n = std::strlen(valor);
  return n <= largura && std::strspn(valor, "0123456789") == n ? valor : nullptr;
}

std::optional<std::string> ecfaux_campo_valor(const char* valor, std::size_t largura, bool exigido) {
  const char* digitos = ecfaux_valor_no_campo(valor, largura, exigido);
  if (digitos == nullptr) return std::nullopt;
  // The check above guarantees the length is at most largura, so the subtraction cannot wrap:
  // "150" in 5 places gives "00150".
  return std::string(largura - std::strlen(digitos), '0') + digitos;
}

// Checks digits and length only, not whether the day exists.
bool ecfaux_data_de_cheque(const char* data) { return ecfaux_so_digitos(data, 6) || ecfaux_so_digitos(data, 8); }

bool ecfaux_so_digitos(const char* texto, std::size_t n) {
  return texto != nullptr && std::strlen(texto) == n && std::strspn(texto, "0123456789") == n;
}

bool ecfaux_em_ordem(const char* primeiro, const char* ultimo, std::size_t n, bool data) {
  const std::string a(primeiro, n), b(ultimo, n);
  // Digits of equal width sort as text just as they do as numbers.
  if (!data) return a <= b;
  // The days as the clock library reads them (a two-digit year by its
  // pivot): 31/12/99 comes before 01/01/00.
  std::time_t ta = 0, tb = 0;
  // An unreadable date counts as in order, so false means both were read and are reversed.
  if (!rotinas::texto_data_para_time(a.c_str(), ta) || !rotinas::texto_data_para_time(b.c_str(), tb)) return true;
  return ta <= tb;
}

// faixa must hold twice metade characters: "010124310124" with 6 compares 010124 to 310124.
bool ecfaux_faixa_em_ordem(const char* faixa, std::size_t metade, bool data) {
  return ecfaux_em_ordem(faixa, faixa + metade, metade, data);
}

// Zero means accepted; null, empty, blanks and accented letters give 1.
int ecfaux_verifica_alfanumerico(const char* texto) {
  if (texto == nullptr || texto[0] == '\0') return 1;
  for (const char* p = texto; *p != '\0'; ++p)
    if (!eh_letra_ou_digito(static_cast<unsigned char>(*p))) return 1;
  return 0;
}

// Needs n + 1 bytes. The returned pointer is on the terminator, ready for the next field.
char* ecfaux_completa_campo(char* destino, int caracter, int n) {
  if (destino == nullptr) return nullptr;
  if (n < 0) n = 0;
  std::memset(destino, caracter, static_cast<std::size_t>(n));
  destino[n] = '\0';
  return destino + n;
}

void ecfaux_acrescenta_texto(char** cursor, const char* texto, int* contador) {
  if (cursor == nullptr || *cursor == nullptr || contador == nullptr) return;
  char* p = *cursor;
  // contador runs across calls: at 230 with a limit of 233, only three more characters go in.
  const int limite = valores().limite_texto;
  if (texto != nullptr)
    while (*contador < limite && *texto != '\0') {
      *p++ = *texto++;
      ++*contador;
    }
  *p = '\0';
  *cursor = p;
}

int ecfaux_acrescenta_linha_cheia(char* linha, const char* texto) {
  if (linha == nullptr || texto == nullptr || texto[0] == '\0') return 0;
  const int colunas = *valores().colunas_ecf;
  const int limite = valores().limite_linha_cheia;
  int tam = static_cast<int>(std::strlen(linha));
  int acrescentados = 0;
  // Short text is padded to colunas and long text cut there. With 40 columns and a limit of 84, a
  // third call adds only 4. linha needs limite + 1 bytes.
  while (acrescentados < colunas && tam < limite) {
    // A caller's text: its control bytes go as blanks, never as commands.
    linha[tam++] = *texto != '\0' ? yv::printable(*texto++) : ' ';
    ++acrescentados;
  }
  linha[tam] = '\0';
  return acrescentados;
}

// Writes two characters and no terminator: 0x47 gives '4' and '7'.
void ecfaux_bcd_para_digitos(char* destino, unsigned char bcd) {
  if (destino == nullptr) return;
  destino[0] = static_cast<char>('0' + (bcd >> 4));
  destino[1] = static_cast<char>('0' + (bcd & 0x0F));
}

std::optional<std::string> ecfaux_digitos_bcd(const unsigned char* bcd, int n) {
  if (bcd == nullptr || n < 0) return std::nullopt;
  std::string s;
  for (int i = 0; i < n; ++i) {
    // One half-byte above 9, as in 0x1A, refuses the whole field.
    if ((bcd[i] >> 4) > 9 || (bcd[i] & 0x0F) > 9) return std::nullopt;
    char d[2];
    ecfaux_bcd_para_digitos(d, bcd[i]);
    s.append(d, 2);
  }
  return s;
}

bool ecfaux_para_bcd4(unsigned char* destino, int n) {
  // Four digits are all two bytes hold: 1234 splits into 12 and 34. A refusal leaves destino
  // untouched.
  if (n < 0 || n > 9999) return false;
  destino[0] = rotinas::int_para_bcd(n / 100);
  destino[1] = rotinas::int_para_bcd(n % 100);
  return true;
}

// A character that is not hexadecimal gives 0, just like '0', so callers must check beforehand.
int converte_ascii_hexa(int caracter) {
  if (caracter >= '0' && caracter <= '9') return caracter - '0';
  if (caracter >= 'A' && caracter <= 'Z') return caracter - 'A' + 10;
  if (caracter >= 'a' && caracter <= 'z') return caracter - 'a' + 10;
  return 0;
}

// Bits count from the lowest of the first byte: n = 10 is mask 0x04 in bytes[1].
void seta_bit(unsigned char* bytes, int n) {
  if (bytes != nullptr && n >= 0) bytes[n / 8] = static_cast<unsigned char>(bytes[n / 8] | (1u << (n % 8)));
}

void reseta_bit(unsigned char* bytes, int n) {
  if (bytes != nullptr && n >= 0) bytes[n / 8] = static_cast<unsigned char>(bytes[n / 8] & ~(1u << (n % 8)));
}

int testa_bit(const unsigned char* bytes, int n) {
  if (bytes == nullptr || n < 0) return 0;
  return (bytes[n / 8] >> (n % 8)) & 1;
}

}  // namespace quadro_serial
