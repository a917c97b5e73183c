// What every Epson operation of libyvfpepson2 relies on: the persistent
// block's layout, the driver's options, the model and its call generation,
// the binding of the maker's functions by slot, the connection, the mapping
// of the maker's errors to interface codes and the reading of its replies.
#ifndef YV_EPSON2_HPP
#define YV_EPSON2_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "fpepson2.h"
#include "quadro2.hpp"

namespace epson2 {

// The persistent block, a stored format: its offsets never change.
struct __attribute__((packed)) Pagamento {
  uint32_t indice;
  char valor[14];
};

struct __attribute__((packed)) ecflocal_bloco {
  unsigned char linhas_publicit[8][53];
  unsigned char linhas_descritivo[4][53];
  unsigned char livres[17];
  uint8_t n_pagamentos;
  uint8_t n_pagamentos_cupom;
  Pagamento pagamentos[20];
  struct __attribute__((packed)) {
    char codigo[15];
    char descricao[234];
    char quantidade[8];
    char unidade[4];
    char preco[14];
    char aliquota[4];
  } ecfaux_args_item;
  struct __attribute__((packed)) {
    uint32_t indice;
    char valor[14];
    char texto1[52];
    char texto2[52];
  } ecfaux_args_pagamento;
  char cliente_cpf_cnpj[21];
  char cliente_nome[31];
  char cliente_endereco[80];
  char linhas_pendentes[766];
  uint8_t pendentes_extra;
  int32_t rep_posicao;
  int32_t verao_pendente;
  int32_t rep_tipo_relatorio;
  int32_t rep_indice_cnf;
  char rep_valor[14];
  unsigned char total_pago[8];
  uint8_t doc_aberto;
  uint8_t estado_dia;
};

extern ecflocal_bloco ecflocal_d;

// The options "FPEPSON1_<key>".
struct Opcoes {
  int32_t acerta_relogio = 0;
  int32_t autent_por_cima = 0;
  int32_t ativa_log = 0;
  int32_t ativa_transmissao_sefaz = 0;
  int32_t codprod_sem_zeros_esquerda = 0;
  int32_t desativa_corte_em_documento = 0;
  int32_t gaveta_fechada = 0;
  int32_t maximo_de_itens = 0;
  int32_t multiplic = 0;
  int32_t papel = 0;
  int32_t regitem_1linha = 0;
  int32_t tipo_barscan = 0;
  int32_t altura_barscan = 64;
  int32_t largura_barscan = 2;
  int32_t proibe_barscan = 0;
};
extern Opcoes opcoes;

// 1 while the maker's port is open.
extern int32_t epson_sessao_aberta;
// Decimals of quantities and of money values on the printer, 0 until read.
extern int32_t casas_quantidade;
extern int32_t casas_valor;
// The rounding the TM-H6000 FBIII, TM-T81 FBIII and TM-T88 FBIII report
// (1 by default).
extern int32_t arredonda_fabricacao;

// The SCU generation of calls is used exactly for the TM-T800F and
// TM-T900F; every other model, and an unknown one, uses the first.
bool geracao_scu();
// The models with the item sale "_AD" and discounts by position of the
// first generation.
bool modelo_fabricacao();

// Slots of the maker's functions used so far (the name table is in
// epson2_vinculo.cpp).
enum Slot : int {
  kAbrirPorta = 0,
  kFecharPorta = 1,
  kSysLog = 2,
  kImpressoraAbrirGaveta = 3,
  kScuImpressoraAbrirGaveta = 4,
  kAutenticarImprimir = 5,
  kAutenticarReimprimir = 6,
  kScuCancelaCupomFiscalNaoFiscal = 7,
  kChequeCancelarImpressao = 8,
  kChequeConfigurarMoeda = 9,
  kChequeEjetarEndosso = 10,
  kChequeEndossoEstacaoCFG = 11,
  kChequeImprimirEX = 12,
  kChequeLerMICR = 13,
  kFiscalCancelarCupom = 14,
  kScuFiscalCancelarCupom = 15,
  kFiscalCancelarItem = 16,
  kScuFiscalCancelarItem = 17,
  kImpressoraCortarPapel = 18,
  kScuImpressoraCortarPapel = 19,
  kConfigHorarioVerao = 21,
  kConfigAliquota = 22,
  kScuConfigAliquota = 23,
  kScuConfigHorarioVerao = 25,
  kObterDadosImpressora = 28,
  kObterDadosUsuario = 29,
  kDescontoAcrescimoItem = 30,
  kDescontoAcrescimoItemEX = 31,
  kScuDescontoAcrescimoItem = 32,
  kDescontoAcrescimoSubtotal = 33,
  kScuDescontoAcrescimoSubtotal = 34,
  kFiscalAbrirCupom = 35,
  kScuFiscalAbrirCupom = 36,
  kFiscalFecharCupom = 37,
  kFiscalImprimirMensagem = 39,
  kFiscalPagamento = 40,
  kScuFiscalPagamento = 41,
  kFiscalVenderItem = 42,
  kFiscalVenderItemAD = 43,
  kScuFiscalVenderItem = 44,
  kNaoFiscalAbrirCcd = 45,
  kScuNaoFiscalAbrirCcd = 46,
  kNaoFiscalAbrirComprovante = 47,
  kScuNaoFiscalAbrirComprovante = 48,
  kNaoFiscalAbrirRelatorio = 49,
  kScuNaoFiscalAbrirRelatorio = 50,
  kNaoFiscalCancelarComprovante = 51,
  kNaoFiscalSangria = 52,
  kNaoFiscalFecharCcd = 55,
  kNaoFiscalFecharComprovante = 56,
  kScuNaoFiscalFecharComprovante = 57,
  kNaoFiscalFecharRelatorio = 58,
  kScuNaoFiscalFecharCcdRg = 59,
  kNaoFiscalFundoTroco = 60,
  kNaoFiscalNovaViaCcd = 61,
  kScuNaoFiscalNovaViaCcd = 62,
  kNaoFiscalImprimirLinha = 64,
  kNaoFiscalImprimirLinhaEX = 65,
  kNaoFiscalImprimirCodigoBarras = 67,
  kNaoFiscalReimprimirCcd = 68,
  kNaoFiscalPagamento = 69,
  kScuNaoFiscalReimprimirCcd = 70,
  kScuNaoFiscalSangriaFundoTroco = 71,
  kNaoFiscalVenderItem = 72,
  kScuNaoFiscalVenderItem = 73,
  kObterArredondaTruncaFabricacao = 74,
  kObterCaracteresLinha = 79,
  kObterCasasDecimais = 80,
  kObterChaveBuscaCfe = 81,
  kObterClicheUsuarioEX = 82,
  kObterContadores = 83,
  kScuObterDados = 84,
  kObterDadosJornada = 85,
  kObterDadosUltimaRZ = 87,
  kObterDataHoraJornada = 88,
  kObterDescontoIss = 89,
  kObterEstadoCupom = 90,
  kObterEstadoHorarioVerao = 91,
  kObterEstadoImpressora = 92,
  kObterEstadoMFD = 94,
  kObterGT = 95,
  kObterHoraRelogio = 96,
  kObterInformacaoUltimoDocumento = 97,
  kObterNumeroEcfLoja = 98,
  kObterNumeroUltimoItem = 99,
  kObterNumeroUsuario = 100,
  kObterTabelaAliquotas = 102,
  kObterTabelaNaoFiscais = 103,
  kObterTabelaPagamentos = 104,
  kObterTotalAcrescimos = 105,
  kObterTotalBruto = 106,
  kObterTotalCancelado = 107,
  kObterTotalDescontos = 108,
  kObterVendaBruta = 110,
  kObterVersaoSWBasicoEX = 111,
  kRelatorioFiscalAbrirJornada = 112,
  kRelatorioFiscalLeituraX = 116,
  kScuRelatorioFiscalLeituraX = 117,
  kRelatorioFiscalRZ = 118,
  kScuRelatorioFiscalRZEX = 119,
};
constexpr int kSlots = 120;

// The maker's full name of a slot's function ("EPSON_<name>"); null for a
// slot without one.
const char* nome_funcao(int slot);

// Binds the function of a slot: 0, or 20900 and up.
int epson_pega_funcao(void** funcao, int slot);

template <typename Assinatura>
int vincula(int slot, Assinatura** funcao) {
  return quadro2::vincula_com(epson_pega_funcao, slot, funcao);
}

// ---- Replies of the maker's library ----

// Room for one text the maker's library writes; leave it plenty, it writes
// without being told the size.
constexpr std::size_t kTamResposta = 4096;

// One text output of a maker's call, read only within the text received: a
// position past its end reads as a blank, never as a byte beyond it.
class Resposta {
 public:
  Resposta() { buf_[0] = '\0'; }
  // Where the maker's library writes.
  char* dados() { return buf_; }
  // The text, NUL-terminated within the room whatever the library wrote.
  const char* texto() {
    buf_[kTamResposta - 1] = '\0';
    return buf_;
  }
  std::size_t tamanho();
  // Character i, or a blank past the end of the text.
  char em(std::size_t i);
  // n characters from ini, blanks past the end of the text.
  std::string trecho(std::size_t ini, std::size_t n);
  // The decimal value of n characters from ini, all of them there and
  // digits (at most 9: an int holds them); nothing otherwise, which is the
  // printer's answer cut short or another field, never a smaller number.
  std::optional<int> numero(std::size_t ini, std::size_t n);
  // The n digits from ini of a fixed-layout reply, all of them there and
  // digits, in a run of adjacent digit fields that ends at fim (ini + n for
  // a field alone, 0 meaning that) with no digit at fim: a field the
  // printer gave longer shifts the run past fim and is refused, never read
  // as the number of its first digits.
  std::optional<std::string> digitos(std::size_t ini, std::size_t n, std::size_t fim = 0);
  // The text from position i on (empty past its end).
  const char* desde(std::size_t i);

