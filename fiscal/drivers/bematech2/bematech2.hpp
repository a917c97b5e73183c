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
  kDataHoraImpressora = 50,
  kDataMovimento = 51,
  kFlagsFiscais = 68,
  kHabilitaDesabilitaRetornoEstendidoMFD = 71,
  kModeloImpressora = 99,
  kNumeroCupom = 103,
  kNumeroCupomCV0909 = 104,
  kProgramaIdAplicativoMFD = 120,
  kProgramaIdAplicativoCV0909 = 121,
  kRetornoImpressora = 128,
  kRetornoImpressoraMFD = 129,
  kUltimoItemVendido = 147,
  kVerificaEstadoImpressora = 157,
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
  void* f = nullptr;
  int r = ecflocal_pega_funcao(&f, slot);
  *funcao = reinterpret_cast<Assinatura*>(f);
  return r;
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

// Operations of the readings, reports and tables that the session uses and
// whose bodies are not in this driver yet: they answer 15.
int leitura_x();
int abre_relatorio();
int le_forma_de_pagamento(int indice, char* nome);

}  // namespace bematech2

#endif
