// The frame's text fields, filtered copies and small-file readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "quadro2.hpp"
#include "quadro2_teste.hpp"
#include "yvtest.hpp"

namespace {

using quadro2_teste::bloco;
using quadro2_teste::Quadro;

// The buffer starts full of '#', so the check on *c fails unless the call ends its text with a
// null right at the cursor. The result is measured by how far the cursor moved, not by strlen, and
// the buffer limits largura to 63.
std::string campo(const char* texto, int flags, int largura, int passo) {
  char buf[64];
  std::memset(buf, '#', sizeof buf);
  char* c = buf;
  quadro2::ecfaux_insere_campo(&c, texto, flags, largura, passo);
  EXPECT_EQ(*c, '\0');
  return std::string(buf, static_cast<std::size_t>(c - buf));
}

// Only the cursor's movement sets the length here, so no terminator is expected of the call.
std::string valor(const char* digitos, int largura, int d) {
  char buf[64];
  char* c = buf;
  quadro2::ecfaux_insere_valor(&c, digitos, largura, d);
  return std::string(buf, static_cast<std::size_t>(c - buf));
}

// In flags, 2 aligns to the right, so twelve letters in a width of 10 lose their first two, and 1
// added to it pads with zeros instead of blanks. 4 fills the whole width even when a step is
// given. A null text writes nothing with flags 0 but a field of zeros with flags 5.
TEST(QuadroTexto, TextField) {
  struct Caso {
    const char* texto;
    int flags, largura, passo;
    const char* esperado;
  };
  const Caso casos[] = {
      {"AB", 0, 10, 4, "AB  "},          // ends at the next step boundary
      {"AB", 4, 10, 4, "AB        "},    // the whole width
      {"AB", 0, 10, 0, "AB        "},    // no step: the whole width
      {"ABCD", 0, 10, 4, "ABCD"},        // already on a boundary
      {"", 0, 10, 4, ""},                // empty at position 0 writes nothing
      {"ABCDEFGHI", 0, 10, 4, "ABCDEFGHI "},  // a boundary past the width stops at it
      {"ABCDEFGHIJKL", 2, 10, 0, "CDEFGHIJKL"},
      {"42", 3, 5, 0, "00042"},
      {"42", 2, 5, 0, "   42"},
      {"ABCDEFGHIJKL", 0, 10, 0, "ABCDEFGHIJ"},
      {nullptr, 0, 5, 0, ""},
      {nullptr, 5, 5, 0, "00000"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto != nullptr ? c.texto : "(null)");
    EXPECT_EQ(campo(c.texto, c.flags, c.largura, c.passo), c.esperado);
  }
}

// d places the comma as the d-th character from the right, and largura counts it: width 8 with d 3
// gives five digits, the comma and two digits. Missing digits become zeros, surplus ones are lost
// from the left, and d 0 writes no comma.
TEST(QuadroTexto, DecimalField) {
  EXPECT_EQ(valor("12345", 8, 3), "00123,45");
  EXPECT_EQ(valor(nullptr, 5, 3), "00,00");
  EXPECT_EQ(valor("987654321", 6, 3), "543,21");
  EXPECT_EQ(valor("7", 14, 3), "00000000000,07");
  EXPECT_EQ(valor("12", 4, 0), "0012");
}

TEST(QuadroTexto, PaddingAndFilteredCopies) {
  char t[32] = "ABC";
  quadro2::ecfaux_completa_com_brancos(t, 6);
  EXPECT_STREQ(t, "ABC   ");
  // A width below the text's length cuts the text instead of leaving it alone.
  quadro2::ecfaux_completa_com_brancos(t, 2);
  EXPECT_STREQ(t, "AB");

  char d[32];
  quadro2::ecfaux_copia_ajustando(d, "a\xE7\xE3o!", 3);  // ação!
  EXPECT_STREQ(d, "aca");
  quadro2::ecfaux_copia_ajustando(d, nullptr, 3);
  EXPECT_STREQ(d, "");

  int conta = 2;
  // The limit is on the counter, not on this copy: starting at 2 with a limit of 4, only two
  // characters fit, and the counter ends at 4.
  quadro2::ecfaux_copia_ajustando_contando(d, &conta, "\xC9XYZ", 4);  // ÉXYZ
  EXPECT_STREQ(d, "EX");
  EXPECT_EQ(conta, 4);

  // The text ends at the line feed although the width of 30 would hold more.
  quadro2::ecfaux_normaliza_texto(d, "   caf\xE9 com leite\nsegunda", 30);
  EXPECT_STREQ(d, "cafe com leite");
  quadro2::ecfaux_normaliza_texto(d, "  abc   ", 5);
  EXPECT_STREQ(d, "abc");
  quadro2::ecfaux_normaliza_texto(d, "", 5);
  EXPECT_STREQ(d, "");
}

TEST(QuadroTexto, MarkersAndSeparators) {
  char d[32];
  std::strcpy(d, "intacto");
  // A null source returns 0 and leaves the destination as it was, unlike ecfaux_copia_ajustando,
  // which empties it.
  EXPECT_EQ(quadro2::ecfaux_copia_sem_marcadores(d, nullptr, 10), 0);
  EXPECT_STREQ(d, "intacto");
  EXPECT_EQ(quadro2::ecfaux_copia_sem_marcadores(d, "![A]B", 10), 2);
  EXPECT_STREQ(d, "AB");
  // A doubled bracket stands for one literal bracket; the return value counts the characters
  // written, not those read.
  EXPECT_EQ(quadro2::ecfaux_copia_sem_marcadores(d, "[[X", 10), 2);
  EXPECT_STREQ(d, "[X");
  EXPECT_EQ(quadro2::ecfaux_copia_sem_marcadores(d, "ABCDEF", 3), 3);
  EXPECT_STREQ(d, "ABC");

  const char cnpj[] = "12.345.678/0001-90";
  quadro2::ecfaux_tira_separadores(d, cnpj, static_cast<int>(std::strlen(cnpj)));
  EXPECT_STREQ(d, "12345678000190");
  quadro2::ecfaux_tira_separadores(d, "IE 123 456", 10);
  EXPECT_STREQ(d, "IE123456");
  // Here the limit counts characters read: the first three of the source are "1.2", which leaves
  // "12".
  quadro2::ecfaux_tira_separadores(d, "1.2.3.4", 3);
  EXPECT_STREQ(d, "12");
}

// A unit made of letters alone is used, cut or blank-filled to three characters. Otherwise the
// brand's default takes its place, and when that is not all letters either, as with "1", the
// result is "UN ".
TEST_F(Quadro, ItemUnit) {
  char u[8];
  struct Caso {
    const char* unidade;
    const char* padrao;
    const char* esperado;
  };
  const Caso casos[] = {
      {"kg", "UN", "kg "}, {"1k", "CX", "CX "}, {"", "CX", "CX "}, {nullptr, "PC", "PC "},
      {"1k", "1", "UN "},  {"LITRO", "UN", "LIT"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    std::strcpy(QTESTE_unidade_do_item, c.padrao);
    EXPECT_EQ(quadro2::ecfaux_monta_unidade(u, c.unidade), 3);
    EXPECT_STREQ(u, c.esperado);
  }
  // The POS may fill the default unit to its last byte.
  std::memcpy(QTESTE_unidade_do_item, "ABCD", 4);
  // The memcpy left the default without a terminator, so the call must stop after three characters
  // by itself.
  EXPECT_EQ(quadro2::ecfaux_monta_unidade(u, "9"), 3);
  EXPECT_STREQ(u, "ABC");
  // 0 means letters only; a blank inside the text or a null pointer gives 1.
  EXPECT_EQ(quadro2::ecfaux_verifica_letras("Kg"), 0);
  EXPECT_EQ(quadro2::ecfaux_verifica_letras("K g"), 1);
  EXPECT_EQ(quadro2::ecfaux_verifica_letras(nullptr), 1);
}

// contador is the column already reached and need not match the position in the buffer. From 45
// with step 40 the next multiple is 80, hence 35 blanks.
TEST_F(Quadro, BlankFilling) {
  struct Caso {
    int contador, coluna, passo, brancos;
  };
  const Caso casos[] = {
      {5, 40, 40, 35},   // up to the column
      {40, 40, 40, 0},
      {45, 40, 40, 35},  // past the column: to the next multiple of the step
      {80, 40, 40, 0},
      {45, 40, 0, 0},    // no step (columns unknown): nothing past the column
      {195, 190, 40, 5},  // never beyond 200 characters
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.contador);
    char buf[256] = "X";
    char* p = buf + 1;
    int contador = c.contador;
    quadro2::ecfaux_acrescenta_brancos(&p, &contador, c.coluna, c.passo);
    EXPECT_EQ(contador - c.contador, c.brancos);
    EXPECT_EQ(std::strlen(buf), 1u + static_cast<std::size_t>(c.brancos));
  }
}

TEST_F(Quadro, LongDescription) {
  char d[512];
  int conta = -1;
  // The leading code and its blank are dropped before the name is padded to 10, and the counter is
  // set, not added to: it goes from -1 to 10.
  quadro2::ecfaux_monta_descricao_longa(d, "0012 ARROZ", &conta, 10, 10);
  EXPECT_STREQ(d, "ARROZ     ");
  EXPECT_EQ(conta, 10);

  quadro2::ecfaux_guarda_linha(bloco.linhas_descritivo[0], 4, 1, "TIPO 1");
  quadro2::ecfaux_guarda_linha(bloco.linhas_descritivo[0], 4, 3, "5KG");
  quadro2::ecfaux_monta_descricao_longa(d, "ARROZ", &conta, 10, 10);
  EXPECT_STREQ(d, "ARROZ     TIPO 1    5KG       ");

  // Never more than the limit, whatever the lines and the description.
  for (int k = 0; k < 4; ++k) quadro2::ecfaux_guarda_linha(bloco.linhas_descritivo[0], 4, k, std::string(40, 'L').c_str());
  quadro2::ecfaux_monta_descricao_longa(d, std::string(300, 'A').c_str(), &conta, 40, 40);
  EXPECT_LE(std::strlen(d), 233u);
  EXPECT_EQ(static_cast<int>(std::strlen(d)), conta);

  // Nothing is asserted: the call only has to return with both the description and the counter
  // null.
  quadro2::ecfaux_monta_descricao_longa(d, nullptr, nullptr, 40, 40);  // nothing to count in
}

// Writes the content to cfg.txt and keeps it open for reading until the end of the scope. The name
// is fixed, so a second instance would overwrite the first one's file.
class Arquivo {
 public:
  explicit Arquivo(const std::string& conteudo) {
    yvtest::write_file("cfg.txt", conteudo);
    f_ = std::fopen("cfg.txt", "r");
  }
  ~Arquivo() {
    if (f_ != nullptr) std::fclose(f_);
  }
  std::FILE* f() const { return f_; }

