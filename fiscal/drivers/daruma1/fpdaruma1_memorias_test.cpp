// The fiscal- and detail-memory readings against the simulated printer: the
// command arguments, the lines through the callbacks, into a signed file,
// and the binary downloads.
#include <fstream>

#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

// The writer and progress callbacks are plain function pointers and cannot carry an object, so
// what they receive is gathered in function-local statics. Those outlive a test, and a test that
// looks at them calls limpa() first.
class Daruma1Mem : public Daruma1 {
 protected:
  // The signing hook is a global of the driver. It is cleared here too, because an ASSERT that
  // stops a test halfway would otherwise leave the hook set for the next one.
  void TearDown() override {
    ECFIF_pfunc_assina_paf = nullptr;
    Daruma1::TearDown();
  }
  // The answer of a reading with its lines.
  void linhas(int tipo, int comando, std::vector<std::string> l) {
    // The status answer F000000 carries the lines. It is queued under the type and command of the
    // request it is meant for, so the pair must match what the export sends.
    Resposta a = resposta_com("F000000");
    a.lines = std::move(l);
    ecf.queued[{tipo, comando}].push_back(a);
  }
  static std::string& escritos() {
    static std::string s;
    return s;
  }
  static std::vector<std::string>& progresso() {
    static std::vector<std::string> p;
    return p;
  }
  // Zero lets the reading go on. A writer that returns 1 ends it, as FuncaoQueParaALeitura shows.
  static int escreve(int c) {
    escritos() += static_cast<char>(c);
    return 0;
  }
  static int conta(const char* t) {
    progresso().emplace_back(t);
    return 0;
  }
  void limpa() {
    escritos().clear();
    progresso().clear();
  }
};

// The first digit is 3 for the full reading and 2 for the simplified one. Dates follow as given,
// while each 4-digit reduction is widened to six: "00010010" becomes 000001 and 000010, giving
// "3000001000010".
TEST_F(Daruma1Mem, ArgumentosDasLeituras) {
  struct Caso {
    int (*leitura)();
    int tipo, comando;
    std::string argumento;
  };
  const Caso casos[] = {
      {[] { return ECFIF_mf_le_por_data("010325310325"); }, 'F', 233, "3010325310325"},
      {[] { return ECFIF_mf_le_simpl_por_data("010325310325"); }, 'F', 233, "2010325310325"},
      {[] { return ECFIF_mf_le_por_reducoes("00010010"); }, 'F', 233, "3000001000010"},
      {[] { return ECFIF_mf_le_simpl_por_reducoes("00010010"); }, 'F', 233, "2000001000010"},
      {[] { return ECFIF_c85_mfd_le_por_coo("000010000020"); }, 'R', 201, "023000010000020"},
  };
  for (const auto& c : casos) {
    // Emptied for each case, so that the size of 1 below also proves that the export sent no
    // second command.
    ecf.requests.clear();
    EXPECT_EQ(c.leitura(), 0);
    ASSERT_EQ(ecf.requests.size(), 1u);
    EXPECT_EQ(ecf.requests[0].type, c.tipo);
    EXPECT_EQ(ecf.requests[0].command, c.comando);
    EXPECT_EQ(ecf.requests[0].args, c.argumento);
  }
  // From here on every range is malformed. Each call must answer 2 before anything is sent, which
  // the empty request list at the end confirms for all of them together.
  ecf.requests.clear();
  EXPECT_EQ(ECFIF_mf_le_por_data("0103253103"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("0001001"), 2);
  EXPECT_EQ(ECFIF_c85_mfd_le_por_coo("00001000002"), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(escreve, nullptr, "0103253103251", 1), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(escreve, nullptr, nullptr, 1), 2);
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(escreve, nullptr, "01032531032"), 2);
  // A range is its digits whole: a longer one was cut to its first digits,
  // a letter went to the printer.
  EXPECT_EQ(ECFIF_mf_le_por_data("0103253103255"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("000100105"), 2);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_data("01032531032x"), 2);
  EXPECT_EQ(ECFIF_c85_mfd_le_por_coo("00001000002 "), 2);
  EXPECT_EQ(ECFIF_binMFD_por_coo("b.bin", nullptr, nullptr, 0, "00001a", "000020"), 2);
  EXPECT_TRUE(ecf.requests.empty());
}

