// The ecfaux_* helpers that every driver frame builds in (the second-
// generation frame and the older serial frame): the driver's persistent block
// as text and number fields, line tables, saved arguments and consumer texts,
// busy waits that keep the POS running, whole files and the COO-initial file,
// fixed-width text fields, filtered copies and readers of small text files.
// Each frame describes its driver once (ecfaux::perfil()); the helpers keep
// no state of their own.
#ifndef YV_ECFAUX_HPP
#define YV_ECFAUX_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "ecfaux_campo.hpp"
#include "fpshared.h"

// The driver's persistent block descriptor; every driver defines it.
extern "C" ECFIF_nvmem_desc ECFIF_nvmem;

namespace ecfaux {

// ---- What a frame tells of its driver ----

// A NUL-terminated text of `largura` characters at `pos` of the block.
struct Texto {
  uint16_t pos;
  uint16_t largura;
};

// Where the helpers find their fields in the driver's persistent block; each
// driver fills it from offsetof on its packed layout.
struct Bloco {
  unsigned char* dados;
  uint16_t tamanho;
  uint16_t linhas_publicit;    // 8 line-table entries
  uint16_t linhas_descritivo;  // 4 line-table entries
  uint16_t n_pagamentos;       // u8
  uint16_t pagamentos;         // the payment records, tam_pagamentos bytes
  uint16_t tam_pagamentos;
  struct {
    Texto codigo, descricao, quantidade, unidade, preco, aliquota;
  } args_item;
  struct {
    uint16_t indice;  // u32
    Texto valor, texto1, texto2;
  } args_pagamento;
  Texto cliente_cpf_cnpj, cliente_nome, cliente_endereco;
  uint16_t rep_posicao, rep_tipo_relatorio, rep_indice_cnf;  // int32 each
  Texto rep_valor;
  uint16_t doc_aberto, estado_dia;  // u8 each
};

struct Perfil {
  Bloco bloco;
  int tam_linha;                 // bytes of a line-table entry
  int max_descricao_longa;       // characters of a long item description
  int largura_unidade;           // characters of the item unit
  int32_t* colunas_ecf;          // the printer's columns, 0 until the model is known
  char* unidade_do_item;         // the driver's default unit setting
  int (*ajusta_carac)(int c);    // the driver's ECFIF_ajusta_carac
  uint8_t log_arquivos;          // FPLOG_modo bit of the file and COO-initial lines
  uint8_t log_espera;            // of the waits
  const char* arquivo_coo_inicial;
  const char* coo_inexistente;   // the line logged for a missing COO-initial file ("%s ...")
  // The COO counts 1..999999: each step past 999999 wraps to 1.
  bool coo_circular;
  // The printer's current COO as digits: 0 or the reader's failure.
  int (*le_coo)(char* coo, std::size_t tamanho);
  // Where the COO wraps when coo_circular: the largest COO the printer
  // counts to (null: 999999).
  uint32_t (*maior_coo)() = nullptr;
  // The line ECFIF_atocotepe_termina logs.
  const char* atocotepe_termina = "atocotepe_termina.";
};

// Defined once by each frame.
const Perfil& perfil();

// The text as the logs show it ("(null)" for null).
const char* texto_log(const char* texto);

// ---- The persistent block ----

unsigned char* bloco();
// Marks the block changed (bit 0 of ECFIF_nvmem's flags).
void ecfaux_marca_alterado();
char* texto_do_bloco(const Texto& t);
// Copies the text (null: empty) cut to the field's width.
void copia_para_bloco(const Texto& t, const char* texto);
int32_t le_int_do_bloco(uint16_t pos);
void grava_int_no_bloco(uint16_t pos, int32_t valor);
int doc_aberto();
int estado_dia();
// Sets doc_aberto and estado_dia and marks the block changed.
void define_documento(int doc, int dia);

// doc_aberto values and estado_dia values.
constexpr int kSemDocumento = 0, kRelatorioGerencial = 1, kNaoFiscal = 2, kVinculado = 4, kCupomFiscal = 8;
constexpr int kDiaAberto = 16, kDiaFechado = 32;

// ---- Waits, files ----

// Busy waits that keep calling FPSHARED_escalador, so the POS runs meanwhile;
// nothing for 0 or less.
void ecfaux_retardo(int segundos);
void ecfaux_ms_retardo(int64_t ms);

// Writes the whole file, replacing it whole (written beside it, synced,
// renamed over it, the folder synced: after a failure or a power cut it
// holds what it held or the new bytes): 0, or 82 when it cannot be created
// or takes fewer bytes than given, or cannot be synced or renamed.
int ecfaux_grava_em_arquivo(const char* caminho, const void* buffer, int tamanho);
// Reads up to n bytes and a NUL into buffer (n + 1 bytes): 0, or 83 with the
// empty text.
int ecfaux_le_de_arquivo(const char* caminho, char* buffer, int n);
constexpr int kArquivoIlegivel = 83;

// The COO-initial file: created with the printer's COO + 1 when missing;
// read (up to 6 characters, buffer of 7); rewritten with COO + n.
void ecfaux_garante_coo_inicial();
int ecfaux_le_de_arquivo_coo_inicial(char* buffer);
int ecfaux_grava_coo_inicial(int n);
int ecfaux_grava_coo_inicial_apos_z();
// The COO-initial file read whole, as the drivers read the day's first COO
// (its first 6 characters are another number once the COO has more digits,
// as the 9-digit COOs of some models do): 0 with the number's text in `coo`
// (its digits, the blanks and line end around them dropped);
// kArquivoIlegivel (83) when the file cannot be read or is empty; 30 when it holds no number (other
// characters, a NUL byte among them, a value past 64 bits), `coo` then what it holds. Every driver
// reads its COO-initial file here.
int ecfaux_le_coo_inicial(std::string& coo);
// Its number, 0 when it cannot be read or holds no number.
uint64_t ecfaux_coo_inicial_lido();

// Hands a produced legal file to the POS's signing hook, which leaves it
// signed under the final name (0, or 4 when the hook refuses); without a hook
// the file is put in place of the final one whole (yv::install_file: synced,
// renamed, the folder synced): 0, or 82 when it cannot be (logged), the
// final file then as it was.
constexpr int kAssinaturaRecusada = 4;
int ecfaux_assina_paf(const char* produzido, const char* final_);

// Appends the text to the file: 0, or 82 when it does not take it whole
// (ecfaux_atocotepe.hpp tells more).
int ecfaux_anexa_em_arquivo(const char* caminho, const char* texto);

// ---- Line tables, saved arguments, consumer ----

constexpr int kLinhasPublicit = 8;
constexpr int kLinhasDescritivo = 4;
unsigned char* linhas_publicit();
unsigned char* linhas_descritivo();
// Entry k of a line table: its used flag and its text.
bool linha_usada(const unsigned char* tabela, int k);
const char* texto_da_linha(const unsigned char* tabela, int k);

// Stores line k cut to the printer's columns; index 0 with an empty text
// clears the table. Nothing while the column count is unknown or k is out of
// range.
void ecfaux_guarda_linha(unsigned char* tabela, int linhas, int k, const char* texto);
void ecfaux_limpa_linhas(unsigned char* tabela, int linhas);

void ecfaux_guarda_args_item(const char* codigo, const char* descricao, const char* quantidade,
                             const char* unidade, const char* preco, const char* aliquota);
void ecfaux_guarda_args_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);

