/* The money value library libyvfixval0: the money value FIXVAL with its edit
   format and formatted output, and the unsigned binary integers BIN1 to BIN8
   with the 6-bit text packing. */
#ifndef YV_FIXVAL0_H
#define YV_FIXVAL0_H

#include "bin.h"
#include "fixval.h"

#endif
