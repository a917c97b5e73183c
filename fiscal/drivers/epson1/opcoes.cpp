// What the Epson serial driver keeps between calls: its start options, its
// settings and version, the persistent block behind ECFIF_nvmem with its line
// tables, and the application identity sent at the end of a document.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "argopt.h"
#include "epson1_interno.hpp"
#include "latin1.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson1 {

Opcoes opcoes;
BlocoEpson bloco = {};

}  // namespace epson1

extern "C" {
int32_t FPEPSON1_tipo_relger = 1;
int32_t FPEPSON1_gaveta_valores = 1;
char FPEPSON1_unidade_do_item[4] = "UND";
int32_t FPEPSON1_imprimir_info = 1;
int32_t FPEPSON1_impchq_centavos = 1;
int32_t FPEPSON1_modelo_ecf = 0;
int32_t FPEPSON1_colunas_ecf = 0;
// The shared setting of fpshared.h with this driver's default: the first
// definition in the process is the one every library uses.
int32_t ECFIF_veloc_serial = 8;
const char ECFIF_texto_id_versao[13] = "ECFIF 1.15.2";
ECFIF_nvmem_desc ECFIF_nvmem = {&epson1::bloco, sizeof epson1::bloco, 2, 0};
}

namespace epson1 {
namespace {

constexpr unsigned kInteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
constexpr unsigned kPrefixo = ARGOPT_MAIUSCULAS;
constexpr int kLarguraId = 42;

bool palavra(const char* resto, const char* chave, int32_t* ligado) {
  if (ARGOPT_compara(resto, chave, kInteira) == nullptr) return false;
  *ligado = 1;
  return true;
}

// The rest of an option after "FPEPSON1_": the keys in their order, the first match winning.
void trata_opcao(const char* resto) {
  if (palavra(resto, "ACERTA_RELOGIO", &opcoes.acerta_relogio) ||
      palavra(resto, "AUTENT_POR_CIMA", &opcoes.autent_por_cima) ||
      palavra(resto, "AUTENT_VERTICAL", &opcoes.autent_vertical) ||
      palavra(resto, "GAVETA_FECHADA", &opcoes.gaveta_fechada) ||
      palavra(resto, "HABILITA_TRATAMENTO_LMFC_AUTO", &opcoes.tratamento_lmfc) ||
      palavra(resto, "REGITEM_1LINHA", &opcoes.regitem_1linha))
    return;
  // A unit longer than its field, or a value that is no number or past what
  // its setting holds, leaves the setting as it was: cut, read as 0 or
  // wrapped, it would set another.
  if (ARGOPT_compara(resto, "UNIDADE=", kPrefixo) != nullptr) {
    (void)ARGOPT_pegou_string(FPEPSON1_unidade_do_item, sizeof FPEPSON1_unidade_do_item, resto, "UNIDADE=", kPrefixo);
    return;
  }
  // The drawer command carries the value as its 16-bit extension.
  if (const char* v = ARGOPT_compara(resto, "GAVETA=", kPrefixo)) {
    if (const auto n = yv::decimal_value(v, 0xFFFF)) FPEPSON1_gaveta_valores = static_cast<int32_t>(*n);
    return;
  }
  if (ARGOPT_pegou_long(&opcoes.multiplic, resto, "MULTIPLIC=", kPrefixo) != 0 ||
      ARGOPT_pegou_int(&opcoes.papel, resto, "PAPEL=", kPrefixo) != 0 ||
      ARGOPT_pegou_long(&opcoes.veloc, resto, "VELOC=", kPrefixo) != 0 ||
      ARGOPT_pegou_int(&opcoes.tipo_barscan, resto, "TIPO_BARSCAN=", kPrefixo) != 0 ||
      ARGOPT_pegou_int(&opcoes.altura_barscan, resto, "ALTURA_BARSCAN=", kPrefixo) != 0 ||
      ARGOPT_pegou_int(&opcoes.largura_barscan, resto, "LARGURA_BARSCAN=", kPrefixo) != 0)
    return;
  palavra(resto, "PROIBE_BARSCAN", &opcoes.proibe_barscan);
}

}  // namespace

// The printer would take a control byte of a caller's text as one of its
// own commands (the frame escapes it, so it arrives whole): a blank.
int ajusta_carac(int c) { return static_cast<unsigned char>(yv::printable(static_cast<char>(Y8859_filtra_carac(c)))); }

int epson_monta_linha(char* dst, const char* texto, int largura, int filtro) {
  if (largura < 0) largura = 0;
  if (texto == nullptr) texto = "";
  int i = 0;
  int caracteres = largura;
  if (texto[0] == '!' && largura >= 2) {
    dst[i++] = static_cast<char>(kEsc);
    dst[i++] = 0x05;
    ++texto;
    caracteres = largura - 2;
  }
  for (int k = 0; k < caracteres; ++k) {
    if (*texto != '\0')
      dst[i++] = static_cast<char>(ajusta_carac(static_cast<unsigned char>(*texto++)));
    else
      dst[i++] = ' ';
  }
  dst[i] = '\0';
  if (filtro != 0) FPEPSON1_filtrou_linha(dst + (largura - caracteres));
  return largura;
}

int epson_campo_linha(char* dst, const char* texto, int largura) {
  if (texto == nullptr || texto[0] == '\0') return epson_campo_vazio();
  int n = epson_monta_linha(dst, texto, largura);
  return epson_campo_texto(dst, n);
}

int epson_id_aplicacao(const char* texto) {
  loga(kLogDetalhe, "id_aplicacao(%s).", texto != nullptr ? texto : "(null)");
  if (texto == nullptr) return FPEPSON1_ERRO_CAMPOS;
  char parte1[kLarguraId + 1];
  char parte2[kLarguraId + 1];
  std::size_t n = yv::copy_text(parte1, sizeof parte1, texto);
  yv::copy_text(parte2, sizeof parte2, texto + n);
  char campo[kLarguraId + 1];
  if (epson_inicia_comando(0x0A23, 0) != 0 || epson_campo_linha(campo, parte1, kLarguraId) != 0 ||
      epson_campo_linha(campo, parte2, kLarguraId) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(0x0A23);
}

}  // namespace epson1

int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] {
    const char* resto = ARGOPT_compara(opcao, "FPEPSON1_", ARGOPT_MAIUSCULAS);
    if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
    epson1::trata_opcao(resto);
    return 1;
  });
}

