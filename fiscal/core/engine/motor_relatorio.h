// The state report: a plain-text description of the emulated printer
// (identity, capabilities, counters, programming, clock, sensors and state),
// written when the engine is enabled and on the front end's request. Every
// value is read by sending ordinary commands through the engine entry, as a
// host would, so the report also describes engines of other memory layouts:
// the addresses follow the version code the engine reports. Texts are
// Latin-1.
#ifndef YV_MOTOR_RELATORIO_H
#define YV_MOTOR_RELATORIO_H

#include <cstdint>
#include <cstdio>

#include "motor_comandos.h"

#define MOTOR_ARQ_RELATORIO "IY9X_CONFIG.TXT"

// What the report gathers before it writes (motor_descricao_ecf).
struct motor_descricao_ecf {
  int versao_codigo;                       // version bytes 0 and 1 as one number
  unsigned char versao[MOTOR_TAM_VERSAO];  // reply of 0x30
  unsigned char configuracao[18];          // reply of 0x51
  unsigned char numero_ecf[2];
  unsigned char estado[7];                 // state, movement date (3), COO (3)
  char marca[MOTOR_MAX_NOME_MODELO + 1];
  char modelo[MOTOR_MAX_NOME_MODELO + 1];
  bool tem_estendido;                      // version codes 1024 and above
  unsigned char estendido[4];              // byte 0: ISS discount lock
};

// Writes the report to the file at caminho (null: "IY9X_CONFIG.TXT"),
// replaced whole; detalhe nonzero adds the capability, counter, rate,
// document-type and payment-form sections. 0 written; 81 when the file cannot
// be created or written; else the code of the first command that failed (10
// a state that could not be read): the file is then left as it was.
int motor_descreve_em_arquivo(const char* caminho, int detalhe);
// Writes the report to an open file; the same codes but 81.
int motor_descreve(std::FILE* f, int detalhe);
// Gathers the record; 0 or the code of the first command that failed.
int motor_desc_le_ecf(motor_descricao_ecf* d);
// Reads tamanho bytes (at most 64) of the working memory at endereco through
// 0x50: buf must hold tamanho bytes; the bytes received, at most tamanho,
// go to buf and their count to *lidos. The command's result.
int motor_desc_le_memoria(int endereco, int tamanho, unsigned char* buf, int* lidos);
// Non-fiscal type indice (0-19): its flag byte, then its 16-character name
// padded with blanks and a NUL (18 bytes in buf).
int motor_desc_le_tipo_cnf(int indice, unsigned char* buf);
// Payment form indice (0-19): its 16-character name padded with blanks and a
// NUL (17 bytes in buf).
int motor_desc_le_forma_pagamento(int indice, unsigned char* buf);
int motor_desc_eh_nome_valido(const char* texto);

#endif
