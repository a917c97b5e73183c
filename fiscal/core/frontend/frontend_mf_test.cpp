// The fiscal-memory readers, the text report and the spreadsheet over the
// scripted transport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend.h"
#include "frontend_teste.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;

// The report functions take plain function pointers with no user argument, so what they hand out
// can only reach a test through shared state. guarda appends to this one string for every run, and
// a test that runs several reports clears it in between when it looks at one of them alone.
std::string& saida() {
  static std::string s;
  return s;
}
std::vector<std::string>& progressos() {
  static std::vector<std::string> v;
  return v;
}
// Takes the report one character at a time. The 0 means go on; a nonzero answer makes the report
// end with ECFIF_INTERROMPIDO, as ReportFailuresAndStops shows.
int guarda(int c) {
  saida() += static_cast<char>(c);
  return 0;
}
int anota(const char* t) {
  progressos().emplace_back(t);
  return 0;
}

// Packs two decimal digits into one byte, tens in the high half: 24 gives 0x24. v must be 0 to 99;
// a four-digit counter takes two calls, so 1234 becomes bcd(12), bcd(34).
char bcd(int v) { return static_cast<char>((v / 10) << 4 | v % 10); }

// An event summary: date, time, CRO, CRZ, 8 bytes, type and decimals.
std::string resumo(int tipo, int cro, int crz, const std::string& oito = std::string(8, '\0'), int hora = 0x14) {
  // hora goes in as it stands, already BCD, because its high bits can carry a flag beside the
  // digits. The other numbers pass through bcd.
  std::string s = {bcd(15), bcd(7), bcd(24), static_cast<char>(hora), bcd(30), bcd(cro / 100), bcd(cro % 100),
                   bcd(crz / 100), bcd(crz % 100)};
  s += oito;
  // The type fills the upper five bits and the decimals the lower three: type 31 with 2 decimals
  // is 31 * 8 + 2 = 250. This byte brings the summary to 18, and a 17-byte one is taken as the end
  // of the list.
  s += static_cast<char>(tipo << 3 | 2);
  return s;
}

// The request text is four digits of event number and two of part: evento(3, 11) is "000311". Part
// 0 is the summary; the other parts hold the rates and totals of a reduction.
std::string evento(int e, int parte) {
  char t[8];
  std::snprintf(t, sizeof t, "%04d%02d", e, parte);
  return t;
}

// A printer of version code maior.menor; brand and model texts from marca.
void impressora(frontend_teste::TransporteTeste& t, int maior, int menor, const std::string& marca) {
  t.roteiro(0x30, "*", {Resposta(0, frontend_teste::versao(maior, menor))});
  t.roteiro(0x51, "*", {Resposta(0, frontend_teste::fabricacao())});
  std::string texto = marca;
  // A named brand is padded with spaces to the 20 bytes of the answer. An empty one becomes 20
  // NULs, which the text report answers by leaving out the Marca line and the spreadsheet by
  // dropping two columns.
  texto.resize(20, marca.empty() ? '\0' : ' ');
  t.roteiro(0x50, "*", {Resposta(0, texto)});
}

// The length must be given, since the bytes begin with NUL and a plain C string would end up
// empty. With two decimals the 16 BCD digits print as 00000000001234,56.
const std::string kGt("\x00\x00\x00\x00\x00\x12\x34\x56", 8);

// The last of the hundred slots that two digits name has no next one: its
// end CRO is the current one, and no other slot is asked for.
TEST_F(Frontend, TaxpayerRecordOfTheLastSlot) {
  ECFIF_configuracao cfg{};
  cfg.cro[1] = bcd(12);
  t.roteiro(0x58, "*", {Resposta(19)});
  t.roteiro(0x58, "9999", {Resposta(0, std::string(5, '\1'))});
  t.roteiro(0x58, "9998", {Resposta(0, std::string{0, bcd(5)})});
  // A decoy: the number after 99, cut to two digits, would be slot 00. Were it read as the next
  // taxpayer, its start CRO of 1 would compete with the expected current CRO of 12.
  t.roteiro(0x58, "0098", {Resposta(0, std::string{0, bcd(1)})});
  ECFIF_X_usuario u;
  ASSERT_EQ(ECFIF_X_traz_usuario(99, &u, &cfg), ECFIF_OK);
  EXPECT_EQ(+u.cro_fim, 12);
  for (const auto& e : t.de(0x58)) EXPECT_EQ(e.texto.substr(0, 2), "99");
}

