// The Bematech driver's brand values for the frame: the persistent block and
// its layout, the exported data with the brand's prefix, the constant record
// and the brand routines the frame reaches by role.
#include <cstddef>

#include "bematech2.hpp"
#include "quadro2_marca.hpp"

namespace bematech2 {

// Binds the Bematech driver to the shared frame, which calls the driver without knowing its
// exported names. Constants and operations travel in one read-only record, obtained through
// valores(); calls the frame makes by role go through the object from marca(), whose overrides
// hand them straight to the driver's own functions. Both paths end in the same driver code, and
// the working state lives in the single block defined here, whose byte layout is checked at
// compile time.
ecflocal_bloco ecflocal_d;

// The payments start at 626 and the next checked member at 2926, a span of 2300 bytes, or 50
// records of 46. Changing the record's size shifts everything behind it.
static_assert(sizeof(Pagamento) == 46);
// The last checked member, estado_dia, sits at 3966, so a total of 3967 leaves it one byte and no
// tail padding. A member added, resized or reordered breaks the build here or in the checks below,
// instead of silently moving the persistent data.
static_assert(sizeof(ecflocal_bloco) == 3967);
static_assert(offsetof(ecflocal_bloco, linhas_publicit) == 0);
static_assert(offsetof(ecflocal_bloco, linhas_descritivo) == 400);
static_assert(offsetof(ecflocal_bloco, forma_ultimo_pgto) == 600);
static_assert(offsetof(ecflocal_bloco, total_pago) == 617);
static_assert(offsetof(ecflocal_bloco, n_pagamentos) == 625);
static_assert(offsetof(ecflocal_bloco, pagamentos) == 626);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_item) == 2926);
// Size and offset together prove there is no gap: 2926 + 250 = 3176, where the payment arguments
// start, and 3176 + 117 = 3293, where the customer's CPF/CNPJ starts.
static_assert(sizeof(ecflocal_bloco::ecfaux_args_item) == 250);
static_assert(offsetof(ecflocal_bloco, ecfaux_args_pagamento) == 3176);
static_assert(sizeof(ecflocal_bloco::ecfaux_args_pagamento) == 117);
static_assert(offsetof(ecflocal_bloco, cliente_cpf_cnpj) == 3293);
static_assert(offsetof(ecflocal_bloco, cliente_nome) == 3314);
static_assert(offsetof(ecflocal_bloco, cliente_endereco) == 3345);
static_assert(offsetof(ecflocal_bloco, linhas_pendentes) == 3425);
static_assert(offsetof(ecflocal_bloco, rep_posicao) == 3938);
static_assert(offsetof(ecflocal_bloco, rep_tipo_relatorio) == 3942);
static_assert(offsetof(ecflocal_bloco, rep_indice_cnf) == 3946);
static_assert(offsetof(ecflocal_bloco, rep_valor) == 3950);
static_assert(offsetof(ecflocal_bloco, doc_aberto) == 3965);
static_assert(offsetof(ecflocal_bloco, estado_dia) == 3966);

namespace {

// A buffer the interface expects behind ECFIF_buffer_protocolo; nothing in
// the driver reads or writes it.
char g_buffer_protocolo[QUADRO2_TAM_RETORNADO];

}  // namespace

}  // namespace bematech2

using bematech2::ecflocal_d;
using bematech2::g_buffer_protocolo;
// Used at global scope, hence the two using declarations above. The buffer has internal linkage,
// so other source files can reach it only through what is passed on here.
QUADRO2_DADOS_DA_MARCA(FPBEMATECH2, 3, "ECFIF 1.1.6", g_buffer_protocolo, ecflocal_d)

namespace bematech2 {

namespace {

// Designated initializers must keep the declaration order of quadro2::Valores, and a member left
// out takes its default silently. The line width is taken from the block's own first row, so the
// two cannot drift apart.
const quadro2::Valores kValores = {
    .biblioteca = "libbemafiscal.so.7",
    .tag = "BFI1",
    .slots = kSlots,
    .prefixo_fornecedor = "Bematech_FI_",
    .arquivo_coo_inicial = "BMTCOOIN.TXT",
    .tam_linha = sizeof ecflocal_d.linhas_publicit[0],
    .max_descricao_longa = 200,
    .largura_unidade = 2,
    .colunas_ecf = &FPBEMATECH2_colunas_ecf,
    .ultima_falha = &FPBEMATECH2_ultima_falha,
    .unidade_do_item = FPBEMATECH2_unidade_do_item,
    .loga_resultado_das_recusas = false,
    .inicio_venda_repete = false,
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
            .copia_de_cnf_vinculado = ECFIF_copia_de_cnf_vinculado,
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
            .leitura_x_pela_serial = FPBEMATECH2_leitura_x_pela_serial,
            .registra_em_cnf = [](int indice, const char* valor) {
              // The frame passes a signed index and the driver takes an unsigned one, so a
              // negative index wraps: -1 arrives as 4294967295 and can only be caught by an upper
              // bound.
              return ECFIF_registra_em_cnf(static_cast<unsigned>(indice), valor);
            },
            .reducao_z = ECFIF_reducao_z,
            .reducao_z_com_relat = ECFIF_reducao_z_com_relat,
            .versao = ECFIF_versao,
            .le_configuracao = ECFIF_le_configuracao,
            .le_info_modo = ECFIF_le_info_modo,
            .abre_relatorio = ECFIF_abre_relatorio,
        },
    .tentativas_verao = 3,
    .memorias = &kMemorias,
    .registros = &kRegistros,
};

// Holds no data of its own; arguments and results pass through unchanged, so a change of behaviour
// belongs in the function called.
class Bematech final : public quadro2::Marca {
 public:
  int garante_sessao() override { return ecflocal_garante_sessao(); }
  int pega_funcao(void** funcao, int slot) override { return ecflocal_pega_funcao(funcao, slot); }
  // The namespace qualifier is essential: inside the class the bare name finds this override,
  // which would then call itself without end. The same holds for pode_reduzir and programa_verao
  // below.
  const char* nome_funcao(int slot) override { return bematech2::nome_funcao(slot); }
  int mapeia_erro(int valor, const char* nome) override { return ecflocal_mapeia_erro(valor, nome); }
  int le_coo(char* coo, std::size_t tamanho) override { return ecflocal_le_coo(coo, tamanho); }
  int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco) override {
    return FPBEMATECH2_inicia_cf(cpf_cnpj, nome, endereco);
  }
  int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                    const char* preco, const char* aliquota) override {
    return FPBEMATECH2_registra_item(codigo, descricao, quantidade, unidade, preco, aliquota);
  }
  int cnfcd_segunda_via() override { return FPBEMATECH2_cnfcd_segunda_via(); }
  int pode_reduzir() override { return bematech2::pode_reduzir(); }
  int programa_verao(int entrar) override { return bematech2::programa_verao(entrar); }
};

}  // namespace

}  // namespace bematech2

namespace quadro2 {

const Valores& valores() { return bematech2::kValores; }

// The object is built on the first call, so it does not depend on the initialization order of
// other source files. Each call returns the same instance, which callers must not delete.
Marca& marca() {
  static bematech2::Bematech b;
  return b;
}

}  // namespace quadro2
