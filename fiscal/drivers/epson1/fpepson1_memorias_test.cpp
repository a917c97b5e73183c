// The fiscal and detail memories: the request fields, the transfers into the
// POS callbacks block by block, the readings to a file through the frame,
// and the maker's outside reader run from the working directory.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

class Fpepson1Memorias : public Fpepson1Registros {
 protected:
  void SetUp() override {
    Fpepson1Registros::SetUp();
    ecf.memories.emplace();
    saida().clear();
    progressos().clear();
    recusa_em() = -1;
  }
  void TearDown() override {
    ECFIF_pfunc_assina_paf = nullptr;
    epson_roda_comando = roda_no_shell;
    Fpepson1Registros::TearDown();
  }
  yvrig::EpsonPrinter::Memories& mem() { return *ecf.memories; }

  // The sink keeps what it is given and refuses the character numbered
  // recusa_em(); the progress callback keeps its texts.
  static std::string& saida() {
    static std::string s;
    return s;
  }
  static std::vector<std::string>& progressos() {
    static std::vector<std::string> v;
    return v;
  }
  static int& recusa_em() {
    static int n = -1;
    return n;
  }
  static int sink(int c) {
    if (static_cast<int>(saida().size()) == recusa_em()) return 1;
    saida() += static_cast<char>(c);
    return 0;
  }
  static int progresso(const char* t) {
    progressos().push_back(t);
    return 0;
  }
  // The extensions of the requests of the command so far.
  std::vector<uint16_t> extensoes(uint16_t comando) const {
    std::vector<uint16_t> v;
    for (const auto& r : ecf.requests)
      if (r.command == comando) v.push_back(r.extension);
    return v;
  }
  const yvrig::EpsonPrinter::Request& ultimo() const { return ecf.requests.back(); }
};

using Campos = std::vector<std::string>;

// Reductions go as fields 3 and 4, dates as fields 5 and 6 with the century;
// a range of the wrong length never reaches the printer.
TEST_F(Fpepson1Memorias, CamposDaLeituraDaMemoriaFiscal) {
  struct Caso {
    const char* faixa;
    int extensao;
    int r;
    Campos campos;
  };
  const Caso casos[] = {
      {"00010010", 0, 0, {"0001", "0010", "", ""}},
      {"00000010", 2, 0, {"0001", "0010", "", ""}},
      {"010126150226", 1, 0, {"", "", "01012026", "15022026"}},
      {"01012615022600", 1, 2, {}},
      {"0001001", 0, 2, {}},
      {"010126150226", 0, 2, {}},
      {nullptr, 0, 2, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.faixa != nullptr ? c.faixa : "(null)");
    const std::size_t antes = ecf.requests.size();
    EXPECT_EQ(FPEPSON1_leitura_mf(c.faixa, c.extensao), c.r);
    if (c.r != 0) {
      EXPECT_EQ(ecf.requests.size(), antes);
      continue;
    }
    EXPECT_EQ(ultimo().command, 0x0910);
    EXPECT_EQ(ultimo().extension, c.extensao);
    EXPECT_EQ(ultimo().fields, c.campos);
  }
}

// The printed readings and their extensions; the detail memory by date with
// the century, by COO as given.
TEST_F(Fpepson1Memorias, LeiturasImpressas) {
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("00010002"), 0);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_reducoes("00010002"), 0);
  EXPECT_EQ(ECFIF_mf_le_por_data("010126020126"), 0);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_data("010126020126"), 0);
  EXPECT_EQ(extensoes(0x0910), (std::vector<uint16_t>{0, 2, 1, 3}));
  EXPECT_EQ(ECFIF_c85_mfd_le_por_coo("000010000020"), 0);
  EXPECT_EQ(ultimo().command, 0x0940);
  EXPECT_EQ(ultimo().extension, 0);
  EXPECT_EQ(ultimo().fields, (Campos{"000010", "000020"}));
  EXPECT_EQ(ECFIF_c85_mfd_le_por_data("010126020126"), 0);
  EXPECT_EQ(ultimo().command, 0x0942);
  EXPECT_EQ(ultimo().fields, (Campos{"01012026", "02012026"}));
  EXPECT_EQ(ECFIF_c85_mfd_le_por_coo("00001000002"), 2);
  EXPECT_EQ(FPEPSON1_lmfd_por_data(nullptr, 1), 2);
  // A range's digits whole: a letter or a blank asks the printer nothing.
  const std::size_t m = ecf.requests.size();
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("0001000a"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_data("0101260201 6"), 2);
  EXPECT_EQ(ECFIF_c85_mfd_le_por_coo("00001000002x"), 2);
  EXPECT_EQ(ECFIF_c85_mfd_le_por_data("01012602012-"), 2);
  EXPECT_EQ(ecf.requests.size(), m);
}

