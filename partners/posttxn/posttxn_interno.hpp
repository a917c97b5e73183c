// What the handle shares with its back-ends: the entered items, the back-end call form, the accent folding, the log lines.
#ifndef YV_POSTTXN_INTERNO_HPP
#define YV_POSTTXN_INTERNO_HPP

#include <cstddef>
#include <cstdint>

#include "posttxn.h"

namespace posttxn {

// The entered text cut to this many characters before it is split.
constexpr int kMaxEntrada = 149;
constexpr int kItens = 5;

// The five items of the entered text (empty where missing).
struct Itens {
  char item[kItens][kMaxEntrada + 1];
};

// A back-end operation of one partner type: reads the stored arguments and
// the items, writes the output fields; its result is the call's.
using Operacao = int (*)(YFIMTRN_estado& e, const Itens& itens);

// Splits the entered text as the POS sends it (see posttxn.h).
Itens divide_entrada(const char* entrada);

// Folds the accented Latin-1 letters of a text to plain ASCII, in place.
void dobra_acentos(char* texto);

// Copies a partner text of at most `max` bytes (not necessarily terminated)
// into a 512-byte field of the state, folded.
void copia_dobrada(char (&campo)[512], const char* texto, std::size_t max);

// A number, the whole text of it: blanks, a sign, digits with at most one
// "." (only with com_ponto) and more digits, blanks. In units of
// 10^-decimais; further decimals only as zeros. false, unidades 0, for any
// other text (an empty one, a number followed by anything, a decimal no
// unit holds) and beyond +-(2^47 - 1) units, a FIXVAL's range: an amount
// read up to a stray character, cut or wrapped, would be another amount.
bool le_numero(const char* texto, int decimais, bool com_ponto, int64_t& unidades);

// A whole number, the whole text of it: blanks, a sign, digits, blanks,
// within minimo (at most 0) to maximo (at least 0). false, valor 0, for
// any other text: read up to a stray character or cut to its type, it
// would be another number.
bool le_inteiro(const char* texto, int64_t minimo, int64_t maximo, int64_t& valor);

// Money in a text: a number as above with _VALOR_fixo decimals. false, v
// zero, for anything else, an empty or blank text included.
bool le_valor(const char* texto, FIXVAL& v);

// Money of a partner's reply: as le_valor, but an empty or blank text (a
// missing element) is zero. false, v zero, for anything else.
bool le_dinheiro(const char* texto, FIXVAL& v);

// Whole cents of a partner's reply: a number as above without a point, not
// negative. false, centavos 0, for anything else.
bool le_centavos(const char* texto, int64_t& centavos);

// A value of the call that does not fit its field of the partner's request
// (a ticket longer than the field, an amount past it): nothing is sent, the
// operator is told "DADO INVALIDO" (resultado 2, no print text) and the
// call answers YFIMTRN_ERRO_ARGUMENTO. Never cut or wrapped into another
// ticket or amount. campo names the field in the log line.
int recusa_dado(YFIMTRN_estado& e, const char* parceiro, const char* campo);

// The number of the next reply file of the partner web services after
// contador: 1 to 999, then 0 and round again.
unsigned proximo_arquivo_resposta(unsigned contador);

// Lines into the library's channel.
void loga(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void despeja(const char* titulo, const void* dados, int tamanho);

// The back-ends.
int technik_notifica(YFIMTRN_estado& e, const Itens& itens);
int tesmora_calcula(YFIMTRN_estado& e, const Itens& itens);
int tesmora_confirma(YFIMTRN_estado& e, const Itens& itens);
int wps_calcula(YFIMTRN_estado& e, const Itens& itens);
int wps_confirma(YFIMTRN_estado& e, const Itens& itens);
int wps_isenta(YFIMTRN_estado& e, const Itens& itens);
int nepos_pag_calcula(YFIMTRN_estado& e, const Itens& itens);
int nepos_pag_confirma(YFIMTRN_estado& e, const Itens& itens);
int wpst_notifica(YFIMTRN_estado& e, const Itens& itens);
int wpst_calcula(YFIMTRN_estado& e, const Itens& itens);
int wpst_confirma(YFIMTRN_estado& e, const Itens& itens);
int wpst_isenta(YFIMTRN_estado& e, const Itens& itens);
int avcestaci_notifica(YFIMTRN_estado& e, const Itens& itens);
int generico_notifica(YFIMTRN_estado& e, const Itens& itens);
int generico_calcula(YFIMTRN_estado& e, const Itens& itens);
int generico_confirma(YFIMTRN_estado& e, const Itens& itens);
// Asks the partner of slots 10..19 for the field descriptor (unless its
// descriptor file has one); empty on any failure.
void generico_descritor(YFIMTRN_estado& e);
int nepos_notifica(YFIMTRN_estado& e, const Itens& itens);
int linkc_notifica(YFIMTRN_estado& e, const Itens& itens);
int cartao_notifica(YFIMTRN_estado& e, const Itens& itens);
int skidata_ticket_notifica(YFIMTRN_estado& e, const Itens& itens);
int skidata_placa_notifica(YFIMTRN_estado& e, const Itens& itens);

}  // namespace posttxn

#endif
