// Archive library: record layout, round trips, malformed and unsafe archives.
#include "archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "yvtest.hpp"

namespace fs = std::filesystem;
using yvtest::read_file;
using yvtest::write_file;

namespace {

// Builds only the six header bytes, so a test can announce a length that the bytes after it do not
// match. The length goes low byte first: n = 300 (0x12C) gives 2C 01 00 00.
std::string header(unsigned char type, uint32_t n) {
  // The cast is required: a braced list does not accept an unsigned char variable as a char
  // element.
  std::string h = {'\x5A', static_cast<char>(type)};
  for (int i = 0; i < 4; ++i) h += static_cast<char>((n >> (8 * i)) & 0xFF);
  return h;
}

// A well-formed record: the length is taken from the body itself. The cut records below use header
// directly instead.
std::string record(unsigned char type, const std::string& body) {
  return header(type, static_cast<uint32_t>(body.size())) + body;
}

// Unpacks with the system's gunzip rather than the library's own reader, so a mistake shared by
// its writer and reader cannot hide. The path stands between single quotes in a shell command and
// so must not hold one. The result goes to path + ".raw", replaced at each call.
std::string gunzip(const std::string& path) {
  std::string out = path + ".raw";
  std::string cmd = "gunzip -c '" + path + "' > '" + out + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return read_file(out);
}

// Byte i is (31 * i + seed) mod 256: seed 7 gives 7, 38, 69. As 31 is odd, each run of 256 bytes
// holds every byte value once, zero included, so code that stops at a zero byte would be noticed.
std::string pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

// One writing session; the holder is released at the end of the scope.
struct Session {
  YZIP_holder h{};
  // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
  // constructor.
  Session() { EXPECT_EQ(YZIP_sessao_inicia(&h), YZIP_OK); }
  // Runs also when a failed ASSERT leaves the test early, so the record is freed on that path too.
  ~Session() { YZIP_sessao_encerra(&h); }
  int configure(const char* dir, uint32_t flags = 0) { return YZIP_configura(&h, dir, nullptr, nullptr, flags); }
  int insert(const char* path, const char* name = nullptr, const char* subdir = nullptr) {
    return YZIP_sessao_insere_arq(&h, path, name, subdir);
  }
  int close() { return YZIP_fecha_zip(&h); }
};

// One entry per callback in each list; the same index in all three describes the same file.
struct Seen {
  std::vector<std::string> names, subdirs, labels;
};

// The strings are copied, so the lists do not depend on the callback's pointers once it has
// returned. The count of unread bytes must be 0 when only listing as well.
void remember(YZIP_arquivo* a, void* u) {
  auto* s = static_cast<Seen*>(u);
  s->names.emplace_back(a->nome);
  s->subdirs.emplace_back(a->subdir);
  s->labels.emplace_back(a->rotulo);
  EXPECT_EQ(a->restante, 0u);
}

}  // namespace

TEST(Archive, RecordsOfOneInsertedFile) {
  fs::create_directories("var/log/x");
  write_file("var/log/x/20240101.YL1", "line one\r\n");
  Session s;
  ASSERT_EQ(s.configure("."), YZIP_OK);
  EXPECT_EQ(s.h.tamanho, sizeof(YZIP_sessao));
  EXPECT_STREQ(s.h.sessao->caminho_temp, "./yziptmp.gz");
  EXPECT_STREQ(s.h.sessao->caminho_final, "./yzip.gz");
  ASSERT_EQ(s.insert("var/log/x/20240101.YL1", nullptr, "logs"), YZIP_OK);
  ASSERT_EQ(s.close(), YZIP_OK);
  EXPECT_FALSE(fs::exists("yziptmp.gz"));
  // The name comes first, then the sub-directory, then the contents, and the directories of the
  // input path are not stored.
  EXPECT_EQ(gunzip("yzip.gz"), record(1, "20240101.YL1") + record(2, "logs") + record(3, "line one\r\n"));
}

