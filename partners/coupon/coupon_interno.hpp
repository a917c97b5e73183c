// The coupon engine's state record and the routines its source files share; the light build (YV_COUPON_LEVE) compiles the same files with a smaller state.
#ifndef YV_COUPON_INTERNO_HPP
#define YV_COUPON_INTERNO_HPP

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "bin.h"
#include "coupon.h"

namespace coupon {

#ifdef YV_COUPON_LEVE
constexpr int kTamanhoEstado = 1712;
constexpr std::size_t kTexto = 512;
constexpr bool kComReceita = false;
// N comes first: what it holds never takes part.
enum Lista { kListaP, kListaN, kListaE, kListaM, kListas };
constexpr const char* kLetras[kListas] = {"P", "N", "E", "M"};
#else
constexpr int kTamanhoEstado = 4000;
constexpr std::size_t kTexto = 2800;
constexpr bool kComReceita = true;
enum Lista { kListaP, kListaE, kListaM, kListas };
constexpr const char* kLetras[kListas] = {"P", "E", "M"};
#endif

constexpr int kTipoReceita = 3;
constexpr int kCapacidadeReceita = 500;
constexpr uint64_t kCoringa = 9999999999999999ull;

struct ArquivoLista {
  std::FILE* arquivo;
  uint64_t registros;
};

struct ListaReceita {
  uint64_t* codigos;
  int quantidade;
  int capacidade;
};

struct Qrcode {
  char qrcode[512];
  char texto_antes[140];
  char texto_depois[140];
  char texto_confirmacao[100];
  int timeout;
  int ativa_impressao;
  int ativa_exibicao;
  int desativa_exibicao_texto;
  int exibe_botao_continuar;
  int pode_reiniciar_timeout;
  int confirmacao_pdv;
  int confirmacao_self;
  int confirmacao_gpos;
};

}  // namespace coupon

// Allocated as one zeroed block of kTamanhoEstado bytes.
struct COUPON_estado {
  int tipo;
  char cliente[30];
  int tipo_venda;
  int linhas;
  char texto[coupon::kTexto];
  int linha_pendente;
  int resultado;
  char especifico[50];
  char regmov[49];
  coupon::ArquivoLista listas[coupon::kListas];
  BIN8 coringa;
  int especiais;
#ifndef YV_COUPON_LEVE
  coupon::ListaReceita receita;
#endif
  coupon::Qrcode qr;
};
static_assert(sizeof(COUPON_estado) <= coupon::kTamanhoEstado, "the state must fit its size tag");

