// Cheque printing on its three paths over the scripted transport.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extenso.h"
#include "frontend.h"
#include "frontend_teste.hpp"
#include "yvtest.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;

std::vector<std::string> textos(const std::vector<frontend_teste::Envio>& v) {
  std::vector<std::string> s;
  for (const auto& e : v) s.push_back(e.texto);
  return s;
}

std::string versao_buffer() {
  std::string v = frontend_teste::versao(4, 0, 1, 48, 1);
  v[17] = static_cast<char>(0x80);
  return v;
}

int cheque(const char* data, const char* banco = "0237", const char* valor = "123456", const char* e1 = nullptr,
           const char* e2 = nullptr, const char* e3 = nullptr) {
  return ECFCHQ_imprime_cheque("  FULANO DE TAL  ", "SAO PAULO", data, banco, valor, e1, e2, e3);
}

std::string reply() { return std::string(reinterpret_cast<const char*>(ECFIF_retornado), static_cast<std::size_t>(ECFIF_tam_retorno)); }

TEST_F(Frontend, ChequeByFieldBuffer) {
  t.roteiro(0x30, "*", {Resposta(0, versao_buffer())});
  ASSERT_EQ(cheque("150719", "0237", "123456", "EXTRA UM", nullptr, "  TRES "), ECFIF_OK);
  const std::string buffer = "|237|1234,56|15/07/2019|FULANO DE TAL|SAO PAULO|EXTRA UM|TRES";
  EXPECT_EQ(textos(t.de(0x6B)), (std::vector<std::string>{"99990000" + buffer.substr(0, 51), "99990051" + buffer.substr(51),
                                                          "99999999"}));
  EXPECT_EQ(reply(), std::string("\1\0\1", 3));
  bool logado = false;
  for (const auto& l : log_driver())
    logado = logado || l == "nova_imprime_cheque(0237,123456,150719,  FULANO DE TAL  ,SAO PAULO,EXTRA UM,(vazio),  TRES )";
  EXPECT_TRUE(logado);

  t.enviados.clear();
  ASSERT_EQ(cheque("15071999", "1", "0001,50"), ECFIF_OK);
  EXPECT_EQ(t.de(0x6B)[0].texto, "99990000|1|1,50|15/07/1999|FULANO DE TAL|SAO PAULO");
}

TEST_F(Frontend, ChequeByFieldBufferRefusesMissingFields) {
  t.roteiro(0x30, "*", {Resposta(0, versao_buffer())});
  EXPECT_EQ(ECFCHQ_imprime_cheque("F", "C", "150719", "1", "", nullptr, nullptr, nullptr), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFCHQ_imprime_cheque(nullptr, "C", "150719", "1", "100", nullptr, nullptr, nullptr), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFCHQ_imprime_cheque("F", "", "150719", "1", "100", nullptr, nullptr, nullptr), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(cheque("150719", "0000"), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(cheque("150719", "1", "12"), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(cheque("150719", "1", "1234567890123"), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(cheque("1507", "1"), ECFIF_ERRO_ARGUMENTO);
  EXPECT_TRUE(t.de(0x6B).empty());
  t.roteiro(0x6B, "99999999", {Resposta(9)});
  EXPECT_EQ(cheque("150719"), 9);
}

TEST_F(Frontend, ChequeVersionChecks) {
  t.roteiro(0x30, "*", {Resposta(7)});
  EXPECT_EQ(cheque("150719"), 7);
  t.roteiro(0x30, "*", {Resposta(0, std::string(8, '\1'))});
  EXPECT_EQ(cheque("150719"), ECFIF_RESPOSTA_CURTA);
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(4, 0, 1, 48, 0))});
  EXPECT_EQ(cheque("150719"), ECFIF_SEM_CHEQUE);
  EXPECT_EQ(t.enviados.size(), 3u);
}

// A "DEFINCHQ.CFG" line: the bank, then each value at its offset.
std::string linha_layout(const std::string& banco, std::vector<std::pair<int, int>> valores) {
  std::string l(65, '0');
  l.replace(0, 4, banco);
  for (auto [ofs, v] : valores) {
    l[static_cast<std::size_t>(ofs)] = static_cast<char>('0' + v / 10);
    l[static_cast<std::size_t>(ofs) + 1] = static_cast<char>('0' + v % 10);
  }
  return l;
}

TEST_F(Frontend, ChequeByLayoutCommand) {
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(4, 0, 1, 48, 1))});
  const std::string l = linha_layout("0237", {{22, 11}, {40, 12}, {49, 30}});
  // A short line, another bank, then the bank; a last line without a line
  // feed is never read.
  yvtest::write_file("DEFINCHQ.CFG", "023\n0104" + l.substr(4) + "\n" + l + "\n0291" + l.substr(4));
  ECFCHQ_ano_com_4 = 1;
  ASSERT_EQ(cheque("150719", "00237", "123456", "PRIMEIRO"), ECFIF_OK);
  std::string esperado = "0000" + l.substr(4);
  esperado.replace(58, 2, "12");
  esperado.replace(61, 2, "32");
  esperado.replace(63, 2, "31");
  EXPECT_EQ(textos(t.de(0x6B)), (std::vector<std::string>{esperado}));
  EXPECT_EQ(textos(t.de(0x6C)), (std::vector<std::string>{"MREAL", "NREAIS", "300000000123456", "0  FULANO DE TAL  ", "1SAO PAULO",
                                                          "2150719", "B20", "APRIMEIRO"}));
  EXPECT_EQ(t.de(0x6D).size(), 1u);
  EXPECT_EQ(t.de(0x53).size(), 0u);  // 1024 asks the version, not the sensors
  EXPECT_EQ(reply(), std::string("\1\0\0", 3));

  // A second extra text keeps the century out; a bank without a line sends
  // its number.
  t.enviados.clear();
  ASSERT_EQ(cheque("15071999", "0291", "5", nullptr, "SEGUNDO"), ECFIF_OK);
  EXPECT_EQ(textos(t.de(0x6B)), (std::vector<std::string>{"0291"}));
  EXPECT_EQ(textos(t.de(0x6C)), (std::vector<std::string>{"MREAL", "NREAIS", "300000000000005", "0  FULANO DE TAL  ", "1SAO PAULO",
                                                          "215071999", "BSEGUNDO"}));
  EXPECT_EQ(reply(), std::string("\0\1\0", 3));
}

