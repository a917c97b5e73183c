// The end-of-transaction handle: types, initialisation, entered items, descriptors, wrapping, saved fields, accessors, calls a type does not answer.
#include "posttxn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "posttxn_interno.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::log_yurl;
using posttxn_teste::valor;

}  // namespace

TEST(Posttxn, SupportedTypes) {
  struct Case { unsigned tipo; int esperado; };
  // Types 1 to 21 are accepted. The cases sit on both sides of each limit, and 0xFFFFFFFF is what
  // a caller's -1 becomes in the unsigned parameter.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {20, 1}, {21, 1}, {22, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(YFIMTRN_tipo_suportado(c.tipo), c.esperado);
  }
  EXPECT_STREQ(YFIMTRN_ident, "YFIMTRN");
  EXPECT_EQ(YFIMTRN_log_opcoes, 0);
}

// A second initialisation keeps the allocation and clears every field; an
// unsupported type frees the state.
TEST(Posttxn, Initialisation) {
  Handle h;
  // Creating the handle allocates nothing; the state appears with the first successful
  // initialisation.
  EXPECT_EQ(h.h.estado, nullptr);
  EXPECT_EQ(h.h.tamanho, 0);
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 5), 1);
  ASSERT_NE(h.h.estado, nullptr);
  // The size is expected as a literal, so a change to the state that alters it fails here.
  EXPECT_EQ(h.h.tamanho, 2816);
  // Kept to compare with the pointer after the second initialisation. Once the unsupported type 22
  // has freed the state, this pointer must not be read again.
  YFIMTRN_estado* antes = h.h.estado;
  std::strcpy(antes->exibicao, "x");
  std::strcpy(antes->impressao, "y");
  antes->resultado = 4;
  antes->cod_falha = 9;
  // The token is one of the fields the second initialisation must clear, so a secret does not pass
  // to the next partner type.
  ASSERT_EQ(YFIMTRN_guardou_campo(&h, 3, "segredo"), 1);
  // Filled beforehand, so that the descriptor check cannot pass on a buffer the call left
  // untouched.
  char d[64] = "zzz";
  ASSERT_EQ(YFIMTRN_inicializou(&h, 2, d, sizeof d), 1);
  EXPECT_EQ(h.h.estado, antes);
  EXPECT_STREQ(d, "|1|ESTACIONAMENTO  0730010000|");
  EXPECT_EQ(antes->tratamento, 2);
  EXPECT_EQ(antes->exibicao[0], '\0');
  EXPECT_EQ(antes->impressao[0], '\0');
  EXPECT_EQ(antes->token[0], '\0');
  EXPECT_EQ(YFIMTRN_pega_resultado(&h), 0);
  EXPECT_EQ(YFIMTRN_pega_cod_falha(&h), 0);
  EXPECT_EQ(YFIMTRN_inicializou_com_valor(&h, 22), 0);
  EXPECT_EQ(h.h.estado, nullptr);
  EXPECT_EQ(h.h.tamanho, 0);
  // The handle has no state by now: refusing a type must also work when there is nothing to free.
  EXPECT_EQ(YFIMTRN_inicializou(&h, 0, d, sizeof d), 0);
  EXPECT_EQ(h.h.estado, nullptr);
}

