// The Epson driver's fiscal-memory and detail-memory readings over the
// stand-in: the reading kinds and range forms of both generations, the EAD
// switch before every download, the maker's output files signed or moved to
// the POS's path and the refusals by model and field width.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fpepson2.h"
#include "yvtest.hpp"

namespace {

using Textos = std::vector<std::string>;

class EpsonMemorias : public epson2_teste::Epson {
 protected:
  // The export returns the address of the driver's signing pointer, not the pointer itself, so
  // storing null through it leaves every test here starting without a signing function.
  void SetUp() override {
    Epson::SetUp();
    *f<ECFIF_pfunc_assina_paf_t* (*)()>("ECFIF_aponta_pfunc_assina_paf")() = nullptr;
  }
  int texto(const char* nome, const char* a) { return f<int (*)(const char*)>(nome)(a); }
  // Serves the exports of six parameters. The third and fourth are fixed at null and 7, so the
  // tests vary only the path, the counter and the two limits.
  int seis(const char* nome, const char* caminho, int* quantos, const char* a, const char* b) {
    return f<int (*)(const char*, int*, const void*, int, const char*, const char*)>(nome)(caminho, quantos, nullptr,
                                                                                           7, a, b);
  }
  // The kept firmware version is zeroed before the change so that the one read for the previous
  // model does not stay in force. The recorded calls are dropped last, so that a later count holds
  // only what the test itself caused.
  void troca_modelo(const char* nome) {
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(nome);
    eps.limpa();
  }
  Textos de(const std::string& prefixo) { return eps.chamadas(prefixo); }
};

// The range arrives as one run of digits and is split in half: "010124311224" becomes the dates
// 01012024 and 31122024, the century added, and "00010042" becomes the reductions 0001 and 0042.
TEST_F(EpsonMemorias, PrintedReadingsInBothGenerations) {
  struct Caso {
    const char *modelo, *entrada, *faixa, *chamada;
  };
  const Caso casos[] = {
      {"TM-T88 FBIII", "ECFIF_mf_le_por_data", "010124311224",
       "RelatorioFiscal_Leitura_MF(\"01012024\",\"31122024\",5,\"MFISCAL.TXT\",1024)"},
      {"TM-T88 FBIII", "ECFIF_mf_le_simpl_por_data", "010124311224",
       "RelatorioFiscal_Leitura_MF(\"01012024\",\"31122024\",7,\"MFISCAL.TXT\",1024)"},
      {"TM-T88 FBIII", "ECFIF_mf_le_por_reducoes", "00010042",
       "RelatorioFiscal_Leitura_MF(\"0001\",\"0042\",4,\"MFISCAL.TXT\",1024)"},
      {"TM-T88 FBIII", "ECFIF_mf_le_simpl_por_reducoes", "00010042",
       "RelatorioFiscal_Leitura_MF(\"0001\",\"0042\",6,\"MFISCAL.TXT\",1024)"},
      {"TM-T900F", "ECFIF_mf_le_por_data", "010124311224",
       "SCU_RelatorioFiscal_Leitura_MF(\"0\",\"1\",\"1\",\"01012024\",\"31122024\")"},
      {"TM-T900F", "ECFIF_mf_le_simpl_por_reducoes", "00010042",
       "SCU_RelatorioFiscal_Leitura_MF(\"0\",\"2\",\"2\",\"0001\",\"0042\")"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.entrada);
    troca_modelo(c.modelo);
    EXPECT_EQ(texto(c.entrada, c.faixa), 0);
    // The two prefixes cannot match the same call, so a sum of 1 proves that one generation's
    // function ran once and the other's not at all.
    EXPECT_EQ(eps.chamadas("RelatorioFiscal_Leitura_MF(").size() + eps.chamadas("SCU_RelatorioFiscal_Leitura_MF(").size(),
              1u);
    // The prefix is cut just after the parenthesis, so that a longer function name with the same
    // beginning is not taken for this one.
    const Textos t = eps.chamadas(std::string(c.chamada).substr(0, std::string(c.chamada).find('(') + 1));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], c.chamada);
  }
  eps.limpa();
  // One digit short of the 8 and of the 12 expected: both are refused with 2 before the library is
  // called. The SCU prefix is the one to check because the last case left the TM-T900F in force.
  EXPECT_EQ(texto("ECFIF_mf_le_por_reducoes", "0001004"), 2);
  EXPECT_EQ(texto("ECFIF_mf_le_por_data", "01012431122"), 2);
  EXPECT_TRUE(de("SCU_RelatorioFiscal").empty());
}

