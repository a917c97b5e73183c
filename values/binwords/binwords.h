/* Small binary blocks (1 to 40 bytes: flags, bit sets, identifiers) as a
   short tagged text of decimal numbers, for channels that carry only text,
   and back. The block is read as up to five unsigned 64-bit little-endian
   words; the text is the prefix ("!_" by default), the tag of the word count,
   each word's tag and decimal value, and the count tag again. Tags are "p"
   for 0, "q" 1 ... "u" 5; trailing zero words are not written: a 16-byte block
   of words 5 and 0 is "!_qp5q", an all-zero block "!_pp". Reentrant. */
#ifndef YV_BINWORDS_H
#define YV_BINWORDS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Writes the text of the first len bytes of the block (prefix null for "!_").
   A len outside 1-40 or a null block writes the empty text; a null dst is
   left alone. dst holds 110 bytes with the
   default prefix (the prefix's length + 108 in general). Answers dst. */
char* BINWORDS_codifica(char* dst, const void* bloco, int len, const char* prefixo);

/* Reads the text and copies the first len bytes of the decoded 40-byte block
   into dst. Answers 1 when the text was well formed and its block fits len
   bytes, else 0 with dst untouched: a null dst or text, a len outside 1-40,
   another prefix, a bad count tag, a word tag out of order, more than 20
   digits in a word, a word past 18446744073709551615 (never wrapped), a
   non-zero byte past len (4294967296 in a 4-byte block), the text ending
   right after a tag, or a closing tag other than the count's. What follows
   the closing tag is ignored. */
int BINWORDS_extraiu(void* dst, int len, const char* texto, const char* prefixo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