TEST(Archive, ThreeFilesWithSubdirectoriesRoundTrip) {
  const std::string big = pattern(40000, 7), small = "tiny", none;
  write_file("big.bin", big);
  write_file("small.txt", small);
  write_file("empty", none);
  Session s;
  // A failed configuration does not spoil the session: the same one is configured again once the
  // directory exists.
  ASSERT_EQ(YZIP_configura(&s.h, "arq", "work.tmp", "final.arq", 0), YZIP_ERR_CRIAR_GZ);  // no such directory
  fs::create_directory("arq");
  ASSERT_EQ(YZIP_configura(&s.h, "arq/", "work.tmp", "final.arq", 0), YZIP_OK);
  // The given name is cut to its base name as well, so "big.bin" is stored; the sub-directory
  // comes only from the last argument.
  ASSERT_EQ(s.insert("big.bin", "stored/big.bin", "a/b"), YZIP_OK);
  ASSERT_EQ(s.insert("small.txt", nullptr, "c"), YZIP_OK);
  ASSERT_EQ(s.insert("empty"), YZIP_OK);  // stays in c: a sub-directory holds until the next one
  ASSERT_EQ(s.close(), YZIP_OK);

  // The test creates neither "out" nor "out/t": unpacking has to make the target as well as the
  // sub-directories below it.
  std::string target = (fs::current_path() / "out" / "t").string();
  Seen seen;
  ASSERT_EQ(YZIP_unzip_arq("arq/final.arq", target.c_str(), YZIP_UNZIP_CALLBACK, remember, &seen), YZIP_OK);
  EXPECT_EQ(read_file("out/t/a/b/big.bin"), big);
  EXPECT_EQ(read_file("out/t/c/small.txt"), small);
  EXPECT_TRUE(fs::exists("out/t/c/empty"));
  EXPECT_EQ(fs::file_size("out/t/c/empty"), 0u);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"big.bin", "small.txt", "empty"}));
  EXPECT_EQ(seen.subdirs, (std::vector<std::string>{"a/b", "c", "c"}));
  // gunzip reads the same stream.
  std::string raw = gunzip("arq/final.arq");
  // 13 is the 6-byte header plus the 7 letters of "big.bin".
  EXPECT_EQ(raw.substr(0, 13), record(1, "big.bin"));
}

TEST(Archive, ListingCallsBackAndWritesNothing) {
  // Built by hand because the library writes no labels, and left uncompressed because the reader
  // also takes plain data.
  std::string raw = record(0, "LABEL") + record(1, "f1") + record(3, "abc") + record(2, "d") + record(1, "f2") +
                    record(3, "") + record(3, "xyz");
  write_file("raw.arq", raw);
  Seen seen;
  ASSERT_EQ(YZIP_unzip_arq("raw.arq", "out", YZIP_UNZIP_CALLBACK | YZIP_UNZIP_LISTA, remember, &seen), YZIP_OK);
  // A contents record uses up the name before it: "f2" goes to the empty contents, so "xyz" is
  // reported with an empty name. The label and the sub-directory stay in force.
  EXPECT_EQ(seen.names, (std::vector<std::string>{"f1", "f2", ""}));
  EXPECT_EQ(seen.labels, (std::vector<std::string>{"LABEL", "LABEL", "LABEL"}));
  EXPECT_FALSE(fs::exists("out"));
  // Unpacked for real, the contents record without a name is skipped.
  fs::create_directory("out");
  ASSERT_EQ(YZIP_unzip_arq("raw.arq", "out", 0, nullptr, nullptr), YZIP_OK);
  EXPECT_EQ(read_file("out/f1"), "abc");
  EXPECT_EQ(read_file("out/d/f2"), "");
  EXPECT_EQ(fs::directory_entry("out/d").is_directory(), true);
  // Just f2 is there: "xyz", which has no name, left no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("out/d"), fs::directory_iterator{}), 1);
}