namespace coupon {

// A per-rule set of additions: multiplier of the running total, multiplier
// of the basic count, fixed addition.
struct Regra {
  int multiplicador = 0;
  int multiplicador_b = 0;
  int fixo = 0;
};

struct RegraTipoVenda {
  int proibicao = 0;
  Regra regra;
};

// A promotion's parameter file; amounts in cents.
struct Parametros {
  int opcoes = 0;
  int identif = -1;
  int64_t qtde = 0;
  int64_t valor_minimo = 0;
  int64_t qtde_divisor = 0;
  int64_t valor_divisor = 0;
  int numero_fixo = 0;
  int maximo = 0;
  std::string texto_antes, texto_depois, texto_cup_antes, texto_cup_depois;
  int nivel_log = 0;
  int colunas_detalhe = 0;
  std::string basico_antes, basico_depois, descarte_antes, descarte_depois;
  int ordem = 0;
  Regra cliente;
  std::string cliente_antes, cliente_depois;
  Regra especial;
  int divisor_especial = 0;
  std::string especial_antes, especial_depois;
  RegraTipoVenda tipos[5];
  std::string tipov_antes, tipov_depois;
  int64_t sugestao_qt_max = 0;
  int64_t sugestao_vlr_max = 0;
  int64_t sugestao_vlr_increm = 0;
  std::string sug_um_item, sug_itens, sug_um_cupom, sug_cupons;
  std::string sug_ja_ganhou, sug_compre_mais, sug_ganhar_mais, sug_para_ganhar;
  std::string qr_prefixo, qr_sufixo;
};

constexpr int kOpcFixo = 1;
constexpr int kOpcCodigoLinha = 2;
constexpr int kOpcAck = 4;
constexpr int kOpcDetalhe = 8;
constexpr int kOpcSemDetalheUm = 16;
constexpr int kOpcEot = 32;
constexpr int kOpcCodigoRegmov = 64;
constexpr int kOpcDetalheAntes = 128;

struct Contagem {
  int total = 0;
  int basico = 0;
  int por_cliente = 0;
  int por_tipo_venda = 0;
  int por_especiais = 0;
  int acima_limite = 0;
};

// The conditional rules, in the orders "ORDEM_CONDICIONAIS" selects.
enum Condicional { kCliente, kTipoVenda, kEspecial };
const Condicional* ordem_condicionais(int ordem);

// A whole decimal number (blanks around, a sign) of 64 bits; nothing for
// any other text, null included: read up to a stray character or cut, it
// would be another number.
std::optional<int64_t> numero_de(const char* texto);
// The sale's quantity: a whole number as above, also written with a point
// or comma and zeros alone after it ("3.000"); null is 0. Nothing for a
// fraction or any other text, which is no count of items.
std::optional<int64_t> quantidade_de(const char* texto);
// An amount of a parameter file in the caller's units (_VALOR_fixo
// decimals, "." or ","), within a FIXVAL's range; nothing for any other
// text ("12x", "1.005" with two decimals, null).
std::optional<int64_t> centavos_de_texto(const char* texto);
// FIXVAL <-> cents.
int64_t centavos(const FIXVAL* v);
FIXVAL fixval_de(int64_t centavos);
// An item code: decimal digits of 64 bits, blanks around; nothing for any
// other text, which read up to its first stray character would be the code
// of another product.
std::optional<uint64_t> codigo_de(const char* texto);

// Reads "PINCYnn.CFG" into p; the QR record, when given, is zeroed and
// filled only when the file yields entries.
void le_parametros(int nn, Parametros& p, Qrcode* qr);
// 0 and the count, or a failure code 30..33.
int conta(const Parametros& p, int64_t valor, int64_t quantidade, bool com_cliente, int tipo_venda,
          int especiais, Contagem& c);
// The receipt text, cut to capacidade - 1 characters.
void texto_recibo(char* destino, std::size_t capacidade, const Parametros& p, const char* codigo,
                  const Contagem& c);
// The suggestion into e->texto; 1 when there is one.
int sugestao(COUPON_estado* e, int colunas, const char* quantidade, const FIXVAL* valor);

// The promotion's key record.
struct Chave {
  unsigned char bytes[8];
  char prefixo[3];
  long opcoes;
  bool numero;  // false: "CHAVE" is no decimal number of 64 bits, refused as a key
};
// Wipes the key from memory once it is no longer needed.
void apaga_chave(Chave& k);
// 0, or 6 when the key file is missing or holds no key.
int le_chave(int nn, Chave& k);
// The coupon code into saida (at least 18 bytes): 0; 36 when a number does
// not fit its digits of the record (numero_1 0 to 9999, numero_2 0 to 999,
// numero_3 0 to 999999, identificador 0 to 99; coupons above 999 count as
// 999), 35 when the record's first 18 digits are all zero (nothing written
// for either); or the key failure 1..3, 3 also for a key text that is no
// number (then only the prefix and "O" are written).
int gera_codigo(char* saida, const Chave& k, int identificador, int cupons, int numero_1, int numero_2,
                int64_t numero_3);

// Product lists.
bool lista_contem(COUPON_estado* e, Lista l, uint64_t codigo);

#ifndef YV_COUPON_LEVE
// Recipe promotion (type 3).
void receita_acrescenta(COUPON_estado* e, uint64_t codigo);
// 2 applied, 1 failed with a text to log, 0 failed silently.
int receita_aplica(COUPON_estado* e, const char* quantidade, const FIXVAL* valor);
#endif

}  // namespace coupon

#endif
