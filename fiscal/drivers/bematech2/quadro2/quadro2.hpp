// The second-generation driver frame as the brand code sees it: the brand's
// constant record and its routines by role, which each driver defines once
// (quadro2::valores(), quadro2::marca()), and the frame's services that the
// brand operations are built from. The frame's objects are linked whole into
// each driver, so its ECFIF_* exports land in every driver from this source.
#ifndef YV_QUADRO2_HPP
#define YV_QUADRO2_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "auxiliares.hpp"
#include "auxiliares_vinculo.hpp"
#include "ecfaux.hpp"
#include "quadro2.h"
#include "rotinas.hpp"

namespace quadro2 {

// The ecfaux_* helpers every frame builds in, described by this frame's
// ecfaux::perfil() from the brand's values: quadro2::ecfaux_insere_campo and
// the others reach them.
using namespace ecfaux;

// ---- What a driver defines ----

// The driver's own ECFIF_* operations that the frame runs (ECFIF_repete,
// ECFIF_apenas_versao, ECFIF_pega_configuracao, ECFIF_le_info). Null where
// the driver has none: the repetition then does nothing, the others answer 15.
struct Operacoes {
  int (*abre)() = nullptr;                                                                    // 1
  int (*abre_com_relat)() = nullptr;                                                          // 2
  int (*c85_abrir_relatorio)(int tipo) = nullptr;                                             // 3
  int (*abre_gaveta)() = nullptr;                                                             // 4
  int (*canc_anterior)() = nullptr;                                                           // 5
  int (*canc_cupom)() = nullptr;                                                              // 6
  int (*canc_it_posic)(int posicao) = nullptr;                                                // 7
  int (*desc_item_pos)(int posicao, const char* valor) = nullptr;                             // 8
  int (*acresc_item_pos)(int posicao, const char* valor) = nullptr;                           // 9
  int (*desconto_subtot)(const char* valor) = nullptr;                                        // 10
  int (*acresc_subtot)(const char* valor) = nullptr;                                          // 11
  int (*cnf_vinculado)() = nullptr;                                                           // 12
  int (*copia_de_cnf_vinculado)() = nullptr;                                                  // 13
  int (*fim_cnf)() = nullptr;                                                                 // 15
  int (*fim_cnf_vinc)() = nullptr;                                                            // 16
  int (*fim_relat)() = nullptr;                                                               // 17
  int (*fim_venda)() = nullptr;                                                               // 18
  int (*forma_de_pagamento)(int indice, const char* valor, const char* t1, const char* t2) = nullptr;  // 19
  int (*guarda_subtotal)(const char* texto) = nullptr;                                        // 20
  int (*imprime_total)(const char* texto) = nullptr;                                          // 21
  int (*inicia_cnf)(int indice) = nullptr;                                                    // 22
  int (*le_fabricacao)() = nullptr;                                                           // 24
  int (*le_relogio)() = nullptr;                                                              // 25
  int (*leitura_x)() = nullptr;                                                               // 26
  int (*leitura_x_com_relat)() = nullptr;                                                     // 27
  int (*leitura_x_pela_serial)() = nullptr;                                                   // 28
  int (*registra_em_cnf)(int indice, const char* valor) = nullptr;                            // 29
  int (*reducao_z)() = nullptr;                                                               // 31
  int (*reducao_z_com_relat)() = nullptr;                                                     // 32
  int (*versao)() = nullptr;                                                                  // 33
  int (*le_configuracao)(unsigned char* cfg) = nullptr;
  int (*le_info_modo)(char* buffer, int item, int modo) = nullptr;
  // The management report that the readings with a report open after them.
  int (*abre_relatorio)() = nullptr;
};

// The brand's readings of the fiscal memory (MF) and the detail memory (MFD)
// behind the frame's entries; the frame checks the arguments first, signs
// or puts the brand's fixed file in place of the POS's one and sets the
// count (quadro2_arquivos.hpp).
struct Memorias {
  // The printed fiscal-memory reading by date (else by reductions), complete
  // (else simplified).
  int (*mf_le)(const char* faixa, bool por_data, bool completa);
  // The same reading into the file arquivo_mf; modo 1 complete.
  int (*mf_em_disco)(const char* faixa, bool por_data, int modo);
  const char* arquivo_mf;
  // The MFD mirror by date (else by COO) into arquivo_espelho.
  int (*espelho_mfd)(const char* faixa, bool por_data);
  const char* arquivo_espelho;
  // The legal MFD file by date into arquivo_legal (the session open).
  int (*arquivo_mfd_por_data)(const char* inicio, const char* fim, int tipo);
  const char* arquivo_legal;
  // The legal file of a kind, where the brand writes each kind under a name
  // of its own (null: arquivo_legal for every kind).
  const char* (*arquivo_legal_do_tipo)(int tipo) = nullptr;
};

// The brand's register files of the electronic fiscal file: the block a
// session keeps for the model group in force (its size tells the group),
// and the register of one type into the file, the block laid out for that
// group (0, or the builder's failure; 15 for a type the brand refuses).
struct Registros {
  std::size_t (*tamanho_do_bloco)();
  int (*gera)(void* bloco, const char* registro, const char* arquivo);
};

// The count of a reading into a file, when the POS asked for it: 0.
void zera_contagem(int* quantos);

// Binds the function of a brand's slot through the brand's binder (0, or
// 20900 and up), typed as the caller calls it.
template <typename Assinatura>
int vincula_com(int (*pega_funcao)(void**, int), int slot, Assinatura** funcao) {
  void* f = nullptr;
  int r = pega_funcao(&f, slot);
  *funcao = reinterpret_cast<Assinatura*>(f);
  return r;
}

// The brand's constant values.
struct Valores {
  const char* biblioteca;           // the maker's library file
  const char* tag;                  // its binder tag
  int slots;                        // function slots of the binder
  const char* prefixo_fornecedor;   // of the maker's function names
  const char* arquivo_coo_inicial;  // in the working directory
  int tam_linha;                    // bytes of a line-table entry
  int max_descricao_longa;          // characters of a long item description
  int largura_unidade;              // characters of the item unit
  int32_t* colunas_ecf;             // <brand>_colunas_ecf, 0 until the model is known
  int32_t* ultima_falha;            // <brand>_ultima_falha
  char* unidade_do_item;            // <brand>_unidade_do_item
  // The refused operations (ECFIF_final_nao_icms, ECFIF_canc_desconto) log an
  // entry "..." line and a result line instead of one line.
  bool loga_resultado_das_recusas;
  // ECFIF_inicio_venda clears and sets repetition code 23 itself (the brand's
  // inicia_cf does not).
  bool inicio_venda_repete;
  Bloco bloco;
  Operacoes operacoes;
  // Tries of ECFIF_entra_verao and ECFIF_sai_verao.
  int tentativas_verao = 1;
  // The memory readings; null: the frame's entries answer 15.
  const Memorias* memorias = nullptr;
  // The register files; null: no register is written (15).
  const Registros* registros = nullptr;
  // Seconds between the tries of the item-count reader.
  int espera_itens = 20;
  // Whether a report refused after the X reading of ECFIF_leitura_x_com_relat
  // still counts as success (logged "tratado como OK"), as after the opening
  // and the Z reduction; otherwise the refusal is the result.
  bool relatorio_apos_x_tolerado = false;
};

// The brand routines the frame reaches by role.
class Marca {
 public:
  // Opens the connection to the printer when it is not open: 0 or a code.
  virtual int garante_sessao() = 0;
  // Binds the maker's function of a slot: 0, or 20900 and up.
  virtual int pega_funcao(void** funcao, int slot) = 0;
  // The maker's full name of a slot's function (for the logs).
  virtual const char* nome_funcao(int slot) = 0;
  // The interface code of a maker's result.
  virtual int mapeia_erro(int valor, const char* nome) = 0;
  // The printer's current COO as digits, the session opened first; 0 or the
  // failure (not logged).
  virtual int le_coo(char* coo, std::size_t tamanho) = 0;

