// The Daruma driver's brand values for the frame: the persistent block and
// its layout, the exported data with the brand's prefix, the options, the
// constant record and the brand routines the frame reaches by role.
#include <cstddef>

#include "argopt.h"
#include "daruma2.hpp"
#include "yv_boundary.hpp"

namespace daruma2 {

ecflocal_bloco ecflocal_d;
Opcoes opcoes;

static_assert(sizeof(Pagamento) == 41);
static_assert(sizeof(ecflocal_bloco) == 2602);
static_assert(offsetof(ecflocal_bloco, linhas_publicit) == 0);
static_assert(offsetof(ecflocal_bloco, linhas_descritivo) == 400);
static_assert(offsetof(ecflocal_bloco, verao_pendente) == 600);
static_assert(offsetof(ecflocal_bloco, n_pagamentos) == 601);
static_assert(offsetof(ecflocal_bloco, pagamentos) == 602);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_item) == 1422);
static_assert(sizeof(ecflocal_bloco::ecfaux_args_item) == 278);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_pagamento) == 1700);
static_assert(sizeof(ecflocal_bloco::ecfaux_args_pagamento) == 115);
static_assert(offsetof(ecflocal_bloco, cliente_cpf_cnpj) == 1815);
static_assert(offsetof(ecflocal_bloco, cliente_nome) == 1836);
static_assert(offsetof(ecflocal_bloco, cliente_endereco) == 1867);
static_assert(offsetof(ecflocal_bloco, linhas_texto) == 1947);
static_assert(offsetof(ecflocal_bloco, rep_posicao) == 2567);
static_assert(offsetof(ecflocal_bloco, rep_tipo_relatorio) == 2571);
static_assert(offsetof(ecflocal_bloco, rep_indice_cnf) == 2575);
static_assert(offsetof(ecflocal_bloco, rep_valor) == 2579);
static_assert(offsetof(ecflocal_bloco, soma_documento) == 2592);
static_assert(offsetof(ecflocal_bloco, doc_aberto) == 2600);
static_assert(offsetof(ecflocal_bloco, estado_dia) == 2601);

}  // namespace daruma2

extern "C" {
char FPDARUMA2_retornado[QUADRO2_TAM_RETORNADO];
int32_t FPDARUMA2_modelo_ecf = 0;
}

using daruma2::ecflocal_d;
QUADRO2_DADOS_DA_MARCA(FPDARUMA2, 4, "ECFIF 1.1.15", nullptr, ecflocal_d)

