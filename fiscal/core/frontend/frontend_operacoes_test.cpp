// The operation table: codes and argument texts, the sequences built on
// them and the fixed answers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frontend.h"
#include "frontend_teste.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;

// Each operation sends one frame with its code and text.
TEST_F(Frontend, SingleCommandsSendTheirCodeAndText) {
  // The calls are held as std::function so that lambdas with and without captures, each with its
  // arguments already fixed, fit one table. texto is a std::string because some expected texts are
  // joined from a number and s.
  struct Caso {
    const char* nome;
    std::function<int()> op;
    int codigo;
    std::string texto;
  };
  // One text serves all the operations that pass their argument through unchanged, so their rows
  // differ by code. The lambdas that use it capture it by reference, so it must outlive the table.
  const std::string s = "T 1,00";
  // Numbers are padded with zeros to a fixed width and joined without separators: le_dados(1172,
  // 4) gives "1172" + "04". In configura_avulso the first argument goes out last, as one digit, so
  // (0, 713, 1696, 32) gives "0713" + "1696" + "0032" + "0". Some operations share a code and are
  // told apart by the text alone, as abre ("") and abre_com_relat ("1"), while fim_venda and
  // fim_relat send identical frames.
  const Caso casos[] = {
      {"imprime_linha", [&] { return ECFIF_imprime_linha(s.c_str()); }, 0x21, s},
      {"imprime_expandido", [&] { return ECFIF_imprime_expandido(s.c_str()); }, 0x22, s},
      {"versao", [] { return ECFIF_versao(); }, 0x30, ""},
      {"abre", [] { return ECFIF_abre(); }, 0x31, ""},
      {"abre_com_relat", [] { return ECFIF_abre_com_relat(); }, 0x31, "1"},
      {"leitura_x", [] { return ECFIF_leitura_x(); }, 0x33, ""},
      {"leit_x_troca2", [] { return ECFIF_leit_x_troca2(); }, 0x33, ""},
      {"abre_relatorio", [] { return ECFIF_abre_relatorio(); }, 0x33, "1"},
      {"reducao_z", [] { return ECFIF_reducao_z(); }, 0x34, ""},
      {"reducao_z_com_relat", [] { return ECFIF_reducao_z_com_relat(); }, 0x34, "1"},
      {"verifica", [] { return ECFIF_verifica(); }, 0x35, ""},
      {"cabecalho", [] { return ECFIF_cabecalho(); }, 0x36, ""},
      {"inicio_nao_icms", [] { return ECFIF_inicio_nao_icms(); }, 0x37, ""},
      {"inicia_cnf 7", [] { return ECFIF_inicia_cnf(7); }, 0x37, "07"},
      {"inicio_venda", [] { return ECFIF_inicio_venda(); }, 0x38, ""},
      {"inic_venda_txt", [&] { return ECFIF_inic_venda_txt(s.c_str()); }, 0x38, s},
      {"fim_venda", [] { return ECFIF_fim_venda(); }, 0x39, ""},
      {"fim_relat", [] { return ECFIF_fim_relat(); }, 0x39, ""},
      {"canc_cupom", [] { return ECFIF_canc_cupom(); }, 0x3A, ""},
      {"registra", [&] { return ECFIF_registra(s.c_str()); }, 0x3B, s},
      {"desconta", [&] { return ECFIF_desconta(s.c_str()); }, 0x3C, s},
      {"cancela", [&] { return ECFIF_cancela(s.c_str()); }, 0x3D, s},
      {"cnf_vinculado", [] { return ECFIF_cnf_vinculado(); }, 0x3F, ""},
      {"canc_anterior", [] { return ECFIF_canc_anterior(); }, 0x40, ""},
      {"consiste_linha", [&] { return ECFIF_consiste_linha(s.c_str()); }, 0x41, s},
      {"pode_canc_anterior", [] { return ECFIF_pode_canc_anterior(); }, 0x42, ""},
      {"mf_le_por_data", [&] { return ECFIF_mf_le_por_data(s.c_str()); }, 0x47, s},
      {"mf_le_por_reducoes", [&] { return ECFIF_mf_le_por_reducoes(s.c_str()); }, 0x48, s},
      {"mf_estat", [] { return ECFIF_mf_estat(); }, 0x49, ""},
      {"mf_dia_livre", [] { return ECFIF_mf_dia_livre(); }, 0x4B, ""},
      {"canc_desconto", [&] { return ECFIF_canc_desconto(s.c_str()); }, 0x4D, s},
      {"imprime_total", [&] { return ECFIF_imprime_total(s.c_str()); }, 0x4F, s},
      {"le_dados", [] { return ECFIF_le_dados(1172, 4); }, 0x50, "117204"},
      {"le_dados edges", [] { return ECFIF_le_dados(9999, 99); }, 0x50, "999999"},
      {"le_fabricacao", [] { return ECFIF_le_fabricacao(); }, 0x51, ""},
      {"le_relogio", [] { return ECFIF_le_relogio(); }, 0x52, ""},
      {"le_sensores", [] { return ECFIF_le_sensores(); }, 0x53, ""},
      {"abre_gaveta", [] { return ECFIF_abre_gaveta(); }, 0x54, ""},
      {"espaceja", [] { return ECFIF_espaceja(3); }, 0x55, "03"},
      {"linha_marcacao", [] { return ECFIF_linha_marcacao(12); }, 0x5B, "12"},
      {"entra_verao", [] { return ECFIF_entra_verao(); }, 0x5C, "1"},
      {"sai_verao", [] { return ECFIF_sai_verao(); }, 0x5C, "0"},
      {"pode_desc_item", [] { return ECFIF_pode_desc_item(); }, 0x5D, ""},
      {"desc_subtot", [&] { return ECFIF_desc_subtot(s.c_str()); }, 0x5E, s},
      {"configura_avulso", [] { return ECFIF_configura_avulso(0, 713, 1696, 32); }, 0x60, "0713169600320"},
      {"configura_avulso mode 9", [] { return ECFIF_configura_avulso(9, 1, 2, 3); }, 0x60, "0001000200039"},
      {"descritivo", [&] { return ECFIF_descritivo(4, s.c_str()); }, 0x67, "04" + s},
      {"guarda_subtotal", [&] { return ECFIF_guarda_subtotal(s.c_str()); }, 0x68, s},
      {"pagamento", [&] { return ECFIF_pagamento(s.c_str()); }, 0x69, s},
      {"troco", [&] { return ECFIF_troco(s.c_str()); }, 0x6A, s},
      {"publicit", [&] { return ECFIF_publicit(2, nullptr); }, 0x6F, "02"},
  };
  // One code is given an answer other than 0, so the table also shows that the printer's result
  // reaches the caller unchanged. The codes without a script answer 0.
  t.roteiro(0x3B, "*", {{6}});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The list of sent frames grows from call to call, so it is emptied for each case; otherwise
    // neither the count of one nor index 0 would refer to the operation under test.
    t.enviados.clear();
    EXPECT_EQ(c.op(), c.codigo == 0x3B ? 6 : 0);
    // This has to stop the test on failure, because the next two checks index the first frame.
    ASSERT_EQ(t.enviados.size(), 1u);
    EXPECT_EQ(t.enviados[0].codigo, c.codigo);
    EXPECT_EQ(t.enviados[0].texto, c.texto);
  }
}