TEST_F(Frontend, ChequeByLayoutCommandRetriesTheAmount) {
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(4, 0, 1, 48, 1))});
  const std::string l = linha_layout("0237", {{22, 11}});
  yvtest::write_file("DEFINCHQ.CFG", l + "\n");
  t.roteiro(0x6C, "300000000123456", {Resposta(2), Resposta(0)});
  ASSERT_EQ(cheque("150719"), ECFIF_OK);
  auto layouts = textos(t.de(0x6B));
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[1].substr(22, 2), "12");

  t.enviados.clear();
  t.roteiro(0x6C, "300000000123456", {Resposta(2), Resposta(0)});
  ASSERT_EQ(cheque("150719", "0001"), ECFIF_OK);
  auto campos = textos(t.de(0x6C));
  EXPECT_EQ(std::vector<std::string>(campos.begin(), campos.begin() + 6),
            (std::vector<std::string>{"MREAL", "NREAIS", "300000000123456", "M_REAL", "N_REAIS", "300000000123456"}));

  // A second refusal, or a refusal below 848, is the answer.
  t.roteiro(0x6C, "300000000123456", {Resposta(2)});
  EXPECT_EQ(cheque("150719", "0001"), ECFIF_ERRO_ARGUMENTO);
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(3, 0x4F, 1, 48, 1))});
  t.enviados.clear();
  EXPECT_EQ(cheque("150719", "0001"), ECFIF_ERRO_ARGUMENTO);
  EXPECT_EQ(t.de(0x6C).size(), 3u);
}

// The slip: each text that ECFIF_texto_avulso sent, by position.
std::vector<std::string> slip(const frontend_teste::TransporteTeste& t) { return textos(t.de(0x61)); }

bool tem(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

void impressora_slip(frontend_teste::TransporteTeste& t, int maior, int menor) {
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(maior, menor, 1, 48, 1))});
  t.roteiro(0x60, "*", {Resposta(0, std::string("\0\x50", 2))});  // 80 columns
}