// A request names the slot in its first two digits and the field in the last two. Field 99 holds
// the start date and printer number, 98 the start CRO, 97 the total, and 00 upward the text lines.
// The end CRO is not stored in the slot: it is the start CRO of the next one, here 9 from "0298".
TEST_F(Frontend, TaxpayerRecord) {
  t.roteiro(0x58, "0199", {Resposta(0, std::string{bcd(1), bcd(2), bcd(3), bcd(0), bcd(7)})});
  t.roteiro(0x58, "0198", {Resposta(0, std::string{bcd(0), bcd(5)})});
  t.roteiro(0x58, "0298", {Resposta(0, std::string{bcd(0), bcd(9)})});
  t.roteiro(0x58, "0197", {Resposta(0, kGt)});
  // The leading mark is dropped and the rest is cut to 50 characters: "LOJA " takes 5, so 45 of
  // the 60 X remain.
  t.roteiro(0x58, "0100", {Resposta(0, "!LOJA " + std::string(60, 'X'))});
  // An empty line is kept as an empty line and reading goes on; the refusal of "0103" leaves that
  // line empty and is the last request made.
  t.roteiro(0x58, "0101", {Resposta(0, "")});
  t.roteiro(0x58, "0102", {Resposta(0, "RUA")});
  t.roteiro(0x58, "0103", {Resposta(19)});
  ECFIF_configuracao cfg{};
  cfg.firmware_maior = 2;
  ECFIF_X_usuario u;
  ASSERT_EQ(ECFIF_X_traz_usuario(1, &u, &cfg), ECFIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(u.data_inicio), 3), (std::string{bcd(1), bcd(2), bcd(3)}));
  EXPECT_EQ(+u.ecf_inicio, 7);
  EXPECT_EQ(u.cro_valido, 1);
  EXPECT_EQ(+u.cro_inicio, 5);
  EXPECT_EQ(+u.cro_fim, 9);
  EXPECT_EQ(u.total_valido, 1);
  EXPECT_EQ(std::memcmp(u.total, kGt.data(), 8), 0);
  EXPECT_EQ(std::string(u.linhas[0]), "LOJA " + std::string(45, 'X'));
  EXPECT_EQ(std::string(u.linhas[1]), "");
  EXPECT_EQ(std::string(u.linhas[2]), "RUA");
  EXPECT_EQ(std::string(u.linhas[3]), "");
  EXPECT_EQ(t.de(0x58).back().texto, "0103");

  // Without a next taxpayer the end CRO is the current one; newer firmware
  // keeps no printer number.
  t.roteiro(0x58, "0298", {Resposta(19)});
  cfg.firmware_maior = 3;
  cfg.cro[1] = bcd(12);
  EXPECT_EQ(ECFIF_X_traz_usuario(1, &u, &cfg), ECFIF_OK);
  EXPECT_EQ(+u.cro_fim, 12);
  EXPECT_EQ(+u.ecf_inicio, 0);

  // A field the printer does not keep (2 or 19) is left out; any other
  // failure of any read is answered, with the record left cleared.
  t.roteiro(0x58, "0197", {Resposta(2)});
  EXPECT_EQ(ECFIF_X_traz_usuario(1, &u, &cfg), ECFIF_OK);
  EXPECT_EQ(u.total_valido, 0);
  EXPECT_EQ(u.cro_valido, 1);
  const ECFIF_X_usuario limpo{};
  const std::pair<const char*, Resposta> campos[] = {
      {"0198", Resposta(0, std::string{bcd(0), bcd(5)})}, {"0298", Resposta(19)}, {"0197", Resposta(2)}, {"0103", Resposta(19)}};
  // One field at a time fails with 8 and is then given back its working answer, so each pass has a
  // single cause. Comparing all bytes of the record shows up anything that earlier, successful
  // reads left behind.
  for (const auto& [campo, lido] : campos) {
    SCOPED_TRACE(campo);
    t.roteiro(0x58, campo, {Resposta(8)});
    EXPECT_EQ(ECFIF_X_traz_usuario(1, &u, &cfg), 8);
    EXPECT_EQ(std::memcmp(&u, &limpo, sizeof u), 0);
    t.roteiro(0x58, campo, {lido});
  }

  // A refused field 99 means that the slot holds no taxpayer. The code is returned as it came, and
  // the reports below take it as the end of the taxpayers.
  t.roteiro(0x58, "0099", {Resposta(19)});
  EXPECT_EQ(ECFIF_X_traz_usuario(0, &u, &cfg), 19);
  EXPECT_EQ(ECFIF_X_traz_usuario(0, nullptr, &cfg), ECFIF_ERRO_ARGUMENTO);
}