const char* ECFIF_versao_da_biblioteca(void) { return ECFIF_texto_id_versao; }

// The driver as the older frame sees it: its block, its settings and the
// routines it has so far.
const quadro_serial::Valores& quadro_serial::valores() {
  using epson1::BlocoEpson;
#define POS(campo) static_cast<uint16_t>(offsetof(BlocoEpson, campo))
#define TEXTO(campo) \
  ecfaux::Texto { POS(campo), static_cast<uint16_t>(sizeof(BlocoEpson::campo) - 1) }
  static const Valores v = {
      .arquivo_coo_inicial = "EPSCOOIN.TXT",
      .bloco =
          {
              .dados = reinterpret_cast<unsigned char*>(&epson1::bloco),
              .tamanho = sizeof epson1::bloco,
              .linhas_publicit = POS(mensagens),
              .linhas_descritivo = POS(descritivas),
              .n_pagamentos = POS(qtd_vinculaveis),
              .pagamentos = POS(vinculaveis),
              .tam_pagamentos = sizeof epson1::bloco.vinculaveis,
              .args_item = {TEXTO(ecfaux_args_item.codigo), TEXTO(ecfaux_args_item.descricao),
                            TEXTO(ecfaux_args_item.quantidade), TEXTO(ecfaux_args_item.unidade),
                            TEXTO(ecfaux_args_item.preco), TEXTO(ecfaux_args_item.tributo)},
              .args_pagamento = {POS(ecfaux_args_pagamento.indice), TEXTO(ecfaux_args_pagamento.valor),
                                 TEXTO(ecfaux_args_pagamento.texto1), TEXTO(ecfaux_args_pagamento.texto2)},
              .cliente_cpf_cnpj = TEXTO(consumidor_cpf),
              .cliente_nome = TEXTO(consumidor_nome),
              .cliente_endereco = TEXTO(consumidor_endereco),
              // The block keeps no item position of its own; nothing of this
              // frame reads one.
              .rep_posicao = POS(indice_cnf),
              .rep_tipo_relatorio = POS(tipo_relatorio),
              .rep_indice_cnf = POS(indice_cnf),
              .rep_valor = TEXTO(valor_cnf),
              .doc_aberto = POS(doc_aberto),
              .estado_dia = POS(dia_aberto),
          },
      .tam_linha = sizeof(epson1::epson_linha),
      .max_descricao_longa = 233,
      .largura_unidade = 3,
      .colunas_ecf = &FPEPSON1_colunas_ecf,
      .unidade_do_item = FPEPSON1_unidade_do_item,
      .log_configuracao_inicio = epson1::kLogEntrada,
      .log_configuracao_fim = epson1::kLogResultado,
      .log_consumidor = epson1::kLogEntrada,
      .cfg_falha = {'2', 0, 1, '-'},
      .limite_texto = 200,
      .limite_linha_cheia = 80,
      .tentativas_sensores = 3,
      .rz_adiavel = true,
      .retornado = ECFIF_retornado,
      .tam_retorno = &ECFIF_tam_retorno,
      .porta_configurada = &FPEPSON1_porta_configurada,
      .multiplic_forcado = &epson1::opcoes.multiplic,
      .papeis =
          {
              .le_coo = epson1::epson_le_coo,
              .le_configuracao = ECFIF_le_configuracao,
              .modo_multiplicacao = epson1::epson_le_modo_multiplicacao,
              .le_sensores = epson1::epson_le_sensores,
              .verao = epson1::epson_verao,
              .leitura_x = epson1::epson_leitura_x,
              .reducao_z = epson1::epson_reducao_z,
              .le_relogio = epson1::epson_le_relogio,
              .canc_item = epson1::epson_canc_item,
              .mf_le_por_data = epson1::epson_le_mf_por_data,
              .mf_em_disco_por_data = epson1::epson_mf_em_disco_por_data,
              .mf_em_disco_por_reducao = epson1::epson_mf_em_disco_por_reducao,
              .mfd_em_disco_por_coo = epson1::epson_mfd_em_disco_por_coo,
              .mfd_em_disco_por_data = epson1::epson_mfd_em_disco_por_data,
              .mfd_em_arq = epson1::epson_mfd_em_arq,
              .pode_reduzir = epson1::epson_pode_reduzir,
              .espera_terminar_reducao = epson1::epson_espera_terminar_reducao,
          },
  };
#undef TEXTO
#undef POS
  return v;
}

ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }
