// The Epson driver's brand values for the frame: the persistent block and
// its layout, the exported data with the brand's prefix, the constant record
// and the brand routines the frame reaches by role.
#include <cstddef>

#include "epson2.hpp"
#include "quadro2_marca.hpp"

namespace epson2 {

// Plugs one printer brand into a shared frame through two accessors: valores() hands out a
// constant record, and marca() hands out one object with virtual calls. Plain operations are
// reached as function pointers in the record, while session, function lookup, error mapping and
// sale steps go through the object, which forwards to the driver's own routines. Both sides work
// on the single state block defined here, whose byte layout is checked at compile time, so a
// changed field stops the build instead of shifting stored data.
ecflocal_bloco ecflocal_d;

// The entry size fixes the payment table: the 360 bytes from 655 to 1015 hold 20 entries of 18
// bytes.
static_assert(sizeof(Pagamento) == 18);
// The total catches growth after the last field, which no offset check would notice: estado_dia
// sits at 2354 and takes the final byte.
static_assert(sizeof(ecflocal_bloco) == 2355);
static_assert(offsetof(ecflocal_bloco, linhas_publicit) == 0);
static_assert(offsetof(ecflocal_bloco, linhas_descritivo) == 424);
static_assert(offsetof(ecflocal_bloco, n_pagamentos) == 653);
static_assert(offsetof(ecflocal_bloco, n_pagamentos_cupom) == 654);
static_assert(offsetof(ecflocal_bloco, pagamentos) == 655);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_item) == 1015);
// The size closes the gap to the next field: 1015 + 279 = 1294, so no padding lies between the two
// argument areas.
static_assert(sizeof(ecflocal_bloco::ecfaux_args_item) == 279);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_pagamento) == 1294);
static_assert(sizeof(ecflocal_bloco::ecfaux_args_pagamento) == 122);
static_assert(offsetof(ecflocal_bloco, cliente_cpf_cnpj) == 1416);
static_assert(offsetof(ecflocal_bloco, cliente_nome) == 1437);
static_assert(offsetof(ecflocal_bloco, cliente_endereco) == 1468);
static_assert(offsetof(ecflocal_bloco, linhas_pendentes) == 1548);
static_assert(offsetof(ecflocal_bloco, pendentes_extra) == 2314);
// From here the fields sit at odd offsets, so nothing may assume natural alignment for them.
static_assert(offsetof(ecflocal_bloco, rep_posicao) == 2315);
static_assert(offsetof(ecflocal_bloco, verao_pendente) == 2319);
static_assert(offsetof(ecflocal_bloco, rep_tipo_relatorio) == 2323);
static_assert(offsetof(ecflocal_bloco, rep_indice_cnf) == 2327);
static_assert(offsetof(ecflocal_bloco, rep_valor) == 2331);
static_assert(offsetof(ecflocal_bloco, total_pago) == 2345);
static_assert(offsetof(ecflocal_bloco, doc_aberto) == 2353);
static_assert(offsetof(ecflocal_bloco, estado_dia) == 2354);

}  // namespace epson2

extern "C" {
char FPEPSON2_retornado[QUADRO2_TAM_RETORNADO];
// Starts at 0. In the memory readings com_mfd_binaria refuses only models 1 and 6, so 0 counts as
// a model that offers the download.
int32_t FPEPSON2_modelo_ecf = 0;
}

using epson2::ecflocal_d;
// Expanded at global scope, which is why the using-declaration above must come first: the block is
// named here without its namespace.
QUADRO2_DADOS_DA_MARCA(FPEPSON2, 4, "ECFIF 1.3.6", FPEPSON2_retornado, ecflocal_d)