TEST_F(Frontend, ChequeOnTheSlipWithTheLayoutOfBank1) {
  impressora_slip(t, 1, 0x20);
  ECFCHQ_ano_com_4 = 1;
  // Bank 999 is not in the table: the layout of bank 1.
  ASSERT_EQ(cheque("150719", "999", "123456", "EXTRA"), ECFIF_OK);
  EXPECT_EQ(textos(t.de(0x60)), (std::vector<std::string>{"0713169600320"}));
  auto s = slip(t);
  EXPECT_TRUE(tem(s, "0148(1.234,56)"));   // line 2, ending at column 78
  EXPECT_TRUE(tem(s, "0645FULANO DE TAL"));  // line 9 from column 4, its blanks skipped
  EXPECT_TRUE(tem(s, "0956" "19"));        // year at 77, line 12
  EXPECT_TRUE(tem(s, "0954" "20"));        // century before it
  EXPECT_TRUE(tem(s, "0940JULHO"));        // month from 61
  EXPECT_TRUE(tem(s, "0930" "15"));        // day at 51
  EXPECT_TRUE(tem(s, "0920SAO PAULO"));    // city ending at 49
  // The words: the second line is filled with stars to its end, column 78.
  bool estrelas = false;
  for (const auto& x : s) estrelas = estrelas || (x.size() > 4 && x.back() == '*' && std::stoi(x.substr(0, 4)) / 80 == 6);
  EXPECT_TRUE(estrelas);
  EXPECT_EQ(t.de(0x62).size(), 1u);
  EXPECT_EQ(reply(), std::string("\0\0\0", 3));  // the built-in rows print no extras
}