// The entered text: one item when it starts with a digit, else split at its
// first character into at most five items, after a cut to 149 characters.
TEST(Posttxn, EntrySplit) {
  struct Case {
    std::string entrada;
    std::string itens[5];
  };
  // The separator counts towards the 149 characters kept, so 148 letters are left of the 199.
  const std::string longa = "|" + std::string(199, 'a');
  // The first character alone decides: "4|5" starts with a digit and keeps its bar, while "#A#B"
  // splits at "#". A sixth item is dropped, and two separators in a row give an empty item rather
  // than none. The 0xE9 literals are written in pieces because a hex escape takes in every hex
  // digit after it, so the "A" or "B" would become part of the escape.
  const Case cases[] = {
      {"4321", {"4321", "", "", "", ""}},
      {"#A#B", {"A", "B", "", "", ""}},
      {"|A|B|C|D|E|F", {"A", "B", "C", "D", "E"}},
      {"|0713|4321", {"0713", "4321", "", "", ""}},
      {"", {"", "", "", "", ""}},
      {"||B", {"", "B", "", "", ""}},
      {"4|5", {"4|5", "", "", "", ""}},
      {"\xE9" "A\xE9" "B", {"A", "B", "", "", ""}},  // a byte above 127 is a separator
      {std::string(200, '7'), {std::string(149, '7'), "", "", "", ""}},
      {longa, {std::string(148, 'a'), "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entrada);
    const posttxn::Itens it = posttxn::divide_entrada(c.entrada.c_str());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(it.item[i], c.itens[i]) << i;
  }
  // A null entry is accepted and reads as an empty one.
  const posttxn::Itens nulo = posttxn::divide_entrada(nullptr);
  EXPECT_STREQ(nulo.item[0], "");
}

TEST(Posttxn, FixedDescriptors) {
  struct Case { int tipo; const char* texto; };
  // The number between the first two bars is the count of fields that follow: 2 for type 6, which
  // also asks for the CPF/CNPJ, and 1 for the other types with a text. Type 12 has no fixed
  // descriptor and gives an empty text, yet its initialisation succeeds.
  const Case cases[] = {
      {1, "|1|ESTACIONAMENTO  0712010000|"},  {20, "|1|ESTACIONAMENTO  0712010000|"},
      {2, "|1|ESTACIONAMENTO  0730010000|"},  {3, "|1|ESTACIONAMENTO  0713010000|"},
      {5, "|1|ESTACIONAMENTO  0713010000|"},  {7, "|1|ESTACIONAMENTO  0713010000|"},
      {8, "|1|ESTACIONAMENTO  0713010000|"},  {9, "|1|ESTACIONAMENTO  0713010000|"},
      {4, "|1|ESTACIONAMENTO  070000000|"},
      {6, "|2|ESTACIONAMENTO  0720010000|CPF/CNPJ        0014010000|"},
      {21, "|1|#PLACA/TICKET   0712010001|"},  {12, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tipo);
    Handle h;
    char d[300];
    ASSERT_EQ(YFIMTRN_inicializou(&h, c.tipo, d, sizeof d), 1);
    EXPECT_STREQ(d, c.texto);
    // The flag is set for type 12 too, so it says that the descriptor was settled, not that it has
    // text.
    EXPECT_EQ(h.h.estado->descritor_pronto, 1);
  }
}

// A 10-byte buffer gets 9 characters; a size of 0 or less writes nothing.
TEST(Posttxn, DescriptorBufferSizes) {
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 2), 1);
  // Two bytes longer than the size passed below, so a write past the limit would replace an 'X'.
  char d[12];
  std::memset(d, 'X', sizeof d);
  YFIMTRN_pega_descritor(&h, d, 10);
  EXPECT_STREQ(d, "|1|ESTACI");
  EXPECT_EQ(d[10], 'X');
  for (int tamanho : {0, -1, -100}) {
    std::memset(d, 'X', sizeof d);
    // Starting at the middle of the buffer leaves marked bytes on both sides, so a negative size
    // used as an offset would show as well.
    YFIMTRN_pega_descritor(&h, d + 4, tamanho);
    for (char c : d) EXPECT_EQ(c, 'X') << tamanho;
  }
  std::memset(d, 'X', sizeof d);
  // A size of 1 has room for the terminator alone.
  YFIMTRN_pega_descritor(&h, d, 1);
  EXPECT_EQ(d[0], '\0');
  EXPECT_EQ(d[1], 'X');
}

