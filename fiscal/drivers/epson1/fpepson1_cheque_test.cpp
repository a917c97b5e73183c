// The slip station and barcodes: cheques with the built-in and the file's
// layouts, their release and endorsement, the CMC-7 line, and barcodes in
// the open report or voucher.
#include <cstring>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

using Campos = std::vector<std::string>;
using Pedidos = std::vector<uint16_t>;

class Fpepson1Cheque : public Fpepson1Dia {
 protected:
  void SetUp() override {
    Fpepson1Dia::SetUp();
    std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
    // Slip station, cheque printing, endorsement and the CMC-7 reader.
    auto& cap = reg().fields[0x090A];
    cap[3] = cap[4] = cap[5] = cap[14] = "S";
    ASSERT_EQ(ECFIF_pega_configuracao(), 0);
  }
  // What reading the configuration record asks.
  const Pedidos configuracao{0x090A, 0x0507, 0x080A, 0x0907, 0x080A, 0x0907};
  int cheque(const char* banco = "341", const char* data = "150626", const char* extra1 = "linha 1") {
    return ECFCHQ_imprime_cheque("FULANO DE TAL", "SAO PAULO", data, banco, "12345", extra1, nullptr, nullptr);
  }
};

// The built-in layout's positions, the cheque's fields and its answer.
TEST_F(Fpepson1Cheque, LayoutPadrao) {
  std::size_t m = marca();
  ASSERT_EQ(cheque(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0xEE20, 0xEE18, 0xEE1A, 0xEE10}));
  EXPECT_EQ(ultimo(0xEE20).fields, (Campos{"REAL", "REAIS"}));
  EXPECT_EQ(ultimo(0xEE18).fields, (Campos{"01", "205", "126", "784", "177", "803", "228"}));
  EXPECT_EQ(ultimo(0xEE1A).extension, 1);
  EXPECT_EQ(ultimo(0xEE1A).fields, (Campos{"01", "803", "253", "831", "304", "41", "47", "63", "495", "481"}));
  EXPECT_EQ(ultimo(0xEE10).fields,
            (Campos{"01", "0000000012345", pad("FULANO DE TAL", 40), "_" + std::string(20, ' ') + "SAO PAULO",
                    pad("linha 1", 40), "", "15062026"}));
  EXPECT_EQ(retornado(), std::string("\x01\x00\x00", 3));
  // Without payee or city, with a four-digit year and the second line only.
  ASSERT_EQ(ECFCHQ_imprime_cheque(nullptr, "", "15062026", "1", "1", nullptr, "b", nullptr), 0);
  EXPECT_EQ(ultimo(0xEE10).fields,
            (Campos{"01", "0000000000001", pad("_", 40), std::string(29, ' ') + "_", "", pad("b", 40), "15062026"}));
  EXPECT_EQ(retornado(), std::string("\x00\x01\x00", 3));
}

// The bank's key from its text, its line in the file read without blanks
// and bars; a last line without its end is not read.
TEST_F(Fpepson1Cheque, LayoutDoArquivo) {
  yvtest::write_file("EPSBANCO.CFG",
                     "0341 | 10 10 10 10 10 10 | 10 10 10 10 | 01 02 03 | 10 10\r\n"
                     "2345|20202020202020202020202020202020202020|\n"
                     "0007101010101010101010101010101010101010");
  struct Caso {
    const char* banco;
    std::string ee18_5;  // the first position, factor A
  };
  const Caso casos[] = {{"341", "093"}, {"002345", "186"}, {"7", "205"}, {"999", "205"}, {nullptr, "205"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.banco != nullptr ? c.banco : "(null)");
    ASSERT_EQ(cheque(c.banco), 0);
    EXPECT_EQ(ultimo(0xEE18).fields[1], c.ee18_5);
  }
  ASSERT_EQ(cheque("341"), 0);
  EXPECT_EQ(ultimo(0xEE18).fields, (Campos{"01", "093", "253", "093", "253", "093", "253"}));
  EXPECT_EQ(ultimo(0xEE1A).fields, (Campos{"01", "093", "253", "093", "253", "01", "02", "03", "093", "253"}));
  // A layout of letters is refused before the cheque prints.
  yvtest::write_file("EPSBANCO.CFG", "0341AB10101010101010101010101010101010\n");
  std::size_t m = marca();
  EXPECT_EQ(cheque("341"), 2);
  EXPECT_EQ(comandos(m), (Pedidos{0xEE20}));
}

