// The Daruma driver's memories and registers over the stand-in: the
// downloads and legal files moved to the POS's path, the fiscal-memory
// readings and the mirror through the frame's entries, and the Ato COTEPE
// registers with their session's block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "daruma2_teste.hpp"

namespace {

using daruma2_teste::Daruma;

using Transfere = int (*)(const char*, int*, void*, int, const char*, const char*);

class DarumaMemorias : public Daruma {
 protected:
  // Calls an export that takes a range, found by name, with the signature these exports share. The
  // count starts at 7, so a 0 afterwards was written by the driver and is not left over. The null
  // pointer fills a parameter the download exports leave unnamed and do not use.
  int transfere(const char* nome, const char* alvo, int n, const char* inicio, const char* fim) {
    quantos = 7;
    return f<Transfere>(nome)(alvo, &quantos, nullptr, n, inicio, fim);
  }
  static bool existe(const std::string& p) { return std::filesystem::exists(p); }
  int quantos = 0;
};

// One successful pass through each ranged transfer: the framework is told the range, its file is
// moved to the asked path and the count comes back 0.
TEST_F(DarumaMemorias, DetailMemoryByCoo) {
  EXPECT_EQ(transfere("ECFIF_binMFD_por_coo", "mfd.bin", 0, "000100", "000200"), 0);
  EXPECT_EQ(ultima("rEfetuarDownloadMFD_ECF_Daruma"),
            "rEfetuarDownloadMFD_ECF_Daruma(\"COO\",\"000100\",\"000200\",\"GER_LEIT.BIN\")");
  EXPECT_EQ(yvtest::read_file("mfd.bin"), "rEfetuarDownloadMFD_ECF_Daruma\r\n");
  // The framework's file is moved, not copied: nothing may be left under the fixed name, where a
  // later transfer could take it for its own.
  EXPECT_FALSE(existe("GER_LEIT.BIN"));
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(transfere("ECFIF_binMFD_por_data", "mfd2.bin", 0, "01012024", "31012024"), 0);
  EXPECT_EQ(ultima("rEfetuarDownloadMFD_ECF_Daruma"),
            "rEfetuarDownloadMFD_ECF_Daruma(\"DATAM\",\"01012024\",\"31012024\",\"GER_LEIT.BIN\")");
  // The legal file by COO goes through the MFD generator with no file name among its arguments.
  // The framework picks ATO_MFD_COO.TXT itself, so the driver has to look for exactly that name.
  EXPECT_EQ(transfere("ECFIF_AC1704_por_coo", "ato.txt", 0, "000100", "000200"), 0);
  EXPECT_EQ(ultima("rGerarMFD_ECF_Daruma"), "rGerarMFD_ECF_Daruma(\"COO\",\"000100\",\"000200\")");
  EXPECT_TRUE(existe("ato.txt"));
  EXPECT_FALSE(existe("ATO_MFD_COO.TXT"));
}

// The kind chooses both the generator and the fixed name to fetch: 1 gives the TDM file, while 0
// and 2 both give the MFD one. The two choices must agree, or the driver would look for a file the
// framework did not write.
TEST_F(DarumaMemorias, LegalFileByDateOfEitherKind) {
  EXPECT_EQ(transfere("ECFIF_AC1704_por_data", "tdm.txt", 1, "01012024", "31012024"), 0);
  EXPECT_EQ(ultima("rGerarTDM_ECF_Daruma"), "rGerarTDM_ECF_Daruma(\"DATAM\",\"01012024\",\"31012024\")");
  EXPECT_EQ(yvtest::read_file("tdm.txt"), "rGerarTDM_ECF_Daruma\r\n");
  // The second round delivers onto the mfd.txt of the first, so this also covers replacing a file
  // that already exists.
  for (int n : {0, 2}) {
    EXPECT_EQ(transfere("ECFIF_AC1704_por_data", "mfd.txt", n, "01012024", "31012024"), 0) << n;
    EXPECT_EQ(yvtest::read_file("mfd.txt"), "rGerarMFD_ECF_Daruma\r\n") << n;
  }
  EXPECT_EQ(drm.conta("rGerarTDM_ECF_Daruma"), 1);
  EXPECT_EQ(drm.conta("rGerarMFD_ECF_Daruma"), 2);
}

// A download that fails leaves the POS's file of an earlier one as it was.
TEST_F(DarumaMemorias, AFailedDownloadLeavesTheTargetAsItWas) {
  yvtest::write_file("alvo.bin", "velho");
  // A failed framework call skips the delivery step, which is why the old content survives. The
  // caller gets 37, the driver's code for the framework's -28, and not the raw number.
  drm.define("rEfetuarDownloadMF_ECF_Daruma", "-28");
  quantos = 7;
  EXPECT_EQ(f<int (*)(const char*, int*, void*, int)>("ECFIF_binMF_em_arq")("alvo.bin", &quantos, nullptr, 0), 37);
  EXPECT_EQ(yvtest::read_file("alvo.bin"), "velho");
  // The count is set to 0 on the failure path too, so the 7 must not survive.
  EXPECT_EQ(quantos, 0);
}

// A file that cannot be put in place of the POS's path (a folder stands
// there) is a failure: the POS is never told of a file that is not there.
// A path in no folder is refused before the framework is asked.
TEST_F(DarumaMemorias, RenameFailureIsReported) {
  // The path is checked before the stale file is removed and before a session is asked for, hence
  // result 2 and no framework call at all.
  EXPECT_EQ(transfere("ECFIF_binMFD_por_coo", "nao/existe/mfd.bin", 0, "000100", "000200"), 2);
  EXPECT_EQ(drm.conta("rEfetuarDownloadMFD_ECF_Daruma"), 0);
  // A folder under the target's name lets the path check pass and the download succeed, so that
  // only the last step, putting the file in place, can fail.
  std::filesystem::create_directory("mfd.bin");
  EXPECT_EQ(transfere("ECFIF_binMFD_por_coo", "mfd.bin", 0, "000100", "000200"), 82);
  // When the delivery fails the framework's file stays under its fixed name. That does no harm to
  // the next transfer, which removes it before calling the framework.
  EXPECT_TRUE(existe("GER_LEIT.BIN"));
  EXPECT_EQ(quantos, 0);
  EXPECT_NE(log().find("binMFD_por_coo(): falhou ao renomear arquivo."), std::string::npos);
}

// Readings take the range as one text cut in two halves: 6 and 6 characters for dates, 4 and 4 for
// reductions. The key LMFCompleta is written before the reading, since the framework takes the
// kind from it.
TEST_F(DarumaMemorias, FiscalMemoryReadings) {
  // Eleven characters where two dates need twelve: refused with 2 before the session, so neither
  // the key nor the reading is touched.
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_mf_le_simpl_por_data")("01012431012"), 2);
  EXPECT_FALSE(drm.tem_chave("ECF\\LMFCompleta"));
  EXPECT_EQ(drm.conta("iMFLer_ECF_Daruma"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_mf_le_simpl_por_data")("010124310124"), 0);
  EXPECT_EQ(drm.chave("ECF\\LMFCompleta"), "0");
  EXPECT_EQ(ultima("iMFLer_ECF_Daruma"), "iMFLer_ECF_Daruma(\"010124\",\"310124\")");
  // "00410050" splits into "0041" and "0050". This export asks for the complete reading, so the
  // key changes from "0" to "1"; the simplified one before it must not leave its kind behind.
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_mf_le_por_reducoes")("00410050"), 0);
  EXPECT_EQ(drm.chave("ECF\\LMFCompleta"), "1");
  EXPECT_EQ(ultima("iMFLer_ECF_Daruma"), "iMFLer_ECF_Daruma(\"0041\",\"0050\")");
  quantos = 7;
  // The reading into a file uses the serial function, which writes retorno.txt. The frame finds
  // that name in the driver's table of memory roles and moves the file to mf.txt.
  EXPECT_EQ(f<int (*)(const char*, int*, const char*, int)>("ECFIF_mf_em_arq_por_reducao")("mf.txt", &quantos,
                                                                                           "00410050", 1),
            0);
  EXPECT_EQ(ultima("iMFLerSerial_ECF_Daruma"), "iMFLerSerial_ECF_Daruma(\"0041\",\"0050\")");
  EXPECT_EQ(yvtest::read_file("mf.txt"), "iMFLerSerial_ECF_Daruma\r\n");
  EXPECT_EQ(quantos, 0);
}

// The mirror's range is cut 6 and 6 for COOs as well as for dates, unlike the readings by
// reduction. Only the first argument tells the framework which it is: "2" for COOs, "1" for dates.
TEST_F(DarumaMemorias, MirrorKinds) {
  auto espelho = [&](const char* nome, const char* alvo) {
    return f<int (*)(const char*, int*, const char*)>(nome)(alvo, &quantos, "000100000200");
  };
  EXPECT_EQ(espelho("ECFIF_mfd_em_arq_por_coo", "coo.txt"), 0);
  EXPECT_EQ(ultima("rGerarEspelhoMFD_ECF_Daruma"), "rGerarEspelhoMFD_ECF_Daruma(\"2\",\"000100\",\"000200\")");
  EXPECT_TRUE(existe("coo.txt"));
  EXPECT_EQ(f<int (*)(const char*, int*, const char*)>("ECFIF_mfd_em_arq_por_data")("data.txt", &quantos,
                                                                                      "010124310124"),
            0);
  EXPECT_EQ(ultima("rGerarEspelhoMFD_ECF_Daruma"), "rGerarEspelhoMFD_ECF_Daruma(\"1\",\"010124\",\"310124\")");
}

// ---- Ato COTEPE ----

struct Sessao {
  // Set by the driver when the session starts and null again once it ends. The tests only compare
  // it with null.
  void* area = nullptr;
  int32_t tamanho = 0;
};

// Runs the register exports from session start to end. A register is written to a text file, whose
// lines are then compared field by field.
class DarumaAtoCotepe : public Daruma {
 protected:
  void SetUp() override {
    Daruma::SetUp();
    drm.define("info.78", "ABCDEFGHIJKL12345678Z");
    drm.define("info.81", "FS600");
    drm.define("info.94", "03");
    drm.define("info.90", "12.345.678/0001-90");
    // Three counters in 11 digits: 001, 0041 and 0041. Registers show 000042, one above the 0041,
    // widened to six digits.
    drm.define("info.20", "00100410041");
    drm.define("info.21", std::string(66, '1'));
    drm.define("info.22", std::string(24, '2'));
  }
  int inicia() { return f<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&s, 0); }
  int gera(const char* registro, const char* arquivo = "reg.txt") {
    return f<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(&s, const_cast<char*>(registro),
                                                                          const_cast<char*>(arquivo), 0);
  }
  void termina() { f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s); }
  // Splits the file at line feeds. A last line without one is kept too, and an empty file gives no
  // lines.
  std::vector<std::string> linhas(const char* arquivo = "reg.txt") {
    std::vector<std::string> v;
    const std::string t = yvtest::read_file(arquivo);
    for (std::size_t i = 0, fim; i < t.size(); i = fim + 1) {
      fim = t.find('\n', i);
      v.push_back(t.substr(i, fim - i));
      // Without this break the loop would not end: npos + 1 wraps to 0 and the scan would start
      // again at the first line.
      if (fim == std::string::npos) break;
    }
    return v;
  }
  // Two payment forms programmed, their totals and the change.
  void duas_formas(const std::string& totais) {
    // Names stand in slots of 15 characters, and \xFF at the start of a slot marks it as not
    // programmed. Here two names are followed by such a slot. Filling up to 300 characters gives
    // 20 slots.
    std::string nomes = std::string("Dinheiro       Cartao         ") + "\xFF";
    nomes.resize(300, ' ');
    drm.define("info.126", nomes);
    drm.define("info.6", totais);
    drm.define("info.7", "12");
  }
  // The head of every line: type, serial, its 21st character, model.
  static std::string cabeca(const char* tipo) {
    // 3 + 20 + 1 + 5 + 15 = 44 characters: the model is padded with blanks to 20. Tests that cut a
    // line at column 44 rely on this length.
    return std::string(tipo) + "ABCDEFGHIJKL12345678" + "Z" + "FS600" + std::string(15, ' ');
  }
  Sessao s;
};

TEST_F(DarumaAtoCotepe, ReductionRegister) {
  ASSERT_EQ(inicia(), 0);
  // The driver reports the size of its session area here, so the number changes whenever that
  // area's layout does.
  EXPECT_EQ(s.tamanho, 1365);
  drm.define("info.1", "000000000000005000");
  drm.define("info.66", "15032024103000");
  ASSERT_EQ(gera("E11"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(0, 44), cabeca("E11"));
  EXPECT_EQ(l[0].substr(44, 12), "000042000001");
  // The last 32 characters are the 18-digit total and the date and time in 14. The printer's
  // day-first 15032024103000 is turned into 20240315103000.
  EXPECT_EQ(l[0].substr(l[0].size() - 32), "00000000000000500020240315103000");
  // The blocks are the session's: read once.
  const int a = drm.leituras(20), b = drm.leituras(21), c = drm.leituras(22);
  ASSERT_EQ(gera("E11"), 0);
  EXPECT_EQ(drm.leituras(20), a);
  EXPECT_EQ(drm.leituras(21), b);
  EXPECT_EQ(drm.leituras(22), c);
  termina();
  EXPECT_EQ(s.area, nullptr);
  ASSERT_EQ(inicia(), 0);
  ASSERT_EQ(gera("E11"), 0);
  EXPECT_GT(drm.leituras(20), a);
  termina();
}

// The owner's line joins three reworked answers: the CNPJ loses its punctuation and keeps 14
// digits, the date goes from day-first to year-first, and 1234567890XYZ is cut to its first ten
// characters.
TEST_F(DarumaAtoCotepe, OwnerRegister) {
  ASSERT_EQ(inicia(), 0);
  drm.define("info.99", "01022024080910");
  drm.define("info.98", "1234567890XYZ");
  ASSERT_EQ(gera("E05"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], cabeca("E05") + "12345678000190" + "20240201080910" + "1234567890");
  termina();
}

TEST_F(DarumaAtoCotepe, NonFiscalTotalsStopAtAnUnprogrammedSlot) {
  ASSERT_EQ(inicia(), 0);
  std::string nomes = std::string("Sangria        ") + "\xFF" + std::string(14, ' ');
  nomes.resize(300, ' ');
  drm.define("info.127", nomes);
  // Totals take 13 digits each, so 247 zeros are 19 of them. The first slot's total comes from
  // information 8 instead: the line of "Sangria" ends in 0000000001000, not in zeros.
  drm.define("info.9", std::string(247, '0'));
  drm.define("info.8", "0000000001000");
  ASSERT_EQ(gera("E17"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], cabeca("E17") + "03" + "000042" + "Sangria        " + "0000000001000");
  termina();
}

// Two programmed forms give two lines, and the change comes last under the name TROCO. Its answer
// "12" is filled with zeros to the 13 digits of a total.
TEST_F(DarumaAtoCotepe, PaymentsEndWithTheChange) {
  ASSERT_EQ(inicia(), 0);
  duas_formas("0000000001500" "0000000002500");
  ASSERT_EQ(gera("E18"), 0);
  const auto l = linhas();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], cabeca("E18") + "03000042" + "Cartao         " + "0000000002500");
  EXPECT_EQ(l[2], cabeca("E18") + "03000042" + "TROCO          " + "0000000000012");
  termina();
}