TEST_F(Frontend, EventRecordOfAReduction) {
  // The hour byte is 0x49: bit 0x40 is the summer time flag and must be split off, leaving 0x09 as
  // the hour.
  t.roteiro(0x59, evento(3, 0), {Resposta(0, resumo(31, 1234, 56, kGt, 0x40 | 0x09))});
  std::string aliquotas;
  // Part 1 carries the first ten rates, two bytes each, and part 2 continues at index 10. Its four
  // bytes fill entries 10 and 11, so entry 12 stays zero.
  for (int i = 0; i < 10; ++i) aliquotas += std::string{bcd(i), bcd(50)};
  t.roteiro(0x59, evento(3, 1), {Resposta(0, aliquotas)});
  t.roteiro(0x59, evento(3, 2), {Resposta(0, std::string{bcd(5), 0, bcd(2), 0})});
  std::string nove;
  for (int k = 0; k < 9; ++k) nove += std::string(7, '\0') + static_cast<char>(k + 1);
  t.roteiro(0x59, evento(3, 5), {Resposta(0, nove)});
  t.roteiro(0x59, evento(3, 20), {Resposta(0, std::string(7, '\0') + "\x20")});
  // Amounts come in 8-byte groups, five rates to a part: part 10 starts at rate 0, part 11 at rate
  // 5, and part 20 at rate 10. The 0x10 is the last byte of the second group, so it belongs to
  // rate 1.
  t.roteiro(0x59, evento(3, 10), {Resposta(0, std::string(15, '\0') + "\x10")});
  t.roteiro(0x59, evento(3, 11), {Resposta(0, std::string(7, '\0') + "\x11")});
  ECFIF_configuracao cfg{};
  cfg.firmware_maior = 3;
  ECFIF_X_evento ev;
  ASSERT_EQ(ECFIF_X_traz_evento(3, &ev, &cfg), ECFIF_OK);
  EXPECT_EQ(ev.tipo, 31);
  EXPECT_EQ(ev.decimais, 2);
  EXPECT_EQ(ev.hora, 0x09);
  EXPECT_EQ(ev.verao, 1);
  EXPECT_EQ(ev.minuto, 0x30);
  EXPECT_EQ(ev.cro, 1234);
  EXPECT_EQ(ev.crz, 56);
  EXPECT_EQ(std::memcmp(ev.venda_bruta, kGt.data(), 8), 0);
  EXPECT_EQ(ev.aliquotas[9].aliquota[0], bcd(9));
  EXPECT_EQ(ev.aliquotas[10].aliquota[0], bcd(5));
  EXPECT_EQ(ev.aliquotas[12].aliquota[0], 0);
  EXPECT_EQ(ev.totais[8][7], 9);
  EXPECT_EQ(ev.aliquotas[10].total[7], 0x20);
  EXPECT_EQ(ev.aliquotas[1].total[7], 0x10);
  EXPECT_EQ(ev.aliquotas[5].total[7], 0x11);

  // This read comes after the summary and other parts have succeeded, so the cleared record shows
  // that a partly read event is not handed back.
  t.roteiro(0x59, evento(3, 11), {Resposta(6)});
  EXPECT_EQ(ECFIF_X_traz_evento(3, &ev, &cfg), 6);
  const ECFIF_X_evento limpo{};
  EXPECT_EQ(std::memcmp(&ev, &limpo, sizeof ev), 0);
  // Older firmware reads the summary only; a short one ends the list.
  cfg.firmware_maior = 2;
  // The count of requests proves that only the summary is asked for; the scripted parts would
  // still answer if they were requested.
  std::size_t antes = t.enviados.size();
  EXPECT_EQ(ECFIF_X_traz_evento(3, &ev, &cfg), ECFIF_OK);
  EXPECT_EQ(t.enviados.size(), antes + 1);
  t.roteiro(0x59, evento(4, 0), {Resposta(0, std::string(17, '\1'))});
  EXPECT_EQ(ECFIF_X_traz_evento(4, &ev, &cfg), ECFIF_SEM_MAIS_REGISTROS);
}

