/* Start options as KEY=value tokens: matching a token against a key,
   converting its value, and reading an option file in the working directory
   token by token into a caller's callback. Keeps no state, allocates
   nothing, logs nothing. */
#ifndef YV_ARGOPT_H
#define YV_ARGOPT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Match flags. */
#define ARGOPT_MAIUSCULAS 1u /* letters a-z of the token compare as A-Z */
#define ARGOPT_EXATO 2u      /* the token must end where the key ends */

/* File flags of ARGOPT_le_arquivo. */
#define ARGOPT_SO_PRIMEIRO 1   /* only the first token of each line */
#define ARGOPT_COM_BRANCOS 2   /* blanks belong to the token; only 9-13 end it */

/* Lines of an option file are read in pieces of at most this many bytes. */
#define ARGOPT_TAM_LINHA 300

/* Receives one token of an option file with the caller's context and int.
   The token lives in the reader's line buffer, valid during the call only. */
typedef void (*ARGOPT_trata_token)(char* token, void* contexto, int valor);

/* Answers the position in token just after key (the value) when token opens
   with key under the match flags, else null. An empty key matches every
   token (with ARGOPT_EXATO only the empty one). Null token or key: null. */
char* ARGOPT_compara(const char* token, const char* key, unsigned int flags);

/* 1 when key matches and the value with its NUL fits size bytes: the value
   is copied to dst. Else 0 and dst untouched. */
int ARGOPT_pegou_string(char* dst, int size, const char* token, const char* key,
                        unsigned int flags);

/* 1 when key matches and the value is a decimal number of the type (int:
   -2147483648 to 2147483647; long: 64 bits), an optional sign right before
   its digits and blanks around allowed: stored in out. Else 0 and out
   untouched: also for a value past the type however many digits it has and
   a value that is no number (empty, "abc", "12x", "1.5"). */
int ARGOPT_pegou_int(int* out, const char* token, const char* key, unsigned int flags);
int ARGOPT_pegou_long(long* out, const char* token, const char* key, unsigned int flags);

/* 1 when key matches and the value is a decimal number that fits n bytes
   (n from 1 to 8; 255 for 1, 18446744073709551615 for 8): its n bytes,
   little-endian, are copied to dst. Else 0 and dst untouched: also for a
   value past the limit however many digits it has, a value that is not
   decimal digits alone (empty, a sign, "12x"; blanks around the digits are
   allowed), and n outside 1-8. */
int ARGOPT_pegou_binario(void* dst, int n, const char* token, const char* key,
                         unsigned int flags);

/* Reads the option file at path and hands every token to callback with
   contexto and valor. Tokens are separated by blanks and characters 9-13
   (only by 9-13 with ARGOPT_COM_BRANCOS); bytes of 128 and above belong to
   tokens. A line whose first token is exactly the comment word (case-
   sensitive; null for none) is skipped. Lines longer than ARGOPT_TAM_LINHA
   are read as several lines of that length; a last line without its line
   feed is not read. A missing or unreadable file hands over nothing. */
void ARGOPT_le_arquivo(int flags, const char* path, const char* comentario,
                       ARGOPT_trata_token callback, void* contexto, int valor);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