 private:
  std::FILE* f_;
};

TEST_F(Quadro, KeyedLines) {
  Arquivo a("# T01 comentario\nT01= 18,00\nX=1\nT01=7\nTT02=12\n");
  char linha[64];
  long proxima = -1;
  // The first line also contains T01 but is a comment and is passed over. proxima receives the
  // offset after the line found, so the next search goes on from there; when nothing is left, the
  // answer is 3 with an empty line and proxima back at 0.
  ASSERT_EQ(quadro2::ecfaux_procura_linha(a.f(), 0, "T01", linha, 40, &proxima), 0);
  EXPECT_STREQ(linha, "T01= 18,00\n");
  ASSERT_EQ(quadro2::ecfaux_procura_linha(a.f(), proxima, "T01", linha, 40, &proxima), 0);
  EXPECT_STREQ(linha, "T01=7\n");
  EXPECT_EQ(quadro2::ecfaux_procura_linha(a.f(), proxima, "T01", linha, 40, &proxima), 3);
  EXPECT_STREQ(linha, "");
  EXPECT_EQ(proxima, 0);
  // A partial match does not hide the key behind it.
  ASSERT_EQ(quadro2::ecfaux_procura_linha(a.f(), 0, "T02", linha, 40, &proxima), 0);
  // The text returned starts at the key, not at the start of its line.
  EXPECT_STREQ(linha, "T02=12\n");
  // Keys are matched without regard to case; a line longer than n is refused.
  ASSERT_EQ(quadro2::ecfaux_procura_linha(a.f(), 0, "X=", linha, 40, &proxima), 0);
  EXPECT_EQ(quadro2::ecfaux_procura_linha(a.f(), 0, "T01", linha, 5, &proxima), 2);
  EXPECT_EQ(quadro2::ecfaux_procura_linha(nullptr, 0, "T01", linha, 5, &proxima), 1);
  EXPECT_EQ(quadro2::ecfaux_procura_linha(a.f(), 0, "", linha, 5, &proxima), 1);

  char v[16];
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01= 18,00\n", v, 8), 0);
  EXPECT_STREQ(v, "18,00   ");
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01=   \n", v, 4), 2);
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T0", v, 4), 3);
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01=1", v, 0), 1);
  // A value longer than the field is refused, not cut; blanks, a CR and a
  // comment after it do not count.
  std::strcpy(v, "antes");
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01=1234", v, 3), 4);
  // Blanks inside the value do count: "123 45" is six characters and the field has five.
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01= 123 45\n", v, 5), 4);
  EXPECT_STREQ(v, "antes");
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01=123   \r\n", v, 3), 0);
  EXPECT_STREQ(v, "123");
  EXPECT_EQ(quadro2::ecfaux_pega_valor_da_linha("T01=", "T01=123 # taxa\n", v, 4), 0);
  EXPECT_STREQ(v, "123 ");
}

TEST(QuadroTexto, LineAtPosition) {
  Arquivo a("AB\nCDE");
  char b[8];
  int n = 0;
  EXPECT_EQ(quadro2::ecfaux_le_linha_na_posicao(a.f(), 0, b, 4, &n), 0);
  EXPECT_STREQ(b, "AB\n");
  EXPECT_EQ(n, 3);
  // 3 reports a last line without a line feed, whose text is still delivered; a line too long for
  // the buffer gives 2 and an empty text.
  EXPECT_EQ(quadro2::ecfaux_le_linha_na_posicao(a.f(), 3, b, 4, &n), 3);
  EXPECT_STREQ(b, "CDE");
  EXPECT_EQ(quadro2::ecfaux_le_linha_na_posicao(a.f(), 3, b, 2, &n), 2);
  EXPECT_STREQ(b, "");
  EXPECT_EQ(quadro2::ecfaux_le_linha_na_posicao(a.f(), -5, b, 4, &n), 4);
  EXPECT_EQ(quadro2::ecfaux_le_linha_na_posicao(a.f(), 0, b, 0, &n), 1);
}

// The digits, at most maximo of them, must be followed by a blank or a line end, and their value
// must fit the number.
TEST(QuadroTexto, NumberAtTheStartOfAFile) {
  struct Caso {
    std::string conteudo;
    int maximo;
    int achou, numero;
  };
  const Caso casos[] = {
      {"7\n", 2, 1, 7},
      {"12 relatorio\n", 2, 1, 12},
      {"123\n", 2, 0, 0},
      {"7", 2, 0, 0},  // no line end
      {std::string(47, '1') + "\n", 60, 0, 0},
      {std::string(46, '1') + "\n", 60, 0, 0},  // too large a number
      {"x7\n", 2, 0, 0},
      {"4\x1A\n", 2, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.conteudo);
    yvtest::write_file("YRELATG.TMP", c.conteudo);
    int numero = 0;
    EXPECT_EQ(quadro2::ecfaux_le_numero_de_arquivo("YRELATG.TMP", c.maximo, &numero), c.achou);
    EXPECT_EQ(numero, c.numero);
  }
  int numero = 0;
  // A missing file gives the same 0 as a refused content.
  EXPECT_EQ(quadro2::ecfaux_le_numero_de_arquivo("falta.tmp", 2, &numero), 0);
}

TEST(QuadroTexto, TextLine) {
  Arquivo a("abc\ndefgh\n");
  char b[8];
  EXPECT_EQ(quadro2::ecfaux_le_linha_texto(a.f(), b, 7), 0);
  EXPECT_STREQ(b, "abc");
  // A line longer than the limit comes in pieces: 2 with "def", then 0 with the remaining "gh".
  // The end of the file also answers 2.
  EXPECT_EQ(quadro2::ecfaux_le_linha_texto(a.f(), b, 3), 2);
  EXPECT_STREQ(b, "def");
  EXPECT_EQ(quadro2::ecfaux_le_linha_texto(a.f(), b, 7), 0);
  EXPECT_STREQ(b, "gh");
  EXPECT_EQ(quadro2::ecfaux_le_linha_texto(a.f(), b, 7), 2);
}

}  // namespace