// A layout position past the printer's three digits (40 or more by factor
// B) is a layout that cannot be built: nothing of the cheque is sent, where
// 40 went as "013". At 39 it is 988.
TEST_F(Fpepson1Cheque, PosicaoForaDosTresDigitos) {
  for (const char* linha : {"0341|10 40 10 10 10 10|10 10 10 10|01 02 03|10 10\n",
                            "0341|10 10 10 10 10 10|10 99 10 10|01 02 03|10 10\n",
                            "0341|10 10 10 10 10 10|10 10 10 10|01 02 03|10 40\n"}) {
    SCOPED_TRACE(linha);
    yvtest::write_file("EPSBANCO.CFG", linha);
    const std::size_t m = marca();
    EXPECT_EQ(cheque("341"), 2);
    EXPECT_EQ(comandos(m), (Pedidos{0xEE20}));
  }
  yvtest::write_file("EPSBANCO.CFG", "0341|99 39 10 10 10 10|10 10 10 10|01 02 03|10 39\n");
  ASSERT_EQ(cheque("341"), 0);
  EXPECT_EQ(ultimo(0xEE18).fields, (Campos{"01", "924", "988", "093", "253", "093", "253"}));
  EXPECT_EQ(ultimo(0xEE1A).fields[9], "988");
}

// A bank past the key's 4 digits (leading zeros not counting) or not digits
// is no bank: nothing is sent, where 012345 printed with bank 2345's layout.
TEST_F(Fpepson1Cheque, BancoForaDaChave) {
  yvtest::write_file("EPSBANCO.CFG", "2345|20202020202020202020202020202020202020|\n");
  std::size_t m = marca();
  for (const char* banco : {"012345", "12345", "34a1", "3-41", "3 41"}) EXPECT_EQ(cheque(banco), 2) << banco;
  EXPECT_TRUE(comandos(m).empty());
  ASSERT_EQ(cheque(" 2345"), 0);
  EXPECT_EQ(ultimo(0xEE18).fields[1], "186");
}

// A cheque that fails is released; a document waiting in the station is
// released first; no capability, a short date: nothing prints.
TEST_F(Fpepson1Cheque, FalhasDoCheque) {
  fis().codes[0xEE10] = {0x0A06};
  std::size_t m = marca();
  EXPECT_EQ(cheque(), 3);
  EXPECT_EQ(comandos(m), (Pedidos{0xEE20, 0xEE18, 0xEE1A, 0xEE10, 0xEE12}));
  fis().slip = {yvrig::EpsonPrinter::status(0, 0x80)};
  m = marca();
  EXPECT_EQ(cheque(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0xEE12, 0xEE20, 0xEE18, 0xEE1A, 0xEE10}));
  m = marca();
  EXPECT_EQ(cheque("341", "1506"), 2);
  EXPECT_EQ(cheque("341", nullptr), 2);
  EXPECT_TRUE(comandos(m).empty());
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  reg().fields[0x090A][4] = "N";
  reg().fields[0x090A][5] = "N";
  m = marca();
  EXPECT_EQ(cheque(), 61);
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque(nullptr, "a", "b"), 61);
  EXPECT_EQ(comandos(m), configuracao);
  EXPECT_EQ(ECFCHQ_usa_verso_cheque("a", "b"), 61);
}

// The amount and the date are the cheque's values: one that is none, is not
// digits or does not fit its 13 characters prints nothing, never its first
// 13 digits; leading zeros and blanks do not count.
TEST_F(Fpepson1Cheque, ValorEDataForaDoCampo) {
  auto com = [](const char* valor, const char* data = "150626") {
    return ECFCHQ_imprime_cheque("FULANO", "SAO PAULO", data, "341", valor, nullptr, nullptr, nullptr);
  };
  std::size_t m = marca();
  for (const char* v : {"12345678901234567", "12345678901234", "", " ", "12a45", "1234 ", "+1"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(com(v), 2);
  }
  for (const char* d : {"1506202", "15ab26", "1506262026"}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(com("100", d), 2);
  }
  EXPECT_TRUE(comandos(m).empty());
  ASSERT_EQ(com("1234567890123"), 0);
  EXPECT_EQ(ultimo(0xEE10).fields[1], "1234567890123");
  ASSERT_EQ(com("0001234567890123"), 0);
  EXPECT_EQ(ultimo(0xEE10).fields[1], "1234567890123");
  ASSERT_EQ(com(" 77"), 0);
  EXPECT_EQ(ultimo(0xEE10).fields[1], "0000000000077");
}

// The endorsement takes both texts; its failure still answers 0.
TEST_F(Fpepson1Cheque, Verso) {
  loga_tudo();
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque(nullptr, "PAGUE-SE A ", "FULANO"), 0);
  EXPECT_EQ(ultimo(0xEE02).fields.at(0).find("PAGUE-SE A FULANO") != std::string::npos, true);
  fis().codes[0xEE08] = {0x0A06};
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque(nullptr, std::string(100, 'x').c_str(), nullptr), 0);
  EXPECT_NE(log().find("imprime_verso_cheque()=3, tratado como OK."), std::string::npos);
  EXPECT_EQ(ECFCHQ_cancela_cheque(), 0);
  EXPECT_EQ(ultimo(0xEE12).command, 0xEE12);
}

