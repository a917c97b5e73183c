// The Daruma driver's brand values for the frame: the persistent block and
// its layout, the exported data with the brand's prefix, the options, the
// constant record and the brand routines the frame reaches by role.
#include <cstddef>

#include "daruma2.hpp"
#include "quadro2_marca.hpp"
#include "yv_boundary.hpp"

namespace daruma2 {

// The fiscal-day code keeps its state between calls here: the pending daylight-saving request, the
// payment count, the open document and the state of the day. Code that changes verao_pendente
// follows it with ecfaux_marca_alterado, and a new writer of that field must do the same.
ecflocal_bloco ecflocal_d;
// Written through the addresses listed in tratou_argumento and read directly by the driver: reduz,
// for example, corrects the clock only when acerta_relogio is not 0.
Opcoes opcoes;

// The payment record is pinned because the block holds an array of them: offsets 602 to 1421 are
// 820 bytes, room for 20 records of 41.
static_assert(sizeof(Pagamento) == 41);
// These checks fix the block byte by byte, since its bytes are also reached by offset and outlive
// a call. A field inserted, resized or padded by the compiler shifts what follows and stops the
// build here. The offsets leave no room for alignment: rep_posicao starts at the odd 2567 and
// rep_tipo_relatorio 4 bytes later.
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
// The last byte: 2601 + 1 gives the 2602 asserted for the whole block, so there is no tail
// padding.
static_assert(offsetof(ecflocal_bloco, estado_dia) == 2601);

}  // namespace daruma2

extern "C" {
char FPDARUMA2_retornado[QUADRO2_TAM_RETORNADO];
int32_t FPDARUMA2_modelo_ecf = 0;
}

using daruma2::ecflocal_d;
// The block is passed by its unqualified name at global scope, which is why the using declaration
// stands just above.
QUADRO2_DADOS_DA_MARCA(FPDARUMA2, 4, "ECFIF 1.1.15", nullptr, ecflocal_d)