// Each report line and a LF, accents made plain, the progress after each
// block, the later requests with the next extension; a line far longer than
// a print line arrives whole.
TEST_F(Fpepson1Memorias, MemoriaFiscalParaOPdv) {
  const std::string longa(1500, 'x');
  mem().mf_lines = {"linha 1", "a\xe7\xe3o", "linha 3", longa};
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(sink, progresso, "00010010", 1), 0);
  EXPECT_EQ(saida(), "linha 1\nacao\nlinha 3\n" + longa + "\n");
  EXPECT_EQ(progressos(), (std::vector<std::string>{"Linhas:        3", "Linhas:        4"}));
  EXPECT_EQ(extensoes(0x0910), (std::vector<uint16_t>{8, 12}));
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);

  struct Caso {
    int modo;
    bool por_data;
    std::vector<uint16_t> extensoes;
  };
  const Caso casos[] = {{0, false, {10, 14}}, {1, true, {9, 13}}, {2, true, {11, 15}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modo);
    ecf.requests.clear();
    saida().clear();
    EXPECT_EQ(c.por_data ? ECFIF_mf_em_disco_por_data(sink, nullptr, "010126310126", c.modo)
                         : ECFIF_mf_em_disco_por_reducao(nullptr, nullptr, "00010010", c.modo),
              0);
    EXPECT_EQ(extensoes(0x0910), c.extensoes);
  }
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(sink, nullptr, "0101263101", 1), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(sink, nullptr, "0001001", 1), 2);
  // The whole memory, complete.
  ecf.requests.clear();
  EXPECT_EQ(ECFIF_mf_em_disco(sink, nullptr), 0);
  EXPECT_EQ(extensoes(0x0910), (std::vector<uint16_t>{8, 12}));
  EXPECT_EQ(ultimo().fields, (Campos{"0001", "9999", "", ""}));
}

// What ends a transfer: a short answer, a sink or a progress callback that
// refuses, a printer that cannot transfer now.
TEST_F(Fpepson1Memorias, FalhasDaTransferencia) {
  FPLOG_modo = kLogEntrada;
  ecf.answers[0x0910] = Resposta{};
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(sink, nullptr, "00010010", 1), 42);
  EXPECT_NE(log().find("MF:poucos campos(5)."), std::string::npos);
  ecf.answers.clear();
  mem().mf_lines = {"abc", "def"};
  recusa_em() = 2;
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(sink, nullptr, "00010010", 1), 36);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(nullptr, [](const char*) { return 1; }, "00010010", 1), 36);

  struct Caso {
    uint8_t s0, s1;
    int r;
  };
  const Caso casos[] = {{0x00, 0x40, 71}, {0x00, 0x10, 71}, {0x00, 0x80, 71}, {0x01, 0x00, 71},
                        {0x20, 0x00, 71}, {0x00, 0x01, 11}, {0x40, 0x00, 12}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << int(c.s0) << "," << int(c.s1));
    ecf.requests.clear();
    reg().printer_status = yvrig::EpsonPrinter::status(c.s0, c.s1);
    EXPECT_EQ(ECFIF_mf_em_disco_por_data(sink, nullptr, "010126310126", 1), c.r);
    EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "010126310126"), c.r);
    EXPECT_EQ(ECFIF_mf_em_disco(sink, nullptr), c.r);
    EXPECT_TRUE(extensoes(0x0910).empty());
    EXPECT_TRUE(extensoes(0x0942).empty());
  }
}

