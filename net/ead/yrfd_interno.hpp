// The "LOGYRFD" channel as the signer sees it.
#ifndef YV_YRFD_INTERNO_HPP
#define YV_YRFD_INTERNO_HPP

#include "assinador.hpp"

namespace yrfdlog {
extern const yvsign::Canal canal;
}

#endif