  // Roles of the documents: 15 while the driver has no body for them.
  virtual int inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);
  virtual int registra_item(const char* codigo, const char* descricao, const char* quantidade,
                            const char* unidade, const char* preco, const char* aliquota);
  virtual int cnfcd_segunda_via();
  // The number of the last item sold.
  virtual int le_numero_de_itens(int* n);
  // Roles of the readings: 1 when a Z reduction may be made now (1 while
  // the driver cannot tell), and the daylight-saving switch (1 enter, 0
  // leave; 15 while the driver has none).
  virtual int pode_reduzir();
  virtual int programa_verao(int entrar);

 protected:
  ~Marca() = default;
};

const Valores& valores();
Marca& marca();

// Defines the data and accessors that carry the brand's prefix, the version
// text, the protocol buffer pointer and the block descriptor, in the driver's
// own source:
//   QUADRO2_DADOS_DA_MARCA(FPBEMATECH2, 3, "ECFIF 1.1.6", g_buffer, ecflocal_d)
#define QUADRO2_DADOS_DA_MARCA(P, TAM_UNIDADE, VERSAO, BUFFER, BLOCO)                         \
  extern "C" {                                                                                \
  int32_t P##_colunas_ecf = 0;                                                                \
  int32_t P##_tipo_relger = 1;                                                                \
  int32_t P##_ultima_falha = 0;                                                               \
  char P##_unidade_do_item[TAM_UNIDADE] = "UN";                                               \
  int32_t* P##_aponta_colunas_ecf(void) { return &P##_colunas_ecf; }                          \
  int32_t* P##_aponta_tipo_relger(void) { return &P##_tipo_relger; }                          \
  int32_t* P##_aponta_ultima_falha(void) { return &P##_ultima_falha; }                        \
  char* P##_aponta_unidade_do_item(void) { return P##_unidade_do_item; }                      \
  char ECFIF_texto_id_versao[13] = VERSAO;                                                    \
  char* ECFIF_buffer_protocolo = BUFFER;                                                      \
  ECFIF_nvmem_desc ECFIF_nvmem = {&BLOCO, static_cast<uint16_t>(sizeof BLOCO), 2, 0};         \
  }