// Each byte of a block as two upper-case hexadecimal characters, block by
// block until the one flagged 'N'.
TEST_F(Fpepson1Memorias, MemoriaDeFitaParaOPdv) {
  mem().mfd = std::string("\x01\xab\x00\xff\x10", 5);
  EXPECT_EQ(ECFIF_mfd_em_disco_por_coo(reinterpret_cast<const char*>(sink), reinterpret_cast<const char*>(progresso),
                                       "000001000009"),
            0);
  EXPECT_EQ(saida(), "01AB00FF10");
  EXPECT_EQ(progressos(), (std::vector<std::string>{"Blocos:        1", "Blocos:        2", "Blocos:        3"}));
  EXPECT_EQ(extensoes(0x0940), (std::vector<uint16_t>{1, 3, 3}));
  EXPECT_EQ(ultimo().fields, (Campos{"000001", "000009"}));
  saida().clear();
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "010126310126"), 0);
  EXPECT_EQ(saida(), "01AB00FF10");
  EXPECT_EQ(ultimo().fields, (Campos{"01012026", "31012026"}));
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "0101263101"), 2);
  recusa_em() = 0;
  saida().clear();
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "010126310126"), 36);
  ecf.answers[0x0942] = Resposta{};
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(sink, nullptr, "010126310126"), 42);
}

// The whole detail memory as raw bytes and the closing text; the sink's
// refusal gives -1; an answer without its block ends the reading.
TEST_F(Fpepson1Memorias, MemoriaDeFitaInteira) {
  mem().mfd = std::string("AB\x00\xff" "CDEF", 8);
  EXPECT_EQ(ECFIF_c85_mfd_em_disco(sink, progresso), 0);
  EXPECT_EQ(saida(), std::string("AB\x00\xff" "CDEF", 8) + "\nFim da leitura da Memoria Fita-Detalhe.\n");
  EXPECT_EQ(progressos(), (std::vector<std::string>{"Blocos:        0", "Blocos:        1"}));
  EXPECT_EQ(extensoes(0x0940), (std::vector<uint16_t>{1, 2, 2}));
  EXPECT_EQ(ultimo().fields, (Campos{"000001", "999999"}));
  recusa_em() = 3;
  saida().clear();
  EXPECT_EQ(ECFIF_c85_mfd_em_disco(sink, nullptr), -1);
  EXPECT_EQ(ECFIF_c85_mfd_em_disco(nullptr, [](const char*) { return 1; }), -1);
  ecf.answers[0x0940] = Resposta{};
  EXPECT_EQ(ECFIF_c85_mfd_em_disco(sink, nullptr), 36);
  ecf.answers[0x0940].code = 0x0301;
  EXPECT_EQ(ECFIF_c85_mfd_em_disco(sink, nullptr), 12);
}

// To a file through the frame: "GER_LEIT.TXT" moved to the target, or
// signed into it by the POS hook.
TEST_F(Fpepson1Memorias, MemoriaFiscalEmArquivo) {
  mem().mf_lines = {"um", "dois"};
  int quantos = 7;
  EXPECT_EQ(ECFIF_mf_em_arq_por_reducao("alvo.txt", &quantos, "00010002", 1), 0);
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "um\ndois\n");
  EXPECT_FALSE(std::filesystem::exists("GER_LEIT.TXT"));
  static std::vector<std::string> assinados;
  ECFIF_pfunc_assina_paf = [](const char* de, const char* para) {
    assinados.push_back(std::string(de) + ">" + para + ":" + yvtest::read_file(de));
    return 0;
  };
  EXPECT_EQ(ECFIF_mf_em_arq_por_data("alvo2.txt", nullptr, "010126310126", 0), 0);
  EXPECT_EQ(assinados, (std::vector<std::string>{"GER_LEIT.TXT>alvo2.txt:um\ndois\n"}));
  EXPECT_EQ(extensoes(0x0910), (std::vector<uint16_t>{8, 11}));
}

