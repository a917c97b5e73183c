/* The promotion coupon engine libyvcoupon (and its light build
   libyvcouponlite, same interface): one promotion per sale, prepared on a
   caller-owned handle. Coupon promotions (types 10 to 19, promotion number
   type - 10) grant coupons by amount, by quantity or as a fixed number and
   one coupon code enciphered from the sale's numbers; the recipe promotion
   (type 3, libyvcoupon only) asks the store server whether the basket makes
   up a recipe.

   Files of promotion nn (00 to 09), in the working directory:
   - "PINCYnnP.CFG" participating products (required), "PINCYnnE.CFG"
     excluded, "PINCYnnM.CFG" special, and in the light build "PINCYnnN.CFG"
     never taking part: sorted unsigned 64-bit little-endian codes, 8 bytes
     each, no header; a first record 9999999999999999 holds every code.
   - "PINCYnn.CFG" the parameters (key=value, keys of any case): numbers
     are whole decimal numbers of their field (int or 64 bits), amounts
     decimal texts with "." or "," and at most _VALOR_fixo decimals; a value
     that is neither ("7x", "50.00x", past an int) keeps the default, as an
     absent key does ("RECEIT0.CFG" alike). A text longer than its field
     is cut, save the QR code's prefix and suffix (99 characters), which
     keep the default: cut, the QR text would be another.
   - "PINCYnnCHAVE.CFG" the promotion's key record, key=value, keys of any
     case: "CHAVE" the DES key as the decimal text of its unsigned 64-bit
     value (its bytes least significant first, odd parity in each, not a
     weak key), "PREFIXO" up to two characters put before the code (a longer one
     puts none: cut, it would be another code's),
     "OPCOES" bit 0 the letter "O" after the prefix. The same key reads the
     codes back (libyvcouponcode). The file is read at each application and
     suggestion, never written and never logged; it should be readable by
     the POS's user alone.
   Type 3 reads "RECEIT0P.CFG" (products) and "RECEIT0.CFG" (parameters)
   and calls the store server's recipe operation.

   Coupon codes: a 19-digit record (numero_1 in 4 digits, numero_2 in 3,
   numero_3 in 6, the coupons in 3 with 1000 or more as 999, the promotion
   identifier in 2, a check digit), the check digit by Luhn's
   rule (modulus 10, the digits of each product added, weights from the
   right 0, 2, 1, 2, 1 ..., remainder r gives (10 - r) mod 10), the record
   enciphered as one DES-ECB block and written as 14 letters in base 26 from
   "A". A record whose first 18 digits are all zero has no check digit (the
   rule refuses a sum of 0) and its code would not read back: the
   application fails with 35 instead. A number past its digits, or
   negative, is never written as its last digits or as 0: the application
   fails with 36 (COUPON_ERR_CAMPO), as it does for a coupon total past the
   six digits of the movement record or below 0. A "CHAVE" of digits followed by other
   text, or past 18446744073709551615, fails it with 3 (it is never taken
   as the key it would wrap to); one that does not begin with a digit, 6.

   Everything runs on the caller's thread; handles share nothing. Texts are
   Latin-1. */
#ifndef YV_COUPON_H
#define YV_COUPON_H

#include "fixval.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct COUPON_estado COUPON_estado;

/* The caller's handle: the library allocates and frees the state. */
typedef struct {
  COUPON_estado* estado; /* null while the handle is empty */
  int tamanho;           /* the state's size tag: 4000 (light build: 1712) */
} COUPON_objeto;

/* Failure codes kept by a failed application (COUPON_pega_resultado). */
#define COUPON_ERR_PARIDADE 1          /* a key byte without odd parity */
#define COUPON_ERR_CHAVE_FRACA 2       /* a DES weak key */
#define COUPON_ERR_CHAVE 3             /* the key refused for another reason; "CHAVE" no number, or past 2^64 - 1 */
#define COUPON_ERR_SEM_CHAVE 6         /* no key record, or it holds no key */
#define COUPON_ERR_RECEITA_VAZIA 20    /* recipe: no item was offered */
#define COUPON_ERR_RECEITA_SERVIDOR 21 /* recipe: the store-server call failed */
#define COUPON_ERR_RECEITA_RAIZ 22     /* recipe: the reply's root is not "receita" */
#define COUPON_ERR_RECEITA_SEM_TEM 23  /* recipe: no "temReceita" */
#define COUPON_ERR_RECEITA_NAO 24      /* recipe: "temReceita" is not "Sim" */
#define COUPON_ERR_RECEITA_DADOS 25    /* recipe: "dados" missing or too long */
#define COUPON_ERR_QTDE 30             /* the quantity is below "QTDE" */
#define COUPON_ERR_VALOR_MINIMO 31     /* the amount is below "VALOR_MINIMO" */
#define COUPON_ERR_SEM_REGRA 32        /* no fixed number and no divisor */
#define COUPON_ERR_TIPO_VENDA 33       /* the sale type is forbidden */
#define COUPON_ERR_CLIENTE 34          /* recipe: a customer is required */
#define COUPON_ERR_REGISTRO 35         /* the code's record has no check digit: its first 18 digits are all zero */
#define COUPON_ERR_CAMPO 36            /* a number does not fit its field of the code or the movement record
                                          (numero_1 0-9999, numero_2 0-999, numero_3 0-999999, the promotion
                                          identifier 0-99, the coupon total 0-999999), or the quantity is
                                          no whole number: nothing is written */