namespace epson2 {

namespace {

// Designated initializers must follow the declaration order in quadro2::Valores, so a new entry
// goes where the struct has it, not at the end. kMemorias and kRegistros are defined elsewhere and
// enter only by address, so their initialization order does not matter here. The inicia_cnf lambda
// captures nothing and so converts to a plain function pointer; its cast turns a negative index
// into a large unsigned one.
const quadro2::Valores kValores = {
    .biblioteca = "libInterfaceEpson.so.4",
    .tag = "EPS1",
    .slots = kSlots,
    .prefixo_fornecedor = "EPSON_",
    .arquivo_coo_inicial = "EPSCOOIN.TXT",
    .tam_linha = sizeof ecflocal_d.linhas_publicit[0],
    .max_descricao_longa = 233,
    .largura_unidade = 3,
    .colunas_ecf = &FPEPSON2_colunas_ecf,
    .ultima_falha = &FPEPSON2_ultima_falha,
    .unidade_do_item = FPEPSON2_unidade_do_item,
    .loga_resultado_das_recusas = true,
    .inicio_venda_repete = true,
    .bloco = QUADRO2_BLOCO(ecflocal_bloco, ecflocal_d),
    .operacoes =
        {
            .abre = ECFIF_abre,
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
            .copia_de_cnf_vinculado = FPEPSON2_cnfcd_reimpressao,
            .fim_cnf = ECFIF_fim_cnf,
            .fim_cnf_vinc = ECFIF_fim_cnf_vinc,
            .fim_relat = ECFIF_fim_relat,
            .fim_venda = ECFIF_fim_venda,
            .forma_de_pagamento = ECFIF_forma_de_pagamento,
            .inicia_cnf = [](int indice) { return ECFIF_inicia_cnf(static_cast<unsigned>(indice)); },
            .le_fabricacao = ECFIF_le_fabricacao,
            .le_relogio = ECFIF_le_relogio,
            .leitura_x = ECFIF_leitura_x,
            .reducao_z = ECFIF_reducao_z,
            .reducao_z_com_relat = ECFIF_reducao_z_com_relat,
            .versao = ECFIF_versao,
            .le_configuracao = ECFIF_le_configuracao,
            .le_info_modo = ECFIF_le_info_modo,
            .abre_relatorio = ECFIF_abre_relatorio,
        },
    .memorias = &kMemorias,
    .registros = &kRegistros,
};

// Holds no data of its own, so the one shared instance adds no state beyond the driver's globals.
class Epson final : public quadro2::Marca {
 public:
  // Zero means the session is ready; mf_le and antes_do_download stop at any other value and
  // return it.
  int garante_sessao() override { return epson_garante_sessao(); }
  int pega_funcao(void** funcao, int slot) override { return epson_pega_funcao(funcao, slot); }
  // The namespace qualifier is needed: a bare nome_funcao would find this method first and call
  // itself without end.
  const char* nome_funcao(int slot) override { return epson2::nome_funcao(slot); }
  int mapeia_erro(int valor, const char* nome) override { return epson_mapeia_erro(valor, nome); }
  int le_coo(char* coo, std::size_t tamanho) override { return epson_le_coo(coo, tamanho); }
  int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) override {
    return FPEPSON2_inicia_cf(cpf_cnpj, nome, endereco);
  }
  int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                    const char* preco, const char* aliquota) override {
    return FPEPSON2_registra_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  }
  int cnfcd_segunda_via() override { return FPEPSON2_cnfcd_segunda_via(); }
  int le_numero_de_itens(int* n) override { return epson_le_numero_ultimo_item(n); }
  int programa_verao(int entrar) override { return epson_horario_verao(entrar); }
  int pode_reduzir() override { return epson_pode_reduzir(); }
};

}  // namespace

}  // namespace epson2

namespace quadro2 {

const Valores& valores() { return epson2::kValores; }

// The frame finds this and valores() by name at link time, so only one brand can define them in a
// linked module.
Marca& marca() {
  // Built on the first call, so it can be used even during another file's static initialization.
  static epson2::Epson e;
  return e;
}

}  // namespace quadro2
