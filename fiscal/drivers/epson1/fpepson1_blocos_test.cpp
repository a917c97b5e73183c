// A detail-memory block is its length field whole: data shorter or longer
// than the length the printer declares is an answer the driver cannot use,
// which fails the transfer, hands nothing of that block over and writes no
// end line; a file being downloaded stays as it was.
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

class Fpepson1Blocos : public Fpepson1Registros {
 protected:
  void SetUp() override {
    Fpepson1Registros::SetUp();
    ecf.memories.emplace();
    // Three blocks of two bytes, then the closing one.
    ecf.memories->mfd = std::string("\x01\x02\x03\x04\x05\x06", 6);
    ecf.memories->block_size = 2;
    saida().clear();
  }
  static std::string& saida() {
    static std::string s;
    return s;
  }
  static int sink(int c) {
    saida() += static_cast<char>(c);
    return 0;
  }
};

// The second block (two bytes) declared with each length below.
struct Caso {
  const char* comprimento;
  int r;
};
const Caso kCasos[] = {
    {"2", 0},        // its length
    {"0002", 0},     // with the zeros of the field
    {"4", 30},       // more than it carries
    {"999", 30},
    {"9999", 30},
    {"1", 30},       // less than it carries
    {"0", 30},
};

TEST_F(Fpepson1Blocos, ABlockIsItsDeclaredLengthInTheTransfers) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.comprimento);
    ecf.memories->length_fields = {{1, c.comprimento}};
    saida().clear();
    EXPECT_EQ(ECFIF_mfd_em_disco_por_coo(reinterpret_cast<const char*>(sink), nullptr, "000001000009"), c.r);
    EXPECT_EQ(saida(), c.r == 0 ? "010203040506" : "0102") << "only the whole blocks before it";
    saida().clear();
    EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "010126310126"), c.r);
    EXPECT_EQ(saida(), c.r == 0 ? "010203040506" : "0102");
    saida().clear();
    EXPECT_EQ(ECFIF_c85_mfd_em_disco(sink, nullptr), c.r);
    EXPECT_EQ(saida(), c.r == 0 ? std::string("\x01\x02\x03\x04\x05\x06", 6) + "\nFim da leitura da Memoria Fita-Detalhe.\n"
                                : std::string("\x01\x02", 2))
        << "no end line after a block that fails";
  }
}

// Into a file (the older firmware's own transfer, and through the working
// file): the earlier download stays.
TEST_F(Fpepson1Blocos, AShortBlockLeavesTheEarlierDownload) {
  reg().fields[0x0402][5] = "01.02.00";
  ASSERT_EQ(ECFIF_versao(), 0);
  yvtest::write_file("alvo.txt", "download anterior");
  for (const Caso& c : kCasos) {
    if (c.r == 0) continue;
    SCOPED_TRACE(c.comprimento);
    ecf.memories->length_fields = {{1, c.comprimento}};
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), c.r);
    EXPECT_EQ(ECFIF_mfd_em_arq_por_data("alvo.txt", nullptr, "010126310126"), c.r);
    EXPECT_EQ(yvtest::read_file("alvo.txt"), "download anterior");
  }
  ecf.memories->length_fields.clear();
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 0);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "010203040506");
}

}  // namespace