TEST_F(EpsonMemorias, ReadingsIntoFilesSignedOrMoved) {
  modelo("TM-T88 FBIII");
  // Starts at a value other than 0, so that the 0 found after the call was stored by the driver.
  int n = 3;
  using Arq = int (*)(const char*, int*, const char*, int);
  EXPECT_EQ(f<Arq>("ECFIF_mf_em_arq_por_data")("mf.txt", &n, "010124311224", 0), 0);
  EXPECT_EQ(n, 0);
  EXPECT_NE(yvtest::read_file("mf.txt").find("\"01012024\",\"31122024\",19,\"GER_LEIT.TXT\""), std::string::npos);
  EXPECT_EQ(f<Arq>("ECFIF_mf_em_arq_por_reducao")("mr.txt", &n, "00010002", 1), 0);
  EXPECT_NE(yvtest::read_file("mr.txt").find("\"0001\",\"0002\",16,"), std::string::npos);
  // The MFD reading: the EAD switch, then the reading under the prefix.
  eps.limpa();
  // Twelve digits are two COOs of six, 000010 and 000020. The third argument of the recorded call
  // tells the range form: 2 by COO here, 0 by date below.
  EXPECT_EQ(f<int (*)(const char*, int*, const char*)>("ECFIF_mfd_em_arq_por_coo")("e.txt", &n, "000010000020"), 0);
  EXPECT_EQ(de("Config_Habilita_EAD(").size(), 1u);
  EXPECT_EQ(de("Obter_Dados_MF_MFD("), Textos({"Obter_Dados_MF_MFD(\"000010\",\"000020\",2,255,0,0,\"EpsonMFD\")"}));
  EXPECT_TRUE(std::filesystem::exists("e.txt"));
  EXPECT_FALSE(std::filesystem::exists("EpsonMFD_ESP.txt"));
  eps.limpa();
  // The counter may be null: the reading still ends with 0.
  EXPECT_EQ(f<int (*)(const char*, int*, const char*)>("ECFIF_mfd_em_arq_por_data")("d.txt", nullptr, "010124311224"), 0);
  EXPECT_EQ(de("Obter_Dados_MF_MFD("), Textos({"Obter_Dados_MF_MFD(\"01012024\",\"31122024\",0,255,0,0,\"EpsonMFD\")"}));
  // The legal file by date, by mode; moved to the POS's path.
  using Legal = int (*)(const char*, int*, void*, int, const char*, const char*);
  for (int modo : {1, 0}) {
    eps.limpa();
    // Removed on each pass, as the file left by mode 1 would otherwise satisfy the existence check
    // of mode 0.
    std::filesystem::remove("l.txt");
    EXPECT_EQ(f<Legal>("ECFIF_AC1704_por_data")("l.txt", &n, nullptr, modo, "01012024", "31122024"), 0);
    EXPECT_EQ(de("Obter_Dados_MF_MFD("), Textos({modo == 1 ? "Obter_Dados_MF_MFD(\"01012024\",\"31122024\",0,255,23,0,\"EpsonMFD\")"
                                                           : "Obter_Dados_MF_MFD(\"01012024\",\"31122024\",0,0,22,0,\"EpsonMFD\")"}));
    EXPECT_TRUE(std::filesystem::exists("l.txt"));
  }
  // A limit of 16 characters where a date has 8 is refused with 2.
  EXPECT_EQ(f<Legal>("ECFIF_AC1704_por_data")("l.txt", &n, nullptr, 1, "0101202400000000", "31122024"), 2);
  // Not offered by COO.
  n = 4;
  // Even a refusal with 15 clears the counter, here from 4 to 0.
  EXPECT_EQ(f<Legal>("ECFIF_AC1704_por_coo")("c.txt", &n, nullptr, 1, "1", "2"), 15);
  EXPECT_EQ(n, 0);
  // A refused EAD switch ends the reading with its code.
  eps.define("Config_Habilita_EAD.erro", "0E14");
  eps.limpa();
  // Kept to show that the failed reading leaves the earlier e.txt untouched. The scripted error
  // survives limpa, which drops only the recorded calls.
  const std::string antes = yvtest::read_file("e.txt");
  EXPECT_EQ(f<int (*)(const char*, int*, const char*)>("ECFIF_mfd_em_arq_por_coo")("e.txt", &n, "000010000020"), 19);
  EXPECT_TRUE(de("Obter_Dados_MF_MFD(").empty());
  EXPECT_EQ(yvtest::read_file("e.txt"), antes);
}

