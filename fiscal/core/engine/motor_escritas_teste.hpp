// The engine tests' names for the power-loss layer of testing/powerloss
// (docs/testing.md): motor_disco is its recorder of a folder's disk,
// motor_escritas its count of the process's writes (kill or fail at the
// k-th). The interposers come with the object library yvpowerloss, which a
// test program including this links.
#ifndef YV_MOTOR_ESCRITAS_TESTE_HPP
#define YV_MOTOR_ESCRITAS_TESTE_HPP

#include "powerloss.hpp"

namespace motor_disco = powerloss;
namespace motor_escritas = powerloss::escritas;

#endif
