/* The remote-operation model: one dialog of the POS application shown and
   filled on another program through the SOAP server. Yorba_Operacao holds
   the fields (variables whose typed values live in the application's
   memory), buttons, the focused field, the peripherals allowed for input,
   remembered messages and popup answers; the application's SOAP handlers
   write the dialog into a response element and read what the remote side
   typed from a request element, and a condition lets an application thread
   wait until a SOAP thread has delivered new input. The value types
   (Yorba_Tipo) convert between the application's value records (BIN
   integers of 1 to 18 bytes, DATAC dates, HORAC times, texts) and the
   element texts. Request errors are thrown as YExcSoap (a Fault for the
   remote side); the model is not locked apart from its condition. */
#ifndef YV_SOAPSRV_ORBA_H
#define YV_SOAPSRV_ORBA_H

#include <stdint.h>

#include "obj.h"
#include "obj_colecoes.h"
#include "soapsrv_no.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

struct YDIC;
struct Yorba_Tipo;

/* ---- Entities: variables, buttons, peripherals ---- */

typedef struct Yorba_Entidade {
  YOb ob;
  char* nome;
  char* modulo;             /* the application's; not used here */
  int32_t numeroDaLinha;    /* the application's; not used here */
} Yorba_Entidade;

typedef struct Yorba_Periferico {
  Yorba_Entidade entidade;
  int32_t codigo;           /* 1, 2, 4, 8, 16, 32 */
  int32_t finalizadora;     /* tender code, the application's */
} Yorba_Periferico;

typedef struct Yorba_Variavel {
  Yorba_Entidade entidade;
  struct Yorba_Tipo* tipo;            /* a type singleton */
  void* endereco;                     /* not owned: the value */
  int64_t tamanho;                    /* bytes at the address */
  int32_t somenteLeitura;
  int32_t requerValidacao;
  char* titulo;
  char* descricao;
  YSet* perifericos;                  /* allowed; members not owned */
  Yorba_Periferico* perifericoUtilizado;
  int64_t caracteresAntesDaVirgula;   /* set when a BIN value is read */
  int64_t caracteresDepoisDaVirgula;
  int32_t usada;                      /* only used variables are written */
  YVetor* opcoes;                     /* Yorba_Opcao pairs */
  char* opcaoEscolhida;
} Yorba_Variavel;

typedef struct {
  char* chave;
  char* texto;
} Yorba_Opcao;

typedef struct Yorba_Botao {
  Yorba_Entidade entidade;
  char* titulo;
  char* extra;              /* not set by anything here */
} Yorba_Botao;

const definicaoRtti* Yorba_Entidade_rtti(void);
void Yorba_Entidade_setNome(Yorba_Entidade* e, const char* nome);
const char* Yorba_Entidade_getNome(Yorba_Entidade* e);
void Yorba_Entidade_setModulo(Yorba_Entidade* e, const char* modulo);
const char* Yorba_Entidade_getModulo(Yorba_Entidade* e);
void Yorba_Entidade_setNumeroDaLinha(Yorba_Entidade* e, int linha);
int Yorba_Entidade_getNumeroDaLinha(Yorba_Entidade* e);

const definicaoRtti* Yorba_Botao_rtti(void);
void Yorba_Botao_setTitulo(Yorba_Botao* b, const char* titulo);
const char* Yorba_Botao_getTitulo(Yorba_Botao* b);

/* The six peripherals are process-wide objects made on first request:
   "TECLADO" 1, "CMC7" 2, "MAGNETICO" 4, "OPTICO" 8, "PIN" 16, "TOUCH" 32. */
const definicaoRtti* Yorba_Periferico_rtti(void);
Yorba_Periferico* Yorba_Periferico_getTECLADO(void);
Yorba_Periferico* Yorba_Periferico_getCMC7(void);
Yorba_Periferico* Yorba_Periferico_getMAGNETICO(void);
Yorba_Periferico* Yorba_Periferico_getOPTICO(void);
Yorba_Periferico* Yorba_Periferico_getPIN(void);
Yorba_Periferico* Yorba_Periferico_getTOUCH(void);
/* The peripheral of that exact name, or null. */
Yorba_Periferico* Yorba_Periferico_getPeriferico(const char* nome);
int Yorba_Periferico_getCodigo(Yorba_Periferico* p);
int Yorba_Periferico_getFinalizadora(Yorba_Periferico* p);
void Yorba_Periferico_setFinalizadora(Yorba_Periferico* p, int finalizadora);