namespace daruma2 {

namespace {

// Designated initializers must keep the order in which Valores declares its members, so a new
// entry goes in its declared place. The operations are plain function pointers that callers may
// test: abre_com_relat takes a null abre_relatorio as ECFIF_NAO_SUPORTADO, logs it and still
// reports the opening's own result.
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
    .bloco = QUADRO2_BLOCO(ecflocal_bloco, ecflocal_d),
    .operacoes =
        {
            .abre = ECFIF_abre,
            .abre_com_relat = ECFIF_abre_com_relat,
            .c85_abrir_relatorio = ECFIF_c85_abrir_relatorio,
            .abre_gaveta = ECFIF_abre_gaveta,
            .canc_anterior = ECFIF_canc_anterior,
            .canc_cupom = ECFIF_canc_cupom,
            .canc_it_posic = ECFIF_canc_it_posic,
            .desc_item_pos = ECFIF_desc_item_pos,
            .acresc_item_pos = ECFIF_acresc_item_pos,
            .desconto_subtot = ECFIF_desconto_subtot,
            .acresc_subtot = ECFIF_acresc_subtot,
            .cnf_vinculado = ECFIF_cnf_vinculado,
            .copia_de_cnf_vinculado = FPDARUMA2_cnfcd_reimpressao,
            .fim_cnf = ECFIF_fim_cnf,
            .fim_cnf_vinc = ECFIF_fim_cnf_vinc,
            .fim_relat = ECFIF_fim_relat,
            .fim_venda = ECFIF_fim_venda,
            .forma_de_pagamento = ECFIF_forma_de_pagamento,
            .guarda_subtotal = ECFIF_guarda_subtotal,
            .imprime_total = ECFIF_imprime_total,
            .inicia_cnf = [](int indice) { return ECFIF_inicia_cnf(static_cast<unsigned>(indice)); },
            .le_fabricacao = ECFIF_le_fabricacao,
            .le_relogio = ECFIF_le_relogio,
            .leitura_x = ECFIF_leitura_x,
            .leitura_x_com_relat = ECFIF_leitura_x_com_relat,
            .registra_em_cnf = [](int indice, const char* valor) {
              // The frame's index is signed and the exported routine's is unsigned, so a negative
              // one arrives as a huge number: -1 becomes 4294967295 with a 32-bit int. The lambda
              // captures nothing, which lets it convert to a plain function pointer.
              return ECFIF_registra_em_cnf(static_cast<unsigned>(indice), valor);
            },
            .reducao_z = ECFIF_reducao_z,
            .reducao_z_com_relat = ECFIF_reducao_z_com_relat,
            .versao = ECFIF_versao,
            .le_configuracao = ECFIF_le_configuracao,
            .le_info_modo = ECFIF_le_info_modo,
            .abre_relatorio = ECFIF_abre_relatorio,
        },
    .memorias = &kMemorias,
    .registros = &kRegistros,
    .espera_itens = 10,
    .relatorio_apos_x_tolerado = true,
};

// Holds no data of its own: each override forwards to a driver routine and hands its result back
// unchanged, so state stays in ecflocal_d, opcoes and the session.
class Daruma final : public quadro2::Marca {
 public:
  int garante_sessao() override { return drm_garante_sessao(); }
  int pega_funcao(void** funcao, int slot) override { return drm_pega_funcao(funcao, slot); }
  // The qualification is needed: inside the class the bare name finds this member first, and the
  // call would recurse without end.
  const char* nome_funcao(int slot) override { return daruma2::nome_funcao(slot); }
  int mapeia_erro(int valor, const char* nome) override { return drm_trata_retorno(valor, nome); }
  int le_coo(char* coo, std::size_t tamanho) override { return drm_le_coo(coo, tamanho); }
  int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) override {
    return FPDARUMA2_inicia_cf(cpf_cnpj, nome, endereco);
  }
  int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                    const char* preco, const char* aliquota) override {
    return FPDARUMA2_registra_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  }
  int cnfcd_segunda_via() override { return FPDARUMA2_cnfcd_segunda_via(); }
  int le_numero_de_itens(int* n) override { return drm_le_numero_de_itens(n); }
  // A result of 0 does not prove that the printer changed. The first request only records 1
  // (enter) or 2 (leave) in verao_pendente, and a repeat of the same request makes the vendor
  // call. If the printer is already in the wanted state, nothing is sent.
  int programa_verao(int entrar) override { return drm_horario_verao(entrar); }
  // The sense is inverted: 0 means a reduction may be made, 1 that it may not. A session or status
  // that fails also gives 1, so doubt forbids the reduction. With status 000100000000000000 the
  // character at index 3 is '1' and the answer is 1.
  int pode_reduzir() override { return drm_pode_reduzir(); }
};

int tratou_argumento(const char* opcao) {
  // Each row gives the key after the prefix, the field it sets and whether a value follows; keys
  // that take one end in '='. No key begins another, so the order of rows does not decide a match.
  const quadro2::ChaveOpcao chaves[] = {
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
  // The prefix ends in 1 although the exported names carry FPDARUMA2: the clock correction is
  // asked for as FPDARUMA1_ACERTA_RELOGIO.
  return quadro2::trata_opcao(opcao, "FPDARUMA1_", chaves);
}

}  // namespace

}  // namespace daruma2

namespace quadro2 {

// The record has internal linkage, so other sources reach it only through this function. A program
// can hold one definition of it, hence one brand.
const Valores& valores() { return daruma2::kValores; }

// Built on the first call, so it does not depend on the initialization order of globals in other
// sources; later calls return the same object.
Marca& marca() {
  static daruma2::Daruma d;
  return d;
}

}  // namespace quadro2

extern "C" int ECFIF_tratou_argumento(const char* opcao) {
  // The fallback given to guard is 0, not the kFalhaInterna that the fiscal-day exports pass.
  return yv::guard(0, [&] { return daruma2::tratou_argumento(opcao); });
}
