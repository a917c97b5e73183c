/* Field entry on the operator display: a table of windows (FORMS_janela of
   forms0.h), each taking one field typed on the POS keyboard, the entry
   engine that runs it, and the field editors for integers, decimals and
   texts. The engine draws through each window's output routine and reads
   keys through each window's key reader; the built-in readers take keys
   with letec and every refused key beeps with bip, both bound from the
   process (the POS loads the device hub, libyvposdevices). Single thread.
   Window numbers are taken modulo _maxjan, negative ones wrapped into the
   table; with an empty table the operations do nothing (the editors answer
   0 or an empty text). */
#ifndef YV_FORMS_H
#define YV_FORMS_H

#include "forms0.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Mode bits of _manip_info. */
#define FORMS_MOSTRA_PROMPT 0x1u
#define FORMS_REINICIA 0x2u
#define FORMS_LE_TECLAS 0x4u
#define FORMS_MASCARADO 0x8u
#define FORMS_TEXTO 0x10u
#define FORMS_HEXA 0x20u
#define FORMS_FIM_AUTOMATICO 0x40u
#define FORMS_PONTO 0x100u
/* Kept by the engine. */
#define FORMS_PRIMEIRA_NOTADA 0x80u
#define FORMS_APOS_PONTO 0x200u
#define FORMS_TERMINOU 0x400u

/* Positions of the special-key table. */
enum {
  FORMS_ESP_LIMPA = 0,
  FORMS_ESP_RETROCESSO = 1,
  FORMS_ESP_DUPLO_ZERO = 2,
  FORMS_ESP_TRIPLO_ZERO = 3,
  FORMS_ESP_PONTO = 4,
  FORMS_ESP_DESLOCA_MENOS = 8,
  FORMS_ESP_DESLOCA_MAIS = 9,
  FORMS_ESP_SINAL = 10
};

/* Key reader results: bits 8-15 = 1 end the entry with the low byte as the
   key; 3 leave the key loop; anything else is a key (the low byte). */
#define FORMS_TECLA_TERMINA 0x100
#define FORMS_TECLA_NORMAL 0x200
#define FORMS_TECLA_SAI 0x300

/* The window table (6 zeroed records at load) and its count. */
extern FORMS_janela* _JAN;
extern int _maxjan;
/* Written when a key loop ends: first and last key, the two counts and
   their sum. tecinic == tecfim: ended by its first key, nothing typed. */
extern int tecinic, tecfim, nantes, ndepois, ndigit;
/* For the application; unused here. */
extern int _dispforms;

/* Installs the start-up layout: 4 windows (0: 0/3, 1: 3/13, 2: 3/13,
   3: 0/16), keypad digit and special keys, the built-in reader and output
   kind 1 (not drawn). */
void inicia_FORMS(void);
/* Column and width of a window; a negative column or a width outside
   0..255 (its byte) changes nothing. */
void _Yjanela(int janela, int coluna, int largura);
/* how 0: nothing; 4: _peg_tec for every window; else leitor for every
   window. */
void Yentra(int como, int (*leitor)(void));
/* how 4: _peg_tec; else leitor (null allowed) for one window. */
void YYentra(int janela, int como, int (*leitor)(void));
/* how 1: every window gets the output kind; else nothing. A kind outside
   0..255 (its byte) changes nothing, here and in _YYsaida (the routine
   stays too). */
void Ysaida(int como, int tipo);
void _YYsaida(int janela, int tipo, void (*saida)(int coluna, int carac));
void Ynumer(const unsigned char* teclas);
void Yalfa(const unsigned char* teclas);
void Yespec(const unsigned char* teclas);
void YYnumer(int janela, const unsigned char* teclas);
void YYalfa(int janela, const unsigned char* teclas);
void YYespec(int janela, const unsigned char* teclas);

/* Waits for a key from letec: its code, or 0x200 + its code. */
int pegatecla(void);
int _peg_tec(void);
/* Called before every poll of the start-up reader; an application defines
   its own to work while a key is awaited. */
void simultaneo(void);

/* Runs one entry on the record with the mode (FORMS_* bits). */
void _manip_info(FORMS_janela* j, unsigned int modo);
void FORMS_manip_info(FORMS_janela* j, unsigned int modo);

/* Formatter Yformint / Yformchar, the terminators, maxima (max, 0), then
   _manip_info with the mode. */