TEST_F(EpsonMemorias, BinaryDownloads) {
  modelo("TM-T88 FBIII");
  int n = 5;
  yvtest::write_file("GER_LEIT.BIN", "x");
  // The maker's library downloads into a temporary of the call's own beside
  // the POS's file, which takes its place once the download answered done.
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("m.bin", &n, nullptr, 0), 0);
  EXPECT_EQ(n, 0);
  // The temporary's name goes on after the process number with a part that the test does not fix,
  // so the comparisons stop at the dot.
  const std::string temp = "m.bin.tmp" + std::to_string(::getpid()) + ".";
  ASSERT_EQ(de("Obter_Arquivo_Binario_MF(").size(), 1u);
  EXPECT_EQ(de("Obter_Arquivo_Binario_MF(")[0].rfind("Obter_Arquivo_Binario_MF(\"" + temp, 0), 0u)
      << de("Obter_Arquivo_Binario_MF(")[0];
  // The file's content names the temporary although the file is m.bin, which proves that it was
  // downloaded under the other name and then renamed.
  EXPECT_NE(yvtest::read_file("m.bin").find("Obter_Arquivo_Binario_MF(\"" + temp), std::string::npos);
  EXPECT_EQ(seis("ECFIF_binMFD_por_data", "d.bin", &n, "01012024", "31122024"), 0);
  ASSERT_EQ(de("Obter_Arquivos_Binarios(").size(), 1u);
  EXPECT_EQ(de("Obter_Arquivos_Binarios(")[0].rfind(
                "Obter_Arquivos_Binarios(\"01012024\",\"31122024\",0,\"GER_LEIT.BIN\",\"d.bin.tmp", 0),
            0u);
  // No temporary may stay behind in the working directory after the two downloads.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_EQ(seis("ECFIF_binMF_por_data", "r.bin", &n, "01012024", "31122024"), 15);
  // Limits and paths too long for the fields (the temporary's name too).
  eps.limpa();
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "d.bin", &n, "1", "1234567890123456"), 2);
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", std::string(256, 'p').c_str(), &n, "1", "2"), 2);
  // A path of 250 would fit by itself, but the temporary adds ".tmp", at least one digit and a
  // dot, which makes 256 or more, the length refused just above.
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", std::string(250, 'p').c_str(), &n, "1", "2"), 2);
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "d.bin", &n, "1", "123456789012345"), 0);
  // Only the last request, with a limit of 15 characters, reached the library; the three refused
  // ones made no call.
  EXPECT_EQ(de("Obter_Arquivos_Binarios(").size(), 1u);
  // Models 1 and 6 have no binary MFD; the companion file is removed all
  // the same, the POS's file of an earlier download kept.
  for (const char* m : {"TM-H6000 FB", "TM-T88 FB"}) {
    SCOPED_TRACE(m);
    troca_modelo(m);
    // Written again for each model, because the refused call of the previous pass removes it.
    yvtest::write_file("GER_LEIT.BIN", "x");
    yvtest::write_file("d.bin", "x");
    n = 5;
    EXPECT_EQ(seis("ECFIF_binMFD_por_data", "d.bin", &n, "01012024", "31122024"), 15);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(yvtest::read_file("d.bin"), "x");
    EXPECT_FALSE(std::filesystem::exists("GER_LEIT.BIN"));
    EXPECT_TRUE(de("Config_Habilita_EAD(").empty());
  }
  // The SCU models.
  troca_modelo("TM-T800F");
  EXPECT_EQ(f<int (*)(const char*, int*, const void*, int)>("ECFIF_binMF_em_arq")("m.bin", &n, nullptr, 0), 0);
  EXPECT_EQ(seis("ECFIF_binMF_por_crz", "r.bin", &n, "0001", "0042"), 0);
  EXPECT_EQ(seis("ECFIF_binMFD_por_coo", "c.bin", &n, "000010", "000020"), 0);
  const Textos scu = de("SCU_Obter_Binario_MF");
  // Each text stops at ".tmp", as the rest varies from run to run. The whole fiscal memory goes
  // out as the range 1 to 9999 under kind 3, a CRZ range under kind 2.
  const Textos esperadas = {"SCU_Obter_Binario_MF(\"3\",\"1\",\"9999\",\"m.bin.tmp",
                            "SCU_Obter_Binario_MF(\"2\",\"0001\",\"0042\",\"r.bin.tmp",
                            "SCU_Obter_Binario_MFD(\"3\",\"000010\",\"000020\",\"c.bin.tmp"};
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(scu.size(), esperadas.size());
  for (std::size_t i = 0; i < scu.size(); ++i) EXPECT_EQ(scu[i].rfind(esperadas[i], 0), 0u) << scu[i];
  EXPECT_TRUE(std::filesystem::exists("r.bin"));
  // One switch for each of the three downloads; troca_modelo had cleared the calls of the earlier
  // models.
  EXPECT_EQ(de("Config_Habilita_EAD(").size(), 3u);
}

TEST_F(EpsonMemorias, RoomForAnotherDay) {
  modelo("TM-T88 FBIII");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  // Two numbers of nine digits, capacity and use, both 100: no room is left and the answer is 5.
  eps.define("Obter_Estado_Memoria_Fiscal.saida", "000000100000000100");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 5);
  eps.define("Obter_Estado_Memoria_Fiscal.erro", "0E14");
  // A query that fails with 19 does not hold up the day: the caller gets 0 and only the log keeps
  // the code.
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  EXPECT_NE(log().find("mf_dia_livre()=19, tratado como OK."), std::string::npos);
}

}  // namespace