// The numbered texts keep only their first 56 characters.
TEST_F(Frontend, NumberedTextsCutTo56) {
  std::string setenta(70, 'x');
  // The digits cycle so that the cut is visible by position: 56 characters kept from the start run
  // from '0' to '5' (index 55). A text of one repeated character would look the same if it were
  // cut from the wrong end.
  for (int i = 0; i < 70; ++i) setenta[i] = static_cast<char>('0' + i % 10);
  ECFIF_canc_item(12, setenta.c_str());
  ECFIF_publicit(3, setenta.c_str());
  ASSERT_EQ(t.enviados.size(), 2u);
  // The 56 characters are counted after the number, so the whole text is 60 characters here, with
  // a four-digit item, and 58 in the next frame, where the number takes two digits.
  EXPECT_EQ(t.enviados[0].texto, "0012" + setenta.substr(0, 56));
  EXPECT_EQ(t.enviados[1].texto, "03" + setenta.substr(0, 56));
}

// Only two digits of the line number go out, so a line outside 0-4 is
// refused before anything is sent: 101 or -1 would write line 1.
TEST_F(Frontend, DescriptiveLineOutsideTheFiveSendsNothing) {
  struct Caso { int linha; int resposta; const char* texto; };
  // The rows sit on both sides of each limit: -1 and 0, 4 and 5. A null texto stands for a refused
  // line, for which the answer must be 19 and the count of frames zero.
  const Caso casos[] = {{101, 19, nullptr}, {-1, 19, nullptr}, {5, 19, nullptr},  {INT_MAX, 19, nullptr},
                        {INT_MIN, 19, nullptr}, {0, 0, "00X"},  {4, 0, "04X"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    t.enviados.clear();
    EXPECT_EQ(ECFIF_descritivo(c.linha, "X"), c.resposta);
    ASSERT_EQ(t.enviados.size(), c.texto != nullptr ? 1u : 0u);
    if (c.texto != nullptr) {
      EXPECT_EQ(t.enviados[0].texto, c.texto);
    }
  }
}

// The version command carries ECFIF_argum_x30 when it is set, and is
// retried while busy, like ECFIF_inicia_cnf.
TEST_F(Frontend, RetryingOperations) {
  // This is a global of the driver, not a member of the fixture, so it is put back to 0 at the
  // end; with 0 the version command goes out with an empty text, as the table of single commands
  // expects.
  ECFIF_argum_x30 = 'Z';
  // Scripted answers are used in order, one for each frame: 43 is the busy answer, so the first
  // attempt is repeated and the second one ends the loop with 0.
  t.roteiro(0x30, "*", {{43}, {0}});
  EXPECT_EQ(ECFIF_versao(), 0);
  // The last answer of a script goes on being given once the list is used up, so this printer
  // stays busy for good. The retry then gives up after ten attempts, the limit ECFIF_exec_arg_rep
  // also keeps, and hands back the last 43.
  t.roteiro(0x37, "*", {{43}});
  EXPECT_EQ(ECFIF_inicia_cnf(1), 43);
  EXPECT_EQ(t.de(0x30).size(), 2u);
  EXPECT_EQ(t.de(0x30)[0].texto, "Z");
  EXPECT_EQ(t.de(0x37).size(), 10u);
  ECFIF_argum_x30 = 0;
}

// Slip text in pieces: blanks skipped and counted, 46 characters a piece,
// each piece cut after its last non-blank.
TEST_F(Frontend, SlipTextInPieces) {
  struct Caso {
    int posicao;
    std::string texto;
    std::vector<std::string> enviados;
  };
  const std::string cinquenta(50, 'N');
  // A frame is the position in four digits followed by the piece. In the last row the first 46
  // characters are "A" and 45 blanks, cut to "A"; the 5 blanks left move the position from 46 to
  // 51, where "B" goes out. Three leading blanks likewise move 10 to 13. A text that is empty or
  // all blanks sends nothing and still answers 0.
  const Caso casos[] = {
      {10, "   ABC", {"0013ABC"}},
      {0, cinquenta, {"0000" + std::string(46, 'N'), "0046NNNN"}},
      {0, "", {}},
      {5, "      ", {}},
      {0, "A" + std::string(50, ' ') + "B", {"0000A", "0051B"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    t.enviados.clear();
    EXPECT_EQ(ECFIF_texto_avulso(c.posicao, c.texto.c_str()), 0);
    std::vector<std::string> v;
    for (const auto& e : t.de(0x61)) v.push_back(e.texto);
    EXPECT_EQ(v, c.enviados);
  }
  EXPECT_EQ(ECFIF_texto_avulso(0, nullptr), 0);
  t.enviados.clear();
  // The text below has 93 characters, so it would need three pieces of 46, 46 and 1. The second is
  // answered with 8, which must end the sending at two frames and become the result.
  t.roteiro(0x61, "*", {{0}, {8}});
  EXPECT_EQ(ECFIF_texto_avulso(0, (std::string(46, 'a') + "b" + std::string(46, 'c')).c_str()), 8);
  EXPECT_EQ(t.enviados.size(), 2u);
}

// The sensor wait discards busy and unreachable answers up to a bound, so a
// printer stuck in them ends with 37 instead of holding the POS.
TEST_F(Frontend, SensorWaitIsBounded) {
  struct Caso {
    std::vector<Resposta> roteiro;
    int resultado;
    std::size_t leituras;
  };
  // Answers 14 and 39 are the discarded ones, and ten of them in a row end the wait. Among the
  // others, three answers of 0 succeed at the third read, and 5, 5, 5, 0 still succeeds at the
  // fourth. Four times 5, or 0, 0, 7, 7, ends with 37, so early good reads do not make up for bad
  // ones at the end.
  const Caso casos[] = {
      {{{0}}, 0, 3},
      {{{14}, {39}, {5}, {5}, {5}, {0}}, 0, 6},
      {{{5}}, 37, 4},
      {{{14}}, 37, 10},
      {{{39}}, 37, 10},
      {{{14}, {0}, {0}, {7}, {7}}, 37, 5},
  };
  for (const auto& c : casos) {
    t.enviados.clear();
    t.roteiro(0x53, "*", c.roteiro);
    EXPECT_EQ(ECFIF_sensores_ok(), c.resultado);
    EXPECT_EQ(t.de(0x53).size(), c.leituras);
  }
}

// The answer is 1 only when the sensor command succeeds, its reply has the third byte and that
// byte is 0. A short or failed reply counts as no document, even if the bytes that came look
// right.
TEST_F(Frontend, DocumentForAuthentication) {
  struct Caso {
    Resposta r;
    int esperado;
  };
  // The lengths are given explicitly because the replies contain zero bytes; built from the plain
  // literal, each string would end at the first of them.
  const Caso casos[] = {{{0, std::string("\x01\x00\x00", 3)}, 1},
                        {{0, std::string("\x01\x00\x01", 3)}, 0},
                        {{0, std::string("\x01\x00", 2)}, 0},
                        {{5, std::string("\x01\x00\x00", 3)}, 0}};
  for (const auto& c : casos) {
    t.roteiro(0x53, "*", {c.r});
    EXPECT_EQ(ECFIF_tem_doc_autent(), c.esperado);
  }
}

// After the slip and after authentication the sensors are checked, except on
// the firmware versions that need no check; the reply is then cleared.
TEST_F(Frontend, SlipAndAuthenticationCheckSensors) {
  // The scripted reply has two bytes so that the length of 0 checked below proves a clearing; with
  // an empty reply it would be 0 anyway. The three sensor reads are those of a wait whose answers
  // are all 0.
  t.roteiro(0x62, "*", {{0, "xy"}});
  EXPECT_EQ(ECFIF_imprime_avulso(), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  EXPECT_EQ(t.de(0x53).size(), 3u);

  struct Caso {
    int maior, menor;
    std::size_t leituras;
  };
  // Of these versions only 4 with minor 1 leads to the sensor reads. Minor 0x10 is there beside it
  // because the two must not be confused: the higher minor needs no check.
  const Caso casos[] = {{3, 0x50, 0}, {4, 0, 0}, {4, 0x10, 0}, {4, 1, 3}};
  for (const auto& c : casos) {
    t.enviados.clear();
    t.roteiro(0x30, "*", {{0, frontend_teste::versao(c.maior, c.menor)}});
    EXPECT_EQ(ECFIF_autenticacao("AUT"), 0);
    EXPECT_EQ(t.de(0x6E).at(0).texto, "AUT");
    EXPECT_EQ(t.de(0x53).size(), c.leituras);
    EXPECT_EQ(ECFIF_tam_retorno, 0);
  }
  // A failed authentication is answered; a failed version read is not.
  t.roteiro(0x30, "*", {{9}});
  EXPECT_EQ(ECFIF_autenticacao("AUT"), 0);
  t.roteiro(0x6E, "*", {{12}});
  EXPECT_EQ(ECFIF_autenticacao("AUT"), 12);
  t.roteiro(0x62, "*", {{4}});
  EXPECT_EQ(ECFIF_imprime_avulso(), 4);
}

// The caller's eight bytes are written only after a successful read of a complete and valid clock.
// Otherwise the error is returned and the buffer keeps what it held.
TEST_F(Frontend, ClockIntoDatalida) {
  unsigned char d[8];
  // The fill value differs from the first byte of every clock used here, so a byte still at 0xAA
  // shows that nothing was copied.
  std::memset(d, 0xAA, sizeof d);
  // Each byte holds two decimal digits, read as 29 02 2024 23 59 58. It is a leap day close to
  // midnight, so it is valid only if the year is taken into account.
  const std::string lido("\x29\x02\x20\x24\x23\x59\x58\x01", 8);
  // Three reads are scripted in turn: seven bytes, one short, give 30; the full eight give 0; and
  // a complete reply that comes with error 5 gives that 5.
  t.roteiro(0x52, "*", {{0, lido.substr(0, 7)}, {0, lido}, {5, lido}});
  EXPECT_EQ(ECFIF_le_datalida(d), 30);
  EXPECT_EQ(d[0], 0xAA);
  EXPECT_EQ(ECFIF_le_datalida(d), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 8), lido);
  EXPECT_EQ(ECFIF_le_datalida(d), 5);
  EXPECT_EQ(ECFIF_le_datalida(nullptr), 2);
  // A clock with a part that is no digit or out of its range is no clock.
  for (const char* ruim : {"12345678", "\x29\x02\x20\x23\x10\x00\x00\x00", "\x10\x05\x20\x24\x25\x00\x00\x00",
                           "\x10\x05\x2A\x24\x10\x00\x00\x00"}) {
    SCOPED_TRACE(ruim);
    unsigned char e[8];
    std::memset(e, 0xAA, sizeof e);
    // The four bad clocks fail for different reasons: "12345678" gives month 32, 29 February does
    // not exist in 2023, hour 25 is past the range, and 0x2A has a half that is no decimal digit.
    // The length of 8 keeps their zero bytes.
    t.roteiro(0x52, "*", {{0, std::string(ruim, 8)}});
    EXPECT_EQ(ECFIF_le_datalida(e), 30);
    EXPECT_EQ(e[0], 0xAA);
  }
}

// The item discount by position needs the capability bit of the
// configuration; the value is right-aligned to the receipt's columns.
TEST_F(Frontend, ItemDiscountByPosition) {
  t.roteiro(0x30, "*", {{0, frontend_teste::versao(4, 0, 1, 40)}});
  EXPECT_EQ(ECFIF_suporta_desc_item_pos(), 0);
  EXPECT_EQ(ECFIF_desc_item_pos(3, "1,00"), 15);
  EXPECT_TRUE(t.de(0x78).empty());

  // The bit is set straight in the configuration held in memory, after the calls above have run
  // without it. No new version reply is scripted, so the change of answer comes from ECFIF_cfg
  // itself.
  ECFIF_cfg.capacidades |= 0x20;
  EXPECT_EQ(ECFIF_suporta_desc_item_pos(), 1);
  EXPECT_EQ(ECFIF_desc_item_pos(3, "1,00"), 0);
  const std::string rotulo = "  Desconto no item 3";
  // The item goes out counted from zero, 3 as "0002", while the label shows it as given. The label
  // has 20 characters and the value 4, so 16 blanks bring the value to the end of the 40 columns.
  EXPECT_EQ(t.de(0x78).at(0).texto, "0002" + rotulo + std::string(40 - rotulo.size() - 4, ' ') + "1,00");
  std::string longo(30, '9');
  EXPECT_EQ(ECFIF_desc_item_pos(3, longo.c_str()), 0);
  // Label and value make 50 characters here, more than the 40 columns: the padding drops to none
  // and the value is not cut.
  EXPECT_EQ(t.de(0x78).at(1).texto, "0002" + rotulo + longo);
}

// A number goes out whole or not at all: cut to its last digits it would
// reach another line, item, type or address of the printer. Those that do
// not fit (the int limits included, so nothing overflows on the way) are
// refused and send nothing; the largest that fit still go out.
TEST_F(Frontend, NumbersThatDoNotFitTheirDigitsSendNothing) {
  t.roteiro(0x30, "*", {{0, frontend_teste::versao(4, 0, 1, 40)}});
  // The configuration is loaded before the capability bits are added and before the loop. With bit
  // 0x20 missing, an item discount would answer 15 for lack of support and the check of its number
  // would not be reached.
  ASSERT_EQ(ECFIF_pega_configuracao(), 0);
  ECFIF_cfg.capacidades |= 0x20 | 0x08 | 0x40;
  struct Caso {
    const char* nome;
    std::function<int()> op;
    int resposta;   // 0: sent, as the last frame's text
    const char* texto;
  };
  const std::string sessenta(60, '1');
  // The limit applies to what is sent, not always to the argument: desc_item_pos counts from zero,
  // so 10000 fits as 9999 while 0 would become -1. In texto_avulso the skipped blanks count too:
  // from 9995, "AB" takes 9998 and 9999, but from 9996 its last character would fall on 10000.
  // Blanks alone send nothing, so even a negative position answers 0. The refusal code depends on
  // the operation, and canc_item uses both: 19 above the range, 2 below.
  const Caso casos[] = {
      {"inicia_cnf 99", [] { return ECFIF_inicia_cnf(99); }, 0, "99"},
      {"inicia_cnf 100", [] { return ECFIF_inicia_cnf(100); }, 2, nullptr},
      {"inicia_cnf 123", [] { return ECFIF_inicia_cnf(123); }, 2, nullptr},
      {"inicia_cnf -1", [] { return ECFIF_inicia_cnf(-1); }, 2, nullptr},
      {"le_dados address 10000", [] { return ECFIF_le_dados(10000, 1); }, 2, nullptr},
      {"le_dados address -1", [] { return ECFIF_le_dados(-1, 1); }, 2, nullptr},
      {"le_dados length 100", [] { return ECFIF_le_dados(0, 100); }, 2, nullptr},
      {"le_dados INT_MIN", [] { return ECFIF_le_dados(INT_MIN, INT_MIN); }, 2, nullptr},
      {"espaceja 100", [] { return ECFIF_espaceja(100); }, 2, nullptr},
      {"linha_marcacao -1", [] { return ECFIF_linha_marcacao(-1); }, 2, nullptr},
      {"configura_avulso", [] { return ECFIF_configura_avulso(0, 10000, 1, 1); }, 2, nullptr},
      {"configura_avulso mode 12", [] { return ECFIF_configura_avulso(12, 1, 2, 3); }, 2, nullptr},
      {"configura_avulso mode -1", [] { return ECFIF_configura_avulso(-1, 1, 2, 3); }, 2, nullptr},
      {"canc_item 9999", [] { return ECFIF_canc_item(9999, "X"); }, 0, "9999X"},
      {"canc_item 10000", [] { return ECFIF_canc_item(10000, "X"); }, 19, nullptr},
      {"canc_item -1", [] { return ECFIF_canc_item(-1, "X"); }, 2, nullptr},
      {"publicit 100", [] { return ECFIF_publicit(100, "X"); }, 19, nullptr},
      {"publicit -1", [] { return ECFIF_publicit(-1, "X"); }, 19, nullptr},
      {"desc_item_pos 10000", [] { return ECFIF_desc_item_pos(10000, "1,00"); }, 0, nullptr},
      {"desc_item_pos 10001", [] { return ECFIF_desc_item_pos(10001, "1,00"); }, 19, nullptr},
      {"desc_item_pos 0", [] { return ECFIF_desc_item_pos(0, "1,00"); }, 19, nullptr},
      {"desc_item_pos INT_MIN", [] { return ECFIF_desc_item_pos(INT_MIN, "1,00"); }, 19, nullptr},
      {"texto_avulso to 9999", [] { return ECFIF_texto_avulso(9995, "   AB"); }, 0, "9998AB"},
      {"texto_avulso past 9999", [] { return ECFIF_texto_avulso(9996, "   AB"); }, 2, nullptr},
      {"texto_avulso INT_MAX", [] { return ECFIF_texto_avulso(INT_MAX - 1, "   AB"); }, 2, nullptr},
      {"texto_avulso negative", [] { return ECFIF_texto_avulso(-3, "AB"); }, 2, nullptr},
      {"texto_avulso negative blanks", [] { return ECFIF_texto_avulso(-3, "   "); }, 0, nullptr},
      {"barcode type 100", [] { return ECFIF_imprime_barscanras(100, "789", nullptr); }, 2, nullptr},
      {"barcode type -1", [] { return ECFIF_imprime_barscanras(-1, "789", nullptr); }, 2, nullptr},
      {"barcode 60", [&] { return ECFIF_imprime_barscanras(7, sessenta.c_str(), nullptr); }, 0, nullptr},
      {"barcode 61", [&] { return ECFIF_imprime_barscanras(7, (sessenta + "1").c_str(), nullptr); }, 2, nullptr},
      {"cmd_string 10000", [] { return ECFIF_suporta_cmd_string(10000); }, 2, nullptr},
      {"cmd_string data past 9999", [] { return ECFIF_cmd_string(1, std::string(10000 + 55, 'Q').c_str()); }, 2, nullptr},
      {"qrcode past 9999", [] { return ECFIF_imprime_qrcode(std::string(10000 + 55, 'Q').c_str()); }, 2, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    t.enviados.clear();
    EXPECT_EQ(c.op(), c.resposta);
    // A row with answer 0 and a null texto is checked by its answer alone. Where a text is given,
    // the last frame is compared, since an operation may send others before it.
    if (c.resposta != 0) {
      EXPECT_TRUE(t.enviados.empty());
    }
    if (c.texto != nullptr) {
      ASSERT_FALSE(t.enviados.empty());
      EXPECT_EQ(t.enviados.back().texto, c.texto);
    }
  }
}

// These operations have a fixed answer and send nothing, with one exception, which the final count
// of frames accounts for.
TEST_F(Frontend, FixedAnswers) {
  int n = 7;
  // The calls run while this list is being built, so the loop below only compares stored results.
  // The last row also receives n, which must come back as 0 even though the operation is refused.
  const std::vector<std::pair<const char*, int>> casos = {
      {"le_rz", ECFIF_le_rz(nullptr, 1)},
      {"mf_le_simpl_por_data", ECFIF_mf_le_simpl_por_data("x")},
      {"mf_le_simpl_por_reducoes", ECFIF_mf_le_simpl_por_reducoes("x")},
      {"acresc_item_pos", ECFIF_acresc_item_pos(1, "1")},
      {"acresc_subtot", ECFIF_acresc_subtot("1")},
      {"desconto_subtot", ECFIF_desconto_subtot("1")},
      {"id_aplicacao", ECFIF_id_aplicacao("POS")},
      {"atocotepe_inicia", ECFIF_atocotepe_inicia(nullptr, 0)},
      {"atocotepe_termina", ECFIF_atocotepe_termina(nullptr)},
      {"atocotepe_gera", ECFIF_atocotepe_gera(nullptr, nullptr, nullptr, 0)},
      {"mfd_em_disco_por_coo", ECFIF_mfd_em_disco_por_coo(nullptr, nullptr, nullptr)},
      {"mfd_em_disco_por_data", ECFIF_mfd_em_disco_por_data(nullptr, nullptr, nullptr)},
      {"mfd_em_arq_por_coo_com_refer", ECFIF_mfd_em_arq_por_coo_com_refer("a", nullptr, "b")},
      {"mf_em_arq_por_reducao", ECFIF_mf_em_arq_por_reducao("a", &n, "b")},
  };
  for (const auto& [nome, r] : casos) EXPECT_EQ(r, 15) << nome;
  EXPECT_EQ(n, 0);
  // The value is set again because the list above has already zeroed it; without this the next
  // check of n would pass whatever the call did.
  n = 7;
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("a", &n, "b"), 15);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);  // a real command here, not the fallback's 15
  EXPECT_EQ(ECFIF_pode_reduzir() + ECFIF_pode_ler_dados_antes_da_rz() + ECFIF_pode_acres_item(), 3);
  EXPECT_EQ(ECFIF_pode_ler_rz() + ECFIF_espera_terminar_reducao() + ECFIF_mf_aborta_leitura() +
                ECFIF_identifica_consumidor(1, "x") + ECFIF_suporta_id_consumidor(),
            0);
  // The count covers the whole test, as nothing is cleared on the way: the one frame belongs to
  // ECFIF_rz_sem_esperar, so a frame from any other call here would make it fail.
  EXPECT_EQ(t.enviados.size(), 1u);
}

}  // namespace
