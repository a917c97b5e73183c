// What every Bematech operation of libyvfpbematech2 relies on: the persistent
// block's layout, the driver's options, the model family, the binding of the
// maker's functions by slot, the connection and the mapping of the maker's
// results to interface codes.
#ifndef YV_BEMATECH2_HPP
#define YV_BEMATECH2_HPP

#include <cstddef>
#include <cstdint>

#include "fpbematech2.h"
#include "quadro2.hpp"

namespace bematech2 {

// The persistent block, a stored format: its offsets never change.
struct __attribute__((packed)) Pagamento {
  uint32_t indice;
  char forma[17];
  char valor[15];
  char coo[10];
};

struct __attribute__((packed)) ecflocal_bloco {
  unsigned char linhas_publicit[8][50];
  unsigned char linhas_descritivo[4][50];
  char forma_ultimo_pgto[17];
  unsigned char total_pago[8];
  uint8_t n_pagamentos;
  Pagamento pagamentos[50];
  struct __attribute__((packed)) {
    char codigo[18];
    char descricao[201];
    char quantidade[8];
    char unidade[4];
    char preco[15];
    char aliquota[4];
  } ecfaux_args_item;
  struct __attribute__((packed)) {
    uint32_t indice;
    char valor[15];
    char texto1[49];
    char texto2[49];
  } ecfaux_args_pagamento;
  char cliente_cpf_cnpj[21];
  char cliente_nome[31];
  char cliente_endereco[80];
  char linhas_pendentes[513];
  int32_t rep_posicao;
  int32_t rep_tipo_relatorio;
  int32_t rep_indice_cnf;
  char rep_valor[15];
  uint8_t doc_aberto;
  uint8_t estado_dia;
};

extern ecflocal_bloco ecflocal_d;

// The options "ECFBEMATECH_<key>".
struct Opcoes {
  int32_t acerta_relogio = 0;
  int32_t ativa_transmissao_sefaz = 0;
  int32_t desativa_corte_em_documento = 0;
  int32_t emite_relat_tipo_60_mestre = 0;
  int32_t gaveta_fechada = 0;
  int32_t maximo_de_itens = 0;
  int32_t multiplic = 0;
  int32_t papel = 0;
  int32_t tipo_barscan = 0;
  int32_t altura_barscan = 0;
  int32_t largura_barscan = 1;
  // The file with the key pair that signs the MFD mirror and legal file
  // (CHAVE_PAF=<file>): the modulus and the private exponent, 256
  // upper-case hexadecimal digits each, on its first two lines.
  char chave_paf[256] = "";
};
extern Opcoes opcoes;

// The model family of the printer (ecflocal_modelos), 0 until the first probe.
extern int32_t ecflocal_familia;
// 1 while the connection to the printer is open.
extern int32_t ecflocal_sessao_aberta;
// The last extended error number the mapping found in its table.
extern int32_t ecflocal_ultimo_erro_estendido;
// 1 once the application identification was programmed.
extern int32_t ecflocal_id_programado;

// The older models use the plain functions and RetornoImpressora; the CV0909
// models the functions ending in CV0909 and 9-digit coupon numbers; every
// other family the functions ending in MFD.
bool familia_antiga();
bool familia_cv0909();

// Slots of the maker's functions used so far (the slot table is in
// bematech2_vinculo.cpp).
enum Slot : int {
  kAbrePortaSerial = 0,
  kFechaPortaSerial = 1,
  kAberturaDoDia = 2,
  kAbreComprovanteNaoFiscalVinculado = 3,
  kAbreComprovanteNaoFiscalVinculadoMFD = 4,
  kAbreComprovanteNaoFiscalVinculadoCV0909 = 5,
  kAbreCupom = 6,
  kAbreCupomMFD = 7,
  kAbreCupomCV0909 = 8,
  kAbreRecebimentoNaoFiscalMFD = 9,
  kAbreRecebimentoNaoFiscalCV0909 = 10,
  kAbreRelatorioGerencialMFD = 11,
  kAbreRelatorioGerencialCV0909 = 12,
  kAcrescimos = 16,
  kAcrescimoDescontoItemMFD = 17,
  kAcrescimoDescontoItemCV0909 = 18,
  kAcrescimoDescontoSubtotalMFD = 19,
  kAcrescimoDescontoSubtotalCV0909 = 20,
  kCancelamentos = 25,
  kCancelaCupom = 26,
  kCancelaCupomMFD = 27,
  kCancelaCupomAtualCV0909 = 28,
  kCancelaCupomCV0909 = 29,
  kCancelaItemGenerico = 30,
  kCGC_IE = 32,
  kCNPJMFD = 33,
  kClicheProprietario = 34,
  kContadorComprovantesCredito = 42,
  kContadorCupomFiscal = 43,
  kContadorCupomFiscalMFD = 44,
  kContadorRelatoriosGerenciaisMFD = 46,
  kDadosUltimaReducao = 47,
  kDadosUltimaReducaoMFD = 48,
  kDadosUltimaReducaoCV0909 = 49,
  kDataHoraImpressora = 50,
  kDataMovimento = 51,
  kDescontos = 52,
  kEfetuaFormaPagamentoIndice = 53,
  kEfetuaFormaPagamentoIndiceDescricaoForma = 54,
  kEfetuaFormaPagamentoIndiceMFD = 55,
  kEfetuaFormaPagamentoIndiceCV0909 = 56,
  kEfetuaRecebimentoNaoFiscalMFD = 57,
  kEfetuaRecebimentoNaoFiscalCV0909 = 58,
  kFechaComprovanteNaoFiscalVinculado = 60,
  kFechaRecebimentoNaoFiscalMFD = 61,
  kFechaRecebimentoNaoFiscalCV0909 = 62,
  kFechaRelatorioGerencial = 63,
  kFechaRelatorioGerencialCV0909 = 64,
  kTerminaFechamentoCupom = 65,
  kTerminaFechamentoCupomCV0909 = 66,
  kFechamentoDoDia = 67,
  kFlagsFiscais = 68,
  kFlagsFiscais3MFD = 69,
  kGrandeTotal = 70,
  kHabilitaDesabilitaRetornoEstendidoMFD = 71,
  kIniciaFechamentoCupom = 75,
  kInscricaoEstadualMFD = 76,
  kInscricaoMunicipal = 77,
  kInscricaoMunicipalMFD = 78,
  kLeituraX = 92,
  kLeituraXSerial = 93,
  kMarcaModeloTipoImpressoraMFD = 94,
  kModeloImpressora = 99,
  kNumeroCaixa = 102,
  kNumeroCupom = 103,
  kNumeroCupomCV0909 = 104,
  kNumeroIntervencoes = 106,
  kNumeroOperacoesNaoFiscais = 107,
  kNumeroOperacoesNaoFiscaisCV0909 = 108,
  kNumeroReducoes = 109,
  kNumeroSerie = 110,
  kNumeroSerieMFD = 111,
  kNumeroSerieCV0909 = 112,
  kNumeroSubstituicoesProprietario = 114,
  kPercentualLivreMFD = 115,
  kProgramaHorarioVerao = 118,
  kProgramaHorarioVeraoCV0909 = 119,
  kProgramaIdAplicativoMFD = 120,
  kProgramaIdAplicativoCV0909 = 121,
  kReducaoZ = 122,
  kReducaoZCV0909 = 123,
  kReducoesRestantesMFD = 124,
  kReimpressaoNaoFiscalVinculadoMFD = 125,
  kReimpressaoNaoFiscalVinculadoCV0909 = 126,
  kRelatorioGerencial = 127,
  kRetornoImpressora = 128,
  kRetornoImpressoraMFD = 129,
  kRecebimentoNaoFiscal = 131,
  kRetornoAliquotas = 132,
  kSangria = 133,
  kSangriaCV0909 = 134,
  kSuprimento = 135,
  kSuprimentoCV0909 = 136,
  kSegundaViaNaoFiscalVinculadoMFD = 137,
  kSegundaViaNaoFiscalVinculadoCV0909 = 138,
  kSubTotal = 140,
  kSubTotalComprovanteNaoFiscalMFD = 141,
  kSubTotalizaCupomMFD = 142,
  kSubTotalizaRecebimentoMFD = 143,
  kTotalizaCupomMFD = 144,
  kTotalizaRecebimentoMFD = 145,
  kTabelaFormasPagamento = 146,
  kUltimoItemVendido = 147,
  kUsaComprovanteNaoFiscalVinculado = 148,
  kUsaRelatorioGerencialMFD = 149,
  kUsaRelatorioGerencialCV0909 = 150,
  kVendaBruta = 151,
  kVendeItem = 152,
  kVendeItemDepartamento = 153,
  kVendeItemCV0909 = 154,
  kVerificaAliquotasIss = 155,
  kVerificaEstadoGaveta = 156,
  kVerificaEstadoImpressora = 157,
  kVerificaFormasPagamento = 158,
  kVerificaFormasPagamentoMFD = 159,
  kVerificaModoOperacao = 161,
  kVerificaTotalizadoresNaoFiscais = 166,
  kVerificaTotalizadoresNaoFiscaisMFD = 167,
  kVerificaTotalizadoresNaoFiscaisCV0909 = 168,
  kVerificaTotalizadoresParciais = 169,
  kVerificaTotalizadoresParciaisMFD = 170,
  kVerificaZPendente = 171,
  kVersaoFirmware = 172,
  kVersaoFirmwareMFD = 173,
  kVersaoFirmwareCV0909 = 174,
};
constexpr int kSlots = 175;

// The maker's full name of a slot's function ("Bematech_FI_<name>").
const char* nome_funcao(int slot);

// Binds the function of a slot: 0, or 20900 and up.
int ecflocal_pega_funcao(void** funcao, int slot);

template <typename Assinatura>
int vincula(int slot, Assinatura** funcao) {
  return quadro2::vincula_com(ecflocal_pega_funcao, slot, funcao);
}

// Opens the connection and probes the model on first use: 0, 40 (port not
// opened), 39 (model unknown or not answered) or a binding code.
int ecflocal_garante_sessao();

// Five model bytes: columns, then b1..b4 of the version answer.
constexpr int kBytesModelo = 5;
// Model probe; with mapeado the maker's result goes through the mapping.
// 0, 39 or a binding code.
int ecflocal_le_modelo(unsigned char* modelo, int mapeado);

// The interface code of a maker's result, kept in FPBEMATECH2_ultima_falha.
int ecflocal_mapeia_erro(int valor, const char* nome);

// Closes the port (FechaPortaSerial) when the connection is open and clears
// the flag.
void ecflocal_fecha_sessao();

// Field n of a '|' or ',' separated answer, at most maximo characters; "0"
// when there is no such field.
void ecflocal_dado_coletado(char* saida, const char* resposta, int maximo, int n, int pula, int campos);

int ecflocal_abertura_do_dia(int indice, const char* valor);
int ecflocal_programa_id_aplicativo(const char* texto);
int ecflocal_verifica_sensor_papel(int modo);
int ecflocal_le_estado_papel(int modo);
int ecflocal_ultimo_item_vendido(int* numero);
// The current COO as digits (6, or 9 on the CV0909 models).
int ecflocal_le_coo(char* coo, std::size_t tamanho);

// A maker's answer written into the caller's room: leave it plenty (the
// largest, the older models' payment-form table, is 50 entries of 58).
constexpr std::size_t kTamResposta = 4096;

// One call of a slot's function that answers one text: the session, the
// binding, the call and the mapping, logged under bit 4 with the answer. The
// answer is emptied first.
int le_texto(int slot, char* resposta);

// FlagsFiscais (logged under bit 4): bit values of the fiscal flags.
int le_flags_fiscais(short* flags);
constexpr short kFlagCupomAberto = 0x01, kFlagCupomTotalizado = 0x02, kFlagDiaFechado = 0x08,
                kFlagSemCancelamento = 0x20;

// State, sensors, configuration and tables (bematech2_estado.cpp).
// The state code of the printer and its document, read until it answers
// (a binding failure, which never heals in the process, ends the wait).
int le_estado_do_ecf(unsigned char* estado);
// Codes of le_estado_do_ecf.
enum Estado : unsigned char {
  kEstadoSemMovimento = 1,
  kEstadoLivre = 2,
  kEstadoCupomAberto = 3,
  kEstadoNaoFiscal = 4,
  kEstadoVinculado = 5,
  kEstadoCupomTotalizado = 6,
  kEstadoRelatorio = 9,
  kEstadoDiaFechado = 51,
  kEstadoIncoerente = 52,
};
int le_fabricacao();
int le_configuracao(unsigned char* cfg);
// The name of payment form `indice` (0-based) into nome (17 bytes).
int le_forma_de_pagamento(int indice, char* nome);
// Field n of a comma-separated answer, at most `maximo` characters, into
// saida; false when the answer ends before it.
bool ecflocal_campo_da_lista(char* saida, const char* lista, int n, int maximo);

// Payment records and simulated non-fiscal indexes (bematech2_pagamentos.cpp).
// 1 when the driver registers the non-fiscal index without a printer document.
int ecflocal_cnf_simulado(int indice);
// Appends a payment record with the printer's current COO; the caller marks
// the block changed.
void ecflocal_guarda_pagamento(int indice, const char* forma, const char* valor);

// The fiscal sale (bematech2_venda.cpp), for the frame's roles and the
// repetition.
int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);
int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* aliquota);
int canc_anterior();
int canc_cupom();
int canc_it_posic(int posicao);
int desc_item_pos(int posicao, const char* valor);
int acresc_item_pos(int posicao, const char* valor);
int desconto_subtot(const char* valor);
int acresc_subtot(const char* valor);
int fim_venda();
int forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);
int guarda_subtotal(const char* texto);
int imprime_total(const char* texto);

// Non-fiscal documents and management reports (bematech2_documentos.cpp).
int fim_cnf();
int abre_relatorio();
int cnfcd_segunda_via();
// Sends the pending lines of a report or linked receipt as one text: 0 (also
// when there are none, or while a send is under way), or the failure with
// the lines kept for the next send.
int ecflocal_dispara_impressao_linhas();
// Drops the pending lines (when they cannot be sent).
void esvazia_pendentes();

// The fiscal-memory and detail-memory readings (bematech2_memorias.cpp).
extern const quadro2::Memorias kMemorias;
// The registers of the electronic fiscal file (bematech2_atocotepe.cpp).
extern const quadro2::Registros kRegistros;

// X and Z readings and the clock (bematech2_leituras.cpp): the frame's roles.
int leitura_x();
int pode_reduzir();
int programa_verao(int entrar);

}  // namespace bematech2

#endif
