/* The SAT log channel "LGYSAT": daily files LGYSAT/YYYYMMDD.YL1 under the
   log base, closed after every write (logfront.h). */
#ifndef YV_YSATLOG_H
#define YV_YSATLOG_H
#include "logfront.h"
LOGFRONT_DECLARA(YSATLOG)
#endif