/* Empties the handle (no state is freed: call it once, before anything
   else); answers h. */
COUPON_objeto* COUPON_cria(COUPON_objeto* h);
/* Closes the product files, frees the state and empties the handle; 0. */
int COUPON_destroi(COUPON_objeto* h);
/* 1 for the types this library runs (3 and 10..19; light build 10..19). */
int COUPON_tipo_suportado(int tipo);
/* Prepares the handle for one sale of the promotion tipo, closing what an
   earlier preparation opened and starting from a zeroed state. 1 ready; 0
   for an unsupported type (the handle is then empty), a failed allocation
   or a missing product list P. */
int COUPON_inicializou(COUPON_objeto* h, int tipo);
/* Keeps up to 29 characters as the sale's customer; null empties it. 1, or
   0 for an unprepared handle. */
int COUPON_guarda_cliente(COUPON_objeto* h, const char* cliente);
/* Keeps the sale type (1..5 select a per-sale-type rule; a negative value
   becomes 0). 1, or 0 for an unprepared handle. */
int COUPON_tipo_venda(COUPON_objeto* h, int tipo);
/* Offers one sold item by its decimal code (the other arguments are not
   used); 1 when it takes part in the promotion, else 0. A code that is no
   decimal number of 64 bits (blanks around allowed; null, "", "50x") takes
   no part, never read as the code of its leading digits or as 0. */
int COUPON_item_entra(COUPON_objeto* h, int nao_usado_1, int nao_usado_2, const char* codigo,
                      void* nao_usado_3, void* nao_usado_4);
/* Applies the promotion to the sale of quantidade items (a whole decimal
   number, blanks and a sign allowed, zeros alone after a point or comma;
   null counts as 0) and *valor; any other quantity ("2.5", "2x", "")
   answers 0 with 36. 1 applied: the receipt text, the code, the QR texts and the
   movement record are readable. 0 not: COUPON_pega_resultado tells why
   (unless the handle is unprepared or the type runs nothing), and
   COUPON_pega_linha_a_logar gives the text to log. */
int COUPON_aplicou(COUPON_objeto* h, int numero_1, int numero_2, long numero_3, const char* quantidade,
                   const FIXVAL* valor);
/* COUPON_col_tem_sugestao with 40 columns. */
int COUPON_tem_sugestao(COUPON_objeto* h, const char* quantidade, const FIXVAL* valor);
/* Coupon promotions only: 1 with a purchase suggestion, lines centred at
   colunas, in the text (COUPON_aponta_texto), else 0. The text is cut to its
   buffer whatever the width. */
int COUPON_col_tem_sugestao(COUPON_objeto* h, int colunas, const char* quantidade, const FIXVAL* valor);
/* Wraps the text at colunas in place (blanks become line ends); answers the
   line count, 0 for an unprepared handle. */
int COUPON_ajusta_texto(COUPON_objeto* h, int colunas);
/* Pointers into the state, valid until the next preparation or
   COUPON_destroi; null for an unprepared handle. */
char* COUPON_aponta_texto(COUPON_objeto* h);
char* COUPON_aponta_especifico(COUPON_objeto* h);
char* COUPON_aponta_regmov(COUPON_objeto* h);
char* COUPON_qr_aponta_qrcode(COUPON_objeto* h);
char* COUPON_qr_aponta_texto_antes(COUPON_objeto* h);
char* COUPON_qr_aponta_texto_depois(COUPON_objeto* h);
char* COUPON_qr_aponta_texto_confirmacao(COUPON_objeto* h);
/* One numeric parameter: 0 answers 0, 1 answers 1, 2 whether the type is a
   coupon promotion, 3..11 the QR settings of the last application
   ("QRCODE_TIMEOUT", "_ATIVA_IMPRESSAO", "_ATIVA_EXIBICAO",
   "_DESATIVA_EXIBICAO_TEXTO", "_EXIBE_CONFIRMACAO_NO_PDV", "_NO_SELF",
   "_NO_GPOS", "_PODE_REINICIAR_TIMEOUT", "_EXIBE_BOTAO_CONTINUAR"), others 0. */
int COUPON_pega_parametro(COUPON_objeto* h, unsigned int codigo);
/* The failure code of the last failed application since the preparation. */
int COUPON_pega_resultado(COUPON_objeto* h);
/* With a pending failure text, copies at most n characters of the text and
   a NUL at destino[n] (destino holds n + 1 bytes) and answers 1; otherwise
   destino becomes empty and 0 is answered. A null destino or a negative n
   writes nothing. */
int COUPON_pega_linha_a_logar(COUPON_objeto* h, char* destino, int n);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
