// The Bematech driver's fiscal-memory and MFD readings over the stand-in,
// loaded by file name: the range forms each family's call takes, the files
// moved or signed to the POS's path, the key pair kept out of the log, the
// binary downloads and the room check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"
#include "yvtest.hpp"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

// Fixture for the fiscal-memory tests: it adds to Bematech a recording signing hook and short
// callers for the exports, which are reached by name. A caller casts the export to the signature
// it assumes, with no check on it, so a name must go through the caller whose arguments match.
class Memorias : public Bematech {
 protected:
  // The list of signed files and the hook pointer are both reset here because the list is a static
  // that outlives each test object; a test begins with no hook and nothing recorded.
  void SetUp() override {
    Bematech::SetUp();
    assinados().clear();
    *f<ECFIF_pfunc_assina_paf_t* (*)()>("ECFIF_aponta_pfunc_assina_paf")() = nullptr;
  }
  int texto(const char* nome, const char* a) { return f<int (*)(const char*)>(nome)(a); }
  int arquivo(const char* nome, const char* caminho, int* quantos, const char* faixa) {
    return f<int (*)(const char*, int*, const char*)>(nome)(caminho, quantos, faixa);
  }
  // The third argument, a pointer, is passed as null in every call made through here; n, a and b
  // follow it unchanged.
  int seis(const char* nome, const char* caminho, int* quantos, int n, const char* a, const char* b) {
    return f<int (*)(const char*, int*, const void*, int, const char*, const char*)>(nome)(caminho, quantos, nullptr,
                                                                                           n, a, b);
  }
  // Static because the hook is a plain function pointer: its lambda can capture nothing, so it
  // reaches the list through this function and not through the fixture object.
  static Textos& assinados() {
    static Textos v;
    return v;
  }
  // Installs a hook that records its two paths and answers resposta. The assignment is kept apart
  // from the declaration of r because a static is initialised once only, and a second call, as
  // with 0 and then 9, has to change the answer.
  void gancho(int resposta) {
    static int r;
    r = resposta;
    *f<ECFIF_pfunc_assina_paf_t* (*)()>("ECFIF_aponta_pfunc_assina_paf")() = [](const char* p, const char* fi) {
      // Source and destination are joined in one string, as in "Retorno.txt>r.txt", so that a
      // single comparison checks both and their order.
      assinados().push_back(std::string(p) + ">" + fi);
      return r;
    };
  }
};

TEST_F(Memorias, PrintedReadingsByFamily) {
  // One row: the model, the export called, the range as the POS gives it, and the one library call
  // that has to come out of it.
  struct Caso {
    const char* modelo;
    const char* entrada;
    const char* faixa;
    const char* chamada;
  };
  // The range is two halves run together. 010124311224 splits into 010124 and 311224 and goes out
  // as 01/01/2024 and 31/12/2024; 00010042 splits into 0001 and 0042. The families differ in the
  // function name and in the last argument: c or s, C or S, or none.
  const Caso casos[] = {
      {"MP4000FI", "ECFIF_mf_le_por_data", "010124311224",
       "LeituraMemoriaFiscalDataMFD(\"01/01/2024\",\"31/12/2024\",\"c\")"},
      {"MP4000FI", "ECFIF_mf_le_simpl_por_reducoes", "00010042",
       "LeituraMemoriaFiscalReducaoMFD(\"0001\",\"0042\",\"s\")"},
      {"MP4200FI", "ECFIF_mf_le_simpl_por_data", "010124311224",
       "LeituraMemoriaFiscalDataCV0909(\"01/01/2024\",\"31/12/2024\",\"S\")"},
      {"MP4200FI", "ECFIF_mf_le_por_reducoes", "00010042", "LeituraMemoriaFiscalReducaoCV0909(\"0001\",\"0042\",\"C\")"},
      // The older models read the same whether complete or simplified.
      {"MP20FI", "ECFIF_mf_le_simpl_por_data", "010124311224",
       "LeituraMemoriaFiscalData(\"01/01/2024\",\"31/12/2024\")"},
      {"MP20FI", "ECFIF_mf_le_por_data", "010124311224", "LeituraMemoriaFiscalData(\"01/01/2024\",\"31/12/2024\")"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.entrada);
    // The driver is loaded again for each row, since the rows change model family within one test.
    carrega();
    modelo(c.modelo);
    // Cleared once the model is set, so that the exact comparison below sees the calls of this
    // reading alone.
    bema.limpa();
    EXPECT_EQ(texto(c.entrada, c.faixa), 0);
    EXPECT_EQ(chamadas_de({"LeituraMemoria"}), Textos({c.chamada}));
  }
  bema.limpa();
  // Each range is one digit short, eleven for dates and seven for reductions; the last is null.
  // All give 2, and the empty record shows that the library was not called.
  EXPECT_EQ(texto("ECFIF_mf_le_por_data", "01012431122"), 2);
  EXPECT_EQ(texto("ECFIF_mf_le_por_reducoes", "0001004"), 2);
  EXPECT_EQ(texto("ECFIF_mf_le_por_reducoes", nullptr), 2);
  EXPECT_TRUE(chamadas_de({"LeituraMemoria"}).empty());
}