TEST(Posttxn, LineWrap) {
  struct Case {
    std::string texto;
    int colunas;
    std::string esperado;
    int linhas;
  };
  // A break replaces a space, so the text keeps its length and can be wrapped in place. A final
  // newline closes its line without opening another: "abc\n" counts 1, "\n\n" counts 2 and an
  // empty text 0. With 0 columns or fewer there is still no break inside a word: "a b" breaks at
  // its space and "ab" stays whole.
  const Case cases[] = {
      {"aaaa bbbbbb cccc", 10, "aaaa\nbbbbbb cccc", 2},
      {"", 10, "", 0},
      {"abc\n", 10, "abc\n", 1},
      {"abc\ndef", 10, "abc\ndef", 2},
      {"abcdefghijklmnop", 5, "abcdefghijklmnop", 1},  // a long word stays whole
      {"aa bb cc dd", 2, "aa\nbb\ncc\ndd", 4},
      {"a b", 0, "a\nb", 2},
      {"ab", -5, "ab", 1},
      {"\n\n", 3, "\n\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    Handle h;
    ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 2), 1);
    std::strcpy(h.h.estado->impressao, c.texto.c_str());
    // Both buffers get the same text because the two functions must follow the same rule, each on
    // its own buffer.
    std::strcpy(h.h.estado->exibicao, c.texto.c_str());
    EXPECT_EQ(YFIMTRN_ajusta_texto_impressao(&h, c.colunas), c.linhas);
    EXPECT_EQ(h.h.estado->impressao, c.esperado);
    // The count is both returned and kept in the state.
    EXPECT_EQ(h.h.estado->linhas, c.linhas);
    EXPECT_EQ(YFIMTRN_ajusta_texto_exibicao(&h, c.colunas), c.linhas);
    EXPECT_EQ(h.h.estado->exibicao, c.esperado);
  }
}

TEST(Posttxn, SavedFields) {
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 7), 1);
  char b[32];
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 0, "12.34"), 1);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 0, b, sizeof b), 1);
  EXPECT_STREQ(b, "12.34");
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 1, "20261215183000"), 1);
  // The moment is held as one 64-bit number, not as text; reading it back prints that number.
  EXPECT_EQ(h.h.estado->data_hora_a_validar, 20261215183000LL);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 1, b, sizeof b), 1);
  EXPECT_STREQ(b, "20261215183000");
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 2, "-45"), 1);
  EXPECT_EQ(YFIMTRN_duracao(&h), -45);
  // A buffer of 3 takes two characters and the terminator. The cut value still answers 1, so the
  // caller gets no sign that "-45" was shortened.
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 2, b, 3), 1);
  EXPECT_STREQ(b, "-4");
  // A token that is too long is cut to 299 characters and accepted, unlike a number that does not
  // fit, which is refused.
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 3, std::string(400, 't').c_str()), 1);
  EXPECT_EQ(std::strlen(h.h.estado->token), 299u);
  std::strcpy(b, "keep");
  // The token can be saved but not read back through this call: field 3 answers 0 just as the
  // unknown field 4 does.
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 3, b, sizeof b), 0);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 4, b, sizeof b), 0);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 0, b, 0), 0);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 0, b, -3), 0);
  // One check covers the four refusals above: none of them may write to the caller's buffer, not
  // even a terminator.
  EXPECT_STREQ(b, "keep");
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 0, nullptr), 0);
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 4, "1"), 0);
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, -1, "1"), 0);
}

// Empty texts answer null and leave the caller's time-out as it was.
TEST(Posttxn, Accessors) {
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 2), 1);
  // An arbitrary value that tells "left as it was" apart from "set to 0".
  int t = 77;
  EXPECT_EQ(YFIMTRN_aponta_texto_exibicao(&h, &t), nullptr);
  EXPECT_EQ(t, 77);
  EXPECT_EQ(YFIMTRN_aponta_texto_impressao(&h), nullptr);
  EXPECT_EQ(YFIMTRN_aponta_titulo_exibicao(&h), nullptr);
  EXPECT_EQ(YFIMTRN_aponta_rodape_exibicao(&h), nullptr);
  // Unlike the texts, the calculated value has no empty form: once there is a state its address is
  // returned, even before any calculation.
  EXPECT_EQ(YFIMTRN_aponta_valor_calculado(&h), &h.h.estado->valor_calculado);
  YFIMTRN_estado* e = h.h.estado;
  std::strcpy(e->exibicao, "E");
  std::strcpy(e->impressao, "I");
  std::strcpy(e->titulo, "T");
  std::strcpy(e->rodape, "R");
  e->timeout = 10;
  e->sem_confirmar = 1;
  // The accessors return pointers into the state itself, not copies. They are therefore good only
  // while the state exists, and a later call that rewrites the field changes what they show.
  EXPECT_EQ(YFIMTRN_aponta_texto_exibicao(&h, &t), e->exibicao);
  EXPECT_EQ(t, 10);
  // A caller that does not want the time-out may pass null.
  EXPECT_EQ(YFIMTRN_aponta_texto_exibicao(&h, nullptr), e->exibicao);
  EXPECT_EQ(YFIMTRN_aponta_texto_impressao(&h), e->impressao);
  EXPECT_EQ(YFIMTRN_aponta_titulo_exibicao(&h), e->titulo);
  EXPECT_EQ(YFIMTRN_aponta_rodape_exibicao(&h), e->rodape);
  EXPECT_EQ(YFIMTRN_sem_confirmar(&h), 1);
}

