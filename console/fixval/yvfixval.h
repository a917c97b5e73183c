/* libyvfixval: money values (FIXVAL) and unsigned integers of 1 to 8 bytes
   (BIN1 .. BIN8, with or without implied decimals) typed on the operator
   display, and money values shown in prompts and fields. The pree_* family
   and its core pega_numerao* work on the window pree_janela and keep the
   value when the operator types nothing (tecinic == tecfim); a value too wide
   for its width is asked again. The _VALOR_pega* and _<N>pega families take
   the window as an argument, store what was typed (nothing typed gives 0)
   and answer the terminating key tecfim. No entry stores a value other than
   the one typed: an integer too wide for its width (up to 2^64 - 1 for 8
   bytes) or an amount beyond a money value's range (2^47 - 1 units at
   _VALOR_fixo decimals) is asked again, as the pree_* family does. */
#ifndef YV_YVFIXVAL_H
#define YV_YVFIXVAL_H

#include "bin.h"
#include "fixval.h"
#include "forms.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The window of pega_numerao*, pree_* and the application value entry; 0 at
   load. */
extern int pree_janela;

/* Core: max digits in all, of which decimais after the point; largura is the
   value's width in bytes (1 to 8). The display shows the value (plain),
   nothing (masked _sg) or mostrado (_c). */
void pega_numerao(const char* prompt, BIN8* valor, int max, int decimais, const unsigned char* term,
                  int largura);
void pega_numerao_sg(const char* prompt, BIN8* valor, int max, int decimais, const unsigned char* term,
                     int largura);
void pega_numerao_c(const char* prompt, BIN8* valor, const char* mostrado, int max, int decimais,
                    const unsigned char* term, int largura);

/* The integer entry family for N = 1 .. 8: _z_ sets the value to 0 first,
   _sg is masked, bfixo takes implied decimals, bfixo_c a text to show. */
#define YV_PREE_FAMILIA(N)                                                                               \
  void pree_##N##byte(const char* prompt, int max, BIN##N* valor, const unsigned char* term);           \
  void pree_z_##N##byte(const char* prompt, int max, BIN##N* valor, const unsigned char* term);         \
  void pree_##N##byte_sg(const char* prompt, int max, BIN##N* valor, const unsigned char* term);        \
  void pree_##N##bfixo(const char* prompt, int max, int decimais, BIN##N* valor,                        \
                       const unsigned char* term);                                                      \
  void pree_z_##N##bfixo(const char* prompt, int max, int decimais, BIN##N* valor,                      \
                         const unsigned char* term);                                                    \
  void pree_##N##bfixo_c(const char* prompt, const char* mostrado, int max, int decimais, BIN##N* valor, \
                         const unsigned char* term);                                                    \
  int _##N##pega(BIN##N* valor, int janela, const char* prompt, int max, const unsigned char* term);
YV_PREE_FAMILIA(1)
YV_PREE_FAMILIA(2)
YV_PREE_FAMILIA(3)
YV_PREE_FAMILIA(4)
YV_PREE_FAMILIA(5)
YV_PREE_FAMILIA(6)
YV_PREE_FAMILIA(7)
YV_PREE_FAMILIA(8)
#undef YV_PREE_FAMILIA

/* Money entry, edited by the money edit as it is typed; the value read with
   _VALOR_atov. Answer tecfim. */
int _VALOR_pega(FIXVAL* out, int janela, const char* prompt, int inteiros, int decimais,
                const unsigned char* term);
int _VALOR_pega_sg(FIXVAL* out, int janela, const char* prompt, int inteiros, int decimais,
                   const unsigned char* term);
int _VALOR_pega_sl(FIXVAL* out, int janela, int inteiros, int decimais, const unsigned char* term);
int _VALOR_pega_i(FIXVAL* out, int janela, const char* prompt, long valor, int inteiros, int decimais,
                  const unsigned char* term);
int _VALOR_pega_isl(FIXVAL* out, int janela, long valor, int inteiros, int decimais, const unsigned char* term);
int _VALOR_pega_c(FIXVAL* out, int janela, const char* prompt, const char* texto, int inteiros, int decimais,
                  const unsigned char* term);
int _VALOR_pega_csl(FIXVAL* out, int janela, const char* texto, int inteiros, int decimais,
                    const unsigned char* term);
int _VALOR_pega_v(FIXVAL* out, int janela, const char* prompt, const FIXVAL* mostrado, int inteiros,
                  int decimais, const unsigned char* term);
int _VALOR_pega_vsl(FIXVAL* out, int janela, const FIXVAL* mostrado, int inteiros, int decimais,
                    const unsigned char* term);
int _VALOR_pega_form(FIXVAL* out, int janela, const char* prompt, int inteiros, int decimais,
                     const unsigned char* term, char* (*formatador)(char*, const char*));

/* Display text = the money edit of the value with _VALOR_centavos decimals
   (at most 40 characters). */
void _form_vali(FORMS_janela* j, const FIXVAL* valor);
/* A text field (answers the entry text) or an integer field (answers it as
   a long) showing a money value; sl without prompt. */
char* Ycharv(int janela, const char* prompt, const FIXVAL* mostrado, int max, const unsigned char* term);
char* Ycharvsl(int janela, const FIXVAL* mostrado, int max, const unsigned char* term);
long Yintv(int janela, const char* prompt, const FIXVAL* mostrado, int max, const unsigned char* term);
long Yintvsl(int janela, const FIXVAL* mostrado, int max, const unsigned char* term);
/* Shows prompt and value, or the value alone; no key is read. */
void Ymsgv(int janela, const char* prompt, const FIXVAL* valor);
void Yv(int janela, const FIXVAL* valor);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
