// A made-up serial driver over the frame, for the frame's tests: its own
// block layout and values (the COO-initial file "TSTCOOIN.TXT", wider
// consumer texts, the longer text limits, one sensor try, the reduction
// made at once), its routines by role recording their calls and answering
// from a script, and a fixture that logs into the test's working directory.
// Nothing of the frame is changed for it.
#ifndef YV_QUADRO_SERIAL_TESTE_HPP
#define YV_QUADRO_SERIAL_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quadro_serial.hpp"

namespace quadro_serial_teste {

struct __attribute__((packed)) BlocoTeste {
  unsigned char linhas_publicit[8][53];
  unsigned char linhas_descritivo[4][53];
  uint8_t n_pagamentos;
  unsigned char pagamentos[4][10];
  struct __attribute__((packed)) {
    char codigo[15], descricao[234], quantidade[8], unidade[4], preco[14], aliquota[4];
  } args_item;
  struct __attribute__((packed)) {
    uint32_t indice;
    char valor[14], texto1[52], texto2[52];
  } args_pagamento;
  char cliente_cpf_cnpj[30];
  char cliente_nome[31];
  char cliente_endereco[81];
  int32_t rep_posicao;
  int32_t rep_tipo_relatorio;
  int32_t rep_indice_cnf;
  char rep_valor[14];
  uint8_t doc_aberto;
  uint8_t estado_dia;
};

extern BlocoTeste bloco;
extern int32_t colunas;
extern unsigned char retornado[301];
extern int32_t tam_retorno;
extern uint8_t porta_configurada;
extern long multiplic;

// What the roles answer and what they were asked.
struct Roteiro {
  std::string coo = "000123";
  int resultado_coo = 0;
  int resultado = 0;             // every other role
  std::vector<int> configuracao;  // le_configuracao, one a call; the last repeats
  std::vector<int> modos;         // modo_multiplicacao, likewise
  std::vector<int> sensores;      // le_sensores, likewise
  std::string resposta;           // left in the reply buffer by le_relogio and le_sensores
  std::string leitura = "LINHA 1\nLINHA 2\n";  // handed to a reading's sink
  std::vector<std::string> chamadas;            // "name(arg,...)"
};

Roteiro& roteiro();

// Logs into base/LOG_ECF of the working directory with every bit set;
// starts from a clear block, configuration record, hooks and script.
class QuadroSerial : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string log() const;
  Roteiro& r = roteiro();
};

}  // namespace quadro_serial_teste

#endif