// A call the type does not answer stores its arguments and changes no text
// or code.
TEST(Posttxn, UnansweredCallStoresArguments) {
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 5), 1);
  YFIMTRN_estado* e = h.h.estado;
  std::strcpy(e->exibicao, "antes");
  // The text and the code are set by hand, so that a handler running by mistake would overwrite
  // them.
  e->resultado = 4;
  const FIXVAL v = valor("12.34");
  // The second argument lands in tipo, a different field from tratamento, where initialisation
  // puts the partner type. The argument values all differ, so two of them stored in each other's
  // place would be noticed.
  EXPECT_EQ(YFIMTRN_B_isenta_valor(&h, 3, 7, 42, 123456789L, "|A|B", &v, 90), 0);
  EXPECT_EQ(e->tipo, 3);
  EXPECT_EQ(e->loja, 7);
  EXPECT_EQ(e->pdv, 42);
  EXPECT_EQ(e->cupom, 123456789);
  EXPECT_EQ(e->tempoAbono, 90);
  // The amounts are compared byte by byte, which shows that the value was stored as given, with no
  // conversion on the way.
  EXPECT_EQ(std::memcmp(&e->valor, &v, sizeof v), 0);
  EXPECT_STREQ(e->exibicao, "antes");
  EXPECT_EQ(e->resultado, 4);
  // The exemption takes no value.
  EXPECT_EQ(YFIMTRN_isenta_valor(&h, 1, 1, 1, 1, "", nullptr), 0);
  // The null value of the call above must leave the 12.34 stored before it.
  EXPECT_EQ(std::memcmp(&e->valor, &v, sizeof v), 0);
  // The payment value stays unless given.
  const FIXVAL p = valor("5.00");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 1, 1, 1, "1", &v, &p, 0), 0);
  EXPECT_EQ(std::memcmp(&e->valorPagamento, &p, sizeof p), 0);
  // This variant has no payment argument, so the 5.00 stored by the previous call has to survive
  // it.
  EXPECT_EQ(YFIMTRN_confirma_valor(&h, 1, 1, 1, 1, "1", &v), 0);
  EXPECT_EQ(std::memcmp(&e->valorPagamento, &p, sizeof p), 0);
  // The 40-letter operator name is cut to 29 characters, which leaves room for the terminator.
  EXPECT_EQ(YFIMTRN_notifica_ex(&h, 1, 2, 3, 4, "1", &v, 8, 9, std::string(40, 'n').c_str()), 0);
  EXPECT_EQ(e->guiche, 8);
  EXPECT_EQ(e->funcao, 9);
  EXPECT_EQ(std::strlen(e->nome_operador), 29u);
  // The short form clears what the extended form stored, so the operator and the "guiche" of one
  // call do not leak into the next.
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 2, 3, 4, "1", &v), 0);
  EXPECT_EQ(e->nome_operador[0], '\0');
  EXPECT_EQ(e->guiche, 0);
  // Type 5 answers the calculation and the confirmation only (the
  // confirmations above failed for want of settings).
  std::strcpy(e->exibicao, "antes");
  // The text and the code are set again because the failed confirmations may have replaced them;
  // the two calls below must then leave them alone.
  e->resultado = 4;
  EXPECT_EQ(YFIMTRN_isenta_valor(&h, 1, 2, 3, 4, "1", &v), 0);
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 2, 3, 4, "1", &v), 0);
  EXPECT_STREQ(e->exibicao, "antes");
  EXPECT_EQ(e->resultado, 4);
}

