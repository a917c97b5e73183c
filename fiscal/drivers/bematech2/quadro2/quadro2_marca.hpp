// What a brand's constant record is made of alike in every second-generation
// driver: the description of its persistent block from the block's own
// layout, and the taking of its start options by a table of keys.
#ifndef YV_QUADRO2_MARCA_HPP
#define YV_QUADRO2_MARCA_HPP

#include <cstddef>
#include <cstdint>

#include "argopt.h"
#include "fpshared.h"
#include "quadro2.hpp"

// The frame's description of a block of type TIPO held in VAR, whose fields
// bear the frame's names (linhas_publicit ... estado_dia, the item and
// payment arguments in ecfaux_args_item and ecfaux_args_pagamento):
//   .bloco = QUADRO2_BLOCO(ecflocal_bloco, ecflocal_d),
#define QUADRO2_BLOCO_POS(TIPO, campo) static_cast<uint16_t>(offsetof(TIPO, campo))
#define QUADRO2_BLOCO_TEXTO(TIPO, VAR, campo) \
  ::quadro2::Texto { QUADRO2_BLOCO_POS(TIPO, campo), static_cast<uint16_t>(sizeof(VAR.campo) - 1) }
#define QUADRO2_BLOCO(TIPO, VAR)                                                                              \
  ::quadro2::Bloco {                                                                                          \
    .dados = reinterpret_cast<unsigned char*>(&VAR), .tamanho = sizeof VAR,                                  \
    .linhas_publicit = QUADRO2_BLOCO_POS(TIPO, linhas_publicit),                                             \
    .linhas_descritivo = QUADRO2_BLOCO_POS(TIPO, linhas_descritivo),                                         \
    .n_pagamentos = QUADRO2_BLOCO_POS(TIPO, n_pagamentos), .pagamentos = QUADRO2_BLOCO_POS(TIPO, pagamentos), \
    .tam_pagamentos = sizeof VAR.pagamentos,                                                                 \
    .args_item = {QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.codigo),                                   \
                  QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.descricao),                                \
                  QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.quantidade),                               \
                  QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.unidade),                                  \
                  QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.preco),                                    \
                  QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_item.aliquota)},                                \
    .args_pagamento = {QUADRO2_BLOCO_POS(TIPO, ecfaux_args_pagamento.indice),                                \
                       QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_pagamento.valor),                          \
                       QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_pagamento.texto1),                         \
                       QUADRO2_BLOCO_TEXTO(TIPO, VAR, ecfaux_args_pagamento.texto2)},                        \
    .cliente_cpf_cnpj = QUADRO2_BLOCO_TEXTO(TIPO, VAR, cliente_cpf_cnpj),                                    \
    .cliente_nome = QUADRO2_BLOCO_TEXTO(TIPO, VAR, cliente_nome),                                            \
    .cliente_endereco = QUADRO2_BLOCO_TEXTO(TIPO, VAR, cliente_endereco),                                    \
    .rep_posicao = QUADRO2_BLOCO_POS(TIPO, rep_posicao),                                                     \
    .rep_tipo_relatorio = QUADRO2_BLOCO_POS(TIPO, rep_tipo_relatorio),                                       \
    .rep_indice_cnf = QUADRO2_BLOCO_POS(TIPO, rep_indice_cnf),                                               \
    .rep_valor = QUADRO2_BLOCO_TEXTO(TIPO, VAR, rep_valor), .doc_aberto = QUADRO2_BLOCO_POS(TIPO, doc_aberto), \
    .estado_dia = QUADRO2_BLOCO_POS(TIPO, estado_dia),                                                       \
  }

namespace quadro2 {

// One start option key: a flag is the whole rest of the option (set to 1),
// a valued key ("NAME=") takes the decimal number after it.
struct ChaveOpcao {
  const char* nome;
  int32_t* valor;
  bool com_valor;
};

// The brand's start option: 1 for every text with the prefix (letters in
// any case), the first matching key taken and an unknown one consumed
// without effect; any other text goes to FPSHARED_tratou_argumento.
template <std::size_t N>
int trata_opcao(const char* opcao, const char* prefixo, const ChaveOpcao (&chaves)[N]) {
  const char* resto = ARGOPT_compara(opcao, prefixo, ARGOPT_MAIUSCULAS);
  if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
  for (const ChaveOpcao& c : chaves) {
    if (c.com_valor) {
      if (ARGOPT_pegou_int(c.valor, resto, c.nome, ARGOPT_MAIUSCULAS) != 0) return 1;
    } else if (ARGOPT_compara(resto, c.nome, ARGOPT_MAIUSCULAS | ARGOPT_EXATO) != nullptr) {
      *c.valor = 1;
      return 1;
    }
  }
  return 1;
}

}  // namespace quadro2

#endif
