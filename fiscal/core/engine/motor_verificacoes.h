// The floor beneath the command handlers: the argument readers over the
// argument cursor and the checks that the dispatcher runs before a handler
// and that handlers combine. Nothing here calls a handler or the dispatcher,
// so every handler file can use it without calling back up.
#ifndef YV_MOTOR_VERIFICACOES_H
#define YV_MOTOR_VERIFICACOES_H

#include "motor_estado.h"

// The restart check: refreshes the not-numbered flag, and before a command
// (motor_conta_reinicio) counts the restart after a technical intervention.
void motor_verifica_reinicio();
void motor_conta_reinicio();
void motor_confere_programacao();
// The common checks of the letter C: 0, 11, 12, 13 or 20.
int motor_verifica_condicoes();
int motor_precisa_reducao_z();
// 1 while a day is started and its Z not made (states other than 1, 10, 12).
int motor_dia_por_reduzir();
// Whether the fiscal memory can still record the Z of the day started: 0,
// also with no day started; else motor_mf_pode_reduzir's answer (5 no day
// record or event slot left). A day opened before the day start refused
// such days is the one this stops.
int motor_dia_cabe_na_mf();
int motor_em_intervencao();       // 1 while flag file 3 exists (sets flags bit 1)
int motor_pronto();
// Copies the identity's brand and model texts into the working memory.
void motor_atualiza_marca_modelo();

// Argument readers over motor_ctx.cursor.
int motor_le_arg_2();   // 2 decimal digits and advance; -1 when not all are digits
int motor_le_arg_4();
// n decimal digits as an int, advancing; -1 when not all are digits.
int motor_le_arg_n(int n);
// The whole argument as exactly n decimal digits; -1 for fewer, more or
// anything else (a third digit is a number the field does not hold).
int motor_le_arg_so_n(int n);
int motor_eh_fim_texto(char c);
int motor_eh_pontuacao(char c);
int motor_eh_nome_valido(const char* texto);
// n characters of the argument; after its end the NUL repeats. Advances.
void motor_copia_argumento(char* dest, int n);
// n characters, control characters as blanks; after the end of the source
// its last position repeats (no NUL written).
void motor_copia_texto_fixo(char* dest, const char* src, int n);

#endif