// The consumer texts padded with blanks to exactly 20, 30 and 79 characters
// (outputs of 21, 31 and 80 bytes); a null input leaves blanks. 2 when an
// output is missing.
int ecfaux_formata_dados_cliente(char* cpf_cnpj, char* nome, char* endereco, const char* cpf_in,
                                 const char* nome_in, const char* endereco_in);

// ---- Text fields, copies and small files ----

// Exactly `n` decimal digits and nothing else: a field of a printer's answer
// at a fixed place, all of it there.
bool ecfaux_digitos_exatos(std::string_view texto, std::size_t n);

// ecfaux_insere_campo and its flags: ecfaux_campo.hpp.
void ecfaux_insere_valor(char** cursor, const char* digitos, int largura, int d);
void ecfaux_completa_com_brancos(char* texto, int largura);
void ecfaux_copia_ajustando(char* destino, const char* origem, int n);
void ecfaux_copia_ajustando_contando(char* destino, int* contador, const char* origem, int maximo);
void ecfaux_normaliza_texto(char* destino, const char* origem, int n);
void ecfaux_acrescenta_ajustando(char** cursor, const char* texto, int* contador);
void ecfaux_acrescenta_brancos(char** cursor, int* contador, int coluna, int passo);
int ecfaux_monta_unidade(char* saida, const char* unidade);
int ecfaux_verifica_letras(const char* texto);
void ecfaux_monta_descricao_longa(char* saida, const char* descricao, int* contador, int coluna, int passo);
int ecfaux_procura_texto(std::FILE* arquivo, const char* chave, long* posicao);
int ecfaux_le_linha_na_posicao(std::FILE* arquivo, long posicao, char* buffer, int n, int* consumidos);
int ecfaux_procura_linha(std::FILE* arquivo, long posicao, const char* chave, char* buffer, int n, long* proxima);
// The value after `chave` at the start of `linha`, blank-padded to
// `largura`: 0; 1 without arguments, 2 empty, 3 the line shorter than the
// key, 4 a value longer than `largura` (trailing blanks, CR and a '#'
// comment not counted), which is left unread.
int ecfaux_pega_valor_da_linha(const char* chave, const char* linha, char* valor, int largura);
int ecfaux_copia_sem_marcadores(char* destino, const char* origem, int n);
void ecfaux_tira_separadores(char* destino, const char* origem, int n);
int ecfaux_le_linha_texto(std::FILE* arquivo, char* buffer, int n);
int ecfaux_le_numero_de_arquivo(const char* caminho, int maximo, int* numero);

}  // namespace ecfaux

#endif