// A handle without a state answers 0 or null everywhere.
TEST(Posttxn, HandleWithoutState) {
  Handle h;
  const FIXVAL v = valor("1.00");
  // Filled beforehand to show that neither the field read nor the descriptor call writes to the
  // buffer when there is no state.
  char b[8] = "keep";
  int t = 3;
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
  EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 1, 1, 1, "1", &v, 0), 0);
  EXPECT_EQ(YFIMTRN_aponta_texto_exibicao(&h, &t), nullptr);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(YFIMTRN_aponta_texto_impressao(&h), nullptr);
  EXPECT_EQ(YFIMTRN_aponta_valor_calculado(&h), nullptr);
  EXPECT_EQ(YFIMTRN_pega_resultado(&h), 0);
  EXPECT_EQ(YFIMTRN_ajusta_texto_exibicao(&h, 10), 0);
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 0, "1"), 0);
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 0, b, sizeof b), 0);
  // This call returns nothing, so the untouched buffer is the only sign that it did nothing.
  YFIMTRN_pega_descritor(&h, b, sizeof b);
  EXPECT_STREQ(b, "keep");
  EXPECT_EQ(YFIMTRN_pega_resultado(nullptr), 0);
  // The destructor of Handle destroys the same handle again at the end of the test, so destroying
  // twice has to be harmless, as does a null handle.
  YFIMTRN_destroi(&h);
  YFIMTRN_destroi(nullptr);
}

TEST(Posttxn, AccentFolding) {
  // The bytes are Latin-1 letters, taken mostly at the ends of each accented range. The "abc"
  // stands in a literal of its own because its letters are hex digits and would otherwise extend
  // the escape before them.
  char t[] = "\xC0\xC1\xC5\xC6\xC7\xC8\xCF\xD1\xD2\xD6\xD8\xD9\xDC\xDD\xDF\xE0\xE5\xE7\xE8\xEF\xF1\xF2\xF6\xF9\xFC"
             "\xFD\xFF\xA8\xAD\x80\xFE" "abc";
  // The folding is done in place, one byte for one byte, so the length does not change. A byte
  // with no plain counterpart, such as 0xC6, 0xD8 or 0xDF, becomes a space rather than being
  // dropped.
  posttxn::dobra_acentos(t);
  EXPECT_STREQ(t, "AAA CEINOO UUY aaceinoouuyy\"-  abc");
}