// An information the framework answers short, with other characters or
// past its field is no number of the register: the line is refused (15)
// and never written, where it would hold a number the printer never gave
// (a short counter read as a smaller one, "12A4" zero-filled, a grand total
// or a value cut to its last digits). At its field's limit it is written.
TEST_F(DarumaAtoCotepe, InformationThatIsNoFieldRefusesItsLine) {
  struct Caso {
    const char* registro;
    const char* info;
    std::string valor;
    int resultado;
    std::string campo;  // where it is written: the line's end
  };
  const std::string gt18(18, '9');
  // Each row spoils or stretches one answer. Leading zeros past the field are harmless, so fifteen
  // digits worth 1 pass, while 19999999999999 would lose its first digit and is refused. The
  // length needed depends on the register: 60 characters of information 21 are enough for E10, but
  // 65 are too few for E11.
  const Caso casos[] = {
      {"E17", "info.8", "12A4", 15, ""},
      {"E17", "info.8", "9999999999999", 0, "9999999999999"},
      {"E17", "info.8", "000000000000001", 0, "0000000000001"},
      {"E17", "info.8", "19999999999999", 15, ""},
      {"E17", "info.8", "", 15, ""},
      {"E17", "info.94", "X", 15, ""},
      {"E17", "info.94", "3", 15, ""},
      {"E17", "info.94", "123", 15, ""},
      {"E17", "info.94", "99", 0, "0000000001000"},
      {"E17", "info.20", "0010", 15, ""},
      {"E11", "info.1", "ABC", 15, ""},
      {"E11", "info.1", gt18, 0, gt18 + "20240315103000"},
      {"E11", "info.1", "1" + std::string(18, '0'), 15, ""},
      {"E11", "info.1", "", 15, ""},
      {"E11", "info.20", "001", 15, ""},
      {"E11", "info.20", "00100A10041", 15, ""},
      {"E11", "info.21", "000100", 15, ""},
      {"E11", "info.21", std::string(65, '1'), 15, ""},
      {"E11", "info.22", std::string(9, '2'), 15, ""},
      {"E11", "info.66", "2512", 15, ""},
      {"E11", "info.66", "150320241030001", 15, ""},
      {"E05", "info.99", "0102", 15, ""},
      {"E05", "info.99", "0102202408091", 15, ""},
      {"E05", "info.99", "010220240809100", 15, ""},
      {"E05", "info.99", "0102202408091A", 15, ""},
      {"E05", "info.99", "01022024080910", 0, "202402010809101234567890"},
      {"E06", "info.96", "01022024", 15, ""},
      {"E07", "info.83", "0102", 15, ""},
      {"E07", "info.83", "010203", 0, "01.02.03  20240315103000"},
      {"E07", "info.85", "1503202410300", 15, ""},
      {"E10", "info.21", std::string(59, '1'), 15, ""},
      {"E10", "info.21", std::string(60, '1'), 0, "111111        00000000000012345678000190"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.registro) + " " + c.info + "=\"" + c.valor + "\"");
    drm.define("info.1", "000000000000005000");
    drm.define("info.66", "15032024103000");
    drm.define("info.85", "15032024103000");
    drm.define("info.96", "15032024103000");
    drm.define("info.95", "R$");
    drm.define("info.98", "1234567890");
    drm.define("info.99", "01022024080910");
    drm.define("info.83", "010203");
    drm.define("info.8", "0000000001000");
    drm.define("info.127", std::string("Sangria        \xFF") + std::string(284, ' '));
    drm.define("info.94", "03");
    drm.define("info.20", "00100410041");
    drm.define("info.21", std::string(66, '1'));
    drm.define("info.22", std::string(24, '2'));
    // This has to follow the clean answers above, which are set again for each row; earlier, they
    // would overwrite the row's own value.
    drm.define(c.info, c.valor);
    std::filesystem::remove("reg.txt");
    // A session for each row, because the counter blocks are kept in it: a block read under one
    // row would hide the spoilt one of the next.
    ASSERT_EQ(inicia(), 0);
    EXPECT_EQ(gera(c.registro), c.resultado);
    const std::string arquivo = yvtest::read_file("reg.txt");
    if (c.resultado != 0) {
      EXPECT_EQ(arquivo, "");
    } else {
      ASSERT_EQ(linhas().size(), 1u);
      const std::string l = linhas()[0];
      // Checked before the subtraction below, which is unsigned and would wrap on a line shorter
      // than the expected end.
      ASSERT_GE(l.size(), c.campo.size());
      EXPECT_EQ(l.substr(l.size() - c.campo.size()), c.campo);
    }
    termina();
  }
}

// A table's total that the framework did not give whole (13 digits) writes
// no line and fails the register (15): the file of an earlier register
// stays as it was, none of this one's lines in it.
TEST_F(DarumaAtoCotepe, ShortTableTotalStopsTheRegister) {
  ASSERT_EQ(inicia(), 0);
  yvtest::write_file("reg.txt", "anterior\n");
  // The second total has 12 digits, one short. The first form is sound, yet its line must not
  // reach the file either. The later answer has 13 characters but ends in a letter, and is refused
  // the same way.
  duas_formas("0000000001500" "000000002500");
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "anterior\n");
  drm.define("info.6", "0000000001500" "000000002500A");
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "anterior\n");
  termina();
}

// Both a register the driver does not make and an unknown one answer 15, and the file keeps its
// earlier content.
TEST_F(DarumaAtoCotepe, RegistersNotMadeHere) {
  ASSERT_EQ(inicia(), 0);
  yvtest::write_file("reg.txt", "velho");
  EXPECT_EQ(gera("E09"), 15);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "velho");
  EXPECT_EQ(gera("E99"), 15);
  // A line the file does not take.
  EXPECT_EQ(gera("E07", "nao/existe/reg.txt"), 15);
  termina();
}

}  // namespace
