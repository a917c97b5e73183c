// The try-frame, throw and allocation macros of the runtime, built on its
// exported calls only, so that every library written over the runtime opens
// its frames and names its own positions the same way.
//
// Code that uses them is written C-style: a throw is a longjmp through its
// functions, so no function keeps an object with a non-trivial destructor
// alive while it calls anything that may throw, and locals read after a jump
// back are volatile (obj.h).
#ifndef YV_OBJ_MACROS_HPP
#define YV_OBJ_MACROS_HPP

#include <setjmp.h>

#include "obj.h"

// Opens the frame t; the statement after it is the protected body, an
// `else if (YContextoTry_catch(&t, ...))` chain may follow.
#define YOB_TRY(t)          \
  (t).estado = 0;           \
  YContextoTry_inicia(&(t)); \
  if (setjmp((t).contexto) == 0)

#define YOB_THROW(classe, texto) YContextoTry_throw(classe, texto, __FILE_NAME__, __LINE__)
#define YOB_ALOCA(n) YalocaMemoria_debug(n, __FILE_NAME__, __LINE__)
#define YOB_REALOCA(p, n) YrealocaMemoria_debug(p, n, __FILE_NAME__, __LINE__)
#define YOB_LIBERA(p) YliberaMemoria_debug(p, __FILE_NAME__, __LINE__)
#define YOB_NOVO(pp, classe) YalocaObjeto_debug(pp, classe, __FILE_NAME__, __LINE__)
#define YOB_SOLTA(p) YliberaObjeto_debug(p, __FILE_NAME__, __LINE__)

#endif
