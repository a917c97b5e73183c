// What every operation of libyvfpdaruma2 relies on: the persistent block's
// layout, the options, the binding of the framework's functions by slot, the
// framework session, the mapping of its results, the model, and the readers
// of informations and of the binary status.
#ifndef YV_DARUMA2_HPP
#define YV_DARUMA2_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "fpdaruma2.h"
#include "quadro2.hpp"

namespace daruma2 {

// ---- The persistent block, a stored format: its offsets never change ----

struct __attribute__((packed)) Pagamento {
  uint32_t indice;
  char nome[17];
  char valor[13];
  char coo[7];
};

struct __attribute__((packed)) ecflocal_bloco {
  unsigned char linhas_publicit[8][50];
  unsigned char linhas_descritivo[4][50];
  uint8_t verao_pendente;   // 0 none, 1 enter, 2 leave
  uint8_t n_pagamentos;     // payments that may still get a linked receipt
  Pagamento pagamentos[20];
  struct __attribute__((packed)) {
    char codigo[15];
    char descricao[234];
    char quantidade[8];
    char unidade[4];
    char preco[13];
    char aliquota[4];
  } ecfaux_args_item;
  struct __attribute__((packed)) {
    uint32_t indice;
    char valor[13];
    char texto1[49];
    char texto2[49];
  } ecfaux_args_pagamento;
  char cliente_cpf_cnpj[21];
  char cliente_nome[31];
  char cliente_endereco[80];
  char linhas_texto[620];
  int32_t rep_posicao;
  int32_t rep_tipo_relatorio;
  int32_t rep_indice_cnf;
  char rep_valor[13];
  unsigned char soma_documento[8];
  uint8_t doc_aberto;
  uint8_t estado_dia;
};

extern ecflocal_bloco ecflocal_d;

// ---- Options "FPDARUMA1_<key>" ----

struct Opcoes {
  int32_t acerta_relogio = 0;
  int32_t filtra_caracter = 0;
  int32_t gaveta_fechada = 0;
  int32_t maximo_de_itens = 0;
  int32_t maxperda_descr_item = 0;
  int32_t multiplic = 0;
  int32_t papel = 0;
  int32_t regitem_1linha = 0;
  int32_t tammax_descr_item = 233;
  int32_t tipo_barscan = 0;
  int32_t altura_barscan = 0;
  int32_t largura_barscan = 2;
  int32_t proibe_barscan = 0;
};
extern Opcoes opcoes;

// ---- Binding ----

enum Slot : int {
  kBuscarPortaVelocidade = 0,
  kFecharSerial = 1,
  kDefinirProduto = 2,
  kAbrirGaveta = 3,
  kAcionarGuilhotina = 4,
  kAutenticarCheque = 5,
  kEjetarCheque = 6,
  kImprimirCheque = 7,
  kHabilitarHorarioVerao = 9,
  kDesabilitarHorarioVerao = 10,
  kCFAbrir = 11,
  kCFAbrirPadrao = 12,
  kCFLancarAcrescimoItem = 13,
  kCFCancelar = 14,
  kCFCancelarItem = 15,
  kCFLancarDescontoItem = 16,
  kCFEncerrar = 17,
  kCFEncerrarPadrao = 18,
  kCFEfetuarPagamento = 19,
  kCFEfetuarPagamentoFormatado = 20,
  kCFTotalizarCupom = 21,
  kCFTotalizarCupomPadrao = 22,
  kCFVenderSemDesc = 23,
  kCCDImprimirTexto = 24,
  kRGImprimirTexto = 25,
  kCCDAbrirPadrao = 26,
  kCNFAbrir = 28,
  kCNFAbrirPadrao = 29,
  kRGAbrirIndice = 30,
  kCNFCancelar = 31,
  kCNFCancelarItem = 32,
  kCCDFechar = 33,
  kCNFEncerrar = 34,
  kCNFEncerrarPadrao = 35,
  kRGFechar = 36,
  kImprimirCodigoBarras = 37,
  kCCDSegundaVia = 38,
  kCNFEfetuarPagamento = 39,
  kCNFEfetuarPagamentoFormatado = 40,
  kCNFReceberSemDesc = 41,
  kSangria = 42,
  kSuprimento = 43,
  kCNFTotalizarComprovantePadrao = 45,
  kStatusImpressoraBinario = 46,
  kStatusUltimoCmd = 47,
  kRetornarInformacao = 48,
  kAlterarValor = 49,
  kEfetuarDownloadMF = 50,
  kGerarMFD = 51,
  kGerarTDM = 52,
  kEfetuarDownloadMFD = 53,
  kMFLer = 54,
  kMFLerSerial = 55,
  kGerarEspelhoMFD = 56,
  kLeituraX = 57,
  kReducaoZ = 58,
};
constexpr int kSlots = 59;

// The framework's name of a slot's function; null for a reserved slot.
const char* nome_funcao(int slot);
// Binds the function of a slot: 0, or 20900 and up.
int drm_pega_funcao(void** funcao, int slot);
template <typename Assinatura>
int vincula(int slot, Assinatura** funcao) {
  return quadro2::vincula_com(drm_pega_funcao, slot, funcao);
}
// Destroys the binding (a framework that answered -6 is loaded again by
// the next call), with 5 s for the printer.
void drm_termina();

// ---- Session, mapping, model ----

extern int32_t drm_sessao_aberta;
extern int32_t drm_ultimo_erro;
extern int32_t drm_modo_valor, drm_casas_valor;
extern int32_t fpag_vinc;
extern int32_t drm_guilhotina;

// 0, 40 (no port found), 33 (a key or the product not set) or a binding
// code.
int drm_garante_sessao();
// The interface code of a framework result, kept in FPDARUMA2_ultima_falha.
int drm_trata_retorno(int valor, const char* nome);
// Identifies the printer and writes its keys; the model row's columns, A,
// B, C and flags into saida when given. 0, 39 or a binding code.
int drm_identifica_modelo(unsigned char* saida);
// Writes one framework key, logged: the mapped result.
int drm_grava_chave(const char* chave, const char* valor);

// ---- Informations and status ----

// Room for an answer of the framework, which writes without being told the
// size: the longest information it gives is far below it.
constexpr std::size_t kTamResposta = 4096;

// Information n into buffer (of tamanho bytes, the answer cut there); no
// session check. A log mode of 0 or more replaces FPLOG_modo meanwhile.
int drm_le_info(char* buffer, int tamanho, int numero, int modo_log);
// drm_le_info until the same answer came n times in a row (at most 8 n
// reads), pausing between reads on the frame's wait.
int le_info_com_repeticao(char* buffer, int tamanho, int numero, int modo_log, int n, int pausa_ms);
// Information n as text cut at `corte` characters, the session open first.
int le_info_texto(int numero, std::size_t corte, std::string& saida);
// Information n whole, the session open first: an answer that must be read
// to its end (a number, a fixed layout), where a cut would hide a longer one.
int le_info_inteira(int numero, std::string& saida);
// Information n as exactly `largura` decimal digits (30 for any other
// answer, longer or shorter ones included).
int le_info_digitos(int numero, std::size_t largura, std::string& saida);
// The binary status: its first 18 characters, each '0' or '1'. An answer
// shorter than that, or with another character among them, is no status:
// 30, with `status` all '0'.
int le_status(std::string& status);

int drm_le_config_valores();
int drm_documento_eh_fiscal();
int drm_cheque_habilitado();
int drm_le_numero_de_itens(int* n);
int drm_le_forma_pagamento_cadastrada(int indice, char* saida);
int drm_verifica_papel(int para_com_pouco_papel);
void drm_espera_documento_inserido();
void drm_espera_documento_retirado();
int drm_le_coo(char* coo, std::size_t tamanho);

// The accent-free copy of an information text: n bytes, a NUL, accents
// stripped with the option FILTRA_CARACTER=1, trailing blanks removed.
void ecfaux_copia_texto_info(char* destino, const char* origem, int n);
void ecfaux_tira_acentos(char* texto);
char drm_sem_acento(unsigned char c);

// ---- Queries (daruma2_informacoes.cpp) ----

int drm_le_estado(unsigned char* estado);
// The state read without limit, every `espera` seconds with the notice.
int le_estado_esperando(unsigned char* estado, int espera);
// The Z counter.
int le_contador_reducao_z(int* crz);
// The cache of informations is freed at unload.
void drm_cache_libera();

// ---- The sale (daruma2_venda.cpp) ----

// A null text as the empty one.
inline const char* ou_vazio(const char* t) { return t != nullptr ? t : ""; }
// The text through ecfaux_normaliza_texto within n characters.
std::string normalizado(const char* texto, int n);
// A digit text (null counts as empty) whose value is 0.
bool valor_zero(const char* texto);
// The cents text as the framework takes it: scaled (2 decimals as it is, 3
// times ten, by drm_casas_valor, read first while unknown) or, with
// por_modelo on the FS700 and FS800i models, 2 decimals as it is. 0 with
// the digits and their decimals, 1 for unusable decimals, 2 for a text that
// is not digits.
int escala_valor(const char* valor, bool por_modelo, std::string& digitos, int& casas);
// The digits as an n-character field with the decimals (00000012,34).
std::string campo_valor(const std::string& digitos, int largura, int casas);
// The promotional lines in use as the closing message, each ended by CR LF.
std::string mensagem_promocional();
// The FS700 and FS800i models.
bool modelo_fs700_ou_fs800i();
// The printer's state code (0 when it cannot be read).
int estado_ecf();
// The results after which a call is made once more, the session checked.
bool tenta_de_novo(int r);
// A call without arguments of a slot, mapped.
int chama_sem_argumentos(int slot);
// A call with texts of a slot, mapped.
int chama_textos(int slot, std::initializer_list<const char*> textos);
// The promotional lines, the value text and the document sum cleared, no
// document open.
void documento_encerrado();

// ---- Documents (daruma2_documentos.cpp) ----

// The open non-fiscal receipt is a withdrawal (1) or a supply (2).
bool drm_cnf_eh_sangria_ou_suprimento();
// Prints the gathered lines: 0, 1, 44 or the call's failure.
int dispara_impressao_linhas();
// Empties the gathered lines.
void descarta_linhas();

// ---- Memories and registers (daruma2_memorias.cpp, daruma2_atocotepe.cpp) ----

extern const quadro2::Memorias kMemorias;
extern const quadro2::Registros kRegistros;

// ---- Readings (daruma2_leituras.cpp) ----

int leitura_x();
int reducao_z();
int le_relogio();
int drm_horario_verao(int entrar);
int drm_pode_reduzir();

}  // namespace daruma2

#endif
