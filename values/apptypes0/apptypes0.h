/* The application value types library libyvapptypes0: percentages and the
   fiscal rounding rules, dates and times, and the other record value types.
   Each family has its own header; this one brings them all. */
#ifndef YV_APPTYPES0_H
#define YV_APPTYPES0_H

#include "arred.h"
#include "porc.h"
#include "datac.h"
#include "digits.h"
#include "bitfield.h"
#include "letters.h"
#include "binq.h"
#include "bstr.h"
#include "codalf.h"

#endif
