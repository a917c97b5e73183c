// What the cheque library's sources share: the log channel.
#ifndef YV_CHEQUE_INTERNO_HPP
#define YV_CHEQUE_INTERNO_HPP

#include "logfront.h"

LOGFRONT_DECLARA(IMPCHEQUELF)
LOGFRONT_DECLARA_CONTROLE(IMPCHEQUELF)

namespace cheque {
constexpr auto log = &IMPCHEQUELF_linha;
}

#endif
