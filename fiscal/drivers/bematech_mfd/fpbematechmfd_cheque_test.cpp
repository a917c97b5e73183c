// Cheques, CMC-7 and barcodes on the simulated printer: the cheque record
// with the bank's layout from the model's file or its built-in line, a
// refused print, the CMC-7 line and the barcode sequences.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

namespace {

class Cheque : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    relogio_rapido();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 5;
    ECFBMTC_num_col_ecf = 48;
    cfg()[2] = 1;  // the configuration read
    cfg()[10] = 0x01;
    avisos().clear();
    ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
      avisos().push_back(std::to_string(motivo) + (texto != nullptr ? texto : ""));
      return 0;
    };
  }
  void TearDown() override {
    ECFIF_pfunc_aviso = nullptr;
    Bmtc::TearDown();
  }
  static unsigned char* cfg() { return reinterpret_cast<unsigned char*>(&ECFIF_cfg); }
  static std::vector<std::string>& avisos() {
    static std::vector<std::string> a;
    return a;
  }
  int cheque(const char* banco, const char* data = "150324", const char* valor = "12345",
             const char* texto1 = nullptr) {
    return ECFCHQ_imprime_cheque("FULANO", "CURITIBA", data, banco, valor, texto1, nullptr, "NAO");
  }
  // The bank-layout bytes of the last cheque record.
  std::string layout(size_t n) const { return args(57).back().substr(94, n); }
};

TEST_F(Cheque, RegistroDoCheque) {
  ASSERT_EQ(cheque("1"), 0);
  const std::string r = args(57).back();
  EXPECT_EQ(r.substr(0, 14), "00000000012345");
  EXPECT_EQ(r.substr(14, 45), "FULANO" + std::string(39, ' '));
  EXPECT_EQ(r.substr(59, 27), std::string(19, ' ') + "CURITIBA");
  EXPECT_EQ(r.substr(86, 8), "15032024");
  // "BMTBANCO.CFG" is missing: the built-in line, then 120 blanks.
  EXPECT_EQ(layout(13), bytes({51, 10, 01, 06, 18, 50, 54, 71, 02, 05, 8, 10, 12}));
  EXPECT_EQ(r.size(), 94u + 13 + 120);
  EXPECT_EQ(args(58).size(), 1u);
  EXPECT_EQ(args(59).size(), 1u);
  EXPECT_EQ(args(6249).size(), 1u);
  EXPECT_EQ(retornado(), bytes({0, 0, 0}));

  // The bank's line of the file; an unpaired last digit has no byte.
  yvtest::write_file("BMTBANCO.CFG", "000|99 99\n001|51 10 01 06\r\n237|51 10 0\n");
  ASSERT_EQ(cheque("001", "15032025", "1", "OBS"), 0);
  EXPECT_EQ(layout(4), bytes({51, 10, 1, 6}));
  EXPECT_EQ(args(57).back().substr(86, 8), "15032025");
  EXPECT_EQ(args(57).back().substr(98, 3), "OBS");
  EXPECT_EQ(retornado(), bytes({1, 0, 0}));
  // The record goes unchanged, so a caller's control bytes are blanks first.
  ASSERT_EQ(cheque("001", "15032025", "1", "O\x1B" "BS\x0E"), 0);
  EXPECT_EQ(args(57).back().substr(98, 5), "O BS ");
  ASSERT_EQ(cheque("237"), 0);
  EXPECT_EQ(args(57).back().size(), 94u + 2 + 120);

  // Model 9 takes its own file's built-in line.
  ECFBMTC_modelo_ecf = 9;
  ASSERT_EQ(cheque("1"), 0);
  EXPECT_EQ(layout(3), bytes({70, 10, 2}));
}

TEST_F(Cheque, RecusasEImpressaoRecusada) {
  cfg()[10] = 0;
  EXPECT_EQ(cheque("1"), ECFBMTC_SEM_CHEQUE);
  EXPECT_TRUE(ecf.requests.empty());
  cfg()[10] = 1;
  EXPECT_EQ(cheque("1", "1503"), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(cheque("1", nullptr), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque("A", "B", "C"), ECFBMTC_SEM_CHEQUE);

  // The printer refuses the cheque: the operator is told, the document
  // released, and the answer still 0 with its three bytes.
  ecf.answers[57] = com_status(0x00, 0x01);
  ASSERT_EQ(cheque("1", "150324", "100", "X"), 0);
  EXPECT_NE(std::find(avisos().begin(), avisos().end(), "3ImpressoraFalhou"), avisos().end());
  EXPECT_EQ(args(6249).size(), 2u);
  EXPECT_EQ(retornado(), bytes({1, 0, 0}));
}

// The amount and the date are the cheque's values: one that is none, is not
// digits or does not fit its field prints nothing, never its last 14 digits
// or zeros; leading zeros and blanks do not count.
TEST_F(Cheque, ValorEDataForaDoCampo) {
  struct Caso {
    const char* valor;
    const char* data;
  };
  const Caso recusados[] = {{"123456789012345", "150324"}, {nullptr, "150324"}, {"", "150324"},
                            {"   ", "150324"},            {"12a45", "150324"}, {"1234 ", "150324"},
                            {"-1", "150324"},             {"100", "1503202"}, {"100", "15a324"},
                            {"100", "150324 "}};
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(c.valor != nullptr ? c.valor : "(null)") + " " + c.data);
    EXPECT_EQ(cheque("1", c.data, c.valor), ECFBMTC_ERRO_ARGUMENTO);
  }
  EXPECT_TRUE(ecf.requests.empty());
  const Caso aceitos[] = {{"12345678901234", "150324"}, {"000012345678901234", "15032024"}, {" 5", "150324"},
                          {"0", "150324"}};
  const char* campos[] = {"12345678901234", "12345678901234", "00000000000005", "00000000000000"};
  for (std::size_t i = 0; i < std::size(aceitos); ++i) {
    SCOPED_TRACE(aceitos[i].valor);
    ASSERT_EQ(cheque("1", aceitos[i].data, aceitos[i].valor), 0);
    EXPECT_EQ(args(57).back().substr(0, 14), campos[i]);
  }
}

