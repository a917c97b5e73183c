/* Memory watcher: tells whether the process's memory figures
   ("/proc/self/statm") changed since the last look. One thread only. */
#ifndef YV_MEMWATCH_H
#define YV_MEMWATCH_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Reads the figures; when they differ from the last reading (always on the
   first call of a process) copies at most n characters of them, up to the
   first line end, into destino (n + 1 bytes, may be null) and answers 1;
   else 0. */
int YDEPUMEM_statm_alterou(char* destino, int n);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