 private:
  char buf_[kTamResposta];
};

// The four outputs of "EPSON_Obter_Estado_ImpressoraEX": s1 and s2 rows of
// '0'/'1' flags, the four-hex error of the last call, s4.
struct Status {
  Resposta s1, s2, erro, s4;
};

// A status read: the binding's code, else the maker's own result, never
// mapped.
struct LeituraStatus {
  int vinculo = 0;
  int valor = 0;
  bool ok() const { return vinculo == 0 && valor == 0; }
  int resultado() const { return vinculo != 0 ? vinculo : valor; }
};
// Reads the status (slot 92, logged under bit 4); the session is open.
LeituraStatus le_status(Status& s);

// ---- Session, mapping, model ----

// Opens the maker's port when it is not open: 0, 40 (not opened) or a
// binding code.
int epson_garante_sessao();
// Closes the port when it is open and clears the flag.
void epson_fecha_sessao();

// The interface code of a maker's result, kept in FPEPSON2_ultima_falha.
int epson_mapeia_erro(int valor, const char* nome);
// The code a table row gave: kept in FPEPSON2_ultima_falha; a dropped line
// (40) closes the connection, with 5 s for the printer when it was open.
int epson_resultado_mapeado(int codigo);

// Field k of a '|'-separated reply after `pula` further separators, at most
// `maximo` characters; "0" when k is not below `campos`.
void epson_pega_campo(char* destino, const char* resposta, int maximo, int k, int pula, int campos);
// The same over a text kept from a reply.
std::optional<std::string> epson_digitos(std::string_view texto, std::size_t ini, std::size_t n, std::size_t fim = 0);
// The first generation's counters record: ten counters of 6 digits side by
// side. n digits at posicao of it, the record whole.
constexpr std::size_t kTamContadores = 60;
std::optional<std::string> epson_contador(std::string_view contadores, std::size_t posicao, std::size_t n = 6);
// The ECF number, the first 3 of the 7 digits of "EPSON_Obter_Numero_ECF_Loja"
// (the store's 4 after it).
std::optional<std::string> epson_numero_ecf(Resposta& r);
// Field k of an SCU reply as a number of 1 to `maximo` digits, whole: a
// field with another character, empty or longer is none.
std::optional<std::string> epson_campo_numerico(const char* resposta, int k, int maximo);

// The model record: line width, the four bytes of the model's row, and the
// printer data the model was read from.
struct RegistroModelo {
  unsigned char colunas = 0;
  unsigned char bytes[4] = {};
  Resposta dados;
};
// Identifies the printer: sets FPEPSON2_modelo_ecf and FPEPSON2_colunas_ecf.
// 0, 39 (any failure, the record filled as far as read) or the session's
// failure.
int epson_identifica_modelo(RegistroModelo& modelo);
// Offsets of the printer data.
constexpr std::size_t kDadosMarca = 40, kDadosModelo = 60, kDadosFirmware = 100, kLarguraNomeModelo = 20;

// One call of a slot's function that answers one text, the session open
// first and the result mapped; logged under bit 4 with the answer.
int le_texto(int slot, Resposta& r);
// The log line of a call that answers texts: "<name>(<t1>,<t2>...)=<v>.".
void loga_textos(int slot, std::initializer_list<const char*> textos, int valor);
// One call of a slot's function that answers several texts, as le_texto.
template <typename... Saidas>
int le_textos(int slot, Saidas&... saidas) {
  int v = quadro2::chama_fornecedor<int(decltype((void)saidas, static_cast<char*>(nullptr))...)>(
      slot, [&](auto f) { return f(saidas.dados()...); });
  loga_textos(slot, {saidas.texto()...}, v);
  return v;
}
// The generic SCU query group/item (slot 84), mapped and logged under bit 4.
int scu_obter_dados(const char* grupo, const char* item, Resposta& r);

int epson_le_casas_decimais();
// "EPSON_Obter_Contadores" (slot 83), the session open first.
int epson_le_contadores(Resposta& r);
// The printer's current COO as digits.
int epson_le_coo(char* coo, std::size_t tamanho);
// 0 paper, 11 out (or near its end when strict), or the status read's own
// failure.
int epson_verifica_papel(int estrito);
// 0 only when a non-fiscal receipt is open (coupon state '5'); else 1.
int epson_estado_cupom();
// The periodic check's reading of the status: paper (strict with `papel`
// nonzero), 71 mechanism, 12 failure state, else 0.
int verifica_status_periodico(Status& s, int papel);
int epson_le_numero_ultimo_item(int* n);
// Waits until the document sensors show the slip taken out, with the
// operator's notice; a status that cannot be read ends the wait after 5 s.
void epson_espera_retirar_documento();
// 1 when the cheque position marker "poscheque.dat" exists.
int epson_existe_posicao_cheque();

// Scales a value of the interface (2 decimals) to the printer's value
// decimals into *saida: 0, 1 for decimals other than 2 or 3, 2 for a text
// that is not digits. The decimals are read first while unknown;
// com_quantidade also requires 3 quantity decimals.
int escala_valor(const char* valor, std::string* saida, bool com_quantidade);
// A digit text (null counts as empty) whose value is 0.
bool valor_zero(const char* texto);

// ---- State and tables (epson2_estado.cpp) ----

// The state code, read until the printer answers (a binding failure ends
// the wait).
int le_estado_do_ecf(unsigned char* estado);
// Codes of le_estado_do_ecf.
enum Estado : unsigned char {
  kEstadoSemDia = 1,
  kEstadoLivre = 2,
  kEstadoCupom = 3,
  kEstadoNaoFiscal = 4,
  kEstadoVinculado = 5,
  kEstadoCupomTotal = 6,
  kEstadoCupomFim = 7,
  kEstadoRelatorio = 9,
};
// The state read succeeded with one of the codes.
bool estado_em(std::initializer_list<unsigned char> estados);
int le_fabricacao();
int le_configuracao(unsigned char* cfg);
int le_tributacao(int indice, registro_aliquota* registro);
// Row k (0..19) of the payment-form table, 44 characters, into linha.
int epson_le_forma_pagamento(int k, std::string* linha);
// Applies "EPSALIQ.CFG" (after a Z reduction): 0, 44, 81, 83 or the failure
// of the last rate programmed.
int epson_le_arqconfig_aliquotas();
// Programs a rate of kind 0 (ICMS) or 20 (ISS) given as "dd.dd".
int epson_programa_aliquota(int tipo, const char* taxa);

// ---- The fiscal sale (epson2_venda.cpp), for the frame's roles ----

int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);
int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* aliquota);

