/* The web-service log channel "LGSOAP": daily files LGSOAP/YYYYMMDD.YL1
   under the log base, closed after every write (logfront.h). */
#ifndef YV_WSLOG_H
#define YV_WSLOG_H
#include "logfront.h"
LOGFRONT_DECLARA(WSLOG)
#endif