TEST_F(Frontend, ProgressTextsAndBcd) {
  EXPECT_EQ(ECFIF_X_informa_progresso(0, anota, 7), 0);
  ECFIF_X_informa_progresso(1, anota, 12);
  ECFIF_X_informa_progresso(2, anota, 3);
  ECFIF_X_informa_progresso(3, anota, 40);
  ECFIF_X_informa_progresso(9, anota, 1);
  // An unknown kind, here 9, still calls the callback, with an empty text. The numbers are padded
  // to two places for taxpayers and four for events.
  EXPECT_EQ(progressos(), (std::vector<std::string>{"CGC:  7", "CGC: 12 (Fim)", "Dias:    3", "Dias:   40 (Fim)", ""}));
  EXPECT_EQ(ECFIF_X_informa_progresso(0, nullptr, 1), 0);
  EXPECT_EQ(ECFIF_X_informa_progresso(0, [](const char*) { return 5; }, 1), 5);
  const unsigned char b[2] = {0x98, 0x76};
  EXPECT_EQ(ECFIF_X_conv_bcd4(b), 9876);
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(), 15);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(), 15);
}

// No taxpayer: the heading, then the events; the amount with its decimals.
TEST_F(Frontend, TextReportWithoutTaxpayer) {
  impressora(t, 2, 0, "YELVANE");
  t.roteiro(0x58, "0099", {Resposta(19)});
  t.roteiro(0x59, evento(0, 0), {Resposta(0, resumo(27, 1, 0))});
  t.roteiro(0x59, evento(1, 0), {Resposta(0, resumo(31, 1, 1, kGt))});
  t.roteiro(0x59, evento(2, 0), {Resposta(19)});
  ASSERT_EQ(ECFIF_mf_em_disco(guarda, anota), ECFIF_OK);
  const std::string& s = saida();
  EXPECT_EQ(s.rfind("Conteudo da Memoria Fiscal\n\n    Marca                       : YELVANE             \n", 0), 0u) << s;
  EXPECT_NE(s.find("    Numero de fabricacao do ECF : 12345678\n    Versao do Software Basico   : 02.00\n\n"), std::string::npos);
  EXPECT_NE(s.find("    Numero de dias restantes"), std::string::npos);
  EXPECT_EQ(s.find("Contribuinte"), std::string::npos);
  EXPECT_NE(s.find("\n     1  15/07/24  14:30  0001                          Intervencao\n"
                   "\nPosicao   Data     Hora   CRO   CRZ      Venda Bruta\n"
                   "     2  15/07/24  14:30  0001  0001  00000000001234,56\n"
                   "\nFim da leitura da Memoria Fiscal.\n"),
            std::string::npos)
      << s;
  // Progress is told before each read, which is why slot 2 appears although its read is refused
  // and ends the list.
  EXPECT_EQ(progressos(), (std::vector<std::string>{"CGC:  0", "", "CGC:  0 (Fim)", "Dias:    0", "Dias:    1", "Dias:    2", "",
                                                    "Dias:    2 (Fim)"}));
}