TEST(Archive, MalformedArchives) {
  struct Case {
    const char* what;
    std::string raw;
    int want;
  };
  // Each case breaks one rule. "header cut" ends after 3 of the 6 header bytes; "contents cut"
  // announces 10 bytes and gives 3. An archive with no records is valid, while a name of 256 bytes
  // is the shortest one refused for its length.
  const Case cases[] = {
      {"empty archive", "", YZIP_OK},
      {"header cut", record(1, "f") + "\x5A\x03\x05", YZIP_ERR_CABECALHO},
      {"contents cut", record(1, "f") + header(3, 10) + "abc", YZIP_ERR_DADOS},
      {"no marker", "\x5B" + record(1, "f").substr(1), YZIP_ERR_MARCA},
      {"type 4", record(4, "x"), YZIP_ERR_TIPO},
      {"name 256", record(1, std::string(256, 'n')), YZIP_ERR_NOME_GRANDE},
      {"name cut", header(1, 5) + "ab", YZIP_ERR_NOME_CURTO},
      {"subdir 256", record(2, std::string(256, 'd')), YZIP_ERR_SUBDIR_GRANDE},
      {"subdir cut", header(2, 5) + "ab", YZIP_ERR_NOME_CURTO},
      {"label 30", record(0, std::string(30, 'l')), YZIP_ERR_ROTULO_GRANDE},
      {"label cut", header(0, 5) + "ab", YZIP_ERR_ROTULO_CURTO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("bad.arq", c.raw);
    EXPECT_EQ(YZIP_unzip_arq("bad.arq", ".", 0, nullptr, nullptr), c.want);
  }
  EXPECT_EQ(YZIP_unzip_arq("missing.arq", ".", 0, nullptr, nullptr), YZIP_ERR_ABRIR);
  EXPECT_EQ(YZIP_unzip_arq(nullptr, ".", 0, nullptr, nullptr), YZIP_ERR_ABRIR);
}

// A gzip stream cut short is a failure, not an archive that ends early.
TEST(Archive, TruncatedGzipStream) {
  write_file("data.bin", pattern(100000, 3));
  Session s;
  ASSERT_EQ(s.configure(""), YZIP_OK);
  ASSERT_EQ(s.insert("data.bin"), YZIP_OK);
  ASSERT_EQ(s.close(), YZIP_OK);
  std::string gz = read_file("yzip.gz");
  // Dropping 4 bytes removes only the length field that ends a gzip stream, so the compressed data
  // is whole and just the trailer shows the cut. Half the size cuts into the compressed data
  // itself.
  for (std::size_t keep : {gz.size() - 4, gz.size() / 2}) {
    SCOPED_TRACE(keep);
    write_file("cut.gz", gz.substr(0, keep));
    fs::remove_all("o");
    fs::create_directory("o");
    int rc = YZIP_unzip_arq("cut.gz", "o", 0, nullptr, nullptr);
    // The code depends on where the reader meets the error: inside the contents, or when it asks
    // for the next record header.
    EXPECT_TRUE(rc == YZIP_ERR_DADOS || rc == YZIP_ERR_CABECALHO) << rc;
    EXPECT_NE(YZIP_puro_unzip_arq("cut.gz", "cut.out"), YZIP_OK);
  }
}

// Names stored in an archive never lead outside the target directory.
TEST(Archive, UnsafeStoredNamesAreRefused) {
  fs::create_directory("target");
  struct Case {
    const char* what;
    std::string raw;
  };
  // Each case ends with a contents record, so a file would be written if the name or the
  // sub-directory were accepted.
  const Case cases[] = {
      {"name with slash", record(1, "../escaped") + record(3, "x")},
      {"name dot-dot", record(2, "sub") + record(1, "..") + record(3, "x")},
      {"name dot", record(1, ".") + record(3, "x")},
      {"absolute subdir", record(2, "/tmp/escaped-dir") + record(1, "f") + record(3, "x")},
      {"dot-dot subdir", record(2, "a/../../escaped-dir") + record(1, "f") + record(3, "x")},
      {"dot-dot alone", record(2, "..") + record(1, "escaped") + record(3, "x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("evil.arq", c.raw);
    EXPECT_EQ(YZIP_unzip_arq("evil.arq", "target", 0, nullptr, nullptr), YZIP_ERR_NOME_INSEGURO);
    // Listing writes nothing, so it does not refuse these names.
    EXPECT_EQ(YZIP_unzip_arq("evil.arq", "target", YZIP_UNZIP_LISTA, nullptr, nullptr), YZIP_OK);
  }
  EXPECT_FALSE(fs::exists("escaped"));
  EXPECT_FALSE(fs::exists("escaped-dir"));
  EXPECT_FALSE(fs::exists("/tmp/escaped-dir/f"));
  // Not even "sub" from the second case is there: the name is checked before the sub-directory is
  // created.
  EXPECT_EQ(std::distance(fs::directory_iterator("target"), fs::directory_iterator{}), 0);
  // Dots inside names and sub-directories are fine.
  write_file("ok.arq", record(2, "a/.b/c..d") + record(1, "..x") + record(3, "x"));
  EXPECT_EQ(YZIP_unzip_arq("ok.arq", "target", 0, nullptr, nullptr), YZIP_OK);
  EXPECT_EQ(read_file("target/a/.b/c..d/..x"), "x");
}

TEST(Archive, LongPathsAreRefusedWithACode) {
  Session s;
  std::string dir256(256, 'd'), dir250(250, 'd');
  EXPECT_EQ(s.configure(dir256.c_str()), YZIP_ERR_ARGUMENTO);
  // The directory alone is within the limit; joined with "/" and the 21-character name it makes
  // 272 characters.
  EXPECT_EQ(YZIP_configura(&s.h, dir250.c_str(), "a-long-temporary-name", nullptr, 0), YZIP_ERR_ARGUMENTO);
  // No configuration succeeded, so no archive is open. That is answered before the missing input
  // "x" could be skipped with 0.
  EXPECT_EQ(s.insert("x"), YZIP_ERR_SEM_ARQUIVO);
  // An unpacked path of 264 bytes or more.
  std::string target(200, 't');
  // 200 + 1 + 40 + 1 + 23 = 265 bytes, over the limit. The name of 21 below gives 263, the longest
  // path that fits.
  write_file("long.arq", record(2, std::string(40, 's')) + record(1, std::string(23, 'n')) + record(3, "x"));
  EXPECT_EQ(YZIP_unzip_arq("long.arq", target.c_str(), 0, nullptr, nullptr), YZIP_ERR_CAMINHO_LONGO);
  write_file("fits.arq", record(2, std::string(40, 's')) + record(1, std::string(21, 'n')) + record(3, "x"));
  fs::create_directory(target);
  EXPECT_EQ(YZIP_unzip_arq("fits.arq", target.c_str(), 0, nullptr, nullptr), YZIP_OK);
  // Names the reader could not take back are refused before anything is written.
  ASSERT_EQ(s.configure("."), YZIP_OK);
  write_file("f", "x");
  EXPECT_EQ(s.insert("f", std::string(256, 'n').c_str()), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(s.insert("f", nullptr, std::string(256, 's').c_str()), YZIP_ERR_ARGUMENTO);
  // An empty name is an error, unlike a null one, which stands for the input's base name.
  EXPECT_EQ(s.insert("f", ""), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(s.insert(""), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(s.insert("f"), YZIP_OK);
  EXPECT_EQ(s.close(), YZIP_OK);
  // The refused inserts left no bytes behind and the archive open, so it holds the records of "f"
  // alone.
  EXPECT_EQ(gunzip("yzip.gz"), record(1, "f") + record(3, "x"));
}

TEST(Archive, MissingInputsAndSessionStates) {
  YZIP_holder none{};
  EXPECT_EQ(YZIP_configura(&none, ".", nullptr, nullptr, 0), YZIP_ERR_SEM_SESSAO);
  EXPECT_EQ(YZIP_sessao_insere_arq(&none, "x", nullptr, nullptr), YZIP_ERR_SEM_SESSAO);
  EXPECT_EQ(YZIP_fecha_zip(&none), YZIP_ERR_SEM_SESSAO);
  EXPECT_EQ(YZIP_sessao_inicia(nullptr), YZIP_ERR_SEM_SESSAO);
  // Ending accepts a holder without a record, and a null holder.
  YZIP_sessao_encerra(&none);
  YZIP_sessao_encerra(nullptr);

  write_file("present", "p");
  Session s;
  EXPECT_EQ(s.close(), YZIP_ERR_SEM_ARQUIVO);
  ASSERT_EQ(s.configure("", YZIP_FLAG_EXIGE_ARQUIVO), YZIP_OK);
  EXPECT_EQ(s.insert("absent"), YZIP_ERR_ABRIR);
  EXPECT_EQ(s.insert("present"), YZIP_OK);  // the session stays usable
  ASSERT_EQ(s.close(), YZIP_OK);
  EXPECT_EQ(gunzip("yzip.gz"), record(1, "present") + record(3, "p"));

  // Without the flag a missing input is skipped; the final file is replaced.
  ASSERT_EQ(s.configure(""), YZIP_OK);
  EXPECT_EQ(s.insert("absent"), YZIP_OK);
  ASSERT_EQ(s.close(), YZIP_OK);
  // An archive without records is still a complete gzip stream, which expands to nothing.
  EXPECT_EQ(gunzip("yzip.gz"), "");
  EXPECT_EQ(s.close(), YZIP_ERR_SEM_ARQUIVO);

  // Ending a session with an open stream leaves the temporary archive.
  {
    Session t;
    ASSERT_EQ(t.configure(""), YZIP_OK);
    ASSERT_EQ(t.insert("present"), YZIP_OK);
  }
  // Ending the session finished the gzip stream, so gunzip reads the temporary file without an
  // error.
  EXPECT_EQ(gunzip("yziptmp.gz"), record(1, "present") + record(3, "p"));
}

// A file that announces more bytes than it gives (as /sys files do) is a
// read error, and the archive in progress is abandoned.
TEST(Archive, ShortInputAbandonsTheArchive) {
  const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                              "/sys/power/state"};
  const char* input = nullptr;
  for (const char* c : candidates) {
    struct stat st;
    // Looks for a readable file whose announced size is above what reading it gives. Such files
    // depend on the kernel, so the test is skipped when none of the candidates fits.
    if (stat(c, &st) == 0 && st.st_size > 0 && access(c, R_OK) == 0 &&
        read_file(c).size() < static_cast<std::size_t>(st.st_size)) {
      input = c;
      break;
    }
  }
  if (input == nullptr) GTEST_SKIP() << "no file here announces more than it holds";
  Session s;
  ASSERT_EQ(s.configure(""), YZIP_OK);
  EXPECT_EQ(s.insert(input), YZIP_ERR_LEITURA);
  EXPECT_FALSE(fs::exists("yziptmp.gz"));
  EXPECT_EQ(s.insert(input), YZIP_ERR_SEM_ARQUIVO);
}

// A live log that grows while it is inserted: exactly the announced bytes go
// in, so the archive stays readable.
TEST(Archive, GrowingInputKeepsTheArchiveSound) {
  // 2 MiB, to give the writer time to append while the insert is reading.
  const std::string start = pattern(2 << 20, 5);
  write_file("live.log", start);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    FILE* f = std::fopen("live.log", "ab");
    while (!stop) {
      std::fwrite("more log text\n", 1, 14, f);
      // Without the flush the lines would wait in the stream's buffer and the file would grow only
      // now and then.
      std::fflush(f);
    }
    std::fclose(f);
  });
  Session s;
  ASSERT_EQ(s.configure(""), YZIP_OK);
  int rc = s.insert("live.log");
  // The writer is stopped and joined before rc is checked: a failed ASSERT would return with the
  // thread still joinable, and its destructor would end the whole program.
  stop = true;
  writer.join();
  ASSERT_EQ(rc, YZIP_OK);
  // A second file shows that the log's record ended where its header says; with extra bytes in it,
  // the next header would be read from the wrong place.
  write_file("after", "a");
  ASSERT_EQ(s.insert("after"), YZIP_OK);
  ASSERT_EQ(s.close(), YZIP_OK);
  fs::create_directory("o");
  ASSERT_EQ(YZIP_unzip_arq("yzip.gz", "o", 0, nullptr, nullptr), YZIP_OK);
  std::string stored = read_file("o/live.log");
  // The log may have grown before its size was taken, so the stored length is not exact; what is
  // stored must be a prefix of the final log.
  EXPECT_GE(stored.size(), start.size());
  EXPECT_EQ(read_file("live.log").substr(0, stored.size()), stored);
  EXPECT_EQ(read_file("o/after"), "a");
}

TEST(Archive, SingleFileGzip) {
  const std::string data = pattern(50000, 9);
  write_file("in.bin", data);
  ASSERT_EQ(YZIP_puro_zip_arq("in.bin", "in.bin.gz"), YZIP_OK);
  EXPECT_EQ(gunzip("in.bin.gz"), data);
  ASSERT_EQ(YZIP_puro_unzip_arq("in.bin.gz", "back.bin"), YZIP_OK);
  EXPECT_EQ(read_file("back.bin"), data);
  // A plain file is read as it stands.
  write_file("plain.txt", "not compressed");
  ASSERT_EQ(YZIP_puro_unzip_arq("plain.txt", "plain.out"), YZIP_OK);
  EXPECT_EQ(read_file("plain.out"), "not compressed");

  EXPECT_EQ(YZIP_puro_zip_arq("", "x.gz"), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(YZIP_puro_zip_arq("in.bin", nullptr), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(YZIP_puro_zip_arq("absent", "x.gz"), YZIP_ERR_ABRIR);
  // The input exists here, so the code comes from the output side: 2 when compressing, 9 when
  // expanding below.
  EXPECT_EQ(YZIP_puro_zip_arq("in.bin", "no/such/dir.gz"), YZIP_ERR_CRIAR_GZ);
  EXPECT_FALSE(fs::exists("x.gz"));
  EXPECT_EQ(YZIP_puro_unzip_arq("absent.gz", "x"), YZIP_ERR_ABRIR);
  EXPECT_EQ(YZIP_puro_unzip_arq("in.bin.gz", "no/such/dir"), YZIP_ERR_CRIAR_SAIDA);
}

TEST(Archive, Placeholders) {
  // Serves only as a non-null address.
  int x = 0;
  EXPECT_EQ(YZIP_mini_beta_unzipa_um_arquivo(&x), YZIP_ERR_RESERVADO);
  EXPECT_EQ(YZIP_mini_beta_unzipa_com_subdirs(&x), YZIP_ERR_RESERVADO);
  EXPECT_EQ(YZIP_mini_beta_unzipa_um_arquivo(nullptr), YZIP_ERR_ARGUMENTO);
  EXPECT_EQ(YZIP_mini_beta_unzipa_com_subdirs(nullptr), YZIP_ERR_ARGUMENTO);
}