// The long item description: the text without its leading digits and
// blanks, then each stored descriptive line, each padded to the first line's
// width and past it to whole lines of the printer; at most 233 characters.
std::string epson_monta_descricao_longa(const char* descricao, int largura);

// Text fields of the maker's arguments: laid into a field of the width
// (ecfaux_insere_campo flags), right-aligned zero-filled, normalised to n.
std::string campo(const char* texto, int flags, int largura);
std::string zeros(const std::string& texto, int largura);
std::string normaliza(const char* texto, int n);
// A call without arguments or with one text, mapped and logged under bit 4.
int chama_sem_argumentos(int slot);
int chama_texto(int slot, std::string texto);
// Promotional line k as the closing message carries it.
std::string linha_da_mensagem(int k);

// A document the maker opens with the consumer's data, in each generation.
struct AberturaCliente {
  int slot, slot_scu;
  const char *nome, *nome_scu;
};
// Formats the consumer texts and opens the document (the session open):
// the first generation splits the address in two lines and takes the mode
// (0: 1 when every text is blank, else 2), the SCU one cuts the tax id to
// 14 characters. 1 when the texts cannot be formatted.
int abre_com_cliente(const AberturaCliente& a, const char* cpf_cnpj, const char* nome, const char* endereco,
                     unsigned modo);

