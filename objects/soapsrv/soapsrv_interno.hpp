// What the sources of the SOAP server library share: the runtime's frame
// macros, texts kept as owned copies, and the formatted texts and throws of
// the library's own exception class.
//
// Every source here is written C-style, as the runtime is: a throw is a
// longjmp through these functions, so none keeps an object with a
// non-trivial destructor alive while it calls what may throw, and locals
// read after a jump back are volatile.
#ifndef YV_SOAPSRV_INTERNO_HPP
#define YV_SOAPSRV_INTERNO_HPP

#include <cstdarg>
#include <cstddef>

#include "obj.h"
#include "obj_macros.hpp"
#include "obj_stream.h"

#define YSOAP_THROW(texto) YOB_THROW(YExcSoap_rtti, texto)

struct YDIC;

namespace soapsrv {

// Replaces *campo with a copy of texto (null allowed), freeing the old one.
void troca_texto(char** campo, const char* texto);

// Two texts equal, a null text equal only to another null.
bool iguais(const char* a, const char* b);

// A formatted text in a new block (YliberaMemoria).
char* formata(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// A new YStream, released by the caller.
YStream* novo_stream();

// Writes the text with '<', '>' and '&' as character references, every
// other byte as it is.
void poe_escapando_marcacao(YStream* s, const char* texto);

struct YDIC* novo_dicionario(unsigned int opcoes);

// The class of the refusals of input past the library's limits, under
// YExcSoap: the SOAP server lets them end the connection unanswered.
const definicaoRtti* limite_rtti();

}  // namespace soapsrv

#endif