// A taxpayer block and a reduction of newer firmware with its tax entries.
TEST_F(Frontend, TextReportOfATaxpayerAndAReduction) {
  impressora(t, 4, 0, "");
  t.roteiro(0x58, "0099", {Resposta(0, std::string{bcd(1), bcd(2), bcd(3), 0, 0})});
  t.roteiro(0x58, "0098", {Resposta(0, std::string{0, bcd(1)})});
  // The number of interventions is the next start CRO less this one: 4 - 1 = 3.
  t.roteiro(0x58, "0198", {Resposta(0, std::string{0, bcd(4)})});
  t.roteiro(0x58, "0097", {Resposta(0, kGt)});
  t.roteiro(0x58, "0000", {Resposta(0, "!LOJA")});
  t.roteiro(0x58, "0001", {Resposta(2)});
  t.roteiro(0x58, "0199", {Resposta(19)});
  t.roteiro(0x59, evento(0, 0), {Resposta(0, resumo(29, 1, 0))});
  t.roteiro(0x59, evento(1, 0), {Resposta(0, resumo(31, 2, 7, kGt))});
  // Two rates are set, 18.00 and 07.00, but the amounts that follow hold only one group, for the
  // first. A rate with a zero amount is not printed, so T07.00 must be missing.
  t.roteiro(0x59, evento(1, 1), {Resposta(0, std::string{bcd(18), 0, bcd(7), 0})});
  t.roteiro(0x59, evento(1, 10), {Resposta(0, kGt)});
  // Four zero groups come before the amount, which puts it in the fifth total, Cancelam. ICMS. The
  // zero ones before it leave no line in the report.
  t.roteiro(0x59, evento(1, 5), {Resposta(0, std::string(32, '\0') + kGt)});
  t.roteiro(0x59, evento(2, 0), {Resposta(19)});
  ASSERT_EQ(ECFIF_mf_em_disco(guarda, nullptr), ECFIF_OK);
  const std::string& s = saida();
  EXPECT_EQ(s.find("Marca"), std::string::npos);
  EXPECT_NE(s.find("    Numero de eventos restantes"), std::string::npos);
  EXPECT_NE(s.find("    Numero de reducoes gravadas"), std::string::npos);
  EXPECT_NE(s.find("\n----- Contribuinte 1:\n\t\tInicio: 01/02/03\n\t\tIntervencoes: 3\n\t\tVenda Bruta: 00000000001234,56\n\n"
                   "\t\tLOJA\n" + std::string(65, '-') + "\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("  0001                          Troca de CGC/IE\n\nPosicao   Data     Hora   CRO   CRZ\n"
                   "     2  15/07/24  14:30  0002  0007\n"
                   "                  Venda Bruta        00000000001234,56\n"
                   "                    T18.00%          00000000001234,56\n"
                   "                    Cancelam. ICMS   00000000001234,56\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("T07.00"), std::string::npos);
}

TEST_F(Frontend, RawReportSkipsShortEventsAndReadsSummariesByNumber) {
  impressora(t, 2, 0, "");
  t.roteiro(0x58, "0099", {Resposta(0, std::string{bcd(1), bcd(2), bcd(3), bcd(0), bcd(42)})});
  t.roteiro(0x58, "0199", {Resposta(19)});
  t.roteiro(0x58, "*", {Resposta(19)});
  // Five bytes are too few for a summary. ECFIF_mf_em_disco_0 passes over such an event and goes
  // on, keeping the numbering, so the next one is printed at position 2.
  t.roteiro(0x59, "0000", {Resposta(0, "curto")});
  t.roteiro(0x59, "0001", {Resposta(0, resumo(30, 3, 0))});
  t.roteiro(0x59, "0002", {Resposta(19)});
  ASSERT_EQ(ECFIF_mf_em_disco_0(guarda, nullptr), ECFIF_OK);
  EXPECT_NE(saida().find("\t\tInicio: 01/02/03 (como ECF 0042)\n"), std::string::npos) << saida();
  EXPECT_NE(saida().find("     2  15/07/24  14:30  0003                          Troca de moeda\n"), std::string::npos);
  EXPECT_EQ(t.de(0x59).size(), 3u);
}

TEST_F(Frontend, ReportFailuresAndStops) {
  t.roteiro(0x30, "*", {Resposta(39)});
  EXPECT_EQ(ECFIF_mf_em_disco(guarda, nullptr), 39);
  impressora(t, 2, 0, "");
  t.roteiro(0x58, "0099", {Resposta(19)});
  // A read that fails after the heading and taxpayers were read: nothing of
  // the report is handed out.
  t.roteiro(0x59, "*", {Resposta(5)});
  saida().clear();
  EXPECT_EQ(ECFIF_mf_em_disco(guarda, nullptr), 5);
  EXPECT_EQ(saida(), "");
  t.roteiro(0x59, "*", {Resposta(19)});
  EXPECT_EQ(ECFIF_mf_em_disco(nullptr, nullptr), ECFIF_OK);
  // A stop asked by the output callback and one asked by the progress callback give the same
  // answer, in either report.
  EXPECT_EQ(ECFIF_mf_em_disco([](int) { return 1; }, nullptr), ECFIF_INTERROMPIDO);
  EXPECT_EQ(ECFIF_mf_em_disco_0(guarda, [](const char*) { return 1; }), ECFIF_INTERROMPIDO);
}

// Splits the sheet into rows and tab-separated columns. Empty columns are kept, so "a\t" followed
// by a newline gives two, and text after the last newline is not counted as a row.
std::vector<std::vector<std::string>> linhas_planilha(const std::string& s) {
  std::vector<std::vector<std::string>> v;
  std::size_t ini = 0;
  for (std::size_t fim; (fim = s.find('\n', ini)) != std::string::npos; ini = fim + 1) {
    std::vector<std::string> colunas;
    std::string l = s.substr(ini, fim - ini);
    std::size_t a = 0;
    for (std::size_t b; (b = l.find('\t', a)) != std::string::npos; a = b + 1) colunas.push_back(l.substr(a, b - a));
    colunas.push_back(l.substr(a));
    v.push_back(colunas);
  }
  return v;
}

TEST_F(Frontend, SpreadsheetColumnsBeforeVersion768) {
  for (const std::string marca : {"YEL\"VANE", ""}) {
    SCOPED_TRACE(marca);
    saida().clear();
    // The configuration is global and outlives a pass, so the version is put back to 0 to start
    // both brands alike.
    ECFIF_cfg.firmware_maior = 0;
    impressora(t, 2, 0, marca);
    t.roteiro(0x59, evento(0, 0), {Resposta(0, resumo(29, 1, 0))});
    t.roteiro(0x59, evento(1, 0), {Resposta(0, resumo(31, 1, 1, kGt))});
    t.roteiro(0x59, evento(2, 0), {Resposta(19)});
    t.roteiro(0x58, "0099", {Resposta(0, std::string{bcd(1), bcd(2), bcd(3), 0, 0})});
    t.roteiro(0x58, "0000", {Resposta(0, "LOJA   ")});
    t.roteiro(0x58, "*", {Resposta(19)});
    ASSERT_EQ(ECFIF_mf_em_planilha(guarda, nullptr), ECFIF_OK);
    auto l = linhas_planilha(saida());
    ASSERT_EQ(l.size(), 3u) << saida();
    // A brand adds two columns after the position, hence 22 instead of 20. The event that is no
    // reduction ends two columns earlier, without CRZ and amount.
    std::size_t n = marca.empty() ? 20 : 22;
    EXPECT_EQ(l[0].size(), n);
    EXPECT_EQ(l[1].size(), n - 2);
    EXPECT_EQ(l[2].size(), n);
    // Shifts the indexes of all columns after the first; the position stays at 0 in both layouts.
    std::size_t k = marca.empty() ? 0 : 2;
    EXPECT_EQ(l[0][0], "\"Pos\"");
    if (!marca.empty()) {
      // A quote inside the brand would end the quoted cell early, so it is turned into a space;
      // the padding at the end is trimmed.
      EXPECT_EQ(l[2][1], "\"YEL VANE\"");
    }
    EXPECT_EQ(l[2][0], "2");
    EXPECT_EQ(l[2][k + 1], "12345678");
    EXPECT_EQ(l[2][k + 2], "15");
    EXPECT_EQ(l[2][k + 8], "1");
    EXPECT_EQ(l[2][k + 9], "31");
    EXPECT_EQ(l[2][k + 10], "\"Reducao\"");
    EXPECT_EQ(l[1][k + 10], "\"Troca de CGC/IE\"");
    EXPECT_EQ(l[2][k + 12], "1");
    EXPECT_EQ(l[2][k + 13], "\"LOJA\"");
    EXPECT_EQ(l[2][k + 18], "1");
    EXPECT_EQ(l[2][k + 19], "00000000001234,56");
  }
}

TEST_F(Frontend, SpreadsheetOfVersion1024HoldsTheTaxColumns) {
  impressora(t, 4, 0, "");
  t.roteiro(0x59, evento(0, 0), {Resposta(0, resumo(31, 1, 1, kGt))});
  t.roteiro(0x59, evento(1, 0), {Resposta(19)});
  ASSERT_EQ(ECFIF_mf_em_planilha(guarda, nullptr), ECFIF_OK);
  auto l = linhas_planilha(saida());
  ASSERT_EQ(l.size(), 2u);
  // 20 columns, 3 totals, 14 rate and amount pairs, 6 other totals.
  EXPECT_EQ(l[0].size(), 20u + 3 + 28 + 6);
  EXPECT_EQ(l[1].size(), l[0].size());
  // The first rate follows the 20 common columns and the 3 totals, at index 23. Unlike the text
  // report, the sheet keeps columns whose values are zero, so every row here is as wide as the
  // heading.
  EXPECT_EQ(l[0][23], "\"ICMS[0]\"");
  EXPECT_EQ(l[0].back(), "\"Acrescimo ISSQN\"");
  EXPECT_EQ(l[1][23], "00,00");
}

TEST_F(Frontend, SpreadsheetStopsWhenTheProgressAsks) {
  impressora(t, 2, 0, "");
  t.roteiro(0x59, "*", {Resposta(0, resumo(27, 1, 0))});
  // Static because a lambda that captures nothing can still use it, and only such a lambda
  // converts to a plain function pointer. It is set to 0 separately so that a repeated run of the
  // test starts afresh.
  static int eventos;
  eventos = 0;
  // The script never refuses an event, so the end has to come from this callback. Only event texts
  // are counted, and the third is announced before its read, which leaves two event rows written.
  EXPECT_EQ(ECFIF_mf_em_planilha(guarda, [](const char* p) { return std::strncmp(p, "Dias", 4) == 0 && ++eventos == 3 ? 1 : 0; }),
            ECFIF_INTERROMPIDO);
  EXPECT_EQ(linhas_planilha(saida()).size(), 3u);  // the heading and two events
}

}  // namespace