TEST_F(Frontend, ChequeOnTheSlipEditsTheAmountAndTheDate) {
  struct Caso {
    const char* valor;
    const char* data;
    std::vector<std::string> esperados;
  };
  const Caso casos[] = {
      {"5", "15071999", {"0152(0,05)", "095699", "095419", "0940JULHO", "093015"}},
      {"00012", "150719", {"0152(0,12)", "095619", "095420"}},
      {"12345678901", "011219", {"0142(123.456.789,01)", "0940DEZEMBRO", "093001"}},
      {"100", "3008", {"0152(1,00)"}},
      {"12", "51219", {"0152(0,12)", "0940DEZEMBRO", "093005"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    t.enviados.clear();
    impressora_slip(t, 1, 0x20);
    ECFCHQ_ano_com_4 = 1;
    ASSERT_EQ(cheque(c.data, "1", c.valor), ECFIF_OK);
    auto s = slip(t);
    for (const auto& e : c.esperados) EXPECT_TRUE(tem(s, e)) << e;
  }
  // A month past 12 (which wrapped to January), month 00, a date or amount
  // that is not digits (an amount edited to nothing) or longer than 20
  // digits: 2, and nothing goes to the slip.
  const char* const ruins[][2] = {{"123456", "011319"}, {"123456", "150019"}, {"123456", "15a719"},
                                  {"12a", "150719"},    {"", "150719"},       {"123456789012345678901", "150719"}};
  for (const auto& c : ruins) {
    SCOPED_TRACE(std::string(c[0]) + " " + c[1]);
    t.enviados.clear();
    EXPECT_EQ(cheque(c[1], "1", c[0]), ECFIF_ERRO_ARGUMENTO);
    EXPECT_TRUE(t.de(0x60).empty());
    EXPECT_TRUE(slip(t).empty());
  }
}

TEST_F(Frontend, ChequeOnTheSlipFromTheLayoutFile) {
  impressora_slip(t, 1, 0x50);  // 336
  ECFCHQ_ano_com_4 = 0;
  // Columns from the right edge of 80: amount line 1 (file 0), columns 80-30=50 to 80-2=78.
  std::string l = linha_layout("0001", {{12, 0}, {15, 30}, {17, 2}, {19, 3}, {22, 60}, {24, 2}, {26, 5}, {29, 70}, {31, 2},
                                        {33, 7}, {36, 70}, {38, 20}, {40, 9}, {43, 40}, {45, 30}, {47, 20}, {49, 5},
                                        {51, 11}, {54, 70}, {56, 40}});
  yvtest::write_file("DEFINCHQ.CFG", l + "\n");
  ASSERT_EQ(cheque("150719", "1", "123456", "EXTRA UM", "EXTRA DOIS"), ECFIF_OK);
  auto s = slip(t);
  EXPECT_TRUE(tem(s, "0068(1.234,56)"));   // line 1, ending at 78
  EXPECT_TRUE(tem(s, "0571FULANO DE TAL"));  // line 8 from column 10
  EXPECT_TRUE(tem(s, "0794" "19"));        // line 10, year at 75
  EXPECT_TRUE(tem(s, "0889EXTRA UM"));     // first extra: line 12 from column 10
  // The second extra's line from the file is 0 + 1, its columns 80 - 0.
  EXPECT_EQ(reply(), std::string("\1\1\0", 3));

  // A field whose last column lies before its first.
  yvtest::write_file("DEFINCHQ.CFG", linha_layout("0001", {{33, 7}, {36, 10}, {38, 40}, {15, 30}, {17, 2}}) + "\n");
  EXPECT_EQ(cheque("150719", "1"), ECFIF_CAMPO_FORA);
}

// The words split at the last blank before the first field's width: a blank
// right at that width does not stretch the first line past it.
TEST_F(Frontend, ChequeOnTheSlipSplitsTheWordsBeforeTheWidth) {
  char extenso[180];
  EXTENSO_escreve_valor(extenso, sizeof extenso, "123456");
  const std::string palavras = extenso;
  const std::size_t b1 = palavras.find(' ');
  const std::size_t b2 = palavras.find(' ', b1 + 1);
  ASSERT_NE(b2, std::string::npos);
  struct Caso {
    std::size_t k1;
    std::string primeira;
    std::size_t largura;  // the first line as placed, its trailing blank included
  };
  // A blank at k1 itself: the line ends just after the blank before it, or
  // at k1 when there is none.
  const Caso casos[] = {{b1, palavras.substr(0, b1), b1}, {b2, palavras.substr(0, b1), b1 + 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.k1);
    t.enviados.clear();
    impressora_slip(t, 1, 0x50);  // 336
    ECFCHQ_ano_com_4 = 0;
    // The first words line is line 4, from column 78 - k1 to 78.
    yvtest::write_file("DEFINCHQ.CFG",
                       linha_layout("0001", {{12, 0}, {15, 30}, {17, 2}, {19, 3}, {22, static_cast<int>(c.k1) + 2}, {24, 2},
                                             {26, 5}, {29, 70}, {31, 2}, {33, 7}, {36, 70}, {38, 20}, {40, 9}, {43, 40},
                                             {45, 30}, {47, 20}, {49, 5}}) +
                           "\n");
    ASSERT_EQ(cheque("150719", "1", "123456"), ECFIF_OK);
    char posicao[16];
    std::snprintf(posicao, sizeof posicao, "%04d", 3 * 80 + 78 - static_cast<int>(c.largura));
    EXPECT_TRUE(tem(slip(t), posicao + c.primeira)) << posicao + c.primeira << " in " << ::testing::PrintToString(slip(t));
  }
}

TEST_F(Frontend, ChequeOnTheSlipFailures) {
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(1, 0x20, 1, 48, 1))});
  t.roteiro(0x60, "*", {Resposta(5)});
  EXPECT_EQ(cheque("150719", "1"), 5);
  t.roteiro(0x60, "*", {Resposta(0, "\1")});
  EXPECT_EQ(cheque("150719", "1"), ECFIF_RESPOSTA_CURTA);
  impressora_slip(t, 1, 0x20);
  t.roteiro(0x62, "*", {Resposta(4)});
  EXPECT_EQ(cheque("150719", "1"), 4);
  t.roteiro(0x61, "*", {Resposta(6)});
  EXPECT_EQ(cheque("150719", "1"), 6);
  // Without an amount there is no cheque: nothing goes to the slip.
  t.enviados.clear();
  EXPECT_EQ(cheque(nullptr, nullptr, nullptr), ECFIF_ERRO_ARGUMENTO);
  EXPECT_TRUE(t.de(0x61).empty());
}

