/* Fingerprint readers: one maker's SDK per process, chosen with YBIOM_inicia,
   drives captures on a detached worker thread (the POS polls the capture
   state, then takes the template), compares templates and, with NBIOBSP,
   searches them in the SDK's index and handles text templates.
   Every export answers an int code (0 success) unless stated; a null
   pointer argument answers YBIOM_ERR_ARGUMENTO before the SDK check, except
   where stated. Lines go to the channel "LGYBIOM" (YBIOMLOG_*). */
#ifndef YV_BIOMETRIC_H
#define YV_BIOMETRIC_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "genlog.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* SDK kinds. */
#define YBIOM_SDK_NENHUM 0
#define YBIOM_SDK_CIS 1     /* "libcis_sdk.so" */
#define YBIOM_SDK_VERIDIS 2 /* "libVrBio.so" */
#define YBIOM_SDK_NBIOBSP 3 /* "libNBioBSP.so" */
#define YBIOM_SDK_CIDBIO 4  /* "libcidbio.so.0" */

/* Result codes. Codes 25910 to 25955 not named here come from the makers'
   answers through each back-end's table; 25900 + n is binder step failure n
   (NBIOBSP, CIDBIO). */
#define YBIOM_OK 0
#define YBIOM_ERR_BINDER 25900
#define YBIOM_CANCELADO 25901         /* VERIDIS: stopped on the cancel request */
#define YBIOM_ERR_ARGUMENTO 25902     /* a required pointer is null, or an invalid argument */
#define YBIOM_ERR_SEM_SDK 25903       /* no SDK, unknown kind, or not offered by this SDK */
#define YBIOM_ERR_MEMORIA 25904
#define YBIOM_ERR_THREAD_REGISTRO 25905 /* also VERIDIS: no memory for the context */
#define YBIOM_ERR_THREAD 25906        /* the worker cannot be started, or still runs */
#define YBIOM_ERR_CRIA_BINDER 25907   /* CIS, VERIDIS */
#define YBIOM_ERR_BIBLIOTECA 25908    /* CIS, VERIDIS: registration; NBIOBSP: binding or a step */
#define YBIOM_IGUAIS 25909            /* the fingers match; found in the index */
#define YBIOM_DIFERENTES 25914        /* no match; not found */
#define YBIOM_ERR_TAMANHO 25924       /* a template longer than 999 bytes */
#define YBIOM_SEM_TEMPLATE 25956      /* no template to hand over */
#define YBIOM_INDICE_VAZIO 25957      /* NBIOBSP */
#define YBIOM_INDICE_RECUSOU 25958    /* NBIOBSP: the index refused the template */

/* Capture states. */
#define YBIOM_ESTADO_OCIOSO 0
#define YBIOM_ESTADO_LENDO 1
#define YBIOM_ESTADO_PRONTO 2
#define YBIOM_ESTADO_CANCELADO 3

#define BIOMTMPL_MAXIMO 999

/* The template record the POS stores and hands back: 1002 bytes, packed,
   little-endian. Bytes of dados after tamanho are not significant. */
typedef struct __attribute__((packed)) {
  uint8_t sdk;      /* kind that produced it */
  uint16_t tamanho; /* bytes of dados, at most 999 */
  uint8_t dados[BIOMTMPL_MAXIMO];
} BIOMTMPL;

/* One capture context, opaque: made by YBIOM_cria for the SDK current then,
   freed by YBIOM_destroi; not valid after YBIOM_finaliza. */
typedef struct YBIOM_contexto YBIOM_contexto;

/* Copies length bytes of data into rec's data area, then stores length and
   kind. 0, or YBIOM_ERR_TAMANHO with rec unchanged when length read as
   unsigned exceeds 999; YBIOM_ERR_ARGUMENTO for a null rec, a null data
   with a length above 0, or a kind outside 0..255 (the record's byte), rec
   unchanged. A capture whose template this refuses ends with its code as
   the result (YBIOM_pega_retorno), and no template is handed over. */
int BIOMTMPL_salva(BIOMTMPL* rec, const void* data, int length, int kind);

/* Makes kind (1-4) the current SDK and runs its start; stores and answers
   the start's code. Another kind stores and answers 25903 and leaves the
   current SDK as it was. */
