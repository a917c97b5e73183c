/* The object runtime: classes with single inheritance described by static
   class records, objects allocated and released with a traced allocator,
   exceptions thrown and caught through try frames that live on the stack of
   the code that opens them, and the runtime's log channel "LGYOB" with the
   mask that switches its trace lines on.

   Objects. An object is a zero-filled block whose first word (the class
   word) points to its class record; a subclass's instance structure begins
   with its parent's whole structure. Classes are named in every interface by
   their getter <Class>_rtti(), never by the record. Whoever allocates an
   object releases it; nothing is counted or collected.

   Exceptions. Every thread has its own context, controleGeral; a throw
   records the exception there and jumps (longjmp) to the innermost open try
   frame of the thread. A protected block is written in this fixed order:

     YContextoTry t;
     t.estado = 0;
     YContextoTry_inicia(&t);
     if (setjmp(t.contexto) == 0) {
       ... protected body ...
     } else if (YContextoTry_catch(&t, YExcRede_rtti)) {
       ... handler of YExcRede (and its descendants) ...
     } else if (YContextoTry_catch(&t, YExc_rtti)) {
       ... handler of every other exception ...
     }
     YContextoTry_voltaContexto(&t);
     ... clean-up that runs in every case ...
     YContextoTry_finaliza(&t);   (passes an uncaught exception outwards)

   Handlers only, clean-up only, or both. The first handler whose class is
   the thrown class or one of its ancestors runs and no further test is
   made, so a class's handler comes before its ancestors' handlers.
   A frame opened while an exception is on its way out (in a clean-up, or by
   the release of automatic objects) sets that exception aside: closed
   normally it lets it go on as it was (class and position; the message
   keeps collecting), so such a clean-up runs to its end.

   What users of try frames must keep to, because a throw is a longjmp
   through their frames and everything between:
   - setjmp is called in the function that owns the frame, as above; a frame
     is closed (YContextoTry_finaliza) in that same function before it
     returns, and frames are closed in strict nesting order.
   - Locals that the body changes and that a handler or the clean-up reads
     are declared volatile (the jump restores registers, not memory).
   - No object with a non-trivial C++ destructor (std::string, a lock guard,
     a smart pointer) may be alive in any function between the throw and
     the frame that catches it: the jump skips destructors. C++ callers keep
     such objects outside protected bodies and outside the callbacks they
     hand to the runtime.
   - No C++ exception may travel through a frame: catch it inside the body.
     The runtime catches and logs one that escapes a thread function, a
     thread object's run slot or a notice callback.
   - A throw with no open frame in its thread logs the exception and aborts
     the process.

   Log. The channel "LGYOB" (daily files under the log base, closed after
   every write) is installed on first use and uninstalled at exit. The
   masked lines of the runtime are written only when their bit is set in the
   mask of YObLOG_muda_opcoes (0, nothing, at load). */
#ifndef YV_OBJ_H
#define YV_OBJ_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>

#include "genlog.h"
#include "logfront.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Class records ---- */

typedef struct definicaoRtti definicaoRtti;

/* A class getter: answers the address of the class's record. */
typedef const definicaoRtti* (*YRtti)(void);

/* Constructor and destructor receive the object. */
typedef void (*YConstrutor)(void* eu);

/* The record every class has. Records of classes with virtual slots are
   larger structures that begin with this one and append the slots, each
   class repeating every inherited slot (the parent's function where it does
   not override) before its own (see YStreamRtti in obj_stream.h). */
struct definicaoRtti {
  YRtti pai;               /* parent's getter; null for the root YOb */
  const char* nome;        /* the class name, "YStream" */
  size_t tamanho;          /* instance size in bytes; 0 for exception classes */
  YConstrutor construtor;  /* or null */
  YConstrutor destrutor;   /* or null */
};

/* The root of every object. */
typedef struct YOb {
  const definicaoRtti* classe;
} YOb;

const definicaoRtti* YOb_rtti(void);

