/* The checkout's small text windows (operator messages, customer lines,
   prompts), shown on the local text console and on every remote
   presentation (kigy.h), and the screen saver whose state travels to the
   presentations as the situation word.

   Window n is known to the presentations as window 2n (its title) and 2n+1
   (its contents). Each window keeps its contents, so a character already
   shown is sent and drawn again only when it changes. The window table holds
   5 windows, or the count given at start when larger; "YIGK.CFG" in the
   working directory may set each window's size, place, colours, title and
   whether it is drawn ("VISOR=" selects the window the following lines set).
   On the console (YIGK_modo_console bit 0) the windows take fixed places on
   lines 12-24, or with bit 2 their YIGK.CFG coordinates; the cell of column
   80 on line 25 is never written, so the screen never scrolls. The console
   library (conio names: initconio, gotoxy, textattr, putch ...) is bound from
   the process: the POS loads it.

   Called from the POS thread only; nothing is logged. */
#ifndef YV_CONWIN_H
#define YV_CONWIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Codes of YIG_coderro and results. */
#define YIG_OK 0
#define YIG_ERR_SEM_CONTEUDO (-11) /* a contents buffer could not be allocated */
#define YIG_ERR_TAMANHO_ZERO (-19) /* window with zero columns or lines */
#define YIG_ERR_SEM_LINHA (-22)    /* the YIGK.CFG line buffer could not be allocated */
#define YIG_ERR_SEM_TABELA (-23)   /* the window table could not be allocated */

/* Bits of YIGK_modo_console. */
#define YIGK_CONSOLE 1  /* draw on the local console */
#define YIGK_SITUACAO 2 /* situation mode of the presentation commands */
#define YIGK_POSICOES 4 /* YIGK.CFG coordinates, and colour screens loaded at start */

/* The screen-saver definition: seconds of inactivity before it starts
   (negative: never) and the situation word while it is active (negative:
   none); the other bytes are the POS's. */
typedef struct {
  int32_t tempo;
  uint8_t reservado1[5];
  int32_t situacao;
  uint8_t reservado2[24];
} __attribute__((packed)) YIG_ssaver_reg;

extern uint32_t YIGK_modo_console;
/* Non-zero: nothing goes to the presentations and the saver is off. */
extern uint32_t YIG_sem_graficos;
/* The last error code of a YIG_ operation. */
extern int32_t YIG_coderro;
/* The situation word sent while the saver is not active. */
extern int32_t YIG_situacao;
extern YIG_ssaver_reg YIG_ssaver_def;
/* Base directory of the saver definitions ("/SS"): <path>/<type>/SSAVER.CFG
   and SSAVERA.CFG, tokens "TEMPO=" and "SITUACAO=". */
extern char YIG_ssaver_path[80];
/* The saver type, 'A' to 'Z' ('A'). */
extern char YIG_ssaver_tipo;
/* Kept for the POS; nothing reads them. */
extern int32_t YIG_sem_funcao_2C;
extern int32_t YIG_driver_grafico;
extern char YIG_pathtodriver[256];

/* Starts the windows with n of them (at least 5): the console when asked,
   the table, YIGK.CFG, the contents buffers, the colour screens, and the
   start-up block for the presentations (start command and every window's
   definition). 0 or the error code (everything freed again). */
int YIG_inicia_modo_grafico(int n);
/* Unless YIG_sem_graficos: KIGY_termina; then frees the windows; 0. */
int YIG_FinalizaModoGrafico(void);

/* Draw, open, close: the current YIG_coderro (0 when YIG_sem_graficos for
   open and close). Drawing clears the window's cells on the console and, on
   the presentations, the title window (when there is a title) and the
   contents window; its contents stay as they were. */
int YIG_AbreJanela(int janela);
int YIG_FechaJanela(int janela);
int YIG_DesenhaJanela(int janela);
/* Null takes the configured title; 0. */
int YIG_escreve_titulo(int janela, const char* texto);

/* One character at a position (0 to the window's size): 0, also when
   nothing changes; -19 for a window with zero columns or lines. */
int YIG_poedisp(int janela, int posicao, int caracter);
/* A run of n characters that must fit in the window: 0 or -19. */
int YIG_poe_bloco_disp(int janela, int posicao, const void* bytes, int n);
/* Replaces the whole contents with the text, blanks after it: 0 or -19. */
int YIG_acrescenta_linha(int janela, const char* texto);
/* Blanks everywhere; 0. */
int YIG_LimpaJanela(int janela);
/* For presentations needing synchronisation: a negative position sends the
   window's definition, another position its character; 0 or -19. */
int YIG_poe_sincro(int janela, int posicao, int caracter);
void YIG_fim_sincro(void);
int YIG_precisa_sincronizar(void);

/* Lines and columns of a window (0 for a window outside the table). */
int YIG_Linhas(int janela);
int YIG_Colunas(int janela);
/* 1 when the window exists, is drawn and has columns and lines. */
int YIG_visor_disponivel(int janela);
/* Tells the presentations that the situation word changed (situation mode). */
int YIG_ajusta_situacao(void);

/* The screen saver: events -1 tick, 0 activity, -2 start at the next tick;
   0. */
int YIG_ssaver_trata(int evento);
/* Changes the type when forca is non-zero or the type has an SSAVER.CFG;
   answers the current type letter. */
int YIG_ssaver_muda_tipo(int tipo, int forca);
int YIG_ssaver_ativo(void);
int YIG_ssaver_situacao(void);

/* Hands every blank-separated token of the file's lines to trata, in order
   (its answer is not used); 0, also for a missing file. */
typedef int (*YIG_trata_token)(const char* token);
int YIG_le_arq_de_argumentos(const char* arquivo, YIG_trata_token trata);
/* The rest of texto after chave when texto begins with it (letters a-z of
   texto taken as upper case), else null. */
char* YIG_compara_argumento(const char* texto, const char* chave);
/* "YIG: erro <code>." in a static buffer. */
char* YIG_MsgErro(int codigo);

/* Kept for the POS: no effect (YIG_le_uma_cor sets the three to 0); 0. */
int YIG_le_uma_cor(int indice, uint32_t* a, uint32_t* b, uint32_t* c);
int YIG_altera_uma_cor(int indice, uint32_t a, uint32_t b, uint32_t c);
int YIG_grava_cores(const char* arquivo);
int YIG_carrega_cores(const char* arquivo);
int YIG_DesenhaArquivoPCX(const char* arquivo, int x, int y);
int YIG_DesenhaArquivoTexto(int janela, const char* arquivo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