// The bank names its layout by a 3-digit key: one past it (leading zeros
// not counting) or not digits is no bank, where 1237 printed with bank
// 237's line; no bank takes the built-in line. A layout pair that is not
// two digits places no field (read by its low bits "5A" was 61): nothing
// is sent.
TEST_F(Cheque, BancoELayoutForaDoCampo) {
  yvtest::write_file("BMTBANCO.CFG", "237|51 10 02\n341|51 1A 02\n");
  for (const char* banco : {"1237", "01237", "2-7", "23 7", "341"})
    EXPECT_EQ(cheque(banco), ECFBMTC_ERRO_ARGUMENTO) << banco;
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(cheque("000237"), 0);
  EXPECT_EQ(layout(3), bytes({51, 10, 2}));
  ASSERT_EQ(cheque(nullptr), 0);
  EXPECT_EQ(layout(13), bytes({51, 10, 01, 06, 18, 50, 54, 71, 02, 05, 8, 10, 12}));
}

// Models 7 and 10 wait for the document, showing why, and for its removal.
TEST_F(Cheque, EsperaDoDocumento) {
  ECFBMTC_modelo_ecf = 10;
  int consultas = 0;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.command != 6248) return std::nullopt;
    ++consultas;
    // Twice waiting for it, then in place and printed, then out.
    return com_status(consultas <= 2 ? 0x02 : consultas <= 5 ? 0x00 : 0x04, 0);
  };
  ASSERT_EQ(cheque("1"), 0);
  EXPECT_EQ(avisos().front(), "2");
  EXPECT_NE(std::find(avisos().begin(), avisos().end(), "1"), avisos().end());
  EXPECT_EQ(avisos().back(), "0");
}

TEST_F(Cheque, Cmc7) {
  char t[64];
  EXPECT_EQ(ECFIF_le_cmc7(t, 64), ECFBMTC_SEM_LEITOR);
  EXPECT_EQ(ECFIF_le_cmc7(nullptr, 64), 2);
  cfg()[24] = 1;
  ECFBMTC_modelo_ecf = 6;
  Resposta r;
  r.data = "xx=1234567= 0123456789^ 123/4567890 12";
  r.data->resize(39, ' ');
  ecf.answers[76] = r;
  std::memset(t, 'x', sizeof t);
  EXPECT_EQ(ECFIF_le_cmc7(t, 37), 2);
  EXPECT_EQ(t[0], 'x');
  EXPECT_EQ(args(76).size(), 1u);
  EXPECT_EQ(args(6249).size(), 1u);
  ASSERT_EQ(ECFIF_le_cmc7(t, 38), 0);
  EXPECT_STREQ(t, "<1234567<0123456789>123:456789012");
}

TEST_F(Cheque, CodigoDeBarras) {
  ASSERT_EQ(ECFIF_imprime_barscanras(2, "789012345678", nullptr), 0);
  const char gs = 0x1D;
  const std::vector<std::string> esperado = {
      {gs, 'w', 2}, {gs, 'k', static_cast<char>(0x84), 2, 0}, {gs, 'h', 60}, {gs, 'f', 0}, {gs, 'H', 2},
      std::string{gs, 'k', 'C', 12} + "789012345678"};
  EXPECT_EQ(args(67), esperado);
  EXPECT_EQ(ECFIF_imprime_barscanras(2, "78901234567", nullptr), 2);
  EXPECT_EQ(ECFIF_imprime_barscanras(1, "12A4567", nullptr), 2);
  EXPECT_EQ(ECFIF_imprime_barscanras(7, "1", nullptr), ECFBMTC_SEM_LEITOR);
  EXPECT_EQ(ECFIF_imprime_barscanras(3, "", nullptr), 2);
  ECFBMTCAUX_margem_barscan = 600;
  ECFBMTCAUX_tipo_barscan = 4;
  ASSERT_EQ(ECFIF_imprime_barscanras(0, "AB-12", nullptr), 0);
  const std::string margem{gs, 'k', static_cast<char>(0x84), 2, 0};
  EXPECT_EQ(args(67)[7], margem);
  const std::string barras = std::string{gs, 'k', 'I', 5} + "AB-12";
  EXPECT_EQ(args(67).back(), barras);
  ECFBMTCAUX_margem_barscan = 2;
  ECFBMTCAUX_tipo_barscan = 0;
  ECFBMTC_modelo_ecf = 8;
  EXPECT_EQ(ECFIF_permite_imprimir_barscanras(), 15);
  EXPECT_EQ(ECFIF_imprime_barscanras(2, "789012345678", nullptr), 15);
}

}  // namespace
