// Library inventory over real folders: listing modes, identity, duplicates report.
#include "libinventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// Adds files to the folder without emptying it: entries left there stay, so a caller that needs an
// exact listing has to remove the folder first.
void pasta_com(const char* pasta, std::initializer_list<const char*> nomes) {
  fs::create_directories(pasta);
  for (const char* n : nomes) yvtest::write_file(std::string(pasta) + "/" + n, "x");
}

// The text is copied into the string before it is freed. A null print becomes "(null)", because
// building a std::string from a null pointer is undefined.
std::string imprime(YJSON* j) {
  char* t = YJSON_print(j, 0);
  std::string s = t != nullptr ? t : "(null)";
  YJSON_free(t);
  return s;
}

}  // namespace

TEST(Libinventory, NameBreakdownInTheList) {
  struct Case {
    const char* arquivo;
    const char* objeto;
  };
  // In "libx.sox.so.2.rh9" the ".so" inside ".sox" must not split the name: the base is
  // "libx.sox", the version "2", the suffix ".rh9". Empty "v" and "x" are left out, while "t"
  // appears even when empty, as for "notes.txt".
  const Case cases[] = {
      {"libyvrectable.so.1.4.8.u64", "{\"n\":\"libyvrectable.so.1.4.8.u64\",\"v\":\"1.4.8\",\"x\":\"libyvrectable\",\"t\":\".u64\"}"},
      {"libyvrectable.so.u64", "{\"n\":\"libyvrectable.so.u64\",\"x\":\"libyvrectable\",\"t\":\".u64\"}"},
      {"notes.txt", "{\"n\":\"notes.txt\",\"t\":\"\"}"},
      {"libyvjson.so", "{\"n\":\"libyvjson.so\",\"x\":\"libyvjson\",\"t\":\"\"}"},
      {"libx.sox.so.2.rh9", "{\"n\":\"libx.sox.so.2.rh9\",\"v\":\"2\",\"x\":\"libx.sox\",\"t\":\".rh9\"}"},
      {"liba.so.3.u22", "{\"n\":\"liba.so.3.u22\",\"v\":\"3\",\"x\":\"liba\",\"t\":\".u22\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arquivo);
    // The expected text is an array of exactly one object, so the file of the previous case has to
    // go first.
    fs::remove_all("p");
    // The hidden file is there to be skipped: if it were listed, the array would hold a second
    // object.
    pasta_com("p", {c.arquivo, ".oculto"});
    for (int modo : {2, 4}) {
      YJSON* lista = nullptr;
      ASSERT_EQ(LIBINVENTORY_montou_lista(modo, &lista, "p"), 1);
      EXPECT_EQ(imprime(lista), std::string("[") + c.objeto + "]");
      YJSON_destroi(lista);
    }
  }
}

TEST(Libinventory, ModesAndEmptyFolders) {
  pasta_com("p", {"a.txt"});
  fs::create_directories("p/sub");
  YJSON* lista = nullptr;
  ASSERT_EQ(LIBINVENTORY_montou_lista(3, &lista, "p"), 1);
  EXPECT_EQ(YJSON_quantos_filhos(lista), 2);  // directories are listed too
  // The two entries are searched for one by one, so the check does not depend on the order of the
  // listing.
  std::string t = imprime(lista);
  EXPECT_NE(t.find("{\"n\":\"a.txt\"}"), std::string::npos);
  EXPECT_NE(t.find("{\"n\":\"sub\"}"), std::string::npos);
  YJSON_destroi(lista);
  // lista still holds the address of the array just destroyed, so the null check that follows
  // proves that a failed call resets it.
  EXPECT_EQ(LIBINVENTORY_montou_lista(1, &lista, "p"), 0);
  EXPECT_EQ(lista, nullptr);
  fs::create_directories("vazia");
  EXPECT_EQ(LIBINVENTORY_montou_lista(2, &lista, "vazia"), 0);
  EXPECT_EQ(LIBINVENTORY_montou_lista(2, &lista, "naoha"), 0);
  EXPECT_EQ(LIBINVENTORY_montou_lista(2, nullptr, "p"), 0);
}

TEST(Libinventory, IdentityObject) {
  pasta_com("p", {"libyvdict.so.1.0.1.u64"});
  struct Case {
    int modo;
    int plataforma;
    const char* ambiente;
  };
  // Type 9 is unknown and gives an empty text. In mode 3 the platform is ignored: type 2 would be
  // "L64" in mode 2, but "W32" is expected.
  const Case cases[] = {{2, 1, "L32"}, {2, 2, "L64"}, {4, 3, "U22"}, {2, 9, ""}, {3, 2, "W32"}};
  for (const auto& c : cases) {
    // Mode and platform are joined in one number for the trace: mode 4 with platform 3 shows as
    // 43.
    SCOPED_TRACE(c.modo * 10 + c.plataforma);
    YJSON* id = nullptr;
    // "pdv" has no value, so the expected object goes from "loja" straight to "libs".
    ASSERT_EQ(LIBINVENTORY_gerou_ident(c.modo, c.plataforma, &id, "p", "loja", "12", "pdv", nullptr, "libs"), 1);
    std::string lista = c.modo == 3 ? "[{\"n\":\"libyvdict.so.1.0.1.u64\"}]"
                                    : "[{\"n\":\"libyvdict.so.1.0.1.u64\",\"v\":\"1.0.1\",\"x\":\"libyvdict\",\"t\":\".u64\"}]";
    EXPECT_EQ(imprime(id), std::string("{\"ambiente\":\"") + c.ambiente + "\",\"loja\":\"12\",\"libs\":" + lista + "}");
    YJSON_destroi(id);
  }
  // Starts as a bogus non-null address, so the null check passes only if the failed call itself
  // clears the pointer.
  YJSON* id = reinterpret_cast<YJSON*>(1);
  EXPECT_EQ(LIBINVENTORY_gerou_ident(2, 2, &id, "naoha", nullptr, nullptr, nullptr, nullptr, "libs"), 0);
  EXPECT_EQ(id, nullptr);
}

TEST(Libinventory, IdentityFile) {
  pasta_com("p", {"libyvjson.so"});
  ASSERT_EQ(LIBINVENTORY_gerou_arq_ident(2, 2, "ident.json", "p", "a", "1", "b", "2", "lista"), 1);
  EXPECT_EQ(yvtest::read_file("ident.json"),
            "{\"ambiente\":\"L64\",\"a\":\"1\",\"b\":\"2\",\"lista\":[{\"n\":\"libyvjson.so\",\"x\":\"libyvjson\",\"t\":\"\"}]}");
  // A file that cannot be written answers 0.
  EXPECT_EQ(LIBINVENTORY_gerou_arq_ident(2, 2, "naoha/ident.json", "p", nullptr, nullptr, nullptr, nullptr, "l"), 0);
  EXPECT_EQ(LIBINVENTORY_gerou_arq_ident(2, 2, "x.json", "vazia", nullptr, nullptr, nullptr, nullptr, "l"), 0);
  // A failed identity must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(fs::exists("x.json"));
}

// Several versions of one library: the .u22 file is another platform.
TEST(Libinventory, DuplicatesReport) {
  pasta_com("p", {"libyvdict.so.1.0.2.u64", "libyvdict.so.1.0.1.u64", "libyvdict.so.1.0.2.u22", "libyvjson.so.u64"});
  int dup = -1;
  ASSERT_EQ(LIBINVENTORY_analisou_pasta("p", "rel.txt", &dup), 1);
  // Counts the files beyond the first of each group: two .u64 versions of libyvdict give 1.
  // libyvjson occurs once and is not reported.
  EXPECT_EQ(dup, 1);
  EXPECT_EQ(yvtest::read_file("rel.txt"),
            "\nDuplicidades de bibliotecas (so)\n===== pasta [p]\n"
            "\n=====  1: libyvdict\nlibyvdict.so.1.0.1.u64\nlibyvdict.so.1.0.2.u64\n"
            "\n===== Fim.\nBibliotecas: 1.  Duplicatas: 1.\n\n");
}

TEST(Libinventory, PlainFilesCountAsOneLibrary) {
  // Names without ".so" have an empty base and an empty suffix, so a.txt and b.txt fall into one
  // group with an empty title. The duplicates are (2 - 1) + (3 - 1) = 3.
  pasta_com("p", {"a.txt", "b.txt", "c.so.1.u64", "c.so.2.u64", "c.so.3.u64"});
  int dup = -1;
  ASSERT_EQ(LIBINVENTORY_analisou_pasta("p", "rel.txt", &dup), 1);
  EXPECT_EQ(dup, 3);
  // Equal keys keep directory order, which the file system chooses.
  std::string rel = yvtest::read_file("rel.txt");
  // Takes whichever order of the two plain files the report shows, then the whole text is compared
  // with that order filled in.
  std::string simples = rel.find("=====  1: \na.txt\nb.txt\n") != std::string::npos ? "a.txt\nb.txt" : "b.txt\na.txt";
  EXPECT_EQ(rel, "\nDuplicidades de bibliotecas (so)\n===== pasta [p]\n"
                 "\n=====  1: \n" + simples + "\n"
                 "\n=====  2: c\nc.so.1.u64\nc.so.2.u64\nc.so.3.u64\n"
                 "\n===== Fim.\nBibliotecas: 2.  Duplicatas: 3.\n\n");
}

TEST(Libinventory, EmptyFolderReportAndUnwritableReport) {
  fs::create_directories("vazia");
  int dup = -1;
  ASSERT_EQ(LIBINVENTORY_analisou_pasta("vazia", "rel.txt", &dup), 1);
  EXPECT_EQ(dup, 0);
  // With nothing listed the report ends after its heading, without the closing totals, yet the
  // call still answers 1.
  EXPECT_EQ(yvtest::read_file("rel.txt"), "\nDuplicidades de bibliotecas (so)\n===== pasta [vazia]\n");
  EXPECT_EQ(LIBINVENTORY_analisou_pasta("vazia", "naoha/rel.txt", nullptr), 0);
}