int YBIOM_inicia(int kind);
/* Clears the current SDK and the start result (25903), then runs the SDK's
   finish and answers its code; 25903 when none was started. */
int YBIOM_finaliza(void);
/* The current kind (0-4). */
int YBIOM_pega_sdk(void);
/* 1 when 1 <= kind <= 4, else 0. */
int YBIOM_tipo_valido(unsigned int kind);
/* The last start result (25903 before any start and after a finish). */
int YBIOM_pega_inic_result(void);
/* 1 under NBIOBSP (the only SDK with text templates), else 0. */
int YBIOM_aceita_formato_texto(void);

/* Allocates a context into *ctx (VERIDIS also starts its SDK here; on a
   failed start the context stays allocated for YBIOM_destroi). */
int YBIOM_cria(YBIOM_contexto** ctx);
/* Stops a capture still running on the context and waits until its worker
   has left, then frees *ctx and sets it to null. */
int YBIOM_destroi(YBIOM_contexto** ctx);
/* Starts an asynchronous capture. 0 started; 25905 no thread record; 25906
   the worker cannot be started or the context's previous worker still
   runs. */
int YBIOM_ler_digital(YBIOM_contexto* ctx);
/* NBIOBSP: the same for a text template (wide 1: two bytes a character). */
int YBIOM_ler_digital_texto(YBIOM_contexto* ctx, int wide);
/* NBIOBSP: a synchronous text capture; *text (freed by the caller with
   YBIOM_libera_texto) and *length in bytes with the terminator. */
int YBIOM_le_e_retorna_texto_digital(int wide, void** text, size_t* length);
/* Asks the SDK to stop the capture; each SDK answers in its own way. */
int YBIOM_cancelar_leitura(YBIOM_contexto* ctx);
/* The capture state (YBIOM_ESTADO_*), or a code for a bad call. */
int YBIOM_pega_estado(YBIOM_contexto* ctx);
/* The last capture's result as a code of this library. */
int YBIOM_pega_retorno(YBIOM_contexto* ctx);
/* Copies the context's record into out: 0, or YBIOM_SEM_TEMPLATE. */
int YBIOM_pega_template(YBIOM_contexto* ctx, BIOMTMPL* out);
/* NBIOBSP: hands over the text of a text capture (the caller frees it). */
int YBIOM_pega_texto_template(YBIOM_contexto* ctx, void** text, size_t* length);

/* YBIOM_IGUAIS or YBIOM_DIFERENTES (or a code). b may be null only under
   NBIOBSP, which verifies a new capture against a. */
int YBIOM_compara(BIOMTMPL* a, BIOMTMPL* b);
/* Compares two stored templates without capturing. */
int YBIOM_so_compara(BIOMTMPL* a, BIOMTMPL* b);

/* NBIOBSP only; these four check the SDK before their arguments. */
int YBIOM_captura_e_compara_texto(const void* text, int wide);
int YBIOM_texto_compara(const void* a, const void* b, int wide);
int YBIOM_converte_texto_e_compara(const char* text);
int YBIOM_libera_texto(void* text);

/* NBIOBSP only: the SDK's search index (templates and text templates under
   a user id, found: YBIOM_IGUAIS, empty index: YBIOM_INDICE_VAZIO, refused:
   YBIOM_INDICE_RECUSOU). YBIOM_so_compara and YBIOM_texto_compara go through
   the same index and empty it first. */
int YBIOM_adiciona_template_ao_indice(BIOMTMPL* rec, int user_id);
int YBIOM_adiciona_texto_ao_indice(const void* text, int user_id, int wide);
int YBIOM_compara_template_com_indices(BIOMTMPL* rec);
int YBIOM_compara_texto_com_indices(const void* text, int wide);
int YBIOM_pega_indice_de_busca(uint32_t* count);
/* 1 when the clear was asked of the SDK, 0 when it cannot be bound (or
   another SDK is current). */
int YBIOM_limpa_indice_de_busca(void);

/* The channel "LGYBIOM": a line, a line from a va_list, hex and text dumps
   under titulo and subtitulo, the log files added to an archive session. */
void YBIOMLOG_print(const char* titulo, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YBIOMLOG_p_lista_print(const char* titulo, const char* formato, va_list args);
void YBIOMLOG_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
void YBIOMLOG_txt_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
void YBIOMLOG_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
