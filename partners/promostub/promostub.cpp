// The promotion stub: the promotion library of a POS without promotions.
#include "promostub.h"

extern "C" int PROMOSTUB_aplicou(void*, void*, int, int, void*, void*) { return 0; }