TEST_F(Daruma1Mem, LinhasPelasFuncoes) {
  limpa();
  // The bytes C7 and C3 are accented capitals in Latin-1. The writer must receive plain C and A,
  // so the line arrives as "REDUCAO 1".
  linhas('F', 233, {"REDU\xC7\xC3O 1\n", "TOTAL\n"});
  ASSERT_EQ(ECFIF_mf_em_disco_por_reducao(escreve, conta, "00010010", 1), 0);
  EXPECT_EQ(args('F', 233), (std::vector<std::string>{"1000001000010"}));
  EXPECT_EQ(escritos(), "REDUCAO 1\nTOTAL\n");
  // Lines are numbered from zero, right-aligned in nine columns, so two lines end at 1.
  EXPECT_EQ(progresso(), (std::vector<std::string>{"Linhas:        0", "Linhas:        1"}));
  // The line mode is global to the driver. Left on, it would change how the next command's answer
  // is taken.
  EXPECT_EQ(drm_modo_linhas, 0);
  // The detail memory by dates: 48 characters.
  linhas('R', 201, {"linha\n"});
  ASSERT_EQ(ECFIF_mfd_em_disco_por_data(escreve, nullptr, "010325310325"), 0);
  // 3 digits of selector, 12 of dates, 16 ones and 17 more flags make the 48.
  EXPECT_EQ(args('R', 201).back(), "024010325310325" + std::string(16, '1') + "11110000000000000");
  EXPECT_EQ(args('R', 201).back().size(), 48u);
  linhas('R', 201, {"linha\n"});
  // This export declares its first parameter as const char*, so the writer has to be cast to get
  // through.
  ASSERT_EQ(ECFIF_mfd_em_disco_por_coo(reinterpret_cast<const char*>(escreve), nullptr, "000001000009"), 0);
  EXPECT_EQ(args('R', 201).back(), "023000001000009");
  linhas('F', 233, {"x\n"});
  ASSERT_EQ(ECFIF_mf_em_disco_por_data(escreve, nullptr, "010325310325", 0), 0);
  // The last parameter becomes the leading digit: 0 here, 1 in the reading by reductions above.
  EXPECT_EQ(args('F', 233).back(), "0010325310325");
}

// Only the progress: the lines counted, not written anywhere.
TEST_F(Daruma1Mem, MemoriaInteiraSoComProgresso) {
  // With neither a writer nor a progress function there is nobody to read for, so the call is
  // refused without a command.
  EXPECT_EQ(ECFIF_mf_em_disco(nullptr, nullptr), 2);
  EXPECT_TRUE(ecf.requests.empty());
  limpa();
  // Thirteen lines take the counter to two digits, which checks that the padding shrinks with it.
  std::vector<std::string> l(13, "linha\n");
  linhas('F', 233, l);
  ASSERT_EQ(ECFIF_mf_em_disco(nullptr, conta), 0);
  // The whole memory is asked for as reductions 0 to 9999, each widened to six digits.
  EXPECT_EQ(args('F', 233), (std::vector<std::string>{"1000000009999"}));
  ASSERT_EQ(progresso().size(), 13u);
  EXPECT_EQ(progresso()[12], "Linhas:       12");
  EXPECT_TRUE(escritos().empty());
}

TEST_F(Daruma1Mem, FuncaoQueParaALeitura) {
  linhas('F', 233, {"um\n", "dois\n"});
  auto para = [](int) { return 1; };
  // The writer's 1 is not passed on: the caller gets 45, and the line mode is switched off on this
  // way out as well.
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(para, nullptr, "010325310325", 1), 45);
  EXPECT_EQ(drm_modo_linhas, 0);
}

// To a file: the lines into "GER_LEIT.TXT", then signed by the POS's hook or
// renamed to the target.
TEST_F(Daruma1Mem, ParaArquivoAssinado) {
  linhas('F', 233, {"um\n", "dois\n"});
  // Starts at 9 so that the 0 expected afterwards proves the driver wrote to it.
  int quantos = 9;
  ASSERT_EQ(ECFIF_mf_em_arq_por_data("MF.TXT", &quantos, "010325310325", 1), 0);
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(yvtest::read_file("MF.TXT"), "um\ndois\n");
  EXPECT_FALSE(std::ifstream("GER_LEIT.TXT").good());
  // A hook that answers 1 turns a reading that went well into result 4.
  ECFIF_pfunc_assina_paf = [](const char*, const char*) { return 1; };
  linhas('R', 201, {"um\n"});
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("MFD.TXT", &quantos, "000001000009"), 4);
  ECFIF_pfunc_assina_paf = nullptr;
  // A reading the printer refuses: nothing signed or renamed.
  std::remove("GER_LEIT.TXT");
  ecf.queued[{'F', 233}].push_back(resposta_com("F002100"));
  EXPECT_EQ(ECFIF_mf_em_arq_por_reducao("MF2.TXT", &quantos, "00010010", 0), 2);
  EXPECT_FALSE(std::ifstream("MF2.TXT").good());
  // A target that cannot be made: nothing is read.
  const std::size_t lidas = args('R', 201).size();
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("sem/pasta.txt", &quantos, "010325310325"), 81);
  EXPECT_EQ(args('R', 201).size(), lidas);
  linhas('R', 201, {"tres\n"});
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo_com_refer("MFD3.TXT", &quantos, "000001000009", "ref"), 0);
  EXPECT_EQ(yvtest::read_file("MFD3.TXT"), "tres\n");
}