TEST_F(Memorias, ReadingIntoTheFileAndSigning) {
  modelo("MP4000FI");
  int n = 7;
  // The old content and the counter at 7 are there to be replaced: the reading must overwrite a
  // file that already exists and set the counter to 0.
  yvtest::write_file("saida.txt", "velho");
  EXPECT_EQ(f<int (*)(const char*, int*, const char*, int)>("ECFIF_mf_em_arq_por_data")("saida.txt", &n,
                                                                                         "010124311224", 0),
            0);
  EXPECT_EQ(n, 0);
  // The text left in the file carries the name of the library function, which shows both that the
  // new reading arrived and which call produced it.
  EXPECT_NE(yvtest::read_file("saida.txt").find("LeituraMemoriaFiscalSerialDataMFD"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("Retorno.txt"));
  // With the POS's hook the files are its business; a refusal gives 4.
  gancho(0);
  // A null counter is accepted. With the hook answering 0 the driver leaves Retorno.txt where it
  // is and does not create r.txt.
  EXPECT_EQ(f<int (*)(const char*, int*, const char*, int)>("ECFIF_mf_em_arq_por_reducao")("r.txt", nullptr,
                                                                                            "00010002", 1),
            0);
  EXPECT_EQ(assinados(), Textos({"Retorno.txt>r.txt"}));
  EXPECT_TRUE(std::filesystem::exists("Retorno.txt"));
  EXPECT_FALSE(std::filesystem::exists("r.txt"));
  gancho(9);
  // The hook's own 9 is not passed on: the caller gets 4.
  EXPECT_EQ(f<int (*)(const char*, const char*)>("ECFIF_assina_paf")("a", "b"), 4);
  // Without a hook a file that cannot be moved is a failure.
  *f<ECFIF_pfunc_assina_paf_t* (*)()>("ECFIF_aponta_pfunc_assina_paf")() = nullptr;
  EXPECT_EQ(f<int (*)(const char*, const char*)>("ECFIF_assina_paf")("nao_existe.txt", "b"), 82);
  EXPECT_NE(log().find("assina_paf(): falhou ao renomear arquivo."), std::string::npos);
}

TEST_F(Memorias, MirrorAndLegalFileWithTheKeyPair) {
  modelo("MP4000FI");
  int n = 5;
  // No key: nothing is signed.
  EXPECT_EQ(arquivo("ECFIF_mfd_em_arq_por_coo", "e.txt", &n, "000010000020"), 83);
  // The missing key is noticed before the library is called, hence no mirror call beside the 83.
  EXPECT_TRUE(chamadas_de({"EspelhoMFD"}).empty());
  chave_paf();
  struct Usuario {
    const char *lido, *passado;
  };
  // The user number read from the printer goes out as one digit: 0007 becomes 7, while 0000 and
  // 0012 both become 1.
  for (const Usuario& u : {Usuario{"0000", "1"}, Usuario{"0012", "1"}, Usuario{"0007", "7"}}) {
    bema.define("NumeroSubstituicoesProprietario.saida", u.lido);
    bema.limpa();
    EXPECT_EQ(arquivo("ECFIF_mfd_em_arq_por_coo", "e.txt", &n, "000010000020"), 0);
    // The whole argument list is compared: the range 000010000020 cut into two COOs of six digits,
    // C for a range by COO, the user, then the two halves of the key pair.
    EXPECT_EQ(chamadas_de({"EspelhoMFD"}),
              Textos({"EspelhoMFD(\"GER_LEIT.TXT\",\"000010\",\"000020\",\"C\",\"" + std::string(u.passado) + "\",\"" +
                      std::string(256, 'A') + "\",\"" + std::string(255, 'B') + "7\")"}));
  }
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(std::filesystem::exists("e.txt"));
  bema.limpa();
  EXPECT_EQ(arquivo("ECFIF_mfd_em_arq_por_data", "d.txt", nullptr, "010124311224"), 0);
  EXPECT_NE(chamadas_de({"EspelhoMFD"})[0].find("\"01/01/2024\",\"31/12/2024\",\"D\""), std::string::npos);
  // Eleven digits are refused here with 2, as in the printed readings.
  EXPECT_EQ(arquivo("ECFIF_mfd_em_arq_por_data", "d.txt", nullptr, "01012431122"), 2);
  // The legal file: the selector by kind and the COOs cut to six.
  struct Legal {
    const char* entrada;
    int tipo;
    const char *inicio, *fim, *esperado;
  };
  const Legal legais[] = {
      {"ECFIF_AC1704_por_data", 1, "01012024", "31122024", "\"01/01/2024\",\"31/12/2024\",\"D\",\"1\",\"2\""},
      {"ECFIF_AC1704_por_data", 0, "01012024", "31122024", "\"01/01/2024\",\"31/12/2024\",\"D\",\"1\",\"1\""},
      {"ECFIF_AC1704_por_coo", 1, "000000123", "000000456", "\"000000\",\"000000\",\"C\",\"1\",\"1\""},
  };
  bema.define("NumeroSubstituicoesProprietario.saida", "0001");
  for (const Legal& l : legais) {
    SCOPED_TRACE(l.entrada);
    bema.limpa();
    // The file of the row before is removed, so that finding l.txt afterwards proves that this row
    // wrote it.
    std::filesystem::remove("l.txt");
    EXPECT_EQ(f<int (*)(const char*, int*, void*, int, const char*, const char*)>(l.entrada)("l.txt", &n, nullptr,
                                                                                          l.tipo, l.inicio, l.fim),
              0);
    const Textos c = chamadas_de({"ArquivoMFDPath"});
    // ASSERT and not EXPECT, because c[0] is read next and an empty list would be indexed out of
    // range.
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(c[0].find(l.esperado), std::string::npos) << c[0];
    EXPECT_TRUE(std::filesystem::exists("l.txt"));
    EXPECT_FALSE(std::filesystem::exists("GER_LEIT.TXT"));
  }
  // The private exponent never reaches the log.
  const std::string l = log();
  // The absence of the exponent would also hold in a log with no such call. The asterisks and the
  // 256 letters A found next show that the call was logged, with only the private part masked.
  EXPECT_EQ(l.find(std::string(255, 'B')), std::string::npos);
  EXPECT_NE(l.find("********"), std::string::npos);
  EXPECT_NE(l.find(std::string(256, 'A')), std::string::npos);
}

TEST_F(Memorias, BinaryDownloads) {
  modelo("MP4000FI");
  bema.define("NumeroSubstituicoesProprietario.saida", "0003");
  int n = 9;
  yvtest::write_file("b.bin", "velho");
  // The first date has seven digits. The refusal comes before any effect: the counter stays at 9,
  // the file keeps its old text and no download is asked for.
  EXPECT_EQ(seis("ECFIF_binMFD_por_data", "b.bin", &n, 1, "0101202", "31122024"), 2);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(yvtest::read_file("b.bin"), "velho");
  EXPECT_TRUE(chamadas_de({"MFDDownload"}).empty());
  EXPECT_EQ(seis("ECFIF_binMFD_por_data", "b.bin", &n, 1, "01012024", "31122024"), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "c.bin", &n, 1, "000000123", "000000456"), 0);
  // Both downloads are compared in order. By date the selector is 1 and 01012024 is shortened to
  // 010124; by COO the selector is 2. The last argument is the user, 0003 sent as 3.
  EXPECT_EQ(chamadas_de({"MFDDownload"}),
            Textos({"MFDDownload(\"ARQBIN.MFD\",\"1\",\"010124\",\"311224\",\"3\")",
                    "MFDDownload(\"ARQBIN.MFD\",\"2\",\"000000\",\"000000\",\"3\")"}));
  EXPECT_TRUE(std::filesystem::exists("b.bin"));
  EXPECT_TRUE(std::filesystem::exists("c.bin"));
  // A COO of ten digits is answered with 2.
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "c.bin", &n, 1, "0000001234", "1"), 2);
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("m.bin", &n, nullptr, 0), 0);
  // The record was not cleared, yet the earlier MFDDownload calls do not appear, as their name
  // does not contain MFDownload.
  EXPECT_EQ(chamadas_de({"MFDownload"}), Textos({"MFDownload(\"ARQBIN.MF\")"}));
  // A path in no folder is refused before the printer is asked; a download
  // that cannot be put in place of the POS's path (a folder there) is a
  // failure, its file left under the maker's name.
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("sem/pasta.bin", &n, nullptr, 0), 2);
  // A directory already holding the destination's name makes the final rename fail after the
  // download itself has worked.
  std::filesystem::create_directory("pasta.bin");
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("pasta.bin", &n, nullptr, 0), 82);
  EXPECT_TRUE(std::filesystem::exists("ARQBIN.MF"));
  EXPECT_NE(log().find("binMF_em_arq(): falhou ao renomear arquivo."), std::string::npos);
  // CV0909 and the older families.
  carrega();
  modelo("MP4200FI");
  bema.limpa();
  EXPECT_EQ(seis("ECFIF_binMFD_por_data", "b.bin", &n, 1, "01012024", "31122024"), 0);
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("m.bin", &n, nullptr, 0), 0);
  // This family takes the dates with bars and two-digit years and no user argument; its
  // fiscal-memory call has selector 3 and an empty range.
  EXPECT_EQ(chamadas_de({"MFDDownload", "MFDownload"}),
            Textos({"MFDDownloadCV0909(\"ARQBIN.MFD\",\"1\",\"01/01/24\",\"31/12/24\")",
                    "MFDownloadCV0909(\"ARQBIN.MF\",\"3\",\"\",\"\")"}));
  carrega();
  modelo("MP20FI");
  // The older family answers 15 to both binary downloads.
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "c.bin", &n, 1, "1", "2"), 15);
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("m.bin", &n, nullptr, 0), 15);
}

TEST_F(Memorias, RoomForAnotherDayAndFixedAnswers) {
  modelo("MP4000FI");
  // 128 is bit 7 alone and 127 is the seven bits below it. The pair shows that bit 7 decides the
  // answer, 5 when it is set and 0 when it is clear, whatever the lower bits hold.
  bema.define("FlagsFiscais.saida", "128");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 5);
  bema.define("FlagsFiscais.saida", "127");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  // The printer absent counts as room.
  bema.define("FlagsFiscais.saida", "128");
  // The script still says 128, so the 0 that follows comes from the answer left out and not from a
  // clear bit.
  bema.define("FlagsFiscais.omite", "1");
  carrega();
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  // These two answers are fixed: 15 for aborting a reading and 0 for the statistics.
  EXPECT_EQ(op("ECFIF_mf_aborta_leitura"), 15);
  EXPECT_EQ(op("ECFIF_mf_estat"), 0);
}

}  // namespace
