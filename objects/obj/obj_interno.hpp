// What the runtime's sources share: the frame macros (obj_macros.hpp), the
// masked log and the runtime's own frame closes.
//
// Every source of this library is written C-style: a throw is a longjmp
// through its functions, so no function here keeps an object with a
// non-trivial destructor alive while it calls anything that may throw, and
// locals read after a jump back are volatile.
#ifndef YV_OBJ_INTERNO_HPP
#define YV_OBJ_INTERNO_HPP

#include <cxxabi.h>
#include <setjmp.h>

#include <cstdarg>
#include <cstddef>

#include "obj.h"
#include "obj_macros.hpp"

struct YSocket;

namespace yvobj {

// True when a bit of bits is set in the log mask.
bool log_ligado(unsigned int bits);
void log_vprint(unsigned int bits, const char* formato, va_list args);
// A line written whatever the mask (the runtime's last words before abort).
void log_sempre(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// A formatted text in a new block (YliberaMemoria).
char* formata(const char* formato, va_list args);
char* formataf(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// Replaces *campo with a copy of texto (the old copy freed after the new one
// was made).
void troca_texto(char** campo, const char* texto);

// Closes a frame of the runtime's own: an exception pending goes on to the
// enclosing frame, but a normal close leaves the message alone (the frames
// the runtime adds inside a handler must not empty what it describes).
void finaliza_interno(YContextoTry* t);

// Leaves the frame and takes the exception out of pending, whatever its
// class (the caller re-raises it later with relanca()).
void engole(YContextoTry* t);
[[noreturn]] void relanca();

void log_excecao_cpp(const char* onde);

// True when two connections come from one remote address (the ports
// aside), or when either cannot tell. Never throws.
bool mesmo_host(YSocket* a, YSocket* b);

// Runs code of the POS or of a subclass; a C++ exception it lets out is
// logged here instead of travelling through the runtime's frames (a YExc
// throw, being a jump, passes through untouched).
template <typename F>
void chama_usuario(F f, const char* onde) {
  try {
    f();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through
  } catch (...) {
    log_excecao_cpp(onde);
  }
}

}  // namespace yvobj

#endif