namespace daruma2 {

namespace {

using quadro2::Texto;

#define BLOCO_POS(campo) static_cast<uint16_t>(offsetof(ecflocal_bloco, campo))
#define BLOCO_TEXTO(campo) \
  Texto { BLOCO_POS(campo), static_cast<uint16_t>(sizeof(ecflocal_d.campo) - 1) }

const quadro2::Valores kValores = {
    .biblioteca = "libDarumaFramework.so",
    .tag = "DRM1",
    .slots = kSlots,
    .prefixo_fornecedor = "",
    .arquivo_coo_inicial = "DRMCOOIN.TXT",
    .tam_linha = sizeof ecflocal_d.linhas_publicit[0],
    .max_descricao_longa = 233,
    .largura_unidade = 3,
    .colunas_ecf = &FPDARUMA2_colunas_ecf,
    .ultima_falha = &FPDARUMA2_ultima_falha,
    .unidade_do_item = FPDARUMA2_unidade_do_item,
    .loga_resultado_das_recusas = true,
    .inicio_venda_repete = true,
    .bloco =
        {
            .dados = reinterpret_cast<unsigned char*>(&ecflocal_d),
            .tamanho = sizeof ecflocal_d,
            .linhas_publicit = BLOCO_POS(linhas_publicit),
            .linhas_descritivo = BLOCO_POS(linhas_descritivo),
            .n_pagamentos = BLOCO_POS(n_pagamentos),
            .pagamentos = BLOCO_POS(pagamentos),
            .tam_pagamentos = sizeof ecflocal_d.pagamentos,
            .args_item = {BLOCO_TEXTO(ecfaux_args_item.codigo), BLOCO_TEXTO(ecfaux_args_item.descricao),
                          BLOCO_TEXTO(ecfaux_args_item.quantidade), BLOCO_TEXTO(ecfaux_args_item.unidade),
                          BLOCO_TEXTO(ecfaux_args_item.preco), BLOCO_TEXTO(ecfaux_args_item.aliquota)},
            .args_pagamento = {BLOCO_POS(ecfaux_args_pagamento.indice), BLOCO_TEXTO(ecfaux_args_pagamento.valor),
                               BLOCO_TEXTO(ecfaux_args_pagamento.texto1),
                               BLOCO_TEXTO(ecfaux_args_pagamento.texto2)},
            .cliente_cpf_cnpj = BLOCO_TEXTO(cliente_cpf_cnpj),
            .cliente_nome = BLOCO_TEXTO(cliente_nome),
            .cliente_endereco = BLOCO_TEXTO(cliente_endereco),
            .rep_posicao = BLOCO_POS(rep_posicao),
            .rep_tipo_relatorio = BLOCO_POS(rep_tipo_relatorio),
            .rep_indice_cnf = BLOCO_POS(rep_indice_cnf),
            .rep_valor = BLOCO_TEXTO(rep_valor),
            .doc_aberto = BLOCO_POS(doc_aberto),
            .estado_dia = BLOCO_POS(estado_dia),
        },
    .operacoes =
        {
            .abre = ECFIF_abre,
            .abre_com_relat = ECFIF_abre_com_relat,
            .le_fabricacao = ECFIF_le_fabricacao,
            .le_relogio = ECFIF_le_relogio,
            .leitura_x = ECFIF_leitura_x,
            .leitura_x_com_relat = ECFIF_leitura_x_com_relat,
            .reducao_z = ECFIF_reducao_z,
            .reducao_z_com_relat = ECFIF_reducao_z_com_relat,
            .versao = ECFIF_versao,
            .le_configuracao = ECFIF_le_configuracao,
            .le_info_modo = ECFIF_le_info_modo,
        },
};

#undef BLOCO_TEXTO
#undef BLOCO_POS

class Daruma final : public quadro2::Marca {
 public:
  int garante_sessao() override { return drm_garante_sessao(); }
  int pega_funcao(void** funcao, int slot) override { return drm_pega_funcao(funcao, slot); }
  const char* nome_funcao(int slot) override { return daruma2::nome_funcao(slot); }
  int mapeia_erro(int valor, const char* nome) override { return drm_trata_retorno(valor, nome); }
  int le_coo(char* coo, std::size_t tamanho) override { return drm_le_coo(coo, tamanho); }
  int le_numero_de_itens(int* n) override { return drm_le_numero_de_itens(n); }
  int programa_verao(int entrar) override { return drm_horario_verao(entrar); }
  int pode_reduzir() override { return drm_pode_reduzir(); }
};

// One key of the options: a flag is the whole rest of the option, a valued
// key is followed by a decimal number.
struct Chave {
  const char* nome;
  int32_t* valor;
  bool com_valor;
};

int tratou_argumento(const char* opcao) {
  const char* resto = ARGOPT_compara(opcao, "FPDARUMA1_", ARGOPT_MAIUSCULAS);
  if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
  const Chave chaves[] = {
      {"ACERTA_RELOGIO", &opcoes.acerta_relogio, false},
      {"FILTRA_CARACTER=", &opcoes.filtra_caracter, true},
      {"GAVETA_FECHADA", &opcoes.gaveta_fechada, false},
      {"MAXIMO_DE_ITENS=", &opcoes.maximo_de_itens, true},
      {"MAXPERDA_DESCR_ITEM=", &opcoes.maxperda_descr_item, true},
      {"MULTIPLIC=", &opcoes.multiplic, true},
      {"PAPEL=", &opcoes.papel, true},
      {"REGITEM_1LINHA", &opcoes.regitem_1linha, false},
      {"TAMMAX_DESCR_ITEM=", &opcoes.tammax_descr_item, true},
      {"TIPO_BARSCAN=", &opcoes.tipo_barscan, true},
      {"ALTURA_BARSCAN=", &opcoes.altura_barscan, true},
      {"LARGURA_BARSCAN=", &opcoes.largura_barscan, true},
      {"PROIBE_BARSCAN", &opcoes.proibe_barscan, false},
  };
  for (const Chave& c : chaves) {
    if (c.com_valor) {
      if (ARGOPT_pegou_int(c.valor, resto, c.nome, ARGOPT_MAIUSCULAS) != 0) return 1;
    } else if (ARGOPT_compara(resto, c.nome, ARGOPT_MAIUSCULAS | ARGOPT_EXATO) != nullptr) {
      *c.valor = 1;
      return 1;
    }
  }
  return 1;
}

}  // namespace

}  // namespace daruma2

namespace quadro2 {

const Valores& valores() { return daruma2::kValores; }

Marca& marca() {
  static daruma2::Daruma d;
  return d;
}

}  // namespace quadro2

extern "C" int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] { return daruma2::tratou_argumento(opcao); });
}