/* Text setters keep copies. */
const definicaoRtti* Yorba_Variavel_rtti(void);
void Yorba_Variavel_setTipo(Yorba_Variavel* v, struct Yorba_Tipo* tipo);
struct Yorba_Tipo* Yorba_Variavel_getTipo(Yorba_Variavel* v);
void Yorba_Variavel_setEndereco(Yorba_Variavel* v, void* endereco);
void* Yorba_Variavel_getEndereco(Yorba_Variavel* v);
void Yorba_Variavel_setTamanho(Yorba_Variavel* v, int64_t tamanho);
int64_t Yorba_Variavel_getTamanho(Yorba_Variavel* v);
void Yorba_Variavel_setSomenteLeitura(Yorba_Variavel* v, int sim);
int Yorba_Variavel_getSomenteLeitura(Yorba_Variavel* v);
void Yorba_Variavel_setRequerValidacao(Yorba_Variavel* v, int sim);
int Yorba_Variavel_getRequerValidacao(Yorba_Variavel* v);
void Yorba_Variavel_setTitulo(Yorba_Variavel* v, const char* titulo);
const char* Yorba_Variavel_getTitulo(Yorba_Variavel* v);
void Yorba_Variavel_setDescricao(Yorba_Variavel* v, const char* descricao);
const char* Yorba_Variavel_getDescricao(Yorba_Variavel* v);
void Yorba_Variavel_setPerifericoUtilizado(Yorba_Variavel* v, Yorba_Periferico* p);
Yorba_Periferico* Yorba_Variavel_getPerifericoUtilizado(Yorba_Variavel* v);
void Yorba_Variavel_setCaracteresAntesDaVirgula(Yorba_Variavel* v, int64_t n);
int64_t Yorba_Variavel_getCaracteresAntesDaVirgula(Yorba_Variavel* v);
void Yorba_Variavel_setCaracteresDepoisDaVirgula(Yorba_Variavel* v, int64_t n);
int64_t Yorba_Variavel_getCaracteresDepoisDaVirgula(Yorba_Variavel* v);
void Yorba_Variavel_setOpcaoEscolhida(Yorba_Variavel* v, const char* chave);
const char* Yorba_Variavel_getOpcaoEscolhida(Yorba_Variavel* v);
/* Add to the allowed peripherals. */
void Yorba_Variavel_incluiPeriferico(Yorba_Variavel* v, Yorba_Periferico* p);
void Yorba_Variavel_incluiPerifericos(Yorba_Variavel* v, YSet* perifericos);
void Yorba_Variavel_marcaUsada(Yorba_Variavel* v);
void Yorba_Variavel_desmarcaUsada(Yorba_Variavel* v);
int Yorba_Variavel_foiUsada(Yorba_Variavel* v);
void Yorba_Variavel_acrescentaOpcao(Yorba_Variavel* v, const char* chave, const char* texto);
/* Reads a "campo" element: the used peripheral named by its attribute
   "periferico" (null when absent or unknown), the chosen option from its
   attribute "opcao", then the value from its text through the type. */
void Yorba_Variavel_leDeYNo(Yorba_Variavel* v, YNo* campo);
/* Writes into a "campo" element: the type's child "valor" and attribute
   "tipo", the attributes "somenteLeitura" and "requerValidacao" ("true" or
   "false") and "titulo" when set, a child "periferico" per allowed
   peripheral and a child "opcao" (with "chave" and "texto") per option. */
void Yorba_Variavel_gravaEmYNo(Yorba_Variavel* v, YNo* campo);

/* ---- Value types ---- */

typedef struct Yorba_Tipo {
  YOb ob;
} Yorba_Tipo;

/* The record of the type classes: two slots, both abstract in Yorba_Tipo. */
typedef struct {
  definicaoRtti rtti;
  void (*leDeYNo)(Yorba_Tipo* eu, Yorba_Variavel* v, YNo* campo);
  void (*gravaEmYNo)(Yorba_Tipo* eu, Yorba_Variavel* v, YNo* campo);
} Yorba_TipoRtti;

/* Numeric texts (BIN, QTDE3, Id, Senha) are decimal digits of at most this
   many characters (QTDE3 after its points are removed); longer ones throw
   YExcSoap "Conteúdo numérico longo demais.". Sizes other than 1 to 18
   bytes throw YExc "Tamanho não suportado.". */
#define YORBA_MAX_NUMERO 71

const definicaoRtti* Yorba_Tipo_rtti(void);
const definicaoRtti* Yorba_TipoBIN_rtti(void);
const definicaoRtti* Yorba_TipoDATAC_rtti(void);
const definicaoRtti* Yorba_TipoHORAC_rtti(void);
const definicaoRtti* Yorba_TipoQTDE3_rtti(void);
const definicaoRtti* Yorba_TipoId_rtti(void);
const definicaoRtti* Yorba_TipoSenha_rtti(void);
const definicaoRtti* Yorba_TipoAutorizacao_rtti(void);
const definicaoRtti* Yorba_TipoEscolhaMultipla_rtti(void);

/* The process-wide type objects; "tipo" is written as "bin", "data",
   "hora", "qtde3", "id", "senha", "autorizacao", "escolhaMultipla".
   BIN, Id, Senha: the decimal value of the variable's size (a BIN text
   with a point sets the digit counts before and after it). DATAC: a date
   "CCYY-MM-DD". HORAC: "hh:mm" (YExcSoap "Conteúdo de hora mal formado."
   without the ':'). QTDE3: a point before the last three of more than
   three digits. Autorizacao, EscolhaMultipla: the text in the variable's
   bytes, zero-filled, without terminator when it fills them. */
