// A scripted brand for the frame's tests: a small persistent block with
// brand values unlike the Bematech driver's (53-byte lines, 233-character
// descriptions, 3-character units, the logging and repetition variants), the
// brand routines and operations recording their calls, and a fixture that
// logs into the test's working directory.
#ifndef YV_QUADRO2_TESTE_HPP
#define YV_QUADRO2_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quadro2.hpp"

// The brand data the frame's macro defines for the test brand.
extern "C" {
extern int32_t QTESTE_colunas_ecf;
extern int32_t QTESTE_ultima_falha;
extern char QTESTE_unidade_do_item[4];
int32_t* QTESTE_aponta_tipo_relger(void);
char* QTESTE_aponta_unidade_do_item(void);
}

namespace quadro2_teste {

struct __attribute__((packed)) BlocoTeste {
  unsigned char linhas_publicit[8][53];
  unsigned char linhas_descritivo[4][53];
  uint8_t n_pagamentos;
  unsigned char pagamentos[20][18];
  struct __attribute__((packed)) {
    char codigo[15], descricao[234], quantidade[8], unidade[4], preco[14], aliquota[4];
  } args_item;
  struct __attribute__((packed)) {
    uint32_t indice;
    char valor[14], texto1[52], texto2[52];
  } args_pagamento;
  char cliente_cpf_cnpj[21];
  char cliente_nome[31];
  char cliente_endereco[80];
  int32_t rep_posicao;
  int32_t rep_tipo_relatorio;
  int32_t rep_indice_cnf;
  char rep_valor[14];
  uint8_t doc_aberto;
  uint8_t estado_dia;
};

extern BlocoTeste bloco;

// What the brand answers and what it was asked.
struct Roteiro {
  int sessao = 0;              // garante_sessao
  std::string coo = "000123";  // le_coo
  int resultado_coo = 0;
  int resultado = 0;           // inicia_cf, registra_item and the operations
  std::vector<int> itens;      // le_numero_de_itens, one per call; the last repeats
  int resultado_configuracao = 0;
  std::vector<std::string> chamadas;  // "name(arg,...)"
  std::vector<std::pair<int, std::string>> avisos;
};

Roteiro& roteiro();

// Logs into base/LOG_ECF of the test's directory with every log bit set;
// starts from a clear block, repetition code, configuration record and
// column count 40.
class Quadro : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The whole log text written so far.
  std::string log() const;
  Roteiro& r = roteiro();
};

}  // namespace quadro2_teste

#endif
