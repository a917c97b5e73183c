// What the cheque library's sources share: the log channel.
#ifndef YV_CHEQUE_INTERNO_HPP
#define YV_CHEQUE_INTERNO_HPP

#include "logfront.h"

LOGFRONT_DECLARA(IMPCHEQUELF)
LOGFRONT_DECLARA_CONTROLE(IMPCHEQUELF)

#include <optional>
#include <string>

namespace cheque {
constexpr auto log = &IMPCHEQUELF_linha;

// The amount in its 12 digits, zeros in front, when the date is 6 digits,
// the bank 1 to 3 digits and the amount 1 to 12 digits; nothing otherwise.
// A printer field takes a wider value as its first (or last) digits, and a
// character that is no digit as 0: a cheque for another amount, bank or day.
std::optional<std::string> campos_validos(const char* data, const char* banco, const char* valor);
}

#endif