// A partner's amount is the whole text: a number followed by anything, with
// a decimal no unit holds, or beyond a FIXVAL (2^47 - 1 units), is refused,
// never read as another amount.
TEST(Posttxn, PartnerAmountsThatDoNotFitAreRefused) {
  struct Case { const char* texto; bool cabe; const char* lido; };
  // The limit of 140737488355327 units is 1407374883553.27 at two decimals, so one cent more is
  // refused on either side of zero. Zeros that add nothing do not count against a text: "12.340"
  // passes while "12.3401" does not, and a long run of leading zeros is accepted. An empty or
  // blank text is a valid zero.
  const Case cases[] = {{"3.21", true, "3.21"},
                        {" +12.340 ", true, "12.34"},
                        {" +12.345 ", false, "0.00"},
                        {"12.3401", false, "0.00"},
                        {" +12.345x", false, "0.00"},
                        {"12abc", false, "0.00"},
                        {"1e3", false, "0.00"},
                        {"0x10", false, "0.00"},
                        {"12,50", false, "0.00"},
                        {"1.2.3", false, "0.00"},
                        {"7 5", false, "0.00"},
                        {".", false, "0.00"},
                        {"-", false, "0.00"},
                        {"", true, "0.00"},
                        {" \t", true, "0.00"},
                        {"1407374883553.27", true, "1407374883553.27"},
                        {"-1407374883553.27", true, "-1407374883553.27"},
                        {"1407374883553.28", false, "0.00"},
                        {"-1407374883553.28", false, "0.00"},
                        {"1407374883554", false, "0.00"},
                        {"99999999999999999999", false, "0.00"},
                        {"000000000000000000000000000001.5", true, "1.50"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    // Starting from 7 shows that a refusal sets the amount to zero instead of leaving the old one,
    // the opposite of what a saved field does.
    FIXVAL v = posttxn_teste::valor("7");
    EXPECT_EQ(posttxn::le_dinheiro(c.texto, v), c.cabe);
    char t[40];
    _VALOR_vtoa(&v, t, 2);
    EXPECT_STREQ(t, c.lido);
  }
  // Whole cents: no point, no sign but "+".
  struct Centavos { const char* texto; bool cabe; int64_t lido; };
  // Here an empty text is refused, while le_dinheiro takes it as zero. Even "12." fails, because a
  // point is not allowed at all.
  const Centavos centavos[] = {{"750", true, 750},  {" +12 ", true, 12},  {"140737488355327", true, 140737488355327},
                               {"12.5", false, 0},  {"12.", false, 0},   {"-1", false, 0},
                               {"12abc", false, 0}, {"0x10", false, 0},  {"", false, 0}};
  for (const auto& c : centavos) {
    SCOPED_TRACE(c.texto);
    // 99 is no expected result, so a refusal that did not set the output to 0 would be seen.
    int64_t v = 99;
    EXPECT_EQ(posttxn::le_centavos(c.texto, v), c.cabe);
    EXPECT_EQ(v, c.lido);
  }
}

// A saved amount is the POS's whole text at _VALOR_fixo decimals, within a
// FIXVAL; any other text answers 0 and the amount saved before stays, where
// it was stored read up to what did not fit ("1e400" as 1.00, "abc" as 0,
// "1.005" as 1.00).
TEST(Posttxn, SavedAmountIsTheWholeTextOrRefused) {
  constexpr int64_t kMaximo = (int64_t{1} << 47) - 1;
  // The amount, in units, put in the field before every case; finding it again means that the
  // refused text changed nothing.
  constexpr int64_t kAntes = 777;
  struct Case { int fixo; const char* texto; int guardou; int64_t unidades; };
  // The same text can pass or fail with the number of decimals: "1.005" is refused at 2 and gives
  // 1005 units at 3. At 0 decimals "5.00" is 5 units but "5.5" is refused. Empty and blank texts
  // are refused here, although a partner's amount may be empty.
  const Case cases[] = {{2, "12.34", 1, 1234},
                        {2, " +7.5 ", 1, 750},
                        {2, "-1", 1, -100},
                        {2, "1.000", 1, 100},
                        {2, ".05", 1, 5},
                        {2, "1407374883553.27", 1, kMaximo},
                        {2, "-1407374883553.27", 1, -kMaximo},
                        {2, "1407374883553.28", 0, kAntes},
                        {2, "-1407374883553.28", 0, kAntes},
                        {2, "99999999999999999999", 0, kAntes},
                        {2, "1.005", 0, kAntes},
                        {2, "1.0001", 0, kAntes},
                        {2, "1e400", 0, kAntes},
                        {2, "inf", 0, kAntes},
                        {2, "nan", 0, kAntes},
                        {2, "abc", 0, kAntes},
                        {2, "", 0, kAntes},
                        {2, "  ", 0, kAntes},
                        {2, "12,50", 0, kAntes},
                        {2, "0x10", 0, kAntes},
                        {2, "-", 0, kAntes},
                        {3, "1.005", 1, 1005},
                        {3, "1.0050", 1, 1005},
                        {3, "1.0055", 0, kAntes},
                        {0, "5.00", 1, 5},
                        {0, "140737488355327", 1, kMaximo},
                        {0, "140737488355328", 0, kAntes},
                        {0, "5.5", 0, kAntes}};
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 6), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fixo) + " " + c.texto);
    // This setting is global and decides how many units a text is worth, which is why it is put
    // back to 2 after the loop.
    _VALOR_fixo = c.fixo;
    // The old amount is written straight from its units, so it does not depend on the parser under
    // test or on the current number of decimals.
    FIXVALi_conv_de_operando(&h.e().valor_pago, &kAntes);
    EXPECT_EQ(YFIMTRN_guardou_campo(&h, 0, c.texto), c.guardou);
    int64_t unidades = 0;
    FIXVALi_conv_para_operando(&unidades, &h.e().valor_pago);
    EXPECT_EQ(unidades, c.unidades);
  }
  // The loop holds only EXPECT checks, so a failing case does not return early and skip this
  // reset, on which tests run later depend.
  _VALOR_fixo = 2;
  char b[32];
  ASSERT_EQ(YFIMTRN_guardou_campo(&h, 0, "1407374883553.27"), 1);
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 0, "1e400"), 0);
  // The refused "1e400" must not spoil the saved amount: what is read back is still the largest
  // one, to the last cent.
  EXPECT_EQ(YFIMTRN_pegou_campo(&h, 0, b, sizeof b), 1);
  EXPECT_STREQ(b, "1407374883553.27");
}

