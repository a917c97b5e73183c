/* The DES block codec: a short byte string framed into whole 8-byte pieces
   (start marker, 16-bit little-endian length, the data, end marker, fill
   bytes 0x76) and each piece enciphered with DES-ECB under the caller's
   8-byte key, which must have odd parity and must not be a weak key; and
   the 4-byte DES-CFB64 transform. Nothing is kept, read or logged. */
#ifndef YV_YSNH_H
#define YV_YSNH_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The frame's markers, which the decoder requires. */
#define YSNH_MARCA_INICIO 0x02
#define YSNH_MARCA_FIM 0x03
#define YSNH_ENCHIMENTO 0x76
#define YSNH_MAIOR_DADO 65535 /* the frame's length field is 16 bits */

/* "YSNH 1.2.1" */
extern const char YSNH_texto_id_versao[];
const char* YSNH_versao_da_biblioteca(void);

/* The block size for n data bytes: (n + 11) / 8 * 8. */
int YSNH_007(int n);

/* Frames and enciphers the tamanho bytes of dados into saida (YSNH_007
   bytes). 1 done; 0 for a refused key, no memory, a null pointer or a length
   outside 0 .. YSNH_MAIOR_DADO. */
int YSNH_005(const void* dados, int tamanho, void* saida, const unsigned char chave[8]);

/* Deciphers a block of tamanho bytes and checks its frame; copies the data
   into saida when saida is given (and there are data) and stores their
   length through tamanho_dados when given. 1 done; 0 for a size that is not
   a multiple of 8, a refused key, no memory or a frame that does not check
   (which is also what another key gives). */
int YSNH_006(const void* bloco, int tamanho, void* saida, int* tamanho_dados, const unsigned char chave[8]);

/* The 4-byte DES-CFB64 encipher and decipher of yad.h (YAD_013, YAD_014):
   always 1, a weak key included. */
int YSNH_001(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]);
int YSNH_002(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
