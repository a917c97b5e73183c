// What the Bematech MFD driver keeps between calls: its start options and
// settings, the model variables, the persistent block behind ECFIF_nvmem,
// the sale limits and version predicates, and the driver as the older
// serial frame sees it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "argopt.h"
#include "bmtc_interno.hpp"
#include "latin1.h"
#include "yv_boundary.hpp"

extern "C" {
// Bit 0x01 lets autenticacao send its command without the MFD protocol. On models 7 and 10, 0x04
// or 0x08 picks item layout C, and 0x08 its rounding form; on the models other than 7, 10 and 12,
// 0x10 picks layout B.
int32_t ECFBMTC_flags = 0;
int32_t ECFBMTCAUX_logica_gaveta = 0;
// Read only when layout C sends its rounding letter: 2 and 3 give 'A', other values give 'T'.
int32_t ECFBMTCAUX_forca_multiplicacao = 0;
int32_t ECFBMTCAUX_modo_protocolo = 0;
int32_t ECFBMTCAUX_codigo_cbranco = 0;
int32_t ECFBMTCAUX_acerta_relogio = 0;
int32_t ECFBMTCAUX_modo_acerta_relogio = 0;
int32_t ECFBMTCAUX_desativa_corte = 0;
int32_t ECFBMTCAUX_regitem_nlinha = 0;
int32_t ECFBMTCAUX_tipo_barscan = 0;
int32_t ECFBMTCAUX_margem_barscan = 2;
int32_t ECFBMTCAUX_altura_barscan = 60;
int32_t ECFBMTCAUX_barra_barscan = 2;
int32_t ECFBMTCAUX_fonte_barscan = 0;
int32_t ECFBMTCAUX_pos_txt_barscan = 2;
// The 0 stands for no limit asked; the first call of maximo_de_itens turns it into 999.
int32_t ECFBMTCAUX_forca_maximo_de_itens = 0;
uint8_t ECFBMTC_tempo_pulso_gaveta = 20;
// Two characters and the NUL. The function unidade() puts "UN" back here when it finds the text
// empty or not alphanumeric.
char ECFBMTC_unidade_do_item[3] = "UN";
int32_t ECFBMTC_tipo_relger = 1;
int32_t ECFBMTC_num_tetativas_autenticacao = 4;
// Room for 84 characters and the NUL. While it is not empty, fecha_cupom sends it again before
// each closing.
char ECFBMTCAUX_idaplica[85] = "";
int32_t ECFBMTCAUX_configurada_idaplica = 0;
int32_t BMTCLOCAL_flg_vers = 0;
int32_t ECFBMTC_modelo_ecf = 0;
// Stays 0 until the printer's width is known. Items, and payments that carry text, are refused
// while it is below 1, since their lines could not be laid out.
int32_t ECFBMTC_num_col_ecf = 0;
const char ECFIF_texto_id_versao[10] = "ECFBMTC ?";
BMTCLOCAL_bloco BMTCLOCAL_d = {};
ECFIF_nvmem_desc ECFIF_nvmem = {&BMTCLOCAL_d, sizeof BMTCLOCAL_d, 2, 0};
}

