// The "LOGYAD" channel as the signer sees it.
#ifndef YV_YAD_INTERNO_HPP
#define YV_YAD_INTERNO_HPP

#include "assinador.hpp"

namespace yadlog {
extern const yvsign::Canal canal;
}

#endif