// ---- Logging ----

// FPLOG_modo bits.
constexpr uint8_t kLogEntrada = 32;     // entries, retries, collected fields
constexpr uint8_t kLogSaida = 16;       // results, tolerated failures, files
constexpr uint8_t kLogEspera = 8;       // waits
constexpr uint8_t kLogFornecedor = 4;   // maker's calls with their arguments
constexpr uint8_t kLogVinculo = 2;      // binding failures
constexpr uint8_t kLogBruto = 1;        // raw maker's results and mapping

// One line on the fiscal-printer log when the bit is set: the log line of
// every fiscal driver.
using rotinas::log_ligado;
using rotinas::loga;

// ---- The call skeleton ----

// The code of the operation that ECFIF_repete runs again (0 none); not in
// the persistent block, so it does not survive a restart.
extern int32_t ecfaux_codigo_repete;

// Steps 3 to 5 of the skeleton: the session, the binding of the slot and the
// call of `chamada` with the function cast to Assinatura*, its result mapped
// by the brand. *valor receives the raw result when given.
template <typename Assinatura, typename Chamada>
int chama_fornecedor(int slot, Chamada&& chamada, int* valor = nullptr) {
  Marca& m = marca();
  int r = m.garante_sessao();
  if (r != 0) return r;
  void* f = nullptr;
  r = m.pega_funcao(&f, slot);
  if (r != 0) return r;
  int v = chamada(reinterpret_cast<Assinatura*>(f));
  if (valor != nullptr) *valor = v;
  return m.mapeia_erro(v, m.nome_funcao(slot));
}

// Steps 7 and 8: logs "<nome>()=<r>." and keeps the repetition code on a
// failure; answers r.
int termina(const char* nome, int resultado, int codigo_repete);

// The date and time texts for a Z reduction from the printer's clock, read
// by le_relogio into ECFIF_retornado and moved toward the computer's, at
// most 293 s: a minute either way is left alone; a printer ahead is waited
// for first (with the operator's notice) so that its new time does not fall
// before the time it showed. rele_apos_espera reads the clock again after
// the wait; the date is DDMMYY, or DDMM20YY com_seculo. 0, the clock read's
// failure or 30 for an answer too short.
int data_hora_da_reducao(int (*le_relogio)(), bool rele_apos_espera, bool com_seculo, std::string& data,
                         std::string& hora);

// 1 while a Z reduction that ECFIF_rz_sem_esperar put off waits for
// ECFIF_espera_terminar_reducao; not persistent. The information readers
// count it in the reduction counter.
extern int32_t ecflocal_rz_adiada;

// ---- Binding ----

// Binds one maker's function through the set in *celula (created on first
// use); binding failures are logged under bit 2. 0, 20900 or 20900 + the
// binder's code.
int ecfaux_pega_funcao(void** funcao, DYNBIND_ctrl** celula, int slots, const char* tag,
                       const char* biblioteca, int slot, const char* nome);
// Destroys the set and clears the cell when it is set.
void ecfaux_destroi_biblioteca(DYNBIND_ctrl** celula);

// ---- Item count and the tax-rate table ----

// The product code fits the maker's field of `largura` whole. With
// `zeros_a_esquerda` the field is filled with zeros on the left, so the
// code's own leading zeros do not count. A code cut to fit would register
// another product. A null code fits.
bool codigo_cabe(const char* codigo, int largura, bool zeros_a_esquerda);

// A digit text (null or empty counts as zero) whose value fits in `digitos`
// digits, its leading zeros not counting: a longer one would lose its high
// digits in the maker's field, and any other character is no amount.
bool digitos_cabem(const char* texto, int digitos);

// The item position as the makers' 3-digit fields take it ("007"); nothing
// outside 1 to 999, which would stand for another item's number.
std::optional<std::string> posicao_do_item(int posicao);

// ---- Counters ----

// The counter the printer answered, plus one, where the driver counts a
// document or a reduction the printer has not counted yet: 0 with
// `contador` replaced; 30, `contador` untouched, for a text that is no
// counter, which would count on from its first digits, from zero or past
// 64 bits.
int contador_mais_um(std::string& contador);

// The brand's item-count reader tried up to 15 times, espera_itens seconds
// apart (20 unless the brand says), showing
// "Lendo num. itens" meanwhile; the last result.
int ecfaux_le_numero_de_itens(int* n);

// The 198-byte tax-rate table of a driver's tax-rate file: allocated once and
// zeroed; 1 when it exists, 0 when it cannot be allocated.
extern unsigned char* tabela_aliquotas_arquivo;
int ecfaux_aloca_tabela_aliquotas();
void ecfaux_libera_tabela_aliquotas();

}  // namespace quadro2

#endif