// The asserts below pin the block byte by byte, because it is handed out as raw memory through
// ECFIF_nvmem and addressed by offset in valores(). A field added or resized in the middle stops
// the build here instead of shifting what follows it.
static_assert(sizeof(BMTCLOCAL_linha) == 50);
// Six digits, a NUL, 14 digits, a NUL, 16 characters and a NUL make 39, which puts the value at 7
// and the form at 22. le_vinculavel writes its blank entry with these same positions.
static_assert(sizeof(BMTCLOCAL_pagamento) == 39);
static_assert(offsetof(BMTCLOCAL_pagamento, valor) == 7);
static_assert(offsetof(BMTCLOCAL_pagamento, forma) == 22);
static_assert(sizeof(BMTCLOCAL_bloco) == ECFBMTC_TAM_NVMEM);
static_assert(offsetof(BMTCLOCAL_bloco, linhas_descritivo) == 400);
static_assert(offsetof(BMTCLOCAL_bloco, num_pagtos_vinc) == 600);
// From 601 to 1771 there are 1170 bytes, which is 30 payments of 39; le_vinculavel accepts the
// indexes 0 to 29 for that reason.
static_assert(offsetof(BMTCLOCAL_bloco, pagtos_vinc) == 601);
static_assert(offsetof(BMTCLOCAL_bloco, consumidor_documento) == 1771);
static_assert(offsetof(BMTCLOCAL_bloco, consumidor_nome) == 1801);
static_assert(offsetof(BMTCLOCAL_bloco, consumidor_endereco) == 1832);
static_assert(offsetof(BMTCLOCAL_bloco, linha_buffer) == 1913);
static_assert(offsetof(BMTCLOCAL_bloco, cnf_operacao) == 2533);
static_assert(offsetof(BMTCLOCAL_bloco, cnf_valor) == 2537);
static_assert(offsetof(BMTCLOCAL_bloco, cnf_forma_pagto) == 2545);
static_assert(offsetof(BMTCLOCAL_bloco, valor_pago) == 2549);
static_assert(offsetof(BMTCLOCAL_bloco, estado_doc) == 2557);
static_assert(offsetof(BMTCLOCAL_bloco, situacao_dia) == 2558);

namespace bmtc {
namespace {

constexpr unsigned kInteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
constexpr unsigned kPrefixo = ARGOPT_MAIUSCULAS;
constexpr int kMaxItens = 999, kMaxItensAnteriores = 300;

// No limit between 1 and 999 can equal -99, so the first call of maximo_de_itens is sure to log.
int32_t g_ultimo_maximo = -99;

// A key of its own word: sets the variable to 1.
bool palavra(const char* resto, const char* chave, int32_t* variavel) {
  if (ARGOPT_compara(resto, chave, kInteira) == nullptr) return false;
  *variavel = 1;
  return true;
}

// A value that is no number, or past its type, leaves the variable as it
// was: read as 0 or wrapped, it would set another.
bool inteiro(const char* resto, const char* chave, int32_t* variavel) {
  // The number is parsed into a local first, so a refused text never reaches the variable; the
  // false answer then lets the chain in trata_opcao try the later keys.
  int valor = 0;
  if (ARGOPT_pegou_int(&valor, resto, chave, kPrefixo) == 0) return false;
  *variavel = valor;
  return true;
}

// The rest of an option after "ECFBEMATECH_": the keys in their order, the first match winning.
void trata_opcao(const char* resto) {
  (void)(palavra(resto, "GAVETA_FECHADA", &ECFBMTCAUX_logica_gaveta) ||
      inteiro(resto, "MULTIPLIC=", &ECFBMTCAUX_forca_multiplicacao) ||
      inteiro(resto, "PROTOCOLO=", &ECFBMTCAUX_modo_protocolo) ||
      palavra(resto, "CODIGO_CBRANCO", &ECFBMTCAUX_codigo_cbranco) ||
      palavra(resto, "ACERTA_RELOGIO", &ECFBMTCAUX_acerta_relogio) ||
      inteiro(resto, "MODO_ACERTA_RELOGIO=", &ECFBMTCAUX_modo_acerta_relogio) ||
      palavra(resto, "DESATIVA_CORTE_EM_DOCUMENTO", &ECFBMTCAUX_desativa_corte) ||
      inteiro(resto, "REGITEM_NLINHA=", &ECFBMTCAUX_regitem_nlinha) ||
      inteiro(resto, "TIPO_BARSCAN=", &ECFBMTCAUX_tipo_barscan) ||
      inteiro(resto, "MARGEM_BARSCAN=", &ECFBMTCAUX_margem_barscan) ||
      inteiro(resto, "ALTURA_BARSCAN=", &ECFBMTCAUX_altura_barscan) ||
      inteiro(resto, "BARRA_BARSCAN=", &ECFBMTCAUX_barra_barscan) ||
      inteiro(resto, "FONTE_BARSCAN=", &ECFBMTCAUX_fonte_barscan) ||
      inteiro(resto, "POSTXT_BARSCAN=", &ECFBMTCAUX_pos_txt_barscan) ||
      inteiro(resto, "MAXIMO_DE_ITENS=", &ECFBMTCAUX_forca_maximo_de_itens));
}

// Answers 1 when the option belongs to this driver, judged by its prefix alone. Options with
// neither prefix go on to the shared parser, whose answer is returned as it comes.
int tratou_argumento(const char* opcao) {
  if (ARGOPT_compara(opcao, "ECFBMTC_FLAGS=", kPrefixo) != nullptr) {
    // The result is dropped on purpose of the return below: a bad number leaves the flags as they
    // were, and the option still counts as handled.
    inteiro(opcao, "ECFBMTC_FLAGS=", &ECFBMTC_flags);
    return 1;
  }
  // The match returns the text after the prefix. "ECFBEMATECH_ALTURA_BARSCAN=80" leaves
  // "ALTURA_BARSCAN=80", and trata_opcao then stores 80 in ECFBMTCAUX_altura_barscan.
  if (const char* resto = ARGOPT_compara(opcao, "ECFBEMATECH_", kPrefixo)) {
    trata_opcao(resto);
    return 1;
  }
  return FPSHARED_tratou_argumento(opcao);
}

int maximo_de_itens() {
  // The setting itself is corrected, not just the answer: 0 or 1500 becomes 999 for good, while
  // 250 stays 250.
  if (ECFBMTCAUX_forca_maximo_de_itens < 1 || ECFBMTCAUX_forca_maximo_de_itens > kMaxItens)
    ECFBMTCAUX_forca_maximo_de_itens = kMaxItens;
  // Callers may ask repeatedly, so the value is logged only when it differs from the last one
  // logged.
  if (ECFBMTCAUX_forca_maximo_de_itens != g_ultimo_maximo) {
    loga(kLogResultado, "maximo_de_itens()=%d.", ECFBMTCAUX_forca_maximo_de_itens);
    g_ultimo_maximo = ECFBMTCAUX_forca_maximo_de_itens;
  }
  return ECFBMTCAUX_forca_maximo_de_itens;
}

int eh_versao(uint16_t v) {
  return yv::guard(0, [&] { return quadro_serial::ecfaux_eh_versao(v); });
}

}  // namespace

// Bit 0 of the version flags decides between the two command sets; much of the sale code branches
// on this answer.
bool protocolo_mfd() { return (BMTCLOCAL_flg_vers & 1) != 0; }
int numero_de_formas() { return protocolo_mfd() ? 20 : 50; }

// Writing the same state again returns early, so the persistent block is marked as changed only
// when a byte in it did change.
void define_estado_doc(uint8_t estado) {
  if (BMTCLOCAL_d.estado_doc == estado) return;
  BMTCLOCAL_d.estado_doc = estado;
  ecfaux_marca_alterado();
}

}  // namespace bmtc