// The line's characters mapped and blanks left out; a buffer one short of
// the line refuses it; the reader's status and the capability.
TEST_F(Fpepson1Cheque, Cmc7) {
  reg().cmc7 = "<0010001<0000010/=^>00000012345 6:";
  ASSERT_EQ(reg().cmc7.size(), 34u);
  char texto[64];
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_le_cmc7(texto, 34), 2);
  EXPECT_EQ(comandos(m), (Pedidos{0x0721, 0x0724, 0x0722}));
  EXPECT_EQ(ultimo(0x0721).fields, (Campos{"1", "N", "S"}));
  EXPECT_EQ(ECFIF_le_cmc7(texto, 35), 0);
  EXPECT_STREQ(texto, "<0010001<0000010:<>>000000123456:");
  EXPECT_EQ(ECFIF_le_cmc7(nullptr, 35), 2);
  reg().cmc7_status = "\x08";
  m = marca();
  EXPECT_EQ(ECFIF_le_cmc7(texto, 64), 12);
  EXPECT_EQ(comandos(m), (Pedidos{0x0721, 0x0724, 0x0722}));
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  reg().fields[0x090A][14] = "N";
  EXPECT_EQ(ECFIF_le_cmc7(texto, 64), 69);
}

// The barcode text in one print-line field, its checks, its settings.
TEST_F(Fpepson1Cheque, CodigoDeBarras) {
  loga_tudo();
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  auto texto = [](char codigo, int altura, int largura, const std::string& dados) {
    return std::string{'\x1b', '\x80', codigo, static_cast<char>(altura), static_cast<char>(largura), '2', '\x01'} +
           dados;
  };
  EXPECT_EQ(ECFIF_imprime_barscanras(2, "789012345678", "x"), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, (Campos{texto(0x02, 60, 2, "789012345678")}));
  EXPECT_EQ(ECFIF_imprime_barscanras(4, std::string(20, 'A').c_str(), nullptr), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, (Campos{texto(0x49, 60, 2, "{B" + std::string(20, 'A'))}));
  struct Caso {
    int tipo;
    const char* codigo;
    int r;
  };
  const Caso casos[] = {{2, "78901234567", 2}, {1, "123456", 2},        {1, "1234567", 0}, {6, "12A", 2},
                        {3, "ABC-123", 0},     {7, "1", 2},             {2, "", 2},        {2, nullptr, 2},
                        {4, "123456789012345678901", 2}, {0, "1234567", 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.tipo << "," << (c.codigo != nullptr ? c.codigo : "(null)"));
    EXPECT_EQ(ECFIF_imprime_barscanras(c.tipo, c.codigo, nullptr), c.r);
  }
  const std::string l = log();
  EXPECT_NE(l.find("imprime_barscanras(), codigo nao suportado."), std::string::npos);
  EXPECT_NE(l.find("imprime_barscanras(), tamanho do codigo maior que o suportado."), std::string::npos);
  EXPECT_NE(l.find("imprime_barscanras(), tamanho do codigo menor que o suportado."), std::string::npos);
  // The settings within their ranges, else the defaults; type 0 is the setting's.
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_ALTURA_BARSCAN=300"), 1);
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_LARGURA_BARSCAN=1"), 1);
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_TIPO_BARSCAN=1"), 1);
  EXPECT_EQ(ECFIF_imprime_barscanras(0, "1234567", nullptr), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, (Campos{texto(0x03, 60, 2, "1234567")}));
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_ALTURA_BARSCAN=100"), 1);
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_LARGURA_BARSCAN=6"), 1);
  EXPECT_EQ(ECFIF_imprime_barscanras(6, "1234", nullptr), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, (Campos{texto(0x05, 100, 6, "1234")}));
  // Lines gathered for the report go out before the barcode.
  ASSERT_EQ(ECFIF_imprime_linha("ANTES"), 0);
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_imprime_barscanras(6, "1234", nullptr), 0);
  ASSERT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E02}));
  EXPECT_EQ(ecf.requests[ecf.requests.size() - 2].fields, (Campos{pad("ANTES", 50)}));
  ASSERT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(ECFIF_imprime_barscanras(6, "1234", nullptr), 24);
}

// A voucher open where the printer wants a report: closed, a report
// opened, the barcode sent again; forbidden barcodes answer 15.
TEST_F(Fpepson1Cheque, CodigoDeBarrasNoVoucher) {
  ASSERT_EQ(ECFIF_inicia_cnf(1), 0);
  fis().codes[0x0E02] = {0x0E01};
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_imprime_barscanras(6, "1234", nullptr), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E06, 0x0E01, 0x0E02}));
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_PROIBE_BARSCAN"), 1);
  EXPECT_EQ(ECFIF_permite_imprimir_barscanras(), 15);
  EXPECT_EQ(ECFIF_imprime_barscanras(6, "1234", nullptr), 15);
  opcoes.proibe_barscan = 0;
  FPEPSON1_modelo_ecf = 3;
  EXPECT_EQ(ECFIF_permite_imprimir_barscanras(), 15);
  FPEPSON1_modelo_ecf = 6;
  EXPECT_EQ(ECFIF_permite_imprimir_barscanras(), 0);
}

}  // namespace