// A saved moment (field 1) or duration (field 2) is the POS's whole text of
// a number within the field's type; any other text answers 0 and the value
// saved before stays, where it was stored read up to what is no digit
// ("abc" as 0) or cut to 32 bits (a duration of 2^32 + 5 as 5).
TEST(Posttxn, SavedMomentAndDurationAreTheWholeNumberOrRefused) {
  constexpr int64_t kAntes = 777;
  struct Case { int campo; const char* texto; int guardou; int64_t valor; };
  // Each field is tried at both limits of its own type and one step beyond: 64 bits for the
  // moment, 32 for the duration. 4294967301 is 2^32 + 5, which would turn into a plausible 5 if it
  // were cut instead of refused. Surrounding blanks, a plus sign and leading zeros are accepted.
  const Case cases[] = {{1, "20261215183000", 1, 20261215183000},
                        {1, " +42 ", 1, 42},
                        {1, "-42", 1, -42},
                        {1, "007", 1, 7},
                        {1, "9223372036854775807", 1, INT64_MAX},
                        {1, "-9223372036854775808", 1, INT64_MIN},
                        {1, "9223372036854775808", 0, kAntes},
                        {1, "-9223372036854775809", 0, kAntes},
                        {1, "99999999999999999999", 0, kAntes},
                        {2, "90", 1, 90},
                        {2, "\t-3\n", 1, -3},
                        {2, "2147483647", 1, INT32_MAX},
                        {2, "-2147483648", 1, INT32_MIN},
                        {2, "2147483648", 0, kAntes},
                        {2, "-2147483649", 0, kAntes},
                        {2, "4294967301", 0, kAntes}};
  // Texts that are no whole number for either field. A sign needs its digits right after it, so "-
  // 5" is refused along with "-" and "--1".
  const char* const no_number[] = {"abc", "", "  ", "-", "+", "- 5", "12abc", "1 2", "1.5", "1e3", "0x10", "--1"};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (int campo : {1, 2})
    for (const char* t : no_number) all.push_back({campo, t, 0, kAntes});
  Handle h;
  ASSERT_EQ(YFIMTRN_inicializou_com_valor(&h, 6), 1);
  for (const auto& c : all) {
    SCOPED_TRACE(std::to_string(c.campo) + " [" + c.texto + "]");
    // Both fields are reset before every case, so that the checks can also tell whether saving one
    // of them disturbed the other.
    h.e().data_hora_a_validar = kAntes;
    h.e().duracao = static_cast<int32_t>(kAntes);
    EXPECT_EQ(YFIMTRN_guardou_campo(&h, c.campo, c.texto), c.guardou);
    EXPECT_EQ(c.campo == 1 ? h.e().data_hora_a_validar : int64_t{h.e().duracao}, c.valor);
    // The field that was not addressed must still hold 777, whether the text was accepted or
    // refused.
    EXPECT_EQ(c.campo == 1 ? int64_t{h.e().duracao} : h.e().data_hora_a_validar, kAntes);
    char b[32];
    ASSERT_EQ(YFIMTRN_pegou_campo(&h, c.campo, b, sizeof b), 1);
    // Reading back gives the plain decimal form of the number, not the text as it was typed: "007"
    // returns as "7" and " +42 " as "42". After a refusal it gives the old 777.
    EXPECT_EQ(b, std::to_string(c.valor));
  }
}

TEST(Posttxn, LogLines) {
  YFIMTRN_log_print("linha %d de teste", 7);
  YFIMTRN_log_dump("titulo", "dados", 5);
  // Called before the folder is read, so the lines must still be found there after it has run.
  YFIMTRN_log_zipa();
  const std::string log = yvtest::read_folder("LGYURL");
  // The folder holds what earlier tests logged as well, so the lines are searched for rather than
  // the whole text compared.
  EXPECT_NE(log.find("linha 7 de teste"), std::string::npos) << log;
  EXPECT_NE(log.find("titulo"), std::string::npos) << log;
}