// The detail memory into the target itself on the older firmware.
TEST_F(Fpepson1Memorias, MemoriaDeFitaEmArquivoNoFirmwareAntigo) {
  reg().fields[0x0402][5] = "01.02.00";
  ASSERT_EQ(ECFIF_versao(), 0);
  mem().mfd = "\x12\x34";
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 0);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "1234");
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("alvo.txt", nullptr, "010126310126"), 0);
  EXPECT_EQ(extensoes(0x0942), (std::vector<uint16_t>{1, 3}));
}

// The maker's reader: the port closed first and set up again by the next
// command, the exact arguments, its file moved or signed into the target,
// its failures; a range that is not 12 digits runs nothing.
TEST_F(Fpepson1Memorias, LeitorDoFabricante) {
  std::filesystem::copy_file(YV_EPSONLEMFD, "EpsonLeMFD_s");
  reg().fields[0x0402][3] = "TM-T88 FBIII";
  ASSERT_EQ(ECFIF_versao(), 0);
  ASSERT_EQ(FPEPSON1_porta_configurada, 1);
  const int aberturas = linha.opens();
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 0);
  EXPECT_EQ(FPEPSON1_porta_configurada, 0);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "MFD 000001 000009 2 EpsonMFD\n");
  EXPECT_FALSE(std::filesystem::exists("EpsonMFD_ESP.txt"));
  EXPECT_EQ(epson_le_status(), 0);
  EXPECT_EQ(FPEPSON1_porta_configurada, 1);
  EXPECT_GT(linha.opens(), aberturas);

  static std::vector<std::string> assinados;
  ECFIF_pfunc_assina_paf = [](const char* de, const char* para) {
    assinados.push_back(std::string(de) + ">" + para);
    return 0;
  };
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("alvo.txt", nullptr, "010126310126"), 0);
  EXPECT_EQ(assinados, (std::vector<std::string>{"EpsonMFD_ESP.txt>alvo.txt"}));
  ECFIF_pfunc_assina_paf = nullptr;

  for (const char* faixa : {"00000100000", "0000010000091", "000001 00009", "000001;ls;00"})
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, faixa), 2) << faixa;
  EXPECT_EQ(yvtest::read_file("EpsonLeMFD_s.chamadas"), "000001 000009 2 EpsonMFD\n01012026 31012026 0 EpsonMFD\n");

  // A reader that fails leaves the earlier download where it was.
  yvtest::write_file("alvo.txt", "anterior");
  yvtest::write_file("EpsonLeMFD_s.saida", "3");
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 83);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "anterior");
  std::filesystem::remove("EpsonLeMFD_s");
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 83);
  epson_roda_comando = [](const char*) { return -1; };
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"), 81);
}

// The binary downloads this printer does not offer.
TEST_F(Fpepson1Memorias, DownloadsBinarios) {
  int n = 5;
  EXPECT_EQ(ECFIF_binMF_em_arq("a", &n, nullptr, 1), 15);
  EXPECT_EQ(n, 0);
  using Baixa = int (*)(const char*, int*, const void*, int, const char*, const char*);
  for (Baixa f : {ECFIF_binMF_por_data, ECFIF_binMF_por_crz, ECFIF_binMFD_por_data, ECFIF_binMFD_por_coo}) {
    n = 5;
    EXPECT_EQ(f("a", &n, nullptr, 1, "1", "2"), 15);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(f("a", nullptr, nullptr, 1, "1", "2"), 15);
  }
  EXPECT_EQ(ECFIF_binMF_em_arq("a", nullptr, nullptr, 1), 15);
  EXPECT_TRUE(ecf.requests.empty());
}

}  // namespace
