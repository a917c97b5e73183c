/* The promotion stub libyvpromostub: a promotion library for a POS that runs
   no promotion. */
#ifndef YV_PROMOSTUB_H
#define YV_PROMOSTUB_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Never applies: answers 0 for any arguments, null pointers included, and
   touches nothing. */
int PROMOSTUB_aplicou(void* a, void* b, int c, int d, void* e, void* f);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