// ---- Documents (epson2_documentos.cpp) ----

// The closing of a non-fiscal receipt, which the fiscal closing runs instead
// when the printer has one open.
int fim_cnf();
// Prints the pending report and linked-receipt lines: 0 (also when nothing
// is pending or a print is already running), 44 or the print's failure.
int epson_dispara_impressao_linhas();
// Drops the pending lines (when they cannot be sent).
void limpa_pendentes();

// The fiscal-memory and detail-memory readings (epson2_memorias.cpp).
extern const quadro2::Memorias kMemorias;
// The registers of the electronic fiscal file (epson2_atocotepe.cpp).
extern const quadro2::Registros kRegistros;

// ---- Readings (epson2_leituras.cpp) ----

// The X reading, also at the day's opening with ECF_INICIO_DIA_COM_LX.
int leitura_x();
// The daylight-saving switch (1 enter, 0 leave): at once on the SCU models;
// the first generation records it for the next Z reduction and switches at
// once when asked again while it is pending.
int epson_horario_verao(int entrar);
// 1 when a Z reduction may be made now (also when the printer cannot tell).
int epson_pode_reduzir();
// The Z reduction.
int reducao_z();
// The Z counter (CRZ) of the printer.
int epson_le_contador_reducao_z(int* crz);

}  // namespace epson2

#endif