Yorba_Tipo* Yorba_Tipo_getTipoBIN(void);
Yorba_Tipo* Yorba_Tipo_getTipoDATAC(void);
Yorba_Tipo* Yorba_Tipo_getTipoHORAC(void);
Yorba_Tipo* Yorba_Tipo_getTipoQTDE3(void);
Yorba_Tipo* Yorba_Tipo_getTipoId(void);
Yorba_Tipo* Yorba_Tipo_getTipoSenha(void);
Yorba_Tipo* Yorba_Tipo_getTipoAutorizacao(void);
Yorba_Tipo* Yorba_Tipo_getTipoEscolhaMultipla(void);
/* Call the type's slots. */
void Yorba_Tipo_leDeYNo(Yorba_Tipo* t, Yorba_Variavel* v, YNo* campo);
void Yorba_Tipo_gravaEmYNo(Yorba_Tipo* t, Yorba_Variavel* v, YNo* campo);

/* ---- Operation ---- */

/* Bytes handed out to variables made without an address. */
#define YORBA_AREA 1024

typedef struct Yorba_Condicao Yorba_Condicao;

typedef struct Yorba_Operacao {
  YOb ob;
  char* titulo;
  YVetorQueDestroi* variaveis;      /* Yorba_Variavel, in creation order */
  YVetorQueDestroi* botoes;         /* Yorba_Botao, in creation order */
  Yorba_Variavel* focado;           /* not owned */
  YMapa* mensagens;                 /* remembered keys */
  unsigned char* area;              /* YORBA_AREA bytes, made on first need */
  int64_t usados;                   /* bytes of the area handed out */
  YSet* perifericos;                /* enabled; copied into each new variable */
  Yorba_Condicao* condicao;
  struct YDIC* respostasDoPopup;
} Yorba_Operacao;

/* The record of operation classes; an application subclass fills the
   slot (abstract here). */
typedef struct {
  definicaoRtti rtti;
  void (*trataCampos)(Yorba_Operacao* eu);
} Yorba_OperacaoRtti;

const definicaoRtti* Yorba_Operacao_rtti(void);
const char* Yorba_Operacao_getTitulo(Yorba_Operacao* o);
void Yorba_Operacao_setTitulo(Yorba_Operacao* o, const char* titulo);
/* The variable of that name when it exists (unchanged); otherwise a new
   one with the type, address and size, its bytes taken from the value area
   when the address is null (YExcSoap "Nova variável da operação não coube
   na área pré-alocada." when they do not fit; nothing is made then), with
   every enabled peripheral. */
Yorba_Variavel* Yorba_Operacao_criaVariavel(Yorba_Operacao* o, const char* nome, Yorba_Tipo* tipo, void* endereco,
                                            int64_t tamanho);
Yorba_Botao* Yorba_Operacao_criaBotao(Yorba_Operacao* o, const char* nome, const char* titulo);
/* The variable of that exact name, or null; getVariavel throws YExc
   "Variável desconhecida." instead. */
Yorba_Variavel* Yorba_Operacao_recuperaVariavel(Yorba_Operacao* o, const char* nome);
Yorba_Variavel* Yorba_Operacao_getVariavel(Yorba_Operacao* o, const char* nome);
void Yorba_Operacao_focaEm(Yorba_Operacao* o, Yorba_Variavel* v);
int Yorba_Operacao_temMensagem(Yorba_Operacao* o, const char* chave);
void Yorba_Operacao_guardaMensagem(Yorba_Operacao* o, const char* chave);
/* A null peripheral empties the enabled set. */
void Yorba_Operacao_habilitaPeriferico(Yorba_Operacao* o, Yorba_Periferico* p);
/* A new dialog: the whole value area handed back, no variables, buttons or
   messages; title, focus, enabled peripherals and popup answers stay. */
void Yorba_Operacao_clear(Yorba_Operacao* o);
/* Applies every child "campo" of the request element, in order, to the
   variable its attribute "nome" names (YExcSoap "Faltou atributo nome na
   tag campo.", "Não existe o campo \"x\"."), clearing its used flag; the
   fields before a failing one keep their new values. */
void Yorba_Operacao_carregaDaRequisicao(Yorba_Operacao* o, YNo* requisicao);
/* Writes a "campo" per used variable (with "descricao" when set, "nome",
   "estilo" "CampoSenha"), "focado" with the focused variable's name, a
   "botao" per button and "estilo" "DialogoPadrao". */
void Yorba_Operacao_descarregaNaResposta(Yorba_Operacao* o, YNo* resposta);
void Yorba_Operacao_trataCampos(Yorba_Operacao* o);
/* Waits until the next signal given while it waits (a signal with nobody
   waiting is not kept); signal wakes every thread waiting. */
void Yorba_Operacao_esperaCondicao(Yorba_Operacao* o);
void Yorba_Operacao_sinalizaCondicao(Yorba_Operacao* o);
const char* Yorba_Operacao_getRespostaDoPopup(Yorba_Operacao* o, const char* chave);
/* A copy; null removes the answer. */
void Yorba_Operacao_setRespostaDoPopup(Yorba_Operacao* o, const char* chave, const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
