/* Element trees of the SOAP server: YNo, an element with a name, an optional
   namespace prefix, a text value, attributes and ordered children, found and
   made by slash-separated paths ("Body/metodo/a"), with typed accessors for
   the XML Schema simple types, dates and object handles, and written into a
   YStream without declaration or line breaks; YSoapParser, the small
   tokenizer that reads one element tree out of a YStream; and the day
   numbers (1 January 1980 is day 1, every year divisible by 4 a leap year)
   that the date accessors use.
   Objects are made with YalocaObjeto and released with YliberaObjeto
   (obj.h); failures are thrown as YExcSoap with the messages given below.
   A tree is used by one thread at a time; nothing here locks. Texts are
   Latin-1. */
#ifndef YV_SOAPSRV_NO_H
#define YV_SOAPSRV_NO_H

#include <stdint.h>
#include <time.h>

#include "obj.h"
#include "obj_colecoes.h"
#include "obj_stream.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Errors of a SOAP request; the server answers them as a Fault. */
const definicaoRtti* YExcSoap_rtti(void);

/* ---- Element ---- */

struct YDIC;

typedef struct YNo {
  YOb ob;
  char* nome;                /* without prefix; null for a nameless root */
  char* valor;               /* element text, or null */
  struct YNo* pai;           /* not owned; null for a root */
  YVetorQueDestroi* filhos;  /* made on the first child; owns the children */
  struct YDIC* atributos;    /* made on the first attribute; key order */
  char* prefixo;             /* prefix used when writing, or null */
} YNo;

const definicaoRtti* YNo_rtti(void);

/* The name without its prefix: setNome keeps the text after the first ':'. */
const char* YNo_getNome(YNo* no);
void YNo_setNome(YNo* no, const char* nome);
const char* YNo_getValor(YNo* no);
void YNo_setValor(YNo* no, const char* valor);
YNo* YNo_getPai(YNo* no);
/* Takes the node out of its parent's children and records the new parent;
   it does not add the node to the new parent's children. */
void YNo_setPai(YNo* no, YNo* pai);
/* Appends the child, taking it out of its former parent. */
void YNo_acrescentaFilho(YNo* no, YNo* filho);
/* Takes the child out without releasing it: 1, or 0 when it was not there. */
int YNo_removeFilho(YNo* no, YNo* filho);
/* 1 when the node has a children vector (even an emptied one), else 0. */
int YNo_temFilho(YNo* no);
YVetor* YNo_getFilhos(YNo* no);
/* The child at position indice (from 0) among those named nome; null when
   there are fewer. */
YNo* YNo_getFilho(YNo* no, const char* nome, int indice);
const char* YNo_getAtributo(YNo* no, const char* chave);
/* A copy of the value; a null value removes the key. */
void YNo_setAtributo(YNo* no, const char* chave, const char* valor);
void YNo_setPrefixo(YNo* no, const char* prefixo);
/* The node's own prefix, else the nearest ancestor's, else null. */
const char* YNo_getPrefixo(YNo* no);

/* Paths. A null or empty path is the node itself.
   procuraDescendente: the first child of each component's name, down the
   path; null when one is missing.
   criaDescendente: a new child for every component (even where one of that
   name exists, so repeated elements come out in order); answers the
   deepest one.
   getFilhoUnico: procuraDescendente; a missing element adds "Tag
   procurada: <path>. " to the message and throws YExcSoap "Faltou tag.". */
YNo* YNo_procuraDescendente(YNo* no, const char* caminho);
YNo* YNo_criaDescendente(YNo* no, const char* caminho);
YNo* YNo_getFilhoUnico(YNo* no, const char* caminho);

/* Writes the element: '<', prefix and ':' when YNo_getPrefixo gives one,
   the name, the attributes in key order with values HTML-escaped, then
   "/>" for a node without children vector and value, else '>', the content
   and the closing tag. A nameless node writes its content only.
   gravaConteudo: every child in order, then the escaped value. */
void YNo_gravaEm(YNo* no, YStream* s);
void YNo_gravaConteudo(YNo* no, YStream* s);
/* Reads one element from the stream into an empty, detached node (what it
   held before is not released). A stream holding no element (only a
   closing tag or a '!' tag) throws YExcSoap "Mensagem SOAP mal formada.";
   parser exceptions pass on. */
void YNo_leDe(YNo* no, YStream* s);
/* Rebuilds, through the whole tree, every element typed as a SOAP Map
   (attribute "type" whose text after its first ':' is "Map"): each item
   becomes a child named by its "key" (YExcSoap "Faltou tag." without one)
   holding the children or the text of its first "value" (nothing when it
   has none); the "type" attribute is removed. */
void YNo_corrigeMaps(YNo* no);

/* Typed accessors. Get<T>(node, path) finds the element with
   YNo_getFilhoUnico and converts its text with Get<T>Val(element); an
   element without text converts as an empty text. Set<T>(node, path, v)
   makes a new element chain with YNo_criaDescendente and sets its text
   with Set<T>Val(element, v); both answer the element. The type words of
   the AnyType setters are accepted and ignored: no type attribute is
   written. */
const char* YNo_getAnyType(YNo* no, const char* caminho);
YNo* YNo_setAnyType(YNo* no, const char* tipo, const char* caminho, const char* texto);
YNo* YNo_setAnyTypeVal(YNo* elemento, const char* tipo, const char* texto);

const char* YNo_getString(YNo* no, const char* caminho);
const char* YNo_getStringVal(YNo* elemento);
YNo* YNo_setString(YNo* no, const char* caminho, const char* texto);
YNo* YNo_setStringVal(YNo* elemento, const char* texto);

/* The decimal text as it is. */
YNo* YNo_setDecimal(YNo* no, const char* caminho, const char* texto);
YNo* YNo_setDecimalVal(YNo* elemento, const char* texto);

/* "true" 1, "false" 0 in any case; another text throws YExcSoap "valor
   desconhecido para boolean.". Written as "true" or "false". */
int YNo_getBoolean(YNo* no, const char* caminho);
int YNo_getBooleanVal(YNo* elemento);
YNo* YNo_setBoolean(YNo* no, const char* caminho, int valor);
YNo* YNo_setBooleanVal(YNo* elemento, int valor);

/* The integer getters read the decimal text whole as an int (a sign and
   blanks around allowed; no range check of the smaller types); an element
   without text reads 0; any other text, or a value past int, throws
   YExcSoap "valor inválido para int.". The setters write the low 8 bits
   (UnsignedByte), the value as a signed 16-bit number (Short), the low 16
   bits (UnsignedShort), the value (Int, Integer), the low 32 bits as a
   signed number (Long). */
int YNo_getUnsignedByte(YNo* no, const char* caminho);
int YNo_getUnsignedByteVal(YNo* elemento);
YNo* YNo_setUnsignedByte(YNo* no, const char* caminho, int valor);
YNo* YNo_setUnsignedByteVal(YNo* elemento, int valor);
int YNo_getShort(YNo* no, const char* caminho);
int YNo_getShortVal(YNo* elemento);
YNo* YNo_setShort(YNo* no, const char* caminho, int valor);
YNo* YNo_setShortVal(YNo* elemento, int valor);
int YNo_getUnsignedShort(YNo* no, const char* caminho);
int YNo_getUnsignedShortVal(YNo* elemento);
YNo* YNo_setUnsignedShort(YNo* no, const char* caminho, int valor);
YNo* YNo_setUnsignedShortVal(YNo* elemento, int valor);
int YNo_getInt(YNo* no, const char* caminho);
int YNo_getIntVal(YNo* elemento);
YNo* YNo_setInt(YNo* no, const char* caminho, int valor);
YNo* YNo_setIntVal(YNo* elemento, int valor);
int YNo_getInteger(YNo* no, const char* caminho);
int YNo_getIntegerVal(YNo* elemento);
YNo* YNo_setInteger(YNo* no, const char* caminho, int valor);
YNo* YNo_setIntegerVal(YNo* elemento, int valor);
long YNo_getLong(YNo* no, const char* caminho);
long YNo_getLongVal(YNo* elemento);
YNo* YNo_setLong(YNo* no, const char* caminho, long valor);
YNo* YNo_setLongVal(YNo* elemento, long valor);

/* Signed 64-bit decimal, read as the int getters read theirs ("valor
   inválido para long." past 64 bits), written by y64toa. */
int64_t YNo_getInt64(YNo* no, const char* caminho);
int64_t YNo_getInt64Val(YNo* elemento);
YNo* YNo_setInt64(YNo* no, const char* caminho, int64_t valor);
YNo* YNo_setInt64Val(YNo* elemento, int64_t valor);