/* The exception tree: YExc is the root of every exception; the others
   derive from it. Other libraries add classes under YExc with records of
   the same form. */
const definicaoRtti* YExc_rtti(void);
const definicaoRtti* YExcChamouVirtualPura_rtti(void); /* a pure virtual slot was called */
const definicaoRtti* YExcCodigo_rtti(void);            /* carries a numeric code */
const definicaoRtti* YExcRede_rtti(void);              /* network and socket failures */
const definicaoRtti* YExcNaoImplementado_rtti(void);   /* not available */
const definicaoRtti* YExcIOError_rtti(void);           /* file input and output */

/* ---- Allocation ----
   The _debug forms take the caller's source file and line for the trace
   (mask bit YOB_LOG_ALOCACAO); the plain forms name the runtime's own
   position. Every failure to get memory logs and throws YExc. */

/* Creates an object of the class into *ponteiro: a zero-filled block of the
   class's size, the class word set, the pointer set, then the constructors
   from the root down. Nothing when ponteiro is null or *ponteiro already
   holds an object. An object whose constructor throws stays in *ponteiro;
   the caller's clean-up releases it like any other. */
void YalocaObjeto(void* ponteiro, YRtti classe);
void YalocaObjeto_debug(void* ponteiro, YRtti classe, const char* arquivo, int linha);

/* Runs the destructors from the object's class up to the root and frees the
   block (a block with an empty class word is freed as plain memory).
   Nothing for null. The caller clears its own pointer. When a destructor
   throws, the block is still freed and the exception goes on. */
void YliberaObjeto(void* objeto);
void YliberaObjeto_debug(void* objeto, const char* arquivo, int linha);

/* An uninitialised block; resized keeping the contents up to the smaller
   size (null: a new block); freed (null: nothing). */
void* YalocaMemoria(size_t tamanho);
void* YalocaMemoria_debug(size_t tamanho, const char* arquivo, int linha);
void* YrealocaMemoria(void* bloco, size_t tamanho);
void* YrealocaMemoria_debug(void* bloco, size_t tamanho, const char* arquivo, int linha);
void YliberaMemoria(void* bloco);
void YliberaMemoria_debug(void* bloco, const char* arquivo, int linha);

/* A new block (YliberaMemoria) with a copy of the text; null for null. */
char* YduplicaString(const char* texto);
/* A new block of n + 1 bytes: the first n bytes of the text (fewer when the
   text ends before them; the rest zero) and a NUL; null for null. */
char* YduplicaStringTam(const char* texto, size_t n);

/* Throws YExcChamouVirtualPura; the body of every abstract slot. */
void YchamouFuncaoVirtualPura(void) __attribute__((noreturn));

/* ---- Try frames and exceptions ---- */

struct YVetorQueDestroi;

typedef struct YContextoTry {
  int32_t estado;                       /* set to 0 by the opener; not read */
  jmp_buf contexto;                     /* filled by the opener's setjmp */
  struct YContextoTry* anterior;        /* enclosing frame; null once left */
  struct YVetorQueDestroi* automaticos; /* released when the frame is left */
} YContextoTry;

#define YOB_TAM_MENSAGEM 2048
#define YOB_TAM_PILHA 63

/* The exception context of a thread (all zero when the thread starts). The
   exception's class, message, code, position, error numbers and backtrace
   stay after a catch, until a frame closes with nothing pending (which
   empties the message only). */
typedef struct {
  YContextoTry* atual;           /* innermost open frame, or null */
  const definicaoRtti* classe;   /* class of the last exception thrown */
  char mensagem[YOB_TAM_MENSAGEM];
  int32_t codigo;                /* YContextoTry_setCodigo, YContextoTry_throwCodigo */
  const char* arquivo;           /* source file of the last throw */
  int32_t linha;
  int32_t erroSistema;           /* errno at the last throw */
  int32_t erroRede;              /* h_errno at the last throw */
  int32_t pendente;              /* 1 while a thrown exception is not caught */
  int32_t profundidade;          /* return addresses kept in pilha */
  void* pilha[YOB_TAM_PILHA];
} YControleExcecoes;