using namespace bmtc;

int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] { return tratou_argumento(opcao); });
}

ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }

const char* ECFIF_versao_da_biblioteca(void) { return ECFIF_texto_id_versao; }

int ECFIF_ajusta_carac(int caracter) { return Y8859_filtra_carac(caracter); }

// The guard gets the same 999 that an unset limit would give.
int ECFIF_maximo_de_itens(void) { return yv::guard(kMaxItens, maximo_de_itens); }

int ECFIF_max_itens_anteriores(void) {
  loga(kLogEntrada, "max_itens_anteriores()=%d.", kMaxItensAnteriores);
  return kMaxItensAnteriores;
}

// The version is written with the major number in the high byte and the minor in the low one, so
// 0x0101 stands for 1.01.
int ECFBMTC_eh_versao_1_00(void) { return eh_versao(0x0100); }
int ECFBMTC_eh_versao_1_01(void) { return eh_versao(0x0101); }
int ECFBMTC_eh_versao_1_02(void) { return eh_versao(0x0102); }

// The driver as the older frame sees it: its block, its settings and the
// routines it has so far.
const quadro_serial::Valores& quadro_serial::valores() {
// Fields are given to the frame as 16-bit offsets from the start of the block, not as pointers;
// the last one asserted above, 2558, fits easily.
#define POS(campo) static_cast<uint16_t>(offsetof(BMTCLOCAL_bloco, campo))
// The length leaves out the byte for the NUL. The name starts at 1801 and the address at 1832, so
// a name gets at most 30 characters.
#define TEXTO(campo) \
  ecfaux::Texto { POS(campo), static_cast<uint16_t>(sizeof(BMTCLOCAL_bloco::campo) - 1) }
  // The block keeps no saved item or payment arguments and no report kind:
  // nothing of this driver stores them. Should a frame helper write one, it
  // lands on the last byte of the pending text, which stays NUL, and on the
  // voucher's own fields.
  constexpr ecfaux::Texto kSemTexto{static_cast<uint16_t>(POS(linha_buffer) + sizeof BMTCLOCAL_d.linha_buffer - 1), 0};
  // Built on the first call and shared by later ones, so the returned reference stays valid. The
  // column count, the unit and the block are held by address, which lets the frame see changes
  // made after this point; the plain numbers are fixed. Designated initializers must keep the
  // order in which the members are declared.
  static const Valores v = {
      .arquivo_coo_inicial = "BMTCOOIN.TXT",
      .bloco =
          {
              .dados = reinterpret_cast<unsigned char*>(&BMTCLOCAL_d),
              .tamanho = sizeof BMTCLOCAL_d,
              .linhas_publicit = POS(linhas_publicit),
              .linhas_descritivo = POS(linhas_descritivo),
              .n_pagamentos = POS(num_pagtos_vinc),
              .pagamentos = POS(pagtos_vinc),
              .tam_pagamentos = sizeof BMTCLOCAL_d.pagtos_vinc,
              .args_item = {kSemTexto, kSemTexto, kSemTexto, kSemTexto, kSemTexto, kSemTexto},
              .args_pagamento = {POS(cnf_forma_pagto), kSemTexto, kSemTexto, kSemTexto},
              .cliente_cpf_cnpj = TEXTO(consumidor_documento),
              .cliente_nome = TEXTO(consumidor_nome),
              .cliente_endereco = TEXTO(consumidor_endereco),
              .rep_posicao = POS(cnf_operacao),
              .rep_tipo_relatorio = POS(cnf_operacao),
              .rep_indice_cnf = POS(cnf_operacao),
              .rep_valor = kSemTexto,
              .doc_aberto = POS(estado_doc),
              .estado_dia = POS(situacao_dia),
          },
      .tam_linha = sizeof(BMTCLOCAL_linha),
      .max_descricao_longa = 200,
      .largura_unidade = 2,
      .colunas_ecf = &ECFBMTC_num_col_ecf,
      .unidade_do_item = ECFBMTC_unidade_do_item,
      .log_configuracao_inicio = kLogEntrada,
      .log_configuracao_fim = kLogEntrada,
      .log_consumidor = kLogResultado,
      .cfg_falha = {'0', 0, 1, '-'},
      .limite_texto = 200,
      .limite_linha_cheia = 80,
      .tentativas_sensores = 1,
      .rz_adiavel = false,
      .retornado = ECFIF_retornado,
      .tam_retorno = &ECFIF_tam_retorno,
      .porta_configurada = &porta_configurada,
      .multiplic_forcado = &multiplicacao_forcada,
      .papeis =
          {
              .le_coo = le_coo,
              .le_configuracao = ECFIF_le_configuracao,
              .modo_multiplicacao = le_modo_multiplicacao,
              .le_sensores = le_sensores,
              .verao = papel_verao,
              .leitura_x = ECFIF_leitura_x,
              .reducao_z = ECFIF_reducao_z,
              .le_relogio = ECFIF_le_relogio,
              .canc_item = papel_canc_item,
              .mf_le_por_data = memorias_mf_le_por_data,
              .mf_em_disco_por_data = memorias_mf_por_data,
              .mf_em_disco_por_reducao = memorias_mf_por_reducao,
              .mfd_em_arq = memorias_mfd_em_arq,
              .id_aplicacao = papel_id_aplicacao,
          },
      .atocotepe_termina = "AtoCOTEPE termina.",
  };
#undef TEXTO
#undef POS
  return v;
}