/* A decimal floating-point text read whole, '.' its point ("1.5",
   "-2e3"); no text reads 0; another text, or a value past double, throws
   YExcSoap "valor inválido para double.". Written with "%f" (six
   decimals). The float getters throw YExcSoap "valor inválido para float."
   for a finite value past float's range, which had no defined float. */
float YNo_getFloat(YNo* no, const char* caminho);
float YNo_getFloatVal(YNo* elemento);
YNo* YNo_setFloat(YNo* no, const char* caminho, float valor);
YNo* YNo_setFloatVal(YNo* elemento, float valor);
double YNo_getDouble(YNo* no, const char* caminho);
double YNo_getDoubleVal(YNo* elemento);
YNo* YNo_setDouble(YNo* no, const char* caminho, double valor);
YNo* YNo_setDoubleVal(YNo* elemento, double valor);

/* Date texts are read in step with "CCYY-MM-DDThh:mm:ss" as far as the text
   goes (a date alone reads as midnight); any other character where the
   pattern has a separator, or a text longer than the pattern, throws
   YExcSoap "DateTime inválido.". So does a character other than a digit
   where the pattern has one, which was read as another digit.
   DateZ: the day number of the date; written "%04d-%02d-%02d".
   Date: the local date of a time_t (setter only).
   DateTime: the time_t of the local date and time (no daylight saving);
   written "%04d-%02d-%02dT%02d:%02d:%02d". */
long YNo_getDateZ(YNo* no, const char* caminho);
long YNo_getDateZVal(YNo* elemento);
YNo* YNo_setDateZ(YNo* no, const char* caminho, long dia);
YNo* YNo_setDateZVal(YNo* elemento, long dia);
YNo* YNo_setDate(YNo* no, const char* caminho, time_t quando);
YNo* YNo_setDateVal(YNo* elemento, time_t quando);
time_t YNo_getDateTime(YNo* no, const char* caminho);
time_t YNo_getDateTimeVal(YNo* elemento);
YNo* YNo_setDateTime(YNo* no, const char* caminho, time_t quando);
YNo* YNo_setDateTimeVal(YNo* elemento, time_t quando);

/* Object handles (YObPtrToStr, YObStrToPtr of obj_threads.h): an element
   without text or with an empty text is null; a handle that is not of this
   process throws as YObStrToPtr does. */
void* YNo_getPtr(YNo* no, const char* caminho);
YNo* YNo_setPtr(YNo* no, const char* caminho, const void* objeto);
YNo* YNo_setPtrVal(YNo* elemento, const void* objeto);

/* ---- Parser ---- */

/* Elements nested deeper than this (the root is level 1) are refused:
   YExcSoap "Mensagem SOAP aninhada demais."; the SOAP server then ends the
   connection without an answer. */
#define YSOAP_MAX_PROFUNDIDADE 128

typedef struct YSoapParser {
  YOb ob;
  int32_t token;       /* YSOAP_TOKEN_* or the character '=', '<', '>', '/' */
  YStream* entrada;    /* not owned; set by each read */
  YStream* texto;      /* text of the last quoted-string token */
  YStream* nome;       /* text of the last name token */
} YSoapParser;

#define YSOAP_TOKEN_NOME 1
#define YSOAP_TOKEN_STRING 2
#define YSOAP_TOKEN_FIM 3

const definicaoRtti* YSoapParser_rtti(void);

/* Reads one element tree from the stream's read position and stores its
   root in *saida (null for a closing tag or a tag beginning with '!'); the
   caller owns the tree. What follows the root stays in the stream. Elements
   with the attribute nil="true" are dropped, prefixes of names dropped,
   character references decoded. Throws YExcSoap "Token inesperado.",
   "Mensagem SOAP mal formada.", "Mensagem SOAP mal formada. Esperava tag
   fechando.", the nesting refusal above, and the stream's read-past-end
   exception for input that ends inside a token; an XML declaration cannot
   be read (skip it first). Nothing is stored on failure. */
void YSoapParser_leNo(YSoapParser* parser, YNo** saida, YStream* s);

/* ---- Day numbers ---- */

/* The date of a day number (1 is 1 January 1980) in a zeroed tm: day of
   month, month (0-11) and year since 1900. */
void yuliano_to_tm(long dia, struct tm* tm);
/* The day number of the tm's day of month, month and year (a month outside
   0-11 counts on into the next or back into the previous years); 0 for
   dates before 1980. */
long tm_to_yuliano(const struct tm* tm);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
