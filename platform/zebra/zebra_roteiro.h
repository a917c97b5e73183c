/* Test side of the scanner adapter stand-in: what the adapter answers. */
#ifndef YV_ZEBRA_ROTEIRO_H
#define YV_ZEBRA_ROTEIRO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the script: the adapter opens (abre) with that many readers; 0 or
   less answers no readers. */
void YELZEBRA_roteiro(int abre, int leitores);
/* Queues a text that the reader hands out once, in order. */
void YELZEBRA_roteiro_dado(int leitor, const char* texto);
/* Calls of YELZEBRA_constroi since the last YELZEBRA_roteiro. */
int YELZEBRA_roteiro_construcoes(void);

#ifdef __cplusplus
}
#endif

#endif