void _comum_int(FORMS_janela* j, int max, const unsigned char* terminadores, unsigned int modo);
void _comum_char(FORMS_janela* j, int max, const unsigned char* terminadores, unsigned int modo);

/* Integer fields: the entry read as a decimal long (empty: 0). */
long Yint(int janela, const char* prompt, int max, const unsigned char* term);
long Yintsl(int janela, int max, const unsigned char* term);
long Yintsg(int janela, const char* prompt, int max, const unsigned char* term);
long _Yinti(int janela, const char* prompt, long valor, int max, const unsigned char* term);
long _Yintd(int janela, const char* prompt, const double* valor, int casas, int max,
            const unsigned char* term);
long _Yintc(int janela, const char* prompt, const char* texto, int max, const unsigned char* term);
long _Yintisl(int janela, long valor, int max, const unsigned char* term);
long _Yintdsl(int janela, const double* valor, int casas, int max, const unsigned char* term);
long _Yintcsl(int janela, const char* texto, int max, const unsigned char* term);
long Yintform(int janela, const char* prompt, int max, const unsigned char* term,
              char* (*formatador)(char*, const char*));

/* Decimal fields: the entry text (digits, '.', a leading '-'), valid until
   the next entry on the window. */
char* _Ydoub(int janela, const char* prompt, int inteiros, int decimais, const unsigned char* term);
char* _Ydoubsl(int janela, int inteiros, int decimais, const unsigned char* term);
char* _Ydoubsg(int janela, const char* prompt, int inteiros, int decimais, const unsigned char* term);
char* _Ydoubi(int janela, const char* prompt, long valor, int inteiros, int decimais,
              const unsigned char* term);
char* _Ydoubd(int janela, const char* prompt, const double* valor, int casas, int inteiros, int decimais,
              const unsigned char* term);
char* _Ydoubc(int janela, const char* prompt, const char* texto, int inteiros, int decimais,
              const unsigned char* term);
char* _Ydoubisl(int janela, long valor, int inteiros, int decimais, const unsigned char* term);
char* _Ydoubdsl(int janela, const double* valor, int casas, int inteiros, int decimais,
                const unsigned char* term);
char* _Ydoubcsl(int janela, const char* texto, int inteiros, int decimais, const unsigned char* term);
char* _Ydoubform(int janela, const char* prompt, int inteiros, int decimais, const unsigned char* term,
                 char* (*formatador)(char*, const char*));

/* Text fields: the entry text, valid until the next entry on the window. */
char* Ychar(int janela, const char* prompt, int max, const unsigned char* term);
char* Ycharsl(int janela, int max, const unsigned char* term);
char* Ycharsg(int janela, const char* prompt, int max, const unsigned char* term);
char* _Ychari(int janela, const char* prompt, long valor, int max, const unsigned char* term);
char* _Ychard(int janela, const char* prompt, const double* valor, int casas, int max,
              const unsigned char* term);
char* _Ycharc(int janela, const char* prompt, const char* texto, int max, const unsigned char* term);
char* _Ycharisl(int janela, long valor, int max, const unsigned char* term);
char* _Ychardsl(int janela, const double* valor, int casas, int max, const unsigned char* term);
char* _Ycharcsl(int janela, const char* texto, int max, const unsigned char* term);
char* Ycharform(int janela, const char* prompt, int max, const unsigned char* term,
                char* (*formatador)(char*, const char*));

/* Messages and display-only calls; no key is read. */
void Ymsg(int janela, const char* prompt);
void _Ymsgi(int janela, const char* prompt, long valor);
void _Ymsgd(int janela, const char* prompt, const double* valor, int casas);
void _Ymsgc(int janela, const char* prompt, const char* texto);
void Yi(int janela, long valor);
void _Yd(int janela, const double* valor, int casas);
void Yc(int janela, const char* texto);

/* Lets the operator change a fixed-length text one character at a time by
   typing character codes (32-95) in an integer field whose prompt is the
   text with the cursor mark 0xFE. The first seven terminators are the
   actions: put the character, restore and end, restore, view +1, view -1,
   cursor +1, cursor -1; any other terminator ends, keeping the changes.
   buffer holds tamanho + 1 bytes. */
void Yalteratexto(int janela, const char* fonte, char* buffer, int tamanho, const unsigned char* term);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