// The whole fiscal memory: 1024 blocks of 1024 bytes, 1025 progress texts.
TEST_F(Daruma1Mem, MemoriaFiscalBinaria) {
  limpa();
  ecf.script = [](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.type != 'R' || r.command != 201 || r.args.compare(0, 3, "001") != 0) return std::nullopt;
    // The request is "001" and the block number in four hex digits. Each block is filled with one
    // letter chosen by its number, so a block out of place shows: block 27 gives 27 % 26 = 1, a B.
    return Impressora::with("R001" + r.args.substr(3) + std::string(1024, static_cast<char>('A' + std::stoi(r.args.substr(3), nullptr, 16) % 26)));
  };
  int quantos = 5;
  ASSERT_EQ(ECFIF_binMF_em_arq("MF.BIN", &quantos, conta, 0), 0);
  EXPECT_EQ(quantos, 0);
  const std::string b = yvtest::read_file("MF.BIN");
  EXPECT_EQ(b.size(), 1048576u);
  EXPECT_EQ(b.substr(1024 * 27, 3), "BBB");
  // One text comes before the first block and one after each of the 1024, so the count runs from 0
  // to 1048576 bytes.
  ASSERT_EQ(progresso().size(), 1025u);
  EXPECT_EQ(progresso()[0], "Arq.MF         0b");
  EXPECT_EQ(progresso()[1024], "Arq.MF   1048576b");
  // Block numbers go out in hexadecimal: request 255 asks for 00FF.
  EXPECT_EQ(args('R', 201)[255], "00100FF");
}

TEST_F(Daruma1Mem, MemoriaFiscalBinariaInterrompida) {
  int n = 0;
  // The script holds n by reference, so it may run only while this test body is alive.
  ecf.script = [&n](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.type != 'R' || r.command != 201) return std::nullopt;
    // Only the third answer has a bad check character; later requests would be answered well
    // again.
    if (++n == 3) {
      Resposta a = Impressora::with("R001");
      a.bad_bcc = true;
      return a;
    }
    return Impressora::with("R001" + r.args.substr(3) + std::string(100, 'z'));
  };
  // The target already exists, and a failed download must leave its old content whole.
  yvtest::write_file("MF.BIN", "anterior");
  EXPECT_EQ(ECFIF_binMF_em_arq("MF.BIN", nullptr, nullptr, 0), 41);
  EXPECT_EQ(yvtest::read_file("MF.BIN"), "anterior");
  EXPECT_EQ(ECFIF_binMF_em_arq("sem/pasta.bin", nullptr, nullptr, 0), 44);
  EXPECT_EQ(ECFIF_binMF_em_arq("", nullptr, nullptr, 0), 2);
}

// The detail memory over the block protocol: the target without the first
// block's header.
TEST_F(Daruma1Mem, MemoriaDeFitaDetalheBinaria) {
  limpa();
  Resposta a;
  a.blocks = {"primeiro bloco", "segundo", "z"};
  // The first block has a 7-byte header, which the expected file below drops with substr(7). The
  // later blocks are kept as they were framed.
  a.first_block = 7;
  ecf.queued[{'R', 201}].push_back(a);
  ASSERT_EQ(ECFIF_binMFD_por_data("MFD.BIN", nullptr, conta, 0, "01032025", "31032025"), 0);
  // The selector 0071 asks by dates and 0072 by COO. The dates lose their century: 01032025 is
  // sent as 010325.
  EXPECT_EQ(args('R', 201), (std::vector<std::string>{"0071" "010325" "310325"}));
  EXPECT_EQ(yvtest::read_file("MFD.BIN"), Impressora::block("primeiro bloco", 7).substr(7) + Impressora::block("segundo") +
                                              Impressora::block("z"));
  ASSERT_EQ(progresso().size(), 4u);
  EXPECT_EQ(progresso()[0], "Arq.MFD");
  EXPECT_EQ(ECFIF_binMFD_por_data("MFD.BIN", nullptr, nullptr, 0, "0103202", "31032025"), 2);
  EXPECT_EQ(ECFIF_binMFD_por_coo("MFD.BIN", nullptr, nullptr, 0, "00001", "000009"), 2);
  Resposta c;
  c.blocks = {"dados", "z"};
  c.first_block = 7;
  ecf.queued[{'R', 201}].push_back(c);
  ASSERT_EQ(ECFIF_binMFD_por_coo("MFD2.BIN", nullptr, nullptr, 0, "000001", "000009"), 0);
  EXPECT_EQ(args('R', 201).back(), "0072000001000009");
}

TEST_F(Daruma1Mem, DiaLivre) {
  // 0x81 and the character "1" (0x31) both have the lowest bit set but give 5 and 0, so that bit
  // is not the one that decides.
  ecf.registers["025"] = "\x81";
  EXPECT_EQ(ECFIF_mf_dia_livre(), 5);
  ecf.registers["025"] = "1";
  EXPECT_EQ(ECFIF_mf_dia_livre(), 0);
  ecf.silent = true;
  // The clock advances by itself, so the wait for a printer that never answers can run out.
  // Silence then gives the same 0 as a day that is not free.
  relogio.auto_step_us(20000);
  EXPECT_EQ(ECFIF_mf_dia_livre(), 0);
  EXPECT_EQ(ECFIF_mf_estat(), 0);
}

}  // namespace