extern __thread YControleExcecoes controleGeral;

/* Links the frame as the innermost one of the thread. */
void YContextoTry_inicia(YContextoTry* t);
/* Leaves the frame if it is still linked: releases its automatic objects and
   makes its enclosing frame innermost again. A second call does nothing. */
void YContextoTry_voltaContexto(YContextoTry* t);
/* Leaves the frame; 1 (and the exception is no longer pending) when the
   thrown class is the class given or one of its descendants, else 0. */
int YContextoTry_catch(YContextoTry* t, YRtti classe);
/* Leaves the frame; with an exception pending jumps to the frame now
   innermost (never returns); otherwise empties the message. */
void YContextoTry_finaliza(YContextoTry* t);
/* Inside a handler: makes the exception pending again, so that the
   YContextoTry_finaliza closing the frame passes it outwards. */
void YContextoTry_rethrow(void);
/* Records the exception (class, position, errno, text appended to the
   message, h_errno, backtrace) and jumps to the innermost frame. */
void YContextoTry_throw(YRtti classe, const char* texto, const char* arquivo, int linha)
    __attribute__((noreturn));
/* Stores the code, then throws YExcCodigo with the text. */
void YContextoTry_throwCodigo(int codigo, const char* texto, const char* arquivo, int linha)
    __attribute__((noreturn));
void YContextoTry_setCodigo(int codigo);
int YContextoTry_getCodigo(void);
/* Appends to the message, which stays within 2046 characters. */
void YContextoTry_printf(const char* formato, ...) __attribute__((format(printf, 1, 2)));
/* An object of the class, owned by the frame and released when the frame is
   left (on an exception: at the first YContextoTry_catch). */
void* YContextoTry_alocaObjetoAutomatico(YContextoTry* t, YRtti classe);

/* The thread's last exception: into the runtime's log ("Excecao ..." under
   mask bit 2, backtrace lines under bit 4); appended to a YStream; or as one
   line into the given log channel (GENLOG_puts). */
void YExc_descreve_no_log(void);
struct YStream;
void YExc_descreveEmStream(struct YStream* stream);
void YExc_descreveEmGenLog(GENLOG_def* log);

/* Count the users of the runtime: the first YiniciaExcecoes creates the
   process-wide resource group (obj_threads.h), the last YfinalizaExcecoes
   releases it. */
void YiniciaExcecoes(void);
void YfinalizaExcecoes(void);

/* ---- The runtime's log ---- */

/* Bits of the log mask. */
#define YOB_LOG_ALOCACAO 1u   /* allocation trace and allocation failures */
#define YOB_LOG_EXCECAO 2u    /* exception descriptions; thread start and end */
#define YOB_LOG_PILHA 4u      /* backtrace lines of exception descriptions */
#define YOB_LOG_ESPERA 8u     /* waits for a mutex held by another thread */
#define YOB_LOG_MUTEX 16u     /* mutexes taken and given back */
#define YOB_LOG_SOCKET 32u    /* socket creation, release, listening, accepting */
#define YOB_LOG_SOAP 64u      /* the SOAP server framework's own trace */

/* The channel's front-end: YObLOG_print, YObLOG_lista_print,
   YObLOG_p_lista_print, YObLOG_dump, YObLOG_txt_dump, YObLOG_zipa
   (logfront.h); these always write. */
LOGFRONT_DECLARA(YObLOG)

void YObLOG_muda_opcoes(unsigned int mascara);
/* One line when a bit of bits is set in the mask. */
void YObLOG_masc_print(unsigned int bits, const char* formato, ...) __attribute__((format(printf, 2, 3)));
/* A hex and ASCII dump under the title when a bit of bits is set. */
void YObLOG_masc_dump(unsigned int bits, const char* titulo, const void* dados, int tamanho);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