// A bank past 4 digits (its last four were another bank), an amount past the
// field (its last 14 digits were another amount) or not digits, a date not
// digits: 2 on every path, and no part of the cheque goes out.
TEST_F(Frontend, ChequeNumbersThatDoNotFitAreRefused) {
  struct Caso {
    const char* caminho;
    std::string versao;
    const char* data;
    const char* banco;
    const char* valor;
  };
  const std::string buffer = versao_buffer(), layout = frontend_teste::versao(4, 0, 1, 48, 1),
                    avulso = frontend_teste::versao(1, 0x20, 1, 48, 1);
  const Caso casos[] = {
      {"buffer", buffer, "150719", "12345", "123456"},  {"buffer", buffer, "150719", "12a", "123456"},
      {"buffer", buffer, "150719", "", "123456"},       {"buffer", buffer, "150719", "1", "12a45"},
      {"buffer", buffer, "150719", "1", "1,2,34"},      {"buffer", buffer, "ab0719", "1", "123456"},
      {"layout", layout, "150719", "10237", "123456"},  {"layout", layout, "150719", "1", "123456789012345"},
      {"layout", layout, "150719", "1", "12a45"},       {"layout", layout, "150719", "1", ""},
      {"layout", layout, "150719", "1", "1234,56"},     {"slip", avulso, "150719", "12345", "123456"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.caminho) + " " + c.banco + " " + c.valor + " " + c.data);
    t.enviados.clear();
    t.roteiro(0x30, "*", {Resposta(0, c.versao)});
    t.roteiro(0x60, "*", {Resposta(0, std::string("\0\x50", 2))});
    EXPECT_EQ(cheque(c.data, c.banco, c.valor), ECFIF_ERRO_ARGUMENTO);
    for (const auto& e : t.enviados) EXPECT_EQ(e.codigo, 0x30) << e.texto;
  }
  // At the limits: bank 9999 (leading zeros count for nothing) and an amount
  // of 14 digits on the layout path.
  t.enviados.clear();
  t.roteiro(0x30, "*", {Resposta(0, layout)});
  ASSERT_EQ(cheque("150719", "09999", "12345678901234"), ECFIF_OK);
  EXPECT_EQ(textos(t.de(0x6B)), (std::vector<std::string>{"9999"}));
  EXPECT_EQ(textos(t.de(0x6C))[2], "312345678901234");
}

// A layout value of "DEFINCHQ.CFG" that the driver reads and that is no
// number (a letter, a blank) was read as 0, and one it raises past 2 digits
// was cut to its last two: a field at another place. Each is refused as a
// field whose last column lies before its first (62), and the cheque is not
// printed, on the slip and on the layout-command path.
TEST_F(Frontend, ChequeLayoutValueThatIsNoNumberIsRefused) {
  const std::string bom = linha_layout("0001", {{12, 0}, {15, 30}, {17, 2}, {19, 3}, {22, 60}, {24, 2}, {26, 5},
                                               {29, 70}, {31, 2}, {33, 7}, {36, 70}, {38, 20}, {40, 9}, {43, 40},
                                               {45, 30}, {47, 20}, {49, 5}});
  auto com = [&](std::size_t ofs, const char* v) { return std::string(bom).replace(ofs, 2, v) + "\n"; };
  ECFCHQ_ano_com_4 = 1;
  impressora_slip(t, 1, 0x50);  // 336
  yvtest::write_file("DEFINCHQ.CFG", bom + "\n");
  ASSERT_EQ(cheque("150719", "1"), ECFIF_OK);
  for (const auto& [ofs, v] : {std::pair<std::size_t, const char*>{22, "6X"}, {49, " 5"}, {56, "4-"}}) {
    SCOPED_TRACE(std::to_string(ofs) + v);
    t.enviados.clear();
    impressora_slip(t, 1, 0x50);  // 336
    yvtest::write_file("DEFINCHQ.CFG", com(ofs, v));
    EXPECT_EQ(cheque("150719", "1"), ECFIF_CAMPO_FORA);
    EXPECT_TRUE(slip(t).empty());
    EXPECT_TRUE(t.de(0x62).empty());
  }
  // The layout command: the date line and year column the century takes
  // (offsets 40 and 49), and the first words column raised on a second try
  // (offset 22).
  const std::string layout = frontend_teste::versao(4, 0, 1, 48, 1);
  for (const auto& [ofs, v] : {std::pair<std::size_t, const char*>{40, "1A"}, {49, "1A"}, {49, "98"}}) {
    SCOPED_TRACE(std::to_string(ofs) + v);
    t.enviados.clear();
    t.roteiro(0x30, "*", {Resposta(0, layout)});
    yvtest::write_file("DEFINCHQ.CFG", com(ofs, v));
    EXPECT_EQ(cheque("150719", "1"), ECFIF_CAMPO_FORA);
    EXPECT_TRUE(t.de(0x6B).empty());
  }
  ECFCHQ_ano_com_4 = 0;
  for (const char* v : {"6 ", "99"}) {
    SCOPED_TRACE(v);
    t.enviados.clear();
    t.roteiro(0x30, "*", {Resposta(0, layout)});
    t.roteiro(0x6C, "300000000123456", {Resposta(2), Resposta(0)});
    yvtest::write_file("DEFINCHQ.CFG", com(22, v));
    EXPECT_EQ(cheque("150719", "1"), ECFIF_CAMPO_FORA);
    EXPECT_EQ(t.de(0x6B).size(), 1u);
    EXPECT_TRUE(t.de(0x6D).empty());
  }
}

}  // namespace
