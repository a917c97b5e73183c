// How the engine lays out what it prints: the usable width, single and double
// width, the 10-line blocks of non-fiscal documents, line templates with "@"
// fields, and the document frame (header, title, date and COO line,
// identification line, footer). Everything ends in the printer port.
#ifndef YV_MOTOR_IMPRESSAO_H
#define YV_MOTOR_IMPRESSAO_H

// A field of a line template: a format byte and the address of its value.
// Format bits 7-6: 00 BCD digits, 01 amount, 10 date or time, 11 text; bits
// 5-0 the length. A field list ends with format 0.
struct motor_campo_modelo {
  unsigned char formato;
  const void* valor;
};

enum : unsigned char {
  MOTOR_CAMPO_FIM = 0x00,
  MOTOR_CAMPO_BCD1 = 0x01,
  MOTOR_CAMPO_BCD2 = 0x02,
  MOTOR_CAMPO_BCD3 = 0x03,
  MOTOR_CAMPO_BCD4 = 0x04,
  MOTOR_CAMPO_BCD2_SEM_ZEROS = 0x12,  // 4 characters, right-aligned
  MOTOR_CAMPO_VALOR13 = 0x56,         // 10 integer digits without leading zeros, ",", 2 decimals
  MOTOR_CAMPO_VALOR17 = 0x58,         // 14 integer digits without leading zeros, ",", 2 decimals
  MOTOR_CAMPO_RELOGIO = 0x87,         // clock record: dd/mm/ccyy hh:mm and the summer mark
  MOTOR_CAMPO_DATA = 0x89,            // 3-byte date as dd/mm/ccyy
  MOTOR_CAMPO_TEXTO1 = 0xC1,
  MOTOR_CAMPO_TEXTO5 = 0xC5,
  MOTOR_CAMPO_TEXTO7 = 0xC7,
  MOTOR_CAMPO_TEXTO16 = 0xD0,
};

// The amount field of a line that has room for either: VALOR13 while the
// amount has at most 10 integer digits, VALOR17 for a larger one, which
// VALOR13 would print without its top digits.
unsigned char motor_campo_valor(const unsigned char* valor);

// Longest header file path kept.
constexpr int MOTOR_MAX_ARQ_CABECALHO = 299;

// Usable width W: the port's column count, at most 58.
int motor_colunas();
// One line: with double width allowed and a leading "!", the rest in W/2
// columns and double width, else W columns; blanks after the text. 0, or
// the command's print failure (motor_porta_falha): the port refused this
// line or an earlier one, or stayed busy and the line was given up.
int motor_imprime_linha(const char* texto, int permite_dupla);
// A report line: resets the line counter, double width allowed.
int motor_imprime_linha_relatorio(const char* texto);
// A line counted in the current 10-line block.
int motor_imprime_linha_contada(const char* texto, int permite_dupla);
// A line of a document: counted in a non-fiscal document, single width.
int motor_imprime_linha_documento(const char* texto);
// Expands a template: "@" takes the next field, a carriage return prints the
// line so far as a report line; text after the last carriage return is not printed.
void motor_imprime_modelo(const motor_campo_modelo* campos, const char* modelo);
// A template without fields.
void motor_imprime_texto_modelo(const char* modelo);
void motor_imprime_separador();
// n blanks, then "-" up to column W - 3.
void motor_imprime_traco_valor(int n);
// The dash line under the amount column.
void motor_imprime_traco_total();
// A centred double-width title.
void motor_imprime_titulo(const char* texto);
// The date and COO line, then the title (the argument when it is not empty).
void motor_imprime_cabecalho_titulo(const char* titulo);
void motor_imprime_cabecalho_titulo_arg(const char* titulo, const char* argumento);
// Date, time, ECF number and COO; reads the clock into the working memory.
void motor_imprime_linha_coo();
void motor_imprime_linha_identificacao();
// Date and COO line, identification line; the next document prints its header again.
void motor_imprime_rodape();
// The header, from the header file when it gives lines (answers at most 9),
// else the header and taxpayer lines of the working memory; answers the
// number of lines printed.
int motor_imprime_cabecalho();
// A header or taxpayer line (up to 44 characters) centred as the header prints it.
void motor_imprime_centrada(const char* texto);
// Prints the header unless it was printed since the last footer.
void motor_pede_cabecalho();
// Sets the header file; null or empty clears it. 1 when the path is longer
// than MOTOR_MAX_ARQ_CABECALHO (the old one is kept), else 0.
int motor_define_arquivo_cabecalho(const char* caminho);
// Command 0x36 after the common checks: prints the header and replies "0" +
// the number of lines. 0.
int motor_cmd_cabecalho();

#endif
