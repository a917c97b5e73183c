// The engine's decimal toolkit: packed-BCD conversions, comparison and
// arithmetic of any length, 8-byte amounts, the multiplication and division
// that spread subtotal adjustments, counters that skip zero and the backwards
// number parser of right-aligned argument lines.
// Packed BCD: two decimal digits a byte, most significant byte first. An
// amount (motor_valor) is 8 bytes with 2 implied decimals; a ratio is 8 bytes
// with 6. Byte counts are plain ints, so callers may pass any length.
#ifndef YV_MOTOR_BCD_H
#define YV_MOTOR_BCD_H

#include <cstdint>

constexpr int MOTOR_TAM_VALOR = 8;
using motor_valor = unsigned char[MOTOR_TAM_VALOR];

// Kinds of motor_le_numero.
enum motor_tipo_numero {
  MOTOR_NUM_VALOR = 0,        // "." thousands, "," decimals, 11 digits
  MOTOR_NUM_ALIQUOTA = 2,     // "," thousands, "." decimals, 4 digits, 2 integer digits
  MOTOR_NUM_VALOR_LONGO = 3,  // "." thousands, "," decimals, 16 digits, 14 integer digits
};

int motor_bcd_nibble_alto(unsigned char b);
int motor_bcd_nibble_baixo(unsigned char b);
char motor_bcd_caractere(int nibble);        // "0"-"9", "A"-"F"
int motor_bcd_de_caractere(char c);          // 0-15; 15 for anything else

// Writes 2n digit characters, no NUL.
void motor_bcd_para_texto(char* dest, const unsigned char* src, int n);
// Digits without leading zeros, advancing *cursor; a count above 100 is pad
// mode with count - 100 bytes: always 2 x bytes characters, right-aligned.
// All-zero bytes write the single digit "0".
void motor_bcd_para_texto_sem_zeros(char** cursor, const unsigned char* src, int count);
// Packs 2n digit characters into n bytes.
void motor_texto_para_bcd(unsigned char* dest, const char* txt, int n);
void motor_texto_para_bcd_valor(unsigned char* dest, const char* txt, int n);
// 1 when any of the n characters is not "0"-"9".
int motor_texto_nao_numerico(const char* txt, int n);
// 1 when any byte has a low nibble above 9 or is above 0x9F.
int motor_bcd_invalido(const unsigned char* b, int n);
// Two bytes, value modulo 10000.
void motor_bcd_de_int(unsigned char* dest, int valor);
int motor_bcd_para_int(unsigned char b);
// One byte of two digits, 0-99.
inline unsigned char motor_int_para_bcd(int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); }
int motor_bcd2_para_int(const unsigned char* b);

// 1 when a > b, -1 when a < b, 0 when equal.
int motor_bcd_compara(const unsigned char* a, const unsigned char* b, int n);
int motor_bcd_nao_zero(const unsigned char* b, int n);
// dest = src + 1 (wraps to zero). dest may be src.
void motor_bcd_incrementa(unsigned char* dest, const unsigned char* src, int n);
// dest = a + b; the carry out of the top is lost, and noted (below). dest
// may be a or b.
void motor_bcd_soma(unsigned char* dest, const unsigned char* a, const unsigned char* b, int n);
// 1 when a + b fits n bytes (no carry out of the top), else 0; notes nothing.
int motor_bcd_cabe_soma(const unsigned char* a, const unsigned char* b, int n);
// A total that does not fit its field must never be stored as another
// amount: motor_bcd_soma notes a lost carry in a process-wide mark, which
// the command path clears before each command and reads when the command
// ends, refusing it (answer 3) with the working memory put back. The
// increments never note: counters wrap by design.
int motor_bcd_transbordou();  // 1 when a sum lost its carry since the mark was cleared
void motor_bcd_limpa_transbordo();
// Sets the mark: a check found a total that would not fit, and the changes
// its command made before are to go as well.
void motor_bcd_nota_transbordo();
// dest = a - b; wraps to the 10^(2n) complement. dest may be a or b.
void motor_bcd_subtrai(unsigned char* dest, const unsigned char* a, const unsigned char* b, int n);
// dest = a x b / 10^6 (an amount times a ratio); mode 1 rounds half to even,
// any other mode truncates.
void motor_bcd_multiplica(unsigned char* dest, const unsigned char* a, const unsigned char* b, int modo);
// dest = a / b x 10^6 truncated (the ratio of two amounts); zero when a or b is zero.
void motor_bcd_divide(unsigned char* dest, const unsigned char* a, const unsigned char* b);
void motor_bcd_desloca_direita(unsigned char* b, int n);   // first byte becomes 0
void motor_bcd_desloca_esquerda(unsigned char* b, int n);  // last byte becomes 0
int motor_bcd_zeros_esquerda(const unsigned char* b, int n);
// Adds 1; a wrap to zero adds 1 again, so counters run 1 to the maximum.
void motor_bcd_incrementa_contador(unsigned char* c, int n);

int motor_valor_nao_zero(const unsigned char* a);
int motor_valor_cabe_soma(const unsigned char* a, const unsigned char* b);  // 1 when a + b fits
int motor_valor_compara(const unsigned char* a, const unsigned char* b);
void motor_valor_soma(unsigned char* dest, const unsigned char* a, const unsigned char* b);
void motor_valor_subtrai(unsigned char* dest, const unsigned char* a, const unsigned char* b);
void motor_valor_acumula(unsigned char* a, const unsigned char* b);  // a += b
void motor_valor_deduz(unsigned char* a, const unsigned char* b);    // a -= b
void motor_valor_copia(unsigned char* dest, const unsigned char* src);

// Reads the number that ends at *pos (a character index) from right to left
// into n bytes with the decimals of the kind. 1 when read, *pos then on the
// character before the number; 0 when not (*pos undefined). Integers are
// accepted (125 reads as 125.00). Uses the digit work area of the working memory.
int motor_le_numero(const char* texto, int* pos, unsigned char* dest, int n, int tipo);
// Moves *pos left over blanks; 0 when only blanks remain.
int motor_pula_brancos_atras(const char* texto, int* pos);

void motor_preenche(void* buf, int n, int valor);
void motor_preenche_brancos(void* buf, int n);
void motor_zera(void* buf, int n);
void motor_copia(void* dest, const void* src, int n);
// Copies n bytes, control characters as blanks.
void motor_copia_imprimivel(char* dest, const char* src, int n);

#endif
